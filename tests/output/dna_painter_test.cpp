/*
 * Tests the DNA Painter export: the fixed web colour for each ancestral-path code, the fill-colour
 * lookup, and the CSV written from the per-chromosome PathF and PathM tables. PainterTest names
 * person A, person B and the test type, writes the file and reads the raw bytes back, so rows are
 * compared byte for byte, with a UTF-8 byte order mark and CRLF line ends. Chromosome 0 writes
 * every chromosome in one call; writing chromosome by chromosome keeps the writer open until
 * chromosome 23. The fixture's log file is checked for the row count and the assigned megabases.
 */
#include "output/colour_tables.h"
#include "output/dna_painter.h"
#include "support/run_fixture.h"

#include <QFile>
#include <QLocale>
#include <gtest/gtest.h>

TEST(ColourTables, DNAPainterColours)
{
    struct Case {
        QString code, want;
    };
    // Only upper-case codes of at least two F/M letters get a colour; a single letter, lower case,
    // another letter or an empty code give "".
    for (const Case &c : {Case{"FM", "#AAFFBF"}, Case{"FMMF", "#20DF50"}, Case{"MFF", "#DF9F9F"},
                          Case{"MMFMF", "#BFBF40"}, Case{"MMMM", "#FFFF00"}, Case{"F", ""}, Case{"fm", ""},
                          Case{"FX", ""}, Case{"FMU", ""}, Case{"", ""}})
        EXPECT_EQ(DNAPainterColor(c.code), c.want) << c.code.toStdString();
}

TEST(ColourTables, FillColours)
{
    RunState state;
    FillPathColors(state.Shared);
    struct Case {
        QString code;
        Color want;
    };
    // Case matters here: lower-case and mixed codes have their own paler colours, X and B share
    // 0xD4D4D4, and "x", "b" and "" share the neutral 0xF4F4F4.
    for (const Case &c : {Case{"FMF", 0xAAFFBF}, Case{"Fx", 0xAAFFF4}, Case{"u", 0xF8EAFF}, Case{"X", 0xD4D4D4},
                          Case{"B", 0xD4D4D4}, Case{"x", 0xF4F4F4}, Case{"b", 0xF4F4F4}, Case{"", 0xF4F4F4},
                          Case{"mm", 0xFFFFEA}, Case{"R", 0xDFAAFF}, Case{"fM", 0xEAFFFD}})
        EXPECT_EQ(PathFillColor(state.Shared, c.code), c.want) << c.code.toStdString();
}

namespace {

struct PainterTest : ::testing::Test {
    RunFixture fx;
    void SetUp() override
    {
        // These three values build the Match column, "FTDNA Ann vs Bob".
        fx.state.Shared.TypeA = "FTDNA";
        fx.state.Shared.PersonAName = "Ann";
        fx.state.Current.PersonBName = "Bob";
    }
    QByteArray WriteAndRead(int chromosome = 0)
    {
        const QString file = fx.Path("QVR_x_dnapainter.csv");
        WriteDNAPainterFile(fx.state.Shared, fx.state.Current, file, chromosome);
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
};

// Three byte-order-mark bytes, then the header row ending in CRLF.
const QByteArray Header = "\xEF\xBB\xBF"
                          "Chr,Start,End,cM,SNPs,Match,Conf,Group,Side,Notes,Colour\r\n";

}  // namespace

TEST_F(PainterTest, NestedRunsByteForByte)
{
    // Cell i of a chromosome covers i to i+1 Mbp. The FM run over cells 10 to 13 becomes 10000000
    // to 14000000, and the FMF cells nested inside it get a row of their own, 11000000 to
    // 13000000.
    fx.state.Current.PathF.at(1, 10) = "FM";
    fx.state.Current.PathF.at(1, 11) = "FMF";
    fx.state.Current.PathF.at(1, 12) = "FMF";
    fx.state.Current.PathF.at(1, 13) = "FM";
    EXPECT_EQ(WriteAndRead(), Header +
                                  "1,10000000,14000000,,,FTDNA Ann vs Bob,,FM,paternal,,#AAFFBF\r\n"
                                  "1,11000000,13000000,,,FTDNA Ann vs Bob,,FMF,paternal,,#9FDFAF\r\n");
    const QStringList log = fx.LogFileLines();
    // The four paternal cells count once as 4 Mbp, although the FMF cells also lie inside the FM
    // row.
    EXPECT_EQ(log.mid(log.size() - 3), QStringList({"", "2 lines written to DNA Painter file:  QVR_x_dnapainter.csv",
                                                    "Grandparents Mbp assigned:  4 (0.1%) paternal;  0 (0.0%) maternal"}));
}

TEST_F(PainterTest, BackwardRunAndRunsWithoutExactCode)
{
    // On chromosome 2 the MF run spans cells 10 and 11 and so includes the MFF cell; the MFF row
    // is written first, ending at 11000000.
    fx.state.Current.PathM.at(2, 10) = "MFF";
    fx.state.Current.PathM.at(2, 11) = "MF";
    fx.state.Current.PathF.at(23, 0) = "FMF";
    fx.state.Current.PathF.at(23, 1) = "FM";
    fx.state.Current.PathF.at(23, 2) = "FMM";
    // In the expected rows, the lone FM cell between FMF and FMM gives no row, "Fmx" is written
    // with an empty colour, and the single-letter "F" gives none.
    fx.state.Current.PathF.at(23, 154) = "Fmx";
    fx.state.Current.PathF.at(23, 153) = "F";
    EXPECT_EQ(WriteAndRead(), Header +
                                  "2,10000000,11000000,,,FTDNA Ann vs Bob,,MFF,maternal,,#DF9F9F\r\n"
                                  "2,10000000,12000000,,,FTDNA Ann vs Bob,,MF,maternal,,#FFAAAA\r\n"
                                  "23,0,1000000,,,FTDNA Ann vs Bob,,FMF,paternal,,#9FDFAF\r\n"
                                  "23,2000000,3000000,,,FTDNA Ann vs Bob,,FMM,paternal,,#8FEFA8\r\n"
                                  "23,154000000,155000000,,,FTDNA Ann vs Bob,,Fmx,paternal,,\r\n");
}

TEST_F(PainterTest, EmptyTablesGiveHeaderOnlyAndNamesCannotShiftColumns)
{
    // With empty tables the file holds only the header and the log reports 0 lines.
    EXPECT_EQ(WriteAndRead(), Header);
    EXPECT_TRUE(fx.LogFileLines().contains("0 lines written to DNA Painter file:  QVR_x_dnapainter.csv"));

    RunState s;
    s.Shared.TypeA = "GEDmatch";
    // A comma and double quotes in a name would shift CSV columns; the expected text shows the
    // comma turned into a space and the double quotes into single quotes.
    s.Shared.PersonAName = "Smith, \"Ann\"";
    s.Shared.NoPersonB = true;
    EXPECT_EQ(DNAPainterMatchText(s.Shared, s.Current), "GEDmatch Smith  'Ann' (single matches only)");
    // In a combined run the B side names the count of B people rather than one name.
    s.Shared.CombineAll = true;
    s.Shared.PersonBNames = {"B"};
    EXPECT_EQ(DNAPainterMatchText(s.Shared, s.Current), "GEDmatch Smith  'Ann' and 1 person");
}

TEST_F(PainterTest, ChromosomeByChromosome)
{
    fx.state.Current.PathF.at(5, 1) = "FF";
    const QString file = fx.Path("QVR_all_dnapainter.csv");
    // All calls share one file: the writer stays open after chromosomes 1 to 22 and is closed at
    // 23, so the header appears once and the chromosome 5 row follows it.
    for (int c = 1; c <= 23; ++c) {
        WriteDNAPainterFile(fx.state.Shared, fx.state.Current, file, c);
        EXPECT_EQ(bool(fx.state.Current.DNAPainterWriter), c < 23);
    }
    QFile f(file);
    f.open(QIODevice::ReadOnly);
    EXPECT_EQ(f.readAll(), Header + "5,1000000,2000000,,,FTDNA Ann vs Bob,,FF,paternal,,#AAD5FF\r\n");
}
