#pragma once
// Reads the People workbook at the start of a run: Person A's sex, the MRCAs the user typed, and
// whether the workbook must be rebuilt at the end of the run.

#include <QString>

struct RunState;

// What a rebuild of the People workbook would do with the MRCAs typed into it.
struct TypedMRCAs {
    int Carried = 0;  // stored into People: a rebuild writes them back
    int Dropped = 0;  // typed in column C but not carried: old format, invalid, or not in File A
};

// False, with the message naming the file and the reason in *error, when the workbook cannot be
// opened or read.
bool ReadPeopleFile(RunState &state, bool &rebuildPeopleFile, TypedMRCAs *typed, QString *error);

// F and M letters, then at most one R (upper case already applied).
bool IsValidMRCA(const QString &code);
