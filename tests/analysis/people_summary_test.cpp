#include "analysis/people_summary.h"
#include "run/run_state.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace {

TAnalysis Row(const QString &name, const QString &chromosome, int32_t acStart, bool triangulated, QChar side,
              const QString &status, const QString &path)
{
    TAnalysis r;
    r.MatchName = name;
    r.Chromosome = chromosome;
    r.ACStart = acStart;
    r.TriStart = triangulated ? acStart : 0;
    r.TGroup = QString(chromosome.size() == 1 ? "0" : "") + chromosome + side;
    r.Status = status;
    r.AncestPath = path;
    return r;
}

TPerson &Add(RunState &s, const QString &name, const QString &mrca = QString())
{
    TPerson &p = s.Current.People[name];
    p.Name = name;
    p.MRCA = mrca;
    return p;
}

}  // namespace

TEST(ConsensusPath, Votes)
{
    struct Case {
        QString codes, want;
    };
    for (const Case &c : {Case{"FM,FM,FF,m", "FM"}, Case{"", ""}, Case{"F,M", "U"}, Case{"FM,MF,f", "FM"},
                          Case{"FM,MF,m,m", "MF"}, Case{"fm,fm,m", "fm"}, Case{"fm,mf", "u"}, Case{"i,i", "u"},
                          Case{"U,u,i", "U"}, Case{"u,X", "u"}, Case{"X,x", "X"}, Case{"x", "x"},
                          Case{"FMF,FM,FMM,FMF", "FMF"}, Case{"FM,FF,Fm", "F"}, Case{"FM,fm,fm,fm", "FM"},
                          Case{"MF MF", "MF"}}) {
        QString codes = c.codes;
        ConsensusPath(codes);
        EXPECT_EQ(codes, c.want) << c.codes.toStdString();
    }
}

TEST(SummarizePeople, Individual)
{
    RunState s;
    Add(s, "Cy");
    Add(s, "Dee", "FMR");
    Add(s, "Eve", "R");
    Add(s, "Fay", "FM");
    TPerson &old = Add(s, "Gus");
    old.TriSeg = 5;
    old.ACChrAncPath[3] = "FM";
    s.Current.Analyses = {
        Row("Cy", "1", 10, true, u'F', "Full Triangulation", "FM"),
        Row("Cy", "1", 20, false, u'M', "Single AC", "MF"),
        Row("Cy", "1", 30, false, u'U', "Missing AB", "FM"),
        Row("Cy", "X", 0, false, u'F', "Inferred", "not FM"),
        Row("Cy", "X", 0, false, u'X', "Small Inferred", "not FM"),
        Row("Cy", "X", 40, true, u'U', "MRCAs Differ", ""),
        Row("Cy", "2", 50, false, u'X', "Small AC", ""),
        Row("Dee", "4", 10, true, u'M', "Full Triangulation", "MF"),
        Row("Cy", "1", 60, true, u'F', "Full Triangulation", "FF"),
    };
    SummarizePeople(s.Current, SummaryMode::Individual);
    const TPerson cy = s.Current.People.value("Cy");
    EXPECT_EQ(cy.TriSeg, 3);
    EXPECT_EQ(cy.InfSeg, 1);
    EXPECT_EQ(cy.ACChrAncPath[1], "FM,mf,u,FF");
    EXPECT_EQ(cy.ACChrAncPath[2], "");  // an empty first code leaves the list empty
    EXPECT_EQ(cy.ACChrAncPath[23], "i,U");
    EXPECT_EQ(cy.Cluster, "F");                              // F,F,m,u,U,i: FM against FF ties at the second letter
    EXPECT_EQ(s.Current.People.value("Dee").Cluster, "FM");  // the MRCA's R decides
    EXPECT_EQ(s.Current.People.value("Dee").ACChrAncPath[4], "MF");
    EXPECT_EQ(s.Current.People.value("Eve").Cluster, "R");
    EXPECT_EQ(s.Current.People.value("Fay").Cluster, "X");  // no rows and no R
    const TPerson gus = s.Current.People.value("Gus");
    EXPECT_EQ(gus.TriSeg, 0);
    EXPECT_EQ(gus.ACChrAncPath[3], "");
    EXPECT_EQ(gus.Cluster, "X");
    EXPECT_EQ(s.Current.ClusterCount, 3);  // Cy, Dee, Eve
}

TEST(SummarizePeople, LowerCaseAndUndecidedClusters)
{
    RunState s;
    Add(s, "Cy");
    Add(s, "Dee");
    s.Current.Analyses = {Row("Cy", "1", 10, false, u'F', "Single AC", "FM"), Row("Cy", "2", 10, false, u'F', "Single AC", "FM"),
                          Row("Cy", "3", 10, false, u'M', "Single AC", "MF"), Row("Dee", "1", 10, true, u'F', "Full Triangulation", "FM"),
                          Row("Dee", "2", 10, true, u'M', "Full Triangulation", "MF")};
    SummarizePeople(s.Current, "Individual");
    EXPECT_EQ(s.Current.People.value("Cy").Cluster, "FM");
    EXPECT_EQ(s.Current.People.value("Dee").Cluster, "U");
    EXPECT_EQ(s.Current.ClusterCount, 1);
}

TEST(SummarizePeople, MultipleCountsOneACSegmentOnce)
{
    RunState s;
    Add(s, "Cy");
    Add(s, "Dee");
    s.Current.Analyses = {Row("Dee", "1", 10, true, u'F', "Full Triangulation", "FF")};  // not read in this mode
    // One A-C segment of Cy seen through three Person Bs, then a second segment, an inferred row
    // repeated, and another person's row with the same start.
    s.Current.AnalysisByChr[5] = {
        Row("Cy", "5", 10, true, u'F', "Full Triangulation", "FM"),
        Row("Cy", "5", 10, true, u'M', "Full Triangulation", "MF was FM"),
        Row("Cy", "5", 10, false, u'F', "Missing AB", "FF"),
        Row("Cy", "5", 20, false, u'M', "Single AC", "MF"),
        Row("Cy", "5", 0, false, u'F', "Inferred", "not FM"),
        Row("Cy", "5", 0, false, u'F', "Inferred", "not FM"),
        Row("Dee", "5", 20, true, u'M', "Full Triangulation", "MM"),
    };
    s.Current.AnalysisByChr[23] = {Row("Cy", "X", 30, true, u'F', "Full Triangulation", "FMF")};
    SummarizePeople(s.Current, SummaryMode::Multiple);
    const TPerson cy = s.Current.People.value("Cy");
    EXPECT_EQ(cy.TriSeg, 2);
    EXPECT_EQ(cy.InfSeg, 2);
    EXPECT_EQ(cy.ACChrAncPath[5], "FM,mf,i,i");
    EXPECT_EQ(cy.ACChrAncPath[23], "FMF");
    EXPECT_EQ(cy.ACChrAncPath[1], "");
    EXPECT_EQ(s.Current.People.value("Dee").ACChrAncPath[5], "MM");
    EXPECT_EQ(s.Current.People.value("Dee").ACChrAncPath[1], "");
}
