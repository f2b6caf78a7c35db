/*
 * Checks conversion between 1-based column numbers and letter names, and between a row and column
 * and an A1 address. It also checks MoveFormula, which shifts the relative references of a formula
 * by a number of rows and columns.
 */
#include "platform/cell_address.h"

#include <gtest/gtest.h>

TEST(CellAddress, NamesAndParsing)
{
    EXPECT_EQ(ColumnName(1), "A");
    EXPECT_EQ(ColumnName(18), "R");
    EXPECT_EQ(ColumnName(267), "JG");
    EXPECT_EQ(ColumnName(16384), "XFD");
    // Past the last column, XFD (16384), the name is empty.
    EXPECT_EQ(ColumnName(16385), "");
    EXPECT_EQ(CellAddress(2, 15), "O2");

    int row = 0, col = 0;
    EXPECT_TRUE(ParseCellAddress(u"O2", row, col));
    EXPECT_EQ(row, 2);
    EXPECT_EQ(col, 15);
    EXPECT_TRUE(ParseCellAddress(u"$d$2", row, col));
    EXPECT_EQ(col, 4);
    // Rejected: empty text, a row or column alone, row 0, a column past XFD, a row past 1048576, a
    // trailing space and a range.
    for (const char16_t *bad : {u"", u"2", u"O", u"O0", u"XFE1", u"A1048577", u"O2 ", u"A1:B2"})
        EXPECT_FALSE(ParseCellAddress(bad, row, col)) << QString::fromUtf16(bad).toStdString();
}

// Formulas are written for A1 and must read right at the first cell of their range.
TEST(CellAddress, MoveFormula)
{
    struct Case {
        const char16_t *formula;
        int rows, cols;
        const char16_t *moved;
    } cases[] = {
        {u"=$M1<>$M2", 1, 0, u"=$M2<>$M3"},
        {u"=mid($D1,1,2)=\"FF\"", 1, 3, u"=mid($D2,1,2)=\"FF\""},
        {u"=exact(A1, \"FF\")", 1, 17, u"=exact(R2, \"FF\")"},
        {u"=value(mid($M1,5,3))=(column(A1)-18)", 1, 17, u"=value(mid($M2,5,3))=(column(R2)-18)"},
        {u"=and(A1<>\"\",exact(mid(A1,1,2),\"A1\"))", 1, 11, u"=and(L2<>\"\",exact(mid(L2,1,2),\"A1\"))"},
        {u"=\"say \"\"B2\"\"\"&B2", 1, 1, u"=\"say \"\"B2\"\"\"&C3"},
        {u"=LOG10(A1)+1E5+A$1+$A$1", 2, 2, u"=LOG10(C3)+1E5+C$1+$A$1"},
        {u"=SUM(A1:B2)", 1, 1, u"=SUM(B2:C3)"},
        {u"=Sheet1!A1", 1, 1, u"=Sheet1!B2"},
    };
    // Quoted text, doubled quotes, function names such as LOG10, numbers such as 1E5, $-fixed
    // parts and sheet prefixes are kept; only the relative parts move.
    for (const Case &c : cases) {
        QString moved, error;
        ASSERT_TRUE(MoveFormula(c.formula, c.rows, c.cols, moved, &error)) << error.toStdString();
        EXPECT_EQ(moved, QString::fromUtf16(c.moved)) << QString::fromUtf16(c.formula).toStdString();
    }
    QString moved, error;
    // Moving XFD1 one column right would pass the last column, so the call fails and sets an
    // error.
    EXPECT_FALSE(MoveFormula(u"=XFD1", 0, 1, moved, &error));
    EXPECT_FALSE(error.isEmpty());
}
