#pragma once
// The steps of a run that the Run button drives, with the values they share for one run.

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
};

// Totals per person, names shared by several people, and Person A's parents: one pass over
// MatchesA.
void TotalPeopleAndFindParents(RunState &state);
// One result workbook (and DNA Painter file) per Person B file, or one for File A alone.
void RunPerFileComparisons(RunState &state, RunContext &run);
// Workers for comparisons side by side: as asked, or one per core while the copies of the people
// that the comparisons under way hold stay within a budget (a very large File A gets fewer).
int WorkersForPeople(int jobs, qsizetype people);
// After comparisons made side by side the window keeps what the serial loop would have left: the
// last pass's Person B, lists and people, the rows and bins of the last pass that triangulated,
// and the summaries of the last pass that summarised (any of the last two may be null).
void KeepLastComparison(RunState &state, const std::shared_ptr<Comparison> &last,
                        const std::shared_ptr<Comparison> &triangulated, const std::shared_ptr<Comparison> &summarized);
// Writes the People workbook anew from People. When it would drop MRCAs typed into the old one,
// the old one is first kept beside it as a dated copy (and not replaced when that fails).
void RebuildPeopleWorkbook(RunState &state, const TypedMRCAs &typed = {});
// The GEDmatch one-to-one files that belong to a run with File A.
QStringList OneToOneFilesOfRun(const RunState &state);
