/*
 * Tests the People sheet. ComparePeople sets the row order; CreatePeoplePageOrFile writes either a
 * standalone People workbook ("File") or a People page added after an existing "Chr 1-23" sheet
 * ("Page"). PeopleSheetTest puts six people on the output fixture, makes two of them father and
 * mother and adds one A-B match, writes with WorkbookWriter and reads back with WorkbookReader to
 * check headers, order, status text and per-chromosome paths. Column widths, fills, alignment,
 * borders, the frozen pane and the conditional rules are checked through openpyxl. Combined runs
 * add one column per person B fed from PairPaths, and the last test checks that formula-like names
 * stay text.
 */
#include "output/people_sheet.h"

#include "output/result_workbook.h"
#include "output_fixtures.h"
#include "platform/workbook_writer.h"

#include <memory>

using namespace Qt::StringLiterals;

// The order runs: cluster ascending, with no cluster after upper-case clusters and before
// lower-case ones; then larger ACTot; totals within a small tolerance (100 and 100 + 1e-11) tie
// and fall to the larger ACMax; then name descending, with a lower-case initial first.
TEST(PeopleOrder, ClusterTotalsThenNameDescending)
{
    struct Case {
        const char *what;
        TPerson left, right;
        int want;
    };
    const Case cases[] = {
        {"cluster ascending", TPerson{.Name = "A", .Cluster = "FM", .ACTot = 1, .ACMax = 1},
         TPerson{.Name = "B", .Cluster = "MF", .ACTot = 99, .ACMax = 99}, -1},
        {"no cluster after upper-case clusters", TPerson{.Name = "A", .ACTot = 99, .ACMax = 99},
         TPerson{.Name = "B", .Cluster = "U", .ACTot = 1, .ACMax = 1}, 1},
        {"a lower-case cluster after no cluster", TPerson{.Name = "A", .Cluster = "fm", .ACTot = 99, .ACMax = 99},
         TPerson{.Name = "B", .ACTot = 1, .ACMax = 1}, 1},
        {"larger total first", TPerson{.Name = "A", .Cluster = "F", .ACTot = 20, .ACMax = 1},
         TPerson{.Name = "B", .Cluster = "F", .ACTot = 10, .ACMax = 5}, -1},
        {"totals within the tolerance tie, larger maximum first",
         TPerson{.Name = "A", .Cluster = "F", .ACTot = 100, .ACMax = 1},
         TPerson{.Name = "B", .Cluster = "F", .ACTot = 100 + 1e-11, .ACMax = 2}, 1},
        {"name descending", TPerson{.Name = "Bob", .Cluster = "F", .ACTot = 10, .ACMax = 5},
         TPerson{.Name = "Ann", .Cluster = "F", .ACTot = 10, .ACMax = 5}, -1},
        {"lower-case initial before upper-case", TPerson{.Name = "ann", .Cluster = "F", .ACTot = 10, .ACMax = 5},
         TPerson{.Name = "Bob", .Cluster = "F", .ACTot = 10, .ACMax = 5}, -1},
        {"equal", TPerson{.Name = "Ann", .Cluster = "F", .ACTot = 10, .ACMax = 5},
         TPerson{.Name = "Ann", .Cluster = "F", .ACTot = 10, .ACMax = 5}, 0},
    };
    for (const Case &c : cases) {
        const int got = ComparePeople(c.left, c.right);
        // Only the sign of the comparison is checked, so any negative or positive value passes.
        EXPECT_EQ((got > 0) - (got < 0), c.want) << c.what;
    }
}

namespace {

struct PeopleSheetTest : OutputFixture {
    QString file;

    void SetUp() override
    {
        OutputFixture::SetUp();
        file = fx.Path(QStringLiteral("people.xlsx"));
        // Carl's numbers come back in columns 8 to 15 as NUMAC 4, TOTAC 50, MAXAC 20, XTOTAC 0,
        // NUMBC 3, TOTBC 30.5, MAXBC 12.25 and XTOTBC 1.5.
        TPerson &carl = Person({
            .Name = "Carl",
            .MRCA = u"FMR"_s,
            .Cluster = "FM",
            .ACTot = 50,
            .ACMax = 20,
            .BCTot = 30.5,
            .BCMax = 12.25,
            .BXtot = 1.5,
            .ANSeg = 4,
            .BNSeg = 3,
            .TriSeg = 2,
        });
        // Paths are keyed by chromosome; the chromosome 1 path is expected as "FM: FM,fm,FM" in
        // AC1, and chromosome 23 as plain "MF" in ACX, column 38.
        carl.ACChrAncPath[1] = QStringLiteral("FM,fm,FM");
        carl.ACChrAncPath[23] = QStringLiteral("MF");
        // Dora's prefix is written before her name, and her status is expected to be "C is Father"
        // even though she has triangulations.
        Person({.Name = "Dora", .MRCA = u"F"_s, .Cluster = "F", .Prefix = u"##"_s, .ACTot = 3400, .TriSeg = 5});
        Person({.Name = "Eve", .MRCA = u"M"_s, .Cluster = "M", .ACTot = 3390});
        Person({.Name = "Finn", .Cluster = "FM", .ACTot = 10, .BNSeg = 2});
        Person({.Name = "Gus", .ACTot = 40});
        // BNSegIsPersonB marks Bob's row, whose four B columns read "C is B"; his status is still
        // "Only AC matches".
        Person({.Name = "Bob", .MRCA = u"MF"_s, .Cluster = "MF", .BNSeg = BNSegIsPersonB, .InfSeg = 1});
        state.Shared.FatherName = QStringLiteral("Dora");
        state.Shared.MotherName = QStringLiteral("Eve");
        // With at least one A-B match, no extra row is added for person B.
        state.Current.MatchesAB.append(TMatchAB{});
    }

    // A one-sheet workbook filled and saved as the People workbook, or a result-like workbook
    // with the People page.
    bool Write(const QString &mode)
    {
        WorkbookWriter book;
        // Renaming the single sheet to "Chr 1-23" makes the book look like a result workbook, so
        // the People page is added after it.
        if (mode == QLatin1String("Page"))
            book.RenameSheet(QStringLiteral("Chr 1-23"));
        CreatePeoplePageOrFile(state.Shared, state.Current, book, mode);
        return book.Save(file);
    }
    std::unique_ptr<WorkbookReader> Read()
    {
        // Failures here are recorded but do not stop the test, so later checks still run on
        // whatever was read.
        auto book = std::make_unique<WorkbookReader>();
        EXPECT_TRUE(book->Open(file)) << book->ErrorString().toStdString();
        EXPECT_TRUE(book->SelectSheet(QStringLiteral("People")));
        return book;
    }
    static QStringList Column(const WorkbookReader &book, int col)
    {
        QStringList out;
        // RowTexts reads columns 1 to col and only the last is kept; row 1 is the header.
        for (int row = 1; row <= book.LastRow(); ++row)
            out << RowTexts(book, row, col).last();
        return out;
    }
    // Builds the expected conditional rules in sheet order, with the last row n + 1 for n people.
    // The MRCA cells B:C take the upper-case colour when column F is above 0 and the lower-case
    // colour otherwise. The D:G cells match a prefix of column D exactly, again split on column F.
    // The path range takes upper-case and then lower-case codes, for non-empty cells only.
    QJsonArray PeopleRules(int n, const QString &pathRange) const
    {
        const QString last = QString::number(n + 1);
        QJsonArray rules;
        const char *mrcaCodes[] = {"FF", "FM", "MF", "MM", "F", "M", "R"};
        for (const char *c : mrcaCodes)
            rules.append(Rule("B2:C" + last,
                              QStringLiteral("=and(mid($C1,1,%1)=\"%2\",$F1>0)").arg(qstrlen(c)).arg(QLatin1String(c)),
                              Fill(c)));
        for (const char *c : mrcaCodes)
            rules.append(Rule("B2:C" + last, QStringLiteral("=mid($C1,1,%1)=\"%2\"").arg(qstrlen(c)).arg(QLatin1String(c)),
                              Fill(QString::fromLatin1(c).toLower().toLatin1().constData())));
        const char *codes[] = {"FF", "FM", "MF", "MM", "F", "M", "R", "U", "X"};
        for (const char *test : {">0", "=0"})
            for (const char *c : codes)
                rules.append(Rule("D2:G" + last,
                                  QStringLiteral("=and(A1<>\"\",exact(mid($D1,1,%1),\"%2\"),$F1%3)")
                                      .arg(qstrlen(c))
                                      .arg(QLatin1String(c), QLatin1String(test)),
                                  Fill(test[0] == '>' ? c : QString::fromLatin1(c).toLower().toLatin1().constData())));
        for (bool upper : {true, false})
            for (const char *c : codes) {
                const QByteArray code = upper ? QByteArray(c) : QByteArray(c).toLower();
                rules.append(Rule(pathRange,
                                  QStringLiteral("=and(A1<>\"\",exact(mid(A1,1,%1),\"%2\"))")
                                      .arg(code.size())
                                      .arg(QLatin1String(code)),
                                  Fill(code.constData())));
            }
        return rules;
    }
};

}  // namespace

TEST_F(PeopleSheetTest, SexOfPersonAInA1)
{
    // SexA 0 gives "(1 X)", 1 gives "(2 X)" and -1 no suffix; each pass overwrites the same file.
    for (auto [sex, want] : {std::pair{0, "NAME-A (1 X)"}, std::pair{1, "NAME-A (2 X)"}, std::pair{-1, "NAME-A"}}) {
        state.Shared.SexA = sex;
        ASSERT_TRUE(Write(QStringLiteral("File")));
        EXPECT_EQ(Read()->Cell(1, 1).Text, QString::fromLatin1(want)) << sex;
    }
}

TEST_F(PeopleSheetTest, SeparateBRunPage)
{
    ASSERT_TRUE(Write(QStringLiteral("Page")));
    auto book = Read();
    EXPECT_EQ(book->SheetNames(), (QStringList{"Chr 1-23", "People"}));
    QStringList headers = {"NAME-A (1 X)", "NAME-C", "MRCA-C", "CLUSTER", "STATUS", "TRISEG", "INFSEG", "NUMAC",
                           "TOTAC", "MAXAC", "XTOTAC", "NUMBC", "TOTBC", "MAXBC", "XTOTBC"};
    // 15 fixed headers, AC1 to AC22 and ACX make 38 columns; column 39 must be empty.
    for (int c = 1; c <= 22; ++c)
        headers << QStringLiteral("AC%1").arg(c);
    headers << "ACX";
    EXPECT_EQ(RowTexts(*book, 1, 39), headers + QStringList{""});

    // Cluster order F, FM, FM, M, MF, none; within FM the larger total first.
    EXPECT_EQ(Column(*book, 2), (QStringList{"NAME-C", "##Dora", "Carl", "Finn", "Eve", "Bob", "Gus"}));
    // Finn's BNSeg of 2 gives "In Common With B"; Gus has nothing and gets "Only AC matches".
    EXPECT_EQ(Column(*book, 5), (QStringList{"STATUS", "C is Father", "Has Triangulations", "In Common With B",
                                             "C is Mother", "Only AC matches", "Only AC matches"}));
    EXPECT_EQ(Column(*book, 3), (QStringList{"MRCA-C", "F", "FMR", "", "M", "MF", ""}));
    EXPECT_EQ(RowTexts(*book, 3, 16).mid(7),
              (QStringList{"4", "50", "20", "0", "3", "30.5", "12.25", "1.5", "FM: FM,fm,FM"}));
    EXPECT_EQ(book->Cell(3, 38).Text, QStringLiteral("MF"));
    EXPECT_EQ(RowTexts(*book, 6, 15).mid(11), (QStringList{"C is B", "C is B", "C is B", "C is B"}));
    // Column A repeats person A's name on each data row.
    EXPECT_EQ(book->Cell(7, 1).Text, state.Shared.PersonAName);
    EXPECT_EQ(book->LastRow(), 7);

    REQUIRE_OPENPYXL();
    // Widths are in 1/256 of a character, the unit the workbook stores. Only the father's and
    // mother's status cells (E2, E5) are filled, and P2:AL7 is AC1 to ACX over six people.
    const QJsonObject expect{
        {"sheets", QJsonArray{"Chr 1-23", "People"}},
        {"active", "Chr 1-23"},
        {"sheet",
         QJsonObject{{"People",
                      QJsonObject{{"zoom", 70},
                                  {"freeze", "D2"},
                                  {"widths", QJsonObject{{"B", 7862 / 256.0}, {"C", 2606 / 256.0}, {"D", 2606 / 256.0}, {"E", 5130 / 256.0}, {"L", 2606 / 256.0}, {"O", 2606 / 256.0}, {"P", 2121 / 256.0}, {"AL", 2121 / 256.0}}},
                                  {"fills", QJsonObject{{"E2", Argb("F")}, {"E5", Argb("M")}, {"E3", QJsonValue()}, {"A1", QJsonValue()}}},
                                  {"align", QJsonObject{{"G2", "right"}, {"G7", "right"}, {"L6", "right"}, {"O3", "right"}, {"F2", QJsonValue()}, {"G1", QJsonValue()}}},
                                  {"borders", QJsonObject{{"AL2", QJsonObject{}}}},
                                  {"conditional", PeopleRules(6, "P2:AL7")}}}}},
    };
    const CheckRun run = CheckWithOpenpyxl(file, expect, fx.dir);
    EXPECT_TRUE(run.passed) << run.output.toStdString();
}

TEST_F(PeopleSheetTest, ExtraPersonBRowWhenBSharesNothingWithA)
{
    // With no A-B match and a B name not among People, one extra row for B is added after everyone
    // else.
    state.Current.MatchesAB.clear();
    state.Current.PersonBName = QStringLiteral("Zed");
    ASSERT_TRUE(Write(QStringLiteral("File")));
    auto book = Read();
    EXPECT_EQ(book->SheetNames(), QStringList{"People"});
    EXPECT_EQ(book->LastRow(), 8);
    // No cluster and 0 cM: after Gus (40 cM).
    EXPECT_EQ(RowTexts(*book, 8, 16),
              (QStringList{"Ann Able", "Zed", "", "", "Only AC matches", "0", "0", "0", "0", "0", "0", "0", "0", "0",
                           "0", ""}));

    // As the father, the extra row says so.
    state.Shared.FatherName = QStringLiteral("Zed");
    // An extra B row who is also the father takes that status.
    ASSERT_TRUE(Write(QStringLiteral("File")));
    EXPECT_EQ(Read()->Cell(8, 5).Text, QStringLiteral("C is Father"));

    // A File-A-only run adds no row and has no B columns.
    state.Shared.NoPersonB = true;
    // Without person B the four B columns are dropped, so AC1 moves to column 12 and ACX to 34.
    ASSERT_TRUE(Write(QStringLiteral("File")));
    auto single = Read();
    EXPECT_EQ(single->LastRow(), 7);
    EXPECT_EQ(single->Cell(1, 12).Text, QStringLiteral("AC1"));
    EXPECT_EQ(single->Cell(1, 34).Text, QStringLiteral("ACX"));
    EXPECT_EQ(single->Cell(1, 35).Kind, CellKind::Empty);
    EXPECT_EQ(single->Cell(4, 5).Text, QStringLiteral("In Common With B")) << "Finn's BNSeg still counts";
}

TEST_F(PeopleSheetTest, CombinedRunPersonBColumns)
{
    state.Shared.CombineAll = true;
    // Each name gets a column after ACX; the one with double quotes is expected as "Cy the Kid".
    state.Shared.PersonBNames = QStringList{"Bob", "Cy \"the\" Kid"};
    const QChar gs(29);
    // A PairPaths key is the B name, character 29, then the C name; the key must use the listed B
    // name exactly, so the "Cy the Kid" entry matches nothing.
    state.Current.PairPaths.insert("Bob" + QString(gs) + "Carl", "FM,fm,FM");
    state.Current.PairPaths.insert("Bob" + QString(gs) + "Gus", "fm");
    state.Current.PairPaths.insert("Cy \"the\" Kid" + QString(gs) + "Gus", "MF");
    state.Current.PairPaths.insert("Cy the Kid" + QString(gs) + "Finn", "MM");  // not the listed name
    state.Current.People["Carl"].Prefix = QStringLiteral("##");                 // a shared name still finds its pairs

    ASSERT_TRUE(Write(QStringLiteral("File")));
    auto book = Read();
    EXPECT_EQ(RowTexts(*book, 1, 36).mid(33), (QStringList{"ACX", "Bob", "Cy the Kid"}));
    EXPECT_EQ(book->Cell(1, 12).Text, QStringLiteral("AC1"));
    // Rows: Dora, Carl, Finn, Eve, Bob, Gus.
    EXPECT_EQ(Column(*book, 2).mid(1), (QStringList{"##Dora", "##Carl", "Finn", "Eve", "Bob", "Gus"}));
    // Carl's path for Bob shows with its cluster, Bob's own column in his row reads "----", Gus
    // has a path for both, and Finn has none.
    EXPECT_EQ(RowTexts(*book, 3, 36).mid(34), (QStringList{"FM: FM,fm,FM", ""}));
    EXPECT_EQ(RowTexts(*book, 6, 36).mid(34), (QStringList{"----", ""}));
    EXPECT_EQ(RowTexts(*book, 7, 36).mid(34), (QStringList{"fm", "MF"}));
    EXPECT_EQ(RowTexts(*book, 4, 36).mid(34), (QStringList{"", ""}));
    // Pair paths make "In Common With B"; BNSeg does not count in a combined run.
    EXPECT_EQ(Column(*book, 5).mid(1), (QStringList{"C is Father", "Has Triangulations", "Only AC matches",
                                                    "C is Mother", "Only AC matches", "In Common With B"}));

    REQUIRE_OPENPYXL();
    // ACX (AH) takes a thick right border on rows 1 to 7 but not on row 8, the B header cells get
    // a pale fill, and the path range L2:AJ7 includes the B columns.
    const QJsonObject thick{{"right", "thick"}};
    const QJsonObject expect{
        {"sheets", QJsonArray{"People"}},
        {"active", "People"},
        {"sheet",
         QJsonObject{{"People",
                      QJsonObject{{"freeze", "D2"},
                                  {"fills", QJsonObject{{"AI1", "FFFFFFAA"}, {"AJ1", "FFFFFFAA"}, {"AH1", QJsonValue()}}},
                                  {"align", QJsonObject{{"AI6", "right"}, {"AI3", QJsonValue()}, {"G4", "right"}}},
                                  {"borders", QJsonObject{{"AH1", thick}, {"AH4", thick}, {"AH7", thick}, {"AH8", QJsonObject{}}, {"AG4", QJsonObject{}}}},
                                  {"widths", QJsonObject{{"AH", 2121 / 256.0}, {"L", 2121 / 256.0}}},
                                  {"conditional", PeopleRules(6, "L2:AJ7")}}}}},
    };
    const CheckRun run = CheckWithOpenpyxl(file, expect, fx.dir);
    EXPECT_TRUE(run.passed) << run.output.toStdString();
}

TEST_F(PeopleSheetTest, NoPeopleGivesHeaderOnly)
{
    state.Current.People.clear();
    ASSERT_TRUE(Write(QStringLiteral("File")));
    auto book = Read();
    // With no people, only the header row is written.
    EXPECT_EQ(book->LastRow(), 1);
    EXPECT_EQ(book->Cell(1, 3).Text, QStringLiteral("MRCA-C"));
}

TEST_F(PeopleSheetTest, PumpsOnceAfterSorting)
{
    ASSERT_TRUE(Write(QStringLiteral("File")));
    // The recording host counts pumps; one write is expected to pump exactly once.
    EXPECT_EQ(host.PumpCount, 1);
}

// Names from input files are never formulas, in any workbook.
TEST_F(PeopleSheetTest, NamesThatLookLikeFormulasStayText)
{
    REQUIRE_OPENPYXL();
    // Each name starts with a character that a spreadsheet can read as the start of a formula.
    const QStringList names = {"=1+2", "+SUM(A1:A3)", "-5", "@HYPERLINK(\"x\")"};
    state.Shared.PersonAName = QStringLiteral("=cmd|' /C calc'!A0");
    state.Current.PersonBName = QStringLiteral("@B");
    AnalysisList rows;
    int i = 0;
    for (const QString &name : names) {
        Person({.Name = name, .MRCA = u"FM"_s, .Cluster = "FM", .ACTot = 5});
        TAnalysis r;
        r.PersonB_Name = state.Current.PersonBName;
        r.B_MRCA = QStringLiteral("=B");
        r.MatchName = name;
        r.Chromosome = QStringLiteral("2");
        // The group, start and end differ for each row: row i covers (i+1) Mbp to (i+1) Mbp +
        // 900000.
        r.TGroup = QStringLiteral("02F.00%1.00%1").arg(i);
        r.Status = Status::FullTriangulation;
        r.ACStart = r.ValidACStart = r.TriStart = (i + 1) * 1000000;
        r.ACEnd = r.ValidACEnd = r.TriEnd = (i + 1) * 1000000 + 900000;
        r.AncestPath = QStringLiteral("=FM");
        rows.append(r);
        ++i;
    }
    const QString result = fx.Path(QStringLiteral("QVR_result.xlsx"));
    ASSERT_TRUE(BuildExcelFile(state.Shared, state.Current, rows, result));
    // Besides finding no formula, the check needs each listed text inside some string cell; "@B,
    // =B" is how the B name and B MRCA are expected to appear together.
    CheckRun run = CheckNoFormulas(result, names + QStringList{state.Shared.PersonAName, "@B, =B", "=FM"});
    EXPECT_TRUE(run.passed) << run.output.toStdString();

    // The combined People file is checked again with B names that also look like formulas.
    state.Shared.CombineAll = true;
    state.Shared.PersonBNames = QStringList{"=Bee", "+Cee"};
    state.Current.PairPaths.insert("=Bee" + QString(QChar(29)) + "-5", "FM");
    ASSERT_TRUE(Write(QStringLiteral("File")));
    run = CheckNoFormulas(file, names + QStringList{state.Shared.PersonAName, "=Bee", "+Cee"});
    EXPECT_TRUE(run.passed) << run.output.toStdString();
}
