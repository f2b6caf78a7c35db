/*
 * Reads and writes Person A's sex header in A1 of the People sheet, using the two texts that
 * SexCellHeader gives.
 */
#include "run/people_sex_cell.h"

#include "platform/cell_rewriter.h"
#include "platform/workbook_reader.h"

QString SexCellHeader(int sex)
{
    // Any sex other than 0 gets the second header.
    return sex == 0 ? QStringLiteral("NAME-A (1 X)") : QStringLiteral("NAME-A (2 X)");
}

SexCellRead ReadPeopleSexCell(const QString &peopleFile)
{
    SexCellRead result;
    WorkbookReader book;
    // A1 alone: the rest of a large sheet is not inflated.
    if (!book.Open(peopleFile) || !book.SelectSheetTop(PeopleSheetName, 1)) {
        result.Error = QStringLiteral("Could not read the People file: ") + book.ErrorString();
        return result;
    }
    const CellValue a1 = book.Cell(1, 1);
    result.Ok = true;
    // Ok is set even when A1 is empty or holds a number; IsText tells them apart.
    result.IsText = a1.Kind == CellKind::Text;
    result.Text = a1.Text;
    return result;
}

bool WritePeopleSexCell(const QString &peopleFile, const QString &header, QString *error)
{
    return ReplaceCellText(peopleFile, PeopleSheetName, 1, 1, header, error);
}
