#pragma once
// Painting ancestral-path codes into the 1-Mb bin tables of the run state (PathF/PathM, the "not"
// tables and the triangulation flags), and the one-line summary of grandparent-level bins.

#include "core/records.h"

#include <QChar>
#include <QHash>
#include <QList>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <vector>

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

// The codes a pass paints into PathF and PathM, kept in painting order and written into the bins'
// comma lists one bin after another by Flush: a pass paints each of thousands of bins again and
// again, and appending to all of them in painting order is mostly waiting for memory. The
// triangulation flags are set at once; nothing may read the two tables before Flush.
class PaintQueue {
public:
    void Flush(Comparison &comp);
    // Room for about n codes: the queue then grows without copying what it holds.
    void Reserve(std::size_t n) { entries_.reserve(n); }

private:
    friend struct PaintSteps;           // PaintSegment's steps that fill the queue
    static constexpr quint32 Wipe = 0;  // code id of "empty the bin"
    static quint32 Cell(bool father, int chromosome, int bin)
    {
        return quint32((father ? 0 : ChromosomeCount) + chromosome - 1) * BinsPerChromosome + quint32(bin);
    }
    void Add(quint32 cell, quint32 code) { entries_.push_back(cell << 16 | code); }
    // The id of a code, one per distinct text; Flush first when the ids run out.
    quint32 CodeId(QStringView code, Comparison &comp);

    std::vector<quint32> entries_;     // cell << 16 | code id
    QList<QString> codes_{QString()};  // by id; id 0 is Wipe
    QHash<QString, quint32> ids_;      // by text, once there are many
    quint32 lastId_ = 0;
};

// Paints Code over StartBp..EndBp of Chromosome. Kind 'T' marks the triangulation flags (the
// first triangulated code in a bin wipes earlier untriangulated codes) and paints untrimmed;
// any other Kind paints the trimmed range and only into bins not yet flagged. ABIndex is the
// MatchesAB index whose parent range narrows the segment, or -1.
// With a queue, the codes reach the bins when the queue is flushed.
void PaintSegment(const RunShared &run, Comparison &comp, QChar Kind, const QString &Chromosome, int32_t StartBp,
                  int32_t EndBp, const QString &Code, int ABIndex, PaintQueue *queue = nullptr);

// Paints the code an inferred segment speaks against into NotPathF/NotPathM, untrimmed.
void PaintInferred(const RunShared &run, Comparison &comp, const QString &Chromosome, int32_t StartBp, int32_t EndBp,
                   const QString &Code);

// "Grandparents Mbp assigned:  P (p%) paternal;  Q (q%) maternal" over the voted tables.
QString GrandparentsSummary(const RunShared &run, const Comparison &comp);
