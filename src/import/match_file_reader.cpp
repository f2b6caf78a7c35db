#include "import/match_file_reader.h"

#include "import/file_recognition.h"
#include "import/line_parsers.h"
#include "import/shared_routines.h"
#include "import/text_decoding.h"
#include "platform/run_error.h"
#include "run/run_state.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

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

QString ReadWholeFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw RunError(QStringLiteral("Cannot open file \"%1\". %2").arg(QDir::toNativeSeparators(fileName), file.errorString()));
    return ReadStreamText(file);
}

bool IsChromosomeOfTables(const QString &chromosome)
{
    if (chromosome == QLatin1String("X"))
        return true;
    if (chromosome.isEmpty() || chromosome.size() > 2)
        return false;
    for (QChar c : chromosome) {
        if (!c.isDigit() || c.unicode() > '9')
            return false;
    }
    const int n = chromosome.toInt();
    return n >= 1 && n <= 22 && !chromosome.startsWith(QLatin1Char('0'));
}

struct ReadCounts {
    int people = 0;
    int segmentLines = 0;
};

// Merges the GEDmatch one-to-one files of the run that name Person A's kit.
void MergeOneToOneFiles(RunState &state, const QString &which, const QString &testerNameOfFile,
                        PeopleMap &rolePeople, MatchList &matches, ReadCounts &counts)
{
    const bool roleA = which == QLatin1String("A");
    const QString aKit = testerNameOfFile.split(QLatin1Char(' ')).last();
    TextMap pending;
    int added = 0, autosomalFiles = 0, xFiles = 0;

    for (const QString &f : std::as_const(state.OneToOneFiles)) {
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

        const QString text = ReadWholeFile(f);
        TextPos p = text.constData();
        const TextPos end = p + text.size();
        QStringView field;
        for (int i = 0; i < 5; ++i)
            NextCsvField(p, end, field);
        NextCsvField(p, end, field);
        const QString name1 = field.toString();
        NextCsvField(p, end, field);
        const QString name2 = field.toString();
        // A name holding a comma leaves more of the header; never read it as a segment.
        SkipToLineEnd(p, end);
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
            if (state.People.contains(otherName) && !pending.contains(key)) {
                LogFileOnly(state, otherName + QStringLiteral(" is already in Person A's file. Not adding ") + f);
                continue;
            }
        } else {
            if (rolePeople.contains(otherName) && !pending.contains(key)) {
                LogFileOnly(state, otherName + QStringLiteral(" is already in Person B's file. Not adding ") + f);
                continue;
            }
            if (otherName != state.PersonAName && !state.People.contains(otherName)) {
                LogFileOnly(state, otherName + QStringLiteral(" is not in Person A's file. Not adding ") + f);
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
            // Only chromosomes the per-chromosome tables know may reach the analysis.
            if (!IsChromosomeOfTables(row.Chromosome))
                continue;
            matches.append(row);
            ++rows;
        }
        LogFileOnly(state, QStringLiteral("Adding ") + Plural(rows, QStringLiteral("segment match"), QStringLiteral("es")) +
                                       QStringLiteral(" from ") + f);
        counts.segmentLines += rows;

        if (roleA && state.PersonANameMissing) {
            state.PersonAName = testerName;
            LogFileOnly(state, QStringLiteral("One to One file contains Person A's name: ") + state.PersonAName);
            state.PersonANameMissing = false;
            state.Form.FileALabel.Caption = state.PersonAName;
            for (TMatch &m : matches)
                m.Name = state.PersonAName;
        }
    }

    if (added > 0) {
        Log(state, QStringLiteral("Added ") +
                       Plural(added, QStringLiteral("One-to-one person that was"), QStringLiteral("One-to-one people that were")) +
                       QStringLiteral(" not in the segment match file. ") + QString::number(autosomalFiles) +
                       QStringLiteral(" with AT. ") + QString::number(xFiles) + QStringLiteral(" with X."));
        LogFileOnly(state, QStringLiteral("Person ") + which + QStringLiteral(" now has ") +
                                       Plural(counts.people + added, QStringLiteral("person"), QStringLiteral("people")) +
                                       QStringLiteral(" with ") +
                                       Plural(counts.segmentLines, QStringLiteral("segment match"), QStringLiteral("es")) +
                                       QStringLiteral("."));
    }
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

bool InputChromosomeMatchFile(RunState &state, const QString &fileName, const QString &which,
                              MatchList &matches)
{
    const bool roleA = which == QLatin1String("A");
    matches.clear();
    if (roleA)
        state.People.clear();
    PeopleMap bPeople;
    PeopleMap &rolePeople = roleA ? state.People : bPeople;

    QString fileType, subType, header, testerName;
    DetectFileType(fileName, fileType, subType, header, testerName);

    const QString text = ReadWholeFile(fileName);
    if (text.isEmpty())
        return false;

    TextPos p = text.constData();
    const TextPos end = p + text.size();
    SkipToLineEnd(p, end);
    SkipLineEnd(p, end);

    int lineNumber = 1;
    int invalidLines = 0;
    int blankLines = 0;
    ReadCounts counts;
    double smallest = 1000.0;
    double largest = 0.0;
    bool blankSeen = false;

    enum class Parser { None, FTDNA, GEDmatch, TwentyThree, DNAGedcom, MyHeritage } parser = Parser::None;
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

    if (parser != Parser::None) {
        TMatch row;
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
                    LogFileOnly(state, QStringLiteral("*** Ignoring invalid line ") + QString::number(lineNumber) +
                                                   QStringLiteral(": ") + QStringView(lineStart, p).toString());
                } else if (invalidLines == MaxListedInvalidLines) {
                    LogFileOnly(state, QStringLiteral("*** Only the first 100 invalid lines were listed."));
                }
                ++invalidLines;
            } else if (row.Chromosome == BlankChromosome) {
                blankSeen = true;
                ++blankLines;
            } else {
                auto found = rolePeople.find(row.MatchName);
                if (found == rolePeople.end()) {
                    blankSeen = false;
                    TPerson person;
                    person.Name = row.MatchName;
                    rolePeople.insert(row.MatchName, person);
                    ++counts.people;
                } else if (blankSeen) {
                    found->Prefix = QStringLiteral("##");
                    if (!roleA) {
                        auto inA = state.People.find(row.MatchName);
                        if (inA != state.People.end())
                            inA->InFileB = true;
                    }
                    ++counts.people;
                    blankSeen = false;
                }

                ++counts.segmentLines;
                smallest = std::min(smallest, row.Centimorgans);
                largest = std::max(largest, row.Centimorgans);

                bool keep = row.Centimorgans >= state.MinTriangCM && row.Chromosome != QLatin1String("0");
                if (keep && !roleA) {
                    // Person A's rows are found ignoring letter case later; keep them here alike.
                    keep = state.People.contains(row.MatchName) || SameIgnoringAsciiCase(row.MatchName, state.PersonAName) ||
                           (state.PersonANameMissing && EndsWithOnlyOccurrence(row.MatchName, state.PersonAName));
                }
                if (keep) {
                    // Rows of one person follow each other: share one copy of the name.
                    if (!matches.isEmpty() && matches.constLast().MatchName == row.MatchName)
                        row.MatchName = matches.constLast().MatchName;
                    matches.append(std::move(row));  // each parser starts from an empty row
                }
            }
            SkipLineEnd(p, end);
        }
    }

    if (blankLines > 0 && state.LogWriter)
        state.LogWriter->WriteLine(QStringLiteral("File ") + which + QStringLiteral(" has ") +
                                   Plural(blankLines, QStringLiteral("blank line"), QStringLiteral("blank lines")) +
                                   QStringLiteral(" that are there to separate different people."));
    if (invalidLines > 0)
        Log(state, QStringLiteral("*** ") +
                       Plural(invalidLines, QStringLiteral("invalid line has"), QStringLiteral("invalid lines have")) +
                       QStringLiteral(" been ignored."));
    if (counts.segmentLines == 0) {
        Log(state, QStringLiteral("*** No useable matches found in File ") + which + QStringLiteral(": ") + fileName);
        return false;
    }
    Log(state, QStringLiteral("File ") + which + QStringLiteral(" has ") +
                   Plural(counts.people, QStringLiteral("person"), QStringLiteral("people")) + QStringLiteral(" with ") +
                   Plural(counts.segmentLines, QStringLiteral("segment match"), QStringLiteral("es")) +
                   QStringLiteral(". Smallest ") + FormatGeneral(smallest) + QStringLiteral(" cM. Largest ") +
                   FormatGeneral(largest) + QStringLiteral(" cM."));

    if (fileType == MatchFileTypes::GEDmatch)
        MergeOneToOneFiles(state, which, testerName, rolePeople, matches, counts);

    std::sort(matches.begin(), matches.end(),
              [](const TMatch &l, const TMatch &r) { return CompareMatches(l, r) < 0; });

    int distinct = 0, namesakes = 0;
    const TMatch *previous = nullptr;
    for (const TMatch &row : std::as_const(matches)) {
        if (!previous || row.MatchName != previous->MatchName) {
            ++distinct;
        } else if (row.Chromosome == previous->Chromosome && row.StartLocation <= previous->EndLocation) {
            auto person = state.People.find(row.MatchName);
            if (person != state.People.end() && person->Prefix.isEmpty()) {
                person->Prefix = QStringLiteral("##");
                ++namesakes;
            }
        }
        previous = &row;
    }

    if (smallest < state.MinTriangCM && state.LogWriter) {
        QString line = QStringLiteral("Using ") + Plural(distinct, QStringLiteral("person"), QStringLiteral("people")) +
                       QStringLiteral(" and their ") +
                       Plural(int(matches.size()), QStringLiteral("segment match"), QStringLiteral("es")) +
                       QStringLiteral(" that are at least ") + QString::number(state.MinTriangCM) + QStringLiteral(" cM");
        if (!roleA)
            line += QStringLiteral(" where Person C is also a match of Person A");
        state.LogWriter->WriteLine(line);
    }
    if (namesakes > 0 && state.LogWriter)
        state.LogWriter->WriteLine((roleA ? QStringLiteral("*** Found ") : QStringLiteral("*** Found another ")) +
                                   Plural(namesakes, QStringLiteral("person"), QStringLiteral("people")) +
                                   QStringLiteral(" with the same name as someone else and cannot be identified uniquely. Their name will be prefixed with: ##"));
    return true;
}
