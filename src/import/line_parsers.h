#pragma once
// Line parsers: one line of a segment-match file into one TMatch. They work on the decoded text of
// the whole file through a forward-moving position p (end = one behind the last character); the end
// of the text counts as the end of a field and of a line. A parser stops at the line end (CR or LF)
// and leaves it for the caller, or behind the last field it reads on a longer line. A parser never
// rejects a line: missing fields stay empty (numbers 0).

#include "core/records.h"

#include <QString>
#include <QStringView>

using TextPos = const QChar *;

// Chromosome texts that only the reader sees: an invalid field behind this prefix, and the empty
// MyHeritage line that separates two people.
inline const QString BadChromosomePrefix = QStringLiteral("BAD ");
inline const QString BlankChromosome = QStringLiteral("Blank");

// s without leading and trailing characters whose code is 32 or below.
QStringView TrimmedView(QStringView s);

// One comma-separated field. A field that begins with '"' may hold commas up to the next '"'; a
// field never runs past a line end. A field in quotes comes back without them and untrimmed, any
// other field trimmed of characters <= 32. The view points into the text (no copy). p moves past
// the comma behind the field, or rests on the line end or at end.
void NextCsvField(TextPos &p, TextPos end, QStringView &field);

// The next field as a chromosome: "1".."22" or "X" ("23" and "98" mean X); anything else is
// "BAD " followed by the field.
void NextChromosome(TextPos &p, TextPos end, QString &chromosome);

// value rounded to `decimals` decimals, a value exactly halfway going to the even neighbour.
double RoundCentimorgans(double value, int decimals);

// Texts of an earlier line: a parser gives a row an equal Name, MatchName or extras as a shared
// copy of these instead of a new text (rows of one person mostly follow each other).
struct EarlierTexts {
    QString name;
    QString matchName;
    SharedExtras extras;
};

// Each parser empties row first.
void ParseFTDNALine(TextPos &p, TextPos end, const QString &subType, const QString &testerName,
                    TMatch &row, const EarlierTexts *earlier = nullptr);
void ParseGEDmatchLine(TextPos &p, TextPos end, const QString &subType, TMatch &row,
                       const EarlierTexts *earlier = nullptr);
void Parse23andMeLine(const QString &testerName, TextPos &p, TextPos end, TMatch &row,
                      const EarlierTexts *earlier = nullptr);
void ParseDNAGedcomLine(TextPos &p, TextPos end, TMatch &row, const EarlierTexts *earlier = nullptr);
void ParseMyHeritageLine(TextPos &p, TextPos end, TMatch &row);
void ParseOneToOneLine(const QString &name, const QString &matchName, TextPos &p, TextPos end,
                       TMatch &row);
