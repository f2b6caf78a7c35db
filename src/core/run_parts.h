#pragma once
// The two parts of a run's state that the subsystems see. RunShared is what the whole run shares
// and only reads while comparisons run; Comparison is the working state of one comparison of
// Person A with a Person B (or with nobody), so that several can run side by side. The window's
// own state (controls, host, settings, histories) lies above, with the window model.

#include "core/path_tables.h"
#include "core/run_log.h"
#include "core/records.h"
#include "platform/cell_format.h"
#include "platform/control_state.h"
#include "platform/host.h"
#include "platform/text_writer.h"

#include <QStringList>
#include <array>
#include <memory>

// The name a run gives an absent person: no father, no mother, no Person B (the File-A-only pass).
inline const QString NoPersonName = QStringLiteral("None");

struct RunShared {
    // Inputs
    QString FileAName;
    QString TypeA;
    QString OutputBase;
    QString PeopleFileName;
    QStringList OneToOneFiles;

    // Thresholds and modes
    int MinTriangCM = 0;
    int MinSingleCM = 0;
    bool NoPersonB = false;
    bool CombineAll = false;
    bool Cancelled = false;
    int SexA = 0;

    // Persons of the run
    QString PersonAName;
    bool PersonANameMissing = false;
    QString FatherName;
    QString MotherName;
    QStringList PersonBNames;

    // File A and its people; reading a Person B file marks names here for the files after it.
    MatchList MatchesA;
    PeopleMap People;

    int TotalMbSlots = TotalMbSlotsValue;
    std::array<Color, 16> PathColors{};

    int CouldNotCreateCount = 0;
    RunLog Log;  // the run's own lines
};

struct Comparison {
    QString TypeB;
    QString PersonBName;
    QString BMrca;

    MatchList MatchesB;
    MatchABList MatchesAB;
    MatchABList FatherMatches;
    MatchABList MotherMatches;
    // The run's People as this comparison sees and changes them (B totals, summaries, clusters).
    PeopleMap People;
    bool HaveABSegments = false;
    int ClusterCount = 0;

    AnalysisList Analyses;
    std::array<AnalysisList, 24> AnalysisByChr;  // index 1..23
    TextMap PairPaths;

    PathTable PathF, PathM;
    PathTable NotPathF, NotPathM;
    FlagTable TriangulatedF, TriangulatedM;
    // The base of every path-coloured cell format of the sheet being built: the sheet's A1 format
    // with a solid fill.
    CellFormat FillFormatTemplate;

    std::unique_ptr<TextWriter> DNAPainterWriter;
    int DNAPainterLineCount = 0;
    int CouldNotCreateCount = 0;  // files of this comparison that could not be saved; the run adds them up

    RunLog Log;            // this comparison's lines
    Host *host = nullptr;  // message boxes and pumps; none in a worker that must not pump
    Host &UI() { return host ? *host : nullHost_; }

private:
    NullHost nullHost_;
};
