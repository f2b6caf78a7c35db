#pragma once
// The analysis of one comparison of Person A with one Person B (or with none, for File A alone):
// every A-C segment becomes result rows in Analyses, the path bins are painted, the rows inferred
// from Person B's side are added, the summary lines are logged, and the group stage gives every
// row its group key and ancestral path.

#include "core/records.h"

struct RunShared;
struct Comparison;

// Empties every text of the row and sets every number to 0.
void ClearAnalysis(TAnalysis &Row);

// Rebuilds Analyses and the six bin tables from MatchesA, MatchesB and MatchesAB.
void TriangulateWithB(const RunShared &run, Comparison &comp);
