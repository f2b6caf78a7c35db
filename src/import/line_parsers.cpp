/*
 * Splits the decoded text of a segment-match file into fields and turns one line into a TMatch for
 * each vendor layout. Every parser moves the shared position p forward through NextCsvField,
 * whether by Next, Skip, NextChromosome or ReadSegment, so the order of these calls is the column
 * order of the line. The helpers near the top let a row reuse the Name, MatchName or extras of the
 * earlier line when the field is equal. A person's run of rows then shares one copy instead of
 * allocating a text for each row.
 */
#include "import/line_parsers.h"

#include "import/file_recognition.h"
#include "import/numbers.h"

#include <cmath>

namespace {

bool IsLineEnd(QChar c)
{
    return c == u'\r' || c == u'\n';
}

// CollapseSpaces of a slice, with a single allocation.
QString Collapsed(QStringView s)
{
    // Allocated at full length and cut back afterwards: collapsing only removes characters, so the
    // output never outgrows the input.
    QString r(s.size(), Qt::Uninitialized);
    QChar *out = r.data();
    bool lastBlank = false;
    for (const QChar c : s) {
        const bool blank = c == u' ';
        // Only a space directly after a space is dropped, so "a   b" becomes "a b"; tabs and other
        // blanks stay as they are.
        if (blank && lastBlank)
            continue;
        *out++ = c;
        lastBlank = blank;
    }
    r.truncate(out - r.constData());
    return r;
}

QString Joined(QStringView a, QStringView b)
{
    QString r;
    // Reserves room for a, the space and b exactly, so the appends do not reallocate.
    r.reserve(a.size() + 1 + b.size());
    r.append(a).append(u' ').append(b);
    return r;
}

// The text of a field: the earlier text when equal, so that no new text is allocated.
QString TextOf(QStringView field, const QString *earlier)
{
    // Returning *earlier shares its data (QString is implicitly shared), so an equal field costs
    // no allocation; an empty earlier text is never reused.
    if (earlier && !earlier->isEmpty() && field == *earlier)
        return *earlier;
    return field.toString();
}

bool HasDoubleBlank(QStringView s)
{
    for (qsizetype i = 1; i < s.size(); ++i)
        if (s[i] == u' ' && s[i - 1] == u' ')
            return true;
    return false;
}

// Collapsed(field), or the earlier text when equal to it.
QString CollapsedOf(QStringView field, const QString *earlier)
{
    // The double-blank check keeps the result equal to Collapsed(field) even when the earlier text
    // was never collapsed itself.
    if (earlier && !earlier->isEmpty() && field == *earlier && !HasDoubleBlank(field))
        return *earlier;
    return Collapsed(field);
}

// Joined(a, b), or the earlier text when equal to it.
QString JoinedOf(QStringView a, QStringView b, const QString *earlier)
{
    // Compares the parts in place, length first, so no joined text is built just to test equality;
    // e.g. a "Ann" and b "K1" match an earlier "Ann K1" of size 6.
    if (earlier && earlier->size() == a.size() + 1 + b.size() && earlier->startsWith(a) &&
        earlier->at(a.size()) == u' ' && earlier->endsWith(b))
        return *earlier;
    return Joined(a, b);
}

const QString *EarlierName(const EarlierTexts *earlier)
{
    // Null when there is no earlier line, which makes TextOf, CollapsedOf and JoinedOf build new
    // texts.
    return earlier ? &earlier->name : nullptr;
}

const QString *EarlierMatchName(const EarlierTexts *earlier)
{
    return earlier ? &earlier->matchName : nullptr;
}

// The extra fields of a line, by the names of the texts they give.
struct ExtraViews {
    QStringView ExtraEMail, ExtraPredictedRelationship, ExtraMtHaplogroup, ExtraYHaplogroup, ExtraSurnames,
        ExtraLocations;

    bool operator==(const ExtraTexts &t) const
    {
        // Compares a line's views against a stored copy field by field, without making any texts.
        return ExtraEMail == t.ExtraEMail && ExtraPredictedRelationship == t.ExtraPredictedRelationship &&
               ExtraMtHaplogroup == t.ExtraMtHaplogroup && ExtraYHaplogroup == t.ExtraYHaplogroup &&
               ExtraSurnames == t.ExtraSurnames && ExtraLocations == t.ExtraLocations;
    }
};

// The extras of a line: the earlier line's copy when equal (a person's rows repeat them), else a
// new copy.
SharedExtras ExtrasOf(const ExtraViews &v, const EarlierTexts *earlier)
{
    // An empty earlier extras is never compared; an equal one is returned, so a person's rows
    // point to one ExtraTexts.
    if (earlier && !earlier->extras.isEmpty() && v == *earlier->extras)
        return earlier->extras;
    return ExtraTexts{v.ExtraEMail.toString(), v.ExtraPredictedRelationship.toString(),
                      v.ExtraMtHaplogroup.toString(), v.ExtraYHaplogroup.toString(),
                      v.ExtraSurnames.toString(), v.ExtraLocations.toString()};
}

QChar SexOf(QStringView field)
{
    // Only a leading M or F counts; anything else, an empty field included, gives U.
    if (!field.isEmpty() && (field.front() == u'M' || field.front() == u'F'))
        return field.front();
    return u'U';
}

QStringView Next(TextPos &p, TextPos end)
{
    QStringView field;
    NextCsvField(p, end, field);
    return field;
}

void Skip(TextPos &p, TextPos end, int count)
{
    QStringView field;
    // Each skipped column still goes through NextCsvField, so a quoted field holding commas is
    // stepped over as one column.
    for (int i = 0; i < count; ++i)
        NextCsvField(p, end, field);
}

// Start, end, cM and SNPs: the same four columns after the chromosome in every layout.
void ReadSegment(TextPos &p, TextPos end, int decimals, TMatch &row)
{
    // The four fields are read in this order; decimals is the cM rounding, 1 for FTDNA and 2 for
    // the other callers.
    row.StartLocation = ParseInteger(Next(p, end));
    row.EndLocation = ParseInteger(Next(p, end));
    row.Centimorgans = RoundCentimorgans(ParseReal(Next(p, end)), decimals);
    row.MatchingSNPS = ParseInteger(Next(p, end));
}

}  // namespace

QStringView TrimmedView(QStringView s)
{
    qsizetype first = 0;
    qsizetype last = s.size();
    // Every code up to 32 counts as blank, control characters and the space alike; e.g. " \t12\r"
    // gives "12".
    while (first < last && s[first].unicode() <= 32)
        ++first;
    while (last > first && s[last - 1].unicode() <= 32)
        --last;
    return s.sliced(first, last - first);
}

void NextCsvField(TextPos &p, TextPos end, QStringView &field)
{
    const TextPos start = p;
    // The quoted part stops at the closing quote or a line end; the loop below then carries on to
    // the next comma, so for "a,b"x the raw field is the whole "a,b"x.
    if (p < end && *p == u'"') {
        // No escaping: the next quote ends the quoting, and the field goes on to a comma.
        ++p;
        while (p < end && *p != u'"' && !IsLineEnd(*p))
            ++p;
    }
    // Letters and digits lie above the comma, and so do most characters of a field.
    while (p < end && (p->unicode() > u',' || (*p != u',' && !IsLineEnd(*p))))
        ++p;
    const QStringView raw(start, p);
    // Quotes come off only when the raw field both begins and ends with one; "ab"c keeps its quote
    // and is trimmed instead, and a lone quote gives an empty view.
    if (!raw.isEmpty() && raw.front() == u'"' && raw.back() == u'"')
        field = raw.size() >= 2 ? raw.sliced(1, raw.size() - 2) : QStringView();
    else
        field = TrimmedView(raw);
    // Only a comma is consumed; a line end is left in place, so the caller can see where the line
    // stops.
    if (p < end && *p == u',')
        ++p;
}

void NextChromosome(TextPos &p, TextPos end, QString &chromosome)
{
    // Shared texts, so that a row's chromosome costs no allocation.
    static const QString names[24] = {
        QString(), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
        QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"),
        QStringLiteral("8"), QStringLiteral("9"), QStringLiteral("10"), QStringLiteral("11"),
        QStringLiteral("12"), QStringLiteral("13"), QStringLiteral("14"), QStringLiteral("15"),
        QStringLiteral("16"), QStringLiteral("17"), QStringLiteral("18"), QStringLiteral("19"),
        QStringLiteral("20"), QStringLiteral("21"), QStringLiteral("22"), QStringLiteral("X")};
    // The names table is indexed by the chromosome number, 1 to 22 and 23 for X; entry 0 is never
    // taken, since number 0 marks a bad field.
    const QStringView field = Next(p, end);
    int number = 0;
    if (field.size() == 1) {
        const char16_t c = field[0].unicode();
        if (c >= u'1' && c <= u'9')
            number = c - u'0';
        else if (c == u'X')
            number = 23;
    } else if (field.size() == 2) {
        const char16_t c1 = field[0].unicode();
        const char16_t c2 = field[1].unicode();
        if (c1 == u'1' && c2 >= u'0' && c2 <= u'9')
            number = 10 + (c2 - u'0');
        else if (c1 == u'2' && c2 >= u'0' && c2 <= u'3')
            number = 20 + (c2 - u'0');  // "23" is X
        else if (c1 == u'9' && c2 == u'8')
            number = 23;  // "98" is X
    }
    if (number > 0)
        chromosome = names[number];
    else
        chromosome = QString(BadChromosomePrefix).append(field);
}

double RoundCentimorgans(double value, int decimals)
{
    static constexpr double Scales[] = {1.0, 10.0, 100.0, 1000.0};
    // Table lookup for 0 to 3 decimals avoids pow; any other count falls back to pow. E.g. 7.25 at
    // 1 decimal: 72.5 rounds to 72, giving 7.2.
    const double scale = decimals >= 0 && decimals <= 3 ? Scales[decimals] : std::pow(10.0, decimals);
    return std::nearbyint(value * scale) / scale;  // the default rounding mode: halfway to even
}

void ParseFTDNALine(TextPos &p, TextPos end, const QString &subType, const QString &testerName,
                    TMatch &row, const EarlierTexts *earlier)
{
    row = TMatch();
    // The July 2021 layout has no tester column, so the name is the recogniser's tester name and
    // the first field is already the match name.
    if (subType == MatchFileVariants::FTDNANewJuly2021)
        row.Name = testerName;
    else
        row.Name = TextOf(Next(p, end), EarlierName(earlier));
    row.MatchName = CollapsedOf(Next(p, end), EarlierMatchName(earlier));
    NextChromosome(p, end, row.Chromosome);
    ReadSegment(p, end, 1, row);
    row.ExtraSex = u'U';
}

void ParseGEDmatchLine(TextPos &p, TextPos end, const QString &subType, TMatch &row,
                       const EarlierTexts *earlier)
{
    row = TMatch();
    const QStringView kit = Next(p, end);
    QStringView testerName;
    // The old layout puts a tester name and two more columns between the kit and the match kit;
    // the new one goes straight to the match kit.
    if (subType == MatchFileVariants::OldGEDmatch) {
        testerName = TrimmedView(Next(p, end));
        Skip(p, end, 2);
    }
    // With a tester name the Name is "tester kit", e.g. "Ann" and "A123" give "Ann A123"; without
    // one it is the kit alone.
    row.Name = testerName.isEmpty() ? TextOf(kit, EarlierName(earlier)) : JoinedOf(testerName, kit, EarlierName(earlier));
    const QStringView matchKit = Next(p, end);
    NextChromosome(p, end, row.Chromosome);
    ReadSegment(p, end, 2, row);
    const QStringView matchName = TrimmedView(Next(p, end));
    row.MatchName = matchName.isEmpty() ? TextOf(matchKit, EarlierMatchName(earlier))
                                        : JoinedOf(matchName, matchKit, EarlierMatchName(earlier));
    row.ExtraSex = SexOf(Next(p, end));
    // Of the extras only the e-mail field is read; the other views stay empty.
    row.Extras = ExtrasOf(ExtraViews{.ExtraEMail = Next(p, end)}, earlier);
    // Any remaining fields are stepped over one by one up to the line end, so p rests on it
    // however many columns follow.
    while (p < end && !IsLineEnd(*p))
        Skip(p, end, 1);
}

void Parse23andMeLine(const QString &testerName, TextPos &p, TextPos end, TMatch &row,
                      const EarlierTexts *earlier)
{
    row = TMatch();
    ExtraViews extras;
    // The tester comes from the recogniser's tester name, not from a column.
    row.Name = testerName;
    row.MatchName = TextOf(Next(p, end), EarlierMatchName(earlier));  // 1
    Skip(p, end, 1);                                                  // 2
    NextChromosome(p, end, row.Chromosome);                           // 3
    ReadSegment(p, end, 2, row);                                      // 4 to 7
    Skip(p, end, 2);                                                  // 8, 9
    row.ExtraSex = SexOf(Next(p, end));                               // 10
    Skip(p, end, 2);                                                  // 11, 12
    extras.ExtraPredictedRelationship = Next(p, end);                 // 13
    Skip(p, end, 5);                                                  // 14 to 18
    extras.ExtraMtHaplogroup = Next(p, end);                          // 19
    extras.ExtraYHaplogroup = Next(p, end);                           // 20
    Skip(p, end, 2);                                                  // 21, 22
    extras.ExtraSurnames = Next(p, end);                              // 23
    extras.ExtraLocations = Next(p, end);                             // 24
    Skip(p, end, 7);                                                  // 25 to 31
    row.Extras = ExtrasOf(extras, earlier);
}

void ParseDNAGedcomLine(TextPos &p, TextPos end, TMatch &row, const EarlierTexts *earlier)
{
    row = TMatch();
    row.Name = TextOf(Next(p, end), EarlierName(earlier));
    // The second trim matters for a quoted match name, which NextCsvField leaves untrimmed.
    row.MatchName = TextOf(TrimmedView(Next(p, end)), EarlierMatchName(earlier));
    NextChromosome(p, end, row.Chromosome);
    ReadSegment(p, end, 2, row);
    Skip(p, end, 2);
    row.ExtraSex = u'U';
}

void ParseMyHeritageLine(TextPos &p, TextPos end, TMatch &row)
{
    row = TMatch();
    const QStringView id = Next(p, end);
    // Characters 3 to 10 of the identifier name the tester, 42 to 49 the match.
    const auto slice = [&id](qsizetype from) {
        // A slice starting past the identifier's end is empty, and a short tail gives fewer than 8
        // characters.
        return from < id.size() ? id.sliced(from, qMin<qsizetype>(8, id.size() - from)) : QStringView();
    };
    // Each name joins the collapsed name field and a slice of the identifier, e.g. "Ann" and
    // "12345678" give "Ann 12345678".
    row.Name = Joined(Collapsed(Next(p, end)), slice(2));
    row.MatchName = Joined(Collapsed(Next(p, end)), slice(41));
    NextChromosome(p, end, row.Chromosome);
    row.StartLocation = ParseInteger(Next(p, end));
    row.EndLocation = ParseInteger(Next(p, end));
    // This layout has two columns between the end location and cM, so ReadSegment cannot be used.
    Skip(p, end, 2);
    row.Centimorgans = RoundCentimorgans(ParseReal(Next(p, end)), 2);
    row.MatchingSNPS = ParseInteger(Next(p, end));
    row.ExtraSex = u'U';
    // A line of empty fields gives names of one space and a chromosome of the bare prefix, which
    // marks it as the blank separator line.
    if (row.Name == u" " && row.MatchName == u" " && row.Chromosome == BadChromosomePrefix)
        row.Chromosome = BlankChromosome;
}

void ParseOneToOneLine(const QString &name, const QString &matchName, TextPos &p, TextPos end,
                       TMatch &row)
{
    row = TMatch();
    // The names come from the caller; only the chromosome and segment columns are read from the
    // line.
    row.Name = name;
    row.MatchName = matchName;
    NextChromosome(p, end, row.Chromosome);
    ReadSegment(p, end, 2, row);
    row.ExtraSex = u'U';
}
