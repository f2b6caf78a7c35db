/*
 * Reads the People workbook at the start of a run, and again when it was saved during the run.
 * ReadPeopleFile stamps the file, opens its People sheet, takes Person A's sex from A1 and checks
 * the owner in A2 for one file type. ReadMRCAColumn then validates column C's codes, stores them
 * into the matching people, logs the counts and decides whether a rebuild is needed. TypedMRCAs
 * carries what a rebuild would keep (Carried) or lose (Dropped) together with the stamp, which
 * ReadChangedPeopleFile and PeopleFileChangedSince compare with a fresh stamp to detect a later
 * save.
 */
#include "run/people_reading.h"

#include "core/run_log.h"
#include "import/file_recognition.h"
#include "import/line_parsers.h"
#include "import/texts.h"
#include "platform/workbook_reader.h"
#include "run/people_sex_cell.h"
#include "run/run_state.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace {

// A non-text cell gives an empty string; isText lets callers tell an empty text cell from a number
// or a blank cell.
QString TextOf(const CellValue &cell, bool *isText = nullptr)
{
    if (isText)
        *isText = cell.Kind == CellKind::Text;
    return cell.Kind == CellKind::Text ? cell.Text : QString();
}

// Only a–z are raised, one UTF-16 unit at a time, so any other letter stays as typed and
// IsValidMRCA then refuses it; for example, "fmr" becomes "FMR".
QString AsciiUpper(const QString &s)
{
    QString r = s;
    for (QChar &c : r) {
        if (c.unicode() >= 'a' && c.unicode() <= 'z')
            c = QChar(char16_t(c.unicode() - 32));
    }
    return r;
}


// False, with the message for the user (one log line: the run log holds no line end within a line).
bool Fail(const RunState &state, const WorkbookReader &book, QString *error)
{
    if (error)
        *error = QStringLiteral("The People file could not be read: %1: %2")
                     .arg(QDir::toNativeSeparators(state.Shared.PeopleFileName), book.ErrorString());
    return false;
}

// Person A's sex from A1, when it names one; otherwise SexA keeps its value.
void ReadSexOfPersonA(const WorkbookReader &book, RunState &state)
{
    bool isText = false;
    const QString a1 = TrimmedView(TextOf(book.Cell(1, 1), &isText)).toString();
    if (isText && a1 == SexCellHeader(0))
        state.Shared.SexA = 0;
    else if (isText && a1 == SexCellHeader(1))
        state.Shared.SexA = 1;
}

// False, with the run cancelled, when a MyHeritage People file does not name Person A in A2.
bool CheckMyHeritageOwner(const WorkbookReader &book, RunState &state)
{
    // Other file types have no owner row in A2 and always pass.
    if (state.Shared.TypeA != MatchFileTypes::MyHeritage)
        return true;
    bool isText = false;
    const QString a2 = TrimmedView(TextOf(book.Cell(2, 1), &isText)).toString();
    if (isText && a2 == state.Shared.PersonAName)
        return true;
    state.UI().MessageBox(QStringLiteral("QVR 4 or later needs a new People file for MyHeritage. Please rename your current People file. Then run QVR with Person A only to recreate it. Then put your MRCAs back in."),
                          ApplicationTitleText, MsgButtons::OK, MsgIcon::Warning);
    // The caller still returns true, so the run stops through Cancelled rather than through a read
    // error.
    state.Shared.Cancelled = true;
    return false;
}

bool HasMRCAColumn(const WorkbookReader &book)
{
    bool isText = false;
    // Any text in C1 that begins with "MRCA", case-sensitive, marks the current format.
    const QString c1 = TextOf(book.Cell(1, 3), &isText);
    return isText && c1.startsWith(QLatin1String("MRCA"));
}

void ReportOldFormat(const WorkbookReader &book, RunState &state, TypedMRCAs &counts)
{
    Log(state.Shared.Log, QStringLiteral("The People file is in the old format. It will be deleted and recreated with the MRCA column."));
    // None of column C is taken over: whatever the user typed there lives on only in a copy.
    for (int r = 2; r <= book.LastRow(); ++r) {
        const CellValue c = book.Cell(r, 3);
        if (c.Kind == CellKind::Text && !c.Text.isEmpty())
            ++counts.Dropped;
    }
    if (counts.Dropped > 0)
        Log(state.Shared.Log, QStringLiteral("** ") + Plural(counts.Dropped, QStringLiteral("entry"), QStringLiteral("entries")) +
                                  QStringLiteral(" in its column C will be kept only in a copy of the current People file."));
}

// The last row whose column A holds text; 0 when there is none.
int LastListedRow(const WorkbookReader &book)
{
    // Trailing rows whose column A is blank or not text are not counted as people. For example,
    // LastRow 12 with no text in A11 and A12 gives 10.
    int lastRow = book.LastRow();
    while (lastRow > 0 && book.Cell(lastRow, 1).Kind != CellKind::Text)
        --lastRow;
    return lastRow;
}

struct MRCACounts {
    int Valid = 0;
    int Invalid = 0;
    int NotInFileA = 0;
};

// Stores each valid MRCA of rows 2..lastRow into its person and logs each invalid one.
MRCACounts ReadTypedMRCAs(const WorkbookReader &book, RunState &state, PeopleMap &people, int lastRow, TypedMRCAs &counts)
{
    MRCACounts found;
    for (int r = 2; r <= lastRow; ++r) {
        const CellValue mrcaCell = book.Cell(r, 3);
        // Cells that hold a number or nothing are skipped without being counted.
        if (mrcaCell.Kind != CellKind::Text)
            continue;
        const QString code = AsciiUpper(mrcaCell.Text);
        QString name = QStringLiteral("???");
        const CellValue nameCell = book.Cell(r, 2);
        if (nameCell.Kind == CellKind::Text) {
            name = nameCell.Text;
            // The ## that marks a shared name is removed so the name matches its key in people.
            if (name.startsWith(QLatin1String("##")))
                name.remove(0, 2);
        }
        // An empty code is valid. It is stored, which empties that person's MRCA, and it counts as
        // Valid but as neither Carried nor Dropped.
        if (IsValidMRCA(code)) {
            auto person = people.find(name);
            if (person != people.end()) {
                person->MRCA = code;
                if (!code.isEmpty())
                    ++counts.Carried;
            } else {
                // Such a code counts both here and in Valid; the report subtracts one from the
                // other.
                ++found.NotInFileA;
                if (!code.isEmpty())
                    ++counts.Dropped;
            }
            ++found.Valid;
        } else {
            // An invalid code is dropped even when its name is in people.
            ++counts.Dropped;
            Log(state.Shared.Log, QStringLiteral("** People file: \"") + code + QStringLiteral("\" is not a valid MRCA for: ") + name);
            ++found.Invalid;
        }
    }
    return found;
}

// The closing lines; a People file that lists another number of people than File A is rebuilt.
void ReportTypedMRCAs(RunState &state, qsizetype people, const MRCACounts &found, int lastRow, const TypedMRCAs &counts,
                      bool &rebuildPeopleFile)
{
    if (found.Invalid > 0)
        Log(state.Shared.Log, QStringLiteral("** People file has ") + Plural(found.Invalid, QStringLiteral("invalid MRCA"), QStringLiteral("s")) +
                                  QStringLiteral(" that will be ignored."));
    if (found.NotInFileA > 0)
        Log(state.Shared.Log, QStringLiteral("** People file has ") + Plural(found.NotInFileA, QStringLiteral("MRCA"), QStringLiteral("s")) +
                                  QStringLiteral(" for people who are not in File A. These will be ignored."));
    // Row 1 is the header, so rows 2..lastRow hold lastRow-1 people; a sheet with no listed row
    // gives 0, not -1.
    const int listed = std::max(lastRow - 1, 0);
    Log(state.Shared.Log, QStringLiteral("The People file has ") + Plural(found.Valid - found.NotInFileA, QStringLiteral("MRCA"), QStringLiteral("MRCAs")) +
                              QStringLiteral(" that QVR will use out of ") +
                              Plural(listed, QStringLiteral("person."), QStringLiteral("people.")));
    // This compares against the size of File A's people. For example, 250 people against 248
    // listed rows forces a rebuild even when every MRCA was read.
    if (listed != people) {
        rebuildPeopleFile = true;
        const QString recreated = QStringLiteral("Different number of people in File A than in the People file. The people file will be deleted and recreated with the new people.");
        // Promise only what the rebuild keeps.
        if (counts.Dropped == 0)
            Log(state.Shared.Log, recreated + QStringLiteral(" Your assigned MRCAs will be retained."));
        else
            Log(state.Shared.Log, recreated + u' ' + Plural(counts.Carried, QStringLiteral("assigned MRCA"), QStringLiteral("s")) +
                                      QStringLiteral(" will be retained; ") + Plural(counts.Dropped, QStringLiteral("other"), QStringLiteral("s")) +
                                      QStringLiteral(" will be kept only in a copy of the current People file."));
    }
}

// Opens the workbook on its People sheet; false with the message when it cannot be read.
bool OpenPeopleSheet(WorkbookReader &book, RunState &state, QString *error)
{
    if (!book.Open(state.Shared.PeopleFileName))
        return Fail(state, book, error);
    LogFileOnly(state.Shared.Log, QString());
    if (!book.SelectSheet(PeopleSheetName))
        return Fail(state, book, error);
    return true;
}

// The MRCAs of the workbook's column C into people, with their report. replacing: the MRCAs that
// people hold give way to those of the column (none are taken from a workbook without it).
void ReadMRCAColumn(const WorkbookReader &book, RunState &state, PeopleMap &people, bool replacing,
                    bool &rebuildPeopleFile, TypedMRCAs &counts)
{
    // When replacing, people keep their current MRCAs here, because the clearing below is not
    // reached.
    if (!HasMRCAColumn(book)) {
        rebuildPeopleFile = true;
        ReportOldFormat(book, state, counts);
        return;
    }
    LogFileOnly(state.Shared.Log, QStringLiteral("People File: ") + state.Shared.PeopleFileName);
    if (replacing) {
        // Clearing first means a person whose row is gone, or whose code is invalid, ends with no
        // MRCA rather than the earlier one.
        for (TPerson &person : people)
            person.MRCA.clear();
    }
    const int lastRow = LastListedRow(book);
    const MRCACounts found = ReadTypedMRCAs(book, state, people, lastRow, counts);
    ReportTypedMRCAs(state, people.size(), found, lastRow, counts, rebuildPeopleFile);
}

// Reading MRCAs adds no one to people: their MRCAs keep the people's order.
QList<SparseText> MRCAsOf(const PeopleMap &people)
{
    QList<SparseText> mrcas;
    mrcas.reserve(people.size());
    for (const TPerson &person : people)
        mrcas.append(person.MRCA);
    return mrcas;
}

// Entries are compared by position, before[i] against the i-th person of after, which assumes both
// follow the map's order; past the end of before, value() gives a default SparseText.
int ChangedMRCAs(const QList<SparseText> &before, const PeopleMap &after)
{
    int changed = 0;
    qsizetype i = 0;
    for (const TPerson &person : after)
        changed += before.value(i++) == person.MRCA ? 0 : 1;
    return changed;
}

}  // namespace

PeopleFileStamp StampOfPeopleFile(const QString &fileName)
{
    PeopleFileStamp stamp;
    struct stat st {};
    // stat follows links. A failing stat, or anything that is not a regular file, leaves Exists
    // false and every field zero.
    if (::stat(QFile::encodeName(fileName).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return stamp;
    stamp.Exists = true;
    stamp.Device = st.st_dev;
    stamp.Inode = st.st_ino;
    stamp.Size = st.st_size;
    stamp.ModifiedSeconds = st.st_mtim.tv_sec;
    stamp.ModifiedNanoseconds = st.st_mtim.tv_nsec;
    return stamp;
}

// Examples: "FFMR" passes, "FRM" fails because M follows R, and an empty code passes with i at 0.
bool IsValidMRCA(const QString &code)
{
    qsizetype i = 0;
    while (i < code.size() && (code[i] == QLatin1Char('F') || code[i] == QLatin1Char('M')))
        ++i;
    if (i < code.size() && code[i] == QLatin1Char('R'))
        ++i;
    return i == code.size();
}

bool ReadPeopleFile(RunState &state, bool &rebuildPeopleFile, TypedMRCAs *typed, QString *error)
{
    TypedMRCAs counts;
    // Taken before reading: a save made while it is read shows as a change at the end.
    counts.Read = StampOfPeopleFile(state.Shared.PeopleFileName);
    // *typed gets the stamp even when the file is missing or cannot be read, so a save made later
    // is still detected.
    if (typed)
        *typed = counts;
    // A missing workbook is not an error: nothing is read, and no rebuild is asked for here.
    if (!counts.Read.Exists)
        return true;
    WorkbookReader book;
    if (!OpenPeopleSheet(book, state, error))
        return false;
    ReadSexOfPersonA(book, state);
    if (!CheckMyHeritageOwner(book, state))
        return true;
    // With replacing false, people whose rows are absent keep whatever MRCA they already hold.
    ReadMRCAColumn(book, state, state.Shared.People, false, rebuildPeopleFile, counts);
    if (typed)
        *typed = counts;
    return true;
}

bool PeopleFileChangedSince(const QString &fileName, const TypedMRCAs &typed)
{
    const PeopleFileStamp now = StampOfPeopleFile(fileName);
    // A missing file is not treated as a change.
    return now.Exists && !(now == typed.Read);
}

bool ReadChangedPeopleFile(RunState &state, PeopleMap &people, TypedMRCAs &typed)
{
    const PeopleFileStamp now = StampOfPeopleFile(state.Shared.PeopleFileName);
    if (!now.Exists || now == typed.Read)
        return false;
    // UsedByRun is kept from the first re-read, so each later re-read still compares against what
    // the run's results used, not against the previous re-read.
    QList<SparseText> usedByRun = typed.UsedByRun.isEmpty() ? MRCAsOf(people) : typed.UsedByRun;
    // The counts are reset so they describe only this read; the stamp is the one taken before
    // opening.
    typed = TypedMRCAs();
    typed.Read = now;
    typed.UsedByRun = usedByRun;
    Log(state.Shared.Log, QStringLiteral("** The People file was changed during the run: reading its MRCAs again for the new People file."));
    WorkbookReader book;
    QString error;
    // An unreadable workbook still returns true, with Unread set and people's MRCAs unchanged, so
    // the caller knows the saved MRCAs were not carried.
    if (!OpenPeopleSheet(book, state, &error)) {
        Log(state.Shared.Log, QStringLiteral("** ") + error);
        typed.Unread = true;
        return true;
    }
    bool rebuild = false;  // it is being rebuilt
    ReadMRCAColumn(book, state, people, true, rebuild, typed);
    if (const int changed = ChangedMRCAs(typed.UsedByRun, people))
        Log(state.Shared.Log, QStringLiteral("** ") + Plural(changed, QStringLiteral("MRCA"), QStringLiteral("s")) +
                                  QStringLiteral(" changed during the run: the new People file has them, but this run's results used the earlier ones."));
    return true;
}
