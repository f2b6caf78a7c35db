#pragma once
// WorkbookWriter: builds a new .xlsx workbook in memory and saves it. It stands in for the
// spreadsheet component that the result workbooks and the People workbook are written with.
//
// Sheets, rows and columns count from 1 ("A1" is row 1, column 1; the first sheet is sheet 1).
// Every operation works on the active sheet. Cells are held compactly (8 bytes each, texts and
// formats shared) and only turned into a file by Save(), so a cell can still be restyled after it
// was written, unless the caller has declared its row final (SealRows, SealSheet): such rows are
// written out at once and let go, which keeps a sheet of a million rows out of memory.
//
//   WorkbookWriter book;                          // one sheet, "Sheet1"
//   book.RenameSheet("Chr 1-23");
//   CellFormat fill = book.ShownFormat(1, 1).WithSolidFill(0xAAFFBF);
//   int fillIndex = book.AddFormat(fill);         // equal formats share one index
//   book.WriteText(1, 1, "NAME-A");
//   book.WriteInteger(2, 6, 1234567, fillIndex);
//   book.SetColWidth(2, 3, 7862);                 // 1/256 of a character
//   book.FreezePanes("O2");
//   if (!book.Save(path)) report(book.ErrorString());
//
// Writes outside the sheet (beyond row 1,048,576 or column 16,384) are refused: the call returns
// false, and Save() refuses the workbook with the same message, so a broken file is never written.

#include "platform/cell_format.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>

struct CellRange {
    int FirstRow = 1, FirstCol = 1, LastRow = 1, LastCol = 1;
};

// One rule of a conditional format: a formula written for cell A1 (it moves with each cell of the
// ranges, "$"-anchored parts staying) and the format shown where it holds. Only the fill and the
// border sides of the format take effect.
struct ConditionalRule {
    QString Formula;  // such as "=$M1<>$M2"
    CellFormat Format;
};

class WorkbookWriter {
public:
    static constexpr int DefaultFormatIndex = 0;  // the workbook's default cell format
    static constexpr int NoOwnFormat = -1;        // write a value, keep the cell's format

    // A new workbook with one empty sheet named "Sheet1", which is active.
    WorkbookWriter();
    ~WorkbookWriter();
    WorkbookWriter(const WorkbookWriter &) = delete;
    WorkbookWriter &operator=(const WorkbookWriter &) = delete;

    // --- Sheets
    int SheetCount() const;
    // Appends an empty sheet after the last one and returns its number; the active sheet stays.
    int AddSheet();
    bool SelectSheet(int sheet);
    bool SelectSheet(const QString &name);
    int ActiveSheet() const;
    QString SheetName() const;
    // Spreadsheet rules: 1 to 31 characters, none of : \ / ? * [ ], unique ignoring case.
    bool RenameSheet(const QString &name);
    void SetZoom(int percent);  // 10..400

    // --- Formats
    int AddFormat(const CellFormat &format);
    const CellFormat &Format(int index) const;
    int FormatCount() const;
    // The format a cell shows: its own, else its column's default, else the workbook default.
    int ShownFormatIndex(int row, int col) const;
    const CellFormat &ShownFormat(int row, int col) const { return Format(ShownFormatIndex(row, col)); }

    // --- Cells. Text is always a text cell, never a formula. Empty text leaves no value (the cell
    // keeps only a format it has). Texts longer than a cell holds (32,767 UTF-16 units, counted in
    // the text itself, not as the file escapes it) are cut to that length, never inside a pair.
    bool WriteText(int row, int col, const QString &text, int format = NoOwnFormat);
    bool WriteReal(int row, int col, double value, int format = NoOwnFormat);
    bool WriteInteger(int row, int col, qint64 value, int format = NoOwnFormat)
    {
        return WriteReal(row, col, double(value), format);
    }
    bool ApplyFormat(int row, int col, int format);
    bool ApplyFormat(const CellRange &range, int format);

    // --- Columns
    // The format of cells that have none of their own, also of cells written later.
    bool SetColFormat(int firstCol, int lastCol, int format);
    // Width in 1/256 of a character, as the file stores it (padding included). The file keeps it
    // to the nearest whole pixel of the default font (1/7 of a character).
    bool SetColWidth(int firstCol, int lastCol, int width256);
    int ColWidth(int col) const;  // -1 when not set
    // Sets each column of the range to the width of its widest value in the rows given (text and
    // number cells, as shown), times factor, plus margin256. A text's width is the sum of its
    // characters' widths in the default 11-point font (Calibri metrics, 7 pixels to a digit,
    // scaled by the cell's font size), in characters of 7 pixels. No minimum, no maximum.
    bool AutoFitColumns(int firstCol, int lastCol, int firstRow, int lastRow, double factor,
                        int margin256);

    // --- Sheet view and conditional formats
    // "O2" keeps row 1 and columns A to N in view. "A1" removes the frozen panes.
    bool FreezePanes(const QString &topLeftScrollingCell);
    // Rules take precedence in the order they are added on the sheet, across all its
    // conditional formats: where two rules that set the same thing hold, the earlier one wins.
    bool AddConditionalFormat(const QList<CellRange> &ranges, const QList<ConditionalRule> &rules);

    // --- Saving
    // Rows 1 to lastRow of the active sheet are final: their cells are written out now, deflated
    // into an unnamed file of the temporary folder (into memory where that file cannot take them),
    // and let go, so that a large workbook need not hold all its cells at once. Later writes to those rows are refused, and so is saving the workbook; so are column
    // formats, which the written rows could no longer take. Name, zoom, panes, widths and
    // conditional formats may still change, and rows below may still be written.
    bool SealRows(int lastRow);
    static constexpr int RowsToSealAtOnce = 4096;  // enough to keep the cost of each call small
    // The same for every row of the active sheet, which takes no more cells.
    bool SealSheet();
    // Writes the workbook to a new file beside fileName and renames it over fileName, so a failed
    // save leaves an existing file as it was. False with ErrorString() on any failure. lastCheck,
    // when given, runs just before fileName is replaced: a text it returns refuses the save.
    bool Save(const QString &fileName, const std::function<QString()> &lastCheck = {});
    QString ErrorString() const;
    // True when Save() refused because a sheet would need more rows than a sheet holds.
    bool RowLimitExceeded() const;
    // "The sheet "NAME" would need 1,100,001 rows, but a sheet holds at most 1,048,576 rows."
    static QString RowLimitMessage(const QString &sheetName, qint64 rowsNeeded);

private:
    struct Data;
    std::unique_ptr<Data> d;
};
