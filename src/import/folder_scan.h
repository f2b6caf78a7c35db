#pragma once
// Finds the usable Person B files of Folder B.

#include <QString>
#include <QStringList>

// The files of a folder whose names fit a mask (letter case ignored), with all subfolders when asked.
QStringList ListFilesByMask(const QString &folder, const QString &mask, bool subfolders);
// The files of a folder that fit File A's vendor, before recognition; exposed for tests.
QStringList ListFolderBFiles(const QString &typeA, const QString &folder, bool subfolders);
// Why a file of that list cannot be a Person B file ("File is in use", "not a segment-match file
// of a known layout", ...); empty when it can.
QString WhyNotAPersonBFile(const QString &fileName);
