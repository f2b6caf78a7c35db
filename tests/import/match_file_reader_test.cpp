/*
 * Tests the match file reader end to end. Each test writes a download to disk through RunFixture,
 * sets run state such as MinTriangCM, PersonAName or People, and calls InputChromosomeMatchFile in
 * role "A" or "B". It then checks the rows, the People map, and the lines sent to the window and
 * to the log file. Small builders produce header and row text for FTDNA, MyHeritage, 23andMe
 * relatives and GEDmatch files, and Names turns rows into keys that compare as one list. People
 * lives in fx.state.Shared and persists across calls within a test, so a role B read sees whoever
 * an earlier read or the test itself put there.
 */
#include "analysis/compare_with_b.h"
#include "import/file_recognition.h"
#include "import/match_file_reader.h"
#include "run/run_driver.h"
#include "support/run_fixture.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QStringEncoder>
#include <gtest/gtest.h>

namespace {

// Column order here matches the fields Ftdna() writes, tester first and then match, chromosome,
// start, end, cM and SNPs.
const QString FtdnaHeader = "Name,Match Name,Chromosome,Start Location,End Location,Centimorgans,Matching SNPs";
// The UTF-16 test says such files are recognised only by name, so tests that want FTDNA handling
// use a name of this shape.
const QString FtdnaName = "111_Chromosome_Browser_Results_20230101.csv";

// Person A is always "Ann Tester" and SNPs always 500; cM is taken as text so a test can give
// values like "7.25" or "12.5" exactly as they would appear in a download.
QString Ftdna(const QString &match, const QString &chr, int start, int end, const QString &cm)
{
    // The multi-argument arg fills %1 to %5 in order, so the quoted row is, for example, "Ann
    // Tester","Zed Smith","2","5000000","9000000","12.5","500".
    return QStringLiteral("\"Ann Tester\",\"%1\",\"%2\",\"%3\",\"%4\",\"%5\",\"500\"")
        .arg(match, chr, QString::number(start), QString::number(end), cm);
}

// Ten columns; MyHeritage() fills them in this order, with the kit pair packed into the first one.
const QString MyHeritageHeader =
    "ID,Name,Match name,Chromosome,Start Location,End Location,Start RSID,End RSID,Centimorgans,SNPs";

// A MyHeritage row of Ann Tester (kit TESTER01) on chromosome 1.
QString MyHeritage(const QString &match, const QString &matchId, int start, int end, const QString &cm)
{
    // For matchId "MATCH001" the ID is "D-TESTER01", then 31 dashes, then "MATCH001"; the tests
    // expect the reader to pull "TESTER01" and "MATCH001" out of it, giving keys such as "John Doe
    // MATCH001" and Person A "Ann Tester TESTER01".
    const QString id = "D-TESTER01" + QString(31, '-') + matchId;
    // Chromosome is fixed at 1 and the RSIDs at rs1 and rs2, so only name, positions and cM vary
    // between rows.
    return QStringLiteral("%1,Ann Tester,%2,1,%3,%4,rs1,rs2,%5,1000")
        .arg(id, match, QString::number(start), QString::number(end), cm);
}

// A 23andMe relatives download's header: its seven segment columns, then 24 more.
QString RelativesHeader()
{
    // The seven quoted segment columns are the ones the tests fill; the trailing columns exist
    // only so a row has 31 fields, like Relative().
    QString header = "\"Display Name\",\"Surname\",\"Chromosome Number\",\"Chromosome Start Point\",\"Chromosome End Point\",\"Genetic Distance\",\"# SNPs\"";
    // i from 8 to 31 adds 24 headers, c8 to c31, making 31 columns in all.
    for (int i = 8; i <= 31; ++i)
        header += ",\"c" + QString::number(i) + "\"";
    // Returned without a line end; CrLfLines adds those when the file is built.
    return header;
}

// A 23andMe relatives row of 31 fields: `fields` first, then empty ones but for those of `more`,
// by index.
QString Relative(QStringList fields, std::initializer_list<std::pair<int, QString>> more = {})
{
    // resize pads with empty strings up to 31 fields, and would also cut a longer list down to 31.
    fields.resize(31);
    // Indexes are zero-based, so {9, "F"} fills the tenth field;
    // TwentyThreeAndMeRelativesWithoutSegments expects that field to come back as ExtraSex.
    for (const auto &[index, text] : more)
        fields[index] = text;
    // Fields are joined with no quoting, so a value that holds a comma must bring its own quotes,
    // as "\"Oslo, Norway\"" does in the extras test.
    return fields.join(',');
}

// GEDmatch rows built against this header give MatchedName, then a space, then MatchedKit as the
// person key, for example "Bob Jones B200002".
const QString GedmatchHeader =
    "PrimaryKit,MatchedKit,chr,B37Start,B37End,Segment cM,SNPs,MatchedName,Matched Sex,MatchedEmail";

// One key per row, name/chromosome/start, so a single list comparison checks which rows were kept
// and their order together.
QStringList Names(const MatchList &rows)
{
    QStringList out;
    for (const TMatch &m : rows)
        out << m.MatchName + "/" + m.Chromosome + "/" + QString::number(m.StartLocation);
    return out;
}

// gtest builds a new fixture for each TEST_F, so every test starts with an empty People map, an
// empty log and an empty rows list.
struct ReaderTest : ::testing::Test {
    RunFixture fx;
    MatchList rows;
};

}  // namespace

TEST_F(ReaderTest, FtdnaFileValidityRulesSortAndLogLines)
{
    // Bad Start ends before it starts, Too Far ends past 250,000,000, and Bad Chr names chromosome
    // 24, so these three are invalid. Amy's 0 to 0 and 1 to 250,000,000 rows are valid, which
    // shows both bounds are inclusive.
    const QString file = fx.WriteFile(FtdnaName, CrLfLines({
                                                     FtdnaHeader,
                                                     Ftdna("Zed Smith", "2", 5000000, 9000000, "12.5"),
                                                     Ftdna("Amy Jones", "X", 100, 2000000, "8"),
                                                     Ftdna("Amy Jones", "10", 0, 0, "7.25"),
                                                     Ftdna("Amy Jones", "9", 1, 250000000, "30"),
                                                     Ftdna("Bad Start", "3", 10, 5, "9"),
                                                     Ftdna("Too Far", "3", 10, 250000001, "9"),
                                                     Ftdna("Bad Chr", "24", 10, 20, "9"),
                                                     Ftdna("Tiny", "1", 10, 20, "2.5"),
                                                 }));
    // With a 7 cM floor, Tiny's 2.5 cM row is read and counted but not kept in rows.
    fx.state.Shared.MinTriangCM = 7;
    ASSERT_TRUE(InputChromosomeMatchFile(fx.state.Shared, fx.state.Shared.Log, file, "A", rows, nullptr));
    // Sorted by name, then by chromosome as a number (9 before 10), with X after the numbered
    // chromosomes.
    EXPECT_EQ(Names(rows), QStringList({"Amy Jones/9/1", "Amy Jones/10/0", "Amy Jones/X/100", "Zed Smith/2/5000000"}));
    // 7.25 halfway between 7.2 and 7.3 goes to the even 7.2.
    EXPECT_EQ(rows[1].Centimorgans, 7.2);         // one decimal, halfway to even
    EXPECT_EQ(fx.state.Shared.People.size(), 3);  // Tiny is a person, though dropped by Min Triang
    EXPECT_TRUE(fx.state.Shared.People.contains("Tiny"));
    // The file summary counts every valid segment before the cM floor: Amy 3, Zed 1 and Tiny 1
    // make 5, with 2.5 the smallest and 30 the largest.
    EXPECT_EQ(fx.WindowLines(), QStringList({"*** 3 invalid lines have been ignored.",
                                             "File A has 3 people with 5 segment matches. Smallest 2.5 cM. Largest 30 cM."}));
    const QStringList log = fx.LogFileLines();
    EXPECT_EQ(log.mid(0, 3), QStringList({
                                 "*** Ignoring invalid line 6: " + Ftdna("Bad Start", "3", 10, 5, "9"),
                                 "*** Ignoring invalid line 7: " + Ftdna("Too Far", "3", 10, 250000001, "9"),
                                 "*** Ignoring invalid line 8: " + Ftdna("Bad Chr", "24", 10, 20, "9"),
                             }));
    // After the floor only Amy and Zed remain, with 3 + 1 = 4 segments.
    EXPECT_TRUE(log.contains("Using 2 people and their 4 segment matches that are at least 7 cM"));
}

TEST_F(ReaderTest, HundredAndOneInvalidLines)
{
    // The one good row keeps the call returning true, so the invalid-line limits can be checked on
    // a successful read.
    QStringList lines = {FtdnaHeader, Ftdna("Good", "1", 1, 2000000, "9")};
    for (int i = 0; i < 101; ++i)
        lines << Ftdna("Bad", "1", 10, 5, "9");
    ASSERT_TRUE(InputChromosomeMatchFile(fx.state.Shared, fx.state.Shared.Log, fx.WriteFile(FtdnaName, CrLfLines(lines)), "A", rows, nullptr));
    const QStringList log = fx.LogFileLines();
    // Only the first 100 of the 101 invalid lines are listed individually; one notice follows
    // them, while the window count still says 101.
    EXPECT_EQ(log.filter(QRegularExpression("^\\*\\*\\* Ignoring invalid line ")).size(), 100);
    EXPECT_EQ(log.filter("*** Only the first 100 invalid lines were listed.").size(), 1);
    EXPECT_TRUE(fx.WindowLines().contains("*** 101 invalid lines have been ignored."));
}

TEST_F(ReaderTest, NoValidLinesAndEmptyFile)
{
    // A file with nothing but invalid lines returns false and still reports the invalid count
    // before saying no matches were found.
    const QString bad = fx.WriteFile(FtdnaName, CrLfLines({FtdnaHeader, Ftdna("Bad", "1", 10, 5, "9")}));
    EXPECT_FALSE(InputChromosomeMatchFile(fx.state.Shared, fx.state.Shared.Log, bad, "A", rows, nullptr));
    EXPECT_EQ(fx.WindowLines(), QStringList({"*** 1 invalid line has been ignored.",
                                             "*** No useable matches found in File A: " + bad}));
    // Clearing the window memo lets the next call's window lines be checked on their own.
    fx.state.Form.Memo1.Lines.clear();
    // An empty file returns false and writes nothing at all to the window.
    EXPECT_FALSE(InputChromosomeMatchFile(fx.state.Shared, fx.state.Shared.Log, fx.WriteFile("2_Chromosome_Browser_Results_1.csv", ""), "A", rows, nullptr));
    EXPECT_TRUE(fx.WindowLines().isEmpty());
}

TEST_F(ReaderTest, LineEndsOfEveryKind)
{
    const QByteArray h = FtdnaHeader.toUtf8();
    const QByteArray r1 = Ftdna("A", "1", 1, 2000000, "9").toUtf8();
    const QByteArray r2 = Ftdna("B", "1", 1, 2000000, "9").toUtf8();
    // CRLF, CR CR LF, LF CR, a lone CR and a lone LF; each must give exactly the two data rows,
    // with no extra rows or merged lines.
    for (const QByteArray &eol : {QByteArray("\r\n"), QByteArray("\r\r\n"), QByteArray("\n\r"), QByteArray("\r"),
                                  QByteArray("\n")}) {
        // The trace carries the line end in hex so a failure shows which of the five cases broke.
        SCOPED_TRACE("line end " + eol.toHex().toStdString());
        rows.clear();
        const QString f = fx.WriteFile(FtdnaName, h + eol + r1 + eol + r2 + eol);
        ASSERT_TRUE(InputChromosomeMatchFile(fx.state.Shared, fx.state.Shared.Log, f, "A", rows, nullptr));
        EXPECT_EQ(rows.size(), 2) << eol.toHex().toStdString();
    }
}

// Who is counted as a person, and who is marked "##", as blank separators, invalid lines and names
// met again away from their rows fall between new names; the last line is a new name.
TEST_F(ReaderTest, PeopleCountedAroundSeparatorsAndRepeatedNames)
{
    // end defaults to start + 3,000,000; passing start 10 and end 5 makes the Bad row invalid.
    auto line = [](const QString &match, int start, int end = 0) {
        return MyHeritage(match, "MATCH001", start, end ? end : start + 3000000, "9");
    };
    // Valid segments: Ann 3, Bob 3, Cy 2, Dee 1, Fay 2 and Eve 1, which is 12. The six names give
    // six People keys but nine counted people, since Ann, Bob and Fay are each counted twice.
    const QString file = fx.WriteFile("Ann Tester DNA Matches shared segments.csv",
                                      CrLfLines({MyHeritageHeader, line("Ann", 1000000), line("Ann", 20000000), "",
                                                 line("Ann", 40000000),  // Ann again after a blank: a second Ann
                                                 line("Bob", 1000000), "",
                                                 line("Cy", 1000000),  // new after a blank: not marked
                                                 line("Bad", 10, 5), line("Cy", 20000000), line("Dee", 1000000),
                                                 line("Bob", 20000000),                            // away from his rows, no blank: the same Bob
                                                 "", line("Bob", 40000000),                        // after a blank: a second Bob
                                                 line("Fay", 1000000), "", line("Fay", 20000000),  // one row each
                                                 line("Eve", 1000000)}));
    // Every row here is 9 cM, so the 7 cM floor drops none of the 12 rows.
    fx.state.Shared.MinTriangCM = 7;
    ASSERT_TRUE(InputChromosomeMatchFile(fx.state.Shared, fx.state.Shared.Log, file, "A", rows, nullptr));
    const PeopleMap &people = fx.state.Shared.People;
    EXPECT_EQ(people.size(), 6);
    // The key is the match name, a space, then the match ID taken from the row's ID field.
    for (const auto &[name, prefix] :
         {std::pair{"Ann", "##"}, {"Bob", "##"}, {"Cy", ""}, {"Dee", ""}, {"Fay", "##"}, {"Eve", ""}}) {
        const QString key = QString(name) + " MATCH001";
        SCOPED_TRACE(qPrintable(key));
        ASSERT_TRUE(people.contains(key));
        EXPECT_EQ(people.value(key).Name, key);
        EXPECT_EQ(people.value(key).Prefix, QString(prefix));
    }
    // The summary counts occurrences of people, unlike the People map, which has one entry per
    // key.
    EXPECT_TRUE(fx.WindowLines().contains("File A has 9 people with 12 segment matches. Smallest 9 cM. Largest 9 cM."))
        << qPrintable(fx.WindowLines().join('\n'));
    EXPECT_EQ(rows.size(), 12);
}

TEST_F(ReaderTest, MyHeritageSeparatorNamesakesAndInFileB)
{
    // Every row here is 9.5 cM, which is why the summary reports 9.5 as both smallest and largest.
    auto line = [](const QString &match, const QString &matchId, int start) {
        return MyHeritage(match, matchId, start, start + 3000000, "9.5");
    };
    // John Doe appears on both sides of a blank line, so he is counted as two namesakes and marked
    // "##". Mary Roe, after the second blank, is new and is not marked.
    const QString file = fx.WriteFile("Ann Tester DNA Matches shared segments.csv", CrLfLines({MyHeritageHeader, line("John Doe", "MATCH001", 1000000), "", line("John Doe", "MATCH001", 90000000), "",
                                                                                               line("Mary Roe", "MATCH002", 5000000)}));
    fx.state.Shared.MinTriangCM = 7;
    ASSERT_TRUE(InputChromosomeMatchFile(fx.state.Shared, fx.state.Shared.Log, file, "A", rows, nullptr));
    EXPECT_EQ(fx.state.Shared.People.value("John Doe MATCH001").Prefix, "##");
    EXPECT_EQ(fx.state.Shared.People.value("Mary Roe MATCH002").Prefix, "");
    // The row's Name is Person A's name joined with the tester kit from the ID, not the file name.
    EXPECT_EQ(rows[0].Name, "Ann Tester TESTER01");
    EXPECT_TRUE(fx.WindowLines().contains("File A has 3 people with 3 segment matches. Smallest 9.5 cM. Largest 9.5 cM."));
    // Both blank lines are reported as separators of different people.
    EXPECT_TRUE(fx.LogFileLines().contains("File A has 2 blank lines that are there to separate different people."));

    // The same file as a Person B file marks Person A's entry InFileB.
    RunFixture fb;
    // The copy starts from fx's People, so every name in the file is already known when it is read
    // in role B.
    fb.state.Shared.People = fx.state.Shared.People;
    fb.state.Shared.People["John Doe MATCH001"].Prefix.clear();
    fb.state.Shared.MinTriangCM = 7;
    QFile src(file);
    ASSERT_TRUE(src.open(QIODevice::ReadOnly));
    // Reading the raw bytes writes an identical file under the role B file name.
    const QString fileB = fb.WriteFile("Bo Tester DNA Matches shared segments.csv", src.readAll());
    // rows still holds the role A rows from above; only the People flags are checked after this
    // call.
    ASSERT_TRUE(InputChromosomeMatchFile(fb.state.Shared, fb.state.Shared.Log, fileB, "B", rows, nullptr));
    EXPECT_TRUE(fb.state.Shared.People.value("John Doe MATCH001").InFileB);
    EXPECT_FALSE(fb.state.Shared.People.value("Mary Roe MATCH002").InFileB);
}

TEST_F(ReaderTest, NamesakesByOverlapTouchingCounts)
{
    // Twin's chromosome 4 rows meet at 5,000,000, and a shared end counts as overlap, so Twin is
    // marked as two people. Apart's chromosome 5 rows end at 6,000,000 and resume at 6,000,001, so
    // they do not overlap.
    const QString file = fx.WriteFile(FtdnaName, CrLfLines({FtdnaHeader,
                                                            Ftdna("Twin", "4", 1000000, 5000000, "9"), Ftdna("Twin", "4", 5000000, 8000000, "9"),
                                                            Ftdna("Apart", "4", 1000000, 5000000, "9"), Ftdna("Apart", "5", 2000000, 6000000, "9"),
                                                            Ftdna("Apart", "5", 6000001, 9000000, "9")}));
    ASSERT_TRUE(InputChromosomeMatchFile(fx.state.Shared, fx.state.Shared.Log, file, "A", rows, nullptr));
    EXPECT_EQ(fx.state.Shared.People.value("Twin").Prefix, "##");
    EXPECT_EQ(fx.state.Shared.People.value("Apart").Prefix, "");
    EXPECT_TRUE(fx.LogFileLines().contains(
        "*** Found 1 person with the same name as someone else and cannot be identified uniquely. Their name will be prefixed with: ##"));
}

TEST_F(ReaderTest, RoleBKeepsPeopleOfAAndPersonA)
{
    // In role B only names already in People, plus Person A, are kept; this insert makes Known one
    // of them.
    fx.state.Shared.People.insert("Known", TPerson{.Name = "Known"});
    fx.state.Shared.PersonAName = "Ann Tester";
    // Stranger is unknown and is dropped. Ann Tester is Person A and is kept. Known's 3 cM row on
    // chromosome 3 falls under the floor.
    const QString file = fx.WriteFile("222_Chromosome_Browser_Results_1.csv", CrLfLines({FtdnaHeader, Ftdna("Known", "1", 1, 3000000, "9"), Ftdna("Stranger", "1", 1, 3000000, "9"),
                                                                                         Ftdna("Ann Tester", "2", 1, 3000000, "20"), Ftdna("Known", "3", 1, 3000000, "3")}));
    fx.state.Shared.MinTriangCM = 7;
    ASSERT_TRUE(InputChromosomeMatchFile(fx.state.Shared, fx.state.Shared.Log, file, "B", rows, nullptr));
    // Ann Tester sorts before Known; only Known's chromosome 1 row survives.
    EXPECT_EQ(Names(rows), QStringList({"Ann Tester/2/1", "Known/1/1"}));
    // A role B read does not add unknown names to People.
    EXPECT_FALSE(fx.state.Shared.People.contains("Stranger"));
    EXPECT_TRUE(fx.LogFileLines().contains(
        "Using 2 people and their 2 segment matches that are at least 7 cM where Person C is also a match of Person A"));

    // A Person A known only by kit: a name that ends with the kit is Person A.
    RunFixture g;
    // With the name flagged missing, PersonAName holds only the kit, and only "Ann A100001", which
    // ends with it, is taken as Person A; "A100001 Ann" is an unknown stranger and is dropped.
    g.state.Shared.PersonAName = "A100001";
    g.state.Shared.PersonANameMissing = true;
    const QString gfile = g.WriteFile("333_Chromosome_Browser_Results_1.csv", CrLfLines({FtdnaHeader, Ftdna("Ann A100001", "1", 1, 3000000, "9"), Ftdna("A100001 Ann", "1", 1, 3000000, "9")}));
    ASSERT_TRUE(InputChromosomeMatchFile(g.state.Shared, g.state.Shared.Log, gfile, "B", rows, nullptr));
    EXPECT_EQ(Names(rows), QStringList({"Ann A100001/1/1"}));
}

// A 2021 FTDNA File A names Person A in its header, in quotes because of the comma; Person B's file
// names Person A in its rows the same way. The comparison finds Person A's rows there.
TEST_F(ReaderTest, PersonANameWithACommaIsFoundInPersonBsRows)
{
    // The 2021 layout has no tester column and ends with a comma, after which the test appends the
    // tester's name in quotes.
    const QString header2021 = "Match Name,Chromosome,Start Location,End Location,Centimorgans,Matching SNPs,";
    // These rows have six quoted fields, the match name first.
    auto row = [](const QString &match, const QString &chr, int start, int end, const QString &cm) {
        return QStringLiteral("\"%1\",\"%2\",\"%3\",\"%4\",\"%5\",\"500\"")
            .arg(match, chr, QString::number(start), QString::number(end), cm);
    };
    // The a/ and b/ folders keep the two downloads apart while giving both names the FTDNA shape.
    const QString fileA = fx.WriteFile("a/111_Chromosome_Browser_Results_20230101.csv",
                                       CrLfLines({header2021 + "\"Smith, John Jr.\"", row("Bob Jones", "1", 1000000, 9000000, "20"),
                                                  row("Bob Jones", "2", 1000000, 5000000, "8"), row("Cy Lee", "1", 2000000, 8000000, "12")}));
    const QString fileB = fx.WriteFile("b/222_Chromosome_Browser_Results_20230101.csv",
                                       CrLfLines({header2021 + "\"Bob Jones\"", row("Cy Lee", "1", 3000000, 8000000, "10"),
                                                  row("Smith, John Jr.", "2", 1000000, 5000000, "8"),
                                                  row("Smith, John Jr.", "1", 1000000, 9000000, "20")}));
    RunShared &run = fx.state.Shared;
    QString type, subType, header;
    // DetectFileType fills PersonAName from the header's last field, without its quotes.
    DetectFileType(fileA, type, subType, header, run.PersonAName);
    ASSERT_EQ(run.PersonAName, "Smith, John Jr.");
    run.MinTriangCM = 7;
    ASSERT_TRUE(InputChromosomeMatchFile(run, run.Log, fileA, "A", run.MatchesA, nullptr));
    // The row's Name is Person A's full name, comma included.
    EXPECT_EQ(run.MatchesA.constFirst().Name, "Smith, John Jr.");

    // Bob Jones, Person B, has rows in File A that mirror Smith's rows in File B, which is what
    // the "are the same" log line checks.
    ASSERT_TRUE(CompareWithFileB(run, fx.state.Current, fileB, nullptr));
    // Cy Lee is kept as a person known from File A, and Smith's two rows are kept as Person A;
    // Smith's chromosome 1 row sorts before chromosome 2 although it comes later in the file.
    EXPECT_EQ(Names(fx.state.Current.MatchesB), QStringList({"Cy Lee/1/3000000", "Smith, John Jr./1/1000000", "Smith, John Jr./2/1000000"}));
    EXPECT_EQ(fx.state.Current.MatchesAB.size(), 2);
    const QStringList log = fx.LogFileLines();
    EXPECT_TRUE(log.contains("Person B's matches with Person A are the same as Person A's matches with Person B.")) << log.join('\n').toStdString();
    EXPECT_FALSE(log.contains("Person B's file does not have any segment matches with Person A.")) << log.join('\n').toStdString();
}

TEST_F(ReaderTest, TwentyThreeAndMeRelativesWithoutSegments)
{
    auto line = [](const QString &name, const QString &chr, const QString &start, const QString &end, const QString &cm) {
        // Every row sets field 9 to "F", which reaches ExtraSex.
        return Relative({name, "", chr, start, end, cm, "700"}, {{9, "F"}});
    };
    // Far Away has a name but empty chromosome, positions and cM, which makes him a relative
    // without a shared segment.
    const QString file = fx.WriteFile("Ann_Tester_relatives_download.csv", CrLfLines({RelativesHeader(), line("Cousin Kim", "5", "1000000", "9000000", "11.256"), line("Far Away", "", "", "", "")}));
    // A zero floor keeps everything, so Far Away's absence from rows comes from his having no
    // segment, not from the floor.
    fx.state.Shared.MinTriangCM = 0;
    ASSERT_TRUE(InputChromosomeMatchFile(fx.state.Shared, fx.state.Shared.Log, file, "A", rows, nullptr));
    EXPECT_EQ(Names(rows), QStringList({"Cousin Kim/5/1000000"}));
    // "Ann Tester" appears only in the file name, so Person A's name is taken from it.
    EXPECT_EQ(rows[0].Name, "Ann Tester");
    EXPECT_EQ(rows[0].ExtraSex, QChar('F'));
    // A relative without a segment is keyed with " **not sharing**" after the name.
    EXPECT_TRUE(fx.state.Shared.People.contains("Far Away **not sharing**"));
    // Far Away still counts as a person and a segment of 0 cM; 11.256 is shown to two places as
    // 11.26.
    EXPECT_TRUE(fx.WindowLines().contains("File A has 2 people with 2 segment matches. Smallest 0 cM. Largest 11.26 cM."));
}

// A relative's extra columns reach the People record from their last row, one copy shared by the
// rows that repeat them and by the record.
TEST_F(ReaderTest, TwentyThreeAndMeExtrasReachPeople)
{
    auto line = [](const QString &name, const QString &chr, const QString &surnames) {
        // Field 12 holds the relationship, 18 and 19 the haplogroups, 22 the surnames and 23 the
        // locations; the locations value carries its own quotes because of its comma.
        return Relative({name, "", chr, "1000000", "9000000", "12", "700"},
                        {{12, "2nd Cousin"}, {18, "H1a"}, {19, "R1b"}, {22, surnames}, {23, "\"Oslo, Norway\""}});
    };
    const QString file = fx.WriteFile("Ann_Tester_relatives_download.csv",
                                      CrLfLines({RelativesHeader(), line("Cousin Kim", "5", "Berg"), line("Cousin Kim", "2", "Berg"),
                                                 line("Lee Far", "3", "Dahl"), line("Cousin Kim", "7", "Berg")}));
    fx.state.Shared.MinTriangCM = 0;
    // The rows go into Shared.MatchesA because TotalPeopleAndFindParents works from the run state,
    // not from a local list.
    MatchList &rowsA = fx.state.Shared.MatchesA;
    ASSERT_TRUE(InputChromosomeMatchFile(fx.state.Shared, fx.state.Shared.Log, file, "A", rowsA, nullptr));
    ASSERT_EQ(Names(rowsA), QStringList({"Cousin Kim/2/1000000", "Cousin Kim/5/1000000", "Cousin Kim/7/1000000", "Lee Far/3/1000000"}));
    // rowsA[0] and rowsA[1] are Kim's chromosome 2 and 5 rows; their extras are one shared object,
    // not two equal copies.
    EXPECT_TRUE(rowsA[0].Extras.sharesWith(rowsA[1].Extras));
    TotalPeopleAndFindParents(fx.state);

    // The expected locations lose the CSV quotes: Oslo, Norway.
    const ExtraTexts kim{.ExtraPredictedRelationship = "2nd Cousin", .ExtraMtHaplogroup = "H1a", .ExtraYHaplogroup = "R1b",
                         .ExtraSurnames = "Berg", .ExtraLocations = "Oslo, Norway"};
    ExtraTexts lee = kim;
    lee.ExtraSurnames = "Dahl";
    const TPerson &kimPerson = fx.state.Shared.People["Cousin Kim"];
    EXPECT_EQ(*kimPerson.Extras, kim);
    // rowsA[2] is Kim's chromosome 7 row, his last in the file, and the People record shares its
    // extras.
    EXPECT_TRUE(kimPerson.Extras.sharesWith(rowsA[2].Extras));
    EXPECT_EQ(*fx.state.Shared.People["Lee Far"].Extras, lee);
}

TEST_F(ReaderTest, GedmatchOneToOneMerge)
{
    // People from this file are keyed as name plus kit, for example "Bob Jones B200002" and "Cy
    // Old C300003".
    const QString fileA = fx.WriteFile("csvsegmatch_A100001.csv", CrLfLines({GedmatchHeader, "A100001,B200002,1,1000000,9000000,12.5,1000,Bob Jones,M,bob@example.com",
                                                                             "A100001,C300003,2,1000000,9000000,10.25,900,Cy Old,F,"}));
    // Its rows cover chromosome 3, X and 24; only the first two are added, and the 1 cM chromosome
    // 24 row is not.
    const QString ooAt = fx.WriteFile("One-to-one_A100001_D400004_at.csv", CrLfLines({"Chr,Start Location,End Location,Centimorgans (cM),SNPs,Ann Tester,Dee New",
                                                                                      "3,1000000,8000000,9.5,800", "X,2000000,9000000,15.1,700", "24,1,2,1.0,1"}));
    // Here the kits in the name come in the other order, and so do the two name columns of the
    // header.
    const QString ooX = fx.WriteFile("One-to-one_D400004_A100001_X.csv", CrLfLines({"Chr,Start Location,End Location,Centimorgans (cM),SNPs,Dee New,Ann Tester", "X,3000000,9000000,11,600"}));
    // Bob Jones is already in File A, so this file is only logged and skipped.
    const QString ooKnown = fx.WriteFile("One-to-one_A100001_B200002_at.csv", CrLfLines({"Chr,Start Location,End Location,Centimorgans (cM),SNPs,Ann Tester,Bob Jones", "4,1000000,8000000,9.5,800"}));
    // The last path is never written, yet the call still succeeds; a missing one-to-one file that
    // is opened fails the whole read, as the next-but-one test shows, so this entry is never
    // opened.
    fx.state.Shared.OneToOneFiles = {ooAt, ooX, ooKnown, fx.Path("One-to-one_A100001_E5_xx.csv")};
    fx.state.Shared.PersonAName = "A100001";
    fx.state.Shared.PersonANameMissing = true;
    fx.state.Shared.MinTriangCM = 7;
    ASSERT_TRUE(InputChromosomeMatchFile(fx.state.Shared, fx.state.Shared.Log, fileA, "A", rows, nullptr));

    // The one-to-one header supplies "Ann Tester", which is joined with the kit; the missing flag
    // clears and the File A label shows the new name.
    EXPECT_EQ(fx.state.Shared.PersonAName, "Ann Tester A100001");
    EXPECT_FALSE(fx.state.Shared.PersonANameMissing);
    EXPECT_EQ(fx.state.Form.FileALabel.Caption, "Ann Tester A100001");
    for (const TMatch &m : rows)
        EXPECT_EQ(m.Name, "Ann Tester A100001");
    EXPECT_TRUE(fx.state.Shared.People.contains("Dee New D400004"));
    // Dee New comes only from the one-to-one files: chromosome 3 and X from the first, another X
    // row from the second. Her X rows sort by start after her numbered chromosome.
    EXPECT_EQ(Names(rows), QStringList({"Bob Jones B200002/1/1000000", "Cy Old C300003/2/1000000",
                                        "Dee New D400004/3/1000000", "Dee New D400004/X/2000000",
                                        "Dee New D400004/X/3000000"}));
    EXPECT_TRUE(fx.WindowLines().contains("Added 1 One-to-one person that was not in the segment match file. 1 with AT. 1 with X."));
    const QStringList log = fx.LogFileLines();
    EXPECT_TRUE(log.contains("Adding 2 segment matches from " + ooAt));
    EXPECT_TRUE(log.contains("Adding 1 segment match from " + ooX));
    EXPECT_TRUE(log.contains("One to One file contains Person A's name: Ann Tester A100001"));
    EXPECT_TRUE(log.contains("Bob Jones B200002 is already in Person A's file. Not adding " + ooKnown));
    // Bob, Cy and Dee make 3 people; 2 GEDmatch rows plus 3 one-to-one rows make 5.
    EXPECT_TRUE(log.contains("Person A now has 3 people with 5 segment matches."));
}

TEST_F(ReaderTest, Utf16AndAccentedNames)
{
    // Recognition reads the first lines as 8-bit text, so a UTF-16 file is known only by its
    // name: an FTDNA one is refused with the reader's message, a 23andMe one is read correctly.
    const QString text = FtdnaHeader + "\r\n" + Ftdna("Björn Åke Löfquist", "1", 1, 3000000, "9") + "\r\n";
    // UTF-16 little-endian with a byte order mark; under an FTDNA name the read fails.
    QStringEncoder toUtf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    const QString ftdna16 = fx.WriteFile(FtdnaName, toUtf16(text));
    EXPECT_FALSE(InputChromosomeMatchFile(fx.state.Shared, fx.state.Shared.Log, ftdna16, "A", rows, nullptr));
    EXPECT_TRUE(fx.WindowLines().contains("*** No useable matches found in File A: " + ftdna16));

    const QString t23 = "Display Name,Surname,Chromosome Number\r\n" +
                        Relative({"Björn Åke Löfquist", "", "1", "1", "3000000", "9", "700"}) + "\r\n";
    // The same name in UTF-16 big-endian with a mark, under a 23andMe relatives name, reads
    // correctly.
    QStringEncoder toUtf16be(QStringEncoder::Utf16BE, QStringEncoder::Flag::WriteBom);
    ASSERT_TRUE(InputChromosomeMatchFile(fx.state.Shared, fx.state.Shared.Log, fx.WriteFile("Ann_relatives_download.csv", toUtf16be(t23)), "A", rows, nullptr));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].MatchName, "Björn Åke Löfquist");

    rows.clear();
    // The same FTDNA text in UTF-8 reads, so the earlier failure came from the encoding alone.
    ASSERT_TRUE(InputChromosomeMatchFile(fx.state.Shared, fx.state.Shared.Log, fx.WriteFile("9_Chromosome_Browser_Results_1.csv", text.toUtf8()), "A", rows, nullptr));
    EXPECT_EQ(rows[0].MatchName, "Björn Åke Löfquist");
}

TEST_F(ReaderTest, FileThatCannotBeOpenedIsAnErrorWithItsMessage)
{
    const QString gone = fx.Path("gone_Chromosome_Browser_Results_1.csv");
    // The preset text shows that the reader overwrites error rather than leaving it as it was.
    QString error = "left over";
    EXPECT_FALSE(InputChromosomeMatchFile(fx.state.Shared, fx.state.Shared.Log, gone, "A", rows, &error));
    // The message quotes the path with native separators.
    EXPECT_EQ(error, "Cannot open file \"" + QDir::toNativeSeparators(gone) + "\". It is not a file.");

    // No valid line is no error: the message is empty.
    EXPECT_FALSE(InputChromosomeMatchFile(fx.state.Shared, fx.state.Shared.Log, fx.WriteFile(FtdnaName, QByteArray()), "A", rows, &error));
    // An empty file returns false but sets error to empty, so a caller can tell "nothing useable"
    // from "could not open".
    EXPECT_EQ(error, QString());

    // A GEDmatch one-to-one file named for the run that is gone by the time it is merged.
    const QString fileA = fx.WriteFile("csvsegmatch_A100001.csv",
                                       CrLfLines({GedmatchHeader, "A100001,B200002,1,1000000,9000000,12.5,1000,Bob Jones,M,"}));
    const QString goneOneToOne = fx.Path("One-to-one_A100001_D400004_at.csv");
    // The one-to-one file is named but never written, so its open fails during the merge.
    fx.state.Shared.OneToOneFiles = {goneOneToOne};
    EXPECT_FALSE(InputChromosomeMatchFile(fx.state.Shared, fx.state.Shared.Log, fileA, "A", rows, &error));
    // The error names the one-to-one file, not File A.
    EXPECT_EQ(error, "Cannot open file \"" + QDir::toNativeSeparators(goneOneToOne) + "\". It is not a file.");
}

TEST_F(ReaderTest, ManyFieldsAndHugeLines)
{
    // A valid row followed by 500 extra fields is still read by its leading columns.
    QString wide = Ftdna("Wide", "1", 1, 3000000, "9");
    for (int i = 0; i < 500; ++i)
        wide += ",extra";
    // A 2,000,000 character line with no commas is invalid, and the line after it must still be
    // read.
    const QString huge = QString(2000000, 'z');
    ASSERT_TRUE(InputChromosomeMatchFile(fx.state.Shared, fx.state.Shared.Log, fx.WriteFile(FtdnaName, CrLfLines({FtdnaHeader, wide, huge, Ftdna("Last", "2", 1, 3000000, "9")})), "A", rows, nullptr));
    // Last sorts before Wide; the huge line adds no row.
    EXPECT_EQ(Names(rows), QStringList({"Last/2/1", "Wide/1/1"}));
}

TEST_F(ReaderTest, LargeShuffledFileSortsAsCompareMatchesAndKeepsEveryRow)
{
    // Names with long common beginnings, case and non-ASCII differences, rows of one name scattered
    // over the file and spread over several decoding pieces; two rows of one name overlap.
    QStringList names;
    // Each base gives 27 distinct names once duplicates are removed: i values divisible by 3 (14
    // of the 40) add the bare base, and the other 26 add a number. That makes 135 names.
    const QStringList bases = {"Anna Maria Johansson", "anna Maria Johansson", "Anna Maria Johansson-Berg", "Ånna", "Anna"};
    for (const QString &base : bases)
        for (int i = 0; i < 40; ++i)
            names << base + (i % 3 ? QString::number(i) : QString());
    names.removeDuplicates();
    QStringList lines = {FtdnaHeader};
    QStringList expected;
    quint32 seed = 12345;
    // A fixed-seed linear congruential generator, so every run writes the same file; bits above
    // the lowest 8 are used for the draw.
    const auto next = [&seed](quint32 bound) { seed = seed * 1103515245u + 12345u; return (seed >> 8) % bound; };
    const QString chromosomes[] = {"1", "2", "9", "10", "22", "X"};
    for (int i = 0; i < 30000; ++i) {
        const QString &name = names[next(quint32(names.size()))];
        const QString &chr = chromosomes[next(6)];
        // Starts are a whole million from 0 to 199,000,000 plus 0, 100,000 or 200,000; one name
        // can draw the same chromosome and start twice, and both rows must still be kept.
        const int start = int(next(200)) * 1000000 + int(next(3)) * 100000;
        lines << Ftdna(name, chr, start, start + 50000, "9");
        expected << name + "/" + chr + "/" + QString::number(start);
    }
    // These rows meet at 5000, as Twin's did, which marks Overlap Ann with "##".
    lines << Ftdna("Overlap Ann", "3", 100, 5000, "9") << Ftdna("Overlap Ann", "3", 5000, 9000, "9");
    expected << "Overlap Ann/3/100"
             << "Overlap Ann/3/5000";
    ASSERT_TRUE(InputChromosomeMatchFile(fx.state.Shared, fx.state.Shared.Log, fx.WriteFile(FtdnaName, CrLfLines(lines)), "A", rows, nullptr));

    // 30,000 random rows plus the 2 Overlap Ann rows: none may be lost or merged.
    ASSERT_EQ(rows.size(), expected.size());
    // Each adjacent pair must be in CompareMatches order, the same order the comparison stage
    // expects.
    for (qsizetype i = 1; i < rows.size(); ++i)
        ASSERT_LE(CompareMatches(rows[i - 1], rows[i]), 0) << i;
    QStringList got = Names(rows);
    got.sort();
    // Sorting both lists compares them as collections, apart from the reader's own order.
    expected.sort();
    EXPECT_EQ(got, expected);
    EXPECT_EQ(fx.state.Shared.People.value("Overlap Ann").Prefix, "##");
}

// Real downloads are UTF-8 without a mark; one line written by another program in Windows-1252
// must not turn the accented names of every other line into other texts.
TEST_F(ReaderTest, OneWindows1252LineAmongUtf8Names)
{
    // People are filled in beforehand because a role B read keeps only known names and Person A.
    for (const char *name : {"Seán Ó Briain", "Zoë Ward", "Åsa Öberg", "José Núñez"})
        fx.state.Shared.People.insert(QString::fromUtf8(name), TPerson{.Name = QString::fromUtf8(name)});
    fx.state.Shared.PersonAName = "Ann Tester";
    auto line = [](const char *tester, const char *match, int chr) {
        return QByteArray("\"") + tester + "\",\"" + match + "\",\"" + QByteArray::number(chr) +
               "\",\"1000000\",\"9000000\",\"12.5\",\"500\"\r\n";
    };
    // Only the second line's non-ASCII bytes are single-byte codes; every other line, the header
    // included, is UTF-8.
    const QByteArray bytes = FtdnaHeader.toUtf8() + "\r\n" + line("B\xC3\xB3"
                                                                  "b Tester",
                                                                  "Se\xC3\xA1n \xC3\x93 Briain", 1) +
                             line("B\xF3"
                                  "b Tester",
                                  "Zo\xEB Ward", 2) +  // Windows-1252
                             line("B\xC3\xB3"
                                  "b Tester",
                                  "\xC3\x85sa \xC3\x96"
                                  "berg",
                                  3) +
                             line("B\xC3\xB3"
                                  "b Tester",
                                  "Jos\xC3\xA9 N\xC3\xBA\xC3\xB1"
                                  "ez",
                                  4) +
                             line("B\xC3\xB3"
                                  "b Tester",
                                  "Ann Tester", 5);
    const QString file = fx.WriteFile("222_Chromosome_Browser_Results_1.csv", bytes);

    QString type, subType, header, tester;
    // The tester name comes from the first data line, which is UTF-8.
    DetectFileType(file, type, subType, header, tester);
    EXPECT_EQ(type, "FTDNA");
    EXPECT_EQ(tester, QString::fromUtf8("Bób Tester"));  // recognition decodes its lines as the reader does

    ASSERT_TRUE(InputChromosomeMatchFile(fx.state.Shared, fx.state.Shared.Log, file, "B", rows, nullptr));
    // The odd line's match still comes out as its UTF-8 counterpart in People. Åsa sorts after
    // Zoë.
    EXPECT_EQ(Names(rows), QStringList({QString::fromUtf8("Ann Tester/5/1000000"), QString::fromUtf8("José Núñez/4/1000000"),
                                        QString::fromUtf8("Seán Ó Briain/1/1000000"), QString::fromUtf8("Zoë Ward/2/1000000"),
                                        QString::fromUtf8("Åsa Öberg/3/1000000")}));
    // The last row, Person A's on chromosome 5, carries the tester name decoded from its own UTF-8
    // line.
    EXPECT_EQ(rows.constLast().Name, QString::fromUtf8("Bób Tester"));
}

// File A's names are shared by People and the rows: each must still behave as a text of its own,
// changed without touching the others, and outlive the lists it was read into.
TEST_F(ReaderTest, PeopleNamesAreIndependentTextsThatOutliveTheRun)
{
    QStringList lines = {FtdnaHeader};
    // 3000 distinct names, each with a single row.
    for (int i = 0; i < 3000; ++i)
        lines << Ftdna(QStringLiteral("Person %1 Long Enough Surname").arg(i), "1", 100, 200, "9");
    ASSERT_TRUE(InputChromosomeMatchFile(fx.state.Shared, fx.state.Shared.Log, fx.WriteFile(FtdnaName, CrLfLines(lines)), "A", rows, nullptr));
    ASSERT_EQ(fx.state.Shared.People.size(), 3000);

    // One copy is taken from People and one from rows, both texts the reader produced.
    QString first = fx.state.Shared.People.value("Person 0 Long Enough Surname").Name;
    // In string order "Person 999 Long Enough Surname" is the largest of the 3000 names, so it is
    // the last row.
    QString last = rows.constLast().MatchName;
    // The text's data must end in a zero right at its size, as any QString's does.
    EXPECT_EQ(qsizetype(std::char_traits<char16_t>::length(reinterpret_cast<const char16_t *>(first.utf16()))), first.size());  // ends in a zero
    // Appending to and editing the copy must leave People's keys and the first row's name
    // unchanged.
    first += QStringLiteral(" changed");
    first[0] = u'Q';
    EXPECT_EQ(first, "Qerson 0 Long Enough Surname changed");
    EXPECT_TRUE(fx.state.Shared.People.contains("Person 0 Long Enough Surname"));
    EXPECT_TRUE(fx.state.Shared.People.contains("Person 1 Long Enough Surname"));
    EXPECT_EQ(rows.constFirst().MatchName, "Person 0 Long Enough Surname");

    const QString kept = last;
    // Once every list that held the name is cleared, kept is the only copy left and must still
    // read correctly.
    fx.state.Shared.People.clear();
    rows.clear();
    last.clear();
    EXPECT_EQ(kept, "Person 999 Long Enough Surname");
    QString grown = kept;
    grown.append(QString(100, u'x'));  // the only holder now may grow it
    EXPECT_EQ(grown.size(), kept.size() + 100);
    EXPECT_EQ(kept, "Person 999 Long Enough Surname");
}
