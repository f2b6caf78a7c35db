/*
 * Tests the steps of a merge walk over two segment lists sorted by match name, chromosome and
 * position. Each Advance function compares one segment of the first list with one of the second
 * and returns true once the second segment is at or past the first in that order. It returns false
 * when the second segment lies wholly before and should be stepped past, and it writes whether the
 * two overlap. The cases order chromosomes by number with X after 22, and order names
 * case-sensitively with upper case first. AdvanceBCAB is held to the same answers as AdvanceACAB.
 */
#include "analysis/overlap_walks.h"
#include "run/run_state.h"
#include "support/record_builders.h"

#include <gtest/gtest.h>

namespace {

// One comparison: segments a and b, the expected return value and the expected overlap flag.
struct WalkCase {
    const char *what;
    TMatch a;
    TMatch b;
    bool result;
    bool overlap;
};

TEST(AdvanceACBC, MarginNamesAndChromosomes)
{
    const TMatch a = Segment{.match = "Carol", .chr = "5", .start = 20000000, .end = 30000000};
    // Every case uses A at 20..30 Mb unless it sets its own. The expectations fit a rule where B
    // overlaps only if it starts more than 1.5 Mb before A ends and ends more than 1.5 Mb after A
    // starts. So a B starting at 28.4 Mb overlaps and one at 28.5 Mb does not, and a B ending at
    // 21.5 Mb is stepped past while one ending a base later overlaps. A 0.5 Mb A inside a long B
    // still overlaps. Equal positions under a later name give true with no overlap.
    const WalkCase cases[] = {
        {"B starts 1.4 Mb before A ends", a, Segment{.match = "Carol", .chr = "5", .start = 28400000, .end = 40000000},
         true, true},
        {"B starts exactly 1.5 Mb before A ends", a,
         Segment{.match = "Carol", .chr = "5", .start = 28500000, .end = 40000000}, true, false},
        {"B ends 1.5 Mb after A starts", a, Segment{.match = "Carol", .chr = "5", .start = 10000000, .end = 21500000},
         false, false},
        {"B ends one bp later", a, Segment{.match = "Carol", .chr = "5", .start = 10000000, .end = 21500001}, true,
         true},
        {"B after A", a, Segment{.match = "Carol", .chr = "5", .start = 35000000, .end = 40000000}, true, false},
        {"short A inside long B", Segment{.match = "Carol", .chr = "5", .start = 10000000, .end = 10500000},
         Segment{.match = "Carol", .chr = "5", .start = 0, .end = 20000000}, true, true},
        {"B on a later chromosome", Segment{.match = "Carol", .chr = "2", .start = 1, .end = 2},
         Segment{.match = "Carol", .chr = "10", .start = 1, .end = 2}, true, false},
        {"B on 22, A on X", Segment{.match = "Carol", .chr = "X", .start = 1, .end = 2},
         Segment{.match = "Carol", .chr = "22", .start = 1, .end = 2}, false, false},
        {"B's name sorts first", Segment{.match = "Charles", .chr = "5", .start = 1, .end = 2},
         Segment{.match = "Adam", .chr = "5", .start = 1, .end = 2}, false, false},
        {"lower case sorts after upper case", Segment{.match = "alice", .chr = "5", .start = 1, .end = 2},
         Segment{.match = "Bob", .chr = "5", .start = 1, .end = 2}, false,
         false},
        {"B's name sorts later", Segment{.match = "Adam", .chr = "5", .start = 20000000, .end = 30000000},
         Segment{.match = "Charles", .chr = "5", .start = 20000000, .end = 30000000}, true, false},
    };
    for (const WalkCase &c : cases) {
        RunState state;
        state.Shared.MatchesA = {c.a};
        state.Current.MatchesB = {c.b};
        // Starting from the opposite of the expected value makes a function that never writes the
        // flag fail the check.
        bool overlap = !c.overlap;  // must be overwritten
        EXPECT_EQ(AdvanceACBC(state.Shared, state.Current, 0, 0, overlap), c.result) << c.what;
        EXPECT_EQ(overlap, c.overlap) << c.what;
    }
}

// Indexes at or past a list's end: a used-up B list stops the walk even when A is used up too,
// while a used-up A with B left gives false.
TEST(AdvanceACBC, ExhaustedLists)
{
    RunState state;
    state.Shared.MatchesA = {Segment{.match = "Carol", .chr = "5", .start = 20000000, .end = 30000000}};
    state.Current.MatchesB = {Segment{.match = "Carol", .chr = "5", .start = 20000000, .end = 30000000}};
    struct Case {
        int ia, jb;
        bool result;
    };
    // Each case expects the overlap flag to be cleared, even though it starts as true.
    for (const Case &c : {Case{0, 1, true}, Case{1, 1, true}, Case{1, 0, false}}) {
        bool overlap = true;
        EXPECT_EQ(AdvanceACBC(state.Shared, state.Current, c.ia, c.jb, overlap), c.result) << c.ia << "," << c.jb;
        EXPECT_FALSE(overlap) << c.ia << "," << c.jb;
    }
}

// The A-B segment is compared with A through its child range. A zero child range is expected
// neither to overlap nor to stop the walk, even when the full range spans A. Each case runs
// through AdvanceACAB and then through AdvanceBCAB, and the two must agree.
TEST(AdvanceACAB, ChildRangeOnlyAndRejectedSegments)
{
    struct Case {
        const char *what;
        TMatchAB s;
        bool result;
        bool overlap;
    };
    const Case cases[] = {
        {"overlapping child range", ABSegment{.chr = "5", .start = 25000000, .end = 40000000}, true, true},
        {"rejected segment right across A",
         ABSegment{.chr = "5", .start = 0, .end = 60000000, .childStart = 0, .childEnd = 0}, false, false},
        {"narrowed child range after A; the full range would overlap",
         ABSegment{.chr = "5", .start = 0, .end = 60000000, .childStart = 40000000, .childEnd = 60000000}, true, false},
        {"narrowed child range before A",
         ABSegment{.chr = "5", .start = 0, .end = 60000000, .childStart = 1000000, .childEnd = 15000000}, false, false},
        {"later chromosome", ABSegment{.chr = "6", .start = 1000000, .end = 2000000}, true, false},
        {"earlier chromosome", ABSegment{.chr = "4", .start = 1000000, .end = 90000000}, false, false},
    };
    for (const Case &c : cases) {
        RunState state;
        state.Shared.MatchesA = {Segment{.match = "Carol", .chr = "5", .start = 20000000, .end = 30000000}};
        // AdvanceBCAB reads B from Current only, so B is made a copy of A and the same
        // expectations apply.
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
    state.Shared.MatchesA = {Segment{.match = "Carol", .chr = "5", .start = 20000000, .end = 30000000}};
    state.Current.MatchesAB = {ABSegment{.chr = "5", .start = 20000000, .end = 30000000}};
    bool overlap = true;
    // ia 5 lies past the one-element A list and jb 1 past the A-B list; both used up gives true
    // with the flag cleared, while A used up with A-B left gives false.
    EXPECT_TRUE(AdvanceACAB(state.Shared, state.Current, 5, 1, overlap));
    EXPECT_FALSE(overlap);
    EXPECT_FALSE(AdvanceACAB(state.Shared, state.Current, 1, 0, overlap));
    EXPECT_FALSE(AdvanceBCAB(state.Current, 0, 0, overlap));  // MatchesB is empty
}

// The calling pattern of the triangulation sweep: step the second list while the answer is false.
TEST(AdvanceACBC, WalkFindsPartnersOfEachSegment)
{
    RunState state;
    state.Shared.MatchesA = {Segment{.match = "Bea", .chr = "1", .start = 10000000, .end = 20000000},
                             Segment{.match = "Carol", .chr = "3", .start = 10000000, .end = 20000000},
                             Segment{.match = "Carol", .chr = "X", .start = 5000000, .end = 9000000}};
    state.Current.MatchesB = {Segment{.match = "Adam", .chr = "1", .start = 10000000, .end = 20000000},
                              Segment{.match = "Bea", .chr = "1", .start = 1000000, .end = 5000000},
                              Segment{.match = "Bea", .chr = "1", .start = 15000000, .end = 25000000},
                              Segment{.match = "Carol", .chr = "3", .start = 40000000, .end = 50000000},
                              Segment{.match = "Carol", .chr = "X", .start = 1000000, .end = 7000000}};
    // Traced: for Bea the walk steps past Adam and past Bea at 1..5 Mb, which ends before 11.5 Mb,
    // and stops at Bea 15..25 Mb with overlap. Carol on 3 stops at index 3, which lies after it,
    // with no overlap. Carol on X starts from index 3, steps past chromosome 3 and stops at X 1..7
    // Mb, which starts before 7.5 Mb and ends after 6.5 Mb.
    const bool expectedOverlap[] = {true, false, true};
    const int expectedIndex[] = {2, 3, 4};
    // jb is never reset between A segments: both lists are walked once in step, so the second list
    // must be sorted like the first.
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
