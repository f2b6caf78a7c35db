#pragma once
// Chromosome names ("1".."22", "X") and their order.

#include <QString>

// "1".."22" -> 1..22, "X" -> 23: the row of a per-chromosome table; 0 for any other text (the
// reader keeps no row with one).
inline int ChromosomeNumber(const QString &chromosome)
{
    const qsizetype n = chromosome.size();
    const char16_t c1 = n >= 1 ? chromosome[0].unicode() : 0;
    const char16_t c2 = n == 2 ? chromosome[1].unicode() : 0;
    if (n == 1)
        return c1 == u'X' ? 23 : (c1 >= u'1' && c1 <= u'9' ? c1 - u'0' : 0);
    if (n == 2 && c1 == u'1' && c2 >= u'0' && c2 <= u'9')
        return 10 + (c2 - u'0');
    if (n == 2 && c1 == u'2' && c2 >= u'0' && c2 <= u'2')
        return 20 + (c2 - u'0');
    return 0;
}
// 1..22 -> "1".."22", 23 -> "X".
QString ChromosomeNameOf(int number);

// The order of chromosomes in sorted lists: by length of name, then by text, "X" last.
int CompareChromosomes(const QString &a, const QString &b);
