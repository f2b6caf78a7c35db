#pragma once
// Rows inferred from Person B's side: the stretches of Person C's B-C segments where Person A does
// not match Person C, which speak against the path that the MRCAs of B and C imply.

#include "core/records.h"

#include <QString>
#include <cstdint>

struct RunShared;
struct Comparison;

// A stretch at the start of a B-C segment or between two A-C segments must be at least this long,
// one at its end longer.
inline constexpr int32_t InferredStretchBp = 4000000;

// "Inferred" when cM reaches MinSingleCM, else "Small Inferred"; the same limit on every chromosome.
QString InferredStatus(const RunShared &run, const QString &Chromosome, double cM);

// Appends to Analyses the rows inferred from Person C's B-C segments. AIndex is Person C's first
// A-C segment in MatchesA; BBase, the triangulation's B base index, is moved forward to Person C's
// first B-C segment (never past the last element). Record is Person C's People entry (may be empty).
void InferPersonCSegments(const RunShared &run, Comparison &comp, const QString &Name, const TPerson &Record, int AIndex,
                          int &BBase, const QString &NotPath);
