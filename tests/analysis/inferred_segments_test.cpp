/*
 * Checks the rows inferred from Person B's B-C segments when Person C's code lies on Person A's
 * not path. The part of a B-C segment that Person C's A-C segments on that chromosome do not cover
 * becomes Inferred or Small Inferred rows. The walk cases run the triangulation fixture with one
 * Person C and compare the inferred B-C ranges, cM and status. Other tests cover when nothing is
 * inferred and where the walk starts in Person B's list.
 */
#include "analysis/inferred_segments.h"
#include "support/case_names.h"
#include "triangulation_fixture.h"

#include <gtest/gtest.h>

namespace {

// One expected inferred row; the defaulted == and the PrintTo below let gtest compare and print
// it.
struct Stretch {
    int32_t start, end;
    double bcM;
    QString status;
    bool operator==(const Stretch &) const = default;
};

void PrintTo(const Stretch &s, std::ostream *os)
{
    *os << s.start << ".." << s.end << " " << s.bcM << " " << s.status.toStdString();
}

struct Span {
    int32_t start, end;
    double cM;
};

}  // namespace

// Status depends only on cM against MinSingleCM: exactly 7 cM is Inferred, 6.99 is Small Inferred,
// and X follows the same threshold as chromosome 1.
TEST(InferredStatus, FollowsMinSingleOnEveryChromosome)
{
    RunState s;
    s.Shared.MinSingleCM = 7;
    EXPECT_EQ(InferredStatus(s.Shared, "1", 7), "Inferred");
    EXPECT_EQ(InferredStatus(s.Shared, "X", 6.99), "Small Inferred");
    EXPECT_EQ(InferredStatus(s.Shared, "X", 40), "Inferred");
}

namespace {

// One Person C on chromosome 5 (a B-C segment elsewhere where said), a not path of FM: Person B is
// Person A's sibling and Person C is coded FM.
struct WalkCase {
    const char *name;
    std::vector<Span> ac;  // Person C's A-C segments on chromosome 5
    Span bc;               // the B-C segment
    QString bcChromosome;
    std::vector<Stretch> want;  // the inferred rows' B-C ranges, cM and status
};

void PrintTo(const WalkCase &c, std::ostream *os)
{
    *os << c.name;
}

class InferredWalk : public ::testing::TestWithParam<WalkCase> {};

// Person B's MRCA R and Cy's code FM give the not path "not FM". Each inferred row copies Person
// B's name and MRCA and Cy's prefix and code, takes the B-C chromosome, and leaves the A-C, valid
// A-C, A-B and triangulation starts at 0.
TEST_P(InferredWalk, StretchesOfTheBCSegment)
{
    const WalkCase &c = GetParam();
    TriangulationState t;
    t.s.Current.BMrca = "R";
    t.Person("Cy", "FM").Prefix = "##";
    MatchList a;
    for (const Span &s : c.ac)
        a << Segment{.match = "Cy", .chr = "5", .start = s.start, .end = s.end, .cM = s.cM};
    t.Lists(a, {Segment{.match = "Cy", .chr = c.bcChromosome, .start = c.bc.start, .end = c.bc.end, .cM = c.bc.cM}},
            {});
    t.Run();
    std::vector<Stretch> got;
    for (const TAnalysis &r : t.s.Current.Analyses) {
        if (r.Status != "Inferred" && r.Status != "Small Inferred")
            continue;
        got.push_back({r.BCStart, r.BCEnd, r.BcM, r.Status});
        EXPECT_EQ(r.AncestPath, "not FM");
        EXPECT_EQ(r.PersonB_Name, "Bob");
        EXPECT_EQ(r.B_MRCA, "R");
        EXPECT_EQ(r.MatchNamePrefix, "##");
        EXPECT_EQ(r.MRCA, "FM");
        EXPECT_EQ(r.Chromosome, c.bcChromosome);
        EXPECT_EQ(r.ACStart + r.ValidACStart + r.ABStart + r.TriStart, 0);
        const int chr = c.bcChromosome.toInt();
        // Painted untrimmed into the father's "not" table when Inferred only.
        EXPECT_EQ(t.s.Current.NotPathF.at(chr, r.BCStart / 1000000).contains("FM"), r.Status == "Inferred");
    }
    EXPECT_EQ(got, c.want);
    // Inferred rows come first in Analyses, ahead of Cy's own A-C rows.
    for (qsizetype i = 0; i < qsizetype(got.size()); ++i)  // before Person C's A-C rows
        EXPECT_TRUE(t.s.Current.Analyses[i].Status.contains("Inferred"));
}

// In the cases, a B-C segment of 20..40 Mb around an A-C of 25..35 leaves 20..25 and 35..40. A
// leading stretch under 4 Mb is dropped and one of exactly 4 Mb is kept, while a trailing one of
// exactly 4 Mb is dropped; a 2 Mb gap gives no row. When the A-C shares one end with the B-C, the
// stretch gets 30 - 12 = 18 cM, and otherwise 0. A 1 Mb overlap, or another chromosome, keeps the
// whole B-C segment. Status follows the B-C cM, not the stretch length.
const QString I = "Inferred", S = "Small Inferred";

// clang-format off
INSTANTIATE_TEST_SUITE_P(InferredSegments, InferredWalk, ::testing::Values(
    WalkCase{.name = "inside", .ac = {{25000000, 35000000, 10}}, .bc = {20000000, 40000000, 30}, .bcChromosome = "5",
             .want = {{20000000, 25000000, 0, I}, {35000000, 40000000, 0, I}}},
    WalkCase{.name = "leading under 4 Mb", .ac = {{22000000, 35000000, 10}}, .bc = {20000000, 40000000, 30}, .bcChromosome = "5",
             .want = {{35000000, 40000000, 0, I}}},
    WalkCase{.name = "end exactly 4 Mb", .ac = {{25000000, 36000000, 10}}, .bc = {20000000, 40000000, 30}, .bcChromosome = "5",
             .want = {{20000000, 25000000, 0, I}}},
    WalkCase{.name = "leading exactly 4 Mb", .ac = {{24000000, 35000000, 10}}, .bc = {20000000, 40000000, 30}, .bcChromosome = "5",
             .want = {{20000000, 24000000, 0, I}, {35000000, 40000000, 0, I}}},
    WalkCase{.name = "same start", .ac = {{20000000, 35000000, 12}}, .bc = {20000000, 40000000, 30}, .bcChromosome = "5",
             .want = {{35000000, 40000000, 18, I}}},
    WalkCase{.name = "same end", .ac = {{25000000, 40000000, 12}}, .bc = {20000000, 40000000, 30}, .bcChromosome = "5",
             .want = {{20000000, 25000000, 18, I}}},
    WalkCase{.name = "two A-C with a gap", .ac = {{22000000, 28000000, 8}, {34000000, 38000000, 8}}, .bc = {15000000, 45000000, 30}, .bcChromosome = "5",
             .want = {{15000000, 22000000, 0, I}, {28000000, 34000000, 0, I}, {38000000, 45000000, 0, I}}},
    WalkCase{.name = "two A-C, gap of 2 Mb", .ac = {{22000000, 28000000, 8}, {30000000, 38000000, 8}}, .bc = {15000000, 45000000, 30}, .bcChromosome = "5",
             .want = {{15000000, 22000000, 0, I}, {38000000, 45000000, 0, I}}},
    WalkCase{.name = "other chromosome, small", .ac = {{25000000, 35000000, 10}}, .bc = {20000000, 40000000, 6}, .bcChromosome = "7",
             .want = {{20000000, 40000000, 6, S}}},
    WalkCase{.name = "overlap under 1.5 Mb", .ac = {{20000000, 30000000, 10}}, .bc = {10000000, 21000000, 12}, .bcChromosome = "5",
             .want = {{10000000, 21000000, 12, I}}},
    WalkCase{.name = "small B-C, long stretches", .ac = {{25000000, 30000000, 6}}, .bc = {5000000, 60000000, 6}, .bcChromosome = "5",
             .want = {{5000000, 25000000, 0, S}, {30000000, 60000000, 0, S}}},
    WalkCase{.name = "large B-C, short stretch", .ac = {{25000000, 55000000, 30}}, .bc = {20000000, 60000000, 40}, .bcChromosome = "5",
             .want = {{20000000, 25000000, 0, I}, {55000000, 60000000, 0, I}}}),
    [](const auto &info) { return CaseName(info.param.name); });
// clang-format on

}  // namespace

// Nothing is inferred when Person C has no B-C segment (Person B's only one is Ed's), or when
// Person B's MRCA is FM and Person C is coded FF. Only Cy's Single AC row remains.
TEST(InferredSegments, NoneWithoutBCSegmentsOrNotPath)
{
    struct Case {
        QString bMrca, cMrca;
        MatchList b;
    };
    for (const Case &c : {Case{"R", "FM", {Segment{.match = "Ed", .chr = "5", .start = 20000000, .end = 40000000, .cM = 30}}},
                          Case{"FM", "FF", {Segment{.match = "Cy", .chr = "5", .start = 20000000, .end = 40000000, .cM = 30}}}}) {
        SCOPED_TRACE(("BMrca " + c.bMrca + ", Person C " + c.cMrca).toStdString());
        TriangulationState t;
        t.s.Current.BMrca = c.bMrca;
        t.Person("Cy", c.cMrca);
        t.Person("Ed");
        t.Lists({Segment{.match = "Cy", .chr = "5", .start = 25000000, .end = 35000000, .cM = 10}}, c.b, {});
        t.Run();
        ASSERT_EQ(t.s.Current.Analyses.size(), 1);
        EXPECT_EQ(t.s.Current.Analyses[0].Status, "Single AC");
    }
}

// The walk moves the B base index to Person C's first B-C segment; an earlier person's B-C
// segments stay before it and later ones are not inferred for this Person C.
TEST(InferredSegments, WalkStartsAtPersonCsOwnSegments)
{
    TriangulationState t;
    t.s.Current.BMrca = "R";
    t.Person("Cy", "FM");
    t.Person("Al");
    t.Person("Zoe", "MF");
    t.Lists({Segment{.match = "Al", .chr = "5", .start = 1000000, .end = 9000000, .cM = 10},
             Segment{.match = "Cy", .chr = "5", .start = 25000000, .end = 35000000, .cM = 10},
             Segment{.match = "Zoe", .chr = "2", .start = 25000000, .end = 35000000, .cM = 10}},
            {Segment{.match = "Al", .chr = "5", .start = 1000000, .end = 9000000, .cM = 10},
             Segment{.match = "Cy", .chr = "5", .start = 20000000, .end = 40000000, .cM = 30},
             Segment{.match = "Zoe", .chr = "1", .start = 20000000, .end = 40000000, .cM = 30}},
            {});
    t.Run();
    QStringList got;
    for (const TAnalysis &r : t.s.Current.Analyses)
        got << r.MatchName + " " + r.Status + " " + QString::number(r.BCStart);
    // Rows run person by person, with each person's inferred rows first. Al, with no code, gets
    // none. Cy gets 20..25 and 35..40. Zoe's B-C segment is on chromosome 1, where she has no A-C
    // segment, so the whole 20..40 Mb is inferred.
    EXPECT_EQ(got, QStringList({"Al Single AC 0", "Cy Inferred 20000000", "Cy Inferred 35000000", "Cy Single AC 0",
                                "Zoe Inferred 20000000", "Zoe Single AC 0"}));
}
