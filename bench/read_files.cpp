// The baseline of the whole-run benchmarks: reading the files a Folder B run reads, and nothing more.
// File A through InputChromosomeMatchFile in Person A's role, then every match file of the folder in
// Person B's role (keeping, as a run does, only the rows whose Person C is a match of Person A).
// bench/run times this program and qvr-batch on the same files in the same way.
//
// usage: bench_read_files FILE_A FOLDER_B [MIN_TRIANG_CM]

#include "bench_timing.h"
#include "import/file_recognition.h"
#include "import/match_file_reader.h"
#include "run/run_state.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3 || argc > 4) {
        std::fputs("usage: bench_read_files FILE_A FOLDER_B [MIN_TRIANG_CM]\n", stderr);
        return 2;
    }
    const QString fileA = QString::fromLocal8Bit(argv[1]);
    const QDir folder(QString::fromLocal8Bit(argv[2]));
    QTemporaryDir logDir;

    const auto t = std::chrono::steady_clock::now();
    RunState state;
    state.Shared.MinTriangCM = argc == 4 ? QString::fromLocal8Bit(argv[3]).toInt() : 7;
    state.LogWriter = std::make_unique<TextWriter>(logDir.filePath(QStringLiteral("log.txt")));
    state.ConnectLogs();
    QString type, subType, header;
    DetectFileType(fileA, type, subType, header, state.Shared.PersonAName);
    if (!InputChromosomeMatchFile(state.Shared, state.Shared.Log, fileA, QStringLiteral("A"), state.Shared.MatchesA, nullptr)) {
        std::fprintf(stderr, "bench_read_files: File A gave no segments\n");
        return 1;
    }
    int files = 0;
    qsizetype rowsB = 0;
    for (const QString &name : folder.entryList({QStringLiteral("*.csv")}, QDir::Files, QDir::Name)) {
        if (InputChromosomeMatchFile(state.Shared, state.Shared.Log, folder.filePath(name), QStringLiteral("B"), state.Current.MatchesB, nullptr)) {
            ++files;
            rowsB += state.Current.MatchesB.size();
        }
    }
    std::printf("read File A (%lld rows kept) and %d Person B files (%lld rows kept) in %.3f s\n",
                static_cast<long long>(state.Shared.MatchesA.size()), files, static_cast<long long>(rowsB),
                Seconds(t));
    return 0;
}
