/*
 * Maps ancestral-path codes to colours in two ways. DNAPainterColor turns a grandparent family
 * code into a DNA Painter colour text from a fixed grid. PathFillEntry picks a fill table entry,
 * which PathFillColor looks up in the run's own copy of the table. That copy holds the same
 * constants DefaultPathColors returns, and the rule and format builders take their fill from it.
 */
#include "output/colour_tables.h"

#include "core/run_parts.h"

#include <QStringView>

namespace {

// Indexed by PathColorEntry, so its order must follow the enum's.
constexpr std::array<Color, PathColorEntryCount> Fills = {
    0xF4F4F4,
    0xD4D4D4,
    0xFFF4EA,
    0xFFD5AA,
    0xEAFFFD,
    0xAAFFF4,
    0xF8EAFF,
    0xDFAAFF,
    0xEAF4FF,
    0xAAD5FF,
    0xEAFFEF,
    0xAAFFBF,
    0xFFEAEA,
    0xFFAAAA,
    0xFFFFEA,
    0xFFFFAA,
};

const char *const Families[4] = {"FF", "FM", "MF", "MM"};
const char *const Shades[7] = {"", "F", "M", "FF", "FM", "MF", "MM"};
// Rows follow Families and columns follow Shades.
const char *const PainterColors[4][7] = {
    {"#AAD5FF", "#9FBFDF", "#8FBFEF", "#60809F", "#40808F", "#2080DF", "#0080FF"},
    {"#AAFFBF", "#9FDFAF", "#8FEFA8", "#609F70", "#40BF60", "#20DF50", "#00FF40"},
    {"#FFAAAA", "#DF9F9F", "#EF8F8F", "#9F6060", "#BF4040", "#DF2020", "#FF0000"},
    {"#FFFFAA", "#DFDF9F", "#EFEF8F", "#9F9F60", "#BFBF40", "#DFDF20", "#FFFF00"},
};

}  // namespace

const std::array<Color, PathColorEntryCount> &DefaultPathColors()
{
    static const std::array<Color, PathColorEntryCount> fills = Fills;
    return fills;
}

void FillPathColors(RunShared &run)
{
    run.PathColors = Fills;
}

QString DNAPainterColor(const QString &code)
{
    // The first two characters pick the row and the next two at most the column. "FMF" gives row
    // FM and shade F, so "#9FDFAF". A two-letter code takes the empty shade, and "FMX" finds no
    // shade and gives an empty text.
    const QStringView family = QStringView(code).left(2);
    const QStringView shade = QStringView(code).mid(2, 2);
    for (int f = 0; f < 4; ++f) {
        if (family != QLatin1String(Families[f]))
            continue;
        for (int s = 0; s < 7; ++s) {
            if (shade == QLatin1String(Shades[s]))
                return QString::fromLatin1(PainterColors[f][s]);
        }
    }
    return QString();
}

PathColorEntry PathFillEntry(const QString &code)
{
    static const struct {
        const char *prefix;
        PathColorEntry entry;
    } twoLetters[] = {
        {"FF", PathColorFF},
        {"ff", PathColor_ff},
        {"FM", PathColorFM},
        {"fm", PathColor_fm},
        {"MF", PathColorMF},
        {"mf", PathColor_mf},
        {"MM", PathColorMM},
        {"mm", PathColor_mm},
    };
    // Two-letter prefixes are tried first and in one letter case only: "FMF" gives PathColorFM,
    // while "fM" falls through to its first letter and gives PathColor_f.
    const QStringView two = QStringView(code).left(2);
    for (const auto &t : twoLetters) {
        if (two == QLatin1String(t.prefix))
            return t.entry;
    }
    if (code.isEmpty())
        return PathColorDefault;
    switch (code.front().unicode()) {
    case 'F': return PathColorF;
    case 'f': return PathColor_f;
    case 'M': return PathColorM;
    case 'm': return PathColor_m;
    case 'R':
    case 'U': return PathColorRU;
    case 'r':
    case 'u': return PathColor_ru;
    case 'X':
    case 'B': return PathColorXB;
    default: return PathColorDefault;
    }
}

Color PathFillColor(const RunShared &run, const QString &code)
{
    return run.PathColors[PathFillEntry(code)];
}

ConditionalRule MakeColorRule(const RunShared &run, const QString &formula, const QString &code)
{
    ConditionalRule rule;
    rule.Formula = formula;
    rule.Format.Pattern = FillPattern::Solid;
    rule.Format.FillColor = PathFillColor(run, code);
    return rule;
}

CellFormat MakePathFormat(const RunShared &run, const Comparison &comp, const QString &code)
{
    CellFormat format = comp.FillFormatTemplate;
    format.FillColor = PathFillColor(run, code);
    return format;
}
