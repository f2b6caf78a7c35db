/*
 * Checks how a row's side letter is chosen and how the group stage writes keys and ancestor paths.
 * RowSide reads the row's status and MRCA code, Person B's MRCA, and the father and mother
 * triangulation tables. AssignGroupsAndPaths then runs over all Analyses, giving each row a TGroup
 * with a region suffix and an AncestPath.
 */
#include "analysis/group_stage.h"
#include "triangulation_fixture.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Which triangulation tables a RowSide case marks on chromosome 5: none, the father's, or both.
enum Flags { NoFlags,
             FatherFlags,
             BothFlags };

// A row on chromosome 5 whose A-C and valid range is 20..40 Mb.
TAnalysis OnChr5(TAnalysis row)
{
    row.Chromosome = "5";
    row.ACStart = row.ValidACStart = 20000000;
    row.ACEnd = row.ValidACEnd = 40000000;
    return row;
}

}  // namespace

TEST(GroupStage, RowSide)
{
    struct Case {
        const char *what;
        Flags flags;
        TAnalysis row;
        QString bMrca;
        QChar want;
    };
    const TAnalysis inferred{.Chromosome = "5", .BCStart = 20000000, .BCEnd = 40000000, .Status = "Inferred", .AncestPath = "not MF"};
    const std::vector<Case> cases = {
        {"triangulated on the father's side only", FatherFlags,
         OnChr5({.MRCA = u"MF"_s, .TriStart = 22000000, .TriEnd = 38000000, .Status = "Full Triangulation"}), "", u'F'},
        {"both sides, C coded MF", BothFlags,
         OnChr5({.MRCA = u"MF"_s, .TriStart = 22000000, .TriEnd = 38000000, .Status = "Full Triangulation"}), "FM", u'M'},
        {"both sides, only BMrca", BothFlags,
         OnChr5({.TriStart = 22000000, .TriEnd = 38000000, .Status = "Full Triangulation"}), "FM", u'F'},
        {"both sides, no codes", BothFlags,
         OnChr5({.TriStart = 22000000, .TriEnd = 38000000, .Status = "MRCAs Differ"}), "", u'U'},
        {"Single AC beside the father's side", FatherFlags, OnChr5({.Status = "Single AC"}), "", u'M'},
        {"Single AC coded F beside the father's side", FatherFlags,
         OnChr5({.MRCA = u"FM"_s, .Status = "Single AC"}), "", u'U'},
        {"Missing AB, nothing triangulated, BMrca FM", NoFlags, OnChr5({.Status = "Missing AB"}), "FM", u'M'},
        {"Single AC, nothing triangulated, BMrca FM", NoFlags, OnChr5({.Status = "Single AC"}), "FM", u'U'},
        {"Missing BC coded MF", NoFlags, OnChr5({.MRCA = u"MF"_s, .Status = "Missing BC"}), "FM", u'M'},
        {"Missing BC in both sides", BothFlags, OnChr5({.MRCA = u"MF"_s, .Status = "Missing BC"}), "FM", u'U'},
        {"Inferred not MF", NoFlags, inferred, "FM", u'M'},
        {"Small AC", FatherFlags, OnChr5({.MRCA = u"FM"_s, .Status = "Small AC"}), "FM", u'X'},
    };
    // The father's table is marked in bins 25..30 and the mother's in 30..35, both inside the
    // rows' 20..40 Mb range.
    for (const Case &c : cases) {
        TriangulationState t;
        t.s.Current.BMrca = c.bMrca;
        for (int b = 25; b <= 30; ++b) {
            t.s.Current.TriangulatedF.at(5, b) = c.flags != NoFlags;
            t.s.Current.TriangulatedM.at(5, b + 5) = c.flags == BothFlags;
        }
        EXPECT_EQ(RowSide(t.s.Current, c.row), c.want) << c.what;
    }
}

TEST(GroupStage, KeysPathsAndOnePump)
{
    TriangulationState t;
    t.s.Shared.SexA = 0;
    TAnalysis tri = OnChr5({.MRCA = u"FM"_s, .TriStart = 22000000, .TriEnd = 38000000, .Status = "Full Triangulation"});
    tri.ValidACStart = 22000000;
    tri.ValidACEnd = 38000000;
    TAnalysis small = OnChr5({.MRCA = u"FM"_s, .Status = "Small AC"});
    const TAnalysis inferred{.Chromosome = "X", .BCStart = 20000000, .BCEnd = 40000000, .Status = "Inferred", .AncestPath = "not FM"};
    t.s.Current.Analyses = {tri, small, inferred};
    for (int b = 22; b <= 38; ++b) {
        t.s.Current.TriangulatedF.at(5, b) = true;
        t.s.Current.PathF.at(5, b) = b < 30 ? "FMF,FMF,FMM" : "FMF";
    }
    // The triangulated row spans bins 22..38 on the father's side, giving 05F.022.038, and takes
    // FMF from PathF, where bins 22..29 list FMF twice along with FMM. The Small AC row gets side
    // X over the whole chromosome and no path, and the inferred X row keeps its not path.
    AssignGroupsAndPaths(t.s.Shared, t.s.Current);
    const AnalysisList &rows = t.s.Current.Analyses;
    EXPECT_EQ(rows[0].TGroup, "05F.022.038");
    EXPECT_EQ(rows[0].AncestPath, "FMF");
    EXPECT_EQ(rows[1].TGroup, "05X.000.180");
    EXPECT_EQ(rows[1].AncestPath, "");
    EXPECT_EQ(rows[2].TGroup, "23M.000.154");  // a male's X: the father's letter becomes M
    EXPECT_EQ(rows[2].AncestPath, "not FM");
    // The host is pumped once for the whole pass over three rows.
    EXPECT_EQ(t.host.PumpCount, 1);
}
