#pragma once
// The recent files and folders, newest first, stored as "FileHistory"/"FolderHistory" F1..F15.

#include <QString>

struct RunState;

constexpr int StoredHistoryEntries = 15;

void AddToFileHistory(RunState &state, const QString &fileName);
// Position 1 is the top of the list.
void AddToFolderHistory(RunState &state, const QString &folder, int position);

// Fill the drop-down lists just before they open.
void FileAComboBoxDropDown(RunState &state);
void FileBComboBoxDropDown(RunState &state);
void FolderBComboBoxDropDown(RunState &state);
