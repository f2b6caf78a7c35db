/*
 * Exercises the text and number helpers used during import: counted nouns, delimited fields,
 * substring search, quote and space cleanup, and lenient number parsing. It also covers
 * locale-aware elapsed time, chromosome and boolean ordering, and record bins. The Log test shows
 * that a RunState writes to its window before any log file exists, and to both after a writer is
 * set and ConnectLogs is called. The last test checks full Unicode case folding for comparing
 * names.
 */
#include "import/records.h"
#include "import/shared_routines.h"
#include "run/run_state.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(Plural, CountedNouns)
{
    // Any count but 1 takes the plural, including 0 and -1. In these cases es and s are appended
    // to the singular, while people and blank lines replace it.
    EXPECT_EQ(Plural(1, "person", "people"), "1 person");
    EXPECT_EQ(Plural(0, "person", "people"), "0 people");
    EXPECT_EQ(Plural(2, "segment match", "es"), "2 segment matches");
    EXPECT_EQ(Plural(3, "blank line", "blank lines"), "3 blank lines");
    EXPECT_EQ(Plural(-1, "line", "s"), "-1 lines");
}

TEST(TextRoutines, FieldsAndPositions)
{
    struct Case { QString s; int n; QString want; };
    // Fields count from 1. An empty field between two commas, a field number past the end, and 0
    // each give an empty string, and text without the separator is its own field 1.
    for (const Case &c : {Case{"a,,c", 2, ""}, Case{"a,,c", 3, "c"}, Case{"a,,c", 4, ""},
                          Case{"", 1, ""}, Case{"abc", 1, "abc"}, Case{"abc", 0, ""}})
        EXPECT_EQ(ExtractField(c.s, ',', c.n), c.want) << c.s.toStdString() << " " << c.n;

    // Returns field n through the end with its separators, so field 2 of "a b c" is "b c".
    EXPECT_EQ(ExtractFieldsFrom("a b c", ' ', 2), "b c");
    EXPECT_EQ(ExtractFieldsFrom("a b c", ' ', 1), "");
    EXPECT_EQ(ExtractFieldsFrom("a b", ' ', 4), "");
    EXPECT_EQ(ExtractFieldsFrom("a b c", ' ', 0), "");

    // Positions are 1-based, and 0 means not found. Matches may overlap, so the second "aa" in
    // "aaaa" is at 3. An n of 0 or an empty needle gives 0.
    EXPECT_EQ(PosNth("ab", "xabyab", 2), 5);
    EXPECT_EQ(PosNth("aa", "aaaa", 2), 3);
    EXPECT_EQ(PosNth("ab", "xab", 2), 0);
    EXPECT_EQ(PosNth("ab", "xab", 0), 0);
    EXPECT_EQ(PosNth("", "xab", 1), 0);

    // One quote is removed at each end only when both are present, and inner quotes stay. A lone
    // quote counts as both ends. CollapseSpaces shrinks runs of spaces only, leaving tabs, and
    // CountChar counts adjacent commas separately.
    EXPECT_EQ(StripQuotes("\"abc\""), "abc");
    EXPECT_EQ(StripQuotes("\"a\"b\""), "a\"b");
    EXPECT_EQ(StripQuotes("\""), "");
    EXPECT_EQ(StripQuotes("\"abc"), "\"abc");
    EXPECT_EQ(CollapseSpaces("  a   b "), " a b ");
    EXPECT_EQ(CollapseSpaces("a\t\tb"), "a\t\tb");
    EXPECT_EQ(RemoveCommas("1,234,5"), "12345");
    EXPECT_EQ(CountChar(',', "a,b,,c"), 3);
}

TEST(Numbers, ParseWithoutValidation)
{
    struct IntCase { QString s; int32_t want; };
    // Commas are skipped and digits stop at the point, so 12.9 truncates to 12, and empty text is
    // 0. No range check is made: 2^31 wraps to INT32_MIN and 2^32 to 0.
    for (const IntCase &c : {IntCase{"1,234,567", 1234567}, IntCase{"12.9", 12}, IntCase{"", 0},
                             IntCase{"-5", -25}, IntCase{"4294967296", 0}, IntCase{"2147483648", INT32_MIN}})
        EXPECT_EQ(ParseInteger(c.s), c.want) << c.s.toStdString();

    struct RealCase { QString s; double want; };
    for (const RealCase &c : {RealCase{"12.34", 12.34}, RealCase{"1,234.5", 1234.5}, RealCase{".5", 0.5},
                              RealCase{"7", 7}, RealCase{"1.2.3", 1.203}})
        EXPECT_DOUBLE_EQ(ParseReal(c.s), c.want) << c.s.toStdString();
}

TEST(Numbers, FormatElapsedFollowsLocale)
{
    // Milliseconds are shown as seconds to two decimals with the default locale's separator.
    // setDefault stays in force for later tests in the same process.
    EXPECT_EQ(FormatElapsed(1234), "1.23 sec");
    EXPECT_EQ(FormatElapsed(0), "0.00 sec");
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(FormatElapsed(1234), "1,23 sec");
}

TEST(Orders, ChromosomesAndBooleans)
{
    EXPECT_LT(CompareChromosomes("2", "10"), 0);
    EXPECT_EQ(CompareChromosomes("X", "22"), 1);
    EXPECT_EQ(CompareChromosomes("22", "X"), -1);
    EXPECT_EQ(CompareChromosomes("X", "X"), 0);
    EXPECT_GT(CompareChromosomes("10", "9"), 0);
    EXPECT_EQ(CompareBooleans(true, false), -1);
    EXPECT_EQ(CompareBooleans(false, true), 1);
    EXPECT_EQ(CompareBooleans(true, true), 0);
}

TEST(Records, ChromosomesAndBins)
{
    EXPECT_EQ(ChromosomeNumber("X"), 23);
    EXPECT_EQ(ChromosomeNumber("10"), 10);
    EXPECT_EQ(ChromosomeNameOf(23), "X");
    EXPECT_EQ(MbBin(1000000), 1);
    EXPECT_EQ(MbBin(1999999), 1);
    EXPECT_EQ(MbBin(2000000), 2);
    EXPECT_EQ(ChromosomeMbp[22], 51);
    EXPECT_EQ(ChromosomeMbp[23], 154);
    // A position in a chromosome's last megabase has a bin in every per-bin table.
    for (int c = 1; c <= ChromosomeCount; ++c)
        EXPECT_LT(MbBin(ChromosomeMbp[c] * 1000000 + 999999), BinsPerChromosome) << c;

    PeopleMap people;
    people.insert("Ann", TPerson{.Name = "Ann"});
    people.insert("ann", TPerson{.Name = "ann"});
    EXPECT_EQ(people.size(), 2);
    TPerson copy = people.value("Ann");
    copy.MRCA = "FM";
    EXPECT_TRUE(people.value("Ann").MRCA.isEmpty());
}

TEST(Log, WritesWindowAndFile)
{
    QTemporaryDir dir;
    RunState state;
    Log(state.Shared.Log, "before the run");  // no log file: window only, no crash
    // The line logged before ConnectLogs reached only the window, so the file holds just the
    // second line.
    state.LogWriter = std::make_unique<TextWriter>(dir.filePath("log.txt"));
    state.ConnectLogs();
    Log(state.Shared.Log, "Ünïcode line");
    state.LogWriter->Close();
    EXPECT_EQ(state.Form.Memo1.Lines, QStringList({"before the run", "Ünïcode line"}));
    QFile f(dir.filePath("log.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file starts with a UTF-8 byte order mark, and the line ends with CR LF.
    EXPECT_EQ(f.readAll(), QByteArray("\xEF\xBB\xBF") + QString("Ünïcode line").toUtf8() + "\r\n");
}

TEST(SharedRoutines, NamesIgnoringCaseFoldFully)
{
    // Each pair is compared in both orders. A dropped letter or an added accent still counts as
    // different.
    const struct {
        const char16_t *a, *b;
        bool same;
    } cases[] = {
        {u"FRANÇOIS ROUSSEAU", u"François Rousseau", true},
        {u"ann tester", u"ANN TESTER", true},
        {u"STRASSE", u"Straße", true},       // one letter folds to two
        {u"Straẞe", u"strasse", true},
        {u"ΟΔΥΣΣΕΥΣ", u"οδυσσευς", true},  // final sigma
        {u"\u212Aim", u"kim", true},          // Kelvin sign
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
    // CaseFoldedName folds its text once. EndsOf matches only at the end of the other text, SameAs
    // only the whole of it, and both ignore case.
    const CaseFoldedName kit(u"AB1234");
    EXPECT_TRUE(kit.EndsOf(u"Jörg Müller ab1234"));
    EXPECT_TRUE(kit.SameAs(u"ab1234"));
    EXPECT_FALSE(kit.EndsOf(u"ab1234 Jörg"));
    EXPECT_EQ(FoldCase(u"ÅSA Ström"), u"åsa ström");
}
