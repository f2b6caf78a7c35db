/*
 * Tests the plain-text helpers used on imported names and fields: counted-noun wording, picking
 * comma- or space-separated fields, finding the nth occurrence of a substring, trimming quotes,
 * squeezing spaces, dropping commas, counting a character, and comparing names under full Unicode
 * case folding. Each case compares a return value with a literal, so no state is shared between
 * tests.
 */
#include "import/texts.h"

#include <gtest/gtest.h>

TEST(Plural, CountedNouns)
{
    // The second text is used either as a whole plural word ("people") or as an ending appended to
    // the singular ("es" gives "segment matches").
    EXPECT_EQ(Plural(1, "person", "people"), "1 person");
    EXPECT_EQ(Plural(0, "person", "people"), "0 people");
    EXPECT_EQ(Plural(2, "segment match", "es"), "2 segment matches");
    EXPECT_EQ(Plural(3, "blank line", "blank lines"), "3 blank lines");
    // A count of -1 takes the plural, so the singular appears only for exactly 1.
    EXPECT_EQ(Plural(-1, "line", "s"), "-1 lines");
}

TEST(TextRoutines, FieldsAndPositions)
{
    struct Case {
        QString s;
        int n;
        QString want;
    };
    // Fields are numbered from 1. The empty field between two commas gives "", and 0 or a number
    // past the last field also gives "".
    for (const Case &c : {Case{"a,,c", 2, ""}, Case{"a,,c", 3, "c"}, Case{"a,,c", 4, ""},
                          Case{"", 1, ""}, Case{"abc", 1, "abc"}, Case{"abc", 0, ""}})
        EXPECT_EQ(ExtractField(c.s, ',', c.n), c.want) << c.s.toStdString() << " " << c.n;

    // Returns field n and every field after it, joined by the separator; "a b c" from 2 gives "b
    // c", while 1, 0 or a start past the end give "".
    EXPECT_EQ(ExtractFieldsFrom("a b c", ' ', 2), "b c");
    EXPECT_EQ(ExtractFieldsFrom("a b c", ' ', 1), "");
    EXPECT_EQ(ExtractFieldsFrom("a b", ' ', 4), "");
    EXPECT_EQ(ExtractFieldsFrom("a b c", ' ', 0), "");

    // The result is a 1-based position. Occurrences may overlap: in "aaaa" the second "aa" starts
    // at 3. Too few matches, n = 0 or an empty pattern give 0.
    EXPECT_EQ(PosNth("ab", "xabyab", 2), 5);
    EXPECT_EQ(PosNth("aa", "aaaa", 2), 3);
    EXPECT_EQ(PosNth("ab", "xab", 2), 0);
    EXPECT_EQ(PosNth("ab", "xab", 0), 0);
    EXPECT_EQ(PosNth("", "xab", 1), 0);

    // Quotes are removed only when the text both starts and ends with one; inner quotes stay, and
    // a lone quote counts as both ends.
    EXPECT_EQ(StripQuotes("\"abc\""), "abc");
    EXPECT_EQ(StripQuotes("\"a\"b\""), "a\"b");
    EXPECT_EQ(StripQuotes("\""), "");
    EXPECT_EQ(StripQuotes("\"abc"), "\"abc");
    // Only runs of spaces shrink to one space, edges included; tabs are left alone.
    EXPECT_EQ(CollapseSpaces("  a   b "), " a b ");
    EXPECT_EQ(CollapseSpaces("a\t\tb"), "a\t\tb");
    EXPECT_EQ(RemoveCommas("1,234,5"), "12345");
    EXPECT_EQ(CountChar(',', "a,b,,c"), 3);
}

TEST(TextRoutines, NamesIgnoringCaseFoldFully)
{
    const struct {
        // Each pair is also checked in reverse, so the comparison must be symmetric; the folds
        // include one letter becoming two, final sigma, the Kelvin sign and a ligature, while
        // accents still count.
        const char16_t *a, *b;
        bool same;
    } cases[] = {
        {u"FRANÇOIS ROUSSEAU", u"François Rousseau", true},
        {u"ann tester", u"ANN TESTER", true},
        {u"STRASSE", u"Straße", true},  // one letter folds to two
        {u"Straẞe", u"strasse", true},
        {u"ΟΔΥΣΣΕΥΣ", u"οδυσσευς", true},  // final sigma
        {u"\u212Aim", u"kim", true},       // Kelvin sign
        {u"ﬁnn", u"FINN", true},
        {u"Ann Tester", u"Ann Teste", false},
        {u"Ann Tester", u"Ann Testér", false},
        {u"", u"", true},
        {u"a", u"", false},
    };
    for (const auto &c : cases) {
        const QString a = QString::fromUtf16(c.a), b = QString::fromUtf16(c.b);
        EXPECT_EQ(SameIgnoringCase(a, b), c.same) << a.toStdString() << " / " << b.toStdString();
        EXPECT_EQ(SameIgnoringCase(b, a), c.same) << b.toStdString() << " / " << a.toStdString();
    }
    // EndsOf is true only when the folded name ends the folded text; a name at the start does not
    // count.
    const CaseFoldedName kit(u"AB1234");
    EXPECT_TRUE(kit.EndsOf(u"Jörg Müller ab1234"));
    EXPECT_TRUE(kit.SameAs(u"ab1234"));
    EXPECT_FALSE(kit.EndsOf(u"ab1234 Jörg"));
    EXPECT_EQ(FoldCase(u"ÅSA Ström"), u"åsa ström");
}
