#include "platform/cell_rewriter.h"

#include "platform/cell_address.h"
#include "platform/workbook_reader.h"
#include "platform/internal/xlsx_package.h"

#include <QFileInfo>
#include <pugixml.hpp>

#include <sstream>

namespace {

QByteArray prefixOf(const QByteArray &qualifiedName)
{
    const qsizetype colon = qualifiedName.indexOf(':');
    return colon < 0 ? QByteArray() : qualifiedName.left(colon + 1);
}

// Makes `cell` an inline-string cell holding text; its reference and style stay.
void setInlineText(pugi::xml_node cell, const QByteArray &prefix, const QString &text)
{
    while (pugi::xml_node child = cell.first_child())
        cell.remove_child(child);
    for (pugi::xml_attribute a = cell.first_attribute(); a;) {
        pugi::xml_attribute next = a.next_attribute();
        const QByteArray name(a.name());
        if (name != "r" && name != "s")
            cell.remove_attribute(a);
        a = next;
    }
    cell.append_attribute("t") = "inlineStr";
    pugi::xml_node t = cell.append_child((prefix + "is").constData()).append_child((prefix + "t").constData());
    const QString encoded = xlsx::EncodeEscapes(text);
    if (!encoded.isEmpty() && (encoded.front().isSpace() || encoded.back().isSpace()))
        t.append_attribute("xml:space") = "preserve";
    t.text().set(encoded.toUtf8().constData());
}

QByteArray serialise(const pugi::xml_node &node)
{
    std::ostringstream out;
    node.print(out, "", pugi::format_raw | pugi::format_no_declaration);
    return QByteArray::fromStdString(out.str());
}

bool fail(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

}  // namespace

bool ReplaceCellText(const QString &fileName, const QString &sheetName, int row, int col, const QString &text,
                     QString *error)
{
    if (row < 1 || row > SheetMaxRows || col < 1 || col > SheetMaxColumns)
        return fail(error, QStringLiteral("Row %1, column %2 lies outside a sheet.").arg(row).arg(col));
    const QFileInfo info(fileName);
    if (info.exists() && !info.isWritable())
        return fail(error, QStringLiteral("Could not save \"%1\": the file is read-only.").arg(fileName));

    xlsx::Archive archive;
    QString why;
    if (!archive.Open(fileName, true, &why))
        return fail(error, why);
    std::vector<xlsx::SheetEntry> sheets;
    QString sharedStrings;
    if (!xlsx::ReadWorkbookParts(archive, sheets, sharedStrings, &why))
        return fail(error, QStringLiteral("Could not read \"%1\": %2").arg(fileName, why));
    QString part;
    for (const xlsx::SheetEntry &s : sheets)
        if (s.name.compare(sheetName, Qt::CaseInsensitive) == 0)
            part = s.part;
    if (part.isEmpty())
        return fail(error, QStringLiteral("The workbook \"%1\" has no sheet \"%2\".").arg(fileName, sheetName));
    QByteArray xml;
    if (!archive.Read(part, xml, &why))
        return fail(error, why);

    const QString damaged = QStringLiteral("The sheet \"%1\" of \"%2\" is damaged.").arg(sheetName, fileName);
    // Find the row, or the place where it belongs.
    xlsx::ElementSpan target, before;
    bool haveTarget = false, haveBefore = false;
    QByteArray rowQName;
    int implied = 0;
    bool rowsDamaged = false;
    xlsx::ContainerInfo data;
    const bool walked = xlsx::ForEachChild(
        xml, "sheetData", "row", data,
        [&](const xlsx::ElementSpan &span) {
            rowQName = span.qualifiedName;
            // Numbered exactly as the workbook reader numbers it, or the two would disagree on
            // which row is which and a second row of the same number could be added.
            pugi::xml_document doc;
            const size_t size = size_t(span.end - span.begin);
            if (xlsx::TooLargeForTree(xml.constData() + span.begin, size) ||
                !doc.load_buffer(xml.constData() + span.begin, size, xlsx::ParseOptions)) {
                rowsDamaged = true;
                return false;
            }
            const pugi::xml_attribute r = doc.document_element().attribute("r");
            const int number = SheetRowNumber(r ? r.value() : nullptr, implied);
            if (number < 1 || number > SheetMaxRows) {
                rowsDamaged = true;
                return false;
            }
            implied = number;
            if (number == row) {
                target = span;
                haveTarget = true;
                return false;
            }
            if (number > row) {
                before = span;
                haveBefore = true;
                return false;
            }
            return true;
        },
        &why);
    if (!walked || !data.found || rowsDamaged)
        return fail(error, damaged);

    const QByteArray prefix = prefixOf(data.qualifiedName);
    const QByteArray ref = CellAddress(row, col).toUtf8();
    QByteArray replacement;
    qsizetype cutBegin = 0, cutEnd = 0;
    if (haveTarget) {
        pugi::xml_document doc;
        const size_t size = size_t(target.end - target.begin);
        if (xlsx::TooLargeForTree(xml.constData() + target.begin, size) ||
            !doc.load_buffer(xml.constData() + target.begin, size, xlsx::ParseOptions))
            return fail(error, damaged);
        pugi::xml_node rowNode = doc.document_element();
        const QByteArray cellName = prefixOf(target.qualifiedName) + "c";
        pugi::xml_node cell, insertBefore;
        int impliedCol = 0;
        for (pugi::xml_node c : rowNode.children()) {
            if (c.type() != pugi::node_element || xlsx::LocalName(c.name()) != "c")
                continue;
            int cRow = row, cCol = impliedCol + 1;
            if (c.attribute("r") && !xlsx::ParseReference(c.attribute("r").value(), cRow, cCol))
                return fail(error, damaged);
            impliedCol = cCol;
            if (cCol == col) {
                cell = c;
                break;
            }
            if (cCol > col) {
                insertBefore = c;
                break;
            }
        }
        if (cell) {
            for (pugi::xml_node n : cell.children())
                if (n.type() == pugi::node_element && xlsx::LocalName(n.name()) == "f")
                    return fail(error, QStringLiteral("The cell %1 of \"%2\" holds a formula; it was not changed.")
                                           .arg(QString::fromUtf8(ref), fileName));
        } else {
            cell = insertBefore ? rowNode.insert_child_before(cellName.constData(), insertBefore)
                                : rowNode.append_child(cellName.constData());
            rowNode.remove_attribute("spans");  // the row's column hint no longer holds
        }
        if (!cell.attribute("r"))
            cell.prepend_attribute("r") = ref.constData();
        setInlineText(cell, prefixOf(target.qualifiedName), text);
        replacement = serialise(rowNode);
        cutBegin = target.begin;
        cutEnd = target.end;
    } else {
        pugi::xml_document doc;
        const QByteArray rowName = rowQName.isEmpty() ? prefix + "row" : rowQName;
        pugi::xml_node rowNode = doc.append_child(rowName.constData());
        rowNode.append_attribute("r") = row;
        pugi::xml_node cell = rowNode.append_child((prefixOf(rowName) + "c").constData());
        cell.append_attribute("r") = ref.constData();
        setInlineText(cell, prefixOf(rowName), text);
        replacement = serialise(rowNode);
        if (data.selfClosing) {  // <sheetData/> becomes <sheetData>row</sheetData>
            const qsizetype tagBegin = xml.lastIndexOf('<', data.containerEnd);
            replacement = xml.mid(tagBegin, data.containerEnd - tagBegin) + '>' + replacement + "</"
                          + data.qualifiedName + '>';
            cutBegin = tagBegin;
            cutEnd = data.contentBegin;
        } else {
            cutBegin = cutEnd = haveBefore ? before.begin : data.containerEnd;
        }
    }

    const QByteArray rewritten = xml.left(cutBegin) + replacement + xml.mid(cutEnd);
    xml.clear();
    if (!archive.Replace(part, rewritten, &why) || !archive.Commit(&why))
        return fail(error, why);
    return true;
}
