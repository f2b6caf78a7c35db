#include "analysis/inferred_segments.h"
#include "triangulation_fixture.h"

#include <gtest/gtest.h>

namespace {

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

TEST(InferredStatus, FollowsMinSingleOnEveryChromosome)
{
    RunState s;
    s.Shared.MinSingleCM = 7;
    EXPECT_EQ(InferredStatus(s.Shared, "1", 7), "Inferred");
    EXPECT_EQ(InferredStatus(s.Shared, "X", 6.99), "Small Inferred");
    EXPECT_EQ(InferredStatus(s.Shared, "X", 40), "Inferred");
}

// One Person C on chromosome 5 (a B-C segment elsewhere where said), a not path of FM: Person B is
// Person A's sibling and Person C is coded FM.
TEST(InferredSegments, Walk)
{
    struct Case {
        const char *name;
        std::vector<Span> ac;
        Span bc;
        QString bcChromosome;
        std::vector<Stretch> want;
    };
    const QString I = "Inferred", S = "Small Inferred";
    const std::vector<Case> cases = {
        {"inside", {{25000000, 35000000, 10}}, {20000000, 40000000, 30}, "5", {{20000000, 25000000, 0, I}, {35000000, 40000000, 0, I}}},
        {"leading under 4 Mb", {{22000000, 35000000, 10}}, {20000000, 40000000, 30}, "5", {{35000000, 40000000, 0, I}}},
        {"end exactly 4 Mb", {{25000000, 36000000, 10}}, {20000000, 40000000, 30}, "5", {{20000000, 25000000, 0, I}}},
        {"leading exactly 4 Mb", {{24000000, 35000000, 10}}, {20000000, 40000000, 30}, "5", {{20000000, 24000000, 0, I}, {35000000, 40000000, 0, I}}},
        {"same start", {{20000000, 35000000, 12}}, {20000000, 40000000, 30}, "5", {{35000000, 40000000, 18, I}}},
        {"same end", {{25000000, 40000000, 12}}, {20000000, 40000000, 30}, "5", {{20000000, 25000000, 18, I}}},
        {"two A-C with a gap", {{22000000, 28000000, 8}, {34000000, 38000000, 8}}, {15000000, 45000000, 30}, "5", {{15000000, 22000000, 0, I}, {28000000, 34000000, 0, I}, {38000000, 45000000, 0, I}}},
        {"two A-C, gap of 2 Mb", {{22000000, 28000000, 8}, {30000000, 38000000, 8}}, {15000000, 45000000, 30}, "5", {{15000000, 22000000, 0, I}, {38000000, 45000000, 0, I}}},
        {"other chromosome, small", {{25000000, 35000000, 10}}, {20000000, 40000000, 6}, "7", {{20000000, 40000000, 6, S}}},
        {"overlap under 1.5 Mb", {{20000000, 30000000, 10}}, {10000000, 21000000, 12}, "5", {{10000000, 21000000, 12, I}}},
        {"small B-C, long stretches", {{25000000, 30000000, 6}}, {5000000, 60000000, 6}, "5", {{5000000, 25000000, 0, S}, {30000000, 60000000, 0, S}}},
        {"large B-C, short stretch", {{25000000, 55000000, 30}}, {20000000, 60000000, 40}, "5", {{20000000, 25000000, 0, I}, {55000000, 60000000, 0, I}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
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
            EXPECT_EQ(t.s.Current.NotPathF.at(chr, r.BCStart / 1000000).contains("FM"), r.Status == "Inferred") << c.name;
        }
        EXPECT_EQ(got, c.want) << c.name;
        for (qsizetype i = 0; i < qsizetype(got.size()); ++i)  // before Person C's A-C rows
            EXPECT_TRUE(t.s.Current.Analyses[i].Status.contains("Inferred")) << c.name;
    }
}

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
    EXPECT_EQ(got, QStringList({"Al Single AC 0", "Cy Inferred 20000000", "Cy Inferred 35000000", "Cy Single AC 0",
                                "Zoe Inferred 20000000", "Zoe Single AC 0"}));
}
