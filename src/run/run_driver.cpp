#include "run/run_driver.h"

#include "analysis/compare_with_b.h"
#include "analysis/people_summary.h"
#include "analysis/triangulation.h"
#include "core/run_log.h"
#include "import/file_paths.h"
#include "import/file_recognition.h"
#include "import/folder_scan.h"
#include "import/numbers.h"
#include "import/texts.h"
#include "platform/file_in_use.h"
#include "platform/text_writer.h"
#include "run/folder_b_scan.h"
#include "import/match_file_reader.h"
#include "import/output_names.h"
#include "output/dna_painter.h"
#include "output/people_sheet.h"
#include "output/result_workbook.h"
#include "platform/workbook_writer.h"
#include "run/combined_run.h"
#include "run/people_reading.h"
#include "run/ordered_workers.h"
#include "run/run_state.h"
#include "run/window_model.h"
#include "webupdate/web_site.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>
#include <new>
#include <deque>
#include <memory>
#include <utility>
#include <QRegularExpression>

namespace {


QString FileNamePart(const QString &path)
{
    return QFileInfo(path).fileName();
}

// Every log line ends with CR LF and holds none inside: a message of several lines becomes as
// many log lines.
void LogErrorLines(RunState &state, const QString &message)
{
    const QStringList lines = message.split(QRegularExpression(QStringLiteral("\\r\\n|\\r|\\n")));
    for (qsizetype i = 0; i < lines.size(); ++i)
        Log(state.Shared.Log, (i == 0 ? QStringLiteral("*** ") : QString()) + lines[i]);
}

QStringList OneToOneFilesIn(const QString &folder, bool subfolders)
{
    return ListFilesByMask(folder, QStringLiteral("One-to-one_*_*_*.csv"), subfolders);
}

}  // namespace

QStringList OneToOneFilesOfRun(const RunState &state)
{
    const QString folderA = FolderWithSeparator(state.Shared.FileAName);
    // Folder A may be reached again through "..", "/." or a link.
    const SamePathAs isFolderA(folderA);
    QStringList files = OneToOneFilesIn(folderA, false);
    QStringList second;
    const MainFormControls &form = state.Form;
    if (form.FileBCheckBox.Checked && !isFolderA(FolderWithSeparator(state.FileBName)))
        second = OneToOneFilesIn(FolderWithSeparator(state.FileBName), false);
    else if (form.FolderBCheckBox.Checked)
        second = OneToOneFilesIn(state.FolderBName, form.InclSubBCheckBox.Checked);
    for (const QString &f : std::as_const(second)) {
        if (!isFolderA(FolderWithSeparator(f)))
            files.append(f);
    }
    return files;
}

void TotalPeopleAndFindParents(RunState &state)
{
    const MatchList &rows = state.Shared.MatchesA;
    int count = 0;
    double total = 0, largest = 0, xTotal = 0;
    QString pendingPrefix;
    int prefixed = 0;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const TMatch &row = rows[i];
        ++count;
        if (!row.Chromosome.isEmpty()) {
            if (row.Chromosome == QLatin1String("X")) {
                xTotal += row.Centimorgans;
            } else {
                total += row.Centimorgans;
                largest = std::max(largest, row.Centimorgans);
            }
        }
        if (i == 0 || row.MatchName != rows[i - 1].MatchName)
            pendingPrefix.clear();
        else if (rows[i - 1].EndLocation > row.StartLocation && rows[i - 1].Chromosome == row.Chromosome)
            pendingPrefix = QStringLiteral("##");

        if (i + 1 < rows.size() && rows[i + 1].MatchName == row.MatchName)
            continue;
        auto found = state.Shared.People.find(row.MatchName);
        if (found != state.Shared.People.end()) {
            TPerson &p = found.value();
            if (p.Prefix.isEmpty() && !pendingPrefix.isEmpty()) {
                p.Prefix = pendingPrefix;
                ++prefixed;
            }
            p.ANSeg = count;
            p.ACTot = total;
            p.ACMax = largest;
            p.AXtot = xTotal;
            p.SexProvided = row.ExtraSex;
            p.Extras = row.Extras;  // shared with the row
            if ((p.MRCA == QLatin1String("F") || p.MRCA == QLatin1String("FR")) && p.ACTot >= 3300.0) {
                if (state.Shared.FatherName == NoPersonName) {
                    state.Shared.FatherName = p.Name;
                    Log(state.Shared.Log, QStringLiteral("Found the father of Person A: ") + state.Shared.FatherName +
                                              QStringLiteral(" sharing ") + FormatGeneral(p.ACTot, 10) + QStringLiteral(" cM"));
                } else {
                    Log(state.Shared.Log, QStringLiteral("** Ignoring another father found for person A: ") + p.Name);
                }
            }
            if ((p.MRCA == QLatin1String("M") || p.MRCA == QLatin1String("MR")) && p.ACTot >= 3300.0) {
                if (state.Shared.MotherName == NoPersonName) {
                    state.Shared.MotherName = p.Name;
                    Log(state.Shared.Log, QStringLiteral("Found the mother of Person A: ") + state.Shared.MotherName +
                                              QStringLiteral(" sharing ") + FormatGeneral(p.ACTot, 10) + QStringLiteral(" cM"));
                } else {
                    Log(state.Shared.Log, QStringLiteral("** Ignoring another mother found for person A: ") + p.Name);
                }
            }
        }
        count = 0;
        total = largest = xTotal = 0;
    }
    if (prefixed > 0)
        LogFileOnly(state.Shared.Log, QStringLiteral("*** Found ") +
                                          Plural(prefixed, QStringLiteral("more person"), QStringLiteral("more people")) +
                                          QStringLiteral(" who share their name with someone else and cannot be identified uniquely. Their name will be prefixed with: ##"));
}

namespace {

struct PassOutcome {
    bool triangulated = false;
    bool summarized = false;
    bool saved = true;
};

// One pass of the per-file loop: its comparison, and the run as it stood when its file was read.
struct FilePass {
    RunShared run;
    std::shared_ptr<Comparison> comp;
    QString fileB;     // empty for File A alone
    QString progress;  // " n of N", empty for File A alone
    bool painter = false;
    PassOutcome outcome;
};

// Everything of a pass after its file was read: triangulation, summary, workbook, DNA Painter file.
void FinishFilePass(FilePass &pass)
{
    const RunShared &run = pass.run;
    Comparison &comp = *pass.comp;
    TriangulateWithB(run, comp);
    pass.outcome.triangulated = true;
    // File A alone: nothing after its one triangulation reads File A's rows, and the workbooks
    // still to be built are the largest part of the run.
    if (pass.fileB.isEmpty())
        pass.run.MatchesA = MatchList();
    if (comp.Analyses.isEmpty()) {
        Log(comp.Log, QStringLiteral("*** There are no matches to display."));
        return;
    }
    SummarizePeople(comp, SummaryMode::Individual);
    pass.outcome.summarized = true;
    const bool single = pass.fileB.isEmpty();
    const QString workbook = BuildOutputFileName(run.TypeA, run.FileAName, pass.fileB,
                                                 single ? QStringLiteral("_single.xlsx") : QStringLiteral(".xlsx"));
    const QString lines = Plural(int(comp.Analyses.size()) + 1, QStringLiteral("line"), QStringLiteral("s"));
    LogFileOnly(comp.Log, QStringLiteral("Building QVR file") + pass.progress + QStringLiteral(":  ") + FileNamePart(workbook) +
                              QStringLiteral(" (") + lines + QStringLiteral(")"));
    comp.Log.Add(RunLog::To::WindowOnly, QStringLiteral("Building QVR file") + pass.progress +
                                             QStringLiteral(". The map page will have ") + lines + QStringLiteral(". Please wait ..."));
    pass.outcome.saved = BuildExcelFile(run, comp, comp.Analyses, workbook);
    if (pass.painter) {
        const QString painter = BuildOutputFileName(run.TypeA, run.FileAName, pass.fileB,
                                                    single ? QStringLiteral("_single_dnapainter.csv") : QStringLiteral("_dnapainter.csv"));
        WriteDNAPainterFile(run, comp, painter, 0);
    }
}

}  // namespace

namespace {

// A read ahead may not ask the user: the question would come out of the run's order.
class NoQuestionsHost : public NullHost {
public:
    explicit NoQuestionsHost(bool &asked) : asked_(asked) {}
    MsgResult MessageBox(const QString &text, const QString &caption, MsgButtons buttons, MsgIcon icon) override
    {
        asked_ = true;
        return NullHost::MessageBox(text, caption, buttons, icon);
    }

private:
    bool &asked_;
};

// What CompareWithFileB reads of the run besides People: unchanged, a read made now comes out the
// same but for People's marks.
bool SameReadingInputs(const RunShared &a, const RunShared &b)
{
    return a.MatchesA.isSharedWith(b.MatchesA) && a.PersonAName == b.PersonAName &&
           a.PersonANameMissing == b.PersonANameMissing && a.FatherName == b.FatherName && a.MotherName == b.MotherName &&
           a.MinTriangCM == b.MinTriangCM && a.OneToOneFiles == b.OneToOneFiles && a.TypeA == b.TypeA;
}

// The names that reading newly marked, from People before and after. False when it changed
// anything else that could be seen here: then the marks do not tell what it did.
bool NewMarks(const PeopleMap &before, const PeopleMap &after, QStringList &prefixed, QStringList &inFileB)
{
    prefixed.clear();
    inFileB.clear();
    if (after.isSharedWith(before))
        return true;
    if (after.size() != before.size())
        return false;
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        const auto old = before.constFind(it.key());
        if (old == before.cend())
            return false;
        if (old->Prefix != it->Prefix) {
            if (!old->Prefix.isEmpty())
                return false;
            prefixed << it.key();
        }
        if (old->InFileB != it->InFileB) {
            if (old->InFileB)
                return false;
            inFileB << it.key();
        }
    }
    return true;
}

// Gives people the marks that the run's people hold for these names.
void CopyMarks(const PeopleMap &from, const QStringList &prefixed, const QStringList &inFileB, PeopleMap &to)
{
    for (const QString &name : prefixed) {
        auto p = to.find(name);
        if (p != to.end())
            p->Prefix = from.value(name).Prefix;
    }
    for (const QString &name : inFileB) {
        auto p = to.find(name);
        if (p != to.end())
            p->InFileB = true;
    }
}

void RecordMarks(const PeopleMap &people, const QStringList &prefixed, const QStringList &inFileB, ReadMarks &marks)
{
    marks.people = people;
    if (!prefixed.isEmpty() || !inFileB.isEmpty()) {
        marks.prefixed.push_back(prefixed);
        marks.inFileB.push_back(inFileB);
    }
}

}  // namespace

void BeginReadAhead(RunState &state, ReadAhead &read, ReadMarks &marks, const QString &entry)
{
    if (!marks.started) {
        marks.started = true;
        marks.people = state.Shared.People;
    }
    read.entry = entry;
    read.before = state.Shared;
    read.run = state.Shared;
    read.seen = marks.people.isSharedWith(state.Shared.People) ? int(marks.prefixed.size()) : -1;
    read.comp = std::make_shared<Comparison>();
    read.comp->Log.Keep();
}

void ReadFileAhead(ReadAhead &read)
{
    bool asked = false;
    NoQuestionsHost host(asked);
    read.comp->host = &host;
    try {
        QString error;
        read.compared = CompareWithFileB(read.run, *read.comp, read.entry, &error);
        read.failed = !error.isEmpty();  // reported, in its turn, when read again on the window thread
    } catch (...) {
        read.failed = true;  // thrown again, in its turn, when read on the window thread
    }
    read.comp->host = nullptr;
    read.failed = read.failed || asked || !NewMarks(read.before.People, read.run.People, read.prefixed, read.inFileB);
}

bool TakeReadAhead(RunState &state, ReadAhead &read, ReadMarks &marks, QString *error)
{
    RunShared &run = state.Shared;
    bool taken = !read.failed && SameReadingInputs(read.before, run);
    if (taken && !read.before.People.isSharedWith(run.People)) {
        // Reads taken since this one began marked names: this one gets their marks unless it
        // marked one of them itself (it would have counted it).
        taken = read.seen >= 0 && marks.people.isSharedWith(run.People);
        QStringList since, sinceInFileB;
        for (size_t k = size_t(std::max(read.seen, 0)); taken && k < marks.prefixed.size(); ++k) {
            since << marks.prefixed[k];
            sinceInFileB << marks.inFileB[k];
        }
        for (const QString &name : std::as_const(read.prefixed))
            taken = taken && !since.contains(name);
        if (taken) {
            CopyMarks(run.People, since, sinceInFileB, read.comp->People);
            if (!read.prefixed.isEmpty() || !read.inFileB.isEmpty())
                CopyMarks(run.People, since, sinceInFileB, read.run.People);
            else
                read.run.People = run.People;
        }
    }
    if (taken) {
        // The reads still under way share the run's People: only new marks replace them.
        if (!read.prefixed.isEmpty() || !read.inFileB.isEmpty())
            run.People = read.run.People;
        run.PersonAName = read.run.PersonAName;
        run.PersonANameMissing = read.run.PersonANameMissing;
        RecordMarks(run.People, read.prefixed, read.inFileB, marks);
    } else {
        const PeopleMap before = run.People;
        read.comp = std::make_shared<Comparison>();
        read.comp->Log.Keep();
        read.comp->host = state.host;
        read.compared = CompareWithFileB(run, *read.comp, read.entry, error);
        QStringList prefixed, inFileB;
        if (NewMarks(before, run.People, prefixed, inFileB) && marks.people.isSharedWith(before))
            RecordMarks(run.People, prefixed, inFileB, marks);
        else
            marks.people = PeopleMap();  // the reads under way are read again
    }
    read.before = RunShared();
    read.run = RunShared();
    return read.compared;
}

int WorkersForPeople(int jobs, qsizetype people)
{
    if (jobs > 0)
        return jobs;
    constexpr qint64 Budget = qint64(1) << 30;  // for the copies of all comparisons under way
    const qint64 perCopy = qint64(people) * qint64(sizeof(TPerson) + 64);
    const int cores = OrderedWorkers::DefaultWorkers();
    return perCopy <= 0 ? cores : int(std::clamp<qint64>(Budget / perCopy, 1, cores));
}

void KeepLastComparison(RunState &state, const std::shared_ptr<Comparison> &last,
                        const std::shared_ptr<Comparison> &triangulated, const std::shared_ptr<Comparison> &summarized)
{
    const int clusterCount = summarized ? summarized->ClusterCount : state.Current.ClusterCount;
    const PeopleMap summaries = summarized && summarized != last ? summarized->People : PeopleMap();
    Comparison &current = state.Current;
    current = std::move(triangulated ? *triangulated : *last);
    if (triangulated && triangulated != last) {
        current.PersonBName = last->PersonBName;
        current.TypeB = last->TypeB;
        current.BMrca = last->BMrca;
        current.MatchesB = last->MatchesB;
        current.MatchesAB = last->MatchesAB;
        current.FatherMatches = last->FatherMatches;
        current.MotherMatches = last->MotherMatches;
        current.People = last->People;
    }
    for (auto it = current.People.begin(); !summaries.isEmpty() && it != current.People.end(); ++it) {
        const auto from = summaries.constFind(it.key());
        if (from == summaries.cend())
            continue;
        it->TriSeg = from->TriSeg;
        it->InfSeg = from->InfSeg;
        it->ACChrAncPath = from->ACChrAncPath;
    }
    current.ClusterCount = clusterCount;
    state.ConnectLogs();
}

namespace {

// "Comparing with" and the number of Person B files, with the folder of a Folder B run.
void LogPerFileOpening(RunState &state)
{
    const MainFormControls &form = state.Form;
    QString where;
    if (form.FolderBCheckBox.Checked)
        where = (form.InclSubBCheckBox.Checked ? QStringLiteral(" in the folder and subfolders of: ")
                                               : QStringLiteral(" in the folder: ")) +
                state.FolderBName;
    LogFileOnly(state.Shared.Log, QString());
    LogFileOnly(state.Shared.Log, QStringLiteral("Comparing with ") +
                                      Plural(state.PersonBFileCount, state.Shared.TypeA + QStringLiteral(" segment match file"), QStringLiteral("s")) +
                                      where);
}

// What the passes of the per-file loop share: the passes under way, in the run's order, and the
// last ones taken back.
struct PerFileRun {
    RunState &state;
    RunContext &run;
    std::deque<std::unique_ptr<FilePass>> underWay;
    std::shared_ptr<Comparison> last, lastTriangulated, lastSummarized;

    // The next pass, taken back on the window thread: its lines and its count when not saved.
    void HandOver()
    {
        const std::unique_ptr<FilePass> pass = std::move(underWay.front());
        underWay.pop_front();
        Comparison &comp = *pass->comp;
        comp.Log.HandOver(state.Shared.Log);
        if (!pass->outcome.saved)
            ++state.Shared.CouldNotCreateCount;
        state.Shared.CouldNotCreateCount += std::exchange(comp.CouldNotCreateCount, 0);
        last = pass->comp;
        if (pass->outcome.triangulated)
            lastTriangulated = pass->comp;
        if (pass->outcome.summarized)
            lastSummarized = pass->comp;
    }
};

// The one pass of a File A alone run: no Person B.
void BeginSinglePass(RunState &state, Comparison &comp)
{
    comp.PersonBName = NoPersonName;
    comp.TypeB = state.Current.TypeB;
    // The only comparison takes the run's people itself: a copy of a large File A's people would
    // be the largest single block of the run. They are handed back after the loop.
    comp.People = std::exchange(state.Shared.People, PeopleMap());
    state.Current.People = PeopleMap();
    state.Form.PressRunLabel.Caption = QStringLiteral("Building Single match file ...");
    state.Form.PressRunLabel.FontColor = ColorRed;
}

// A Person B pass: its file read in the run's order, as the marks that reading sets in People reach
// every later file. True when the comparison goes on (CompareWithFileB's answer); the message in
// *error when the file cannot be opened.
bool ReadPassFile(RunState &state, RunContext &run, FilePass &pass, QString *error)
{
    ++run.FilesDoneCount;
    state.Form.PressRunLabel.Caption = QStringLiteral("Building QVR file %1 of %2 ...").arg(run.FilesDoneCount).arg(state.PersonBFileCount);
    state.Form.PressRunLabel.FontColor = ColorRed;
    state.UI().ProcessMessages();
    const bool compared = CompareWithFileB(state.Shared, *pass.comp, pass.fileB, error);
    pass.progress = QStringLiteral(" %1 of %2").arg(run.FilesDoneCount).arg(state.PersonBFileCount);
    return compared;
}

// The rest of the pass started on a worker, from the run as the serial order has it for its file.
// The next file is read while the workers build: a worker is waited for only now.
void StartFilePass(PerFileRun &perFile, OrderedWorkers &workers, std::unique_ptr<FilePass> pass, bool compared)
{
    RunState &state = perFile.state;
    pass->comp->host = &workers.TaskHost();
    pass->run = state.Shared;
    if (state.Shared.NoPersonB)
        state.Shared.MatchesA = MatchList();  // the pass holds them until it has triangulated
    workers.WaitForWorker([&perFile](int) { perFile.HandOver(); });
    pass->painter = state.Form.DNAPainterCheckBox.Checked;
    FilePass *p = pass.get();
    perFile.underWay.push_back(std::move(pass));
    if (compared)
        workers.Start([p] { FinishFilePass(*p); });
    else
        workers.Start([] {});  // its lines still come in their turn
}

// The passes, from the last Person B file to the first (one pass for File A alone). False, with
// the message, when a File B cannot be opened: the passes under way end unseen.
bool RunFilePasses(PerFileRun &perFile, QString *error)
{
    RunState &state = perFile.state;
    const qsizetype passes = state.Shared.NoPersonB ? 1 : state.PersonBFiles.size();
    OrderedWorkers workers(state.UI(), WorkersForPeople(perFile.run.Jobs, state.Shared.People.size()));
    for (qsizetype k = passes - 1; k >= 0; --k) {
        if (k < passes - 1 && state.Shared.Cancelled)
            break;
        auto pass = std::make_unique<FilePass>();
        pass->comp = std::make_shared<Comparison>();
        pass->comp->Log.Keep();
        pass->comp->host = state.host;
        bool compared = true;
        if (state.Shared.NoPersonB) {
            BeginSinglePass(state, *pass->comp);
        } else {
            if (k >= state.PersonBFiles.size())
                continue;  // a handler run at a pump changed the list
            pass->fileB = state.PersonBFiles[k];
            QString readError;
            compared = ReadPassFile(state, perFile.run, *pass, &readError);
            if (!readError.isEmpty()) {
                if (error)
                    *error = readError;
                return false;
            }
        }
        StartFilePass(perFile, workers, std::move(pass), compared);
    }
    workers.FinishAll([&perFile](int) { perFile.HandOver(); });
    return true;
}

}  // namespace

bool RunPerFileComparisons(RunState &state, RunContext &run, QString *error)
{
    if (!state.Shared.NoPersonB)
        LogPerFileOpening(state);
    if (state.Shared.Cancelled)
        return true;
    PerFileRun perFile{state, run};
    if (!RunFilePasses(perFile, error))
        return false;
    if (perFile.last)
        KeepLastComparison(state, perFile.last, perFile.lastTriangulated, perFile.lastSummarized);
    if (state.Shared.NoPersonB)
        state.Shared.People = state.Current.People;
    return true;
}

// Copies the People workbook beside itself under a name that says what it is and when it was
// kept, never over an earlier copy. Empty (with reason) when no copy could be made.
QString KeepPeopleFileCopy(const QString &peopleFile, QString &reason)
{
    const QFileInfo info(peopleFile);
    const QString stem = info.absolutePath() + u'/' + info.completeBaseName() + QStringLiteral("_before_rebuild_") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
    const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    QString copy = stem + suffix;
    for (int n = 2; QFileInfo::exists(copy); ++n)
        copy = stem + u'_' + QString::number(n) + suffix;
    return CopyFileDurably(peopleFile, copy, &reason) ? copy : QString();
}

namespace {

// The MRCAs that the new People workbook carries: those the run read or, when the workbook was
// saved since (during the run, or as its close was asked for), those typed into it now, with the
// new workbook built again around them. A workbook that keeps changing is read a few times only.
TypedMRCAs CarryMRCAsSavedSince(RunState &state, TypedMRCAs typed, std::unique_ptr<WorkbookWriter> &built)
{
    for (int reads = 0; reads < 3 && ReadChangedPeopleFile(state, state.Current.People, typed); ++reads) {
        built = std::make_unique<WorkbookWriter>();
        CreatePeoplePageOrFile(state.Shared, state.Current, *built, QStringLiteral("File"));
    }
    return typed;
}

}  // namespace

void RebuildPeopleWorkbook(RunState &state, const TypedMRCAs &typed, std::unique_ptr<WorkbookWriter> built,
                           qint64 builtElapsed)
{
    state.UI().ProcessMessages();
    QElapsedTimer stopwatch;
    stopwatch.start();
    Log(state.Shared.Log, QString());
    state.Form.Memo1.Lines.append(QStringLiteral("Building QVR people file. Please wait ..."));
    state.Form.PressRunLabel.Caption = QStringLiteral("Building QVR People file ...");

    bool saved = true;
    bool rowLimit = false;
    QString reason, copy;
    TypedMRCAs carried = typed;
    {
        if (!built) {
            built = std::make_unique<WorkbookWriter>();
            CreatePeoplePageOrFile(state.Shared, state.Current, *built, QStringLiteral("File"));
        }
        if (IsFileInUse(state.Shared.PeopleFileName))
            state.UI().MessageBox(QStringLiteral("Please close the QVR People file if it is open. Then press OK"),
                                  ApplicationTitleText, MsgButtons::OK, MsgIcon::Information);
        // The layer writes beside the old workbook and renames over it: a failed save keeps the
        // old file, and the MRCAs typed into it, whole.
        if (built->RowLimitExceeded()) {
            rowLimit = true;
            built->Save(state.Shared.PeopleFileName);  // refused: the old workbook stays as it is
            reason = built->ErrorString();
        } else if (const QString why = WhyFileCannotBeWritten(state.Shared.PeopleFileName); !why.isEmpty()) {
            reason = why;
        } else {
            // A save that lands while the new workbook is written is caught just before the
            // replacement, which then starts again from what was saved.
            const QString &name = state.Shared.PeopleFileName;
            bool changedMeanwhile = false;
            const auto unchanged = [&] {
                changedMeanwhile = PeopleFileChangedSince(name, carried);
                return changedMeanwhile ? QStringLiteral("The People file kept changing while the run tried to replace it.")
                                        : QString();
            };
            for (int tries = 0; tries < 3; ++tries) {
                reason.clear();
                changedMeanwhile = false;
                if (!built) {
                    built = std::make_unique<WorkbookWriter>();
                    CreatePeoplePageOrFile(state.Shared, state.Current, *built, QStringLiteral("File"));
                }
                carried = CarryMRCAsSavedSince(state, carried, built);
                if ((carried.Dropped > 0 || carried.Unread) && QFileInfo(name).isFile()) {
                    // The new workbook cannot hold every MRCA typed into the old one: the old one
                    // is replaced only once a copy of it is safe.
                    copy = KeepPeopleFileCopy(name, reason);
                    if (!copy.isEmpty() && !built->Save(name, unchanged)) {
                        reason = built->ErrorString();
                        QFile::remove(copy);  // the old workbook is still there, whole
                        copy.clear();
                    } else if (copy.isEmpty()) {
                        reason = QStringLiteral("No copy of it could be kept: ") + reason;
                    }
                } else if (!built->Save(name, unchanged)) {
                    reason = built->ErrorString();
                }
                if (!changedMeanwhile)
                    break;
                built.reset();  // a refused save may have used up its rows
            }
        }
        if (!reason.isEmpty()) {
            // A sheet beyond the rows a sheet holds is no open file: say only why.
            state.UI().MessageBox(QStringLiteral("Could not save the QVR People file.") +
                                      (rowLimit ? QStringLiteral(" ") : QStringLiteral(" It might have been open.\n")) + reason,
                                  ApplicationTitleText, MsgButtons::OK, MsgIcon::Error);
            saved = false;
        }
    }
    built.reset();
    const qint64 elapsed = stopwatch.elapsed() + builtElapsed;
    if (saved) {
        Log(state.Shared.Log, QStringLiteral("Created the QVR People file for Person A:  ") + FileNamePart(state.Shared.PeopleFileName));
        LogFileOnly(state.Shared.Log, QStringLiteral("People with Clusters assigned: ") + QString::number(state.Current.ClusterCount));
        Log(state.Shared.Log, QStringLiteral("Time taken to build this People file: ") + FormatElapsed(elapsed));
        if (!copy.isEmpty()) {
            Log(state.Shared.Log, QStringLiteral("** The previous People file was kept as: ") + copy);
            if (!carried.Unread)
                Log(state.Shared.Log, QStringLiteral("** ") + Plural(carried.Carried, QStringLiteral("MRCA"), QStringLiteral("s")) +
                                          QStringLiteral(" carried into the new People file; ") +
                                          Plural(carried.Dropped, QStringLiteral("entry"), QStringLiteral("entries")) +
                                          QStringLiteral(" of its MRCA column only in the copy."));
        }
    } else {
        Log(state.Shared.Log, rowLimit ? QStringLiteral("Could not save the following QVR People file:")
                                       : QStringLiteral("Could not save the following QVR People file. It might have been open:"));
        Log(state.Shared.Log, state.Shared.PeopleFileName);
        Log(state.Shared.Log, reason);
        ++state.Shared.CouldNotCreateCount;
    }
    state.Form.PeopleFileButton.Enabled = QFileInfo(state.Shared.PeopleFileName).isFile();
}

namespace {

QString RunLogFileName(const RunState &state, bool fileAOnly)
{
    if (fileAOnly)
        return state.Shared.OutputBase + QStringLiteral("_single_log.txt");
    if (state.Form.FileBCheckBox.Checked)
        return BuildOutputFileName(state.Shared.TypeA, state.Shared.FileAName, state.PersonBFiles.value(0), QStringLiteral("_log.txt"));
    if (state.Shared.CombineAll)
        return state.Shared.OutputBase + QStringLiteral("_combined_log.txt");
    return state.Shared.OutputBase + QStringLiteral("_all_doubles_log.txt");
}

// The log opened with its heading, the window set busy.
void StartRun(RunState &state, const QString &logFileName)
{
    MainFormControls &form = state.Form;
    form.Memo1.Lines.clear();
    state.LogWriter = std::make_unique<TextWriter>(logFileName);
    state.ConnectLogs();
    LogFileOnly(state.Shared.Log, form.Caption + QStringLiteral(", by Brenvik:  ") + QString::fromLatin1(ProductWebSiteAddress));
    LogFileOnly(state.Shared.Log, QStringLiteral("This log file was saved as: ") + FileNamePart(logFileName) + QStringLiteral(" in ") +
                                      FolderWithSeparator(logFileName));
    LogFileOnly(state.Shared.Log, QStringLiteral("Segment limits used:  Min Triang = %1 cM, Min Single = %2 cM.")
                                      .arg(state.Shared.MinTriangCM)
                                      .arg(state.Shared.MinSingleCM));
    LogFileOnly(state.Shared.Log, QString());

    state.Shared.Cancelled = false;
    state.UI().SetBusyCursor(true);
    form.CancelButton.Enabled = true;
    form.RunButton.Enabled = false;
    state.Shared.CouldNotCreateCount = 0;
    state.Current.CouldNotCreateCount = 0;
    state.Current.ClusterCount = 0;  // set only where people are summarised: a run may summarise none
}

// Person A from File A's type and header, before File A is read.
void IdentifyPersonA(RunState &state)
{
    QString subType, header;
    DetectFileType(state.Shared.FileAName, state.Shared.TypeA, subType, header, state.Shared.PersonAName);
    Log(state.Shared.Log, QStringLiteral("Person A: ") + state.Shared.PersonAName);
    state.Shared.PersonANameMissing = state.Shared.TypeA == MatchFileTypes::GEDmatch && !state.Shared.PersonAName.contains(QLatin1Char(' '));
    if (state.Shared.PersonANameMissing)
        LogFileOnly(state.Shared.Log, QStringLiteral("** Person A's name is not available in Person A's segment match file.  QVR will look for it when other match files are processed."));
    if (state.Shared.TypeA == MatchFileTypes::GEDmatch)
        state.Shared.OneToOneFiles = OneToOneFilesOfRun(state);

    state.Shared.FatherName = NoPersonName;
    state.Shared.MotherName = NoPersonName;
    LogFileOnly(state.Shared.Log, QStringLiteral("File A: ") + state.Shared.FileAName);
}

// Once File A is read: its people, every comparison with a Person B, and the People workbook.
// False, with the message, when a file that the run needs cannot be read: the run ends there.
bool RunComparisons(RunState &state, RunContext &run, QString *error)
{
    if (!ReadPeopleFile(state, run.RebuildPeopleFile, &run.PeopleMRCAs, error))
        return false;
    TotalPeopleAndFindParents(state);

    state.Shared.PersonBNames.clear();
    state.PersonBFiles.sort(Qt::CaseInsensitive);
    if (state.Form.FolderBCheckBox.Checked)
        ScanFolderB(state, state.FolderBName);

    // The comparisons start from the run's people; the last one made stays in Current.
    state.Current.People = state.Shared.People;
    state.Current.TypeB = state.TypeB;
    if (state.Shared.CombineAll) {
        if (!RunCombinedComparisons(state, run, error))
            return false;
    } else {
        if (!RunPerFileComparisons(state, run, error))
            return false;
        state.Shared.PersonBNames.prepend(state.Current.PersonBName);
    }
    state.TypeB = state.Current.TypeB;
    state.Shared.CouldNotCreateCount += std::exchange(state.Current.CouldNotCreateCount, 0);

    if ((state.Shared.CombineAll || !QFileInfo::exists(state.Shared.PeopleFileName) || run.RebuildPeopleFile) && !state.Shared.Cancelled)
        RebuildPeopleWorkbook(state, run.PeopleMRCAs, std::move(run.PeopleBook), run.PeopleBookElapsed);
    return true;
}

// The closing lines of the log; true when the run was not cancelled.
bool LogRunEnd(RunState &state, const RunContext &run, bool fileAOnly)
{
    state.UI().ProcessMessages();
    if (state.Shared.Cancelled) {
        Log(state.Shared.Log, QString());
        Log(state.Shared.Log, QStringLiteral("*** Processing was cancelled"));
        return false;
    }
    const qint64 elapsed = run.Stopwatch.elapsed();
    Log(state.Shared.Log, QString());
    if (fileAOnly)
        Log(state.Shared.Log, QStringLiteral("Completed processing using only File A. Total time taken: ") +
                                  FormatElapsed(elapsed) + QStringLiteral("."));
    else
        Log(state.Shared.Log, QStringLiteral("Completed processing for ") +
                                  Plural(run.FilesDoneCount, state.Shared.TypeA + QStringLiteral(" Person B file"), QStringLiteral("s")) +
                                  QStringLiteral(". Total time taken: ") + FormatElapsed(elapsed) + QStringLiteral("."));
    if (state.Shared.CombineAll) {
        if (state.Shared.PersonBNames.isEmpty())
            Log(state.Shared.Log, QStringLiteral("*** Please ensure that there is at least 1 person matching Person A with a valid chromosome match file for a Combine All Results run."));
        else if (run.FilesDroppedCount > 0)
            Log(state.Shared.Log, QStringLiteral("Did not use ") +
                                      Plural(run.FilesDroppedCount, QStringLiteral("non-matching, duplicate, or invalid segment match file"), QStringLiteral("s")));
    }
    if (state.Shared.CouldNotCreateCount > 0)
        Log(state.Shared.Log, QStringLiteral("*** Could not create ") +
                                  Plural(state.Shared.CouldNotCreateCount, QStringLiteral("QVR file"), QStringLiteral("s")) +
                                  QStringLiteral(" that may have been open."));
    return true;
}

// Every path ends here: the log closed, the window given back. True when the log was written.
bool EndRun(RunState &state, const QString &logFileName)
{
    MainFormControls &form = state.Form;
    CloseDNAPainterFile(state.Current);
    // The log is pointed to only once it really replaced the previous one.
    const bool logWritten = !state.LogWriter || state.LogWriter->Close();
    form.Memo1.Lines.append(QString());
    if (logWritten) {
        form.Memo1.Lines.append(QStringLiteral("For more details about this run, see the log file: ") +
                                FileNamePart(logFileName) + QStringLiteral(" in Folder A"));
    } else {
        const QString reason = state.LogWriter->ErrorString();
        form.Memo1.Lines.append(QStringLiteral("*** Could not save the log file of this run:"));
        form.Memo1.Lines.append(logFileName);
        form.Memo1.Lines.append(reason);
        state.UI().MessageBox(QStringLiteral("Could not save the log file of this run.\n") + reason,
                              ApplicationTitleText, MsgButtons::OK, MsgIcon::Warning);
    }
    state.LogWriter.reset();
    state.ConnectLogs();
    state.UI().SetBusyCursor(false);
    form.CancelButton.Enabled = false;
    return logWritten;
}

}  // namespace

RunOutcome WindowModel::RunButtonClick()
{
    RunState &state = state_;
    if (running_ || !state.Form.RunButton.Enabled)
        return RunOutcome::Refused;  // never two runs at once
    running_ = true;

    RunContext run;
    run.Jobs = Jobs;
    run.Stopwatch.start();
    state.Shared.CombineAll = state.Form.FolderBCheckBox.Checked && state.Form.CombineAllResultsCheckBox.Checked;
    const bool fileAOnly = state.Shared.NoPersonB;
    run.LogFileName = RunLogFileName(state, fileAOnly);
    StartRun(state, run.LogFileName);

    bool completed = false;
    try {
        IdentifyPersonA(state);
        QString error;  // a file the run needs cannot be read: the run ends with this message
        if (InputChromosomeMatchFile(state.Shared, state.Shared.Log, state.Shared.FileAName, QStringLiteral("A"),
                                     state.Shared.MatchesA, &error) &&
            RunComparisons(state, run, &error))
            completed = LogRunEnd(state, run, fileAOnly);
        if (!error.isEmpty()) {
            LogErrorLines(state, error);
            state.UI().MessageBox(error, ApplicationTitle, MsgButtons::OK, MsgIcon::Error);
        }
    } catch (const std::exception &e) {
        // Past the reading of a file, which says which file was too large; "std::bad_alloc" says nothing.
        const QString message = dynamic_cast<const std::bad_alloc *>(&e)
                                    ? QStringLiteral("Out of memory: the run was stopped. The files it had finished are whole.")
                                    : QString::fromLocal8Bit(e.what());
        LogErrorLines(state, message);
        state.UI().MessageBox(message, ApplicationTitle, MsgButtons::OK, MsgIcon::Error);
    }

    const bool logWritten = EndRun(state, run.LogFileName);
    running_ = false;
    UpdateRunState();
    if (state.Shared.Cancelled)
        return RunOutcome::Cancelled;
    // A run that could not write one of its files has not done what it was asked.
    return completed && logWritten && state.Shared.CouldNotCreateCount == 0 ? RunOutcome::Completed
                                                                            : RunOutcome::Failed;
}
