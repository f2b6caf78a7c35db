#pragma once
// The three stateless steps of the segment walks over MatchesA, MatchesB and MatchesAB.
// Each answers: may the caller stop stepping through the second list here (true), and do the two
// segments overlap by the analysis rule (each starts more than 1.5 Mb before the other ends).
// Overlap is always written, false unless the result is true and the segments overlap.

#include <cstdint>

struct RunShared;
struct Comparison;

// Margin of the overlap rule, in base pairs.
inline constexpr int32_t OverlapMarginBp = 1500000;

// MatchesA[IA] against MatchesB[JB]; compares names, then chromosomes, then positions.
bool AdvanceACBC(const RunShared &run, const Comparison &comp, int IA, int JB, bool &Overlap);
// MatchesA[IA] against the checked child range of MatchesAB[KAB]; a rejected A-B segment never stops.
bool AdvanceACAB(const RunShared &run, const Comparison &comp, int IA, int KAB, bool &Overlap);
// MatchesB[JB] against the checked child range of MatchesAB[KAB].
bool AdvanceBCAB(const Comparison &comp, int JB, int KAB, bool &Overlap);
