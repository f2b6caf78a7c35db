#pragma once
// Small routines that every subsystem shares: counted nouns, field splitting, number parsing
// without validation, chromosome order, the run log line and elapsed time.

#include <QString>
#include <QStringView>
#include <cstdint>

class RunLog;

QString Plural(int n, const QString &word, const QString &pluralForm);
QString RemoveCommas(const QString &s);
QString StripQuotes(const QString &s);
QString CollapseSpaces(const QString &s);
QString ExtractField(const QString &s, QChar delim, int n);
QString ExtractFieldsFrom(const QString &s, QChar delim, int n);
int PosNth(const QString &sub, const QString &s, int n);
int CountChar(QChar c, const QString &s);
// Equal when only the letters A-Z and a-z are folded.
bool SameIgnoringAsciiCase(const QString &a, const QString &b);

// A name to compare other names with ignoring letter case, by full Unicode case folding:
// "FRANÇOIS ROUSSEAU" is "François Rousseau", "STRASSE" is "Straße". Folds the name once.
class CaseFoldedName {
public:
    explicit CaseFoldedName(QStringView name);
    bool SameAs(QStringView other) const;
    // `other` ends with the name (their folded texts do).
    bool EndsOf(QStringView other) const;

private:
    QStringView Folded(QStringView other) const;
    QString folded_;
    mutable QString buffer_;
};
bool SameIgnoringCase(QStringView a, QStringView b);
// The text in full case folding (lower case for ASCII letters).
QString FoldCase(QStringView s);
// The first occurrence of tail in text ends text.
bool EndsWithOnlyOccurrence(const QString &text, const QString &tail);

// No sign, no validation: every character but ',' and '.' counts as a digit (code - 48),
// in wrapping 32-bit arithmetic. Callers rely on digits.
int32_t ParseInteger(QStringView s);
double ParseReal(QStringView s);
QString FormatElapsed(int64_t ms);
// A real as log lines write it: the shortest general form with up to `digits` significant digits
// and the locale's decimal separator, without group separators.
QString FormatGeneral(double value, int digits = 15);

int CompareChromosomes(const QString &a, const QString &b);
int CompareBooleans(bool a, bool b);

// Whether a path names the file `path` names, however each is spelt: equal texts, or equal
// canonical paths ("/.", "..", links resolved) when both exist.
class SamePathAs {
public:
    explicit SamePathAs(const QString &path);
    bool operator()(const QString &other) const;

private:
    QString path_, canonical_;
};

// One line to the window's log and to the run log file (only during a run).
void Log(RunLog &log, const QString &s);
// One line to the run log file only; nothing outside a run.
void LogFileOnly(RunLog &log, const QString &s);
