#include "import/name_sort.h"

#include <QString>
#include <QStringList>
#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace {

// The texts of `names` after SortNameRuns, checking that every id comes back exactly once and
// still points at its own text.
QStringList Sorted(const QStringList &names)
{
    std::vector<NameRun> runs;
    for (qsizetype i = 0; i < names.size(); ++i)
        runs.push_back({names[i].constData(), names[i].size(), quint32(i)});
    SortNameRuns(runs.data(), qsizetype(runs.size()));
    QStringList out;
    std::vector<bool> seen(runs.size());
    for (const NameRun &r : runs) {
        EXPECT_LT(r.id, runs.size());
        EXPECT_FALSE(seen[r.id]) << "id " << r.id << " twice";
        seen[r.id] = true;
        EXPECT_EQ(r.chars, names[r.id].constData());
        out.append(QString(r.chars, r.size));
    }
    return out;
}

QStringList Expected(QStringList names)
{
    std::stable_sort(names.begin(), names.end(),
                     [](const QString &a, const QString &b) { return QString::compare(a, b, Qt::CaseSensitive) < 0; });
    return names;
}

QString Repeated(QChar c, int count) { return QString(count, c); }

QString Units(const char16_t *units, qsizetype size) { return QStringView(units, size).toString(); }

}  // namespace

TEST(NameSort, OrdersAsOrdinalComparison)
{
    const QString longStem = Repeated(u'x', 600);  // past the depth where whole comparisons take over
    const QStringList cases[] = {
        {},
        {QStringLiteral("only")},
        // letter case: capitals sort before small letters, nothing folds
        {"bob", "Bob", "BOB", "alice", "Alice", "bOB", "b", "B"},
        // prefixes and names ending within a chunk of four units
        {"Mary Ann", "Mary", "Mar", "Mary Ann R. de Jong", "Mary Anne", "Mary Ann R.", "", "M"},
        // non-ASCII, including a surrogate pair, which sorts by its units
        {QStringLiteral("Émile"), QStringLiteral("Emile"), QStringLiteral("Ørsted"), QStringLiteral("Löfquist"),
         QStringLiteral("Lofquist"), QStringLiteral("李雷"), QStringLiteral("😀 Smile"), QStringLiteral("\uFFFD x"),
         QStringLiteral("Z")},
        // a unit 0 inside a name must not pass for the end of a shorter name
        {Units(u"ab", 2), Units(u"ab\0", 3), Units(u"ab\0\0", 4), Units(u"ab\0\0c", 5), Units(u"ab\0c", 4)},
        // long shared beginnings
        {longStem + "b", longStem + "a", longStem, longStem + "a", longStem.left(599) + "y", longStem + "ab"},
    };
    for (const QStringList &names : cases)
        EXPECT_EQ(Sorted(names), Expected(names)) << names.join(u'|').left(200).toStdString();
}

TEST(NameSort, RunsOfEqualNamesAndPresortedInput)
{
    QStringList names;
    for (int i = 0; i < 300; ++i)
        names.append(QStringLiteral("Name %1").arg(i % 7));  // long runs of ties, interleaved
    EXPECT_EQ(Sorted(names), Expected(names));

    QStringList same(200, QStringLiteral("Same Person"));
    EXPECT_EQ(Sorted(same), same);

    QStringList ascending;
    for (int i = 0; i < 500; ++i)
        ascending.append(QStringLiteral("Person %1").arg(i, 4, 10, QLatin1Char('0')));
    EXPECT_EQ(Sorted(ascending), ascending);
    QStringList descending(ascending.crbegin(), ascending.crend());
    EXPECT_EQ(Sorted(descending), ascending);
}

TEST(NameSort, MatchesStableSortOnRandomNames)
{
    std::mt19937 rng(20240101);
    // Few distinct units, so that names share beginnings and repeat; some outside ASCII.
    const QString alphabet = QStringLiteral("aAbB é\u00E9\u4E00");
    for (int round = 0; round < 20; ++round) {
        QStringList names;
        const int count = 1 + int(rng() % 3000);
        for (int i = 0; i < count; ++i) {
            QString name = round % 2 ? QStringLiteral("Mary Ann ") : QString();
            const int length = int(rng() % 14);
            for (int k = 0; k < length; ++k)
                name.append(alphabet[qsizetype(rng() % alphabet.size())]);
            names.append(name);
            if (rng() % 4 == 0)
                names.append(name);  // an equal name
        }
        ASSERT_EQ(Sorted(names), Expected(names)) << "round " << round;
    }
}
