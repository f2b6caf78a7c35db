/*
 * Checks that ParseInteger and ParseReal read numeric text without validating it, dropping
 * thousands commas as in 1,234,567, and that FormatElapsed turns milliseconds into seconds with
 * two decimals.
 */
#include "import/numbers.h"

#include <QLocale>
#include <gtest/gtest.h>

TEST(Numbers, ParseWithoutValidation)
{
    struct IntCase {
        QString s;
        int32_t want;
    };
    for (const IntCase &c : {IntCase{"1,234,567", 1234567}, IntCase{"12.9", 12}, IntCase{"", 0},
                             IntCase{"-5", -25}, IntCase{"4294967296", 0}, IntCase{"2147483648", INT32_MIN}})
        EXPECT_EQ(ParseInteger(c.s), c.want) << c.s.toStdString();

    struct RealCase {
        QString s;
        double want;
    };
    for (const RealCase &c : {RealCase{"12.34", 12.34}, RealCase{"1,234.5", 1234.5}, RealCase{".5", 0.5},
                              RealCase{"7", 7}, RealCase{"1.2.3", 1.203}})
        EXPECT_DOUBLE_EQ(ParseReal(c.s), c.want) << c.s.toStdString();
}

TEST(Numbers, FormatElapsedFollowsLocale)
{
    // 1234 ms is 1.234 seconds, shown with two decimals as 1.23.
    EXPECT_EQ(FormatElapsed(1234), "1.23 sec");
    EXPECT_EQ(FormatElapsed(0), "0.00 sec");
    // FormatElapsed takes its decimal separator from the default locale, so under German the same
    // 1234 ms becomes 1,23.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(FormatElapsed(1234), "1,23 sec");
}
