/*
 * Builds the XML parts of a new workbook package as byte arrays, along with the text escaping they
 * need. escapeSome writes UTF-8 with XML entities and the spreadsheet "_xHHHH_" escape for units
 * XML cannot carry. It also escapes any "_" that DecodeEscapes would otherwise read back as the
 * start of an escape. AppendXml, PutXml and SpreadsheetEscaped drive it into a QByteArray, a
 * ZipWriter or a QString. The remaining parts agree on numbering: sheet i, from 1, is
 * "worksheets/sheet<i>.xml" with id "rId<i>", and styles and shared strings take the next two ids.
 */
#include "platform/internal/xlsx_package_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

namespace xlsx {

namespace {

constexpr const char *XmlHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr const char *MainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr const char *RelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// The most that one UTF-16 unit becomes: "_x001F_", "&quot;", or UTF-8 (four bytes for a pair).
constexpr qsizetype MaxUnitBytes = 8;

bool isHexDigit(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}

// True when unit i, not "_", is written as a spreadsheet escape.
bool escapedAsUnit(QStringView t, qsizetype i, XmlPlace place)
{
    // Of the units below 0x20, only tab and line feed are written plainly, and only in text:
    // carriage return is escaped everywhere. In attributes, tab and line feed are escaped too,
    // since an XML reader normalises them there to spaces.
    const char16_t c = t[i].unicode();
    if (c < 0x20)
        return place == XmlPlace::Attribute || (c != u'\t' && c != u'\n');
    // 0xFFFE, 0xFFFF and a surrogate outside a valid pair cannot be written as UTF-8 XML; a high
    // surrogate at the very end of the text is one such case.
    if (c == 0xFFFE || c == 0xFFFF)
        return true;
    if (QChar::isHighSurrogate(c))
        return i + 1 == t.size() || !QChar::isLowSurrogate(t[i + 1].unicode());
    if (QChar::isLowSurrogate(c))
        return i == 0 || !QChar::isHighSurrogate(t[i - 1].unicode());
    return false;
}

// True when the "_" at i would be read back as the start of an escape: "_xHHHH" followed by a
// "_", or by a unit that is itself written as an escape, which begins with one.
bool escapeLookalikeAt(QStringView t, qsizetype i, XmlPlace place)
{
    // In plain "_x0041_" the leading "_" is written as "_x005F_", so a reader gets "_x0041_" back
    // instead of "A".
    if (i + 7 > t.size() || t[i] != u'_' || t[i + 1] != u'x')
        return false;
    for (qsizetype k = 2; k < 6; ++k)
        if (!isHexDigit(t[i + k].unicode()))
            return false;
    // The unit at i + 6 counts when it will itself be escaped. A tab there in an attribute would
    // make "_x0041_x0009_", which decodes "_x0041_" to "A".
    return t[i + 6] == u'_' || escapedAsUnit(t, i + 6, place);
}

// Always writes seven bytes, "_x", four uppercase hex digits and "_"; unit 0x1F gives "_x001F_".
char *putSpreadsheetEscape(char *p, char16_t unit)
{
    static constexpr char Hex[] = "0123456789ABCDEF";
    *p++ = '_';
    *p++ = 'x';
    for (int shift = 12; shift >= 0; shift -= 4)
        *p++ = Hex[(unit >> shift) & 0xF];
    *p++ = '_';
    return p;
}

template <size_t N>
char *putLiteral(char *p, const char (&text)[N])
{
    // N includes the literal's terminating null, which is not copied.
    std::memcpy(p, text, N - 1);
    return p + N - 1;
}

// Writes text from unit `at` on at p, until it ends or fewer than MaxUnitBytes remain before end.
// Returns the unit where it stopped; p is moved past what was written. Without markup, &, <, >
// and " stay as they are.
qsizetype escapeSome(QStringView text, qsizetype at, char *&p, const char *end, XmlPlace place, bool markup)
{
    const char16_t *u = text.utf16();
    const qsizetype n = text.size();
    char *q = p;
    // The loop runs only while MaxUnitBytes remain free, so any unit's output fits without a
    // per-byte check. The caller calls again for the units left over.
    for (; at < n && end - q >= MaxUnitBytes; ++at) {
        const char16_t c = u[at];
        if (c >= 0x20 && c < 0x80) {
            if (markup && c == u'&')
                q = putLiteral(q, "&amp;");
            else if (markup && c == u'<')
                q = putLiteral(q, "&lt;");
            else if (markup && c == u'>')
                q = putLiteral(q, "&gt;");
            else if (markup && c == u'"' && place == XmlPlace::Attribute)
                q = putLiteral(q, "&quot;");
            else if (c == u'_' && escapeLookalikeAt(text, at, place))
                q = putSpreadsheetEscape(q, c);
            else
                *q++ = char(c);
        } else if (escapedAsUnit(text, at, place)) {
            q = putSpreadsheetEscape(q, c);
        } else if (c < 0x20) {  // tab or line feed
            *q++ = char(c);
        } else if (c < 0x800) {
            *q++ = char(0xC0 | (c >> 6));
            *q++ = char(0x80 | (c & 0x3F));
        } else if (QChar::isHighSurrogate(c)) {  // of a pair, or it would have been escaped
            // ++at consumes the low half here; escapedAsUnit has already checked that it exists
            // and is a low surrogate.
            const char32_t cp = QChar::surrogateToUcs4(c, u[++at]);
            *q++ = char(0xF0 | (cp >> 18));
            *q++ = char(0x80 | ((cp >> 12) & 0x3F));
            *q++ = char(0x80 | ((cp >> 6) & 0x3F));
            *q++ = char(0x80 | (cp & 0x3F));
        } else {
            *q++ = char(0xE0 | (c >> 12));
            *q++ = char(0x80 | ((c >> 6) & 0x3F));
            *q++ = char(0x80 | (c & 0x3F));
        }
    }
    // p moves to the end of the output, and at tells the caller where to continue.
    p = q;
    return at;
}

void appendEscaped(QByteArray &out, QStringView text, XmlPlace place, bool markup)
{
    // escapeSome fills the stack buffer chunk by chunk, so out grows once per chunk and not once
    // per unit.
    char buffer[4096];
    for (qsizetype at = 0; at < text.size();) {
        char *p = buffer;
        at = escapeSome(text, at, p, buffer + sizeof buffer, place, markup);
        out.append(buffer, p - buffer);
    }
}

QByteArray argb(RgbColor c)
{
    // Alpha FF, then the low 24 bits as six uppercase, zero-padded hex digits: 0x00FF00 gives
    // "FF00FF00".
    return "FF" + QByteArray::number(c & 0xFFFFFF, 16).toUpper().rightJustified(6, '0');
}

const char *borderName(BorderStyle s)
{
    // Only Thick becomes "thick"; every other style that reaches here is written as "thin".
    return s == BorderStyle::Thick ? "thick" : "thin";
}

// <left/>, or <left style="thin"><color auto="1"/></left>.
void borderSide(QByteArray &x, const char *side, BorderStyle s)
{
    x += '<';
    x += side;
    if (s == BorderStyle::None) {
        x += "/>";
        return;
    }
    x += " style=\"";
    x += borderName(s);
    x += "\"><color auto=\"1\"/></";
    x += side;
    x += '>';
}

void borderSides(QByteArray &x, const CellFormat &f)
{
    // Sides are written left, right, top, bottom; StylesXml adds the diagonal after them.
    borderSide(x, "left", f.Left);
    borderSide(x, "right", f.Right);
    borderSide(x, "top", f.Top);
    borderSide(x, "bottom", f.Bottom);
}

bool hasBorder(const CellFormat &f)
{
    return f.Left != BorderStyle::None || f.Right != BorderStyle::None || f.Top != BorderStyle::None || f.Bottom != BorderStyle::None;
}

// Index of value in list, appended when new.
template <typename T, typename Same>
int indexOf(std::vector<T> &list, const T &value, Same same)
{
    // A linear search, so each format costs one pass over the distinct values found so far.
    for (size_t i = 0; i < list.size(); ++i)
        if (same(list[i], value))
            return int(i);
    list.push_back(value);
    return int(list.size() - 1);
}

}  // namespace

void AppendXml(QByteArray &out, QStringView text, XmlPlace place)
{
    appendEscaped(out, text, place, true);
}

void PutXml(ZipWriter &zip, QStringView text)
{
    for (qsizetype at = 0; at < text.size();) {
        // Reserves the smaller of 4096 and the most the remaining units can take, so 10 units left
        // reserve 80 bytes and are all written in this pass. Commit is handed the end of what was
        // written.
        const qsizetype room = std::min<qsizetype>(4096, MaxUnitBytes * (text.size() - at));
        char *p = zip.Reserve(size_t(room));
        at = escapeSome(text, at, p, p + room, XmlPlace::Text, true);
        zip.Commit(p);
    }
}

// Applies only the "_xHHHH_" escapes and leaves &, <, > and " as they are: "a", U+0001, "b"
// becomes "a_x0001_b".
QString SpreadsheetEscaped(QStringView text)
{
    QByteArray utf8;
    appendEscaped(utf8, text, XmlPlace::Text, false);
    return QString::fromUtf8(utf8);
}

bool NeedsSpacePreserved(QStringView text)
{
    auto blank = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\n'; };
    // Empty text gives false.
    return !text.isEmpty() && (blank(text.front()) || blank(text.back()));
}

// Writes without a terminating null and returns the end; the caller must provide 32 bytes. Whole
// numbers up to 2^53 are written as integers, so 3.0 becomes "3". Anything else gets its shortest
// round-trip text, redone with 16 significant digits when that text has more. For example, 0.1 +
// 0.2 gives "0.3", not "0.30000000000000004".
char *FormatNumber(char *p, double value)
{
    constexpr double MaxExactWhole = 9007199254740992.0;  // 2^53
    // -0 keeps its sign, which whole-number digits would lose.
    if (value == std::trunc(value) && std::fabs(value) <= MaxExactWhole && !(value == 0 && std::signbit(value)))
        return std::to_chars(p, p + 32, int64_t(value)).ptr;
    char *end = std::to_chars(p, p + 32, value).ptr;
    // Fewer than 17 characters cannot hold 17 significant digits, so such text is kept.
    if (end - p < 17)
        return end;
    int digits = 0;
    bool leading = true;
    // Leading zeros, the sign, the point and the exponent are not counted: "0.30000000000000004"
    // counts 17.
    for (const char *q = p; q < end && *q != 'e'; ++q)
        if (*q >= '0' && *q <= '9') {
            leading = leading && *q == '0';
            digits += !leading;
        }
    if (digits <= 16)
        return end;
    return std::to_chars(p, p + 32, value, std::chars_format::general, 16).ptr;
}

QByteArray NumberText(double value)
{
    char buf[32];
    return QByteArray(buf, int(FormatNumber(buf, value) - buf));
}

bool SameRuleLook(const CellFormat &a, const CellFormat &b)
{
    // Font size and alignment are not compared, and the fill colour matters only when there is a
    // fill.
    return a.Pattern == b.Pattern && (a.Pattern == FillPattern::None || a.FillColor == b.FillColor) && a.Left == b.Left && a.Right == b.Right && a.Top == b.Top && a.Bottom == b.Bottom;
}

// Each formats[i] becomes cellXfs entry i, pointing to deduplicated fonts, fills and borders, and
// each ruleFormats[i] becomes dxf i. At size 11, [plain, solid red, solid red with a thin left
// border] give fills none, gray125, red and borders none and thin left. That yields xfs (0,0,0),
// (0,2,0) and (0,2,1).
QByteArray StylesXml(const std::vector<CellFormat> &formats, const std::vector<CellFormat> &ruleFormats)
{
    // The braces make one font of size 11, not eleven fonts; it is font 0, shared by every format
    // of that size.
    std::vector<double> fonts{11};
    std::vector<CellFormat> fills(2), borders(1);  // fills 0 and 1 are reserved: none and gray125
    struct Xf {
        int font, fill, border;
    };
    std::vector<Xf> xfs;
    xfs.reserve(formats.size());
    auto sameFill = [](const CellFormat &a, const CellFormat &b) { return a.FillColor == b.FillColor; };
    auto sameBorder = [](const CellFormat &a, const CellFormat &b) {
        return a.Left == b.Left && a.Right == b.Right && a.Top == b.Top && a.Bottom == b.Bottom;
    };
    for (const CellFormat &f : formats) {
        Xf x{indexOf(fonts, f.FontSize, std::equal_to<double>()), 0, 0};
        if (f.Pattern == FillPattern::Solid) {
            // Search past the two reserved fills.
            x.fill = -1;
            for (size_t i = 2; i < fills.size() && x.fill < 0; ++i)
                if (sameFill(fills[i], f))
                    x.fill = int(i);
            if (x.fill < 0) {
                fills.push_back(f);
                x.fill = int(fills.size() - 1);
            }
        }
        // A format without borders keeps border 0.
        if (hasBorder(f))
            x.border = indexOf(borders, f, sameBorder);
        xfs.push_back(x);
    }

    QByteArray s = XmlHeader;
    s += "<styleSheet xmlns=\"";
    s += MainNs;
    s += "\"><fonts count=\"" + QByteArray::number(qsizetype(fonts.size())) + "\">";
    for (double size : fonts)
        s += "<font><sz val=\"" + NumberText(size) + "\"/><name val=\"Calibri\"/><family val=\"2\"/></font>";
    s += "</fonts><fills count=\"" + QByteArray::number(qsizetype(fills.size())) + "\">";
    s += "<fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill>";
    for (size_t i = 2; i < fills.size(); ++i) {
        // An automatic colour is written as a solid fill with no colour given.
        if (fills[i].FillColor == ColorAutomatic)
            s += "<fill><patternFill patternType=\"solid\"/></fill>";
        else
            s += "<fill><patternFill patternType=\"solid\"><fgColor rgb=\"" + argb(fills[i].FillColor) + "\"/><bgColor indexed=\"64\"/></patternFill></fill>";
    }
    s += "</fills><borders count=\"" + QByteArray::number(qsizetype(borders.size())) + "\">";
    for (const CellFormat &b : borders) {
        s += "<border>";
        borderSides(s, b);
        s += "<diagonal/></border>";
    }
    s += "</borders><cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/>"
         "</cellStyleXfs><cellXfs count=\"" +
         QByteArray::number(qsizetype(xfs.size())) + "\">";
    // xfs and formats share indices, so entry i reads its alignment from formats[i].
    for (size_t i = 0; i < xfs.size(); ++i) {
        const Xf &x = xfs[i];
        s += "<xf numFmtId=\"0\" fontId=\"" + QByteArray::number(x.font) + "\" fillId=\"" + QByteArray::number(x.fill) + "\" borderId=\"" + QByteArray::number(x.border) + "\" xfId=\"0\"";
        // Each apply flag is written only for a non-zero index, that is, when the entry differs
        // from the default.
        if (x.font)
            s += " applyFont=\"1\"";
        if (x.fill)
            s += " applyFill=\"1\"";
        if (x.border)
            s += " applyBorder=\"1\"";
        const HorizontalAlign align = formats[i].Align;
        if (align == HorizontalAlign::General) {
            s += "/>";
            continue;
        }
        s += " applyAlignment=\"1\"><alignment horizontal=\"";
        s += align == HorizontalAlign::Left ? "left" : align == HorizontalAlign::Center ? "center"
                                                                                        : "right";
        s += "\"/></xf>";
    }
    s += "</cellXfs><cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>";
    s += "<dxfs count=\"" + QByteArray::number(qsizetype(ruleFormats.size())) + "\">";
    for (const CellFormat &f : ruleFormats) {
        s += "<dxf>";
        if (f.Pattern == FillPattern::Solid) {
            // Unlike the cellXfs fills, a rule fill carries its colour in bgColor.
            if (f.FillColor == ColorAutomatic)
                s += "<fill><patternFill patternType=\"solid\"/></fill>";
            else
                s += "<fill><patternFill><bgColor rgb=\"" + argb(f.FillColor) + "\"/></patternFill></fill>";
        }
        if (hasBorder(f)) {
            s += "<border>";
            borderSides(s, f);
            s += "</border>";
        }
        s += "</dxf>";
    }
    s += "</dxfs><tableStyles count=\"0\" defaultTableStyle=\"TableStyleMedium9\" "
         "defaultPivotStyle=\"PivotStyleLight16\"/></styleSheet>";
    return s;
}

QByteArray ContentTypesXml(int sheetCount)
{
    QByteArray s = XmlHeader;
    s += "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
         "<Override PartName=\"/docProps/app.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.extended-properties+xml\"/>"
         "<Override PartName=\"/docProps/core.xml\" "
         "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>"
         "<Override PartName=\"/xl/styles.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
         "<Override PartName=\"/xl/sharedStrings.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>"
         "<Override PartName=\"/xl/workbook.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>";
    // Lists sheet1 through sheetCount to match the targets of WorkbookRelationshipsXml; styles and
    // shared strings are always listed.
    for (int i = 1; i <= sheetCount; ++i)
        s += "<Override PartName=\"/xl/worksheets/sheet" + QByteArray::number(i) + ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
    s += "</Types>";
    return s;
}

QByteArray RootRelationshipsXml()
{
    QByteArray s = XmlHeader;
    // Fixed targets, matching the overrides listed by ContentTypesXml.
    s += "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
         "officeDocument\" Target=\"xl/workbook.xml\"/>"
         "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/"
         "core-properties\" Target=\"docProps/core.xml\"/>"
         "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
         "extended-properties\" Target=\"docProps/app.xml\"/></Relationships>";
    return s;
}

QByteArray AppPropertiesXml(const QStringList &sheetNames)
{
    // The same count is written twice, as the Worksheets count and as the size of the names
    // vector, so both match the names that follow.
    const QByteArray n = QByteArray::number(sheetNames.size());
    QByteArray s = XmlHeader;
    s += "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\" "
         "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">"
         "<Application>Microsoft Excel</Application><DocSecurity>0</DocSecurity><ScaleCrop>false</ScaleCrop>"
         "<HeadingPairs><vt:vector size=\"2\" baseType=\"variant\"><vt:variant><vt:lpstr>Worksheets</vt:lpstr>"
         "</vt:variant><vt:variant><vt:i4>" +
         n + "</vt:i4></vt:variant></vt:vector></HeadingPairs><TitlesOfParts><vt:vector size=\"" + n + "\" baseType=\"lpstr\">";
    for (const QString &name : sheetNames) {
        s += "<vt:lpstr>";
        AppendXml(s, name);
        s += "</vt:lpstr>";
    }
    s += "</vt:vector></TitlesOfParts><Company></Company><LinksUpToDate>false</LinksUpToDate>"
         "<SharedDoc>false</SharedDoc><HyperlinksChanged>false</HyperlinksChanged>"
         "<AppVersion>12.0000</AppVersion></Properties>";
    return s;
}

QByteArray CorePropertiesXml(const QDateTime &utc)
{
    // created and modified get the same time, converted to UTC and written to the second.
    const QByteArray when = utc.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ")).toLatin1();
    QByteArray s = XmlHeader;
    s += "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
         "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
         "xmlns:dcmitype=\"http://purl.org/dc/dcmitype/\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
         "<dc:creator></dc:creator><cp:lastModifiedBy></cp:lastModifiedBy>"
         "<dcterms:created xsi:type=\"dcterms:W3CDTF\">" +
         when + "</dcterms:created><dcterms:modified xsi:type=\"dcterms:W3CDTF\">" + when + "</dcterms:modified></cp:coreProperties>";
    return s;
}

QByteArray WorkbookXml(const QStringList &sheetNames, int activeSheet)
{
    QByteArray s = XmlHeader;
    s += "<workbook xmlns=\"";
    s += MainNs;
    s += "\" xmlns:r=\"";
    s += RelNs;
    s += "\"><fileVersion appName=\"xl\" lastEdited=\"4\" lowestEdited=\"4\" rupBuild=\"4505\"/>"
         "<workbookPr defaultThemeVersion=\"124226\"/><bookViews><workbookView xWindow=\"240\" yWindow=\"15\" "
         "windowWidth=\"16095\" windowHeight=\"9660\"";
    // activeSheet is 0-based, and activeTab is written only for a sheet other than the first.
    if (activeSheet > 0)
        s += " activeTab=\"" + QByteArray::number(activeSheet) + "\"";
    s += "/></bookViews><sheets>";
    for (int i = 0; i < sheetNames.size(); ++i) {
        s += "<sheet name=\"";
        // Escaped for an attribute, so quotes, tabs and line feeds in a sheet name survive the
        // round trip.
        AppendXml(s, sheetNames[i], XmlPlace::Attribute);
        // Sheet i gets sheetId i + 1 and relationship "rId<i+1>", the ids WorkbookRelationshipsXml
        // gives the sheets.
        s += "\" sheetId=\"" + QByteArray::number(i + 1) + "\" r:id=\"rId" + QByteArray::number(i + 1) + "\"/>";
    }
    s += "</sheets><calcPr calcId=\"124519\" fullCalcOnLoad=\"1\"/></workbook>";
    return s;
}

QByteArray WorkbookRelationshipsXml(int sheetCount)
{
    QByteArray s = XmlHeader;
    s += "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    const QByteArray type = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    for (int i = 1; i <= sheetCount; ++i)
        s += "<Relationship Id=\"rId" + QByteArray::number(i) + "\" Type=\"" + type + "worksheet\" Target=\"worksheets/sheet" + QByteArray::number(i) + ".xml\"/>";
    // Styles and shared strings follow the sheets, so their ids cannot collide: with 3 sheets,
    // styles is rId4 and sharedStrings rId5.
    s += "<Relationship Id=\"rId" + QByteArray::number(sheetCount + 1) + "\" Type=\"" + type + "styles\" Target=\"styles.xml\"/>";
    s += "<Relationship Id=\"rId" + QByteArray::number(sheetCount + 2) + "\" Type=\"" + type + "sharedStrings\" Target=\"sharedStrings.xml\"/>";
    s += "</Relationships>";
    return s;
}

}  // namespace xlsx
