/*
 * Simulates inheritance to make test relatives. A seeded generator drives everything, so one seed
 * gives one pedigree. Each founder's haplotypes carry unique labels. Meiosis copies runs of labels
 * from a parent's two haplotypes between Poisson-placed crossovers in cM, and SharedPieces finds
 * where two people carry the same label. BpAt turns cM back into base positions. BuildPedigree
 * must build the ancestors first, because every line of relatives looks its parents up by ancestor
 * path.
 */
#include "simulate.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace qvrsim {

// ---------------------------------------------------------------------------------------------
// Random numbers

static uint64_t SplitMix64(uint64_t &x)
{
    // Each call advances the caller's x, so repeated calls on one seed give a sequence rather than
    // one value.
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

Rng::Rng(uint64_t seed)
{
    // The seed is advanced once per word, so the four state words come from four successive
    // outputs.
    for (auto &s : s_)
        s = SplitMix64(seed);
}

// k must lie in 1..63; k = 0 would shift by 64, which is undefined. Only 7 and 45 are used.
static inline uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

uint64_t Rng::Next()
{
    // The result is taken from s_[1] before the state is updated.
    const uint64_t result = Rotl(s_[1] * 5, 7) * 9;
    const uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = Rotl(s_[3], 45);
    return result;
}

// The top 53 bits scaled by 2^-53 give an exactly representable value in [0, 1); 1.0 never comes
// out.
double Rng::Uniform() { return double(Next() >> 11) * 0x1.0p-53; }

uint32_t Rng::Below(uint32_t n)
{
    if (n == 0)
        return 0;
    // Takes the top 32 bits r and returns the high half of r·n, which lies in [0, n). For n = 2, r
    // below 2^31 gives 0 and the rest give 1.
    return uint32_t((uint64_t(uint32_t(Next() >> 32)) * n) >> 32);
}

// Inverse transform. Uniform() is below 1, so log1p never sees -1, and the result is never
// negative.
double Rng::Exponential(double mean) { return -mean * std::log1p(-Uniform()); }

// Multiplies uniforms until the product drops to e^-mean and counts the steps. For chromosome 1
// the mean is 2.677 and the limit about 0.069. A first draw at or below the limit gives 0.
int Rng::Poisson(double mean)
{
    // Knuth's method: the means here are a few crossovers per chromosome.
    const double limit = std::exp(-mean);
    int k = 0;
    double p = Uniform();
    while (p > limit) {
        ++k;
        p *= Uniform();
    }
    return k;
}

// ---------------------------------------------------------------------------------------------
// Genetic map: GRCh37 lengths, the first and last typed positions, the centromere, and a
// sex-averaged length in cM (X: the female map, since only mothers recombine it).

namespace {
struct ChrFacts {
    // Base positions: the length, the first and last typed bases, and the centromere's span.
    int32_t length, first, cenStart, cenEnd, last;  // cenStart 0: acrocentric, map starts at first
    double cm;
};
constexpr ChrFacts ChromosomeFacts[Chromosomes] = {
    {249250621, 752566, 121500000, 142600000, 249218992, 267.7},
    {243199373, 15000, 90500000, 96800000, 243052331, 251.7},
    {198022430, 60000, 87900000, 93900000, 197962381, 218.2},
    {191154276, 70000, 48200000, 52700000, 190915651, 202.8},
    {180915260, 110000, 46100000, 50700000, 180698312, 197.1},
    {171115067, 200000, 58700000, 62600000, 170914576, 186.0},
    {159138663, 40000, 58000000, 61700000, 159124000, 178.4},
    {146364022, 160000, 43100000, 48100000, 146293000, 161.5},
    {141213431, 40000, 47300000, 65900000, 141054000, 157.3},
    {135534747, 100000, 38000000, 42300000, 135434000, 169.2},
    {135006516, 190000, 51600000, 55700000, 134946000, 154.5},
    {133851895, 190000, 33300000, 38200000, 133773000, 165.5},
    {115169878, 19020000, 0, 0, 115109000, 127.2},
    {107349540, 20100000, 0, 0, 107283000, 116.0},
    {102531392, 20100000, 0, 0, 102397000, 117.7},
    {90354753, 80000, 35300000, 46500000, 90163000, 126.6},
    {81195210, 60000, 22200000, 25800000, 81060000, 129.5},
    {78077248, 10000, 15400000, 19000000, 78015000, 116.5},
    {59128983, 260000, 24400000, 28600000, 59097000, 106.4},
    {63025520, 60000, 25600000, 29400000, 62912000, 107.8},
    {48129895, 14500000, 0, 0, 48100000, 62.9},
    {51304566, 16050000, 0, 0, 51240000, 70.9},
    {155270560, 2700000, 58100000, 61000000, 154900000, 180.0},
};

std::array<ChromosomeMap, Chromosomes> MakeMap()
{
    std::array<ChromosomeMap, Chromosomes> maps;
    for (int c = 0; c < Chromosomes; ++c) {
        const ChrFacts &f = ChromosomeFacts[c];
        ChromosomeMap &m = maps[c];
        m.lengthBp = f.length;
        m.lengthCm = f.cm;
        // Without a centromere, one straight segment runs from the first to the last typed base.
        if (f.cenStart == 0) {
            m.knotBp = {f.first, f.last};
            m.knotCm = {0.0, f.cm};
        } else {
            // The cM of each arm follows its typed length.
            const double p = double(f.cenStart - f.first);
            const double q = double(f.last - f.cenEnd);
            // Chromosome 1: p = 120,747,434 and q = 106,618,992, so the centromere sits at 267.7 ×
            // 0.531 ≈ 142.2 cM. Two knots share that cM value, so the centromere's bases take up
            // no cM.
            const double atCentromere = f.cm * p / (p + q);
            m.knotBp = {f.first, f.cenStart, f.cenEnd, f.last};
            m.knotCm = {0.0, atCentromere, atCentromere, f.cm};
        }
    }
    return maps;
}
}  // namespace

// Interpolates linearly inside the segment that holds cm, skipping zero-width segments. At a
// knot's exact cM, a start uses the segment to the right and an end the one to the left. So at the
// centromere's cM a start maps to cenEnd and an end to cenStart.
int32_t ChromosomeMap::BpAt(double cm, bool isStart) const
{
    if (cm <= 0.0)
        return knotBp.front();
    if (cm >= lengthCm)
        return knotBp.back();
    for (size_t i = 0; i + 1 < knotCm.size(); ++i) {
        const double a = knotCm[i], b = knotCm[i + 1];
        if (b <= a)
            continue;
        const bool inside = isStart ? (cm >= a && cm < b) : (cm > a && cm <= b);
        if (inside)
            return knotBp[i] + int32_t(std::llround((cm - a) / (b - a) * double(knotBp[i + 1] - knotBp[i])));
    }
    return knotBp.back();
}

const std::array<ChromosomeMap, Chromosomes> &GeneticMap()
{
    // Built on the first call only; a function-local static is initialised once, even across
    // threads.
    static const std::array<ChromosomeMap, Chromosomes> maps = MakeMap();
    return maps;
}

double AutosomalCm()
{
    double total = 0.0;
    // Sums every chromosome with an index below XIndex.
    for (int c = 0; c < XIndex; ++c)
        total += GeneticMap()[c].lengthCm;
    return total;
}

// ---------------------------------------------------------------------------------------------
// Meiosis

// Appends the part [a, b) of h to out, joining runs of one label.
static void AppendRange(const Haplotype &h, double a, double b, Haplotype &out)
{
    // Runs are sorted by start, and each lasts until the next one starts. upper_bound finds the
    // first run starting after a, and the step back gives the run that holds a.
    auto it = std::upper_bound(h.begin(), h.end(), a, [](double v, const Run &r) { return v < r.start; });
    if (it != h.begin())
        --it;
    for (; it != h.end() && it->start < b; ++it) {
        const double start = std::max(it->start, a);
        // A run with the same label as out's last run is not added, so that last run simply
        // extends. No two adjacent runs in out share a label.
        if (!out.empty() && out.back().label == it->label)
            continue;
        out.push_back({start, it->label});
    }
}

Haplotype Meiosis(Rng &rng, const Individual &parent, int chr, bool childMale)
{
    const Haplotype &pat = parent.genome.pat[chr];
    const Haplotype &mat = parent.genome.mat[chr];
    // Only the mother's haplotype of a male holds an X; his paternal X is empty.
    if (chr == XIndex && parent.male)
        return childMale ? Haplotype() : mat;  // a father's only X goes whole to daughters
    const double length = GeneticMap()[chr].lengthCm;
    // Crossovers average one per 100 cM and fall uniformly. The chromosome's length closes the
    // last stretch.
    std::vector<double> points(size_t(rng.Poisson(length / 100.0)));
    for (double &p : points)
        p = rng.Uniform() * length;
    std::sort(points.begin(), points.end());
    points.push_back(length);
    Haplotype out;
    // Starts on a random haplotype and switches at each crossover point.
    int current = rng.Below(2);
    double from = 0.0;
    for (double to : points) {
        // Skips zero-length stretches where two points coincide.
        if (to > from)
            AppendRange(current == 0 ? pat : mat, from, to, out);
        from = to;
        current ^= 1;
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Shared stretches

static void CompareHaplotypes(const Haplotype &x, const Haplotype &y, double length, int hapA,
                              std::vector<Piece> &out)
{
    // An empty haplotype, such as a male's paternal X, shares nothing.
    if (x.empty() || y.empty())
        return;
    size_t i = 0, j = 0;
    double pos = 0.0;
    // Walks both run lists together, always up to the nearer next boundary. A stretch counts when
    // the labels match and are not negative, and it joins the previous piece if that piece has the
    // same hapA and label and ends exactly here.
    while (pos < length) {
        const double endX = i + 1 < x.size() ? x[i + 1].start : length;
        const double endY = j + 1 < y.size() ? y[j + 1].start : length;
        const double end = std::min(endX, endY);
        if (x[i].label == y[j].label && x[i].label >= 0 && end > pos) {
            if (!out.empty() && out.back().hapA == hapA && out.back().label == x[i].label && out.back().end == pos)
                out.back().end = end;
            else
                out.push_back({pos, end, x[i].label, hapA});
        }
        pos = end;
        // When both boundaries fall at one point, both lists advance.
        if (endX == end)
            ++i;
        if (endY == end)
            ++j;
        if (i >= x.size() || j >= y.size())
            break;
    }
}

std::vector<Piece> SharedPieces(const Individual &a, const Individual &b, int chr)
{
    std::vector<Piece> pieces;
    const double length = GeneticMap()[chr].lengthCm;
    // Compares all four pairings. hapA records which of a's haplotypes matched (0 paternal, 1
    // maternal).
    const Haplotype *ha[2] = {&a.genome.pat[chr], &a.genome.mat[chr]};
    const Haplotype *hb[2] = {&b.genome.pat[chr], &b.genome.mat[chr]};
    for (int x = 0; x < 2; ++x)
        for (int y = 0; y < 2; ++y)
            CompareHaplotypes(*ha[x], *hb[y], length, x, pieces);
    std::sort(pieces.begin(), pieces.end(), [](const Piece &l, const Piece &r) {
        return l.start != r.start ? l.start < r.start : l.hapA < r.hapA;
    });
    return pieces;
}

std::vector<Interval> MergePieces(std::vector<Piece> pieces)
{
    // Unions the pieces whatever the haplotype, also joining pieces that only touch. For example,
    // [10, 30) and [25, 40) become [10, 40).
    std::sort(pieces.begin(), pieces.end(), [](const Piece &l, const Piece &r) { return l.start < r.start; });
    std::vector<Interval> out;
    for (const Piece &p : pieces) {
        if (!out.empty() && p.start <= out.back().end)
            out.back().end = std::max(out.back().end, p.end);
        else
            out.push_back({p.start, p.end});
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Pedigree

namespace {

class PedigreeBuilder {
public:
    PedigreeBuilder(Rng &rng, Pedigree &ped) : rng_(rng), ped_(ped) {}

    // Gives haplotype labels 2·index and 2·index+1, unique across founders. A male founder's
    // paternal X stays empty.
    int AddFounder(bool male)
    {
        const int index = int(ped_.people.size());
        Individual person;
        person.male = male;
        for (int c = 0; c < Chromosomes; ++c) {
            if (!(c == XIndex && male))
                person.genome.pat[c] = {{0.0, 2 * index}};
            person.genome.mat[c] = {{0.0, 2 * index + 1}};
        }
        ped_.people.push_back(std::move(person));
        return index;
    }

    // Both parents must already be in people. The child is appended last, so its index is size −
    // 1.
    int AddChild(int father, int mother, bool male)
    {
        Individual child;
        child.male = male;
        child.father = father;
        child.mother = mother;
        for (int c = 0; c < Chromosomes; ++c) {
            child.genome.pat[c] = Meiosis(rng_, ped_.people[size_t(father)], c, male);
            child.genome.mat[c] = Meiosis(rng_, ped_.people[size_t(mother)], c, male);
        }
        ped_.people.push_back(std::move(child));
        return int(ped_.people.size()) - 1;
    }

    // Person A and the ancestors up to great-great-grandparents, who are the founders.
    void BuildAncestors()
    {
        // Paths read upward from Person A: "FM" is the father's mother. Building runs from depth 4
        // (16 founders) down to depth 0, so the parents at path+"F" and path+"M" always exist
        // first. That makes 31 ancestors in all. Sex follows the path's last letter; Person A's is
        // random.
        constexpr int AncestorDepth = 4;
        for (int depth = AncestorDepth; depth >= 0; --depth) {
            for (int bits = 0; bits < (1 << depth); ++bits) {
                std::string path;
                // The higher bits give the earlier letters: at depth 2, bits = 1 gives "FM".
                for (int k = depth - 1; k >= 0; --k)
                    path += (bits >> k) & 1 ? 'M' : 'F';
                const bool male = depth == 0 ? rng_.Chance(0.5) : path.back() == 'F';
                const int index = depth == AncestorDepth ? AddFounder(male)
                                                         : AddChild(ancestors_.at(path + "F"), ancestors_.at(path + "M"), male);
                Individual &person = ped_.people[size_t(index)];
                person.path = path;
                person.ancestor = true;
                ancestors_[path] = index;
            }
        }
        ped_.personA = ancestors_.at("");
    }

    int Ancestor(const std::string &path) const { return ancestors_.at(path); }

    // Member k (1 = the first child) of a line that descends from the parents of ancestor P (full,
    // the code P + "R") or from ancestor P and another partner (half, the code P).
    int LineMember(const std::string &p, bool full, int k, int instance)
    {
        // Lines are kept by key, so later calls extend the same chain. Full line "F" with k = 1
        // gives the aunt or uncle, and the first cousin at k = 2 is that person's child.
        std::vector<int> &chain = lines_[p + (full ? "R" : "") + "#" + std::to_string(instance)];
        if (chain.empty()) {
            const bool male = rng_.Chance(0.5);
            if (full) {
                // A child of P's parents, that is a full sibling of P.
                chain.push_back(AddChild(Ancestor(p + "F"), Ancestor(p + "M"), male));
            } else {
                const int parent = Ancestor(p);
                const bool parentMale = ped_.people[size_t(parent)].male;
                // The half line's other parent is a new founder of the opposite sex.
                const int partner = AddFounder(!parentMale);
                chain.push_back(parentMale ? AddChild(parent, partner, male) : AddChild(partner, parent, male));
            }
        }
        // Each generation down is a child of the last member and a new founder spouse.
        while (int(chain.size()) < k) {
            const int last = chain.back();
            const bool lastMale = ped_.people[size_t(last)].male;
            const int spouse = AddFounder(!lastMale);
            const bool male = rng_.Chance(0.5);
            chain.push_back(lastMale ? AddChild(last, spouse, male) : AddChild(spouse, last, male));
        }
        // k must be at least 1.
        return chain[size_t(k - 1)];
    }

private:
    Rng &rng_;
    Pedigree &ped_;
    std::map<std::string, int> ancestors_;
    std::map<std::string, std::vector<int>> lines_;
};

// kind 0 names the ancestor at path p; k is then unused.
struct Candidate {
    const char *p;  // ancestor path
    int kind;       // 0 the ancestor itself, 1 full line, 2 half line
    int k;          // generation below the line's start
    int instance;
};

// In the order in which relatives are tested: parents, cousins on all four grandparent lines,
// a sibling, then further and half relatives.
constexpr Candidate Candidates[] = {
    {"F", 0, 0, 0},
    {"M", 0, 0, 0},
    {"FF", 1, 3, 0},
    {"MM", 1, 3, 0},
    {"FM", 1, 3, 0},
    {"MF", 1, 3, 0},
    {"F", 1, 2, 0},
    {"M", 1, 2, 0},
    {"", 1, 1, 0},
    {"FFM", 1, 4, 0},
    {"MFF", 1, 4, 0},
    {"FMF", 1, 4, 0},
    {"MMM", 1, 4, 0},
    {"FM", 2, 2, 0},
    {"MF", 2, 2, 0},
    {"F", 1, 1, 0},
    {"MM", 1, 2, 0},
    {"FFF", 1, 4, 0},
    {"FMM", 1, 4, 0},
    {"MFM", 1, 4, 0},
    {"MMF", 1, 4, 0},
    {"FF", 1, 3, 1},
    {"MM", 1, 3, 1},
    {"FM", 1, 3, 1},
    {"MF", 1, 3, 1},
};

const char *Ordinal(int n)
{
    static const char *names[] = {"", "1st", "2nd", "3rd", "4th", "5th"};
    return n >= 0 && n <= 5 ? names[n] : "distant";
}

// Worked cases: {"FF", 1, 3} gives up = 2, depthA = 3 and k = depthA, so "2nd cousin"; {"F", 1, 1}
// gives "Uncle" or "Aunt"; {"MM", 1, 2} gives "1st cousin once removed"; {"", 1, 1} gives
// "Brother" or "Sister".
std::string RelationOf(const Candidate &c, bool male)
{
    const int up = int(std::string(c.p).size());
    if (c.kind == 0)
        return up == 1 ? (male ? "Father" : "Mother") : "Ancestor";
    // Generations from the line's parents down to Person A.
    const int depthA = c.kind == 1 ? up + 1 : up;
    const int degree = c.k - 1;  // cousin degree when on Person A's generation
    const std::string half = c.kind == 2 ? "Half " : "";
    if (c.k == depthA)
        return degree == 0 ? half + (male ? "Brother" : "Sister") : half + Ordinal(degree) + " cousin";
    if (c.k == 1 && depthA == 2)
        return half + (male ? "Uncle" : "Aunt");
    const int removed = depthA - c.k;
    // Any removal other than 1 is written as twice.
    return half + Ordinal(degree) + " cousin " + (removed == 1 ? "once" : "twice") + " removed";
}

}  // namespace

Pedigree BuildPedigree(Rng &rng, int testers)
{
    Pedigree ped;
    PedigreeBuilder builder(rng, ped);
    builder.BuildAncestors();
    // Person A is tester 0, so testers ends with testers + 1 entries.
    ped.testers.push_back(ped.personA);
    const int available = int(std::size(Candidates));
    for (int i = 0; i < testers; ++i) {
        // Beyond the list: further 3rd cousins from new lines.
        static const char *const thirdCousinLines[] = {"FFF", "FFM", "FMF", "FMM", "MFF", "MFM", "MMF", "MMM"};
        // Past the 25 listed candidates, the code cycles the eight great-grandparent lines, and
        // the instance rises every eight. i = 25 gives "FFF" instance 1, and i = 33 gives "FFF"
        // instance 2, each a 3rd cousin.
        const Candidate c = i < available ? Candidates[i]
                                          : Candidate{thirdCousinLines[(i - available) % 8], 1, 4, 1 + (i - available) / 8};
        int index;
        std::string code = c.p;
        if (c.kind == 0) {
            index = builder.Ancestor(c.p);
        } else {
            index = builder.LineMember(c.p, c.kind == 1, c.k, c.instance);
            if (c.kind == 1)
                code += "R";
        }
        Individual &person = ped.people[size_t(index)];
        // The code is the ancestor path, with "R" added for a full line.
        person.mrca = code;
        person.relation = RelationOf(c, person.male);
        ped.testers.push_back(index);
    }
    return ped;
}

}  // namespace qvrsim
