// One comparison from two small match files through the reader, CompareWithFileB and
// TriangulateWithB, checked row by row and bin by bin against an answer worked out by hand.

#include "analysis/compare_with_b.h"
#include "analysis/people_summary.h"
#include "import/match_file_reader.h"
#include "triangulation_fixture.h"

#include <gtest/gtest.h>

namespace {

// Header row shared by both match files; each Line below fills its seven columns in the same
// order.
const QString FtdnaHeader = "Name,Match Name,Chromosome,Start Location,End Location,Centimorgans,Matching SNPs";

// Builds one fully quoted CSV row in the header's column order, with Matching SNPs fixed at 500.
// Positions and cM go through QString::number, so 10000000 is written as whole base pairs and 50
// as "50".
QString Line(const QString &tester, const QString &match, const QString &chr, int start, int end, double cM)
{
    return QStringLiteral("\"%1\",\"%2\",\"%3\",\"%4\",\"%5\",\"%6\",\"500\"")
        .arg(tester, match, chr, QString::number(start), QString::number(end), QString::number(cM));
}

}  // namespace

TEST(WholeComparison, RowsAndBins)
{
    // The fixture writes the files and the log. The RunState's Shared part holds Person A's
    // matches and people, while Current collects this comparison's rows and bin tables.
    TriangulationState t;
    RunState &s = t.s;
    // Person A's export. Bob carries the A-B segment, chromosome 1 from 10 to 60 Mb, and Cy and
    // Dee both lie inside it. Fay is on chromosome 1 beyond it, and Eve and Gus are on other
    // chromosomes.
    const QString fileA = t.fx.WriteFile("a/111_Chromosome_Browser_Results_1.csv", CrLfLines({FtdnaHeader,
                                                                                              Line("Ann Tester", "Bob", "1", 10000000, 60000000, 50),
                                                                                              Line("Ann Tester", "Cy", "1", 20000000, 40000000, 20),
                                                                                              Line("Ann Tester", "Dee", "1", 45000000, 55000000, 9),
                                                                                              Line("Ann Tester", "Eve", "2", 10000000, 20000000, 6),
                                                                                              Line("Ann Tester", "Eve", "2", 30000000, 31000000, 4),  // below Min Triang: dropped by the reader
                                                                                              Line("Ann Tester", "Fay", "1", 100000000, 130000000, 25),
                                                                                              Line("Ann Tester", "Gus", "3", 20000000, 30000000, 15)}));
    s.Shared.PersonAName = "Ann Tester";
    // Every later step needs MatchesA, so a failed read ends the test here.
    ASSERT_TRUE(InputChromosomeMatchFile(s.Shared, s.Shared.Log, fileA, "A", s.Shared.MatchesA, nullptr));
    // MRCA codes are set after the read. Bob's FM is the value that BMrca must carry after the
    // comparison, since Bob is File B's tester.
    s.Shared.People["Bob"].MRCA = "FM";
    s.Shared.People["Dee"].MRCA = "MF";
    s.Shared.People["Gus"].MRCA = "R";  // not a sibling: shares far too little

    // Bob's export. His match with Ann is the same A-B segment, and his Cy segment overlaps Ann's
    // from 25 to 40 Mb. His Fay segment repeats Ann's, and his Gus segment of 10 to 40 Mb covers
    // Ann's 20 to 30 Mb on both sides. Stranger is absent from File A and yields no row.
    const QString fileB = t.fx.WriteFile("b/222_Chromosome_Browser_Results_1.csv", CrLfLines({FtdnaHeader,
                                                                                              Line("Bob", "Ann Tester", "1", 10000000, 60000000, 50),
                                                                                              Line("Bob", "Cy", "1", 25000000, 45000000, 18),
                                                                                              Line("Bob", "Fay", "1", 100000000, 130000000, 25),
                                                                                              Line("Bob", "Gus", "3", 10000000, 40000000, 30),
                                                                                              Line("Bob", "Stranger", "4", 10000000, 40000000, 30)}));
    ASSERT_TRUE(CompareWithFileB(s.Shared, s.Current, fileB, nullptr));
    ASSERT_EQ(s.Current.BMrca, "FM");
    // Works on the File B rows that CompareWithFileB loaded into Current; the rows, bins, log
    // lines and summaries below are its result.
    TriangulateWithB(s.Shared, s.Current);

    // B_MRCA, MatchNamePrefix, MRCA, AcM and ABcM are not compared.
    // clang-format off
    const AnalysisList want = {
        {.PersonB_Name = "Bob", .MatchName = "Cy", .Chromosome = "1", .ACStart = 20000000, .ACEnd = 40000000,
         .ValidACStart = 20000000, .ValidACEnd = 40000000, .BCStart = 25000000, .BCEnd = 45000000, .BcM = 18,
         .ABStart = 10000000, .ABEnd = 60000000, .TriStart = 25000000, .TriEnd = 40000000, .TGroup = "01F.000.040",
         .Status = "Full Triangulation", .AncestPath = "FM"},
        {.MatchName = "Dee", .Chromosome = "1", .ACStart = 45000000, .ACEnd = 55000000, .ValidACStart = 45000000,
         .ValidACEnd = 55000000, .TGroup = "01M.000.249", .Status = "Single AC", .AncestPath = "MF"},
        {.MatchName = "Eve", .Chromosome = "2", .ACStart = 10000000, .ACEnd = 20000000, .ValidACStart = 10000000,
         .ValidACEnd = 20000000, .TGroup = "02X.000.243", .Status = "Small AC"},
        {.PersonB_Name = "Bob", .MatchName = "Fay", .Chromosome = "1", .ACStart = 100000000, .ACEnd = 130000000,
         .ValidACStart = 100000000, .ValidACEnd = 130000000, .BCStart = 100000000, .BCEnd = 130000000, .BcM = 25,
         .TGroup = "01M.000.249", .Status = "Missing AB", .AncestPath = "M"},
        {.PersonB_Name = "Bob", .MatchName = "Gus", .Chromosome = "3", .BCStart = 10000000, .BCEnd = 20000000,
         .TGroup = "03F.000.199", .Status = "Inferred", .AncestPath = "not FM"},
        {.PersonB_Name = "Bob", .MatchName = "Gus", .Chromosome = "3", .BCStart = 30000000, .BCEnd = 40000000,
         .TGroup = "03F.000.199", .Status = "Inferred", .AncestPath = "not FM"},
        {.PersonB_Name = "Bob", .MatchName = "Gus", .Chromosome = "3", .ACStart = 20000000, .ACEnd = 30000000,
         .ValidACStart = 20000000, .ValidACEnd = 30000000, .BCStart = 10000000, .BCEnd = 40000000, .BcM = 30,
         .TGroup = "03M.000.199", .Status = "Missing AB", .AncestPath = "M"},
    };
    // clang-format on
    const AnalysisList &rows = s.Current.Analyses;
    // Rows are compared in order, so the order of the list above is part of the answer. Cy's
    // TriStart and TriEnd are the overlap of AC 20-40 Mb, BC 25-45 Mb and AB 10-60 Mb: the largest
    // start, 25 Mb, and the smallest end, 40 Mb. Gus's two Inferred rows are his BC 10-40 Mb less
    // his AC 20-30 Mb, which leaves 10-20 and 30-40 Mb.
    ASSERT_EQ(rows.size(), want.size());
    for (qsizetype i = 0; i < want.size(); ++i) {
        const TAnalysis &r = rows[i];
        const TAnalysis &w = want[i];
        // Labels any failure below with the row index, match and status, so one wrong field points
        // at its row.
        SCOPED_TRACE(QStringLiteral("row %1, %2 %3").arg(i).arg(w.MatchName, w.Status).toStdString());
        EXPECT_EQ(r.PersonB_Name, w.PersonB_Name);
        EXPECT_EQ(r.MatchName, w.MatchName);
        EXPECT_EQ(r.Chromosome, w.Chromosome);
        EXPECT_EQ(r.Status, w.Status);
        EXPECT_EQ(r.ACStart, w.ACStart);
        EXPECT_EQ(r.ACEnd, w.ACEnd);
        EXPECT_EQ(r.ValidACStart, w.ValidACStart);
        EXPECT_EQ(r.ValidACEnd, w.ValidACEnd);
        EXPECT_EQ(r.BCStart, w.BCStart);
        EXPECT_EQ(r.BCEnd, w.BCEnd);
        EXPECT_EQ(r.ABStart, w.ABStart);
        EXPECT_EQ(r.ABEnd, w.ABEnd);
        EXPECT_EQ(r.TriStart, w.TriStart);
        EXPECT_EQ(r.TriEnd, w.TriEnd);
        EXPECT_EQ(r.BcM, w.BcM);
        EXPECT_EQ(r.TGroup, w.TGroup);
        EXPECT_EQ(r.AncestPath, w.AncestPath);
    }

    // Bin by bin: every table, every chromosome.
    for (int c = 1; c <= ChromosomeCount; ++c) {
        // The expected value of each cell is rebuilt from the hand-worked ranges. On chromosome 1,
        // PathF comes from the A-B segment and PathM from Dee. On chromosome 3, PathF and NotPathF
        // come from Gus's two Inferred pieces. Every other cell must be empty or false. ASSERT
        // stops at the first wrong cell instead of reporting thousands.
        for (int b = 0; b < BinsPerChromosome; ++b) {
            QString f, m, notF;
            if (c == 1 && b >= 11 && b <= 58)
                f = "FM";  // the A-B segment, and the triangulation over it
            if (c == 1 && b >= 46 && b <= 53)
                m = "MF";  // Dee's single match
            if (c == 3 && ((b >= 10 && b <= 20) || (b >= 30 && b <= 40))) {
                notF = "FM";
                f = "FF";  // voted from the "not" codes alone
            }
            // Only Cy's 25-40 Mb triangulation marks bins, and only on the F side.
            const bool tri = c == 1 && b >= 25 && b <= 40;
            ASSERT_EQ(s.Current.PathF.at(c, b), f) << c << ":" << b;
            ASSERT_EQ(s.Current.PathM.at(c, b), m) << c << ":" << b;
            ASSERT_EQ(s.Current.NotPathF.at(c, b), notF) << c << ":" << b;
            ASSERT_EQ(s.Current.NotPathM.at(c, b), "") << c << ":" << b;
            ASSERT_EQ(s.Current.TriangulatedF.at(c, b), tri) << c << ":" << b;
            ASSERT_FALSE(s.Current.TriangulatedM.at(c, b)) << c << ":" << b;
        }
    }

    // The four summary lines must follow the triangulation line directly and in this order.
    // Missing AB counts Fay and Gus, Missing BC counts nobody, the singles of 7 cM and over count
    // Dee's 9 cM, and the small singles count Eve's 6 cM. Eve's 4 cM row never reaches the counts.
    const QStringList log = t.fx.LogFileLines();
    const qsizetype at = log.indexOf("Persons A and B triangulate with 1 person on 1 segment containing 1 triangulation.");
    ASSERT_GE(at, 0);
    EXPECT_EQ(log.mid(at + 1, 4), QStringList({"Persons A and B have Missing AB matches with 2 people on 2 segments.",
                                               "Persons A and B have Missing BC matches with 0 people on 0 segments.",
                                               "Person A has single matches of at least 7 cM with 1 person on 1 segment that do not double match or triangulate with Person B.",
                                               "Person A has small single matches from 5 up to 7 cM with 1 person on 1 segment that do not double match or triangulate with Person B."}));

    // Per-person summaries are built from the rows just checked. Gus's three chromosome 3 rows,
    // two Inferred and one Missing AB, line up with the three entries of his expected i,i,m.
    SummarizePeople(s.Current, SummaryMode::Individual);
    struct Summary {
        QString name, chr1, chr3, cluster;
        int triSeg, infSeg;
    };
    for (const Summary &w : {Summary{"Cy", "FM", "", "FM", 1, 0}, Summary{"Dee", "mf", "", "MF", 0, 0},
                             Summary{"Eve", "", "", "X", 0, 0}, Summary{"Fay", "m", "", "M", 0, 0},
                             Summary{"Gus", "", "i,i,m", "R", 0, 2}, Summary{"Bob", "", "", "X", 0, 0}}) {
        // value() returns a default TPerson for a name that is not there, so a missing person
        // fails the field checks instead of stopping the test.
        const TPerson p = s.Current.People.value(w.name);
        EXPECT_EQ(p.ACChrAncPath[1], w.chr1) << w.name.toStdString();
        EXPECT_EQ(p.ACChrAncPath[3], w.chr3) << w.name.toStdString();
        EXPECT_EQ(p.Cluster, w.cluster) << w.name.toStdString();
        EXPECT_EQ(p.TriSeg, w.triSeg) << w.name.toStdString();
        EXPECT_EQ(p.InfSeg, w.infSeg) << w.name.toStdString();
    }
    // Four is the number of distinct clusters other than X among the expected ones: FM, MF, M and
    // R.
    EXPECT_EQ(s.Current.ClusterCount, 4);
}

// "Missing BC" needs Person C among this File B's rows. Cy is listed by Bob (on another chromosome)
// and not by Dan; Cy's InFileB, left set by an earlier file's namesake, plays no part.
TEST(WholeComparison, MissingBCOnlyWhenThisFileBListsPersonC)
{
    TriangulationState t;
    RunState &s = t.s;
    // Bob and Dan share the same 10 to 60 Mb segment with Ann on chromosome 1, and Cy's 20 to 40
    // Mb lies inside it. Either man as Person B therefore has an A-B segment over Cy's AC match.
    const QString fileA = t.fx.WriteFile("a/111_Chromosome_Browser_Results_1.csv", CrLfLines({FtdnaHeader,
                                                                                              Line("Ann Tester", "Bob", "1", 10000000, 60000000, 50),
                                                                                              Line("Ann Tester", "Cy", "1", 20000000, 40000000, 20),
                                                                                              Line("Ann Tester", "Dan", "1", 10000000, 60000000, 50)}));
    s.Shared.PersonAName = "Ann Tester";
    ASSERT_TRUE(InputChromosomeMatchFile(s.Shared, s.Shared.Log, fileA, "A", s.Shared.MatchesA, nullptr));
    s.Shared.People["Bob"].MRCA = "FM";
    s.Shared.People["Dan"].MRCA = "FM";
    s.Shared.People["Cy"].MRCA = "FMF";
    // Set before either comparison, as if left over from an earlier one. The Dan pass shows that
    // this flag alone does not make Cy's row Missing BC.
    s.Shared.People["Cy"].InFileB = true;

    struct Comparison {
        QString file, tester, cyStatus, missingBCLine;
    };
    // The Missing BC log line each comparison should write, gathered in run order for the check at
    // the end.
    QStringList missingBCLines;
    // Both comparisons run on the same Shared and Current, Bob's first. Each pass must hold just
    // two rows, so the second TriangulateWithB cannot be adding to the first one's rows.
    for (const Comparison &c :
         {Comparison{"b/222_Chromosome_Browser_Results_1.csv", "Bob", "Missing BC",
                     "Persons A and B have Missing BC matches with 1 person on 1 segment."},
          Comparison{"b/333_Chromosome_Browser_Results_1.csv", "Dan", "Single AC",
                     "Persons A and B have Missing BC matches with 0 people on 0 segments."}}) {
        SCOPED_TRACE("File B of " + c.tester.toStdString());
        QStringList lines = {FtdnaHeader, Line(c.tester, "Ann Tester", "1", 10000000, 60000000, 50)};
        // Only Bob's file lists Cy, and on chromosome 2, away from Cy's chromosome 1 match with
        // Ann. So Cy is present in this File B but has no overlapping BC segment.
        if (c.tester == "Bob")
            lines << Line(c.tester, "Cy", "2", 50000000, 70000000, 12);
        ASSERT_TRUE(CompareWithFileB(s.Shared, s.Current, t.fx.WriteFile(c.file, CrLfLines(lines)), nullptr));
        TriangulateWithB(s.Shared, s.Current);
        // Rows: Cy's, and the other Person B's (also absent from this File B: "Single AC").
        QStringList statuses;
        for (const TAnalysis &r : s.Current.Analyses)
            statuses << r.MatchName + ": " + r.Status;
        // The tester not under comparison appears only in File A, so his row is Single AC. Sorting
        // puts the expected pair in name order, which is the order the rows must come in.
        QStringList want = {"Cy: " + c.cyStatus, QString(c.tester == "Bob" ? "Dan" : "Bob") + ": Single AC"};
        want.sort();
        EXPECT_EQ(statuses, want);
        missingBCLines << c.missingBCLine;
    }
    // The filter keeps only the Missing BC lines, in log order: one person for Bob's comparison,
    // then zero for Dan's, so the count does not carry over from one comparison to the next.
    EXPECT_EQ(t.fx.LogFileLines().filter("Missing BC matches"), missingBCLines);  // counted afresh
}
