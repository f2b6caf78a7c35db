/*
 * Drives the import of a pasted one-to-one comparison page through the save button: each press
 * puts text on the RecordingHost clipboard, queues an optional file dialog answer, and calls
 * SaveGEDmatchButtonClick, after which the host's recorded messages, dialog requests and the
 * written bytes are checked. Lower-level tests call OneToOneKind, PastedLines and
 * ParseGEDmatchOneToOne directly to pin down marker, line, token and row rules. The last tests
 * feed the saved files back through InputChromosomeMatchFile and ReadOneToOneHeaderNames, so the
 * format written here is tied to what the run reads.
 */
#include "import/one_to_one_import.h"
#include "run/gedmatch_clipboard.h"
#include "import/match_file_reader.h"
#include "import/text_decoding.h"
#include "support/recording_host.h"
#include "support/run_fixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The message texts are compared word for word, so any change to the shown wording must change
// these too.
const QString NotGedmatch = u"Clipboard does not have GEDmatch One-to-one Comparison data"_s;
const QString NoComparing =
    u"*** Problem reading GEDmatch data from clipboard.\r\n     Please let Brenvik know and he will fix this"_s;
const QString NoSegments = u"This One-to-one comparison has no shared DNA segments"_s;
// The first five CSV columns; the tests append the two person names after the trailing comma.
const QString CsvHeader = u"Chr,Start Location,End Location,Centimorgans (cM),SNPs,"_s;
// The tab-separated table header as the page shows it; the tests expect that the written file
// carries CsvHeader instead.
const QString TabHeader = u"Chr\tB37 Start Pos'n\tB37 End Pos'n\tCentimorgans (cM)\tSNPs"_s;

// A comparison page as a browser copies it: title, kits, settings, the table, the totals.
QStringList Page(const QString &kind, const QString &comparing, const QStringList &table)
{
    // The first line carries the marker that OneToOneKind looks for, and the Comparing line comes
    // third, as on a copied page.
    QStringList lines = {u"GEDmatch\u00AE "_s + kind + u" Comparison - V2.1.1(c)"_s, "",
                         comparing,
                         "Minimum threshold size to be included in total = 700 SNPs",
                         "Mismatch-bunching Limit = 350 SNPs", ""};
    lines += table;
    return lines;
}

// Rows carry thousands separators, and a blank line and total lines follow the table, so the
// expected file below shows what gets stripped or dropped.
const QStringList AutosomalPage = Page(
    "Autosomal One-To-One", "Comparing Kit A100001 (*Ann Tester) and Kit D400004 (Dee New)",
    {TabHeader, "1\t72,017,245\t85,283,122\t11.6\t2,018", "14\t20,000,000\t31,500,000\t15.25\t3,100", "",
     "Largest segment = 15.3 cM", "Total of segments > 7 cM = 26.9 cM"});

// The expected output: separators removed, names appended to the header as they appear in the
// Comparing line, CRLF after every line, and no totals.
const QByteArray AutosomalFile = "Chr,Start Location,End Location,Centimorgans (cM),SNPs,*Ann Tester,Dee New\r\n"
                                 "1,72017245,85283122,11.6,2018\r\n"
                                 "14,20000000,31500000,15.25,3100\r\n";

// Each test gets a fresh run folder and a host that records every message, dialog request and
// clipboard read.
struct OneToOneTest : ::testing::Test {
    RunFixture fx;
    RecordingHost host;
    void SetUp() override
    {
        // The run state must use the recording host before the logs are connected, so that nothing
        // goes to a real window or dialog.
        fx.state.host = &host;
        fx.state.ConnectLogs();
    }
    // One press with the text on the clipboard; the dialog answers `answer` (empty: cancelled).
    void Press(const QString &text, const QString &answer = QString())
    {
        host.Clipboard = text;
        // With no queued answer the dialog has nothing to return, which the tests treat as a
        // cancelled save.
        if (!answer.isEmpty())
            host.FileDialogAnswers << answer;
        SaveGEDmatchButtonClick(fx.state);
    }
    static QByteArray Read(const QString &path)
    {
        QFile f(path);
        // A file that cannot be opened reads as empty bytes, so a file that was never written
        // compares unequal to any expected content.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The rows ParseGEDmatchOneToOne collects, header dropped; empty list when it failed.
    QStringList Rows(const QStringList &table)
    {
        OneToOneComparison work;
        // The kind must be set by the caller, as the button would do after OneToOneKind, since the
        // parse is called here without the title line.
        work.Kind = "_at";
        const QString text = u"Comparing Kit A1 (Ann) and Kit B2 (Bob)\r\n"_s + table.join("\r\n");
        // The sentinel {"failed"} keeps a failed parse apart from a table that parsed but had no
        // rows.
        if (!ParseGEDmatchOneToOne(fx.state.UI(), text, work))
            return {"failed"};
        // CsvLines starts with the header line, so mid(1) leaves only the data rows.
        return work.CsvLines.mid(1);
    }
};

}  // namespace

TEST(OneToOneKind, MarkerAndKind)
{
    // 246 dots plus the nine characters of "GEDmatch®" end exactly at character 255; one more dot
    // pushes the marker's end to 256, and the kind is then not found.
    const QString pad246(246, u'.');
    struct Case {
        const char *what;
        QString text;
        QString kind;
    };
    const Case cases[] = {
        {"autosomal", u"GEDmatch\u00AE Autosomal One-To-One Comparison - V2.1.1(c)"_s, "_at"},
        {"X-DNA", u"GEDmatch\u00AE X-DNA One-To-One Comparison - V2.1.1(c)"_s, "_X"},
        {"kind in any letter case", u"GEDmatch\u00AE AUTOSOMAL one-to-ONE"_s, "_at"},
        {"marker after page text", u"Home  Log out\r\nGEDmatch\u00AE x-dna one-to-one"_s, "_X"},
        {"marker ends at character 255", pad246 + u"GEDmatch\u00AE Autosomal One-To-One"_s, "_at"},
        {"marker runs past character 255", pad246 + u".GEDmatch\u00AE Autosomal One-To-One"_s, ""},
        {"marker far behind", QString(1000, u' ') + u"GEDmatch\u00AE Autosomal One-To-One"_s, ""},
        {"marker letter case matters", u"GEDMATCH\u00AE Autosomal One-To-One"_s, ""},
        {"marker without the sign", u"GEDmatch Autosomal One-To-One"_s, ""},
        {"another GEDmatch page", u"GEDmatch\u00AE One-To-Many Matches"_s, ""},
        {"kind cut short", u"GEDmatch\u00AE Autosomal One-To-On"_s, ""},
        {"empty", "", ""},
    };
    // An empty kind means the text is not treated as a one-to-one page.
    for (const Case &c : cases)
        EXPECT_EQ(OneToOneKind(c.text), c.kind) << c.what;
}

TEST(PastedLines, LineEndsPrefixesAndTokens)
{
    // CRLF, lone CR and lone LF each end one line, so "d\r\r\n" gives "d" and then an empty line,
    // and the final LF opens no further line.
    PastedLines lines(u"a\r\nb\rc\nd\r\r\nchr x\n\tChr\nSNPs\n"_s);
    QStringList seen;
    for (; !lines.AtEnd(); lines.Next())
        seen << lines.Current().toString();
    EXPECT_EQ(seen, QStringList({"a", "b", "c", "d", "", "chr x", "\tChr", "SNPs"}));  // no line after the last end

    PastedLines again(u"a\nchr x\nChrome\nSNPs used\nChr 1"_s);
    // "chr x" fails on letter case and "Chrome" starts with neither "Chr " nor "Chr\t", so the
    // first match is "SNPs used".
    ASSERT_TRUE(again.FindLine(u"Chr ", u"Chr\t", u"SNPs"));  // letter case matters; empty prefixes match nothing
    EXPECT_EQ(again.Current(), u"SNPs used");
    // FindLine2 searches onward from the current line with two prefixes; with the empty one
    // matching nothing, only "Chr 1" qualifies.
    ASSERT_TRUE(again.FindLine2(u"Chr ", u""));  // from the current line on
    EXPECT_EQ(again.Current(), u"Chr 1");
    again.Next();
    EXPECT_TRUE(again.AtEnd());
    // Once past the last line, a search finds nothing rather than wrapping around.
    EXPECT_FALSE(again.FindLine(u"Chr ", {}, {}));

    struct Case {
        QString line;
        QStringList tokens;
    };
    // Each row reads one more token than the line has, showing that a position at or past the end
    // yields an empty token; for "" both reads give "".
    const Case cases[] = {
        {"1\t2 3", {"1", "2", "3", ""}},
        {"\t1\t2", {"\t1", "2", ""}},  // the character at the position is always taken
        {"1  2", {"1", " 2", ""}},     // so a second delimiter becomes part of the next token
        {"12,345\t", {"12,345", "", ""}},
        {"", {"", ""}},
    };
    for (const Case &c : cases) {
        PastedLines one(c.line);
        qsizetype pos = 0;
        QStringList tokens;
        for (int i = 0; i < c.tokens.size(); ++i)
            tokens << one.NextToken(pos).toString();
        EXPECT_EQ(tokens, c.tokens) << c.line.toStdString();
    }
}

TEST_F(OneToOneTest, AutosomalComparisonSavedInFolderB)
{
    // FolderBName is set while FileAName points elsewhere, to show that the B folder is the one
    // offered first.
    fx.state.FolderBName = fx.dir.path();
    fx.state.Shared.FileAName = fx.Path("elsewhere/csvsegmatch_A100001.csv");
    const QString out = fx.Path("chosen.csv");
    Press(AutosomalPage.join("\r\n") + "\r\n", out);

    ASSERT_EQ(host.FileDialogs.size(), 1);
    const FileDialogRequest &request = host.FileDialogs[0];
    // The file name is One-to-one_, the first kit, an underscore, the second kit, the kind "_at",
    // then .csv.
    EXPECT_EQ(request.FileName, "One-to-one_A100001_D400004_at.csv");
    EXPECT_EQ(request.InitialDir, fx.dir.path());
    EXPECT_EQ(request.Filters, QStringList({"Comma delimited files (*.csv)", "Any file (*.*)"}));
    EXPECT_TRUE(host.Messages.isEmpty());
    EXPECT_EQ(Read(out), AutosomalFile);
    // The folder offered is stored back in the form's dialog, which DialogFolders relies on for
    // later presses.
    EXPECT_EQ(fx.state.Form.SaveGEDmatchDialog.InitialDir, fx.dir.path());
}

TEST_F(OneToOneTest, XComparisonWithLeadingBlankAndBlankSeparators)
{
    // Uses a leading blank before Comparing, space-separated header and rows, LF-only line ends,
    // and chromosome 23, which the file writes as X.
    const QStringList page = Page("X-DNA One-To-One", " Comparing Kit T123456 (Ann) and Kit M654321 (Max Lee)",
                                  {"Chr B37 Start Pos'n B37 End Pos'n Centimorgans (cM) SNPs",
                                   "23 1,000,000 9,500,000 12.5 800", "X 20,000,000 31,000,000 9.75 1,204"});
    const QString out = fx.Path("x.csv");
    Press(page.join("\n"), out);  // LF only, and no line end behind the last row
    ASSERT_EQ(host.FileDialogs.size(), 1);
    EXPECT_EQ(host.FileDialogs[0].FileName, "One-to-one_T123456_M654321_X.csv");
    EXPECT_EQ(Read(out), QByteArray("Chr,Start Location,End Location,Centimorgans (cM),SNPs,Ann,Max Lee\r\n"
                                    "X,1000000,9500000,12.5,800\r\n"
                                    "X,20000000,31000000,9.75,1204\r\n"));
}

// Names are read from the parentheses after each kit; an unclosed or missing parenthesis leaves
// that name empty, and a line without parentheses after the first kit leaves the second kit empty
// too.
TEST_F(OneToOneTest, ComparingLine)
{
    struct Case {
        QString line;
        QString kit1, name1, kit2, name2;
    };
    const Case cases[] = {
        {"Comparing Kit A1 (*Ann Tester) and Kit B2 (*Bob)", "A1", "*Ann Tester", "B2", "*Bob"},
        {" Comparing Kit A1 (Ann) and Kit B2 (Bob)", "A1", "Ann", "B2", "Bob"},
        {"Comparing Kit A1 (Ann Lee) and Kit B2", "A1", "Ann Lee", "B2", ""},
        {"Comparing Kit A1 (Ann) and Kit B2 (Bob", "A1", "Ann", "B2", ""},
        {"Comparing Kit A1 and Kit B2", "A1", "", "", ""},
        {"Comparing ", "", "", "", ""},
    };
    QString proposed;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        OneToOneComparison work;
        work.Kind = "_X";
        // Each text has a "Chr " header line with no rows, and the parse still succeeds, so only
        // the Comparing line varies.
        ASSERT_TRUE(ParseGEDmatchOneToOne(fx.state.UI(), u"Title\r\n"_s + c.line + u"\r\nChr \r\n"_s, work));
        proposed = work.FileName;
        EXPECT_EQ(QStringList({work.Kit1, work.Name1, work.Kit2, work.Name2}),
                  QStringList({c.kit1, c.name1, c.kit2, c.name2}))
            << c.line.toStdString();
    }
    // From the last case, with both kits empty: "One-to-one_" + "" + "_" + "" + "_X" + ".csv"
    // gives three underscores in a row.
    EXPECT_EQ(proposed, "One-to-one___X.csv");
    EXPECT_TRUE(host.Messages.isEmpty());
}

// Cases that show which lines start a table (a line starting with "Chr " or "Chr\t", or with
// "SNPs") and which rows end it without failing the parse.
TEST_F(OneToOneTest, RowsAndTables)
{
    struct Case {
        const char *what;
        QStringList table;
        QStringList rows;
    };
    const QString r1 = "1\t100\t200\t7.5\t500", r2 = "2\t300\t400\t8.25\t600";
    // Per these cases, a row is kept only with five tokens, a chromosome of at most two characters
    // other than "0" and lower-case x, and SNPs that are more than commas; 23 becomes X, and later
    // tables append in order.
    const Case cases[] = {
        {"header without rows", {TabHeader}, {}},
        {"header at the very end", {"", TabHeader + "\r\n"}, {}},
        {"thousands separators removed, decimal point kept",
         {TabHeader, "7\t1,234,567\t12,345,678\t1,012.75\t12,345"},
         {"7,1234567,12345678,1012.75,12345"}},
        {"23 is X, 22 and X stay", {TabHeader, "23\t1\t2\t3\t4", "22\t1\t2\t3\t4", "X\t1\t2\t3\t4"}, {"X,1,2,3,4", "22,1,2,3,4", "X,1,2,3,4"}},
        {"token 0 ends the table", {TabHeader, r1, "0\t1\t2\t3\t4", r2}, {"1,100,200,7.5,500"}},
        {"three characters end the table", {TabHeader, r1, "100\t1\t2\t3\t4", r2}, {"1,100,200,7.5,500"}},
        {"lower-case x ends the table", {TabHeader, r1, "x\t1\t2\t3\t4", r2}, {"1,100,200,7.5,500"}},
        {"four tokens end the table", {TabHeader, r1, "2\t300\t400\t8.25", r2}, {"1,100,200,7.5,500"}},
        {"SNPs of commas only end the table", {TabHeader, r1, "2\t300\t400\t8.25\t,", r2}, {"1,100,200,7.5,500"}},
        {"blank line ends the table", {TabHeader, r1, "", r2}, {"1,100,200,7.5,500"}},
        {"further tokens are ignored", {TabHeader, r1 + "\textra\t", r2}, {"1,100,200,7.5,500", "2,300,400,8.25,600"}},
        {"two tables in order",
         {"Chr Start End cM SNPs", r2, "", "Total 8.25 cM", "Second table:", TabHeader, r1},
         {"2,300,400,8.25,600", "1,100,200,7.5,500"}},
        {"SNPs as the header", {"SNPs Chr Start End", r1}, {"1,100,200,7.5,500"}},
        {"text ends right after the last row", {TabHeader, r1, r2}, {"1,100,200,7.5,500", "2,300,400,8.25,600"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Rows(c.table), c.rows) << c.what;
    EXPECT_TRUE(host.Messages.isEmpty());
}

// Each failure shows exactly one message, opens no dialog and creates no file, even though an
// answer is queued.
TEST_F(OneToOneTest, MessagesWordForWord)
{
    struct Case {
        const char *what;
        QString clipboard;
        QString message;
    };
    const QString title = u"GEDmatch\u00AE Autosomal One-To-One Comparison\r\n"_s;
    const Case cases[] = {
        {"empty clipboard", "", NotGedmatch},
        {"other text", "Chr 1 100 200 7.5 500", NotGedmatch},
        {"no Comparing line", title + "comparing Kit A1 (Ann) and Kit B2 (Bob)\r\n" + TabHeader, NoComparing},
        {"no table header", title + "Comparing Kit A1 (Ann) and Kit B2 (Bob)\r\nchr 1\r\nNo shared DNA segments found",
         NoSegments},
        {"table header only before Comparing", title + TabHeader + "\r\nComparing Kit A1 (Ann) and Kit B2 (Bob)\r\n",
         NoSegments},
    };
    for (const Case &c : cases) {
        host.Messages.clear();
        // A leftover name from an earlier press shows whether a failure after the marker check
        // clears the dialog's file name.
        fx.state.Form.SaveGEDmatchDialog.FileName = "from an earlier press";
        Press(c.clipboard, fx.Path("never.csv"));
        // The queued answer is never taken when no dialog opens, so it is dropped here to keep it
        // from answering a later case.
        host.FileDialogAnswers.clear();
        EXPECT_EQ(host.MessageTexts(), QStringList{c.message}) << c.what;
        EXPECT_TRUE(host.FileDialogs.isEmpty()) << c.what;
        EXPECT_FALSE(QFile::exists(fx.Path("never.csv"))) << c.what;
        // Only failures past the marker check are expected to clear the file name; for NotGedmatch
        // the name is not checked.
        if (c.message != NotGedmatch) {
            EXPECT_TRUE(fx.state.Form.SaveGEDmatchDialog.FileName.isEmpty()) << c.what;
        }
    }
}

TEST_F(OneToOneTest, DialogFolders)
{
    const QString page = AutosomalPage.join("\r\n");
    // With neither folder known and nothing stored in the dialog, InitialDir is empty.
    Press(page);  // nothing chosen yet: the dialog opens where it likes
    ASSERT_EQ(host.FileDialogs.size(), 1);
    EXPECT_EQ(host.FileDialogs[0].InitialDir, "");

    // A second fixture starts with an empty dialog state, so the folder of FileAName is the one
    // offered.
    RunFixture other;
    RunState &state = other.state;
    state.host = &host;
    state.ConnectLogs();
    state.Shared.FileAName = other.Path("a/csvsegmatch_A100001.csv");
    host.Clipboard = page;
    SaveGEDmatchButtonClick(state);  // cancelled: nothing written, no message
    EXPECT_EQ(host.FileDialogs.last().InitialDir, other.Path("a"));
    EXPECT_TRUE(host.Messages.isEmpty());
    // Closing the log writes run_log.txt in place of a temporary file, so it must be the only file
    // in the folder after the cancelled save.
    other.LogFileLines();  // the log file replaces its target when closed
    EXPECT_EQ(QDir(other.dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"run_log.txt"}));

    // Once the dialog holds a folder, a later FolderBName does not replace it.
    state.FolderBName = other.Path("b");  // the first folder stays until a save moves it
    SaveGEDmatchButtonClick(state);
    EXPECT_EQ(host.FileDialogs.last().InitialDir, other.Path("a"));

    QDir().mkpath(other.Path("saved"));
    host.FileDialogAnswers << other.Path("saved/mine.csv");
    // A successful save moves the stored folder to the one that holds the chosen file, as the next
    // press shows.
    SaveGEDmatchButtonClick(state);
    EXPECT_TRUE(QFile::exists(other.Path("saved/mine.csv")));
    SaveGEDmatchButtonClick(state);
    EXPECT_EQ(host.FileDialogs.last().InitialDir, other.Path("saved"));
    EXPECT_EQ(host.FileDialogs.last().FileName, "One-to-one_A100001_D400004_at.csv");

    RunFixture third;
    third.state.host = &host;
    third.state.ConnectLogs();
    // With both folders set on a fresh state, the B folder is preferred over the folder of
    // FileAName.
    third.state.FolderBName = third.Path("b");
    third.state.Shared.FileAName = third.Path("a/csvsegmatch_A100001.csv");
    SaveGEDmatchButtonClick(third.state);
    EXPECT_EQ(host.FileDialogs.last().InitialDir, third.Path("b"));
}

TEST_F(OneToOneTest, ExistingFileReplacedAndWriteFailureReported)
{
    // The old file is longer than the new content, so equal bytes afterwards show that it was
    // replaced whole, with no tail left behind.
    const QString out = fx.WriteFile("old.csv", QByteArray(5000, 'z'));
    Press(AutosomalPage.join("\r\n"), out);
    EXPECT_EQ(Read(out), AutosomalFile);

    const QString missing = fx.Path("no such folder/out.csv");
    Press(AutosomalPage.join("\r\n"), missing);
    ASSERT_EQ(host.Messages.size(), 1);
    // The message shows the path in native separators and the system's reason on an indented
    // second line, and no file is created.
    EXPECT_EQ(host.Messages[0].Text, "*** Could not save " + QDir::toNativeSeparators(missing) + "\r\n     No such file or directory");
    EXPECT_FALSE(QFile::exists(missing));

    // A folder of the chosen name: the system's reason, and nothing left beside it.
    const QString folder = fx.Path("folder.csv");
    QDir().mkpath(folder);
    Press(AutosomalPage.join("\r\n"), folder);
    ASSERT_EQ(host.Messages.size(), 2);
    EXPECT_EQ(host.Messages[1].Text, "*** Could not save " + QDir::toNativeSeparators(folder) + "\r\n     Is a directory");
    fx.LogFileLines();  // closes the run log, which is written beside its own target
    // No file whose name contains ".qvr-" may remain in the run folder after the failed saves.
    EXPECT_TRUE(QDir(fx.dir.path()).entryList(QDir::Files | QDir::Hidden).filter(".qvr-").isEmpty());
}

// Checks that OneToOneFileBytes writes Windows-1252 when every name fits in it, and another
// encoding that DecodeInputText reads back unchanged when a name would be lost, never with a UTF-8
// byte order mark.
TEST(OneToOneFileBytes, Windows1252UnlessANameWouldBeLost)
{
    struct Case {
        const char *what;
        QString name;
        bool windows1252;
    };
    const Case cases[] = {
        {"plain", "Ann Tester", true},
        {"Latin names", u"José Müller–Øst €"_s, true},
        {"beyond Windows-1252", u"Đorđe Łukasz"_s, false},
        {"Windows-1252 bytes that read as UTF-8", u"\u00C3\u00A9ric"_s, false},
        {"C1 control without a byte", u"a\u0080b"_s, false},
    };
    for (const Case &c : cases) {
        const QStringList lines = {CsvHeader + "*Ann," + c.name, "1,100,200,7.5,500"};
        const QByteArray bytes = OneToOneFileBytes(lines);
        EXPECT_EQ(DecodeInputText(bytes), lines.join("\r\n") + "\r\n") << c.what;
        // One byte per character plus two for the final CRLF holds only when Windows-1252 was
        // used.
        EXPECT_EQ(bytes.size() == lines.join("\r\n").size() + 2, c.windows1252) << c.what;
        EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF")) << c.what;
    }
}

// Two saved files, with the kits in opposite order in each, are read with the segment match file
// of person A, and each segment becomes a row for the one-to-one person.
TEST_F(OneToOneTest, WrittenFilesMergeIntoGedmatchRun)
{
    const QString fileA = fx.WriteFile(
        "csvsegmatch_A100001.csv",
        CrLfLines({"PrimaryKit,MatchedKit,chr,B37Start,B37End,Segment cM,SNPs,MatchedName,Matched Sex,MatchedEmail",
                   "A100001,B200002,1,1000000,9000000,12.5,1000,Bob Jones,M,bob@example.com"}));
    const QString other = u"Đorđe Novák, Jr"_s;  // a comma and letters Windows-1252 lacks
    const QStringList at = Page("Autosomal One-To-One", "Comparing Kit A100001 (*Ann Tester) and Kit D400004 (" + other + ")",
                                {TabHeader, "1\t72,017,245\t85,283,122\t11.6\t2,018", "23\t1,000,000\t9,000,000\t8.5\t700"});
    const QStringList x = Page("X-DNA One-To-One", "Comparing Kit D400004 (" + other + ") and Kit A100001 (*Ann Tester)",
                               {TabHeader, "X\t2,000,000\t9,500,000\t10.25\t900"});
    Press(at.join("\r\n"), fx.Path("One-to-one_A100001_D400004_at.csv"));
    Press(x.join("\r\n"), fx.Path("One-to-one_D400004_A100001_X.csv"));
    ASSERT_EQ(host.FileDialogs.size(), 2);
    EXPECT_EQ(host.FileDialogs[1].FileName, "One-to-one_D400004_A100001_X.csv");
    ASSERT_TRUE(host.Messages.isEmpty());

    fx.state.Shared.OneToOneFiles = {fx.Path(host.FileDialogs[0].FileName), fx.Path(host.FileDialogs[1].FileName)};
    fx.state.Shared.PersonAName = "A100001";
    // With the A name missing, the run takes it from the one-to-one file header, giving "*Ann
    // Tester A100001" below.
    fx.state.Shared.PersonANameMissing = true;
    fx.state.Shared.MinTriangCM = 7;
    MatchList rows;
    ASSERT_TRUE(InputChromosomeMatchFile(fx.state.Shared, fx.state.Shared.Log, fileA, "A", rows, nullptr));
    EXPECT_EQ(fx.state.Shared.PersonAName, "*Ann Tester A100001");
    QStringList got;
    for (const TMatch &m : rows)
        got << m.MatchName + "/" + m.Chromosome + "/" + QString::number(m.StartLocation) + "/" +
                   QString::number(m.EndLocation) + "/" + QString::number(m.MatchingSNPS);
    const QString d = other + " D400004";
    // Rows come in file order: the segment file first, then the autosomal rows, with 23 turned
    // into X, then the X file; each name is the other person's name, a space and the kit.
    EXPECT_EQ(got, QStringList({"Bob Jones B200002/1/1000000/9000000/1000", d + "/1/72017245/85283122/2018",
                                d + "/X/1000000/9000000/700", d + "/X/2000000/9500000/900"}));
    EXPECT_TRUE(fx.WindowLines().contains("Added 1 One-to-one person that was not in the segment match file. 1 with AT. 1 with X."));
}

// Each clipboard must end in one message, one dialog, or either of them, and within 30 seconds.
TEST_F(OneToOneTest, HostileClipboardGivesAMessageOrNothing)
{
    // A fixed seed makes the random texts the same on every run.
    QRandomGenerator random(14);
    auto binary = [&](qsizetype n, const QString &alphabet) {
        QString s(n, Qt::Uninitialized);
        for (QChar &c : s)
            c = alphabet.isEmpty() ? QChar(char16_t(random.bounded(0x10000))) : alphabet[random.bounded(int(alphabet.size()))];
        return s;
    };
    const QString title = u"GEDmatch\u00AE Autosomal One-To-One Comparison"_s;
    const QString comparing = u"\nComparing Kit A1 (Ann) and Kit B2 (Bob)\n"_s;
    const QString header = TabHeader + "\n";
    // One "mb" is 1,048,576 characters, so the binary cases are about 8 or 4 million characters.
    const qsizetype mb = 1 << 20;
    QString rows;
    for (int i = 0; i < 200000; ++i)
        rows += u"1\t1,000\t2,000\t7.5\t500\n"_s;

    struct Case {
        const char *what;
        QString clipboard;
        int rows;  // -1: a message and no dialog; -2: a message or the dialog
    };
    const Case cases[] = {
        {"megabytes of binary", binary(8 * mb, {}), -1},
        {"marker, then binary without line ends", title + binary(8 * mb, {}).remove(u'\r').remove(u'\n'), -1},
        {"Comparing line of megabytes", title + "\nComparing " + binary(4 * mb, u"( )Kit"_s), -1},
        {"one row line of megabytes", title + comparing + header + "1 " + QString(4 * mb, u'9'), 0},
        {"megabytes of empty lines", title + comparing + header + QString(4 * mb, u'\n'), 0},
        {"headers and bad rows alternating", title + comparing + (u"Chr \n0\n"_s).repeated(mb / 4), 0},
        {"megabytes of rows", title + comparing + header + rows, 200000},
        {"shuffled page pieces", title + comparing + binary(4 * mb, u"Chr SNPs\t\r\n 0123456789X,."_s), -2},
    };
    for (const Case &c : cases) {
        host.Messages.clear();
        host.FileDialogs.clear();
        QElapsedTimer timer;
        timer.start();
        Press(c.clipboard);
        if (c.rows == -1) {
            EXPECT_EQ(host.Messages.size(), 1) << c.what;
            EXPECT_TRUE(host.FileDialogs.isEmpty()) << c.what;
        } else if (c.rows >= 0) {
            EXPECT_TRUE(host.Messages.isEmpty()) << c.what;
            EXPECT_EQ(host.FileDialogs.size(), 1) << c.what;
            OneToOneComparison work;
            work.Kind = "_at";
            ASSERT_TRUE(ParseGEDmatchOneToOne(fx.state.UI(), c.clipboard, work)) << c.what;
            // CsvLines holds the header plus one line per row, hence rows + 1.
            EXPECT_EQ(work.CsvLines.size(), c.rows + 1) << c.what;
        } else {
            EXPECT_EQ(host.Messages.size() + host.FileDialogs.size(), 1) << c.what;
        }
        // A parse that is not linear in the text takes hours on these texts, not seconds.
        EXPECT_LT(timer.elapsed(), 30000) << c.what;
    }
}

// Names with quotes, commas and outer spaces, saved and read back through the run, must come out
// exactly as written.
TEST_F(OneToOneTest, EveryNameReadBackExactlyAsWritten)
{
    const QString fileA = fx.WriteFile(
        "csvsegmatch_A100001.csv",
        CrLfLines({"PrimaryKit,MatchedKit,chr,B37Start,B37End,Segment cM,SNPs,MatchedName,Matched Sex,MatchedEmail",
                   "A100001,B200002,1,1000000,9000000,12.5,1000,Bob Jones,M,bob@example.com"}));
    const QString names[] = {u"Ann \"Bo\", Smith"_s, u"\"Dee\" New, Jr"_s, u"Lee,\"\",\"x"_s, u"Max \"Q\" Lee"_s,
                             u" Bea Sol "_s, u"\"Cy\""_s, u"Plain Name"_s};
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString out = fx.Path("One-to-one_A100001_D400004_at.csv");
        Press(Page("Autosomal One-To-One", "Comparing Kit A100001 (*Ann Tester) and Kit D400004 (" + name + ")",
                   {TabHeader, "1\t72,017,245\t85,283,122\t11.6\t2,018"})
                  .join("\r\n"),
              out);
        ASSERT_TRUE(host.Messages.isEmpty()) << name.toStdString();
        fx.state.Shared.OneToOneFiles = {out};
        fx.state.Shared.PersonAName = "A100001";
        fx.state.Shared.PersonANameMissing = true;
        fx.state.Shared.MinTriangCM = 7;
        MatchList rows;
        ASSERT_TRUE(InputChromosomeMatchFile(fx.state.Shared, fx.state.Shared.Log, fileA, "A", rows, nullptr));
        QStringList got;
        for (const TMatch &m : rows)
            got << m.MatchName + "/" + QString::number(m.StartLocation);
        // Both lists are sorted so that only the names and starts are compared, not the row order.
        got.sort();
        QStringList want = {"Bob Jones B200002/1000000", name + " D400004/72017245"};
        want.sort();
        EXPECT_EQ(got, want) << name.toStdString();
        EXPECT_EQ(fx.state.Shared.PersonAName, "*Ann Tester A100001");
    }

    // Files written before names were escaped read as they always did.
    const struct {
        const char *header;
        QString name1, name2;
    } old[] = {
        {"\"Ann, Tester\",Dee New", "Ann, Tester", "Dee New"},
        {"Max \"Q\" Lee, Bo ", "Max \"Q\" Lee", "Bo"},
        {"\"Dee\" New,\"Bo\"", "\"Dee\" New", "Bo"},
        {"Ann,", "Ann", ""},
    };
    for (const auto &c : old) {
        QString n1, n2;
        ReadOneToOneHeaderNames(CsvHeader + QString::fromUtf8(c.header), n1, n2);
        EXPECT_EQ(n1, c.name1) << c.header;
        EXPECT_EQ(n2, c.name2) << c.header;
    }
}
