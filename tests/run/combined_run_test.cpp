/*
 * Checks how one chromosome's rows are settled in a combined run. The rows are ordered by
 * CompareCombinedRows, their groups and sides are reconciled, region keys are formed, and ancestor
 * paths are read from the merged F and M path tables. Row builds rows from fixed defaults, and
 * Sides reduces each settled row to its status, the first three characters of its group and its
 * path. SettleTest puts rows into chromosome 5 of a RunState, calls SettleCombinedChromosome with
 * the two merged tables and reads back what it left there. Other tests cover the row comparator,
 * path merging, the segment size summary, and X rows of two Person Bs gathered through
 * TriangulateWithB and MergeCombinedPaths before settling.
 */
#include "run/combined_run.h"
#include "analysis/triangulation_fixture.h"
#include "run/run_state.h"
#include "support/qt_printers.h"

#include <QLocale>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// A row on chromosome 5 of Cy's, unless another person is named, whose A-C and valid range runs
// 20 Mb from its ACStart (10 Mb unless given), with 30 cM unless given.
TAnalysis Row(TAnalysis row)
{
    // An empty name takes the default, so a test names another match only where it needs a
    // distinct row.
    if (row.MatchName.isEmpty())
        row.MatchName = "Cy";
    row.Chromosome = "5";
    // Zero counts as not given, so an explicit start of 0 is replaced by 10000000.
    if (row.ACStart == 0)
        row.ACStart = 10000000;
    // The end is always 20 Mb past the start; for example, 10000000 gives 30000000. The valid
    // range is set equal to the whole A-C range.
    row.ACEnd = row.ACStart + 20000000;
    row.ValidACStart = row.ACStart;
    row.ValidACEnd = row.ACEnd;
    // As with the start, 0 cM counts as not given and becomes 30.
    if (row.AcM == 0)
        row.AcM = 30;
    return row;
}

// Each row becomes status:group prefix:path, for example "Full Triangulation:05F:F". Cutting the
// group to three characters hides any region suffix such as ".010.020", so only the chromosome and
// side letter are compared.
QStringList Sides(const AnalysisList &rows)
{
    QStringList out;
    for (const TAnalysis &r : rows)
        out << r.Status + ":" + r.TGroup.left(3) + ":" + r.AncestPath;
    return out;
}

// The state and the two merged path tables handed to every settle call; the tables stay empty
// unless a test paints bins into them.
struct SettleTest : ::testing::Test {
    RunState state;
    PathTable combinedF, combinedM;
    // Both parent names are set before every test.
    void SetUp() override
    {
        state.Shared.FatherName = "Dad";
        state.Shared.MotherName = "Mum";
    }
    // Replaces chromosome 5's rows with only the rows given, settles them with the two flags, and
    // returns the result in Sides form.
    QStringList Settle(const AnalysisList &rows, bool fatherIsB = false, bool motherIsB = false)
    {
        state.Current.AnalysisByChr[5] = rows;
        SettleCombinedChromosome(state.Current, 5, combinedF, combinedM, fatherIsB, motherIsB);
        return Sides(state.Current.AnalysisByChr[5]);
    }
};

}  // namespace

TEST_F(SettleTest, GroupSidesAcrossPersonBs)
{
    // Given in another order: the sort puts the parent row first.
    EXPECT_EQ(Settle({Row({.TGroup = "05U", .Status = "Missing AB"}),
                      Row({.TGroup = "05U", .Status = "Full Triangulation"}),
                      Row({.TGroup = "05F", .Status = "C is Father"})}),
              QStringList({"C is Father:05F:F", "Full Triangulation:05F:F", "Missing AB:05F:F"}));

    // Overlapping F, M and U rows. The U row keeps its 05U group but gets the path "both", while
    // the M row keeps 05M. Only the first 22 characters of the M row are compared, which are its
    // status and group, so its path is not checked.
    AnalysisList both = {Row({.TGroup = "05F", .Status = "Full Triangulation"}),
                         Row({.TGroup = "05M", .Status = "Full Triangulation"}),
                         Row({.TGroup = "05U", .Status = "Full Triangulation"})};
    both[2].BCStart = 1;  // sorts after the F and M rows only by side, then B-C start
    const QStringList settled = Settle(both);
    EXPECT_EQ(settled.value(2), "Full Triangulation:05U:both");
    EXPECT_EQ(settled.value(1).left(22), "Full Triangulation:05M");
}

TEST_F(SettleTest, NoParentAndDeletedSingles)
{
    // With both flags true, every row ends in the U group with the path "No Parent", even the row
    // given 05F.
    EXPECT_EQ(Settle({Row({.TGroup = "05U", .Status = "Full Triangulation"}),
                      Row({.TGroup = "05F", .Status = "Missing AB"})},
                     true, true),
              QStringList({"Full Triangulation:05U:No Parent", "Missing AB:05U:No Parent"}));
    // A Single AC row is dropped when a settled group lies beside it, but alone it is kept
    // unchanged with an empty path.
    EXPECT_EQ(Settle({Row({.TGroup = "05U", .Status = "Single AC"}),
                      Row({.TGroup = "05F", .Status = "Full Triangulation"})}),
              QStringList({"Full Triangulation:05F:F"}));
    EXPECT_EQ(Settle({Row({.TGroup = "05U", .Status = "Single AC"})}), QStringList({"Single AC:05U:"}));

    AnalysisList inferred = {Row({.TGroup = "05M.010.020", .Status = "Inferred"})};
    Settle(inferred);
    // The old region is dropped before the regions are formed anew.
    EXPECT_TRUE(state.Current.AnalysisByChr[5][0].TGroup.startsWith("05M."));
    EXPECT_NE(state.Current.AnalysisByChr[5][0].TGroup, "05M.010.020");
}

TEST_F(SettleTest, RegionPathNotesTheOldPath)
{
    // Paints bins 9 to 31 of chromosome 5 in the F table, covering the ranges of all three rows.
    for (int b = 9; b <= 31; ++b)
        combinedF.at(5, b) = "FF,FF";
    AnalysisList rows = {Row({.TGroup = "05F", .Status = "Full Triangulation"}),
                         Row({.MatchName = "Di", .ACStart = 10000001, .TGroup = "05F", .Status = "Full Triangulation"}),
                         Row({.MatchName = "Ed", .ACStart = 10000002, .TGroup = "05F", .Status = "Full Triangulation"})};
    // Row 0 had another path, so it is shown as the new path with " was FM". Row 2 already had FF
    // and row 1 had none, so both show just FF.
    rows[0].AncestPath = "FM";
    rows[2].AncestPath = "FF";
    Settle(rows);
    const AnalysisList &out = state.Current.AnalysisByChr[5];
    EXPECT_EQ(out[0].AncestPath, "FF was FM");
    EXPECT_EQ(out[1].AncestPath, "FF");
    EXPECT_EQ(out[2].AncestPath, "FF");
}

TEST(CombinedRows, OrderAndMerge)
{
    AnalysisList rows = {Row({.TGroup = "05U", .Status = "Missing AB"}),
                         Row({.TGroup = "05M", .Status = "Full Triangulation"}),
                         Row({.TGroup = "05F", .Status = "C is Father"}),
                         Row({.TGroup = "05F", .Status = "Full Triangulation"})};
    // The comparator puts F before M before U. Within F, the C is Father row comes before Full
    // Triangulation. Paths are empty because nothing was settled.
    std::sort(rows.begin(), rows.end(), [](const TAnalysis &l, const TAnalysis &r) { return CompareCombinedRows(l, r) < 0; });
    EXPECT_EQ(Sides(rows), QStringList({"C is Father:05F:", "Full Triangulation:05F:", "Full Triangulation:05M:",
                                        "Missing AB:05U:"}));

    // Merging the tables in turn joins each bin's non-empty entries with commas, in merge order,
    // and skips the empty table: "FM" then "FF" gives "FM,FF".
    PathTable merged, first, second, third;
    first.at(2, 7) = "FM";
    third.at(2, 7) = "FF";
    for (const PathTable *t : {&first, &second, &third})
        MergeCombinedPaths(*t, merged);
    EXPECT_EQ(merged.at(2, 7), "FM,FF");
}

TEST(CombinedRows, SegmentSizeSummaryBuckets)
{
    RunState state;
    state.Shared.MinTriangCM = 7;
    int start = 1000000;
    // Three F rows start at 2, 3 and 4 Mb, since start grows before each use. Their 7.5, 24.99 and
    // 30 cM fall in the 7-7.99, 24-24.99 and at-least-25 buckets.
    for (double cm : {7.5, 24.99, 30.0}) {
        TAnalysis r = Row({.ACStart = start += 1000000, .TGroup = "05F", .Status = "Full Triangulation"});
        r.AcM = cm;
        state.Current.AnalysisByChr[5].append(r);
    }
    // The Inferred row is counted apart from the buckets; its B cM of 0 also makes it the one
    // "without cM" in the Total line.
    TAnalysis inferred = Row({.ACStart = 1, .TGroup = "05F", .Status = "Inferred"});
    inferred.BcM = 0;
    state.Current.AnalysisByChr[6].append(inferred);
    TAnalysis small = Row({.MatchName = "Di", .TGroup = "06X", .Status = "Full Triangulation"});
    small.AcM = 3;  // counted, below Min Triang: never printed
    state.Current.AnalysisByChr[6].append(small);
    // Bucket lines appear largest first and only for buckets that hold rows.
    EXPECT_EQ(SegmentSizeSummary(state), QStringList({"At least 25 cM: 1 F, 0 M, 0 U, 0 X, 1 total, 0.0% excluded, 0 Inferred",
                                                      "24-24.99 cM: 1 F, 0 M, 0 U, 0 X, 1 total, 0.0% excluded, 0 Inferred",
                                                      "7-7.99 cM: 1 F, 0 M, 0 U, 0 X, 1 total, 0.0% excluded, 0 Inferred",
                                                      "Total: 3 F, 0 M, 0 U, 0 X, 3 total, 0.0% excluded, 1 Inferred (1 without cM)"}));
}

// A male Person A's X segments reaching to 250 Mb, past the chromosome's last bin (154), in a
// combined run of two Person Bs: the group keys end at the last bin and the paths are read from the
// chromosome's own bins only.
TEST(CombinedRows, SegmentsPastTheChromosomesEnd)
{
    TriangulationState t;
    RunState &s = t.s;
    s.Shared.SexA = 0;
    t.Person("Cy", "MF");
    t.Person("Al", "MM");  // painted first: bins past the end would read "MM,MF"
    PathTable combinedF, combinedM;
    // Each Person B is triangulated in turn on the same lists. Its path tables are merged into the
    // combined ones and its analyses are appended to chromosome 23, which is settled once after
    // the loop.
    for (const QString personB : {"Bob", "Dan"}) {
        s.Current.PersonBName = personB;
        s.Current.BMrca = "M";
        t.Lists({Segment{.match = "Al", .chr = "X", .start = 150000000, .end = 250000000, .cM = 40},
                 Segment{.match = "Cy", .chr = "X", .start = 140000000, .end = 250000000, .cM = 60}},
                {Segment{.match = "Al", .chr = "X", .start = 150000000, .end = 250000000, .cM = 40},
                 Segment{.match = "Cy", .chr = "X", .start = 140000000, .end = 250000000, .cM = 60}},
                {ABSegment{.chr = "X", .start = 140000000, .end = 250000000, .cM = 30}});
        TriangulateWithB(s.Shared, s.Current);
        MergeCombinedPaths(s.Current.PathF, combinedF);
        MergeCombinedPaths(s.Current.PathM, combinedM);
        s.Current.AnalysisByChr[23] += s.Current.Analyses;
    }
    // Both flags are false: neither parent is a Person B.
    SettleCombinedChromosome(s.Current, 23, combinedF, combinedM, false, false);
    QStringList got;
    for (const TAnalysis &r : s.Current.AnalysisByChr[23])
        got << r.MatchName + " " + r.PersonB_Name + " " + r.Status + " " + r.TGroup + " " + r.AncestPath;
    // Rows of both Person Bs get a group key that stops at the last bin, 154, and the path MF
    // alone, not the MM,MF that the bins past the end would give.
    EXPECT_EQ(got, QStringList({"Cy Bob Full Triangulation 23M.140.154 MF", "Cy Dan Full Triangulation 23M.140.154 MF",
                                "Al Bob Full Triangulation 23M.140.154 MF", "Al Dan Full Triangulation 23M.140.154 MF"}));
    // Every bin after ChromosomeMbp[23] and before BinsPerChromosome stays empty in the last
    // Person B's M table.
    for (int b = ChromosomeMbp[23] + 1; b < BinsPerChromosome; ++b)
        ASSERT_EQ(s.Current.PathM.at(23, b), "") << b;
}

// cM values read from a file may lie beyond int or be no number: they are bucketed, never cast.
TEST(CombinedRows, SegmentSizeSummaryOutOfRangeCM)
{
    RunState state;
    state.Shared.MinTriangCM = 7;
    int start = 1000000;
    // 3e22 lands in the top bucket. -3e22 and NaN appear in no bucket and in no count of the Total
    // line, which shows 1 F.
    for (double cm : {3e22, -3e22, std::nan("")}) {
        TAnalysis r = Row({.ACStart = start += 1000000, .TGroup = "05F", .Status = "Full Triangulation"});
        r.AcM = cm;
        state.Current.AnalysisByChr[5].append(r);
    }
    TAnalysis inferred = Row({.MatchName = "Di", .ACStart = 1, .TGroup = "06F", .Status = "Inferred"});
    // A B cM of 1e30 still counts as a value, so the Inferred row is not "without cM".
    inferred.BcM = 1e30;
    state.Current.AnalysisByChr[6].append(inferred);
    EXPECT_EQ(SegmentSizeSummary(state), QStringList({"At least 25 cM: 1 F, 0 M, 0 U, 0 X, 1 total, 0.0% excluded, 1 Inferred",
                                                      "Total: 1 F, 0 M, 0 U, 0 X, 1 total, 0.0% excluded, 1 Inferred (0 without cM)"}));
}
