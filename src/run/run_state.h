#pragma once
// The working memory of the whole program: every value that the steps of a run share. One object,
// owned by the window model, passed by reference to every subsystem.

#include "import/records.h"
#include "platform/cell_format.h"
#include "platform/host.h"
#include "platform/text_writer.h"
#include "run/form_controls.h"

#include <QDate>
#include <QStringList>
#include <array>
#include <memory>

// 23 chromosomes (1..23) by 250 bins (0..249) of path texts.
class PathTable {
public:
    QString &at(int chromosome, int bin) { return cells_[index(chromosome, bin)]; }
    const QString &at(int chromosome, int bin) const { return cells_[index(chromosome, bin)]; }
    void clear()
    {
        for (QString &s : cells_)
            s.clear();
    }
    void clearChromosome(int chromosome)
    {
        for (int b = 0; b < BinsPerChromosome; ++b)
            at(chromosome, b).clear();
    }

private:
    static int index(int chromosome, int bin) { return (chromosome - 1) * BinsPerChromosome + bin; }
    std::array<QString, ChromosomeCount * BinsPerChromosome> cells_;
};

class FlagTable {
public:
    bool &at(int chromosome, int bin) { return cells_[(chromosome - 1) * BinsPerChromosome + bin]; }
    bool at(int chromosome, int bin) const { return cells_[(chromosome - 1) * BinsPerChromosome + bin]; }
    void clear() { cells_.fill(false); }

private:
    std::array<bool, ChromosomeCount * BinsPerChromosome> cells_{};
};

class SettingsStore;  // platform/settings_store.h

struct RunState {
    // 1. Windows, settings and histories
    MainFormControls Form;  // the main window's controls (Form1)
    Host *host = nullptr;   // never null while the program runs; see HostOrNull()
    SettingsStore *Reg = nullptr;
    QStringList FileHistory;
    QStringList FolderHistory;
    bool FormReady = false;
    Color DefaultLabelColor = ColorWindowText;

    // 2. Inputs and choices
    QString FileAName;
    QString FileBName;
    QString FolderBName;
    QString TypeA;
    QString TypeB;
    QString OutputBase;
    QString PeopleFileName;
    QStringList PersonBFiles;
    int PersonBFileCount = 0;
    QStringList OneToOneFiles;

    // 3. Thresholds and modes
    int MinTriangCM = 0;
    int MinSingleCM = 0;
    bool NoPersonB = false;
    bool CombineAll = false;
    bool Cancelled = false;
    int SexA = 0;

    // 4. Persons of a run
    QString PersonAName;
    bool PersonANameMissing = false;
    QString PersonBName;
    QString BMrca;
    QString FatherName;
    QString MotherName;
    QStringList PersonBNames;

    // 5. Match lists and people
    MatchList MatchesA;
    MatchList MatchesB;
    MatchABList MatchesAB;
    MatchABList FatherMatches;
    MatchABList MotherMatches;
    PeopleMap People;
    bool HaveABSegments = false;
    int ClusterCount = 0;

    // 6. Result rows
    AnalysisList Analyses;
    std::array<AnalysisList, 24> AnalysisByChr;  // index 1..23
    TextMap PairPaths;

    // 7. Path bins and colours
    PathTable PathF, PathM;
    PathTable NotPathF, NotPathM;
    FlagTable TriangulatedF, TriangulatedM;
    int TotalMbSlots = TotalMbSlotsValue;
    std::array<Color, 16> PathColors{};
    // The base of every path-coloured cell format of the sheet being built: the sheet's A1 format
    // with a solid fill.
    CellFormat FillFormatTemplate;

    // 8. Outputs
    std::unique_ptr<TextWriter> LogWriter;
    std::unique_ptr<TextWriter> DNAPainterWriter;
    int DNAPainterLineCount = 0;
    int CouldNotCreateCount = 0;

    // 9. Web update
    QString ProgramVersion;
    QDate ReleaseDate;
    QString LatestVersion;
    bool NewVersionFlag = false;
    bool UpdateCancelled = false;
    bool Downloading = false;

    // The host, or one that answers nothing when the state runs without a window.
    Host &UI() { return host ? *host : nullHost_; }

private:
    NullHost nullHost_;
};
