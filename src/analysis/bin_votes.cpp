/*
 * Turns the painted per-bin tables of one comparison into decisions: a bin's comma list of codes
 * is settled into one code by letter-wise majority, prefix sums of the triangulation tables tell
 * which side a range touched, and the settled codes over a range's bins are cut to their common
 * beginning. SettledPaths does the same as RegionPathOfBins from a precomputed table of
 * common-prefix lengths between the table's distinct texts. Ranges in base pairs become bins
 * through RangeInTable before any table is read.
 */
#include "analysis/bin_votes.h"

#include "analysis/path_bins.h"
#include "core/path_tables.h"
#include "core/run_parts.h"

#include <QHash>
#include <QVarLengthArray>
#include <algorithm>

namespace {

using CodeViews = QVarLengthArray<QStringView, 16>;

// An empty list adds nothing; "FM,,FF" or a trailing comma yields empty views, which the later
// length checks drop.
void SplitCodes(const QString &list, CodeViews &codes)
{
    if (list.isEmpty())
        return;
    // By hand rather than tokenize(): the codes are a few letters each, and this runs for every bin.
    const QChar *text = list.constData();
    const qsizetype n = list.size();
    qsizetype from = 0;
    for (qsizetype i = 0; i <= n; ++i) {
        if (i == n || text[i] == u',') {
            codes.append(QStringView(text + from, i - from));
            from = i + 1;
        }
    }
}

// Drops every code whose letter at position i is not letter. Called for i = 0, 1, ... with the
// letters settled so far, it keeps the codes that begin with them, one letter per call.
void KeepWithLetterAt(CodeViews &codes, qsizetype i, QChar letter)
{
    qsizetype kept = 0;
    for (QStringView code : codes) {
        if (code.size() > i && code[i] == letter)
            codes[kept++] = code;
    }
    codes.resize(kept);
}

int LengthWithoutR(const QString &code)
{
    return int(code.size()) - (code.endsWith(u'R') ? 1 : 0);
}

}  // namespace

QString SideText(QChar Side)
{
    // Most rows' paths end as one of these: shared texts rather than one allocation per row.
    static const QString father = QStringLiteral("F");
    static const QString mother = QStringLiteral("M");
    return Side == u'F' ? father : Side == u'M' ? mother
                                                : QString(Side);
}

bool RangeInTable(int ChrNo, int32_t StartBp, int32_t EndBp, int &FromMb, int &ToMb)
{
    SegmentToMbRange(StartBp, EndBp, FromMb, ToMb);
    return ClipToTable(ChrNo, FromMb, ToMb);
}

void VoteBinPath(QChar Side, QString &Path, const QString &NotCodes)
{
    if (Path.isEmpty() && NotCodes.isEmpty())
        return;
    // A lone code with nothing voting against it stands as it is when it has two or more letters;
    // a single letter (Side alone) says nothing and becomes empty.
    if (NotCodes.isEmpty() && !Path.contains(u',')) {
        if (Path.size() == 1)
            Path.clear();
        return;
    }

    const QString codesText = Path;  // shares Path's data; the views below stay valid
    CodeViews codes, notCodes;
    SplitCodes(codesText, codes);
    SplitCodes(NotCodes, notCodes);

    // settled starts as Side, so position 0 first drops every code of the other side. Worked: Side
    // 'F', Path "FM,FM,FF": at position 1 two Ms against one F give -1, settled "FM"; at position
    // 2 only "FM","FM" remain and neither is longer, so 0 ends it with Path "FM".
    QString settled(Side);
    for (qsizetype i = 1;; ++i) {  // i: 0-based letter position being voted
        int votes = 0;
        KeepWithLetterAt(codes, i - 1, settled[i - 1]);
        for (QStringView code : codes) {
            if (code.size() > i) {
                if (code[i] == u'F')
                    ++votes;
                else if (code[i] == u'M')
                    --votes;
            }
        }
        // A NotCode votes only at its own last letter, and only while its earlier letters match
        // the settled ones: "FF" gives one vote toward 'M' at position 1.
        KeepWithLetterAt(notCodes, i - 1, settled[i - 1]);
        for (QStringView code : notCodes) {
            if (code.size() == i + 1) {
                if (code[i] == u'F')
                    --votes;
                else if (code[i] == u'M')
                    ++votes;
            }
        }
        // A tie ends the vote; the loop always ends, since past the longest code and NotCode
        // nothing votes.
        if (votes == 0)
            break;
        settled.append(votes > 0 ? u'F' : u'M');
    }
    // Only Side settled, as with "FM,FF" where position 1 ties: the bin gets no path.
    if (settled.size() == 1)
        settled.clear();
    Path = settled;
}

QChar RegionSide(const Comparison &comp, int ChrNo, int32_t StartBp, int32_t EndBp)
{
    return TriangulatedBins(comp).RegionSide(ChrNo, StartBp, EndBp);
}

// Prefix sums: entry [c][b] is the table's total over bins 0..b-1 of chromosome c, so any bin
// range is read by one subtraction.
TriangulatedBins::TriangulatedBins(const Comparison &comp)
    : father_(std::make_unique<Counts>()), mother_(std::make_unique<Counts>())
{
    for (int c = 1; c <= ChromosomeCount; ++c) {
        (*father_)[c][0] = (*mother_)[c][0] = 0;
        for (int bin = 0; bin < BinsPerChromosome; ++bin) {
            (*father_)[c][bin + 1] = int16_t((*father_)[c][bin] + comp.TriangulatedF.at(c, bin));
            (*mother_)[c][bin + 1] = int16_t((*mother_)[c][bin] + comp.TriangulatedM.at(c, bin));
        }
    }
}

QChar TriangulatedBins::RegionSide(int ChrNo, int32_t StartBp, int32_t EndBp) const
{
    int fromMb, toMb;
    if (!RangeInTable(ChrNo, StartBp, EndBp, fromMb, toMb))
        return SideBlank;
    // Bins fromMb..toMb inclusive: bins 3 to 5 compare entry 6 with entry 3, true when any of the
    // three is flagged.
    const bool father = (*father_)[ChrNo][toMb + 1] > (*father_)[ChrNo][fromMb];
    const bool mother = (*mother_)[ChrNo][toMb + 1] > (*mother_)[ChrNo][fromMb];
    return father && mother ? u'U' : father ? u'F'
                                 : mother   ? u'M'
                                            : SideBlank;
}

QString RegionPath(const Comparison &comp, QChar Side, int ChrNo, int32_t StartBp, int32_t EndBp)
{
    const PathTable *paths = Side == u'F' ? &comp.PathF : Side == u'M' ? &comp.PathM
                                                                       : nullptr;
    if (!paths)
        return QString();
    int fromMb, toMb;
    if (!RangeInTable(ChrNo, StartBp, EndBp, fromMb, toMb))
        return SideText(Side);
    return RegionPathOfBins(*paths, Side, ChrNo, fromMb, toMb);
}

QString RegionPathOfBins(const PathTable &paths, QChar Side, int ChrNo, int FromMb, int ToMb)
{
    QString path = paths.at(ChrNo, FromMb);
    // The loop stops once the path is down to one letter, since no later bin can lengthen it.
    // Worked: bins "FMF", "FMM", "FF" give "FM" after the second bin and "F" after the third.
    for (int bin = FromMb + 1; bin <= ToMb && path.size() > 1; ++bin) {
        const QString &cur = paths.at(ChrNo, bin);
        if (cur == path)
            continue;
        if (cur.size() < 2) {
            path = SideText(Side);
            break;
        }
        qsizetype common = 0;
        const qsizetype shorter = std::min(path.size(), cur.size());
        while (common < shorter && path[common] == cur[common])
            ++common;
        if (common >= 2)
            path.truncate(common);
        else
            path = SideText(Side);
    }
    return path.isEmpty() ? SideText(Side) : path;
}

QString InferPath(const QString &BMrca, const QString &CMrca, int LenB, bool BIsParent,
                  bool CIsParent)
{
    if (BMrca.isEmpty() || CMrca.isEmpty())
        return QString();
    const int lenC = LengthWithoutR(CMrca);
    const bool bIsR = BMrca == u"R";
    const bool cIsR = CMrca == u"R";
    const bool sameFirst = BMrca[0] == CMrca[0];

    // With B the root "R" or a parent, C's code decides: its first two letters, only if C has two
    // letters besides a trailing R and, unless B is "R", starts on B's side.
    if (bIsR || BIsParent)
        return lenC >= 2 && (bIsR || sameFirst) ? CMrca.left(2) : QString();
    if (cIsR || CIsParent)
        return LenB >= 2 && (cIsR || sameFirst) ? BMrca.left(2) : QString();
    // B ends in R and C continues B's code by at least two letters: C cut two letters past B. E.g.
    // BMrca "FMR", LenB 2, CMrca "FMFMM" gives "FMFM".
    if (BMrca.endsWith(u'R') && lenC >= LenB + 2 && CMrca.left(LenB) == BMrca.left(LenB))
        return CMrca.left(LenB + 2);
    if (CMrca.endsWith(u'R') && LenB >= lenC + 2 && CMrca.left(lenC) == BMrca.left(lenC))
        return BMrca.left(lenC + 2);
    return QString();
}

SettledPaths::SettledPaths(const PathTable &paths, QChar Side)
    : paths_(paths), side_(Side), ids_(size_t(ChromosomeCount) * BinsPerChromosome)
{
    QHash<QString, quint16> idOf;
    // The limit is checked per chromosome, so texts_ may pass MaxTexts by up to one chromosome's
    // bins before numbering stops; quint16 ids still hold them.
    for (int c = 1; c <= ChromosomeCount && texts_.size() <= MaxTexts; ++c) {
        for (int bin = 0; bin < BinsPerChromosome; ++bin) {
            const QString &text = paths.at(c, bin);
            auto found = idOf.constFind(text);
            if (found == idOf.cend()) {
                found = idOf.insert(text, quint16(texts_.size()));
                texts_.push_back(text);
            }
            ids_[Cell(c, bin)] = *found;
        }
    }
    if (texts_.size() > MaxTexts)
        return;  // RegionPathOfBins for every range
    const size_t n = texts_.size();
    // n is at most MaxTexts here, so the table has at most 65536 entries; entry i * n + j counts
    // the leading letters texts i and j share.
    common_.resize(n * n);
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = 0; j < n; ++j) {
            const QString &a = texts_[i];
            const QString &b = texts_[j];
            const qsizetype shorter = std::min(a.size(), b.size());
            qsizetype k = 0;
            while (k < shorter && a[k] == b[k])
                ++k;
            common_[i * n + j] = int32_t(k);
        }
    }
    prefixes_.resize(n);
}

QString SettledPaths::Path(int ChrNo, int FromMb, int ToMb)
{
    if (common_.empty())
        return RegionPathOfBins(paths_, side_, ChrNo, FromMb, ToMb);
    // The path is the first `length` letters of texts_[pathId], as RegionPathOfBins narrows it.
    const size_t n = texts_.size();
    const size_t pathId = ids_[Cell(ChrNo, FromMb)];
    int32_t length = int32_t(texts_[pathId].size());
    // The path so far is always a prefix of texts_[pathId], so its common beginning with a bin's
    // text is the smaller of its length and the precomputed value; each bin costs one lookup and
    // the result follows RegionPathOfBins step by step.
    for (int bin = FromMb + 1; bin <= ToMb && length > 1; ++bin) {
        const size_t cur = ids_[Cell(ChrNo, bin)];
        const int32_t curLength = int32_t(texts_[cur].size());
        const int32_t common = std::min(length, common_[pathId * n + cur]);
        if (curLength == length && common == length)
            continue;  // the same text
        if (curLength < 2)
            return SideText(side_);
        if (common < 2)
            return SideText(side_);
        length = common;
    }
    if (length == 0)
        return SideText(side_);
    const QString &text = texts_[pathId];
    if (length == text.size())
        return text;
    // Prefixes are cut on first use and kept per id and length; length is below text.size() here,
    // so it fits the vector sized to the text.
    std::vector<QString> &prefixes = prefixes_[pathId];
    if (prefixes.empty())
        prefixes.resize(size_t(text.size()));
    QString &prefix = prefixes[size_t(length)];
    if (prefix.isNull())
        prefix = text.left(length);
    return prefix;
}
