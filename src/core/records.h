#pragma once
// The four value records that carry a run's data, and the value sets of their text fields.

#include <QChar>
#include <QHash>
#include <QList>
#include <QSharedData>
#include <QString>
#include <QVarLengthArray>
#include "core/name_map.h"
#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

// A value that is empty in most records: one pointer while empty, and records that hold the same
// value can share one copy. Replaced as a whole.
template <typename Value>
class Sparse {
public:
    Sparse() = default;
    Sparse(Value value) { *this = std::move(value); }
    Sparse &operator=(Value value)
    {
        if (value.isEmpty())
            d_.reset();
        else
            d_ = new Data{{}, std::move(value)};
        return *this;
    }

    const Value &operator*() const { return d_ ? d_->value : Empty(); }
    const Value *operator->() const { return &**this; }
    bool isEmpty() const { return !d_; }
    void clear() { d_.reset(); }
    // Records built from one source share its copy.
    bool sharesWith(const Sparse &other) const { return d_ == other.d_; }

    friend bool operator==(const Sparse &a, const Sparse &b) { return a.d_ == b.d_ || *a == *b; }

private:
    struct Data : QSharedData {
        Value value;
    };
    static const Value &Empty()
    {
        static const Value empty;
        return empty;
    }
    QExplicitlySharedDataPointer<const Data> d_;
};

// A text field that is empty in most records. Reads as a QString; assigned from one.
class SparseText : public Sparse<QString> {
public:
    using Sparse::Sparse;
    SparseText &operator=(QString text)
    {
        Sparse::operator=(std::move(text));
        return *this;
    }

    operator const QString &() const { return **this; }
    const QString &toString() const { return **this; }
    qsizetype size() const { return toString().size(); }

    // Against any text a QString compares with (QString, QLatin1String, u"..."), either side.
    template <typename Text>
    requires(!std::is_base_of_v<Sparse<QString>, Text>) friend bool operator==(const SparseText &a, const Text &b)
    {
        return a.toString() == b;
    }
};
Q_DECLARE_TYPEINFO(SparseText, Q_RELOCATABLE_TYPE);

// What some vendors tell about a matched person besides the segments: 23andMe all but the
// e-mail, GEDmatch the e-mail only.
struct ExtraTexts {
    QString ExtraEMail;
    QString ExtraPredictedRelationship;
    QString ExtraMtHaplogroup;
    QString ExtraYHaplogroup;
    QString ExtraSurnames;
    QString ExtraLocations;

    bool isEmpty() const
    {
        return ExtraEMail.isEmpty() && ExtraPredictedRelationship.isEmpty() && ExtraMtHaplogroup.isEmpty() &&
               ExtraYHaplogroup.isEmpty() && ExtraSurnames.isEmpty() && ExtraLocations.isEmpty();
    }
    friend bool operator==(const ExtraTexts &, const ExtraTexts &) = default;
};

// A record's ExtraTexts: one pointer while all six are empty, and records that carry the same texts
// (the rows of one person, the person copied from its row) share one copy. Read through ->.
using SharedExtras = Sparse<ExtraTexts>;
Q_DECLARE_TYPEINFO(SharedExtras, Q_RELOCATABLE_TYPE);

struct TMatch {
    QString Name;
    QString MatchName;
    QString Chromosome;
    int32_t StartLocation = 0;
    int32_t EndLocation = 0;
    double Centimorgans = 0.0;
    int32_t MatchingSNPS = 0;
    QChar ExtraSex;  // here rather than in column order: it fills the gap after MatchingSNPS
    SparseText MRCA;
    SharedExtras Extras;
};
Q_DECLARE_TYPEINFO(TMatch, Q_RELOCATABLE_TYPE);
// The reader's sort moves every row of a File A, up to a million of them.
static_assert(sizeof(TMatch) <= 112, "a larger row costs the reader's sort and memory");

struct TMatchAB {
    QString Name;
    QString Chromosome;
    int32_t StartLocation = 0;
    int32_t EndLocation = 0;
    double Centimorgans = 0.0;
    int32_t FatherStart = 0;
    int32_t FatherEnd = 0;
    int32_t MotherStart = 0;
    int32_t MotherEnd = 0;
    int32_t ChildStartLocation = 0;
    int32_t ChildEndLocation = 0;
};

// One text per chromosome, index 1..23 (23 = X); index 0 is unused so that chromosome numbers
// index directly. Most people never get a text, and most of the others one or two: only written
// entries are stored, allocated at the first write access, and copies share them until one is
// written. Reading an unwritten entry gives an empty text. A reference from a write access is valid
// until the next write access to another entry.
class ChrTexts {
public:
    static constexpr std::size_t Count = 24;

    QString &operator[](std::size_t i)
    {
        if (!d_)
            d_ = new Data;
        for (Entry &e : d_->entries)
            if (e.chromosome == i)
                return e.text;
        d_->entries.append(Entry{i, QString()});
        return d_->entries.back().text;
    }
    const QString &operator[](std::size_t i) const
    {
        static const QString empty;
        if (d_)
            for (const Entry &e : d_->entries)
                if (e.chromosome == i)
                    return e.text;
        return empty;
    }
    // Every entry empty again.
    void clear() { d_.reset(); }
    bool isEmpty() const { return !d_; }

private:
    struct Entry {
        std::size_t chromosome;
        QString text;
    };
    struct Data : QSharedData {
        QVarLengthArray<Entry, 2> entries;
    };
    QSharedDataPointer<Data> d_;
};
Q_DECLARE_TYPEINFO(ChrTexts, Q_RELOCATABLE_TYPE);

// BNSeg of Person B's own row among the people C: the People sheet shows "C is B" there.
constexpr int32_t BNSegIsPersonB = -999;

// Ordered so that no padding is left: a large File A holds hundreds of thousands of these in
// People. MRCA and Prefix are empty for most people and take a pointer while empty.
struct TPerson {
    QString Name;
    SparseText MRCA;
    QString Cluster;
    SparseText Prefix;
    ChrTexts ACChrAncPath;
    double ACTot = 0.0;
    double ACMax = 0.0;
    double AXtot = 0.0;
    double BCTot = 0.0;
    double BCMax = 0.0;
    double BXtot = 0.0;
    int32_t ANSeg = 0;
    int32_t BNSeg = 0;
    int32_t TriSeg = 0;
    int32_t InfSeg = 0;
    QChar SexProvided;
    bool InFileB = false;
    SharedExtras Extras;  // those of the person's last File A row
};
Q_DECLARE_TYPEINFO(TPerson, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(NameMapEntry<TPerson>, Q_RELOCATABLE_TYPE);
// People of a large File A hold hundreds of thousands of these, and every comparison copies them.
static_assert(sizeof(TPerson) <= 152, "a larger person costs every copy of People");

// B_MRCA, MatchNamePrefix and MRCA are empty in most rows: one pointer while empty.
struct TAnalysis {
    QString PersonB_Name;
    SparseText B_MRCA;
    QString MatchName;
    SparseText MatchNamePrefix;
    SparseText MRCA;
    QString Chromosome;
    int32_t ACStart = 0;
    int32_t ACEnd = 0;
    double AcM = 0.0;
    int32_t ValidACStart = 0;
    int32_t ValidACEnd = 0;
    int32_t BCStart = 0;
    int32_t BCEnd = 0;
    double BcM = 0.0;
    int32_t ABStart = 0;
    int32_t ABEnd = 0;
    double ABcM = 0.0;
    int32_t TriStart = 0;
    int32_t TriEnd = 0;
    QString TGroup;
    QString Status;
    QString AncestPath;
};
Q_DECLARE_TYPEINFO(TAnalysis, Q_RELOCATABLE_TYPE);

using MatchList = QList<TMatch>;
using MatchABList = QList<TMatchAB>;
using AnalysisList = QList<TAnalysis>;
using PersonList = QList<TPerson>;
using PeopleMap = NameMap<TPerson>;
using TextMap = QHash<QString, QString>;

// Chromosomes: "1".."22" and "X"; X is number 23.
constexpr int ChromosomeCount = 23;
constexpr int BinsPerChromosome = 250;  // bins 0..249 in every per-bin table

// Last bin of each chromosome, indexed 1..23 (index 0 unused).
inline constexpr std::array<int, 24> ChromosomeMbp = {
    0, 249, 243, 199, 191, 180, 170, 159, 146, 141, 135, 134, 132,
    114, 106, 101, 88, 80, 78, 63, 62, 48, 51, 154};

constexpr int ComputeTotalMbSlots()
{
    int total = 0;
    for (int c = 1; c <= ChromosomeCount; ++c)
        total += ChromosomeMbp[c] + 1;
    return total;
}
inline constexpr int TotalMbSlotsValue = ComputeTotalMbSlots();
static_assert(TotalMbSlotsValue == 3047);

// The bin of a position: position div 1,000,000.
constexpr int MbBin(int32_t position) { return position / 1000000; }


namespace Status {
inline const QString FullTriangulation = QStringLiteral("Full Triangulation");
inline const QString MRCAsDiffer = QStringLiteral("MRCAs Differ");
inline const QString BIsFather = QStringLiteral("B is Father");
inline const QString BIsMother = QStringLiteral("B is Mother");
inline const QString CIsFather = QStringLiteral("C is Father");
inline const QString CIsMother = QStringLiteral("C is Mother");
inline const QString MissingAB = QStringLiteral("Missing AB");
inline const QString MissingBC = QStringLiteral("Missing BC");
inline const QString SingleAC = QStringLiteral("Single AC");
inline const QString SmallAC = QStringLiteral("Small AC");
inline const QString Inferred = QStringLiteral("Inferred");
inline const QString SmallInferred = QStringLiteral("Small Inferred");
inline const QString MRCABadOnX = QStringLiteral("MRCA Bad on X");
}  // namespace Status
