/*
 * Builds a whole synthetic data set from one seed and writes it to disk. It writes a segment-match
 * CSV per tester in one vendor's layout, GEDmatch one-to-one files when needed, a truth CSV, a
 * testers CSV and a People workbook. Generate works in a fixed order: pedigree and tester
 * identities, then matches between tested relatives, then distant matches, all held as FileMatch
 * lists per tester in a DataSet; only then is anything written. People keeps display names,
 * GEDmatch kits and FTDNA kits unique. Segments carry founder labels, so a distant match shows up
 * in every tester who inherited the same founder piece, and Person A's truth can name the
 * grandparent line. Every random draw comes from the one Rng seeded from the options, so a seed
 * reproduces the data set.
 */
#include "simulate.h"

#include "names.h"

#include <QDir>
#include <QFileInfo>
#include <QStringEncoder>

#include <xlsxwriter.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <unordered_map>
#include <utility>
#include <tuple>
#include <unordered_set>

namespace qvrsim {

// Compares the word exactly and with case. If no word matches, it returns false and leaves vendor
// as the caller had it.
bool ParseVendor(const std::string &word, Vendor &vendor)
{
    static const std::pair<const char *, Vendor> words[] = {
        {"ftdna", Vendor::FtdnaNew},
        {"ftdna-old", Vendor::FtdnaOld},
        {"gedmatch", Vendor::GedmatchNew},
        {"gedmatch-old", Vendor::GedmatchOld},
        {"23andme", Vendor::TwentyThreeAndMe},
        {"dnagedcom", Vendor::DnaGedcom},
        {"myheritage", Vendor::MyHeritage},
    };
    for (const auto &[w, v] : words)
        if (word == w) {
            vendor = v;
            return true;
        }
    return false;
}

// Gives back the same words ParseVendor accepts. The empty string is reached only for a value
// outside the enumerators.
const char *VendorWord(Vendor vendor)
{
    switch (vendor) {
    case Vendor::FtdnaNew: return "ftdna";
    case Vendor::FtdnaOld: return "ftdna-old";
    case Vendor::GedmatchNew: return "gedmatch";
    case Vendor::GedmatchOld: return "gedmatch-old";
    case Vendor::TwentyThreeAndMe: return "23andme";
    case Vendor::DnaGedcom: return "dnagedcom";
    case Vendor::MyHeritage: return "myheritage";
    }
    return "";
}

namespace {

bool IsGedmatch(Vendor v) { return v == Vendor::GedmatchNew || v == Vendor::GedmatchOld; }

// This is the SplitMix64 finalizer. It adds the golden-ratio constant, then scrambles with
// xor-shifts and multiplies, so nearby inputs such as neighbouring base positions give unrelated
// outputs.
uint64_t Mix(uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// Runs FNV-1a over the raw UTF-8 bytes and then passes the result through Mix. Equal texts always
// give equal values, and People relies on this to detect a taken display name.
uint64_t HashText(const std::string &s)
{
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : s)
        h = (h ^ c) * 1099511628211ull;
    return Mix(h);
}

// Writes the low 4 × digits bits as upper-case hex, most significant digit first, padded with
// zeros. Higher bits are dropped: Hex(0x1A3, 5) gives "001A3" and Hex(0x1A3, 2) gives "A3".
std::string Hex(uint64_t v, int digits)
{
    static const char *const kDigits = "0123456789ABCDEF";
    std::string s(size_t(digits), '0');
    for (int i = digits - 1; i >= 0; --i, v >>= 4)
        s[size_t(i)] = kDigits[v & 15];
    return s;
}

// ---------------------------------------------------------------------------------------------
// People as the vendors show them

struct Identity {
    // These are the parts the name was built from. The 23andMe surname column, Family Surnames and
    // the email address are taken from them.
    NameParts parts;
    std::string name;  // display name
    bool male = false;
    std::string gedName;           // GEDmatch: empty for a kit-only person, '?' for lost letters
    std::string kit;               // GEDmatch kit
    std::string ftKit;             // FTDNA kit number
    std::string mhId;              // MyHeritage member id, 8 hex digits
    // Two random 64-bit words. The first, as Hex16, makes the 23andMe profile link and the
    // DNAGedcom ids. Both words make the tail of the MyHeritage id, and the low bit of the second
    // decides Full IBD.
    uint64_t profile[2] = {0, 0};  // profile id
    std::string email;
    int birthYear = 0;
    // Points into static tables in Fill. An empty string means there is no haplogroup or location
    // to show.
    const char *mtHap = "";
    const char *yHap = "";
    const char *locations = "";
    // When set, 23andMe shows the surname in Family Surnames. Fill sets it together with
    // locations.
    bool showsSurname = false;
    std::string Hex16() const { return Hex(profile[0], 16); }
};

// Keeps only ASCII letters, lowercased, and drops spaces, apostrophes, hyphens and every byte of
// an accented letter. "O'Brien" becomes "obrien" and "Żukowski" becomes "ukowski".
std::string AsciiLower(const std::string &s)
{
    std::string r;
    for (unsigned char c : s)
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
            r += char(std::tolower(c));
    return r;
}

// Letters become '?' as in names whose characters were lost: all non-ASCII letters, or only
// those beyond Latin-1, which the one-to-one files' code page cannot hold.
std::string LoseAccents(const std::string &s, bool all)
{
    // Walks the UTF-8 bytes. ASCII bytes pass through, each lead byte gives one output letter, and
    // continuation bytes (10xxxxxx) are skipped. Lead bytes 0xC2 and 0xC3 cover U+0080 to U+00FF.
    // So with all false, "José" stays whole and "Łukasz" becomes "?ukasz"; with all true they give
    // "Jos?" and "?ukasz".
    std::string r;
    for (size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            r += char(c);
        } else if ((c & 0xC0) != 0x80) {
            // The bounds check keeps a lead byte at the very end of the string from copying past
            // it; such a byte becomes '?' instead.
            const bool latin1 = (c == 0xC2 || c == 0xC3) && i + 1 < s.size();
            if (all || !latin1)
                r += '?';
            else
                r.append(s, i, 2);
        }
    }
    return r;
}

bool HasNonAscii(const std::string &s)
{
    return std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// Owns every Identity. The index returned by Add or AddNamesake is the identity number that
// FileMatch::identity and DataSet::testerId hold. Add pushes onto ids_, so a reference from
// operator[] can be left dangling by a later Add.
class People {
public:
    // The reserve is sized from the expected head count so the vectors and sets seldom grow while
    // the matches are generated. The generator is held by reference and shared with the rest of
    // the run.
    People(Rng &rng, size_t expected) : rng_(rng)
    {
        ids_.reserve(expected);
        names_.reserve(expected);
        kits_.reserve(expected);
        ftKits_.reserve(expected);
    }

    // Redraws until the display name's hash is unused. From the second try on, a name without a
    // middle gets a random initial, so "John Smith" may come back as "John Q. Smith". A forced
    // surname holds only for the first 20 tries, after which any surname may be drawn, which lets
    // the loop end.
    int Add(bool male, const std::string *surname = nullptr)
    {
        Identity id;
        id.male = male;
        for (int attempt = 0;; ++attempt) {
            id.parts = RandomName(rng_, male);
            if (surname && attempt < 20)
                id.parts.last = *surname;
            if (attempt > 0 && id.parts.middle.empty())  // a taken name: widen the choice
                id.parts.middle = std::string(1, char('A' + rng_.Below(26))) + ".";
            id.name = id.parts.Full();
            // Uniqueness is checked on the 64-bit hash of the full display name, not on the text
            // itself.
            if (names_.insert(HashText(id.name)).second)
                break;
        }
        Fill(id);
        ids_.push_back(std::move(id));
        return int(ids_.size()) - 1;
    }

    // Another person of the same name.
    int AddNamesake(int original)
    {
        Identity id;
        id.male = ids_[size_t(original)].male;
        id.parts = ids_[size_t(original)].parts;
        id.name = ids_[size_t(original)].name;
        Fill(id);
        ids_.push_back(std::move(id));
        return int(ids_.size()) - 1;
    }

    // With gedName empty, ReaderName shows the GEDmatch kit alone, and the GEDmatch name column
    // stays empty.
    void MakeKitOnly(int index) { ids_[size_t(index)].gedName.clear(); }

    const Identity &operator[](int i) const { return ids_[size_t(i)]; }
    int Count() const { return int(ids_.size()); }

private:
    // The number and order of draws here fix every later value for a seed, so a change in this
    // order changes the whole data set. The 0.5 chance is drawn only for names with non-ASCII
    // letters, because && short-circuits.
    void Fill(Identity &id)
    {
        id.gedName = LoseAccents(id.name, HasNonAscii(id.name) && rng_.Chance(0.5));
        static const char kKitLetters[] = "ATMEBKG";
        uint32_t letter, number;
        do {
            letter = rng_.Below(7);
            number = 100000 + rng_.Below(900000);
        } while (!kits_.insert(letter * 1000000 + number).second);
        id.kit = std::string(1, kKitLetters[letter]) + std::to_string(number);
        do {
            // The number is six digits seven times in ten; otherwise it comes from 100000 to
            // 9,999,999 and may have seven digits. It is redrawn until unused.
            number = 100000 + rng_.Below(rng_.Chance(0.7) ? 900000 : 9900000);
        } while (!ftKits_.insert(number).second);
        id.ftKit = std::to_string(number);
        // One member id per name: people of one name cannot be told apart by it.
        id.mhId = Hex(HashText(id.name), 8);
        id.profile[0] = rng_.Next();
        id.profile[1] = rng_.Next();
        static const char *const kDomains[] = {"example.com", "example.org", "example.net"};
        if (!rng_.Chance(0.2))
            id.email = AsciiLower(id.parts.first).substr(0, 1) + AsciiLower(id.parts.last) +
                       (rng_.Chance(0.5) ? std::to_string(rng_.Below(100)) : std::string()) + "@" +
                       kDomains[rng_.Below(3)];
        // The birth year runs from 1930 to 2004 for four people in ten. 0 means unknown, and
        // 23andMe then leaves the Birth Year column empty.
        id.birthYear = rng_.Chance(0.4) ? 1930 + int(rng_.Below(75)) : 0;
        static const char *const kMt[] = {"H1a", "H5", "U5b1", "K1a", "J1c", "T2b", "V", "W6", "X2b", "I4"};
        static const char *const kY[] = {"R-M269", "I-M253", "R-M417", "E-V13", "J-M172", "G-L497", "I-P37"};
        static const char *const kPlaces[] = {"Ohio, United States", "Ontario, Canada", "Bavaria, Germany",
                                              "County Cork, Ireland", "Skåne, Sweden", "Galicia, Spain"};
        // In 60% of people an mtDNA haplogroup is set. A Y haplogroup is added only for males.
        if (rng_.Chance(0.6)) {
            id.mtHap = kMt[rng_.Below(10)];
            if (id.male)
                id.yHap = kY[rng_.Below(7)];
        }
        if (rng_.Chance(0.5)) {
            id.showsSurname = true;
            id.locations = kPlaces[rng_.Below(6)];
        }
    }

    Rng &rng_;
    std::vector<Identity> ids_;
    std::unordered_set<uint64_t> names_;  // hashes of the names given
    std::unordered_set<uint32_t> kits_, ftKits_;
};

// The name by which a reader of the vendor's file knows a person.
std::string ReaderName(const Identity &id, Vendor v)
{
    // GEDmatch shows the name followed by the kit, or the kit alone for a kit-only person.
    // MyHeritage adds the 8-digit member id, which is the same for people of one name. Every other
    // vendor shows the plain display name.
    if (IsGedmatch(v))
        return id.gedName.empty() ? id.kit : id.gedName + " " + id.kit;
    if (v == Vendor::MyHeritage)
        return id.name + " " + id.mhId;
    return id.name;
}

// ---------------------------------------------------------------------------------------------
// Segments

struct Segment {
    // Positions are kept both in cM, for the simulation, and in base pairs from the genetic map,
    // for the files. Cm() is the difference of the cM ends.
    int chr;
    double startCm, endCm;
    int32_t startBp, endBp;
    int32_t snps;
    std::vector<Piece> pieces;  // the founder labels along it, for Person A's truth
    double Cm() const { return endCm - startCm; }
};

// SNPs come to about 200 per cM, times a jitter between 0.85 and 1.15. The jitter is hashed from
// the chromosome and the base-pair ends, so the same span gets the same count in every tester's
// file; 12.5 cM with jitter 1.0 gives 2500. The count is never below 1.
Segment MakeSegment(int chr, double startCm, double endCm)
{
    const ChromosomeMap &map = GeneticMap()[size_t(chr)];
    Segment s{chr, startCm, endCm, map.BpAt(startCm, true), map.BpAt(endCm, false), 0, {}};
    const uint64_t h = Mix(uint64_t(chr) << 58 ^ uint64_t(uint32_t(s.startBp)) << 29 ^ uint64_t(uint32_t(s.endBp)));
    // h >> 11 keeps the top 53 bits, and multiplying by 2^-53 turns them into a fraction in [0,
    // 1).
    const double jitter = 0.85 + 0.3 * double(h >> 11) * 0x1.0p-53;
    s.snps = std::max(1, int32_t(std::llround(s.Cm() * 200.0 * jitter)));
    return s;
}

// Sorted by chromosome and start; rows of one person never overlap or touch, so that the reader
// does not take one person for two.
void Tidy(std::vector<Segment> &segs)
{
    // Sorting by chromosome and start lets a single pass merge each row only with the row before
    // it.
    std::sort(segs.begin(), segs.end(), [](const Segment &a, const Segment &b) {
        return a.chr != b.chr ? a.chr < b.chr : a.startBp < b.startBp;
    });
    std::vector<Segment> out;
    for (Segment &s : segs) {
        // Rows merge when they overlap or when the next starts at most one base after the previous
        // end. So 100–200 and 201–300 on one chromosome become 100–300, their SNP counts add and
        // the founder pieces are pooled.
        if (!out.empty() && out.back().chr == s.chr && s.startBp <= out.back().endBp + 1) {
            Segment &prev = out.back();
            prev.endCm = std::max(prev.endCm, s.endCm);
            prev.endBp = std::max(prev.endBp, s.endBp);
            prev.snps += s.snps;
            prev.pieces.insert(prev.pieces.end(), s.pieces.begin(), s.pieces.end());
            continue;
        }
        out.push_back(std::move(s));
    }
    segs = std::move(out);
}

struct FileMatch {
    // The total is summed once here, so segs must not change afterwards or Total() no longer
    // agrees with them. A notSharing match has no segments and a total of 0.
    FileMatch(int identity, std::vector<Segment> segments, bool notSharing = false)
        : identity(identity), segs(std::move(segments)), notSharing(notSharing)
    {
        for (const Segment &s : segs)
            total += s.Cm();
    }
    int identity;
    std::vector<Segment> segs;
    bool notSharing = false;
    double total = 0.0;
    double Total() const { return total; }
};

// Runs of each founder label on one tester's chromosome, sorted by label and start.
struct LabelRun {
    // label is a founder haplotype label. hap is 0 for the paternal and 1 for the maternal copy,
    // in the order IndexLabels reads them.
    int32_t label;
    double start, end;
    int hap;
};
using LabelIndex = std::array<std::vector<LabelRun>, Chromosomes>;

LabelIndex IndexLabels(const Individual &person)
{
    // Each run ends where the next run of its haplotype begins, or at the chromosome's length for
    // the last run. Both copies are pooled and sorted by label, so AddDistantMatch can find every
    // run of one founder label with lower_bound.
    LabelIndex index;
    for (int c = 0; c < Chromosomes; ++c) {
        const double length = GeneticMap()[size_t(c)].lengthCm;
        const Haplotype *haps[2] = {&person.genome.pat[size_t(c)], &person.genome.mat[size_t(c)]};
        for (int h = 0; h < 2; ++h)
            for (size_t i = 0; i < haps[h]->size(); ++i)
                index[size_t(c)].push_back({(*haps[h])[i].label, (*haps[h])[i].start,
                                            i + 1 < haps[h]->size() ? (*haps[h])[i + 1].start : length, h});
        std::sort(index[size_t(c)].begin(), index[size_t(c)].end(), [](const LabelRun &a, const LabelRun &b) {
            return a.label != b.label ? a.label < b.label : a.start < b.start;
        });
    }
    return index;
}

// The run of a haplotype that holds a cM position.
const Run *RunAt(const Haplotype &h, double pos, double &end, double length)
{
    // upper_bound finds the first run starting after pos, so the run before it holds pos. On a 150
    // cM chromosome with runs starting at 0, 40 and 90, pos 55 gives the run at 40 with end 90,
    // and pos 120 gives the run at 90 with end 150. A pos before the first start gives null.
    auto it = std::upper_bound(h.begin(), h.end(), pos, [](double v, const Run &r) { return v < r.start; });
    if (it == h.begin())
        return nullptr;
    end = it == h.end() ? length : it->start;
    return &*(it - 1);
}

// A distant match's piece of a founder's haplotype.
struct DistantSeg {
    // The founder label lets AddDistantMatch find the same piece in other testers. start and end
    // are in cM.
    int chr;
    double start, end;
    int32_t label;
};

int PickChromosome(Rng &rng)
{
    // The cumulative table is built once on first use. Each chromosome is weighted by its cM
    // length, with X counted at half, so an X of 180 cM is picked as often as a 90 cM autosome.
    static const std::vector<double> cumulative = [] {
        std::vector<double> c;
        double total = 0.0;
        for (int i = 0; i < Chromosomes; ++i)
            c.push_back(total += GeneticMap()[size_t(i)].lengthCm * (i == XIndex ? 0.5 : 1.0));
        return c;
    }();
    const double u = rng.Uniform() * cumulative.back();
    // upper_bound returns the first chromosome whose cumulative length exceeds u, which makes it
    // the one whose share holds u.
    return int(std::upper_bound(cumulative.begin(), cumulative.end(), u) - cumulative.begin());
}

// A small piece of one of the tester's haplotypes around a random place, within one founder run.
bool DrawDistantSeg(Rng &rng, const Individual &tester, double minCm, const std::vector<DistantSeg> &taken,
                    DistantSeg &out, int chr = -1, int hap = -1, double pos = -1.0)
{
    // Every failed step starts a new try, up to 8 in all. When chr, hap and pos are given, each
    // try uses that place and only the length and start are redrawn. A fixed haplotype that is
    // empty fails at once, while a random one switches to the other copy.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const int c = chr >= 0 ? chr : PickChromosome(rng);
        const double length = GeneticMap()[size_t(c)].lengthCm;
        int h = hap >= 0 ? hap : int(rng.Below(2));
        const Haplotype *haps[2] = {&tester.genome.pat[size_t(c)], &tester.genome.mat[size_t(c)]};
        if (haps[h]->empty()) {
            if (hap >= 0)
                return false;
            h ^= 1;
        }
        const double p = pos >= 0.0 ? pos : rng.Uniform() * length;
        double runEnd = 0.0;
        const Run *run = RunAt(*haps[h], p, runEnd, length);
        if (!run)
            continue;
        // The wanted length is minCm plus an exponential extra, capped at minCm + 25. With minCm
        // 7, pieces run from 7 to 32 cM.
        const double want = std::min(minCm + rng.Exponential(3.5), minCm + 25.0);
        // The start is placed so that p falls inside the wanted span, then clipped to the founder
        // run. A clipped span shorter than minCm is dropped and retried.
        double start = std::max(run->start, p - rng.Uniform() * want);
        double end = std::min(runEnd, start + want);
        if (end - start < minCm)
            continue;
        const bool clash = std::any_of(taken.begin(), taken.end(), [&](const DistantSeg &t) {
            // A new piece must stay more than 1 cM from every piece already taken on that
            // chromosome, so Tidy cannot merge two of one match's pieces into one row.
            return t.chr == c && start < t.end + 1.0 && t.start < end + 1.0;
        });
        if (clash)
            continue;
        out = {c, start, end, run->label};
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Text output

class CsvFile {
public:
    // Rows are appended straight to the public buf and ended with EndLine. Writes go to disk in
    // blocks of about 1 MiB, which keeps the number of fwrite calls small.
    bool Open(const std::string &path)
    {
        f_ = std::fopen(path.c_str(), "wb");
        buf.reserve(1 << 20);
        return f_ != nullptr;
    }
    void EndLine(const char *eol)
    {
        buf += eol;
        ++lines;
        // A flush happens only once the buffer reaches 1 MiB, so a block can run one line past
        // that size.
        if (buf.size() >= (1u << 20))
            Flush();
    }
    void Flush()
    {
        // A short write sets failed_, which stays set until Close reports it. bytes counts the
        // buffer even when it could not be written.
        if (f_ && !buf.empty() && std::fwrite(buf.data(), 1, buf.size(), f_) != buf.size())
            failed_ = true;
        bytes += int64_t(buf.size());
        buf.clear();
    }
    // Returns false if any flush or the fclose failed. f_ is set to null so the destructor does
    // nothing afterwards.
    bool Close()
    {
        Flush();
        if (f_ && std::fclose(f_) != 0)
            failed_ = true;
        f_ = nullptr;
        return !failed_;
    }
    // This covers early returns that never call Close. Their errors go unreported, because the
    // caller has already failed.
    ~CsvFile()
    {
        if (f_)
            std::fclose(f_);
    }

    std::string buf;
    int64_t lines = 0;
    int64_t bytes = 0;

private:
    std::FILE *f_ = nullptr;
    bool failed_ = false;
};

void AppendInt(std::string &b, int64_t v)
{
    // 24 characters hold any int64_t, which needs at most 19 digits and a sign.
    char tmp[24];
    auto r = std::to_chars(tmp, tmp + sizeof tmp, v);
    b.append(tmp, r.ptr);
}

void AppendThousands(std::string &b, int64_t v)
{
    char tmp[24];
    auto r = std::to_chars(tmp, tmp + sizeof tmp, v);
    const int n = int(r.ptr - tmp);
    for (int i = 0; i < n; ++i) {
        // A comma goes before each digit that starts a group of three counted from the right. For
        // 1234567, n is 7 and a comma comes before the digits at positions 1 and 4, giving
        // "1,234,567".
        if (i > 0 && (n - i) % 3 == 0)
            b += ',';
        b += tmp[i];
    }
}

void AppendFixed(std::string &b, double v, int decimals)
{
    char tmp[40];
    // Rounds to the given number of decimals, so 12.3456 with 2 decimals becomes "12.35".
    auto r = std::to_chars(tmp, tmp + sizeof tmp, v, std::chars_format::fixed, decimals);
    b.append(tmp, r.ptr);
}

void AppendQuoted(std::string &b, const std::string &s)
{
    b += '"';
    b += s;
    b += '"';
}

std::string ChrText(int chr, Vendor v)
{
    // Chromosome indexes count from 0, so autosome 0 prints as "1". X prints as "23" only for old
    // GEDmatch and as "X" for every other layout.
    if (chr == XIndex)
        return v == Vendor::GedmatchOld ? "23" : "X";
    return std::to_string(chr + 1);
}

// Chromosome, start, end, cM and SNPs, joined by sep, each in quotes when quoted.
void AppendSegmentFields(std::string &b, const Segment &s, Vendor v, const char *sep, bool quoted, int decimals)
{
    // With quoted set, every field is wrapped in double quotes. FTDNA old gives
    // "5","1234","5678","12.35","2345", while the new layout writes the same fields bare with six
    // decimals of cM.
    const char *q = quoted ? "\"" : "";
    b += q;
    b += ChrText(s.chr, v);
    b += q;
    b += sep;
    b += q;
    AppendInt(b, s.startBp);
    b += q;
    b += sep;
    b += q;
    AppendInt(b, s.endBp);
    b += q;
    b += sep;
    b += q;
    AppendFixed(b, s.Cm(), decimals);
    b += q;
    b += sep;
    b += q;
    AppendInt(b, s.snps);
    b += q;
}

// 23andMe lines end in LF and every other vendor's in CRLF. The one-to-one, truth and testers
// files set their own line ends.
const char *EndOfLine(Vendor v) { return v == Vendor::TwentyThreeAndMe ? "\n" : "\r\n"; }

std::string HeaderLine(Vendor v, const Identity &tester)
{
    switch (v) {
    case Vendor::FtdnaNew:
        // In the new FTDNA layout, the last header column is the tester's display name and not a
        // fixed word.
        return "Match Name,Chromosome,Start Location,End Location,Centimorgans,Matching SNPs," + tester.name;
    case Vendor::FtdnaOld:
        return "Name,Match Name,Chromosome,Start Location,End Location,Centimorgans,Matching SNPs";
    case Vendor::GedmatchNew:
        return "PrimaryKit,MatchedKit,chr,B37Start,B37End,Segment cM,SNPs,MatchedName,Matched Sex,MatchedEmail";
    case Vendor::GedmatchOld:
        return "PrimaryKit, PrimaryName, Primary Sex, PrimaryEmail, MatchedKit, chr, B37Start, B37End, segment CM, "
               "SNPs, MatchedName, Matched Sex, MatchedEmail";
    case Vendor::TwentyThreeAndMe:
        return "\"Display Name\",\"Surname\",\"Chromosome Number\",\"Chromosome Start Point\",\"Chromosome End "
               "Point\",\"Genetic Distance\",\"# SNPs\",\"Full IBD\",\"Link to Profile Page\",\"Sex\",\"Birth "
               "Year\",\"Set Relationship\",\"Predicted Relationship\",\"Relative Similarity\",\"Predicted "
               "Relationship Range\",\"Percent DNA Shared\",\"# Segments Shared\",\"Maternal Side\",\"Maternal "
               "Haplogroup\",\"Paternal Haplogroup\",\"Paternal Side\",\"Notes\",\"Family Surnames\",\"Family "
               "Locations\",\"Maternal Grandmother Birth Country\",\"Maternal Grandfather Birth "
               "Country\",\"Paternal Grandmother Birth Country\",\"Paternal Grandfather Birth Country\",\"Sharing "
               "Status\",\"Showing Ancestry Results\",\"Family Tree URL\"";
    case Vendor::DnaGedcom:
        return "Person1,Person2,Chromosome,Start,End,cM,SNPs,Person1ID,Person2ID";
    case Vendor::MyHeritage:
        return "ID,Name,Match name,Chromosome,Start Location,End Location,Start RSID,End RSID,Centimorgans,SNPs";
    }
    return {};
}

std::string MyHeritageId(const Identity &tester, const Identity &match)
{
    // The id is shaped like a UUID: the 8-hex member id, then groups of 4, 4, 4 and 12 hex digits
    // taken from the first 24 of the 32 profile digits. Namesakes share only the first group.
    auto uuid = [](const Identity &id) {
        const std::string hex = Hex(id.profile[0], 16) + Hex(id.profile[1], 16);
        return id.mhId + "-" + hex.substr(0, 4) + "-" + hex.substr(4, 4) + "-" + hex.substr(8, 4) + "-" +
               hex.substr(12, 12);
    };
    return "D-" + uuid(tester) + "_D-" + uuid(match);
}

std::string PredictedRelationship(double totalCm)
{
    // Returns the first threshold the total reaches. 620 cM gives "First Cousin" and 49.9 cM gives
    // "Distant Cousin".
    if (totalCm >= 3300) return "Parent/Child";
    if (totalCm >= 2200) return "Sibling";
    if (totalCm >= 1300) return "Grandparent, Aunt/Uncle";
    if (totalCm >= 500) return "First Cousin";
    if (totalCm >= 150) return "Second Cousin";
    if (totalCm >= 50) return "Third Cousin";
    return "Distant Cousin";
}

void WriteRows(CsvFile &out, Vendor v, const Identity &tester, const Identity &match, const FileMatch &fm)
{
    std::string &b = out.buf;
    const char *eol = EndOfLine(v);
    const double total = fm.Total();
    // A notSharing match writes a single row with its segment fields left empty. Such matches are
    // made only for 23andMe, and only that branch works when s is null.
    const int count = fm.notSharing ? 1 : int(fm.segs.size());
    for (int i = 0; i < count; ++i) {
        const Segment *s = fm.notSharing ? nullptr : &fm.segs[size_t(i)];
        switch (v) {
        case Vendor::FtdnaNew:
            b += match.name;
            b += ',';
            AppendSegmentFields(b, *s, v, ",", false, 6);
            break;
        case Vendor::FtdnaOld:
            AppendQuoted(b, tester.name);
            b += ',';
            AppendQuoted(b, match.name);
            b += ',';
            AppendSegmentFields(b, *s, v, ",", true, 2);
            break;
        case Vendor::GedmatchNew:
            b += tester.kit + ',' + match.kit + ',';
            AppendSegmentFields(b, *s, v, ",", false, 2);
            b += ',' + match.gedName + ',' + (match.male ? "M" : "F") + ',' + match.email;
            break;
        case Vendor::GedmatchOld:
            b += tester.kit + ", " + tester.gedName + ", " + (tester.male ? "M" : "F") + ", " + tester.email + ", " +
                 match.kit + ", ";
            AppendSegmentFields(b, *s, v, ", ", false, 2);
            b += ", " + match.gedName + ", " + (match.male ? "M" : "F") + ", " + match.email;
            break;
        case Vendor::TwentyThreeAndMe: {
            AppendQuoted(b, match.name);
            b += ',';
            AppendQuoted(b, match.parts.last);
            b += ',';
            if (s) {
                AppendSegmentFields(b, *s, v, ",", false, 2);
                // Full IBD is TRUE only for a segment over 100 cM whose match has an odd second
                // profile word, which happens for about half of such segments.
                b += s->Cm() > 100 && (match.profile[1] & 1) ? ",TRUE," : ",FALSE,";
            } else {
                b += ",,,,,FALSE,";
            }
            AppendQuoted(b, "https://you.23andme.com/profile/" + match.Hex16() + "/");
            b += match.male ? ",Male," : ",Female,";
            if (match.birthYear)
                AppendInt(b, match.birthYear);
            b += ",,";
            AppendQuoted(b, PredictedRelationship(total));
            b += ',';
            // This is written to Relative Similarity. At 810 the same value goes to Percent DNA
            // Shared, with the Predicted Relationship Range left empty between them. A 714 cM
            // total gives "10.00" in both.
            AppendFixed(b, total / 71.4, 2);  // half-identical cM against two genome copies, as a percentage
            b += ",,";
            AppendFixed(b, total / 71.4, 2);
            b += ',';
            // The segment count is 0 for a person who shares no segment.
            AppendInt(b, int64_t(fm.segs.size()));
            b += ",FALSE,";
            b += match.mtHap;
            b += ',';
            b += match.yHap;
            b += ",FALSE,,";
            AppendQuoted(b, match.showsSurname ? match.parts.last : std::string());
            b += ',';
            AppendQuoted(b, match.locations);
            b += ",,,,,\"Sharing\",\"Yes\",";
            break;
        }
        case Vendor::DnaGedcom:
            AppendQuoted(b, tester.name);
            b += ',';
            AppendQuoted(b, match.name);
            b += ',';
            AppendSegmentFields(b, *s, v, ",", false, 2);
            b += ',' + tester.Hex16() + ',' + match.Hex16();
            break;
        case Vendor::MyHeritage:
            b += MyHeritageId(tester, match);
            b += ',';
            AppendQuoted(b, tester.name);
            b += ',';
            AppendQuoted(b, match.name);
            b += ',' + ChrText(s->chr, v) + ",\"";
            AppendThousands(b, s->startBp);
            b += "\",\"";
            AppendThousands(b, s->endBp);
            b += "\",rs";
            // Hashing the base position means a position always gets the same rs number in every
            // file. The numbers run from rs1000 to rs90000999.
            AppendInt(b, 1000 + int64_t(Mix(uint64_t(s->startBp)) % 90000000));
            b += ",rs";
            AppendInt(b, 1000 + int64_t(Mix(uint64_t(s->endBp)) % 90000000));
            b += ',';
            AppendFixed(b, s->Cm(), 1);
            b += ',';
            AppendInt(b, s->snps);
            break;
        }
        out.EndLine(eol);
    }
}

std::string Underscored(const std::string &s)
{
    std::string r = s;
    std::replace(r.begin(), r.end(), ' ', '_');
    return r;
}

// date has the form YYYYMMDD, as FileDate makes it. For MyHeritage it is rewritten, so 20230615
// becomes "2023-06-15".
std::string FileNameOf(Vendor v, const Identity &tester, const std::string &date)
{
    switch (v) {
    case Vendor::FtdnaNew:
    case Vendor::FtdnaOld:
        return tester.ftKit + "_Chromosome_Browser_Results_" + date + ".csv";
    case Vendor::GedmatchNew:
    case Vendor::GedmatchOld:
        return "csvsegmatch_" + tester.kit + "_" + date + ".csv";
    case Vendor::TwentyThreeAndMe:
        return Underscored(tester.name) + "_relatives_download.csv";
    case Vendor::DnaGedcom:
        return Underscored(tester.name) + "_23andMe_FIA.csv";
    case Vendor::MyHeritage:
        return tester.name + " DNA Matches shared segments " + date.substr(0, 4) + "-" + date.substr(4, 2) + "-" +
               date.substr(6, 2) + ".csv";
    }
    return {};
}

// The stem that the program makes of File A's name for its People workbook.
std::string OutputStem(Vendor v, const std::string &fileName)
{
    // FTDNA "123456_Chromosome_Browser_Results_20230615.csv" gives "123456_20230615". GEDmatch
    // "csvsegmatch_A123456_20230615.csv" gives "A123456_20230615". 23andMe and DNAGedcom keep what
    // comes before their fixed suffix, and MyHeritage keeps what comes before the first " DN".
    switch (v) {
    case Vendor::FtdnaNew:
    case Vendor::FtdnaOld: {
        const std::string kit = fileName.substr(0, fileName.find('_'));
        std::string date = fileName.substr(fileName.rfind('_') + 1);
        return kit + "_" + date.substr(0, date.find('.'));
    }
    case Vendor::GedmatchNew:
    case Vendor::GedmatchOld: {
        const std::string upToDot = fileName.substr(0, fileName.find('.'));
        const size_t us = upToDot.find('_');
        return us == std::string::npos ? std::string() : upToDot.substr(us + 1);
    }
    case Vendor::TwentyThreeAndMe:
        return fileName.substr(0, fileName.find("_relatives_download"));
    case Vendor::DnaGedcom:
        return fileName.substr(0, fileName.find("_23andMe_FIA"));
    case Vendor::MyHeritage:
        return fileName.substr(0, fileName.find(" DN"));
    }
    return {};
}

// The tester name that recognition finds in File A, as the People workbook's column A holds it.
std::string RecognisedTesterName(Vendor v, const Identity &a, bool nameFromOneToOne)
{
    // For GEDmatch, File A alone gives only the kit. Once one-to-one files exist, their header
    // adds the name, so the kit-and-name form is used.
    if (IsGedmatch(v))
        return nameFromOneToOne ? ReaderName(a, v) : a.kit;
    return ReaderName(a, v);
}

bool WriteText(const std::string &path, const std::string &text)
{
    // Returns false when the file cannot be opened, written in full or closed. The file is closed
    // even after a short write.
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && ok;
}

std::string CmText(double cm)
{
    std::string s;
    AppendFixed(s, cm, 2);
    return s;
}

struct PeopleRow {
    // The name is the reader name, with a suffix for people who share no segment. total counts
    // autosomes only, and X cM is kept apart in xTotal.
    std::string name;
    std::string mrca;
    bool namesake = false;
    int segments = 0;
    double total = 0.0, max = 0.0, xTotal = 0.0;
};

bool WritePeopleWorkbook(const std::string &path, const std::string &personAName, bool maleA,
                         std::vector<PeopleRow> rows, std::string &error)
{
    // Rows are taken by value and sorted by all shared cM, X included, largest first. The stable
    // sort keeps File A's order among equal totals.
    std::stable_sort(rows.begin(), rows.end(), [](const PeopleRow &a, const PeopleRow &b) {
        return a.total + a.xTotal > b.total + b.xTotal;
    });
    lxw_workbook_options options = {};
    // In libxlsxwriter's constant-memory mode, each row is written to disk as the next row starts.
    // So rows must be written in increasing order, as the loops below do.
    options.constant_memory = LXW_TRUE;
    // Closed on every path, an exception included; Close() reports the one that writes the file.
    struct OwnedWorkbook {
        lxw_workbook *wb;
        ~OwnedWorkbook()
        {
            if (wb)
                workbook_close(wb);
        }
        // std::exchange clears wb before closing, so the destructor does not close the workbook a
        // second time.
        lxw_error Close() { return workbook_close(std::exchange(wb, nullptr)); }
    } book{workbook_new_opt(path.c_str(), &options)};
    lxw_workbook *wb = book.wb;
    if (!wb) {
        error = "Cannot create " + path;
        return false;
    }
    lxw_doc_properties properties = {};
    properties.created = 1672531200;  // a fixed date keeps the workbook the same for a seed
    workbook_set_properties(wb, &properties);
    lxw_worksheet *ws = workbook_add_worksheet(wb, "People");
    // The first header records Person A's X count: one X for a male and two for a female. The
    // CLUSTER to INFSEG and AC columns get headers only.
    std::vector<std::string> headers = {maleA ? "NAME-A (1 X)" : "NAME-A (2 X)", "NAME-C", "MRCA-C", "CLUSTER",
                                        "STATUS", "TRISEG", "INFSEG", "NUMAC", "TOTAC", "MAXAC", "XTOTAC"};
    for (int c = 1; c <= 22; ++c)
        headers.push_back("AC" + std::to_string(c));
    headers.push_back("ACX");
    for (size_t c = 0; c < headers.size(); ++c)
        worksheet_write_string(ws, 0, lxw_col_t(c), headers[c].c_str(), nullptr);
    lxw_row_t r = 1;
    for (const PeopleRow &row : rows) {
        worksheet_write_string(ws, r, 0, personAName.c_str(), nullptr);
        // The "##" prefix marks a name behind which File A holds two people.
        worksheet_write_string(ws, r, 1, ((row.namesake ? "##" : "") + row.name).c_str(), nullptr);
        if (!row.mrca.empty())
            worksheet_write_string(ws, r, 2, row.mrca.c_str(), nullptr);
        worksheet_write_number(ws, r, 7, row.segments, nullptr);
        // Values are rounded to hundredths before writing, so 57.238 cM is stored as 57.24.
        worksheet_write_number(ws, r, 8, std::round(row.total * 100) / 100, nullptr);
        worksheet_write_number(ws, r, 9, std::round(row.max * 100) / 100, nullptr);
        worksheet_write_number(ws, r, 10, std::round(row.xTotal * 100) / 100, nullptr);
        ++r;
    }
    const lxw_error e = book.Close();
    if (e != LXW_NO_ERROR) {
        error = "Cannot write " + path + ": " + lxw_strerror(e);
        return false;
    }
    return true;
}

// Everything the data set is made of before it is written.
struct DataSet {
    // Members are set in declaration order, so ped exists before people sizes its reserve from
    // ped.testers. BuildPedigree also takes its draws from rng before anything else does. With 10
    // testers and 1000 unrelated, the reserve is 10 × 1000 × 21 / 20 + 10 + 16 = 10526.
    DataSet(Rng &rng, const Options &options)
        : vendor(options.vendor),
          ped(BuildPedigree(rng, options.testers)),
          people(rng, ped.testers.size() * size_t(options.unrelated) * 21 / 20 + ped.testers.size() + 16),
          testerCount(int(ped.testers.size())),
          files(ped.testers.size())
    {
    }
    // Tester index 0 is Person A, and the index maps through ped.testers into ped.people.
    const Individual &Tester(int t) const { return ped.people[size_t(ped.testers[size_t(t)])]; }

    Vendor vendor;
    Pedigree ped;
    People people;
    int testerCount;
    std::vector<int> testerId;                  // each tester's identity, Person A first
    std::vector<std::vector<FileMatch>> files;  // each tester's matches
    int oneToOne = -1;                          // the tester who comes in through one-to-one files
    std::vector<std::string> fileNames;         // each tester's segment-match file
};

// Person A's father and siblings carry A's surname.
void AddTesterIdentities(DataSet &data)
{
    data.testerId.assign(size_t(data.testerCount), 0);
    // Person A's identity is made first, so it is identity 0 and takes the first pick of names.
    data.testerId[0] = data.people.Add(data.ped.people[size_t(data.ped.personA)].male);
    const std::string surnameA = data.people[data.testerId[0]].parts.last;
    for (int t = 1; t < data.testerCount; ++t) {
        const Individual &person = data.Tester(t);
        const bool sameSurname = person.mrca == "F" || person.mrca == "R";
        data.testerId[size_t(t)] = data.people.Add(person.male, sameSurname ? &surnameA : nullptr);
        // Testers 3, 7, 11 and so on become kit-only, so GEDmatch files show them by kit alone.
        if (t % 4 == 3)
            data.people.MakeKitOnly(data.testerId[size_t(t)]);
    }
}

// Tested relatives with each other.
void AddRelativeMatches(DataSet &data, double minCm)
{
    for (int i = 0; i < data.testerCount; ++i) {
        for (int j = i + 1; j < data.testerCount; ++j) {
            const Individual &a = data.Tester(i);
            const Individual &b = data.Tester(j);
            std::vector<Segment> segs;
            for (int c = 0; c < Chromosomes; ++c) {
                const std::vector<Piece> pieces = SharedPieces(a, b, c);
                for (const Interval &iv : MergePieces(pieces)) {
                    // Merged shared intervals shorter than minCm are left out, just as a vendor
                    // would not report them.
                    if (iv.end - iv.start < minCm)
                        continue;
                    Segment s = MakeSegment(c, iv.start, iv.end);
                    // Founder pieces are kept only for pairs that include Person A (i == 0),
                    // because only Person A's list feeds the truth.
                    for (const Piece &p : pieces)
                        if (i == 0 && p.start >= iv.start && p.end <= iv.end)
                            s.pieces.push_back(p);
                    segs.push_back(std::move(s));
                }
            }
            Tidy(segs);
            if (segs.empty())
                continue;
            // Both testers get the same segments, each under the other's identity. The first gets
            // a copy and the second takes the original.
            data.files[size_t(i)].emplace_back(data.testerId[size_t(j)], segs);
            data.files[size_t(j)].emplace_back(data.testerId[size_t(i)], std::move(segs));
        }
    }
}

// A distant match shows up in every tester who carries the same piece of a founder's haplotype.
void AddDistantMatch(DataSet &data, const std::vector<LabelIndex> &labels, double minCm, int identity,
                     const std::vector<DistantSeg> &dsegs)
{
    // Loops over every tester, the anchor included. For each piece it intersects all runs of the
    // same founder label on that chromosome, on either haplotype. A piece at 30–40 cM against the
    // label's run at 35–60 gives 35–40; at minCm 7 that 5 cM is dropped.
    for (int u = 0; u < data.testerCount; ++u) {
        std::vector<Segment> segs;
        for (const DistantSeg &d : dsegs) {
            const std::vector<LabelRun> &runs = labels[size_t(u)][size_t(d.chr)];
            // lower_bound works because IndexLabels sorted the runs by label.
            auto it = std::lower_bound(runs.begin(), runs.end(), d.label,
                                       [](const LabelRun &r, int32_t l) { return r.label < l; });
            for (; it != runs.end() && it->label == d.label; ++it) {
                const double s = std::max(d.start, it->start), e = std::min(d.end, it->end);
                if (e - s < minCm)
                    continue;
                Segment seg = MakeSegment(d.chr, s, e);
                if (u == 0)
                    seg.pieces.push_back({s, e, d.label, it->hap});
                segs.push_back(std::move(seg));
            }
        }
        Tidy(segs);
        // A tester with no overlap long enough gets no entry for this person.
        if (!segs.empty())
            data.files[size_t(u)].emplace_back(identity, std::move(segs));
    }
}

// A few people share a name with one of the tester's distant matches and a segment beside theirs on
// the other haplotype, so that the two cannot be one person.
void AddNamesakes(DataSet &data, Rng &rng, const Options &options, const std::vector<LabelIndex> &labels,
                  const Individual &anchor, const std::vector<std::pair<int, DistantSeg>> &firstSegs)
{
    // The count is 0 below 10 unrelated, and otherwise the larger of 2 and unrelated / 1000; 500
    // gives 2 and 5000 gives 5.
    const int namesakes = options.unrelated >= 10 ? std::max(2, options.unrelated / 1000) : 0;
    for (int k = 0; k < namesakes && !firstSegs.empty(); ++k) {
        const auto &[original, seg] = firstSegs[rng.Below(uint32_t(firstSegs.size()))];
        const double mid = (seg.start + seg.end) / 2;
        const Haplotype &pat = anchor.genome.pat[size_t(seg.chr)];
        double runEnd = 0.0;
        const Run *run = RunAt(pat, mid, runEnd, GeneticMap()[size_t(seg.chr)].lengthCm);
        // If the anchor's paternal run at the midpoint carries the original piece's label, the
        // original lay on the paternal copy, so the namesake gets the maternal one (1). Otherwise
        // it gets the paternal one (0).
        const int otherHap = run && run->label == seg.label ? 1 : 0;
        DistantSeg d;
        // The chromosome, haplotype and midpoint are fixed, so the namesake's piece lies beside
        // the original's. An empty taken list means it may overlap it in position.
        if (!DrawDistantSeg(rng, anchor, options.minCm, {}, d, seg.chr, otherHap, mid))
            continue;
        AddDistantMatch(data, labels, options.minCm, data.people.AddNamesake(original), {d});
    }
}

// Distant matches: each carries small pieces of founders' haplotypes found in one tester.
void AddDistantMatches(DataSet &data, Rng &rng, const Options &options)
{
    std::vector<LabelIndex> labels;
    // Label indexes are built once for all testers, because each distant match is checked against
    // every one of them.
    for (int t = 0; t < data.testerCount; ++t)
        labels.push_back(IndexLabels(data.Tester(t)));
    for (int t = 0; t < data.testerCount; ++t) {
        const Individual &anchor = data.Tester(t);
        std::vector<std::pair<int, DistantSeg>> firstSegs;
        for (int m = 0; m < options.unrelated; ++m) {
            // The identity is made before any piece is drawn. If no piece succeeds, the identity
            // stays unused but its name remains taken.
            const int identity = data.people.Add(rng.Chance(0.5));
            if (rng.Chance(0.03))
                data.people.MakeKitOnly(identity);
            std::vector<DistantSeg> dsegs;
            // Each match gets 1 to 3 pieces, and a piece is kept only if its draw succeeds.
            const int n = 1 + int(rng.Below(3));
            for (int k = 0; k < n; ++k) {
                DistantSeg d;
                if (DrawDistantSeg(rng, anchor, options.minCm, dsegs, d))
                    dsegs.push_back(d);
            }
            if (dsegs.empty())
                continue;
            // Only the match's first piece is remembered, for namesakes to be placed beside.
            firstSegs.push_back({identity, dsegs.front()});
            AddDistantMatch(data, labels, options.minCm, identity, dsegs);
        }
        AddNamesakes(data, rng, options, labels, anchor, firstSegs);
        // 23andMe lists relatives who share no segment above its limit too.
        if (data.vendor == Vendor::TwentyThreeAndMe) {
            // Each tester gets unrelated / 20 such relatives, so 1000 unrelated gives 50.
            for (int m = 0; m < options.unrelated / 20; ++m) {
                data.files[size_t(t)].emplace_back(data.people.Add(rng.Chance(0.5)), std::vector<Segment>(), true);
            }
        }
    }
}

// GEDmatch: one tested relative is missing from Person A's list and comes in through
// one-to-one comparison files instead, which also give Person A's name.
int PickOneToOneTester(const DataSet &data)
{
    // Searches from the last tester down. It takes the first relative who is in Person A's list,
    // has a GEDmatch name for the one-to-one header and has mrca other than "F" or "M". The result
    // is -1 for other vendors or when no tester qualifies.
    int oneToOne = -1;
    if (IsGedmatch(data.vendor)) {
        for (int t = data.testerCount - 1; t >= 1 && oneToOne < 0; --t) {
            const Individual &person = data.Tester(t);
            const int id = data.testerId[size_t(t)];
            const bool shares = std::any_of(data.files[0].begin(), data.files[0].end(),
                                            [&](const FileMatch &m) { return m.identity == id; });
            if (shares && !data.people[id].gedName.empty() && person.mrca != "F" && person.mrca != "M")
                oneToOne = t;
        }
    }
    return oneToOne;
}

std::string FileDate(uint64_t seed)
{
    // Month is seed mod 12 plus 1, padded to two digits, and day is 10 plus seed mod 18. Seed 5
    // gives 20230615.
    return "2023" + std::string(seed % 12 < 9 ? "0" : "") + std::to_string(seed % 12 + 1) +
           std::to_string(10 + seed % 18);
}

// Each tester's segment-match file: Person A's beside the folder B of the others'.
bool WriteMatchFiles(DataSet &data, const std::string &dir, const std::string &date, Summary &summary,
                     std::string &error)
{
    // Person A's file goes straight into dir and the others into dir/B, which Generate creates
    // first. The one-to-one relative is left out of Person A's file only.
    const Vendor v = data.vendor;
    data.fileNames.assign(size_t(data.testerCount), std::string());
    for (int t = 0; t < data.testerCount; ++t) {
        const Identity &tester = data.people[data.testerId[size_t(t)]];
        data.fileNames[size_t(t)] = FileNameOf(v, tester, date);
        const std::string path = (t == 0 ? dir + "/" : dir + "/B/") + data.fileNames[size_t(t)];
        CsvFile out;
        if (!out.Open(path)) {
            error = "Cannot create " + path;
            return false;
        }
        out.buf += HeaderLine(v, tester);
        out.EndLine(EndOfLine(v));
        bool first = true;
        for (const FileMatch &fm : data.files[size_t(t)]) {
            if (t == 0 && data.oneToOne >= 0 && fm.identity == data.testerId[size_t(data.oneToOne)])
                continue;
            // MyHeritage separates people by an empty line. That line goes before each group but
            // the first, and is counted in lines.
            if (v == Vendor::MyHeritage && !first)
                out.EndLine(EndOfLine(v));  // people are groups separated by an empty line
            first = false;
            WriteRows(out, v, tester, data.people[fm.identity], fm);
        }
        if (!out.Close()) {
            error = "Cannot write " + path;
            return false;
        }
        // Counts include header lines and blank lines, so summary.lines is every line written.
        summary.lines += out.lines;
        summary.bytes += out.bytes;
        ++summary.files;
    }
    return true;
}

// The one-to-one comparison of Person A with the tester missing from A's list, autosomes and X apart.
bool WriteOneToOneFiles(const DataSet &data, const std::string &dir, Summary &summary, std::string &error)
{
    if (data.oneToOne < 0)
        return true;
    const Identity &idA = data.people[data.testerId[0]];
    const Identity &other = data.people[data.testerId[size_t(data.oneToOne)]];
    const FileMatch *fm = nullptr;
    // The match is looked up in Person A's list, where PickOneToOneTester found it. The X rows go
    // to one file and the others to the other.
    for (const FileMatch &m : data.files[0])
        if (m.identity == data.testerId[size_t(data.oneToOne)])
            fm = &m;
    for (const bool x : {false, true}) {
        std::string text =
            "Chr,Start Location,End Location,Centimorgans (cM),SNPs," + idA.gedName + "," + other.gedName + "\r\n";
        int rows = 0;
        for (const Segment &s : fm ? fm->segs : std::vector<Segment>()) {
            if ((s.chr == XIndex) != x)
                continue;
            AppendSegmentFields(text, s, Vendor::GedmatchNew, ",", false, 1);
            text += "\r\n";
            ++rows;
        }
        // No file is written when a pass has no rows, for example when the pair shares no X
        // segment.
        if (rows == 0)
            continue;
        // The text is encoded to windows-1252. LoseAccents left gedName with only ASCII or Latin-1
        // letters, and those encode directly.
        const QByteArray ansi =
            QStringEncoder("windows-1252", QStringConverter::Flag::Default).encode(QString::fromStdString(text));
        const std::string path = dir + "/One-to-one_" + idA.kit + "_" + other.kit + (x ? "_X" : "_at") + ".csv";
        if (!WriteText(path, ansi.toStdString())) {
            error = "Cannot write " + path;
            return false;
        }
        ++summary.files;
    }
    return true;
}

// The truth lines of one segment of Person A: neighbouring pieces of one grandparent line join.
void AppendTruthLines(std::string &truth, const Pedigree &ped, const Segment &s, const std::string &name)
{
    std::vector<Piece> pieces = s.pieces;
    std::sort(pieces.begin(), pieces.end(), [](const Piece &a, const Piece &b) {
        return a.hapA != b.hapA ? a.hapA < b.hapA : a.start < b.start;
    });
    std::string lastPath;
    // A hapA of -1 means no piece is open yet, so the first flush writes nothing.
    Piece open{0, 0, 0, -1};
    auto flush = [&] {
        if (open.hapA < 0)
            return;
        const ChromosomeMap &map = GeneticMap()[size_t(s.chr)];
        truth += ChrText(s.chr, Vendor::FtdnaNew) + ",";
        AppendInt(truth, map.BpAt(open.start, true));
        truth += ',';
        AppendInt(truth, map.BpAt(open.end, false));
        truth += ',' + CmText(open.end - open.start) + ",\"" + name + "\"," + lastPath + "\n";
    };
    for (const Piece &p : pieces) {
        // label / 2 picks the person in ped.people, and the first two characters of that person's
        // path name the grandparent line.
        const std::string path = ped.people[size_t(p.label / 2)].path.substr(0, 2);
        // Pieces join only on the same haplotype of Person A, on the same line and when touching
        // or overlapping. 10–20 cM and 20–35 cM on copy 0 of one line give one truth line for
        // 10–35 cM.
        if (open.hapA == p.hapA && path == lastPath && p.start <= open.end) {
            open.end = std::max(open.end, p.end);
            continue;
        }
        flush();
        open = p;
        lastPath = path;
    }
    flush();
}

// A segment of one People row, to find rows of one name that overlap.
struct Span {
    size_t row;
    int chr;
    int32_t start, end;
};

// Rows of one name that overlap on a chromosome show the reader two people of that name.
void MarkOverlappingNamesakes(std::vector<Span> spans, std::vector<PeopleRow> &rows)
{
    std::sort(spans.begin(), spans.end(), [](const Span &a, const Span &b) {
        return std::tie(a.row, a.chr, a.start, a.end) < std::tie(b.row, b.chr, b.start, b.end);
    });
    // Tidy made each person's own segments disjoint, so an overlap within one row means two
    // FileMatches share that row's name. Each span is compared only with the one before it after
    // sorting.
    for (size_t i = 1; i < spans.size(); ++i)
        if (spans[i].row == spans[i - 1].row && spans[i].chr == spans[i - 1].chr && spans[i].start <= spans[i - 1].end)
            rows[spans[i].row].namesake = true;
}

// The truth: every segment of Person A with the grandparent line of A's haplotype there. Gives the
// rows the People workbook shows of File A.
bool WriteTruth(const DataSet &data, const std::string &dir, std::vector<PeopleRow> &rows, Summary &summary,
                std::string &error)
{
    std::string truth = "Chr,Start,End,cM,Match,Path\n";
    std::unordered_map<std::string, size_t> rowOf;
    std::vector<Span> spans;
    for (const FileMatch &fm : data.files[0]) {
        const Identity &match = data.people[fm.identity];
        // The suffix keeps a person who shares nothing from merging into a sharing person of the
        // same name.
        const std::string name = ReaderName(match, data.vendor) + (fm.notSharing ? " **not sharing**" : "");
        // Rows are keyed by the name the reader sees, so two people whom File A shows under one
        // name add to one row.
        auto [it, added] = rowOf.try_emplace(name, rows.size());
        if (added) {
            PeopleRow row;
            row.name = name;
            // mrca is filled only when the match is one of the tested relatives.
            for (int t = 1; t < data.testerCount; ++t)
                if (data.testerId[size_t(t)] == fm.identity)
                    row.mrca = data.Tester(t).mrca;
            rows.push_back(row);
        } else if (data.vendor == Vendor::MyHeritage) {
            rows[it->second].namesake = true;  // a second group of the name after an empty line
        }
        PeopleRow &row = rows[it->second];
        for (const Segment &s : fm.segs)
            spans.push_back({it->second, s.chr, s.startBp, s.endBp});
        for (const Segment &s : fm.segs) {
            ++row.segments;
            (s.chr == XIndex ? row.xTotal : row.total) += s.Cm();
            row.max = std::max(row.max, s.Cm());
            AppendTruthLines(truth, data.ped, s, name);
        }
    }
    MarkOverlappingNamesakes(std::move(spans), rows);
    if (!WriteText(dir + "/truth.csv", truth)) {
        error = "Cannot write " + dir + "/truth.csv";
        return false;
    }
    ++summary.files;
    return true;
}

// Who was tested, for the reader of the data set.
bool WriteTesters(const DataSet &data, const std::string &dir, Summary &summary, std::string &error)
{
    std::string testers = "Name,Relationship,MRCA,File,SharedCM,Segments\n";
    for (int t = 0; t < data.testerCount; ++t) {
        const Individual &person = data.Tester(t);
        double shared = 0.0;
        size_t segments = 0;
        // The shared cM comes from Person A's list. It is 0 for Person A and for a relative
        // without a match, and it is still shown for the one-to-one relative whom File A leaves
        // out.
        for (const FileMatch &fm : data.files[0])
            if (t > 0 && fm.identity == data.testerId[size_t(t)]) {
                shared = fm.Total();
                segments = fm.segs.size();
            }
        testers += "\"" + ReaderName(data.people[data.testerId[size_t(t)]], data.vendor) + "\"," +
                   (t == 0 ? std::string("Person A") : person.relation) + "," + person.mrca + ",\"" +
                   (t == 0 ? "" : "B/") + data.fileNames[size_t(t)] + "\"," + CmText(shared) + "," +
                   std::to_string(segments) + "\n";
    }
    if (!WriteText(dir + "/testers.csv", testers)) {
        error = "Cannot write " + dir + "/testers.csv";
        return false;
    }
    ++summary.files;
    return true;
}

// The same number of bytes written by a plain loop, as the baseline.
double PlainWriteSeconds(const std::string &dir, int64_t bytes)
{
    const std::string path = dir + "/plain-write.tmp";
    const auto t0 = std::chrono::steady_clock::now();
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (f) {
        std::string block;
        // The block is a fixed line repeated to 1 MiB. The last write is cut to what is left, so
        // exactly bytes bytes are written. Failures are not reported, and the file is removed
        // afterwards.
        while (block.size() < (1u << 20))
            block += "Some Name,1,12345678,23456789,12.345678,2345\r\n";
        for (int64_t left = bytes; left > 0; left -= int64_t(block.size()))
            std::fwrite(block.data(), 1, size_t(std::min<int64_t>(left, int64_t(block.size()))), f);
        std::fclose(f);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::remove(path.c_str());
    return seconds;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

bool Generate(const Options &options, Summary &summary, std::string &error)
{
    // The run time covers everything except the plain-write baseline, which is measured after it.
    const auto started = std::chrono::steady_clock::now();
    const QString outDir = QString::fromStdString(options.outDir);
    // mkpath creates both the output folder and B, and it also succeeds if they already exist.
    if (!QDir().mkpath(outDir + "/B")) {
        error = "Cannot create the folder " + options.outDir + "/B";
        return false;
    }
    // Using the absolute path makes every path in the summary absolute.
    const std::string dir = QDir(outDir).absolutePath().toStdString();

    Rng rng(options.seed);
    DataSet data(rng, options);
    AddTesterIdentities(data);
    AddRelativeMatches(data, options.minCm);
    AddDistantMatches(data, rng, options);
    // Each list is sorted by total cM, largest first, as the vendor files show them. The stable
    // sort keeps the order of addition among equal totals.
    for (auto &list : data.files)
        std::stable_sort(list.begin(), list.end(),
                         [](const FileMatch &a, const FileMatch &b) { return a.Total() > b.Total(); });
    // This runs after sorting, because it searches Person A's final list.
    data.oneToOne = PickOneToOneTester(data);

    summary = Summary{};
    const auto writeStarted = std::chrono::steady_clock::now();
    if (!WriteMatchFiles(data, dir, FileDate(options.seed), summary, error))
        return false;
    summary.fileA = dir + "/" + data.fileNames[0];
    // writeSeconds covers only the segment-match files, which --timing compares with the plain
    // write.
    summary.writeSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - writeStarted).count();

    std::vector<PeopleRow> rows;
    // WriteTruth fills rows, and the People workbook is built from them afterwards.
    if (!WriteOneToOneFiles(data, dir, summary, error) || !WriteTruth(data, dir, rows, summary, error) ||
        !WriteTesters(data, dir, summary, error))
        return false;

    summary.people = int(rows.size());
    // The workbook name is "QVR_" plus the stem OutputStem takes from File A's name, plus
    // "_people.xlsx".
    summary.peopleFile = dir + "/QVR_" + OutputStem(data.vendor, data.fileNames[0]) + "_people.xlsx";
    const Identity &idA = data.people[data.testerId[0]];
    const bool maleA = data.ped.people[size_t(data.ped.personA)].male;
    if (!WritePeopleWorkbook(summary.peopleFile, RecognisedTesterName(data.vendor, idA, data.oneToOne >= 0), maleA,
                             rows, error))
        return false;
    ++summary.files;

    summary.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (options.timing)
        summary.plainWriteSeconds = PlainWriteSeconds(dir, summary.bytes);
    return true;
}

}  // namespace qvrsim
