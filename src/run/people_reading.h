#pragma once
// Reads the People workbook at the start of a run: Person A's sex, the MRCAs the user typed, and
// whether the workbook must be rebuilt at the end of the run.

#include "core/records.h"

#include <QString>

struct RunState;

// The People workbook as a run found it (following a link): a save made since gives another.
struct PeopleFileStamp {
    bool Exists = false;  // a regular file
    quint64 Device = 0, Inode = 0;
    qint64 Size = 0;
    qint64 ModifiedSeconds = 0, ModifiedNanoseconds = 0;
    friend bool operator==(const PeopleFileStamp &, const PeopleFileStamp &) = default;
};
PeopleFileStamp StampOfPeopleFile(const QString &fileName);

// What a rebuild of the People workbook would do with the MRCAs typed into it.
struct TypedMRCAs {
    int Carried = 0;  // stored into People: a rebuild writes them back
    int Dropped = 0;  // typed in column C but not carried: old format, invalid, or not in File A
    bool Unread = false;   // changed during the run and could not be read again
    PeopleFileStamp Read;  // the workbook as it was when they were read
    QList<SparseText> UsedByRun;  // the MRCAs the run's results used, once the workbook was read again
};

// False, with the message naming the file and the reason in *error, when the workbook cannot be
// opened or read.
bool ReadPeopleFile(RunState &state, bool &rebuildPeopleFile, TypedMRCAs *typed, QString *error);

// When the People workbook changed since typed was read from it, reads the MRCAs typed into it
// now, by the same rules and with the same lines, into people: they are newer than those the run
// read, so they take their place. typed then tells what they are. False when it did not change,
// or is gone and so holds nothing to carry.
bool ReadChangedPeopleFile(RunState &state, PeopleMap &people, TypedMRCAs &typed);
// True when the workbook was saved since typed was read from it (not when it is gone).
bool PeopleFileChangedSince(const QString &fileName, const TypedMRCAs &typed);

// F and M letters, then at most one R (upper case already applied).
bool IsValidMRCA(const QString &code);
