/*
 * Declares the rows a run reads and builds: segment matches, AB rows, per-person totals and
 * analysis rows. Alongside them come the chromosome tables and the status texts they share.
 */
#pragma once
// The four value records that carry a run's data, and the value sets of their text fields.

#include <QChar>
#include <QHash>
#include <QList>
#include <QString>
#include <array>
#include <cstdint>

// One segment between Name and MatchName on Chromosome, together with the optional Extra columns.
struct TMatch {
    QString Name;
    QString MatchName;
    QString Chromosome;
    int32_t StartLocation = 0;
    int32_t EndLocation = 0;
    double Centimorgans = 0.0;
    int32_t MatchingSNPS = 0;
    QString MRCA;
    QString ExtraEMail;
    QChar ExtraSex;
    QString ExtraPredictedRelationship;
    QString ExtraMtHaplogroup;
    QString ExtraYHaplogroup;
    QString ExtraSurnames;
    QString ExtraLocations;
};

// Holds Father, Mother and Child start and end pairs beside the segment's own StartLocation and
// EndLocation.
struct TMatchAB {
    QString Name;
    QString Chromosome;
    int32_t StartLocation = 0;
    int32_t EndLocation = 0;
    double Centimorgans = 0.0;
    int32_t FatherStart = 0;
    int32_t FatherEnd = 0;
    int32_t MotherStart = 0;
    int32_t MotherEnd = 0;
    int32_t ChildStartLocation = 0;
    int32_t ChildEndLocation = 0;
};

// Index 1..23 (23 = X); index 0 is unused so that chromosome numbers index directly.
using ChrTexts = std::array<QString, 24>;

// Keeps two parallel sets of counts and totals for one name, prefixed A and B.
struct TPerson {
    QString Name;
    QString MRCA;
    QString Cluster;
    QChar SexProvided;
    QString Prefix;
    int32_t ANSeg = 0;
    double ACTot = 0.0;
    double ACMax = 0.0;
    double AXtot = 0.0;
    bool InFileB = false;
    int32_t BNSeg = 0;
    double BCTot = 0.0;
    double BCMax = 0.0;
    double BXtot = 0.0;
    // Indexed by chromosome number, as ChrTexts lays it out: 1 to 23, with 23 for X.
    ChrTexts ACChrAncPath;
    int32_t TriSeg = 0;
    int32_t InfSeg = 0;
    QString ExtraEMail;
    QString ExtraPredictedRelationship;
    QString ExtraMtHaplogroup;
    QString ExtraYHaplogroup;
    QString ExtraSurnames;
    QString ExtraLocations;
};

struct TAnalysis {
    QString PersonB_Name;
    QString B_MRCA;
    QString MatchName;
    QString MatchNamePrefix;
    QString MRCA;
    QString Chromosome;
    int32_t ACStart = 0;
    int32_t ACEnd = 0;
    double AcM = 0.0;
    int32_t ValidACStart = 0;
    int32_t ValidACEnd = 0;
    int32_t BCStart = 0;
    int32_t BCEnd = 0;
    double BcM = 0.0;
    int32_t ABStart = 0;
    int32_t ABEnd = 0;
    double ABcM = 0.0;
    int32_t TriStart = 0;
    int32_t TriEnd = 0;
    QString TGroup;
    QString Status;
    QString AncestPath;
};

using MatchList = QList<TMatch>;
using MatchABList = QList<TMatchAB>;
using AnalysisList = QList<TAnalysis>;
using PersonList = QList<TPerson>;
using PeopleMap = QHash<QString, TPerson>;
using TextMap = QHash<QString, QString>;

// Chromosomes: "1".."22" and "X"; X is number 23.
constexpr int ChromosomeCount = 23;
// 250 bins cover the largest last bin in the table, 249 on chromosome 1.
constexpr int BinsPerChromosome = 250;  // bins 0..249 in every per-bin table

// Last bin of each chromosome, indexed 1..23 (index 0 unused).
inline constexpr std::array<int, 24> ChromosomeMbp = {
    0,   249, 243, 199, 191, 180, 170, 159, 146, 141, 135, 134, 132,
    114, 106, 101, 88,  80,  78,  63,  62,  48,  51,  154};

// Counts the bins of all chromosomes as each one's last bin plus one, e.g. 250 for chromosome 1
// and 155 for X.
constexpr int ComputeTotalMbSlots()
{
    int total = 0;
    for (int c = 1; c <= ChromosomeCount; ++c)
        total += ChromosomeMbp[c] + 1;
    return total;
}
inline constexpr int TotalMbSlotsValue = ComputeTotalMbSlots();
// The table's 23 entries sum to 3024, and one more bin each gives 3047, so editing the table
// without updating this constant fails the build.
static_assert(TotalMbSlotsValue == 3047);

// The bin of a position: position div 1,000,000.
constexpr int MbBin(int32_t position) { return position / 1000000; }

// "X" -> 23, anything else through ParseInteger.
int ChromosomeNumber(const QString &chromosome);
// 1..22 -> "1".."22", 23 -> "X".
QString ChromosomeNameOf(int number);

namespace Status {
// These are inline variables, so every translation unit shares one object for each text.
inline const QString FullTriangulation = QStringLiteral("Full Triangulation");
inline const QString MRCAsDiffer = QStringLiteral("MRCAs Differ");
inline const QString BIsFather = QStringLiteral("B is Father");
inline const QString BIsMother = QStringLiteral("B is Mother");
inline const QString CIsFather = QStringLiteral("C is Father");
inline const QString CIsMother = QStringLiteral("C is Mother");
inline const QString MissingAB = QStringLiteral("Missing AB");
inline const QString MissingBC = QStringLiteral("Missing BC");
inline const QString SingleAC = QStringLiteral("Single AC");
inline const QString SmallAC = QStringLiteral("Small AC");
inline const QString Inferred = QStringLiteral("Inferred");
inline const QString SmallInferred = QStringLiteral("Small Inferred");
inline const QString MRCABadOnX = QStringLiteral("MRCA Bad on X");
}  // namespace Status
