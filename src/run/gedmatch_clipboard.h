#pragma once
// The "Save GEDmatch 1-1" button: the clipboard's one-to-one comparison, through the save dialog,
// into a one-to-one file.

struct RunState;

void SaveGEDmatchButtonClick(RunState &state);
