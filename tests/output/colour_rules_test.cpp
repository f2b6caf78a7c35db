/*
 * Checks the two format builders used for path colours. MakePathFormat keeps every setting of the
 * current fill template and replaces only the fill colour, taken from the filled colour table.
 * MakeColorRule keeps the formula text and gives a solid fill with no other settings.
 */
#include "output/colour_tables.h"
#include "run/run_state.h"

#include <gtest/gtest.h>

TEST(ColourRules, PathFormatCopiesTheTemplateWithTheCodesFill)
{
    RunState state;
    FillPathColors(state.Shared);
    state.Current.FillFormatTemplate.Pattern = FillPattern::Solid;
    state.Current.FillFormatTemplate.Align = HorizontalAlign::Center;
    state.Current.FillFormatTemplate.FontSize = 10;
    const CellFormat f = MakePathFormat(state.Shared, state.Current, QStringLiteral("FMF"));
    CellFormat want = state.Current.FillFormatTemplate;
    // 0xAAFFBF is the table colour for "FMF", the same value the fill-colour test expects.
    want.FillColor = 0xAAFFBF;
    EXPECT_EQ(f, want);

    // Code "x" gets the neutral 0xF4F4F4, the same fill colour it has on its own.
    const ConditionalRule rule = MakeColorRule(state.Shared, QStringLiteral("=exact(A1, \"b\")"), QStringLiteral("x"));
    EXPECT_EQ(rule.Formula, QStringLiteral("=exact(A1, \"b\")"));
    CellFormat fill;
    fill.Pattern = FillPattern::Solid;
    fill.FillColor = 0xF4F4F4;
    EXPECT_EQ(rule.Format, fill) << "only the fill is set";
}
