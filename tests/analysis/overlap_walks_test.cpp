#include "analysis/overlap_walks.h"
#include "analysis_fixtures.h"
#include "run/run_state.h"

#include <gtest/gtest.h>

namespace {

struct WalkCase {
    const char *what;
    TMatch a;
    TMatch b;
    bool result;
    bool overlap;
};

TEST(AdvanceACBC, MarginNamesAndChromosomes)
{
    const TMatch a = Segment("Carol", "5", 20000000, 30000000);
    const WalkCase cases[] = {
        {"B starts 1.4 Mb before A ends", a, Segment("Carol", "5", 28400000, 40000000), true, true},
        {"B starts exactly 1.5 Mb before A ends", a, Segment("Carol", "5", 28500000, 40000000), true, false},
        {"B ends 1.5 Mb after A starts", a, Segment("Carol", "5", 10000000, 21500000), false, false},
        {"B ends one bp later", a, Segment("Carol", "5", 10000000, 21500001), true, true},
        {"B after A", a, Segment("Carol", "5", 35000000, 40000000), true, false},
        {"short A inside long B", Segment("Carol", "5", 10000000, 10500000),
         Segment("Carol", "5", 0, 20000000), true, true},
        {"B on a later chromosome", Segment("Carol", "2", 1, 2), Segment("Carol", "10", 1, 2), true, false},
        {"B on 22, A on X", Segment("Carol", "X", 1, 2), Segment("Carol", "22", 1, 2), false, false},
        {"B's name sorts first", Segment("Charles", "5", 1, 2), Segment("Adam", "5", 1, 2), false, false},
        {"lower case sorts after upper case", Segment("alice", "5", 1, 2), Segment("Bob", "5", 1, 2), false,
         false},
        {"B's name sorts later", Segment("Adam", "5", 20000000, 30000000),
         Segment("Charles", "5", 20000000, 30000000), true, false},
    };
    for (const WalkCase &c : cases) {
        RunState state;
        state.Shared.MatchesA = {c.a};
        state.Current.MatchesB = {c.b};
        bool overlap = !c.overlap;  // must be overwritten
        EXPECT_EQ(AdvanceACBC(state.Shared, state.Current, 0, 0, overlap), c.result) << c.what;
        EXPECT_EQ(overlap, c.overlap) << c.what;
    }
}

TEST(AdvanceACBC, ExhaustedLists)
{
    RunState state;
    state.Shared.MatchesA = {Segment("Carol", "5", 20000000, 30000000)};
    state.Current.MatchesB = {Segment("Carol", "5", 20000000, 30000000)};
    struct Case {
        int ia, jb;
        bool result;
    };
    for (const Case &c : {Case{0, 1, true}, Case{1, 1, true}, Case{1, 0, false}}) {
        bool overlap = true;
        EXPECT_EQ(AdvanceACBC(state.Shared, state.Current, c.ia, c.jb, overlap), c.result) << c.ia << "," << c.jb;
        EXPECT_FALSE(overlap);
    }
}

TEST(AdvanceACAB, ChildRangeOnlyAndRejectedSegments)
{
    struct Case {
        const char *what;
        TMatchAB s;
        bool result;
        bool overlap;
    };
    const Case cases[] = {
        {"overlapping child range", SharedSegment("5", 25000000, 40000000), true, true},
        {"rejected segment right across A", SharedSegment("5", 0, 60000000, 0, 0), false, false},
        {"narrowed child range after A; the full range would overlap",
         SharedSegment("5", 0, 60000000, 40000000, 60000000), true, false},
        {"narrowed child range before A", SharedSegment("5", 0, 60000000, 1000000, 15000000), false, false},
        {"later chromosome", SharedSegment("6", 1000000, 2000000), true, false},
        {"earlier chromosome", SharedSegment("4", 1000000, 90000000), false, false},
    };
    for (const Case &c : cases) {
        RunState state;
        state.Shared.MatchesA = {Segment("Carol", "5", 20000000, 30000000)};
        state.Current.MatchesB = state.Shared.MatchesA;
        state.Current.MatchesAB = {c.s};
        bool overlap = !c.overlap;
        EXPECT_EQ(AdvanceACAB(state.Shared, state.Current, 0, 0, overlap), c.result) << c.what;
        EXPECT_EQ(overlap, c.overlap) << c.what;
        overlap = !c.overlap;
        EXPECT_EQ(AdvanceBCAB(state.Current, 0, 0, overlap), c.result) << "B-C: " << c.what;
        EXPECT_EQ(overlap, c.overlap) << "B-C: " << c.what;
    }
}

TEST(AdvanceACAB, ExhaustedLists)
{
    RunState state;
    state.Shared.MatchesA = {Segment("Carol", "5", 20000000, 30000000)};
    state.Current.MatchesAB = {SharedSegment("5", 20000000, 30000000)};
    bool overlap = true;
    EXPECT_TRUE(AdvanceACAB(state.Shared, state.Current, 5, 1, overlap));
    EXPECT_FALSE(overlap);
    EXPECT_FALSE(AdvanceACAB(state.Shared, state.Current, 1, 0, overlap));
    EXPECT_FALSE(AdvanceBCAB(state.Current, 0, 0, overlap));  // MatchesB is empty
}

// The calling pattern of the triangulation sweep: step the second list while the answer is false.
TEST(AdvanceACBC, WalkFindsPartnersOfEachSegment)
{
    RunState state;
    state.Shared.MatchesA = {Segment("Bea", "1", 10000000, 20000000), Segment("Carol", "3", 10000000, 20000000),
                             Segment("Carol", "X", 5000000, 9000000)};
    state.Current.MatchesB = {Segment("Adam", "1", 10000000, 20000000), Segment("Bea", "1", 1000000, 5000000),
                              Segment("Bea", "1", 15000000, 25000000), Segment("Carol", "3", 40000000, 50000000),
                              Segment("Carol", "X", 1000000, 7000000)};
    const bool expectedOverlap[] = {true, false, true};
    const int expectedIndex[] = {2, 3, 4};
    int jb = 0;
    for (int ia = 0; ia < state.Shared.MatchesA.size(); ++ia) {
        bool overlap = false;
        while (!AdvanceACBC(state.Shared, state.Current, ia, jb, overlap))
            ++jb;
        EXPECT_EQ(jb, expectedIndex[ia]) << ia;
        EXPECT_EQ(overlap, expectedOverlap[ia]) << ia;
    }
}

}  // namespace
