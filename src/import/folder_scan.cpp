#include "import/folder_scan.h"

#include "import/file_recognition.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <vector>

namespace {

// The order of the desktop platform's listing: names compared ignoring case (by their upper case,
// so "_" sorts after the letters), ties in ordinal order. The same folder lists the same way on
// every machine and file system.
struct ListedEntry {
    QString upper;
    QFileInfo info;
};

void ListInto(const QString &folder, const QRegularExpression &mask, bool subfolders, QStringList &files)
{
    const QFileInfoList infos =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Unsorted);
    std::vector<ListedEntry> entries;
    entries.reserve(size_t(infos.size()));
    for (const QFileInfo &info : infos)
        entries.push_back({info.fileName().toUpper(), info});
    std::sort(entries.begin(), entries.end(), [](const ListedEntry &a, const ListedEntry &b) {
        const int c = a.upper.compare(b.upper);
        return c != 0 ? c < 0 : a.info.fileName() < b.info.fileName();
    });
    for (const ListedEntry &e : entries) {
        // Linked folders are not followed (a link may lead back up); named pipes, sockets and
        // devices are never taken: opening a pipe waits for a writer for ever.
        if (e.info.isDir()) {
            if (subfolders && !e.info.isSymLink())
                ListInto(e.info.filePath(), mask, subfolders, files);
        } else if (e.info.isFile() && mask.match(e.info.fileName()).hasMatch()) {
            files.append(e.info.filePath());
        }
    }
}

// The folder as typed, without "." steps and doubled separators when that names the same folder
// (a ".." after a linked folder does not lead where the text suggests, so it stays).
QString CleanFolder(const QString &folder)
{
    const QString clean = QDir::cleanPath(folder);
    if (clean == folder)
        return folder;
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return !canonical.isEmpty() && QFileInfo(clean).canonicalFilePath() == canonical ? clean : folder;
}

}  // namespace

QStringList ListFilesByMask(const QString &folder, const QString &mask, bool subfolders)
{
    const QRegularExpression pattern(QRegularExpression::wildcardToRegularExpression(mask),
                                     QRegularExpression::CaseInsensitiveOption);
    QStringList files;
    ListInto(CleanFolder(folder), pattern, subfolders, files);
    return files;
}

QStringList ListFolderBFiles(const QString &typeA, const QString &folder, bool subfolders)
{
    // QDir name filters ignore letter case, as the masks must.
    if (typeA == MatchFileTypes::FTDNA)
        return ListFilesByMask(folder, QStringLiteral("*_Chromosome_Browser_Results_*.csv"), subfolders);
    if (typeA == MatchFileTypes::GEDmatch)
        return ListFilesByMask(folder, QStringLiteral("csvsegmatch*.csv"), subfolders);
    if (typeA == MatchFileTypes::MyHeritage)
        return ListFilesByMask(folder, QStringLiteral("*DNA Matches shared segments*.csv"), subfolders);
    if (typeA == MatchFileTypes::TwentyThreeAndMe) {
        QStringList files = ListFilesByMask(folder, QStringLiteral("*_relatives_download*.csv"), subfolders);
        for (const QString &f : ListFilesByMask(folder, QStringLiteral("*23andMe_FIA*.csv"), subfolders)) {
            if (!f.contains(QLatin1String("Overlap_23andMe_FIA")) &&
                !f.contains(QLatin1String("Combined_23andMe_FIA")))
                files.append(f);
        }
        return files;
    }
    return {};
}

QString WhyNotAPersonBFile(const QString &fileName)
{
    QString type, subType, header, testerName;
    DetectFileType(fileName, type, subType, header, testerName);
    if (type.isEmpty()) {
        // The recogniser's own texts for a file it could not read begin with "**".
        return testerName.startsWith(QLatin1String("**")) ? testerName.mid(2)
                                                          : QStringLiteral("not a segment-match file of a known layout");
    }
    if (type == MatchFileTypes::MyHeritage && subType != MatchFileVariants::MyHeritage10Fields)
        return QStringLiteral("a MyHeritage file of the layout before June 2019");
    return QString();
}
