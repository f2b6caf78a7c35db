/*
 * Walks the rows of a worksheet one at a time without parsing the whole sheet. ForEachChild hands
 * over the span of each row inside sheetData, and ParseFragment parses just that span into a small
 * pugixml document. The row's number is then checked and passed to the visitor. ForEachRowCell
 * goes through a row's c elements and works out each column from the cell's reference or from the
 * cell before it. Either walk stops at its first problem: a row problem goes into the RowWalk, and
 * a cell problem is returned together with the bad cell.
 */
#include "platform/internal/sheet_rows.h"

#include "platform/cell_address.h"
#include "platform/workbook_reader.h"

namespace xlsx {

Fragment ParseFragment(const QByteArray &xml, const ElementSpan &span, pugi::xml_document &doc)
{
    // span.begin and span.end are byte offsets into xml, so the fragment is parsed in place
    // without being copied.
    const char *begin = xml.constData() + span.begin;
    const size_t size = size_t(span.end - span.begin);
    // The size check comes before load_buffer so that no tree is built for an oversized row.
    if (TooLargeForTree(begin, size))
        return Fragment::TooLarge;
    return doc.load_buffer(begin, size, ParseOptions) ? Fragment::Parsed : Fragment::Malformed;
}

bool ForEachSheetRow(const QByteArray &xml, RowWalk &walk, const std::function<bool(const SheetRow &)> &visit,
                     QString *error)
{
    // The last accepted row number, used for a row whose r attribute is missing.
    int impliedRow = 0;
    return ForEachChild(
        xml, "sheetData", "row", walk.info,
        [&](const ElementSpan &span) {
            pugi::xml_document doc;
            switch (ParseFragment(xml, span, doc)) {
            case Fragment::Parsed: break;
            case Fragment::Malformed: walk.problem = RowProblem::Malformed; return false;
            case Fragment::TooLarge: walk.problem = RowProblem::TooLarge; return false;
            }
            const pugi::xml_node rowNode = doc.document_element();
            const pugi::xml_attribute r = rowNode.attribute("r");
            const int number = SheetRowNumber(r ? r.value() : nullptr, impliedRow);
            // claimedRow keeps the reference as written, or the worked-out number when the row has
            // no r.
            if (number < 1 || number > SheetMaxRows) {
                walk.problem = RowProblem::OutOfRange;
                walk.claimedRow = r ? QString::fromUtf8(r.value()) : QString::number(number);
                return false;
            }
            impliedRow = number;
            // rowNode belongs to doc, which is destroyed when this lambda returns, so the visitor
            // must not keep the node. A false from the visitor ends the walk.
            return visit(SheetRow{span, rowNode, number});
        },
        error);
}

CellProblem ForEachRowCell(pugi::xml_node row, int rowNumber,
                           const std::function<bool(pugi::xml_node cell, int col)> &visit, pugi::xml_node *badCell)
{
    int impliedCol = 0;
    for (pugi::xml_node c : row.children()) {
        if (c.type() != pugi::node_element || LocalName(c.name()) != "c")
            continue;
        // A cell without r follows the previous cell; after A5 and one cell without r, that cell's
        // col is 2.
        int col = impliedCol + 1;
        CellProblem problem = CellProblem::None;
        if (const pugi::xml_attribute ref = c.attribute("r")) {
            int refRow = 0;
            // The reference must name this row: "B7" inside row 8 is a BadReference.
            if (!ParseReference(ref.value(), refRow, col) || refRow != rowNumber)
                problem = CellProblem::BadReference;
        }
        if (problem == CellProblem::None && (col < 1 || col > SheetMaxColumns))
            problem = CellProblem::OutOfRange;
        if (problem != CellProblem::None) {
            if (badCell)
                *badCell = c;
            return problem;
        }
        impliedCol = col;
        // A false from the visitor stops the cells early but still returns None.
        if (!visit(c, col))
            break;
    }
    return CellProblem::None;
}

}  // namespace xlsx
