/*
 * Drives whole runs through the window model and checks what they leave behind: log files,
 * workbooks, painter files, the People workbook, message boxes, the window's log and the run
 * outcome. FtdnaFile builds segment files in memory. FileASegments and FileBSegments give Person A
 * a segment with each Person B and a match shared by both. RunTest writes these into folders A and
 * B, chooses them in the window and clicks Run. LogLines and WorkbookCells read outputs back so
 * runs can be compared, and the host's OnPump and OnMessage hooks let a test cancel, save or
 * unlock files while a run is going on.
 */
#include "platform/workbook_reader.h"
#include "platform/workbook_writer.h"
#include "run/run_driver.h"
#include "run/window_fixture.h"
#include "support/small_file_system.h"

#include <QDir>
#include <QDirIterator>
#include <QLocale>
#include <QRegularExpression>

using namespace window_test;

namespace {

// One segment row: the match name, the chromosome as text, start and end positions, and cM.
struct Seg {
    QString match, chr;
    int start, end;
    double cm;
};

// Writes a header and one row per segment, each field quoted and each line ending in CR LF. The
// tester's name is repeated on every row and the SNP count is always 900. cM goes through
// QString::number, so 30 is written as 30 and 24.99 as 24.99.
QByteArray FtdnaFile(const QString &tester, const QList<Seg> &segs)
{
    QByteArray out = "Name,Match Name,Chromosome,Start Location,End Location,Centimorgans,Matching SNPs\r\n";
    for (const Seg &s : segs)
        out += QStringLiteral("\"%1\",\"%2\",\"%3\",\"%4\",\"%5\",\"%6\",\"900\"\r\n")
                   .arg(tester, s.match, s.chr, QString::number(s.start), QString::number(s.end), QString::number(s.cm))
                   .toUtf8();
    return out;
}

// The tester name of Person B number i, with i written into it.
QString BName(int i) { return QStringLiteral("Bob%1 Tester").arg(i); }

// Person A shares chromosome i with Bob i, and Cy with both of them there.
QList<Seg> FileASegments(int persons)
{
    QList<Seg> segs;
    for (int i = 1; i <= persons; ++i) {
        // On chromosome i, Person B i matches Person A from 11 to 39 Mb, and the shared match
        // covers 10 to 40 Mb, which encloses it.
        segs << Seg{BName(i), QString::number(i), 11000000, 39000000, 30};
        segs << Seg{"Cy Cousin", QString::number(i), 10000000, 40000000, 31};
    }
    // Two more matches on chromosomes 7 and 8; the second name starts with "=".
    segs << Seg{"Dee Distant", "7", 5000000, 20000000, 15} << Seg{"=Eve Formula", "8", 5000000, 30000000, 20};
    return segs;
}

QList<Seg> FileBSegments(int i)
{
    // Person B i's rows: Person A on chromosome i with the same range and cM that File A lists,
    // the shared match from 12 to 38 Mb inside both, and the chromosome 7 match again with fewer
    // cM.
    return {Seg{"Ann Tester", QString::number(i), 11000000, 39000000, 30},
            Seg{"Cy Cousin", QString::number(i), 12000000, 38000000, 28},
            Seg{"Dee Distant", "7", 6000000, 19000000, 12}};
}

struct RunTest : WindowTest {
    QString fileA;
    // Writes Person B i's file into the given folder. The name starts with 2 followed by i, so i =
    // 1 gives kit "21", the kit the tests' output names use.
    QString FileB(int i, const QString &folder = "B")
    {
        return Write(QStringLiteral("%1/2%2_Chromosome_Browser_Results_20230202.csv").arg(folder).arg(i),
                     FtdnaFile(BName(i), FileBSegments(i)));
    }
    // Writes File A into folder A with the given number of Person Bs, opens a fresh window and
    // chooses it; every output then lands in A beside it.
    void StartWithFileA(int persons = 5)
    {
        fileA = Write("A/111_Chromosome_Browser_Results_20230101.csv", FtdnaFile("Ann Tester", FileASegments(persons)));
        Start();
        ChooseFileA(fileA);
    }
    QString Out(const QString &name) const { return Path("A/" + name); }
    // Reads a log from folder A, expects the UTF-8 byte order mark and strips it, then splits on
    // CR LF. The empty element after the last CR LF is dropped, and a missing file gives an empty
    // list.
    QStringList LogLines(const QString &name) const
    {
        QFile f(Out(name));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QByteArray bytes = f.readAll();
        EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
        QStringList lines = QString::fromUtf8(bytes.mid(3)).split("\r\n");
        lines.removeLast();
        return lines;
    }
    void Run()
    {
        // Refused is set first, so an ASSERT that fails on a disabled Run button leaves Refused as
        // the outcome.
        outcome = RunOutcome::Refused;
        ASSERT_TRUE(F().RunButton.Enabled) << Status().toStdString();
        outcome = model->RunButtonClick();
    }
    RunOutcome outcome = RunOutcome::Refused;  // of the last Run()
    QStringList Window() { return F().Memo1.Lines; }
};

// Every cell of every sheet, for comparing two workbooks by content.
QStringList WorkbookCells(const QString &file)
{
    WorkbookReader book;
    QStringList out;
    if (!book.Open(file))
        return {"cannot open: " + book.ErrorString()};
    for (const QString &sheet : book.SheetNames()) {
        book.SelectSheet(sheet);
        out << "sheet " + sheet;
        for (int r = 1; r <= book.LastRow(); ++r)
            for (int c = 1; c <= 300; ++c) {
                const CellValue v = book.Cell(r, c);
                if (v.Kind != CellKind::Empty)
                    out << QStringLiteral("%1,%2=%3%4").arg(r).arg(c).arg(v.Text).arg(v.Number);
            }
    }
    return out;
}

}  // namespace

TEST_F(RunTest, FileAAloneHeaderOutputsAndClosing)
{
    StartWithFileA();
    Click(F().FileBCheckBox);  // neither File B nor Folder B: File A alone
    Run();
    const QStringList log = LogLines("QVR_111_20230101_single_log.txt");
    ASSERT_GE(log.size(), 6);
    EXPECT_EQ(log[0], F().Caption + ", by Brenvik:  https://www.quorvane.example");
    EXPECT_EQ(log[1], "This log file was saved as: QVR_111_20230101_single_log.txt in " + Path("A") + "/");
    EXPECT_EQ(log[2], "Segment limits used:  Min Triang = 7 cM, Min Single = 15 cM.");
    EXPECT_EQ(log[3], "");
    EXPECT_EQ(log[4], "Person A: Ann Tester");
    EXPECT_EQ(log[5], "File A: " + fileA);
    EXPECT_EQ(Window().value(0), "Person A: Ann Tester");
    // The time taken varies, so the line is matched by pattern.
    EXPECT_TRUE(log.filter(QRegularExpression("^Completed processing using only File A. Total time taken: \\d+\\.\\d\\d sec\\.$")).size() == 1);
    EXPECT_TRUE(log.filter("Comparing with").isEmpty());
    EXPECT_TRUE(log.contains(QRegularExpression("^Building QVR file:  QVR_111_20230101_single.xlsx \\(\\d+ lines\\)$")));
    EXPECT_TRUE(QFileInfo::exists(Out("QVR_111_20230101_single.xlsx")));
    EXPECT_TRUE(QFileInfo::exists(Out("QVR_111_20230101_people.xlsx")));
    EXPECT_TRUE(log.contains("Created the QVR People file for Person A:  QVR_111_20230101_people.xlsx"));
    // The window ends with a blank line and a pointer to the log in Folder A.
    EXPECT_EQ(Window().mid(Window().size() - 2),
              QStringList({"", "For more details about this run, see the log file: QVR_111_20230101_single_log.txt in Folder A"}));
    // The busy cursor is set once and cleared once.
    EXPECT_EQ(host.CursorChanges, QList<bool>({true, false}));
    EXPECT_TRUE(F().RunButton.Enabled);
    EXPECT_FALSE(F().CancelButton.Enabled);
    EXPECT_TRUE(F().PeopleFileButton.Enabled);
    EXPECT_EQ(outcome, RunOutcome::Completed);
    F().RunButton.Enabled = false;  // as while the window's choices cannot start a run
    // A click while the Run button is disabled does nothing and reports Refused.
    EXPECT_EQ(model->RunButtonClick(), RunOutcome::Refused);
}

TEST_F(RunTest, OneFileBAndRepeatableWorkbooks)
{
    StartWithFileA();
    // Kit 21 of this file and kit 111 of File A, each with its file's date, make up the stem of
    // every output of the run.
    ChooseFileB(FileB(1));
    Click(F().DNAPainterCheckBox);
    Run();
    const QString stem = "QVR_111_20230101__21_20230202";
    const QStringList log = LogLines(stem + "_log.txt");
    EXPECT_TRUE(log.contains("Comparing with 1 FTDNA segment match file"));
    EXPECT_TRUE(log.contains(QRegularExpression("^Building QVR file 1 of 1:  " + stem + ".xlsx \\(\\d+ lines\\)$")));
    EXPECT_EQ(log.filter(QRegularExpression("^Completed processing for 1 FTDNA Person B file\\. Total time taken: ")).size(), 1);
    EXPECT_TRUE(QFileInfo::exists(Out(stem + "_dnapainter.csv")));
    // More than 10 non-empty cells shows the first workbook has content before the second run is
    // compared with it.
    const QStringList first = WorkbookCells(Out(stem + ".xlsx"));
    EXPECT_GT(first.size(), 10);

    Run();  // same inputs, same workbook
    EXPECT_EQ(WorkbookCells(Out(stem + ".xlsx")), first);
}

TEST_F(RunTest, FolderBPerFileRunLastFileFirstAndRefusedFile)
{
    StartWithFileA(3);
    FileB(1);
    FileB(2);
    // Person B 3's only row ends at 5, before its start of 10, so the file has no valid row, is
    // refused, and gets no workbook.
    Write("B/23_Chromosome_Browser_Results_20230202.csv", FtdnaFile(BName(3), {Seg{"Ann Tester", "1", 10, 5, 9}}));
    Click(F().FolderBCheckBox);
    ChooseFolderB(Path("B"));
    // The folder still counts three files before the run.
    ASSERT_EQ(S().PersonBFileCount, 3);
    Run();
    // The list is read after the run. Files are built last file first, so the k-th workbook built
    // comes from order[2 - k].
    const QStringList order = S().PersonBFiles;
    const QStringList log = LogLines("QVR_111_20230101_all_doubles_log.txt");
    EXPECT_TRUE(log.contains("Comparing with 3 FTDNA segment match files in the folder: " + Path("B")));
    for (int k = 0; k < 3; ++k) {
        // Named after File A's and this file's kit numbers and dates, beside File A.
        const QString kitB = QFileInfo(order[2 - k]).fileName().left(2);
        const QString workbook = Out("QVR_111_20230101__" + kitB + "_20230202.xlsx");
        // For the refused file, only the absence of its workbook is checked.
        const bool refused = order[2 - k].contains("23_");
        EXPECT_EQ(QFileInfo::exists(workbook), !refused) << workbook.toStdString();
        if (!refused) {
            EXPECT_TRUE(log.contains(QRegularExpression(QStringLiteral("^Building QVR file %1 of 3:  ").arg(k + 1) +
                                                        QRegularExpression::escape(QFileInfo(workbook).fileName()) + " .*")));
        }
    }
    // The closing line still counts all 3 files, even though one was refused.
    EXPECT_EQ(log.filter(QRegularExpression("^Completed processing for 3 FTDNA Person B files\\.")).size(), 1);
}

TEST_F(RunTest, FileAThatCannotBeReadEndsTheRunCleanly)
{
    // File A's only row ends before it starts, so the run has no usable match and stops.
    fileA = Write("A/111_Chromosome_Browser_Results_20230101.csv", FtdnaFile("Ann Tester", {Seg{"Bob", "1", 10, 5, 9}}));
    Start();
    ChooseFileA(fileA);
    Click(F().FileBCheckBox);
    Run();
    const QStringList log = LogLines("QVR_111_20230101_single_log.txt");
    EXPECT_EQ(log.mid(4), QStringList({"Person A: Ann Tester", "File A: " + fileA,
                                       "*** Ignoring invalid line 2: \"Ann Tester\",\"Bob\",\"1\",\"10\",\"5\",\"9\",\"900\"",
                                       "*** 1 invalid line has been ignored.", "*** No useable matches found in File A: " + fileA}));
    EXPECT_EQ(Window().last(), "For more details about this run, see the log file: QVR_111_20230101_single_log.txt in Folder A");
    // No People workbook is written when File A has no usable match.
    EXPECT_FALSE(QFileInfo::exists(Out("QVR_111_20230101_people.xlsx")));
    EXPECT_TRUE(F().RunButton.Enabled);
    EXPECT_EQ(outcome, RunOutcome::Failed);
}

TEST_F(RunTest, FileGoneBeforeItIsReadEndsTheRunWithTheOpenMessage)
{
    // Two runs: first File A is removed after being chosen, then File B. Each gives one message
    // box and a matching log line, with the path in native separators.
    for (const bool fileBGone : {false, true}) {
        SCOPED_TRACE(fileBGone ? "File B gone" : "File A gone");
        StartWithFileA();
        const QString fileB = FileB(1);
        ChooseFileB(fileB);
        const QString gone = fileBGone ? fileB : fileA;
        ASSERT_TRUE(QFile::remove(gone));
        Run();
        const QString message = "Cannot open file \"" + QDir::toNativeSeparators(gone) + "\". It is not a file.";
        ASSERT_EQ(host.Messages.size(), 1);
        EXPECT_EQ(host.Messages[0].Text, message);
        host.Messages.clear();
        // In both cases the log is still written under the stem made of File A and File B.
        const QStringList log = LogLines("QVR_111_20230101__21_20230202_log.txt");
        EXPECT_EQ(log.filter("*** " + message).size(), 1);
        EXPECT_EQ(log.filter("Building QVR file").size(), 0);
        EXPECT_FALSE(host.CursorChanges.isEmpty() || host.CursorChanges.last());  // the window is given back
        EXPECT_EQ(outcome, RunOutcome::Failed);
    }
}

TEST_F(RunTest, PeopleWorkbookMrcasAreReadCheckedAndKept)
{
    StartWithFileA(1);
    Click(F().FileBCheckBox);
    Run();  // writes the People workbook
    const QString people = Out("QVR_111_20230101_people.xlsx");

    // The user's MRCAs, in a workbook with one person too many.
    WorkbookWriter book;
    // Padding spaces around the header do not keep the workbook from being read.
    book.WriteText(1, 1, "  NAME-A (1 X) ");
    book.WriteText(1, 2, "NAME-B");
    book.WriteText(1, 3, "MRCA");
    // Five names, the first four in File A (one with the "##" mark), the fifth not. Their codes
    // are lower case that is used upper-cased, a valid code, one with a space that is invalid,
    // none, and one for the person outside File A.
    const QStringList names = {"Bob1 Tester", "##Cy Cousin", "Dee Distant", "=Eve Formula", "Zed Unknown"};
    const QStringList codes = {"fm", "FM", "F R", "", "M"};
    for (int i = 0; i < names.size(); ++i) {
        book.WriteText(i + 2, 1, "x");
        book.WriteText(i + 2, 2, names[i]);
        if (!codes[i].isEmpty())
            book.WriteText(i + 2, 3, codes[i]);
    }
    ASSERT_TRUE(book.RenameSheet("People"));
    ASSERT_TRUE(book.Save(people));
    // The run overwrites SexA: it reads 0 afterwards.
    S().Shared.SexA = 1;
    Run();
    const QStringList log = LogLines("QVR_111_20230101_single_log.txt");
    EXPECT_TRUE(log.contains("** People file: \"F R\" is not a valid MRCA for: Dee Distant"));
    EXPECT_TRUE(log.contains("** People file has 1 invalid MRCA that will be ignored."));
    EXPECT_TRUE(log.contains("** People file has 1 MRCA for people who are not in File A. These will be ignored."));
    EXPECT_TRUE(log.contains("The People file has 2 MRCAs that QVR will use out of 5 people."));
    // Two typed codes cannot go into the rebuilt workbook: the log says so, and they are kept.
    EXPECT_TRUE(log.contains("Different number of people in File A than in the People file. The people file will be deleted and recreated with the new people. 2 assigned MRCAs will be retained; 2 others will be kept only in a copy of the current People file."));
    EXPECT_TRUE(log.filter("Your assigned MRCAs will be retained").isEmpty());
    const QStringList copies = QDir(Path("A")).entryList({"QVR_111_20230101_people_before_rebuild_*.xlsx"});
    ASSERT_EQ(copies.size(), 1);
    EXPECT_TRUE(QRegularExpression("^QVR_111_20230101_people_before_rebuild_\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d\\.xlsx$")
                    .match(copies[0])
                    .hasMatch())
        << copies[0].toStdString();
    EXPECT_TRUE(log.contains("** The previous People file was kept as: " + Out(copies[0])));
    EXPECT_TRUE(log.contains("** 2 MRCAs carried into the new People file; 2 entries of its MRCA column only in the copy."));
    EXPECT_TRUE(Window().contains("** The previous People file was kept as: " + Out(copies[0])));
    WorkbookReader kept;
    ASSERT_TRUE(kept.Open(Out(copies[0])));
    ASSERT_TRUE(kept.SelectSheet("People"));
    // The copy holds every name and code exactly as typed, including the invalid code and the one
    // for the unknown person.
    for (int i = 0; i < names.size(); ++i)
        EXPECT_EQ(kept.Cell(i + 2, 2).Text + "=" + kept.Cell(i + 2, 3).Text, names[i] + "=" + codes[i]);
    EXPECT_EQ(S().Shared.SexA, 0);
    EXPECT_EQ(S().Shared.People.value("Bob1 Tester").MRCA, "FM");

    // The rebuilt workbook carries the MRCAs back.
    WorkbookReader rebuilt;
    ASSERT_TRUE(rebuilt.Open(people));
    ASSERT_TRUE(rebuilt.SelectSheet("People"));
    QHash<QString, QString> mrcaByName;
    // Names are compared without the "##" mark, which rebuilt rows may carry.
    for (int r = 2; r <= rebuilt.LastRow(); ++r)
        mrcaByName[rebuilt.Cell(r, 2).Text.remove(QRegularExpression("^##"))] = rebuilt.Cell(r, 3).Text;
    EXPECT_EQ(mrcaByName.value("Bob1 Tester"), "FM");
    EXPECT_EQ(mrcaByName.value("Cy Cousin"), "FM");
}

TEST_F(RunTest, OldFormatPeopleWorkbookIsRebuilt)
{
    StartWithFileA(1);
    Click(F().FileBCheckBox);
    // Writes a People workbook with NAME-C as the header of column C and the given texts under it
    // beside Person B names, a layout the run treats as the old format.
    auto oldFormat = [&](const QStringList &columnC) {
        WorkbookWriter book;
        book.WriteText(1, 1, "NAME-A (2 X)");
        book.WriteText(1, 3, "NAME-C");
        for (int i = 0; i < columnC.size(); ++i) {
            book.WriteText(i + 2, 1, "x");
            book.WriteText(i + 2, 2, BName(i + 1));
            book.WriteText(i + 2, 3, columnC[i]);
        }
        book.RenameSheet("People");
        ASSERT_TRUE(book.Save(Out("QVR_111_20230101_people.xlsx")));
    };
    oldFormat({});
    Run();
    QStringList log = LogLines("QVR_111_20230101_single_log.txt");
    EXPECT_TRUE(log.contains("The People file is in the old format. It will be deleted and recreated with the MRCA column."));
    EXPECT_TRUE(log.contains("Created the QVR People file for Person A:  QVR_111_20230101_people.xlsx"));
    const QStringList mask = {"*_before_rebuild_*"};
    EXPECT_TRUE(QDir(Path("A")).entryList(mask).isEmpty());  // nothing typed, nothing to keep

    // Two rebuilds of workbooks with typed texts, within a second: two copies, each whole.
    const QList<QStringList> typed = {{"FM", "my note", "MMF"}, {"F"}};
    // Three texts, then one; each rebuild keeps a copy, and the log counts "3 entries" and then "1
    // entry".
    for (const QStringList &columnC : typed) {
        oldFormat(columnC);
        Run();
        log = LogLines("QVR_111_20230101_single_log.txt");
        EXPECT_TRUE(log.contains(QStringLiteral("** %1 in its column C will be kept only in a copy of the current People file.")
                                     .arg(columnC.size() == 1 ? "1 entry" : "3 entries")));
        EXPECT_TRUE(log.contains(QStringLiteral("** 0 MRCAs carried into the new People file; %1 of its MRCA column only in the copy.")
                                     .arg(columnC.size() == 1 ? "1 entry" : "3 entries")));
    }
    // Both copies exist even though both runs may fall within one second, so their names differ.
    const QStringList copies = QDir(Path("A")).entryList(mask, QDir::Files);
    ASSERT_EQ(copies.size(), 2);
    // The last run's log names only its own copy.
    EXPECT_EQ(log.filter("** The previous People file was kept as: " + Path("A") + "/QVR_111_20230101_people_before_rebuild_").size(), 1);
    QList<QStringList> found;
    for (const QString &copy : copies) {
        WorkbookReader kept;
        ASSERT_TRUE(kept.Open(Out(copy)));
        ASSERT_TRUE(kept.SelectSheet("People"));
        QStringList columnC;
        for (int r = 2; r <= kept.LastRow(); ++r)
            columnC << kept.Cell(r, 3).Text;
        found << columnC;
    }
    EXPECT_TRUE(found.contains(typed[0]) && found.contains(typed[1]));
}

TEST_F(RunTest, UnreadablePeopleWorkbookEndsTheRunAndIsLeftAlone)
{
    StartWithFileA(1);
    Click(F().FileBCheckBox);
    // The run stops with a message naming the file, and the file's bytes stay untouched.
    const QString people = Write("A/QVR_111_20230101_people.xlsx", "this is not a workbook");
    Run();
    ASSERT_EQ(host.Messages.size(), 1);
    EXPECT_TRUE(host.Messages[0].Text.contains(people)) << host.Messages[0].Text.toStdString();
    QFile f(people);
    f.open(QIODevice::ReadOnly);
    EXPECT_EQ(f.readAll(), "this is not a workbook");
    EXPECT_EQ(Window().last(), "For more details about this run, see the log file: QVR_111_20230101_single_log.txt in Folder A");
    // Every log line ends with CR LF and holds no line end inside.
    QFile logFile(Out("QVR_111_20230101_single_log.txt"));
    ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
    const QByteArray bytes = logFile.readAll();
    EXPECT_EQ(bytes.count('\n'), bytes.count("\r\n"));
    EXPECT_EQ(bytes.count('\r'), bytes.count("\r\n"));
    const QStringList log = LogLines("QVR_111_20230101_single_log.txt");
    EXPECT_EQ(log.filter("*** The People file could not be read: " + people).size(), 1);
    for (const QString &line : Window())
        EXPECT_FALSE(line.contains('\n') || line.contains('\r')) << line.toStdString();
    EXPECT_TRUE(F().RunButton.Enabled);
    EXPECT_EQ(host.CursorChanges, QList<bool>({true, false}));
    EXPECT_EQ(outcome, RunOutcome::Failed);
}

TEST_F(RunTest, MyHeritageWorkbookOfSomeoneElseCancelsTheRun)
{
    const QString header = "ID,Name,Match name,Chromosome,Start Location,End Location,Start RSID,End RSID,Centimorgans,SNPs";
    const QString id = "D-TESTER01" + QString(31, '-') + "MATCH001";
    // File A in another vendor's layout. Its outputs are named after Person A's name in it rather
    // than a kit number.
    fileA = Write("A/Ann Tester DNA Matches shared segments.csv",
                  (header + "\r\n" + id + ",Ann Tester,Bob,1,1000000,9000000,rs1,rs2,12,900\r\n").toUtf8());
    Start();
    ChooseFileA(fileA);
    Click(F().FileBCheckBox);
    WorkbookWriter book;
    // A People workbook that lists someone other than Person A: the run shows one message and
    // cancels before any result workbook is written.
    book.WriteText(1, 1, "NAME-A (2 X)");
    book.WriteText(2, 1, "Someone Else");
    book.WriteText(1, 3, "MRCA");
    book.RenameSheet("People");
    ASSERT_TRUE(book.Save(Out("QVR_Ann Tester_people.xlsx")));
    Run();
    EXPECT_EQ(host.MessageTexts(), QStringList({"QVR 4 or later needs a new People file for MyHeritage. Please rename your current People file. Then run QVR with Person A only to recreate it. Then put your MRCAs back in."}));
    EXPECT_EQ(host.Messages[0].Caption, "QVR");
    const QStringList log = LogLines("QVR_Ann Tester_single_log.txt");
    EXPECT_EQ(log.mid(log.size() - 2), QStringList({"", "*** Processing was cancelled"}));
    EXPECT_FALSE(QFileInfo::exists(Out("QVR_Ann Tester_single.xlsx")));
}

TEST_F(RunTest, FailedPeopleSaveKeepsTheOldWorkbook)
{
    StartWithFileA(1);
    Click(F().FileBCheckBox);
    const QString people = Out("QVR_111_20230101_people.xlsx");
    WorkbookWriter book;
    book.WriteText(1, 1, "NAME-A (2 X)");
    book.WriteText(1, 3, "MRCA");
    book.WriteText(2, 1, "x");
    book.WriteText(2, 2, "Cy Cousin");
    book.WriteText(2, 3, "MF");
    book.RenameSheet("People");
    ASSERT_TRUE(book.Save(people));  // one person where File A has three: the run rebuilds it
    QFile before(people);
    before.open(QIODevice::ReadOnly);
    const QByteArray oldBytes = before.readAll();
    before.close();
    Lock(people);  // the spreadsheet program holds it
    Run();
    // First the request to close the file, then, because the lock stays, the failure with the
    // system's reason; both boxes share one caption.
    EXPECT_EQ(host.MessageTexts(), QStringList({"Please close the QVR People file if it is open. Then press OK",
                                                "Could not save the QVR People file. It might have been open.\n"
                                                "The file is in use by another program."}));
    for (const RecordedMessage &m : host.Messages)
        EXPECT_EQ(m.Caption, "QVR") << m.Text.toStdString();
    const QStringList log = LogLines("QVR_111_20230101_single_log.txt");
    // The log gives the failure as three lines: the heading, the path and the reason.
    const qsizetype at = log.indexOf("Could not save the following QVR People file. It might have been open:");
    ASSERT_GE(at, 0);
    EXPECT_EQ(log.value(at + 1), people);
    EXPECT_EQ(log.value(at + 2), "The file is in use by another program.");
    EXPECT_TRUE(log.contains("*** Could not create 1 QVR file that may have been open."));
    QFile after(people);
    after.open(QIODevice::ReadOnly);
    // The held workbook keeps its old bytes.
    EXPECT_EQ(after.readAll(), oldBytes);
}

TEST_F(RunTest, CombinedRunWritesChromosomesPainterFileAndSummary)
{
    StartWithFileA(5);
    for (int i = 1; i <= 5; ++i)
        FileB(i);
    // Two extra files: one whose tester is Person A's name in lower case, and one whose tester
    // matches nobody in File A. Both are named in the log and left unused.
    Write("B/99_Chromosome_Browser_Results_1.csv", FtdnaFile("ann tester", {Seg{"Cy Cousin", "1", 1, 9000000, 9}}));
    Write("B/98_Chromosome_Browser_Results_1.csv", FtdnaFile("Stranger", {Seg{"Cy Cousin", "1", 1, 9000000, 9}}));
    Click(F().FolderBCheckBox);
    ChooseFolderB(Path("B"));
    Click(F().CombineAllResultsCheckBox);
    Click(F().DNAPainterCheckBox);
    Run();
    const QStringList log = LogLines("QVR_111_20230101_combined_log.txt");
    for (int c = 1; c <= 23; ++c)
        EXPECT_TRUE(QFileInfo::exists(Out(QStringLiteral("QVR_111_20230101_Chromosome_%1.xlsx").arg(c)))) << c;
    EXPECT_TRUE(QFileInfo::exists(Out("QVR_111_20230101_dnapainter.csv")));
    // The painter writer is released by the end of the run.
    EXPECT_FALSE(S().Current.DNAPainterWriter);
    // Only the five real Person Bs are counted.
    EXPECT_EQ(S().Shared.PersonBNames.size(), 5);
    EXPECT_TRUE(log.contains("Found and will try to use 5 files of different people who match Person A"));
    EXPECT_EQ(log.filter("*** Name of Person B ann tester is the same as Person A, file: ").size(), 1);
    EXPECT_EQ(log.filter("*** No match with: Stranger, file: ").size(), 1);
    EXPECT_TRUE(log.contains("Segment Size Summary"));
    EXPECT_TRUE(log.contains("Did not use 2 non-matching, duplicate, or invalid segment match files"));
    EXPECT_TRUE(log.contains("Created the QVR People file for Person A:  QVR_111_20230101_people.xlsx"));
    EXPECT_EQ(log.filter(QRegularExpression("^Completed processing for 5 FTDNA Person B files\\.")).size(), 1);

    // The People workbook is built beside the chromosome workbooks: it is the one that the run's
    // people and the pair paths the chromosome workbooks gathered make afterwards.
    const QStringList beside = WorkbookCells(Out("QVR_111_20230101_people.xlsx"));
    EXPECT_FALSE(beside.filter(QRegularExpression("^\\d+,\\d+=Bob1 Tester")).isEmpty()) << beside.join('\n').toStdString();
    // Rebuilding from the run's final state gives the same cells, so the workbook built beside the
    // chromosome workbooks was already complete.
    RebuildPeopleWorkbook(S());
    EXPECT_EQ(WorkbookCells(Out("QVR_111_20230101_people.xlsx")), beside);
}

TEST_F(RunTest, CancelDuringChromosomeFiveWorkbook)
{
    StartWithFileA(5);
    for (int i = 1; i <= 5; ++i)
        FileB(i);
    Click(F().FolderBCheckBox);
    ChooseFolderB(Path("B"));
    Click(F().CombineAllResultsCheckBox);
    Click(F().DNAPainterCheckBox);
    // Cancel is clicked once, when the status shows chromosome 5's workbook being built. That
    // workbook is finished, chromosome 6's is never begun, the painter file is written, and the
    // People workbook is never made.
    host.OnPump = [&] {
        if (Status() == "Building QVR Chromosome 5 file of 23 ..." && !S().Shared.Cancelled)
            model->CancelButtonClick();
    };
    Run();
    EXPECT_TRUE(QFileInfo::exists(Out("QVR_111_20230101_Chromosome_5.xlsx")));
    EXPECT_FALSE(QFileInfo::exists(Out("QVR_111_20230101_Chromosome_6.xlsx")));
    EXPECT_TRUE(QFileInfo::exists(Out("QVR_111_20230101_dnapainter.csv")));
    EXPECT_FALSE(S().Current.DNAPainterWriter);
    EXPECT_FALSE(QFileInfo::exists(Out("QVR_111_20230101_people.xlsx")));
    const QStringList log = LogLines("QVR_111_20230101_combined_log.txt");
    // The size summary still reaches the log of a cancelled run.
    EXPECT_TRUE(log.contains("Segment Size Summary"));
    EXPECT_EQ(log.mid(log.size() - 2), QStringList({"", "*** Processing was cancelled"}));
    EXPECT_EQ(outcome, RunOutcome::Cancelled);
}

// The one-to-one files beside File A are taken once, also when Folder B reaches File A's folder
// through another spelling of it.
TEST_F(WindowTest, OneToOneFilesOfFolderAAreTakenOnceWhateverTheSpelling)
{
    // The one-to-one file beside File A holds only a header line.
    const QString fileA = Write("A/csvsegmatch_A1.csv", GedmatchBytes);
    const QString one = Write("A/One-to-one_A123456_B2_at.csv", "Chr,Start Location\r\n");
    QDir().mkpath(Path("other"));
    // A symbolic link to A from another folder gives one more spelling of the same folder.
    ASSERT_TRUE(QFile::link(Path("A"), Path("other/link")));
    RunState state;
    state.Shared.FileAName = fileA;
    state.Form.FolderBCheckBox.Checked = true;
    // The folder as written, with "/.", through "..", and through the link: each yields the one
    // file exactly once.
    for (const QString &folder : {Path("A"), Path("A") + "/.", Path("other") + "/../A", Path("other/link")}) {
        state.FolderBName = folder;
        EXPECT_EQ(OneToOneFilesOfRun(state), QStringList({one})) << folder.toStdString();
    }
}

TEST_F(RunTest, LogAndPainterFilesThatCannotBeCreatedAreReportedNotAnnounced)
{
    StartWithFileA();
    ChooseFileB(FileB(1));
    Click(F().DNAPainterCheckBox);
    const QString stem = "QVR_111_20230101__21_20230202";
    // A directory stands where the painter file would go, so writing it fails with "Is a
    // directory".
    const QString painter = Folder("A/" + stem + "_dnapainter.csv");

    // The log can be written: it says why the DNA Painter file could not, and never that it was.
    Run();
    QStringList log = LogLines(stem + "_log.txt");
    const QStringList failure = {"*** Could not save the following DNA Painter file:", painter, "Is a directory"};
    EXPECT_GE(log.indexOf(failure[0]), 0);
    EXPECT_EQ(log.mid(log.indexOf(failure[0]), 3), failure);
    EXPECT_TRUE(log.filter("written to DNA Painter file").isEmpty());
    EXPECT_TRUE(log.contains("*** Could not create 1 QVR file that may have been open."));
    EXPECT_EQ(Window().mid(Window().indexOf(failure[0]), 3), failure);
    // One message box for the failed painter file. The outcome is Failed even though the workbook
    // was written.
    EXPECT_EQ(host.MessageTexts(), QStringList{"Could not save a DNA Painter file.\nIs a directory"});
    EXPECT_EQ(outcome, RunOutcome::Failed);

    // Neither can be written: the window log holds all there is, and points to no log file.
    ASSERT_TRUE(QFile::remove(Out(stem + "_log.txt")));
    // The log file is now a directory too, so neither file can be written.
    const QString logFile = Folder("A/" + stem + "_log.txt");
    host.Messages.clear();
    Run();
    const QStringList window = Window();
    EXPECT_EQ(window.mid(window.indexOf(failure[0]), 3), failure);
    EXPECT_TRUE(window.filter("For more details").isEmpty());
    // The window ends with a blank line and the three-line log failure.
    EXPECT_EQ(window.mid(window.size() - 4),
              QStringList({"", "*** Could not save the log file of this run:", logFile, "Is a directory"}));
    EXPECT_EQ(host.MessageTexts(), QStringList({"Could not save a DNA Painter file.\nIs a directory",
                                                "Could not save the log file of this run.\nIs a directory"}));
    for (const RecordedMessage &m : host.Messages)
        EXPECT_EQ(m.Caption, "QVR");
    EXPECT_TRUE(QFileInfo(painter).isDir());
    EXPECT_TRUE(QFileInfo(logFile).isDir());
    // The result workbook is still written.
    EXPECT_TRUE(QFileInfo::exists(Out(stem + ".xlsx")));
    EXPECT_EQ(outcome, RunOutcome::Failed);
}

TEST_F(RunTest, FullDiskKeepsEveryPreviousOutputAndSaysWhy)
{
    // A 2 MiB file system is mounted at folder A; the test is skipped where one cannot be mounted.
    SmallFileSystem disk(Path("A"), 2 * 1024 * 1024);
    if (!disk.Mounted())
        GTEST_SKIP() << "cannot mount a small file system here";
    StartWithFileA();
    ChooseFileB(FileB(1));
    Click(F().DNAPainterCheckBox);
    // The first run fits on the disk and shows no message; its four outputs are read as they
    // stand.
    Run();
    ASSERT_TRUE(host.Messages.isEmpty()) << host.MessageTexts().join("|").toStdString();
    const QString stem = "QVR_111_20230101__21_20230202";
    const QStringList outputs = {stem + "_log.txt", stem + "_dnapainter.csv", stem + ".xlsx", "QVR_111_20230101_people.xlsx"};
    QList<QByteArray> before;
    for (const QString &name : outputs) {
        QFile f(Out(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        before << f.readAll();
    }

    // After Fill there is no space left, so the second run can save nothing.
    disk.Fill();
    Run();
    const QString full = "No space left on device";
    const QStringList window = Window();
    // The workbook failure is given as a heading, the path, and the save error quoting the path.
    EXPECT_EQ(window.mid(window.indexOf("Could not save the following QVR result file. It might have been open:"), 3),
              QStringList({"Could not save the following QVR result file. It might have been open:", Out(stem + ".xlsx"),
                           "Could not save \"" + Out(stem + ".xlsx") + "\": " + full}));
    EXPECT_EQ(window.mid(window.indexOf("*** Could not save the following DNA Painter file:"), 3),
              QStringList({"*** Could not save the following DNA Painter file:", Out(stem + "_dnapainter.csv"), full}));
    EXPECT_EQ(window.mid(window.size() - 3), QStringList({"*** Could not save the log file of this run:", Out(stem + "_log.txt"), full}));
    EXPECT_TRUE(window.contains("*** Could not create 2 QVR files that may have been open."));
    const QStringList boxes = host.MessageTexts();
    ASSERT_EQ(boxes.size(), 3);
    EXPECT_TRUE(boxes[0].startsWith("Could not save a QVR result file. It might have been open.\nCould not save \""));
    EXPECT_TRUE(boxes[0].endsWith(full));
    EXPECT_EQ(boxes[1], "Could not save a DNA Painter file.\n" + full);
    EXPECT_EQ(boxes[2], "Could not save the log file of this run.\n" + full);
    // Every output of the first run keeps its bytes.
    for (qsizetype i = 0; i < outputs.size(); ++i) {
        QFile f(Out(outputs[i]));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), before[i]) << outputs[i].toStdString();
    }
    // No file whose name holds ".qvr-" is left in folder A.
    EXPECT_EQ(QDir(Path("A")).entryList(QDir::Files | QDir::Hidden).filter(".qvr-"), QStringList());
}

// File B lists Person A ("Ann Tester") and another match of hers whose name differs only in letter
// case ("ANN TESTER", whose rows sort first). Person A's rows are the exactly spelt ones, in every
// comparison of the run; and a file of "ANN TESTER" herself is not taken for Person A's.
TEST_F(RunTest, PersonAsRowsAreTheExactlySpeltOnesBesideANameInOtherCase)
{
    // File A lists, beside Person A's other matches, one whose name differs from Person A's only
    // in letter case.
    fileA = Write("A/111_Chromosome_Browser_Results_20230101.csv",
                  FtdnaFile("Ann Tester", {Seg{"ANN TESTER", "5", 5000000, 30000000, 25},
                                           Seg{"Bob1 Tester", "1", 11000000, 39000000, 30},
                                           Seg{"Cy Cousin", "1", 10000000, 40000000, 31},
                                           Seg{"Cy Cousin", "2", 10000000, 40000000, 31}}));
    // Bob 1 has rows with both; Bob 2 is not in File A, so A-B comes from his rows with Person A.
    Write("B/21_Chromosome_Browser_Results_20230202.csv",
          FtdnaFile("Bob1 Tester", {Seg{"ANN TESTER", "3", 1000000, 9000000, 9},
                                    Seg{"Ann Tester", "1", 11000000, 39000000, 30},
                                    Seg{"Cy Cousin", "1", 12000000, 38000000, 28}}));
    // Person B 2 is not in File A. His 8 cM rows with the upper-case name must not be taken as
    // Person A's, so the A-B segment is the 30 cM one.
    Write("B/22_Chromosome_Browser_Results_20230202.csv",
          FtdnaFile("Bob2 Tester", {Seg{"ANN TESTER", "4", 1000000, 9000000, 8},
                                    Seg{"Ann Tester", "2", 11000000, 39000000, 30},
                                    Seg{"Cy Cousin", "2", 12000000, 38000000, 28}}));
    // A file whose tester has Person A's name in upper case. In the combined run it is read as a
    // Person B, not refused as Person A's own file.
    Write("B/23_Chromosome_Browser_Results_20230202.csv",
          FtdnaFile("ANN TESTER", {Seg{"Ann Tester", "5", 5000000, 30000000, 25},
                                   Seg{"Cy Cousin", "5", 6000000, 29000000, 20}}));
    Start();
    ChooseFileA(fileA);
    ChooseFolderB(Path("B"));
    Run();
    QStringList log = LogLines("QVR_111_20230101_all_doubles_log.txt");
    EXPECT_TRUE(log.contains("Person B's matches with Person A are the same as Person A's matches with Person B."))
        << log.join('\n').toStdString();
    EXPECT_TRUE(log.contains("Persons A and B match each other on 1 segment, 30 cM total, 30 cM largest"));
    EXPECT_FALSE(log.join('\n').contains("are different than")) << log.join('\n').toStdString();
    EXPECT_FALSE(log.join('\n').contains("match each other on 1 segment, 8 cM"));
    // The File A label keeps the exact spelling.
    EXPECT_EQ(F().FileALabel.Caption, "Ann Tester");

    // The same folder, now combined into one run.
    Click(F().CombineAllResultsCheckBox);
    Run();
    log = LogLines("QVR_111_20230101_combined_log.txt");
    EXPECT_TRUE(log.contains("Match 1 with: ANN TESTER in file: " + Path("B/23_Chromosome_Browser_Results_20230202.csv")))
        << log.join('\n').toStdString();
    EXPECT_FALSE(log.join('\n').contains("is the same as Person A"));
    EXPECT_EQ(F().FileALabel.Caption, "Ann Tester");
}

// Names in other letter case beyond ASCII: File B writes its tester in capitals with accents.
TEST_F(RunTest, PersonBFoundInFileAIgnoringCaseBeyondAscii)
{
    fileA = Write("A/111_Chromosome_Browser_Results_20230101.csv",
                  FtdnaFile("Ann Tester", {Seg{"François Rousseau", "1", 11000000, 39000000, 30},
                                           Seg{"Cy Cousin", "1", 10000000, 40000000, 31}}));
    // File B's tester is the File A match's name upper-cased, including the accented letter.
    // Matching the two needs case folding beyond ASCII.
    const QString b = Write("B/21_Chromosome_Browser_Results_20230202.csv",
                            FtdnaFile("FRANÇOIS ROUSSEAU", {Seg{"Ann Tester", "1", 11000000, 39000000, 30},
                                                            Seg{"Cy Cousin", "1", 12000000, 38000000, 28}}));
    Start();
    ChooseFileA(fileA);
    ChooseFileB(b);
    Run();
    const QStringList log = LogLines("QVR_111_20230101__21_20230202_log.txt");
    EXPECT_TRUE(log.contains("Persons A and B match each other on 1 segment, 30 cM total, 30 cM largest"))
        << log.join('\n').toStdString();
    EXPECT_TRUE(log.contains("Person B's matches with Person A are the same as Person A's matches with Person B."));
    // The label shows the name as File A spells it.
    EXPECT_EQ(F().FileBLabel.Caption, "François Rousseau");

    ChooseFolderB(Path("B"));
    Click(F().CombineAllResultsCheckBox);
    Run();
    const QStringList combined = LogLines("QVR_111_20230101_combined_log.txt");
    EXPECT_TRUE(combined.contains("Match 1 with: François Rousseau in file: " + b)) << combined.join('\n').toStdString();
}

// Reading a Person B file marks names shared by several people ("##") for every file after it.
// Files read side by side still see exactly the marks of the files before them: the same lines,
// counts and workbooks as one worker, whichever file marks a name first.
TEST_F(RunTest, NamesMarkedByReadingReachTheFilesAfterAsWithOneWorker)
{
    fileA = Write("A/111_Chromosome_Browser_Results_20230101.csv", FtdnaFile("Ann Tester", FileASegments(4)));
    // Files 2 to 4 have two overlapping rows of Cy, file 2 also of Dee; files are read from the
    // last. File 1 marks nothing itself: its Cy rows are marked by the files read before it.
    for (int i = 1; i <= 4; ++i) {
        QList<Seg> segs = FileBSegments(i);
        // Files 2 to 4 get a second row of the shared match, from 20 to 30 Mb, inside the first.
        if (i > 1)
            segs << Seg{"Cy Cousin", QString::number(i), 20000000, 30000000, 12};
        if (i == 2)
            segs << Seg{"Dee Distant", "7", 8000000, 15000000, 9};
        Write(QStringLiteral("B/2%1_Chromosome_Browser_Results_20230202.csv").arg(i), FtdnaFile(BName(i), segs));
    }
    for (const bool combine : {false, true}) {
        SCOPED_TRACE(combine ? "combined" : "per file");
        const QString logName = combine ? "QVR_111_20230101_combined_log.txt" : "QVR_111_20230101_all_doubles_log.txt";
        // The workbooks of file 1 and file 2 (or of their chromosomes, and Dee's).
        const QStringList books = combine ? QStringList{"QVR_111_20230101_Chromosome_1.xlsx", "QVR_111_20230101_Chromosome_2.xlsx",
                                                        "QVR_111_20230101_Chromosome_7.xlsx"}
                                          : QStringList{"QVR_111_20230101__21_20230202.xlsx", "QVR_111_20230101__22_20230202.xlsx"};
        // Index 0 holds the one-worker run and index 1 the four-worker run.
        QStringList logs[2], window[2];
        QMap<QString, QStringList> cells[2];
        for (const int jobs : {1, 4}) {
            QFile::remove(Out("QVR_111_20230101_people.xlsx"));  // each run as the first
            Start();
            model->Jobs = jobs;
            ChooseFileA(fileA);
            ChooseFolderB(Path("B"));
            model->SetChecked(F().CombineAllResultsCheckBox, combine);
            Run();
            const int k = jobs == 1 ? 0 : 1;
            logs[k] = WithoutTimings(LogLines(logName));
            window[k] = WithoutTimings(Window());
            for (const QString &book : books)
                cells[k][book] = WorkbookCells(Out(book));
        }
        EXPECT_EQ(logs[0], logs[1]);
        EXPECT_EQ(window[0], window[1]);
        EXPECT_EQ(cells[0], cells[1]);
        // Cy is new to the first file read (file 4), Dee to file 2; the others mark nothing new.
        const QStringList found = logs[1].filter("*** Found another ");
        EXPECT_EQ(found.size(), 2) << logs[1].join('\n').toStdString();
        for (const QString &line : found)
            EXPECT_TRUE(line.startsWith("*** Found another 1 person ")) << line.toStdString();
        // The mark shows in the first listed workbook even though file 1 marks nothing itself.
        EXPECT_FALSE(cells[1][books[0]].filter("=##Cy Cousin").isEmpty()) << cells[1][books[0]].join('\n').toStdString();
        EXPECT_FALSE(cells[1][books.last()].filter("=##Dee Distant").isEmpty());
    }
}

namespace {

// A name and the code typed beside it; an empty code leaves the cell blank.
struct Typed {
    QString name, code;
};

// A People workbook as the user saves it: the MRCA column, and a code typed beside each name.
bool SavePeopleWorkbook(const QString &path, const QList<Typed> &rows)
{
    // Every row has Person A's name in column A and the person in column B. Returns false if the
    // rename or the save fails.
    WorkbookWriter book;
    book.WriteText(1, 1, "NAME-A (1 X)");
    book.WriteText(1, 2, "NAME-C");
    book.WriteText(1, 3, "MRCA-C");
    for (int i = 0; i < rows.size(); ++i) {
        book.WriteText(i + 2, 1, "Ann Tester");
        book.WriteText(i + 2, 2, rows[i].name);
        if (!rows[i].code.isEmpty())
            book.WriteText(i + 2, 3, rows[i].code);
    }
    return book.RenameSheet("People") && book.Save(path);
}

// Name (without "##") to the text of its MRCA cell.
QHash<QString, QString> MrcasIn(const QString &path)
{
    WorkbookReader book;
    QHash<QString, QString> out;
    // On failure it returns one entry naming the path and the error, so a comparison fails visibly
    // instead of matching an empty hash.
    if (!book.Open(path) || !book.SelectSheet("People"))
        return {{"cannot read", path + ": " + book.ErrorString()}};
    for (int r = 2; r <= book.LastRow(); ++r) {
        QString name = book.Cell(r, 2).Text;
        // The "##" mark is dropped so names compare with File A's spelling.
        if (name.startsWith("##"))
            name.remove(0, 2);
        if (!name.isEmpty())
            out[name] = book.Cell(r, 3).Text;
    }
    return out;
}

}  // namespace

// MRCAs typed and saved into the People workbook while a run goes on are newer than those the run
// read at its start: the rebuild carries them by the same rules, or keeps them in a dated copy,
// and the log says what happened. A per-file run that rebuilds (its workbook lists another number
// of people) and a combined run (which always rebuilds; here with no workbook at its start).
TEST_F(RunTest, PeopleWorkbookSavedDuringTheRunLosesNoMrca)
{
    struct Case {
        const char *what;
        QList<Typed> saved;               // what the user saves during the run; empty: nothing
        QHash<QString, QString> rebuilt;  // the new workbook's MRCAs of File A's people
        bool copyKept;
        QStringList lines;  // among the log's
    };
    const QString changed = "** The People file was changed during the run: reading its MRCAs again for the new People file.";
    // Three cases. In the first, every code is carried: lower case is upper-cased and the "##"
    // mark is ignored. In the second, an invalid code and a code for someone outside File A force
    // a copy. In the third nothing is saved, and the rebuild carries what the run read.
    const QList<Case> cases = {
        {"carried",
         {{"Bob1 Tester", "fm"}, {"##Cy Cousin", "M"}, {"Dee Distant", ""}, {"=Eve Formula", "MFR"}},
         {{"Bob1 Tester", "FM"}, {"Cy Cousin", "M"}, {"Dee Distant", ""}, {"=Eve Formula", "MFR"}},
         false,
         {changed, "The People file has 3 MRCAs that QVR will use out of 4 people."}},
        {"some not carried",
         {{"Bob1 Tester", "FM"}, {"Cy Cousin", "F M"}, {"Dee Distant", ""}, {"=Eve Formula", ""}, {"Zed Unknown", "M"}},
         {{"Bob1 Tester", "FM"}, {"Cy Cousin", ""}, {"Dee Distant", ""}, {"=Eve Formula", ""}},
         true,
         {changed, "** People file: \"F M\" is not a valid MRCA for: Cy Cousin",
          "** People file has 1 invalid MRCA that will be ignored.",
          "** People file has 1 MRCA for people who are not in File A. These will be ignored.",
          "** 1 MRCA carried into the new People file; 2 entries of its MRCA column only in the copy."}},
        {"unchanged", {}, {}, false, {}},  // carries what the run read
    };
    for (const bool combine : {false, true}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(QStringLiteral("%1, %2").arg(combine ? "combined" : "per file", c.what).toStdString());
            // Each case starts from empty folders A and B, so no workbook or copy from an earlier
            // case remains.
            QDir(Path("A")).removeRecursively();
            QDir(Path("B")).removeRecursively();
            StartWithFileA(1);
            const QString people = Out("QVR_111_20230101_people.xlsx");
            QString logName;
            if (combine) {
                // Combined: two Person B files, and no People workbook at the start.
                Write("B/31_Chromosome_Browser_Results_20230202.csv", FtdnaFile(BName(1), FileBSegments(1)));
                Write("B/32_Chromosome_Browser_Results_20230202.csv", FtdnaFile("Cy Cousin", FileBSegments(1)));
                ChooseFolderB(Path("B"));
                model->SetChecked(F().CombineAllResultsCheckBox, true);  // as the settings may have it already
                logName = "QVR_111_20230101_combined_log.txt";
            } else {
                ChooseFileB(FileB(1));
                // Per file: the workbook lists one person where File A has four, so the run
                // rebuilds it.
                ASSERT_TRUE(SavePeopleWorkbook(people, {{"Bob1 Tester", "F"}}));  // one of four people
                logName = "QVR_111_20230101__21_20230202_log.txt";
            }
            // What the run reads at its start; empty in the combined case.
            const QHash<QString, QString> started = combine ? QHash<QString, QString>() : MrcasIn(people);
            bool savedNow = false;
            // The hook runs on every pump; savedNow makes the save happen only once.
            host.OnPump = [&] {
                // Once the run has read the workbook, or found none.
                if (!savedNow && !c.saved.isEmpty() && !S().Shared.MatchesA.isEmpty()) {
                    savedNow = true;
                    ASSERT_TRUE(SavePeopleWorkbook(people, c.saved));
                }
            };
            Run();
            host.OnPump = nullptr;
            EXPECT_EQ(savedNow, !c.saved.isEmpty());
            EXPECT_EQ(outcome, RunOutcome::Completed);
            const QStringList log = LogLines(logName);
            const QStringList copies = QDir(Path("A")).entryList({"QVR_111_20230101_people_before_rebuild_*.xlsx"});
            ASSERT_EQ(copies.size(), c.copyKept ? 1 : 0) << log.join('\n').toStdString();
            const QHash<QString, QString> rebuilt = MrcasIn(people);
            QHash<QString, QString> expected = c.rebuilt;
            // With nothing saved, the rebuilt MRCAs are those read at the start, blank where there
            // were none.
            if (c.saved.isEmpty()) {
                for (const QString &name : {BName(1), QStringLiteral("Cy Cousin"), QStringLiteral("Dee Distant"), QStringLiteral("=Eve Formula")})
                    expected[name] = started.value(name);
            }
            EXPECT_EQ(rebuilt, expected) << log.join('\n').toStdString();
            for (const QString &line : c.lines)
                EXPECT_TRUE(log.contains(line)) << line.toStdString() << "\n"
                                                << log.join('\n').toStdString();
            if (c.saved.isEmpty()) {
                EXPECT_TRUE(log.filter("during the run").isEmpty());
                continue;
            }
            // Every code typed is in the new workbook, or in the copy just as it was typed.
            const QHash<QString, QString> kept = c.copyKept ? MrcasIn(Out(copies[0])) : QHash<QString, QString>();
            // A code that reached the new workbook is upper-cased; one that did not is in the copy
            // exactly as typed.
            for (const Typed &t : c.saved) {
                const QString name = t.name.startsWith("##") ? t.name.mid(2) : t.name;
                if (!t.code.isEmpty()) {
                    EXPECT_TRUE(rebuilt.value(name) == t.code.toUpper() || kept.value(name) == t.code) << name.toStdString();
                }
            }
            if (c.copyKept) {
                EXPECT_TRUE(log.contains("** The previous People file was kept as: " + Out(copies[0])));
            }
            // The analysis used what the run read at its start, and the log says so when that differs.
            int differ = 0;
            for (auto it = rebuilt.cbegin(); it != rebuilt.cend(); ++it)
                differ += it.value() != started.value(it.key()) ? 1 : 0;
            EXPECT_EQ(log.filter(QRegularExpression("^\\*\\* \\d+ MRCAs? changed during the run: the new People file has them, but "
                                                    "this run's results used the earlier ones\\.$")),
                      QStringList({QStringLiteral("** %1 MRCA%2 changed during the run: the new People file has them, but this "
                                                  "run's results used the earlier ones.")
                                       .arg(differ)
                                       .arg(differ == 1 ? "" : "s")}));
            EXPECT_TRUE(Window().contains(changed));
        }
    }
}

// The workbook saved as the run asks for it to be closed (the spreadsheet program held it), and
// one saved during the run that can no longer be read: the first is read again and carried; the
// second is kept whole in a dated copy, and the new workbook carries the MRCAs read at the start.
TEST_F(RunTest, PeopleWorkbookSavedOnTheCloseRequestOrUnreadableIsNotLost)
{
    StartWithFileA(1);
    ChooseFileB(FileB(1));
    const QString people = Out("QVR_111_20230101_people.xlsx");
    const QString logName = "QVR_111_20230101__21_20230202_log.txt";
    ASSERT_TRUE(SavePeopleWorkbook(people, {{"Bob1 Tester", "F"}}));
    // The lock holds the file the way a spreadsheet program would.
    const QString lock = Lock(people);
    // When the close request appears, a workbook adding a code for another person is saved and the
    // lock is removed.
    host.OnMessage = [&](const RecordedMessage &m) {
        if (m.Text.startsWith("Please close the QVR People file")) {
            ASSERT_TRUE(SavePeopleWorkbook(people, {{"Bob1 Tester", "F"}, {"Cy Cousin", "MF"}}));
            QFile::remove(lock);
        }
    };
    Run();
    host.OnMessage = nullptr;
    EXPECT_EQ(outcome, RunOutcome::Completed);
    // The code saved on the request is carried, so the workbook was read again.
    EXPECT_EQ(MrcasIn(people).value("Cy Cousin"), "MF");
    EXPECT_EQ(MrcasIn(people).value("Bob1 Tester"), "F");
    QStringList log = LogLines(logName);
    EXPECT_TRUE(log.contains("** The People file was changed during the run: reading its MRCAs again for the new People file."));
    // One MRCA changed: the code added for the second person.
    EXPECT_TRUE(log.contains("** 1 MRCA changed during the run: the new People file has them, but this run's results used the earlier ones."));

    // Now one that lists another number of people, replaced during the run by something unreadable.
    ASSERT_TRUE(SavePeopleWorkbook(people, {{"Bob1 Tester", "FF"}}));
    bool savedNow = false;
    host.OnPump = [&] {
        if (!savedNow && !S().Shared.MatchesA.isEmpty()) {
            savedNow = true;
            // Once File A has been read, the workbook is overwritten with bytes that are no
            // workbook.
            Write("A/QVR_111_20230101_people.xlsx", "half a workbook");
        }
    };
    Run();
    host.OnPump = nullptr;
    log = LogLines(logName);
    EXPECT_EQ(log.filter("** The People file could not be read: " + people + ": ").size(), 1) << log.join('\n').toStdString();
    const QStringList copies = QDir(Path("A")).entryList({"QVR_111_20230101_people_before_rebuild_*.xlsx"});
    ASSERT_EQ(copies.size(), 1);
    QFile copy(Out(copies[0]));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    // The copy holds those bytes unchanged.
    EXPECT_EQ(copy.readAll(), "half a workbook");
    EXPECT_TRUE(log.contains("** The previous People file was kept as: " + Out(copies[0])));
    EXPECT_TRUE(log.filter(" carried into the new People file; ").isEmpty());
    // The new workbook carries the FF read at the start.
    EXPECT_EQ(MrcasIn(people).value("Bob1 Tester"), "FF");
    EXPECT_EQ(outcome, RunOutcome::Completed);
}

// A dated copy that cannot be made on a full disk says the system's reason, and the old workbook,
// with the MRCA that could not be carried, stays as it was.
TEST_F(RunTest, PeopleCopyOnAFullDiskSaysWhy)
{
    SmallFileSystem disk(Path("A"), 2 * 1024 * 1024);
    if (!disk.Mounted())
        GTEST_SKIP() << "cannot mount a small file system here";
    StartWithFileA(1);
    ChooseFileB(FileB(1));
    const QString people = Out("QVR_111_20230101_people.xlsx");
    // The code for a person outside File A cannot be carried, so the rebuild needs a copy, which
    // the full disk prevents.
    ASSERT_TRUE(SavePeopleWorkbook(people, {{"Bob1 Tester", "F"}, {"Zed Unknown", "M"}}));
    QFile before(people);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray oldBytes = before.readAll();
    before.close();
    disk.Fill();
    Run();
    const QString reason = "No copy of it could be kept: No space left on device";
    EXPECT_TRUE(host.MessageTexts().contains("Could not save the QVR People file. It might have been open.\n" + reason))
        << host.MessageTexts().join("|").toStdString();
    const QStringList window = Window();
    EXPECT_EQ(window.mid(window.indexOf("Could not save the following QVR People file. It might have been open:"), 3),
              QStringList({"Could not save the following QVR People file. It might have been open:", people, reason}));
    QFile after(people);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    // The old workbook stays, and no partial copy is left.
    EXPECT_EQ(after.readAll(), oldBytes);
    EXPECT_TRUE(QDir(Path("A")).entryList({"*_before_rebuild_*"}, QDir::Files | QDir::Hidden).isEmpty());
}

// Two runs in one window: the second reports its own figures, not the first one's.
TEST_F(RunTest, SecondRunReportsItsOwnClusterCount)
{
    StartWithFileA(5);
    for (int i = 1; i <= 5; ++i)
        FileB(i);
    // Folder C holds only a file of someone who matches nobody in File A.
    Write("C/98_Chromosome_Browser_Results_1.csv", FtdnaFile("Stranger", {Seg{"Cy Cousin", "1", 1, 9000000, 9}}));
    ChooseFolderB(Path("B"));
    Click(F().CombineAllResultsCheckBox);
    // Two MRCAs in the People workbook give the first run assigned clusters.
    ASSERT_TRUE(SavePeopleWorkbook(Out("QVR_111_20230101_people.xlsx"), {{"Bob1 Tester", "FR"}, {"Bob2 Tester", "MR"}}));
    Run();
    const QString logName = "QVR_111_20230101_combined_log.txt";
    const QStringList first = LogLines(logName).filter("People with Clusters assigned: ");
    ASSERT_EQ(first.size(), 1);
    EXPECT_NE(first[0], "People with Clusters assigned: 0");

    ChooseFolderB(Path("C"));  // no file there of anyone who matches Person A
    Run();
    const QStringList log = LogLines(logName);
    EXPECT_TRUE(log.contains("*** Did not find any people who match Person A in the files scanned"));
    // The count is 0; it is not carried over from the first run.
    EXPECT_EQ(log.filter("People with Clusters assigned: "), QStringList({"People with Clusters assigned: 0"}));
    // Only the part before the first period is compared, leaving out the time taken.
    EXPECT_EQ(log.filter(QRegularExpression("^Completed processing for ")).value(0).section('.', 0, 0),
              "Completed processing for 0 FTDNA Person B files");
}
