#pragma once
// Decisions over the painted bin tables: the vote that settles one bin, the side a range was
// triangulated on, the path the settled bins of a range share, and the path an inferred segment
// speaks against.

#include "core/records.h"

#include <QChar>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

struct RunShared;
struct Comparison;
class PathTable;

inline constexpr QChar SideBlank = u' ';

// Settles Path (a comma list of Side's codes) letter by letter by majority; NotCodes (a comma
// list, may be empty) vote against their last letter. Path ends as one code of at least two
// letters, or empty.
void VoteBinPath(QChar Side, QString &Path, const QString &NotCodes);

// 'F', 'M', 'U' (flags of both sides seen) or SideBlank (none) over the trimmed bins of the range.
// Counts the whole table for this one range: many ranges take one TriangulatedBins.
QChar RegionSide(const Comparison &comp, int ChrNo, int32_t StartBp, int32_t EndBp);

// Side as a one-letter text.
QString SideText(QChar Side);

// RegionSide for many ranges of one comparison: counts of the flagged bins, taken once.
class TriangulatedBins {
public:
    explicit TriangulatedBins(const Comparison &comp);
    QChar RegionSide(int ChrNo, int32_t StartBp, int32_t EndBp) const;

private:
    // Per chromosome 1..23 (index 0 unused), the flagged bins before each bin 0..250.
    using Counts = std::array<std::array<int16_t, BinsPerChromosome + 1>, ChromosomeCount + 1>;
    std::unique_ptr<Counts> father_, mother_;
};

// The trimmed bins of the range within table chromosome ChrNo (SegmentToMbRange, ClipToTable);
// false when none is left.
bool RangeInTable(int ChrNo, int32_t StartBp, int32_t EndBp, int &FromMb, int &ToMb);

// The longest common beginning (at least two letters) of Side's settled codes over the trimmed
// bins of the range, else Side alone; empty for a Side other than 'F' or 'M'.
QString RegionPath(const Comparison &comp, QChar Side, int ChrNo, int32_t StartBp, int32_t EndBp);
// The same over bins FromMb..ToMb of Side's table (PathF or PathM), already clipped to the table.
QString RegionPathOfBins(const PathTable &paths, QChar Side, int ChrNo, int FromMb, int ToMb);

// RegionPathOfBins for many ranges of one settled table: the few distinct texts of its bins are
// numbered and their common beginnings worked out once, so that a range reads small numbers
// instead of every bin's text; ranges that end on the same text share it. The table must not
// change while this is used.
class SettledPaths {
public:
    SettledPaths(const PathTable &paths, QChar Side);
    QString Path(int ChrNo, int FromMb, int ToMb);

private:
    static constexpr size_t MaxTexts = 256;  // beyond this, every range reads the table itself
    static size_t Cell(int chromosome, int bin) { return size_t(chromosome - 1) * BinsPerChromosome + size_t(bin); }

    const PathTable &paths_;
    QChar side_;
    std::vector<QString> texts_;                  // by id
    std::vector<quint16> ids_;                    // each bin's text
    std::vector<int32_t> common_;                 // common beginning of texts i and j
    std::vector<std::vector<QString>> prefixes_;  // by id and length
};

// The path that segments of Person B's side speak against, from the MRCAs of B and C; empty when
// none can be inferred. LenB is BMrca's length without a trailing "R".
QString InferPath(const QString &BMrca, const QString &CMrca, int LenB, bool BIsParent,
                  bool CIsParent);
