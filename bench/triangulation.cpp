// One comparison of a 300,000-row File A with a 300,000-row File B: CompareWithFileB, then
// TriangulateWithB with its group stage, against reading both files in the same run.

#include "analysis/compare_with_b.h"
#include "analysis/triangulation.h"
#include "import/match_file_reader.h"
#include "run/run_state.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int PeopleInA = 4000;
constexpr int SegmentsPerPerson = 75;
constexpr int SharedPeople = 3000;  // Person Cs of File B who are also in File A
constexpr int SharedABSegments = 40;

struct Seg {
    int chr;
    int32_t start, end;
    double cM;
};

std::string ChrText(int c)
{
    return c == 23 ? "X" : std::to_string(c);
}

Seg RandomSegment(std::mt19937 &rng)
{
    const int chr = 1 + int(rng() % 23);
    // The end must stay within (ChromosomeMbp[chr] + 1) million base pairs, the length is
    // 7,000,000 to 39,999,999, and the start is drawn below last minus length. cM is the length in
    // Mbp times a factor from 0.80 to 1.19; for example, 10,000,000 bp with rng() % 40 == 20 gives
    // 10 × 1.00 = 10 cM.
    const int32_t last = (ChromosomeMbp[chr] + 1) * 1000000;
    const int32_t length = 7000000 + int32_t(rng() % 33000000);
    const int32_t start = int32_t(rng() % uint32_t(last - length));
    return {chr, start, start + length, length / 1000000.0 * (0.8 + (rng() % 40) / 100.0)};
}

// Near a given segment: the same chromosome, shifted and resized.
Seg NearSegment(std::mt19937 &rng, const Seg &s)
{
    const int32_t last = (ChromosomeMbp[s.chr] + 1) * 1000000;
    // Each end moves by −5,000,000 to +4,999,999 and is clamped to 0 and to the chromosome's last
    // position. A segment shorter than 7 Mbp is widened, but the cap at last can still leave it
    // shorter near the chromosome's end. Here cM is exactly the length in Mbp.
    int32_t start = std::max<int32_t>(0, s.start + int32_t(rng() % 10000000) - 5000000);
    int32_t end = std::min<int32_t>(last, s.end + int32_t(rng() % 10000000) - 5000000);
    if (end < start + 7000000)
        end = std::min<int32_t>(last, start + 7000000);
    return {s.chr, start, end, (end - start) / 1000000.0};
}

void WriteFile(const QString &path, const std::string &tester,
               const std::vector<std::pair<std::string, Seg>> &rows)
{
    FILE *f = std::fopen(path.toLocal8Bit().constData(), "wb");
    // Every field is quoted and lines end in CRLF. Matching SNPs is derived as 500 + 20 × cM, so
    // 10 cM writes 700.
    std::fputs("Name,Match Name,Chromosome,Start Location,End Location,Centimorgans,Matching SNPs\r\n", f);
    for (const auto &[name, s] : rows)
        std::fprintf(f, "\"%s\",\"%s\",\"%s\",\"%d\",\"%d\",\"%.2f\",\"%d\"\r\n", tester.c_str(), name.c_str(),
                     ChrText(s.chr).c_str(), s.start, s.end, s.cM, 500 + int(s.cM * 20));
    std::fclose(f);
}

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// A digest of what the comparison left (result rows, bins, the A-B segments), so that a change meant to keep
// the results can be checked on this data too.
QByteArray Fingerprint(const Comparison &comp)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    const auto text = [&](const QString &t) {
        // Hashes each text's UTF-16 code units (2 bytes each) and then a '|', so "ab","c" and
        // "a","bc" give different digests.
        hash.addData(QByteArrayView(reinterpret_cast<const char *>(t.utf16()), t.size() * 2));
        hash.addData(QByteArrayView("|", 1));
    };
    // Feeds the raw bytes of the value: 4 for int32_t, 8 for double, in the machine's byte order.
    const auto number = [&](auto n) { hash.addData(QByteArrayView(reinterpret_cast<const char *>(&n), sizeof n)); };
    for (const TAnalysis &r : comp.Analyses) {
        for (const QString *t : {&r.PersonB_Name, &r.B_MRCA.toString(), &r.MatchName, &r.MatchNamePrefix.toString(),
                                 &r.MRCA.toString(), &r.Chromosome, &r.TGroup, &r.Status, &r.AncestPath})
            text(*t);
        for (int32_t n : {r.ACStart, r.ACEnd, r.ValidACStart, r.ValidACEnd, r.BCStart, r.BCEnd, r.ABStart, r.ABEnd,
                          r.TriStart, r.TriEnd})
            number(n);
        for (double d : {r.AcM, r.BcM, r.ABcM})
            number(d);
    }
    // Walks every bin of chromosomes 1 to ChromosomeCount: the four path tables first, then the
    // father and mother triangulated values.
    for (int c = 1; c <= ChromosomeCount; ++c) {
        for (int b = 0; b < BinsPerChromosome; ++b) {
            for (const PathTable *t : {&comp.PathF, &comp.PathM, &comp.NotPathF, &comp.NotPathM})
                text(t->at(c, b));
            number(comp.TriangulatedF.at(c, b));
            number(comp.TriangulatedM.at(c, b));
        }
    }
    for (const TMatchAB &s : comp.MatchesAB) {
        for (int32_t n : {s.ChildStartLocation, s.ChildEndLocation, s.FatherStart, s.FatherEnd, s.MotherStart, s.MotherEnd})
            number(n);
    }
    // Keeps the first 16 hex digits, which is 64 bits of the SHA-1.
    return hash.result().toHex().left(16);
}

std::unique_ptr<RunState> NewState(const QString &logPath)
{
    auto s = std::make_unique<RunState>();
    // Both parents are "None". Person A is named as the tester written into File A, with the 7 cM
    // and 10 cM thresholds.
    s->Shared.FatherName = s->Shared.MotherName = QStringLiteral("None");
    s->Shared.PersonAName = QStringLiteral("Ann Tester");
    s->Shared.SexA = 1;
    s->Shared.MinTriangCM = 7;
    s->Shared.MinSingleCM = 10;
    // The log writer is set before ConnectLogs is called.
    s->LogWriter = std::make_unique<TextWriter>(logPath);
    s->ConnectLogs();
    return s;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    // A fixed seed, with rng() called in a fixed order, makes every run write the same files and
    // give the same fingerprint. Any change to that order changes all of them.
    std::mt19937 rng(11);
    // About one person in four gets one of these MRCA texts (see the rng() % 4 test below).
    const char *codes[] = {"FM", "FF", "FMF", "FMM", "MF", "MM", "MFM", "F", "M", "FR", "MFR"};

    std::vector<std::pair<std::string, Seg>> rowsA, rowsB;
    // Reserves exactly 4000 × 75 + 40 = 300,040 rows for each file.
    rowsA.reserve(PeopleInA * SegmentsPerPerson + SharedABSegments);
    rowsB.reserve(PeopleInA * SegmentsPerPerson + SharedABSegments);
    std::vector<std::string> mrcas(PeopleInA);
    for (int p = 0; p < PeopleInA; ++p) {
        char name[32];
        std::snprintf(name, sizeof name, "Person %05d", p);
        if (rng() % 4 == 0)
            mrcas[p] = codes[rng() % std::size(codes)];
        for (int k = 0; k < SegmentsPerPerson; ++k) {
            const Seg a = RandomSegment(rng);
            rowsA.emplace_back(name, a);
            // File B: people sharing with A get half of their segments near A's; the others are
            // strangers to A, whom the reader drops.
            if (p < SharedPeople)
                rowsB.emplace_back(name, rng() % 2 ? NearSegment(rng, a) : RandomSegment(rng));
            else
                rowsB.emplace_back("Stranger " + std::to_string(p), RandomSegment(rng));
        }
    }
    // These rows make Bob a match in File A and, in Bob's File B, list Ann Tester over the same
    // segments: the A-B segments.
    for (int k = 0; k < SharedABSegments; ++k) {
        const Seg s = RandomSegment(rng);
        rowsA.emplace_back("Bob", s);
        rowsB.emplace_back("Ann Tester", s);
    }
    // Paths in the temporary directory, which goes away with dir when main returns.
    const QString fileA = dir.filePath(QStringLiteral("111_Chromosome_Browser_Results_1.csv"));
    const QString fileB = dir.filePath(QStringLiteral("222_Chromosome_Browser_Results_1.csv"));
    WriteFile(fileA, "Ann Tester", rowsA);
    WriteFile(fileB, "Bob", rowsB);

    // Rebuilds the same "Person %05d" names as the loop above. It marks only the people given a
    // code, plus Bob as "FM".
    const auto setMrcas = [&](RunState &s) {
        for (int p = 0; p < PeopleInA; ++p) {
            if (mrcas[p].empty())
                continue;
            char name[32];
            std::snprintf(name, sizeof name, "Person %05d", p);
            s.Shared.People[QString::fromLatin1(name)].MRCA = QString::fromLatin1(mrcas[p].c_str());
        }
        s.Shared.People[QStringLiteral("Bob")].MRCA = QStringLiteral("FM");
    };

    // Starting high lets std::min keep the best of the three repeats.
    double readA = 1e9, readB = 1e9, compare = 1e9, triangulate = 1e9;
    qsizetype rowsProduced = 0, matchesB = 0;
    QByteArray fingerprint;
    // Each repeat builds fresh states. The counts and the fingerprint reported are those of the
    // last repeat.
    for (int repeat = 0; repeat < 3; ++repeat) {
        // Baseline: reading both files.
        auto base = NewState(dir.filePath(QStringLiteral("base_log.txt")));
        auto t = std::chrono::steady_clock::now();
        // The baseline reads File A, sets the MRCAs, then reads File B, as the comparison run does
        // before and inside CompareWithFileB.
        InputChromosomeMatchFile(base->Shared, base->Shared.Log, fileA, QStringLiteral("A"), base->Shared.MatchesA, nullptr);
        readA = std::min(readA, Seconds(t));
        setMrcas(*base);
        t = std::chrono::steady_clock::now();
        InputChromosomeMatchFile(base->Shared, base->Shared.Log, fileB, QStringLiteral("B"), base->Current.MatchesB, nullptr);
        readB = std::min(readB, Seconds(t));

        // The comparison on a state that has read File A.
        auto s = NewState(dir.filePath(QStringLiteral("run_log.txt")));
        InputChromosomeMatchFile((*s).Shared, (*s).Shared.Log, fileA, QStringLiteral("A"), s->Shared.MatchesA, nullptr);
        setMrcas(*s);
        // Only CompareWithFileB and TriangulateWithB are timed; reading File A and setting the
        // MRCAs are not.
        t = std::chrono::steady_clock::now();
        if (!CompareWithFileB((*s).Shared, (*s).Current, fileB, nullptr)) {
            std::fprintf(stderr, "CompareWithFileB refused the file\n");
            return 1;
        }
        compare = std::min(compare, Seconds(t));
        t = std::chrono::steady_clock::now();
        TriangulateWithB((*s).Shared, (*s).Current);
        triangulate = std::min(triangulate, Seconds(t));
        rowsProduced = s->Current.Analyses.size();
        matchesB = s->Current.MatchesB.size();
        fingerprint = Fingerprint(s->Current);
    }

    const double reading = readA + readB;
    // Counts only the comparison time beyond reading File B, floored at zero, plus triangulation.
    // For example, readA 1.0, readB 1.2, compare 1.5 and triangulate 0.4 give reading 2.2 and
    // added 0.3 + 0.4 = 0.7, which is 0.32 × baseline.
    const double added = std::max(0.0, compare - readB) + triangulate;
    // matchesB counts the File B rows kept after the strangers are dropped; each file has 300,040
    // rows.
    std::printf("File A %zu rows, File B %zu rows (%lld kept as Person Cs of A); %lld result rows\n", rowsA.size(),
                rowsB.size(), static_cast<long long>(matchesB), static_cast<long long>(rowsProduced));
    std::printf("results fingerprint: %s\n", fingerprint.constData());
    std::printf("baseline: reading both files                 %.3f s\n", reading);
    std::printf("CompareWithFileB (reads File B itself)       %6.2f x baseline\n", compare / reading);
    std::printf("TriangulateWithB with its group stage        %6.2f x baseline\n", triangulate / reading);
    std::printf("analysis added beyond reading (goal <= 1.00) %6.2f x baseline\n", added / reading);
    return 0;
}
