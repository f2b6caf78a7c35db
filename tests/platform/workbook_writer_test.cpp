#include "platform/workbook_reader.h"
#include "platform/workbook_writer.h"
#include "platform/internal/xlsx_package.h"
#include "platform/internal/xlsx_package_writer.h"
#include "platform/internal/zip_writer.h"
#include "support/small_file_system.h"
#include "workbook_test_support.h"
#include "support/test_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <random>

namespace {

// A one-cell workbook already on disk, and its bytes.
QByteArray saveOneCell(const QString &path, const QString &text)
{
    WorkbookWriter old;
    old.WriteText(1, 1, text);
    EXPECT_TRUE(old.Save(path)) << old.ErrorString().toStdString();
    return FileBytes(path);
}

CellFormat fill(const CellFormat &base, RgbColor color)
{
    return base.WithSolidFill(color);
}

ConditionalRule fillRule(const QString &formula, RgbColor color)
{
    ConditionalRule r;
    r.Formula = formula;
    r.Format.Pattern = FillPattern::Solid;
    r.Format.FillColor = color;
    return r;
}

ConditionalRule borderRule(const QString &formula, BorderStyle CellFormat::*side, BorderStyle style)
{
    ConditionalRule r;
    r.Formula = formula;
    r.Format.*side = style;
    return r;
}

// Sheet-like XML of `count` distinct row elements, which deflate does not shrink to nothing.
QByteArray RowElements(int count)
{
    QByteArray xml;
    for (int i = 0; i < count; ++i)
        xml += "<row r=\"" + QByteArray::number(i) + "\"/>";
    return xml;
}

// One entry as our reader (libzip) reads it; a test failure when it cannot.
QByteArray ZipEntry(const QString &path, const char *entry)
{
    xlsx::Archive archive;
    QString error;
    QByteArray data;
    if (!archive.Open(path, false, &error) || !archive.Read(QString::fromLatin1(entry), data, &error)) {
        ADD_FAILURE() << entry << ": " << error.toStdString();
    }
    return data;
}

// Python's zip reader checks every entry's CRC; the size of one entry as it reads it, or -1.
qsizetype PythonZipEntrySize(const QString &path, const char *entry)
{
    QProcess python;
    python.setProcessChannelMode(QProcess::MergedChannels);
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); "
                                 "assert z.testzip() is None; print(len(z.read(sys.argv[2])))"),
                  path, QString::fromLatin1(entry)});
    if (!python.waitForFinished(60000))
        return -1;
    bool ok = false;
    const qsizetype size = python.readAll().trimmed().toLongLong(&ok);
    return ok ? size : -1;
}

}  // namespace

TEST(WorkbookWriter, FormatsAreSharedAndShownFormatFallsBack)
{
    WorkbookWriter book;
    EXPECT_EQ(book.FormatCount(), 1);
    const CellFormat centred = book.Format(WorkbookWriter::DefaultFormatIndex).WithAlign(HorizontalAlign::Center);
    const int a = book.AddFormat(centred);
    EXPECT_EQ(book.AddFormat(centred), a);
    const int green = book.AddFormat(fill(book.ShownFormat(1, 1), 0xAAFFBF));
    EXPECT_NE(green, a);
    for (int row = 2; row < 1000; ++row)
        book.WriteText(row, 6, QStringLiteral("x"), book.AddFormat(fill(book.ShownFormat(1, 1), 0xAAFFBF)));
    EXPECT_EQ(book.FormatCount(), 3);

    ASSERT_TRUE(book.SetColFormat(5, 5, a));
    EXPECT_EQ(book.ShownFormatIndex(7, 5), a);         // column default
    EXPECT_EQ(book.ShownFormatIndex(7, 4), 0);         // workbook default
    book.WriteText(7, 5, QStringLiteral("C"), green);  // own format
    EXPECT_EQ(book.ShownFormatIndex(7, 5), green);
    book.WriteText(7, 5, QStringLiteral("D"));  // a later plain write keeps it
    EXPECT_EQ(book.ShownFormatIndex(7, 5), green);
    // Restyling a written cell keeps its value.
    CellFormat thick = book.ShownFormat(7, 5);
    thick.Right = BorderStyle::Thick;
    book.ApplyFormat(7, 5, book.AddFormat(thick));
    EXPECT_EQ(book.ShownFormat(7, 5).Right, BorderStyle::Thick);
    EXPECT_EQ(book.ShownFormat(7, 5).FillColor, 0xAAFFBFu);
}

TEST(WorkbookWriter, SheetNamesFollowTheSpreadsheetRules)
{
    WorkbookWriter book;
    EXPECT_EQ(book.AddSheet(), 2);
    EXPECT_EQ(book.ActiveSheet(), 1);
    EXPECT_TRUE(book.RenameSheet(QStringLiteral("Chr 1-23")));
    ASSERT_TRUE(book.SelectSheet(2));
    for (const QString &bad : {QString(), QStringLiteral("chr 1-23"), QStringLiteral("a/b"), QStringLiteral("x[1]"),
                               QString(32, u'p'), QStringLiteral("'q")})
        EXPECT_FALSE(book.RenameSheet(bad)) << bad.toStdString();
    EXPECT_TRUE(book.RenameSheet(QStringLiteral("People")));
    EXPECT_TRUE(book.SelectSheet(QStringLiteral("chr 1-23")));
    EXPECT_EQ(book.ActiveSheet(), 1);
    EXPECT_FALSE(book.SelectSheet(3));
    EXPECT_FALSE(book.SelectSheet(QStringLiteral("Nope")));
}

TEST(WorkbookWriter, RoundTripThroughOurReader)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("round.xlsx"));
    WorkbookWriter book;
    book.RenameSheet(QStringLiteral("Chr X"));
    struct Value {
        int row, col;
        CellKind kind;
        QString text;
        double number;
    } values[] = {
        {1, 1, CellKind::Text, QStringLiteral("NAME-A"), 0},
        {1, 18, CellKind::Number, QString(), 0},
        {2, 2, CellKind::Text, QStringLiteral("Zoë \"Ann\" <Smith> & Søn ✓ 😀"), 0},
        {2, 6, CellKind::Number, QString(), 249999999},
        {2, 8, CellKind::Number, QString(), 12.345678901234},
        {2, 9, CellKind::Number, QString(), -0.5},
        {3, 3, CellKind::Text, QStringLiteral("=1+1"), 0},  // text, never a formula
        {3, 4, CellKind::Text, QStringLiteral("tab\tcr\rlf\nbell\x07 _x0041_ end "), 0},
        {3, 267, CellKind::Text, QStringLiteral("FM"), 0},
        {4, 1, CellKind::Text, QString(40000, u'n'), 0},
    };
    for (const Value &v : values) {
        if (v.kind == CellKind::Text)
            ASSERT_TRUE(book.WriteText(v.row, v.col, v.text)) << v.row << "," << v.col;
        else
            ASSERT_TRUE(book.WriteReal(v.row, v.col, v.number)) << v.row << "," << v.col;
    }
    book.WriteText(2, 1, QStringLiteral("gone"));
    book.WriteText(2, 1, QString());                                                        // empty text leaves no value
    book.ApplyFormat(CellRange{6, 1, 6, 3}, book.AddFormat(fill(CellFormat(), 0xD4D4D4)));  // formats only
    book.AddSheet();
    book.SelectSheet(2);
    book.RenameSheet(QStringLiteral("People"));
    book.WriteInteger(1, 1, 7);
    ASSERT_TRUE(book.Save(path)) << book.ErrorString().toStdString();

    WorkbookReader reader;
    ASSERT_TRUE(reader.Open(path)) << reader.ErrorString().toStdString();
    EXPECT_EQ(reader.SheetNames(), (QStringList{QStringLiteral("Chr X"), QStringLiteral("People")}));
    ASSERT_TRUE(reader.SelectSheet(QStringLiteral("chr x")));
    EXPECT_EQ(reader.LastRow(), 4);  // row 6 holds formats only
    for (const Value &v : values) {
        const CellValue got = reader.Cell(v.row, v.col);
        EXPECT_EQ(got.Kind, v.kind) << v.row << "," << v.col;
        if (v.kind == CellKind::Text)
            EXPECT_EQ(got.Text, v.text.left(32767)) << v.row << "," << v.col;
        else
            EXPECT_DOUBLE_EQ(got.Number, v.number);
    }
    EXPECT_EQ(reader.Cell(2, 1).Kind, CellKind::Empty);
    EXPECT_EQ(reader.Cell(6, 2).Kind, CellKind::Empty);
    EXPECT_EQ(reader.Cell(99, 99).Kind, CellKind::Empty);
    ASSERT_TRUE(reader.SelectSheet(2));
    EXPECT_EQ(reader.Cell(1, 1).Number, 7);
    EXPECT_EQ(reader.LastRow(), 1);
}

// Cells written into earlier rows, left of cells already there, move their rows within the
// writer's store and later make it pack its rows again: every cell must keep its value and format.
TEST(WorkbookWriter, CellsWrittenOutOfOrderKeepTheirPlaces)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("order.xlsx"));
    WorkbookWriter book;
    const int grey = book.AddFormat(fill(CellFormat(), 0xD4D4D4));
    constexpr int Rows = 30000;
    const int passes[] = {3, 1, 2, 5, 4};  // each pass adds one column to every row, bottom row first
    for (int col : passes)
        for (int r = Rows; r >= 1; --r) {
            const QString text = QStringLiteral("%1:%2").arg(r).arg(col);
            ASSERT_TRUE(col % 2 ? book.WriteText(r, col, text) : book.WriteInteger(r, col, r * 10 + col));
        }
    for (int r = 1; r <= Rows; r += 7)
        ASSERT_TRUE(book.ApplyFormat(r, 4, grey));
    EXPECT_EQ(book.ShownFormatIndex(8, 4), grey);
    EXPECT_EQ(book.ShownFormatIndex(9, 4), WorkbookWriter::DefaultFormatIndex);
    ASSERT_TRUE(book.Save(path)) << book.ErrorString().toStdString();

    WorkbookReader reader;
    ASSERT_TRUE(reader.Open(path)) << reader.ErrorString().toStdString();
    ASSERT_TRUE(reader.SelectSheet(1));
    ASSERT_EQ(reader.LastRow(), Rows);
    for (int r = 1; r <= Rows; r += 97) {
        for (int col : passes) {
            const CellValue got = reader.Cell(r, col);
            if (col % 2)
                EXPECT_EQ(got.Text, QStringLiteral("%1:%2").arg(r).arg(col)) << r << "," << col;
            else
                EXPECT_EQ(got.Number, r * 10 + col) << r << "," << col;
        }
        EXPECT_EQ(reader.Cell(r, 6).Kind, CellKind::Empty);
    }
}

// Rows written out while the sheet is built, and a sheet written out before the next one is,
// save part for part as they would have.
TEST(WorkbookWriter, SealedRowsSaveAsTheyWouldHave)
{
    QTemporaryDir dir;
    constexpr int Rows = 30000;
    // sealEvery: rows written out every that many rows (0: none); whole: the whole sheet at its end.
    auto build = [](WorkbookWriter &book, int sealEvery, bool whole) {
        ASSERT_TRUE(book.RenameSheet(QStringLiteral("Chr 1-23")));
        const int centred = book.AddFormat(CellFormat().WithAlign(HorizontalAlign::Center));
        const int grey = book.AddFormat(fill(CellFormat(), 0xD4D4D4));
        book.SetColFormat(5, 5, centred);
        for (int r = 1; r <= Rows; ++r) {
            book.WriteText(r, 1, QStringLiteral("name %1").arg(r % 37));
            book.WriteInteger(r, 5, r);
            book.WriteReal(r, 8, r / 7.0, r % 3 ? WorkbookWriter::NoOwnFormat : grey);
            if (sealEvery && r % sealEvery == 0 && r <= 2 * Rows / 3) {
                ASSERT_TRUE(book.SealRows(r - 1));
            }
        }
        book.WriteText(Rows, 1, QString());  // a cell that keeps only its column's format
        // Cells put left of others in rows not yet written out move those rows in the store.
        for (int col : {3, 2})
            for (int r = Rows; r > 2 * Rows / 3; --r)
                book.WriteText(r, col, QStringLiteral("late %1").arg(r % 11));
        if (whole) {
            ASSERT_TRUE(book.SealSheet());
            EXPECT_EQ(book.ShownFormatIndex(4, 5), centred);
        }
        book.SetColWidth(2, 3, 7862);
        book.FreezePanes(QStringLiteral("O2"));
        book.AddConditionalFormat({CellRange{2, 1, Rows, 8}}, {fillRule(QStringLiteral("=$E1>9"), 0xFFAAAA)});
        book.SelectSheet(book.AddSheet());
        book.RenameSheet(QStringLiteral("People"));
        for (int r = 1; r <= 500; ++r)
            book.WriteText(r, 2, QStringLiteral("name %1").arg(r % 41));
        book.AddConditionalFormat({CellRange{2, 2, 500, 2}}, {fillRule(QStringLiteral("=$B1<>\"\""), 0xAAFFAA)});
        book.SelectSheet(1);
    };
    WorkbookWriter plain;
    build(plain, 0, false);
    const QString plainPath = dir.filePath(QStringLiteral("plain.xlsx"));
    ASSERT_TRUE(plain.Save(plainPath)) << plain.ErrorString().toStdString();
    xlsx::Archive a;
    QString error;
    ASSERT_TRUE(a.Open(plainPath, false, &error)) << error.toStdString();
    const struct {
        int sealEvery;
        bool whole;
    } cases[] = {{0, true}, {1000, false}, {777, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "every " << c.sealEvery << (c.whole ? ", whole" : ""));
        WorkbookWriter sealed;
        build(sealed, c.sealEvery, c.whole);
        const QString sealedPath = dir.filePath(QStringLiteral("sealed.xlsx"));
        ASSERT_TRUE(sealed.Save(sealedPath)) << sealed.ErrorString().toStdString();
        xlsx::Archive b;
        ASSERT_TRUE(b.Open(sealedPath, false, &error)) << error.toStdString();
        for (const char *part : {"[Content_Types].xml", "docProps/app.xml", "xl/workbook.xml", "xl/styles.xml",
                                 "xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml", "xl/sharedStrings.xml"}) {
            QByteArray x, y;
            ASSERT_TRUE(a.Read(QString::fromLatin1(part), x, &error) && b.Read(QString::fromLatin1(part), y, &error)) << part;
            EXPECT_EQ(x, y) << part;
        }
    }

    // Rows written out are final: a write to them is refused, and so is saving the workbook.
    WorkbookWriter late;
    late.WriteText(1, 1, QStringLiteral("first"));
    late.WriteText(2, 1, QStringLiteral("second"));
    ASSERT_TRUE(late.SealRows(1));
    EXPECT_TRUE(late.WriteText(2, 2, QStringLiteral("still open")));
    EXPECT_FALSE(late.SetColFormat(1, 1, WorkbookWriter::DefaultFormatIndex));
    EXPECT_FALSE(late.ApplyFormat(CellRange{1, 1, 2, 1}, WorkbookWriter::DefaultFormatIndex));
    EXPECT_FALSE(late.WriteText(1, 2, QStringLiteral("late")));
    EXPECT_FALSE(late.Save(dir.filePath(QStringLiteral("late.xlsx"))));
    EXPECT_EQ(late.ErrorString(), QStringLiteral("Row 1 of the sheet \"Sheet1\" was already written out."));
    EXPECT_FALSE(late.RowLimitExceeded());
}

TEST(WorkbookWriter, AutoFitMeasuresTheWidestValue)
{
    WorkbookWriter book;
    book.WriteText(1, 1, QStringLiteral("NAME-A"));
    book.WriteText(2, 1, QStringLiteral("Wilhelmina Montgomery-Smythe"));
    book.WriteText(3, 1, QStringLiteral("a much much much longer text outside the rows"));
    book.WriteText(1, 2, QStringLiteral("iiii"));
    book.WriteText(1, 3, QStringLiteral("MMMM"));
    book.WriteReal(1, 4, 123456789);
    ASSERT_TRUE(book.AutoFitColumns(1, 5, 1, 2, 1.12, 512));
    const int nameWidth = book.ColWidth(1);
    EXPECT_GT(nameWidth, 512 + 28 * 256);  // wider than its 28 characters of average width
    EXPECT_LT(nameWidth, 512 + 28 * 256 * 1.12 * 1.2);
    EXPECT_LT(book.ColWidth(2), book.ColWidth(3));              // proportional, not a count of characters
    EXPECT_EQ(book.ColWidth(4), 512 + qRound(9 * 256 * 1.12));  // nine digits of one character each
    EXPECT_EQ(book.ColWidth(5), 512);                           // nothing to measure: the margin alone
    // A bigger font is wider.
    WorkbookWriter big;
    CellFormat large;
    large.FontSize = 22;
    big.WriteText(1, 1, QStringLiteral("MMMM"), big.AddFormat(large));
    big.AutoFitColumns(1, 1, 1, 1, 1.0, 0);
    EXPECT_EQ(big.ColWidth(1), 2 * qRound(book.ColWidth(3) / 1.12 - 512 / 1.12));
}

TEST(WorkbookWriter, TooManyRowsAreRefusedAndNothingIsWritten)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.xlsx"));
    const QByteArray before = saveOneCell(path, QStringLiteral("old"));
    WorkbookWriter book;
    EXPECT_TRUE(book.WriteText(1048576, 1, QStringLiteral("last row")));
    EXPECT_FALSE(book.WriteText(1048577, 1, QStringLiteral("one too many")));
    EXPECT_FALSE(book.WriteText(1, 16385, QStringLiteral("one column too many")));
    EXPECT_TRUE(book.RowLimitExceeded());
    EXPECT_FALSE(book.Save(path));
    EXPECT_EQ(book.ErrorString(), QStringLiteral("The sheet \"Sheet1\" would need 1,048,577 rows, but a sheet holds at "
                                                 "most 1,048,576 rows."));
    // Rows written on past the limit: the refusal counts all the rows the sheet would need.
    EXPECT_FALSE(book.WriteInteger(1100001, 2, 7));
    EXPECT_FALSE(book.WriteText(1099999, 1, QStringLiteral("not the last row")));
    EXPECT_EQ(book.ErrorString(), QStringLiteral("The sheet \"Sheet1\" would need 1,099,999 rows, but a sheet holds at "
                                                 "most 1,048,576 rows."));
    EXPECT_FALSE(book.Save(path));
    EXPECT_EQ(book.ErrorString(), QStringLiteral("The sheet \"Sheet1\" would need 1,100,001 rows, but a sheet holds at "
                                                 "most 1,048,576 rows."));
    EXPECT_EQ(WorkbookWriter::RowLimitMessage(QStringLiteral("Chr 1-23"), 1100001),
              QStringLiteral("The sheet \"Chr 1-23\" would need 1,100,001 rows, but a sheet holds at most 1,048,576 rows."));
    EXPECT_EQ(FileBytes(path), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);

    // A column beyond the sheet is refused too, but it is no row limit.
    WorkbookWriter wide;
    EXPECT_FALSE(wide.WriteText(1, 16385, QStringLiteral("x")));
    EXPECT_FALSE(wide.RowLimitExceeded());
}

TEST(WorkbookWriter, FailedReplacementKeepsTheOldFile)
{
    QTemporaryDir dir;
    WorkbookWriter book;
    book.WriteText(1, 1, QStringLiteral("new"));

    // The target is a folder: the new file is written, the rename fails, nothing is left behind.
    const QString folder = dir.filePath(QStringLiteral("taken.xlsx"));
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/inside")));
    EXPECT_FALSE(book.Save(folder));
    EXPECT_FALSE(book.ErrorString().isEmpty());
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/inside")).isDir());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 0);

    EXPECT_FALSE(book.Save(dir.filePath(QStringLiteral("missing/folder.xlsx"))));

    // Replacing works, and the old file is replaced whole.
    const QString path = dir.filePath(QStringLiteral("people.xlsx"));
    QFile::copy(QStringLiteral(QVR_SOURCE_DIR "/CMakeLists.txt"), path);
    ASSERT_TRUE(book.Save(path)) << book.ErrorString().toStdString();
    WorkbookReader reader;
    ASSERT_TRUE(reader.Open(path) && reader.SelectSheet(1));
    EXPECT_EQ(reader.Cell(1, 1).Text, "new");
}

TEST(WorkbookWriter, NoWritePermissionKeepsTheOldFile)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind root";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("people.xlsx"));
    const QByteArray before = saveOneCell(path, QStringLiteral("old"));
    QFile::setPermissions(path, QFile::ReadOwner);
    WorkbookWriter book;
    book.WriteText(1, 1, QStringLiteral("newer"));
    EXPECT_FALSE(book.Save(path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
    EXPECT_FALSE(book.Save(path));
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(FileBytes(path), before);
}

// The last check runs once the new workbook is whole, before the old one is touched: what it
// refuses leaves the old file and nothing beside it; what it lets pass replaces the file.
TEST(WorkbookWriter, ALastCheckDecidesJustBeforeTheReplacement)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("people.xlsx"));
    const QByteArray before = saveOneCell(path, QStringLiteral("old"));
    for (const bool refuse : {true, false}) {
        SCOPED_TRACE(refuse ? "refused" : "let pass");
        WorkbookWriter book;
        book.WriteText(1, 1, QStringLiteral("newer"));
        int checks = 0;
        const bool saved = book.Save(path, [&] {
            ++checks;
            EXPECT_EQ(FileBytes(path), before);
            return refuse ? QStringLiteral("it changed meanwhile") : QString();
        });
        EXPECT_EQ(checks, 1);
        EXPECT_EQ(saved, !refuse);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"people.xlsx"});
        if (refuse) {
            EXPECT_TRUE(book.ErrorString().contains("it changed meanwhile")) << book.ErrorString().toStdString();
            EXPECT_EQ(FileBytes(path), before);
        } else {
            WorkbookReader read;
            ASSERT_TRUE(read.Open(path) && read.SelectSheet(1));
            EXPECT_EQ(read.Cell(1, 1).Text, "newer");
        }
    }
}

// The shapes the result workbook and the People sheet use, checked by openpyxl.
TEST(WorkbookWriter, OpenpyxlAgreesOnAResultWorkbook)
{
    REQUIRE_OPENPYXL();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("result.xlsx"));
    WorkbookWriter book;
    const CellFormat base = book.ShownFormat(1, 1);
    const int centred = book.AddFormat(base.WithAlign(HorizontalAlign::Center));
    CellFormat header = base.WithAlign(HorizontalAlign::Center);
    header.FontSize = 10;
    const int mapHeader = book.AddFormat(header);
    book.RenameSheet(QStringLiteral("Chr 1-23"));
    book.SetColFormat(5, 5, centred);
    book.SetColFormat(18, 267, centred);
    book.SetZoom(70);
    book.WriteText(1, 1, QStringLiteral("NAME-A"));
    book.WriteText(1, 5, QStringLiteral("CHR"));
    for (int bin = 0; bin < 250; ++bin)
        book.WriteInteger(1, 18 + bin, bin, mapHeader);
    book.SetColWidth(2, 3, 7862);
    book.SetColWidth(5, 5, 1353);
    book.SetColWidth(18, 267, 1010);
    const int dark = book.AddFormat(fill(base.WithSolidFill(0), 0xAAFFBF));
    const int light = book.AddFormat(fill(base.WithSolidFill(0), 0xEAFFEF));
    for (int row = 2; row <= 3; ++row) {
        book.WriteText(row, 1, QStringLiteral("Jane Doe"));
        book.WriteText(row, 4, QStringLiteral("FM"));
        book.WriteInteger(row, 5, 7);
        book.WriteInteger(row, 6, 1000000 * row, row == 2 ? dark : light);
        book.WriteReal(row, 8, 12.5);
        book.WriteText(row, 13, QStringLiteral("07F.012.045"));
        book.WriteText(row, 30, QStringLiteral("fm"));
    }
    book.FreezePanes(QStringLiteral("O2"));
    book.AddConditionalFormat({CellRange{2, 4, 3, 4}},
                              {fillRule(QStringLiteral("=mid($D1,1,2)=\"FM\""), 0xEAFFEF),
                               fillRule(QStringLiteral("=mid($D1,1,1)=\"F\""), 0xEAFFFD)});
    book.AddConditionalFormat({CellRange{2, 1, 3, 17}},
                              {borderRule(QStringLiteral("=$M1<>$M2"), &CellFormat::Bottom, BorderStyle::Thick)});
    book.AddConditionalFormat({CellRange{2, 1, 3, 17}},
                              {borderRule(QStringLiteral("=or($C1<>$C2,$F1<>$F2)"), &CellFormat::Bottom, BorderStyle::Thin)});
    book.AddConditionalFormat(
        {CellRange{2, 18, 3, 267}},
        {borderRule(QStringLiteral("=value(mid($M1,5,3))=(column(A1)-18)"), &CellFormat::Left, BorderStyle::Thick),
         fillRule(QStringLiteral("=exact(A1, \"fm\")"), 0xEAFFEF)});
    // People sheet: appended, renamed, a thick right border added after the cells were written.
    book.AddSheet();
    book.SelectSheet(2);
    book.RenameSheet(QStringLiteral("People"));
    book.SetZoom(70);
    book.WriteText(1, 1, QStringLiteral("NAME-A (2 X)"));
    book.WriteText(1, 34, QStringLiteral("ACX"));
    book.WriteText(2, 34, QStringLiteral("FM"));
    for (int row = 1; row <= 3; ++row) {
        CellFormat f = book.ShownFormat(row, 34);
        f.Right = BorderStyle::Thick;
        book.ApplyFormat(row, 34, book.AddFormat(f));
    }
    book.AutoFitColumns(1, 1, 1, 3, 1.1, 512);
    book.FreezePanes(QStringLiteral("D2"));
    book.SelectSheet(1);
    ASSERT_TRUE(book.Save(path)) << book.ErrorString().toStdString();

    const QJsonObject result{
        {"cells", QJsonObject{{"A1", "NAME-A"}, {"R1", 0}, {"JG1", 249}, {"F2", 2000000}, {"H3", 12.5}, {"AD2", "fm"}, {"E3", 7}, {"B2", QJsonValue()}}},
        {"max_row", 3},
        {"zoom", 70},
        {"freeze", "O2"},
        {"widths", QJsonObject{{"B", 7862 / 256.0}, {"C", 7862 / 256.0}, {"E", 1353 / 256.0}, {"R", 1010 / 256.0}, {"JG", 1010 / 256.0}}},
        {"fills", QJsonObject{{"F2", "FFAAFFBF"}, {"F3", "FFEAFFEF"}, {"A2", QJsonValue()}}},
        {"align", QJsonObject{{"E2", "center"}, {"E1", "center"}, {"AD2", "center"}, {"R1", "center"}, {"A2", QJsonValue()}}},
        {"font_size", QJsonObject{{"R1", 10}, {"A1", 11}}},
        {"conditional",
         QJsonArray{
             QJsonObject{{"range", "D2:D3"}, {"formula", "mid($D2,1,2)=\"FM\""}, {"fill", "FFEAFFEF"}},
             QJsonObject{{"range", "D2:D3"}, {"formula", "mid($D2,1,1)=\"F\""}, {"fill", "FFEAFFFD"}},
             QJsonObject{{"range", "A2:Q3"}, {"formula", "$M2<>$M3"}, {"bottom", "thick"}},
             QJsonObject{{"range", "A2:Q3"}, {"formula", "or($C2<>$C3,$F2<>$F3)"}, {"bottom", "thin"}},
             QJsonObject{{"range", "R2:JG3"}, {"formula", "value(mid($M2,5,3))=(column(R2)-18)"}, {"left", "thick"}},
             QJsonObject{{"range", "R2:JG3"}, {"formula", "exact(R2, \"fm\")"}, {"fill", "FFEAFFEF"}},
         }},
    };
    const QJsonObject people{
        {"cells", QJsonObject{{"A1", "NAME-A (2 X)"}, {"AH2", "FM"}, {"AH3", QJsonValue()}}},
        {"zoom", 70},
        {"freeze", "D2"},
        {"borders", QJsonObject{{"AH1", QJsonObject{{"right", "thick"}}}, {"AH3", QJsonObject{{"right", "thick"}}}, {"AG1", QJsonObject{}}}},
        {"conditional", QJsonArray{}},
    };
    const QJsonObject expect{
        {"sheets", QJsonArray{"Chr 1-23", "People"}},
        {"active", "Chr 1-23"},
        {"sheet", QJsonObject{{"Chr 1-23", result}, {"People", people}}},
    };
    const CheckRun run = CheckWithOpenpyxl(path, expect, dir);
    EXPECT_TRUE(run.passed) << run.output.toStdString();
}

TEST(WorkbookWriter, OpenpyxlAgreesOnAPeopleWorkbookWithItsSheetActive)
{
    REQUIRE_OPENPYXL();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("people.xlsx"));
    WorkbookWriter book;
    book.RenameSheet(QStringLiteral("Chr 1-23"));
    book.AddSheet();
    book.SelectSheet(QStringLiteral("Sheet2"));
    book.RenameSheet(QStringLiteral("People"));
    const int header = book.AddFormat(book.ShownFormat(1, 1).WithSolidFill(0xFFFFAA));
    book.WriteText(1, 1, QStringLiteral("NAME-A"), header);
    book.WriteText(2, 3, QStringLiteral("Zoë"));
    book.ApplyFormat(CellRange{2, 7, 4, 7}, book.AddFormat(book.ShownFormat(1, 22).WithAlign(HorizontalAlign::Right)));
    book.WriteInteger(3, 7, 5);
    book.AddConditionalFormat({CellRange{2, 2, 4, 3}, CellRange{6, 2, 6, 3}},
                              {fillRule(QStringLiteral("=and(mid($C1,1,2)=\"FF\",$F1>0)"), 0xAAD5FF)});
    ASSERT_TRUE(book.Save(path)) << book.ErrorString().toStdString();
    const QJsonObject expect{
        {"sheets", QJsonArray{"Chr 1-23", "People"}},
        {"active", "People"},
        {"sheet",
         QJsonObject{{"People",
                      QJsonObject{{"cells", QJsonObject{{"A1", "NAME-A"}, {"C2", "Zoë"}, {"G3", 5}}},
                                  {"fills", QJsonObject{{"A1", "FFFFFFAA"}}},
                                  {"align", QJsonObject{{"G2", "right"}, {"G3", "right"}, {"G4", "right"}}},
                                  {"conditional", QJsonArray{QJsonObject{{"range", "B2:C4 B6:C6"},
                                                                         {"formula", "and(mid($C2,1,2)=\"FF\",$F2>0)"},
                                                                         {"fill", "FFAAD5FF"}}}}}}}},
    };
    const CheckRun run = CheckWithOpenpyxl(path, expect, dir);
    EXPECT_TRUE(run.passed) << run.output.toStdString();
}

// Numbers are written as the shortest text that reads back as the same double, except where that
// needs 17 digits: there the value is the one 16 digits give, as workbooks always held it.
TEST(WorkbookWriter, NumbersReadBackAsSixteenDigitsStoreThem)
{
    struct Case {
        double value;
        const char *text;
    } cases[] = {
        {249999999, "249999999"},
        {-0.5, "-0.5"},
        {12.345678901234, "12.345678901234"},
        {0.1 + 0.2, "0.3"},
        {28.3 - 1e-14, "28.29999999999999"},
        {1e20, "1e+20"},
        {1.5e-7, "1.5e-07"},
        {123456789012345678.0, "1.234567890123457e+17"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(xlsx::NumberText(c.value), QByteArray(c.text)) << c.text;

    std::mt19937_64 rng(5);
    for (int i = 0; i < 200000; ++i) {
        double v;
        const uint64_t bits = rng();
        std::memcpy(&v, &bits, sizeof v);
        if (!std::isfinite(v))
            continue;
        if (i % 2)  // sums of tenths, as cM totals are
            v = double(rng() % 100000) / 10.0 + double(rng() % 1000) / 10.0;
        char printed[40];
        std::snprintf(printed, sizeof printed, "%.16G", v);
        const QByteArray ours = xlsx::NumberText(v);
        ASSERT_EQ(std::strtod(ours.constData(), nullptr), std::strtod(printed, nullptr)) << printed << " " << ours.constData();
        ASSERT_LE(ours.size(), qsizetype(std::strlen(printed))) << printed << " " << ours.constData();
    }
}

// Entries that may reach 4 GiB carry zip64 sizes; the archive stays readable by libzip (our
// reader) and by Python's zipfile, which checks each entry's CRC.
TEST(ZipWriter, Zip64EntriesAreReadBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("parts.zip"));
    const QByteArray big = RowElements(200000);
    {
        ZipWriter zip(1);
        ASSERT_TRUE(zip.Open(QFile::encodeName(path)));
        zip.BeginEntry("small.xml");
        zip.Put("<a/>");
        zip.EndEntry();
        zip.BeginEntry("big.xml", true);
        for (qsizetype at = 0; at < big.size(); at += 1000)
            zip.Put(std::string_view(big.constData() + at, size_t(std::min<qsizetype>(1000, big.size() - at))));
        zip.EndEntry();
        zip.BeginEntry("empty.xml", true);
        zip.EndEntry();
        ASSERT_TRUE(zip.Finish()) << zip.ErrorString().toStdString();
    }
    EXPECT_EQ(ZipEntry(path, "big.xml"), big);
    EXPECT_EQ(ZipEntry(path, "small.xml"), QByteArray("<a/>"));
    EXPECT_TRUE(ZipEntry(path, "empty.xml").isEmpty());

    EXPECT_EQ(PythonZipEntrySize(path, "big.xml"), big.size());
}

// A piece deflated ahead of time and placed between the parts put before and after it reads back
// as one entry, also for python's zip reader, which checks the CRC.
TEST(ZipWriter, APieceReadsBackInsideItsEntry)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("piece.zip"));
    const QByteArray middle = RowElements(50000);
    ZipWriter ahead(1);
    ASSERT_TRUE(ahead.BeginPiece());
    ahead.Put(std::string_view(middle.constData(), size_t(middle.size())));
    const ZipPiece piece = ahead.EndPiece();
    ASSERT_TRUE(ahead.Ok());
    EXPECT_EQ(piece.size, uint64_t(middle.size()));
    {
        ZipWriter zip(1);
        ASSERT_TRUE(zip.Open(QFile::encodeName(path)));
        zip.BeginEntry("sheet.xml");
        zip.Put("<head>");
        zip.PutPiece(piece);
        zip.Put("<head><tail>");  // repeats what came before the piece: no reference may reach it
        zip.EndEntry();
        ASSERT_TRUE(zip.Finish()) << zip.ErrorString().toStdString();
    }
    const QByteArray data = ZipEntry(path, "sheet.xml");
    EXPECT_EQ(data, "<head>" + middle + "<head><tail>");

    EXPECT_EQ(PythonZipEntrySize(path, "sheet.xml"), data.size());
}

TEST(ZipWriter, AFileThatCannotBeMadeGivesTheSystemsReason)
{
    ZipWriter zip(1);
    EXPECT_FALSE(zip.Open("/nonexistent-folder/x.zip"));
    EXPECT_EQ(zip.ErrorString(), QStringLiteral("No such file or directory"));
    EXPECT_FALSE(zip.Finish());
}

// Whole numbers are written in digits, as every other whole number of a sheet is, whether they
// come as whole numbers or as doubles; other numbers as before. openpyxl reads the first as int.
TEST(WorkbookWriter, WholeNumbersAreWrittenInDigits)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("numbers.xlsx"));
    struct Case {
        double real;       // written with WriteReal, unless
        qint64 integer;    // written with WriteInteger when real is NaN
        const char *text;  // in the sheet's XML
        const char *type;  // as openpyxl reads it; empty: not checked
    } cases[] = {
        {NAN, 0, "0", "int"},
        {NAN, -1, "-1", "int"},
        {NAN, 100000, "100000", "int"},
        {NAN, 200000, "200000", "int"},
        {NAN, -200000, "-200000", "int"},
        {NAN, 249000000, "249000000", "int"},
        {NAN, 2147483647, "2147483647", "int"},
        {NAN, -2147483648LL, "-2147483648", "int"},
        {NAN, 4000000000LL, "4000000000", "int"},
        {NAN, 1000000000000000LL, "1000000000000000", "int"},
        {NAN, 9007199254740992LL, "9007199254740992", "int"},
        {300000.0, 0, "300000", "int"},
        {1e15, 0, "1000000000000000", "int"},
        {-9007199254740992.0, 0, "-9007199254740992", "int"},
        // Not whole, or beyond the whole numbers a double holds: as before.
        {1e16, 0, "1e+16", "float"},
        {1e20, 0, "1e+20", "float"},
        {12.5, 0, "12.5", "float"},
        {0.1 + 0.2, 0, "0.3", "float"},
        {1.5e-7, 0, "1.5e-07", "float"},
        {-0.0, 0, "-0", ""},
    };
    WorkbookWriter book;
    QJsonObject cells, types;
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const Case &c = cases[i];
        const int row = i + 1;
        const double value = std::isnan(c.real) ? double(c.integer) : c.real;
        ASSERT_TRUE(std::isnan(c.real) ? book.WriteInteger(row, 1, c.integer) : book.WriteReal(row, 1, c.real));
        const QString ref = QStringLiteral("A%1").arg(row);
        cells[ref] = value;
        if (*c.type)
            types[ref] = QString::fromLatin1(c.type);
    }
    ASSERT_TRUE(book.Save(path)) << book.ErrorString().toStdString();

    const QByteArray xml = ZipEntry(path, "xl/worksheets/sheet1.xml");
    WorkbookReader reader;
    ASSERT_TRUE(reader.Open(path) && reader.SelectSheet(1)) << reader.ErrorString().toStdString();
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.text);
        const QByteArray cell = "<c r=\"A" + QByteArray::number(i + 1) + "\"><v>" + c.text + "</v></c>";
        EXPECT_TRUE(xml.contains(cell)) << cell.constData();
        const double value = std::isnan(c.real) ? double(c.integer) : c.real;
        EXPECT_EQ(reader.Cell(i + 1, 1).Kind, CellKind::Number);
        EXPECT_DOUBLE_EQ(reader.Cell(i + 1, 1).Number, value);
    }

    REQUIRE_OPENPYXL();
    const QJsonObject expect{
        {"sheets", QJsonArray{"Sheet1"}},
        {"sheet", QJsonObject{{"Sheet1", QJsonObject{{"cells", cells}, {"types", types}}}}},
    };
    const CheckRun run = CheckWithOpenpyxl(path, expect, dir);
    EXPECT_TRUE(run.passed) << run.output.toStdString();
}

// Every text of ours goes into XML the same way: markup as entities, what XML cannot carry as it
// is as the spreadsheet escape of its UTF-16 unit, a literal escape kept literal.
TEST(XmlText, OneEscaperForEveryText)
{
    struct Case {
        QString text;
        QByteArray text_, attribute;  // as element text, as an attribute value
    } cases[] = {
        {QStringLiteral("Chr 1-23"), "Chr 1-23", "Chr 1-23"},
        {QStringLiteral("a&b<c>d\"e'"), "a&amp;b&lt;c&gt;d\"e'", "a&amp;b&lt;c&gt;d&quot;e'"},
        {QStringLiteral("=$D1=\"\""), "=$D1=\"\"", "=$D1=&quot;&quot;"},
        {QStringLiteral("tab\tlf\ncr\r"), "tab\tlf\ncr_x000D_", "tab_x0009_lf_x000A_cr_x000D_"},
        {QString(QChar(0)) + QChar(1) + QChar(0x1F), "_x0000__x0001__x001F_", "_x0000__x0001__x001F_"},
        {QStringLiteral("_x0041_ _x00e9_"), "_x005F_x0041_ _x005F_x00e9_", "_x005F_x0041_ _x005F_x00e9_"},
        {QStringLiteral("_x004G_ _x0041 x0041_"), "_x004G_ _x0041 x0041_", "_x004G_ _x0041 x0041_"},
        // "_x0041" before a unit written as an escape would read back as "A" and more.
        {QStringLiteral("_x0041\x01 _x0041\t"), "_x005F_x0041_x0001_ _x0041\t", "_x005F_x0041_x0001_ _x005F_x0041_x0009_"},
        {QStringLiteral("_xAA04") + QChar(0xD83D), "_x005F_xAA04_xD83D_", "_x005F_xAA04_xD83D_"},
        {QStringLiteral("Zoë € 😀"), "Zo\xC3\xAB \xE2\x82\xAC \xF0\x9F\x98\x80", "Zo\xC3\xAB \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {QString(QChar(0xFFFE)) + QChar(0xFFFF), "_xFFFE__xFFFF_", "_xFFFE__xFFFF_"},
        {QString(QChar(0xD83D)) + u'a' + QChar(0xDE00), "_xD83D_a_xDE00_", "_xD83D_a_xDE00_"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text_.constData());
        QByteArray text, attribute;
        xlsx::AppendXml(text, c.text);
        xlsx::AppendXml(attribute, c.text, xlsx::XmlPlace::Attribute);
        EXPECT_EQ(text, c.text_);
        EXPECT_EQ(attribute, c.attribute);
    }
    EXPECT_EQ(xlsx::SpreadsheetEscaped(QStringLiteral("a&<b>\x01\r_x0041_")), QStringLiteral("a&<b>_x0001__x000D__x005F_x0041_"));

    // Whatever the text, the reader's decoding gives it back.
    std::mt19937 rng(7);
    const char16_t alphabet[] = {u'_', u'x', u'0', u'4', u'A', u'f', u'&', u'\r', u'\n', 1, 0xD83D, 0xDE00, 0xFFFF, u'é'};
    for (int i = 0; i < 20000; ++i) {
        QString s;
        for (int n = int(rng() % 24); n > 0; --n)
            s += QChar(alphabet[rng() % std::size(alphabet)]);
        ASSERT_EQ(xlsx::DecodeEscapes(xlsx::SpreadsheetEscaped(s)), s) << s.toStdString();
    }
}

// A cell holds 32,767 UTF-16 units of its text, however long the text grows once escaped: a text
// that fits is kept whole, a longer one is cut to that length, never inside a surrogate pair.
TEST(WorkbookWriter, CellTextIsMeasuredAsItIsNotAsWritten)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("texts.xlsx"));
    auto repeat = [](const QString &piece, qsizetype units) {
        QString s;
        while (s.size() < units)
            s += piece;
        return s.left(units);
    };
    QString controls;
    for (int i = 0; i < 5002; ++i)
        controls += QChar(1 + i % 8);
    const QString smile = QStringLiteral("😀");
    struct Case {
        const char *what;
        QString text;
        qsizetype kept;  // units read back
        bool openpyxl;   // JSON carries it to the check
    } cases[] = {
        {"a name of 5,002 control characters", controls, 5002, true},
        {"32,767 control characters", repeat(QStringLiteral("\x01\x1F\r"), 32767), 32767, true},
        {"exactly 32,767", QString(32767, u'n'), 32767, true},
        {"32,768", QString(32768, u'n'), 32767, true},
        {"a pair ending at 32,767", QString(32765, u'n') + smile, 32767, true},
        {"a pair across the limit", QString(32766, u'n') + smile, 32766, true},
        {"pairs up to the limit", repeat(smile, 32768), 32766, true},
        {"literal escapes", repeat(QStringLiteral("_x0041_"), 32767), 32767, true},
        {"markup", repeat(QStringLiteral("&<>\""), 32767), 32767, true},
        {"unpaired surrogates", QString(QChar(0xD800)) + u'a' + QChar(0xDC00) + QString(32764, u'z'), 32767, false},
    };
    WorkbookWriter book;
    QJsonObject texts;
    for (int i = 0; i < int(std::size(cases)); ++i) {
        ASSERT_TRUE(book.WriteText(i + 1, 1, cases[i].text)) << cases[i].what;
        if (cases[i].openpyxl)
            texts[QStringLiteral("A%1").arg(i + 1)] = cases[i].text.left(cases[i].kept);
    }
    ASSERT_TRUE(book.Save(path)) << book.ErrorString().toStdString();

    WorkbookReader reader;
    ASSERT_TRUE(reader.Open(path) && reader.SelectSheet(1)) << reader.ErrorString().toStdString();
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(reader.Cell(i + 1, 1).Text.size(), cases[i].kept);
        EXPECT_EQ(reader.Cell(i + 1, 1).Text, cases[i].text.left(cases[i].kept));
    }

    REQUIRE_OPENPYXL();
    const QJsonObject expect{
        {"sheets", QJsonArray{"Sheet1"}},
        {"sheet", QJsonObject{{"Sheet1", QJsonObject{{"texts", texts}}}}},
    };
    const CheckRun run = CheckWithOpenpyxl(path, expect, dir);
    EXPECT_TRUE(run.passed) << run.output.toStdString();
}

namespace {

// A sheet large enough that its rows written ahead fill the file they go to several times over.
void WriteLargeSealedSheet(WorkbookWriter &book, int rows)
{
    for (int r = 1; r <= rows; ++r) {
        book.WriteText(r, 1, QStringLiteral("match %1").arg(r * 7919 % 100003));
        book.WriteInteger(r, 2, qint64(r) * 1237);
        book.WriteReal(r, 3, r / 7.0);
        if (r % WorkbookWriter::RowsToSealAtOnce == 0) {
            ASSERT_TRUE(book.SealRows(r)) << book.ErrorString().toStdString();
        }
    }
}

void ExpectLargeSheet(const QString &path, int rows)
{
    WorkbookReader reader;
    ASSERT_TRUE(reader.Open(path) && reader.SelectSheet(1)) << reader.ErrorString().toStdString();
    ASSERT_EQ(reader.LastRow(), rows);
    for (int r = 1; r <= rows; ++r) {
        ASSERT_EQ(reader.Cell(r, 1).Text, QStringLiteral("match %1").arg(r * 7919 % 100003)) << r;
        ASSERT_EQ(reader.Cell(r, 2).Number, double(qint64(r) * 1237)) << r;
        ASSERT_DOUBLE_EQ(reader.Cell(r, 3).Number, r / 7.0) << r;
    }
}

// The temporary folder for the length of a test.
class TemporaryFolderSetting {
public:
    explicit TemporaryFolderSetting(const QString &folder) : old_(qgetenv("TMPDIR")), had_(qEnvironmentVariableIsSet("TMPDIR"))
    {
        qputenv("TMPDIR", QFile::encodeName(folder));
    }
    ~TemporaryFolderSetting()
    {
        if (had_)
            qputenv("TMPDIR", old_);
        else
            qunsetenv("TMPDIR");
    }

private:
    QByteArray old_;
    bool had_;
};

// The files this process holds open in folder, as /proc shows them.
QStringList OpenFilesIn(const QString &folder)
{
    QStringList found;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString &fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        const QString target = QFileInfo(fds.filePath(fd)).symLinkTarget();
        if (target.startsWith(folder + u'/'))
            found << target;
    }
    return found;
}

// Writes like write(2) until the budget is spent, then fails as a full disk does.
qint64 spaceLeft = 0;
ssize_t WriteUntilFull(int fd, const void *data, size_t size)
{
    if (spaceLeft <= 0) {
        errno = ENOSPC;
        return -1;
    }
    const ssize_t n = ::write(fd, data, std::min<size_t>(size, size_t(spaceLeft)));
    if (n > 0)
        spaceLeft -= n;
    return n;
}

// Claims to write and writes nothing: the file comes back short.
ssize_t WriteNothing(int, const void *, size_t size)
{
    return ssize_t(size);
}

struct PieceFileWriteSetting {
    explicit PieceFileWriteSetting(PieceFileWrite write) { SetPieceFileWriteForTests(write); }
    ~PieceFileWriteSetting() { SetPieceFileWriteForTests(nullptr); }
};

}  // namespace

// Rows written ahead go into a file of the temporary folder that has no name there, so that a
// killed run leaves nothing behind; the file is held open until the workbook is gone.
TEST(WorkbookWriter, RowsWrittenAheadLeaveNoNamedFile)
{
    QTemporaryDir dir;
    const QString temp = dir.filePath(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkpath(temp));
    const TemporaryFolderSetting setting(temp);
    const QString path = dir.filePath(QStringLiteral("large.xlsx"));
    constexpr int Rows = 60000;
    {
        WorkbookWriter book;
        WriteLargeSealedSheet(book, Rows);
        EXPECT_EQ(QDir(temp).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), QStringList());
        const QStringList open = OpenFilesIn(temp);
        ASSERT_EQ(open.size(), 1) << open.join(u' ').toStdString();  // the rows are in a file, not in memory
        EXPECT_TRUE(open.front().endsWith(QStringLiteral(" (deleted)"))) << open.front().toStdString();
        ASSERT_TRUE(book.Save(path)) << book.ErrorString().toStdString();
        EXPECT_EQ(QDir(temp).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), QStringList());
    }
    EXPECT_EQ(OpenFilesIn(temp), QStringList());
    ExpectLargeSheet(path, Rows);
}

// When the temporary folder is full, the rows written ahead that its file could not take are
// kept in memory and the workbook is saved whole: whether the file took nothing or a part.
TEST(WorkbookWriter, AFullTemporaryFolderKeepsTheRowsInMemory)
{
    QTemporaryDir dir;
    const TemporaryFolderSetting setting(dir.path());
    const PieceFileWriteSetting full(WriteUntilFull);
    constexpr int Rows = 40000;
    for (qint64 room : {qint64(0), qint64(1), qint64(300 * 1024)}) {
        SCOPED_TRACE(room);
        spaceLeft = room;
        const QString path = dir.filePath(QStringLiteral("rows %1.xlsx").arg(room));
        {
            WorkbookWriter book;
            WriteLargeSealedSheet(book, Rows);
            ASSERT_TRUE(book.SealSheet()) << book.ErrorString().toStdString();
            EXPECT_LE(spaceLeft, 0);  // the file was filled
            ASSERT_TRUE(book.Save(path)) << book.ErrorString().toStdString();
        }
        ExpectLargeSheet(path, Rows);
    }

    // Where the file cannot give back what it took, saving fails naming the temporary folder.
    const PieceFileWriteSetting lost(WriteNothing);
    WorkbookWriter book;
    WriteLargeSealedSheet(book, Rows);
    const QString path = dir.filePath(QStringLiteral("lost.xlsx"));
    EXPECT_FALSE(book.Save(path));
    EXPECT_TRUE(book.ErrorString().contains(QStringLiteral("temporary folder \"%1\"").arg(dir.path())))
        << book.ErrorString().toStdString();
    EXPECT_FALSE(QFile::exists(path));
}

// The same with a real full disk as the temporary folder, where a small file system can be mounted.
TEST(WorkbookWriter, AFullTemporaryDiskKeepsTheRowsInMemory)
{
    QTemporaryDir dir;
    const QString temp = dir.filePath(QStringLiteral("tmp"));
    SmallFileSystem disk(temp, 256 * 1024);
    if (!disk.Mounted())
        GTEST_SKIP() << "cannot mount a small file system here";
    const TemporaryFolderSetting setting(temp);
    constexpr int Rows = 40000;
    for (bool fillFirst : {false, true}) {
        SCOPED_TRACE(fillFirst ? "full from the start" : "full on the way");
        if (fillFirst)
            disk.Fill();
        const QString path = dir.filePath(QStringLiteral("rows.xlsx"));
        WorkbookWriter book;
        WriteLargeSealedSheet(book, Rows);
        ASSERT_TRUE(book.Save(path)) << book.ErrorString().toStdString();
        ExpectLargeSheet(path, Rows);
    }
}
