#pragma once
// Numbers as match files and the log write them: parsing without validation, elapsed time, reals,
// and the order of booleans in sorted lists.

#include <QString>
#include <QStringView>
#include <cstdint>

// No sign, no validation: every character but ',' and '.' counts as a digit (code - 48),
// in wrapping 32-bit arithmetic. Callers rely on digits.
int32_t ParseInteger(QStringView s);
double ParseReal(QStringView s);
QString FormatElapsed(int64_t ms);
// A real as log lines write it: the shortest general form with up to `digits` significant digits
// and the locale's decimal separator, without group separators.
QString FormatGeneral(double value, int digits = 15);

int CompareBooleans(bool a, bool b);
