#pragma once
// Shared by the fuzz targets: a private folder for the files an input is written to.

#include <QByteArray>
#include <QString>
#include <string_view>

// A folder of this process, made on first use and removed at exit.
QString FuzzFolder();

// Writes the bytes to the file (replacing it); returns its full path.
QString WriteFuzzFile(const QString &name, const char *data, size_t size);
QString WriteFuzzFile(const QString &name, std::string_view bytes);

// Writes a workbook package NAME into FuzzFolder() from parts separated by NUL NUL, in this order:
// [Content_Types].xml, _rels/.rels, xl/workbook.xml, xl/_rels/workbook.xml.rels,
// xl/worksheets/sheet1.xml, xl/sharedStrings.xml. They are stored uncompressed in a fresh zip, so
// that the XML itself is mutated rather than deflated bytes and checksums. Returns its full path.
QString WriteFuzzPackage(const QString &name, std::string_view parts);

// Empties the folder (made when missing), so that no file of one input is seen by the next.
void EmptyFuzzFolder(const QString &path);
