/*
 * Tests ReplaceCellText, which rewrites the text of one cell, found by sheet name, row and column,
 * in an existing xlsx file. The workbooks come from openpyxl through the check script, from
 * WorkbookWriter, and from WriteSharedStringWorkbook, which builds a shared-string package from
 * raw parts. Results are read back with WorkbookReader or compared part by part with a copy.
 * Shared string counts are checked through the start tag that SharedStringsTag pulls from the
 * package. Failures must return false with an error and leave the file's bytes unchanged.
 */
#include "platform/cell_rewriter.h"
#include "platform/workbook_reader.h"
#include "platform/workbook_writer.h"
#include "platform/internal/xlsx_package.h"
#include "platform/internal/zip_writer.h"
#include "workbook_test_support.h"
#include "support/test_files.h"

#include <QFile>

namespace {

// A People workbook as a spreadsheet program saves it: every text a shared string, the uses of
// the strings counted in the part's count. a1 is the first row's first cell, sstTag the start tag
// of the shared strings.
void WriteSharedStringWorkbook(const QString &path, const QByteArray &a1, const QByteArray &sstTag)
{
    const QByteArray main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    const QByteArray pkg = "http://schemas.openxmlformats.org/package/2006/relationships";
    // Strings 0 to 3 are the four si items. B1 and B2 use 1, C1 uses 2 and A2 uses 3, so with a
    // shared-string A1 the file holds five uses of four strings.
    const QByteArray parts[][2] = {
        {"[Content_Types].xml",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
         "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"rels\" "
         "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" "
         "ContentType=\"application/xml\"/><Override PartName=\"/xl/workbook.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/><Override "
         "PartName=\"/xl/worksheets/sheet1.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/><Override "
         "PartName=\"/xl/sharedStrings.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/></Types>"},
        {"_rels/.rels", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"" + pkg +
                            "\"><Relationship Id=\"rId1\" Type=\"" + rel +
                            "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/workbook.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook xmlns=\"" + main + "\" xmlns:r=\"" +
                                rel + "\"><sheets><sheet name=\"People\" sheetId=\"1\" r:id=\"rId2\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"" + pkg + "\"><Relationship Id=\"rId2\" Type=\"" +
             rel + "/worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId3\" Type=\"" + rel +
             "/sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>"},
        {"xl/worksheets/sheet1.xml",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"" + main + "\"><sheetData><row r=\"1\">" + a1 +
             "<c r=\"B1\" t=\"s\"><v>1</v></c><c r=\"C1\" t=\"s\"><v>2</v></c></row><row r=\"2\"><c r=\"A2\" "
             "t=\"s\"><v>3</v></c><c r=\"B2\" t=\"s\"><v>1</v></c></row></sheetData></worksheet>"},
        {"xl/sharedStrings.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + sstTag +
                                     "<si><t>NAME-A (2 X)</t></si><si><t>NAME-C</t></si><si><t>MRCA-C</t></si><si><t>Jane "
                                     "Doe</t></si></sst>"},
    };
    ZipWriter zip(6);
    ASSERT_TRUE(zip.Open(QFile::encodeName(path)));
    for (const auto &part : parts) {
        zip.BeginEntry(part[0]);
        zip.Put(std::string_view(part[1].constData(), size_t(part[1].size())));
        zip.EndEntry();
    }
    ASSERT_TRUE(zip.Finish()) << zip.ErrorString().toStdString();
}

// The start tag of the shared strings part as the file holds it.
QByteArray SharedStringsTag(const QString &path, const QString &part = QStringLiteral("xl/sharedStrings.xml"))
{
    xlsx::Archive archive;
    QByteArray xml;
    QString error;
    if (!archive.Open(path, false, &error) || !archive.Read(part, xml, &error)) {
        ADD_FAILURE() << error.toStdString();
        return QByteArray();
    }
    // Starts at the '<' before the first "sst ", so a prefixed tag such as "<x:sst " is returned
    // whole, up to and including its '>'.
    const qsizetype begin = xml.lastIndexOf('<', xml.indexOf("sst "));
    return xml.mid(begin, xml.indexOf('>', begin) + 1 - begin);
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
    // The sheet is named in lower case here while the file names it "People", and the call must
    // still find it.
    ASSERT_TRUE(ReplaceCellText(path, QStringLiteral("people"), 1, 1, QStringLiteral("NAME-A (1 X)"), &error))
        << error.toStdString();
    CheckRun run = RunWorkbookCheck({QStringLiteral("people-a1"), path, QStringLiteral("NAME-A (1 X)")});
    EXPECT_TRUE(run.passed) << run.output.toStdString();
    // The other sheet's part must come through unchanged.
    run = RunWorkbookCheck({QStringLiteral("same-parts"), original, path, QStringLiteral("xl/worksheets/sheet2.xml")});
    EXPECT_TRUE(run.passed) << run.output.toStdString();

    // Text that XML cannot carry as it is, and cells and rows that did not exist.
    const QString odd = QStringLiteral("  <a & b> \x01 _x0041_ ");
    ASSERT_TRUE(ReplaceCellText(path, QStringLiteral("People"), 1, 1, odd, &error)) << error.toStdString();
    // A new cell in an existing row, a new row between rows, a row past the last and a cell on a
    // sheet that had none.
    ASSERT_TRUE(ReplaceCellText(path, QStringLiteral("People"), 2, 5, QStringLiteral("new in row"), &error));
    ASSERT_TRUE(ReplaceCellText(path, QStringLiteral("People"), 3, 2, QStringLiteral("new row"), &error));
    ASSERT_TRUE(ReplaceCellText(path, QStringLiteral("People"), 9, 1, QStringLiteral("last"), &error));
    ASSERT_TRUE(ReplaceCellText(path, QStringLiteral("Empty"), 2, 2, QStringLiteral("was empty"), &error));
    WorkbookReader book;
    ASSERT_TRUE(book.Open(path) && book.SelectSheet(QStringLiteral("People"))) << book.ErrorString().toStdString();
    EXPECT_EQ(book.Cell(1, 1).Text, odd);
    EXPECT_EQ(book.Cell(2, 5).Text, "new in row");
    // Cells already in rows 2 and 4 keep their values beside the new ones.
    EXPECT_EQ(book.Cell(2, 3).Text, "fmr");
    EXPECT_EQ(book.Cell(2, 6).Number, 3);
    EXPECT_EQ(book.Cell(3, 2).Text, "new row");
    EXPECT_EQ(book.Cell(4, 2).Number, 17);
    // Row 9 is now the last row.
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
    // A1 carries a fill format, and the second row must survive the rewrite.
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
    // A1 held a shared string: one use fewer.
    EXPECT_EQ(SharedStringsTag(path, QStringLiteral("xl/strings.xml")),
              "<x:sst xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"2\" uniqueCount=\"3\">");
    const CheckRun run = RunWorkbookCheck({QStringLiteral("same-parts"), original, path,
                                           QStringLiteral("xl/worksheets/sheet2.xml"), QStringLiteral("xl/strings.xml")});
    EXPECT_TRUE(run.passed) << run.output.toStdString();
}

// A1 no longer uses a shared string once it holds its text itself: the count of uses goes down by
// one where A1 held one, and stays where it did not; the strings and their number stay.
TEST(CellRewriter, KeepsTheCountOfSharedStringUsesRight)
{
    // With a shared-string A1, count falls by one, from 5 to 4. A tag written with single quotes
    // comes back with double quotes and its attributes in the same order. A tag without count gets
    // none. An inline, numeric or missing A1 leaves the tag as it was.
    const QByteArray ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
    struct Case {
        const char *what;
        QByteArray a1, sstBefore, sstAfter;
    } cases[] = {
        {"shared string", "<c r=\"A1\" t=\"s\"><v>0</v></c>", "<sst " + ns + " count=\"5\" uniqueCount=\"4\">",
         "<sst " + ns + " count=\"4\" uniqueCount=\"4\">"},
        {"shared string, count in single quotes", "<c r=\"A1\" s=\"0\" t=\"s\"><v>0</v></c>",
         "<sst " + ns + " uniqueCount='4' count='5'>", "<sst " + ns + " uniqueCount=\"4\" count=\"4\">"},
        {"shared string, no count", "<c r=\"A1\" t=\"s\"><v>0</v></c>", "<sst " + ns + " uniqueCount=\"4\">",
         "<sst " + ns + " uniqueCount=\"4\">"},
        {"inline string", "<c r=\"A1\" t=\"inlineStr\"><is><t>NAME-A</t></is></c>",
         "<sst " + ns + " count=\"4\" uniqueCount=\"4\">", "<sst " + ns + " count=\"4\" uniqueCount=\"4\">"},
        {"number", "<c r=\"A1\"><v>7</v></c>", "<sst " + ns + " count=\"4\" uniqueCount=\"4\">",
         "<sst " + ns + " count=\"4\" uniqueCount=\"4\">"},
        {"no cell", "", "<sst " + ns + " count=\"4\" uniqueCount=\"4\">", "<sst " + ns + " count=\"4\" uniqueCount=\"4\">"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("people.xlsx"));
        WriteSharedStringWorkbook(path, c.a1, c.sstBefore);
        QString error;
        ASSERT_TRUE(ReplaceCellText(path, QStringLiteral("People"), 1, 1, QStringLiteral("NAME-A (1 X)"), &error))
            << error.toStdString();
        EXPECT_EQ(SharedStringsTag(path), c.sstAfter);
        // Rewriting it again changes nothing more: A1 now holds its own text.
        ASSERT_TRUE(ReplaceCellText(path, QStringLiteral("People"), 1, 1, QStringLiteral("NAME-A (2 X)"), &error))
            << error.toStdString();
        EXPECT_EQ(SharedStringsTag(path), c.sstAfter);

        // The cells around A1 still read their shared strings.
        WorkbookReader book;
        ASSERT_TRUE(book.Open(path) && book.SelectSheet(QStringLiteral("People"))) << book.ErrorString().toStdString();
        EXPECT_EQ(book.Cell(1, 1).Text, "NAME-A (2 X)");
        EXPECT_EQ(book.Cell(1, 2).Text, "NAME-C");
        EXPECT_EQ(book.Cell(1, 3).Text, "MRCA-C");
        EXPECT_EQ(book.Cell(2, 1).Text, "Jane Doe");
        EXPECT_EQ(book.Cell(2, 2).Text, "NAME-C");
    }
}

// The cases name a missing sheet, a row past the last one of 1,048,576, a cell holding a formula,
// and files that are bad XML, not a zip, or cut short.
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
        const QByteArray before = FileBytes(path);
        QString error;
        EXPECT_FALSE(ReplaceCellText(path, QString::fromLatin1(c.sheet), c.row, c.col, QStringLiteral("x"), &error));
        EXPECT_FALSE(error.isEmpty());
        // Byte for byte the same as before the call.
        EXPECT_EQ(FileBytes(path), before);
    }
    // The folder must hold exactly eleven files, hidden ones included, so no failed call may leave
    // an extra file beside the workbook.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 11);
}
