#pragma once
// The one walk over a sheet's rows and cells that the workbook reader and the cell rewriter share,
// so that both number rows and cells alike and agree on which cell is which. Not for use outside
// src/platform.

#ifndef QVR_PLATFORM_INTERNAL
#error "for src/platform and its tests only"
#endif

#include "platform/internal/xlsx_package.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <pugixml.hpp>

namespace xlsx {

enum class Fragment { Parsed,
                      Malformed,
                      TooLarge };

// The element at xml[span] parsed as a document of its own.
Fragment ParseFragment(const QByteArray &xml, const ElementSpan &span, pugi::xml_document &doc);

// A row of <sheetData>, parsed; valid during the visit only.
struct SheetRow {
    const ElementSpan &span;
    pugi::xml_node node;
    int number;  // as SheetRowNumber gives it, within 1..SheetMaxRows
};

// Why a walk stopped before its end; None when the visit stopped it or it ran to the end.
enum class RowProblem { None,
                        Malformed,
                        TooLarge,
                        OutOfRange };

struct RowWalk {
    ContainerInfo info;
    RowProblem problem = RowProblem::None;
    QString claimedRow;  // OutOfRange: the row's "r" as written, or the number it was given
};

// Visits the rows of the sheet's <sheetData> in file order, one small tree at a time; the visit
// returns false to stop. A row that cannot be parsed or lies outside a sheet stops the walk with
// walk.problem set. False with an error when the XML is not well-formed where it was read.
bool ForEachSheetRow(const QByteArray &xml, RowWalk &walk, const std::function<bool(const SheetRow &)> &visit,
                     QString *error);

enum class CellProblem { None,
                         BadReference,
                         OutOfRange };

// Visits the <c> cells of a row with their column: the one their reference gives, or the one after
// the previous cell. The visit returns false to stop. A reference that is malformed or names another
// row, or a column beyond the sheet, stops the walk with the problem and that cell in badCell.
CellProblem ForEachRowCell(pugi::xml_node row, int rowNumber,
                           const std::function<bool(pugi::xml_node cell, int col)> &visit,
                           pugi::xml_node *badCell = nullptr);

}  // namespace xlsx
