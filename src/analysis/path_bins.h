#pragma once
// Painting ancestral-path codes into the 1-Mb bin tables of the run state (PathF/PathM, the "not"
// tables and the triangulation flags), and the one-line summary of grandparent-level bins.

#include <QChar>
#include <QString>
#include <cstdint>

struct RunShared;
struct Comparison;

inline constexpr QChar PaintTriangulated = u'T';  // Kind of a triangulated range
inline constexpr QChar PaintOther = u' ';         // Kind of every other evidence

// The bins lying wholly inside the segment once 1.5 Mb is trimmed from each end; when nothing is
// left, the bin of the midpoint. Not clipped to the tables (see ClipToTable).
void SegmentToMbRange(int32_t StartBp, int32_t EndBp, int &FromMb, int &ToMb);

// Narrows FromMb..ToMb to the bins of table chromosome ChrNo (1..23), 0..ChromosomeMbp[ChrNo]:
// nothing past a chromosome's end is painted or read. False when nothing of the range is left.
bool ClipToTable(int ChrNo, int &FromMb, int &ToMb);

// Paints Code over StartBp..EndBp of Chromosome. Kind 'T' marks the triangulation flags (the
// first triangulated code in a bin wipes earlier untriangulated codes) and paints untrimmed;
// any other Kind paints the trimmed range and only into bins not yet flagged. ABIndex is the
// MatchesAB index whose parent range narrows the segment, or -1.
void PaintSegment(const RunShared &run, Comparison &comp, QChar Kind, const QString &Chromosome, int32_t StartBp,
                  int32_t EndBp, const QString &Code, int ABIndex);

// Paints the code an inferred segment speaks against into NotPathF/NotPathM, untrimmed.
void PaintInferred(const RunShared &run, Comparison &comp, const QString &Chromosome, int32_t StartBp, int32_t EndBp,
                   const QString &Code);

// "Grandparents Mbp assigned:  P (p%) paternal;  Q (q%) maternal" over the voted tables.
QString GrandparentsSummary(const RunShared &run, const Comparison &comp);
