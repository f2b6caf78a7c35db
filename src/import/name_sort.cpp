#include "import/name_sort.h"

#include <QStringView>
#include <algorithm>
#include <vector>

namespace {

// Four units of a name from `depth` on, the first in the top bits, zero behind the name's end.
constexpr qsizetype ChunkUnits = 4;
// Past this depth a group of names sharing their beginning is sorted by whole comparisons, so that
// no name, however long, makes the sort recurse deeply.
constexpr qsizetype MaxChunkDepth = 256;
// Smaller groups are sorted by whole comparisons at once.
constexpr qsizetype SmallGroup = 16;

struct Keyed {
    quint64 chunk;
    NameRun name;
};

quint64 ChunkAt(const NameRun &name, qsizetype depth)
{
    quint64 chunk = 0;
    for (qsizetype i = depth; i < depth + ChunkUnits; ++i)
        chunk = (chunk << 16) | (i < name.size ? quint64(name.chars[i].unicode()) : 0u);
    return chunk;
}

bool LessFrom(const NameRun &a, const NameRun &b, qsizetype depth)
{
    return QStringView(a.chars + depth, a.size - depth).compare(QStringView(b.chars + depth, b.size - depth)) < 0;
}

void SortByComparison(Keyed *a, qsizetype n, qsizetype depth)
{
    std::sort(a, a + n, [depth](const Keyed &x, const Keyed &y) { return LessFrom(x.name, y.name, depth); });
}

// `a` shares its first `depth` units. Sorting by the next four units at a time reads each name
// once per level, where comparisons would read long shared beginnings again and again.
void SortFrom(Keyed *a, qsizetype n, qsizetype depth)
{
    if (n < SmallGroup || depth > MaxChunkDepth) {
        SortByComparison(a, n, depth);
        return;
    }
    constexpr qsizetype Ahead = 8;  // the names lie scattered: ask for them before they are read
    for (qsizetype i = 0; i < n; ++i) {
        if (i + Ahead < n)
            __builtin_prefetch(a[i + Ahead].name.chars + depth);
        a[i].chunk = ChunkAt(a[i].name, depth);
    }
    std::sort(a, a + n, [](const Keyed &x, const Keyed &y) { return x.chunk < y.chunk; });
    for (qsizetype first = 0; first < n;) {
        qsizetype last = first + 1;
        while (last < n && a[last].chunk == a[first].chunk)
            ++last;
        if (last - first > 1) {
            // Names that end within the chunk are prefixes of the others there (their zero padding
            // matched zero units): they go first, ordered among themselves by whole comparison.
            Keyed *rest = std::partition(a + first, a + last,
                                         [depth](const Keyed &k) { return k.name.size <= depth + ChunkUnits; });
            SortByComparison(a + first, rest - (a + first), depth);
            SortFrom(rest, (a + last) - rest, depth + ChunkUnits);
        }
        first = last;
    }
}

}  // namespace

void SortNameRuns(NameRun *names, qsizetype count)
{
    std::vector<Keyed> keyed(static_cast<size_t>(count));
    for (qsizetype i = 0; i < count; ++i)
        keyed[size_t(i)].name = names[i];
    SortFrom(keyed.data(), count, 0);
    for (qsizetype i = 0; i < count; ++i)
        names[i] = keyed[size_t(i)].name;
}
