#include "analysis/triangulation.h"

#include "analysis/bin_votes.h"
#include "analysis/group_stage.h"
#include "analysis/inferred_segments.h"
#include "analysis/overlap_walks.h"
#include "analysis/path_bins.h"
#include "core/run_log.h"
#include "core/run_parts.h"
#include "import/texts.h"

#include <QVarLengthArray>
#include <algorithm>
#include <cmath>

namespace {

constexpr int PumpEveryRows = 1000;
constexpr double SiblingFromCM = 2300.0;
constexpr double SiblingBelowCM = 3300.0;

// "None" (and the empty text before a run has looked) names no parent, so that the File-A-only
// pass, whose Person B is "None", never takes Person B for a parent.
bool IsParent(const QString &name, const QString &parentName)
{
    return !parentName.isEmpty() && parentName != NoPersonName && name == parentName;
}

int LengthWithoutR(const QString &code)
{
    return int(code.size()) - (code.endsWith(u'R') ? 1 : 0);
}

bool IsSibling(const TPerson &record)
{
    return record.MRCA == u"R" && record.ACTot >= SiblingFromCM && record.ACTot < SiblingBelowCM;
}

// Whole cM, halves to the even neighbour.
QString WholeCM(double cM)
{
    return QString::number(qint64(std::nearbyint(cM)));
}


struct Counters {
    int triangulatedSegments = 0;
    int triangulations = 0;
    int missingAB = 0;
    int missingBC = 0;
    int singleAC = 0;
    int smallAC = 0;
};

class TriangulationPass {
public:
    TriangulationPass(const RunShared &r, Comparison &c) : run(r), comp(c), bMrca(c.BMrca) {}
    void Run();

private:
    const RunShared &run;
    Comparison &comp;
    const TPerson emptyRecord{};
    TAnalysis templateRow;
    const SparseText bMrca;  // one copy that every row shares

    int ia = 0, jb = 0, kab = 0;
    // Where the next A-C segment's sweep of the current Person C begins. Every B-C and A-B segment
    // that a sweep may have stepped past is offered again to the person's next segment; only what
    // lay wholly before the previous segment is left behind, and that lies wholly before this one
    // too, since Person C's segments come in chromosome and start order.
    int jbFrom = 0, kabFrom = 0;
    bool bIsFather = false, bIsMother = false;
    int lenB = 0;

    // The current Person C.
    QString currentName;
    bool haveCurrent = false;  // the sentinel: no name equals "none yet"
    const TPerson *record = &emptyRecord;
    bool cIsSibling = false;
    bool cIsParent = false;
    int lenC = 0;
    QString relation, comparisonPath, notPath;
    bool mrcasDiffer = false;
    Counters personC;

    Counters sums;
    int peopleTriangulated = 0, peopleMissingAB = 0, peopleMissingBC = 0, peopleSingleAC = 0, peopleSmallAC = 0;
    int mrcasDifferRows = 0, badOnXRows = 0;

    bool bcOverlap = false, abOverlap = false;
    PaintQueue paints;

    void SetUp();
    void SetUpPersonC(const TMatch &ac);
    void Classify();
    void FinishPersonC();
    void WriteSummary();
    bool IsPersonB(int index) const { return run.MatchesA.at(index).MatchName == comp.PersonBName; }

    TAnalysis SingleRow(const TMatch &ac) const;
    void SetPersonB(TAnalysis &row) const
    {
        row.PersonB_Name = comp.PersonBName;
        row.B_MRCA = bMrca;
    }
    static void SetBC(TAnalysis &row, const TMatch &bc)
    {
        row.BCStart = bc.StartLocation;
        row.BCEnd = bc.EndLocation;
        row.BcM = bc.Centimorgans;
    }
    static void SetAB(TAnalysis &row, const TMatchAB &s)
    {
        row.ABStart = s.ChildStartLocation;
        row.ABEnd = s.ChildEndLocation;
        row.ABcM = s.Centimorgans;
    }
    void StepBC()
    {
        while (!AdvanceACBC(run, comp, ia, jb, bcOverlap))
            ++jb;
    }
    void StepAB()
    {
        while (!AdvanceACAB(run, comp, ia, kab, abOverlap))
            ++kab;
    }
    void AddTriangulation(const TMatch &ac);
    void PaintTriangulatedRanges(qsizetype firstRow, const QString &code);
};

void TriangulationPass::SetUp()
{
    ClearAnalysis(templateRow);
    comp.Analyses.clear();
    comp.Analyses.reserve(run.MatchesA.size() + comp.MatchesB.size() / 4);
    comp.HaveABSegments = !comp.MatchesAB.isEmpty();
    // A painted A-C segment covers a dozen bins or so; untouched room costs nothing.
    paints.Reserve(size_t(run.MatchesA.size()) * 16);

    lenB = LengthWithoutR(comp.BMrca);
    bIsFather = IsParent(comp.PersonBName, run.FatherName);
    bIsMother = IsParent(comp.PersonBName, run.MotherName);

    const auto personB = comp.People.constFind(comp.PersonBName);
    if (personB != comp.People.cend() && IsSibling(*personB))
        LogFileOnly(comp.Log, QStringLiteral("Person B is assumed to be sibling of Person A: ") + comp.PersonBName +
                                  QStringLiteral(" sharing ") + WholeCM(personB->ACTot) + QStringLiteral(" cM"));

    comp.PathF.clear();
    comp.PathM.clear();
    comp.NotPathF.clear();
    comp.NotPathM.clear();
    comp.TriangulatedF.clear();
    comp.TriangulatedM.clear();

    for (int k = 0; k < int(comp.MatchesAB.size()); ++k) {
        const TMatchAB &s = comp.MatchesAB.at(k);
        // A segment the parent check rejected (child range 0..0) carries no evidence; painting its
        // empty range would put BMrca into bin 0.
        if (s.ChildStartLocation == 0)
            continue;
        PaintSegment(run, comp, PaintOther, s.Chromosome, s.ChildStartLocation, s.ChildEndLocation, comp.BMrca, k, &paints);
    }
}

void TriangulationPass::SetUpPersonC(const TMatch &ac)
{
    kab = 0;
    personC = Counters();
    const bool cIsFather = IsParent(ac.MatchName, run.FatherName);
    const bool cIsMother = IsParent(ac.MatchName, run.MotherName);
    cIsParent = cIsFather || cIsMother;
    relation = bIsFather   ? Status::BIsFather
               : bIsMother ? Status::BIsMother
               : cIsFather ? Status::CIsFather
               : cIsMother ? Status::CIsMother
                           : QString();

    currentName = ac.MatchName;
    haveCurrent = true;
    const auto found = comp.People.constFind(currentName);
    record = found != comp.People.cend() ? &*found : &emptyRecord;

    cIsSibling = IsSibling(*record);
    if (cIsSibling)
        LogFileOnly(comp.Log, QStringLiteral("Person C is assumed to be a sibling of Person A: ") + record->Name +
                                  QStringLiteral(" sharing ") + WholeCM(record->ACTot) + QStringLiteral(" cM"));

    const QString &mrca = record->MRCA;
    const QString &bMrca = comp.BMrca;
    lenC = LengthWithoutR(mrca);
    mrcasDiffer = false;

    if (bIsFather)
        comparisonPath = mrca.startsWith(u'F') ? mrca : QStringLiteral("F");
    else if (bIsMother)
        comparisonPath = mrca.startsWith(u'M') ? mrca : QStringLiteral("M");
    else if (cIsFather)
        comparisonPath = bMrca.startsWith(u'F') ? bMrca : QStringLiteral("F");
    else if (cIsMother)
        comparisonPath = bMrca.startsWith(u'M') ? bMrca : QStringLiteral("M");
    else if (bMrca.isEmpty() || bMrca == u"R")
        comparisonPath = mrca;
    else if (mrca.isEmpty() || mrca == u"R")
        comparisonPath = bMrca;
    else {
        const int l = std::min(lenB, lenC);
        if (QStringView(mrca).left(l) != QStringView(bMrca).left(l)) {
            mrcasDiffer = true;
            comparisonPath = mrca;
        } else {
            comparisonPath = lenB > lenC ? bMrca : mrca;
        }
    }

    notPath = InferPath(bMrca, mrca, lenB, bIsFather || bIsMother, cIsFather || cIsMother);
    if (!notPath.isEmpty())
        InferPersonCSegments(run, comp, currentName, *record, ia, jb, notPath);
    jbFrom = jb;
    kabFrom = kab;
}

TAnalysis TriangulationPass::SingleRow(const TMatch &ac) const
{
    TAnalysis row = templateRow;
    row.MatchName = ac.MatchName;
    row.MatchNamePrefix = record->Prefix;
    row.MRCA = record->MRCA;
    row.Chromosome = ac.Chromosome;
    row.ACStart = ac.StartLocation;
    row.ACEnd = ac.EndLocation;
    row.AcM = ac.Centimorgans;
    row.ValidACStart = ac.StartLocation;
    row.ValidACEnd = ac.EndLocation;
    return row;
}

void TriangulationPass::AddTriangulation(const TMatch &ac)
{
    const TMatch &bc = comp.MatchesB.at(jb);
    const TMatchAB &s = comp.MatchesAB.at(kab);
    TAnalysis row = SingleRow(ac);
    SetPersonB(row);
    SetBC(row, bc);
    SetAB(row, s);
    row.TriStart = std::max({ac.StartLocation, bc.StartLocation, s.ChildStartLocation});
    row.TriEnd = std::min({ac.EndLocation, bc.EndLocation, s.ChildEndLocation});

    if (!relation.isEmpty()) {
        row.Status = relation;
    } else if (mrcasDiffer) {
        row.Status = Status::MRCAsDiffer;
        ++mrcasDifferRows;
    } else {
        row.Status = Status::FullTriangulation;
    }
    if (!mrcasDiffer) {
        PaintSegment(run, comp, PaintTriangulated, row.Chromosome, row.TriStart, row.TriEnd, comparisonPath, kab, &paints);
        // A parent's A-B segment is a whole chromosome of both grandparents: only the triangulated
        // range speaks for the shortened path.
        if (lenB > 0 && lenC > lenB) {
            const bool bIsParent = bIsFather || bIsMother;
            PaintSegment(run, comp, PaintOther, s.Chromosome, bIsParent ? row.TriStart : s.ChildStartLocation,
                         bIsParent ? row.TriEnd : s.ChildEndLocation, comparisonPath.left(lenB + 1), kab, &paints);
        }
    }
    ++personC.triangulations;
    if (bIsFather || bIsMother) {
        row.ValidACStart = std::max(row.ValidACStart, row.BCStart);
        row.ValidACEnd = std::min(row.ValidACEnd, row.BCEnd);
    }
    comp.Analyses.append(std::move(row));
}

// A parent's A-C segment is a whole chromosome of both grandparents: it is painted only where its
// rows from firstRow on triangulate, each stretch once.
void TriangulationPass::PaintTriangulatedRanges(qsizetype firstRow, const QString &code)
{
    QVarLengthArray<std::pair<int32_t, int32_t>, 8> ranges;
    for (qsizetype i = firstRow; i < comp.Analyses.size(); ++i)
        ranges.append({comp.Analyses[i].TriStart, comp.Analyses[i].TriEnd});
    std::sort(ranges.begin(), ranges.end());
    const QString &chromosome = comp.Analyses[firstRow].Chromosome;
    for (qsizetype i = 0; i < ranges.size();) {
        auto [start, end] = ranges[i];
        for (++i; i < ranges.size() && ranges[i].first <= end; ++i)
            end = std::max(end, ranges[i].second);
        PaintSegment(run, comp, PaintOther, chromosome, start, end, code, -1, &paints);
    }
}

void TriangulationPass::Classify()
{
    const TMatch &ac = run.MatchesA.at(ia);
    const QString &mrca = record->MRCA;

    if (ac.Chromosome == u"X" && !mrca.isEmpty() &&
        ((run.SexA == 0 && mrca.startsWith(u'F')) || mrca.contains(u"FF"))) {
        TAnalysis row = SingleRow(ac);
        row.Status = Status::MRCABadOnX;
        ++badOnXRows;
        comp.Analyses.append(std::move(row));
        return;
    }

    bool triangulated = false;
    const qsizetype firstRow = comp.Analyses.size();
    jb = jbFrom;
    kab = kabFrom;
    StepBC();
    StepAB();
    jbFrom = jb;
    kabFrom = kab;
    bool more;
    do {
        more = false;
        StepBC();
        StepAB();
        if (bcOverlap && abOverlap) {
            bool overlap = false;
            AdvanceBCAB(comp, jb, kab, overlap);
            if (overlap) {
                triangulated = true;
                AddTriangulation(ac);
            }
            const int32_t abEnd = comp.MatchesAB.at(kab).ChildEndLocation;
            const int32_t bcEnd = comp.MatchesB.at(jb).EndLocation;
            if (abEnd < ac.EndLocation || bcEnd < ac.EndLocation) {
                more = true;
                if (abEnd < bcEnd)
                    ++kab;
                else
                    ++jb;
            }
        }
    } while (more);

    if (triangulated) {
        const QString code = lenC == 0 || lenC >= lenB ? mrca : comparisonPath.left(lenC + 1);
        if (cIsParent)
            PaintTriangulatedRanges(firstRow, code);
        else
            PaintSegment(run, comp, PaintOther, ac.Chromosome, comp.Analyses.last().ValidACStart,
                         comp.Analyses.last().ValidACEnd, code, -1, &paints);
        ++personC.triangulatedSegments;
        return;
    }

    TAnalysis row = SingleRow(ac);
    if (ac.Centimorgans < run.MinSingleCM) {
        row.Status = Status::SmallAC;
        ++personC.smallAC;
        comp.Analyses.append(std::move(row));
        return;
    }
    // Person C has kept rows in this File B (BNSeg is counted afresh for every comparison).
    if (abOverlap && record->BNSeg > 0) {
        SetPersonB(row);
        SetAB(row, comp.MatchesAB.at(kab));
        row.Status = Status::MissingBC;
        PaintSegment(run, comp, PaintOther, row.Chromosome, row.ValidACStart, row.ValidACEnd, mrca, kab, &paints);
        ++personC.missingBC;
        comp.Analyses.append(std::move(row));
        return;
    }
    StepBC();
    if (bcOverlap && comp.HaveABSegments) {
        const TMatch &bc = comp.MatchesB.at(jb);
        SetPersonB(row);
        SetBC(row, bc);
        row.Status = Status::MissingAB;
        PaintSegment(run, comp, PaintOther, row.Chromosome, row.ValidACStart, row.ValidACEnd, mrca, -1, &paints);
        ++personC.missingAB;
        comp.Analyses.append(row);
        if (cIsSibling && !notPath.isEmpty()) {
            TAnalysis twin = std::move(row);
            twin.ACStart = twin.ACEnd = 0;
            twin.ValidACStart = twin.ValidACEnd = 0;
            twin.AcM = 0;
            twin.AncestPath = QStringLiteral("not ") + notPath;
            twin.Status = InferredStatus(run, twin.Chromosome, bc.Centimorgans);
            if (twin.Status == Status::Inferred)
                PaintInferred(run, comp, twin.Chromosome, twin.BCStart, twin.BCEnd, notPath);
            comp.Analyses.append(std::move(twin));
        }
        return;
    }
    row.Status = Status::SingleAC;
    comp.Analyses.append(row);
    PaintSegment(run, comp, PaintOther, row.Chromosome, row.ValidACStart, row.ValidACEnd, mrca, -1, &paints);
    ++personC.singleAC;
}

void TriangulationPass::FinishPersonC()
{
    sums.triangulatedSegments += personC.triangulatedSegments;
    sums.triangulations += personC.triangulations;
    sums.missingAB += personC.missingAB;
    sums.missingBC += personC.missingBC;
    sums.singleAC += personC.singleAC;
    sums.smallAC += personC.smallAC;
    peopleTriangulated += personC.triangulatedSegments > 0;
    peopleMissingAB += personC.missingAB > 0;
    peopleMissingBC += personC.missingBC > 0;
    peopleSingleAC += personC.singleAC > 0;
    peopleSmallAC += personC.smallAC > 0;
}

void TriangulationPass::WriteSummary()
{
    const auto people = [](int n) { return Plural(n, QStringLiteral("person"), QStringLiteral("people")); };
    const auto segments = [](int n) { return Plural(n, QStringLiteral("segment"), QStringLiteral("s")); };
    Log(comp.Log, QStringLiteral("Persons A and B triangulate with ") + people(peopleTriangulated) + QStringLiteral(" on ") +
                      segments(sums.triangulatedSegments) + QStringLiteral(" containing ") +
                      Plural(sums.triangulations, QStringLiteral("triangulation"), QStringLiteral("s")) + QStringLiteral("."));
    LogFileOnly(comp.Log, QStringLiteral("Persons A and B have Missing AB matches with ") + people(peopleMissingAB) +
                              QStringLiteral(" on ") + segments(sums.missingAB) + QStringLiteral("."));
    LogFileOnly(comp.Log, QStringLiteral("Persons A and B have Missing BC matches with ") + people(peopleMissingBC) +
                              QStringLiteral(" on ") + segments(sums.missingBC) + QStringLiteral("."));
    LogFileOnly(comp.Log, QStringLiteral("Person A has single matches of at least ") + QString::number(run.MinSingleCM) +
                              QStringLiteral(" cM with ") + people(peopleSingleAC) + QStringLiteral(" on ") +
                              segments(sums.singleAC) +
                              QStringLiteral(" that do not double match or triangulate with Person B."));
    LogFileOnly(comp.Log, QStringLiteral("Person A has small single matches from ") + QString::number(run.MinTriangCM) +
                              QStringLiteral(" up to ") + QString::number(run.MinSingleCM) + QStringLiteral(" cM with ") +
                              people(peopleSmallAC) + QStringLiteral(" on ") + segments(sums.smallAC) +
                              QStringLiteral(" that do not double match or triangulate with Person B."));
    if (mrcasDifferRows > 0)
        LogFileOnly(comp.Log, QStringLiteral("The MRCA of Person B differs from Person C for ") + segments(mrcasDifferRows) +
                                  QStringLiteral("."));
    if (badOnXRows > 0)
        LogFileOnly(comp.Log, QStringLiteral("The MRCA of Person C is invalid on the X chromosome for ") +
                                  segments(badOnXRows) + QStringLiteral("."));
}

void TriangulationPass::Run()
{
    SetUp();
    const int nA = int(run.MatchesA.size());
    while (ia < nA && IsPersonB(ia))
        ++ia;
    while (ia < nA) {
        const TMatch &ac = run.MatchesA.at(ia);
        if (!haveCurrent || ac.MatchName != currentName)
            SetUpPersonC(ac);
        Classify();

        if (comp.Analyses.size() % PumpEveryRows == 0)
            comp.UI().ProcessMessages();
        ++ia;
        while (ia < nA && IsPersonB(ia))
            ++ia;
        if (ia >= nA || run.MatchesA.at(ia).MatchName != currentName)
            FinishPersonC();
    }
    paints.Flush(comp);
    if (!run.NoPersonB)
        WriteSummary();
    AssignGroupsAndPaths(run, comp);
}

}  // namespace

void ClearAnalysis(TAnalysis &Row)
{
    Row = TAnalysis();
}

void TriangulateWithB(const RunShared &run, Comparison &comp)
{
    TriangulationPass(run, comp).Run();
}
