/*
 * Tests of the triangulation pass (TriangulateWithB) and of ClearAnalysis. Each test builds a
 * TriangulationState, loads sorted File A, File B and A-B lists through Lists, runs the pass, and
 * then checks four things: the rows left in Analyses (status and copied ranges), the painted grids
 * (PathF, PathM, NotPathF and the Triangulated flags), the window and log lines, and the host's
 * pump count. Two parameterised suites cover MRCA checks on X and the statuses of A-C segments
 * that do not triangulate. Range and TriRanges reduce rows to their triangulated spans so they can
 * be compared in order.
 */
#include "analysis/triangulation.h"
#include "triangulation_fixture.h"

#include <gtest/gtest.h>

namespace {

// A start/end pair with defaulted equality, so that two vectors of ranges compare element by
// element in EXPECT_EQ. The parent test reuses it for spans given in Mb.
struct Range {
    int32_t start, end;
    bool operator==(const Range &) const = default;
};

// Keeps row order, so the expected ranges must be listed in the order the pass appends its rows.
std::vector<Range> TriRanges(const AnalysisList &rows)
{
    std::vector<Range> out;
    for (const TAnalysis &r : rows)
        out.push_back({r.TriStart, r.TriEnd});
    return out;
}

}  // namespace

TEST(ClearAnalysis, EmptiesEveryField)
{
    TAnalysis row;
    // Every string field is set to "x" and every number to 5 first, so that an emptied field
    // proves it was cleared rather than left at its default.
    row.PersonB_Name = row.B_MRCA = row.MatchName = row.MatchNamePrefix = row.MRCA = row.Chromosome = "x";
    row.ACStart = row.ACEnd = row.ValidACStart = row.ValidACEnd = row.BCStart = row.BCEnd = 5;
    row.ABStart = row.ABEnd = row.TriStart = row.TriEnd = 5;
    row.AcM = row.BcM = row.ABcM = 5;
    row.TGroup = row.Status = row.AncestPath = "x";
    ClearAnalysis(row);
    EXPECT_TRUE(row.PersonB_Name.isEmpty() && row.B_MRCA.isEmpty() && row.MatchName.isEmpty() &&
                row.MatchNamePrefix.isEmpty() && row.MRCA.isEmpty() && row.Chromosome.isEmpty());
    EXPECT_TRUE(row.TGroup.isEmpty() && row.Status.isEmpty() && row.AncestPath.isEmpty());
    // The integer positions are checked as one sum against 0, and the cM fields as another sum.
    EXPECT_EQ(row.ACStart + row.ACEnd + row.ValidACStart + row.ValidACEnd + row.BCStart + row.BCEnd + row.ABStart +
                  row.ABEnd + row.TriStart + row.TriEnd,
              0);
    EXPECT_EQ(row.AcM + row.BcM + row.ABcM, 0.0);
}

// One A-C segment 10..50 Mb, two B-C segments 12..30 and 25..45 Mb; the A-B child range decides
// how far the sweep gets.
TEST(Triangulation, SweepOverTwoBCSegments)
{
    // The expected triangulations are the B-C segments cut to both the A-C range 10..50 and the
    // A-B child range 5..abEnd. With abEnd 60 Mb, both B-C segments survive whole: 12..30 and
    // 25..45. With abEnd 20 Mb, the first is cut to 12..20 and the second, which starts at 25,
    // falls outside.
    struct Case {
        int32_t abEnd;
        std::vector<Range> tri;
    };
    for (const Case &c : {Case{60000000, {{12000000, 30000000}, {25000000, 45000000}}},
                          Case{20000000, {{12000000, 20000000}}}}) {
        SCOPED_TRACE(QStringLiteral("A-B child range ends at %1").arg(c.abEnd).toStdString());
        TriangulationState t;
        // The prefix is set on the person before the run so the test can see it copied into every
        // row's MatchNamePrefix.
        t.Person("Cy").Prefix = "##";
        t.Lists({Segment{.match = "Cy", .chr = "5", .start = 10000000, .end = 50000000, .cM = 40}},
                {Segment{.match = "Cy", .chr = "5", .start = 12000000, .end = 30000000, .cM = 20},
                 Segment{.match = "Cy", .chr = "5", .start = 25000000, .end = 45000000, .cM = 22}},
                {ABSegment{.chr = "5", .start = 5000000, .end = c.abEnd, .cM = 33}});
        const AnalysisList &rows = t.Run();
        EXPECT_EQ(TriRanges(rows), c.tri) << c.abEnd;
        for (const TAnalysis &r : rows) {
            EXPECT_EQ(r.Status, "Full Triangulation");
            EXPECT_EQ(r.PersonB_Name, "Bob");
            EXPECT_EQ(r.MatchName, "Cy");
            EXPECT_EQ(r.MatchNamePrefix, "##");
            EXPECT_EQ(r.ACStart, 10000000);
            EXPECT_EQ(r.ACEnd, 50000000);
            EXPECT_EQ(r.AcM, 40);
            EXPECT_EQ(r.ValidACStart, 10000000);
            EXPECT_EQ(r.ValidACEnd, 50000000);
            EXPECT_EQ(r.ABStart, 5000000);
            EXPECT_EQ(r.ABEnd, c.abEnd);
            EXPECT_EQ(r.ABcM, 33);
        }
        // The first row takes its B-C fields from the first B-C segment (12 Mb, 20 cM).
        EXPECT_EQ(rows[0].BCStart, 12000000);
        EXPECT_EQ(rows[0].BcM, 20);
        // The summary counts one person and one segment either way; only the triangulation count
        // changes, and the word is pluralised with it.
        const QString plural = c.tri.size() == 1 ? "1 triangulation" : "2 triangulations";
        // The summary is expected as the last line written to the window.
        EXPECT_EQ(t.fx.WindowLines().last(), "Persons A and B triangulate with 1 person on 1 segment containing " + plural + ".");
    }
}

TEST(Triangulation, MrcasDifferPaintNoTriangulation)
{
    TriangulationState t;
    // BMrca FM and Person C's FF part at the second letter, so the overlap of all three ranges
    // must still give no triangulation.
    t.s.Current.BMrca = "FM";
    t.Person("Cy", "FF");
    t.Lists({Segment{.match = "Cy", .chr = "5", .start = 10000000, .end = 50000000, .cM = 40}},
            {Segment{.match = "Cy", .chr = "5", .start = 10000000, .end = 50000000, .cM = 40}},
            {ABSegment{.chr = "5", .start = 10000000, .end = 30000000, .cM = 30}});
    const AnalysisList &rows = t.Run();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].Status, "MRCAs Differ");
    // No bin of chromosome 5 may be flagged on either parent's side, although all three segments
    // overlap.
    for (int b = 0; b < BinsPerChromosome; ++b)
        EXPECT_FALSE(t.s.Current.TriangulatedF.at(5, b) || t.s.Current.TriangulatedM.at(5, b)) << b;
    EXPECT_EQ(t.s.Current.PathF.at(5, 40), "FF");  // the A-C range still carries Person C's code
    EXPECT_TRUE(t.fx.LogFileLines().contains("The MRCA of Person B differs from Person C for 1 segment."));
}

TEST(Triangulation, PersonBIsTheFather)
{
    TriangulationState t;
    t.s.Shared.FatherName = "Bob";
    // Person B is the named father, and BMrca is the single letter F.
    t.s.Current.BMrca = "F";
    t.Person("Cy", "MF");
    t.Person("Dee", "FM");
    // The father range of the A-B segment is set to the segment's own range. The A-B segment on
    // chromosome 7 gets the same treatment after Lists.
    TMatchAB s = ABSegment{.chr = "5", .start = 10000000, .end = 60000000, .cM = 30};
    s.FatherStart = s.StartLocation;
    s.FatherEnd = s.EndLocation;
    t.Lists({Segment{.match = "Cy", .chr = "5", .start = 10000000, .end = 50000000, .cM = 40},
             Segment{.match = "Dee", .chr = "7", .start = 20000000, .end = 40000000, .cM = 20}},
            {Segment{.match = "Cy", .chr = "5", .start = 20000000, .end = 55000000, .cM = 30},
             Segment{.match = "Dee", .chr = "7", .start = 25000000, .end = 35000000, .cM = 12}},
            {s, ABSegment{.chr = "7", .start = 1000000, .end = 90000000, .cM = 30}});
    // Index 1 is the chromosome 7 segment. It is set on the copy held by the run state because
    // Lists stores its own copy of the list.
    t.s.Current.MatchesAB[1].FatherStart = 1000000;
    t.s.Current.MatchesAB[1].FatherEnd = 90000000;
    const AnalysisList &rows = t.Run();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].Status, "B is Father");
    EXPECT_EQ(rows[1].Status, "B is Father");
    // ValidAC is the A-C range cut to the B-C segment. For Cy, 10..50 cut to 20..55 gives 20..50;
    // for Dee, 20..40 cut to 25..35 gives 25..35.
    EXPECT_EQ(rows[0].ValidACStart, 20000000);
    EXPECT_EQ(rows[0].ValidACEnd, 50000000);
    EXPECT_EQ(rows[1].ValidACStart, 25000000);
    EXPECT_EQ(rows[1].ValidACEnd, 35000000);
    // Cy's code is on the mother's side: the path is "F" alone, which marks but paints nothing.
    EXPECT_TRUE(t.s.Current.TriangulatedF.at(5, 30));
    EXPECT_EQ(t.s.Current.PathF.at(5, 30), "");
    // Dee's code FM is on the father's side, so chromosome 7 is painted with it and the row's
    // AncestPath carries it too.
    EXPECT_EQ(t.s.Current.PathF.at(7, 30), "FM");
    EXPECT_EQ(rows[1].AncestPath, "FM");
}

// BMrca and Person C's code of different depths: which code the triangulated range, the A-B
// segment and the A-C range are painted with.
TEST(Triangulation, DeeperCodeWinsAndShortenedPaints)
{
    // Each case pairs a BMrca with Person C's code and picks one bin outside the triangulated
    // range whose painted code is checked.
    struct Case {
        QString bMrca, cMrca;
        int bin;       // a bin outside the triangulated range
        QString want;  // its settled code
    };
    // FMR/FMF: the A-B segment outside the triangulation gets FM (BMrca) and FMF (path cut to 3).
    // FMFM/FM: the A-C range outside the triangulation gets FMF (LenC + 1 letters of the path).
    for (const Case &c : {Case{"FMR", "FMF", 15, "FMF"}, Case{"FMFM", "FM", 40, "FMF"}}) {
        SCOPED_TRACE(("BMrca " + c.bMrca + ", Person C " + c.cMrca).toStdString());
        TriangulationState t;
        t.s.Current.BMrca = c.bMrca;
        t.Person("Cy", c.cMrca);
        // In the FMR case, A-C and B-C are both 20..30 inside A-B 10..40, so bin 15 lies only in
        // the A-B segment. In the other case, A-C 10..50 reaches past B-C and A-B (both 10..30),
        // so bin 40 lies only in the A-C range.
        if (c.bMrca == "FMR")
            t.Lists({Segment{.match = "Cy", .chr = "5", .start = 20000000, .end = 30000000, .cM = 20}},
                    {Segment{.match = "Cy", .chr = "5", .start = 20000000, .end = 30000000, .cM = 20}},
                    {ABSegment{.chr = "5", .start = 10000000, .end = 40000000, .cM = 30}});
        else
            t.Lists({Segment{.match = "Cy", .chr = "5", .start = 10000000, .end = 50000000, .cM = 40}},
                    {Segment{.match = "Cy", .chr = "5", .start = 10000000, .end = 30000000, .cM = 20}},
                    {ABSegment{.chr = "5", .start = 10000000, .end = 30000000, .cM = 30}});
        const AnalysisList &rows = t.Run();
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows[0].Status, "Full Triangulation");
        EXPECT_TRUE(t.s.Current.TriangulatedF.at(5, 25));
        EXPECT_FALSE(t.s.Current.TriangulatedF.at(5, c.bin));
        EXPECT_EQ(t.s.Current.PathF.at(5, c.bin), c.want) << c.bMrca.toStdString();
        // Inside the triangulation the expected code is Person C's FMF in the first case and BMrca
        // FMFM in the second.
        EXPECT_EQ(t.s.Current.PathF.at(5, 25), c.bMrca == "FMR" ? "FMF" : "FMFM");
    }
}

namespace {

// Person C's MRCA on the X chromosome, with Person A a male (SexA 0) or a female (SexA 1).
struct BadMrcaOnXCase {
    // Used only as the printed name of the case and as its test name.
    const char *name;
    int sexA;
    QString mrca;
    // Whether the pass is expected to reject this MRCA on X.
    bool bad;
};

// gtest calls this to print a parameter, so failure messages show the case name instead of raw
// bytes.
void PrintTo(const BadMrcaOnXCase &c, std::ostream *os)
{
    *os << c.name;
}

class BadMrcaOnX : public ::testing::TestWithParam<BadMrcaOnXCase> {};

TEST_P(BadMrcaOnX, StatusLogAndPaint)
{
    const BadMrcaOnXCase &c = GetParam();
    TriangulationState t;
    t.s.Shared.SexA = c.sexA;
    t.Person("Cy", c.mrca);
    // With no File B rows and no A-B segments nothing can triangulate, so the status can only be
    // the X rejection or Single AC.
    t.Lists({Segment{.match = "Cy", .chr = "X", .start = 10000000, .end = 30000000, .cM = 20}}, {}, {});
    const AnalysisList &rows = t.Run();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].Status, c.bad ? "MRCA Bad on X" : "Single AC");
    // Neither outcome carries Person B's name.
    EXPECT_TRUE(rows[0].PersonB_Name.isEmpty());
    EXPECT_EQ(t.fx.LogFileLines().contains("The MRCA of Person C is invalid on the X chromosome for 1 segment."), c.bad);
    if (c.bad) {
        // A rejected MRCA paints neither parent's grid.
        EXPECT_EQ(t.s.Current.PathF.at(23, 20), "");
        EXPECT_EQ(t.s.Current.PathM.at(23, 20), "");
    }
}

// The table shows FMM rejected only for a male Person A, MFF rejected for both sexes, and MF and
// an empty MRCA accepted for a male. The lambda turns each case's name into the test name, so
// names must stay unique and made of identifier characters.
INSTANTIATE_TEST_SUITE_P(Triangulation, BadMrcaOnX,
                         ::testing::Values(BadMrcaOnXCase{.name = "MaleFMM", .sexA = 0, .mrca = "FMM", .bad = true},
                                           BadMrcaOnXCase{.name = "FemaleFMM", .sexA = 1, .mrca = "FMM", .bad = false},
                                           BadMrcaOnXCase{.name = "MaleMFF", .sexA = 0, .mrca = "MFF", .bad = true},
                                           BadMrcaOnXCase{.name = "FemaleMFF", .sexA = 1, .mrca = "MFF", .bad = true},
                                           BadMrcaOnXCase{.name = "MaleMF", .sexA = 0, .mrca = "MF", .bad = false},
                                           BadMrcaOnXCase{.name = "MaleNoMrca", .sexA = 0, .mrca = "", .bad = false}),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace

namespace {

// One A-C segment that does not triangulate, with or without A-B and B-C segments around it.
// inFileB: Person C has a row in this File B, away from the segment. staleFlag: InFileB is set (an
// earlier Person B file's namesake) although this File B has no row of Person C.
enum Around { Nothing,
              // Adds an A-B segment on chromosome 5 (15..40 Mb) that overlaps the A-C segment
              // 10..30.
              ABHere,
              // Adds a B-C segment of Person C on chromosome 5 (12..35 Mb) that overlaps the A-C
              // segment, with no A-B segment.
              BCHere,
              // The same B-C segment, plus an A-B segment on chromosome 9, away from the A-C
              // segment.
              BCHereABElsewhere };

struct UntriangulatedCase {
    const char *name;
    // The A-C segment's cM; 6.9 falls below the fixture's Min Single of 7.
    double cM;
    Around around;
    bool inFileB = false;
    // The expected status of the single row.
    QString status;
    bool staleFlag = false;
};

void PrintTo(const UntriangulatedCase &c, std::ostream *os)
{
    *os << c.name;
}

// The cases show that an overlapping A-B segment gives Missing BC only when Person C has a row in
// this File B; the stale InFileB flag alone still gives Single AC. An overlapping B-C segment
// gives Missing AB only when some A-B segment exists elsewhere; with none at all it gives Single
// AC.
class SegmentsThatDoNotTriangulate : public ::testing::TestWithParam<UntriangulatedCase> {};

TEST_P(SegmentsThatDoNotTriangulate, StatusFieldsAndPaint)
{
    const UntriangulatedCase &c = GetParam();
    TriangulationState t;
    // InFileB is set before Lists. Lists recounts BNSeg from File B but leaves this flag
    // untouched, so a stale value reaches the pass.
    t.Person("Cy", "MF").InFileB = c.staleFlag;
    MatchList b;
    MatchABList ab;
    if (c.around == ABHere)
        ab << ABSegment{.chr = "5", .start = 15000000, .end = 40000000, .cM = 21};
    if (c.around == BCHere || c.around == BCHereABElsewhere)
        b << Segment{.match = "Cy", .chr = "5", .start = 12000000, .end = 35000000, .cM = 17};
    if (c.inFileB)
        b << Segment{.match = "Cy", .chr = "9", .start = 12000000, .end = 35000000, .cM = 17};
    if (c.around == BCHereABElsewhere)
        ab << ABSegment{.chr = "9", .start = 15000000, .end = 40000000, .cM = 30};
    // The A-C segment is 10..30 Mb on chromosome 5 and carries the case's cM.
    t.Lists({Segment{.match = "Cy", .chr = "5", .start = 10000000, .end = 30000000, .cM = c.cM}}, b, ab);
    const AnalysisList &rows = t.Run();
    ASSERT_EQ(rows.size(), 1);
    const TAnalysis &r = rows[0];
    EXPECT_EQ(r.Status, c.status);
    EXPECT_EQ(r.ACStart, 10000000);
    EXPECT_EQ(r.ValidACEnd, 30000000);
    EXPECT_EQ(r.MRCA, "MF");
    // Only Missing BC and Missing AB rows name Person B. Missing BC copies the A-B segment (15 Mb,
    // 21 cM) and Missing AB copies the B-C segment (12 Mb, 17 cM); every other row leaves these
    // fields at 0.
    const bool withB = c.status == "Missing BC" || c.status == "Missing AB";
    EXPECT_EQ(r.PersonB_Name, withB ? "Bob" : "");
    EXPECT_EQ(r.ABStart, c.status == "Missing BC" ? 15000000 : 0);
    EXPECT_EQ(r.ABcM, c.status == "Missing BC" ? 21 : 0);
    EXPECT_EQ(r.BCStart, c.status == "Missing AB" ? 12000000 : 0);
    EXPECT_EQ(r.BcM, c.status == "Missing AB" ? 17 : 0);
    // Every kind but Small AC paints Person C's code over the trimmed A-C range.
    EXPECT_EQ(t.s.Current.PathM.at(5, 20), c.status == "Small AC" ? "" : "MF");
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Triangulation, SegmentsThatDoNotTriangulate, ::testing::Values(
    UntriangulatedCase{.name = "SmallBesideAB", .cM = 6.9, .around = ABHere, .inFileB = true, .status = "Small AC"},
    UntriangulatedCase{.name = "SmallBesideBC", .cM = 6.9, .around = BCHereABElsewhere, .status = "Small AC"},
    UntriangulatedCase{.name = "ABOnly", .cM = 10, .around = ABHere, .status = "Single AC"},
    UntriangulatedCase{.name = "ABAndCInFileB", .cM = 10, .around = ABHere, .inFileB = true, .status = "Missing BC"},
    UntriangulatedCase{.name = "ABAndAStaleInFileBFlag", .cM = 10, .around = ABHere, .status = "Single AC", .staleFlag = true},
    UntriangulatedCase{.name = "BCWithoutAB", .cM = 10, .around = BCHere, .status = "Single AC"},
    UntriangulatedCase{.name = "BCWithABElsewhere", .cM = 10, .around = BCHereABElsewhere, .status = "Missing AB"},
    UntriangulatedCase{.name = "Alone", .cM = 10, .around = Nothing, .status = "Single AC"}),
    [](const auto &info) { return std::string(info.param.name); });
// clang-format on

}  // namespace

TEST(Triangulation, SiblingMissingABGetsInferredTwin)
{
    struct Case {
        double bcCM;
        QString twinStatus;
    };
    // 17 cM gives an Inferred twin; 6 cM, below Min Single 7, gives Small Inferred.
    for (const Case &c : {Case{17, "Inferred"}, Case{6, "Small Inferred"}}) {
        SCOPED_TRACE(c.twinStatus.toStdString());
        TriangulationState t;
        t.s.Current.BMrca = "FM";
        // MRCA R with a large A-C total marks Sis as a sibling of Person A. The total 2500.4 is
        // logged as 2500.
        t.Person("Sis", "R").ACTot = 2500.4;
        t.Lists({Segment{.match = "Sis", .chr = "5", .start = 10000000, .end = 30000000, .cM = 20}},
                {Segment{.match = "Sis", .chr = "5", .start = 10000000, .end = 30000000, .cM = c.bcCM}},
                {ABSegment{.chr = "9", .start = 15000000, .end = 40000000, .cM = 30}});
        const AnalysisList &rows = t.Run();
        ASSERT_EQ(rows.size(), 2);
        EXPECT_EQ(rows[0].Status, "Missing AB");
        // The twin row has no A-C positions or cM, takes the B-C range, and carries BMrca prefixed
        // with "not".
        const TAnalysis &twin = rows[1];
        EXPECT_EQ(twin.Status, c.twinStatus);
        EXPECT_EQ(twin.AncestPath, "not FM");
        EXPECT_EQ(twin.ACStart + twin.ACEnd + twin.ValidACStart + twin.ValidACEnd, 0);
        EXPECT_EQ(twin.AcM, 0);
        EXPECT_EQ(twin.BCStart, 10000000);
        EXPECT_EQ(twin.BCEnd, 30000000);
        EXPECT_EQ(twin.PersonB_Name, "Bob");
        // Only an Inferred twin paints BMrca into NotPathF; a Small Inferred one leaves it empty.
        EXPECT_EQ(t.s.Current.NotPathF.at(5, 20), c.twinStatus == "Inferred" ? "FM" : "");
        const QStringList log = t.fx.LogFileLines();
        EXPECT_TRUE(log.contains("Person C is assumed to be a sibling of Person A: Sis sharing 2500 cM"));
        // The twin is counted nowhere.
        EXPECT_TRUE(log.contains("Persons A and B have Missing AB matches with 1 person on 1 segment."));
    }
}

TEST(Triangulation, PersonBAsSiblingIsNoted)
{
    TriangulationState t;
    // Bob is Person B and has no File A row, yet his entry in People is enough for the sibling
    // note to be logged.
    t.Person("Bob", "R").ACTot = 2600.5;  // halves go to the even neighbour
    t.Lists({Segment{.match = "Cy", .chr = "5", .start = 10000000, .end = 30000000, .cM = 20}}, {}, {});
    t.Run();
    EXPECT_TRUE(t.fx.LogFileLines().contains("Person B is assumed to be sibling of Person A: Bob sharing 2600 cM"));
}

TEST(Triangulation, PersonBsOwnRowsGiveNoRows)
{
    // Person B sorting first, in the middle, and last among Person A's matches.
    for (const QString &personB : {QString("Aaron"), QString("Dan"), QString("Zed")}) {
        SCOPED_TRACE("Person B " + personB.toStdString());
        TriangulationState t;
        t.s.Current.PersonBName = personB;
        // Cy has two segments and Eve one; Person B's own two rows are added and sorted in among
        // them.
        MatchList a = {Segment{.match = "Cy", .chr = "1", .start = 10000000, .end = 30000000, .cM = 20},
                       Segment{.match = "Cy", .chr = "2", .start = 10000000, .end = 30000000, .cM = 20},
                       Segment{.match = "Eve", .chr = "1", .start = 10000000, .end = 30000000, .cM = 20}};
        const MatchList own = {Segment{.match = personB, .chr = "1", .start = 10000000, .end = 30000000, .cM = 40},
                               Segment{.match = personB, .chr = "3", .start = 10000000, .end = 30000000, .cM = 40}};
        a << own;
        // stable_sort puts Person B first, in the middle or last, as the loop intends, and keeps
        // the by-name order that Lists expects.
        std::stable_sort(a.begin(), a.end(), [](const TMatch &l, const TMatch &r) { return l.MatchName < r.MatchName; });
        t.Lists(a, {}, {ABSegment{.chr = "1", .start = 10000000, .end = 30000000, .cM = 30}});
        const AnalysisList &rows = t.Run();
        // Person B's two rows give no rows, so only Cy's and Eve's three segments remain.
        ASSERT_EQ(rows.size(), 3) << personB.toStdString();
        for (const TAnalysis &r : rows)
            EXPECT_NE(r.MatchName, personB);
        // With no File B rows, all three remaining segments are counted as single matches of two
        // people.
        EXPECT_TRUE(t.fx.LogFileLines().contains(
            "Person A has single matches of at least 7 cM with 2 people on 3 segments that do not double match or triangulate with Person B."));
    }
}

TEST(Triangulation, RejectedSharedSegmentPaintsNothing)
{
    TriangulationState t;
    t.s.Shared.MotherName = "Mum";  // the check ran for the mother only; BMrca is on the father's side
    t.s.Current.BMrca = "FM";
    // The chromosome 3 A-B segment gets an empty child range 0..0, and its location range is set
    // to 10..30 Mb only after Lists has stored the list.
    t.Lists({Segment{.match = "Cy", .chr = "1", .start = 10000000, .end = 30000000, .cM = 20}}, {},
            {ABSegment{.chr = "3", .start = 0, .end = 0, .cM = 30},
             ABSegment{.chr = "4", .start = 20000000, .end = 40000000, .cM = 30}});
    t.s.Current.MatchesAB[0].StartLocation = 10000000;
    t.s.Current.MatchesAB[0].EndLocation = 30000000;
    t.Run();
    // Nothing is painted at bin 0 of chromosome 3, while the chromosome 4 segment still paints
    // BMrca FM at bin 30.
    EXPECT_EQ(t.s.Current.PathF.at(3, 0), "");
    EXPECT_EQ(t.s.Current.PathF.at(4, 30), "FM");
}

TEST(Triangulation, PumpEveryThousandRows)
{
    struct Case {
        int singles;    // Single AC segments of one person each, before a segment with four triangulations
        int wantPumps;  // including the one at the end of the group stage
    };
    // 999 rows then 1,003: no pump at 1,003. 996 then 1,000: one. 1,000 then 1,004: one.
    for (const Case &c : {Case{999, 1}, Case{996, 2}, Case{1000, 2}}) {
        SCOPED_TRACE(QStringLiteral("%1 single rows").arg(c.singles).toStdString());
        TriangulationState t;
        MatchList a, b;
        for (int i = 0; i < c.singles; ++i)
            a << Segment{.match = QString("A%1").arg(i, 4, 10, QChar('0')), .chr = "1", .start = 10000000, .end = 30000000, .cM = 20};
        a << Segment{.match = "Cy", .chr = "5", .start = 10000000, .end = 50000000, .cM = 40};
        // Four shifted B-C segments each overlap A-C 10..50 and A-B 5..60, so the last segment
        // adds four Full Triangulation rows in one step.
        for (int k = 0; k < 4; ++k)
            b << Segment{.match = "Cy", .chr = "5", .start = 12000000 + k * 1000000, .end = 45000000 + k * 1000000, .cM = 20};
        t.Lists(a, b, {ABSegment{.chr = "5", .start = 5000000, .end = 60000000, .cM = 30}});
        t.Run();
        EXPECT_EQ(t.s.Current.Analyses.size(), c.singles + 4);
        // The expected counts fit a pump only when the row total after a segment lands exactly on
        // a multiple of 1000, plus the one at the end of the group stage.
        EXPECT_EQ(t.host.PumpCount, c.wantPumps) << c.singles;
    }
}

TEST(Triangulation, FileAOnlyPass)
{
    TriangulationState t;
    // A pass with no Person B: empty File B and A-B lists, and a male Person A.
    t.s.Shared.NoPersonB = true;
    t.s.Current.PersonBName = "None";
    t.s.Shared.SexA = 0;
    t.Person("Cy", "FM");
    t.Person("Dee", "FF");
    t.Lists({Segment{.match = "Cy", .chr = "5", .start = 10000000, .end = 30000000, .cM = 20},
             Segment{.match = "Cy", .chr = "6", .start = 10000000, .end = 30000000, .cM = 6},
             Segment{.match = "Dee", .chr = "X", .start = 10000000, .end = 30000000, .cM = 20}},
            {}, {});
    const AnalysisList &rows = t.Run();
    ASSERT_EQ(rows.size(), 3);
    // Cy's 20 cM segment is Single AC, Cy's 6 cM one is Small AC, and Dee's FF on X is rejected
    // for a male Person A.
    EXPECT_EQ(rows[0].Status, "Single AC");
    EXPECT_EQ(rows[1].Status, "Small AC");
    EXPECT_EQ(rows[2].Status, "MRCA Bad on X");
    EXPECT_EQ(t.s.Current.PathF.at(5, 20), "FM");
    // No Person A/B summary lines are written in this mode.
    EXPECT_TRUE(t.fx.WindowLines().filter("Persons A and B").isEmpty());
    EXPECT_TRUE(t.fx.LogFileLines().filter("Person A has").isEmpty());
}

TEST(Triangulation, CountsAndSummaryLines)
{
    TriangulationState t;
    t.s.Current.BMrca = "FM";
    t.Person("Cy", "FF");
    t.Person("Dee", "FMM");
    // Cy's FF differs from BMrca FM on chromosomes 1 and 2, and Cy's 6 cM on chromosome 3 is
    // small. Dee's FMM triangulates on chromosome 1. Dee has an A-B segment but no B-C on
    // chromosome 4, and a B-C segment but no A-B on chromosome 5.
    t.Lists({Segment{.match = "Cy", .chr = "1", .start = 10000000, .end = 30000000, .cM = 20},
             Segment{.match = "Cy", .chr = "2", .start = 10000000, .end = 30000000, .cM = 20},
             Segment{.match = "Cy", .chr = "3", .start = 10000000, .end = 30000000, .cM = 6},
             Segment{.match = "Dee", .chr = "1", .start = 10000000, .end = 30000000, .cM = 20},
             Segment{.match = "Dee", .chr = "4", .start = 10000000, .end = 30000000, .cM = 8},
             Segment{.match = "Dee", .chr = "5", .start = 10000000, .end = 30000000, .cM = 8}},
            {Segment{.match = "Cy", .chr = "1", .start = 10000000, .end = 30000000, .cM = 20},
             Segment{.match = "Cy", .chr = "2", .start = 10000000, .end = 30000000, .cM = 20},
             Segment{.match = "Dee", .chr = "1", .start = 10000000, .end = 30000000, .cM = 20},
             Segment{.match = "Dee", .chr = "5", .start = 10000000, .end = 30000000, .cM = 8}},
            {ABSegment{.chr = "1", .start = 10000000, .end = 30000000, .cM = 30},
             ABSegment{.chr = "2", .start = 10000000, .end = 30000000, .cM = 30},
             ABSegment{.chr = "4", .start = 10000000, .end = 30000000, .cM = 30}});
    t.Run();
    QStringList statuses;
    for (const TAnalysis &r : t.s.Current.Analyses)
        statuses << r.Status;
    // Rows follow File A order, one per A-C segment.
    EXPECT_EQ(statuses, QStringList({"MRCAs Differ", "MRCAs Differ", "Small AC", "Full Triangulation", "Missing BC", "Missing AB"}));
    const QStringList log = t.fx.LogFileLines();
    // Cy's two MRCAs Differ rows are counted with Dee's triangulation, giving 2 people on 3
    // segments.
    const qsizetype at = log.indexOf("Persons A and B triangulate with 2 people on 3 segments containing 3 triangulations.");
    ASSERT_GE(at, 0);
    // The lines right after the triangulation summary, in this order, to the end of the log. Dee's
    // 8 cM chromosome 4 segment is counted as Missing BC, not as a single match.
    EXPECT_EQ(log.mid(at + 1), QStringList({"Persons A and B have Missing AB matches with 1 person on 1 segment.",
                                            "Persons A and B have Missing BC matches with 1 person on 1 segment.",
                                            "Person A has single matches of at least 7 cM with 0 people on 0 segments that do not double match or triangulate with Person B.",
                                            "Person A has small single matches from 5 up to 7 cM with 1 person on 1 segment that do not double match or triangulate with Person B.",
                                            "The MRCA of Person B differs from Person C for 2 segments."}));
}

// Two overlapping A-C segments of one Person C (namesakes): the B-C segment that the sweep of the
// first one steps past is offered to the second one too, which then triangulates like the same
// segment of another person.
TEST(Triangulation, OverlappingACSegmentsEachMeetEveryBCSegment)
{
    TriangulationState t;
    t.s.Current.BMrca = "FM";
    t.Person("Cy", "FMF");
    t.Person("Dee", "FMF");
    // Cy's chromosome 1 segments 10..60 and 20..40 both contain the B-C segment 22..38. Cy's
    // chromosome 2 B-C segment 50..70 lies outside its A-C range 20..40.
    t.Lists({Segment{.match = "Cy", .chr = "1", .start = 10000000, .end = 60000000, .cM = 50},
             Segment{.match = "Cy", .chr = "1", .start = 20000000, .end = 40000000, .cM = 20},
             Segment{.match = "Cy", .chr = "2", .start = 20000000, .end = 40000000, .cM = 20},
             Segment{.match = "Dee", .chr = "1", .start = 20000000, .end = 40000000, .cM = 20}},
            {Segment{.match = "Cy", .chr = "1", .start = 22000000, .end = 38000000, .cM = 15},
             Segment{.match = "Cy", .chr = "2", .start = 50000000, .end = 70000000, .cM = 15},
             Segment{.match = "Dee", .chr = "1", .start = 22000000, .end = 38000000, .cM = 15}},
            {ABSegment{.chr = "1", .start = 5000000, .end = 100000000, .cM = 30}});
    const AnalysisList &rows = t.Run();
    QStringList got;
    // Positions are shown in whole Mb.
    for (const TAnalysis &r : rows)
        got << QStringLiteral("%1 %2 %3-%4: %5 %6-%7")
                   .arg(r.MatchName, r.Chromosome)
                   .arg(r.ACStart / 1000000)
                   .arg(r.ACEnd / 1000000)
                   .arg(r.Status)
                   .arg(r.TriStart / 1000000)
                   .arg(r.TriEnd / 1000000);
    // Both overlapping Cy segments get 22..38, and the chromosome 2 segment is Single AC with no
    // triangulated range.
    EXPECT_EQ(got, QStringList({"Cy 1 10-60: Full Triangulation 22-38", "Cy 1 20-40: Full Triangulation 22-38",
                                "Cy 2 20-40: Single AC 0-0", "Dee 1 20-40: Full Triangulation 22-38"}));
    // The summary counts the two overlapping Cy segments as two segments.
    EXPECT_TRUE(t.fx.WindowLines().contains(
        "Persons A and B triangulate with 2 people on 3 segments containing 3 triangulations."));
}

// A parent's segment is a whole chromosome of both grandparents: a triangulation paints its
// evidence, not the rest of the chromosome (the A-C range of a parent Person C, the A-B segment of a
// parent Person B). Bins of chromosome 1 in Mb.
TEST(Triangulation, ParentPaintsOnlyTheTriangulatedRange)
{
    // An inclusive span of bins, in Mb, and the code expected on each of its bins.
    struct Stretch {
        int from, to;
        QString code;
    };
    struct Case {
        const char *what;
        bool bIsFather;  // else Person C ("Dad") is the father
        std::vector<Range> ab, bc;
        std::vector<Stretch> painted;  // every other bin stays empty
    };
    const std::vector<Case> cases = {
        // Person B's own A-B segment carries BMrca FM (trimmed: 51..78); the triangulation 55..75.
        {"parent C", false, {{50, 80}}, {{55, 75}}, {{51, 78, "FM"}}},
        // Two triangulations of one whole-chromosome A-C segment: two stretches, nothing between.
        {"parent C, two stretches", false, {{15, 45}, {95, 135}}, {{20, 40}, {100, 130}}, {{16, 43, "FM"}, {96, 133, "FM"}}},
        // The father's A-B segment is chromosome 1; Cy's A-C segment 50..80 meets B-C 52..78.
        {"parent B", true, {{1, 248}}, {{52, 78}}, {{52, 78, "FMF"}}},
    };
    for (const Case &c : cases) {
        TriangulationState t;
        // Exactly one parent is named after a person in the case: Person B "Bob", or Person C
        // "Dad".
        t.s.Shared.FatherName = c.bIsFather ? "Bob" : "Dad";
        t.s.Current.BMrca = c.bIsFather ? "F" : "FM";
        const QString cName = c.bIsFather ? "Cy" : "Dad";
        // As the father, Dad's code is the single letter F. Cy's code FMF sits under the father's
        // side.
        t.Person(cName, c.bIsFather ? "FMF" : "F");
        MatchABList ab;
        for (const Range &r : c.ab) {
            TMatchAB s = ABSegment{.chr = "1", .start = r.start * 1000000, .end = r.end * 1000000, .cM = 30};
            // Each A-B segment's father range is set to its child range.
            s.FatherStart = s.ChildStartLocation;
            s.FatherEnd = s.ChildEndLocation;
            ab << s;
        }
        MatchList bc;
        for (const Range &r : c.bc)
            bc << Segment{.match = cName, .chr = "1", .start = r.start * 1000000, .end = r.end * 1000000, .cM = 20};
        // With B as the father, Cy's A-C segment is 50..80. With Dad as the father, his A-C
        // segment spans chromosome 1 from 1 to 248 Mb.
        const TMatch ac = c.bIsFather ? Segment{.match = cName, .chr = "1", .start = 50000000, .end = 80000000, .cM = 30}
                                      : Segment{.match = cName, .chr = "1", .start = 1000000, .end = 248000000, .cM = 250};
        t.Lists({ac}, bc, ab);
        const AnalysisList &rows = t.Run();
        // One row per B-C segment.
        ASSERT_EQ(rows.size(), qsizetype(c.bc.size())) << c.what;
        for (const TAnalysis &r : rows)
            EXPECT_EQ(r.Status, c.bIsFather ? "B is Father" : "C is Father") << c.what;
        // Every bin of chromosome 1 is checked: bins inside a stretch must carry its code, and all
        // others must stay empty.
        for (int b = 0; b < BinsPerChromosome; ++b) {
            QString want;
            for (const Stretch &p : c.painted)
                if (b >= p.from && b <= p.to)
                    want = p.code;
            ASSERT_EQ(t.s.Current.PathF.at(1, b), want) << c.what << ", bin " << b;
        }
    }
}
