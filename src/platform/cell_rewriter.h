#pragma once
// Replacing the text of one cell of an existing .xlsx workbook in place (the People workbook's
// A1), for when the rest of the file must stay exactly as the user left it: the cell keeps its
// style, every other part of the archive is copied unchanged, and only the cell's row is
// re-serialised. The archive is written to a new file and renamed over the old one, so a failed
// save leaves the old file whole.

#include <QString>

// Rows and columns count from 1; the sheet is found by name, ignoring case. Refuses a cell that
// holds a formula (other parts of the file refer to formulas). False with the reason on failure.
bool ReplaceCellText(const QString &fileName, const QString &sheetName, int row, int col, const QString &text,
                     QString *error);
