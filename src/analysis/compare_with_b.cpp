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
    ab.ChildStartLocation = row.StartLocation;
    ab.ChildEndLocation = row.EndLocation;
    return ab;
}

}  // namespace

bool CompareWithFileB(RunShared &run, Comparison &comp, const QString &fileBPath)
{
    comp.MatchesB.clear();
    comp.MatchesAB.clear();
    comp.FatherMatches.clear();
    comp.MotherMatches.clear();
    Log(comp.Log, QString());
    comp.PersonBName = NoPersonName;

    QString subType, header;
    DetectFileType(fileBPath, comp.TypeB, subType, header, comp.PersonBName);

    comp.Log.Add(RunLog::To::WindowOnly, QStringLiteral("The matches of Person B, ") + comp.PersonBName +
                                             QStringLiteral(", will now be read and compared with Person A."));

    bool kitSearch = comp.TypeB == MatchFileTypes::GEDmatch && !comp.PersonBName.contains(QLatin1Char(' '));
    for (auto it = run.People.cbegin(); kitSearch && it != run.People.cend(); ++it) {
        if (EndsWithOnlyOccurrence(it->Name, comp.PersonBName)) {
            comp.PersonBName = it->Name;
            comp.Log.Add(RunLog::To::FileBLabel, comp.PersonBName);
            kitSearch = false;
        }
    }
    // This comparison's own copy of the people, with every mark that reading files has set so
    // far and without another Person B's totals.
    auto takePeople = [&] {
        comp.People = run.People;
        for (TPerson &p : comp.People) {
            p.Cluster.clear();
            p.BNSeg = 0;
            p.BCTot = 0;
            p.BCMax = 0;
            p.BXtot = 0;
        }
    };

    LogFileOnly(comp.Log, QStringLiteral("Person B: ") + comp.PersonBName);
    LogFileOnly(comp.Log, QStringLiteral("File B: ") + fileBPath);

    if ((comp.TypeB == MatchFileTypes::GEDmatch || comp.TypeB == MatchFileTypes::MyHeritage) &&
        run.PersonAName == comp.PersonBName) {
        Log(comp.Log, QStringLiteral("*** Person A is the same as Person B. Skipping this file."));
        takePeople();
        return false;
    }

    const bool read = InputChromosomeMatchFile(run, comp.Log, fileBPath, QStringLiteral("B"), comp.MatchesB);
    takePeople();
    if (!read)
        return false;

    const MatchList &a = run.MatchesA;
    const MatchList &b = comp.MatchesB;

    // Exactly spelt rows first: another person may bear the name in other letter case.
    const qsizetype aStart = FindPersonRows(a, comp.PersonBName);
    if (aStart < a.size()) {
        comp.PersonBName = a[aStart].MatchName;
        comp.Log.Add(RunLog::To::FileBLabel, comp.PersonBName);
    }

    qsizetype bStart = b.size();
    if (run.PersonANameMissing) {
        for (qsizetype i = 0; i < b.size(); ++i) {
            if (EndsWithOnlyOccurrence(b[i].MatchName, run.PersonAName)) {
                run.PersonAName = b[i].MatchName;
                LogFileOnly(comp.Log, QStringLiteral("File B contains Person A's name: ") + run.PersonAName);
                run.PersonANameMissing = false;
                comp.Log.Add(RunLog::To::FileALabel, run.PersonAName);
                bStart = i;
                break;
            }
        }
    } else {
        bStart = FindPersonRows(b, run.PersonAName);
        if (bStart < b.size()) {
            run.PersonAName = b[bStart].MatchName;
            comp.Log.Add(RunLog::To::FileALabel, run.PersonAName);
        }
    }

    // Person B's totals with each person, and the parents' segments with Person B.
    int peopleInCommon = 0, segmentsWithA = 0, segmentsWithB = 0;
    int count = 0;
    double total = 0, largest = 0, xTotal = 0;
    for (qsizetype i = 0; i < b.size(); ++i) {
        const TMatch &row = b[i];
        if (row.MatchName == run.FatherName || row.MatchName == run.MotherName) {
            TMatchAB parent = ABSegmentOf(row);
            if (row.MatchName == run.FatherName) {
                parent.Name = run.FatherName;
                comp.FatherMatches.append(parent);
            } else {
                parent.Name = run.MotherName;
                comp.MotherMatches.append(parent);
            }
        }
        ++count;
        if (row.Chromosome != QLatin1String("X")) {
            total += row.Centimorgans;
            largest = std::max(largest, row.Centimorgans);
        } else {
            xTotal += row.Centimorgans;
        }
        if (i + 1 == b.size() || b[i + 1].MatchName != row.MatchName) {
            auto person = comp.People.find(row.MatchName);
            if (person != comp.People.end()) {
                person->BNSeg = count;
                person->BCTot = total;
                person->BCMax = largest;
                person->BXtot = xTotal;
                ++peopleInCommon;
                segmentsWithA += person->ANSeg;
                segmentsWithB += person->BNSeg;
            }
            count = 0;
            total = largest = xTotal = 0;
        }
    }

    const auto bPerson = comp.People.constFind(comp.PersonBName);
    comp.BMrca = bPerson != comp.People.cend() ? bPerson->MRCA.toString() : QString();
    if (!comp.BMrca.isEmpty())
        LogFileOnly(comp.Log, QStringLiteral("The MRCA of Person A and B is: ") + comp.BMrca);
    if (comp.PersonBName == run.FatherName)
        LogFileOnly(comp.Log, QStringLiteral("Person B is the Father of Person A."));
    if (comp.PersonBName == run.MotherName)
        LogFileOnly(comp.Log, QStringLiteral("Person B is the Mother of Person A."));

    double abTotal = 0, abLargest = 0;
    auto addABSegment = [&](const TMatch &row) {
        comp.MatchesAB.append(ABSegmentOf(row));
        abTotal += row.Centimorgans;
        if (row.Centimorgans > abLargest)
            abLargest = row.Centimorgans;
    };

    const bool fromFileA = aStart < a.size();
    if (fromFileA) {
        for (qsizetype i = aStart; i < a.size() && a[i].MatchName == comp.PersonBName; ++i)
            addABSegment(a[i]);
        LogFileOnly(comp.Log, QStringLiteral("These are Person A's matching segments with Person B:"));
    } else {
        Log(comp.Log, QStringLiteral("Person A's file does not have any segment matches with Person B."));
        if (bStart < b.size())
            Log(comp.Log, QStringLiteral("Person B's matches with Person A will be used."));
        else
            Log(comp.Log, QStringLiteral("Person B's file does not have any segment matches with Person A. Person A and B do not match."));
        if (bStart < b.size()) {
            for (qsizetype i = bStart; i < b.size() && b[i].MatchName == run.PersonAName; ++i)
                addABSegment(b[i]);
            LogFileOnly(comp.Log, QStringLiteral("These are Person B's matching segments with Person A:"));
        }
    }

    if (fromFileA) {
        if (bStart >= b.size()) {
            LogFileOnly(comp.Log, QStringLiteral("Person B's file does not have any segment matches with Person A."));
        } else {
            qsizetype bEnd = bStart;
            while (bEnd < b.size() && b[bEnd].MatchName == run.PersonAName)
                ++bEnd;
            // Rows of Person B beyond the shared segments make the lists differ too.
            bool differs = bEnd - bStart != comp.MatchesAB.size();
            for (qsizetype k = 0; !differs && k < comp.MatchesAB.size(); ++k) {
                const TMatchAB &s = comp.MatchesAB[k];
                const TMatch &r = b[bStart + k];
                differs = s.Chromosome != r.Chromosome || s.StartLocation != r.StartLocation ||
                          s.EndLocation != r.EndLocation || s.Centimorgans != r.Centimorgans;
            }
            if (differs) {
                LogFileOnly(comp.Log, QStringLiteral("Person B's matches with Person A are different than Person A's matches with Person B. They are:"));
                for (qsizetype i = bStart; i < bEnd; ++i)
                    LogFileOnly(comp.Log, SegmentLine(b[i].Chromosome, b[i].StartLocation, b[i].EndLocation, b[i].Centimorgans));
                LogFileOnly(comp.Log, QStringLiteral("Person B's matches with Person A will not be used."));
            } else {
                LogFileOnly(comp.Log, QStringLiteral("Person B's matches with Person A are the same as Person A's matches with Person B."));
            }
        }
    }

    if (!comp.MatchesAB.isEmpty()) {
        Log(comp.Log, QStringLiteral("Persons A and B match each other on ") +
                          Plural(int(comp.MatchesAB.size()), QStringLiteral("segment"), QStringLiteral("s")) +
                          QStringLiteral(", ") + FormatGeneral(abTotal) + QStringLiteral(" cM total, ") +
                          FormatGeneral(abLargest) + QStringLiteral(" cM largest"));
        if (run.FatherName != NoPersonName || run.MotherName != NoPersonName)
            CheckParentMatches(run, comp);
    }

    LogFileOnly(comp.Log, QStringLiteral("Persons A and B are in common with ") +
                              Plural(peopleInCommon, QStringLiteral("person"), QStringLiteral("people")) + QStringLiteral(" on ") +
                              Plural(segmentsWithA, QStringLiteral("segment"), QStringLiteral("segments")) +
                              QStringLiteral(" with A and ") +
                              Plural(segmentsWithB, QStringLiteral("segment"), QStringLiteral("segments")) +
                              QStringLiteral(" with B."));

    auto self = comp.People.find(comp.PersonBName);
    if (self != comp.People.end())
        self->BNSeg = BNSegIsPersonB;
    return true;
}

void CheckParentMatches(const RunShared &run, Comparison &comp)
{
    LogFileOnly(comp.Log, QStringLiteral("Checking parent matches against each of Person A's matches with Person B:"));
    auto copyAsParent = [&](MatchABList &parentList) {
        parentList = comp.MatchesAB;
        for (TMatchAB &m : parentList)
            m.Name = comp.PersonBName;
    };
    if (comp.PersonBName == run.FatherName)
        copyAsParent(comp.FatherMatches);
    if (comp.PersonBName == run.MotherName)
        copyAsParent(comp.MotherMatches);

    const bool fatherKnown = run.FatherName != NoPersonName;
    const bool motherKnown = run.MotherName != NoPersonName;

    auto pairWalk = [&](const MatchABList &parents, bool father) {
        qsizetype s = 0, p = 0;
        MatchABList &shared = comp.MatchesAB;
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
                ++p;
            }
        }
    };
    if (fatherKnown)
        pairWalk(comp.FatherMatches, true);
    if (motherKnown)
        pairWalk(comp.MotherMatches, false);

    int withFather = 0, withMother = 0, withBoth = 0;
    constexpr int32_t Margin = 1500000;
    for (TMatchAB &s : comp.MatchesAB) {
        QString remarks;
        const bool fatherPaired = s.FatherStart != 0 || s.FatherEnd != 0;
        const bool motherPaired = s.MotherStart != 0 || s.MotherEnd != 0;
        if (fatherKnown && motherKnown) {
            if (!fatherPaired && !motherPaired) {
                remarks = QStringLiteral(", no parent match, will be considered false");
                s.ChildStartLocation = 0;
                s.ChildEndLocation = 0;
            } else if (fatherPaired && !motherPaired) {
                remarks = QStringLiteral(", with father only");
                ++withFather;
                if (s.FatherStart > s.ChildStartLocation)
                    s.ChildStartLocation = s.FatherStart;
                if (s.FatherEnd < s.ChildEndLocation)
                    s.ChildEndLocation = s.FatherEnd;
            } else if (motherPaired && !fatherPaired) {
                remarks = QStringLiteral(", with mother only");
                ++withMother;
                if (s.MotherStart > s.ChildStartLocation)
                    s.ChildStartLocation = s.MotherStart;
                if (s.MotherEnd < s.ChildEndLocation)
                    s.ChildEndLocation = s.MotherEnd;
            } else {
                remarks = QStringLiteral(", with both father and mother");
                ++withBoth;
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
            }
        } else {
            const bool father = fatherKnown;
            const bool paired = father ? fatherPaired : motherPaired;
            const int32_t pStart = father ? s.FatherStart : s.MotherStart;
            const int32_t pEnd = father ? s.FatherEnd : s.MotherEnd;
            if (!paired) {
                remarks = father ? QStringLiteral(", not with father, is either with mother or is false")
                                 : QStringLiteral(", not with mother, is either with father or is false");
            } else {
                if (pStart > s.ChildStartLocation && pStart < s.ChildStartLocation + Margin)
                    s.ChildStartLocation = pStart;
                if (pEnd < s.ChildEndLocation && pEnd > s.ChildEndLocation - Margin)
                    s.ChildEndLocation = pEnd;
                remarks = father ? QStringLiteral(", with father, may also be with mother")
                                 : QStringLiteral(", with mother, may also be with father");
                ++(father ? withFather : withMother);
            }
        }
        if (s.ChildStartLocation > s.StartLocation)
            remarks += QStringLiteral(", start increased to ") + QString::number(s.ChildStartLocation);
        if (s.ChildEndLocation < s.EndLocation && s.ChildEndLocation != 0)
            remarks += QStringLiteral(", end decreased to ") + QString::number(s.ChildEndLocation);
        LogFileOnly(comp.Log, SegmentLine(s.Chromosome, s.StartLocation, s.EndLocation, s.Centimorgans) + remarks);
    }

    const int n = int(comp.MatchesAB.size());
    auto segs = [](int count) { return Plural(count, QStringLiteral("segment"), QStringLiteral("s")); };
    if (fatherKnown && motherKnown) {
        LogFileOnly(comp.Log, QStringLiteral("Father of A matches alone on ") + segs(withFather) +
                                  QStringLiteral(". Mother of A matches alone on ") + segs(withMother) + QStringLiteral("."));
        LogFileOnly(comp.Log, QStringLiteral("Both Father and Mother of A match on ") + segs(withBoth) +
                                  QStringLiteral(". Neither Father nor Mother of A match on ") +
                                  segs(n - withFather - withMother - withBoth) + QStringLiteral("."));
    } else if (fatherKnown) {
        LogFileOnly(comp.Log, QStringLiteral("Father of A matches on ") + segs(withFather) +
                                  QStringLiteral(". Father does not match on ") + segs(n - withFather) + QStringLiteral("."));
    } else {
        LogFileOnly(comp.Log, QStringLiteral("Mother of A matches on ") + segs(withMother) +
                                  QStringLiteral(". Mother does not match on ") + segs(n - withMother) + QStringLiteral("."));
    }
}
