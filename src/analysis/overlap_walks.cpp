#include "analysis/overlap_walks.h"

#include "core/run_parts.h"
#include "import/chromosomes.h"

namespace {

// Same chromosome: the second segment ends far enough past the first one's start that the walk
// may stop; overlap when it also starts far enough before the first one's end. 64-bit so that
// positions from unfiltered one-to-one rows cannot overflow.
bool StopAndOverlap(const TMatch &first, int64_t secondStart, int64_t secondEnd, bool &Overlap)
{
    if (int64_t(first.StartLocation) >= secondEnd - OverlapMarginBp)
        return false;
    Overlap = secondStart < int64_t(first.EndLocation) - OverlapMarginBp;
    return true;
}

bool AdvanceAgainstAB(const MatchList &firstList, int first, const MatchABList &ab, int KAB,
                      bool &Overlap)
{
    Overlap = false;
    if (KAB < 0 || KAB >= ab.size())
        return true;
    if (first < 0 || first >= firstList.size())
        return false;
    const TMatchAB &s = ab[KAB];
    if (s.ChildStartLocation == 0)
        return false;
    const TMatch &a = firstList[first];
    if (a.Chromosome != s.Chromosome)
        return CompareChromosomes(a.Chromosome, s.Chromosome) < 0;
    return StopAndOverlap(a, s.ChildStartLocation, s.ChildEndLocation, Overlap);
}

}  // namespace

bool AdvanceACBC(const RunShared &run, const Comparison &comp, int IA, int JB, bool &Overlap)
{
    Overlap = false;
    if (JB < 0 || JB >= comp.MatchesB.size())
        return true;
    if (IA < 0 || IA >= run.MatchesA.size())
        return false;
    const TMatch &a = run.MatchesA[IA];
    const TMatch &b = comp.MatchesB[JB];
    const int byName = QString::compare(a.MatchName, b.MatchName, Qt::CaseSensitive);
    if (byName != 0)
        return byName < 0;
    if (a.Chromosome != b.Chromosome)
        return CompareChromosomes(a.Chromosome, b.Chromosome) < 0;
    return StopAndOverlap(a, b.StartLocation, b.EndLocation, Overlap);
}

bool AdvanceACAB(const RunShared &run, const Comparison &comp, int IA, int KAB, bool &Overlap)
{
    return AdvanceAgainstAB(run.MatchesA, IA, comp.MatchesAB, KAB, Overlap);
}

bool AdvanceBCAB(const Comparison &comp, int JB, int KAB, bool &Overlap)
{
    return AdvanceAgainstAB(comp.MatchesB, JB, comp.MatchesAB, KAB, Overlap);
}
