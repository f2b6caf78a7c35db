#pragma once
// Decisions over the painted bin tables: the vote that settles one bin, the side a range was
// triangulated on, the path the settled bins of a range share, and the path an inferred segment
// speaks against.

#include "import/records.h"

#include <QChar>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>

struct RunShared;
struct Comparison;
class PathTable;
class FlagTable;

inline constexpr QChar SideBlank = u' ';

// Settles Path (a comma list of Side's codes) letter by letter by majority; NotCodes (a comma
// list, may be empty) vote against their last letter. Path ends as one code of at least two
// letters, or empty.
void VoteBinPath(QChar Side, QString &Path, const QString &NotCodes);

// 'F', 'M', 'U' (flags of both sides seen) or SideBlank (none) over the trimmed bins of the range.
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
// With repeated (MarkRepeatedBins of the same table), bins that repeat the bin before are skipped.
QString RegionPathOfBins(const PathTable &paths, const FlagTable *repeated, QChar Side, int ChrNo, int FromMb,
                         int ToMb);

// Flags every bin whose text equals that of the bin before it on the same chromosome.
void MarkRepeatedBins(const PathTable &paths, FlagTable &repeated);

// The path that segments of Person B's side speak against, from the MRCAs of B and C; empty when
// none can be inferred. LenB is BMrca's length without a trailing "R".
QString InferPath(const QString &BMrca, const QString &CMrca, int LenB, bool BIsParent,
                  bool CIsParent);
