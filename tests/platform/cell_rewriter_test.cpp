#include "platform/cell_rewriter.h"
#include "platform/workbook_reader.h"
#include "platform/workbook_writer.h"
#include "workbook_test_support.h"

#include <QFile>

namespace {

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST(CellRewriter, ReplacesA1OfAnOpenpyxlWorkbookKeepingEverythingElse)
{
    REQUIRE_OPENPYXL();
    QTemporaryDir dir;
    const CheckRun made = RunWorkbookCheck({QStringLiteral("fixtures"), dir.path()});
    ASSERT_TRUE(made.passed) << made.output.toStdString();
    const QString path = dir.filePath(QStringLiteral("openpyxl.xlsx"));
    const QString original = dir.filePath(QStringLiteral("original.xlsx"));
    ASSERT_TRUE(QFile::copy(path, original));

    QString error;
    ASSERT_TRUE(ReplaceCellText(path, QStringLiteral("people"), 1, 1, QStringLiteral("NAME-A (1 X)"), &error))
        << error.toStdString();
    CheckRun run = RunWorkbookCheck({QStringLiteral("people-a1"), path, QStringLiteral("NAME-A (1 X)")});
    EXPECT_TRUE(run.passed) << run.output.toStdString();
    run = RunWorkbookCheck({QStringLiteral("same-parts"), original, path, QStringLiteral("xl/worksheets/sheet2.xml")});
    EXPECT_TRUE(run.passed) << run.output.toStdString();

    // Text that XML cannot carry as it is, and cells and rows that did not exist.
    const QString odd = QStringLiteral("  <a & b> \x01 _x0041_ ");
    ASSERT_TRUE(ReplaceCellText(path, QStringLiteral("People"), 1, 1, odd, &error)) << error.toStdString();
    ASSERT_TRUE(ReplaceCellText(path, QStringLiteral("People"), 2, 5, QStringLiteral("new in row"), &error));
    ASSERT_TRUE(ReplaceCellText(path, QStringLiteral("People"), 3, 2, QStringLiteral("new row"), &error));
    ASSERT_TRUE(ReplaceCellText(path, QStringLiteral("People"), 9, 1, QStringLiteral("last"), &error));
    ASSERT_TRUE(ReplaceCellText(path, QStringLiteral("Empty"), 2, 2, QStringLiteral("was empty"), &error));
    WorkbookReader book;
    ASSERT_TRUE(book.Open(path) && book.SelectSheet(QStringLiteral("People"))) << book.ErrorString().toStdString();
    EXPECT_EQ(book.Cell(1, 1).Text, odd);
    EXPECT_EQ(book.Cell(2, 5).Text, "new in row");
    EXPECT_EQ(book.Cell(2, 3).Text, "fmr");
    EXPECT_EQ(book.Cell(2, 6).Number, 3);
    EXPECT_EQ(book.Cell(3, 2).Text, "new row");
    EXPECT_EQ(book.Cell(4, 2).Number, 17);
    EXPECT_EQ(book.LastRow(), 9);
    ASSERT_TRUE(book.SelectSheet(QStringLiteral("Empty")));
    EXPECT_EQ(book.Cell(2, 2).Text, "was empty");
    // openpyxl leaves _xHHHH_ escapes undecoded, so it gets plain text to compare.
    const QString spaced = QStringLiteral("  <a & b>  ");
    ASSERT_TRUE(ReplaceCellText(path, QStringLiteral("People"), 1, 1, spaced, &error)) << error.toStdString();
    run = RunWorkbookCheck({QStringLiteral("people-a1"), path, spaced});
    EXPECT_TRUE(run.passed) << run.output.toStdString();
}

TEST(CellRewriter, ReplacesA1OfOurOwnWorkbook)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("people.xlsx"));
    WorkbookWriter writer;
    writer.RenameSheet(QStringLiteral("People"));
    writer.WriteText(1, 1, QStringLiteral("NAME-A (2 X)"), writer.AddFormat(CellFormat().WithSolidFill(0xFFFFAA)));
    writer.WriteText(2, 1, QStringLiteral("Jane"));
    ASSERT_TRUE(writer.Save(path));
    QString error;
    ASSERT_TRUE(ReplaceCellText(path, QStringLiteral("People"), 1, 1, QStringLiteral("NAME-A (1 X)"), &error))
        << error.toStdString();
    WorkbookReader book;
    ASSERT_TRUE(book.Open(path) && book.SelectSheet(1));
    EXPECT_EQ(book.Cell(1, 1).Text, "NAME-A (1 X)");
    EXPECT_EQ(book.Cell(2, 1).Text, "Jane");
}

TEST(CellRewriter, KeepsTheOtherCellsOfAForeignRow)
{
    REQUIRE_OPENPYXL();
    QTemporaryDir dir;
    ASSERT_TRUE(RunWorkbookCheck({QStringLiteral("fixtures"), dir.path()}).passed);
    const QString path = dir.filePath(QStringLiteral("foreign.xlsx"));
    const QString original = dir.filePath(QStringLiteral("original.xlsx"));
    ASSERT_TRUE(QFile::copy(path, original));
    QString error;
    ASSERT_TRUE(ReplaceCellText(path, QStringLiteral("People"), 1, 1, QStringLiteral("NAME-A (2 X)"), &error))
        << error.toStdString();
    WorkbookReader book;
    ASSERT_TRUE(book.Open(path) && book.SelectSheet(QStringLiteral("People"))) << book.ErrorString().toStdString();
    EXPECT_EQ(book.Cell(1, 1).Text, "NAME-A (2 X)");
    EXPECT_EQ(book.Cell(1, 2).Text, "NAME-C");  // cells without references keep their columns
    EXPECT_EQ(book.Cell(1, 3).Text, "MRCA-C");
    EXPECT_EQ(book.Cell(1, 5).Text, "   ");
    EXPECT_EQ(book.Cell(2, 1).Text, "Mary Major");
    const CheckRun run = RunWorkbookCheck(
        {QStringLiteral("same-parts"), original, path, QStringLiteral("xl/worksheets/sheet2.xml")});
    EXPECT_TRUE(run.passed) << run.output.toStdString();
}

TEST(CellRewriter, FailuresLeaveTheFileAsItWas)
{
    REQUIRE_OPENPYXL();
    QTemporaryDir dir;
    ASSERT_TRUE(RunWorkbookCheck({QStringLiteral("fixtures"), dir.path()}).passed);
    struct Case {
        const char *file, *sheet;
        int row, col;
    } cases[] = {
        {"openpyxl.xlsx", "Nope", 1, 1},
        {"openpyxl.xlsx", "People", 1048577, 1},
        {"foreign.xlsx", "People", 1, 3},  // holds a formula
        {"badxml.xlsx", "People", 1, 1},
        {"notzip.xlsx", "People", 1, 1},
        {"truncated.xlsx", "People", 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = dir.filePath(QString::fromLatin1(c.file));
        const QByteArray before = fileBytes(path);
        QString error;
        EXPECT_FALSE(ReplaceCellText(path, QString::fromLatin1(c.sheet), c.row, c.col, QStringLiteral("x"), &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(fileBytes(path), before);
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 11);
}
