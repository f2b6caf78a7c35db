/*
 * Checks DetectFileType, which takes a path and fills four output strings: the vendor type, the
 * layout variant, the header line and the tester's name. The fixture writes each case's bytes
 * under the case's file name in a temporary folder and runs the detector on that path, so every
 * case depends on the name and the content together. Table-driven tests cover the recognition
 * rules in the order they are tried, which line is taken as the header, how the tester name is
 * decoded and split from a CSV cell, UTF-16 files, missing and unreadable paths, and limits on
 * time and header size for hostile input.
 */
#include "import/file_recognition.h"
#include "support/test_files.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// The UTF-8 byte order mark. The cases below show that some rules count it as leading text, so a
// header placed behind it no longer starts where those rules look for it.
const QByteArray Bom("\xEF\xBB\xBF");

// The four outputs of DetectFileType, gathered in one value so that a case can compare all of
// them.
struct Detected {
    QString fileType;
    QString subType;
    QString header;
    QString testerName;
};

class FileRecognition : public ::testing::Test {
protected:
    // Writes the bytes, truncating any earlier file of that name so that cases reusing a name
    // never see older content, then runs the detector on the path. A failed open is only reported
    // by EXPECT_TRUE, so detection still runs on whatever file exists.
    Detected Detect(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir_.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        Detected d;
        DetectFileType(path, d.fileType, d.subType, d.header, d.testerName);
        return d;
    }
    // QTemporaryDir removes the folder and its content when the fixture is destroyed, so each test
    // starts from an empty folder.
    QTemporaryDir dir_;
};

// The 2021 layout: the seventh header cell holds the tester name, with blanks around it and inside
// it that case a expects to be trimmed and collapsed to single blanks.
const QByteArray FtdnaNewHeader =
    "Match Name,Chromosome,Start Location,End Location,Centimorgans,Matching SNPs, Jane   Doe \r\n";
// The older layout begins with Name, and case b takes its tester from the first cell of the first
// data line, with the two inner blanks collapsed.
const QByteArray FtdnaOldHeader =
    "Name,Match Name,Chromosome,Start Location,End Location,Centimorgans,Matching SNPs\r\n";
const QByteArray FtdnaOldLine = "\"Tess  Ter\",\"Bob Smith\",\"1\",\"100\",\"200\",\"12.5\",\"500\"\r\n";
const QByteArray GedNewHeader = "PrimaryKit,MatchedKit,chr,B37Start,B37End,Segment cM,SNPs,MatchedName,Matched Sex,MatchedEmail\r\n";
const QByteArray GedOldHeader = "PrimaryKit, PrimaryName, Primary Sex, PrimaryEmail, MatchedKit, chr, B37Start, B37End, segment CM, SNPs, MatchedName, Matched Sex, MatchedEmail\r\n";
const QByteArray RelativesHeader = "\"Display Name\",\"Surname\",\"Chromosome Number\",\"Chromosome Start Point\"\r\n";
const QByteArray FiaHeader = "Person1,Person2,Chromosome,Start,End,cM,SNPs,x,y\r\n";
// The first cell carries blanks inside its quotes; case f expects them to be trimmed and collapsed
// in the tester name.
const QByteArray FiaLine = "\" Tess  Ter \",Bob,1,100,200,12.5,500,,\r\n";
const QByteArray MhOldHeader = "Name,Match name,Chromosome,Start Location,End Location,Start RSID,End RSID,Centimorgans,SNPs\r\n";
const QByteArray MhHeader = "ID,Name,Match name,Chromosome,Start Location,End Location,Start RSID,End RSID,Centimorgans,SNPs\r\n";
// Characters 3 to 10 of the identifier name the tester.
const QByteArray MhLine = "D-TESTER01-xxxxxxxxxxxxxxxxxxxxxxxxxxxxxMATCH001,\"Tess  Ter\",Bob,1,100,200,rs1,rs2,12.5,500\r\n";

}  // namespace

TEST_F(FileRecognition, RulesInOrder)
{
    // Each case names the rule it exercises. The expected sub-type is compared only when a type is
    // expected, because no variant is promised for a file that is not recognised.
    struct Case {
        const char *rule;
        QString name;
        QByteArray bytes;
        QString fileType;
        QString subType;
        QString testerName;
    };
    // Short aliases for the expected types and variants, so that each table row stays on one line.
    const QString F = MatchFileTypes::FTDNA, G = MatchFileTypes::GEDmatch,
                  T = MatchFileTypes::TwentyThreeAndMe, M = MatchFileTypes::MyHeritage;
    namespace V = MatchFileVariants;
    // Case i traces a tester name: the Name cell with its blanks collapsed, a blank, then
    // characters 3 to 10 of the first cell, giving the name followed by TESTER01. With a
    // two-character identifier that slice is empty, so only the name and a trailing blank remain.
    // The rejected cases show that the file-name masks are case sensitive, that the MyHeritage
    // rules need exactly ten header cells and ",SNP" in that case, and that a valid header under
    // an unrecognised name (j) is not taken.
    const Case cases[] = {
        {"a", u"B1234_Chromosome_Browser_Results_20230101.csv"_s, FtdnaNewHeader + "Bob,1,100,200,12.5,500\r\n", F, V::FTDNANewJuly2021, u"Jane Doe"_s},
        {"a any case", u"b1234_CHROMOSOME_BROWSER_RESULTS.CSV"_s, "MATCH NAME,CHROMOSOME,S,E,C,M,Jane\r\n", F, V::FTDNANewJuly2021, u"Jane"_s},
        {"a without G1", u"x_chromosome_browser_results.csv"_s, "Match Name,Chromosome,Start\r\nBob,1,100\r\n", F, V::FTDNANewJuly2021, ""},
        {"a, mark before the header", u"x_chromosome_browser_results.csv"_s, Bom + FtdnaNewHeader + "\"Bob\",1,100,200,12.5,500\r\n", F, V::FTDNABeforeJuly2021, u"Bob"_s},
        {"b", u"x_Chromosome_Browser_Results.csv"_s, FtdnaOldHeader + FtdnaOldLine, F, V::FTDNABeforeJuly2021, u"Tess Ter"_s},
        {"b upper-case header", u"x_Chromosome_Browser_Results.csv"_s, "NAME,MATCHNAME,CHROMOSOME\r\n" + FtdnaOldLine, F, V::FTDNABeforeJuly2021, u"Tess Ter"_s},
        {"b needs name, in the header", u"x_Chromosome_Browser_Results.csv"_s, "Tester;Match\r\n" + FtdnaOldLine, "", "", ""},
        {"c", u"csvsegmatch_A1.csv"_s, GedNewHeader + " A123456 ,B1,1,100,200,12.5,500,Bob,M,b@x\r\n", G, V::NewGEDmatch, u"A123456"_s},
        {"c any case", u"CsvSegMatch.CSV"_s, GedNewHeader + "A1,B1\r\n", G, V::NewGEDmatch, u"A1"_s},
        {"d", u"csvsegmatch_A1.csv"_s, GedOldHeader + "A1, Tess, F, t@x, B1\r\n", G, V::OldGEDmatch, u"A1"_s},
        {"d header case counts", u"csvsegmatch_A1.csv"_s, "primarykit,matchedkit\r\nA1\r\n", "", "", ""},
        {"e", u"Tess_Q_Ter_relatives_download.csv"_s, RelativesHeader + "Bob,Smith,1\r\n", T, V::TwentyThreeAndMe, u"Tess Q Ter"_s},
        {"e without Display Name", u"Tess_relatives_download (1).csv"_s, "Name,Chromosome\r\n", T, V::TwentyThreeAndMe, u"Tess"_s},
        {"e Display Name at 3", u"Tess_relatives_download.csv"_s, "a Display Name\r\n", "", "", ""},
        {"e behind a mark", u"Tess_relatives_download.csv"_s, Bom + "Display Name,Surname\r\n", "", "", ""},
        {"e name case counts", u"Tess_Relatives_Download.csv"_s, RelativesHeader, "", "", ""},
        {"f", u"Tess_23andMe_FIA.csv"_s, FiaHeader + FiaLine, T, V::DNAGedcom, u"Tess Ter"_s},
        {"f behind a mark (position 4)", u"Tess_23andMe_FIA.csv"_s, Bom + FiaHeader + FiaLine, T, V::DNAGedcom, u"Tess Ter"_s},
        {"f without Person1", u"Tess_23andMe_FIA.csv"_s, "Name,Match\r\n" + FiaLine, T, V::DNAGedcom, u"Tess Ter"_s},
        {"f Person1 at 5", u"Tess_23andMe_FIA.csv"_s, "abcdPerson1\r\n" + FiaLine, "", "", ""},
        {"f name case counts", u"Tess_23andme_fia.csv"_s, FiaHeader + FiaLine, "", "", ""},
        {"g overlap", u"Tess_Overlap_23andMe_FIA.csv"_s, FiaHeader + FiaLine, "", "", ""},
        {"g combined", u"Combined_23andMe_FIA.csv"_s, FiaHeader + FiaLine, "", "", ""},
        {"h", u"Tess Ter DNA Matches shared segments.csv"_s, MhOldHeader + "\"Tess  Ter\",Bob,1\r\n", M, V::MyHeritagePriorJune2019, u"Tess Ter"_s},
        {"i", u"Tess Ter DNA Matches shared segments.csv"_s, MhHeader + MhLine, M, V::MyHeritage10Fields, u"Tess Ter TESTER01"_s},
        {"i short identifier", u"Tess DNA.csv"_s, MhHeader + "ab,Tess,Bob\r\n", M, V::MyHeritage10Fields, u"Tess "_s},
        {"h/i with 10 commas", u"Tess DNA.csv"_s, "ID,Name,Match,Chromosome,Start,End,a,b,Centimorgans,SNPs,extra\r\n", "", "", ""},
        {"h/i name case counts", u"Tess dna.csv"_s, MhHeader + MhLine, "", "", ""},
        {"h/i needs ,SNP", u"Tess DNA.csv"_s, "ID,Name,Match,Chromosome,Start,End,a,b,Centimorgans,snps\r\n", "", "", ""},
        {"j", u"matches.csv"_s, FtdnaOldHeader + FtdnaOldLine, "", "", ""},
    };
    for (const Case &c : cases) {
        const Detected d = Detect(c.name, c.bytes);
        // The rule text is streamed into each failure message so that a failing row can be told
        // apart from the others.
        EXPECT_EQ(d.fileType, c.fileType) << c.rule;
        if (!c.fileType.isEmpty()) {
            EXPECT_EQ(d.subType, c.subType) << c.rule;
        }
        EXPECT_EQ(d.testerName, c.testerName) << c.rule;
    }
}

TEST_F(FileRecognition, HeaderAndDataLineChoice)
{
    struct Case {
        const char *what;
        QString name;
        QByteArray bytes;
        QString header;
        QString testerName;
    };
    const QString ftdna = u"x_Chromosome_Browser_Results.csv"_s;
    // The expected header is the header text without its CRLF, because the detector returns the
    // line without its line end.
    const QString header = QString::fromLatin1(FtdnaOldHeader).trimmed();
    // Empty lines before the header are skipped, and CRLF, LF or CR alone each end a line. With no
    // data line, the old FTDNA layout gives an empty tester, the MyHeritage layout gives a single
    // blank, and the relatives layout still takes its tester from the file name.
    const Case cases[] = {
        {"empty first line: header on line 2, tester from line 3", ftdna, "\r\n" + FtdnaOldHeader + FtdnaOldLine, header, u"Tess Ter"_s},
        {"LF line ends", ftdna, "\n" + FtdnaOldHeader.chopped(2) + "\n" + FtdnaOldLine.chopped(2) + "\n", header, u"Tess Ter"_s},
        {"CR line ends", ftdna, FtdnaOldHeader.chopped(2) + "\r" + FtdnaOldLine.chopped(2) + "\r", header, u"Tess Ter"_s},
        {"header only", ftdna, FtdnaOldHeader, header, ""},
        {"header only without line end", ftdna, FtdnaOldHeader.chopped(2), header, ""},
        {"header only after an empty line", ftdna, "\r\n" + FtdnaOldHeader, header, ""},
        {"MyHeritage header only", u"T DNA.csv"_s, MhHeader, QString::fromLatin1(MhHeader).trimmed(), u" "_s},
        {"23andMe header only", u"Tess_relatives_download.csv"_s, RelativesHeader, QString::fromLatin1(RelativesHeader).trimmed(), u"Tess"_s},
    };
    for (const Case &c : cases) {
        const Detected d = Detect(c.name, c.bytes);
        EXPECT_EQ(d.header, c.header) << c.what;
        EXPECT_EQ(d.testerName, c.testerName) << c.what;
    }
}

TEST_F(FileRecognition, TesterNameDecodedAsTheReaderDecodesIt)
{
    struct Case {
        const char *what;
        QByteArray bytes;
    };
    const QByteArray header = FtdnaOldHeader;
    // The same name written as UTF-8, as UTF-8 behind a mark, and as single-byte Windows-1252 must
    // decode to one and the same name. Each literal is split after a hex escape that is followed
    // by a hex letter such as 'f', because the escape would otherwise swallow that letter.
    const Case cases[] = {
        {"UTF-8 without a mark", header + "\"L\xC3\xB6"
                                          "fquist  \xC3\x85ke\",Bj\xC3\xB8rn,1\r\n"},
        {"UTF-8 with a mark", Bom + header + "\"L\xC3\xB6"
                                             "fquist  \xC3\x85ke\",Bj\xC3\xB8rn,1\r\n"},
        {"Windows-1252", header + "\"L\xF6"
                                  "fquist  \xC5ke\",Bj\xF8rn,1\r\n"},
    };
    for (const Case &c : cases) {
        const Detected d = Detect(u"x_Chromosome_Browser_Results.csv"_s, c.bytes);
        EXPECT_EQ(d.fileType, MatchFileTypes::FTDNA) << c.what;
        EXPECT_EQ(d.testerName, u"Löfquist Åke"_s) << c.what;
    }
    // A G1 cell in UTF-8 with no data line at all: the tester name read from the header is decoded
    // in the same way.
    const Detected g1 = Detect(u"y_Chromosome_Browser_Results.csv"_s,
                               "Match Name,Chromosome,Start Location,End Location,Centimorgans,Matching SNPs,Bj\xC3\xB8rn\r\n");
    EXPECT_EQ(g1.subType, MatchFileVariants::FTDNANewJuly2021);
    EXPECT_EQ(g1.testerName, u"Bjørn"_s);
}

// G1 of the 2021 FTDNA layout is read as a row's name cell is, so that Person A's name there is the
// name Person B's rows give.
TEST_F(FileRecognition, TesterNameInG1ReadAsACsvCell)
{
    struct Case {
        const char *what;
        QByteArray g1;
        QString testerName;
    };
    // Unlike NextCsvField, which keeps blanks inside quotes, the G1 name is trimmed and collapsed
    // inside its quotes too. Doubled quotes are kept as written rather than unescaped. An empty
    // cell, an empty quoted cell and a lone quote all give an empty name.
    const Case cases[] = {
        {"plain", " Jane   Doe ", u"Jane Doe"_s},
        {"in quotes", "\"Jane Doe\"", u"Jane Doe"_s},
        {"comma in quotes", "\"Smith, John Jr.\"", u"Smith, John Jr."_s},
        {"comma in quotes, cells behind it", "\"Smith, John\",x,y", u"Smith, John"_s},
        {"doubled quotes", "\"John \"\"Jack\"\" Smith\"", u"John \"\"Jack\"\" Smith"_s},
        {"blanks inside the quotes", "\"  Jane   Doe \"", u"Jane Doe"_s},
        {"empty", "", ""},
        {"empty in quotes", "\"\"", ""},
        {"a single quote", "\"", ""},
        {"missing", QByteArray(), ""},
    };
    for (const Case &c : cases) {
        // The header is rebuilt for each case. A null g1 leaves only six cells, so there is no
        // seventh cell at all, which differs from the empty seventh cell that an empty g1 leaves
        // after its comma.
        QByteArray header = "Match Name,Chromosome,Start Location,End Location,Centimorgans,Matching SNPs";
        if (!c.g1.isNull())
            header += "," + c.g1;
        const Detected d = Detect(u"x_Chromosome_Browser_Results.csv"_s, header + "\r\nBob,1,100,200,12.5,500\r\n");
        EXPECT_EQ(d.subType, MatchFileVariants::FTDNANewJuly2021) << c.what;
        EXPECT_EQ(d.testerName, c.testerName) << c.what;
    }
    // A quoted cell before G1 holds a comma: G1 is still the seventh cell.
    const Detected d = Detect(u"y_Chromosome_Browser_Results.csv"_s,
                              "Match Name,\"Chromosome, 1-22 or X\",Start,End,cM,SNPs,Jane\r\n");
    EXPECT_EQ(d.testerName, u"Jane"_s);
}

TEST_F(FileRecognition, Utf16FileIsRecognisedOnlyByItsName)
{
    const QString ftdna = QString::fromLatin1(FtdnaOldHeader + FtdnaOldLine);
    const QString relatives = QString::fromLatin1(RelativesHeader);
    // Prefixes the little-endian UTF-16 mark to the string's UTF-16 code units, copied byte for
    // byte (two bytes per unit).
    const auto utf16 = [](const QString &s) {
        return QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char *>(s.utf16()), s.size() * 2);
    };
    // The FTDNA rule needs its header, so this file is not recognised, while the relatives rule
    // takes both type and tester from the file name alone.
    EXPECT_EQ(Detect(u"x_Chromosome_Browser_Results.csv"_s, utf16(ftdna)).fileType, "");
    const Detected d = Detect(u"Tess_relatives_download.csv"_s, utf16(relatives));
    EXPECT_EQ(d.fileType, MatchFileTypes::TwentyThreeAndMe);
    EXPECT_EQ(d.testerName, u"Tess"_s);
}

TEST_F(FileRecognition, MissingFileAndFolder)
{
    // The outputs start non-empty to show what a failed lookup changes: the type is cleared, the
    // tester gets the not-found text, and the header keeps its earlier value.
    QString fileType = u"old"_s, subType = u"keep"_s, header = u"keep"_s, testerName = u"old"_s;
    DetectFileType(dir_.filePath(u"none_Chromosome_Browser_Results.csv"_s), fileType, subType, header, testerName);
    EXPECT_EQ(fileType, "");
    EXPECT_EQ(testerName, "**File not found");
    EXPECT_EQ(header, u"keep"_s);

    // A folder that carries a match-file name is also reported as not found, rather than being
    // read.
    ASSERT_TRUE(QDir(dir_.path()).mkdir(u"d_Chromosome_Browser_Results.csv"_s));
    DetectFileType(dir_.filePath(u"d_Chromosome_Browser_Results.csv"_s), fileType, subType, header, testerName);
    EXPECT_EQ(testerName, "**File not found");
}

// A file that cannot be read is said to be so, with the reason, not to be in use.
TEST_F(FileRecognition, UnreadableFileSaysWhy)
{
    const QString path = dir_.filePath(u"u_Chromosome_Browser_Results.csv"_s);
    WriteBytes(path, "Match Name,Chromosome\r\n");
    ::chmod(QFile::encodeName(path).constData(), 0);
    ::chmod(QFile::encodeName(dir_.path()).constData(), 0755);
    // Mode 0 removes every permission on the file while the folder stays searchable, so the open
    // fails with a permission error rather than a not-found one. The result joins type and tester
    // with a bar, and an empty type comes before that bar.
    EXPECT_EQ(AsAnotherUser([&] {
                  QString fileType, subType, header, testerName;
                  DetectFileType(path, fileType, subType, header, testerName);
                  return fileType + u'|' + testerName;
              }),
              "|**File cannot be read: Permission denied");
}

TEST_F(FileRecognition, BadInputNeverCrashesOrHangs)
{
    // A fixed seed gives the same 3 MB of noise on every run, so a failure can be reproduced.
    QRandomGenerator random(7);
    QByteArray binary(3 * 1024 * 1024, Qt::Uninitialized);
    for (char &b : binary)
        b = char(random.bounded(256));
    // The same noise with every CR and LF turned into 'x', so the whole file is one line that is 3
    // MB long.
    QByteArray noLineEnds = binary;
    noLineEnds.replace('\r', 'x').replace('\n', 'x');

    struct Case {
        const char *what;
        QByteArray bytes;
    };
    // Single lines of 3 MB and 20 MB bound the cost of finding the first line. Each detection must
    // finish within 5 seconds and keep a header of at most 4 M characters, and invalid UTF-8 or a
    // cut UTF-16 unit must not crash it.
    const Case cases[] = {
        {"empty", ""},
        {"binary", binary},
        {"binary without line ends", noLineEnds},
        {"one 20 MB line", QByteArray(20 * 1024 * 1024, ',')},
        {"invalid UTF-8", FtdnaOldHeader + "\xC3\xC3\xFF\xFE\r\n"},
        {"odd byte after UTF-16 mark", "\xFF\xFE"
                                       "N\0a\0m"},
        {"only line ends", QByteArray(100000, '\n')},
    };
    for (const Case &c : cases) {
        // Each content is tried under three file names, so that the FTDNA, MyHeritage and GEDmatch
        // rules each see it.
        for (const QString &name : {u"x_Chromosome_Browser_Results.csv"_s, u"Tess DNA.csv"_s, u"csvsegmatch.csv"_s}) {
            QElapsedTimer timer;
            timer.start();
            const Detected d = Detect(name, c.bytes);
            EXPECT_LT(timer.elapsed(), 5000) << c.what;
            EXPECT_LE(d.header.size(), 4 * 1024 * 1024) << c.what;
        }
    }
    // An empty file yields an empty header.
    EXPECT_EQ(Detect(u"x_Chromosome_Browser_Results.csv"_s, "").header, "");
}
