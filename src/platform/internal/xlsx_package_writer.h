#pragma once
// The parts of a new .xlsx package that do not hold cells, and the small pieces of XML that the
// sheet writer streams (escaped text, numbers, cell references). Not for use outside src/platform.

#ifndef QVR_PLATFORM_INTERNAL
#error "for src/platform and its tests only"
#endif

#include "platform/cell_format.h"
#include "platform/internal/zip_writer.h"

#include <QByteArray>
#include <QDateTime>
#include <QStringList>

#include <charconv>
#include <string_view>
#include <vector>

namespace xlsx {

// Text content (or, with attribute, an attribute value) with &, <, > (and ") escaped.
void PutEscaped(ZipWriter &zip, std::string_view utf8, bool attribute = false);

// A number as the cell holds it, at most 32 characters at p: the shortest text that reads back
// as the same double, but 16 significant digits where that needs 17 (0.1 + 0.2 is written 0.3),
// so that values read back as spreadsheet writers have always stored them.
char *FormatNumber(char *p, double value);
QByteArray NumberText(double value);
inline void PutInteger(ZipWriter &zip, uint64_t value)
{
    char *p = zip.Reserve(24);
    zip.Commit(std::to_chars(p, p + 24, value).ptr);
}
// The cell formats as styles.xml holds them: fonts, fills and borders shared between formats,
// one cell format (xf) per format in the same order, and the conditional rules' formats (dxf).
QByteArray StylesXml(const std::vector<CellFormat> &formats, const std::vector<CellFormat> &ruleFormats);
// Two rule formats that show the same (fill and border sides) share a dxf.
bool SameRuleLook(const CellFormat &a, const CellFormat &b);

QByteArray ContentTypesXml(int sheetCount);
QByteArray RootRelationshipsXml();
QByteArray AppPropertiesXml(const QStringList &sheetNames);
QByteArray CorePropertiesXml(const QDateTime &utc);
// activeSheet counts from 0.
QByteArray WorkbookXml(const QStringList &sheetNames, int activeSheet);
QByteArray WorkbookRelationshipsXml(int sheetCount);

}  // namespace xlsx
