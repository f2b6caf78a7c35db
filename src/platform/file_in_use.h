#pragma once

#include <QString>

// True when a lock shows that another program holds the file: a spreadsheet program's lock file
// beside it, or an fcntl or flock lock on it. False for a missing file.
bool IsFileInUse(const QString &fileName);

// What keeps a file from being used now.
enum class FileProblem {
    None,
    Missing,
    NotRegularFile,  // a folder, pipe or device in its place
    InUse,           // IsFileInUse
    CannotRead,
    CannotWrite,
};

struct FileCheck {
    FileProblem Problem = FileProblem::None;
    QString Reason;  // the system's text, for CannotRead and CannotWrite
};

// For a file that is only read, such as a match file: readable and held by no other program.
FileCheck CheckFileToRead(const QString &fileName);
// For a file that is to be replaced: writable and held by no other program; a missing file is
// no problem.
FileCheck CheckFileToWrite(const QString &fileName);

// Why the file cannot be replaced now, as a sentence ("The file cannot be written: Permission
// denied."); empty when it can.
QString WhyFileCannotBeWritten(const QString &fileName);
