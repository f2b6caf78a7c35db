#pragma once
// Group keys of result rows (chromosome, side of Person A, region of bins) and the cutting of a
// chromosome side into regions where triangulated rows pile up.

#include "core/records.h"

#include <QChar>
#include <QString>
#include <array>
#include <cstdint>
#include <utility>

struct RunShared;
struct Comparison;
class PathTable;

// Per chromosome 1..23 (index 0 unused), bins 0..250: bin 250 leaves room for the unsummed entry
// after chromosome 1's last bin.
using CoverageRow = std::array<int32_t, BinsPerChromosome + 1>;
using CoverageTable = std::array<CoverageRow, ChromosomeCount + 1>;

// First and last bin of the region that holds each bin 0..last of one chromosome side.
struct GroupRegions {
    std::array<int, BinsPerChromosome> Start{};
    std::array<int, BinsPerChromosome> End{};
};

// "X" gives "23"; a shorter text gets leading "0"s up to Width.
QString PadChromosome(const QString &S, int Width);

// The side letter a key of Chromosome carries: a male's X is always "M".
QChar GroupKeySide(const RunShared &run, const QString &Chromosome, QChar Side);

// Two-digit chromosome number and the side letter; a male's X is always "M"; a side other than
// F or M gets ".000." and the chromosome's last bin at once.
QString MakeGroupCode(const RunShared &run, const QString &Chromosome, QChar Side);

// The marks of one row on table chromosome ChrNo (1..23) whose running sum (SumGroupCoverage) gives
// the number of rows covering each bin wholly.
void MarkGroupCoverage(const TAnalysis &row, int ChrNo, CoverageRow &Counts);
void SumGroupCoverage(int ChrNo, CoverageRow &Counts);

// Per bin, the number of rows of Side (third character of TGroup) whose triangulated range covers
// the bin wholly. ChrNo 0 counts every chromosome, 1..23 one.
void CountGroupCoverage(const AnalysisList &Rows, QChar Side, int ChrNo, CoverageTable &Counts);

// Cuts bins 0..last into regions from their coverage (Coverage[last + 1] is the unsummed entry
// after the last bin).
void CutGroupRegions(const CoverageRow &Coverage, int last, GroupRegions &Regions);

// Lets each region of chromosome ChrNo's Side ('F' or 'M') with coverage vote for one grandparent
// in SidePaths, weighing each bin's settled code by its coverage.
void VoteGroupRegions(const CoverageRow &Coverage, const GroupRegions &Regions, QChar Side, int ChrNo,
                      PathTable &SidePaths);

// "." + first bin + "." + last bin, three digits each.
void AppendRegionSuffix(QString &key, int first, int last);

// First and last bin of the region that holds the row's range (valid A-C range, else B-C range) on
// table chromosome ChrNo.
std::pair<int, int> RowRegion(const TAnalysis &row, const GroupRegions &Regions, int ChrNo);

// Appends ".first.last" of the region that holds the row's range (valid A-C range, else B-C range)
// on table chromosome ChrNo to its TGroup.
void AppendGroupRegion(TAnalysis &row, const GroupRegions &Regions, int ChrNo);

// Cuts chromosome ChrNo's Side ('F' or 'M') into regions, lets each region vote for one
// grandparent in SidePaths (PathF or PathM), and appends ".first.last" of the row's region to the
// TGroup of every row keyed for this chromosome and side. Rows must carry bare three-character keys.
void AssignGroupRegions(AnalysisList &Rows, QChar Side, int ChrNo, PathTable &SidePaths);
