#include "platform/workbook_reader.h"

#include "platform/cell_address.h"
#include "platform/xlsx_package.h"

#include <pugixml.hpp>

#include <algorithm>
#include <vector>

namespace {

enum StoredKind : uint8_t { StoredText, StoredShared, StoredNumber, StoredOther };

struct StoredCell {
    uint32_t col;
    uint32_t index;  // into texts, sharedStrings or numbers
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

bool parseFragment(const QByteArray &xml, const xlsx::ElementSpan &span, pugi::xml_document &doc)
{
    return bool(doc.load_buffer(xml.constData() + span.begin, size_t(span.end - span.begin), xlsx::ParseOptions));
}

}  // namespace

struct WorkbookReader::Data {
    QString fileName;
    xlsx::Archive archive;
    bool open = false;
    std::vector<xlsx::SheetEntry> sheets;
    QString sharedStringsPart;
    bool sharedLoaded = false;
    std::vector<QString> sharedStrings;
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

    bool loadSharedStrings()
    {
        if (sharedLoaded)
            return true;
        sharedStrings.clear();
        if (!sharedStringsPart.isEmpty()) {
            QByteArray xml;
            QString why;
            if (!archive.Read(sharedStringsPart, xml, why))
                return fail(why);
            xlsx::ContainerInfo info;
            bool broken = false;
            const bool ok = xlsx::ForEachChild(
                xml, "sst", "si", info,
                [&](const xlsx::ElementSpan &span) {
                    pugi::xml_document doc;
                    if (!parseFragment(xml, span, doc)) {
                        broken = true;
                        return false;
                    }
                    sharedStrings.push_back(stringItemText(doc.document_element()));
                    return true;
                },
                why);
            if (!ok || broken || !info.found)
                return fail(QStringLiteral("The shared strings of \"%1\" are damaged: the part %2 %3.")
                                .arg(fileName, sharedStringsPart,
                                     info.found ? QStringLiteral("is not well-formed XML")
                                                : QStringLiteral("has no string table")));
        }
        sharedLoaded = true;
        return true;
    }

    bool loadSheet(const xlsx::SheetEntry &sheet)
    {
        rows.clear();
        texts.clear();
        numbers.clear();
        lastRow = 0;
        if (sheet.part.isEmpty())
            return failSheet(QStringLiteral("The sheet \"%1\" of \"%2\" has no content part.").arg(sheet.name, fileName));
        if (!loadSharedStrings())
            return false;
        QByteArray xml;
        QString why;
        if (!archive.Read(sheet.part, xml, why))
            return failSheet(why);

        const QString damaged = QStringLiteral("The sheet \"%1\" of \"%2\" is damaged: ").arg(sheet.name, fileName);
        QString problem;
        int impliedRow = 0;
        xlsx::ContainerInfo info;
        const bool ok = xlsx::ForEachChild(
            xml, "sheetData", "row", info,
            [&](const xlsx::ElementSpan &span) {
                pugi::xml_document doc;
                if (!parseFragment(xml, span, doc)) {
                    problem = QStringLiteral("a row is not well-formed XML.");
                    return false;
                }
                const pugi::xml_node rowNode = doc.document_element();
                int rowNumber = impliedRow + 1;
                if (const pugi::xml_attribute r = rowNode.attribute("r"))
                    rowNumber = r.as_int(0);
                if (rowNumber < 1 || rowNumber > SheetMaxRows) {
                    problem = QStringLiteral("it claims row %1, beyond the 1,048,576 rows a sheet holds.")
                                  .arg(QString::fromUtf8(rowNode.attribute("r").value()));
                    return false;
                }
                impliedRow = rowNumber;
                StoredRow stored{rowNumber, {}};
                int impliedCol = 0;
                for (pugi::xml_node c : rowNode.children()) {
                    if (c.type() != pugi::node_element || xlsx::LocalName(c.name()) != "c")
                        continue;
                    int col = impliedCol + 1;
                    if (const pugi::xml_attribute ref = c.attribute("r")) {
                        int refRow = 0;
                        if (!xlsx::ParseReference(ref.value(), refRow, col) || refRow != rowNumber) {
                            problem = QStringLiteral("the cell reference \"%1\" does not fit row %2.")
                                          .arg(QString::fromUtf8(ref.value()))
                                          .arg(rowNumber);
                            return false;
                        }
                    }
                    if (col < 1 || col > SheetMaxColumns) {
                        problem = QStringLiteral("a cell lies beyond the last column.");
                        return false;
                    }
                    impliedCol = col;
                    const QByteArray type(c.attribute("t").value());
                    const pugi::xml_node v = childNamed(c, "v");
                    StoredCell cell{uint32_t(col), 0, StoredOther};
                    if (type == "s") {
                        if (!v)
                            continue;
                        bool okIndex = false;
                        const qulonglong index = QByteArray(v.child_value()).trimmed().toULongLong(&okIndex);
                        if (!okIndex || index >= sharedStrings.size()) {
                            problem = QStringLiteral("the cell %1 refers to a shared string that does not exist.")
                                          .arg(CellAddress(rowNumber, col));
                            return false;
                        }
                        cell = {uint32_t(col), uint32_t(index), StoredShared};
                    } else if (type == "inlineStr") {
                        const pugi::xml_node is = childNamed(c, "is");
                        if (!is)
                            continue;
                        cell = {uint32_t(col), uint32_t(texts.size()), StoredText};
                        texts.push_back(stringItemText(is));
                    } else if (type == "str") {
                        if (!v)
                            continue;
                        cell = {uint32_t(col), uint32_t(texts.size()), StoredText};
                        texts.push_back(xlsx::DecodeEscapes(QString::fromUtf8(v.child_value())));
                    } else if (type.isEmpty() || type == "n") {
                        if (!v)
                            continue;
                        bool okNumber = false;
                        const double number = QByteArray(v.child_value()).trimmed().toDouble(&okNumber);
                        if (okNumber) {
                            cell = {uint32_t(col), uint32_t(numbers.size()), StoredNumber};
                            numbers.push_back(number);
                        }
                    } else if (!v) {
                        continue;  // a truth value, error or date without a value
                    }
                    stored.cells.push_back(cell);
                }
                if (!stored.cells.empty()) {
                    std::stable_sort(stored.cells.begin(), stored.cells.end(),
                                     [](const StoredCell &a, const StoredCell &b) { return a.col < b.col; });
                    stored.cells.shrink_to_fit();
                    lastRow = std::max(lastRow, rowNumber);
                    rows.push_back(std::move(stored));
                }
                return true;
            },
            why);
        if (!problem.isEmpty())
            return failSheet(damaged + problem);
        if (!ok)
            return failSheet(damaged + QStringLiteral("its XML is not well-formed."));
        if (!info.found)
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
    if (!d->archive.Open(fileName, false, why))
        return d->fail(why);
    if (!xlsx::ReadWorkbookParts(d->archive, d->sheets, d->sharedStringsPart, why)) {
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
        value.Text = d->sharedStrings[c->index];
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
