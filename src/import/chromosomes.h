#pragma once
// Chromosome names ("1".."22", "X") and their order.

#include <QString>

// The order of chromosomes in sorted lists: by length of name, then by text, "X" last.
int CompareChromosomes(const QString &a, const QString &b);
