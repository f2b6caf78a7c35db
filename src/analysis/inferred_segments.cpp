/*
 * Turns the stretches of Person C's B-C segments that no A-C segment of Person C covers into rows
 * whose path is "not" the given code. MatchesA and MatchesB are stepped together through
 * AdvanceACBC. Each row is appended to Analyses and, when Inferred, painted into the not-path
 * tables.
 */
#include "analysis/inferred_segments.h"

#include "analysis/overlap_walks.h"
#include "analysis/path_bins.h"
#include "core/run_parts.h"

namespace {

// Carries the row template shared by every stretch of one Person C; Emit overwrites only the
// position, cM and status fields.
struct InferredWalk {
    const RunShared &run;
    Comparison &comp;
    const QString &notPath;
    TAnalysis row;

    // Status follows the whole B-C segment's cM, not the stretch's share of it.
    void Emit(const TMatch &bc, int32_t start, int32_t end, double cM)
    {
        row.Chromosome = bc.Chromosome;
        row.BCStart = start;
        row.BCEnd = end;
        row.BcM = cM;
        row.Status = InferredStatus(run, row.Chromosome, bc.Centimorgans);
        if (row.Status == Status::Inferred)
            PaintInferred(run, comp, row.Chromosome, start, end, notPath);
        comp.Analyses.append(row);
    }
};

}  // namespace

QString InferredStatus(const RunShared &run, const QString &Chromosome, double cM)
{
    Q_UNUSED(Chromosome);
    return cM >= run.MinSingleCM ? Status::Inferred : Status::SmallInferred;
}

void InferPersonCSegments(const RunShared &run, Comparison &comp, const QString &Name, const TPerson &Record, int AIndex,
                          int &BBase, const QString &NotPath)
{
    const MatchList &A = run.MatchesA;
    const MatchList &B = comp.MatchesB;
    const int nB = int(B.size());
    // Stops at nB - 1 so BBase stays a valid index; the name check below catches a stop short of
    // Name.
    while (BBase < nB - 1 && QString::compare(B[BBase].MatchName, Name, Qt::CaseSensitive) < 0)
        ++BBase;
    if (BBase >= nB || B[BBase].MatchName != Name)
        return;

    InferredWalk walk{run, comp, NotPath, TAnalysis()};
    walk.row.PersonB_Name = comp.PersonBName;
    walk.row.B_MRCA = comp.BMrca;
    walk.row.MatchName = Name;
    walk.row.MatchNamePrefix = Record.Prefix;
    walk.row.MRCA = Record.MRCA;
    walk.row.AncestPath = QStringLiteral("not ") + NotPath;

    // 64-bit sums: positions near the top of the 32-bit range must not wrap.
    const int64_t stretch = InferredStretchBp;
    int a = AIndex;
    for (int b = BBase; b < nB && B[b].MatchName == Name;) {
        const TMatch &bc = B[b];
        bool overlap = false;
        // False means the A-C segment at a lies past this B-C segment, or A is used up, so nothing
        // of it is matched and the whole B-C segment is emitted.
        if (!AdvanceACBC(run, comp, a, b, overlap)) {
            walk.Emit(bc, bc.StartLocation, bc.EndLocation, bc.Centimorgans);
            ++b;
            continue;
        }
        if (!overlap) {
            ++a;
            continue;
        }
        const TMatch &ac = A[a];
        // Leading gap; it carries cM only when the A-C segment reaches the B-C end. For example,
        // B-C 10-30 Mb and A-C 15-22 Mb emit 10-15 Mb with 0 cM.
        if (int64_t(ac.StartLocation) - stretch >= bc.StartLocation)
            walk.Emit(bc, bc.StartLocation, ac.StartLocation,
                      ac.EndLocation == bc.EndLocation ? bc.Centimorgans - ac.Centimorgans : 0.0);
        if (int64_t(ac.EndLocation) + stretch <= bc.EndLocation) {
            for (;;) {
                ++a;
                if (!AdvanceACBC(run, comp, a, b, overlap) || !overlap)
                    break;
                if (int64_t(A[a].StartLocation) - stretch >= A[a - 1].EndLocation)
                    walk.Emit(bc, A[a - 1].EndLocation, A[a].StartLocation, 0.0);
            }
            // The loop leaves a on the first A-C segment that no longer overlaps, so a - 1 is the
            // last one on this B-C segment; the tail must be strictly longer than the stretch.
            const TMatch &lastOnB = A[a - 1];
            if (int64_t(lastOnB.EndLocation) + stretch < bc.EndLocation)
                walk.Emit(bc, lastOnB.EndLocation, bc.EndLocation,
                          lastOnB.StartLocation == bc.StartLocation ? bc.Centimorgans - lastOnB.Centimorgans
                                                                    : 0.0);
        }
        ++b;
    }
}
