#pragma once
// Synthetic genealogy data: a pedigree around Person A, meioses on a genetic map, the IBD segments
// that testers share, and segment-match files in each vendor's layout, with the truth beside them.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace qvrsim {

enum class Vendor { FtdnaNew,
                    FtdnaOld,
                    GedmatchNew,
                    GedmatchOld,
                    TwentyThreeAndMe,
                    DnaGedcom,
                    MyHeritage };

// "ftdna", "ftdna-old", ...; false for an unknown word.
bool ParseVendor(const std::string &word, Vendor &vendor);
const char *VendorWord(Vendor vendor);

struct Options {
    std::string outDir;
    uint64_t seed = 1;
    Vendor vendor = Vendor::FtdnaNew;
    int testers = 12;      // tested relatives besides Person A
    int unrelated = 2000;  // distant matches anchored on each tester
    double minCm = 5.0;    // smallest segment reported
    bool timing = false;   // also time a plain write of the same bytes
};

// xoshiro256** seeded through splitmix64: the same numbers on every platform and library.
class Rng {
public:
    explicit Rng(uint64_t seed);
    uint64_t Next();
    double Uniform();            // [0, 1)
    uint32_t Below(uint32_t n);  // [0, n)
    bool Chance(double p) { return Uniform() < p; }
    double Exponential(double mean);
    int Poisson(double mean);

private:
    uint64_t s_[4];
};

constexpr int Chromosomes = 23;  // index 0..21 autosomes 1..22, 22 is X
constexpr int XIndex = 22;

// A piecewise-linear genetic map: bp knots against cM; flat across a centromere.
struct ChromosomeMap {
    int32_t lengthBp = 0;
    double lengthCm = 0.0;
    std::vector<int32_t> knotBp;
    std::vector<double> knotCm;
    // Position of a cM value; a start lies after a flat stretch, an end before it.
    int32_t BpAt(double cm, bool isStart) const;
};
const std::array<ChromosomeMap, Chromosomes> &GeneticMap();
double AutosomalCm();

// A haplotype: runs of founder labels along one chromosome in cM; a run lasts until the next one
// starts or the chromosome ends. Empty for the paternal X of a male.
struct Run {
    double start;
    int32_t label;
};
using Haplotype = std::vector<Run>;

struct Genome {
    std::array<Haplotype, Chromosomes> pat, mat;
};

struct Individual {
    bool male = false;
    int father = -1, mother = -1;
    std::string path;  // Person A's ancestors: F/M path from A ("" for A); others empty
    bool ancestor = false;
    std::string mrca;      // the code a genealogist types for a tested relative
    std::string relation;  // "Father", "2nd cousin", ...
    Genome genome;
};

struct Pedigree {
    std::vector<Individual> people;  // parents always come before their children
    int personA = -1;
    std::vector<int> testers;  // Person A first
};

// Interval of a chromosome in cM.
struct Piece {
    double start, end;
    int32_t label;
    int hapA;  // 0 paternal, 1 maternal haplotype of the first person
};

Pedigree BuildPedigree(Rng &rng, int testers);
// The gamete one parent passes to a child of the given sex on one chromosome.
Haplotype Meiosis(Rng &rng, const Individual &parent, int chr, bool childMale);
// Stretches where a haplotype of one person carries the same founder label as one of the other's.
std::vector<Piece> SharedPieces(const Individual &a, const Individual &b, int chr);
// The shared pieces joined into segments (any overlap or touch joins).
struct Interval {
    double start, end;
};
std::vector<Interval> MergePieces(std::vector<Piece> pieces);

struct Summary {
    int files = 0;
    int64_t lines = 0;
    int64_t bytes = 0;
    double seconds = 0.0;
    double writeSeconds = 0.0;       // of which writing the segment-match files
    double plainWriteSeconds = 0.0;  // only with Options::timing
    std::string fileA;
    std::string peopleFile;
    int people = 0;  // distinct people in File A
};

// Writes everything into options.outDir. False with a message in error when it cannot.
bool Generate(const Options &options, Summary &summary, std::string &error);

}  // namespace qvrsim
