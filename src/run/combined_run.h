#pragma once
// A Folder B run with "Combine all results": every Person B's rows gathered per chromosome, the
// group sides settled across them, 23 chromosome workbooks, one DNA Painter file and a segment
// size summary.

#include "core/records.h"

#include <QStringList>

struct RunState;
struct RunContext;
struct Comparison;

class PathTable;

// False, with the message, when a File B cannot be opened: the run ends there.
bool RunCombinedComparisons(RunState &state, RunContext &run, QString *error);
// Appends each bin's code to the combined table's comma list.
void MergeCombinedPaths(const PathTable &from, PathTable &into);
// Sort, bin votes, group sides, "DEL" rows, regions and region paths of one chromosome's rows
// (comp's AnalysisByChr[c]); the chromosome's bins of comp's path tables take the settled codes.
void SettleCombinedChromosome(Comparison &comp, int c, PathTable &combinedF, PathTable &combinedM, bool fatherIsB,
                              bool motherIsB);
int CompareCombinedRows(const TAnalysis &l, const TAnalysis &r);
// The segment size summary lines of the log file (after "Segment Size Summary").
QStringList SegmentSizeSummary(const RunState &state);
