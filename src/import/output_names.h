#pragma once
// Names of the output files, made from the names of File A and File B.

#include <QString>

// Folder of File A (with a trailing separator) + "QVR_" + stems by File A's vendor + suffix;
// empty for an unknown vendor.
QString BuildOutputFileName(const QString &typeA, const QString &fileA, const QString &fileB,
                            const QString &suffix);
// Folder of File A + "QVR_" + the stem of File A's name by its vendor; empty for an unknown vendor.
QString MakeOutputBase(const QString &typeA, const QString &fileA);
QString PeopleFileNameFor(const QString &outputBase);
// The folder of a path with a trailing separator.
QString FolderWithSeparator(const QString &path);
