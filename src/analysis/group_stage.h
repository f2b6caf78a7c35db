#pragma once
// The last stage of a comparison: every row's side of Person A and group key, the bin votes, the
// regions of each chromosome side, and the ancestral path of every paternal or maternal row.

#include "core/records.h"

#include <QChar>

struct RunShared;
struct Comparison;

// The side letter of one row ('F', 'M', 'U' or 'X') from the triangulation flags painted by the
// sweep, the row's status and the MRCAs.
QChar RowSide(const Comparison &comp, const TAnalysis &Row);

// Sides and keys of every row of Analyses, then the votes of every bin, the regions of every
// chromosome side and the rows' paths; pumps the window messages once at the end.
void AssignGroupsAndPaths(const RunShared &run, Comparison &comp);
