#include "analysis/group_stage.h"
#include "triangulation_fixture.h"

#include <gtest/gtest.h>

namespace {

enum Flags { NoFlags,
             FatherFlags,
             BothFlags };

TAnalysis Row(const QString &status, const QString &mrca, bool triangulated)
{
    TAnalysis r;
    r.Chromosome = "5";
    r.Status = status;
    r.MRCA = mrca;
    r.ACStart = r.ValidACStart = 20000000;
    r.ACEnd = r.ValidACEnd = 40000000;
    if (triangulated) {
        r.TriStart = 22000000;
        r.TriEnd = 38000000;
    }
    return r;
}

TAnalysis InferredRow(const QString &chromosome, const QString &notPath)
{
    TAnalysis r;
    r.Chromosome = chromosome;
    r.Status = "Inferred";
    r.AncestPath = "not " + notPath;
    r.BCStart = 20000000;
    r.BCEnd = 40000000;
    return r;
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
    const TAnalysis inferred = InferredRow("5", "MF");
    const std::vector<Case> cases = {
        {"triangulated on the father's side only", FatherFlags, Row("Full Triangulation", "MF", true), "", u'F'},
        {"both sides, C coded MF", BothFlags, Row("Full Triangulation", "MF", true), "FM", u'M'},
        {"both sides, only BMrca", BothFlags, Row("Full Triangulation", "", true), "FM", u'F'},
        {"both sides, no codes", BothFlags, Row("MRCAs Differ", "", true), "", u'U'},
        {"Single AC beside the father's side", FatherFlags, Row("Single AC", "", false), "", u'M'},
        {"Single AC coded F beside the father's side", FatherFlags, Row("Single AC", "FM", false), "", u'U'},
        {"Missing AB, nothing triangulated, BMrca FM", NoFlags, Row("Missing AB", "", false), "FM", u'M'},
        {"Single AC, nothing triangulated, BMrca FM", NoFlags, Row("Single AC", "", false), "FM", u'U'},
        {"Missing BC coded MF", NoFlags, Row("Missing BC", "MF", false), "FM", u'M'},
        {"Missing BC in both sides", BothFlags, Row("Missing BC", "MF", false), "FM", u'U'},
        {"Inferred not MF", NoFlags, inferred, "FM", u'M'},
        {"Small AC", FatherFlags, Row("Small AC", "FM", false), "FM", u'X'},
    };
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
    TAnalysis tri = Row("Full Triangulation", "FM", true);
    tri.ValidACStart = 22000000;
    tri.ValidACEnd = 38000000;
    TAnalysis small = Row("Small AC", "FM", false);
    const TAnalysis inferred = InferredRow("X", "FM");
    t.s.Current.Analyses = {tri, small, inferred};
    for (int b = 22; b <= 38; ++b) {
        t.s.Current.TriangulatedF.at(5, b) = true;
        t.s.Current.PathF.at(5, b) = b < 30 ? "FMF,FMF,FMM" : "FMF";
    }
    AssignGroupsAndPaths(t.s.Shared, t.s.Current);
    const AnalysisList &rows = t.s.Current.Analyses;
    EXPECT_EQ(rows[0].TGroup, "05F.022.038");
    EXPECT_EQ(rows[0].AncestPath, "FMF");
    EXPECT_EQ(rows[1].TGroup, "05X.000.180");
    EXPECT_EQ(rows[1].AncestPath, "");
    EXPECT_EQ(rows[2].TGroup, "23M.000.154");  // a male's X: the father's letter becomes M
    EXPECT_EQ(rows[2].AncestPath, "not FM");
    EXPECT_EQ(t.host.PumpCount, 1);
}
