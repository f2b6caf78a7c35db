#include "platform/workbook_reader.h"

#include "platform/cell_address.h"
#include "platform/internal/sheet_rows.h"
#include "platform/internal/xlsx_package.h"

#include <pugixml.hpp>

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace {

enum StoredKind : uint8_t { StoredText,
                            StoredShared,
                            StoredNumber,
                            StoredOther };

struct StoredCell {
    uint32_t col;
    uint32_t index;  // into texts or numbers, or the shared string's number
    StoredKind kind;
};

struct StoredRow {
    int row;
    std::vector<StoredCell> cells;  // sorted by column
};

// The text of an <si> or <is> element: its own <t>, or the <t> of each rich-text run <r>;
// phonetic hints (<rPh>) are not part of the value.
QString stringItemText(pugi::xml_node item)
{
    QString text;
    for (pugi::xml_node n : item.children()) {
        if (n.type() != pugi::node_element)
            continue;
        const QByteArray local = xlsx::LocalName(n.name());
        if (local == "t") {
            text += QString::fromUtf8(n.child_value());
        } else if (local == "r") {
            for (pugi::xml_node t : n.children())
                if (t.type() == pugi::node_element && xlsx::LocalName(t.name()) == "t")
                    text += QString::fromUtf8(t.child_value());
        }
    }
    return xlsx::DecodeEscapes(text);
}

pugi::xml_node childNamed(pugi::xml_node parent, const char *local)
{
    for (pugi::xml_node n : parent.children())
        if (n.type() == pugi::node_element && xlsx::LocalName(n.name()) == local)
            return n;
    return pugi::xml_node();
}

}  // namespace

int SheetRowNumber(const char *r, int previous)
{
    if (!r)
        return previous + 1;
    while (*r == ' ' || *r == '\t' || *r == '\r' || *r == '\n')
        ++r;
    if (*r < '0' || *r > '9')
        return 0;
    qint64 number = 0;
    for (; *r >= '0' && *r <= '9'; ++r)
        number = std::min<qint64>(number * 10 + (*r - '0'), qint64(SheetMaxRows) + 1);
    return int(number);
}

struct WorkbookReader::Data {
    QString fileName;
    xlsx::Archive archive;
    bool open = false;
    std::vector<xlsx::SheetEntry> sheets;
    QString sharedStringsPart;
    bool sharedLoaded = false;
    bool sharedComplete = false;                             // sharedSpans holds every item, not only the first ones
    static constexpr qint64 PrefixStart = 65536;             // the first bytes inflated for a few top rows
    QByteArray sharedXml;                                    // the table, kept while the workbook is open
    std::vector<std::pair<uint32_t, uint32_t>> sharedSpans;  // each item's place in sharedXml
    std::unordered_map<uint32_t, QString> sharedTexts;       // the items that loaded sheets use
    // The selected sheet.
    std::vector<StoredRow> rows;
    std::vector<QString> texts;
    std::vector<double> numbers;
    int lastRow = 0;
    QString error;

    bool fail(const QString &message)
    {
        error = message;
        return false;
    }
    // A sheet that failed to load leaves nothing half-read behind.
    bool failSheet(const QString &message)
    {
        rows.clear();
        texts.clear();
        numbers.clear();
        lastRow = 0;
        return fail(message);
    }

    // Only the table's item boundaries are read here; an item becomes text when a cell of a loaded
    // sheet uses it. A table of millions of items, most of them unused, costs a scan, not a tree
    // and a text for each. With `upTo`, only as much of the table is inflated as holds that item.
    bool loadSharedStrings(qint64 upTo = -1)
    {
        if (sharedLoaded && (sharedComplete || (upTo >= 0 && upTo < qint64(sharedSpans.size()))))
            return true;
        // Texts already made stay: a longer read finds every item where the shorter one did.
        sharedXml.clear();
        sharedSpans.clear();
        sharedLoaded = sharedComplete = false;
        if (!sharedStringsPart.isEmpty()) {
            for (qint64 prefix = upTo >= 0 ? PrefixStart : -1;; prefix *= 4) {
                QString why;
                if (!archive.Read(sharedStringsPart, sharedXml, &why, prefix))
                    return fail(why);
                const bool whole = prefix < 0 || sharedXml.size() < prefix;
                sharedSpans.clear();
                xlsx::ContainerInfo info;
                const bool ok = xlsx::ForEachChild(
                    sharedXml, "sst", "si", info,
                    [&](const xlsx::ElementSpan &span) {
                        sharedSpans.push_back({uint32_t(span.begin), uint32_t(span.end)});  // parts stay below 4 GB
                        return whole || qint64(sharedSpans.size()) <= upTo;
                    },
                    &why);
                if (!whole && (!ok || qint64(sharedSpans.size()) <= upTo))
                    continue;  // cut off before the item: inflate more
                if (!ok || !info.found)
                    return failShared(info.found ? QStringLiteral("is not well-formed XML") : QStringLiteral("has no string table"));
                sharedComplete = whole;
                break;
            }
        } else {
            sharedComplete = true;
        }
        sharedLoaded = true;
        return true;
    }

    bool failShared(const QString &what)
    {
        return fail(QStringLiteral("The shared strings of \"%1\" are damaged: the part %2 %3.").arg(fileName, sharedStringsPart, what));
    }

    // Makes the shared string `index` (which exists) ready for Cell().
    bool useSharedString(uint32_t index)
    {
        if (sharedTexts.count(index))
            return true;
        xlsx::ElementSpan span;
        span.begin = sharedSpans[index].first;
        span.end = sharedSpans[index].second;
        pugi::xml_document doc;
        switch (xlsx::ParseFragment(sharedXml, span, doc)) {
        case xlsx::Fragment::Parsed: break;
        case xlsx::Fragment::Malformed: return failShared(QStringLiteral("is not well-formed XML"));
        case xlsx::Fragment::TooLarge: return failShared(QStringLiteral("holds a string of more elements than any text needs"));
        }
        sharedTexts.emplace(index, stringItemText(doc.document_element()));
        return true;
    }

    // Rows beyond maxRow are not loaded; below the sheet's limit only as much of the part is
    // inflated as holds the rows up to maxRow (rows come in order in the file).
    bool loadSheet(const xlsx::SheetEntry &sheet, int maxRow = SheetMaxRows)
    {
        if (maxRow >= SheetMaxRows)
            return loadSheetPrefix(sheet, maxRow, -1);
        for (qint64 prefix = PrefixStart;; prefix *= 4) {
            bool cutOff = false;
            const bool ok = loadSheetPrefix(sheet, maxRow, prefix, &cutOff);
            if (!cutOff)
                return ok;
        }
    }

    // Why loading a sheet stopped: a damaged sheet, or the shared strings (whose error is set).
    struct SheetProblem {
        QString text;
        bool shared = false;
        bool Any() const { return shared || !text.isEmpty(); }
    };

    // The value of the cell <c> at `col` of row `rowNumber`, added to `stored`; cells without a
    // value are left out. `whole`: the whole sheet was inflated, so the whole string table is wanted.
    bool storeCell(pugi::xml_node c, int rowNumber, int col, bool whole, StoredRow &stored, SheetProblem &problem)
    {
        const QByteArray type(c.attribute("t").value());
        const pugi::xml_node v = childNamed(c, "v");
        StoredCell cell{uint32_t(col), 0, StoredOther};
        if (type == "s") {
            if (!v)
                return true;
            bool okIndex = false;
            const qulonglong index = QByteArray(v.child_value()).trimmed().toULongLong(&okIndex);
            if (okIndex && !loadSharedStrings(whole ? -1 : qint64(std::min<qulonglong>(index, 0xFFFFFFFFull)))) {
                problem.shared = true;
                return false;
            }
            if (!okIndex || index >= sharedSpans.size()) {
                problem.text = QStringLiteral("the cell %1 refers to a shared string that does not exist.")
                                   .arg(CellAddress(rowNumber, col));
                return false;
            }
            if (!useSharedString(uint32_t(index))) {
                problem.shared = true;
                return false;
            }
            cell = {uint32_t(col), uint32_t(index), StoredShared};
        } else if (type == "inlineStr") {
            const pugi::xml_node is = childNamed(c, "is");
            if (!is)
                return true;
            cell = {uint32_t(col), uint32_t(texts.size()), StoredText};
            texts.push_back(stringItemText(is));
        } else if (type == "str") {
            if (!v)
                return true;
            cell = {uint32_t(col), uint32_t(texts.size()), StoredText};
            texts.push_back(xlsx::DecodeEscapes(QString::fromUtf8(v.child_value())));
        } else if (type.isEmpty() || type == "n") {
            if (!v)
                return true;
            bool okNumber = false;
            const double number = QByteArray(v.child_value()).trimmed().toDouble(&okNumber);
            if (okNumber) {
                cell = {uint32_t(col), uint32_t(numbers.size()), StoredNumber};
                numbers.push_back(number);
            }
        } else if (!v) {
            return true;  // a truth value, error or date without a value
        }
        stored.cells.push_back(cell);
        return true;
    }

    // The row's cells with a value, kept when there is one.
    bool storeRow(const xlsx::SheetRow &row, bool whole, SheetProblem &problem)
    {
        StoredRow stored{row.number, {}};
        pugi::xml_node badCell;
        const xlsx::CellProblem cells = xlsx::ForEachRowCell(
            row.node, row.number,
            [&](pugi::xml_node c, int col) { return storeCell(c, row.number, col, whole, stored, problem); },
            &badCell);
        switch (cells) {
        case xlsx::CellProblem::None: break;
        case xlsx::CellProblem::BadReference:
            problem.text = QStringLiteral("the cell reference \"%1\" does not fit row %2.")
                               .arg(QString::fromUtf8(badCell.attribute("r").value()))
                               .arg(row.number);
            return false;
        case xlsx::CellProblem::OutOfRange:
            problem.text = QStringLiteral("a cell lies beyond the last column.");
            return false;
        }
        if (problem.Any())
            return false;
        if (!stored.cells.empty()) {
            std::stable_sort(stored.cells.begin(), stored.cells.end(),
                             [](const StoredCell &a, const StoredCell &b) { return a.col < b.col; });
            stored.cells.shrink_to_fit();
            lastRow = std::max(lastRow, row.number);
            rows.push_back(std::move(stored));
        }
        return true;
    }

    // cutOff: the prefix ended before the rows wanted were complete; try a longer one.
    bool loadSheetPrefix(const xlsx::SheetEntry &sheet, int maxRow, qint64 prefix, bool *cutOff = nullptr)
    {
        rows.clear();
        texts.clear();
        numbers.clear();
        lastRow = 0;
        if (sheet.part.isEmpty())
            return failSheet(QStringLiteral("The sheet \"%1\" of \"%2\" has no content part.").arg(sheet.name, fileName));
        QByteArray xml;
        QString why;
        if (!archive.Read(sheet.part, xml, &why, prefix))
            return failSheet(why);
        const bool whole = prefix < 0 || xml.size() < prefix;
        bool beyond = false;  // a row past maxRow was reached

        SheetProblem problem;
        xlsx::RowWalk walk;
        const bool ok = xlsx::ForEachSheetRow(
            xml, walk,
            [&](const xlsx::SheetRow &row) {
                if (row.number > maxRow) {
                    beyond = true;
                    return false;
                }
                return storeRow(row, whole, problem);
            },
            &why);
        switch (walk.problem) {
        case xlsx::RowProblem::None: break;
        case xlsx::RowProblem::Malformed: problem.text = QStringLiteral("a row is not well-formed XML."); break;
        case xlsx::RowProblem::TooLarge: problem.text = QStringLiteral("a row holds more elements than a sheet's row can."); break;
        case xlsx::RowProblem::OutOfRange:
            problem.text = QStringLiteral("it claims row %1, outside the rows 1 to 1,048,576 that a sheet holds.")
                               .arg(walk.claimedRow);
            break;
        }
        if (!whole && !beyond && !ok && !problem.Any() && cutOff) {
            *cutOff = true;  // the rows wanted may go on past the inflated bytes
            return false;
        }
        const QString damaged = QStringLiteral("The sheet \"%1\" of \"%2\" is damaged: ").arg(sheet.name, fileName);
        if (problem.shared)
            return failSheet(error);
        if (!problem.text.isEmpty())
            return failSheet(damaged + problem.text);
        if (!ok)
            return failSheet(damaged + QStringLiteral("its XML is not well-formed."));
        if (!walk.info.found)
            return failSheet(damaged + QStringLiteral("it has no cell data."));
        if (!std::is_sorted(rows.begin(), rows.end(), [](const StoredRow &a, const StoredRow &b) { return a.row < b.row; }))
            std::stable_sort(rows.begin(), rows.end(), [](const StoredRow &a, const StoredRow &b) { return a.row < b.row; });
        rows.shrink_to_fit();
        return true;
    }
};

WorkbookReader::WorkbookReader() : d(std::make_unique<Data>()) {}
WorkbookReader::~WorkbookReader() = default;

bool WorkbookReader::Open(const QString &fileName)
{
    Close();
    d->fileName = fileName;
    QString why;
    if (!d->archive.Open(fileName, false, &why))
        return d->fail(why);
    if (!xlsx::ReadWorkbookParts(d->archive, d->sheets, d->sharedStringsPart, &why)) {
        Close();
        return d->fail(QStringLiteral("Could not read \"%1\": %2").arg(fileName, why));
    }
    d->open = true;
    return true;
}

void WorkbookReader::Close()
{
    const QString error = d->error;
    d = std::make_unique<Data>();
    d->error = error;
}

QString WorkbookReader::ErrorString() const
{
    return d->error;
}

QStringList WorkbookReader::SheetNames() const
{
    QStringList names;
    for (const xlsx::SheetEntry &s : d->sheets)
        names << s.name;
    return names;
}

bool WorkbookReader::SelectSheet(const QString &name)
{
    for (size_t i = 0; i < d->sheets.size(); ++i)
        if (d->sheets[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return SelectSheet(int(i) + 1);
    return d->fail(QStringLiteral("The workbook \"%1\" has no sheet \"%2\".").arg(d->fileName, name));
}

bool WorkbookReader::SelectSheet(int sheet)
{
    if (!d->open)
        return d->fail(QStringLiteral("No workbook is open."));
    if (sheet < 1 || size_t(sheet) > d->sheets.size())
        return d->fail(QStringLiteral("The workbook \"%1\" has no sheet %2.").arg(d->fileName).arg(sheet));
    return d->loadSheet(d->sheets[size_t(sheet - 1)]);
}

bool WorkbookReader::SelectSheetTop(const QString &name, int rows)
{
    if (!d->open)
        return d->fail(QStringLiteral("No workbook is open."));
    for (const xlsx::SheetEntry &s : d->sheets)
        if (s.name.compare(name, Qt::CaseInsensitive) == 0)
            return d->loadSheet(s, std::clamp(rows, 0, SheetMaxRows));
    return d->fail(QStringLiteral("The workbook \"%1\" has no sheet \"%2\".").arg(d->fileName, name));
}

int WorkbookReader::LastRow() const
{
    return d->lastRow;
}

CellValue WorkbookReader::Cell(int row, int col) const
{
    CellValue value;
    auto r = std::lower_bound(d->rows.begin(), d->rows.end(), row,
                              [](const StoredRow &s, int v) { return s.row < v; });
    if (r == d->rows.end() || r->row != row)
        return value;
    auto c = std::lower_bound(r->cells.begin(), r->cells.end(), uint32_t(col),
                              [](const StoredCell &s, uint32_t v) { return s.col < v; });
    if (c == r->cells.end() || c->col != uint32_t(col))
        return value;
    switch (c->kind) {
    case StoredText:
        value.Kind = CellKind::Text;
        value.Text = d->texts[c->index];
        break;
    case StoredShared:
        value.Kind = CellKind::Text;
        value.Text = d->sharedTexts.at(c->index);
        break;
    case StoredNumber:
        value.Kind = CellKind::Number;
        value.Number = d->numbers[c->index];
        break;
    case StoredOther:
        value.Kind = CellKind::Other;
        break;
    }
    return value;
}
