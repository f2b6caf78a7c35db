#include "platform/workbook_writer.h"

#include "platform/cell_address.h"
#include "platform/text_writer.h"
#include "platform/xlsx_package.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryFile>
#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <unordered_map>
#include <vector>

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

constexpr int MaxTextLength = 32767;
constexpr uint16_t NoFormat16 = 0xFFFF;
constexpr int MaxFormats = 64000;  // the spreadsheet's own limit on cell formats

enum CellKind : uint16_t { KindBlank = 0, KindText = 1, KindNumber = 2 };

// 8 bytes: a string id or number index, the column (0-based, 14 bits) with the kind, the format.
struct Cell {
    uint32_t value;
    uint16_t colKind;
    uint16_t format;
    int col() const { return colKind & 0x3FFF; }
    CellKind kind() const { return CellKind(colKind >> 14); }
    void setKind(CellKind k) { colKind = uint16_t((colKind & 0x3FFF) | (k << 14)); }
};
static_assert(sizeof(Cell) == 8);

struct ColumnSetting {
    int width256 = -1;
    int format = -1;
};

struct ConditionalFormat {
    QList<CellRange> ranges;
    QList<ConditionalRule> rules;
};

struct Sheet {
    QString name;
    int zoom = 100;
    int freezeRow = 0, freezeCol = 0;  // rows and columns kept in view
    std::vector<std::vector<Cell>> rows;  // index row - 1
    int lastTouchedRow = -1;
    std::vector<ColumnSetting> columns;  // index col - 1, grown on demand
    std::vector<ConditionalFormat> conditionals;
};

// Pixel widths of the printable ASCII characters in the 11-point default font at 96 dpi.
constexpr uint8_t AsciiPixels[95] = {
    3, 3, 4, 7, 7, 10, 10, 2, 4, 4, 7, 7, 3, 4, 3, 5,            // space to /
    7, 7, 7, 7, 7, 7, 7, 7, 7, 7,                                // 0-9
    3, 3, 7, 7, 7, 6, 12,                                        // : to @
    8, 7, 7, 8, 6, 6, 8, 8, 3, 4, 7, 6, 11, 8, 9, 7, 9, 7, 6, 6, 8, 8, 12, 7, 7, 6,  // A-Z
    4, 5, 4, 7, 7, 4,                                            // [ to `
    7, 7, 6, 7, 7, 4, 6, 7, 3, 3, 6, 3, 11, 7, 7, 7, 7, 5, 5, 4, 7, 6, 10, 6, 6, 5,  // a-z
    4, 7, 4, 7};                                                 // { to ~

bool isWide(char32_t c)
{
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3)
        || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFF60) || c >= 0x1F000;
}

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

QString generalNumberText(double v)
{
    if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e11)
        return QString::number(qint64(v));
    return QString::number(v, 'g', 10);
}

// The character width libxlsxwriter must be given so that the file stores width256 / 256 (to the
// nearest pixel): it adds 5 pixels of padding to widths of a character and more.
double lxwWidthFor(int width256)
{
    if (width256 <= 0)
        return 0;
    const double fileChars = width256 / 256.0;
    const double totalPx = std::round(fileChars * 7);
    if (totalPx >= 12)
        return (totalPx - 5) / 7;
    return totalPx / 12;
}

lxw_color_t lxwColor(RgbColor c)
{
    return c == 0 ? lxw_color_t(LXW_COLOR_BLACK) : lxw_color_t(c & 0xFFFFFF);
}

uint8_t lxwBorder(BorderStyle s)
{
    switch (s) {
    case BorderStyle::Thin: return LXW_BORDER_THIN;
    case BorderStyle::Thick: return LXW_BORDER_THICK;
    case BorderStyle::None: break;
    }
    return LXW_BORDER_NONE;
}

void applyBorders(lxw_format *f, const CellFormat &cf)
{
    if (cf.Left != BorderStyle::None) format_set_left(f, lxwBorder(cf.Left));
    if (cf.Right != BorderStyle::None) format_set_right(f, lxwBorder(cf.Right));
    if (cf.Top != BorderStyle::None) format_set_top(f, lxwBorder(cf.Top));
    if (cf.Bottom != BorderStyle::None) format_set_bottom(f, lxwBorder(cf.Bottom));
}

QString rangeText(const CellRange &r)
{
    if (r.FirstRow == r.LastRow && r.FirstCol == r.LastCol)
        return CellAddress(r.FirstRow, r.FirstCol);
    return CellAddress(r.FirstRow, r.FirstCol) + u':' + CellAddress(r.LastRow, r.LastCol);
}

bool validRange(const CellRange &r)
{
    return r.FirstRow >= 1 && r.FirstCol >= 1 && r.FirstRow <= r.LastRow && r.FirstCol <= r.LastCol
        && r.LastRow <= SheetMaxRows && r.LastCol <= SheetMaxColumns;
}

}  // namespace

struct WorkbookWriter::Data {
    std::vector<Sheet> sheets;
    int active = 0;  // 0-based
    std::vector<CellFormat> formats;
    std::unordered_map<CellFormat, int, CellFormatHash> formatIndex;
    std::vector<QString> strings;
    QHash<QString, uint32_t> stringIndex;
    std::vector<double> numbers;
    QString error;         // of the last failed call
    QString pendingError;  // the first refused write; Save() refuses while it is set
    bool rowLimit = false;  // that refusal was a row beyond the sheet

    Sheet &sheet() { return sheets[size_t(active)]; }
    const Sheet &sheet() const { return sheets[size_t(active)]; }

    bool fail(const QString &message)
    {
        error = message;
        return false;
    }
    bool refuseCell(int row, int col)
    {
        QString message;
        if (row > SheetMaxRows)
            message = RowLimitMessage(sheet().name, row);
        else
            message = QStringLiteral("The cell at row %1, column %2 lies outside the sheet \"%3\".")
                          .arg(row)
                          .arg(col)
                          .arg(sheet().name);
        if (pendingError.isEmpty()) {
            pendingError = message;
            rowLimit = row > SheetMaxRows;
        }
        return fail(message);
    }
    bool validFormat(int format) const { return format >= 0 && format < int(formats.size()); }

    // The cell, created blank when missing; null outside the sheet.
    Cell *cellAt(int row, int col, bool create)
    {
        Sheet &s = sheet();
        if (row < 1 || col < 1 || row > SheetMaxRows || col > SheetMaxColumns)
            return nullptr;
        if (size_t(row) > s.rows.size()) {
            if (!create)
                return nullptr;
            s.rows.resize(size_t(row));
        }
        // Trim the spare capacity of the row left behind: a finished row is never grown again
        // in the usual top-to-bottom writing.
        if (create && s.lastTouchedRow != row) {
            if (s.lastTouchedRow > 0 && size_t(s.lastTouchedRow) <= s.rows.size())
                s.rows[size_t(s.lastTouchedRow - 1)].shrink_to_fit();
            s.lastTouchedRow = row;
        }
        std::vector<Cell> &r = s.rows[size_t(row - 1)];
        const uint16_t c0 = uint16_t(col - 1);
        if (r.empty() || r.back().col() < c0) {
            if (!create)
                return nullptr;
            r.push_back(Cell{0, c0, NoFormat16});
            return &r.back();
        }
        auto it = std::lower_bound(r.begin(), r.end(), c0,
                                   [](const Cell &c, uint16_t v) { return c.col() < v; });
        if (it != r.end() && it->col() == c0)
            return &*it;
        if (!create)
            return nullptr;
        return &*r.insert(it, Cell{0, c0, NoFormat16});
    }
    const Cell *findCell(int row, int col) const
    {
        return const_cast<Data *>(this)->cellAt(row, col, false);
    }

    // Map cells hold one- or two-letter codes: those skip the hash table.
    static constexpr uint32_t NoId = 0xFFFFFFFF;
    std::vector<uint32_t> shortIds = std::vector<uint32_t>(128 * 129, NoId);

    uint32_t internString(const QString &text)
    {
        qsizetype shortKey = -1;
        if (text.size() <= 2 && text.front().unicode() < 128 && (text.size() == 1 || text[1].unicode() < 128))
            shortKey = text.front().unicode() * 129 + (text.size() == 1 ? 128 : text[1].unicode());
        if (shortKey >= 0 && shortIds[size_t(shortKey)] != NoId)
            return shortIds[size_t(shortKey)];
        auto it = stringIndex.constFind(text);
        uint32_t id;
        if (it != stringIndex.constEnd()) {
            id = it.value();
        } else {
            id = uint32_t(strings.size());
            strings.push_back(text);
            stringIndex.insert(text, id);
        }
        if (shortKey >= 0)
            shortIds[size_t(shortKey)] = id;
        return id;
    }

    ColumnSetting &column(int col)
    {
        std::vector<ColumnSetting> &cols = sheet().columns;
        if (cols.size() < size_t(col))
            cols.resize(size_t(col));
        return cols[size_t(col - 1)];
    }
    QString cellText(const Cell &c) const
    {
        if (c.kind() == KindText)
            return strings[c.value];
        if (c.kind() == KindNumber)
            return generalNumberText(numbers[c.value]);
        return QString();
    }
};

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
    d->sheet().zoom = std::clamp(percent, 10, 400);
}

int WorkbookWriter::AddFormat(const CellFormat &format)
{
    auto it = d->formatIndex.find(format);
    if (it != d->formatIndex.end())
        return it->second;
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
    return d->validFormat(index) ? d->formats[size_t(index)] : d->formats[0];
}

int WorkbookWriter::FormatCount() const
{
    return int(d->formats.size());
}

int WorkbookWriter::ShownFormatIndex(int row, int col) const
{
    if (const Cell *c = d->findCell(row, col); c && c->format != NoFormat16)
        return c->format;
    const std::vector<ColumnSetting> &cols = d->sheet().columns;
    if (col >= 1 && size_t(col) <= cols.size() && cols[size_t(col - 1)].format >= 0)
        return cols[size_t(col - 1)].format;
    return DefaultFormatIndex;
}

bool WorkbookWriter::WriteText(int row, int col, const QString &text, int format)
{
    if (format != NoOwnFormat && !d->validFormat(format))
        return d->fail(QStringLiteral("Unknown cell format %1.").arg(format));
    Cell *c = d->cellAt(row, col, true);
    if (!c)
        return d->refuseCell(row, col);
    if (format != NoOwnFormat)
        c->format = uint16_t(format);
    if (text.isEmpty()) {
        c->setKind(KindBlank);
        c->value = 0;
        return true;
    }
    if (text.size() > MaxTextLength) {
        QString kept = text.left(MaxTextLength);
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
    if (!std::isfinite(value))
        return d->fail(QStringLiteral("A cell cannot hold the number %1.").arg(value));
    Cell *c = d->cellAt(row, col, true);
    if (!c)
        return d->refuseCell(row, col);
    if (format != NoOwnFormat)
        c->format = uint16_t(format);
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
    if (!validRange(range))
        return d->refuseCell(std::max(range.LastRow, range.FirstRow), std::max(range.LastCol, range.FirstCol));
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
    std::vector<double> widest(size_t(lastCol - firstCol + 1), 0.0);
    const int lastStored = std::min<int>(lastRow, int(s.rows.size()));
    for (int r = firstRow; r <= lastStored; ++r) {
        for (const Cell &c : s.rows[size_t(r - 1)]) {
            const int col = c.col() + 1;
            if (col < firstCol || col > lastCol || c.kind() == KindBlank)
                continue;
            const double scale = ShownFormat(r, col).FontSize / 11.0;
            double &w = widest[size_t(col - firstCol)];
            w = std::max(w, textPixels(d->cellText(c)) * scale);
        }
    }
    for (int col = firstCol; col <= lastCol; ++col) {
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
    QString digits = QString::number(rowsNeeded);
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, u',');
    return QStringLiteral("The sheet \"%1\" would need %2 rows, but a sheet holds at most 1,048,576 rows.")
        .arg(sheetName, digits);
}

// ---------------------------------------------------------------------------------------------
// Saving

namespace {

class LxwWriter {
public:
    LxwWriter(const std::vector<CellFormat> &formats) : formats_(formats) {}

    lxw_format *cellFormat(lxw_workbook *wb, int index)
    {
        if (cellFormats_.empty())
            cellFormats_.assign(formats_.size(), nullptr);
        lxw_format *&f = cellFormats_[size_t(index)];
        if (!f) {
            const CellFormat &cf = formats_[size_t(index)];
            f = workbook_add_format(wb);
            if (cf.FontSize != 11)
                format_set_font_size(f, cf.FontSize);
            switch (cf.Align) {
            case HorizontalAlign::Left: format_set_align(f, LXW_ALIGN_LEFT); break;
            case HorizontalAlign::Center: format_set_align(f, LXW_ALIGN_CENTER); break;
            case HorizontalAlign::Right: format_set_align(f, LXW_ALIGN_RIGHT); break;
            case HorizontalAlign::General: break;
            }
            if (cf.Pattern == FillPattern::Solid) {
                format_set_pattern(f, LXW_PATTERN_SOLID);
                if (cf.FillColor != ColorAutomatic)
                    format_set_fg_color(f, lxwColor(cf.FillColor));
            }
            applyBorders(f, cf);
        }
        return f;
    }

    lxw_format *ruleFormat(lxw_workbook *wb, const CellFormat &cf)
    {
        auto it = ruleFormats_.find(cf);
        if (it != ruleFormats_.end())
            return it->second;
        lxw_format *f = workbook_add_format(wb);
        if (cf.Pattern == FillPattern::Solid) {
            format_set_pattern(f, LXW_PATTERN_SOLID);
            if (cf.FillColor != ColorAutomatic)
                format_set_bg_color(f, lxwColor(cf.FillColor));
        }
        applyBorders(f, cf);
        ruleFormats_.emplace(cf, f);
        return f;
    }

private:
    const std::vector<CellFormat> &formats_;
    std::vector<lxw_format *> cellFormats_;
    std::unordered_map<CellFormat, lxw_format *, CellFormatHash> ruleFormats_;
};

QString lxwError(lxw_error e)
{
    return QString::fromUtf8(lxw_strerror(e));
}

}  // namespace

bool WorkbookWriter::Save(const QString &fileName)
{
    if (!d->pendingError.isEmpty())
        return d->fail(d->pendingError);
    const QFileInfo target(fileName);
    if (!target.dir().exists())
        return d->fail(QStringLiteral("Could not save \"%1\": the folder does not exist.").arg(fileName));
    if (target.exists() && !target.isWritable())
        return d->fail(QStringLiteral("Could not save \"%1\": the file is read-only.").arg(fileName));

    // The new file is made beside the target so that the final rename stays on one file system.
    // A short name of its own, so that a target name near the longest allowed still gets a new file.
    QTemporaryFile temp(target.dir().filePath(QStringLiteral(".qvr-XXXXXX.tmp")));
    if (!temp.open())
        return d->fail(QStringLiteral("Could not save \"%1\": %2").arg(fileName, temp.errorString()));
    temp.close();
    // A new file gets the usual permissions; a replaced one keeps its own.
    if (target.exists())
        QFile::setPermissions(temp.fileName(), QFile::permissions(fileName));
    else
        QFile::setPermissions(temp.fileName(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                                   | QFile::ReadOther | QFile::ReadUser | QFile::WriteUser);
    const QByteArray tempPath = QFile::encodeName(temp.fileName());

    // Each distinct text is converted to UTF-8 once. A literal "_x0041_" is escaped so that it
    // is not read back as "A"; control characters become such escapes within the cell's limit.
    std::vector<QByteArray> utf8;
    utf8.reserve(d->strings.size());
    for (const QString &s : d->strings) {
        QString encoded = xlsx::EncodeEscapes(s);
        for (qsizetype keep = s.size(); encoded.size() > MaxTextLength && keep > 0;) {
            keep -= encoded.size() - MaxTextLength;
            encoded = xlsx::EncodeEscapes(s.left(keep));
        }
        utf8.push_back(encoded.toUtf8());
    }

    lxw_workbook_options options = {};
    options.constant_memory = LXW_TRUE;  // rows stream to disk: our model already holds them
    lxw_workbook *wb = workbook_new_opt(tempPath.constData(), &options);
    if (!wb)
        return d->fail(QStringLiteral("Could not save \"%1\": the workbook could not be started.").arg(fileName));

    LxwWriter formats(d->formats);
    QString failure;
    auto check = [&failure](lxw_error e, const QString &what) {
        if (e != LXW_NO_ERROR && failure.isEmpty())
            failure = what + QStringLiteral(": ") + lxwError(e);
    };

    for (size_t si = 0; si < d->sheets.size() && failure.isEmpty(); ++si) {
        const Sheet &s = d->sheets[si];
        const QByteArray name = s.name.toUtf8();
        lxw_worksheet *ws = workbook_add_worksheet(wb, name.constData());
        if (!ws) {
            failure = QStringLiteral("The sheet \"%1\" could not be added").arg(s.name);
            break;
        }
        if (int(si) == d->active)
            worksheet_activate(ws);
        if (s.zoom != 100)
            worksheet_set_zoom(ws, uint16_t(s.zoom));
        if (s.freezeRow > 0 || s.freezeCol > 0)
            worksheet_freeze_panes(ws, lxw_row_t(s.freezeRow), lxw_col_t(s.freezeCol));

        // Column settings, in runs of equal columns.
        for (size_t c = 0; c < s.columns.size();) {
            size_t e = c;
            while (e + 1 < s.columns.size() && s.columns[e + 1].width256 == s.columns[c].width256
                   && s.columns[e + 1].format == s.columns[c].format)
                ++e;
            const ColumnSetting &cs = s.columns[c];
            if (cs.width256 >= 0 || cs.format >= 0) {
                const double width = cs.width256 >= 0 ? lxwWidthFor(cs.width256) : LXW_DEF_COL_WIDTH;
                lxw_format *f = cs.format >= 0 ? formats.cellFormat(wb, cs.format) : nullptr;
                lxw_row_col_options hidden = {};
                hidden.hidden = cs.width256 == 0;
                check(worksheet_set_column_opt(ws, lxw_col_t(c), lxw_col_t(e), width, f,
                                               hidden.hidden ? &hidden : nullptr),
                      QStringLiteral("Column widths of \"%1\"").arg(s.name));
            }
            c = e + 1;
        }

        // Conditional formats: each rule's formula is moved from A1 to the first cell of the ranges.
        for (const ConditionalFormat &cf : s.conditionals) {
            CellRange box = cf.ranges.front();
            QStringList sqref;
            for (const CellRange &r : cf.ranges) {
                box.FirstRow = std::min(box.FirstRow, r.FirstRow);
                box.FirstCol = std::min(box.FirstCol, r.FirstCol);
                box.LastRow = std::max(box.LastRow, r.LastRow);
                box.LastCol = std::max(box.LastCol, r.LastCol);
                sqref << rangeText(r);
            }
            const QByteArray multi = sqref.join(u' ').toUtf8();
            for (const ConditionalRule &rule : cf.rules) {
                QString moved, why;
                if (!MoveFormula(rule.Formula, box.FirstRow - 1, box.FirstCol - 1, moved, &why)) {
                    failure = why;
                    break;
                }
                if (moved.startsWith(u'='))
                    moved.remove(0, 1);
                const QByteArray formula = moved.toUtf8();
                lxw_conditional_format c = {};
                c.type = LXW_CONDITIONAL_TYPE_FORMULA;
                c.value_string = const_cast<char *>(formula.constData());
                c.format = formats.ruleFormat(wb, rule.Format);
                if (cf.ranges.size() > 1)
                    c.multi_range = const_cast<char *>(multi.constData());
                check(worksheet_conditional_format_range(ws, lxw_row_t(box.FirstRow - 1), lxw_col_t(box.FirstCol - 1),
                                                         lxw_row_t(box.LastRow - 1), lxw_col_t(box.LastCol - 1), &c),
                      QStringLiteral("A conditional format of \"%1\"").arg(s.name));
            }
            if (!failure.isEmpty())
                break;
        }

        // Cells, row by row, as constant-memory mode requires.
        const std::vector<ColumnSetting> &cols = s.columns;
        for (size_t r = 0; r < s.rows.size() && failure.isEmpty(); ++r) {
            for (const Cell &c : s.rows[r]) {
                lxw_format *f = nullptr;
                if (c.format != NoFormat16)
                    f = formats.cellFormat(wb, c.format);
                else if (size_t(c.col()) < cols.size() && cols[size_t(c.col())].format >= 0)
                    f = formats.cellFormat(wb, cols[size_t(c.col())].format);
                lxw_error e = LXW_NO_ERROR;
                switch (c.kind()) {
                case KindText:
                    e = worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c.col()), utf8[c.value].constData(), f);
                    break;
                case KindNumber:
                    e = worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c.col()), d->numbers[c.value], f);
                    break;
                case KindBlank:
                    if (f)
                        e = worksheet_write_blank(ws, lxw_row_t(r), lxw_col_t(c.col()), f);
                    break;
                }
                if (e != LXW_NO_ERROR) {
                    check(e, QStringLiteral("Cell %1 of \"%2\"").arg(CellAddress(int(r) + 1, c.col() + 1), s.name));
                    break;
                }
            }
        }
    }

    errno = 0;
    const lxw_error closed = workbook_close(wb);  // frees the workbook also on error
    const int closeErrno = errno;
    if (failure.isEmpty() && closed != LXW_NO_ERROR) {
        // The library's own text names only the step; the system says why it failed.
        failure = closeErrno != 0 ? SystemErrorText(closeErrno) : lxwError(closed);
    }
    if (!failure.isEmpty())
        return d->fail(QStringLiteral("Could not save \"%1\": %2").arg(fileName, failure));

    QString reason;
    if (!ReplaceFileDurably(tempPath, QFile::encodeName(fileName), reason))
        return d->fail(QStringLiteral("Could not save \"%1\": %2").arg(fileName, reason));
    temp.setAutoRemove(false);  // it now is the target
    d->error.clear();
    return true;
}
