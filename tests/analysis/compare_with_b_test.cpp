/*
 * Drives CompareWithFileB end to end. Each test puts Person A's rows, names and parents into a
 * RunFixture's shared state, writes a Person B match file to disk, runs the comparison, and then
 * checks the Current state, the window lines and the log file lines. SetFileA has to run before
 * the comparison, because it fills both MatchesA and the People map that Person B's rows are
 * looked up in. WriteFileB builds a comma-separated file with quoted fields and CRLF line ends;
 * one test writes a header layout with kit columns by hand. Several tests build a second
 * RunFixture so that their run starts from an untouched Current state.
 */
#include "analysis/compare_with_b.h"
#include "support/record_builders.h"
#include "support/run_fixture.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {

// Seven columns, in the order FtdnaLine fills them.
const QString FtdnaHeader = "Name,Match Name,Chromosome,Start Location,End Location,Centimorgans,Matching SNPs";

// Quotes every field and writes the SNP count as a fixed 500. QString::number prints 30 as "30"
// and 30.5 as "30.5", and the cross-check log line in CrossCheckListsDifferentRows depends on
// that.
QString FtdnaLine(const TMatch &m)
{
    return QStringLiteral("\"%1\",\"%2\",\"%3\",\"%4\",\"%5\",\"%6\",\"500\"")
        .arg(m.Name, m.MatchName, m.Chromosome, QString::number(m.StartLocation), QString::number(m.EndLocation),
             QString::number(m.Centimorgans));
}

// SetUp names Person A and sets both parents to "None", the value the parent tests replace with
// real names; MinTriangCM is 7.
struct CompareTest : ::testing::Test {
    RunFixture fx;
    void SetUp() override
    {
        fx.state.Shared.PersonAName = "Ann Tester";
        fx.state.Shared.FatherName = "None";
        fx.state.Shared.MotherName = "None";
        fx.state.Shared.MinTriangCM = 7;
    }
    // File A's rows are given sorted; every Person C becomes a person of People.
    void SetFileA(const MatchList &rows)
    {
        fx.state.Shared.MatchesA = rows;
        for (const TMatch &r : rows) {
            // operator[] adds a missing person, so a repeated match name reuses one entry and its
            // ANSeg counts that name's rows; for example, two rows for Bob give 2.
            TPerson &p = fx.state.Shared.People[r.MatchName];
            p.Name = r.MatchName;
            ++p.ANSeg;
        }
    }
    // Every row's Name is overwritten with the tester, so the Segment's own tester field is
    // ignored here. The row is copied by value, which leaves the caller's list unchanged. Returns
    // the path of the written file.
    QString WriteFileB(const QString &tester, const MatchList &rows)
    {
        QStringList lines = {FtdnaHeader};
        for (TMatch r : rows) {
            r.Name = tester;
            lines << FtdnaLine(r);
        }
        return fx.WriteFile("222_Chromosome_Browser_Results_1.csv", CrLfLines(lines));
    }
};

}  // namespace

// Person B is written as "Bob Smith" but File A holds "bob smith", so the lookup ignores case. Cy
// has two B rows (chromosome 2 and X). Stranger has no People entry and is left out of the
// in-common count of one person.
TEST_F(CompareTest, SharedSegmentsFromFileACrossCheckedAndTotals)
{
    SetFileA({Segment{.tester = "Ann Tester", .match = "bob smith", .chr = "1", .start = 1000000, .end = 20000000, .cM = 30},
              Segment{.tester = "Ann Tester", .match = "Cy", .chr = "2", .start = 5000000, .end = 15000000, .cM = 12}});
    fx.state.Shared.People["bob smith"].MRCA = "FM";
    const QString fileB = WriteFileB("Bob Smith",
                                     {Segment{.match = "Ann Tester", .chr = "1", .start = 1000000, .end = 20000000, .cM = 30},
                                      Segment{.match = "Cy", .chr = "2", .start = 5000000, .end = 15000000, .cM = 12},
                                      Segment{.match = "Cy", .chr = "X", .start = 1000000, .end = 9000000, .cM = 8},
                                      Segment{.match = "Stranger", .chr = "3", .start = 1, .end = 9000000, .cM = 20}});
    ASSERT_TRUE(CompareWithFileB(fx.state.Shared, fx.state.Current, fileB, nullptr));
    EXPECT_EQ(fx.state.Current.PersonBName, "bob smith");  // File A's spelling wins
    EXPECT_EQ(fx.state.Form.FileBLabel.Caption, "bob smith");
    // BMrca is read from Person B's People entry, set just above.
    EXPECT_EQ(fx.state.Current.BMrca, "FM");
    // Only the one chromosome 1 row of A with B is kept, and its child end starts out as the
    // segment's end.
    ASSERT_EQ(fx.state.Current.MatchesAB.size(), 1);
    EXPECT_EQ(fx.state.Current.MatchesAB[0].ChildEndLocation, 20000000);
    const TPerson cy = fx.state.Current.People.value("Cy");
    // Cy's B totals are split by chromosome: BNSeg counts both rows, BCTot holds the 12 cM on
    // chromosome 2, and BXtot holds the 8 cM on X.
    EXPECT_EQ(cy.BNSeg, 2);
    EXPECT_EQ(cy.BCTot, 12);
    EXPECT_EQ(cy.BXtot, 8);
    // Person B's own entry gets the marker -999 instead of a segment count.
    EXPECT_EQ(fx.state.Current.People.value("bob smith").BNSeg, -999);
    // The window begins with a blank line, and the announcement uses File B's spelling of the
    // name, not File A's.
    EXPECT_EQ(fx.WindowLines().mid(0, 2), QStringList({"", "The matches of Person B, Bob Smith, will now be read and compared with Person A."}));
    EXPECT_TRUE(fx.WindowLines().contains("Persons A and B match each other on 1 segment, 30 cM total, 30 cM largest"));
    const QStringList log = fx.LogFileLines();
    // Each expected log line is checked on its own, so the lines may appear in any order, with
    // other lines between them.
    for (const QString &line : {QString("Person B: Bob Smith"), "File B: " + fileB, QString("The MRCA of Person A and B is: FM"),
                                QString("These are Person A's matching segments with Person B:"),
                                QString("Person B's matches with Person A are the same as Person A's matches with Person B."),
                                QString("Persons A and B are in common with 1 person on 1 segment with A and 2 segments with B.")})
        EXPECT_TRUE(log.contains(line)) << line.toStdString();
}

// The rows differ only in cM (30 against 30.5). File A's value stays in MatchesAB, and File B's
// row is listed in the log and then dropped.
TEST_F(CompareTest, CrossCheckListsDifferentRows)
{
    SetFileA({Segment{.tester = "Ann Tester", .match = "Bob", .chr = "1", .start = 1000000, .end = 20000000, .cM = 30}});
    const QString fileB = WriteFileB("Bob",
                                     {Segment{.match = "Ann Tester", .chr = "1", .start = 1000000, .end = 20000000, .cM = 30.5}});
    ASSERT_TRUE(CompareWithFileB(fx.state.Shared, fx.state.Current, fileB, nullptr));
    EXPECT_EQ(fx.state.Current.MatchesAB[0].Centimorgans, 30);
    const QStringList log = fx.LogFileLines();
    const qsizetype at = log.indexOf("Person B's matches with Person A are different than Person A's matches with Person B. They are:");
    ASSERT_GE(at, 0);
    // These are the two lines right after the heading: B's differing row, then the notice that B's
    // rows are not used.
    EXPECT_EQ(log.mid(at + 1, 2), QStringList({"Ch 1, 1000000 to 20000000, 30.5 cM",
                                               "Person B's matches with Person A will not be used."}));
}

// In part one, File A has no rows for Bob, so the shared segment comes from File B's row for
// Person A, and Person A's name takes File B's spelling "ann tester". In part two, File B has no
// row for Person A at all, so nothing is shared.
TEST_F(CompareTest, SharedSegmentsFromFileBOrNone)
{
    SetFileA({Segment{.tester = "Ann Tester", .match = "Cy", .chr = "2", .start = 5000000, .end = 15000000, .cM = 12}});
    ASSERT_TRUE(CompareWithFileB(fx.state.Shared, fx.state.Current,
                                 WriteFileB("Bob",
                                            {Segment{.match = "ann tester", .chr = "4", .start = 1000000, .end = 9000000, .cM = 9}}),
                                 nullptr));
    EXPECT_EQ(fx.state.Shared.PersonAName, "ann tester");
    ASSERT_EQ(fx.state.Current.MatchesAB.size(), 1);
    // Rows taken from File B carry Person B's name in Name.
    EXPECT_EQ(fx.state.Current.MatchesAB[0].Name, "Bob");
    EXPECT_TRUE(fx.WindowLines().contains("Person A's file does not have any segment matches with Person B."));
    EXPECT_TRUE(fx.WindowLines().contains("Person B's matches with Person A will be used."));
    EXPECT_TRUE(fx.LogFileLines().contains("These are Person B's matching segments with Person A:"));

    // A fresh fixture keeps part one's Current state out of this run while reusing part one's File
    // A rows and People.
    RunFixture other;
    other.state.Shared.PersonAName = "Ann Tester";
    other.state.Shared.FatherName = other.state.Shared.MotherName = "None";
    other.state.Shared.MatchesA = fx.state.Shared.MatchesA;
    other.state.Shared.People = fx.state.Shared.People;
    const QString f = other.WriteFile("333_Chromosome_Browser_Results_1.csv",
                                      CrLfLines({FtdnaHeader,
                                                 FtdnaLine(Segment{.tester = "Bob", .match = "Cy", .chr = "2", .start = 1, .end = 9000000, .cM = 9})}));
    ASSERT_TRUE(CompareWithFileB(other.state.Shared, other.state.Current, f, nullptr));
    EXPECT_TRUE(other.state.Current.MatchesAB.isEmpty());
    EXPECT_TRUE(other.WindowLines().contains("Person B's file does not have any segment matches with Person A. Person A and B do not match."));
    // With no shared segment, the summary line about matching each other is not written.
    EXPECT_TRUE(other.WindowLines().filter("match each other").isEmpty());
}

// These are kit-style columns: the first column is the file owner's kit, and MatchedName carries
// the other person's name. Person A is known only by kit A100001, and two File A names contain
// Person B's kit B200002.
TEST_F(CompareTest, GedmatchKitNamesAndPersonAsOwnFile)
{
    const QString header = "PrimaryKit,MatchedKit,chr,B37Start,B37End,Segment cM,SNPs,MatchedName,Matched Sex,MatchedEmail";
    SetFileA({Segment{.tester = "A100001", .match = "B200002 Bob B200002", .chr = "1", .start = 1000000, .end = 9000000, .cM = 10},
              Segment{.tester = "A100001", .match = "Bob Jones B200002", .chr = "1", .start = 1000000, .end = 9000000, .cM = 10}});
    fx.state.Shared.PersonAName = "A100001";
    fx.state.Shared.PersonANameMissing = true;
    const QString fileB = fx.WriteFile("csvsegmatch_B200002.csv", CrLfLines({header, "B200002,A100001,1,1000000,9000000,10,500,Ann Tester,F,"}));
    ASSERT_TRUE(CompareWithFileB(fx.state.Shared, fx.state.Current, fileB, nullptr));
    EXPECT_EQ(fx.state.Current.PersonBName, "Bob Jones B200002");  // the name holding the kit earlier does not match
    // Person A's missing name is filled from MatchedName plus the kit, and the missing flag is
    // cleared.
    EXPECT_EQ(fx.state.Shared.PersonAName, "Ann Tester A100001");
    EXPECT_FALSE(fx.state.Shared.PersonANameMissing);
    EXPECT_TRUE(fx.LogFileLines().contains("File B contains Person A's name: Ann Tester A100001"));

    // In the second part, a file whose name and first column both carry Person A's own kit is
    // refused, so the call returns false.
    RunFixture own;
    own.state.Shared.PersonAName = "A100001";
    own.state.Shared.FatherName = own.state.Shared.MotherName = "None";
    const QString ownFile = own.WriteFile("csvsegmatch_A100001.csv", CrLfLines({header, "A100001,C1,1,1,9000000,10,500,Cy,M,"}));
    EXPECT_FALSE(CompareWithFileB(own.state.Shared, own.state.Current, ownFile, nullptr));
    EXPECT_TRUE(own.WindowLines().contains("*** Person A is the same as Person B. Skipping this file."));
}

TEST_F(CompareTest, ParentCheckWithBothParents)
{
    SetFileA({Segment{.tester = "Ann Tester", .match = "Bob", .chr = "3", .start = 8000000, .end = 40000000, .cM = 40},
              Segment{.tester = "Ann Tester", .match = "Bob", .chr = "4", .start = 1000000, .end = 9000000, .cM = 10},
              Segment{.tester = "Ann Tester", .match = "Dad", .chr = "1", .start = 1, .end = 200000000, .cM = 250},
              Segment{.tester = "Ann Tester", .match = "Mum", .chr = "1", .start = 1, .end = 200000000, .cM = 250}});
    fx.state.Shared.FatherName = "Dad";
    fx.state.Shared.MotherName = "Mum";
    const QString fileB = WriteFileB("Bob",
                                     {Segment{.match = "Ann Tester", .chr = "3", .start = 8000000, .end = 40000000, .cM = 40},
                                      Segment{.match = "Ann Tester", .chr = "4", .start = 1000000, .end = 9000000, .cM = 10},
                                      Segment{.match = "Dad", .chr = "3", .start = 10000000, .end = 30000000, .cM = 20},
                                      Segment{.match = "Mum", .chr = "3", .start = 5000000, .end = 25000000, .cM = 20}});
    ASSERT_TRUE(CompareWithFileB(fx.state.Shared, fx.state.Current, fileB, nullptr));
    const TMatchAB s = fx.state.Current.MatchesAB[0];
    EXPECT_EQ(s.ChildStartLocation, 8000000);
    EXPECT_EQ(s.ChildEndLocation, 30000000);
    // Chromosome 4 has no parent row in File B, so its child range is 0..0 and the log marks it
    // false.
    EXPECT_EQ(fx.state.Current.MatchesAB[1].ChildStartLocation, 0);
    EXPECT_EQ(fx.state.Current.MatchesAB[1].ChildEndLocation, 0);
    const QStringList log = fx.LogFileLines();
    const qsizetype at = log.indexOf("Checking parent matches against each of Person A's matches with Person B:");
    ASSERT_GE(at, 0);
    // These are the four lines after the heading: one per A-B segment in order, then the counts by
    // parent. The chromosome 3 row counts under both parents and the chromosome 4 row under
    // neither.
    EXPECT_EQ(log.mid(at + 1, 4), QStringList({"Ch 3, 8000000 to 40000000, 40 cM, with both father and mother, father starts at 10000000, mother ends at 25000000, end decreased to 30000000",
                                               "Ch 4, 1000000 to 9000000, 10 cM, no parent match, will be considered false",
                                               "Father of A matches alone on 0 segments. Mother of A matches alone on 0 segments.",
                                               "Both Father and Mother of A match on 1 segment. Neither Father nor Mother of A match on 1 segment."}));
}

// Only the father is known, and his B row ends at 50 Mb, past the A-B end of 40 Mb. A father start
// of 11 Mb raises the child start to 11 Mb and adds a remark; a start of 11.5 Mb leaves the A-B
// start of 10 Mb and adds no remark.
TEST_F(CompareTest, ParentCheckWithFatherOnlyAndMargin)
{
    struct Case {
        int fatherStart;
        int wantChildStart;
        QString remark;
    };
    for (const Case &c : {Case{11000000, 11000000, ", start increased to 11000000"}, Case{11500000, 10000000, ""}}) {
        SCOPED_TRACE(QStringLiteral("the father's B-C segment starts at %1").arg(c.fatherStart).toStdString());
        RunFixture f;
        f.state.Shared.PersonAName = "Ann Tester";
        f.state.Shared.FatherName = "Dad";
        f.state.Shared.MotherName = "None";
        f.state.Shared.MatchesA = {Segment{.tester = "Ann Tester", .match = "Bob", .chr = "3", .start = 10000000, .end = 40000000, .cM = 40},
                                   Segment{.tester = "Ann Tester", .match = "Dad", .chr = "1", .start = 1, .end = 9000000, .cM = 10}};
        // People entries are set by hand here, so ANSeg keeps its default.
        f.state.Shared.People["Bob"].Name = "Bob";
        f.state.Shared.People["Dad"].Name = "Dad";
        const QString fileB = f.WriteFile(
            "222_Chromosome_Browser_Results_1.csv",
            CrLfLines({FtdnaHeader,
                       FtdnaLine(Segment{.tester = "Bob", .match = "Ann Tester", .chr = "3", .start = 10000000, .end = 40000000, .cM = 40}),
                       FtdnaLine(Segment{.tester = "Bob", .match = "Dad", .chr = "3", .start = c.fatherStart, .end = 50000000, .cM = 30})}));
        ASSERT_TRUE(CompareWithFileB(f.state.Shared, f.state.Current, fileB, nullptr));
        EXPECT_EQ(f.state.Current.MatchesAB[0].ChildStartLocation, c.wantChildStart);
        EXPECT_TRUE(f.LogFileLines().contains("Ch 3, 10000000 to 40000000, 40 cM, with father, may also be with mother" + c.remark));
    }
}

// Person B is the father himself. Every shared segment gets a FatherStart equal to its start and a
// child end equal to its end, and both rows go into FatherMatches under his name.
TEST_F(CompareTest, PersonBIsTheFather)
{
    SetFileA({Segment{.tester = "Ann Tester", .match = "Dad", .chr = "3", .start = 1000000, .end = 9000000, .cM = 10},
              Segment{.tester = "Ann Tester", .match = "Dad", .chr = "5", .start = 1000000, .end = 9000000, .cM = 10}});
    fx.state.Shared.FatherName = "Dad";
    fx.state.Shared.MotherName = "Mum";
    ASSERT_TRUE(CompareWithFileB(fx.state.Shared, fx.state.Current,
                                 WriteFileB("Dad",
                                            {Segment{.match = "Ann Tester", .chr = "3", .start = 1000000, .end = 9000000, .cM = 10},
                                             Segment{.match = "Ann Tester", .chr = "5", .start = 1000000, .end = 9000000, .cM = 10}}),
                                 nullptr));
    for (const TMatchAB &s : fx.state.Current.MatchesAB) {
        EXPECT_EQ(s.FatherStart, s.StartLocation);
        EXPECT_EQ(s.ChildEndLocation, s.EndLocation);
    }
    const QStringList log = fx.LogFileLines();
    EXPECT_TRUE(log.contains("Person B is the Father of Person A."));
    EXPECT_TRUE(log.contains("Ch 3, 1000000 to 9000000, 10 cM, with father only"));
    EXPECT_EQ(fx.state.Current.FatherMatches.size(), 2);
    EXPECT_EQ(fx.state.Current.FatherMatches[0].Name, "Dad");
}
