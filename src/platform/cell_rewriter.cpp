#include "platform/cell_rewriter.h"

#include "platform/cell_address.h"
#include "platform/workbook_reader.h"
#include "platform/internal/sheet_rows.h"
#include "platform/internal/xlsx_package.h"
#include "platform/internal/xlsx_package_writer.h"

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
    if (xlsx::NeedsSpacePreserved(text))
        t.append_attribute("xml:space") = "preserve";
    t.text().set(xlsx::SpreadsheetEscaped(text).toUtf8().constData());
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

// The sheet's part and XML, from an archive opened for writing, and the shared strings' part.
bool ReadSheetPart(xlsx::Archive &archive, const QString &fileName, const QString &sheetName, QString &part,
                   QByteArray &xml, QString &sharedStrings, QString *error)
{
    QString why;
    if (!archive.Open(fileName, true, &why))
        return fail(error, why);
    std::vector<xlsx::SheetEntry> sheets;
    if (!xlsx::ReadWorkbookParts(archive, sheets, sharedStrings, &why))
        return fail(error, QStringLiteral("Could not read \"%1\": %2").arg(fileName, why));
    for (const xlsx::SheetEntry &s : sheets)
        if (s.name.compare(sheetName, Qt::CaseInsensitive) == 0)
            part = s.part;
    if (part.isEmpty())
        return fail(error, QStringLiteral("The workbook \"%1\" has no sheet \"%2\".").arg(fileName, sheetName));
    if (!archive.Read(part, xml, &why))
        return fail(error, why);
    return true;
}

// Where a row is in the sheet's XML, or the place where it belongs.
struct RowPlace {
    xlsx::ElementSpan target, before;
    bool haveTarget = false, haveBefore = false;
    QByteArray rowQName;  // the tag of the sheet's rows, for a new one
    xlsx::ContainerInfo data;
};

// Rows are numbered exactly as the workbook reader numbers them, or the two would disagree on which
// row is which and a second row of the same number could be added. False for a damaged sheet.
bool FindRowPlace(const QByteArray &xml, int row, RowPlace &place)
{
    xlsx::RowWalk walk;
    QString why;
    const bool walked = xlsx::ForEachSheetRow(
        xml, walk,
        [&](const xlsx::SheetRow &r) {
            place.rowQName = r.span.qualifiedName;
            if (r.number == row) {
                place.target = r.span;
                place.haveTarget = true;
                return false;
            }
            if (r.number > row) {
                place.before = r.span;
                place.haveBefore = true;
                return false;
            }
            return true;
        },
        &why);
    place.data = walk.info;
    return walked && walk.info.found && walk.problem == xlsx::RowProblem::None;
}

enum class CellEdit { Done,
                      Damaged,
                      Formula };

// The existing row with the cell set to the text, the cell added in column order when missing.
// wasShared tells whether the cell referred to a shared string before.
CellEdit RewriteRow(const QByteArray &xml, const xlsx::ElementSpan &target, int row, int col, const QByteArray &ref,
                    const QString &text, QByteArray &replacement, bool &wasShared)
{
    pugi::xml_document doc;
    if (xlsx::ParseFragment(xml, target, doc) != xlsx::Fragment::Parsed)
        return CellEdit::Damaged;
    pugi::xml_node rowNode = doc.document_element();
    pugi::xml_node cell, insertBefore;
    const xlsx::CellProblem cells = xlsx::ForEachRowCell(rowNode, row, [&](pugi::xml_node c, int cCol) {
        if (cCol == col)
            cell = c;
        else if (cCol > col)
            insertBefore = c;
        return cCol < col;
    });
    if (cells != xlsx::CellProblem::None)
        return CellEdit::Damaged;
    if (cell) {
        wasShared = QByteArray(cell.attribute("t").value()) == "s";
        for (pugi::xml_node n : cell.children())
            if (n.type() == pugi::node_element && xlsx::LocalName(n.name()) == "f")
                return CellEdit::Formula;
    } else {
        const QByteArray cellName = prefixOf(target.qualifiedName) + "c";
        cell = insertBefore ? rowNode.insert_child_before(cellName.constData(), insertBefore)
                            : rowNode.append_child(cellName.constData());
        rowNode.remove_attribute("spans");  // the row's column hint no longer holds
    }
    if (!cell.attribute("r"))
        cell.prepend_attribute("r") = ref.constData();
    setInlineText(cell, prefixOf(target.qualifiedName), text);
    replacement = serialise(rowNode);
    return CellEdit::Done;
}

// A new row holding only the cell, and the span of the XML it replaces.
QByteArray NewRow(const QByteArray &xml, const RowPlace &place, int row, const QByteArray &ref, const QString &text,
                  qsizetype &cutBegin, qsizetype &cutEnd)
{
    pugi::xml_document doc;
    const QByteArray rowName = place.rowQName.isEmpty() ? prefixOf(place.data.qualifiedName) + "row" : place.rowQName;
    pugi::xml_node rowNode = doc.append_child(rowName.constData());
    rowNode.append_attribute("r") = row;
    pugi::xml_node cell = rowNode.append_child((prefixOf(rowName) + "c").constData());
    cell.append_attribute("r") = ref.constData();
    setInlineText(cell, prefixOf(rowName), text);
    QByteArray replacement = serialise(rowNode);
    const xlsx::ContainerInfo &data = place.data;
    if (data.selfClosing) {  // <sheetData/> becomes <sheetData>row</sheetData>
        const qsizetype tagBegin = xml.lastIndexOf('<', data.containerEnd);
        replacement = xml.mid(tagBegin, data.containerEnd - tagBegin) + '>' + replacement + "</" +
                      data.qualifiedName + '>';
        cutBegin = tagBegin;
        cutEnd = data.contentBegin;
    } else {
        cutBegin = cutEnd = place.haveBefore ? place.before.begin : data.containerEnd;
    }
    return replacement;
}

// The shared strings with their count of uses one lower: a cell no longer refers to one of them.
// The strings stay, and so does their number (uniqueCount). A part without a count is left as it is.
bool DropOneSharedStringUse(QByteArray &xml)
{
    xlsx::ContainerInfo info;
    if (!xlsx::ForEachChild(
            xml, "sst", "si", info, [](const xlsx::ElementSpan &) { return false; }, nullptr))
        return false;
    if (!info.found || info.selfClosing)
        return true;
    const qsizetype tagBegin = xml.lastIndexOf('<', info.contentBegin - 1);
    bool isNumber = false;
    const qlonglong count = xlsx::StartTagAttribute(xml, tagBegin, "count").toLongLong(&isNumber);
    if (!isNumber || count <= 0)
        return true;
    // The start tag alone, made an empty element, so that it parses and prints by itself.
    QByteArray tag = xml.mid(tagBegin, info.contentBegin - tagBegin);
    tag.chop(1);
    tag += "/>";
    pugi::xml_document doc;
    if (!doc.load_buffer(tag.constData(), size_t(tag.size()), xlsx::ParseOptions))
        return false;
    for (pugi::xml_attribute a : doc.document_element().attributes())
        if (xlsx::LocalName(a.name()) == "count")
            a.set_value(count - 1);
    QByteArray rewritten = serialise(doc.document_element());
    rewritten.chop(2);
    rewritten += '>';
    xml.replace(tagBegin, info.contentBegin - tagBegin, rewritten);
    return true;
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
    QString part, sharedStringsPart;
    QByteArray xml;
    if (!ReadSheetPart(archive, fileName, sheetName, part, xml, sharedStringsPart, error))
        return false;

    const QString damaged = QStringLiteral("The sheet \"%1\" of \"%2\" is damaged.").arg(sheetName, fileName);
    RowPlace place;
    if (!FindRowPlace(xml, row, place))
        return fail(error, damaged);

    const QByteArray ref = CellAddress(row, col).toUtf8();
    QByteArray replacement;
    qsizetype cutBegin = 0, cutEnd = 0;
    bool wasShared = false;
    if (place.haveTarget) {
        switch (RewriteRow(xml, place.target, row, col, ref, text, replacement, wasShared)) {
        case CellEdit::Done: break;
        case CellEdit::Damaged: return fail(error, damaged);
        case CellEdit::Formula:
            return fail(error, QStringLiteral("The cell %1 of \"%2\" holds a formula; it was not changed.")
                                   .arg(QString::fromUtf8(ref), fileName));
        }
        cutBegin = place.target.begin;
        cutEnd = place.target.end;
    } else {
        replacement = NewRow(xml, place, row, ref, text, cutBegin, cutEnd);
    }

    const QByteArray rewritten = xml.left(cutBegin) + replacement + xml.mid(cutEnd);
    xml.clear();
    QString why;
    QByteArray strings;  // kept until the archive is written
    if (wasShared && !sharedStringsPart.isEmpty()) {
        if (!archive.Read(sharedStringsPart, strings, &why))
            return fail(error, why);
        if (!DropOneSharedStringUse(strings))
            return fail(error, QStringLiteral("The shared strings of \"%1\" are damaged.").arg(fileName));
        if (!archive.Replace(sharedStringsPart, strings, &why))
            return fail(error, why);
    }
    if (!archive.Replace(part, rewritten, &why) || !archive.Commit(&why))
        return fail(error, why);
    return true;
}
