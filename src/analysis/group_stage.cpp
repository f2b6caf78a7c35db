#include "analysis/group_stage.h"

#include "analysis/bin_votes.h"
#include "analysis/group_regions.h"
#include "analysis/path_bins.h"
#include "core/path_tables.h"
#include "core/run_parts.h"
#include "import/chromosomes.h"

#include <QHash>
#include <array>
#include <memory>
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

// The key of a row whose side is not a parent's is the same for every such row of a chromosome and
// side: made once, shared by them all.
class PlainKeys {
public:
    explicit PlainKeys(const RunShared &run) : run_(run) {}

    QString Of(int chrNo, const QString &chromosome, QChar side)
    {
        const int s = side == u'U' ? 0 : side == u'X' ? 1
                                                      : -1;
        if (s < 0)
            return MakeGroupCode(run_, chromosome, side);
        QString &key = keys_[size_t(chrNo)][size_t(s)];
        if (key.isNull())
            key = MakeGroupCode(run_, chromosome, side);
        return key;
    }

private:
    const RunShared &run_;
    std::array<std::array<QString, 2>, ChromosomeCount + 1> keys_;
};

// The keys of paternal and maternal rows: a chromosome side has a few regions, so rows in the same
// region share one key text.
class RegionKeys {
public:
    explicit RegionKeys(const RunShared &run) : run_(run) {}

    QString Of(const TAnalysis &row, QChar side, int chrNo, const GroupRegions &regions)
    {
        const auto [first, last] = RowRegion(row, regions, chrNo);
        const quint32 key = quint32(side == u'F') << 24 | quint32(chrNo) << 16 | quint32(first) << 8 | quint32(last);
        auto found = keys_.constFind(key);
        if (found == keys_.cend()) {
            QString code = MakeGroupCode(run_, row.Chromosome, side);
            AppendRegionSuffix(code, first, last);
            found = keys_.insert(key, code);
        }
        return *found;
    }

private:
    const RunShared &run_;
    QHash<quint32, QString> keys_;
};

// RowSide with the counts of the flagged bins taken once for every row.
QChar RowSideWith(const Comparison &comp, const TAnalysis &Row, const TriangulatedBins &flagged)
{
    const int n = ChromosomeNumber(Row.Chromosome);
    if (Row.TriStart > 0) {
        const QChar s = flagged.RegionSide(n, Row.TriStart, Row.TriEnd);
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

    const QChar s = flagged.RegionSide(n, Row.ValidACStart, Row.ValidACEnd);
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

}  // namespace

QChar RowSide(const Comparison &comp, const TAnalysis &Row)
{
    return RowSideWith(comp, Row, TriangulatedBins(comp));
}

void AssignGroupsAndPaths(const RunShared &run, Comparison &comp)
{
    AnalysisList &rows = comp.Analyses;

    // Every row's side, and how many triangulated rows of each side cover each bin, in one pass. A
    // paternal or maternal row gets its key once its region is known; every other row gets it now.
    constexpr char16_t KeyMade = 0;                               // the row's key is final, and it names no parent's side
    constexpr char16_t KeyDecides = 1;                            // the row's key is final; its third letter decides its path
    std::vector<char16_t> pending(size_t(rows.size()), KeyMade);  // else the side of the key to come
    auto coverF = std::make_unique<CoverageTable>();
    auto coverM = std::make_unique<CoverageTable>();
    PlainKeys plainKeys(run);
    const TriangulatedBins flagged(comp);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        TAnalysis &row = rows[i];
        const QChar side = RowSideWith(comp, row, flagged);
        const int c = ChromosomeNumber(row.Chromosome);
        const QChar keySide = GroupKeySide(run, row.Chromosome, side);
        if (c == 0) {
            row.TGroup = MakeGroupCode(run, row.Chromosome, side);
            pending[size_t(i)] = KeyDecides;
        } else if (!IsParentSide(keySide)) {
            row.TGroup = plainKeys.Of(c, row.Chromosome, side);
        } else {
            pending[size_t(i)] = keySide.unicode();
            if (row.TriStart != 0)
                MarkGroupCoverage(row, c, (keySide == u'F' ? *coverF : *coverM)[c]);
        }
    }

    for (int c = 1; c <= ChromosomeCount; ++c) {
        for (int b = 0; b <= ChromosomeMbp[c]; ++b) {
            VoteBinPath(u'F', comp.PathF.at(c, b), comp.NotPathF.at(c, b));
            VoteBinPath(u'M', comp.PathM.at(c, b), comp.NotPathM.at(c, b));
        }
    }

    // The regions of each chromosome side, voted on the bins alone.
    std::vector<GroupRegions> regionsF(ChromosomeCount + 1), regionsM(ChromosomeCount + 1);
    for (int c = 1; c <= ChromosomeCount; ++c) {
        SumGroupCoverage(c, (*coverF)[c]);
        SumGroupCoverage(c, (*coverM)[c]);
        CutGroupRegions((*coverF)[c], ChromosomeMbp[c], regionsF[c]);
        CutGroupRegions((*coverM)[c], ChromosomeMbp[c], regionsM[c]);
        VoteGroupRegions((*coverF)[c], regionsF[c], u'F', c, comp.PathF);
        VoteGroupRegions((*coverM)[c], regionsM[c], u'M', c, comp.PathM);
    }

    // Each paternal or maternal row's key with its region, and its path from the bins the regions
    // re-coded.
    SettledPaths pathsF(comp.PathF, u'F');
    SettledPaths pathsM(comp.PathM, u'M');
    RegionKeys regionKeys(run);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const char16_t p = pending[size_t(i)];
        if (p == KeyMade)
            continue;
        TAnalysis &row = rows[i];
        const int c = ChromosomeNumber(row.Chromosome);
        QChar side(p);
        if (p == KeyDecides) {
            if (row.TGroup.size() < 3 || !IsParentSide(row.TGroup[2]))
                continue;
            side = row.TGroup[2];
        } else {
            row.TGroup = regionKeys.Of(row, side, c, side == u'F' ? regionsF[c] : regionsM[c]);
        }
        if (row.Status == Status::Inferred)
            continue;
        int fromMb, toMb;
        row.AncestPath = RangeInTable(c, row.ValidACStart, row.ValidACEnd, fromMb, toMb)
                             ? (side == u'F' ? pathsF : pathsM).Path(c, fromMb, toMb)
                             : SideText(side);
    }

    comp.UI().ProcessMessages();
}
