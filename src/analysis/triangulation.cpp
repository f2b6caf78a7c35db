/*
 * Turns every A-C segment of MatchesA into result rows of Analyses for one comparison, and paints
 * the path bins as it goes. TriangulationPass walks MatchesA person by person. At each new Person
 * C it fixes that person's relation to Person B, the path to compare and the inferred "not" path.
 * Classify then makes each segment into one bad-on-X row, one or more triangulation rows, or one
 * untriangulated row. Cursors into MatchesA, MatchesB and MatchesAB only move forward, except that
 * kab_ restarts at 0 for each Person C. Paints are queued and written once at the end, after which
 * the summary is logged and the group stage runs on the finished rows.
 */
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

// UI messages are handled only when the row count lands on an exact multiple, so a segment that
// adds several rows can step past one.
constexpr int PumpEveryRows = 1000;
// These bound the half-open range [2300, 3300) cM of ACTot that IsSibling, together with an MRCA
// of "R", takes as a sibling.
constexpr double SiblingFromCM = 2300.0;
constexpr double SiblingBelowCM = 3300.0;

// "None" (and the empty text before a run has looked) names no parent, so that the File-A-only
// pass, whose Person B is "None", never takes Person B for a parent.
bool IsParent(const QString &name, const QString &parentName)
{
    return !parentName.isEmpty() && parentName != NoPersonName && name == parentName;
}

// Path length not counting a trailing R: "FMR" gives 2, "R" gives 0, "FM" gives 2.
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


// Segment counts of each kind, kept once per Person C and once summed over the run, so that
// FinishPersonC can also count the people who have at least one.
struct Counters {
    int triangulatedSegments = 0;
    int triangulations = 0;
    int missingAB = 0;
    int missingBC = 0;
    int singleAC = 0;
    int smallAC = 0;
};

// One analysis of a comparison; TriangulateWithB builds a new one per call, so no state carries
// over between comparisons.
class TriangulationPass {
public:
    TriangulationPass(const RunShared &r, Comparison &c) : run_(r), comp_(c), bMrca_(c.BMrca) {}
    void Run();

private:
    const RunShared &run_;
    Comparison &comp_;
    // Stands in for a Person C that People lacks, so record_ always points at a record.
    const TPerson emptyRecord_{};
    // Cleared in SetUp; every new row starts as a copy of it.
    TAnalysis templateRow_;
    const SparseText bMrca_;  // one copy that every row shares

    // Cursors into MatchesA, MatchesB and MatchesAB respectively.
    int ia_ = 0, jb_ = 0, kab_ = 0;
    // Where the next A-C segment's sweep of the current Person C begins. Every B-C and A-B segment
    // that a sweep may have stepped past is offered again to the person's next segment; only what
    // lay wholly before the previous segment is left behind, and that lies wholly before this one
    // too, since Person C's segments come in chromosome and start order.
    int jbFrom_ = 0, kabFrom_ = 0;
    bool bIsFather_ = false, bIsMother_ = false;
    // Person B's path length without a trailing R, as LengthWithoutR gives it.
    int lenB_ = 0;

    // The current Person C.
    QString currentName_;
    bool haveCurrent_ = false;  // the sentinel: no name equals "none yet"
    const TPerson *record_ = &emptyRecord_;
    bool cIsSibling_ = false;
    bool cIsParent_ = false;
    int lenC_ = 0;
    // relation_ is the parent status every triangulation row of this person takes, comparisonPath_
    // the path painted for its triangulations, and notPath_ the inferred path, empty when there is
    // none.
    QString relation_, comparisonPath_, notPath_;
    // Set when the two paths disagree on their shared prefix; such triangulations are neither
    // painted nor marked full.
    bool mrcasDiffer_ = false;
    Counters personC_;

    Counters sums_;
    // Each counts the people with at least one segment of that kind.
    int peopleTriangulated_ = 0, peopleMissingAB_ = 0, peopleMissingBC_ = 0, peopleSingleAC_ = 0, peopleSmallAC_ = 0;
    int mrcasDifferRows_ = 0, badOnXRows_ = 0;

    // The overlap flags last reported by AdvanceACBC and AdvanceACAB for the segments at jb_ and
    // kab_.
    bool bcOverlap_ = false, abOverlap_ = false;
    // Collects paints during the loop; Run writes them all with one Flush.
    PaintQueue paints_;

    void SetUp();
    void SetUpPersonC(const TMatch &ac);
    void Classify();
    void FinishPersonC();
    void WriteSummary();
    bool IsPersonB(int index) const { return run_.MatchesA.at(index).MatchName == comp_.PersonBName; }

    TAnalysis SingleRow(const TMatch &ac) const;
    void SetPersonB(TAnalysis &row) const
    {
        row.PersonB_Name = comp_.PersonBName;
        row.B_MRCA = bMrca_;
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
        // Moves jb_ on until AdvanceACBC reports it is done with segment ia_.
        while (!AdvanceACBC(run_, comp_, ia_, jb_, bcOverlap_))
            ++jb_;
    }
    void StepAB()
    {
        while (!AdvanceACAB(run_, comp_, ia_, kab_, abOverlap_))
            ++kab_;
    }
    void AddTriangulation(const TMatch &ac);
    void PaintTriangulatedRanges(qsizetype firstRow, const QString &code);

    // The steps of Classify.
    bool IsBadOnX(const TMatch &ac) const;
    void AddBadOnXRow(const TMatch &ac);
    bool SweepForTriangulations(const TMatch &ac);  // true when it made a triangulation row
    void PaintTriangulatedSegment(const TMatch &ac, qsizetype firstRow);
    void AddUntriangulatedRow(const TMatch &ac);
    void AddSmallAC(TAnalysis &&row);
    void AddMissingBC(TAnalysis &&row);
    void AddMissingAB(TAnalysis &&row);
    void AddSingleAC(TAnalysis &&row);
};

// Resets the rows and the six path tables, works out Person B's path length and parenthood, and
// paints every A-B segment with Person B's path before any A-C segment is looked at.
void TriangulationPass::SetUp()
{
    ClearAnalysis(templateRow_);
    comp_.Analyses.clear();
    // Room for one row per A-C segment plus a quarter of the B-C count; rows beyond that still
    // append.
    comp_.Analyses.reserve(run_.MatchesA.size() + comp_.MatchesB.size() / 4);
    comp_.HaveABSegments = !comp_.MatchesAB.isEmpty();
    // A painted A-C segment covers a dozen bins or so; untouched room costs nothing.
    paints_.Reserve(size_t(run_.MatchesA.size()) * 16);

    lenB_ = LengthWithoutR(comp_.BMrca);
    bIsFather_ = IsParent(comp_.PersonBName, run_.FatherName);
    bIsMother_ = IsParent(comp_.PersonBName, run_.MotherName);

    const auto personB = comp_.People.constFind(comp_.PersonBName);
    if (personB != comp_.People.cend() && IsSibling(*personB))
        LogFileOnly(comp_.Log, QStringLiteral("Person B is assumed to be sibling of Person A: ") + comp_.PersonBName +
                                   QStringLiteral(" sharing ") + WholeCM(personB->ACTot) + QStringLiteral(" cM"));

    comp_.PathF.clear();
    comp_.PathM.clear();
    comp_.NotPathF.clear();
    comp_.NotPathM.clear();
    comp_.TriangulatedF.clear();
    comp_.TriangulatedM.clear();

    for (int k = 0; k < int(comp_.MatchesAB.size()); ++k) {
        const TMatchAB &s = comp_.MatchesAB.at(k);
        // A segment the parent check rejected (child range 0..0) carries no evidence; painting its
        // empty range would put BMrca into bin 0.
        if (s.ChildStartLocation == 0)
            continue;
        PaintSegment(run_, comp_, PaintOther, s.Chromosome, s.ChildStartLocation, s.ChildEndLocation, comp_.BMrca, k, &paints_);
    }
}

// Runs at the first segment of each Person C. kab_ restarts at 0, while jb_ carries on; where
// InferPersonCSegments leaves jb_ becomes the start of this person's first sweep.
void TriangulationPass::SetUpPersonC(const TMatch &ac)
{
    kab_ = 0;
    personC_ = Counters();
    const bool cIsFather = IsParent(ac.MatchName, run_.FatherName);
    const bool cIsMother = IsParent(ac.MatchName, run_.MotherName);
    cIsParent_ = cIsFather || cIsMother;
    // The first test that holds wins, so a parent Person B outranks a parent Person C.
    relation_ = bIsFather_   ? Status::BIsFather
                : bIsMother_ ? Status::BIsMother
                : cIsFather  ? Status::CIsFather
                : cIsMother  ? Status::CIsMother
                             : QString();

    currentName_ = ac.MatchName;
    haveCurrent_ = true;
    const auto found = comp_.People.constFind(currentName_);
    record_ = found != comp_.People.cend() ? &*found : &emptyRecord_;

    cIsSibling_ = IsSibling(*record_);
    if (cIsSibling_)
        LogFileOnly(comp_.Log, QStringLiteral("Person C is assumed to be a sibling of Person A: ") + record_->Name +
                                   QStringLiteral(" sharing ") + WholeCM(record_->ACTot) + QStringLiteral(" cM"));

    const QString &mrca = record_->MRCA;
    const QString &bMrca = comp_.BMrca;
    lenC_ = LengthWithoutR(mrca);
    mrcasDiffer_ = false;

    // When either side is a parent, the other side's path is taken if it lies on that parent's
    // side, else just F or M; otherwise the longer of two agreeing paths is used. Example: B "FM"
    // and C "FMF" give l = 2, both start "FM", lenC_ is larger, so comparisonPath_ is "FMF"; with
    // C "FF" instead, "FM" and "FF" differ and mrcasDiffer_ is set.
    if (bIsFather_)
        comparisonPath_ = mrca.startsWith(u'F') ? mrca : QStringLiteral("F");
    else if (bIsMother_)
        comparisonPath_ = mrca.startsWith(u'M') ? mrca : QStringLiteral("M");
    else if (cIsFather)
        comparisonPath_ = bMrca.startsWith(u'F') ? bMrca : QStringLiteral("F");
    else if (cIsMother)
        comparisonPath_ = bMrca.startsWith(u'M') ? bMrca : QStringLiteral("M");
    else if (bMrca.isEmpty() || bMrca == u"R")
        comparisonPath_ = mrca;
    else if (mrca.isEmpty() || mrca == u"R")
        comparisonPath_ = bMrca;
    else {
        const int l = std::min(lenB_, lenC_);
        if (QStringView(mrca).left(l) != QStringView(bMrca).left(l)) {
            mrcasDiffer_ = true;
            comparisonPath_ = mrca;
        } else {
            comparisonPath_ = lenB_ > lenC_ ? bMrca : mrca;
        }
    }

    // Only a non-empty notPath_ makes InferPersonCSegments run for this person.
    notPath_ = InferPath(bMrca, mrca, lenB_, bIsFather_ || bIsMother_, cIsFather || cIsMother);
    if (!notPath_.isEmpty())
        InferPersonCSegments(run_, comp_, currentName_, *record_, ia_, jb_, notPath_);
    // This person's sweeps start from where the cursors stand now.
    jbFrom_ = jb_;
    kabFrom_ = kab_;
}

// A row with only the A-C side filled in; the valid A-C range starts equal to the whole A-C range.
TAnalysis TriangulationPass::SingleRow(const TMatch &ac) const
{
    TAnalysis row = templateRow_;
    row.MatchName = ac.MatchName;
    row.MatchNamePrefix = record_->Prefix;
    row.MRCA = record_->MRCA;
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
    const TMatch &bc = comp_.MatchesB.at(jb_);
    const TMatchAB &s = comp_.MatchesAB.at(kab_);
    TAnalysis row = SingleRow(ac);
    SetPersonB(row);
    SetBC(row, bc);
    SetAB(row, s);
    // The triangulated range is where all three segments overlap: A-C 10..50, B-C 20..60 and A-B
    // 15..40 give 20..40.
    row.TriStart = std::max({ac.StartLocation, bc.StartLocation, s.ChildStartLocation});
    row.TriEnd = std::min({ac.EndLocation, bc.EndLocation, s.ChildEndLocation});

    // A parent relation outranks MRCAsDiffer, so only rows without one add to mrcasDifferRows_.
    if (!relation_.isEmpty()) {
        row.Status = relation_;
    } else if (mrcasDiffer_) {
        row.Status = Status::MRCAsDiffer;
        ++mrcasDifferRows_;
    } else {
        row.Status = Status::FullTriangulation;
    }
    if (!mrcasDiffer_) {
        PaintSegment(run_, comp_, PaintTriangulated, row.Chromosome, row.TriStart, row.TriEnd, comparisonPath_, kab_, &paints_);
        // A parent's A-B segment is a whole chromosome of both grandparents: only the triangulated
        // range speaks for the shortened path.
        if (lenB_ > 0 && lenC_ > lenB_) {
            const bool bIsParent = bIsFather_ || bIsMother_;
            PaintSegment(run_, comp_, PaintOther, s.Chromosome, bIsParent ? row.TriStart : s.ChildStartLocation,
                         bIsParent ? row.TriEnd : s.ChildEndLocation, comparisonPath_.left(lenB_ + 1), kab_, &paints_);
        }
    }
    ++personC_.triangulations;
    // With Person B a parent, the valid A-C range shrinks to this B-C segment.
    if (bIsFather_ || bIsMother_) {
        row.ValidACStart = std::max(row.ValidACStart, row.BCStart);
        row.ValidACEnd = std::min(row.ValidACEnd, row.BCEnd);
    }
    comp_.Analyses.append(std::move(row));
}

// A parent's A-C segment is a whole chromosome of both grandparents: it is painted only where its
// rows from firstRow on triangulate, each stretch once.
void TriangulationPass::PaintTriangulatedRanges(qsizetype firstRow, const QString &code)
{
    // Sorting by start lets one pass merge ranges that overlap or share an end point: (5,20),
    // (10,30) and (40,50) are painted as 5..30 and 40..50. firstRow must index a row, and Classify
    // calls this only after the sweep has appended one.
    QVarLengthArray<std::pair<int32_t, int32_t>, 8> ranges;
    for (qsizetype i = firstRow; i < comp_.Analyses.size(); ++i)
        ranges.append({comp_.Analyses[i].TriStart, comp_.Analyses[i].TriEnd});
    std::sort(ranges.begin(), ranges.end());
    const QString &chromosome = comp_.Analyses[firstRow].Chromosome;
    for (qsizetype i = 0; i < ranges.size();) {
        auto [start, end] = ranges[i];
        for (++i; i < ranges.size() && ranges[i].first <= end; ++i)
            end = std::max(end, ranges[i].second);
        PaintSegment(run_, comp_, PaintOther, chromosome, start, end, code, -1, &paints_);
    }
}

// True on X when Person C's path starts with F while run_.SexA is 0, or when it contains FF
// anywhere.
bool TriangulationPass::IsBadOnX(const TMatch &ac) const
{
    const QString &mrca = record_->MRCA;
    return ac.Chromosome == u"X" && !mrca.isEmpty() &&
           ((run_.SexA == 0 && mrca.startsWith(u'F')) || mrca.contains(u"FF"));
}

void TriangulationPass::AddBadOnXRow(const TMatch &ac)
{
    TAnalysis row = SingleRow(ac);
    row.Status = Status::MRCABadOnX;
    ++badOnXRows_;
    comp_.Analyses.append(std::move(row));
}

// Restores the cursors to where the previous segment's sweep began, steps them to this segment and
// saves that as the next start. Then, while both the B-C and the A-B segment overlap A-C, it tests
// the two against each other, adds a row when they overlap, and moves on whichever ends first, as
// long as either ends before A-C does.
bool TriangulationPass::SweepForTriangulations(const TMatch &ac)
{
    bool triangulated = false;
    jb_ = jbFrom_;
    kab_ = kabFrom_;
    StepBC();
    StepAB();
    jbFrom_ = jb_;
    kabFrom_ = kab_;
    bool more;
    do {
        more = false;
        StepBC();
        StepAB();
        if (bcOverlap_ && abOverlap_) {
            bool overlap = false;
            AdvanceBCAB(comp_, jb_, kab_, overlap);
            if (overlap) {
                triangulated = true;
                AddTriangulation(ac);
            }
            const int32_t abEnd = comp_.MatchesAB.at(kab_).ChildEndLocation;
            const int32_t bcEnd = comp_.MatchesB.at(jb_).EndLocation;
            if (abEnd < ac.EndLocation || bcEnd < ac.EndLocation) {
                more = true;
                // Advancing the one that ends first keeps the other for the next partner: an A-B
                // end of 30 and a B-C end of 45 move kab_.
                if (abEnd < bcEnd)
                    ++kab_;
                else
                    ++jb_;
            }
        }
    } while (more);
    return triangulated;
}

void TriangulationPass::PaintTriangulatedSegment(const TMatch &ac, qsizetype firstRow)
{
    const QString &mrca = record_->MRCA;
    // A path shorter than Person B's gets one more step from comparisonPath_: C "F" (lenC_ 1)
    // against B "FMF" gives "FM".
    const QString code = lenC_ == 0 || lenC_ >= lenB_ ? mrca : comparisonPath_.left(lenC_ + 1);
    // A parent C is painted only where it triangulated; anyone else is painted over the last row's
    // valid range, which is the whole A-C segment unless Person B is a parent.
    if (cIsParent_)
        PaintTriangulatedRanges(firstRow, code);
    else
        PaintSegment(run_, comp_, PaintOther, ac.Chromosome, comp_.Analyses.last().ValidACStart,
                     comp_.Analyses.last().ValidACEnd, code, -1, &paints_);
    ++personC_.triangulatedSegments;
}

void TriangulationPass::AddSmallAC(TAnalysis &&row)
{
    row.Status = Status::SmallAC;
    ++personC_.smallAC;
    comp_.Analyses.append(std::move(row));
}

void TriangulationPass::AddMissingBC(TAnalysis &&row)
{
    SetPersonB(row);
    // Takes the A-B segment at kab_ where the sweep left it.
    SetAB(row, comp_.MatchesAB.at(kab_));
    row.Status = Status::MissingBC;
    PaintSegment(run_, comp_, PaintOther, row.Chromosome, row.ValidACStart, row.ValidACEnd, record_->MRCA, kab_,
                 &paints_);
    ++personC_.missingBC;
    comp_.Analyses.append(std::move(row));
}

void TriangulationPass::AddMissingAB(TAnalysis &&row)
{
    const TMatch &bc = comp_.MatchesB.at(jb_);
    SetPersonB(row);
    SetBC(row, bc);
    row.Status = Status::MissingAB;
    PaintSegment(run_, comp_, PaintOther, row.Chromosome, row.ValidACStart, row.ValidACEnd, record_->MRCA, -1,
                 &paints_);
    ++personC_.missingAB;
    // Only a sibling with an inferred path gets a second row: a copy with no A-C range whose path
    // is "not" plus notPath_ and whose status InferredStatus picks from the B-C cM; only an
    // Inferred twin is painted, over the B-C range.
    if (!cIsSibling_ || notPath_.isEmpty()) {
        comp_.Analyses.append(std::move(row));
        return;
    }
    // Appended as a copy, since row is still needed to build the twin.
    comp_.Analyses.append(row);
    TAnalysis twin = std::move(row);
    twin.ACStart = twin.ACEnd = 0;
    twin.ValidACStart = twin.ValidACEnd = 0;
    twin.AcM = 0;
    twin.AncestPath = QStringLiteral("not ") + notPath_;
    twin.Status = InferredStatus(run_, twin.Chromosome, bc.Centimorgans);
    if (twin.Status == Status::Inferred)
        PaintInferred(run_, comp_, twin.Chromosome, twin.BCStart, twin.BCEnd, notPath_);
    comp_.Analyses.append(std::move(twin));
}

void TriangulationPass::AddSingleAC(TAnalysis &&row)
{
    row.Status = Status::SingleAC;
    PaintSegment(run_, comp_, PaintOther, row.Chromosome, row.ValidACStart, row.ValidACEnd, record_->MRCA, -1,
                 &paints_);
    ++personC_.singleAC;
    comp_.Analyses.append(std::move(row));
}

void TriangulationPass::AddUntriangulatedRow(const TMatch &ac)
{
    TAnalysis row = SingleRow(ac);
    // Order matters: a segment under MinSingleCM is Small AC whatever it overlaps, and Missing BC
    // is tested before Missing AB; abOverlap_ is whatever the sweep left.
    if (ac.Centimorgans < run_.MinSingleCM) {
        AddSmallAC(std::move(row));
        return;
    }
    // Person C has kept rows in this File B (BNSeg is counted afresh for every comparison).
    if (abOverlap_ && record_->BNSeg > 0) {
        AddMissingBC(std::move(row));
        return;
    }
    // Missing AB needs StepBC to report an overlapping B-C segment at jb_, and at least one A-B
    // segment to exist.
    StepBC();
    if (bcOverlap_ && comp_.HaveABSegments) {
        AddMissingAB(std::move(row));
        return;
    }
    AddSingleAC(std::move(row));
}

void TriangulationPass::Classify()
{
    const TMatch &ac = run_.MatchesA.at(ia_);
    // Such a segment gets its single row and is neither swept nor painted.
    if (IsBadOnX(ac)) {
        AddBadOnXRow(ac);
        return;
    }
    // Rows from here on belong to this segment, which PaintTriangulatedRanges relies on.
    const qsizetype firstRow = comp_.Analyses.size();
    if (SweepForTriangulations(ac)) {
        PaintTriangulatedSegment(ac, firstRow);
        return;
    }
    AddUntriangulatedRow(ac);
}

void TriangulationPass::FinishPersonC()
{
    sums_.triangulatedSegments += personC_.triangulatedSegments;
    sums_.triangulations += personC_.triangulations;
    sums_.missingAB += personC_.missingAB;
    sums_.missingBC += personC_.missingBC;
    sums_.singleAC += personC_.singleAC;
    sums_.smallAC += personC_.smallAC;
    // Adding a bool counts the person once when it has at least one segment of that kind.
    peopleTriangulated_ += personC_.triangulatedSegments > 0;
    peopleMissingAB_ += personC_.missingAB > 0;
    peopleMissingBC_ += personC_.missingBC > 0;
    peopleSingleAC_ += personC_.singleAC > 0;
    peopleSmallAC_ += personC_.smallAC > 0;
}

void TriangulationPass::WriteSummary()
{
    const auto people = [](int n) { return Plural(n, QStringLiteral("person"), QStringLiteral("people")); };
    const auto segments = [](int n) { return Plural(n, QStringLiteral("segment"), QStringLiteral("s")); };
    Log(comp_.Log, QStringLiteral("Persons A and B triangulate with ") + people(peopleTriangulated_) + QStringLiteral(" on ") +
                       segments(sums_.triangulatedSegments) + QStringLiteral(" containing ") +
                       Plural(sums_.triangulations, QStringLiteral("triangulation"), QStringLiteral("s")) + QStringLiteral("."));
    LogFileOnly(comp_.Log, QStringLiteral("Persons A and B have Missing AB matches with ") + people(peopleMissingAB_) +
                               QStringLiteral(" on ") + segments(sums_.missingAB) + QStringLiteral("."));
    LogFileOnly(comp_.Log, QStringLiteral("Persons A and B have Missing BC matches with ") + people(peopleMissingBC_) +
                               QStringLiteral(" on ") + segments(sums_.missingBC) + QStringLiteral("."));
    LogFileOnly(comp_.Log, QStringLiteral("Person A has single matches of at least ") + QString::number(run_.MinSingleCM) +
                               QStringLiteral(" cM with ") + people(peopleSingleAC_) + QStringLiteral(" on ") +
                               segments(sums_.singleAC) +
                               QStringLiteral(" that do not double match or triangulate with Person B."));
    LogFileOnly(comp_.Log, QStringLiteral("Person A has small single matches from ") + QString::number(run_.MinTriangCM) +
                               QStringLiteral(" up to ") + QString::number(run_.MinSingleCM) + QStringLiteral(" cM with ") +
                               people(peopleSmallAC_) + QStringLiteral(" on ") + segments(sums_.smallAC) +
                               QStringLiteral(" that do not double match or triangulate with Person B."));
    // These two lines are logged only when some row had that status.
    if (mrcasDifferRows_ > 0)
        LogFileOnly(comp_.Log, QStringLiteral("The MRCA of Person B differs from Person C for ") + segments(mrcasDifferRows_) +
                                   QStringLiteral("."));
    if (badOnXRows_ > 0)
        LogFileOnly(comp_.Log, QStringLiteral("The MRCA of Person C is invalid on the X chromosome for ") +
                                   segments(badOnXRows_) + QStringLiteral("."));
}

void TriangulationPass::Run()
{
    SetUp();
    const int nA = int(run_.MatchesA.size());
    // Person B's own A-C rows are skipped, here and after each step, and never become rows.
    while (ia_ < nA && IsPersonB(ia_))
        ++ia_;
    while (ia_ < nA) {
        const TMatch &ac = run_.MatchesA.at(ia_);
        // A new Person C starts whenever the name changes, so each person's rows must lie together
        // in MatchesA.
        if (!haveCurrent_ || ac.MatchName != currentName_)
            SetUpPersonC(ac);
        Classify();

        if (comp_.Analyses.size() % PumpEveryRows == 0)
            comp_.UI().ProcessMessages();
        ++ia_;
        while (ia_ < nA && IsPersonB(ia_))
            ++ia_;
        // Person C is finished when the next row that is not Person B's belongs to someone else,
        // or when no row is left.
        if (ia_ >= nA || run_.MatchesA.at(ia_).MatchName != currentName_)
            FinishPersonC();
    }
    // The paints queued during the loop are written to the tables here, all at once.
    paints_.Flush(comp_);
    // When run_.NoPersonB is set, no summary is logged.
    if (!run_.NoPersonB)
        WriteSummary();
    AssignGroupsAndPaths(run_, comp_);
}

}  // namespace

void ClearAnalysis(TAnalysis &Row)
{
    Row = TAnalysis();
}

void TriangulateWithB(const RunShared &run, Comparison &comp)
{
    // A new pass per call, so cursors and counters start from zero for every comparison.
    TriangulationPass(run, comp).Run();
}
