/*
 * Tests how per-person summaries are built from analysis rows. ConsensusPath reduces a comma list
 * of path codes to one code by vote. SummarizePeople fills each person's segment counts,
 * per-chromosome code lists and cluster, reading Analyses in Individual mode and AnalysisByChr in
 * Multiple mode. The code a row adds depends on its status: Full Triangulation keeps the path,
 * Single AC lower-cases it, Missing AB gives u, MRCAs Differ gives U and Inferred gives i.
 */
#include "analysis/people_summary.h"
#include "run/run_state.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace {

// Gets or creates the person keyed by name and sets Name and MRCA, so a test can add a person with
// an MRCA code and no rows.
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
    // Lower-case codes break ties between upper-case ones (FM, MF, m, m gives MF) but cannot
    // outvote an upper-case answer (FM and three fm give FM). When agreement runs out partway
    // through, the agreed prefix is kept: FM, FF and Fm give F. Equal votes with no common first
    // letter give U, or u when only lower-case or i codes are present.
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
    // Cy's rows cover each status; the Small AC and Small Inferred rows add no code.
    s.Current.Analyses = {
        {.MatchName = "Cy", .Chromosome = "1", .ACStart = 10, .TriStart = 10, .TGroup = "01F", .Status = "Full Triangulation", .AncestPath = "FM"},
        {.MatchName = "Cy", .Chromosome = "1", .ACStart = 20, .TGroup = "01M", .Status = "Single AC", .AncestPath = "MF"},
        {.MatchName = "Cy", .Chromosome = "1", .ACStart = 30, .TGroup = "01U", .Status = "Missing AB", .AncestPath = "FM"},
        {.MatchName = "Cy", .Chromosome = "X", .TGroup = "23F", .Status = "Inferred", .AncestPath = "not FM"},
        {.MatchName = "Cy", .Chromosome = "X", .TGroup = "23X", .Status = "Small Inferred", .AncestPath = "not FM"},
        {.MatchName = "Cy", .Chromosome = "X", .ACStart = 40, .TriStart = 40, .TGroup = "23U", .Status = "MRCAs Differ"},
        {.MatchName = "Cy", .Chromosome = "2", .ACStart = 50, .TGroup = "02X", .Status = "Small AC"},
        {.MatchName = "Dee", .Chromosome = "4", .ACStart = 10, .TriStart = 10, .TGroup = "04M", .Status = "Full Triangulation", .AncestPath = "MF"},
        {.MatchName = "Cy", .Chromosome = "1", .ACStart = 60, .TriStart = 60, .TGroup = "01F", .Status = "Full Triangulation", .AncestPath = "FF"},
    };
    SummarizePeople(s.Current, SummaryMode::Individual);
    const TPerson cy = s.Current.People.value("Cy");
    // TriSeg counts Cy's three rows that have a TriStart, including the MRCAs Differ row; only the
    // plain Inferred row counts toward InfSeg.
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
    // Counts and code lists left from an earlier summary are cleared for a person with no rows.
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
    s.Current.Analyses = {
        {.MatchName = "Cy", .Chromosome = "1", .ACStart = 10, .TGroup = "01F", .Status = "Single AC", .AncestPath = "FM"},
        {.MatchName = "Cy", .Chromosome = "2", .ACStart = 10, .TGroup = "02F", .Status = "Single AC", .AncestPath = "FM"},
        {.MatchName = "Cy", .Chromosome = "3", .ACStart = 10, .TGroup = "03M", .Status = "Single AC", .AncestPath = "MF"},
        {.MatchName = "Dee", .Chromosome = "1", .ACStart = 10, .TriStart = 10, .TGroup = "01F", .Status = "Full Triangulation", .AncestPath = "FM"},
        {.MatchName = "Dee", .Chromosome = "2", .ACStart = 10, .TriStart = 10, .TGroup = "02M", .Status = "Full Triangulation", .AncestPath = "MF"}};
    SummarizePeople(s.Current, "Individual");
    // Cy's codes fm, fm and mf decide a lower-case fm, which the cluster gives in upper case.
    // Dee's FM against MF gives U, and only Cy counts toward ClusterCount.
    EXPECT_EQ(s.Current.People.value("Cy").Cluster, "FM");
    EXPECT_EQ(s.Current.People.value("Dee").Cluster, "U");
    EXPECT_EQ(s.Current.ClusterCount, 1);
}

TEST(SummarizePeople, MultipleCountsOneACSegmentOnce)
{
    RunState s;
    Add(s, "Cy");
    Add(s, "Dee");
    // Not read in this mode.
    s.Current.Analyses = {
        {.MatchName = "Dee", .Chromosome = "1", .ACStart = 10, .TriStart = 10, .TGroup = "01F", .Status = "Full Triangulation", .AncestPath = "FF"}};
    // One A-C segment of Cy seen through three Person Bs, then a second segment, an inferred row
    // repeated, and another person's row with the same start.
    s.Current.AnalysisByChr[5] = {
        {.MatchName = "Cy", .Chromosome = "5", .ACStart = 10, .TriStart = 10, .TGroup = "05F", .Status = "Full Triangulation", .AncestPath = "FM"},
        {.MatchName = "Cy", .Chromosome = "5", .ACStart = 10, .TriStart = 10, .TGroup = "05M", .Status = "Full Triangulation", .AncestPath = "MF was FM"},
        {.MatchName = "Cy", .Chromosome = "5", .ACStart = 10, .TGroup = "05F", .Status = "Missing AB", .AncestPath = "FF"},
        {.MatchName = "Cy", .Chromosome = "5", .ACStart = 20, .TGroup = "05M", .Status = "Single AC", .AncestPath = "MF"},
        {.MatchName = "Cy", .Chromosome = "5", .TGroup = "05F", .Status = "Inferred", .AncestPath = "not FM"},
        {.MatchName = "Cy", .Chromosome = "5", .TGroup = "05F", .Status = "Inferred", .AncestPath = "not FM"},
        {.MatchName = "Dee", .Chromosome = "5", .ACStart = 20, .TriStart = 20, .TGroup = "05M", .Status = "Full Triangulation", .AncestPath = "MM"},
    };
    s.Current.AnalysisByChr[23] = {
        {.MatchName = "Cy", .Chromosome = "X", .ACStart = 30, .TriStart = 30, .TGroup = "23F", .Status = "Full Triangulation", .AncestPath = "FMF"}};
    SummarizePeople(s.Current, SummaryMode::Multiple);
    const TPerson cy = s.Current.People.value("Cy");
    // Rows with the same person, chromosome and ACStart are one A-C segment. So only the first of
    // the three rows at 10 adds a code, and TriSeg counts the segment at 10 on chromosome 5 and
    // the one at 30 on X. Both repeated Inferred rows count and both add i. Dee's row shares the
    // start 20 with a row of Cy's and still counts for Dee.
    EXPECT_EQ(cy.TriSeg, 2);
    EXPECT_EQ(cy.InfSeg, 2);
    EXPECT_EQ(cy.ACChrAncPath[5], "FM,mf,i,i");
    EXPECT_EQ(cy.ACChrAncPath[23], "FMF");
    EXPECT_EQ(cy.ACChrAncPath[1], "");
    EXPECT_EQ(s.Current.People.value("Dee").ACChrAncPath[5], "MM");
    EXPECT_EQ(s.Current.People.value("Dee").ACChrAncPath[1], "");
}
