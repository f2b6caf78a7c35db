#pragma once
// Scanning Folder B for the usable Person B files: the window's labels, the folder history and
// the Person B list follow the scan.

#include <QString>

struct RunState;

// By value: callers pass entries of the folder history, which the scan reorders.
void ScanFolderB(RunState &state, QString folder);
void CountPersonBFiles(RunState &state);
