/*
 * Tests how analysis rows become a result workbook. CompareAnalyses orders the rows, and
 * BuildMapLine with MarkMbRange turns each row into a line of one letter per bin. BuildExcelFile
 * writes the file, which is then read back with WorkbookReader or checked against an openpyxl
 * expectation. The fixture registers four people and a few path codes before each workbook test,
 * and holds four rows out of order; BuildExcelFile sorts the caller's list in place. Other tests
 * cover an empty list, combined workbooks that fill PairPaths, the in-use prompt, a failed save
 * and an older file in the way.
 */
#include "output/result_workbook.h"

#include "output_fixtures.h"

#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;

namespace {

// The full line of MapLength characters, spaces included, so a test can trim it or index into it.
QString LineText(const MapLine &line)
{
    return QString::fromLatin1(line.data(), MapLength);
}

// The bins of a map line that hold a letter, as "bin:letter" items.
QStringList Marks(const MapLine &line)
{
    QStringList out;
    // Bins come out in increasing order, so every expected list below must be written in bin
    // order.
    for (int b = 0; b < MapLength; ++b)
        if (line[size_t(b)] != ' ')
            out << QStringLiteral("%1:%2").arg(b).arg(QLatin1Char(line[size_t(b)]));
    return out;
}

// The side F example: B-C in bins 10..20, A-C and valid range in 12..15, triangulated 13..14.
TAnalysis SideFExample()
{
    // The group key is the chromosome in two digits, the side letter, then the start and end bins
    // in three digits each; the map's border formulas read the bins from characters 5 to 7 and 9
    // to 11 of it.
    return TAnalysis{
        .PersonB_Name = "Bob",
        .B_MRCA = u"MF"_s,
        .MatchName = "Carl",
        .Chromosome = "5",
        .ACStart = 12500000,
        .ACEnd = 15800000,
        .AcM = 12.5,
        .ValidACStart = 12500000,
        .ValidACEnd = 15800000,
        .BCStart = 10200000,
        .BCEnd = 20100000,
        .BcM = 30.25,
        .ABStart = 13100000,
        .ABEnd = 14900000,
        .ABcM = 8.5,
        .TriStart = 13100000,
        .TriEnd = 14900000,
        .TGroup = "05F.010.020",
        .Status = Status::FullTriangulation,
        .AncestPath = "FM",
    };
}

}  // namespace

// Each case changes one or two keys of the same base row and states the sign CompareAnalyses must
// give. A key only decides when all keys before it are equal, so the cases run in key order:
// group, A-C start, A-C end, match name, status, triangulated start and end, B-C start and end,
// then Person B. Every pair is also compared reversed, which must give the opposite sign.
TEST(ResultOrder, KeysInTurn)
{
    struct Case {
        const char *what;
        TAnalysis left, right;
        int want;
    };
    // Every case row starts from these fields, so only what edit sets differs from base.
    auto with = [](auto edit) {
        TAnalysis r{
            .MatchName = "Carl",
            .Chromosome = "5",
            .ACStart = 5000000,
            .ACEnd = 9000000,
            .TGroup = "05F.001.002",
            .Status = Status::FullTriangulation,
        };
        edit(r);
        return r;
    };
    const TAnalysis base = with([](TAnalysis &) {});
    // "05M" sorts after "05F" even though the A-C start of 1 is below base's 5,000,000, so the
    // group outranks the start. With the A-C start 0 the B-C start of 4,000,000 is used against
    // 5,000,000, giving -1; with the A-C end 0 the B-C end of 9,500,000 beats 9,000,000, giving 1.
    // "carl" sorts after "Carl" because lower-case letters have higher code units.
    const Case cases[] = {
        {"group first", with([](TAnalysis &r) { r.TGroup = "05M.000.001"; r.ACStart = 1; }), base, 1},
        {"B-C start stands in for a missing A-C start",
         with([](TAnalysis &r) { r.ACStart = 0; r.BCStart = 4000000; }), base, -1},
        {"B-C end stands in for a missing A-C end", with([](TAnalysis &r) { r.ACEnd = 0; r.BCEnd = 9500000; }), base, 1},
        {"match name", with([](TAnalysis &r) { r.MatchName = "Abe"; }), base, -1},
        {"name by code unit", with([](TAnalysis &r) { r.MatchName = "carl"; }), base, 1},
        {"status", with([](TAnalysis &r) { r.Status = Status::MissingAB; }), base, 1},
        {"triangulated start", with([](TAnalysis &r) { r.TriStart = 6000000; }), base, 1},
        {"triangulated end", with([](TAnalysis &r) { r.TriEnd = 1; }), base, 1},
        {"B-C start", with([](TAnalysis &r) { r.BCStart = 1; }), base, 1},
        {"B-C end", with([](TAnalysis &r) { r.BCEnd = 1; }), base, 1},
        {"Person B", with([](TAnalysis &r) { r.PersonB_Name = "Zed"; }), base, 1},
        {"all equal", base, base, 0},
    };
    for (const Case &c : cases) {
        const int got = CompareAnalyses(c.left, c.right);
        // Reduces any result to -1, 0 or 1, so only the sign of CompareAnalyses is checked.
        EXPECT_EQ((got > 0) - (got < 0), c.want) << c.what;
        const int back = CompareAnalyses(c.right, c.left);
        EXPECT_EQ((back > 0) - (back < 0), -c.want) << c.what << " (reversed)";
    }
}

// Each case gives the marks BuildMapLine must produce, at one bin per million bases: 999,999 falls
// in bin 0 and 1,000,000 in bin 1. 'b' covers the B-C segment and the lower-case side letter from
// the group key covers the valid A-C range. The upper-case letter covers the triangulated range,
// and 'x' marks A-C outside the valid range or an A-B segment shown alone. Where ranges overlap,
// the narrower mark shows.
TEST(ResultMap, MapLines)
{
    struct Case {
        const char *what;
        TAnalysis row;
        QStringList want;
    };
    // clang-format off
    const TAnalysis bc{.MatchName = "Carl", .Chromosome = "5", .BCStart = 999999, .BCEnd = 1000000, .TGroup = "05F.000.001",
                       .Status = Status::MissingAB};
    // A-C covers bins 3 to 6 but the valid range starts at 5.1 Mb, so bins 3 and 4 get 'x' and
    // only bins 5 and 6 get the side letter 'm'.
    const TAnalysis invalidStart{.MatchName = "Carl", .Chromosome = "5", .ACStart = 3200000, .ACEnd = 6900000,
                                 .ValidACStart = 5100000, .ValidACEnd = 6900000, .TGroup = "05M.003.006",
                                 .Status = Status::SingleAC};
    // The valid range ends at 4.0 Mb, inside bin 4, so bins 3 and 4 keep side 'u'; bin 5, reached
    // only by the A-C end of 5.5 Mb, gets 'x'.
    const TAnalysis invalidEnd{.MatchName = "Carl", .Chromosome = "5", .ACStart = 3200000, .ACEnd = 5500000,
                               .ValidACStart = 3200000, .ValidACEnd = 4000000, .TGroup = "05U.003.006",
                               .Status = Status::SingleAC};
    // Its A-B segment covers bins 10 and 11 too, yet inferred rows show only 'b'.
    const TAnalysis inferred{.MatchName = "Carl", .Chromosome = "5", .BCStart = 10000000, .BCEnd = 11999999,
                             .ABStart = 10000000, .ABEnd = 11000000, .TGroup = "05F.010.012", .Status = Status::Inferred};
    TAnalysis smallInferred = inferred;
    smallInferred.Status = Status::SmallInferred;
    // With no A-C range, the A-B range of 20 to 21 Mb is marked 'x' at bins 20 and 21.
    const TAnalysis abOnly{.MatchName = "Carl", .Chromosome = "5", .ABStart = 20000000, .ABEnd = 21000000,
                           .TGroup = "05X.020.021", .Status = Status::MissingBC};
    // All positions are zero, and a zero range must leave the line blank rather than mark bin 0.
    const TAnalysis nothing{.MatchName = "Carl", .Chromosome = "5", .TGroup = "05F.000.000", .Status = Status::MissingAB};
    // The A-C end of 250 Mb falls in bin 250, past the last bin 249, so only bins 248 and 249 are
    // marked.
    const TAnalysis pastEnd{.MatchName = "Carl", .Chromosome = "5", .ACStart = 248500000, .ACEnd = 250000000,
                            .ValidACStart = 248500000, .ValidACEnd = 250000000, .TGroup = "01F.248.249",
                            .Status = Status::SingleAC};
    // clang-format on

    TAnalysis noGroup = SideFExample();
    // With the group key cleared there is no side letter, so the whole B-C range stays 'b'.
    noGroup.TGroup.clear();

    const Case cases[] = {
        {"B-C segment over a bin boundary", bc, {"0:b", "1:b"}},
        {"side F example", SideFExample(), {"10:b", "11:b", "12:f", "13:F", "14:F", "15:f", "16:b", "17:b", "18:b", "19:b", "20:b"}},
        {"A-C start outside the valid range", invalidStart, {"3:x", "4:x", "5:m", "6:m"}},
        {"A-C end outside the valid range", invalidEnd, {"3:u", "4:u", "5:x"}},
        {"inferred rows keep only their B-C marks", inferred, {"10:b", "11:b"}},
        {"small inferred likewise", smallInferred, {"10:b", "11:b"}},
        {"A-B range when there is no valid A-C range", abOnly, {"20:x", "21:x"}},
        {"no valid A-C range and no A-B segment: no mark at bin 0", nothing, {}},
        {"bin 250 is dropped", pastEnd, {"248:f", "249:f"}},
        {"no group key: no side marks", noGroup, {"10:b", "11:b", "12:b", "13:b", "14:b", "15:b", "16:b", "17:b", "18:b", "19:b", "20:b"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Marks(BuildMapLine(c.row)), c.want) << c.what;
}

// A range whose end comes before its start marks nothing. An end far past the map is cut at the
// last bin, so only bin 249 holds a letter.
TEST(ResultMap, MarkMbRangeBounds)
{
    MapLine line;
    line.fill(' ');
    MarkMbRange(line, 'b', 5000000, 3000000);  // end before start: nothing
    MarkMbRange(line, 'b', 249999999, 2000000000);
    EXPECT_EQ(LineText(line).trimmed(), QStringLiteral("b"));
    EXPECT_EQ(line[249], 'b');
}

namespace {

// Before each test the fixture names the output file and registers people whose MRCA and cluster
// appear in columns C and D. It also sets path codes that the map shows in place of side letters.
struct ResultWorkbookTest : OutputFixture {
    QString file;
    AnalysisList rows;

    void SetUp() override
    {
        OutputFixture::SetUp();
        file = fx.Path(QStringLiteral("QVR_Ann_Bob.xlsx"));
        Person({.Name = "Carl", .MRCA = u"FMR"_s, .Cluster = "FF"});
        Person({.Name = "Dora", .Cluster = "MF"});
        Person({.Name = "Eve", .Cluster = "X"});
        Person({.Name = "Bob", .MRCA = u"MF"_s, .Cluster = "MM", .BNSeg = BNSegIsPersonB});
        // Codes for chromosome 5 at bins 12 and 13. The side F row shows them cut to two letters:
        // lower case in bin 12, which is not triangulated, and upper case in bin 13, which is.
        state.Current.PathF.at(5, 12) = QStringLiteral("FMM");
        state.Current.PathF.at(5, 13) = QStringLiteral("FMF");
        // Chromosome 23 at bin 11, where the X row's triangulated range of 11.2 to 11.8 Mb lies;
        // the map shows this code whole.
        state.Current.PathM.at(23, 11) = QStringLiteral("MF");
        state.Current.MatchesAB.append(TMatchAB{});

        // The rows are given out of order. Sorting by group key makes Dora's row sheet row 2, this
        // row 3, Eve's chromosome 5 row 4 and the X row 5.
        rows.append(SideFExample());

        // An inferred row with no A-C segment; its prefix is written before the name in column C,
        // and column A stays empty.
        rows.append(TAnalysis{
            .PersonB_Name = "Bob",
            .MatchName = "Dora",
            .MatchNamePrefix = u"##"_s,
            .Chromosome = "5",
            .BCStart = 999999,
            .BCEnd = 1000000,
            .BcM = 7,
            .TGroup = "05F.000.001",
            .Status = Status::Inferred,
            .AncestPath = "not FM",
        });
        // No Person B, so column B stays empty for this row.
        rows.append(TAnalysis{
            .MatchName = "Eve",
            .Chromosome = "5",
            .ACStart = 50000000,
            .ACEnd = 60400000,
            .AcM = 9.75,
            .ValidACStart = 50000000,
            .ValidACEnd = 60400000,
            .TGroup = "05U.050.060",
            .Status = Status::SingleAC,
        });
        // The X chromosome is 23 in the group key but "X" in the CHR column.
        rows.append(TAnalysis{
            .PersonB_Name = "Bob",
            .MatchName = "Eve",
            .Chromosome = "X",
            .ACStart = 10100000,
            .ACEnd = 12900000,
            .AcM = 6,
            .ValidACStart = 10100000,
            .ValidACEnd = 12900000,
            .ABStart = 10500000,
            .ABEnd = 12000000,
            .ABcM = 4,
            .TriStart = 11200000,
            .TriEnd = 11800000,
            .TGroup = "23M.010.012",
            .Status = Status::MissingBC,
            .AncestPath = "MF",
        });
    }
};

}  // namespace

TEST_F(ResultWorkbookTest, SegmentColumnsAndMapReadBack)
{
    // Building from the fixture rows must succeed without any message to the user.
    ASSERT_TRUE(BuildExcelFile(state.Shared, state.Current, rows, file));
    EXPECT_TRUE(host.Messages.isEmpty());
    EXPECT_EQ(rows.front().Status, Status::Inferred) << "the caller's list is sorted in place";

    WorkbookReader book;
    ASSERT_TRUE(book.Open(file)) << book.ErrorString().toStdString();
    EXPECT_EQ(book.SheetNames(), (QStringList{"Chr 1-23", "People"}));
    // Index 1 is the first sheet, "Chr 1-23".
    ASSERT_TRUE(book.SelectSheet(1));
    // Seventeen segment columns, A to Q; the map starts at column R, the eighteenth.
    EXPECT_EQ(RowTexts(book, 1, 17),
              (QStringList{"NAME-A", "NAME-B, MRCA-B", "NAME-C, MRCA-C", "CLUSTER", "CHR", "START-AC", "END-AC",
                           "CM-AC", "START-BC", "END-BC", "CM-BC", "STATUS", "TRI GROUP", "ANCEST PATH", "START-AB",
                           "END-AB", "CM-AB"}));
    EXPECT_EQ(RowTexts(book, 2, 17),
              (QStringList{"", "Bob", "##Dora", "MF", "5", "", "", "", "999999", "1000000", "7", "Inferred",
                           "05F.000.001", "not FM", "", "", ""}));
    // Person A's name comes from the shared state and Person B's MRCA from the row. Person C's
    // MRCA comes from the People entry registered for Carl.
    EXPECT_EQ(RowTexts(book, 3, 17),
              (QStringList{"Ann Able", "Bob, MF", "Carl, FMR", "FM", "5", "12500000", "15800000", "12.5", "10200000",
                           "20100000", "30.25", "Full Triangulation", "05F.010.020", "FM", "13100000", "14900000",
                           "8.5"}));
    EXPECT_EQ(RowTexts(book, 4, 17),
              (QStringList{"Ann Able", "", "Eve", "X", "5", "50000000", "60400000", "9.75", "", "", "",
                           "Single AC", "05U.050.060", "", "", "", ""}));
    EXPECT_EQ(RowTexts(book, 5, 17),
              (QStringList{"Ann Able", "Bob", "Eve", "X", "X", "10100000", "12900000", "6", "", "", "",
                           "Missing BC", "23M.010.012", "MF", "10500000", "12000000", "4"}));
    // One header row and four data rows.
    EXPECT_EQ(book.LastRow(), 5);

    // Map header: bin numbers 0..249 in R..JG.
    EXPECT_EQ(book.Cell(1, 18).Number, 0);
    // Column 267, JG, is 18 + 249, the last bin; nothing follows it.
    EXPECT_EQ(book.Cell(1, 267).Number, 249);
    EXPECT_EQ(book.Cell(1, 268).Kind, CellKind::Empty);
    // The B-C segment 999,999..1,000,000 marks R and S.
    EXPECT_EQ(RowTexts(book, 2, 20).mid(16), (QStringList{"", "b", "b", ""}));
    // The side F example, bins 9..21: path codes where the bins hold them, else the side letter.
    EXPECT_EQ(RowTexts(book, 3, 18 + 21).mid(18 + 9 - 1),
              (QStringList{"", "b", "b", "fm", "FM", "F", "f", "b", "b", "b", "b", "b", ""}));
    // The X row reads the mother's table of chromosome 23.
    EXPECT_EQ(RowTexts(book, 5, 18 + 13).mid(18 + 9 - 1), (QStringList{"", "m", "MF", "m", ""}));
}

// Checks the layout with openpyxl while CombineAll is off: zoom, frozen panes, widths, alignment,
// font sizes, static fills and the full ordered list of conditional formatting rules.
TEST_F(ResultWorkbookTest, LayoutFillsAndConditionalFormatsWithOpenpyxl)
{
    REQUIRE_OPENPYXL();
    state.Shared.CombineAll = false;
    ASSERT_TRUE(BuildExcelFile(state.Shared, state.Current, rows, file));

    const QJsonObject thickBottom{{"bottom", "thick"}};
    // Column D first joins its fill and the group line in one rule each (Calc shows only the first
    // rule that holds), then the fills and the line alone; the other segment columns the line.
    QJsonArray conditional;
    // For each cluster prefix, the mid length is the prefix's own length, and two-letter prefixes
    // are tried before one-letter ones. Each rule joins the fill with the group line, where
    // $M1<>$M2 compares a row's TRI GROUP in column M with the next row's.
    const char *clusterFills[7][2] = {{"FF", "ff"}, {"FM", "fm"}, {"MF", "mf"}, {"MM", "mm"}, {"F", "f"}, {"M", "m"}, {"R", "r"}};
    for (const auto &f : clusterFills) {
        QJsonObject look = Fill(f[1]);
        look.insert("bottom", "thick");
        conditional.append(Rule("D2:D5", QStringLiteral("=and(mid($D1,1,%1)=\"%2\",$M1<>$M2)").arg(qstrlen(f[0])).arg(f[0]), look));
    }
    for (const QJsonValue &r : QJsonArray{
             Rule("D2:D5", "=mid($D1,1,2)=\"FF\"", Fill("ff")),
             Rule("D2:D5", "=mid($D1,1,2)=\"FM\"", Fill("fm")),
             Rule("D2:D5", "=mid($D1,1,2)=\"MF\"", Fill("mf")),
             Rule("D2:D5", "=mid($D1,1,2)=\"MM\"", Fill("mm")),
             Rule("D2:D5", "=mid($D1,1,1)=\"F\"", Fill("f")),
             Rule("D2:D5", "=mid($D1,1,1)=\"M\"", Fill("m")),
             Rule("D2:D5", "=mid($D1,1,1)=\"R\"", Fill("r")),
             Rule("D2:D5", "=$M1<>$M2", thickBottom),
             Rule("A2:C5 E2:Q5", "=$M1<>$M2", thickBottom),
         })
        conditional.append(r);
    // Map cells are matched with exact, so case counts: "FF" and "ff" get different fills, and 'b'
    // is given the same fill as 'x'.
    const char *mapFills[17][2] = {{"FF", "FF"}, {"FM", "FM"}, {"MF", "MF"}, {"MM", "MM"}, {"ff", "ff"}, {"fm", "fm"}, {"mf", "mf"}, {"mm", "mm"}, {"F", "F"}, {"M", "M"}, {"f", "f"}, {"m", "m"}, {"b", "x"}, {"U", "U"}, {"u", "u"}, {"X", "X"}, {"x", "x"}};
    // column(A1)-18 turns a column into its bin, since column R (18) is bin 0. The first two rules
    // draw the left and right borders at the group's start and end bins from column M. The last
    // two draw the bottom border where the group changes, across the next row's span or this
    // row's; start < bin+1 and end > bin-1 mean start ≤ bin ≤ end.
    const struct {
        const char *formula;
        QJsonObject look;
    } mapBorders[4] = {
        {"=value(mid($M1,5,3))=(column(A1)-18)", {{"left", "thick"}}},
        {"=value(mid($M1,9,3))=(column(A1)-18)", {{"right", "thick"}}},
        {"=and($M1<>$M2,value(mid($M2,5,3))<(column(A2)-17),value(mid($M2,9,3))>(column(A2)-19))", thickBottom},
        {"=and($M1<>$M2,value(mid($M1,5,3))<(column(A1)-17),value(mid($M1,9,3))>(column(A1)-19))", thickBottom},
    };
    // Groups 0-1, 10-20, 50-60 and 10-12 (bins from column R): the cells where each border rule is
    // the first that holds, each fill joined with that rule (Calc shows only the first rule that
    // holds), then the rule alone; the map's own rules follow.
    const char *borderCells[4] = {"R2 AB3 BP4 AB5", "R2 S2 AL3 BZ4 AD5", "R2 AB2:AL2 BP3:BZ3 AB4:AD4",
                                  "R2 AC3:AK3 BQ4:BY4 AC5"};
    // Bin 10 is column AB and bin 20 is AL, so group 10-20 gets its left border at AB3 and its
    // right border at AL3; group 50-60 spans BP to BZ.
    for (int k = 0; k < 4; ++k) {
        // Drops the leading '=' so the border test can be nested inside and().
        const QString border = QString::fromLatin1(mapBorders[k].formula).mid(1);
        for (const auto &f : mapFills) {
            QJsonObject look = mapBorders[k].look;
            look.insert("fill", Argb(f[1]));
            conditional.append(Rule(borderCells[k],
                                    QStringLiteral("=and(exact(A1, \"%1\"),%2)").arg(QLatin1String(f[0]), border),
                                    look));
        }
        conditional.append(Rule(borderCells[k], mapBorders[k].formula, mapBorders[k].look));
    }
    // After the per-cell rules, the four border rules and the seventeen fills apply to the whole
    // map, R2:JG5.
    for (int k = 0; k < 4; ++k)
        conditional.append(Rule("R2:JG5", mapBorders[k].formula, mapBorders[k].look));
    for (const auto &f : mapFills)
        conditional.append(
            Rule("R2:JG5", QStringLiteral("=exact(A1, \"%1\")").arg(QLatin1String(f[0])), Fill(f[1])));

    QJsonObject fills{
        // Row 3, the triangulated side F example with path FM.
        {"B3", Argb("mf")},
        {"C3", Argb("fm")},
        {"D3", QJsonValue()},
        {"A3", QJsonValue()},
        {"F3", Argb("fm")},
        {"G3", Argb("fm")},
        {"H3", Argb("fm")},
        {"I3", Argb("b")},
        {"J3", Argb("b")},
        {"K3", Argb("b")},
        {"L3", Argb("FM")},
        {"M3", Argb("FM")},
        {"N3", Argb("FM")},
        {"O3", Argb("FM")},
        {"P3", Argb("FM")},
        {"Q3", Argb("FM")},
        // Row 2, inferred: no A-C cells, the B-C end is the (empty) triangulated end's partner.
        {"C2", QJsonValue()},
        {"F2", QJsonValue()},
        {"I2", Argb("b")},
        {"L2", Argb("no")},
        // Row 4, untriangulated side U.
        {"F4", Argb("u")},
        {"L4", Argb("u")},
        {"B4", QJsonValue()},
        {"C4", QJsonValue()},
        // Row 5, X: the triangulated range lies inside the A-C and A-B segments.
        {"F5", Argb("mf")},
        {"L5", Argb("MF")},
        {"O5", Argb("mf")},
        // Map cells carry no fill of their own.
        {"AC3", QJsonValue()},
    };
    // Freezing at O2 keeps the header row and columns A to N in view.
    const QJsonObject expect{
        {"sheets", QJsonArray{"Chr 1-23", "People"}},
        {"active", "Chr 1-23"},
        {"sheet",
         QJsonObject{{"Chr 1-23",
                      QJsonObject{{"zoom", 70},
                                  {"freeze", "O2"},
                                  {"max_row", 5},
                                  {"widths", QJsonObject{{"A", 10.0}, {"B", 7862 / 256.0}, {"C", 7862 / 256.0}, {"D", 3181 / 256.0}, {"E", 1353 / 256.0}, {"F", 3181 / 256.0}, {"H", 2121 / 256.0}, {"K", 2121 / 256.0}, {"L", 4654 / 256.0}, {"M", 3547 / 256.0}, {"N", 3958 / 256.0}, {"P", 3181 / 256.0}, {"Q", 2121 / 256.0}, {"R", 1010 / 256.0}, {"JG", 1010 / 256.0}}},
                                  {"align", QJsonObject{{"E1", "center"}, {"E3", "center"}, {"R1", "center"}, {"AB3", "center"}, {"A3", QJsonValue()}}},
                                  {"font_size", QJsonObject{{"R1", 10}, {"JG1", 10}, {"A1", 11}}},
                                  {"fills", fills},
                                  {"conditional", conditional}}}}},
    };
    const CheckRun run = CheckWithOpenpyxl(file, expect, fx.dir);
    EXPECT_TRUE(run.passed) << run.output.toStdString();
}

// An empty list still yields both sheets, with the header row and no conditional formatting. The
// last segment heading sits in Q1, the last bin 249 in JG1, and a message in A2.
TEST_F(ResultWorkbookTest, EmptyListStillMakesAWorkbook)
{
    REQUIRE_OPENPYXL();
    AnalysisList none;
    ASSERT_TRUE(BuildExcelFile(state.Shared, state.Current, none, file));
    const QJsonObject expect{
        {"sheets", QJsonArray{"Chr 1-23", "People"}},
        {"sheet", QJsonObject{{"Chr 1-23", QJsonObject{{"freeze", "O2"},
                                                       {"max_row", 2},
                                                       {"cells", QJsonObject{{"A2", "No segments were found for this chromosome."},
                                                                             {"Q1", "CM-AB"},
                                                                             {"JG1", 249}}},
                                                       {"conditional", QJsonArray{}}}}}},
    };
    const CheckRun run = CheckWithOpenpyxl(file, expect, fx.dir);
    EXPECT_TRUE(run.passed) << run.output.toStdString();
    // The last log line reports the time taken.
    EXPECT_TRUE(fx.LogFileLines().last().startsWith("Time taken to build this QVR result file: "));
}

// With CombineAll on, each chromosome gets its own workbook. BuildExcelFile gathers one path item
// per Person B and Person C pair into PairPaths, keyed by the two names joined by character 29.
TEST_F(ResultWorkbookTest, CombinedChromosomeWorkbooksGatherPairPaths)
{
    REQUIRE_OPENPYXL();
    state.Shared.CombineAll = true;
    // A pair left from an earlier run, which building chromosome 1 must remove.
    state.Current.PairPaths.insert(QStringLiteral("Old") + QChar(29) + QStringLiteral("Run"), QStringLiteral("F"));

    AnalysisList chr1;
    TAnalysis a = SideFExample();
    a.Chromosome = QStringLiteral("1");
    a.TGroup = QStringLiteral("01F.010.020");
    a.AncestPath = QStringLiteral("FM more");
    chr1.append(a);
    TAnalysis b = a;  // the same Person C without triangulation: lower-case item
    b.TriStart = b.TriEnd = 0;
    b.ACStart = b.ValidACStart = 30000000;
    b.ACEnd = b.ValidACEnd = 32000000;
    chr1.append(b);
    TAnalysis c = a;  // an undetermined side
    c.TGroup = QStringLiteral("01U.040.041");
    c.ACStart = 40000000;
    chr1.append(c);
    TAnalysis d = a;  // an inferred row
    d.Status = Status::Inferred;
    d.TGroup = QStringLiteral("01F.050.051");
    d.ACStart = 0;
    d.BCStart = 50000000;
    chr1.append(d);
    TAnalysis e = a;  // no Person B: no item
    e.PersonB_Name.clear();
    e.TGroup = QStringLiteral("01F.060.061");
    chr1.append(e);
    ASSERT_TRUE(BuildExcelFile(state.Shared, state.Current, chr1, fx.Path("QVR_chr1.xlsx")));

    AnalysisList chrX;
    TAnalysis x = a;
    x.Chromosome = QStringLiteral("X");
    x.TGroup = QStringLiteral("23F.010.020");
    x.AncestPath = QStringLiteral("FF");
    chrX.append(x);
    ASSERT_TRUE(BuildExcelFile(state.Shared, state.Current, chrX, fx.Path("QVR_chrX.xlsx")));

    EXPECT_EQ(state.Current.PairPaths.size(), 1) << "chromosome 1 empties the pairs of an earlier run";
    // Rows are handled in sorted order. a gives "FM" from its path "FM more", b, untriangulated,
    // gives "fm", d, inferred, gives "i", and e, with no Person B, gives nothing. c, side U, gives
    // "U" last because 01U sorts after the 01F groups. The X workbook then adds "FF".
    EXPECT_EQ(state.Current.PairPaths.value(QStringLiteral("Bob") + QChar(29) + QStringLiteral("Carl")),
              QStringLiteral("FM,fm,i,U,FF"));

    // The X map ends at bin 154, column FP, which still gets the map width; FQ1 is empty.
    const QJsonObject expect{
        {"sheets", QJsonArray{"Chr X"}},
        {"sheet",
         QJsonObject{{"Chr X",
                      QJsonObject{{"cells", QJsonObject{{"FP1", 154}, {"FQ1", QJsonValue()}}},
                                  {"widths", QJsonObject{{"FP", 1010 / 256.0}}},
                                  {"align", QJsonObject{{"AB2", "center"}}}}}}},
    };
    CheckRun run = CheckWithOpenpyxl(fx.Path("QVR_chrX.xlsx"), expect, fx.dir);
    EXPECT_TRUE(run.passed) << run.output.toStdString();

    // The thin separator of combined workbooks comes after the group line and before the map rules.
    WorkbookReader book;
    ASSERT_TRUE(book.Open(fx.Path("QVR_chr1.xlsx")));
    EXPECT_EQ(book.SheetNames(), QStringList{"Chr 1"});
    // The snippet sorts all rules by priority and takes the two on the segment columns of rows 2
    // to 6. It prints their ranges and formulas, the gap between their priorities and the first
    // one's index. The group line comes first at index 23, and the thin separator, which holds
    // when column C or F changes, follows directly after it.
    const QString script = QStringLiteral(
        "import openpyxl,sys\n"
        "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
        "rules = sorted(((r.priority, str(cf.sqref), r.formula[0]) for cf in ws.conditional_formatting for r in cf.rules))\n"
        "seg = [r for r in rules if r[1] == 'A2:C6 E2:Q6']\n"
        "print(seg[0][1:], seg[1][1:], seg[1][0] - seg[0][0], rules.index(seg[0]))\n");
    QProcess p;
    // The interpreter path is fixed, and the run may take up to a minute.
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, fx.Path("QVR_chr1.xlsx")});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).trimmed(),
              QStringLiteral("('A2:C6 E2:Q6', '$M2<>$M3') ('A2:C6 E2:Q6', 'or($C2<>$C3,$F2<>$F3)') 1 23"));
}

// Thirteen rows, one per status. Row i starts at (i + 1) Mb with group key 05F.iii.iii, so after
// sorting, sheet row r holds status r - 2 with an A-C start of (r - 1) Mb. The loop checks that
// start and column A, which is empty only for the two inferred statuses.
TEST_F(ResultWorkbookTest, EveryStatusRowKeepsColumnAUnlessInferred)
{
    const QString statuses[] = {Status::FullTriangulation, Status::MRCAsDiffer, Status::BIsFather, Status::BIsMother,
                                Status::CIsFather, Status::CIsMother, Status::MissingAB, Status::MissingBC,
                                Status::SingleAC, Status::SmallAC, Status::Inferred, Status::SmallInferred,
                                Status::MRCABadOnX};
    AnalysisList list;
    int i = 0;
    for (const QString &s : statuses) {
        const int32_t start = (i + 1) * 1000000, end = start + 500000;
        list.append(TAnalysis{
            .MatchName = "Carl",
            .Chromosome = "5",
            .ACStart = start,
            .ACEnd = end,
            .ValidACStart = start,
            .ValidACEnd = end,
            .TGroup = QStringLiteral("05F.%1.%1").arg(i, 3, 10, QLatin1Char('0')),
            .Status = s,
        });
        ++i;
    }
    ASSERT_TRUE(BuildExcelFile(state.Shared, state.Current, list, file));
    WorkbookReader book;
    ASSERT_TRUE(book.Open(file));
    ASSERT_TRUE(book.SelectSheet(1));
    for (int row = 2; row <= 14; ++row) {
        const QString status = book.Cell(row, 12).Text;
        const bool inferred = status == Status::Inferred || status == Status::SmallInferred;
        EXPECT_EQ(book.Cell(row, 1).Text, inferred ? QString() : state.Shared.PersonAName) << status.toStdString();
        EXPECT_EQ(book.Cell(row, 6).Number, (row - 1) * 1000000) << status.toStdString();
    }
}

// A second build while a lock file sits beside the workbook prompts once to close open result
// files, and still succeeds.
TEST_F(ResultWorkbookTest, InUsePromptThenSave)
{
    ASSERT_TRUE(BuildExcelFile(state.Shared, state.Current, rows, file));
    // A spreadsheet program's lock file beside the workbook marks it as open.
    fx.WriteFile(QStringLiteral(".~lock.QVR_Ann_Bob.xlsx#"), "lock");
    ASSERT_TRUE(BuildExcelFile(state.Shared, state.Current, rows, file));
    EXPECT_EQ(host.MessageTexts(), QStringList{"Please close any QVR result files you have open. Then press OK"});
}

// Saving into a folder that does not exist fails. The message box joins the usual text and the
// reason with a newline, and the window and the log both end with the same three lines.
TEST_F(ResultWorkbookTest, FailedSaveIsReported)
{
    const QString missing = fx.Path(QStringLiteral("no such folder/QVR_Ann_Bob.xlsx"));
    EXPECT_FALSE(BuildExcelFile(state.Shared, state.Current, rows, missing));
    // The usual texts, and the reason on the next line of the box and of the log.
    const QString reason = QStringLiteral("Could not save \"") + missing + QStringLiteral("\": the folder does not exist.");
    EXPECT_EQ(host.MessageTexts(), QStringList{"Could not save a QVR result file. It might have been open.\n" + reason});
    const QStringList window = fx.WindowLines();
    ASSERT_GE(window.size(), 3);
    EXPECT_EQ(window.mid(window.size() - 3),
              (QStringList{"Could not save the following QVR result file. It might have been open:", missing, reason}));
    const QStringList log = fx.LogFileLines();
    ASSERT_GE(log.size(), 3);
    EXPECT_EQ(log.mid(log.size() - 3), window.mid(window.size() - 3));
    EXPECT_EQ(host.Messages.last().Caption, "QVR");
}

// An older file of the same name is replaced, and afterwards only the workbook and the log remain
// in the folder, hidden files included.
TEST_F(ResultWorkbookTest, ReplacesAnOlderWorkbook)
{
    fx.WriteFile(QStringLiteral("QVR_Ann_Bob.xlsx"), "an older file");
    ASSERT_TRUE(BuildExcelFile(state.Shared, state.Current, rows, file));
    WorkbookReader book;
    ASSERT_TRUE(book.Open(file)) << book.ErrorString().toStdString();
    fx.LogFileLines();  // the log file replaces its target when closed
    EXPECT_EQ(QDir(fx.dir.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"QVR_Ann_Bob.xlsx", "run_log.txt"}));
}
