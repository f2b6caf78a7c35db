#pragma once
// A dictionary from names to records, used where QHash<QString, Record> was: the same calls, copies
// that share until one is written, and references valid until the next insertion.
//
// A File A can hold half a million people that are mostly new names. QHash keeps every node in
// spans and compares keys through them: two or three cache misses per new name. Here the records
// lie in one array in the order they were added, and an index of 8-byte slots (part of the hash,
// position + 1) finds them: a new name costs one miss in the index and an append. Iterating visits
// the records in the order they were added.

#include "platform/large_pages.h"

#include <QHashFunctions>
#include <QList>
#include <QString>

#include <cstdint>
#include <iterator>
#include <new>
#include <utility>

template <typename Record>
struct NameMapEntry {
    QString key;
    Record value;
};
// Where Record is declared relocatable (Q_DECLARE_TYPEINFO), declare NameMapEntry<Record> so beside
// it: the array then grows by moving bytes instead of moving each key and record.

template <typename Record>
class NameMap {
    using Entry = NameMapEntry<Record>;

    template <bool Const>
    class Iter {
        using EntryPtr = std::conditional_t<Const, const Entry *, Entry *>;

    public:
        using iterator_category = std::forward_iterator_tag;
        using difference_type = std::ptrdiff_t;
        using value_type = Record;
        using pointer = std::conditional_t<Const, const Record *, Record *>;
        using reference = std::conditional_t<Const, const Record &, Record &>;

        Iter() = default;
        // An iterator that reached its last record equals end(), whatever buffer end() was taken from.
        Iter(EntryPtr at, EntryPtr last) : at_(at == last ? nullptr : at), last_(last) {}
        template <bool C = Const, typename = std::enable_if_t<C>>
        Iter(const Iter<false> &other) : at_(other.at_), last_(other.last_)
        {
        }

        const QString &key() const { return at_->key; }
        reference value() const { return at_->value; }
        reference operator*() const { return at_->value; }
        pointer operator->() const { return &at_->value; }
        Iter &operator++()
        {
            if (++at_ == last_)
                at_ = nullptr;
            return *this;
        }
        Iter operator++(int)
        {
            Iter before = *this;
            ++*this;
            return before;
        }
        friend bool operator==(const Iter &a, const Iter &b) { return a.at_ == b.at_; }
        friend bool operator!=(const Iter &a, const Iter &b) { return a.at_ != b.at_; }

    private:
        friend class NameMap;
        friend class Iter<true>;
        EntryPtr at_ = nullptr;
        EntryPtr last_ = nullptr;
    };

public:
    using key_type = QString;
    using mapped_type = Record;
    using iterator = Iter<false>;
    using const_iterator = Iter<true>;

    qsizetype size() const { return entries_.size(); }
    bool isEmpty() const { return entries_.isEmpty(); }
    bool isSharedWith(const NameMap &other) const
    {
        return entries_.isSharedWith(other.entries_) && slots_.isSharedWith(other.slots_);
    }

    // Gives back the memory, as QHash::clear does.
    void clear()
    {
        entries_ = {};
        slots_ = {};
    }

    void reserve(qsizetype records)
    {
        if (records <= entries_.size())
            return;
        // QList::reserve does not check its allocation: where memory ran out it would copy the
        // records into nothing. An empty list reserves safely; whether it got the room is seen.
        QList<Entry> grown;
        grown.reserve(records);
        if (grown.capacity() < records)
            throw std::bad_alloc();
        grown.append(std::move(entries_));
        entries_ = std::move(grown);
        AskForLargePages(entries_.constData(), size_t(entries_.capacity()) * sizeof(Entry));
        if (SlotsFor(records) > slots_.size())
            Rehash(SlotsFor(records));
    }

    bool contains(const QString &key) const { return IndexOf(key, hashOf(key)) >= 0; }

    Record value(const QString &key) const
    {
        const qsizetype i = IndexOf(key, hashOf(key));
        return i >= 0 ? entries_.at(i).value : Record();
    }

    // Inserts a default record when the key is new.
    Record &operator[](const QString &key) { return valueFor(key, hashOf(key)); }

    // A lookup prepared ahead, so that its slot is read while other work is done: the key's hash,
    // a request for its slot, then operator[] given that hash.
    static size_t hashOf(const QString &key) { return qHash(key, QHashSeed::globalSeed()); }
    void prefetch(size_t hash) const
    {
        if (!slots_.isEmpty())
            __builtin_prefetch(slots_.constData() + (uint32_t(hash) & size_t(slots_.size() - 1)));
    }
    Record &valueFor(const QString &key, size_t hash)
    {
        qsizetype i = IndexOf(key, hash);
        if (i < 0)
            i = Append(key, hash);
        return entries_[i].value;
    }

    // Replaces the record of a key that is there already.
    iterator insert(const QString &key, const Record &record)
    {
        const size_t hash = hashOf(key);
        qsizetype i = IndexOf(key, hash);
        if (i < 0)
            i = Append(key, hash);
        entries_[i].value = record;
        return At(i);
    }

    iterator find(const QString &key)
    {
        const qsizetype i = IndexOf(key, hashOf(key));
        return i >= 0 ? At(i) : end();
    }
    const_iterator find(const QString &key) const { return constFind(key); }
    const_iterator constFind(const QString &key) const
    {
        const qsizetype i = IndexOf(key, hashOf(key));
        return i >= 0 ? const_iterator(entries_.constData() + i, entries_.constData() + entries_.size()) : cend();
    }

    iterator begin() { return isEmpty() ? end() : iterator(entries_.data(), entries_.data() + entries_.size()); }
    iterator end() { return iterator(); }
    const_iterator begin() const { return cbegin(); }
    const_iterator end() const { return cend(); }
    const_iterator cbegin() const
    {
        return const_iterator(entries_.constData(), entries_.constData() + entries_.size());
    }
    const_iterator cend() const { return const_iterator(); }
    const_iterator constEnd() const { return cend(); }

private:
    // Half full at most: an absent name stops at an empty slot after one or two probes.
    static qsizetype SlotsFor(qsizetype records)
    {
        qsizetype count = 16;
        while (count < 2 * records)
            count *= 2;
        return count;
    }

    // A slot holds the low 32 bits of the hash above the record's position + 1; 0 is empty.
    static uint64_t Slot(size_t hash, qsizetype i) { return (uint64_t(uint32_t(hash)) << 32) | uint64_t(i + 1); }

    qsizetype IndexOf(const QString &key, size_t hash) const
    {
        if (slots_.isEmpty())
            return -1;
        const uint32_t part = uint32_t(hash);
        const size_t mask = size_t(slots_.size()) - 1;
        const uint64_t *table = slots_.constData();
        for (size_t s = part & mask;; s = (s + 1) & mask) {
            const uint64_t slot = table[s];
            if (slot == 0)
                return -1;
            if (uint32_t(slot >> 32) == part) {
                const qsizetype i = qsizetype(uint32_t(slot)) - 1;
                if (entries_.at(i).key == key)
                    return i;
            }
        }
    }

    // A default record for the key, made in place.
    qsizetype Append(const QString &key, size_t hash)
    {
        const qsizetype i = entries_.size();
        if (SlotsFor(i + 1) > slots_.size())
            Rehash(SlotsFor(qMax(i + 1, 2 * i)));
        entries_.emplaceBack().key = key;
        Place(slots_.data(), size_t(slots_.size()) - 1, Slot(hash, i));
        return i;
    }

    static void Place(uint64_t *table, size_t mask, uint64_t slot)
    {
        size_t s = uint32_t(slot >> 32) & mask;
        while (table[s] != 0)
            s = (s + 1) & mask;
        table[s] = slot;
    }

    // The stored part of each hash places it again: no key is read.
    void Rehash(qsizetype count)
    {
        QList<uint64_t> grown;
        grown.reserve(count);
        AskForLargePages(grown.constData(), size_t(count) * sizeof(uint64_t));
        grown.resize(count, 0);
        const size_t mask = size_t(count) - 1;
        for (uint64_t slot : std::as_const(slots_))
            if (slot != 0)
                Place(grown.data(), mask, slot);
        slots_ = std::move(grown);
    }

    iterator At(qsizetype i) { return iterator(entries_.data() + i, entries_.data() + entries_.size()); }

    QList<Entry> entries_;
    QList<uint64_t> slots_;
};
