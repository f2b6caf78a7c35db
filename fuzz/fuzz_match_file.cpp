// Recognition and reading of a segment-match file, as Person A and as a Person B.
// Input: byte 0 picks the vendor's file name (and the Min Triang threshold); the rest is the file.
// A GEDmatch file also gets the same bytes as a one-to-one file of its tester's kit to merge.

#include "fuzz_support.h"

#include "import/file_recognition.h"
#include "import/match_file_reader.h"
#include "run/run_state.h"


namespace {

const char *const FileNames[] = {
    "Kit_Chromosome_Browser_Results_20240101.csv",
    "csvsegmatch_A100001.csv",
    "Ann_Tester_relatives_download.csv",
    "Ann_Tester_23andMe_FIA.csv",
    "Ann Tester DNA Matches shared segments.csv",
};
constexpr size_t NameCount = sizeof(FileNames) / sizeof(FileNames[0]);

// A kit taken from the input becomes part of a file name only when it is plain.
bool PlainKit(const QString &kit)
{
    if (kit.isEmpty() || kit.size() > 32)
        return false;
    for (QChar c : kit) {
        if (!(c.isLetterOrNumber() && c.unicode() < 128))
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t pick = data[0];
    const QString path = WriteFuzzFile(QString::fromLatin1(FileNames[pick % NameCount]),
                                       reinterpret_cast<const char *>(data + 1), size - 1);

    QString fileType, subType, header, testerName;
    DetectFileType(path, fileType, subType, header, testerName);

    // One state for the process (it is large); every value the reader reads or writes starts afresh.
    static RunState *const shared = new RunState;
    RunState *const state = shared;
    state->Form = MainFormControls();
    state->Shared.People.clear();
    state->Shared.MatchesA.clear();
    state->Current.MatchesB.clear();
    state->Shared.OneToOneFiles.clear();
    state->Shared.MinTriangCM = (pick / NameCount) % 2 ? 7 : 0;
    state->Shared.PersonAName = testerName;
    state->Shared.PersonANameMissing = fileType == QLatin1String("GEDmatch") && !testerName.contains(u' ');
    if (fileType == QLatin1String("GEDmatch")) {
        const QString kit = testerName.split(u' ').last();
        if (PlainKit(kit)) {
            state->Shared.OneToOneFiles << WriteFuzzFile(QStringLiteral("One-to-one_") + kit + QStringLiteral("_Z9_at.csv"),
                                                         reinterpret_cast<const char *>(data + 1), size - 1);
        }
    }

    InputChromosomeMatchFile((*state).Shared, (*state).Shared.Log, path, QStringLiteral("A"), state->Shared.MatchesA, nullptr);
    InputChromosomeMatchFile((*state).Shared, (*state).Shared.Log, path, QStringLiteral("B"), state->Current.MatchesB, nullptr);
    return 0;
}
