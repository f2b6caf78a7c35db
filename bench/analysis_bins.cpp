// Painting, bin votes and group regions of one large synthetic comparison, against a baseline that
// only adds one integer per painted bin over the same ranges (the bare cost of walking the bins).

#include "analysis/bin_votes.h"
#include "analysis/group_regions.h"
#include "analysis/path_bins.h"
#include "import/chromosomes.h"
#include "run/run_state.h"

#include "bench_timing.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

namespace {

struct Paint {
    QString chromosome;
    int chr;
    int32_t start, end;
    QChar kind;
    QString code;
};

}  // namespace

int main()
{
    // The fixed seed gives every run of the benchmark the same 200,000 segments, so timings from
    // different runs compare the same work.
    std::mt19937 rng(7);
    const QStringList codes = {"FM", "FF", "FMF", "FMM", "FFM", "MF", "MM", "MFM", "MMF", "FR", "MFR"};
    std::vector<Paint> paints;
    AnalysisList rows;
    // Every fourth segment (50,000 of the 200,000) also becomes a result row that
    // AssignGroupRegions later works on.
    for (int i = 0; i < 200000; ++i) {
        const int chr = 1 + int(rng() % 23);
        // last is the final base pair of the chromosome's bins: for a ChromosomeMbp value of 100
        // it is 100,999,999.
        const int32_t last = (ChromosomeMbp[chr] + 1) * 1000000 - 1;
        const int32_t start = int32_t(rng() % uint32_t(last - 40000000));
        // The length adds at most 32,999,999 to a start below last minus 40,000,000, so every end
        // stays at least 7,000,001 below last.
        const int32_t end = start + 3000000 + int32_t(rng() % 30000000);
        const QString code = codes[int(rng() % codes.size())];
        // About one segment in three is painted as triangulated.
        const QChar kind = rng() % 3 == 0 ? PaintTriangulated : PaintOther;
        paints.push_back({ChromosomeNameOf(chr), chr, start, end, kind, code});
        if (i % 4 == 0) {
            TAnalysis row;
            row.Chromosome = ChromosomeNameOf(chr);
            // The group is the chromosome name padded by PadChromosome to width 2, followed by the
            // first letter of the path code.
            row.TGroup = PadChromosome(row.Chromosome, 2) + code[0];
            row.ValidACStart = start;
            row.ValidACEnd = end;
            // Only triangulated segments give their row a triangulated range.
            if (kind == PaintTriangulated) {
                row.TriStart = start;
                row.TriEnd = end;
            }
            rows << row;
        }
    }

    auto state = std::make_unique<RunState>();
    state->Shared.SexA = 1;
    state->Shared.FatherName = state->Shared.MotherName = QStringLiteral("None");

    // One counter per bin for 24 chromosome slots, indexed chr * BinsPerChromosome + bin; the
    // paints use chromosomes 1 to 23 only.
    std::vector<int> touched(24 * BinsPerChromosome);
    // The baseline takes each segment's bin range from SegmentToMbRange and ClipToTable and adds
    // the code's length to every bin in it; the best of five runs is kept.
    const double baseline = Best(5, [&] {
        std::fill(touched.begin(), touched.end(), 0);
        for (const Paint &p : paints) {
            int from, to;
            SegmentToMbRange(p.start, p.end, from, to);
            ClipToTable(p.chr, from, to);
            for (int b = from; b <= to; ++b)
                touched[p.chr * BinsPerChromosome + b] += p.code.size();
        }
    });

    // All six tables are emptied before each painting, so every repeat paints into empty tables
    // and not over an earlier repeat's results.
    const auto clearTables = [&] {
        state->Current.PathF.clear();
        state->Current.PathM.clear();
        state->Current.NotPathF.clear();
        state->Current.NotPathM.clear();
        state->Current.TriangulatedF.clear();
        state->Current.TriangulatedM.clear();
    };
    const auto paintAll = [&] {
        for (const Paint &p : paints)
            PaintSegment((*state).Shared, (*state).Current, p.kind, p.chromosome, p.start, p.end, p.code, -1);
    };
    // The paint time includes the clearing.
    const double paint = Best(5, [&] {
        clearTables();
        paintAll();
    });

    // Votes and regions work on the painted tables; each repeat repaints first, untimed.
    double vote = 1e9, regions = 1e9;
    // Each of the five rounds repaints untimed, then times the votes and the regions separately
    // and keeps the smallest time of each.
    for (int i = 0; i < 5; ++i) {
        clearTables();
        paintAll();
        auto t = std::chrono::steady_clock::now();
        // Bins run from 0 to ChromosomeMbp[c] inclusive on every chromosome from 1 to
        // ChromosomeCount.
        for (int c = 1; c <= ChromosomeCount; ++c) {
            for (int b = 0; b <= ChromosomeMbp[c]; ++b) {
                VoteBinPath(u'F', state->Current.PathF.at(c, b), state->Current.NotPathF.at(c, b));
                VoteBinPath(u'M', state->Current.PathM.at(c, b), state->Current.NotPathM.at(c, b));
            }
        }
        vote = std::min(vote, Seconds(t));
        // Each round gets a fresh copy of the rows, made before its timer starts, so earlier
        // rounds' assignments do not carry over and the copy is not timed.
        AnalysisList work = rows;
        t = std::chrono::steady_clock::now();
        for (int c = 1; c <= ChromosomeCount; ++c) {
            AssignGroupRegions(work, u'F', c, state->Current.PathF);
            AssignGroupRegions(work, u'M', c, state->Current.PathM);
        }
        regions = std::min(regions, Seconds(t));
    }

    std::printf("%zu paints, %lld rows; baseline (one integer per painted bin): %.4f s\n", paints.size(),
                static_cast<long long>(rows.size()), baseline);
    std::printf("paint (clear + PaintSegment)   %8.2f x baseline\n", paint / baseline);
    std::printf("vote every bin of both sides   %8.2f x baseline\n", vote / baseline);
    std::printf("regions, 23 chromosomes x 2    %8.2f x baseline\n", regions / baseline);
    return 0;
}
