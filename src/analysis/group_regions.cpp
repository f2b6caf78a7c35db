/*
 * Builds the group keys of result rows and cuts one side of a chromosome into regions where
 * triangulated rows pile up. Each row's triangulated range is marked in a difference array
 * (MarkGroupCoverage), and a running sum turns the marks into per-bin counts (SumGroupCoverage).
 * CutGroupRegions splits the bins at the valleys of those counts. VoteGroupRegions then re-codes
 * the bins of each region toward one grandparent. Finally the region's first and last bin are
 * appended to each row's key as ".first.last".
 */
#include "analysis/group_regions.h"

#include "analysis/path_bins.h"
#include "core/run_parts.h"
#include "import/chromosomes.h"

#include <algorithm>

namespace {

constexpr int32_t MbBp = 1000000;

bool IsParentSide(QChar side)
{
    return side == u'F' || side == u'M';
}

QChar GroupSide(const TAnalysis &row)
{
    // The third character of TGroup is the row's side; a shorter key gives a null character, which
    // matches no side.
    return row.TGroup.size() >= 3 ? row.TGroup[2] : QChar();
}

QString ThreeDigits(int bin)
{
    return PadChromosome(QString::number(bin), 3);
}

}  // namespace

void AppendRegionSuffix(QString &key, int first, int last)
{
    // Values outside 0..999 take the padded text path; the usual ones are written digit by digit,
    // e.g. 12 and 145 give ".012.145".
    if (first < 0 || first > 999 || last < 0 || last > 999) {
        key += u'.' + ThreeDigits(first) + u'.' + ThreeDigits(last);
        return;
    }
    const char16_t suffix[8] = {u'.', char16_t(u'0' + first / 100), char16_t(u'0' + first / 10 % 10),
                                char16_t(u'0' + first % 10), u'.', char16_t(u'0' + last / 100),
                                char16_t(u'0' + last / 10 % 10), char16_t(u'0' + last % 10)};
    key.append(QStringView(suffix, 8));
}

QString PadChromosome(const QString &S, int Width)
{
    if (S == u"X")
        return QStringLiteral("23");
    if (S.size() >= Width)
        return S;
    return QString(Width - S.size(), u'0') + S;
}

QChar GroupKeySide(const RunShared &run, const QString &Chromosome, QChar Side)
{
    // Only a SexA of 0 on X moves side F to M; every other case keeps Side.
    return Chromosome == u"X" && run.SexA == 0 && Side == u'F' ? QChar(u'M') : Side;
}

QString MakeGroupCode(const RunShared &run, const QString &Chromosome, QChar Side)
{
    Side = GroupKeySide(run, Chromosome, Side);
    const int c = ChromosomeNumber(Chromosome);  // 23 for "X"
    QString key;
    if (c > 0) {
        // Every result row gets a key: build the usual ones without temporaries.
        const char16_t digits[2] = {char16_t(u'0' + c / 10), char16_t(u'0' + c % 10)};
        // Two digits, the side letter and the eight-character suffix make 11 characters at most.
        key.reserve(11);
        key.append(QStringView(digits, 2));
    } else {
        // A chromosome with no number keeps its own text, with one '0' in front unless it is
        // already two characters.
        key = Chromosome.size() == 2 ? Chromosome : u'0' + Chromosome;
    }
    key += Side;
    if (!IsParentSide(Side))
        AppendRegionSuffix(key, 0, c == 0 ? 0 : ChromosomeMbp[c]);
    return key;
}

void MarkGroupCoverage(const TAnalysis &row, int ChrNo, CoverageRow &Counts)
{
    // Bins covered wholly: first .. end - 1, nothing past the chromosome's last bin. A range
    // inside one bin covers none and is left out, rather than counting -1 in its bin.
    const int first = std::max(row.TriStart / MbBp + 1, 0);
    // Example: TriStart 2,500,000 and TriEnd 5,200,000 give first 3 and end 5, so only bins 3 and
    // 4 are counted. Capping end at the last bin + 1 puts the decrement into the unsummed entry
    // after the last bin.
    const int end = std::min(row.TriEnd / MbBp, ChromosomeMbp[ChrNo] + 1);
    if (end <= first)
        return;
    ++Counts[first];
    --Counts[end];
}

void SumGroupCoverage(int ChrNo, CoverageRow &Counts)
{
    // The sum stops at the last bin, so the entry after it keeps only the decrements.
    for (int b = 1; b <= ChromosomeMbp[ChrNo]; ++b)
        Counts[b] += Counts[b - 1];
}

void CountGroupCoverage(const AnalysisList &Rows, QChar Side, int ChrNo, CoverageTable &Counts)
{
    const int firstChr = ChrNo == 0 ? 1 : ChrNo;
    const int lastChr = ChrNo == 0 ? ChromosomeCount : ChrNo;
    if (firstChr < 1 || lastChr > ChromosomeCount)
        return;
    // The whole row, so that the entry after the last bin holds only this call's marks.
    for (int c = firstChr; c <= lastChr; ++c)
        Counts[c].fill(0);

    for (const TAnalysis &row : Rows) {
        // Rows with no triangulated start, or keyed for another side, add nothing.
        if (row.TriStart == 0 || GroupSide(row) != Side)
            continue;
        const int c = ChromosomeNumber(row.Chromosome);
        if (c == 0 || c < firstChr || c > lastChr)
            continue;
        MarkGroupCoverage(row, c, Counts[c]);
    }

    for (int c = firstChr; c <= lastChr; ++c)
        SumGroupCoverage(c, Counts[c]);
}

void CutGroupRegions(const CoverageRow &C, int last, GroupRegions &Regions)
{
    auto &S = Regions.Start;
    auto &E = Regions.End;
    S[0] = 0;
    bool falling = false;
    for (int m = 1; m <= last; ++m) {
        const int32_t P2 = m > 1 ? C[m - 2] : 0;
        const int32_t P = C[m - 1];
        const int32_t X = C[m];
        const int32_t N = C[m + 1];
        // A new region starts where coverage is zero but rises toward the next bin, or just after
        // a zero that follows a higher bin. Example: C = 0,2,3,1,2 with 0 after the last bin. Bin
        // 2 is a peak, which sets falling. Bin 4 rises above bin 3 but stays below bin 2, so it
        // starts a region, giving regions 0..3 and 4..4.
        if ((X == 0 && P < N) || (P == 0 && m > 1 && P2 > 0 && P2 >= X)) {
            S[m] = m;
            falling = false;
        } else if (falling) {
            // While falling, a valley (the next bin higher) or a rise still below the bin two back
            // begins a new region.
            if ((N > X && N >= P) || (X > P && m > 1 && X < P2)) {
                S[m] = m;
                falling = false;
            } else {
                S[m] = S[m - 1];
            }
        } else {
            if (X > N)
                falling = true;
            S[m] = S[m - 1];
        }
    }
    E[last] = last;
    // Each bin's region ends at the last bin before the Start value changes, found walking back
    // from the last bin.
    for (int m = last - 1; m >= 0; --m)
        E[m] = S[m] != S[m + 1] ? m : E[m + 1];
}

void VoteGroupRegions(const CoverageRow &C, const GroupRegions &Regions, QChar Side, int ChrNo,
                      PathTable &SidePaths)
{
    const int last = ChromosomeMbp[ChrNo];
    const auto &E = Regions.End;
    const QString winnerF = QString(Side) + u'F';
    const QString winnerM = QString(Side) + u'M';
    for (int r = 0; r <= last; r = E[r] + 1) {
        bool any = false;
        int64_t votes = 0;
        for (int b = r; b <= E[r]; ++b) {
            any = any || C[b] > 0;
            const QString &code = SidePaths.at(ChrNo, b);
            if (code.size() >= 2) {
                // The second letter of a bin's code weighs its coverage: F adds, M subtracts.
                if (code[1] == u'F')
                    votes += C[b];
                else if (code[1] == u'M')
                    votes -= C[b];
            }
        }
        // Regions with no coverage or a tied vote keep their codes.
        if (!any || votes == 0)
            continue;
        const QString &winner = votes > 0 ? winnerF : winnerM;
        for (int b = r; b <= E[r]; ++b) {
            QString &code = SidePaths.at(ChrNo, b);
            // Codes that already start with the winner keep their longer text.
            if (!code.startsWith(winner))
                code = winner;
        }
    }
}

std::pair<int, int> RowRegion(const TAnalysis &row, const GroupRegions &Regions, int ChrNo)
{
    const int last = ChromosomeMbp[ChrNo];
    // Bins before 0 read 0; a range reaching past the chromosome's end reads its last bin.
    const auto binOf = [last](const auto &table, int bin) { return bin < 0 ? 0 : table[std::min(bin, last)]; };
    const bool hasAC = row.ValidACStart > 0;
    // Only bins strictly inside the range count. Example: a start of 2.5 Mb and an end of 9.1 Mb
    // give bins 3 through 8.
    const int R = (hasAC ? row.ValidACStart : row.BCStart) / MbBp + 1;
    const int T = (hasAC ? row.ValidACEnd : row.BCEnd) / MbBp - 1;
    return {binOf(Regions.Start, R), binOf(Regions.End, T)};
}

void AppendGroupRegion(TAnalysis &row, const GroupRegions &Regions, int ChrNo)
{
    const auto [first, last] = RowRegion(row, Regions, ChrNo);
    AppendRegionSuffix(row.TGroup, first, last);
}

void AssignGroupRegions(AnalysisList &Rows, QChar Side, int ChrNo, PathTable &SidePaths)
{
    if (ChrNo < 1 || ChrNo > ChromosomeCount || !IsParentSide(Side))
        return;
    CoverageTable counts;
    CountGroupCoverage(Rows, Side, ChrNo, counts);
    GroupRegions regions;
    CutGroupRegions(counts[ChrNo], ChromosomeMbp[ChrNo], regions);
    VoteGroupRegions(counts[ChrNo], regions, Side, ChrNo, SidePaths);

    // Only rows whose key begins with the two-digit chromosome and this side, such as "07F", get
    // the suffix.
    const QString key = PadChromosome(QString::number(ChrNo), 2) + Side;
    for (TAnalysis &row : Rows) {
        if (row.TGroup.startsWith(key))
            AppendGroupRegion(row, regions, ChrNo);
    }
}
