/*
 * Converts column numbers to A1-style letters and back, and shifts relative references inside
 * formula text. ColumnName and CellAddress build addresses. matchReference recognises one
 * [$]letters[$]digits reference at a given position. ParseCellAddress and MoveFormula both use it:
 * ParseCellAddress requires the match to cover the whole string and lie inside the sheet.
 * MoveFormula scans a formula left to right, copying quoted text and names unchanged and rewriting
 * each reference it matches.
 */
#include "platform/cell_address.h"

QString ColumnName(int col)
{
    if (col < 1 || col > SheetMaxColumns)
        return QString();
    QString name;
    while (col > 0) {
        // Subtracting 1 before dividing makes the letters run from A to Z with no zero digit, so
        // 26 gives "Z" rather than "A0". For 28: rem 1 gives 'B', col becomes 1, rem 0 gives 'A',
        // so the result is "AB".
        const int rem = (col - 1) % 26;
        name.prepend(QChar(u'A' + rem));
        col = (col - 1) / 26;
    }
    return name;
}

QString CellAddress(int row, int col)
{
    return ColumnName(col) + QString::number(row);
}

namespace {

bool isAsciiLetter(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// A reference found at position i: [$]letters[$]digits, not glued to a name before or after.
struct RefMatch {
    qsizetype length = 0;
    bool colAbsolute = false, rowAbsolute = false;
    int row = 0, col = 0;
};

bool matchReference(QStringView s, qsizetype i, RefMatch &m)
{
    qsizetype p = i;
    m = RefMatch();
    if (p < s.size() && s[p] == u'$') {
        m.colAbsolute = true;
        ++p;
    }
    const qsizetype lettersStart = p;
    // The loop stops after four letters, so a run of four or more is rejected by the check below
    // instead of being read as a shorter column.
    while (p < s.size() && isAsciiLetter(s[p]) && p - lettersStart < 4)
        ++p;
    const qsizetype letters = p - lettersStart;
    if (letters < 1 || letters > 3)
        return false;
    if (p < s.size() && s[p] == u'$') {
        m.rowAbsolute = true;
        ++p;
    }
    const qsizetype digitsStart = p;
    // Reading at most eight digits keeps toInt within int range. A ninth digit then counts as
    // glued by the check below, so the whole match fails.
    while (p < s.size() && isDigit(s[p]) && p - digitsStart < 8)
        ++p;
    if (p == digitsStart)
        return false;
    // Glued to more name characters (LOG10(, A1B, A1_x) or a call: not a reference.
    if (p < s.size() && (isAsciiLetter(s[p]) || isDigit(s[p]) || s[p] == u'_' || s[p] == u'(' || s[p] == u'.'))
        return false;
    int col = 0;
    for (qsizetype k = lettersStart; k < lettersStart + letters; ++k)
        col = col * 26 + (s[k].toUpper().unicode() - u'A' + 1);
    bool ok = false;
    const int row = s.mid(digitsStart, p - digitsStart).toInt(&ok);
    if (!ok)
        return false;
    // The length runs from i, so it includes a leading "$".
    m.length = p - i;
    m.row = row;
    m.col = col;
    return true;
}

}  // namespace

bool ParseCellAddress(QStringView address, int &row, int &col)
{
    RefMatch m;
    // The length check rejects anything after the reference, such as "A1 " or "A1B".
    if (!matchReference(address, 0, m) || m.length != address.size())
        return false;
    if (m.row < 1 || m.row > SheetMaxRows || m.col < 1 || m.col > SheetMaxColumns)
        return false;
    row = m.row;
    col = m.col;
    return true;
}

bool MoveFormula(QStringView formula, int rowOffset, int colOffset, QString &moved, QString *error)
{
    moved.clear();
    moved.reserve(formula.size() + 8);
    qsizetype i = 0;
    while (i < formula.size()) {
        const QChar c = formula[i];
        if (c == u'"') {  // a text literal, with "" as an escaped quote
            qsizetype j = i + 1;
            while (j < formula.size()) {
                if (formula[j] == u'"') {
                    if (j + 1 < formula.size() && formula[j + 1] == u'"') {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // When the closing quote is missing, j reaches the end and the rest of the formula is
            // copied as text.
            const qsizetype end = qMin(j + 1, formula.size());
            moved.append(formula.mid(i, end - i));
            i = end;
            continue;
        }
        // A letter, digit, "_" or "." just before means position i is inside a name, so no
        // reference may start there.
        const bool glued = i > 0 && (isAsciiLetter(formula[i - 1]) || isDigit(formula[i - 1]) || formula[i - 1] == u'_' || formula[i - 1] == u'.');
        RefMatch m;
        if (!glued && (c == u'$' || isAsciiLetter(c)) && matchReference(formula, i, m)) {
            // Only the parts without "$" move: "B$2" shifted by one row and one column becomes
            // "C$2".
            const int col = m.colAbsolute ? m.col : m.col + colOffset;
            const int row = m.rowAbsolute ? m.row : m.row + rowOffset;
            if (col < 1 || col > SheetMaxColumns || row < 1 || row > SheetMaxRows) {
                if (error)
                    *error = QStringLiteral("The formula %1 would refer outside the sheet.").arg(formula);
                return false;
            }
            if (m.colAbsolute)
                moved.append(u'$');
            moved.append(ColumnName(col));
            if (m.rowAbsolute)
                moved.append(u'$');
            moved.append(QString::number(row));
            i += m.length;
            continue;
        }
        // Copy a whole name at once so that its tail is never taken for a reference.
        if (isAsciiLetter(c) || c == u'_') {
            qsizetype j = i;
            while (j < formula.size() && (isAsciiLetter(formula[j]) || isDigit(formula[j]) || formula[j] == u'_' || formula[j] == u'.'))
                ++j;
            moved.append(formula.mid(i, j - i));
            i = j;
            continue;
        }
        moved.append(c);
        ++i;
    }
    return true;
}
