#pragma once
// The steps of a run that the Run button drives, with the values they share for one run.

#include "core/run_parts.h"
#include "platform/workbook_writer.h"
#include "run/people_reading.h"

#include <QElapsedTimer>
#include <QString>
#include <memory>

struct RunState;
struct Comparison;

struct RunContext {
    QString LogFileName;
    QElapsedTimer Stopwatch;
    int FilesDoneCount = 0;
    bool RebuildPeopleFile = false;
    int FilesDroppedCount = 0;
    TypedMRCAs PeopleMRCAs;  // what a rebuild keeps of the MRCAs typed into the People workbook
    int Jobs = 0;            // comparisons built side by side; 0: one per core
    // A combined run's People workbook, built beside its chromosome workbooks, with its time.
    std::unique_ptr<WorkbookWriter> PeopleBook;
    qint64 PeopleBookElapsed = 0;
};

// Totals per person, names shared by several people, and Person A's parents: one pass over
// MatchesA.
void TotalPeopleAndFindParents(RunState &state);
// One result workbook (and DNA Painter file) per Person B file, or one for File A alone.
// False, with the message, when a File B cannot be opened: the run ends there.
bool RunPerFileComparisons(RunState &state, RunContext &run, QString *error);
// Workers for comparisons side by side: as asked, or one per core while the copies of the people
// that the comparisons under way hold stay within a budget (a very large File A gets fewer).
int WorkersForPeople(int jobs, qsizetype people);
// A Person B file read and compared ahead on a worker, from a copy of the run as it stood then.
// Reading marks names in People ("##", in File B) for the files after it, so the window thread
// takes the reads back in the run's order: a read whose copy lacks marks set meanwhile gets them,
// as a serial run would have given them; one that would have counted such a name among its own
// new ones (or that found anything else changed) is read again there.
struct ReadAhead {
    QString entry;
    RunShared before;  // the run as the read began
    RunShared run;     // the copy the read changed
    std::shared_ptr<Comparison> comp;
    bool compared = false;
    bool failed = false;            // threw, could not open the file, asked something, changed more than marks
    int seen = -1;                  // marks of the loop the copy holds; -1: unknown
    QStringList prefixed, inFileB;  // what the read newly marked
};
// The marks that the reads of one loop set, in the run's order.
struct ReadMarks {
    bool started = false;
    PeopleMap people;  // the run's People that they describe
    std::vector<QStringList> prefixed, inFileB;
};
// Starts the read on the window thread: the copies of the run and a new comparison.
void BeginReadAhead(RunState &state, ReadAhead &read, ReadMarks &marks, const QString &entry);
// On a worker.
void ReadFileAhead(ReadAhead &read);
// On the window thread, in the run's order: the run takes what the read changed, or the file is
// read again now. True when the comparison goes on (CompareWithFileB's answer); false with the
// message in *error when the file cannot be opened, which ends the run.
bool TakeReadAhead(RunState &state, ReadAhead &read, ReadMarks &marks, QString *error);

// After comparisons made side by side the window keeps what the serial loop would have left: the
// last pass's Person B, lists and people, the rows and bins of the last pass that triangulated,
// and the summaries of the last pass that summarised (any of the last two may be null).
void KeepLastComparison(RunState &state, const std::shared_ptr<Comparison> &last,
                        const std::shared_ptr<Comparison> &triangulated, const std::shared_ptr<Comparison> &summarized);
// Writes the People workbook anew from People. When it would drop MRCAs typed into the old one,
// the old one is first kept beside it as a dated copy (and not replaced when that fails).
// built: the workbook already made (with the milliseconds it took), or null.
void RebuildPeopleWorkbook(RunState &state, const TypedMRCAs &typed = {}, std::unique_ptr<WorkbookWriter> built = nullptr,
                           qint64 builtElapsed = 0);
// The GEDmatch one-to-one files that belong to a run with File A.
QStringList OneToOneFilesOfRun(const RunState &state);
