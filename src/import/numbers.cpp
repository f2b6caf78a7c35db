/*
 * Parses the digit strings of match files without any checks, and formats elapsed times and reals
 * for the log through the default locale.
 */
#include "import/numbers.h"

#include <QLocale>

int32_t ParseInteger(QStringView s)
{
    uint32_t value = 0;  // unsigned so that overflow wraps as two's complement does
    for (QChar c : s) {
        if (c == QLatin1Char(','))
            continue;
        if (c == QLatin1Char('.'))
            break;
        // Example: "1,234.9" gives 1234, because the comma is skipped and everything from the dot
        // on is dropped.
        value = value * 10u + uint32_t(int32_t(c.unicode()) - 48);
    }
    return int32_t(value);
}

double ParseReal(QStringView s)
{
    double value = 0.0;
    double divisor = 1.0;
    for (QChar c : s) {
        if (c == QLatin1Char(','))
            continue;
        // Example: for "12.5" the value becomes 12, the dot sets the divisor to 10, and then the 5
        // adds 0.5.
        if (c == QLatin1Char('.')) {
            divisor = divisor * 10.0;
            continue;
        }
        const double digit = double(int(c.unicode()) - 48);
        if (divisor == 1.0) {
            value = value * 10.0 + digit;
        } else {
            value = value + digit / divisor;
            divisor = divisor * 10.0;
        }
    }
    return value;
}

QString FormatElapsed(int64_t ms)
{
    // In a locale with "." as decimal separator, 1234 ms gives "1.23 sec".
    return QLocale().toString(double(ms) / 1000.0, 'f', 2) + QStringLiteral(" sec");
}

QString FormatGeneral(double value, int digits)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'g', digits);
}

int CompareBooleans(bool a, bool b)
{
    if (a == b)
        return 0;
    // True sorts before false.
    return a ? -1 : 1;
}
