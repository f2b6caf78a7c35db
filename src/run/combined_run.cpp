#include "run/combined_run.h"

#include "analysis/bin_votes.h"
#include "analysis/compare_with_b.h"
#include "analysis/group_regions.h"
#include "analysis/people_summary.h"
#include "analysis/triangulation.h"
#include "core/run_log.h"
#include "import/chromosomes.h"
#include "import/file_recognition.h"
#include "import/match_file_reader.h"
#include "import/numbers.h"
#include "import/texts.h"
#include "output/dna_painter.h"
#include "output/people_sheet.h"
#include "output/result_workbook.h"
#include "platform/workbook_writer.h"
#include "run/ordered_workers.h"
#include "run/run_driver.h"
#include "run/run_state.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>
#include <deque>
#include <vector>
#include <memory>

namespace {

const QString FullTriangulation = QStringLiteral("Full Triangulation");


QChar SideLetter(const TAnalysis &row)
{
    return row.TGroup.size() >= 3 ? row.TGroup[2] : QChar();
}

// Below "Full Triangulation" (the parent statuses), equal, or above.
int StatusClass(const QString &status)
{
    const int c = QString::compare(status, FullTriangulation, Qt::CaseSensitive);
    return c < 0 ? -1 : (c == 0 ? 0 : 1);
}

// Drops Person A's own files, repeats and people who do not match Person A.
void PrePass(RunState &state, RunContext &run)
{
    const MainFormControls &form = state.Form;
    Log(state.Shared.Log, QString());
    LogFileOnly(state.Shared.Log, QStringLiteral("Comparing and then combining with up to ") +
                                      Plural(int(state.PersonBFiles.size()), state.Shared.TypeA + QStringLiteral(" segment match file"), QStringLiteral("s")) +
                                      (form.InclSubBCheckBox.Checked ? QStringLiteral(" in the folder and subfolders of: ")
                                                                     : QStringLiteral(" in the folder: ")) +
                                      state.FolderBName);
    int kept = 0;
    for (qsizetype k = state.PersonBFiles.size() - 1; k >= 0; --k) {
        state.UI().ProcessMessages();
        if (state.Shared.Cancelled)
            return;
        if (k >= state.PersonBFiles.size())
            continue;  // a handler run at the pump changed the list
        const QString entry = state.PersonBFiles[k];
        QString subType, header;
        DetectFileType(entry, state.Current.TypeB, subType, header, state.Current.PersonBName);
        const QString name = state.Current.PersonBName;
        // Person A's own file, unless the name is spelt exactly as another match of Person A's.
        if (name == state.Shared.PersonAName || (SameIgnoringCase(name, state.Shared.PersonAName) && !state.Shared.People.contains(name))) {
            LogFileOnly(state.Shared.Log, QStringLiteral("*** Name of Person B ") + name + QStringLiteral(" is the same as Person A, file: ") + entry);
            state.PersonBFiles.removeAt(k);
            ++run.FilesDroppedCount;
            continue;
        }
        bool repeat = state.Shared.PersonBNames.contains(name);
        if (!repeat && state.Shared.TypeA == MatchFileTypes::GEDmatch) {
            for (const QString &n : std::as_const(state.Shared.PersonBNames))
                repeat = repeat || n.contains(name);
        }
        if (repeat) {
            LogFileOnly(state.Shared.Log, QStringLiteral("Already found ") + name + QStringLiteral(" so skipping file: ") + entry);
            state.PersonBFiles.removeAt(k);
            ++run.FilesDroppedCount;
            continue;
        }
        const qsizetype found =
            FindPersonRows(state.Shared.MatchesA, name, state.Current.TypeB == MatchFileTypes::GEDmatch);
        if (found < state.Shared.MatchesA.size()) {
            state.Current.PersonBName = state.Shared.MatchesA[found].MatchName;
            state.Shared.PersonBNames.prepend(state.Current.PersonBName);
            ++kept;
            LogFileOnly(state.Shared.Log, QStringLiteral("Match %1 with: ").arg(kept) + state.Current.PersonBName + QStringLiteral(" in file: ") + entry);
        } else {
            LogFileOnly(state.Shared.Log, QStringLiteral("*** No match with: ") + name + QStringLiteral(", file: ") + entry);
            state.PersonBFiles.removeAt(k);
            ++run.FilesDroppedCount;
        }
    }
}

}  // namespace

void MergeCombinedPaths(const PathTable &from, PathTable &into)
{
    for (int c = 1; c <= ChromosomeCount; ++c) {
        for (int b = 0; b <= ChromosomeMbp[c]; ++b) {
            const QString &code = from.at(c, b);
            QString &merged = into.at(c, b);
            if (merged.isEmpty()) {
                merged = code;
            } else if (!code.isEmpty()) {
                merged += QLatin1Char(',');
                merged += code;
            }
        }
    }
}

namespace {

void GatherRows(const AnalysisList &rows, std::array<AnalysisList, 24> &byChromosome, bool firstComparison)
{
    QString previousChromosome;
    int number = 0;
    for (const TAnalysis &row : rows) {
        if (row.Chromosome != previousChromosome || number == 0) {
            number = ChromosomeNumber(row.Chromosome);
            previousChromosome = row.Chromosome;
        }
        if (number < 1 || number > ChromosomeCount)
            continue;  // only the table chromosomes have lists
        if (firstComparison || (row.Status != Status::SingleAC && row.Status != Status::SmallAC))
            byChromosome[number].append(row);
    }
}

QString Percent(int part, int total)
{
    return QLocale().toString(double(part) * 100.0 / (total == 0 ? 1 : total), 'f', 1);
}

// Each bin of the chromosome settled by the vote over every Person B's codes; the comparison's
// path tables take the settled codes.
void VoteCombinedBins(Comparison &comp, int c, PathTable &combinedF, PathTable &combinedM)
{
    for (int b = 0; b <= ChromosomeMbp[c]; ++b) {
        VoteBinPath(QLatin1Char('F'), combinedF.at(c, b), QString());
        VoteBinPath(QLatin1Char('M'), combinedM.at(c, b), QString());
        comp.PathF.at(c, b) = combinedF.at(c, b);
        comp.PathM.at(c, b) = combinedM.at(c, b);
    }
}

// The side of each group (one Person C, one A-C segment, rows of several Person Bs), in the
// sorted order; a group's later rows without Person B evidence get the status "DEL".
void SettleGroupSides(AnalysisList &rows, bool fatherIsB, bool motherIsB)
{
    QChar groupSide = QLatin1Char(' ');
    QString groupName;
    int32_t groupStart = 0;
    bool fatherSeen = false, motherSeen = false;
    for (TAnalysis &row : rows) {
        if (row.Status == Status::Inferred) {
            row.TGroup = row.TGroup.left(3);
            continue;
        }
        QChar s = SideLetter(row);
        if (row.MatchName != groupName || row.ACStart != groupStart) {
            groupSide = QLatin1Char(' ');
            groupName = row.MatchName;
            groupStart = row.ACStart;
            fatherSeen = motherSeen = false;
        } else if (row.Status == Status::SingleAC || row.Status == Status::SmallAC) {
            row.Status = QStringLiteral("DEL");
            continue;
        }
        const int cls = StatusClass(row.Status);
        if (cls < 0) {
            if (s == QLatin1Char('F'))
                fatherSeen = true;
            if (s == QLatin1Char('M'))
                motherSeen = true;
        }
        if (cls <= 0) {
            if (s == QLatin1Char('U')) {
                if (groupSide == QLatin1Char('F') || groupSide == QLatin1Char('M'))
                    s = groupSide;
            } else if (groupSide == QLatin1Char(' ')) {
                groupSide = s;
            } else if (groupSide != s) {
                groupSide = QLatin1Char('U');
            }
        } else if (groupSide == QLatin1Char('F') || groupSide == QLatin1Char('M')) {
            s = groupSide;
        }
        if (s == QLatin1Char('U') && groupSide == QLatin1Char('U'))
            row.AncestPath = QStringLiteral("both");
        if (fatherIsB && motherIsB && !fatherSeen && !motherSeen) {
            s = QLatin1Char('U');
            row.AncestPath = QStringLiteral("No Parent");
        }
        row.TGroup = row.TGroup.left(2) + s;
    }
}

void DropDeletedRows(AnalysisList &rows)
{
    for (qsizetype i = rows.size() - 1; i >= 0; --i) {
        if (rows[i].Status == QLatin1String("DEL"))
            rows.removeAt(i);
    }
}

// Each father or mother side row takes its region's path over every Person B, with the path it
// had from its own Person B after " was " when that differs.
void SetRegionPaths(Comparison &comp, int c)
{
    for (TAnalysis &row : comp.AnalysisByChr[c]) {
        const QChar side = SideLetter(row);
        if (row.Status == Status::Inferred || (side != QLatin1Char('F') && side != QLatin1Char('M')))
            continue;
        const QString old = row.AncestPath;
        row.AncestPath = RegionPath(comp, side, c, row.ValidACStart, row.ValidACEnd);
        if (!old.isEmpty() && old != row.AncestPath)
            row.AncestPath += QStringLiteral(" was ") + old;
    }
}

}  // namespace

void SettleCombinedChromosome(Comparison &comp, int c, PathTable &combinedF, PathTable &combinedM, bool fatherIsB,
                              bool motherIsB)
{
    AnalysisList &rows = comp.AnalysisByChr[c];
    std::sort(rows.begin(), rows.end(), [](const TAnalysis &l, const TAnalysis &r) { return CompareCombinedRows(l, r) < 0; });
    VoteCombinedBins(comp, c, combinedF, combinedM);
    SettleGroupSides(rows, fatherIsB, motherIsB);
    DropDeletedRows(rows);
    AssignGroupRegions(rows, QLatin1Char('F'), c, comp.PathF);
    AssignGroupRegions(rows, QLatin1Char('M'), c, comp.PathM);
    SetRegionPaths(comp, c);
}

int CompareCombinedRows(const TAnalysis &l, const TAnalysis &r)
{
    int c = CompareChromosomes(l.Chromosome, r.Chromosome);
    if (c != 0)
        return c;
    if (l.ACStart != r.ACStart)
        return l.ACStart < r.ACStart ? -1 : 1;
    if (l.ACEnd != r.ACEnd)
        return l.ACEnd < r.ACEnd ? -1 : 1;
    c = QString::compare(l.MatchName, r.MatchName, Qt::CaseSensitive);
    if (c != 0)
        return c;
    c = CompareBooleans(StatusClass(l.Status) < 0, StatusClass(r.Status) < 0);
    if (c != 0)
        return c;
    c = CompareBooleans(l.Status == FullTriangulation, r.Status == FullTriangulation);
    if (c != 0)
        return c;
    const QChar ls = SideLetter(l), rs = SideLetter(r);
    if (ls != rs)
        return ls < rs ? -1 : 1;
    if (l.BCStart != r.BCStart)
        return l.BCStart < r.BCStart ? -1 : 1;
    if (l.BCEnd != r.BCEnd)
        return l.BCEnd < r.BCEnd ? -1 : 1;
    return QString::compare(l.PersonB_Name, r.PersonB_Name, Qt::CaseSensitive);
}

// Whole cM 0..25, 25 for at least 25: compared before the cast, as a cM read from a file may lie
// beyond int or be no number at all.
static int SizeBucket(double cM)
{
    return cM >= 25 ? 25 : cM >= 1 ? int(cM)
                                   : 0;
}

QStringList SegmentSizeSummary(const RunState &state)
{
    enum { F,
           M,
           U,
           X,
           Inf,
           Tables };
    std::array<std::array<int, 26>, Tables> counts{};
    int inferredWithoutCM = 0;
    for (int c = 1; c <= ChromosomeCount; ++c) {
        const AnalysisList &rows = state.Current.AnalysisByChr[c];
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const TAnalysis &row = rows[i];
            if (row.Status == Status::Inferred || row.Status == Status::SmallInferred) {
                if (row.BcM == 0)
                    ++inferredWithoutCM;
                else
                    ++counts[Inf][SizeBucket(row.BcM)];
                continue;
            }
            if (i > 0 && rows[i - 1].MatchName == row.MatchName && rows[i - 1].ACStart == row.ACStart)
                continue;
            const int bucket = SizeBucket(row.AcM);
            switch (SideLetter(row).unicode()) {
            case 'F': ++counts[F][bucket]; break;
            case 'M': ++counts[M][bucket]; break;
            case 'U': ++counts[U][bucket]; break;
            case 'X': ++counts[X][bucket]; break;
            default: break;
            }
        }
    }
    QStringList lines;
    std::array<int, Tables> sums{};
    for (int k = 25; k >= state.Shared.MinTriangCM && k >= 0; --k) {
        bool any = false;
        for (int t = 0; t < Tables; ++t)
            any = any || counts[t][k] > 0;
        if (!any)
            continue;
        for (int t = 0; t < Tables; ++t)
            sums[t] += counts[t][k];
        const int total = counts[F][k] + counts[M][k] + counts[U][k] + counts[X][k];
        const QString label = k == 25 ? QStringLiteral("At least 25") : QStringLiteral("%1-%1.99").arg(k);
        lines << label + QStringLiteral(" cM: %1 F, %2 M, %3 U, %4 X, %5 total, ").arg(counts[F][k]).arg(counts[M][k]).arg(counts[U][k]).arg(counts[X][k]).arg(total) +
                     Percent(counts[X][k], total) + QStringLiteral("% excluded, %1 Inferred").arg(counts[Inf][k]);
    }
    bool anySum = false;
    for (int t = 0; t < Tables; ++t)
        anySum = anySum || sums[t] > 0;
    if (anySum) {
        const int total = sums[F] + sums[M] + sums[U] + sums[X];
        lines << QStringLiteral("Total: %1 F, %2 M, %3 U, %4 X, %5 total, ")
                         .arg(sums[F])
                         .arg(sums[M])
                         .arg(sums[U])
                         .arg(sums[X])
                         .arg(total) +
                     Percent(sums[X], total) +
                     QStringLiteral("% excluded, %1 Inferred (%2 without cM)").arg(sums[Inf] + inferredWithoutCM).arg(inferredWithoutCM);
    }
    return lines;
}

namespace {

// One Person B file of the gathering: read ahead, taken back in the run's order, triangulated
// beside the others and gathered back in the same order.
struct GatherPass {
    ReadAhead read;
    int number = 0;  // its place among the files taken up
    RunShared run;
    bool first = false;                 // the first comparison taken: its rows without Person B go in too
    std::array<AnalysisList, 24> rows;  // its rows to gather, by chromosome
};

// A turn of the gathering's workers, taken in the order they were started.
struct GatherTurn {
    enum Kind { Read,
                Triangulate,
                Release } kind = Read;
    std::unique_ptr<GatherPass> pass;
};

// One chromosome's workbook, built beside the others from a copy of what it reads.
struct ChromosomeBuild {
    int chromosome = 0;
    QString fileName;
    RunShared run;
    Comparison comp;
    bool painter = false;
    bool saved = true;
};

// The pair paths of one chromosome's build appended to those of the chromosomes before it.
void AppendPairPaths(const TextMap &from, TextMap &into)
{
    for (auto it = from.cbegin(); it != from.cend(); ++it) {
        QString &list = into[it.key()];
        if (list.isEmpty())
            list = it.value();
        else if (!it.value().isEmpty())
            list += QLatin1Char(',') + it.value();
    }
}

// What a chromosome's build leaves behind, taken back in chromosome order: its rows in the order
// the build sorted them, and the pair paths it gathered, appended as the serial builds would.
void TakeChromosomeBuild(Comparison &current, ChromosomeBuild &build)
{
    const int c = build.chromosome;
    AnalysisList &rows = build.comp.AnalysisByChr[c];
    if (!rows.isEmpty() && rows.front().Chromosome == QLatin1String("1"))
        current.PairPaths.clear();
    AppendPairPaths(build.comp.PairPaths, current.PairPaths);
    current.AnalysisByChr[c] = std::move(rows);
    current.FillFormatTemplate = build.comp.FillFormatTemplate;
}

// The People workbook that ends a combined run, built beside the chromosome workbooks from what
// they will leave: the people as summarised and the pair paths that the 23 builds gather.
struct PeopleBuild {
    RunShared run;
    Comparison comp;
    std::array<AnalysisList, 24> rows;  // each chromosome's rows as its build will get them
    std::unique_ptr<WorkbookWriter> book;
    qint64 elapsed = 0;

    // On the window thread: the copies of what the build reads.
    void TakeFrom(const RunState &state, Host &taskHost)
    {
        run = state.Shared;
        comp.host = &taskHost;
        comp.People = state.Current.People;
        comp.PersonBName = state.Current.PersonBName;
        comp.MatchesAB = state.Current.MatchesAB;
        comp.ClusterCount = state.Current.ClusterCount;
        rows = state.Current.AnalysisByChr;
    }

    void Build()
    {
        QElapsedTimer stopwatch;
        stopwatch.start();
        // Added in chromosome order, the paths come out as the 23 builds' lists appended.
        for (int c = 1; c <= ChromosomeCount; ++c) {
            SortResultRows(rows[c]);
            AddPairPaths(comp, rows[c]);
            rows[c] = AnalysisList();
        }
        book = std::make_unique<WorkbookWriter>();
        CreatePeoplePageOrFile(run, comp, *book, QStringLiteral("File"));
        elapsed = stopwatch.elapsed();
    }
};

// What the steps of a combined run share: the run and the path codes merged over every Person B.
struct CombinedRun {
    RunState &state;
    RunContext &run;
    std::unique_ptr<PathTable> combinedF;
    std::unique_ptr<PathTable> combinedM;
};

// The gathering: each Person B file is read ahead on a worker; its turn comes in the run's order,
// first for the read, then for the triangulation, then its rows and path codes are gathered.
struct Gathering {
    CombinedRun &combined;
    int fileCount = 0;
    std::deque<GatherTurn> turns;
    std::shared_ptr<Comparison> last, lastTriangulated;
    bool anyCompared = false;
    ReadMarks marks;
    OrderedWorkers *pool = nullptr;
    QString readError;  // a file that cannot be opened: the run ends at its turn

    // The next turn, taken back on the window thread.
    void HandOver()
    {
        GatherTurn turn = std::move(turns.front());
        turns.pop_front();
        if (turn.kind == GatherTurn::Release || !readError.isEmpty())
            return;
        if (turn.kind == GatherTurn::Read)
            TakeRead(std::move(turn.pass));
        else
            TakeTriangulation(*turn.pass);
    }

    // A read taken back in the run's order; its triangulation starts on a worker.
    void TakeRead(std::unique_ptr<GatherPass> pass)
    {
        RunState &state = combined.state;
        GatherPass *p = pass.get();
        const bool compared = TakeReadAhead(state, p->read, marks, &readError);
        if (!readError.isEmpty())
            return;
        p->read.comp->host = &pool->TaskHost();
        p->run = state.Shared;  // the run as the serial order has it for this file
        p->first = !anyCompared;
        anyCompared = anyCompared || compared;
        turns.push_back({GatherTurn::Triangulate, std::move(pass)});
        if (compared) {
            pool->Start([p] {
                TriangulateWithB(p->run, *p->read.comp);
                GatherRows(p->read.comp->Analyses, p->rows, p->first);
            });
        } else {
            pool->Start([] {});  // its lines still come in their turn
        }
    }

    // A triangulation taken back in the run's order: its lines, its rows and path codes.
    void TakeTriangulation(GatherPass &p)
    {
        RunState &state = combined.state;
        Comparison &comp = *p.read.comp;
        comp.Log.HandOver(state.Shared.Log);
        std::vector<std::shared_ptr<Comparison>> done{std::exchange(last, p.read.comp)};
        if (p.read.compared) {
            done.push_back(std::exchange(lastTriangulated, p.read.comp));
            if (comp.Analyses.isEmpty())
                LogFileOnly(state.Shared.Log, QStringLiteral("*** No match with: ") + comp.PersonBName + QStringLiteral(", file: ") + p.read.entry);
            else
                MergeRowsAndPaths(p);
        }
        // A comparison's people and lists take a while to free: a worker does it.
        turns.push_back({GatherTurn::Release, nullptr});
        pool->Start([done = std::move(done)] {});
    }

    void MergeRowsAndPaths(GatherPass &p)
    {
        RunState &state = combined.state;
        const Comparison &comp = *p.read.comp;
        Log(state.Shared.Log, QStringLiteral("Merging matches from file %1 of %2").arg(p.number).arg(fileCount));
        MergeCombinedPaths(comp.PathF, *combined.combinedF);
        MergeCombinedPaths(comp.PathM, *combined.combinedM);
        for (int c = 1; c <= ChromosomeCount; ++c)
            state.Current.AnalysisByChr[c].append(std::move(p.rows[c]));
    }

    // The next file's read, started on a worker.
    void StartRead(int number, const QString &entry)
    {
        auto pass = std::make_unique<GatherPass>();
        pass->number = number;
        BeginReadAhead(combined.state, pass->read, marks, entry);
        GatherPass *p = pass.get();
        turns.push_back({GatherTurn::Read, std::move(pass)});
        pool->Start([p] { ReadFileAhead(p->read); });
    }
};

// The window keeps the last comparison, as after a serial run, around the gathered rows.
void KeepLastGathered(RunState &state, const Gathering &gathering)
{
    if (!gathering.last)
        return;
    std::array<AnalysisList, 24> gathered = std::move(state.Current.AnalysisByChr);
    KeepLastComparison(state, gathering.last, gathering.lastTriangulated, nullptr);
    state.Current.AnalysisByChr = std::move(gathered);
    state.Current.PairPaths.clear();
}

// Every Person B compared with Person A, its rows gathered by chromosome and its path codes merged
// into the combined tables, in the run's order. False, with the message, when a file cannot be
// opened.
bool GatherComparisons(CombinedRun &combined, QString *error)
{
    RunState &state = combined.state;
    RunContext &run = combined.run;
    for (int c = 1; c <= ChromosomeCount; ++c)
        state.Current.AnalysisByChr[c].clear();
    combined.combinedF = std::make_unique<PathTable>();
    combined.combinedM = std::make_unique<PathTable>();
    Gathering gathering{combined};
    gathering.fileCount = int(state.PersonBFiles.size());
    const auto handOver = [&gathering](int) { gathering.HandOver(); };
    {
        OrderedWorkers workers(state.UI(), WorkersForPeople(run.Jobs, state.Shared.People.size()));
        gathering.pool = &workers;
        for (qsizetype k = state.PersonBFiles.size() - 1; k >= 0; --k) {
            state.UI().ProcessMessages();
            if (state.Shared.Cancelled)
                break;
            ++run.FilesDoneCount;
            state.Form.PressRunLabel.Caption = QStringLiteral("Matching ") + state.Shared.TypeA +
                                               QStringLiteral(" file %1 of %2 ...").arg(run.FilesDoneCount).arg(gathering.fileCount);
            state.Form.PressRunLabel.FontColor = ColorRed;
            state.UI().ProcessMessages();
            if (k >= state.PersonBFiles.size())
                continue;  // a handler run at a pump changed the list
            const QString entry = state.PersonBFiles[k];
            // As many comparisons under way as workers: each holds a copy of the people.
            workers.WaitForHandOvers(workers.Workers(), handOver);
            if (!gathering.readError.isEmpty())
                break;
            gathering.StartRead(run.FilesDoneCount, entry);
        }
        if (gathering.readError.isEmpty())
            workers.FinishAll(handOver);
    }
    if (!gathering.readError.isEmpty()) {
        if (error)
            *error = gathering.readError;
        return false;  // the files under way end unseen
    }
    KeepLastGathered(state, gathering);
    return true;
}

// One chromosome settled on a worker from a copy of its rows.
struct Settling {
    int chromosome = 0;
    Comparison comp;  // its rows and bins
};

// A settled chromosome's rows and bins taken back into the run.
void TakeSettledChromosome(Comparison &current, Settling &done)
{
    const int c = done.chromosome;
    current.AnalysisByChr[c] = std::move(done.comp.AnalysisByChr[c]);
    for (int b = 0; b <= ChromosomeMbp[c]; ++b) {
        current.PathF.at(c, b) = std::move(done.comp.PathF.at(c, b));
        current.PathM.at(c, b) = std::move(done.comp.PathM.at(c, b));
    }
}

// Group sides, bins and regions of every chromosome over all Person Bs. Chromosomes settle side by
// side, each from a copy of its rows, and are taken back in their order: a Cancel seen after one
// leaves the later ones as they were gathered. True when every chromosome was settled.
bool SettleChromosomes(CombinedRun &combined)
{
    RunState &state = combined.state;
    state.UI().ProcessMessages();
    if (state.Shared.PersonBNames.isEmpty() || state.Shared.Cancelled)
        return false;
    const bool fatherIsB = state.Shared.PersonBNames.contains(state.Shared.FatherName);
    bool motherIsB = false;
    for (const QString &n : std::as_const(state.Shared.PersonBNames))
        motherIsB = motherIsB || (n != state.Shared.FatherName && n == state.Shared.MotherName);
    bool settled = true;
    std::deque<std::unique_ptr<Settling>> underWay;  // in chromosome order
    auto handOver = [&](int) {
        const std::unique_ptr<Settling> done = std::move(underWay.front());
        underWay.pop_front();
        if (!settled)
            return;
        TakeSettledChromosome(state.Current, *done);
        state.UI().ProcessMessages();
        settled = !state.Shared.Cancelled;
    };
    PathTable &combinedF = *combined.combinedF;
    PathTable &combinedM = *combined.combinedM;
    OrderedWorkers workers(state.UI(), combined.run.Jobs);
    for (int c = 1; c <= ChromosomeCount && settled; ++c) {
        workers.WaitForWorker(handOver);
        auto settling = std::make_unique<Settling>();
        settling->chromosome = c;
        settling->comp.AnalysisByChr[c] = state.Current.AnalysisByChr[c];
        Settling *p = settling.get();
        underWay.push_back(std::move(settling));
        workers.Start([p, &combinedF, &combinedM, fatherIsB, motherIsB] {
            SettleCombinedChromosome(p->comp, p->chromosome, combinedF, combinedM, fatherIsB, motherIsB);
        });
    }
    workers.FinishAll(handOver);
    return settled;
}

// A chromosome's workbook build, with its first log lines, from copies of what it reads.
std::unique_ptr<ChromosomeBuild> NewChromosomeBuild(RunState &state, Host &taskHost, int c)
{
    auto build = std::make_unique<ChromosomeBuild>();
    build->chromosome = c;
    build->fileName = state.Shared.OutputBase + QStringLiteral("_Chromosome_%1.xlsx").arg(c);
    build->run = state.Shared;
    build->painter = state.Form.DNAPainterCheckBox.Checked;
    Comparison &comp = build->comp;
    comp.Log.Keep();
    comp.host = &taskHost;
    comp.People = state.Current.People;
    comp.PathF = state.Current.PathF;
    comp.PathM = state.Current.PathM;
    comp.AnalysisByChr[c] = state.Current.AnalysisByChr[c];
    Log(comp.Log, QString());
    Log(comp.Log, QStringLiteral("QVR Chromosome file:  ") + QFileInfo(build->fileName).fileName());
    state.Form.PressRunLabel.Caption = QStringLiteral("Building QVR Chromosome %1 file of 23 ...").arg(c);
    Log(comp.Log, QStringLiteral("The map page will have ") +
                      Plural(int(comp.AnalysisByChr[c].size()) + 1, QStringLiteral("line"), QStringLiteral("s")));
    comp.Log.Add(RunLog::To::WindowOnly, QStringLiteral("Building QVR Chromosome %1 file of 23. Please wait ...").arg(c));
    return build;
}

// A chromosome's build taken back in chromosome order: its lines, its count when not saved, its
// rows, and its part of the one DNA Painter file, written in chromosome order.
void FinishChromosomeBuild(RunState &state, ChromosomeBuild &build, const QString &painterFile)
{
    build.comp.Log.HandOver(state.Shared.Log);
    if (!build.saved)
        ++state.Shared.CouldNotCreateCount;
    TakeChromosomeBuild(state.Current, build);
    if (build.painter)
        WriteDNAPainterFile(state.Shared, state.Current, painterFile, build.chromosome);
}

// The people summarised over every chromosome, the 23 chromosome workbooks with the DNA Painter
// file, and the People workbook (built first, beside the chromosomes; saved by the run after them).
void BuildCombinedWorkbooks(CombinedRun &combined)
{
    RunState &state = combined.state;
    SummarizePeople(state.Current, SummaryMode::Multiple);
    const QString painterFile = state.Shared.OutputBase + QStringLiteral("_dnapainter.csv");
    std::deque<std::unique_ptr<ChromosomeBuild>> underWay;  // in chromosome order
    auto handOver = [&](int) {
        const std::unique_ptr<ChromosomeBuild> build = std::move(underWay.front());
        underWay.pop_front();
        if (build)
            FinishChromosomeBuild(state, *build, painterFile);
        // else the People workbook: taken after the chromosomes
    };
    auto people = std::make_unique<PeopleBuild>();  // outlives the workers
    OrderedWorkers workers(state.UI(), combined.run.Jobs);
    people->TakeFrom(state, workers.TaskHost());
    PeopleBuild *builtPeople = people.get();
    underWay.push_back(nullptr);
    workers.Start([builtPeople] { builtPeople->Build(); });
    for (int c = 1; c <= ChromosomeCount; ++c) {
        workers.WaitForWorker(handOver);
        if (c > 1 && state.Shared.Cancelled)
            break;
        std::unique_ptr<ChromosomeBuild> build = NewChromosomeBuild(state, workers.TaskHost(), c);
        ChromosomeBuild *b = build.get();
        underWay.push_back(std::move(build));
        workers.Start([b] { b->saved = BuildExcelFile(b->run, b->comp, b->comp.AnalysisByChr[b->chromosome], b->fileName); });
        state.UI().ProcessMessages();
    }
    workers.FinishAll(handOver);
    CloseDNAPainterFile(state.Current);  // a stop before chromosome 23 leaves it open
    combined.run.PeopleBook = std::move(people->book);
    combined.run.PeopleBookElapsed = people->elapsed;
}

void LogSegmentSizeSummary(RunState &state)
{
    LogFileOnly(state.Shared.Log, QString());
    LogFileOnly(state.Shared.Log, QStringLiteral("Segment Size Summary"));
    for (const QString &line : SegmentSizeSummary(state))
        LogFileOnly(state.Shared.Log, line);
}

}  // namespace

bool RunCombinedComparisons(RunState &state, RunContext &run, QString *error)
{
    state.Current.PairPaths.clear();  // pair paths of an earlier combined run must not mix in
    PrePass(state, run);
    if (state.PersonBFiles.isEmpty()) {
        Log(state.Shared.Log, QStringLiteral("*** Did not find any people who match Person A in the files scanned"));
        return true;
    }
    Log(state.Shared.Log, QStringLiteral("Found and will try to use ") +
                              Plural(int(state.PersonBFiles.size()), QStringLiteral("file"), QStringLiteral("s")) +
                              QStringLiteral(" of different people who match Person A"));
    CombinedRun combined{state, run};
    if (!GatherComparisons(combined, error))
        return false;
    if (SettleChromosomes(combined) && !state.Shared.Cancelled)
        BuildCombinedWorkbooks(combined);
    LogSegmentSizeSummary(state);
    return true;
}
