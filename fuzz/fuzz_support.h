#pragma once
// Shared by the fuzz targets: a private folder for the files an input is written to.

#include <QByteArray>
#include <QString>

// A folder of this process, made on first use and removed at exit.
QString FuzzFolder();

// Writes the bytes to the file (replacing it); returns its full path.
QString WriteFuzzFile(const QString &name, const char *data, size_t size);
