#pragma once
// The People sheet: one row per match of Person A with totals, a status word, the consensus path
// per chromosome and, in combined runs, the paths with each Person B. It is the People page of a
// result workbook ("Page") or the People workbook ("File"), into whose column C the user types
// MRCAs for the next run and whose A1 records Person A's sex.

#include "core/records.h"

#include <QString>

struct RunShared;
struct Comparison;

// Joins a Person B name and a Person C name in the keys of PairPaths.
inline constexpr QChar PairKeySeparator = QChar(29);
class WorkbookWriter;

// Cluster ("" counts as "ZZ"), then ACTot and ACMax descending, then name descending.
int ComparePeople(const TPerson &Left, const TPerson &Right);

// Mode "Page" appends the sheet to the open workbook and leaves sheet 1 active; any other mode
// fills the active sheet (the one sheet of a new People workbook). Nothing is saved here.
void CreatePeoplePageOrFile(const RunShared &run, Comparison &comp, WorkbookWriter &book, const QString &mode);
