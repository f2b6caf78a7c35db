// Workbooks made to hurt the reader: a few hundred kilobytes that inflate into parts of millions of
// tags, and workbooks of very many sheets. Each gives a clear error (or its right answer) quickly,
// without building a tree of gigabytes.

#include "platform/cell_rewriter.h"
#include "platform/workbook_reader.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <utility>
#include <vector>
#include <zip.h>

namespace {

using Parts = std::vector<std::pair<const char *, QByteArray>>;

// The six default parts form a one-sheet workbook: the sheet People is reached through rId1 in the
// workbook relationships, and its only cell, A1, is a shared-string cell with index 0, so the
// untouched workbook reads as the single string of Strings.
const QByteArray ContentTypes =
    R"(<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/></Types>)";
const QByteArray RootRels =
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)";
const QByteArray Workbook =
    R"(<workbook xmlns:r="r"><sheets><sheet name="People" sheetId="1" r:id="rId1"/></sheets></workbook>)";
const QByteArray WorkbookRels =
    R"(<Relationships><Relationship Id="rId1" Type="x/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type="x/sharedStrings" Target="sharedStrings.xml"/></Relationships>)";
const QByteArray Sheet = R"(<worksheet><sheetData><row r="1"><c r="A1" t="s"><v>0</v></c></row></sheetData></worksheet>)";
const QByteArray Strings = R"(<sst><si><t>Male (1 X)</t></si></sst>)";

// Concatenates unit times, and the reserve keeps hundreds of thousands of appends from
// reallocating. The size is an int product: the 15-byte cell unit times 600,000 gives 9,000,000
// bytes.
QByteArray Repeat(const QByteArray &unit, int times)
{
    QByteArray out;
    out.reserve(unit.size() * times);
    for (int i = 0; i < times; ++i)
        out += unit;
    return out;
}

// A People workbook whose parts are the defaults above, some replaced; deflated as usual.
QString WriteWorkbook(const QTemporaryDir &dir, const char *name, const Parts &replaced)
{
    // Parts are written in this order. A replacement overwrites the default of the same name, a
    // name not among the six is dropped without notice, and of two replacements for one part the
    // later wins.
    Parts parts = {{"[Content_Types].xml", ContentTypes}, {"_rels/.rels", RootRels}, {"xl/workbook.xml", Workbook}, {"xl/_rels/workbook.xml.rels", WorkbookRels}, {"xl/worksheets/sheet1.xml", Sheet}, {"xl/sharedStrings.xml", Strings}};
    for (const auto &[part, bytes] : replaced)
        for (auto &p : parts)
            if (QByteArray(p.first) == part)
                p.second = bytes;
    // Every call writes the same file name in the shared folder, and ZIP_TRUNCATE makes a later
    // case replace the earlier archive instead of adding to it.
    const QString path = dir.filePath(QString::fromLatin1(name));
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    EXPECT_NE(zip, nullptr);
    // On failure the path is still returned, so the caller goes on and the reader reports a file
    // it cannot open, besides the failed expectation.
    if (!zip)
        return path;
    for (const auto &[part, bytes] : parts) {
        // With freep 0, libzip leaves ownership of the bytes with parts.
        zip_source_t *source = zip_source_buffer(zip, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        EXPECT_GE(zip_file_add(zip, part, source, ZIP_FL_OVERWRITE), 0);
    }
    EXPECT_EQ(zip_close(zip), 0);  // the buffers above live until here
    return path;
}

}  // namespace

TEST(HostileWorkbooks, TagFloodsAreRefusedBeforeTheyBecomeATree)
{
    QTemporaryDir dir;
    const QByteArray sheetHead = "<worksheet><sheetData>";
    const QByteArray sheetTail = "</sheetData></worksheet>";
    // opens says whether Open itself succeeds: floods in a sheet or in the shared strings surface
    // only when the sheet is selected, while floods in the workbook part or its relationships stop
    // Open. mentions is a piece the error must contain.
    struct Case {
        const char *name;
        Parts parts;
        bool opens;
        const char *mentions;
    } cases[] = {
        {"one row of 600,000 cells",
         {{"xl/worksheets/sheet1.xml", sheetHead + "<row r=\"2\">" + Repeat("<c><v>1</v></c>", 600000) + "</row>" + sheetTail}},
         true,
         "a row holds more elements"},
        {"one cell of 600,000 rich runs",
         {{"xl/worksheets/sheet1.xml", sheetHead + "<row><c t=\"inlineStr\"><is>" + Repeat("<r><t>a</t></r>", 600000) +
                                           "</is></c></row>" + sheetTail}},
         true,
         "a row holds more elements"},
        {"one shared string of 600,000 rich runs",
         {{"xl/sharedStrings.xml", "<sst><si>" + Repeat("<r><t>a</t></r>", 600000) + "</si></sst>"}},
         true,
         "shared strings"},
        {"a sheet list of 1,100,000 entries",
         {{"xl/workbook.xml", "<workbook><sheets>" + Repeat("<sheet/>", 1100000) + "</sheets></workbook>"}},
         false,
         "xl/workbook.xml of the workbook holds more elements"},
        {"a relationship of 1,100,000 attributes",
         {{"xl/_rels/workbook.xml.rels", "<Relationships><Relationship " + [] {
               // Builds 1,100,000 distinct attribute names a0, a1 and so on, each with an empty
               // value; repeating one name would make the XML ill-formed instead of merely huge.
               QByteArray a;
               for (int i = 0; i < 1100000; ++i)
                   a += "a" + QByteArray::number(i) + "=\"\" ";
               return a;
           }() + "/></Relationships>"}},
         false,
         "workbook.xml.rels of the workbook holds more elements"},
        {"rows without numbers past the last row", {{"xl/worksheets/sheet1.xml", sheetHead + "<row r=\"1048576\"><c><v>1</v></c></row><row><c><v>1</v></c></row>" + sheetTail}}, true, "claims row 1048577"},
    };
    // One file name serves every case, with a fresh reader each time. When Open succeeds,
    // selecting People must fail, and after any failure LastRow stays 0, so nothing of a refused
    // sheet is kept. In the last case the unnumbered row follows row 1048576 and so claims row
    // 1048577, one past the sheet's last row.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = WriteWorkbook(dir, "People.xlsx", c.parts);
        WorkbookReader book;
        const bool opened = book.Open(path);
        EXPECT_EQ(opened, c.opens) << book.ErrorString().toStdString();
        if (opened) {
            EXPECT_FALSE(book.SelectSheet(QStringLiteral("People")));
        }
        // Checked even when Open succeeded, so in those cases the message must come from
        // SelectSheet.
        EXPECT_TRUE(book.ErrorString().contains(QString::fromLatin1(c.mentions))) << book.ErrorString().toStdString();
        EXPECT_EQ(book.LastRow(), 0);
    }
}

TEST(HostileWorkbooks, ManySheetsAreMatchedToTheirPartsInLinearTime)
{
    // Every sheet names its own relationship; the last one holds the People data.
    constexpr int Sheets = 50000;
    // Sheet i is named S followed by i, except the last, People, and points to rId i. Only rId
    // 50000 targets sheet1.xml; every other one targets a sheet9.xml the archive lacks.
    QByteArray workbook = "<workbook xmlns:r=\"r\"><sheets>";
    QByteArray rels = "<Relationships>";
    for (int i = 1; i <= Sheets; ++i) {
        const QByteArray n = QByteArray::number(i);
        workbook += "<sheet name=\"" + (i == Sheets ? QByteArray("People") : "S" + n) + "\" r:id=\"rId" + n + "\"/>";
        rels += "<Relationship Id=\"rId" + n + "\" Type=\"x/worksheet\" Target=\"worksheets/sheet" +
                (i == Sheets ? QByteArray("1") : "9") + ".xml\"/>";
    }
    workbook += "</sheets></workbook>";
    // The shared-strings relationship has its own Id, rIdS, apart from the numbered sheet Ids, so
    // A1 of People still resolves to Strings.
    rels += "<Relationship Id=\"rIdS\" Type=\"x/sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>";

    QTemporaryDir dir;
    const QString path = WriteWorkbook(dir, "People.xlsx", {{"xl/workbook.xml", workbook}, {"xl/_rels/workbook.xml.rels", rels}});
    // The timer spans Open, selection and reading, the whole of the work that grows with the sheet
    // count.
    QElapsedTimer timer;
    timer.start();
    WorkbookReader book;
    ASSERT_TRUE(book.Open(path)) << book.ErrorString().toStdString();
    ASSERT_TRUE(book.SelectSheet(QStringLiteral("People"))) << book.ErrorString().toStdString();
    EXPECT_EQ(book.Cell(1, 1).Text, "Male (1 X)");
    EXPECT_EQ(book.SheetNames().size(), Sheets);
    EXPECT_FALSE(book.SelectSheet(1));  // its part does not exist
    // A walk of the relationships per sheet took minutes here; the lookup takes milliseconds.
    EXPECT_LT(timer.elapsed(), 20000);
}

// The sex cell is rewritten in place and read back by the reader: both must take the same <row>
// for row 1, or the rewrite adds a second row 1 that the reader never sees and still reports success.
TEST(HostileWorkbooks, ReaderAndCellRewriterAgreeOnRowNumbers)
{
    QTemporaryDir dir;
    // Row 1 opens with the given start tag and holds two inline-string cells without references,
    // so their columns come from their order. Row 2 is numbered explicitly and holds a number in
    // A2.
    auto sheetWithRow = [](const QByteArray &rowStart) {
        return "<worksheet><sheetData>" + rowStart + "<c t=\"inlineStr\"><is><t>NAME-A (2 X)</t></is></c>"
                                                     "<c t=\"inlineStr\"><is><t>keep</t></is></c></row><row r=\"2\"><c r=\"A2\"><v>7</v></c></row>"
                                                     "</sheetData></worksheet>";
    };
    // Start tags both sides must take as row 1: decimal, exponent, space-led and zero-led forms, a
    // character reference, no r at all, and an r under a prefix, which is not the r attribute and
    // so leaves the row unnumbered.
    const char *readable[] = {"<row r=\"1\">", "<row r=\"1.0\">", "<row r=\"1e0\">", "<row r=\" 1\">",
                              "<row r=\"01\">", "<row r=\"&#49;\">", "<row>", "<row x:r=\"5\">"};
    for (const char *rowStart : readable) {
        SCOPED_TRACE(rowStart);
        const QString path = WriteWorkbook(dir, "People.xlsx", {{"xl/worksheets/sheet1.xml", sheetWithRow(rowStart)}});
        QString error;
        ASSERT_TRUE(ReplaceCellText(path, QStringLiteral("People"), 1, 1, QStringLiteral("NAME-A (1 X)"), &error))
            << error.toStdString();
        WorkbookReader book;
        ASSERT_TRUE(book.Open(path) && book.SelectSheet(QStringLiteral("People"))) << book.ErrorString().toStdString();
        // The new A1, the untouched B1 and A2, and a LastRow still of 2 show that the rewrite
        // changed the existing row 1 instead of adding another.
        EXPECT_EQ(book.Cell(1, 1).Text, "NAME-A (1 X)");
        EXPECT_EQ(book.Cell(1, 2).Text, "keep");
        EXPECT_EQ(book.Cell(2, 1).Number, 7);
        EXPECT_EQ(book.LastRow(), 2);
    }
    // A row number that is no number: the reader calls the sheet damaged and the rewriter leaves it.
    for (const char *rowStart : {"<row r=\"x1\">", "<row r=\"0\">", "<row r=\"-1\">", "<row r=\"\">"}) {
        SCOPED_TRACE(rowStart);
        const QString path = WriteWorkbook(dir, "People.xlsx", {{"xl/worksheets/sheet1.xml", sheetWithRow(rowStart)}});
        // The archive's bytes are taken before anything touches it, so the end of the loop can
        // prove that the refused rewrite changed nothing.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray before = f.readAll();
        f.close();
        WorkbookReader book;
        ASSERT_TRUE(book.Open(path));
        EXPECT_FALSE(book.SelectSheet(QStringLiteral("People")));
        EXPECT_TRUE(book.ErrorString().contains(QStringLiteral("claims row"))) << book.ErrorString().toStdString();
        QString error;
        EXPECT_FALSE(ReplaceCellText(path, QStringLiteral("People"), 1, 1, QStringLiteral("NAME-A (1 X)"), &error));
        EXPECT_TRUE(error.contains(QStringLiteral("damaged"))) << error.toStdString();
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), before);
    }
}
