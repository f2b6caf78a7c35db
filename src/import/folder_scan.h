#pragma once
// Finds the usable Person B files of Folder B.

#include <QString>
#include <QStringList>

struct RunState;

void ScanFolderB(RunState &state, const QString &folder);
void CountPersonBFiles(RunState &state);
// The files of a folder that fit File A's vendor, before recognition; exposed for tests.
QStringList ListFolderBFiles(const QString &typeA, const QString &folder, bool subfolders);
