/*
 * Checks the steps that turn analysis rows into region-coded group keys on one chromosome:
 * two-digit chromosome codes, side-letter keys, per-bin coverage counts, cutting bins into
 * regions, and rewriting each row's TGroup with its region's first and last bin. The numbers fit 1
 * Mb bins, where a row counts toward a bin only when it covers it wholly, so its bins run from
 * start/1000000 + 1 to end/1000000 - 1; a row from 1.5 to 4.2 Mb covers bins 2..3.
 * AssignGroupRegions also takes votes from a PathTable and may rewrite that table.
 */
#include "analysis/group_regions.h"
#include "run/run_state.h"
#include "support/record_builders.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Pads with zeros on the left to the width, after first turning X into 23. A longer string is left
// as it is, and an empty string becomes all zeros.
TEST(PadChromosome, Widths)
{
    struct Case {
        QString s;
        int width;
        QString padded;
    };
    for (const Case &c : {Case{"7", 3, "007"}, Case{"154", 3, "154"}, Case{"X", 3, "23"},
                          Case{"1234", 3, "1234"}, Case{"5", 2, "05"}, Case{"", 2, "00"}})
        EXPECT_EQ(PadChromosome(c.s, c.width), c.padded) << c.s.toStdString();
}

// The key is the padded chromosome plus the side letter. On X, an F becomes M when SexA is 0 and
// stays F when it is 1. Sides U and X also get a whole-chromosome range from bin 000 to the last
// bin: 180 for chromosome 5, 51 for 22, 154 for X and 249 for 1.
TEST(MakeGroupCode, ChromosomeAndSide)
{
    struct Case {
        int sexA;
        QString chromosome;
        QChar side;
        QString key;
    };
    const Case cases[] = {
        {1, "5", u'F', "05F"},
        {0, "5", u'F', "05F"},
        {1, "17", u'M', "17M"},
        {0, "X", u'F', "23M"},
        {1, "X", u'F', "23F"},
        {0, "X", u'M', "23M"},
        {1, "5", u'U', "05U.000.180"},
        {1, "22", u'U', "22U.000.051"},
        {1, "X", u'X', "23X.000.154"},
        {0, "X", u'U', "23U.000.154"},
        {1, "1", u'X', "01X.000.249"},
    };
    for (const Case &c : cases) {
        RunState state;
        state.Shared.SexA = c.sexA;
        EXPECT_EQ(MakeGroupCode(state.Shared, c.chromosome, c.side), c.key)
            << c.sexA << " " << c.chromosome.toStdString() << " " << QString(c.side).toStdString();
    }
}

// Joins the entries from..to, both ends included, with commas.
QString Counts(const CoverageRow &row, int from, int to)
{
    QStringList out;
    for (int b = from; b <= to; ++b)
        out << QString::number(row[b]);
    return out.join(u',');
}

// Only triangulated rows with side F in their TGroup count; the key "05" with no letter, the M
// side and the untriangulated row are skipped. The rows at 1.5..4.2 and 2.0..6.0 Mb overlap in bin
// 3, which gives 2 there.
TEST(CountGroupCoverage, RowsCoveringBinsWholly)
{
    const AnalysisList rows = {
        // bins 2..3
        Triangulated({.Chromosome = "5", .ValidACStart = 1500000, .ValidACEnd = 4200000, .TGroup = "05F"}),
        // bins 3..5
        Triangulated({.Chromosome = "5", .ValidACStart = 2000000, .ValidACEnd = 6000000, .TGroup = "05F"}),
        // other side
        Triangulated({.Chromosome = "5", .ValidACStart = 1000000, .ValidACEnd = 9000000, .TGroup = "05M"}),
        // not triangulated
        TAnalysis{.Chromosome = "5", .ValidACStart = 1000000, .ValidACEnd = 9000000, .TGroup = "05F"},
        // other chromosome
        Triangulated({.Chromosome = "6", .ValidACStart = 1000000, .ValidACEnd = 9000000, .TGroup = "06F"}),
        // inside one bin: covers none
        Triangulated({.Chromosome = "5", .ValidACStart = 7100000, .ValidACEnd = 7900000, .TGroup = "05F"}),
        // two bins: covers none
        Triangulated({.Chromosome = "5", .ValidACStart = 8100000, .ValidACEnd = 9900000, .TGroup = "05F"}),
        // no side letter
        Triangulated({.Chromosome = "5", .ValidACStart = 1000000, .ValidACEnd = 9000000, .TGroup = "05"}),
    };
    CoverageTable counts;
    CountGroupCoverage(rows, u'F', 5, counts);
    EXPECT_EQ(Counts(counts[5], 0, 10), "0,0,1,2,1,1,0,0,0,0,0");

    // Chromosome 0 counts every chromosome. Chromosome 5's numbers come out the same rather than
    // doubled, so each count starts from zero. Chromosome 6's 1..9 Mb row covers bins 2..8.
    CountGroupCoverage(rows, u'F', 0, counts);
    EXPECT_EQ(Counts(counts[5], 0, 10), "0,0,1,2,1,1,0,0,0,0,0");
    EXPECT_EQ(Counts(counts[6], 0, 10), "0,0,1,1,1,1,1,1,1,0,0");

    // A repeated count starts afresh, also in the entry after the last bin (51). A row reaching past
    // the chromosome's end covers bins up to the last one; a row wholly past it covers none.
    const AnalysisList lastBin = {
        Triangulated({.Chromosome = "22", .ValidACStart = 49200000, .ValidACEnd = 250000000, .TGroup = "22M"}),
        Triangulated({.Chromosome = "22", .ValidACStart = 52200000, .ValidACEnd = 250000000, .TGroup = "22M"})};
    CountGroupCoverage(lastBin, u'M', 22, counts);
    CountGroupCoverage(lastBin, u'M', 22, counts);
    // Index 52 reads -1 after both counts.
    EXPECT_EQ(Counts(counts[22], 48, 52), "0,0,1,1,-1");  // bins 50..51
}

// One CutGroupRegions case: the last bin, the coverage from bin 0 (bins not listed stay 0) and the
// expected regions.
struct RegionList {
    int last;
    std::vector<int32_t> coverage;  // bins 0..last
    QString regions;
};

// Walks the regions by jumping from each region's first bin to the bin after its End, and checks
// that every bin inside a region holds that region's Start and End.
QString Regions(const GroupRegions &r, int last)
{
    QStringList out;
    for (int b = 0; b <= last; b = r.End[b] + 1) {
        out << QString::number(r.Start[b]) + QStringLiteral("..") + QString::number(r.End[b]);
        for (int m = b; m <= r.End[b]; ++m) {
            EXPECT_EQ(r.Start[m], r.Start[b]);
            EXPECT_EQ(r.End[m], r.End[b]);
        }
    }
    return out.join(u' ');
}

// Each covered run is widened by one bin on each side, and the bins between runs form regions of
// their own. In the first case, the runs 2..3 and 6..7 give 1..4 and 5..8, leaving 0..0. In the
// second, coverage never drops to zero, and the second region starts at the low point in bin 4.
// Bins after the last run, up to the last bin, form one region, and no coverage at all gives one
// region over the whole chromosome.
TEST(CutGroupRegions, RegionsFromCoverage)
{
    const RegionList cases[] = {
        {8, {0, 0, 2, 2, 0, 0, 3, 3, 0}, "0..0 1..4 5..8"},
        {8, {1, 2, 3, 2, 1, 2, 3, 2, 1}, "0..3 4..8"},
        {9, {0, 0, 0, 2, 2, 2, 0, 0, 0, 0}, "0..1 2..6 7..9"},
        {51, {}, "0..51"},
        {12, {0, 0, 2, 2, 0, 0, 3, 3, 0, 0, 0, 0, 0}, "0..0 1..4 5..8 9..12"},
    };
    for (const RegionList &c : cases) {
        CoverageRow coverage{};
        std::copy(c.coverage.begin(), c.coverage.end(), coverage.begin());
        GroupRegions regions;
        CutGroupRegions(coverage, c.last, regions);
        EXPECT_EQ(Regions(regions, c.last), c.regions) << c.regions.toStdString();
    }
}

// Chromosome 22 with the coverage 0,0,2,2,0,0,3,4,0 in bins 0..8: regions 0..0, 1..4, 5..8, 9..51.
AnalysisList PiledUpRows()
{
    return {
        Triangulated({.Chromosome = "22", .ValidACStart = 1000000, .ValidACEnd = 4000000, .TGroup = "22F"}),
        Triangulated({.Chromosome = "22", .ValidACStart = 1000000, .ValidACEnd = 4000000, .TGroup = "22F"}),
        Triangulated({.Chromosome = "22", .ValidACStart = 5000000, .ValidACEnd = 8000000, .TGroup = "22F"}),
        Triangulated({.Chromosome = "22", .ValidACStart = 5000000, .ValidACEnd = 8000000, .TGroup = "22F"}),
        Triangulated({.Chromosome = "22", .ValidACStart = 5000000, .ValidACEnd = 8000000, .TGroup = "22F"}),
        Triangulated({.Chromosome = "22", .ValidACStart = 6000000, .ValidACEnd = 8000000, .TGroup = "22F"}),
    };
}

// Each F-side key on chromosome 22 gets its region's bounds. The first comes from the region
// holding bin start/1000000 + 1, and the second from the region holding bin end/1000000 - 1. For
// 4.5..5.4 Mb that is bins 5 and 4, giving 005.004. For 0.1..0.9 Mb the end bin -1 reads bin 0,
// giving 001.000. Untriangulated rows also get suffixes, though they add no coverage.
TEST(AssignGroupRegions, RowSuffixes)
{
    AnalysisList rows = PiledUpRows();
    // With no valid A-C range, this row's bins come from its B-C range: 5.5..9 Mb gives bins 6..8,
    // in region 5..8.
    const TAnalysis inferred{.Chromosome = "22", .BCStart = 5500000, .BCEnd = 9000000, .TGroup = "22F"};
    // the example row
    rows << TAnalysis{.Chromosome = "22", .ValidACStart = 1500000, .ValidACEnd = 4200000, .TGroup = "22F"}
         << TAnalysis{.Chromosome = "22", .ValidACStart = 30000000, .ValidACEnd = 40000000, .TGroup = "22F"}
         // short: start above end
         << TAnalysis{.Chromosome = "22", .ValidACStart = 4500000, .ValidACEnd = 5400000, .TGroup = "22F"}
         // past the last bin (51): reads the last bin
         << TAnalysis{.Chromosome = "22", .ValidACStart = 60000000, .ValidACEnd = 60500000, .TGroup = "22F"}
         // T below 0: reads 0
         << TAnalysis{.Chromosome = "22", .ValidACStart = 100000, .ValidACEnd = 900000, .TGroup = "22F"}
         << inferred
         // other side
         << TAnalysis{.Chromosome = "22", .ValidACStart = 1500000, .ValidACEnd = 4200000, .TGroup = "22M"}
         // other chromosome
         << TAnalysis{.Chromosome = "5", .ValidACStart = 1500000, .ValidACEnd = 4200000, .TGroup = "05F"}
         << TAnalysis{.Chromosome = "22", .ValidACStart = 1500000, .ValidACEnd = 4200000, .TGroup = "22U.000.051"};
    PathTable paths;
    AssignGroupRegions(rows, u'F', 22, paths);
    const QStringList expected = {
        "22F.001.004", "22F.001.004", "22F.005.008", "22F.005.008", "22F.005.008", "22F.005.008",
        "22F.001.004", "22F.009.051", "22F.005.004", "22F.009.051", "22F.001.000", "22F.005.008",
        "22M", "05F", "22U.000.051"};
    ASSERT_EQ(rows.size(), expected.size());
    for (int i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].TGroup, expected[i]) << "row " << i;
}

// Within a region, each bin's path votes with that bin's coverage as its weight, and a path longer
// than two letters votes with its first two letters. The winner fills the region's empty and
// two-letter bins, while longer paths stay. In the first case, region 5..8 has FF at coverage 3
// and FM at coverage 4, so bins 5 and 6 become FM. In the second, FFM at coverage 4 outvotes FM at
// 3.
TEST(AssignGroupRegions, RegionVotesWeighBinsByCoverage)
{
    struct Case {
        const char *what;
        QStringList before;  // PathF bins 0..9 of chromosome 22
        QStringList after;
    };
    const Case cases[] = {
        {"FM (coverage 4) outweighs FF (coverage 3); deeper FM codes stay",
         {"FF", "", "FF", "FM", "", "", "FF", "FM", "FMF", "FF"},
         {"FF", "", "FF", "FM", "", "FM", "FM", "FM", "FMF", "FF"}},
        {"FF (coverage 4) outweighs FM (coverage 3)", {"", "", "FF", "FF", "", "FM", "FM", "FFM", "", ""}, {"", "FF", "FF", "FF", "FF", "FF", "FF", "FFM", "FF", ""}},
        {"equal weights change nothing", {"", "", "FF", "FM", "", "", "", "", "", ""}, {"", "", "FF", "FM", "", "", "", "", "", ""}},
        {"one-letter and empty bins do not vote", {"", "F", "", "", "F", "", "", "", "", ""}, {"", "F", "", "", "F", "", "", "", "", ""}},
    };
    for (const Case &c : cases) {
        AnalysisList rows = PiledUpRows();
        PathTable paths;
        for (int b = 0; b < 10; ++b)
            paths.at(22, b) = c.before[b];
        AssignGroupRegions(rows, u'F', 22, paths);
        QStringList after;
        for (int b = 0; b < 10; ++b)
            after << paths.at(22, b);
        EXPECT_EQ(after.join(u','), c.after.join(u',')) << c.what;
    }
}

// With no triangulated row on side M, every bin is uncovered. The M rows get the single region
// 000.051, the F row keeps its key, and with no weight there is no vote to spread MF from bin 3.
TEST(AssignGroupRegions, NoCoverageMeansOneRegionAndNoVote)
{
    AnalysisList rows = {
        TAnalysis{.Chromosome = "22", .ValidACStart = 1500000, .ValidACEnd = 4200000, .TGroup = "22M"},
        TAnalysis{.Chromosome = "22", .ValidACStart = 40000000, .ValidACEnd = 50000000, .TGroup = "22M"},
        Triangulated({.Chromosome = "22", .ValidACStart = 1000000, .ValidACEnd = 9000000, .TGroup = "22F"})};
    PathTable paths;
    paths.at(22, 3) = "MF";
    AssignGroupRegions(rows, u'M', 22, paths);
    EXPECT_EQ(rows[0].TGroup, "22M.000.051");
    EXPECT_EQ(rows[1].TGroup, "22M.000.051");
    EXPECT_EQ(rows[2].TGroup, "22F");
    EXPECT_EQ(paths.at(22, 3), "MF");
    EXPECT_EQ(paths.at(22, 4), "");
}

// Chromosome 1's last bin is 249. The covered bins 248..249 widen to the region 247..249, and FM
// at bin 248, the only vote, fills bin 249.
TEST(AssignGroupRegions, LastBinsOfChromosomeOneStayInsideTheTables)
{
    AnalysisList rows = {
        Triangulated({.Chromosome = "1", .ValidACStart = 247000000, .ValidACEnd = 250000000, .TGroup = "01F"}),
        Triangulated({.Chromosome = "1", .ValidACStart = 249500000, .ValidACEnd = 250000000, .TGroup = "01F"}),
        TAnalysis{.Chromosome = "1", .ValidACStart = 248000000, .ValidACEnd = 250000000, .TGroup = "01F"}};
    PathTable paths;
    paths.at(1, 248) = "FM";
    AssignGroupRegions(rows, u'F', 1, paths);
    EXPECT_EQ(rows[0].TGroup, "01F.247.249");
    EXPECT_EQ(rows[1].TGroup, "01F.247.249");  // R = 250 is past the last bin: reads bin 249
    EXPECT_EQ(rows[2].TGroup, "01F.247.249");
    EXPECT_EQ(paths.at(1, 249), "FM");
}

}  // namespace
