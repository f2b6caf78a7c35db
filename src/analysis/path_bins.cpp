#include "analysis/path_bins.h"

#include "core/run_parts.h"
#include "import/chromosomes.h"

#include <QLocale>
#include <QVarLengthArray>
#include <algorithm>

namespace {

constexpr int64_t MbBp = 1000000;
constexpr int64_t TrimBp = 1500000;

// A code as it joins a bin's comma list, built once for all the bins of a range: one append per
// bin, with the comma before it when the bin holds codes already.
class ListedCode {
public:
    explicit ListedCode(QStringView code)
    {
        text_.append(u',');
        text_.append(code.utf16(), code.size());
    }
    void AppendTo(QString &entry) const
    {
        const QStringView withComma(text_.constData(), text_.size());
        entry.append(entry.isEmpty() ? withComma.sliced(1) : withComma);
    }

private:
    QVarLengthArray<char16_t, 16> text_;
};

QStringView WithoutTrailingR(QStringView code)
{
    return code.endsWith(u'R') ? code.chopped(1) : code;
}

bool IsOneLetterSide(QStringView code)
{
    return code == u"F" || code == u"M";
}

// Untrimmed bins of a range, 64-bit so that no position can overflow.
void PlainMbRange(int32_t StartBp, int32_t EndBp, int &FromMb, int &ToMb)
{
    FromMb = int(int64_t(StartBp) / MbBp);
    ToMb = int(int64_t(EndBp) / MbBp);
}

}  // namespace

void SegmentToMbRange(int32_t StartBp, int32_t EndBp, int &FromMb, int &ToMb)
{
    FromMb = int((int64_t(StartBp) + TrimBp) / MbBp);
    ToMb = int((int64_t(EndBp) - TrimBp) / MbBp);
    if (FromMb > ToMb)
        FromMb = ToMb = int((int64_t(StartBp) + int64_t(EndBp)) / (2 * MbBp));
}

bool ClipToTable(int ChrNo, int &FromMb, int &ToMb)
{
    if (ChrNo < 1 || ChrNo > ChromosomeCount)
        return false;
    FromMb = std::max(FromMb, 0);
    ToMb = std::min(ToMb, ChromosomeMbp[ChrNo]);
    return FromMb <= ToMb;
}

quint32 PaintQueue::CodeId(QStringView code, Comparison &comp)
{
    if (codes_[lastId_] == code)
        return lastId_;
    // A pass paints a handful of distinct codes: a look along them is quicker than hashing.
    constexpr qsizetype LookAlong = 16;
    if (codes_.size() <= LookAlong) {
        for (qsizetype id = 1; id < codes_.size(); ++id) {
            if (codes_[id] == code)
                return lastId_ = quint32(id);
        }
    } else {
        const QString text = code.toString();
        if (const auto found = ids_.constFind(text); found != ids_.cend())
            return lastId_ = *found;
    }
    if (codes_.size() > 0xFFFF)
        Flush(comp);
    codes_.append(code.toString());
    lastId_ = quint32(codes_.size() - 1);
    if (codes_.size() > LookAlong) {
        if (ids_.isEmpty()) {
            for (qsizetype id = 1; id < codes_.size(); ++id)
                ids_.insert(codes_[id], quint32(id));
        } else {
            ids_.insert(codes_.back(), lastId_);
        }
    }
    return lastId_;
}

void PaintQueue::Flush(Comparison &comp)
{
    constexpr quint32 Cells = 2 * ChromosomeCount * BinsPerChromosome;
    // Each cell's entries together, in painting order (a stable counting sort).
    std::vector<quint32> first(Cells + 1, 0);
    for (quint32 e : entries_)
        ++first[(e >> 16) + 1];
    for (quint32 cell = 0; cell < Cells; ++cell)
        first[cell + 1] += first[cell];
    std::vector<quint16> sorted(entries_.size());
    {
        std::vector<quint32> next(first.begin(), first.end() - 1);
        for (quint32 e : entries_)
            sorted[next[e >> 16]++] = quint16(e & 0xFFFF);
    }
    for (quint32 cell = 0; cell < Cells; ++cell) {
        if (first[cell] == first[cell + 1])
            continue;
        const quint32 tableCell = cell % (ChromosomeCount * BinsPerChromosome);
        PathTable &paths = cell < ChromosomeCount * BinsPerChromosome ? comp.PathF : comp.PathM;
        QString &entry = paths.at(int(tableCell / BinsPerChromosome) + 1, int(tableCell % BinsPerChromosome));
        // What the last wipe left, and the room the codes after it need.
        quint32 from = first[cell];
        for (quint32 i = first[cell]; i < first[cell + 1]; ++i) {
            if (sorted[i] == Wipe)
                from = i + 1;
        }
        if (from > first[cell])
            entry.resize(0);
        if (from == first[cell + 1])
            continue;
        qsizetype length = entry.size();
        for (quint32 i = from; i < first[cell + 1]; ++i)
            length += codes_[sorted[i]].size() + 1;  // each with a comma before it
        qsizetype at = entry.size();
        if (at == 0)
            --length;  // but the first in an empty bin
        // Written in place: one allocation per bin, no call per code.
        entry.resize(length);
        QChar *text = entry.data();
        for (quint32 i = from; i < first[cell + 1]; ++i) {
            const QString &code = codes_[sorted[i]];
            if (at > 0)
                text[at++] = u',';
            std::copy(code.cbegin(), code.cend(), text + at);
            at += code.size();
        }
    }
    entries_.clear();
    codes_.resize(1);
    ids_.clear();
    lastId_ = 0;
}

namespace {

// False when the X chromosome takes no code at all; a male's X comes from his mother, so any
// other code is read as the mother's side.
bool ApplyXRules(const RunShared &run, const QString &Chromosome, QStringView &code)
{
    if (Chromosome == u"X") {
        if (code.contains(u"FF"))
            return false;
        if (run.SexA == 0 && !code.startsWith(u'M'))
            code = u"M";
    }
    return true;
}

// Narrows StartBp..EndBp to the part of A-B segment ABIndex that Person A's parent on the code's
// side confirms. False when nothing is left.
bool ClipToParentRange(const RunShared &run, const Comparison &comp, QStringView code, int ABIndex,
                       int32_t &StartBp, int32_t &EndBp)
{
    if (ABIndex < 0 || ABIndex >= comp.MatchesAB.size())
        return true;
    const TMatchAB &ab = comp.MatchesAB[ABIndex];
    int32_t parentStart = 0, parentEnd = 0;
    if (run.FatherName != NoPersonName && code.startsWith(u'F')) {
        parentStart = ab.FatherStart;
        parentEnd = ab.FatherEnd;
    } else if (run.MotherName != NoPersonName && code.startsWith(u'M')) {
        parentStart = ab.MotherStart;
        parentEnd = ab.MotherEnd;
    } else {
        return true;
    }
    if (parentStart == 0)
        return false;
    StartBp = std::max(StartBp, parentStart);
    EndBp = std::min(EndBp, parentEnd);
    return StartBp <= EndBp;
}

// The bins of a range on table chromosome c: a triangulated range untrimmed, any other trimmed.
bool BinRange(bool triangulated, int c, int32_t StartBp, int32_t EndBp, int &fromMb, int &toMb)
{
    if (triangulated)
        PlainMbRange(StartBp, EndBp, fromMb, toMb);
    else
        SegmentToMbRange(StartBp, EndBp, fromMb, toMb);
    return ClipToTable(c, fromMb, toMb);
}

}  // namespace

// The steps of PaintSegment that reach into the queue.
struct PaintSteps {
    // The first triangulated code in a bin wipes the codes untriangulated evidence put there, once.
    static void WipeUntriangulatedCodes(Comparison &comp, bool father, int c, int fromMb, int toMb, PaintQueue *queue)
    {
        PathTable &paths = father ? comp.PathF : comp.PathM;
        FlagTable &flags = father ? comp.TriangulatedF : comp.TriangulatedM;
        for (int bin = fromMb; bin <= toMb; ++bin) {
            bool &flag = flags.at(c, bin);
            if (!flag) {
                if (queue)
                    queue->Add(PaintQueue::Cell(father, c, bin), PaintQueue::Wipe);
                else
                    paths.at(c, bin).resize(0);  // keeps the capacity for the codes to come
                flag = true;
            }
        }
    }

    // Appends the code to every bin of the range that a triangulation has not claimed, or to every
    // bin when the code is triangulated itself.
    static void AppendCode(Comparison &comp, QStringView code, bool father, bool triangulated, int c, int fromMb,
                           int toMb, PaintQueue *queue)
    {
        PathTable &paths = father ? comp.PathF : comp.PathM;
        const FlagTable &flags = father ? comp.TriangulatedF : comp.TriangulatedM;
        if (queue) {
            const quint32 id = queue->CodeId(code, comp);
            for (int bin = fromMb; bin <= toMb; ++bin) {
                if (triangulated || !flags.at(c, bin))
                    queue->Add(PaintQueue::Cell(father, c, bin), id);
            }
            return;
        }
        const ListedCode listed(code);
        for (int bin = fromMb; bin <= toMb; ++bin) {
            if (triangulated || !flags.at(c, bin))
                listed.AppendTo(paths.at(c, bin));
        }
    }
};

void PaintSegment(const RunShared &run, Comparison &comp, QChar Kind, const QString &Chromosome, int32_t StartBp,
                  int32_t EndBp, const QString &Code, int ABIndex, PaintQueue *queue)
{
    QStringView code = Code;
    if (!ApplyXRules(run, Chromosome, code))
        return;
    if (code.isEmpty() || code == u"R")
        return;
    if (!ClipToParentRange(run, comp, code, ABIndex, StartBp, EndBp))
        return;
    const int c = ChromosomeNumber(Chromosome);
    if (c == 0)
        return;
    const bool triangulated = Kind == PaintTriangulated;
    int fromMb, toMb;
    if (!BinRange(triangulated, c, StartBp, EndBp, fromMb, toMb))
        return;

    const bool father = code.startsWith(u'F');
    const bool mother = code.startsWith(u'M');
    if (triangulated && (father || mother))
        PaintSteps::WipeUntriangulatedCodes(comp, father, c, fromMb, toMb, queue);
    code = WithoutTrailingR(code);
    if (IsOneLetterSide(code) || !(father || mother))
        return;
    PaintSteps::AppendCode(comp, code, father, triangulated, c, fromMb, toMb, queue);
}

void PaintInferred(const RunShared &run, Comparison &comp, const QString &Chromosome, int32_t StartBp, int32_t EndBp,
                   const QString &Code)
{
    QStringView code = Code;
    if (code.isEmpty() || code == u"R")
        return;
    const int c = ChromosomeNumber(Chromosome);
    if (c == 0)
        return;
    int fromMb, toMb;
    PlainMbRange(StartBp, EndBp, fromMb, toMb);
    code = WithoutTrailingR(code);
    if (IsOneLetterSide(code))
        return;
    PathTable *paths = code.startsWith(u'F')   ? &comp.NotPathF
                       : code.startsWith(u'M') ? &comp.NotPathM
                                               : nullptr;
    if (!paths || !ClipToTable(c, fromMb, toMb))
        return;
    const ListedCode listed(code);
    for (int bin = fromMb; bin <= toMb; ++bin)
        listed.AppendTo(paths->at(c, bin));
}

QString GrandparentsSummary(const RunShared &run, const Comparison &comp)
{
    int paternal = 0, maternal = 0;
    for (int c = 1; c <= ChromosomeCount; ++c) {
        for (int bin = 0; bin <= ChromosomeMbp[c]; ++bin) {
            paternal += comp.PathF.at(c, bin).size() >= 2;
            maternal += comp.PathM.at(c, bin).size() >= 2;
        }
    }
    const QLocale locale;
    const auto share = [&](int bins) {
        return locale.toString(double(bins) / run.TotalMbSlots * 100.0, 'f', 1);
    };
    return QStringLiteral("Grandparents Mbp assigned:  ") + QString::number(paternal) + QStringLiteral(" (") + share(paternal) + QStringLiteral("%) paternal;  ") + QString::number(maternal) + QStringLiteral(" (") + share(maternal) + QStringLiteral("%) maternal");
}
