/*
 * Converts between chromosome names and numbers, X being 23; other names go unchecked through
 * ParseInteger.
 */
#include "import/records.h"

#include "import/numbers.h"


int ChromosomeNumber(const QString &chromosome)
{
    if (chromosome == QLatin1String("X"))
        return 23;
    return ParseInteger(chromosome);
}

QString ChromosomeNameOf(int number)
{
    if (number == 23)
        return QStringLiteral("X");
    return QString::number(number);
}
