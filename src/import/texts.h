#pragma once
// Small text routines every subsystem shares: counted nouns, field splitting, case folding.

#include <QString>
#include <QStringView>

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
