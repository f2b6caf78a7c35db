/*
 * Implements the shared text helpers: counted nouns, 1-based field and position lookups in
 * delimited text, quote and space cleanup, and case-insensitive comparison. Case folding takes an
 * ASCII fast path and otherwise uses ICU's full folding, falling back to Qt's simple folding when
 * ICU reports an error. CaseFoldedName folds its name once and folds each compared text into a
 * mutable buffer whose capacity it reuses. So the view Folded returns lasts only until the next
 * comparison on that object, and its const methods write state.
 */
#include "import/texts.h"

#include <unicode/stringoptions.h>
#include <unicode/ustring.h>

// A pluralForm of "s" or "es" is a suffix for word, and any other text replaces word: Plural(2,
// "line", "s") gives "2 lines", and Plural(3, "person", "people") gives "3 people".
QString Plural(int n, const QString &word, const QString &pluralForm)
{
    if (n == 1)
        return QStringLiteral("1 ") + word;
    QString result = QString::number(n) + QLatin1Char(' ');
    if (pluralForm == QLatin1String("s"))
        return result + word + QLatin1Char('s');
    if (pluralForm == QLatin1String("es"))
        return result + word + QLatin1String("es");
    return result + pluralForm;
}

QString RemoveCommas(const QString &s)
{
    QString r = s;
    r.remove(QLatin1Char(','));
    return r;
}

// A text quoted at both ends loses just those two quotes; a text quoted at one end only comes back
// unchanged.
QString StripQuotes(const QString &s)
{
    if (s.size() >= 2 && s.front() == QLatin1Char('"') && s.back() == QLatin1Char('"'))
        return s.mid(1, s.size() - 2);
    if (s.size() == 1 && s.front() == QLatin1Char('"'))
        return QString();  // first and last character are the same quote
    return s;
}

// Only the space character counts: each run of spaces becomes one, tabs stay, and leading or
// trailing spaces are kept.
QString CollapseSpaces(const QString &s)
{
    QString r;
    r.reserve(s.size());
    bool lastBlank = false;
    for (QChar c : s) {
        const bool blank = c == QLatin1Char(' ');
        if (blank && lastBlank)
            continue;
        r.append(c);
        lastBlank = blank;
    }
    return r;
}

// Field n counts from 1: in "a,b,c", n = 2 starts after the first comma at index 2 and ends at the
// next comma, giving "b"; fewer than n fields gives an empty string.
QString ExtractField(const QString &s, QChar delim, int n)
{
    if (n < 1)
        return QString();
    qsizetype start = 0;
    for (int piece = 1; piece < n; ++piece) {
        const qsizetype p = s.indexOf(delim, start);
        if (p < 0)
            return QString();
        start = p + 1;
    }
    qsizetype end = s.indexOf(delim, start);
    if (end < 0)
        end = s.size();
    return s.mid(start, end - start);
}

// The search resumes after each match, so occurrences never overlap: "aa" in "aaaa" is found at
// positions 1 and 3, and n = 2 returns 3.
int PosNth(const QString &sub, const QString &s, int n)
{
    if (n < 1 || s.isEmpty() || sub.isEmpty())
        return 0;
    qsizetype from = 0;
    qsizetype found = -1;
    for (int i = 0; i < n; ++i) {
        found = s.indexOf(sub, from);
        if (found < 0)
            return 0;
        from = found + sub.size();
    }
    return int(found + 1);
}

// The 1-based position of delimiter n - 1 is the 0-based index just behind it: in "a,b,c" with n =
// 2 that is 2, so the result is "b,c".
QString ExtractFieldsFrom(const QString &s, QChar delim, int n)
{
    const int p = PosNth(QString(delim), s, n - 1);
    if (p == 0)
        return QString();
    return s.mid(p);
}

int CountChar(QChar c, const QString &s)
{
    return int(s.count(c));
}

namespace {
QChar FoldAscii(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') ? QChar(char16_t(u + 32)) : c;
}
}  // namespace

bool SameIgnoringAsciiCase(const QString &a, const QString &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (FoldAscii(a[i]) != FoldAscii(b[i]))
            return false;
    }
    return true;
}

namespace {

bool IsAscii(QStringView s)
{
    for (const QChar c : s)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

// Folds into `out`, reusing its capacity.
void FoldInto(QStringView s, QString &out)
{
    if (IsAscii(s)) {
        out.resize(s.size());
        QChar *o = out.data();
        for (const QChar c : s)
            *o++ = FoldAscii(c);
        return;
    }
    // Full folding lengthens a text by at most three times (one character to three).
    out.resize(3 * s.size());
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = u_strFoldCase(reinterpret_cast<UChar *>(out.data()), int32_t(out.size()),
                                    reinterpret_cast<const UChar *>(s.utf16()), int32_t(s.size()),
                                    U_FOLD_CASE_DEFAULT, &status);
    if (U_FAILURE(status)) {
        out = s.toString().toCaseFolded();  // simple folding: never longer
        return;
    }
    out.resize(n);
}

}  // namespace

QString FoldCase(QStringView s)
{
    QString out;
    FoldInto(s, out);
    return out;
}

bool SameIgnoringCase(QStringView a, QStringView b)
{
    return CaseFoldedName(a).SameAs(b);
}

CaseFoldedName::CaseFoldedName(QStringView name) : folded_(FoldCase(name)) {}

QStringView CaseFoldedName::Folded(QStringView other) const
{
    FoldInto(other, buffer_);
    return buffer_;
}

bool CaseFoldedName::SameAs(QStringView other) const
{
    // Folding never shortens ASCII, nor makes a non-ASCII folded text ASCII again.
    if (IsAscii(other) && (other.size() != folded_.size() || !IsAscii(folded_)))
        return false;
    return Folded(other) == QStringView(folded_);
}

bool CaseFoldedName::EndsOf(QStringView other) const
{
    return Folded(other).endsWith(QStringView(folded_));
}

bool EndsWithOnlyOccurrence(const QString &text, const QString &tail)
{
    // Only the first occurrence counts: in "abab" the tail "ab" is first found at 0, not 2, so the
    // result is false.
    const qsizetype at = text.indexOf(tail);
    return at >= 0 && at == text.size() - tail.size();
}
