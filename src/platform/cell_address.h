#pragma once
// A1-style cell addresses and the moving of relative references in formulas. Rows and columns
// count from 1, as in "A1".

#include <QString>
#include <QStringView>

constexpr int SheetMaxRows = 1048576;
constexpr int SheetMaxColumns = 16384;

// "A", "Z", "AA", ... for column 1, 26, 27, ...; empty outside 1..SheetMaxColumns.
QString ColumnName(int col);
// "R2" for row 2, column 18.
QString CellAddress(int row, int col);
// Parses "O2" or "$O$2" (letters case-insensitive) inside the sheet's bounds.
bool ParseCellAddress(QStringView address, int &row, int &col);

// The formula as it reads when moved by the given rows and columns: relative cell references
// shift, "$"-anchored parts stay, text in double quotes and function names are left alone. A
// leading "=" is kept. False (with the reason) when a reference would leave the sheet.
bool MoveFormula(QStringView formula, int rowOffset, int colOffset, QString &moved, QString *error);
