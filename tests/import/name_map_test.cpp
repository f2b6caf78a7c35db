#include "core/name_map.h"
#include "support/qt_printers.h"

#include <QHash>
#include <QStringList>

#include <gtest/gtest.h>

#include <random>

namespace {

struct Rec {
    QString text;
    int n = 0;
};

QStringList KeysInOrder(const NameMap<Rec> &map)
{
    QStringList keys;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        keys << it.key();
    return keys;
}

}  // namespace

TEST(NameMap, KeepsTheOrderOfInsertionAndReplacesOnInsert)
{
    NameMap<Rec> map;
    EXPECT_TRUE(map.isEmpty());
    EXPECT_EQ(map.begin(), map.end());
    map["Zoe"].n = 1;
    map.insert("Ann", Rec{"a", 2});
    map["zoe"].n = 3;  // letter case makes another name
    map.insert("Zoe", Rec{"z", 4});
    EXPECT_EQ(KeysInOrder(map), QStringList({"Zoe", "Ann", "zoe"}));
    EXPECT_EQ(map.value("Zoe").n, 4);
    EXPECT_EQ(map.value("Zoe").text, "z");
    EXPECT_EQ(map.value("Bob").n, 0);  // absent: a default record, none added
    EXPECT_FALSE(map.contains("Bob"));
    EXPECT_EQ(map.find("Bob"), map.end());
    EXPECT_EQ(map.constFind("Bob"), map.cend());
    EXPECT_EQ(map.size(), 3);

    int sum = 0;
    for (Rec &r : map)
        sum += r.n;
    EXPECT_EQ(sum, 9);
    map.clear();
    EXPECT_TRUE(map.isEmpty());
    EXPECT_FALSE(map.contains("Ann"));
}

// Copies share their records until one of them is written, as QHash's do; the run relies on it to
// tell whether a read changed People.
TEST(NameMap, CopiesShareUntilWritten)
{
    NameMap<Rec> map;
    map["Ann"].n = 1;
    map["Bob"].n = 2;

    struct Case {
        const char *name;
        void (*write)(NameMap<Rec> &);
    };
    const Case cases[] = {
        {"operator[] of a new name", [](NameMap<Rec> &m) { m["Cid"].n = 9; }},
        {"operator[] of a name there", [](NameMap<Rec> &m) { m["Ann"].n = 9; }},
        {"insert", [](NameMap<Rec> &m) { m.insert("Ann", Rec{"x", 9}); }},
        {"find", [](NameMap<Rec> &m) { m.find("Ann")->n = 9; }},
        {"iteration", [](NameMap<Rec> &m) {
             for (Rec &r : m)
                 r.n = 9;
         }},
        {"reserve", [](NameMap<Rec> &m) { m.reserve(1000); }},
        {"clear", [](NameMap<Rec> &m) { m.clear(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        NameMap<Rec> copy = map;
        EXPECT_TRUE(copy.isSharedWith(map));
        EXPECT_TRUE(copy.contains("Ann"));  // reading keeps the sharing
        EXPECT_TRUE(copy.isSharedWith(map));
        c.write(copy);
        EXPECT_FALSE(copy.isSharedWith(map));
        EXPECT_EQ(map.value("Ann").n, 1);
        EXPECT_EQ(map.value("Bob").n, 2);
        EXPECT_EQ(map.size(), 2);
    }
}

// Many names, found again after the index has grown several times, against QHash.
TEST(NameMap, FindsEveryNameAfterGrowing)
{
    std::mt19937 random(7);
    NameMap<Rec> map;
    QHash<QString, int> expected;
    QStringList order;
    for (int i = 0; i < 50000; ++i) {
        const QString key = QString::number(random() % 30000) + QStringLiteral(" Smith");
        if (!expected.contains(key))
            order << key;
        map[key].n += 1;
        expected[key] += 1;
        if (i == 20000)
            map.reserve(40000);  // a reserve in the middle keeps what is there
    }
    EXPECT_EQ(map.size(), expected.size());
    EXPECT_EQ(KeysInOrder(map), order);
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        ASSERT_TRUE(map.contains(it.key())) << qPrintable(it.key());
        EXPECT_EQ(map.value(it.key()).n, it.value()) << qPrintable(it.key());
    }
    EXPECT_FALSE(map.contains("30001 Smith"));
    EXPECT_FALSE(map.contains(QString()));
    map[QString()].n = 5;  // the empty name is a name like the others
    EXPECT_EQ(map.value(QString()).n, 5);
    EXPECT_EQ(map.value(QString("")).n, 5);
}
