#pragma once

#include <QString>

// True when another program may hold the file: it cannot be opened for reading and writing,
// another process holds a lock on it, or a spreadsheet program's lock file stands beside it.
bool IsFileInUse(const QString &fileName);
