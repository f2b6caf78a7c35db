#pragma once
// Reads the People workbook at the start of a run: Person A's sex, the MRCAs the user typed, and
// whether the workbook must be rebuilt at the end of the run.

#include <QString>

struct RunState;

// Throws RunError (naming the file and the reason) when the workbook cannot be opened or read.
void ReadPeopleFile(RunState &state, bool &rebuildPeopleFile);

// F and M letters, then at most one R (upper case already applied).
bool IsValidMRCA(const QString &code);
