#pragma once
// The program's entry: the application, the main window, the update window, the event loop.

// `programPath` is the program's own file (argv[0]); nothing else of the command line is read.
int ProgramMain(char *programPath);

// Why no window can be shown, or empty when a display is there to be tried.
const char *MissingDisplayReason();
