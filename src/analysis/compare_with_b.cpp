/*
 * Compares Person A with the matches of one File B and fills a Comparison from them. The file is
 * recognised and Person B named, File B's rows are read into MatchesB, the people are copied with
 * Person B's totals reset, and each person is located in the other's file so that the segments A
 * and B share come from File A, or from File B when File A has none. When a parent of A is known,
 * CheckParentMatches pairs each shared segment with that parent's segments and narrows the child
 * range or marks the segment false. RunShared supplies Person A's rows, the people and the
 * parents' names, and Person A's name in it may be respelt; all other results go to the Comparison
 * and its log.
 */
#include "analysis/compare_with_b.h"

#include "core/run_log.h"
#include "import/chromosomes.h"
#include "import/file_recognition.h"
#include "import/match_file_reader.h"
#include "core/run_parts.h"
#include "import/numbers.h"
#include "import/texts.h"

namespace {


QString SegmentLine(const QString &chromosome, int32_t start, int32_t end, double cm)
{
    return QStringLiteral("Ch ") + chromosome.trimmed() + QStringLiteral(", ") + QString::number(start) +
           QStringLiteral(" to ") + QString::number(end) + QStringLiteral(", ") + FormatGeneral(cm) +
           QStringLiteral(" cM");
}

TMatchAB ABSegmentOf(const TMatch &row)
{
    TMatchAB ab;
    ab.Name = row.Name;
    ab.Chromosome = row.Chromosome;
    ab.StartLocation = row.StartLocation;
    ab.EndLocation = row.EndLocation;
    ab.Centimorgans = row.Centimorgans;
    // The child range starts as the whole segment; the parent checks later narrow it, or zero it
    // to mark the segment false.
    ab.ChildStartLocation = row.StartLocation;
    ab.ChildEndLocation = row.EndLocation;
    return ab;
}

// Each call starts from emptied lists, with no name for Person B yet.
void StartComparison(Comparison &comp)
{
    comp.MatchesB.clear();
    comp.MatchesAB.clear();
    comp.FatherMatches.clear();
    comp.MotherMatches.clear();
    Log(comp.Log, QString());
    // Reset so that nothing below reads the previous file's Person B before RecogniseFileB
    // supplies a name.
    comp.PersonBName = NoPersonName;
}

void RecogniseFileB(Comparison &comp, const QString &fileBPath)
{
    QString subType, header;
    DetectFileType(fileBPath, comp.TypeB, subType, header, comp.PersonBName);
    comp.Log.Add(RunLog::To::WindowOnly, QStringLiteral("The matches of Person B, ") + comp.PersonBName +
                                             QStringLiteral(", will now be read and compared with Person A."));
}

// A GEDmatch file may name its tester by the kit id alone; the person whose name ends with it is
// Person B.
void NamePersonBByKitId(const RunShared &run, Comparison &comp)
{
    // A name with a space is taken as complete; only a GEDmatch kit id is looked up, and the first
    // person in People's iteration order that ends with it wins.
    if (comp.TypeB != MatchFileTypes::GEDmatch || comp.PersonBName.contains(QLatin1Char(' ')))
        return;
    for (auto it = run.People.cbegin(); it != run.People.cend(); ++it) {
        if (EndsWithOnlyOccurrence(it->Name, comp.PersonBName)) {
            comp.PersonBName = it->Name;
            comp.Log.Add(RunLog::To::FileBLabel, comp.PersonBName);
            return;
        }
    }
}

// This comparison's own copy of the people, with every mark that reading files has set so far and
// without another Person B's totals.
void TakePeople(const RunShared &run, Comparison &comp)
{
    comp.People = run.People;
    for (TPerson &p : comp.People) {
        p.Cluster.clear();
        p.BNSeg = 0;
        p.BCTot = 0;
        p.BCMax = 0;
        p.BXtot = 0;
    }
}

bool IsPersonAsOwnFile(const RunShared &run, const Comparison &comp)
{
    return (comp.TypeB == MatchFileTypes::GEDmatch || comp.TypeB == MatchFileTypes::MyHeritage) &&
           run.PersonAName == comp.PersonBName;
}

// Person B as File A writes the name; returns where Person A's rows with Person B start (the end of
// MatchesA when there are none). Exactly spelt rows first: another person may bear the name in other
// letter case.
qsizetype FindPersonBInFileA(const RunShared &run, Comparison &comp)
{
    const MatchList &a = run.MatchesA;
    // FindPersonRows gives the first row of that person or a.size(); the respelling makes later
    // lookups of PersonBName in People and in File A use File A's spelling.
    const qsizetype aStart = FindPersonRows(a, comp.PersonBName);
    if (aStart < a.size()) {
        comp.PersonBName = a[aStart].MatchName;
        comp.Log.Add(RunLog::To::FileBLabel, comp.PersonBName);
    }
    return aStart;
}

// Person A as File B writes the name; returns where Person B's rows with Person A start (the end of
// MatchesB when there are none).
qsizetype FindPersonAInFileB(RunShared &run, Comparison &comp)
{
    const MatchList &b = comp.MatchesB;
    // With Person A's name known the rows are found as in File A; otherwise the first File B row
    // that EndsWithOnlyOccurrence accepts supplies the full name and clears the missing flag for
    // later files.
    if (!run.PersonANameMissing) {
        const qsizetype bStart = FindPersonRows(b, run.PersonAName);
        if (bStart < b.size()) {
            run.PersonAName = b[bStart].MatchName;
            comp.Log.Add(RunLog::To::FileALabel, run.PersonAName);
        }
        return bStart;
    }
    for (qsizetype i = 0; i < b.size(); ++i) {
        if (EndsWithOnlyOccurrence(b[i].MatchName, run.PersonAName)) {
            run.PersonAName = b[i].MatchName;
            LogFileOnly(comp.Log, QStringLiteral("File B contains Person A's name: ") + run.PersonAName);
            run.PersonANameMissing = false;
            comp.Log.Add(RunLog::To::FileALabel, run.PersonAName);
            return i;
        }
    }
    return b.size();
}

struct InCommon {
    int people = 0;
    int segmentsWithA = 0;
    int segmentsWithB = 0;
};

void AddToParentList(const RunShared &run, Comparison &comp, const TMatch &row)
{
    TMatchAB parent = ABSegmentOf(row);
    // Any row that is not the father's is taken as the mother's, so callers pass only rows of one
    // of the two parents.
    if (row.MatchName == run.FatherName) {
        parent.Name = run.FatherName;
        comp.FatherMatches.append(parent);
    } else {
        parent.Name = run.MotherName;
        comp.MotherMatches.append(parent);
    }
}

// Person B's totals with each person, and the parents' segments with Person B, in one pass over
// Person B's rows.
InCommon RecordPersonBTotals(const RunShared &run, Comparison &comp)
{
    const MatchList &b = comp.MatchesB;
    InCommon common;
    int count = 0;
    double total = 0, largest = 0, xTotal = 0;
    for (qsizetype i = 0; i < b.size(); ++i) {
        const TMatch &row = b[i];
        // A parent's rows are still counted below as one of Person B's matches.
        if (row.MatchName == run.FatherName || row.MatchName == run.MotherName)
            AddToParentList(run, comp, row);
        ++count;
        // X rows go to their own total and never set the largest segment.
        if (row.Chromosome != QLatin1String("X")) {
            total += row.Centimorgans;
            largest = std::max(largest, row.Centimorgans);
        } else {
            xTotal += row.Centimorgans;
        }
        // A person's rows must lie together, since totals are stored at the last row of each run
        // of equal names. Worked: Bob's rows of 10 cM on 1, 5 cM on X and 7 cM on 2 give BNSeg 3,
        // BCTot 17, BCMax 10, BXtot 5.
        if (i + 1 == b.size() || b[i + 1].MatchName != row.MatchName) {
            auto person = comp.People.find(row.MatchName);
            // A name missing from comp.People adds to no total.
            if (person != comp.People.end()) {
                person->BNSeg = count;
                person->BCTot = total;
                person->BCMax = largest;
                person->BXtot = xTotal;
                ++common.people;
                common.segmentsWithA += person->ANSeg;
                common.segmentsWithB += person->BNSeg;
            }
            count = 0;
            total = largest = xTotal = 0;
        }
    }
    return common;
}

void SettleMrcaOfAAndB(const RunShared &run, Comparison &comp)
{
    const auto bPerson = comp.People.constFind(comp.PersonBName);
    // Empty when Person B is not among the people, and then nothing is logged.
    comp.BMrca = bPerson != comp.People.cend() ? bPerson->MRCA.toString() : QString();
    if (!comp.BMrca.isEmpty())
        LogFileOnly(comp.Log, QStringLiteral("The MRCA of Person A and B is: ") + comp.BMrca);
    if (comp.PersonBName == run.FatherName)
        LogFileOnly(comp.Log, QStringLiteral("Person B is the Father of Person A."));
    if (comp.PersonBName == run.MotherName)
        LogFileOnly(comp.Log, QStringLiteral("Person B is the Mother of Person A."));
}

struct SharedTotals {
    double total = 0;
    double largest = 0;
};

// The rows of one person from `start` on, as shared segments.
void AddABSegments(const MatchList &rows, qsizetype start, const QString &name, Comparison &comp,
                   SharedTotals &totals)
{
    for (qsizetype i = start; i < rows.size() && rows[i].MatchName == name; ++i) {
        const TMatch &row = rows[i];
        comp.MatchesAB.append(ABSegmentOf(row));
        totals.total += row.Centimorgans;
        if (row.Centimorgans > totals.largest)
            totals.largest = row.Centimorgans;
    }
}

// The shared segments from File A, or from File B when File A has none.
SharedTotals BuildSharedSegments(const RunShared &run, Comparison &comp, qsizetype aStart, qsizetype bStart)
{
    const MatchList &a = run.MatchesA;
    const MatchList &b = comp.MatchesB;
    SharedTotals totals;
    // File A is preferred: when it has Person B's rows, File B's rows with Person A are only
    // cross-checked afterwards, never added.
    if (aStart < a.size()) {
        AddABSegments(a, aStart, comp.PersonBName, comp, totals);
        LogFileOnly(comp.Log, QStringLiteral("These are Person A's matching segments with Person B:"));
        return totals;
    }
    Log(comp.Log, QStringLiteral("Person A's file does not have any segment matches with Person B."));
    if (bStart < b.size())
        Log(comp.Log, QStringLiteral("Person B's matches with Person A will be used."));
    else
        Log(comp.Log, QStringLiteral("Person B's file does not have any segment matches with Person A. Person A and B do not match."));
    if (bStart < b.size()) {
        // Uses run.PersonAName as FindPersonAInFileB respelt it, so the walk covers the rows found
        // at bStart.
        AddABSegments(b, bStart, run.PersonAName, comp, totals);
        LogFileOnly(comp.Log, QStringLiteral("These are Person B's matching segments with Person A:"));
    }
    return totals;
}

// Holds the shared segments taken from File A against Person B's rows with Person A.
void CrossCheckWithFileB(const RunShared &run, Comparison &comp, qsizetype bStart)
{
    const MatchList &b = comp.MatchesB;
    if (bStart >= b.size()) {
        LogFileOnly(comp.Log, QStringLiteral("Person B's file does not have any segment matches with Person A."));
        return;
    }
    qsizetype bEnd = bStart;
    while (bEnd < b.size() && b[bEnd].MatchName == run.PersonAName)
        ++bEnd;
    // Rows of Person B beyond the shared segments make the lists differ too.
    bool differs = bEnd - bStart != comp.MatchesAB.size();
    // Compared in order on chromosome, bounds and cM, not on name; any difference logs all of
    // Person B's rows with A and keeps the File A segments.
    for (qsizetype k = 0; !differs && k < comp.MatchesAB.size(); ++k) {
        const TMatchAB &s = comp.MatchesAB[k];
        const TMatch &r = b[bStart + k];
        differs = s.Chromosome != r.Chromosome || s.StartLocation != r.StartLocation ||
                  s.EndLocation != r.EndLocation || s.Centimorgans != r.Centimorgans;
    }
    if (!differs) {
        LogFileOnly(comp.Log, QStringLiteral("Person B's matches with Person A are the same as Person A's matches with Person B."));
        return;
    }
    LogFileOnly(comp.Log, QStringLiteral("Person B's matches with Person A are different than Person A's matches with Person B. They are:"));
    for (qsizetype i = bStart; i < bEnd; ++i)
        LogFileOnly(comp.Log, SegmentLine(b[i].Chromosome, b[i].StartLocation, b[i].EndLocation, b[i].Centimorgans));
    LogFileOnly(comp.Log, QStringLiteral("Person B's matches with Person A will not be used."));
}

void ReportSharedSegments(const RunShared &run, Comparison &comp, const SharedTotals &totals)
{
    if (comp.MatchesAB.isEmpty())
        return;
    Log(comp.Log, QStringLiteral("Persons A and B match each other on ") +
                      Plural(int(comp.MatchesAB.size()), QStringLiteral("segment"), QStringLiteral("s")) +
                      QStringLiteral(", ") + FormatGeneral(totals.total) + QStringLiteral(" cM total, ") +
                      FormatGeneral(totals.largest) + QStringLiteral(" cM largest"));
    // Only with at least one parent known, which CheckParentMatches relies on when it treats the
    // father unknown as the mother known.
    if (run.FatherName != NoPersonName || run.MotherName != NoPersonName)
        CheckParentMatches(run, comp);
}

void ReportInCommon(Comparison &comp, const InCommon &common)
{
    LogFileOnly(comp.Log, QStringLiteral("Persons A and B are in common with ") +
                              Plural(common.people, QStringLiteral("person"), QStringLiteral("people")) +
                              QStringLiteral(" on ") +
                              Plural(common.segmentsWithA, QStringLiteral("segment"), QStringLiteral("segments")) +
                              QStringLiteral(" with A and ") +
                              Plural(common.segmentsWithB, QStringLiteral("segment"), QStringLiteral("segments")) +
                              QStringLiteral(" with B."));
}

// The People sheet shows Person B's own entry as Person B.
void MarkPersonB(Comparison &comp)
{
    auto self = comp.People.find(comp.PersonBName);
    // Done last in CompareWithFileB: RecordPersonBTotals writes BNSeg for every person it finds,
    // so an earlier marker could be overwritten.
    if (self != comp.People.end())
        self->BNSeg = BNSegIsPersonB;
}

// When Person B is a parent, every shared segment counts as shared with that parent.
void UseSharedAsParentSegments(const RunShared &run, Comparison &comp)
{
    // The parent list becomes the shared segments themselves, so PairWithParent pairs the shared
    // segments with copies of themselves.
    auto copyAsParent = [&](MatchABList &parentList) {
        parentList = comp.MatchesAB;
        for (TMatchAB &m : parentList)
            m.Name = comp.PersonBName;
    };
    if (comp.PersonBName == run.FatherName)
        copyAsParent(comp.FatherMatches);
    if (comp.PersonBName == run.MotherName)
        copyAsParent(comp.MotherMatches);
}

// Gives each shared segment the bounds of the first parent segment it overlaps.
void PairWithParent(MatchABList &shared, const MatchABList &parents, bool father)
{
    // A merge walk: both lists must be sorted by chromosome in CompareChromosomes' order and then
    // by position. A parent segment stays current while shared segments pair with it, so several
    // may take its bounds. Ending at the parent's start is no overlap, starting at its end is:
    // against parent 150-300, segment 100-150 is passed over and 300-400 is paired.
    qsizetype s = 0, p = 0;
    while (s < shared.size() && p < parents.size()) {
        TMatchAB &seg = shared[s];
        const TMatchAB &par = parents[p];
        const int c = CompareChromosomes(seg.Chromosome, par.Chromosome);
        if (c < 0) {
            ++s;
        } else if (c == 0 && seg.EndLocation <= par.StartLocation) {
            ++s;
        } else if (c == 0 && seg.StartLocation <= par.EndLocation) {
            (father ? seg.FatherStart : seg.MotherStart) = par.StartLocation;
            (father ? seg.FatherEnd : seg.MotherEnd) = par.EndLocation;
            ++s;
        } else {
            // The parent segment lies before the shared one, on an earlier chromosome or ending
            // before it starts.
            ++p;
        }
    }
}

struct ParentCounts {
    int father = 0;
    int mother = 0;
    int both = 0;
};

bool FatherPaired(const TMatchAB &s)
{
    return s.FatherStart != 0 || s.FatherEnd != 0;
}

bool MotherPaired(const TMatchAB &s)
{
    return s.MotherStart != 0 || s.MotherEnd != 0;
}

// Both parents known: a segment neither shares with Person B is false; otherwise it is narrowed to
// the parents' bounds. Returns the remarks of its log line.
QString CheckWithBothParents(TMatchAB &s, ParentCounts &counts)
{
    const bool fatherPaired = FatherPaired(s);
    const bool motherPaired = MotherPaired(s);
    if (!fatherPaired && !motherPaired) {
        // Zero bounds mark the segment false; ChildRangeRemarks then leaves its end out.
        s.ChildStartLocation = 0;
        s.ChildEndLocation = 0;
        return QStringLiteral(", no parent match, will be considered false");
    }
    if (fatherPaired != motherPaired) {
        // With one parent paired, the child range becomes its overlap with that parent's segment.
        const int32_t pStart = fatherPaired ? s.FatherStart : s.MotherStart;
        const int32_t pEnd = fatherPaired ? s.FatherEnd : s.MotherEnd;
        ++(fatherPaired ? counts.father : counts.mother);
        if (pStart > s.ChildStartLocation)
            s.ChildStartLocation = pStart;
        if (pEnd < s.ChildEndLocation)
            s.ChildEndLocation = pEnd;
        return fatherPaired ? QStringLiteral(", with father only") : QStringLiteral(", with mother only");
    }
    QString remarks = QStringLiteral(", with both father and mother");
    ++counts.both;
    // With both paired, the child range is clipped to the span from the earlier parent start to
    // the later parent end, then each parent bound inside it is named. Worked: segment 100-500,
    // father 150-400, mother 120-600 give child 120-500 with "father starts at 150" and "father
    // ends at 400".
    const int32_t lowStart = std::min(s.FatherStart, s.MotherStart);
    const int32_t highEnd = std::max(s.FatherEnd, s.MotherEnd);
    if (lowStart > s.ChildStartLocation)
        s.ChildStartLocation = lowStart;
    if (highEnd < s.ChildEndLocation)
        s.ChildEndLocation = highEnd;
    if (s.FatherStart > s.ChildStartLocation)
        remarks += QStringLiteral(", father starts at ") + QString::number(s.FatherStart);
    if (s.MotherStart > s.ChildStartLocation)
        remarks += QStringLiteral(", mother starts at ") + QString::number(s.MotherStart);
    if (s.FatherEnd < s.ChildEndLocation)
        remarks += QStringLiteral(", father ends at ") + QString::number(s.FatherEnd);
    if (s.MotherEnd < s.ChildEndLocation)
        remarks += QStringLiteral(", mother ends at ") + QString::number(s.MotherEnd);
    return remarks;
}

// One parent known: the segment may come from the other, so only a parent's end within the margin
// narrows it. Returns the remarks of its log line.
QString CheckWithOneParent(TMatchAB &s, bool father, ParentCounts &counts)
{
    // In base pairs. Worked: a child start of 10,000,000 moves to a father start of 11,000,000 but
    // not to 11,500,000 or beyond; the end moves inward only by the same rule.
    constexpr int32_t Margin = 1500000;
    // An unpaired segment keeps its range and adds to no count.
    if (!(father ? FatherPaired(s) : MotherPaired(s))) {
        return father ? QStringLiteral(", not with father, is either with mother or is false")
                      : QStringLiteral(", not with mother, is either with father or is false");
    }
    const int32_t pStart = father ? s.FatherStart : s.MotherStart;
    const int32_t pEnd = father ? s.FatherEnd : s.MotherEnd;
    if (pStart > s.ChildStartLocation && pStart < s.ChildStartLocation + Margin)
        s.ChildStartLocation = pStart;
    if (pEnd < s.ChildEndLocation && pEnd > s.ChildEndLocation - Margin)
        s.ChildEndLocation = pEnd;
    ++(father ? counts.father : counts.mother);
    return father ? QStringLiteral(", with father, may also be with mother")
                  : QStringLiteral(", with mother, may also be with father");
}

QString ChildRangeRemarks(const TMatchAB &s)
{
    QString remarks;
    // Measured against the original bounds; a false segment's zero end is left out.
    if (s.ChildStartLocation > s.StartLocation)
        remarks += QStringLiteral(", start increased to ") + QString::number(s.ChildStartLocation);
    if (s.ChildEndLocation < s.EndLocation && s.ChildEndLocation != 0)
        remarks += QStringLiteral(", end decreased to ") + QString::number(s.ChildEndLocation);
    return remarks;
}

void ReportParentCounts(Comparison &comp, bool fatherKnown, bool motherKnown, const ParentCounts &counts)
{
    const int n = int(comp.MatchesAB.size());
    auto segs = [](int count) { return Plural(count, QStringLiteral("segment"), QStringLiteral("s")); };
    if (fatherKnown && motherKnown) {
        LogFileOnly(comp.Log, QStringLiteral("Father of A matches alone on ") + segs(counts.father) +
                                  QStringLiteral(". Mother of A matches alone on ") + segs(counts.mother) +
                                  QStringLiteral("."));
        // The segments neither parent matches are what remains of n: 10 segments with 3
        // father-only, 2 mother-only and 4 both leave 1.
        LogFileOnly(comp.Log, QStringLiteral("Both Father and Mother of A match on ") + segs(counts.both) +
                                  QStringLiteral(". Neither Father nor Mother of A match on ") +
                                  segs(n - counts.father - counts.mother - counts.both) + QStringLiteral("."));
    } else if (fatherKnown) {
        LogFileOnly(comp.Log, QStringLiteral("Father of A matches on ") + segs(counts.father) +
                                  QStringLiteral(". Father does not match on ") + segs(n - counts.father) +
                                  QStringLiteral("."));
    } else {
        // Also reached with the father unknown; ReportSharedSegments allows that only with the
        // mother known.
        LogFileOnly(comp.Log, QStringLiteral("Mother of A matches on ") + segs(counts.mother) +
                                  QStringLiteral(". Mother does not match on ") + segs(n - counts.mother) +
                                  QStringLiteral("."));
    }
}

}  // namespace

bool CompareWithFileB(RunShared &run, Comparison &comp, const QString &fileBPath, QString *error)
{
    // Cleared first, so a false return with an empty error means the file was skipped or not read
    // rather than a read error.
    if (error)
        error->clear();
    StartComparison(comp);
    RecogniseFileB(comp, fileBPath);
    NamePersonBByKitId(run, comp);
    LogFileOnly(comp.Log, QStringLiteral("Person B: ") + comp.PersonBName);
    LogFileOnly(comp.Log, QStringLiteral("File B: ") + fileBPath);

    // Skipped before reading; the people are still taken so that comp.People belongs to this file.
    if (IsPersonAsOwnFile(run, comp)) {
        Log(comp.Log, QStringLiteral("*** Person A is the same as Person B. Skipping this file."));
        TakePeople(run, comp);
        return false;
    }
    QString readError;
    const bool read = InputChromosomeMatchFile(run, comp.Log, fileBPath, QStringLiteral("B"), comp.MatchesB, &readError);
    // On a read error TakePeople is not reached and comp.People keeps what an earlier call left in
    // it.
    if (!readError.isEmpty()) {
        if (error)
            *error = readError;
        return false;
    }
    // Taken after the read, so the copy holds the people as reading File B left them; a read
    // returning false without an error still gets them.
    TakePeople(run, comp);
    if (!read)
        return false;

    // Both names are respelt before the totals, the MRCA lookup and the shared segments use them.
    const qsizetype aStart = FindPersonBInFileA(run, comp);
    const qsizetype bStart = FindPersonAInFileB(run, comp);
    const InCommon common = RecordPersonBTotals(run, comp);
    SettleMrcaOfAAndB(run, comp);
    const SharedTotals totals = BuildSharedSegments(run, comp, aStart, bStart);
    // Only segments taken from File A are cross-checked; otherwise they came from File B itself.
    if (aStart < run.MatchesA.size())
        CrossCheckWithFileB(run, comp, bStart);
    ReportSharedSegments(run, comp, totals);
    ReportInCommon(comp, common);
    MarkPersonB(comp);
    return true;
}

void CheckParentMatches(const RunShared &run, Comparison &comp)
{
    LogFileOnly(comp.Log, QStringLiteral("Checking parent matches against each of Person A's matches with Person B:"));
    // Before pairing, so that a parent who is Person B pairs with the shared segments.
    UseSharedAsParentSegments(run, comp);

    const bool fatherKnown = run.FatherName != NoPersonName;
    const bool motherKnown = run.MotherName != NoPersonName;
    if (fatherKnown)
        PairWithParent(comp.MatchesAB, comp.FatherMatches, true);
    if (motherKnown)
        PairWithParent(comp.MatchesAB, comp.MotherMatches, false);

    ParentCounts counts;
    for (TMatchAB &s : comp.MatchesAB) {
        // fatherKnown alone picks the parent in the one-parent case, so with the father unknown
        // the mother is checked.
        QString remarks = fatherKnown && motherKnown ? CheckWithBothParents(s, counts)
                                                     : CheckWithOneParent(s, fatherKnown, counts);
        remarks += ChildRangeRemarks(s);
        LogFileOnly(comp.Log, SegmentLine(s.Chromosome, s.StartLocation, s.EndLocation, s.Centimorgans) + remarks);
    }
    ReportParentCounts(comp, fatherKnown, motherKnown, counts);
}
