/*
 * Tests how the window ties File A's sex choice to cell A1 of the People workbook beside File A.
 * It checks that "(1 X)" or "(2 X)" is read from A1 when File A is chosen or loaded at start, and
 * that A1 is rewritten when the list changes. It also checks the messages for unreadable, locked
 * or unsaveable workbooks, and for buttons whose target the desktop could not open. The helpers
 * build workbooks two ways: WritePeopleWorkbook uses WorkbookWriter, while WriteFormulaWorkbook
 * zips raw package parts so that A1 holds a formula. PeopleTest writes File A in SetUp, and
 * PickSex stands in for a user picking a list item.
 */
#include "platform/workbook_reader.h"
#include "platform/workbook_writer.h"
#include "run/window_fixture.h"

#include <zip.h>

using namespace window_test;

namespace {

// The People workbook of File A "a/1_Chromosome_Browser_Results_20230101.csv".
const char *PeopleFile = "a/QVR_1_20230101_people.xlsx";

// Writes A1 and two more cells, one holding "Bob", which SexChangeRewritesA1 checks still holds
// after A1 is rewritten. Any sheet name other than "People" leaves a workbook that ReadA1 cannot
// select.
bool WritePeopleWorkbook(const QString &path, const QString &a1, const QString &sheet = "People")
{
    WorkbookWriter book;
    book.RenameSheet(sheet);
    book.WriteText(1, 1, a1);
    book.WriteText(1, 2, "NAME-C");
    book.WriteText(2, 2, "Bob");
    return book.Save(path);
}

// A workbook whose A1 is a formula with a text result: readable, but not to be rewritten.
bool WriteFormulaWorkbook(const QString &path, const QByteArray &cachedText)
{
    // A minimal package: content types, the root relationship, a workbook with one sheet "People",
    // its relationship, and sheet1, where A1 is a t="str" cell. For "NAME-A (2 X)" the cell holds
    // the formula "NAME-A (2 X)" as a quoted literal and the cached value NAME-A (2 X).
    const QList<std::pair<const char *, QByteArray>> parts = {
        {"[Content_Types].xml",
         "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
         "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
         "<Override PartName=\"/xl/workbook.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
         "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/></Types>"},
        {"_rels/.rels",
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" "
         "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
         "Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/workbook.xml",
         "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
         "<sheets><sheet name=\"People\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" "
         "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
         "Target=\"worksheets/sheet1.xml\"/></Relationships>"},
        {"xl/worksheets/sheet1.xml",
         "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
         "<row r=\"1\"><c r=\"A1\" t=\"str\"><f>\"" +
             cachedText + "\"</f><v>" + cachedText +
             "</v></c></row></sheetData></worksheet>"},
    };
    int err = 0;
    // ZIP_TRUNCATE makes each call start from an empty archive, even if the file already exists.
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!zip)
        return false;
    for (const auto &[name, bytes] : parts) {
        // A final argument of 0 means libzip does not free the bytes; they stay owned by parts,
        // which outlives zip_close.
        zip_source_t *src = zip_source_buffer(zip, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        if (!src || zip_file_add(zip, name, src, ZIP_FL_OVERWRITE) < 0) {
            // When zip_file_add fails, the source still belongs to the caller, so it is freed
            // before zip_discard drops the archive unwritten.
            zip_source_free(src);
            zip_discard(zip);
            return false;
        }
    }
    return zip_close(zip) == 0;  // the buffers live until here
}

// Returns an empty CellValue when the file cannot be opened or has no "People" sheet, so any
// comparison with an expected text fails.
CellValue ReadA1(const QString &path)
{
    WorkbookReader book;
    if (!book.Open(path) || !book.SelectSheet(QStringLiteral("People")))
        return {};
    return book.Cell(1, 1);
}

struct PeopleTest : WindowTest {
    QString fileA, people;
    void SetUp() override
    {
        fileA = Write("a/" + Ftdna(1), FtdnaBytes);
        // Only the path is set here; each test writes its own workbook, or none at all.
        people = Path(PeopleFile);
    }
    // Selects the item and then calls the change handler directly, as a user's choice in the list
    // would.
    void PickSex(int index)
    {
        SelectComboItem(F().MaleFemaleComboBox, index);
        model->MaleFemaleComboBoxChange();
    }
};

}  // namespace

TEST_F(PeopleTest, FileATakesSexFromA1)
{
    // A sex of 0 stands for item 0, "(1 X)", and 1 for item 1, "(2 X)". Surrounding spaces are
    // still accepted, while "(3 X)", a name with no count, and an empty cell all leave the list
    // alone.
    const struct {
        const char *a1;
        int sex;
    } cases[] = {
        {"NAME-A (1 X)", 0}, {" NAME-A (1 X) ", 0}, {"NAME-A (2 X)", 1}, {"NAME-A (3 X)", -2}, {"NAME-A", -2}, {"", -2},  // -2: the list stays as it was
    };
    Start();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.a1);
        ASSERT_TRUE(WritePeopleWorkbook(people, c.a1));
        // Each case starts from item 0, so an unchanged list reads 0 rather than the previous
        // case's value.
        SelectComboItem(F().MaleFemaleComboBox, 0);
        ChooseFileA(fileA);
        // Maps -2 to 0, the index set just above.
        const int expected = c.sex == -2 ? 0 : c.sex;
        EXPECT_EQ(F().MaleFemaleComboBox.ItemIndex, expected) << c.a1;
        EXPECT_EQ(S().Shared.SexA, expected) << c.a1;
        EXPECT_TRUE(F().PeopleFileButton.Enabled);
    }
    // None of the A1 values, not even the unrecognised ones, produces a message.
    EXPECT_TRUE(host.Messages.isEmpty());
    model->PeopleFileButtonClick();
    // The People file button hands the workbook path to the desktop.
    EXPECT_EQ(host.Opened, QStringList({people}));
}

TEST_F(PeopleTest, SexFromA1AtStart)
{
    ASSERT_TRUE(WritePeopleWorkbook(people, "NAME-A (1 X)"));
    // At start, File A comes from the first FileHistory entry, and its workbook sets the list text
    // and SexA before any user action.
    Stored()->WriteString("FileHistory", "F1", fileA);
    Start();
    EXPECT_EQ(F().MaleFemaleComboBox.Text, "Male (1 X)");
    EXPECT_EQ(S().Shared.SexA, 0);
}

TEST_F(PeopleTest, UnreadableWorkbookIsReportedAndFileAStays)
{
    Write(PeopleFile, "not a workbook");
    Start();
    Click(F().FileBCheckBox);
    ChooseFileA(fileA);
    ASSERT_EQ(host.Messages.size(), 1);
    // The message gives a fixed prefix followed by the workbook path, checked on the next line.
    EXPECT_EQ(host.Messages[0].Text.left(32), "Could not read the People file: ");
    EXPECT_TRUE(host.Messages[0].Text.contains(people));
    EXPECT_EQ(S().Shared.FileAName, fileA);
    // SexA is not taken from the broken workbook, and File A is still accepted.
    EXPECT_EQ(S().Shared.SexA, 1);
    EXPECT_EQ(Status(), " Press \"Run\" to build a single match file for File A alone.");

    // The workbook is now readable but has no "People" sheet.
    ASSERT_TRUE(WritePeopleWorkbook(people, "NAME-A (2 X)", "Sheet1"));  // no sheet "People"
    PickSex(0);
    // Choosing a sex reports the missing sheet, yet SexA still follows the choice.
    EXPECT_EQ(host.Messages.size(), 2);
    EXPECT_EQ(S().Shared.SexA, 0);
}

TEST_F(PeopleTest, SexChangeRewritesA1)
{
    ASSERT_TRUE(WritePeopleWorkbook(people, "NAME-A (2 X)"));
    Start();
    ChooseFileA(fileA);
    PickSex(0);
    EXPECT_EQ(S().Shared.SexA, 0);
    // Only the count in parentheses changes; "NAME-A" is kept.
    EXPECT_EQ(ReadA1(people).Text, "NAME-A (1 X)");
    PickSex(1);
    EXPECT_EQ(ReadA1(people).Text, "NAME-A (2 X)");
    EXPECT_TRUE(host.Messages.isEmpty());

    // The rest of the workbook stays.
    WorkbookReader book;
    ASSERT_TRUE(book.Open(people));
    ASSERT_TRUE(book.SelectSheet(QStringLiteral("People")));
    EXPECT_EQ(book.Cell(2, 2).Text, "Bob");

    // Open in another program: asked to close it first, then saved once it is closed.
    const QString lock = Lock(people);
    host.OnMessage = [&](const RecordedMessage &) { QFile::remove(lock); };
    PickSex(0);
    ASSERT_EQ(host.MessageTexts(), QStringList({"Please close the QVR People file if it is open. Then press OK"}));
    EXPECT_EQ(ReadA1(people).Text, "NAME-A (1 X)");
}

TEST_F(PeopleTest, SexChangeWithTheWorkbookStillHeldWritesNothing)
{
    ASSERT_TRUE(WritePeopleWorkbook(people, "NAME-A (2 X)"));
    Start();
    ChooseFileA(fileA);
    ASSERT_EQ(S().Shared.SexA, 1);
    Lock(people);
    // The timestamp taken here proves below that nothing was written at all.
    const QDateTime before = QFileInfo(people).lastModified();
    PickSex(0);  // OK is pressed without closing the spreadsheet
    EXPECT_EQ(host.MessageTexts(),
              QStringList({"Please close the QVR People file if it is open. Then press OK",
                           "Could not save the modified (1 X)/(2 X) value into the People file. If you have the "
                           "People file open, please close it and try again."}));
    EXPECT_EQ(ReadA1(people).Text, "NAME-A (2 X)");
    // Nothing was written: neither the cell nor the modification time changed.
    EXPECT_EQ(QFileInfo(people).lastModified(), before);
    // The list and the run state show what the workbook still records.
    EXPECT_EQ(F().MaleFemaleComboBox.Text, "Female (2 X)");
    EXPECT_EQ(S().Shared.SexA, 1);
}

TEST_F(PeopleTest, SexChangeLeavesOtherA1Alone)
{
    Start();
    ChooseFileA(fileA);
    // A1 already says "(1 X)" or is empty; neither case may rewrite the file, as the unchanged
    // timestamp shows.
    for (const char *a1 : {"NAME-A (1 X)", ""}) {  // already right; no text
        ASSERT_TRUE(WritePeopleWorkbook(people, a1));
        const QDateTime before = QFileInfo(people).lastModified();
        PickSex(0);
        EXPECT_EQ(ReadA1(people).Text, a1);
        EXPECT_EQ(QFileInfo(people).lastModified(), before) << a1;
    }
    // Typed text selects no item: SexA -1, the workbook is not touched.
    ASSERT_TRUE(WritePeopleWorkbook(people, "NAME-A (2 X)"));
    // With no item selected, the handler sees typed text only.
    F().MaleFemaleComboBox.ItemIndex = -1;
    F().MaleFemaleComboBox.Text = "Male";
    model->MaleFemaleComboBoxChange();
    EXPECT_EQ(S().Shared.SexA, -1);
    EXPECT_EQ(ReadA1(people).Text, "NAME-A (2 X)");
    EXPECT_TRUE(host.Messages.isEmpty());
}

TEST_F(PeopleTest, FailedSaveShowsTheOtherItemAgain)
{
    // A1 has a formula whose cached text the reader accepts, but the save that a change triggers
    // fails.
    ASSERT_TRUE(WriteFormulaWorkbook(people, "NAME-A (2 X)"));
    ASSERT_EQ(ReadA1(people).Text, "NAME-A (2 X)");
    Start();
    ChooseFileA(fileA);
    ASSERT_EQ(S().Shared.SexA, 1);
    PickSex(0);
    ASSERT_EQ(host.Messages.size(), 1);
    EXPECT_EQ(host.Messages[0].Text, "Could not save the modified (1 X)/(2 X) value into the People file. If you have "
                                     "the People file open, please close it and try again.");
    // After the failed save, the list returns to the item the workbook still records, and SexA
    // stays 1.
    EXPECT_EQ(F().MaleFemaleComboBox.Text, "Female (2 X)");
    EXPECT_EQ(S().Shared.SexA, 1);
    EXPECT_EQ(ReadA1(people).Text, "NAME-A (2 X)");
}

// The desktop found no program (no browser, no spreadsheet program, no file manager): each button
// names what to open by hand, where it opened silently before.
TEST_F(PeopleTest, WhatTheDesktopCouldNotOpenIsNamed)
{
    ASSERT_TRUE(WritePeopleWorkbook(people, "NAME-A (2 X)"));
    // The help file sits in the program folder, which the model is pointed at after Start.
    const QString guide = Write(QStringLiteral("program/") + HelpFileName, "help");
    Start();
    model->ProgramFolder = Folder("program");
    ChooseFileA(fileA);
    ASSERT_TRUE(F().PeopleFileButton.Enabled);
    // Each button comes with the path it should open, the caption of its box, and the start of its
    // message; the path with native separators completes the message.
    const struct {
        void (WindowModel::*click)();
        QString target, caption, text;
    } buttons[] = {
        {&WindowModel::HelpButtonClick, guide, "Help",
         "The user guide could not be opened: this desktop has no program to open it with.\n\nOpen it in a web "
         "browser:\n\n"},
        {&WindowModel::PeopleFileButtonClick, people, "People File",
         "The People file could not be opened: this desktop has no program to open it with.\n\nOpen it in a "
         "spreadsheet program:\n\n"},
        {&WindowModel::ViewFolderAButtonClick, Path("a"), "Folder A",
         "File A's folder could not be opened: this desktop has no program to open it with.\n\nOpen it in a file "
         "manager:\n\n"},
    };
    // Both passes call ShellOpen with the same target. Only when CanOpen is false does a single OK
    // Information box name the target.
    for (const bool opens : {true, false}) {
        host.CanOpen = opens;
        for (const auto &b : buttons) {
            SCOPED_TRACE(testing::Message() << b.caption.toStdString() << (opens ? " opened" : " not opened"));
            host.Opened.clear();
            host.Messages.clear();
            (model.get()->*b.click)();
            EXPECT_EQ(host.Opened, QStringList{b.target});
            if (opens) {
                EXPECT_TRUE(host.Messages.isEmpty()) << "opened: nothing to say";
                continue;
            }
            ASSERT_EQ(host.Messages.size(), 1);
            EXPECT_EQ(host.Messages[0].Text, b.text + QDir::toNativeSeparators(b.target));
            EXPECT_EQ(host.Messages[0].Caption, b.caption);
            EXPECT_EQ(host.Messages[0].Buttons, MsgButtons::OK);
            EXPECT_EQ(host.Messages[0].Icon, MsgIcon::Information);
        }
    }
}
