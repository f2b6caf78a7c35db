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
#include <QStringView>

#include <charconv>
#include <string_view>
#include <vector>

namespace xlsx {

// How every text of ours goes into XML, as UTF-8. &, < and > become entities, and " too in an
// attribute value. What XML would not read back as written becomes the spreadsheet escape _xHHHH_
// of its UTF-16 unit: control characters (in element text all but tab and line feed; a carriage
// return would come back as a line feed), U+FFFE, U+FFFF and unpaired surrogates; and the "_" of a
// literal "_xHHHH_" becomes _x005F_, so that it is not read back as the character it spells.
// The length of a cell's text is that of the text itself, not of what is written.
enum class XmlPlace { Text,
                      Attribute };
void AppendXml(QByteArray &out, QStringView text, XmlPlace place = XmlPlace::Text);
void PutXml(ZipWriter &zip, QStringView text);
// The spreadsheet escapes alone, for text that an XML library turns into markup itself.
QString SpreadsheetEscaped(QStringView text);
// Element text that begins or ends with a blank that XML would not keep without xml:space.
bool NeedsSpacePreserved(QStringView text);

// A number as the cell holds it, at most 32 characters at p. A whole number within the range in
// which a double holds every whole number is written in plain digits (200000, not 2e+05, which
// readers take for a decimal). Any other number: the shortest text that reads back as the same
// double, but 16 significant digits where that needs 17 (0.1 + 0.2 is written 0.3), so that values
// read back as spreadsheet writers have always stored them.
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
