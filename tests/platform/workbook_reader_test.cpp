/*
 * Checks WorkbookReader against workbooks written by other programs and by WorkbookWriter. The
 * fixture class makes the foreign workbooks once per suite: SetUpTestSuite has the check script
 * write them into a static temporary folder, each test's SetUp skips without openpyxl and fails
 * when making them failed, and path() names a file in that folder. Each test opens a workbook,
 * selects a sheet by 1-based index or by a name matched without regard to case, then reads cells
 * and LastRow; a failed Open or selection leaves an error string, LastRow 0 and empty cells.
 */
#include "platform/workbook_reader.h"
#include "platform/workbook_writer.h"
#include "workbook_test_support.h"

#include <QFile>

namespace {

// Fixtures that other programs would write, made once for all tests of this file.
class ForeignWorkbooks : public ::testing::Test {
protected:
    // Runs before any test of the suite. Without openpyxl it leaves dir_ null and made_ unset, and
    // SetUp then skips every test before path() could touch the null folder.
    static void SetUpTestSuite()
    {
        if (!HaveOpenpyxl())
            return;
        dir_ = new QTemporaryDir;
        // made_ records whether the script wrote the fixtures, along with its merged output for
        // the failure message.
        made_ = RunWorkbookCheck({QStringLiteral("fixtures"), dir_->path()});
    }
    static void TearDownTestSuite()
    {
        delete dir_;
        dir_ = nullptr;
    }
    void SetUp() override
    {
        // The skip must come first: without openpyxl made_ keeps passed false, and the assertion
        // would fail instead of skipping.
        REQUIRE_OPENPYXL();
        ASSERT_TRUE(made_.passed) << made_.output.toStdString();
    }
    static QString path(const char *name) { return dir_->filePath(QString::fromLatin1(name)); }

    // Static inline members, shared by every test of the suite and created and released only by
    // SetUpTestSuite and TearDownTestSuite.
    static inline QTemporaryDir *dir_ = nullptr;
    static inline CheckRun made_;
};

}  // namespace

TEST_F(ForeignWorkbooks, ReadsAnOpenpyxlWorkbook)
{
    WorkbookReader book;
    ASSERT_TRUE(book.Open(path("openpyxl.xlsx"))) << book.ErrorString().toStdString();
    EXPECT_EQ(book.SheetNames(), (QStringList{"Notes", "People", "Empty"}));
    ASSERT_TRUE(book.SelectSheet(QStringLiteral("People")));
    EXPECT_EQ(book.LastRow(), 6);
    // Text is compared only for Text cells and the number only for Number cells; Empty and Other
    // rows check the kind alone.
    struct Expect {
        int row, col;
        CellKind kind;
        const char *text;
        double number;
    } cells[] = {
        {1, 1, CellKind::Text, "NAME-A (2 X)", 0},
        {1, 3, CellKind::Text, "MRCA-C", 0},
        {2, 2, CellKind::Text, "##John Roe", 0},
        {2, 3, CellKind::Text, "fmr", 0},
        {2, 6, CellKind::Number, "", 3},
        {2, 9, CellKind::Number, "", 42.25},
        {3, 1, CellKind::Empty, "", 0},
        {4, 2, CellKind::Number, "", 17},
        {4, 4, CellKind::Other, "", 0},
        {6, 1, CellKind::Empty, "", 0},
        {6, 3, CellKind::Text, "F", 0},
    };
    for (const Expect &e : cells) {
        SCOPED_TRACE(testing::Message() << "row " << e.row << ", column " << e.col);
        const CellValue v = book.Cell(e.row, e.col);
        EXPECT_EQ(v.Kind, e.kind);
        if (e.kind == CellKind::Text) {
            EXPECT_EQ(v.Text, QString::fromUtf8(e.text));
        } else if (e.kind == CellKind::Number) {
            EXPECT_DOUBLE_EQ(v.Number, e.number);
        }
    }
    // Index 1 is the first tab, Notes.
    ASSERT_TRUE(book.SelectSheet(1));
    EXPECT_EQ(book.Cell(1, 1).Text, "first tab");
    // Lower case still finds the tab named Empty, and its LastRow of 0 means it has no rows.
    ASSERT_TRUE(book.SelectSheet(QStringLiteral("empty")));
    EXPECT_EQ(book.LastRow(), 0);
    EXPECT_FALSE(book.SelectSheet(QStringLiteral("Chr 1-23")));
    EXPECT_FALSE(book.ErrorString().isEmpty());
}

TEST_F(ForeignWorkbooks, ReadsPrefixedInlineRichAndFormulaText)
{
    WorkbookReader book;
    ASSERT_TRUE(book.Open(path("foreign.xlsx"))) << book.ErrorString().toStdString();
    EXPECT_EQ(book.SheetNames(), (QStringList{"People", "Other"}));  // tab order, not part order
    // Index 2 follows the tab order that SheetNames shows, so it selects Other.
    ASSERT_TRUE(book.SelectSheet(2));
    EXPECT_EQ(book.Cell(1, 1).Text, "other");
    ASSERT_TRUE(book.SelectSheet(QStringLiteral("People"))) << book.ErrorString().toStdString();
    EXPECT_EQ(book.Cell(1, 1).Text, "NAME-A (1 X)");
    EXPECT_EQ(book.Cell(1, 2).Text, "NAME-C");  // rich inline runs, no cell references
    EXPECT_EQ(book.Cell(1, 3).Text, "MRCA-C");  // a formula's text result
    EXPECT_EQ(book.Cell(1, 5).Text, "   ");
    EXPECT_EQ(book.Cell(2, 1).Text, "Mary Major");  // shared rich text without its phonetic hint
    EXPECT_EQ(book.Cell(2, 2).Text, "line\rbreak & more");
    EXPECT_EQ(book.Cell(2, 3).Kind, CellKind::Number);
    EXPECT_EQ(book.Cell(2, 3).Number, 1500);
    EXPECT_EQ(book.Cell(2, 4).Kind, CellKind::Other);  // a truth value
    EXPECT_EQ(book.Cell(2, 5).Kind, CellKind::Other);  // an error value
    EXPECT_EQ(book.Cell(4, 2).Text, "  spaced  ");     // rows out of order in the file
    EXPECT_EQ(book.Cell(5, 3).Kind, CellKind::Empty);  // a styled empty cell
    EXPECT_EQ(book.LastRow(), 4);
}

TEST_F(ForeignWorkbooks, DamagedWorkbooksGiveAnError)
{
    // When opens is false, Open must fail; otherwise the damage must surface when People is
    // selected. Either way the error must contain mentions, and the reader keeps LastRow 0 and an
    // empty A1.
    struct Case {
        const char *file;
        bool opens;  // the damage shows only when the sheet is read
        const char *mentions;
    } cases[] = {
        {"notzip.xlsx", false, "not a workbook"},
        {"truncated.xlsx", false, "damaged"},
        {"noworkbook.xlsx", false, "xl/workbook.xml"},
        {"nosheet.xlsx", true, "sheet2.xml"},
        {"badxml.xlsx", true, "damaged"},
        {"badstrings.xlsx", true, "shared strings"},
        {"badindex.xlsx", true, "shared string"},
        {"millions.xlsx", true, "1,048,576"},
        {"doctype.xlsx", true, "damaged"},
        {"absent.xlsx", false, "absent.xlsx"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        WorkbookReader book;
        const bool opened = book.Open(path(c.file));
        EXPECT_EQ(opened, c.opens) << book.ErrorString().toStdString();
        if (opened) {
            EXPECT_FALSE(book.SelectSheet(QStringLiteral("People")));
        }
        EXPECT_TRUE(book.ErrorString().contains(QString::fromLatin1(c.mentions))) << book.ErrorString().toStdString();
        EXPECT_EQ(book.LastRow(), 0);
        EXPECT_EQ(book.Cell(1, 1).Kind, CellKind::Empty);
    }
}

TEST_F(ForeignWorkbooks, APartInflatingPast256MegabytesIsRefused)
{
    // In both modes the script writes huge.xlsx afresh. Open still succeeds, and only reading the
    // sheet is refused with an error. The file is removed after each mode.
    for (const char *mode : {"honest", "lie"}) {
        SCOPED_TRACE(mode);
        const QString file = path("huge.xlsx");
        const CheckRun made = RunWorkbookCheck({QStringLiteral("huge"), file, QString::fromLatin1(mode)});
        ASSERT_TRUE(made.passed) << made.output.toStdString();
        WorkbookReader book;
        ASSERT_TRUE(book.Open(file)) << book.ErrorString().toStdString();
        EXPECT_FALSE(book.SelectSheet(1));
        EXPECT_FALSE(book.ErrorString().isEmpty());
        QFile::remove(file);
    }
}

TEST_F(ForeignWorkbooks, TopRowsOfASheetWithSharedStrings)
{
    WorkbookReader book;
    ASSERT_TRUE(book.Open(path("openpyxl.xlsx"))) << book.ErrorString().toStdString();
    // SelectSheetTop reads rows 1 to n only and matches the name without regard to case. With n of
    // 1, row 2 is empty and LastRow is 1, though the sheet has 6 rows.
    ASSERT_TRUE(book.SelectSheetTop(QStringLiteral("people"), 1)) << book.ErrorString().toStdString();
    EXPECT_EQ(book.Cell(1, 1).Text, "NAME-A (2 X)");
    EXPECT_EQ(book.Cell(2, 2).Kind, CellKind::Empty);
    EXPECT_EQ(book.LastRow(), 1);
    ASSERT_TRUE(book.SelectSheetTop(QStringLiteral("People"), 2));
    EXPECT_EQ(book.Cell(2, 3).Text, "fmr");
    EXPECT_FALSE(book.SelectSheetTop(QStringLiteral("Nope"), 1));
}

// Rows 1 to N of a sheet far larger than the first bytes inflated, written by our own writer.
TEST(WorkbookReaderTop, ReadsOnlyTheRowsAsked)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("people.xlsx"));
    {
        // The writer lives in its own block, so it is gone before the reader opens the saved file.
        WorkbookWriter writer;
        writer.RenameSheet(QStringLiteral("People"));
        writer.WriteText(1, 1, QStringLiteral("NAME-A (1 X)"));
        // Rows 2 to 20,000 each hold text in A and B and a whole number in F, so every row can be
        // checked by its number.
        for (int row = 2; row <= 20000; ++row) {
            writer.WriteText(row, 1, QStringLiteral("Person A"));
            writer.WriteText(row, 2, QStringLiteral("Match number %1").arg(row));
            writer.WriteInteger(row, 6, row);
        }
        ASSERT_TRUE(writer.Save(file)) << writer.ErrorString().toStdString();
    }
    WorkbookReader book;
    ASSERT_TRUE(book.Open(file));
    ASSERT_TRUE(book.SelectSheetTop(QStringLiteral("People"), 1)) << book.ErrorString().toStdString();
    EXPECT_EQ(book.Cell(1, 1).Text, "NAME-A (1 X)");
    EXPECT_EQ(book.LastRow(), 1);
    // Rows that reach past the first bytes inflated: more is read until they are whole.
    ASSERT_TRUE(book.SelectSheetTop(QStringLiteral("People"), 5000)) << book.ErrorString().toStdString();
    EXPECT_EQ(book.LastRow(), 5000);
    EXPECT_EQ(book.Cell(5000, 2).Text, "Match number 5000");
    EXPECT_EQ(book.Cell(5000, 6).Number, 5000);
    // Row 5001 exists in the file but was not read, so it comes back empty.
    EXPECT_EQ(book.Cell(5001, 2).Kind, CellKind::Empty);
    // A full selection afterwards is not bound by the earlier top read and finds all 20,000 rows.
    ASSERT_TRUE(book.SelectSheet(QStringLiteral("People")));
    EXPECT_EQ(book.LastRow(), 20000);
}
