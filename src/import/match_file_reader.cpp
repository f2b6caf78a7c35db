#include "import/match_file_reader.h"

#include "core/run_log.h"
#include "import/chromosomes.h"
#include "import/file_recognition.h"
#include "import/line_parsers.h"
#include "import/name_sort.h"
#include "import/numbers.h"
#include "import/one_to_one_import.h"
#include "import/text_decoding.h"
#include "import/texts.h"
#include "core/run_parts.h"
#include "platform/large_pages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>

// Bytes decoded at a time; the fuzz build makes it small so that small inputs cross pieces.
#ifndef QVR_READER_PIECE_BYTES
#define QVR_READER_PIECE_BYTES (1 << 20)
#endif

namespace {

constexpr int MaxListedInvalidLines = 100;
constexpr int32_t MaxPosition = 250000000;

bool AtLineEnd(TextPos p, TextPos end)
{
    return p < end && (*p == QLatin1Char('\r') || *p == QLatin1Char('\n'));
}

// CR, CR CR, CR LF, CR CR LF; LF, LF CR: each one line end.
void SkipLineEnd(TextPos &p, TextPos end)
{
    if (p >= end)
        return;
    if (*p == QLatin1Char('\r')) {
        ++p;
        if (p < end && *p == QLatin1Char('\r'))
            ++p;
        if (p < end && *p == QLatin1Char('\n'))
            ++p;
    } else if (*p == QLatin1Char('\n')) {
        ++p;
        if (p < end && *p == QLatin1Char('\r'))
            ++p;
    }
}

void SkipToLineEnd(TextPos &p, TextPos end)
{
    while (p < end && *p != QLatin1Char('\r') && *p != QLatin1Char('\n'))
        ++p;
}

// False, with the message for the user in *error, when the file cannot be opened.
bool ReadWholeBytes(const QString &fileName, QByteArray &bytes, QString *error)
{
    QFile file(fileName);
    // Not opened unless it is a file: a named pipe would wait for a writer for ever.
    const bool isFile = QFileInfo(fileName).isFile();
    if (!isFile || !file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Cannot open file \"%1\". %2")
                         .arg(QDir::toNativeSeparators(fileName),
                              isFile ? file.errorString() : QStringLiteral("It is not a file."));
        return false;
    }
    // Read at its size in one piece: readAll grows its buffer in steps and may keep a quarter more.
    bytes.clear();
    const qint64 size = file.size();
    if (size > 0) {
        bytes.resize(size);
        AskForLargePages(bytes.constData(), size_t(size));
        const qint64 got = file.read(bytes.data(), size);
        bytes.truncate(std::max<qint64>(got, 0));
    }
    bytes.append(file.readAll());  // whatever was added since, or all of a file that gives no size
    return true;
}

bool SameData(const QString &a, const QString &b)
{
    return a.constData() == b.constData() && a.size() == b.size();
}

bool SameText(const QString &a, const QString &b)
{
    return SameData(a, b) || a == b;
}

// Rows of one person repeat the tester and the person's extra columns: keep one copy of each.
void ShareRepeatedTexts(TMatch &row, const TMatch &previous)
{
    if (!SameData(row.Name, previous.Name) && row.Name == previous.Name)
        row.Name = previous.Name;
    if (!row.MRCA.isEmpty() && row.MRCA == previous.MRCA)
        row.MRCA = previous.MRCA;
    if (!row.Extras.isEmpty() && row.Extras == previous.Extras)
        row.Extras = previous.Extras;
}

// Marks a name that two overlapping rows of the sorted list share; true when newly marked.
bool MarkNamesake(RunShared &run, const QString &name)
{
    auto person = run.People.find(name);
    if (person == run.People.end() || !person->Prefix.isEmpty())
        return false;
    person->Prefix = QStringLiteral("##");
    return true;
}

// A row's place among the rows of its name: chromosome, start, end, then its place in the list.
struct RowKey {
    int chromosome;
    quint64 span;  // start, end, each biased so that unsigned order is signed order
    quint32 row;
    bool operator<(const RowKey &o) const
    {
        return chromosome != o.chromosome ? chromosome < o.chromosome : span != o.span ? span < o.span
                                                                                       : row < o.row;
    }
};

RowKey KeyOfRow(const TMatch *rows, quint32 i)
{
    const TMatch &row = rows[i];
    return RowKey{ChromosomeNumber(row.Chromosome),
                  (quint64(quint32(row.StartLocation) ^ 0x80000000u) << 32) | (quint32(row.EndLocation) ^ 0x80000000u), i};
}

// Puts the row numbers in `order` (all of one name) in their sorted order.
void OrderRowsOfName(const TMatch *rows, quint32 *order, size_t count, std::vector<RowKey> &keys)
{
    if (count == 2) {  // the most common run by far
        if (KeyOfRow(rows, order[1]) < KeyOfRow(rows, order[0]))
            std::swap(order[0], order[1]);
        return;
    }
    keys.clear();
    for (size_t k = 0; k < count; ++k)
        keys.push_back(KeyOfRow(rows, order[k]));
    std::sort(keys.begin(), keys.end());
    for (size_t k = 0; k < count; ++k)
        order[k] = keys[k].row;
}

// The runs of rows of one name, in list order. `order` gets the list's rows with each run's rows
// ordered; `runOfRow` the run of each place. False as soon as a row's chromosome is not one of the
// tables' chromosomes, which the compact keys cannot order.
bool RunsOfNames(const TMatch *rows, qsizetype n, std::vector<quint32> &order, std::vector<quint32> &runOfRow,
                 std::vector<RowKey> &keys, std::vector<NameRun> &runs)
{
    order.resize(size_t(n));
    runOfRow.resize(size_t(n));
    runs.reserve(size_t(n));  // only the part used is ever touched: no copies while it grows
    for (qsizetype i = 0; i < n;) {
        const QString &name = rows[i].MatchName;
        qsizetype end = i + 1;
        while (end < n && SameText(rows[end].MatchName, name))
            ++end;
        for (qsizetype k = i; k < end; ++k) {
            if (ChromosomeNumber(rows[k].Chromosome) <= 0)
                return false;
            order[size_t(k)] = quint32(k);
            runOfRow[size_t(k)] = quint32(runs.size());
        }
        if (end - i > 1)
            OrderRowsOfName(rows, &order[size_t(i)], size_t(end - i), keys);
        runs.push_back({name.constData(), name.size(), quint32(runs.size())});
        i = end;
    }
    return true;
}

// Sorts the runs by name and numbers the distinct names: `rankOfRun` by the run's place in list
// order, `runsOfRank` the number of runs of each name. The number of distinct names.
quint32 RankRuns(std::vector<NameRun> &runs, std::vector<quint32> &rankOfRun, std::vector<quint32> &runsOfRank)
{
    SortNameRuns(runs.data(), qsizetype(runs.size()));
    rankOfRun.resize(runs.size());
    runsOfRank.reserve(runs.size());
    quint32 ranks = 0;
    for (size_t r = 0; r < runs.size(); ++r) {
        if (r == 0 || QStringView(runs[r].chars, runs[r].size) != QStringView(runs[r - 1].chars, runs[r - 1].size)) {
            ++ranks;
            runsOfRank.push_back(0);
        }
        rankOfRun[runs[r].id] = ranks - 1;
        ++runsOfRank.back();
    }
    return ranks;
}

// The rows of each name together, by rank (a counting sort); a name of several runs has its rows
// ordered again.
void GroupRowsByName(const TMatch *rows, std::vector<quint32> &order, const std::vector<quint32> &runOfRow,
                     const std::vector<quint32> &rankOfRun, const std::vector<quint32> &runsOfRank,
                     std::vector<RowKey> &keys)
{
    const size_t ranks = runsOfRank.size();
    std::vector<quint32> endOfRank(ranks + 1, 0);
    for (const quint32 r : runOfRow)
        ++endOfRank[rankOfRun[r] + 1];
    for (size_t r = 1; r <= ranks; ++r)
        endOfRank[r] += endOfRank[r - 1];
    std::vector<quint32> grouped(order.size());
    for (size_t k = 0; k < order.size(); ++k)
        grouped[endOfRank[rankOfRun[runOfRow[k]]]++] = order[k];
    order.swap(grouped);
    for (size_t first = 0, r = 0; r < ranks; first = endOfRank[r++]) {
        if (runsOfRank[r] > 1)
            OrderRowsOfName(rows, &order[first], endOfRank[r] - first, keys);
    }
}

// Puts row from[k] at k, place by place: the row wanted at k is swapped in from where it is now
// (as bytes: TMatch is relocatable, as QList itself relies on). Unlike following the cycles of
// the permutation, where each step waits for the one before, the places of rows wanted a few
// steps ahead are known now, so their memory is asked for before it is read.
void MoveRows(MatchList &matches, const std::vector<quint32> &from)
{
    constexpr size_t Ahead = 8;
    const size_t n = size_t(matches.size());
    TMatch *data = matches.data();
    std::vector<quint32> placeOf(n), rowAt(n);  // the row first at i is now at placeOf[i], and back
    for (size_t i = 0; i < n; ++i)
        placeOf[i] = rowAt[i] = quint32(i);
    alignas(TMatch) unsigned char held[sizeof(TMatch)];
    for (size_t k = 0; k < n; ++k) {
        // Every array is read at scattered places: each is asked for early enough. Rows not yet
        // placed may still move before they are reached, which only wastes a request.
        if (k + 2 * Ahead < n) {
            __builtin_prefetch(&placeOf[from[k + 2 * Ahead]]);
            __builtin_prefetch(&placeOf[rowAt[k + 2 * Ahead]]);
        }
        if (k + Ahead < n) {
            const quint32 soonAt = placeOf[from[k + Ahead]];
            const char *soon = reinterpret_cast<const char *>(&data[soonAt]);
            for (size_t offset = 0; offset < sizeof(TMatch); offset += 64)
                __builtin_prefetch(soon + offset);
            __builtin_prefetch(soon + sizeof(TMatch) - 1);
            __builtin_prefetch(&rowAt[soonAt]);
        }
        const quint32 wanted = from[k];
        const quint32 source = placeOf[wanted];  // never before k: those places are final
        if (source == k)
            continue;
        const quint32 displaced = rowAt[k];
        std::memcpy(held, static_cast<const void *>(&data[k]), sizeof(TMatch));
        std::memcpy(static_cast<void *>(&data[k]), static_cast<const void *>(&data[source]), sizeof(TMatch));
        std::memcpy(static_cast<void *>(&data[source]), held, sizeof(TMatch));
        placeOf[displaced] = source;
        rowAt[source] = displaced;
        placeOf[wanted] = quint32(k);
        rowAt[k] = wanted;
    }
}

// Rows whose chromosomes are all table chromosomes (every row the reader keeps) sort through
// compact keys, and each row moves once: runs of one name (rows of one person mostly follow each
// other) are ranked by name, not every row. False, with nothing moved, when a row's chromosome is
// not a table chromosome.
bool SortByKeys(MatchList &matches, int &distinct)
{
    const TMatch *rows = matches.constData();
    std::vector<quint32> order, runOfRow, rankOfRun, runsOfRank;
    std::vector<RowKey> keys;
    std::vector<NameRun> runs;
    if (!RunsOfNames(rows, matches.size(), order, runOfRow, keys, runs))
        return false;
    distinct = int(RankRuns(runs, rankOfRun, runsOfRank));
    runs = {};
    GroupRowsByName(rows, order, runOfRow, rankOfRun, runsOfRank, keys);
    runOfRow = {};
    rankOfRun = {};
    MoveRows(matches, order);
    return true;
}

// Two overlapping rows of one name on one chromosome (touching counts) show two people of that
// name. The number of names newly marked.
int MarkOverlappingNamesakes(RunShared &run, const MatchList &matches)
{
    int namesakes = 0;
    for (qsizetype k = 1; k < matches.size(); ++k) {
        const TMatch &row = matches[k];
        const TMatch &previous = matches[k - 1];
        if (row.StartLocation <= previous.EndLocation && SameText(row.MatchName, previous.MatchName) &&
            row.Chromosome == previous.Chromosome)
            namesakes += MarkNamesake(run, row.MatchName) ? 1 : 0;
    }
    return namesakes;
}

// Sorts by CompareMatches and runs the namesake pass over the sorted rows.
void SortAndFindNamesakes(RunShared &run, MatchList &matches, int &distinct, int &namesakes)
{
    if (!SortByKeys(matches, distinct)) {
        std::sort(matches.begin(), matches.end(), [](const TMatch &l, const TMatch &r) { return CompareMatches(l, r) < 0; });
        const MatchList &sorted = matches;
        distinct = 0;
        for (qsizetype k = 0; k < sorted.size(); ++k)
            distinct += k == 0 || !SameText(sorted[k].MatchName, sorted[k - 1].MatchName) ? 1 : 0;
    }
    namesakes = MarkOverlappingNamesakes(run, matches);
}

struct ReadCounts {
    int people = 0;
    int segmentLines = 0;
};

// A one-to-one file of the run, as its name tells it: Person A's kit and the other kit.
struct OneToOneFile {
    QString path;
    QString other;  // the other person's kit
    QString kind;   // "at" or "X"
    bool aIsFirst = false;
    QString testerName, otherName;  // from its header, each with its kit
};

// The kits and kind from the file's name; false when it is not an "at" or "X" file of Person A's kit.
bool OneToOneFileOfKit(const QString &path, const QString &aKit, OneToOneFile &file)
{
    const QString name = QFileInfo(path).fileName();
    const QString kit1 = ExtractField(name, QLatin1Char('_'), 2);
    const QString kit2 = ExtractField(name, QLatin1Char('_'), 3);
    QString kind = ExtractField(name, QLatin1Char('_'), 4);
    kind = kind.left(kind.indexOf(QLatin1Char('.')) < 0 ? kind.size() : kind.indexOf(QLatin1Char('.')));
    if (kind != QLatin1String("at") && kind != QLatin1String("X"))
        return false;
    if (kit1 == aKit) {
        file.other = kit2;
        file.aIsFirst = true;
    } else if (kit2 == aKit) {
        file.other = kit1;
        file.aIsFirst = false;
    } else {
        return false;
    }
    file.path = path;
    file.kind = kind;
    return true;
}

// The two names of the header line, each followed by its kit; `p` moves behind the header.
void ReadOneToOneNames(OneToOneFile &file, const QString &aKit, TextPos &p, TextPos end)
{
    const TextPos headerStart = p;
    SkipToLineEnd(p, end);
    QString name1, name2;
    ReadOneToOneHeaderNames(QStringView(headerStart, p), name1, name2);
    SkipLineEnd(p, end);
    if (file.aIsFirst) {
        file.testerName = name1 + QLatin1Char(' ') + aKit;
        file.otherName = name2 + QLatin1Char(' ') + file.other;
    } else {
        file.otherName = name1 + QLatin1Char(' ') + file.other;
        file.testerName = name2 + QLatin1Char(' ') + aKit;
    }
}

// What the merge carries from one file to the next.
struct OneToOneMerge {
    bool roleA = false;
    QString aKit;
    TextMap pending;  // kit + "_at" or "_X": the twin file of a person already added
    int added = 0, autosomalFiles = 0, xFiles = 0;
};

// True (with its log line) when the file is passed over: its person is already there, not through
// its own twin file, or, for a Person B, is not a match of Person A.
bool RefuseOneToOneFile(const RunShared &run, RunLog &log, const PeopleMap &rolePeople, const OneToOneMerge &merge,
                        const OneToOneFile &file)
{
    const bool twinTaken = merge.pending.contains(file.other + QLatin1Char('_') + file.kind);
    if (merge.roleA) {
        if (run.People.contains(file.otherName) && !twinTaken) {
            LogFileOnly(log, file.otherName + QStringLiteral(" is already in Person A's file. Not adding ") + file.path);
            return true;
        }
        return false;
    }
    if (rolePeople.contains(file.otherName) && !twinTaken) {
        LogFileOnly(log, file.otherName + QStringLiteral(" is already in Person B's file. Not adding ") + file.path);
        return true;
    }
    if (file.otherName != run.PersonAName && !run.People.contains(file.otherName)) {
        LogFileOnly(log, file.otherName + QStringLiteral(" is not in Person A's file. Not adding ") + file.path);
        return true;
    }
    return false;
}

// Counts the file by its kind and adds its person, unless the twin file of the other kind did.
void AddOneToOnePerson(OneToOneMerge &merge, PeopleMap &rolePeople, const OneToOneFile &file)
{
    const bool autosomal = file.kind == QLatin1String("at");
    ++(autosomal ? merge.autosomalFiles : merge.xFiles);
    const QString key = file.other + QLatin1Char('_') + file.kind;
    if (merge.pending.remove(key))
        return;
    TPerson person;
    person.Name = file.otherName;
    rolePeople.insert(file.otherName, person);
    ++merge.added;
    merge.pending.insert(file.other + (autosomal ? QStringLiteral("_X") : QStringLiteral("_at")), QString());
}

// Every following line is a row, taken without the validity rule or a filter; the number taken.
int AppendOneToOneRows(const OneToOneFile &file, TextPos p, TextPos end, MatchList &matches)
{
    int rows = 0;
    while (p < end) {
        TMatch row;
        ParseOneToOneLine(file.testerName, file.otherName, p, end, row);
        SkipToLineEnd(p, end);
        SkipLineEnd(p, end);
        // Only chromosomes the per-chromosome tables know may reach the analysis; the parser
        // marks every other text as bad.
        if (row.Chromosome.startsWith(BadChromosomePrefix))
            continue;
        matches.append(std::move(row));
        ++rows;
    }
    return rows;
}

// A GEDmatch File A that names its tester only by kit takes the name from the first file read.
void TakePersonANameFrom(RunShared &run, RunLog &log, const OneToOneFile &file, MatchList &matches)
{
    run.PersonAName = file.testerName;
    LogFileOnly(log, QStringLiteral("One to One file contains Person A's name: ") + run.PersonAName);
    run.PersonANameMissing = false;
    log.Add(RunLog::To::FileALabel, run.PersonAName);
    for (TMatch &m : matches)
        m.Name = run.PersonAName;
}

void LogOneToOneAdded(RunLog &log, const QString &which, const OneToOneMerge &merge, const ReadCounts &counts)
{
    Log(log, QStringLiteral("Added ") +
                 Plural(merge.added, QStringLiteral("One-to-one person that was"), QStringLiteral("One-to-one people that were")) +
                 QStringLiteral(" not in the segment match file. ") + QString::number(merge.autosomalFiles) +
                 QStringLiteral(" with AT. ") + QString::number(merge.xFiles) + QStringLiteral(" with X."));
    LogFileOnly(log, QStringLiteral("Person ") + which + QStringLiteral(" now has ") +
                         Plural(counts.people + merge.added, QStringLiteral("person"), QStringLiteral("people")) +
                         QStringLiteral(" with ") +
                         Plural(counts.segmentLines, QStringLiteral("segment match"), QStringLiteral("es")) +
                         QStringLiteral("."));
}

// Merges the GEDmatch one-to-one files of the run that name Person A's kit. False (with *error)
// when one of them cannot be opened.
bool MergeOneToOneFiles(RunShared &run, RunLog &log, const QString &which, const QString &testerNameOfFile,
                        PeopleMap &rolePeople, MatchList &matches, ReadCounts &counts, QString *error)
{
    OneToOneMerge merge;
    merge.roleA = which == QLatin1String("A");
    merge.aKit = testerNameOfFile.split(QLatin1Char(' ')).last();
    for (const QString &path : std::as_const(run.OneToOneFiles)) {
        OneToOneFile file;
        if (!OneToOneFileOfKit(path, merge.aKit, file))
            continue;
        QByteArray bytes;
        if (!ReadWholeBytes(path, bytes, error))
            return false;
        const QString text = DecodeInputText(bytes);
        bytes = QByteArray();
        TextPos p = text.constData();
        const TextPos end = p + text.size();
        ReadOneToOneNames(file, merge.aKit, p, end);
        if (RefuseOneToOneFile(run, log, rolePeople, merge, file))
            continue;
        AddOneToOnePerson(merge, rolePeople, file);
        const int rows = AppendOneToOneRows(file, p, end, matches);
        LogFileOnly(log, QStringLiteral("Adding ") + Plural(rows, QStringLiteral("segment match"), QStringLiteral("es")) +
                             QStringLiteral(" from ") + path);
        counts.segmentLines += rows;
        if (merge.roleA && run.PersonANameMissing)
            TakePersonANameFrom(run, log, file, matches);
    }
    if (merge.added > 0)
        LogOneToOneAdded(log, which, merge, counts);
    return true;
}

enum class Parser { None,
                    FTDNA,
                    GEDmatch,
                    TwentyThree,
                    DNAGedcom,
                    MyHeritage };

Parser ParserFor(const QString &fileType, const QString &subType)
{
    if (fileType == MatchFileTypes::FTDNA)
        return Parser::FTDNA;
    if (fileType == MatchFileTypes::GEDmatch)
        return Parser::GEDmatch;
    if (fileType == MatchFileTypes::TwentyThreeAndMe)
        return subType == MatchFileVariants::DNAGedcom ? Parser::DNAGedcom : Parser::TwentyThree;
    if (fileType == MatchFileTypes::MyHeritage && subType == MatchFileVariants::MyHeritage10Fields)
        return Parser::MyHeritage;
    return Parser::None;
}

// One call's reading of one file: its layout, the role, and the counters of the row loop.
struct FileReading {
    FileReading(RunShared &run, RunLog &log, const QString &which, PeopleMap &rolePeople, MatchList &matches)
        : run(run), log(log), which(which), roleA(which == QLatin1String("A")), rolePeople(rolePeople),
          matches(matches), personA(run.PersonAName)
    {
    }

    RunShared &run;
    RunLog &log;
    const QString &which;
    const bool roleA;
    PeopleMap &rolePeople;  // People for "A", a dictionary of this file's own for "B"
    MatchList &matches;
    QString fileType, subType, testerName;
    Parser parser = Parser::None;
    bool is23andMe = false;

    int lineNumber = 1;
    int invalidLines = 0;
    int blankLines = 0;
    ReadCounts counts;
    double smallest = 1000.0;
    double largest = 0.0;
    bool blankSeen = false;  // since the last person was counted

    // The texts of the previous valid row; earlier.matchName is its person's name as the
    // dictionary holds it. Rows of one person mostly follow each other, so the dictionary is asked
    // once per run of a name, and the parsers share these texts instead of allocating equal ones.
    EarlierTexts earlier;
    struct {
        QString name;
        size_t hash = 0;
        bool waiting = false;
    } awaited;  // role "A": a new name's person, counted after the next line is parsed
    bool haveCurrent = false;
    bool currentKept = false;
    const CaseFoldedName personA;
};

void ParseRow(const FileReading &r, TextPos &p, TextPos end, TMatch &row)
{
    switch (r.parser) {
    case Parser::FTDNA: ParseFTDNALine(p, end, r.subType, r.testerName, row, &r.earlier); break;
    case Parser::GEDmatch: ParseGEDmatchLine(p, end, r.subType, row, &r.earlier); break;
    case Parser::TwentyThree: Parse23andMeLine(r.testerName, p, end, row, &r.earlier); break;
    case Parser::DNAGedcom: ParseDNAGedcomLine(p, end, row, &r.earlier); break;
    case Parser::MyHeritage: ParseMyHeritageLine(p, end, row); break;
    case Parser::None: break;
    }
}

// Tests of a row's chromosome made on every line, inline: valid chromosomes are one or two
// characters, so the first test decides for almost every row.
bool IsBadChromosome(const QString &chromosome)
{
    return chromosome.size() >= 3 && chromosome[0] == u'B' && chromosome[1] == u'A' && chromosome[2] == u'D';
}

bool IsBlankChromosome(const QString &chromosome)
{
    return chromosome.size() == BlankChromosome.size() && chromosome == BlankChromosome;
}

bool IsNoSegmentChromosome(const QString &chromosome)
{
    return chromosome.size() == 1 && chromosome[0] == u'0';
}

// Impossible positions make the row invalid; a 23andMe relative without a shared segment is a
// valid row on chromosome "0".
void ApplyValidityRules(const FileReading &r, TMatch &row)
{
    if (row.StartLocation < 0 || row.StartLocation > row.EndLocation || row.EndLocation > MaxPosition) {
        if (!IsBadChromosome(row.Chromosome))
            row.Chromosome = BadChromosomePrefix + row.Chromosome;
    }
    if (r.is23andMe && row.Chromosome == BadChromosomePrefix) {
        row.MatchName += QStringLiteral(" **not sharing**");
        row.Chromosome = QStringLiteral("0");
    }
}

void CountInvalidLine(FileReading &r, TextPos lineStart, TextPos p)
{
    if (r.invalidLines < MaxListedInvalidLines) {
        LogFileOnly(r.log, QStringLiteral("*** Ignoring invalid line ") + QString::number(r.lineNumber) +
                               QStringLiteral(": ") + QStringView(lineStart, p).toString());
    } else if (r.invalidLines == MaxListedInvalidLines) {
        LogFileOnly(r.log, QStringLiteral("*** Only the first %1 invalid lines were listed.").arg(MaxListedInvalidLines));
    }
    ++r.invalidLines;
}

// The person of `name` in the role's dictionary, counted when new there or when it is a second
// person of that name after a blank separator line.
TPerson &CountPerson(FileReading &r, QString name, size_t hash)
{
    const qsizetype before = r.rolePeople.size();
    TPerson &person = r.rolePeople.valueFor(name, hash);  // one lookup, inserting when new
    if (r.rolePeople.size() != before) {
        r.blankSeen = false;
        person.Name = std::move(name);
        ++r.counts.people;
    } else if (r.blankSeen) {
        person.Prefix = QStringLiteral("##");
        if (!r.roleA) {
            auto inA = r.run.People.find(name);
            if (inA != r.run.People.end())
                inA->InFileB = true;
        }
        ++r.counts.people;
        r.blankSeen = false;
    }
    return person;
}

// Role "A" counts a new name's person when the next line has been parsed: by then the slot of the
// dictionary's index that it needs has been fetched (half a million new names each wait for one
// otherwise). Every line settles the one before it first, so the order of effects is unchanged.
void SettleAwaitedPerson(FileReading &r)
{
    if (!r.awaited.waiting)
        return;
    r.awaited.waiting = false;
    CountPerson(r, std::move(r.awaited.name), r.awaited.hash);
}

// The person of a valid row: new in the role's dictionary, or a second person of that name after
// a blank separator line. Also whether the rows of this name are kept.
void TakePerson(FileReading &r, const TMatch &row)
{
    const bool sameName = r.haveCurrent && SameText(row.MatchName, r.earlier.matchName);
    if (sameName && !r.blankSeen)
        return;
    r.haveCurrent = true;
    if (sameName) {
        CountPerson(r, row.MatchName, PeopleMap::hashOf(row.MatchName));
        return;
    }
    if (r.roleA) {
        // The row's text is the person's name from here on, shared by People and the rows.
        r.awaited = {row.MatchName, PeopleMap::hashOf(row.MatchName), true};
        r.rolePeople.prefetch(r.awaited.hash);
        r.earlier.matchName = row.MatchName;
        r.currentKept = true;
        return;
    }
    r.earlier.matchName = CountPerson(r, row.MatchName, PeopleMap::hashOf(row.MatchName)).Name;
    // Person A's rows may be found ignoring letter case later; keep them here alike.
    const RunShared &run = r.run;
    const QString &current = r.earlier.matchName;
    r.currentKept = run.People.contains(current) || r.personA.SameAs(current) ||
                    (run.PersonANameMissing && EndsWithOnlyOccurrence(current, run.PersonAName));
}

// The segment of a valid row: counted, and kept unless under Min Triang or without a segment.
void TakeSegment(FileReading &r, TMatch &row)
{
    ++r.counts.segmentLines;
    if (!SameData(row.Name, r.earlier.name))
        r.earlier.name = row.Name;
    if (!row.Extras.isEmpty() && !row.Extras.sharesWith(r.earlier.extras))
        r.earlier.extras = row.Extras;
    r.smallest = std::min(r.smallest, row.Centimorgans);
    r.largest = std::max(r.largest, row.Centimorgans);
    if (r.currentKept && row.Centimorgans >= r.run.MinTriangCM && !IsNoSegmentChromosome(row.Chromosome)) {
        if (!SameData(row.MatchName, r.earlier.matchName))
            row.MatchName = r.earlier.matchName;
        if (!r.matches.isEmpty())
            ShareRepeatedTexts(row, r.matches.constLast());
        r.matches.append(std::move(row));  // each parser starts from an empty row
    }
}

// One line from `p`, which moves behind it.
void ReadLine(FileReading &r, TextPos &p, TextPos end, TMatch &row)
{
    ++r.lineNumber;
    const TextPos lineStart = p;
    ParseRow(r, p, end, row);
    SettleAwaitedPerson(r);
    if (p == lineStart && !AtLineEnd(p, end) && p < end)
        ++p;  // a parser that cannot move would loop for ever
    ApplyValidityRules(r, row);
    if (IsBadChromosome(row.Chromosome)) {
        CountInvalidLine(r, lineStart, p);
    } else if (IsBlankChromosome(row.Chromosome)) {
        r.blankSeen = true;
        ++r.blankLines;
    } else {
        TakePerson(r, row);
        TakeSegment(r, row);
    }
    SkipLineEnd(p, end);
}

// Every line behind the header, piece by piece.
void ReadLines(FileReading &r, InputTextPieces &pieces, QStringView piece)
{
    const qsizetype estimatedLines = r.roleA ? pieces.EstimatedLines() : 0;
    if (r.roleA) {
        r.matches.reserve(estimatedLines);
        AskForLargePages(r.matches.constData(), size_t(r.matches.capacity()) * sizeof(TMatch));
    }
    TextPos p = piece.data();
    TextPos end = p + piece.size();
    SkipToLineEnd(p, end);
    SkipLineEnd(p, end);

    TMatch row;
    bool firstPiece = true;  // its header line is skipped already
    bool peopleSized = false;
    for (bool more = r.parser != Parser::None; more; more = pieces.Next(piece)) {
        if (!firstPiece) {
            if (r.roleA && !peopleSized && r.lineNumber > 1000) {
                // People grows by doubling, moving its records and placing every name in its index
                // again each time; the first piece's people per line tells about how many the whole
                // file holds.
                const double perLine = double(r.counts.people) / double(r.lineNumber - 1);
                r.rolePeople.reserve(qsizetype(perLine * double(estimatedLines)));
            }
            peopleSized = true;
            p = piece.data();
            end = p + piece.size();
        }
        firstPiece = false;
        while (p < end)
            ReadLine(r, p, end, row);
    }
    SettleAwaitedPerson(r);
    pieces.Release();
    r.earlier = EarlierTexts();
    if (r.matches.size() < r.matches.capacity() / 4 * 3)
        r.matches.squeeze();  // most rows fell under Min Triang: give back what the estimate reserved
}

// The blank and invalid lines, and the people and segments; false when no segment line was read.
bool LogLineSummary(const FileReading &r, const QString &fileName)
{
    RunLog &log = r.log;
    if (r.blankLines > 0 && log.HasFile())
        LogFileOnly(log, QStringLiteral("File ") + r.which + QStringLiteral(" has ") +
                             Plural(r.blankLines, QStringLiteral("blank line"), QStringLiteral("blank lines")) +
                             QStringLiteral(" that are there to separate different people."));
    if (r.invalidLines > 0)
        Log(log, QStringLiteral("*** ") +
                     Plural(r.invalidLines, QStringLiteral("invalid line has"), QStringLiteral("invalid lines have")) +
                     QStringLiteral(" been ignored."));
    if (r.counts.segmentLines == 0) {
        Log(log, QStringLiteral("*** No useable matches found in File ") + r.which + QStringLiteral(": ") + fileName);
        return false;
    }
    Log(log, QStringLiteral("File ") + r.which + QStringLiteral(" has ") +
                 Plural(r.counts.people, QStringLiteral("person"), QStringLiteral("people")) + QStringLiteral(" with ") +
                 Plural(r.counts.segmentLines, QStringLiteral("segment match"), QStringLiteral("es")) +
                 QStringLiteral(". Smallest ") + FormatGeneral(r.smallest) + QStringLiteral(" cM. Largest ") +
                 FormatGeneral(r.largest) + QStringLiteral(" cM."));
    return true;
}

// What Min Triang left of the list, and the names found shared by two people.
void LogKeptRowsAndNamesakes(const FileReading &r, int distinct, int namesakes)
{
    RunLog &log = r.log;
    if (r.smallest < r.run.MinTriangCM && log.HasFile()) {
        QString line = QStringLiteral("Using ") + Plural(distinct, QStringLiteral("person"), QStringLiteral("people")) +
                       QStringLiteral(" and their ") +
                       Plural(int(r.matches.size()), QStringLiteral("segment match"), QStringLiteral("es")) +
                       QStringLiteral(" that are at least ") + QString::number(r.run.MinTriangCM) + QStringLiteral(" cM");
        if (!r.roleA)
            line += QStringLiteral(" where Person C is also a match of Person A");
        LogFileOnly(log, line);
    }
    if (namesakes > 0 && log.HasFile())
        LogFileOnly(log, (r.roleA ? QStringLiteral("*** Found ") : QStringLiteral("*** Found another ")) +
                             Plural(namesakes, QStringLiteral("person"), QStringLiteral("people")) +
                             QStringLiteral(" with the same name as someone else and cannot be identified uniquely. Their name will be prefixed with: ##"));
}

}  // namespace

int CompareMatches(const TMatch &left, const TMatch &right)
{
    int c = QString::compare(left.MatchName, right.MatchName, Qt::CaseSensitive);
    if (c != 0)
        return c;
    c = CompareChromosomes(left.Chromosome, right.Chromosome);
    if (c != 0)
        return c;
    if (left.StartLocation != right.StartLocation)
        return left.StartLocation < right.StartLocation ? -1 : 1;
    if (left.EndLocation != right.EndLocation)
        return left.EndLocation < right.EndLocation ? -1 : 1;
    return 0;
}

qsizetype FindPersonRows(const MatchList &rows, const QString &name, bool orEndingWith)
{
    const auto exact = std::lower_bound(rows.cbegin(), rows.cend(), name, [](const TMatch &row, const QString &n) {
        return QString::compare(row.MatchName, n, Qt::CaseSensitive) < 0;
    });
    if (exact != rows.cend() && exact->MatchName == name)
        return exact - rows.cbegin();
    const CaseFoldedName folded(name);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // Rows of one name stand together: test each name once.
        if (i > 0 && SameText(rows[i].MatchName, rows[i - 1].MatchName))
            continue;
        if (folded.SameAs(rows[i].MatchName) || (orEndingWith && folded.EndsOf(rows[i].MatchName)))
            return i;
    }
    return rows.size();
}

namespace {

bool ReadMatchFile(RunShared &run, RunLog &log, const QString &fileName, const QString &which, MatchList &matches,
                   QString *error)
{
    if (error)
        error->clear();
    matches.clear();
    const bool roleA = which == QLatin1String("A");
    if (roleA)
        run.People.clear();
    PeopleMap bPeople;
    FileReading r(run, log, which, roleA ? run.People : bPeople, matches);

    QString header;
    DetectFileType(fileName, r.fileType, r.subType, header, r.testerName);
    r.parser = ParserFor(r.fileType, r.subType);
    r.is23andMe = r.fileType == MatchFileTypes::TwentyThreeAndMe;

    QByteArray bytes;
    if (!ReadWholeBytes(fileName, bytes, error))
        return false;
    // Decoded piece by piece: the whole decoded text would double what the bytes already take.
    InputTextPieces pieces(std::move(bytes), QVR_READER_PIECE_BYTES);
    QStringView piece;
    if (!pieces.Next(piece))
        return false;
    ReadLines(r, pieces, piece);
    if (!LogLineSummary(r, fileName))
        return false;

    if (r.fileType == MatchFileTypes::GEDmatch &&
        !MergeOneToOneFiles(run, log, which, r.testerName, r.rolePeople, matches, r.counts, error))
        return false;

    int distinct = 0, namesakes = 0;
    SortAndFindNamesakes(run, matches, distinct, namesakes);
    LogKeptRowsAndNamesakes(r, distinct, namesakes);
    return true;
}

}  // namespace

bool InputChromosomeMatchFile(RunShared &run, RunLog &log, const QString &fileName, const QString &which,
                              MatchList &matches, QString *error)
{
    try {
        return ReadMatchFile(run, log, fileName, which, matches, error);
    } catch (const std::bad_alloc &) {
        // What the reading built is let go of, so that the run can still end and say why.
        matches = MatchList();
        if (which == QLatin1String("A"))
            run.People = PeopleMap();
        if (error) {
            *error = QStringLiteral("Memory ran out while reading file \"%1\" (%2 bytes).")
                         .arg(QDir::toNativeSeparators(fileName), QString::number(QFileInfo(fileName).size()));
        }
        return false;
    }
}
