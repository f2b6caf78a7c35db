/*
 * Builds an .xlsx workbook in memory and writes it out as a zip package. Each sheet keeps its
 * cells as 8-byte records: a pooled string id, a 32-bit whole number held inline, or an index into
 * one number list shared by all sheets. Formats are deduplicated into one table, and column
 * settings and conditional formats are kept per sheet. A refused write, an overflowing format
 * table or a failed sealing sets a pending error, and Save refuses while it is set. SealRows and
 * SealSheet deflate a sheet's first rows early through SheetXmlWriter and let their cells go; Save
 * splices that piece back in, writes the workbook parts, then every sheet, then the shared
 * strings, whose count needs the text cells the sheets wrote.
 */
#include "platform/workbook_writer.h"

#include "platform/cell_address.h"
#include "platform/text_writer.h"
#include "platform/internal/cell_store.h"
#include "platform/internal/xlsx_package.h"
#include "platform/internal/xlsx_package_writer.h"
#include "platform/internal/zip_writer.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryFile>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <unordered_map>
#include <vector>

// Formats that compare equal must hash equal, or formatIndex would store duplicates. The hash
// starts from FontSize and mixes in alignment, pattern, fill and the four borders, the borders
// packed two bits apart into one value.
size_t CellFormatHash::operator()(const CellFormat &f) const
{
    size_t h = std::hash<double>()(f.FontSize);
    auto mix = [&h](size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
    mix(size_t(f.Align));
    mix(size_t(f.Pattern));
    mix(f.FillColor);
    mix(size_t(f.Left) | size_t(f.Right) << 2 | size_t(f.Top) << 4 | size_t(f.Bottom) << 6);
    return h;
}

namespace {

// WriteText cuts longer texts to this many UTF-16 units.
constexpr int MaxTextLength = 32767;
// A cell whose format is NoFormat16 shows its column's format, or the default. Format indexes stay
// below this value because MaxFormats is smaller, so they fit the 16-bit field.
constexpr uint16_t NoFormat16 = 0xFFFF;
constexpr int MaxFormats = 64000;  // the spreadsheet's own limit on cell formats

// A whole number that fits 32 bits is kept in the cell itself (most numbers of a result sheet are
// positions and counts); any other number in the number list.
enum CellKind : uint16_t { KindBlank = 0,
                           // The kind takes the top two bits of colKind, so only four kinds fit.
                           KindText = 1,
                           KindNumber = 2,
                           KindInteger = 3 };


// 8 bytes: a string id or number index, the column (0-based, 14 bits) with the kind, the format.
struct Cell {
    // For KindText a string pool id, for KindInteger the bits of an int32_t, for KindNumber an
    // index into the number list; 0 for a blank.
    uint32_t value;
    uint16_t colKind;
    uint16_t format;
    int col() const { return colKind & 0x3FFF; }
    CellKind kind() const { return CellKind(colKind >> 14); }
    // The column bits are kept. Example: column C (2) set to KindText gives colKind 2 | 1 << 14 =
    // 16386.
    void setKind(CellKind k) { colKind = uint16_t((colKind & 0x3FFF) | (k << 14)); }
};
static_assert(sizeof(Cell) == 8);

using NumberList = xlsx::BlockStore<double>;

// A KindInteger value is read back as signed, so a stored 0xFFFFFFFD gives -3.
double CellNumber(const Cell &c, const NumberList &numbers)
{
    return c.kind() == KindInteger ? double(int32_t(c.value)) : numbers[c.value];
}

// -1 in either field means unset. width256 counts 1/256 of a character.
struct ColumnSetting {
    int width256 = -1;
    int format = -1;
};

struct ConditionalFormat {
    QList<CellRange> ranges;
    QList<ConditionalRule> rules;
};

QString rangeText(const CellRange &r);

// The cells shown on a sheet lie within first and last row and column; none when firstRow is 0.
struct Dimension {
    // firstCol starts past the last column so that the first add takes its column through min.
    // firstRow uses 0 for "none", so add cannot rely on min for it.
    int firstRow = 0, lastRow = 0, firstCol = SheetMaxColumns + 1, lastCol = 0;
    void add(int row, int col)
    {
        firstRow = firstRow ? std::min(firstRow, row) : row;
        lastRow = std::max(lastRow, row);
        firstCol = std::min(firstCol, col);
        lastCol = std::max(lastCol, col);
    }
    QByteArray text() const
    {
        // With no cell shown the sheet reports "A1". Cells at B2 and D5 give "B2:D5".
        return firstRow ? rangeText(CellRange{firstRow, firstCol, lastRow, lastCol}).toLatin1() : QByteArray("A1");
    }
};

// A sheet's first rows deflated ahead of saving (SealRows), with what saving needs to know of them.
// They go into an unnamed file in the temporary folder, so that no file is left behind when the
// program is killed; memory holds them where that file cannot be made or cannot take them.
struct SealedRows {
    // Once finishSealedRows ends the piece, zip is reset and rows holds it. SealRows adds nothing
    // more after that.
    std::unique_ptr<ZipWriter> zip;  // while rows are added
    ZipPiece rows;                   // once no more are
    size_t count = 0;                // rows 1 to count
    bool whole = false;              // every row of the sheet: it takes no cell any more
    Dimension dimension;
    // The shared-string cells among the sealed rows, added to the table's count at save time.
    qint64 textCells = 0;
};

struct Sheet {
    QString name;
    int zoom = 100;
    int freezeRow = 0, freezeCol = 0;    // rows and columns kept in view
    // Rows written out are forgotten here. The rows below them keep their indexes.
    xlsx::SheetCells<Cell> cells;        // row index row - 1, column index col - 1
    std::unique_ptr<SealedRows> sealed;  // set once rows were written out and let go
    size_t sealedRows() const { return sealed ? sealed->count : 0; }
    bool wholeSealed() const { return sealed && sealed->whole; }
    // Row `row` can take no cell any more: it was written out, or the whole sheet was.
    bool writtenOut(int row) const { return (row >= 1 && size_t(row) <= sealedRows()) || wholeSealed(); }
    QString writtenOutMessage(int row) const
    {
        return QStringLiteral("Row %1 of the sheet \"%2\" was already written out.").arg(row).arg(name);
    }
    // Only column() grows this vector, so columns that were never set have no entry.
    std::vector<ColumnSetting> columns;  // index col - 1, grown on demand
    std::vector<ConditionalFormat> conditionals;
};

// Pixel widths of the printable ASCII characters in the 11-point default font at 96 dpi.
constexpr uint8_t AsciiPixels[95] = {
    3, 3, 4, 7, 7, 10, 10, 2, 4, 4, 7, 7, 3, 4, 3, 5,                                // space to /
    7, 7, 7, 7, 7, 7, 7, 7, 7, 7,                                                    // 0-9
    3, 3, 7, 7, 7, 6, 12,                                                            // : to @
    8, 7, 7, 8, 6, 6, 8, 8, 3, 4, 7, 6, 11, 8, 9, 7, 9, 7, 6, 6, 8, 8, 12, 7, 7, 6,  // A-Z
    4, 5, 4, 7, 7, 4,                                                                // [ to `
    7, 7, 6, 7, 7, 4, 6, 7, 3, 3, 6, 3, 11, 7, 7, 7, 7, 5, 5, 4, 7, 6, 10, 6, 6, 5,  // a-z
    4, 7, 4, 7};                                                                     // { to ~

// Characters in these ranges are counted at 14 pixels instead of 7.
bool isWide(char32_t c)
{
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFF60) || c >= 0x1F000;
}

// Gets the pixel width from the table for printable ASCII and skips control characters. Every
// other character takes 7 pixels, or 14 when isWide; two wide characters add 28.
double textPixels(const QString &text)
{
    double px = 0;
    for (char32_t c : text.toUcs4()) {
        if (c >= 32 && c <= 126)
            px += AsciiPixels[c - 32];
        else if (c < 32)
            continue;
        else
            px += isWide(c) ? 14 : 7;
    }
    return px;
}

// A whole number below 1e11 is written without a fraction (42.0 gives "42"). Any other number gets
// 10 significant digits (1/3 gives "0.3333333333").
QString generalNumberText(double v)
{
    if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e11)
        return QString::number(qint64(v));
    return QString::number(v, 'g', 10);
}

// One cell gives its address alone ("C3"); a block gives both corners ("A1:B2").
QString rangeText(const CellRange &r)
{
    if (r.FirstRow == r.LastRow && r.FirstCol == r.LastCol)
        return CellAddress(r.FirstRow, r.FirstCol);
    return CellAddress(r.FirstRow, r.FirstCol) + u':' + CellAddress(r.LastRow, r.LastCol);
}

bool validRange(const CellRange &r)
{
    return r.FirstRow >= 1 && r.FirstCol >= 1 && r.FirstRow <= r.LastRow && r.FirstCol <= r.LastCol && r.LastRow <= SheetMaxRows && r.LastCol <= SheetMaxColumns;
}

}  // namespace

namespace {
struct SheetParts;
}

// active indexes sheets, which always holds at least the one sheet the constructor adds, so
// sheet() has a sheet to return.
struct WorkbookWriter::Data {
    std::vector<Sheet> sheets;
    int active = 0;  // 0-based
    std::vector<CellFormat> formats;
    std::unordered_map<CellFormat, int, CellFormatHash> formatIndex;
    xlsx::StringPool strings;
    NumberList numbers;
    QString error;          // of the last failed call
    // Only the first refusal is kept, so the error Save reports is the earliest. The one exception
    // is the row-limit message, which refuseCell widens.
    QString pendingError;   // the first refused write; Save() refuses while it is set
    bool rowLimit = false;  // that refusal was a row beyond the sheet
    int rowLimitSheet = 0;  // of that row: its sheet, and the last row asked for there
    // The highest row refused beyond the limit on sheet rowLimitSheet.
    qint64 rowsNeeded = 0;

    // Ends the piece of rows written out so far; no row is added to it afterwards.
    bool finishSealedRows(Sheet &s);
    // Rows may already be gone from the store, so the pending error is also set and Save refuses.
    bool failSealing(const Sheet &s)
    {
        fail(QStringLiteral("The rows of the sheet \"%1\" could not be written out: %2").arg(s.name, s.sealed->zip ? s.sealed->zip->ErrorString() : QString()));
        if (pendingError.isEmpty())
            pendingError = error;  // rows may be gone already: nothing can be saved
        return false;
    }

    // Saving, step by step.
    bool prepareSheetParts(SheetParts &parts, QString &why);
    bool writePackage(const QByteArray &path, const SheetParts &parts, QString &why) const;
    void writeWorkbookParts(ZipWriter &zip, const SheetParts &parts) const;
    qint64 writeSheetParts(ZipWriter &zip, const SheetParts &parts) const;
    void writeSharedStrings(ZipWriter &zip, qint64 textCells) const;

    Sheet &sheet() { return sheets[size_t(active)]; }
    const Sheet &sheet() const { return sheets[size_t(active)]; }

    bool fail(const QString &message)
    {
        error = message;
        return false;
    }
    // Picks the message by cause: a row already written out, a row past the limit, or any other
    // position outside the sheet. The first refusal becomes the pending one, and it is marked a
    // row-limit refusal only when the sheet was not wholly sealed.
    bool refuseCell(int row, int col)
    {
        QString message;
        if (sheet().writtenOut(row))
            message = sheet().writtenOutMessage(row);
        else if (row > SheetMaxRows)
            message = RowLimitMessage(sheet().name, row);
        else
            message = QStringLiteral("The cell at row %1, column %2 lies outside the sheet \"%3\".")
                          .arg(row)
                          .arg(col)
                          .arg(sheet().name);
        if (pendingError.isEmpty()) {
            pendingError = message;
            rowLimit = row > SheetMaxRows && !sheet().wholeSealed();
            rowLimitSheet = active;
        }
        // The refusal names every row the sheet would need, not only the first one refused.
        if (rowLimit && rowLimitSheet == active && row > rowsNeeded) {
            rowsNeeded = row;
            pendingError = RowLimitMessage(sheet().name, rowsNeeded);
        }
        return fail(message);
    }
    bool validFormat(int format) const { return format >= 0 && format < int(formats.size()); }

    // The cell, created blank when missing; null outside the sheet.
    Cell *cellAt(int row, int col, bool create)
    {
        // Rows already written out get no cell, so the caller's write is refused rather than lost.
        if (row < 1 || col < 1 || row > SheetMaxRows || col > SheetMaxColumns)
            return nullptr;
        if (sheet().writtenOut(row))
            return nullptr;
        xlsx::SheetCells<Cell> &cells = sheet().cells;
        size_t pos = 0;
        // find fills pos, and insert uses it as the place for the new cell in that row.
        if (Cell *c = cells.find(size_t(row - 1), col - 1, pos))
            return c;
        // A new cell is blank with no own format; its column is stored 0-based.
        return create ? cells.insert(size_t(row - 1), pos, Cell{0, uint16_t(col - 1), NoFormat16}) : nullptr;
    }
    const Cell *findCell(int row, int col) const
    {
        // With create false no cell is inserted, so this lookup leaves the store as it was.
        return const_cast<Data *>(this)->cellAt(row, col, false);
    }

    // Map cells hold one- or two-letter codes: those skip the hash table.
    static constexpr uint32_t NoId = xlsx::StringPool::NoId;
    // One slot for each first character below 128, times 129 choices of second character (128
    // means none). Each filled slot holds a pool id.
    std::vector<uint32_t> shortIds = std::vector<uint32_t>(128 * 129, NoId);

    uint32_t internString(const QString &text)
    {
        qsizetype shortKey = -1;
        // The text must not be empty; WriteText never passes an empty one. Example: "AB" takes
        // slot 65 * 129 + 66 = 8451, and "A" takes 65 * 129 + 128 = 8513.
        if (text.size() <= 2 && text.front().unicode() < 128 && (text.size() == 1 || text[1].unicode() < 128))
            shortKey = text.front().unicode() * 129 + (text.size() == 1 ? 128 : text[1].unicode());
        if (shortKey >= 0 && shortIds[size_t(shortKey)] != NoId)
            return shortIds[size_t(shortKey)];
        const uint32_t id = strings.intern(text);
        if (shortKey >= 0)
            shortIds[size_t(shortKey)] = id;
        return id;
    }

    // Grows the column list so that column col exists. Columns added in between stay unset (-1).
    ColumnSetting &column(int col)
    {
        std::vector<ColumnSetting> &cols = sheet().columns;
        if (cols.size() < size_t(col))
            cols.resize(size_t(col));
        return cols[size_t(col - 1)];
    }
    // The text a cell shows, used by AutoFitColumns to measure it. A blank gives an empty string.
    QString cellText(const Cell &c) const
    {
        if (c.kind() == KindText)
            return strings.at(c.value).toString();
        if (c.kind() == KindNumber || c.kind() == KindInteger)
            return generalNumberText(CellNumber(c, numbers));
        return QString();
    }
};

// Format index 0 is the default CellFormat, so DefaultFormatIndex and shownFormat's fallback of 0
// both refer to it.
WorkbookWriter::WorkbookWriter() : d(std::make_unique<Data>())
{
    d->formats.push_back(CellFormat());
    d->formatIndex.emplace(CellFormat(), 0);
    d->sheets.emplace_back();
    d->sheets.back().name = QStringLiteral("Sheet1");
}

WorkbookWriter::~WorkbookWriter() = default;

int WorkbookWriter::SheetCount() const
{
    return int(d->sheets.size());
}

int WorkbookWriter::AddSheet()
{
    QString name;
    // Starts at the count plus one and skips names taken in any case. With sheets "Sheet1" and
    // "Sheet3", the next name tried is Sheet3, so the new sheet is Sheet4. The new sheet is not
    // selected.
    for (int n = int(d->sheets.size()) + 1;; ++n) {
        name = QStringLiteral("Sheet%1").arg(n);
        const bool taken = std::any_of(d->sheets.begin(), d->sheets.end(), [&](const Sheet &s) {
            return s.name.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (!taken)
            break;
    }
    d->sheets.emplace_back();
    d->sheets.back().name = name;
    return int(d->sheets.size());
}

bool WorkbookWriter::SelectSheet(int sheet)
{
    if (sheet < 1 || sheet > SheetCount())
        return d->fail(QStringLiteral("The workbook has no sheet %1.").arg(sheet));
    // Sheet numbers count from 1 outside this class and from 0 in active.
    d->active = sheet - 1;
    return true;
}

bool WorkbookWriter::SelectSheet(const QString &name)
{
    for (size_t i = 0; i < d->sheets.size(); ++i)
        if (d->sheets[i].name.compare(name, Qt::CaseInsensitive) == 0) {
            d->active = int(i);
            return true;
        }
    return d->fail(QStringLiteral("The workbook has no sheet \"%1\".").arg(name));
}

int WorkbookWriter::ActiveSheet() const
{
    return d->active + 1;
}

QString WorkbookWriter::SheetName() const
{
    return d->sheet().name;
}

bool WorkbookWriter::RenameSheet(const QString &name)
{
    if (name.isEmpty() || name.size() > 31)
        return d->fail(QStringLiteral("A sheet name must have 1 to 31 characters: \"%1\".").arg(name));
    for (QChar c : name)
        if (QStringView(u":\\/?*[]").contains(c))
            return d->fail(QStringLiteral("A sheet name may not contain : \\ / ? * [ or ]: \"%1\".").arg(name));
    if (name.startsWith(u'\'') || name.endsWith(u'\''))
        return d->fail(QStringLiteral("A sheet name may not begin or end with an apostrophe: \"%1\".").arg(name));
    for (size_t i = 0; i < d->sheets.size(); ++i)
        if (int(i) != d->active && d->sheets[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return d->fail(QStringLiteral("The workbook already has a sheet \"%1\".").arg(name));
    d->sheet().name = name;
    return true;
}

void WorkbookWriter::SetZoom(int percent)
{
    // Any value is accepted and clamped: 5 becomes 10 and 500 becomes 400.
    d->sheet().zoom = std::clamp(percent, 10, 400);
}

int WorkbookWriter::AddFormat(const CellFormat &format)
{
    // An equal format returns the index it already has, so adding the same look twice costs
    // nothing.
    auto it = d->formatIndex.find(format);
    if (it != d->formatIndex.end())
        return it->second;
    // At the limit the call answers with the default format so the caller can go on. The pending
    // error makes Save refuse.
    if (int(d->formats.size()) >= MaxFormats) {
        d->fail(QStringLiteral("The workbook holds too many different cell formats."));
        if (d->pendingError.isEmpty())
            d->pendingError = d->error;
        return DefaultFormatIndex;
    }
    const int index = int(d->formats.size());
    d->formats.push_back(format);
    d->formatIndex.emplace(format, index);
    return index;
}

const CellFormat &WorkbookWriter::Format(int index) const
{
    // An unknown index reads as the default format rather than failing.
    return d->validFormat(index) ? d->formats[size_t(index)] : d->formats[0];
}

int WorkbookWriter::FormatCount() const
{
    return int(d->formats.size());
}

int WorkbookWriter::ShownFormatIndex(int row, int col) const
{
    // The cell's own format comes first, then its column's, then the default. Rows written out
    // have no cell here, so they fall back to the column.
    if (const Cell *c = d->findCell(row, col); c && c->format != NoFormat16)
        return c->format;
    const std::vector<ColumnSetting> &cols = d->sheet().columns;
    if (col >= 1 && size_t(col) <= cols.size() && cols[size_t(col - 1)].format >= 0)
        return cols[size_t(col - 1)].format;
    return DefaultFormatIndex;
}

bool WorkbookWriter::WriteText(int row, int col, const QString &text, int format)
{
    // The format is checked before the cell is created, so an unknown format leaves no new blank
    // cell behind.
    if (format != NoOwnFormat && !d->validFormat(format))
        return d->fail(QStringLiteral("Unknown cell format %1.").arg(format));
    Cell *c = d->cellAt(row, col, true);
    if (!c)
        return d->refuseCell(row, col);
    if (format != NoOwnFormat)
        c->format = uint16_t(format);
    // Empty text turns the cell blank. The cell and its format stay.
    if (text.isEmpty()) {
        c->setKind(KindBlank);
        c->value = 0;
        return true;
    }
    if (text.size() > MaxTextLength) {
        QString kept = text.left(MaxTextLength);
        // Cutting at the limit can split a surrogate pair; its lone high half is dropped too.
        if (kept.back().isHighSurrogate())
            kept.chop(1);
        c->value = d->internString(kept);
    } else {
        c->value = d->internString(text);
    }
    c->setKind(KindText);
    return true;
}

bool WorkbookWriter::WriteReal(int row, int col, double value, int format)
{
    if (format != NoOwnFormat && !d->validFormat(format))
        return d->fail(QStringLiteral("Unknown cell format %1.").arg(format));
    // Infinity and NaN are refused, since a cell cannot hold them.
    if (!std::isfinite(value))
        return d->fail(QStringLiteral("A cell cannot hold the number %1.").arg(value));
    Cell *c = d->cellAt(row, col, true);
    if (!c)
        return d->refuseCell(row, col);
    if (format != NoOwnFormat)
        c->format = uint16_t(format);
    // -0 stays a list number: as a whole number it would lose its sign.
    if (value >= INT32_MIN && value <= INT32_MAX && value == double(int32_t(value)) && !(value == 0 && std::signbit(value))) {
        c->value = uint32_t(int32_t(value));
        c->setKind(KindInteger);
        return true;
    }
    c->value = uint32_t(d->numbers.size());
    d->numbers.push_back(value);
    c->setKind(KindNumber);
    return true;
}

bool WorkbookWriter::ApplyFormat(int row, int col, int format)
{
    if (!d->validFormat(format))
        return d->fail(QStringLiteral("Unknown cell format %1.").arg(format));
    Cell *c = d->cellAt(row, col, true);
    if (!c)
        return d->refuseCell(row, col);
    c->format = uint16_t(format);
    return true;
}

bool WorkbookWriter::ApplyFormat(const CellRange &range, int format)
{
    if (!d->validFormat(format))
        return d->fail(QStringLiteral("Unknown cell format %1.").arg(format));
    // An invalid range is refused with its farthest corner, which is the row or column most likely
    // outside the sheet.
    if (!validRange(range))
        return d->refuseCell(std::max(range.LastRow, range.FirstRow), std::max(range.LastCol, range.FirstCol));
    // Written-out rows are always 1 to count, or the whole sheet, so a first row that is still
    // open means every row of the range is open. cellAt below then never returns null.
    if (d->sheet().writtenOut(range.FirstRow))
        return d->refuseCell(range.FirstRow, range.FirstCol);
    for (int r = range.FirstRow; r <= range.LastRow; ++r)
        for (int c = range.FirstCol; c <= range.LastCol; ++c)
            d->cellAt(r, c, true)->format = uint16_t(format);
    return true;
}

bool WorkbookWriter::SetColFormat(int firstCol, int lastCol, int format)
{
    if (!d->validFormat(format))
        return d->fail(QStringLiteral("Unknown cell format %1.").arg(format));
    if (firstCol < 1 || lastCol < firstCol || lastCol > SheetMaxColumns)
        return d->fail(QStringLiteral("Columns %1 to %2 lie outside the sheet.").arg(firstCol).arg(lastCol));
    // Once any rows are sealed, column formats are refused, since the sealed rows already chose
    // their shown formats.
    if (d->sheet().sealed)
        return d->refuseCell(1, firstCol);  // rows were written out with the formats they had
    for (int c = firstCol; c <= lastCol; ++c)
        d->column(c).format = format;
    return true;
}

bool WorkbookWriter::SetColWidth(int firstCol, int lastCol, int width256)
{
    if (firstCol < 1 || lastCol < firstCol || lastCol > SheetMaxColumns)
        return d->fail(QStringLiteral("Columns %1 to %2 lie outside the sheet.").arg(firstCol).arg(lastCol));
    // 255 characters is the widest column a sheet allows.
    width256 = std::clamp(width256, 0, 255 * 256);
    for (int c = firstCol; c <= lastCol; ++c)
        d->column(c).width256 = width256;
    return true;
}

int WorkbookWriter::ColWidth(int col) const
{
    const std::vector<ColumnSetting> &cols = d->sheet().columns;
    return (col >= 1 && size_t(col) <= cols.size()) ? cols[size_t(col - 1)].width256 : -1;
}

bool WorkbookWriter::AutoFitColumns(int firstCol, int lastCol, int firstRow, int lastRow, double factor,
                                    int margin256)
{
    if (firstCol < 1 || lastCol < firstCol || lastCol > SheetMaxColumns || firstRow < 1 || lastRow < firstRow)
        return d->fail(QStringLiteral("Auto-fit needs a range of columns and rows inside the sheet."));
    const Sheet &s = d->sheet();
    if (s.writtenOut(firstRow))
        return d->fail(s.writtenOutMessage(firstRow));
    // Only stored rows up to lastRow are measured. Blank cells and rows past the store add
    // nothing.
    std::vector<double> widest(size_t(lastCol - firstCol + 1), 0.0);
    const int lastStored = std::min<int>(lastRow, int(s.cells.rowCount()));
    for (int r = firstRow; r <= lastStored; ++r) {
        const size_t begin = s.cells.rowBegin(size_t(r - 1)), end = begin + s.cells.rowSize(size_t(r - 1));
        for (size_t i = begin; i < end; ++i) {
            const Cell &c = s.cells.at(i);
            const int col = c.col() + 1;
            if (col < firstCol || col > lastCol || c.kind() == KindBlank)
                continue;
            // Text grows with the font, so a 22-point cell is measured at twice its 11-point
            // width.
            const double scale = ShownFormat(r, col).FontSize / 11.0;
            double &w = widest[size_t(col - firstCol)];
            w = std::max(w, textPixels(d->cellText(c)) * scale);
        }
    }
    for (int col = firstCol; col <= lastCol; ++col) {
        // 7 pixels make one character. Example: a widest text of 70 pixels with factor 1 and
        // margin 0 gives 10 characters, so width256 is 2560.
        const double chars = widest[size_t(col - firstCol)] / 7.0;
        SetColWidth(col, col, int(std::lround(chars * 256 * factor)) + margin256);
    }
    return true;
}

bool WorkbookWriter::FreezePanes(const QString &topLeftScrollingCell)
{
    int row = 0, col = 0;
    if (!ParseCellAddress(topLeftScrollingCell, row, col))
        return d->fail(QStringLiteral("\"%1\" is not a cell address.").arg(topLeftScrollingCell));
    // The cell given is the first that scrolls. "B2" freezes one row and one column, and "A1"
    // freezes nothing.
    d->sheet().freezeRow = row - 1;
    d->sheet().freezeCol = col - 1;
    return true;
}

bool WorkbookWriter::AddConditionalFormat(const QList<CellRange> &ranges, const QList<ConditionalRule> &rules)
{
    if (ranges.isEmpty() || rules.isEmpty())
        return d->fail(QStringLiteral("A conditional format needs at least one range and one rule."));
    for (const CellRange &r : ranges)
        if (!validRange(r))
            return d->fail(QStringLiteral("A conditional format range lies outside the sheet."));
    // Only stored here; the XML, the moved formulas and the rule formats are made when Save calls
    // conditionalXml.
    d->sheet().conditionals.push_back(ConditionalFormat{ranges, rules});
    return true;
}

QString WorkbookWriter::ErrorString() const
{
    return d->error;
}

bool WorkbookWriter::RowLimitExceeded() const
{
    return d->rowLimit;
}

QString WorkbookWriter::RowLimitMessage(const QString &sheetName, qint64 rowsNeeded)
{
    // Commas are inserted from the right every three digits: 2000000 becomes "2,000,000".
    QString digits = QString::number(rowsNeeded);
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, u',');
    return QStringLiteral("The sheet \"%1\" would need %2 rows, but a sheet holds at most 1,048,576 rows.")
        .arg(sheetName, digits);
}

// ---------------------------------------------------------------------------------------------
// Saving: the package is written part by part into a zip, each sheet's XML produced row by row
// while it is deflated, so a sheet of any size needs only small buffers.

namespace {

// Fast enough to keep workbook building close to the cost of reading the input; level 6 takes
// three times as long for files about a third smaller.
constexpr int DeflateLevel = 1;

// A column's width as the file stores it: whole pixels of the default font (7 to a character,
// in 1/256). A column that has only a format keeps the default width of 8.43 characters.
double fileColumnWidth(int width256)
{
    // An unset width gives the default. Otherwise the width is rounded to whole pixels first.
    // Example: 3000 is 82.03 pixels, so 82, and floor(82 * 256 / 7) / 256 gives 11.7109375.
    if (width256 < 0)
        return 2340 / 256.0;
    const double pixels = std::round(width256 / 256.0 * 7);
    return std::floor(pixels * 256 / 7) / 256;
}

// A column's letters without a terminator. size 0 means they were not filled in yet.
struct CellRef {
    char text[16];
    int size = 0;
};

// The conditional formats of a sheet as XML, blocks of equal ranges joined (in the order they
// were first added), each rule numbered by the order it was added and its format a dxf index.
bool conditionalXml(const Sheet &s, std::vector<CellFormat> &ruleFormats, QByteArray &xml, QString &error)
{
    // Blocks are matched by their exact range text, so "A1:B2 C3" and "C3 A1:B2" stay separate.
    // priority restarts for each sheet. ruleFormats is shared by all sheets, so dxf indexes are
    // valid for the whole workbook.
    std::vector<QByteArray> sqrefs, blocks;
    int priority = 0;
    for (const ConditionalFormat &cf : s.conditionals) {
        // box is the bounding box of all ranges, and its top-left cell is where the formulas are
        // moved to.
        CellRange box = cf.ranges.front();
        QStringList ranges;
        for (const CellRange &r : cf.ranges) {
            box.FirstRow = std::min(box.FirstRow, r.FirstRow);
            box.FirstCol = std::min(box.FirstCol, r.FirstCol);
            box.LastRow = std::max(box.LastRow, r.LastRow);
            box.LastCol = std::max(box.LastCol, r.LastCol);
            ranges << rangeText(r);
        }
        const QByteArray sqref = ranges.join(u' ').toLatin1();
        size_t block = size_t(std::find(sqrefs.begin(), sqrefs.end(), sqref) - sqrefs.begin());
        if (block == sqrefs.size()) {
            sqrefs.push_back(sqref);
            blocks.emplace_back();
        }
        for (const ConditionalRule &rule : cf.rules) {
            QString moved;
            // Each rule's formula is moved from A1 to the first cell of the ranges.
            if (!MoveFormula(rule.Formula, box.FirstRow - 1, box.FirstCol - 1, moved, &error))
                return false;
            if (moved.startsWith(u'='))
                moved.remove(0, 1);
            size_t dxf = 0;
            // Rules that look the same share one dxf, compared with SameRuleLook rather than full
            // equality.
            while (dxf < ruleFormats.size() && !xlsx::SameRuleLook(ruleFormats[dxf], rule.Format))
                ++dxf;
            if (dxf == ruleFormats.size())
                ruleFormats.push_back(rule.Format);
            QByteArray &b = blocks[block];
            b += "<cfRule type=\"expression\" dxfId=\"" + QByteArray::number(qsizetype(dxf)) + "\" priority=\"" + QByteArray::number(++priority) + "\"><formula>";
            xlsx::AppendXml(b, moved);
            b += "</formula></cfRule>";
        }
    }
    for (size_t i = 0; i < blocks.size(); ++i)
        xml += "<conditionalFormatting sqref=\"" + sqrefs[i] + "\">" + blocks[i] + "</conditionalFormatting>";
    return true;
}

// Streams one sheet's XML straight into a zip entry or piece. SealRows uses only writeRow; Save
// uses write for the whole part, splicing in any sealed piece.
class SheetXmlWriter {
public:
    SheetXmlWriter(ZipWriter &zip, const Sheet &sheet, const NumberList &numbers)
        : zip_(zip), s_(sheet), numbers_(numbers)
    {
    }

    // The cell's format index, or -1 when a blank cell is not written at all.
    int shownFormat(const Cell &c) const
    {
        if (c.format != NoFormat16)
            return c.format;
        const size_t col = size_t(c.col());
        if (col < s_.columns.size() && s_.columns[col].format >= 0)
            return s_.columns[col].format;
        // A blank cell with no own or column format is not written at all. Any other cell without
        // a format gets format 0.
        return c.kind() == KindBlank ? -1 : 0;
    }

    void write(bool active, const QByteArray &conditionals, qint64 &textCells)
    {
        put("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<worksheet "
            "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
            "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><dimension ref=\"");
        // The dimension comes before sheetData in the file, so it is worked out first: from the
        // sealed rows' dimension and the rows still stored.
        put(dimension());
        put("\"/><sheetViews><sheetView");
        if (active)
            put(" tabSelected=\"1\"");
        if (s_.zoom != 100) {
            const QByteArray z = QByteArray::number(s_.zoom);
            put(" zoomScale=\"" + z + "\" zoomScaleNormal=\"" + z + "\"");
        }
        put(" workbookViewId=\"0\"");
        writePane();
        put("</sheetViews><sheetFormatPr defaultRowHeight=\"15\"/>");
        writeColumns();
        put("<sheetData>");
        // The sealed piece holds rows 1 to count, so it comes first. The stored rows then follow
        // from count on, which keeps the rows in order.
        if (s_.sealed) {
            zip_.PutPiece(s_.sealed->rows);
            textCells += s_.sealed->textCells;
        }
        for (size_t r = s_.sealedRows(); r < s_.cells.rowCount(); ++r)
            writeRow(r, textCells);
        put("</sheetData>");
        zip_.Put(std::string_view(conditionals.constData(), size_t(conditionals.size())));
        put("<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/>"
            "</worksheet>");
    }

    // Adds the cells of row r (from 0) that the file shows.
    void addToDimension(size_t r, Dimension &dim) const
    {
        for (size_t i = s_.cells.rowBegin(r), end = i + s_.cells.rowSize(r); i < end; ++i)
            if (const Cell &c = s_.cells.at(i); shownFormat(c) >= 0)
                dim.add(int(r) + 1, c.col() + 1);
    }

    QByteArray dimension() const
    {
        // Sealed rows are gone from the store, so their extent comes from what writeRow recorded
        // when they were sealed.
        Dimension dim = s_.sealed ? s_.sealed->dimension : Dimension();
        for (size_t r = s_.sealedRows(); r < s_.cells.rowCount(); ++r)
            addToDimension(r, dim);
        return dim.text();
    }

private:
    void put(const QByteArray &text) { zip_.Put(std::string_view(text.constData(), size_t(text.size()))); }
    void put(const char *text) { zip_.Put(std::string_view(text)); }

    void writePane()
    {
        // Without a pane the sheetView is closed at once. With one, the pane and its selections go
        // inside and the view is closed after them. Example: one frozen row gives ySplit 1,
        // topLeftCell A2 and pane bottomLeft.
        const int rows = s_.freezeRow, cols = s_.freezeCol;
        if (rows <= 0 && cols <= 0) {
            put("/>");
            return;
        }
        const QByteArray topLeft = CellAddress(rows + 1, cols + 1).toLatin1();
        put("><pane");
        if (cols > 0)
            put(" xSplit=\"" + QByteArray::number(cols) + "\"");
        if (rows > 0)
            put(" ySplit=\"" + QByteArray::number(rows) + "\"");
        put(" topLeftCell=\"" + topLeft + "\" activePane=\"");
        if (rows > 0 && cols > 0) {
            const QByteArray right = CellAddress(1, cols + 1).toLatin1(), below = CellAddress(rows + 1, 1).toLatin1();
            put("bottomRight\" state=\"frozen\"/><selection pane=\"topRight\" activeCell=\"" + right + "\" sqref=\"" + right + "\"/><selection pane=\"bottomLeft\" activeCell=\"" + below + "\" sqref=\"" + below + "\"/><selection pane=\"bottomRight\"/>");
        } else if (rows > 0) {
            put("bottomLeft\" state=\"frozen\"/><selection pane=\"bottomLeft\"/>");
        } else {
            put("topRight\" state=\"frozen\"/><selection pane=\"topRight\"/>");
        }
        put("</sheetView>");
    }

    void writeColumns()
    {
        bool any = false;
        const std::vector<ColumnSetting> &cols = s_.columns;
        for (size_t c = 0; c < cols.size();) {
            size_t e = c;
            // Neighbouring columns with equal width and format become one <col> run. Example:
            // columns 1 to 3 at 2560 give min 1, max 3.
            while (e + 1 < cols.size() && cols[e + 1].width256 == cols[c].width256 && cols[e + 1].format == cols[c].format)
                ++e;
            const ColumnSetting &cs = cols[c];
            // Runs with neither setting are left out. A format of 0 writes no style, but its width
            // still goes out.
            if (cs.width256 >= 0 || cs.format >= 0) {
                if (!any)
                    put("<cols>");
                any = true;
                QByteArray x = "<col min=\"" + QByteArray::number(qsizetype(c + 1)) + "\" max=\"" + QByteArray::number(qsizetype(e + 1)) + "\" width=\"" + xlsx::NumberText(fileColumnWidth(cs.width256)) + "\"";
                if (cs.format > 0)
                    x += " style=\"" + QByteArray::number(cs.format) + "\"";
                if (cs.width256 == 0)
                    x += " hidden=\"1\"";
                if (cs.width256 >= 0)
                    x += " customWidth=\"1\"";
                put(x + "/>");
            }
            c = e + 1;
        }
        if (any)
            put("</cols>");
    }

    const CellRef &columnRef(int col0)
    {
        // Each column's letters are made once per writer and then copied from the cache for every
        // cell.
        if (size_t(col0) >= columnRefs_.size())
            columnRefs_.resize(size_t(col0) + 1);
        CellRef &ref = columnRefs_[size_t(col0)];
        if (ref.size == 0) {
            const QByteArray name = ColumnName(col0 + 1).toLatin1();
            std::memcpy(ref.text, name.constData(), size_t(name.size()));
            ref.size = int(name.size());
        }
        return ref;
    }

public:
    // Writes row rowIndex (from 0); with dim, adds the cells it shows to it as addToDimension would.
    void writeRow(size_t rowIndex, qint64 &textCells, Dimension *dim = nullptr)
    {
        // Enough for the digits of any row number up to 1,048,576.
        char rowText[12];
        const int rowSize = int(std::to_chars(rowText, rowText + sizeof rowText, rowIndex + 1).ptr - rowText);
        bool open = false;
        // A row's cells lie in column order, so the first and last cells shown are its extent for
        // the dimension.
        int firstCol = 0, lastCol = 0;  // of the cells shown, which lie in column order
        for (size_t i = s_.cells.rowBegin(rowIndex), end = i + s_.cells.rowSize(rowIndex); i < end; ++i) {
            const Cell &c = s_.cells.at(i);
            const int format = shownFormat(c);
            if (format < 0)
                continue;
            lastCol = c.col();
            if (!open) {
                firstCol = c.col();
                // Reserve gives room in the zip buffer and Commit takes the bytes up to the
                // pointer returned. The <row> tag is only written with the first shown cell, so a
                // row of unwritten blanks leaves no trace.
                char *p = zip_.Reserve(32);
                p = append(p, "<row r=\"");
                p = append(p, rowText, rowSize);
                zip_.Commit(append(p, "\">"));
                open = true;
            }
            // At most about 80 bytes: <c r="XFD1048576" s="65535" t="s"><v>...24...</v></c>
            char *p = zip_.Reserve(128);
            const CellRef &col = columnRef(c.col());
            p = append(p, "<c r=\"");
            p = append(p, col.text, col.size);
            p = append(p, rowText, rowSize);
            *p++ = '"';
            if (format > 0) {
                p = append(p, " s=\"");
                // A format index is below 64000, so it fits the 8 bytes given.
                p = std::to_chars(p, p + 8, format).ptr;
                *p++ = '"';
            }
            switch (c.kind()) {
            case KindText:
                p = append(p, " t=\"s\"><v>");
                p = std::to_chars(p, p + 12, c.value).ptr;
                p = append(p, "</v></c>");
                // Counted so that the shared string table's count attribute matches the cells that
                // refer to it.
                ++textCells;
                break;
            case KindInteger:
                p = append(p, "><v>");
                p = std::to_chars(p, p + 12, int32_t(c.value)).ptr;
                p = append(p, "</v></c>");
                break;
            case KindNumber:
                p = append(p, "><v>");
                p = xlsx::FormatNumber(p, numbers_[c.value]);
                p = append(p, "</v></c>");
                break;
            case KindBlank:
                p = append(p, "/>");
                break;
            }
            zip_.Commit(p);
        }
        if (!open)
            return;
        // Only reached when a row was opened, so every <row> gets exactly one close.
        put("</row>");
        if (dim) {
            dim->add(int(rowIndex) + 1, firstCol + 1);
            dim->add(int(rowIndex) + 1, lastCol + 1);
        }
    }

private:
    static char *append(char *p, const char *text, int size)
    {
        std::memcpy(p, text, size_t(size));
        return p + size;
    }
    template <size_t N>
    static char *append(char *p, const char (&text)[N])
    {
        return append(p, text, int(N - 1));
    }

    ZipWriter &zip_;
    const Sheet &s_;
    const NumberList &numbers_;
    std::vector<CellRef> columnRefs_;
};

// An upper bound of a part's size: a part that may reach 4 GiB is written with zip64 sizes.
bool mayReach4GiB(uint64_t bound)
{
    // 1/64 of the bound plus 64 KiB is added as slack. Example: a bound of 4,200,000,000 passes
    // 0xFFFFFFFF, so the entry gets zip64 sizes.
    return bound + bound / 64 + 65536 >= 0xFFFFFFFFull;
}

uint64_t sheetBound(const Sheet &s, const QByteArray &conditionals)
{
    const uint64_t cells = s.cells.cellCount();
    // Per-item byte allowances for cells, rows and columns, plus the sealed piece and the
    // conditional XML.
    return (s.sealed ? s.sealed->rows.size : 0) + 4096 + uint64_t(conditionals.size()) + 128 * uint64_t(s.columns.size()) + 40 * uint64_t(s.cells.rowCount()) + 96 * cells;
}

// What every sheet's part needs besides its cells, made before any file is: the conditional
// formats as XML (the one step that can still refuse), their rule formats, the sheet names.
struct SheetParts {
    std::vector<CellFormat> ruleFormats;
    std::vector<QByteArray> conditionals;
    QStringList names;
};

// Why fileName cannot be saved to at all; empty when it can.
QString saveTargetProblem(const QFileInfo &target)
{
    // Checked before anything is prepared, so a missing folder or a read-only file fails early.
    if (!target.dir().exists())
        return QStringLiteral("the folder does not exist.");
    if (target.exists() && !target.isWritable())
        return QStringLiteral("the file is read-only.");
    return QString();
}

void writeWholePart(ZipWriter &zip, const char *name, const QByteArray &xml)
{
    zip.BeginEntry(name);
    zip.Put(std::string_view(xml.constData(), size_t(xml.size())));
    zip.EndEntry();
}

}  // namespace

bool WorkbookWriter::Data::finishSealedRows(Sheet &s)
{
    // Nothing to end when no rows were sealed, or when the piece was already ended.
    if (!s.sealed || !s.sealed->zip)
        return true;
    // EndPiece is called before Ok is checked, since ending the piece can fail too.
    s.sealed->rows = s.sealed->zip->EndPiece();
    if (!s.sealed->zip->Ok())
        return failSealing(s);
    s.sealed->zip.reset();
    return true;
}

bool WorkbookWriter::Data::prepareSheetParts(SheetParts &parts, QString &why)
{
    // Every piece is ended first. After that, SealRows adds no rows to these sheets.
    for (Sheet &s : sheets)
        if (!finishSealedRows(s)) {
            why = error;
            return false;
        }
    parts.conditionals.resize(sheets.size());
    for (size_t si = 0; si < sheets.size(); ++si) {
        // Conditional XML is the last step that can refuse, and it runs before any file is opened.
        if (!conditionalXml(sheets[si], parts.ruleFormats, parts.conditionals[si], why))
            return false;
        parts.names << sheets[si].name;
    }
    return true;
}

void WorkbookWriter::Data::writeWorkbookParts(ZipWriter &zip, const SheetParts &parts) const
{
    const int sheetCount = int(sheets.size());
    writeWholePart(zip, "[Content_Types].xml", xlsx::ContentTypesXml(sheetCount));
    writeWholePart(zip, "_rels/.rels", xlsx::RootRelationshipsXml());
    writeWholePart(zip, "docProps/app.xml", xlsx::AppPropertiesXml(parts.names));
    writeWholePart(zip, "docProps/core.xml", xlsx::CorePropertiesXml(QDateTime::currentDateTimeUtc()));
    writeWholePart(zip, "xl/workbook.xml", xlsx::WorkbookXml(parts.names, active));
    writeWholePart(zip, "xl/_rels/workbook.xml.rels", xlsx::WorkbookRelationshipsXml(sheetCount));
    writeWholePart(zip, "xl/styles.xml", xlsx::StylesXml(formats, parts.ruleFormats));
}

qint64 WorkbookWriter::Data::writeSheetParts(ZipWriter &zip, const SheetParts &parts) const
{
    qint64 textCells = 0;
    // Writing stops at the first zip failure. writePackage reports it through ErrorString.
    for (size_t si = 0; si < sheets.size() && zip.Ok(); ++si) {
        const Sheet &s = sheets[si];
        // Sheets are numbered by position, matching the workbook parts, which are also built from
        // the sheet count.
        zip.BeginEntry("xl/worksheets/sheet" + QByteArray::number(qsizetype(si + 1)) + ".xml",
                       mayReach4GiB(sheetBound(s, parts.conditionals[si])));
        // textCells adds up the t="s" cells of every sheet, sealed rows included.
        SheetXmlWriter(zip, s, numbers).write(int(si) == active, parts.conditionals[si], textCells);
        zip.EndEntry();
    }
    return textCells;
}

// Each distinct text once, escaped as all our XML is.
void WorkbookWriter::Data::writeSharedStrings(ZipWriter &zip, qint64 textCells) const
{
    // The bound allows 8 bytes per UTF-16 unit, room for escaped characters, to decide on zip64
    // sizes.
    uint64_t bound = 4096;
    for (uint32_t id = 0; id < strings.size(); ++id)
        bound += 64 + 8 * uint64_t(strings.at(id).size());
    zip.BeginEntry("xl/sharedStrings.xml", mayReach4GiB(bound));
    zip.Put("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<sst "
            "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"");
    xlsx::PutInteger(zip, uint64_t(textCells));
    zip.Put("\" uniqueCount=\"");
    xlsx::PutInteger(zip, strings.size());
    zip.Put("\">");
    // Pool ids are the item positions, so the items must go out in id order for the cells' <v>
    // values to point at the right text.
    for (uint32_t id = 0; id < strings.size(); ++id) {
        const QStringView s = strings.at(id);
        zip.Put(xlsx::NeedsSpacePreserved(s) ? std::string_view("<si><t xml:space=\"preserve\">") : std::string_view("<si><t>"));
        xlsx::PutXml(zip, s);
        zip.Put("</t></si>");
    }
    zip.Put("</sst>");
    zip.EndEntry();
}

bool WorkbookWriter::Data::writePackage(const QByteArray &path, const SheetParts &parts, QString &why) const
{
    ZipWriter zip(DeflateLevel);
    if (zip.Open(path)) {
        writeWorkbookParts(zip, parts);
        const qint64 textCells = writeSheetParts(zip, parts);
        // The shared strings go last because their count comes from the text cells the sheets
        // wrote.
        writeSharedStrings(zip, textCells);
        zip.Finish();
    }
    why = zip.ErrorString();
    return zip.Ok();
}

bool WorkbookWriter::SealRows(int lastRow)
{
    Sheet &s = d->sheet();
    // After any refusal nothing more is sealed, since Save will refuse anyway.
    if (!d->pendingError.isEmpty())
        return false;
    // upTo never passes the stored rows. Example: with 500 rows stored, SealRows(1000) seals up to
    // 500.
    const size_t upTo = std::min(size_t(std::max(lastRow, 0)), s.cells.rowCount());
    // Nothing is done when the sheet is whole, the piece is ended, or the rows are sealed already.
    if (s.wholeSealed() || (s.sealed && !s.sealed->zip) || upTo <= s.sealedRows())
        return true;
    if (!s.sealed) {
        auto sealed = std::make_unique<SealedRows>();
        sealed->zip = std::make_unique<ZipWriter>(DeflateLevel);
        // The piece goes to the temporary folder. When it cannot begin, no cell has been let go
        // yet, so only the error is set.
        if (!sealed->zip->BeginPiece(QFile::encodeName(QDir::tempPath())))
            return d->fail(sealed->zip->ErrorString());  // nothing was let go
        s.sealed = std::move(sealed);
    }
    SealedRows &out = *s.sealed;
    SheetXmlWriter writer(*out.zip, s, d->numbers);
    // The cells of rows written out go at once when the rows below lie after them in the store.
    const bool inOrder = s.cells.rowsInStoreOrder(out.count);
    for (size_t r = out.count; r < upTo; ++r) {
        writer.writeRow(r, out.textCells, &out.dimension);
        if (inOrder)
            s.cells.releaseRowsUpTo(r);
    }
    // The sealed rows leave the store for good. cellAt refuses them from now on through
    // writtenOut.
    s.cells.forgetRows(out.count, upTo);
    out.count = upTo;
    if (!out.zip->Ok())
        return d->failSealing(s);
    return true;
}

bool WorkbookWriter::SealSheet()
{
    Sheet &s = d->sheet();
    if (s.wholeSealed())
        return true;
    // Seals every stored row and ends the piece.
    if (!SealRows(SheetMaxRows) || !d->finishSealedRows(s))
        return false;
    // A sheet with no rows stored was never sealed and stays open to writes.
    if (!s.sealed)
        return true;  // no rows: nothing to write out
    s.sealed->whole = true;
    // With whole set, every row is refused, so the store can be emptied.
    s.cells = xlsx::SheetCells<Cell>();
    return true;
}

bool WorkbookWriter::Save(const QString &fileName, const std::function<QString()> &lastCheck)
{
    // A pending refusal means cells are missing, so the file is not written at all.
    if (!d->pendingError.isEmpty())
        return d->fail(d->pendingError);
    auto failed = [&](const QString &why) { return d->fail(QStringLiteral("Could not save \"%1\": %2").arg(fileName, why)); };
    const QFileInfo target(fileName);
    if (const QString problem = saveTargetProblem(target); !problem.isEmpty())
        return failed(problem);
    QString why;
    SheetParts parts;
    if (!d->prepareSheetParts(parts, why))
        return failed(why);
    // The package goes to OpenPath, and Commit, given lastCheck, makes it the file fileName names.
    // Any failure in between is reported with the file name.
    ReplacementFile file(fileName);
    if (!file.IsOpen())
        return failed(file.ErrorString());
    if (!d->writePackage(file.OpenPath(), parts, why) || !file.Commit(&why, lastCheck))
        return failed(why);
    // A successful save clears the error left by earlier calls.
    d->error.clear();
    return true;
}
