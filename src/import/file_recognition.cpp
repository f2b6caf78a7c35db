#include "import/file_recognition.h"

#include "import/line_parsers.h"
#include "import/text_decoding.h"
#include "import/texts.h"
#include "platform/file_in_use.h"

#include <QFile>
#include <QFileInfo>

namespace {

constexpr qint64 ChunkBytes = 64 * 1024;
// Real header and data lines are a few hundred bytes; a file without line ends (binary, or one huge
// line) is not read further than this.
constexpr qint64 MaxRecognitionBytes = 4 * 1024 * 1024;

// Reads until three lines are complete, the end of the file or the cap. `truncated`: bytes remain.
QByteArray ReadFirstLines(QFile &file, bool &truncated)
{
    QByteArray bytes;
    int lineEnds = 0;
    bool afterCR = false;
    qsizetype scanned = 0;
    while (lineEnds < 3 && bytes.size() < MaxRecognitionBytes) {
        const QByteArray chunk = file.read(qMin(ChunkBytes, MaxRecognitionBytes - bytes.size()));
        if (chunk.isEmpty())
            break;
        bytes += chunk;
        for (; scanned < bytes.size() && lineEnds < 3; ++scanned) {
            const char c = bytes.at(scanned);
            if (c == '\n' && afterCR) {
                afterCR = false;  // CR LF is one line end
            } else if (c == '\n' || c == '\r') {
                ++lineEnds;
                afterCR = c == '\r';
            } else {
                afterCR = false;
            }
        }
    }
    truncated = !file.atEnd();
    return bytes;
}

// Line by line as a text reader gives them: CR, LF and CR LF end a line.
class LineReader {
public:
    explicit LineReader(const QString &text) : text_(text) {}
    bool AtEnd() const { return pos_ >= text_.size(); }
    QString ReadLine()
    {
        const qsizetype start = pos_;
        while (pos_ < text_.size() && text_[pos_] != u'\r' && text_[pos_] != u'\n')
            ++pos_;
        const QString line = text_.mid(start, pos_ - start);
        if (pos_ < text_.size()) {
            const bool cr = text_[pos_] == u'\r';
            ++pos_;
            if (cr && pos_ < text_.size() && text_[pos_] == u'\n')
                ++pos_;
        }
        return line;
    }

private:
    const QString &text_;
    qsizetype pos_ = 0;
};

QString Trimmed(const QString &s)
{
    return TrimmedView(s).toString();
}

// Cell n (from 1) of a line split as the rows are: a cell in quotes may hold commas.
QString CsvCell(const QString &line, int n)
{
    TextPos p = line.constData();
    const TextPos end = p + line.size();
    QStringView cell;
    for (int i = 0; i < n; ++i)
        NextCsvField(p, end, cell);
    return cell.toString();
}

void Set(QString &fileType, QString &subType, QString &testerName, const QString &type,
         const QString &variant, const QString &tester)
{
    fileType = type;
    subType = variant;
    testerName = tester;
}

}  // namespace

void RecognizeMatchFile(const QString &name, const QString &header, const QString &line2,
                        QString &fileType, QString &subType, QString &testerName)
{
    using namespace MatchFileTypes;
    using namespace MatchFileVariants;
    const QString lowerName = name.toLower();
    const QString lowerHeader = header.toLower();

    if (lowerName.contains(u"chromosome_browser_results") && lowerHeader.contains(u"name,")) {
        if (lowerHeader.startsWith(u"match"))
            Set(fileType, subType, testerName, FTDNA, FTDNANewJuly2021,
                CollapseSpaces(Trimmed(CsvCell(header, 7))));
        else
            Set(fileType, subType, testerName, FTDNA, FTDNABeforeJuly2021,
                CollapseSpaces(StripQuotes(ExtractField(line2, u',', 1))));
        return;
    }
    if (lowerName.startsWith(u"csvsegmatch") && header.startsWith(u"PrimaryKit")) {
        Set(fileType, subType, testerName, GEDmatch,
            header.startsWith(u"PrimaryKit,MatchedKi") ? NewGEDmatch : OldGEDmatch,
            Trimmed(ExtractField(line2, u',', 1)));
        return;
    }
    const qsizetype relatives = name.indexOf(u"_relatives_download");
    if (relatives >= 0 && header.indexOf(u"Display Name") <= 1) {
        Set(fileType, subType, testerName, MatchFileTypes::TwentyThreeAndMe,
            MatchFileVariants::TwentyThreeAndMe, name.left(relatives).replace(u'_', u' '));
        return;
    }
    if (name.contains(u"_23andMe_FIA") && header.indexOf(u"Person1") <= 3) {
        if (name.contains(u"Overlap_23andMe_FIA") || name.contains(u"Combined_23andMe_FIA"))
            return;  // DNAGedcom's overlap and combined files are not segment lists
        Set(fileType, subType, testerName, MatchFileTypes::TwentyThreeAndMe, DNAGedcom,
            Trimmed(CollapseSpaces(StripQuotes(ExtractField(line2, u',', 1)))));
        return;
    }
    if (name.contains(u" DN") && header.contains(u",SNP")) {
        const int commas = CountChar(u',', header);
        if (commas == 8)
            Set(fileType, subType, testerName, MyHeritage, MyHeritagePriorJune2019,
                CollapseSpaces(StripQuotes(ExtractField(line2, u',', 1))));
        else if (commas == 9)
            Set(fileType, subType, testerName, MyHeritage, MyHeritage10Fields,
                CollapseSpaces(StripQuotes(ExtractField(line2, u',', 2))) + u' ' + ExtractField(line2, u',', 1).mid(2, 8));
    }
}

void DetectFileType(const QString &fileName, QString &fileType, QString &subType, QString &header,
                    QString &testerName)
{
    fileType.clear();
    testerName.clear();
    switch (const FileCheck check = CheckFileToRead(fileName); check.Problem) {
    case FileProblem::Missing:
    case FileProblem::NotRegularFile:  // also a named pipe, which opening would wait on for ever
        testerName = FileNotFoundText;
        return;
    case FileProblem::InUse:
        testerName = FileInUseText;
        return;
    case FileProblem::CannotRead:
        testerName = FileCannotBeReadText + check.Reason;
        return;
    default:
        break;
    }
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        testerName = FileCannotBeReadText + file.errorString();
        return;
    }
    bool truncated = false;
    const QByteArray bytes = ReadFirstLines(file, truncated);
    file.close();

    const QString text = DecodeRecognitionText(bytes, truncated);
    LineReader lines(text);
    header = lines.ReadLine();
    QString line2;
    if (!lines.AtEnd())
        line2 = lines.ReadLine();
    if (header.isEmpty()) {
        header = line2;
        // A header-only file has no data line to take a tester name from.
        line2 = lines.AtEnd() ? QString() : lines.ReadLine();
    }
    RecognizeMatchFile(QFileInfo(fileName).fileName(), header, line2, fileType, subType, testerName);
}
