/*
 * Builds output paths from the file names of File A and File B, choosing the rules by File A's
 * vendor type. BuildOutputFileName names the outputs of a run over both files. MakeOutputBase
 * gives a base from File A alone, which PeopleFileNameFor extends.
 */
#include "import/output_names.h"

#include "import/file_recognition.h"
#include "import/texts.h"


#include <QFileInfo>

namespace {

QString UpToFirstDot(const QString &s)
{
    const qsizetype dot = s.indexOf(QLatin1Char('.'));
    return dot < 0 ? s : s.left(dot);
}

// Joins field 1 and field 5 of the name split at '_', with '_' between them; the fifth field is
// cut at its first dot.
QString FtdnaStem(const QString &name)
{
    return ExtractField(name, QLatin1Char('_'), 1) + QLatin1Char('_') +
           UpToFirstDot(ExtractField(name, QLatin1Char('_'), 5));
}

// The part before the first marker found; empty when none occurs.
QString StemBefore(const QString &name, std::initializer_list<QLatin1String> markers, bool *found = nullptr)
{
    // Markers are tried in list order, and the first one that occurs wins wherever it stands in
    // the name.
    for (QLatin1String marker : markers) {
        const qsizetype p = name.indexOf(marker);
        if (p >= 0) {
            if (found)
                *found = true;
            return name.left(p);
        }
    }
    if (found)
        *found = false;
    return QString();
}

const auto TwentyThreeMarkers = {QLatin1String("_relatives_download"), QLatin1String("_23andMe_FIA")};
const auto MyHeritageMarkers = {QLatin1String(" DN")};

}  // namespace

QString FolderWithSeparator(const QString &path)
{
    // QFileInfo gives "." for a name without a folder, so a bare name yields "./".
    QString folder = QFileInfo(path).path();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

QString BuildOutputFileName(const QString &typeA, const QString &fileA, const QString &fileB,
                            const QString &suffix)
{
    const QString nameA = QFileInfo(fileA).fileName();
    const QString nameB = fileB.isEmpty() ? QString() : QFileInfo(fileB).fileName();
    QString stem;
    if (typeA == MatchFileTypes::FTDNA) {
        stem = FtdnaStem(nameA);
        if (!fileB.isEmpty())
            stem += QStringLiteral("__") + FtdnaStem(nameB);
    } else if (typeA == MatchFileTypes::GEDmatch) {
        stem = fileB.isEmpty() ? nameA : nameA + QLatin1Char('_') + nameB;
        // Every occurrence is removed from the joined stem: "csvsegmatch_A1.csv" with
        // "csvsegmatch_B2.csv" gives "A1_B2".
        stem.remove(QStringLiteral(".csv"));
        stem.remove(QStringLiteral("csvsegmatch_"));
    } else if (typeA == MatchFileTypes::TwentyThreeAndMe || typeA == MatchFileTypes::MyHeritage) {
        const auto markers = typeA == MatchFileTypes::TwentyThreeAndMe ? TwentyThreeMarkers : MyHeritageMarkers;
        stem = StemBefore(nameA, markers);
        bool found = false;
        const QString stemB = StemBefore(nameB, markers, &found);
        // B's stem is added only when B's name holds one of the markers.
        if (!fileB.isEmpty() && found)
            stem += QStringLiteral("__") + stemB;
    } else {
        return QString();
    }
    return FolderWithSeparator(fileA) + QStringLiteral("QVR_") + stem + suffix;
}

QString MakeOutputBase(const QString &typeA, const QString &fileA)
{
    const QString name = QFileInfo(fileA).fileName();
    QString stem;
    if (typeA == MatchFileTypes::FTDNA)
        stem = FtdnaStem(name);
    else if (typeA == MatchFileTypes::GEDmatch)
        stem = ExtractFieldsFrom(UpToFirstDot(name), QLatin1Char('_'), 2);
    else if (typeA == MatchFileTypes::TwentyThreeAndMe)
        stem = StemBefore(name, TwentyThreeMarkers);
    else if (typeA == MatchFileTypes::MyHeritage)
        stem = StemBefore(name, MyHeritageMarkers);
    else
        return QString();
    return FolderWithSeparator(fileA) + QStringLiteral("QVR_") + stem;
}

QString PeopleFileNameFor(const QString &outputBase)
{
    // Example: base "x/QVR_A1" gives "x/QVR_A1_people.xlsx".
    return outputBase + QStringLiteral("_people.xlsx");
}
