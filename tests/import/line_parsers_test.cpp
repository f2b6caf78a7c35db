/*
 * Tests the CSV line parsers that turn one line of a match file into a TMatch row, and the helpers
 * they share: NextCsvField, NextChromosome and RoundCentimorgans. Each parser takes a position
 * that it advances, the text end, the row to fill and, for most, the texts of the line before. The
 * tests wrap them all in one Parser signature and check the fields filled, the text left where the
 * parser stopped, and when earlier names and extras are shared rather than newly made. Random,
 * malformed and very long input checks that each pass moves forward and stays within the text.
 */
#include "import/file_recognition.h"
#include "import/line_parsers.h"

#include <QRandomGenerator>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// A line parser with the texts of the line before (MyHeritage and one-to-one lines take none).
using Parser = std::function<void(TextPos &, TextPos, TMatch &, const EarlierTexts *)>;

// The row that was filled and the unread remainder, so that a test can check where parsing
// stopped.
struct Parsed {
    TMatch row;
    QString rest;  // the text from where the parser stopped
};

// Runs one parser from the text's start. The rest is everything from where the parser left the
// position, for example "\r\n" when a parser stops at its line end.
Parsed ParseWith(const QString &text, const Parser &parse, const EarlierTexts *earlier = nullptr)
{
    TextPos p = text.constData();
    const TextPos end = p + text.size();
    Parsed r;
    parse(p, end, r.row, earlier);
    r.rest = QString(p, end - p);
    return r;
}

// The old layout reads the tester from each line, so the name passed here is not used, as the
// "ignored" text shows.
const Parser FtdnaOld = [](TextPos &p, TextPos e, TMatch &r, const EarlierTexts *t) {
    ParseFTDNALine(p, e, MatchFileVariants::FTDNABeforeJuly2021, u"ignored"_s, r, t);
};
// The 2021 layout puts the name passed here into every row's Name.
const Parser FtdnaNew = [](TextPos &p, TextPos e, TMatch &r, const EarlierTexts *t) {
    ParseFTDNALine(p, e, MatchFileVariants::FTDNANewJuly2021, u"Tess Ter"_s, r, t);
};
const Parser GedNew = [](TextPos &p, TextPos e, TMatch &r, const EarlierTexts *t) {
    ParseGEDmatchLine(p, e, MatchFileVariants::NewGEDmatch, r, t);
};
const Parser GedOld = [](TextPos &p, TextPos e, TMatch &r, const EarlierTexts *t) {
    ParseGEDmatchLine(p, e, MatchFileVariants::OldGEDmatch, r, t);
};
const Parser Relatives = [](TextPos &p, TextPos e, TMatch &r, const EarlierTexts *t) {
    Parse23andMeLine(u"Tess Ter"_s, p, e, r, t);
};
const Parser Gedcom = [](TextPos &p, TextPos e, TMatch &r, const EarlierTexts *t) { ParseDNAGedcomLine(p, e, r, t); };
// MyHeritage and one-to-one parsers take no earlier texts, so their adapters drop that argument.
const Parser MyHeritage = [](TextPos &p, TextPos e, TMatch &r, const EarlierTexts *) { ParseMyHeritageLine(p, e, r); };
const Parser OneToOne = [](TextPos &p, TextPos e, TMatch &r, const EarlierTexts *) {
    // One-to-one lines carry no names, so both people come from the arguments.
    ParseOneToOneLine(u"Tess A1"_s, u"Bob B2"_s, p, e, r);
};

// A 23andMe line of 31 fields, "f1" to "f31" but those `given` by index, so that each value read
// shows the column it came from.
QString RelativeLine(const std::vector<std::pair<int, QString>> &given)
{
    QStringList fields;
    for (int i = 1; i <= 31; ++i)
        fields << u"f%1"_s.arg(i);
    // The index is zero-based while the default texts count from 1, so index 12 replaces "f13".
    for (const auto &[index, text] : given)
        fields[index] = text;
    return fields.join(u',');
}

// The fields of one line as NextCsvField gives them, up to its line end, and what is left.
QStringList Fields(const QString &text, QString *rest = nullptr)
{
    QStringList fields;
    TextPos p = text.constData();
    const TextPos end = p + text.size();
    // Stops at a CR or LF before calling NextCsvField, because at a line end that call gives an
    // empty field without moving, so looping on it there would never end.
    while (p < end && *p != u'\r' && *p != u'\n') {
        QStringView field;
        NextCsvField(p, end, field);
        fields << field.toString();
    }
    if (rest)
        *rest = QString(p, end - p);
    return fields;
}

}  // namespace

TEST(NextCsvField, QuotingAndTrimming)
{
    struct Case {
        QString line;
        QStringList fields;
    };
    // Blanks and control characters around a field are trimmed, and a trailing comma at the text
    // end gives no empty field. A quoted field loses its quotes and keeps its inner blanks only
    // when the closing quote comes straight before the comma or the end; otherwise the quotes stay
    // and the whole cell is trimmed. Inner quotes are not escapes: the first comma splits even
    // between inner quotes.
    const Case cases[] = {
        {u"a,b,c"_s, {u"a"_s, u"b"_s, u"c"_s}},
        {u"  a  ,\tb\x01 ,"_s, {u"a"_s, u"b"_s}},
        {u"\"Smith, John\",x"_s, {u"Smith, John"_s, u"x"_s}},
        {u"\" padded \",x"_s, {u" padded "_s, u"x"_s}},
        {u"\"Smith, John\" ,x"_s, {u"\"Smith, John\""_s, u"x"_s}},  // blank behind the quote: trimmed, quotes kept
        {u"\"Jane Doe\"   ,x"_s, {u"\"Jane Doe\""_s, u"x"_s}},
        {u"\"Bob \"Robert\" Smith\",x"_s, {u"Bob \"Robert\" Smith"_s, u"x"_s}},
        {u"\"Bob \"Robert, Jr\" Smith\",x"_s, {u"\"Bob \"Robert"_s, u"Jr\" Smith\""_s, u"x"_s}},  // no escaping
        {u"\"\",x"_s, {u""_s, u"x"_s}},
        {u"\""_s, {u""_s}},
        {u"\",x"_s, {u"\",x"_s}},  // an unclosed quote runs to the line end
        {u"a,,\"\",b"_s, {u"a"_s, u""_s, u""_s, u"b"_s}},
        {u"\"1,234,567\",2"_s, {u"1,234,567"_s, u"2"_s}},
        {u"x\"y\",z"_s, {u"x\"y\""_s, u"z"_s}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Fields(c.line), c.fields) << c.line.toStdString();
}

TEST(NextCsvField, NeverRunsPastALineEnd)
{
    struct Case {
        QString text;
        QStringList fields;
        QString rest;
    };
    // A line end closes a field even inside quotes, so a quoted cell that spans lines is cut there
    // and the remainder is left for the caller. A comma just before a line end is consumed without
    // producing an empty field.
    const Case cases[] = {
        {u"a,b\r\nc"_s, {u"a"_s, u"b"_s}, u"\r\nc"_s},
        {u"\"a,\nb\",c"_s, {u"\"a,"_s}, u"\nb\",c"_s},
        {u"a,\rb"_s, {u"a"_s}, u"\rb"_s},  // the comma before a line end is consumed, no empty field follows
        {u"\r\n"_s, {}, u"\r\n"_s},
        {u""_s, {}, u""_s},
    };
    for (const Case &c : cases) {
        QString rest;
        EXPECT_EQ(Fields(c.text, &rest), c.fields) << c.text.toStdString();
        EXPECT_EQ(rest, c.rest) << c.text.toStdString();
    }
    // At a line end a field is empty and the position stays.
    const QString text = u"\nx"_s;
    TextPos p = text.constData();
    QStringView field = u"junk";
    NextCsvField(p, p + text.size(), field);
    EXPECT_TRUE(field.isEmpty());
    EXPECT_EQ(p, text.constData());
}

TEST(NextChromosome, NamesAndBadValues)
{
    struct Case {
        QString field;
        QString want;
    };
    // The texts 1 to 22 and X stay as they are, and 23 up to 98 all become X. 0, 99, 100, a
    // leading zero, letters, an empty field and "XY" give "BAD " followed by the raw text. Quotes
    // are removed but the blanks inside them are not, so a quoted " 5" gives BAD with two blanks.
    const Case cases[] = {
        {u"1"_s, u"1"_s},
        {u"9"_s, u"9"_s},
        {u"10"_s, u"10"_s},
        {u"19"_s, u"19"_s},
        {u"20"_s, u"20"_s},
        {u"22"_s, u"22"_s},
        {u"X"_s, u"X"_s},
        {u"23"_s, u"X"_s},
        {u"98"_s, u"X"_s},
        {u" 5 "_s, u"5"_s},
        {u"\"7\""_s, u"7"_s},
        {u"0"_s, u"BAD 0"_s},
        {u"24"_s, u"BAD 24"_s},
        {u"1A"_s, u"BAD 1A"_s},
        {u"x"_s, u"BAD x"_s},
        {u""_s, u"BAD "_s},
        {u"01"_s, u"BAD 01"_s},
        {u"100"_s, u"BAD 100"_s},
        {u"99"_s, u"BAD 99"_s},
        {u"XY"_s, u"BAD XY"_s},
        {u"\" 5\""_s, u"BAD  5"_s},
    };
    for (const Case &c : cases) {
        TextPos p = c.field.constData();
        QString chromosome;
        NextChromosome(p, p + c.field.size(), chromosome);
        EXPECT_EQ(chromosome, c.want) << c.field.toStdString();
    }
}

TEST(RoundCentimorgans, HalfwayGoesToEven)
{
    struct Case {
        double value;
        int decimals;
        double want;
    };
    // Values exactly halfway go to the even digit: 12.25 to one place gives 12.2, 12.75 gives
    // 12.8, and 2.5 to no places gives 2. At two places 12.25 stays, while 1.125 becomes 1.12 and
    // 1.375 becomes 1.38.
    const Case cases[] = {
        {12.25, 1, 12.2},
        {12.75, 1, 12.8},
        {12.25, 2, 12.25},
        {12.75, 2, 12.75},
        {1.125, 2, 1.12},
        {1.375, 2, 1.38},
        {7.3456789, 1, 7.3},
        {7.3456789, 2, 7.35},
        {0.0, 1, 0.0},
        {2.5, 0, 2.0},
        {3.5, 0, 4.0},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(RoundCentimorgans(c.value, c.decimals), c.want) << c.value << " " << c.decimals;
}

TEST(LineParsers, Fields)
{
    struct Case {
        const char *what;
        Parser parse;
        QString line;
        QString name, matchName, chromosome;
        int start, end;
        double cM;
        int snps;
        QChar sex;
        QString rest;
    };
    // Old FTDNA keeps the tester name as written, two blanks included, but collapses the match
    // name, and reads "1,234,567" inside quotes as one number. New GEDmatch joins the match name,
    // a blank and the kit, or gives the kit alone when the name is empty. Sex comes from the sex
    // cell; "Female" gives F, while "m" gives U. Each parser stops behind the last field it reads,
    // so the rest begins at the line end or at the first field left unread.
    const Case cases[] = {
        {"FTDNA old", FtdnaOld, u"\"Löfquist  Åke\",\"Bjørn   Berg\",\"X\",\"1,234,567\",\"2,345,678\",\"12.25\",\"700\"\r\n"_s,
         u"Löfquist  Åke"_s, u"Bjørn Berg"_s, u"X"_s, 1234567, 2345678, 12.2, 700, u'U', u"\r\n"_s},
        {"FTDNA new", FtdnaNew, u"\"Bob \"Robert\" Smith\",23,100,200,12.75,50"_s,
         u"Tess Ter"_s, u"Bob \"Robert\" Smith"_s, u"X"_s, 100, 200, 12.8, 50, u'U', u""_s},
        {"FTDNA new, blank before the chromosome, seven decimals", FtdnaNew, u"Bob, 5,100,200,7.3456789,50\n"_s,
         u"Tess Ter"_s, u"Bob"_s, u"5"_s, 100, 200, 7.3, 50, u'U', u"\n"_s},
        {"FTDNA empty line", FtdnaOld, u"\r\n"_s, u""_s, u""_s, u"BAD "_s, 0, 0, 0.0, 0, u'U', u"\r\n"_s},
        {"FTDNA short line", FtdnaOld, u"Tess,Bob,1"_s, u"Tess"_s, u"Bob"_s, u"1"_s, 0, 0, 0.0, 0, u'U', u""_s},
        {"FTDNA long line stops behind its last field", FtdnaNew, u"Bob,1,1,2,3,4,extra,more\r\n"_s,
         u"Tess Ter"_s, u"Bob"_s, u"1"_s, 1, 2, 3.0, 4, u'U', u"extra,more\r\n"_s},
        {"GEDmatch new", GedNew, u"A123456,B654321,98,100,200,12.25,500,  Jane Doe ,Female,jane@x.org,extra,\"a, b\"\r\nnext"_s,
         u"A123456"_s, u"Jane Doe B654321"_s, u"X"_s, 100, 200, 12.25, 500, u'F', u"\r\nnext"_s},
        {"GEDmatch without match name", GedNew, u"A1,B2,1,1,2,3.5,4,,m,"_s,
         u"A1"_s, u"B2"_s, u"1"_s, 1, 2, 3.5, 4, u'U', u""_s},
        {"GEDmatch old", GedOld, u"A1, Tess Ter , F, t@x, B2, 3, 100, 200, 12.5, 500, Bob, M, b@x, x, y\n"_s,
         u"Tess Ter A1"_s, u"Bob B2"_s, u"3"_s, 100, 200, 12.5, 500, u'M', u"\n"_s},
        {"GEDmatch old without tester name", GedOld, u"A1,,F,t@x,B2,3,100,200,1.125,5,,,\n"_s,
         u"A1"_s, u"B2"_s, u"3"_s, 100, 200, 1.12, 5, u'U', u"\n"_s},
        {"DNAGedcom", Gedcom, u"\"Tess\",  Bob Smith ,7,1,2,3.456,5,x,y,z\r\n"_s,
         u"Tess"_s, u"Bob Smith"_s, u"7"_s, 1, 2, 3.46, 5, u'U', u"z\r\n"_s},
        {"one-to-one", OneToOne, u"X,1234,5678,12.25,700\r\n"_s,
         u"Tess A1"_s, u"Bob B2"_s, u"X"_s, 1234, 5678, 12.25, 700, u'U', u"\r\n"_s},
    };
    for (const Case &c : cases) {
        const Parsed r = ParseWith(c.line, c.parse);
        EXPECT_EQ(r.row.Name, c.name) << c.what;
        EXPECT_EQ(r.row.MatchName, c.matchName) << c.what;
        EXPECT_EQ(r.row.Chromosome, c.chromosome) << c.what;
        EXPECT_EQ(r.row.StartLocation, c.start) << c.what;
        EXPECT_EQ(r.row.EndLocation, c.end) << c.what;
        EXPECT_DOUBLE_EQ(r.row.Centimorgans, c.cM) << c.what;
        EXPECT_EQ(r.row.MatchingSNPS, c.snps) << c.what;
        EXPECT_EQ(r.row.ExtraSex, c.sex) << c.what;
        // Every case leaves MRCA empty, whichever parser ran.
        EXPECT_TRUE(r.row.MRCA.isEmpty()) << c.what;
        EXPECT_EQ(r.rest, c.rest) << c.what;
    }
}

TEST(LineParsers, CentimorgansRoundedPerVendor)
{
    struct Case {
        const char *what;
        Parser parse;
        QString line;
        double cM;
    };
    // FTDNA rounds to one decimal, GEDmatch and one-to-one to two, with halves going to even:
    // 12.25 becomes 12.2 for FTDNA but stays 12.25 for GEDmatch. The one-to-one line begins at the
    // chromosome, so it has five cells.
    const Case cases[] = {
        {"FTDNA 12.25", FtdnaNew, u"B,1,1,2,12.25,3"_s, 12.2},
        {"FTDNA 12.75", FtdnaNew, u"B,1,1,2,12.75,3"_s, 12.8},
        {"GEDmatch 12.25", GedNew, u"A,B,1,1,2,12.25,3"_s, 12.25},
        {"GEDmatch 12.75", GedNew, u"A,B,1,1,2,12.75,3"_s, 12.75},
        {"GEDmatch 1.125", GedNew, u"A,B,1,1,2,1.125,3"_s, 1.12},
        {"one-to-one 1.375", OneToOne, u"1,1,2,1.375,3"_s, 1.38},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(ParseWith(c.line, c.parse).row.Centimorgans, c.cM) << c.what;
}

TEST(LineParsers, Relatives31Fields)
{
    // Zero-based cells: 0 is the match name, 2 the chromosome, 3 and 4 start and end, 5 cM, 6 SNPs
    // and 9 sex. The quoted "1,000" reads as 1000, and chromosome 23 becomes X. The extras come
    // from the cells that hold f13, f19, f20, f23 and f24.
    const QString line = RelativeLine({{0, u"\"Bob, Jr\""_s}, {2, u"23"_s}, {3, u"\"1,000\""_s}, {4, u"2000"_s},
                                       {5, u"12.25"_s}, {6, u"300"_s}, {9, u"Male"_s}});
    // A 32nd cell is appended to show that the parser stops after 31 cells and leaves it unread.
    const Parsed r = ParseWith(line + u",f32\r\n"_s, Relatives);
    EXPECT_EQ(r.row.Name, u"Tess Ter"_s);
    EXPECT_EQ(r.row.MatchName, u"Bob, Jr"_s);
    EXPECT_EQ(r.row.Chromosome, u"X"_s);
    EXPECT_EQ(r.row.StartLocation, 1000);
    EXPECT_EQ(r.row.EndLocation, 2000);
    EXPECT_DOUBLE_EQ(r.row.Centimorgans, 12.25);
    EXPECT_EQ(r.row.MatchingSNPS, 300);
    EXPECT_EQ(r.row.ExtraSex, u'M');
    EXPECT_EQ(r.row.Extras->ExtraPredictedRelationship, u"f13"_s);
    EXPECT_EQ(r.row.Extras->ExtraMtHaplogroup, u"f19"_s);
    EXPECT_EQ(r.row.Extras->ExtraYHaplogroup, u"f20"_s);
    EXPECT_EQ(r.row.Extras->ExtraSurnames, u"f23"_s);
    EXPECT_EQ(r.row.Extras->ExtraLocations, u"f24"_s);
    EXPECT_EQ(r.rest, u"f32\r\n"_s);
    EXPECT_TRUE(r.row.Extras->ExtraEMail.isEmpty());

    // A relative who shares no segment: empty chromosome, sex unknown.
    const Parsed none = ParseWith(u"Ann,Lee,,,,,,,,x\r\n"_s, Relatives);
    EXPECT_EQ(none.row.MatchName, u"Ann"_s);
    // An empty chromosome gives "BAD " followed by nothing, and the parser still stops at the line
    // end.
    EXPECT_EQ(none.row.Chromosome, u"BAD "_s);
    EXPECT_EQ(none.row.ExtraSex, u'U');
    EXPECT_EQ(none.rest, u"\r\n"_s);
}

TEST(LineParsers, MyHeritageIdentifierSlicesAndBlankLine)
{
    // Characters 3 to 10 of the identifier are the tester's, 42 to 49 the match's.
    const QString id = u"D-TESTER01"_s + QString(31, u'-') + u"MATCH001-rest"_s;
    struct Case {
        const char *what;
        QString line;
        QString name, matchName, chromosome;
    };
    // A cut identifier gives whatever part of each slice exists: 44 characters leave three of the
    // match's eight. Each name is followed by a blank before its slice, even an empty one. A line
    // with neither names nor a chromosome is "Blank", while names without a chromosome give "BAD
    // ".
    const Case cases[] = {
        {"full identifier", id + u",Tess  Ter,Bob   Smith,3,100,200,rs1,rs2,12.25,500\r\n"_s,
         u"Tess Ter TESTER01"_s, u"Bob Smith MATCH001"_s, u"3"_s},
        {"identifier ends inside the match part", id.left(44) + u",Tess,Bob,1"_s, u"Tess TESTER01"_s, u"Bob MAT"_s, u"1"_s},
        {"short identifier", u"D-TES,Tess,Bob,1"_s, u"Tess TES"_s, u"Bob "_s, u"1"_s},
        {"empty identifier", u",Tess,Bob,1"_s, u"Tess "_s, u"Bob "_s, u"1"_s},
        {"empty line", u"\r\n"_s, u" "_s, u" "_s, u"Blank"_s},
        {"empty text", u""_s, u" "_s, u" "_s, u"Blank"_s},
        {"commas only", u",,,,,,,,,\r\n"_s, u" "_s, u" "_s, u"Blank"_s},
        {"names but no chromosome", u",Tess,,\r\n"_s, u"Tess "_s, u" "_s, u"BAD "_s},
    };
    for (const Case &c : cases) {
        const Parsed r = ParseWith(c.line, MyHeritage);
        EXPECT_EQ(r.row.Name, c.name) << c.what;
        EXPECT_EQ(r.row.MatchName, c.matchName) << c.what;
        EXPECT_EQ(r.row.Chromosome, c.chromosome) << c.what;
    }
    const Parsed full = ParseWith(cases[0].line, MyHeritage);
    EXPECT_EQ(full.row.StartLocation, 100);
    EXPECT_EQ(full.row.EndLocation, 200);
    EXPECT_DOUBLE_EQ(full.row.Centimorgans, 12.25);
    EXPECT_EQ(full.row.MatchingSNPS, 500);
    EXPECT_EQ(full.rest, u"\r\n"_s);
}

TEST(LineParsers, ParserStartsFromAnEmptyRow)
{
    // A reused row arrives with MRCA and extras set. The parser must clear them, so that nothing
    // from an earlier line survives into the new row.
    TMatch row;
    row.MRCA = u"FM"_s;
    row.Extras = ExtraTexts{.ExtraEMail = u"old"_s, .ExtraSurnames = u"old"_s};
    const QString line = u"Bob,1,1,2,3,4"_s;
    TextPos p = line.constData();
    // The earlier-texts argument is left out here and takes its default.
    ParseFTDNALine(p, p + line.size(), MatchFileVariants::FTDNANewJuly2021, u"T"_s, row);
    EXPECT_TRUE(row.MRCA.isEmpty());
    EXPECT_TRUE(row.Extras.isEmpty());
}

TEST(LineParsers, BadInputNeverCrashesOrHangs)
{
    QRandomGenerator random(99);
    // Any 16-bit unit, lone surrogates included, and a soup made only of separators, quotes,
    // blanks and line ends. Both use fixed seeds so that runs repeat.
    QString binary(1 << 20, Qt::Uninitialized);
    for (QChar &c : binary)
        c = QChar(char16_t(random.bounded(0x10000)));
    QString commaSoup(1 << 20, Qt::Uninitialized);
    const char16_t soup[] = {u',', u'"', u'\r', u'\n', u' ', u'1', u'X', u'.'};
    for (QChar &c : commaSoup)
        c = QChar(soup[random.bounded(8)]);
    // An opening quote that never closes, followed by 20 M letters, so an unclosed field must run
    // to the text end.
    const QString hugeLine = u"\""_s + QString(20 * 1024 * 1024, u'a');

    const Parser parsers[] = {FtdnaOld, FtdnaNew, GedNew, GedOld, Relatives, Gedcom, MyHeritage, OneToOne};
    for (const QString *text : std::initializer_list<const QString *>{&binary, &commaSoup, &hugeLine}) {
        for (const Parser &parse : parsers) {
            SCOPED_TRACE(testing::Message() << (text == &binary ? "binary" : text == &commaSoup ? "comma soup"
                                                                                                : "huge line")
                                            << ", parser " << &parse - parsers);
            // Drive the parser as the reader does: a row, then the line end if the position is on one.
            TextPos p = text->constData();
            const TextPos end = p + text->size();
            qsizetype rows = 0;
            // One row is reused across passes, which relies on each parser starting from an empty
            // row.
            TMatch row;
            while (p < end) {
                const TextPos before = p;
                parse(p, end, row, nullptr);
                while (p < end && (*p == u'\r' || *p == u'\n'))
                    ++p;
                ASSERT_GT(p, before);  // every pass moves on
                ASSERT_LE(p, end);
                ++rows;
            }
            // Each pass advances by at least one character, so there can be at most one row per
            // character.
            EXPECT_LE(rows, text->size());
        }
    }
}

// A Name or MatchName equal to the earlier line's is that text shared; any other gives the same
// value as without earlier texts.
TEST(LineParsers, EarlierTextsAreSharedOnlyWhenEqual)
{
    const struct {
        const char *label;
        Parser parse;
        QString line;
        EarlierTexts equal;  // the texts that this line gives
        bool nameFromLine;   // Name comes from the line, not from the tester
    } cases[] = {
        {"FTDNA old", FtdnaOld, u"Tess Ter,Bob B. Smith,1,100,200,3.5,40"_s, {u"Tess Ter"_s, u"Bob B. Smith"_s}, true},
        {"FTDNA new", FtdnaNew, u"Bob B. Smith,1,100,200,3.5,40"_s, {u"Tess Ter"_s, u"Bob B. Smith"_s}, false},
        {"GEDmatch old", GedOld, u"A1,Tess,x,y,B2,1,100,200,3.5,40,Bob Smith,M,b@x"_s, {u"Tess A1"_s, u"Bob Smith B2"_s}, true},
        {"GEDmatch new, no match name", GedNew, u"A1,B2,1,100,200,3.5,40,,M,b@x"_s, {u"A1"_s, u"B2"_s}, true},
        {"23andMe", Relatives, u"Bob Smith,x,1,100,200,3.5,40"_s, {u"Tess Ter"_s, u"Bob Smith"_s}, false},
        {"DNAGedcom", Gedcom, u"Tess,\" Bob Smith \",1,100,200,3.5,40"_s, {u"Tess"_s, u"Bob Smith"_s}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // Each line is parsed once without earlier texts and once with earlier texts equal to its
        // own. The values must agree, and constData equality shows the match name's data is shared
        // rather than copied. Name is checked for sharing only when it comes from the line,
        // because the new FTDNA and 23andMe parsers use the tester name passed in.
        const TMatch alone = ParseWith(c.line, c.parse).row;
        EXPECT_EQ(alone.Name, c.equal.name);
        EXPECT_EQ(alone.MatchName, c.equal.matchName);

        const TMatch shared = ParseWith(c.line, c.parse, &c.equal).row;
        EXPECT_EQ(shared.Name, alone.Name);
        EXPECT_EQ(shared.MatchName, alone.MatchName);
        EXPECT_EQ(shared.MatchName.constData(), c.equal.matchName.constData());
        if (c.nameFromLine) {
            EXPECT_EQ(shared.Name.constData(), c.equal.name.constData());
        }

        // Texts that differ only a little (a longer text, a shorter one, another letter) are not taken.
        for (const EarlierTexts &other : {EarlierTexts{c.equal.name + u'x', c.equal.matchName + u'x'},
                                          EarlierTexts{c.equal.name.chopped(1), c.equal.matchName.chopped(1)},
                                          EarlierTexts{u'Q' + c.equal.name.mid(1), u'Q' + c.equal.matchName.mid(1)}}) {
            const TMatch row = ParseWith(c.line, c.parse, &other).row;
            EXPECT_EQ(row.Name, alone.Name);
            EXPECT_EQ(row.MatchName, alone.MatchName);
        }
    }
}

TEST(LineParsers, EarlierNameDoesNotSkipCollapsingSpaces)
{
    const EarlierTexts earlier{u"Tess Ter"_s, u"Bob  Smith"_s};  // not what a parser gives, but must not leak
    // The earlier match name equals the line's raw cell, yet the row must get the collapsed form,
    // so an earlier text is taken only after the blanks are collapsed.
    EXPECT_EQ(ParseWith(u"Bob  Smith,1,100,200,3.5,40"_s, FtdnaNew, &earlier).row.MatchName, u"Bob Smith"_s);
}

// A line whose extras equal the earlier line's shares their copy; a line that differs in any one
// of them gets a copy of its own, with the values it gives without an earlier line.
TEST(LineParsers, ExtrasAreSharedWithTheEarlierLineOnlyWhenEqual)
{
    // Builds a relatives line from the base cells and, when changed is an index, alters that cell.
    // For example, 12 puts "f13!" in the predicted-relationship cell.
    const auto relative = [](int changed) {
        std::vector<std::pair<int, QString>> given = {{0, u"Bob"_s}, {2, u"1"_s}, {3, u"100"_s}, {4, u"200"_s}, {5, u"3.5"_s}};
        if (changed >= 0)
            given.push_back({changed, u"f%1!"_s.arg(changed + 1)});
        return RelativeLine(given);
    };
    // Keeps the last extras in `earlier`, as the reader does.
    const auto parse = [](const Parser &parser, const QString &line, EarlierTexts *earlier) {
        const TMatch row = ParseWith(line, parser, earlier).row;
        // Only non-empty extras replace the kept ones.
        if (earlier && !row.Extras.isEmpty())
            earlier->extras = row.Extras;
        return row;
    };
    // Nine cells and then an empty e-mail cell, so text appended after the comma sets only the
    // e-mail extra.
    const QString ged = u"A1,B2,1,100,200,3.5,40,Bob,M,"_s;
    const struct {
        const char *what;
        Parser parse;
        QString line;
        ExtraTexts want;
        QStringList others;  // lines that differ in one extra
    } cases[] = {
        {"GEDmatch", GedNew, ged + u"b@x"_s, ExtraTexts{.ExtraEMail = u"b@x"_s}, {ged + u"b@y"_s, ged + u"b@"_s}},
        {"23andMe", Relatives, relative(-1), ExtraTexts{.ExtraPredictedRelationship = u"f13"_s, .ExtraMtHaplogroup = u"f19"_s, .ExtraYHaplogroup = u"f20"_s, .ExtraSurnames = u"f23"_s, .ExtraLocations = u"f24"_s}, {relative(12), relative(18), relative(19), relative(22), relative(23)}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EarlierTexts earlier;
        const TMatch first = parse(c.parse, c.line, &earlier);
        EXPECT_EQ(*first.Extras, c.want);
        const TMatch same = parse(c.parse, c.line, &earlier);
        // sharesWith shows that the second parse reused the first row's extras instead of making a
        // new copy.
        EXPECT_TRUE(same.Extras.sharesWith(first.Extras));
        for (const QString &line : c.others) {
            SCOPED_TRACE(line.toStdString());
            const TMatch other = parse(c.parse, line, &earlier);
            EXPECT_FALSE(other.Extras.sharesWith(first.Extras));
            // A line that differs gets exactly the extras that a parse without earlier texts
            // gives.
            EXPECT_EQ(*other.Extras, *parse(c.parse, line, nullptr).Extras);
            EXPECT_NE(*other.Extras, c.want);
            parse(c.parse, c.line, &earlier);  // the first line's texts again for the next one
        }
    }
    // No extras at all: nothing allocated, whatever the earlier line had.
    EarlierTexts earlier;
    parse(GedNew, ged + u"b@x"_s, &earlier);
    // With an empty e-mail this line has no extras, and it gets none even though earlier still
    // holds the first line's extras.
    EXPECT_TRUE(parse(GedNew, ged, &earlier).Extras.isEmpty());
    EXPECT_TRUE(parse(GedNew, ged, nullptr).Extras.isEmpty());
}
