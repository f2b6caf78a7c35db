/*
 * Keeps a text and a flag for every bin of every chromosome in one fixed array each, laid out
 * chromosome after chromosome, so that at() is a plain index and clearing loops over all cells or
 * over one chromosome's bins.
 */
#pragma once
// The per-bin tables of a comparison: 23 chromosomes (1..23) by 250 bins (0..249).

#include "core/records.h"

#include <QString>
#include <array>

class PathTable {
public:
    QString &at(int chromosome, int bin) { return cells_[index(chromosome, bin)]; }
    const QString &at(int chromosome, int bin) const { return cells_[index(chromosome, bin)]; }
    void clear()
    {
        for (QString &s : cells_)
            s.clear();
    }
    void clearChromosome(int chromosome)
    {
        for (int b = 0; b < BinsPerChromosome; ++b)
            at(chromosome, b).clear();
    }

private:
    // Chromosome 2, bin 3 is cell 253; chromosomes 1..23 with bins 0..249 fill cells 0..5749.
    static int index(int chromosome, int bin) { return (chromosome - 1) * BinsPerChromosome + bin; }
    std::array<QString, ChromosomeCount * BinsPerChromosome> cells_;
};

class FlagTable {
public:
    bool &at(int chromosome, int bin) { return cells_[(chromosome - 1) * BinsPerChromosome + bin]; }
    bool at(int chromosome, int bin) const { return cells_[(chromosome - 1) * BinsPerChromosome + bin]; }
    void clear() { cells_.fill(false); }

private:
    std::array<bool, ChromosomeCount * BinsPerChromosome> cells_{};
};
