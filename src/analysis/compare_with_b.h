#pragma once
// The first stage of every comparison of Person A with one Person B: read File B, settle the
// names, Person B's totals, the segments A and B share, and their check against A's parents.

#include <QString>

struct RunShared;
struct Comparison;

// False when File B is Person A's own file or gave no segments; false with the message in *error
// (otherwise left empty) when it cannot be opened, which ends the run.
bool CompareWithFileB(RunShared &run, Comparison &comp, const QString &fileBPath, QString *error);

// Holds every shared segment against the parents' segments with Person B (father and/or mother
// known); called by CompareWithFileB.
void CheckParentMatches(const RunShared &run, Comparison &comp);
