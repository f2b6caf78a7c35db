#pragma once
// WorkbookReader: reads cell values from an existing .xlsx workbook (the People workbook), whoever
// wrote it. Rows and columns count from 1.
//
//   WorkbookReader book;
//   if (!book.Open(path) || !book.SelectSheet("People")) report(book.ErrorString());
//   CellValue a1 = book.Cell(1, 1);
//   if (a1.Kind == CellKind::Text) ... a1.Text ...
//   for (int row = 2; row <= book.LastRow(); ++row) ...
//
// Damaged or hostile files give an error text, never a crash: not a zip, a truncated zip, missing
// parts, malformed XML, a part that would inflate past 256 MB, rows beyond 1,048,576. Memory stays
// near the size of the selected sheet's values: sheets are read one row at a time.

#include <QString>
#include <QStringList>
#include <memory>

// The number of a sheet's <row> element: the leading decimal digits of its "r" attribute, as
// spreadsheet programs read it ("1.0" and "1e0" are row 1), or the row after `previous` when it has
// no "r" (pass nullptr). Outside 1..SheetMaxRows (also no digits at all) the sheet is damaged. The
// cell rewriter numbers rows by this same rule, so that both find the same row.
int SheetRowNumber(const char *r, int previous);

enum class CellKind { Empty,
                      Text,
                      Number,
                      Other };  // Other: a truth value, an error, a date text

struct CellValue {
    CellKind Kind = CellKind::Empty;
    QString Text;       // Kind Text: shared, inline or formula-result text
    double Number = 0;  // Kind Number (dates are numbers too)
};

class WorkbookReader {
public:
    WorkbookReader();
    ~WorkbookReader();
    WorkbookReader(const WorkbookReader &) = delete;
    WorkbookReader &operator=(const WorkbookReader &) = delete;

    // Opens the workbook and reads its list of sheets; no sheet is selected yet.
    bool Open(const QString &fileName);
    void Close();
    QString ErrorString() const;

    QStringList SheetNames() const;  // in tab order
    // Loads a sheet's values; names compare ignoring case, as the spreadsheet does.
    bool SelectSheet(const QString &name);
    bool SelectSheet(int sheet);  // 1 = the first tab
    // Loads only rows 1 to `rows` of a sheet, inflating no more of the file than holds them (and
    // of the shared strings no more than they use): reading A1 of a sheet of a million rows.
    bool SelectSheetTop(const QString &name, int rows);

    // The last row of the selected sheet that holds a value (0 when none). Empty cells that only
    // carry a format do not count.
    int LastRow() const;
    CellValue Cell(int row, int col) const;

private:
    struct Data;
    std::unique_ptr<Data> d;
};
