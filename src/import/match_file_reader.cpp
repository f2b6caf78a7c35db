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
        const qint64 got = file.read(bytes.data(), size);
        bytes.truncate(std::max<qint64>(got, 0));
    }
    bytes.append(file.readAll());  // whatever was added since, or all of a file that gives no size
    return true;
}

// Rows of one person repeat the tester and the person's extra columns: keep one copy of each.
void ShareRepeatedTexts(TMatch &row, const TMatch &previous)
{
    if (row.Name == previous.Name)
        row.Name = previous.Name;
    for (auto field : {&TMatch::MRCA, &TMatch::ExtraEMail, &TMatch::ExtraPredictedRelationship, &TMatch::ExtraMtHaplogroup,
                       &TMatch::ExtraYHaplogroup, &TMatch::ExtraSurnames, &TMatch::ExtraLocations}) {
        if (!(row.*field).isEmpty() && row.*field == previous.*field)
            row.*field = previous.*field;
    }
}

bool SameText(const QString &a, const QString &b)
{
    return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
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

// Sorts by CompareMatches and runs the namesake pass over the sorted rows. Rows whose chromosomes
// are all table chromosomes (every row the reader keeps) sort through compact keys: the name's
// rank among the distinct names, the chromosome number, start and end; then each row moves once.
void SortAndFindNamesakes(RunShared &run, MatchList &matches, int &distinct, int &namesakes)
{
    distinct = 0;
    namesakes = 0;
    const qsizetype n = matches.size();
    const TMatch *rows = matches.constData();
    bool tableChromosomes = true;
    for (qsizetype i = 0; i < n && tableChromosomes; ++i)
        tableChromosomes = ChromosomeNumber(rows[i].Chromosome) > 0;

    if (!tableChromosomes) {
        std::sort(matches.begin(), matches.end(), [](const TMatch &l, const TMatch &r) { return CompareMatches(l, r) < 0; });
        const TMatch *previous = nullptr;
        for (const TMatch &row : std::as_const(matches)) {
            if (!previous || row.MatchName != previous->MatchName)
                ++distinct;
            else if (row.Chromosome == previous->Chromosome && row.StartLocation <= previous->EndLocation)
                namesakes += MarkNamesake(run, row.MatchName) ? 1 : 0;
            previous = &row;
        }
        return;
    }

    // Rows of one person mostly follow each other: runs of one name are ranked, not every row, and
    // each run's rows are ordered while the walk through the list is at them. `from[k]` is the row
    // that goes to k: first in list order with each run ordered.
    struct Key {
        int chromosome;
        quint64 span;  // start, end, each biased so that unsigned order is signed order
        quint32 row;
        bool operator<(const Key &o) const
        {
            return chromosome != o.chromosome ? chromosome < o.chromosome : span != o.span ? span < o.span
                                                                                           : row < o.row;
        }
    };
    const auto keyOf = [rows](quint32 i) {
        const TMatch &row = rows[i];
        return Key{ChromosomeNumber(row.Chromosome),
                   (quint64(quint32(row.StartLocation) ^ 0x80000000u) << 32) | (quint32(row.EndLocation) ^ 0x80000000u), i};
    };
    std::vector<Key> keys;
    const auto orderRows = [&keys, &keyOf](quint32 *order, size_t count) {
        if (count == 2) {  // the most common run by far
            if (keyOf(order[1]) < keyOf(order[0]))
                std::swap(order[0], order[1]);
            return;
        }
        keys.clear();
        for (size_t k = 0; k < count; ++k)
            keys.push_back(keyOf(order[k]));
        std::sort(keys.begin(), keys.end());
        for (size_t k = 0; k < count; ++k)
            order[k] = keys[k].row;
    };
    std::vector<quint32> from(static_cast<size_t>(n));
    std::vector<quint32> runOfRow(static_cast<size_t>(n));
    std::vector<NameRun> runs;
    for (qsizetype i = 0; i < n;) {
        const QString &name = rows[i].MatchName;
        qsizetype end = i + 1;
        while (end < n && SameText(rows[end].MatchName, name))
            ++end;
        for (qsizetype k = i; k < end; ++k) {
            from[size_t(k)] = quint32(k);
            runOfRow[size_t(k)] = quint32(runs.size());
        }
        if (end - i > 1)
            orderRows(&from[size_t(i)], size_t(end - i));
        runs.push_back({name.constData(), name.size(), quint32(runs.size())});
        i = end;
    }
    SortNameRuns(runs.data(), qsizetype(runs.size()));
    std::vector<quint32> rankOfRun(runs.size());
    std::vector<quint32> runsOfRank;
    quint32 ranks = 0;
    for (size_t r = 0; r < runs.size(); ++r) {
        if (r == 0 || QStringView(runs[r].chars, runs[r].size) != QStringView(runs[r - 1].chars, runs[r - 1].size)) {
            ++ranks;
            runsOfRank.push_back(0);
        }
        rankOfRun[runs[r].id] = ranks - 1;
        ++runsOfRank.back();
    }
    runs = {};
    distinct = int(ranks);

    // The rows of each name together (a counting sort by rank); a name of several runs has its rows
    // ordered again.
    std::vector<quint32> endOfRank(size_t(ranks) + 1, 0);
    for (const quint32 r : runOfRow)
        ++endOfRank[rankOfRun[r] + 1];
    for (size_t r = 1; r <= ranks; ++r)
        endOfRank[r] += endOfRank[r - 1];
    {
        std::vector<quint32> grouped(static_cast<size_t>(n));
        for (qsizetype k = 0; k < n; ++k)
            grouped[endOfRank[rankOfRun[runOfRow[size_t(k)]]]++] = from[size_t(k)];
        from.swap(grouped);
    }
    runOfRow = {};
    rankOfRun = {};
    for (size_t first = 0, r = 0; r < ranks; first = endOfRank[r++]) {
        if (runsOfRank[r] > 1)
            orderRows(&from[first], endOfRank[r] - first);
    }
    keys = {};

    // Follow each cycle of the permutation: every row is moved once, as bytes (TMatch is relocatable,
    // as QList itself relies on). The chain of a cycle is a chain of dependent loads; walking it a
    // few steps ahead in the small index array and prefetching those rows hides most of the memory
    // latency.
    constexpr int Ahead = 6;
    TMatch *data = matches.data();
    alignas(TMatch) unsigned char held[sizeof(TMatch)];
    for (qsizetype k = 0; k < n; ++k) {
        if (from[size_t(k)] == quint32(k))
            continue;
        quint32 ahead = quint32(k);
        for (int s = 0; s < Ahead; ++s)
            ahead = from[ahead];
        std::memcpy(held, static_cast<const void *>(&data[k]), sizeof(TMatch));
        qsizetype j = k;
        for (;;) {
            __builtin_prefetch(&data[ahead]);
            __builtin_prefetch(reinterpret_cast<const char *>(&data[ahead]) + 64);
            __builtin_prefetch(reinterpret_cast<const char *>(&data[ahead]) + 128);
            ahead = from[ahead];
            const qsizetype source = from[size_t(j)];
            from[size_t(j)] = quint32(j);
            if (source == k) {
                std::memcpy(static_cast<void *>(&data[j]), held, sizeof(TMatch));
                break;
            }
            std::memcpy(static_cast<void *>(&data[j]), static_cast<const void *>(&data[source]), sizeof(TMatch));
            j = source;
        }
    }
    from = {};

    // Two overlapping rows of one name on one chromosome: two people of that name.
    for (qsizetype k = 1; k < n; ++k) {
        const TMatch &row = data[k];
        const TMatch &previous = data[k - 1];
        if (row.StartLocation <= previous.EndLocation && SameText(row.MatchName, previous.MatchName) &&
            row.Chromosome == previous.Chromosome)
            namesakes += MarkNamesake(run, row.MatchName) ? 1 : 0;
    }
}

struct ReadCounts {
    int people = 0;
    int segmentLines = 0;
};

// Merges the GEDmatch one-to-one files of the run that name Person A's kit. False (with *error)
// when one of them cannot be opened.
bool MergeOneToOneFiles(RunShared &run, RunLog &log, const QString &which, const QString &testerNameOfFile,
                        PeopleMap &rolePeople, MatchList &matches, ReadCounts &counts, QString *error)
{
    const bool roleA = which == QLatin1String("A");
    const QString aKit = testerNameOfFile.split(QLatin1Char(' ')).last();
    TextMap pending;
    int added = 0, autosomalFiles = 0, xFiles = 0;

    for (const QString &f : std::as_const(run.OneToOneFiles)) {
        const QString name = QFileInfo(f).fileName();
        const QString kit1 = ExtractField(name, QLatin1Char('_'), 2);
        const QString kit2 = ExtractField(name, QLatin1Char('_'), 3);
        QString kind = ExtractField(name, QLatin1Char('_'), 4);
        kind = kind.left(kind.indexOf(QLatin1Char('.')) < 0 ? kind.size() : kind.indexOf(QLatin1Char('.')));
        if (kind != QLatin1String("at") && kind != QLatin1String("X"))
            continue;
        QString other;
        bool aIsFirst;
        if (kit1 == aKit) {
            other = kit2;
            aIsFirst = true;
        } else if (kit2 == aKit) {
            other = kit1;
            aIsFirst = false;
        } else {
            continue;
        }

        QByteArray bytes;
        if (!ReadWholeBytes(f, bytes, error))
            return false;
        const QString text = DecodeInputText(bytes);
        bytes = QByteArray();
        TextPos p = text.constData();
        const TextPos end = p + text.size();
        const TextPos headerStart = p;
        SkipToLineEnd(p, end);
        QString name1, name2;
        ReadOneToOneHeaderNames(QStringView(headerStart, p), name1, name2);
        SkipLineEnd(p, end);

        QString testerName, otherName;
        if (aIsFirst) {
            testerName = name1 + QLatin1Char(' ') + aKit;
            otherName = name2 + QLatin1Char(' ') + other;
        } else {
            otherName = name1 + QLatin1Char(' ') + other;
            testerName = name2 + QLatin1Char(' ') + aKit;
        }

        const QString key = other + QLatin1Char('_') + kind;
        if (roleA) {
            if (run.People.contains(otherName) && !pending.contains(key)) {
                LogFileOnly(log, otherName + QStringLiteral(" is already in Person A's file. Not adding ") + f);
                continue;
            }
        } else {
            if (rolePeople.contains(otherName) && !pending.contains(key)) {
                LogFileOnly(log, otherName + QStringLiteral(" is already in Person B's file. Not adding ") + f);
                continue;
            }
            if (otherName != run.PersonAName && !run.People.contains(otherName)) {
                LogFileOnly(log, otherName + QStringLiteral(" is not in Person A's file. Not adding ") + f);
                continue;
            }
        }

        if (kind == QLatin1String("at"))
            ++autosomalFiles;
        else
            ++xFiles;

        if (pending.contains(key)) {
            pending.remove(key);
        } else {
            TPerson person;
            person.Name = otherName;
            rolePeople.insert(otherName, person);
            ++added;
            pending.insert(other + (kind == QLatin1String("at") ? QStringLiteral("_X") : QStringLiteral("_at")), QString());
        }

        int rows = 0;
        while (p < end) {
            TMatch row;
            ParseOneToOneLine(testerName, otherName, p, end, row);
            SkipToLineEnd(p, end);
            SkipLineEnd(p, end);
            // Only chromosomes the per-chromosome tables know may reach the analysis; the parser
            // marks every other text as bad.
            if (row.Chromosome.startsWith(BadChromosomePrefix))
                continue;
            matches.append(std::move(row));
            ++rows;
        }
        LogFileOnly(log, QStringLiteral("Adding ") + Plural(rows, QStringLiteral("segment match"), QStringLiteral("es")) +
                             QStringLiteral(" from ") + f);
        counts.segmentLines += rows;

        if (roleA && run.PersonANameMissing) {
            run.PersonAName = testerName;
            LogFileOnly(log, QStringLiteral("One to One file contains Person A's name: ") + run.PersonAName);
            run.PersonANameMissing = false;
            log.Add(RunLog::To::FileALabel, run.PersonAName);
            for (TMatch &m : matches)
                m.Name = run.PersonAName;
        }
    }

    if (added > 0) {
        Log(log, QStringLiteral("Added ") +
                     Plural(added, QStringLiteral("One-to-one person that was"), QStringLiteral("One-to-one people that were")) +
                     QStringLiteral(" not in the segment match file. ") + QString::number(autosomalFiles) +
                     QStringLiteral(" with AT. ") + QString::number(xFiles) + QStringLiteral(" with X."));
        LogFileOnly(log, QStringLiteral("Person ") + which + QStringLiteral(" now has ") +
                             Plural(counts.people + added, QStringLiteral("person"), QStringLiteral("people")) +
                             QStringLiteral(" with ") +
                             Plural(counts.segmentLines, QStringLiteral("segment match"), QStringLiteral("es")) +
                             QStringLiteral("."));
    }
    return true;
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

bool InputChromosomeMatchFile(RunShared &run, RunLog &log, const QString &fileName, const QString &which,
                              MatchList &matches, QString *error)
{
    if (error)
        error->clear();
    const bool roleA = which == QLatin1String("A");
    matches.clear();
    if (roleA)
        run.People.clear();
    PeopleMap bPeople;
    PeopleMap &rolePeople = roleA ? run.People : bPeople;

    QString fileType, subType, header, testerName;
    DetectFileType(fileName, fileType, subType, header, testerName);

    // Decoded piece by piece: the whole decoded text would double what the bytes already take.
    QByteArray bytes;
    if (!ReadWholeBytes(fileName, bytes, error))
        return false;
    InputTextPieces pieces(std::move(bytes), QVR_READER_PIECE_BYTES);
    QStringView piece;
    if (!pieces.Next(piece))
        return false;
    const qsizetype estimatedLines = roleA ? pieces.EstimatedLines() : 0;
    if (roleA)
        matches.reserve(estimatedLines);

    TextPos p = piece.data();
    TextPos end = p + piece.size();
    SkipToLineEnd(p, end);
    SkipLineEnd(p, end);

    int lineNumber = 1;
    int invalidLines = 0;
    int blankLines = 0;
    ReadCounts counts;
    double smallest = 1000.0;
    double largest = 0.0;
    bool blankSeen = false;

    enum class Parser { None,
                        FTDNA,
                        GEDmatch,
                        TwentyThree,
                        DNAGedcom,
                        MyHeritage } parser = Parser::None;
    if (fileType == MatchFileTypes::FTDNA)
        parser = Parser::FTDNA;
    else if (fileType == MatchFileTypes::GEDmatch)
        parser = Parser::GEDmatch;
    else if (fileType == MatchFileTypes::TwentyThreeAndMe)
        parser = subType == MatchFileVariants::DNAGedcom ? Parser::DNAGedcom : Parser::TwentyThree;
    else if (fileType == MatchFileTypes::MyHeritage && subType == MatchFileVariants::MyHeritage10Fields)
        parser = Parser::MyHeritage;
    const bool is23andMe = fileType == MatchFileTypes::TwentyThreeAndMe;
    const QString notSharing = QStringLiteral(" **not sharing**");

    // The person of the previous valid row: rows of one person mostly follow each other, so the
    // dictionary is asked once per run of a name.
    QString currentName;
    bool haveCurrent = false;
    const CaseFoldedName personA(run.PersonAName);
    bool currentKept = false;

    TMatch row;
    bool firstPiece = true;  // its header line is skipped already
    bool peopleSized = false;
    for (bool more = parser != Parser::None; more; more = pieces.Next(piece)) {
        if (!firstPiece) {
            if (roleA && !peopleSized && lineNumber > 1000) {
                // People grows by doubling, moving every record each time; the first piece's people
                // per line tells about how many the whole file holds. Not more: a larger table puts
                // fewer records in each block it allocates.
                const double perLine = double(counts.people) / double(lineNumber - 1);
                rolePeople.reserve(qsizetype(perLine * double(estimatedLines)));
            }
            peopleSized = true;
            p = piece.data();
            end = p + piece.size();
        }
        firstPiece = false;
        while (p < end) {
            ++lineNumber;
            const TextPos lineStart = p;
            switch (parser) {
            case Parser::FTDNA: ParseFTDNALine(p, end, subType, testerName, row); break;
            case Parser::GEDmatch: ParseGEDmatchLine(p, end, subType, row); break;
            case Parser::TwentyThree: Parse23andMeLine(testerName, p, end, row); break;
            case Parser::DNAGedcom: ParseDNAGedcomLine(p, end, row); break;
            case Parser::MyHeritage: ParseMyHeritageLine(p, end, row); break;
            case Parser::None: break;
            }
            if (p == lineStart && !AtLineEnd(p, end) && p < end)
                ++p;  // a parser that cannot move would loop for ever

            if (row.StartLocation < 0 || row.StartLocation > row.EndLocation || row.EndLocation > MaxPosition) {
                if (!row.Chromosome.startsWith(QLatin1String("BAD")))
                    row.Chromosome = BadChromosomePrefix + row.Chromosome;
            }
            if (is23andMe && row.Chromosome == BadChromosomePrefix) {
                row.MatchName += notSharing;
                row.Chromosome = QStringLiteral("0");
            }

            if (row.Chromosome.startsWith(QLatin1String("BAD"))) {
                if (invalidLines < MaxListedInvalidLines) {
                    LogFileOnly(log, QStringLiteral("*** Ignoring invalid line ") + QString::number(lineNumber) +
                                         QStringLiteral(": ") + QStringView(lineStart, p).toString());
                } else if (invalidLines == MaxListedInvalidLines) {
                    LogFileOnly(log, QStringLiteral("*** Only the first %1 invalid lines were listed.").arg(MaxListedInvalidLines));
                }
                ++invalidLines;
            } else if (row.Chromosome == BlankChromosome) {
                blankSeen = true;
                ++blankLines;
            } else {
                const bool sameName = haveCurrent && SameText(row.MatchName, currentName);
                if (!sameName || blankSeen) {
                    const qsizetype before = rolePeople.size();
                    TPerson &person = rolePeople[row.MatchName];  // one lookup, inserting when new
                    if (rolePeople.size() != before) {
                        blankSeen = false;
                        person.Name = row.MatchName;
                        ++counts.people;
                    } else if (blankSeen) {
                        person.Prefix = QStringLiteral("##");
                        if (!roleA) {
                            auto inA = run.People.find(row.MatchName);
                            if (inA != run.People.end())
                                inA->InFileB = true;
                        }
                        ++counts.people;
                        blankSeen = false;
                    }
                    if (!sameName) {
                        currentName = person.Name;  // the dictionary's copy of the text
                        haveCurrent = true;
                        // Person A's rows may be found ignoring letter case later; keep them here alike.
                        currentKept = roleA || run.People.contains(currentName) ||
                                      personA.SameAs(currentName) ||
                                      (run.PersonANameMissing && EndsWithOnlyOccurrence(currentName, run.PersonAName));
                    }
                }

                ++counts.segmentLines;
                smallest = std::min(smallest, row.Centimorgans);
                largest = std::max(largest, row.Centimorgans);

                if (currentKept && row.Centimorgans >= run.MinTriangCM && row.Chromosome != QLatin1String("0")) {
                    row.MatchName = currentName;
                    if (!matches.isEmpty())
                        ShareRepeatedTexts(row, matches.constLast());
                    matches.append(std::move(row));  // each parser starts from an empty row
                }
            }
            SkipLineEnd(p, end);
        }
    }
    pieces.Release();
    currentName.clear();
    if (matches.size() < matches.capacity() / 4 * 3)
        matches.squeeze();  // most rows fell under Min Triang: give back what the estimate reserved

    if (blankLines > 0 && log.HasFile())
        LogFileOnly(log, QStringLiteral("File ") + which + QStringLiteral(" has ") +
                             Plural(blankLines, QStringLiteral("blank line"), QStringLiteral("blank lines")) +
                             QStringLiteral(" that are there to separate different people."));
    if (invalidLines > 0)
        Log(log, QStringLiteral("*** ") +
                     Plural(invalidLines, QStringLiteral("invalid line has"), QStringLiteral("invalid lines have")) +
                     QStringLiteral(" been ignored."));
    if (counts.segmentLines == 0) {
        Log(log, QStringLiteral("*** No useable matches found in File ") + which + QStringLiteral(": ") + fileName);
        return false;
    }
    Log(log, QStringLiteral("File ") + which + QStringLiteral(" has ") +
                 Plural(counts.people, QStringLiteral("person"), QStringLiteral("people")) + QStringLiteral(" with ") +
                 Plural(counts.segmentLines, QStringLiteral("segment match"), QStringLiteral("es")) +
                 QStringLiteral(". Smallest ") + FormatGeneral(smallest) + QStringLiteral(" cM. Largest ") +
                 FormatGeneral(largest) + QStringLiteral(" cM."));

    if (fileType == MatchFileTypes::GEDmatch && !MergeOneToOneFiles(run, log, which, testerName, rolePeople, matches, counts, error))
        return false;

    int distinct = 0, namesakes = 0;
    SortAndFindNamesakes(run, matches, distinct, namesakes);

    if (smallest < run.MinTriangCM && log.HasFile()) {
        QString line = QStringLiteral("Using ") + Plural(distinct, QStringLiteral("person"), QStringLiteral("people")) +
                       QStringLiteral(" and their ") +
                       Plural(int(matches.size()), QStringLiteral("segment match"), QStringLiteral("es")) +
                       QStringLiteral(" that are at least ") + QString::number(run.MinTriangCM) + QStringLiteral(" cM");
        if (!roleA)
            line += QStringLiteral(" where Person C is also a match of Person A");
        LogFileOnly(log, line);
    }
    if (namesakes > 0 && log.HasFile())
        LogFileOnly(log, (roleA ? QStringLiteral("*** Found ") : QStringLiteral("*** Found another ")) +
                             Plural(namesakes, QStringLiteral("person"), QStringLiteral("people")) +
                             QStringLiteral(" with the same name as someone else and cannot be identified uniquely. Their name will be prefixed with: ##"));
    return true;
}
