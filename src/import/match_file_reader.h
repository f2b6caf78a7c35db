#pragma once
// Reads one segment-match file into a sorted list of valid rows, in the role of Person A ("A",
// which rebuilds People) or of a Person B ("B", which keeps only rows that can triangulate).

#include "core/records.h"

#include <QString>

struct RunShared;
class RunLog;

// False when no valid segment line was read, or when the file (or a GEDmatch one-to-one file
// merged into it) cannot be opened, or memory ran out while reading it: then *error holds the
// message for the user, which is otherwise left empty.
bool InputChromosomeMatchFile(RunShared &run, RunLog &log, const QString &fileName, const QString &which,
                              MatchList &matches, QString *error);

int CompareMatches(const TMatch &left, const TMatch &right);

// Where a person's rows begin in a list sorted by CompareMatches: the first row named `name`
// exactly; only when there is none, the first whose name equals it ignoring letter case (or, with
// `orEndingWith`, ends with it so), since another person may bear the same name in other letter
// case. The list's size when no row fits.
qsizetype FindPersonRows(const MatchList &rows, const QString &name, bool orEndingWith = false);
