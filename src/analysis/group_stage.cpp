#include "analysis/group_stage.h"

#include "analysis/bin_votes.h"
#include "analysis/group_regions.h"
#include "analysis/path_bins.h"
#include "core/run_parts.h"
#include "import/chromosomes.h"

#include <array>
#include <vector>

namespace {

bool IsParentSide(QChar side)
{
    return side == u'F' || side == u'M';
}

// The first letter of a code when it names a parent's side, else a null character.
QChar ParentLetter(const QString &code)
{
    return !code.isEmpty() && IsParentSide(code[0]) ? code[0] : QChar();
}

}  // namespace

QChar RowSide(const Comparison &comp, const TAnalysis &Row)
{
    const int n = ChromosomeNumber(Row.Chromosome);
    if (Row.TriStart > 0) {
        const QChar s = RegionSide(comp, n, Row.TriStart, Row.TriEnd);
        if (IsParentSide(s))
            return s;
        if (const QChar c = ParentLetter(Row.MRCA); !c.isNull())
            return c;
        if (const QChar b = ParentLetter(comp.BMrca); !b.isNull())
            return b;
        return u'U';
    }
    if (Row.Status == Status::SmallAC || Row.Status == Status::SmallInferred)
        return u'X';
    if (Row.Status == Status::Inferred)
        return Row.AncestPath.size() > 4 ? Row.AncestPath[4] : QChar(u'U');

    const QChar s = RegionSide(comp, n, Row.ValidACStart, Row.ValidACEnd);
    const QChar c = ParentLetter(Row.MRCA);
    if (s == u'F')
        return c == u'F' ? u'U' : u'M';  // opposite to the triangulations found there
    if (s == u'M')
        return c == u'M' ? u'U' : u'F';
    if (s == u'U')
        return u'U';
    if (!c.isNull())
        return c;
    if (Row.Status != Status::SingleAC) {
        const QChar b = ParentLetter(comp.BMrca);
        if (b == u'F')
            return u'M';
        if (b == u'M')
            return u'F';
    }
    return u'U';
}

void AssignGroupsAndPaths(const RunShared &run, Comparison &comp)
{
    AnalysisList &rows = comp.Analyses;
    for (TAnalysis &row : rows)
        row.TGroup = MakeGroupCode(run, row.Chromosome, RowSide(comp, row));

    for (int c = 1; c <= ChromosomeCount; ++c) {
        for (int b = 0; b <= ChromosomeMbp[c]; ++b) {
            VoteBinPath(u'F', comp.PathF.at(c, b), comp.NotPathF.at(c, b));
            VoteBinPath(u'M', comp.PathM.at(c, b), comp.NotPathM.at(c, b));
        }
    }

    // Each chromosome's regions touch only that chromosome's rows: hand them over one list per
    // chromosome, so that the 46 calls do not each walk every row, and put them back in place.
    std::array<AnalysisList, ChromosomeCount + 1> byChromosome;
    std::vector<int> chromosomeOf(size_t(rows.size()));
    std::array<qsizetype, ChromosomeCount + 1> next{};
    for (qsizetype i = 0; i < rows.size(); ++i)
        ++next[chromosomeOf[size_t(i)] = ChromosomeNumber(rows[i].Chromosome)];
    for (int c = 1; c <= ChromosomeCount; ++c) {
        byChromosome[c].reserve(next[c]);
        next[c] = 0;
    }
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (const int c = chromosomeOf[size_t(i)])
            byChromosome[c].append(std::move(rows[i]));
    }
    for (int c = 1; c <= ChromosomeCount; ++c) {
        AssignGroupRegions(byChromosome[c], u'F', c, comp.PathF);
        AssignGroupRegions(byChromosome[c], u'M', c, comp.PathM);
    }
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (const int c = chromosomeOf[size_t(i)])
            rows[i] = std::move(byChromosome[c][next[c]++]);
    }

    for (TAnalysis &row : rows) {
        if (row.TGroup.size() < 3 || !IsParentSide(row.TGroup[2]) || row.Status == Status::Inferred)
            continue;
        row.AncestPath =
            RegionPath(comp, row.TGroup[2], ChromosomeNumber(row.Chromosome), row.ValidACStart, row.ValidACEnd);
    }

    comp.UI().ProcessMessages();
}
