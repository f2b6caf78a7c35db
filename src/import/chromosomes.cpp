/*
 * Orders chromosome names for sorted lists and turns per-chromosome table row numbers back into
 * names.
 */
#include "import/chromosomes.h"

int CompareChromosomes(const QString &a, const QString &b)
{
    if (a == b)
        return 0;
    if (a == QLatin1String("X"))
        return 1;
    if (b == QLatin1String("X"))
        return -1;
    // Shorter names come first, so "9" sorts before "10"; names of equal length compare as text.
    if (a.size() < b.size())
        return -1;
    if (a.size() > b.size())
        return 1;
    return QString::compare(a, b, Qt::CaseSensitive);
}

QString ChromosomeNameOf(int number)
{
    if (number == 23)
        return QStringLiteral("X");
    return QString::number(number);
}
