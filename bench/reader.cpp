// The whole reader on a large File A: InputChromosomeMatchFile (recognise, decode, parse, validate,
// People, sort), against the raw scan of the same file measured in the same run: reading its bytes,
// decoding them and counting the line ends. Also the peak resident memory of each.
//
// usage: bench_reader [FILE]. Without FILE, two files of about 1,000,000 lines are made in a temporary
// folder and each is measured in a fresh process, so that the generators' memory does not count: the
// worst case from qvr-simulate's generator (about 500,000 people with two segments each), and a
// realistic large FTDNA file (20,000 people with 50 segments each, as files listing small segments are).

#include "bench_timing.h"
#include "import/file_recognition.h"
#include "import/match_file_reader.h"
#include "import/text_decoding.h"
#include "run/run_state.h"
#include "simulate.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr int Repeats = 3;
constexpr int UnrelatedForAMillionLines = 500000;  // about two segments each

// The peak resident memory since the last ResetPeak, in KB. VmHWM, unlike getrusage's maxrss, starts
// afresh in a new program image and can be reset.
long PeakKb()
{
    FILE *f = std::fopen("/proc/self/status", "r");
    long kb = -1;
    char line[256];
    while (f && std::fgets(line, sizeof line, f))
        if (std::strncmp(line, "VmHWM:", 6) == 0)
            kb = std::atol(line + 6);
    if (f)
        std::fclose(f);
    return kb;
}

void ResetPeak()
{
    if (FILE *f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

qsizetype RawScan(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QString text = DecodeInputText(f.readAll());
    return std::count(text.cbegin(), text.cend(), QChar(u'\n'));
}

qsizetype ReadWithReader(const QString &file, const QString &logPath)
{
    RunState state;
    state.Shared.MinTriangCM = 0;  // keep every valid row: the sort sees the whole file
    state.LogWriter = std::make_unique<TextWriter>(logPath);
    state.ConnectLogs();
    QString type, subType, header;
    DetectFileType(file, type, subType, header, state.Shared.PersonAName);
    if (!InputChromosomeMatchFile(state.Shared, state.Shared.Log, file, QStringLiteral("A"), state.Shared.MatchesA, nullptr))
        return -1;
    return state.Shared.MatchesA.size();
}

int Measure(const QString &file)
{
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("log.txt"));
    const long atStart = PeakKb();
    const qsizetype lines = RawScan(file);
    const long scanPeak = PeakKb();
    ResetPeak();
    const qsizetype rows = ReadWithReader(file, log);
    const long readerPeak = PeakKb();
    if (lines < 0 || rows < 0) {
        std::fprintf(stderr, "bench_reader: cannot read %s\n", qPrintable(file));
        return 1;
    }

    const double scan = Best(Repeats, [&] { RawScan(file); });
    const double reader = Best(Repeats, [&] { ReadWithReader(file, log); });
    std::printf("File A: %lld lines, %lld bytes, %lld rows kept\n", static_cast<long long>(lines),
                static_cast<long long>(QFile(file).size()), static_cast<long long>(rows));
    std::printf("  raw scan (read, decode, count line ends): %7.3f s\n", scan);
    std::printf("  InputChromosomeMatchFile                : %7.3f s  ratio %.2fx (goal <= 6x)\n", reader,
                reader / scan);
    std::printf("  peak resident memory: raw scan %.1f MB, reader %.1f MB (goal < 400 MB); %.1f MB before either\n",
                scanPeak / 1024.0, readerPeak / 1024.0, atStart / 1024.0);
    return 0;
}

// 20,000 people x 50 segments in the older FTDNA layout, some names accented.
QString WriteRealisticFile(const QString &folder)
{
    const QString path = folder + QStringLiteral("/777_Chromosome_Browser_Results_20240101.csv");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return QString();
    QByteArray out = "Name,Match Name,Chromosome,Start Location,End Location,Centimorgans,Matching SNPs\r\n";
    uint64_t seed = 12345;
    auto next = [&seed](uint32_t below) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return uint32_t((seed >> 33) % below);
    };
    const char *first[] = {"Anna", "Björn", "Chloé", "David", "Émile", "Fiona", "Günter", "Hanna"};
    const char *last[] = {"Löfquist", "Smith", "Ørsted", "Núñez", "Brown", "Kowalski", "Dubois", "Ito"};
    for (int person = 0; person < 20000; ++person) {
        const QByteArray name = QByteArray(first[person % 8]) + ' ' + last[(person / 8) % 8] + ' ' +
                                QByteArray::number(person);
        for (int seg = 0; seg < 50; ++seg) {
            const uint32_t chr = 1 + next(23);
            const uint32_t start = next(200000000);
            const uint32_t length = 500000 + next(20000000);
            out += "\"Ann Tester\",\"" + name + "\",\"" + (chr == 23 ? QByteArray("X") : QByteArray::number(chr)) +
                   "\",\"" + QByteArray::number(start) + "\",\"" + QByteArray::number(start + length) + "\",\"" +
                   QByteArray::number(1.0 + next(3000) / 100.0, 'f', 2) + "\",\"" + QByteArray::number(100 + next(5000)) +
                   "\"\r\n";
        }
        if (out.size() > (8 << 20)) {
            f.write(out);
            out.clear();
        }
    }
    f.write(out);
    return path;
}

int MeasureInChild(const QString &file)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), {file});
    child.waitForFinished(-1);
    return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : 1;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 2) {
        std::fputs("usage: bench_reader [FILE]\n", stderr);
        return 2;
    }
    if (argc == 2)
        return Measure(QString::fromLocal8Bit(argv[1]));

    QTemporaryDir dir;
    qvrsim::Options options;
    options.outDir = dir.filePath(QStringLiteral("data")).toStdString();
    options.seed = 4;
    options.testers = 0;
    options.unrelated = UnrelatedForAMillionLines;
    qvrsim::Summary summary;
    std::string error;
    if (!qvrsim::Generate(options, summary, error)) {
        std::fprintf(stderr, "bench_reader: %s\n", error.c_str());
        return 1;
    }
    std::printf("Worst case: about 500,000 people with two segments each\n");
    std::fflush(stdout);
    const int worst = MeasureInChild(QString::fromStdString(summary.fileA));
    QFile::remove(QString::fromStdString(summary.fileA));
    std::printf("Realistic large file: 20,000 people with 50 segments each\n");
    std::fflush(stdout);
    const QString realistic = WriteRealisticFile(dir.path());
    if (realistic.isEmpty())
        return 1;
    return std::max(worst, MeasureInChild(realistic));
}
