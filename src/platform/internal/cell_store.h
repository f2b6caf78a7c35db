#pragma once
// The compact stores behind WorkbookWriter: items in fixed blocks, a sheet's cells row after row
// in one such store, and each distinct text once. A sheet of a million rows holds little more
// than its 8-byte cells. Not for use outside src/platform.

#ifndef QVR_PLATFORM_INTERNAL
#error "for src/platform and its tests only"
#endif

#include <QHashFunctions>
#include <QString>
#include <QStringView>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace xlsx {

// A growing list of plain items kept in blocks of 2^Shift items. A block never moves, so growing
// never copies what is held nor needs twice its room for a moment, and an item's address stays.
template <typename T, int Shift = 15>
class BlockStore {
public:
    static constexpr size_t BlockSize = size_t(1) << Shift;

    size_t size() const { return size_; }
    T &operator[](size_t i) { return blocks_[i >> Shift][i & (BlockSize - 1)]; }
    const T &operator[](size_t i) const { return blocks_[i >> Shift][i & (BlockSize - 1)]; }
    void push_back(const T &item)
    {
        if ((size_ >> Shift) == blocks_.size())
            blocks_.emplace_back(new T[BlockSize]);
        (*this)[size_++] = item;
    }
    // Keeps the first n items and frees the blocks beyond them.
    void truncate(size_t n)
    {
        size_ = std::min(n, size_);
        blocks_.resize((size_ + BlockSize - 1) >> Shift);
    }
    // Frees the blocks that lie wholly before item i; those items must not be used again.
    // Returns where the first block still held begins.
    size_t releaseBefore(size_t i)
    {
        const size_t n = std::min(i >> Shift, blocks_.size());
        for (; released_ < n; ++released_)
            blocks_[released_].reset();
        return n << Shift;
    }
    // Room for n more items that begin in one block: to that block's start when they would
    // straddle two. Returns where they begin.
    size_t reserveContiguous(size_t n)
    {
        const size_t left = BlockSize - (size_ & (BlockSize - 1));
        if (n > left && left != BlockSize)
            size_ += left;
        const size_t at = size_;
        size_ += n;
        while ((size_ + BlockSize - 1) >> Shift > blocks_.size())
            blocks_.emplace_back(new T[BlockSize]);
        return at;
    }
    const T *data(size_t i) const { return &(*this)[i]; }
    T *data(size_t i) { return &(*this)[i]; }

private:
    std::vector<std::unique_ptr<T[]>> blocks_;
    size_t size_ = 0;
    size_t released_ = 0;  // blocks before this were freed: each call starts where the last stopped
};

// The cells of one sheet: each row's cells lie side by side, ordered by column, somewhere in one
// block store. A row that must grow while it is not the last one is moved to the end; once the
// space so left behind outgrows the cells in use, the rows are packed again in place.
template <typename Cell>
class SheetCells {
public:
    size_t rowCount() const { return rows_.size(); }
    size_t cellCount() const { return cells_.size() - floor_ - holes_; }
    // Row r (from 0) holds cells [begin, begin + size) of the store.
    size_t rowBegin(size_t r) const { return size_t(rows_[r].begin); }
    size_t rowSize(size_t r) const { return size_t(rows_[r].size); }
    const Cell &at(size_t i) const { return cells_[i]; }
    Cell &at(size_t i) { return cells_[i]; }

    // True when each row's cells lie after those of the rows above it, as when rows are written top
    // to bottom: then the cells of rows already seen can be let go while later rows are read.
    bool rowsInStoreOrder(size_t from) const
    {
        uint64_t end = 0;
        for (size_t r = from; r < rows_.size(); ++r) {
            const Span &s = rows_[r];
            if (s.size == 0)
                continue;
            if (s.begin < end)
                return false;
            end = s.begin + s.size;
        }
        return true;
    }
    // Lets go of the blocks that hold only cells of rows up to r, which were stored in order from
    // the first row not yet forgotten; those rows must not be used again.
    void releaseRowsUpTo(size_t r)
    {
        if (rows_[r].size > 0)
            floor_ = std::max(floor_, cells_.releaseBefore(size_t(rows_[r].begin + rows_[r].size)));
    }
    // Rows from to n - 1 hold no cells any more (those before from hold none already); their
    // space counts as left behind.
    void forgetRows(size_t from, size_t n)
    {
        uint64_t live = 0;
        for (size_t r = from; r < rows_.size(); ++r) {
            if (r < n)
                rows_[r] = Span();
            else
                live += rows_[r].size;
        }
        holes_ = cells_.size() - floor_ - live;
    }

    // The cell of row r at column `col` (from 0), or null when it has none. `pos` is where it
    // would go among the row's cells.
    Cell *find(size_t r, int col, size_t &pos)
    {
        if (r >= rows_.size()) {
            pos = 0;
            return nullptr;
        }
        const Span &s = rows_[r];
        const size_t begin = size_t(s.begin), size = size_t(s.size);
        // Cells usually come left to right: past the row's last cell needs no search.
        if (size == 0 || cells_[begin + size - 1].col() < col) {
            pos = size;
            return nullptr;
        }
        size_t lo = 0, hi = size;
        while (lo < hi) {
            const size_t mid = (lo + hi) / 2;
            if (cells_[begin + mid].col() < col)
                lo = mid + 1;
            else
                hi = mid;
        }
        pos = lo;
        return lo < size && cells_[begin + lo].col() == col ? &cells_[begin + lo] : nullptr;
    }

    // Puts cell into row r at position pos (as find gave it) and returns it.
    Cell *insert(size_t r, size_t pos, const Cell &cell)
    {
        if (r >= rows_.size())
            rows_.resize(r + 1);
        Span &s = rows_[r];
        if (s.size == 0) {
            s.begin = cells_.size();
        } else if (s.begin + s.size != cells_.size()) {
            const size_t from = size_t(s.begin);
            s.begin = cells_.size();
            for (size_t i = 0; i < size_t(s.size); ++i)
                cells_.push_back(cells_[from + i]);
            holes_ += s.size;
        }
        cells_.push_back(cell);
        const size_t begin = size_t(s.begin);
        for (size_t i = size_t(s.size); i > pos; --i)
            cells_[begin + i] = cells_[begin + i - 1];
        cells_[begin + pos] = cell;
        ++s.size;
        if (holes_ > MinHolesToPack && holes_ > cellCount())
            pack();
        return &cells_[size_t(rows_[r].begin) + pos];
    }

private:
    static constexpr uint64_t MinHolesToPack = uint64_t(1) << 16;

    // Moves every row down over the space left behind, in the order the rows lie in the store,
    // so that no row is overwritten before it has moved.
    void pack()
    {
        std::vector<uint32_t> order;
        for (size_t r = 0; r < rows_.size(); ++r)
            if (rows_[r].size > 0)
                order.push_back(uint32_t(r));
        std::sort(order.begin(), order.end(), [this](uint32_t a, uint32_t b) { return rows_[a].begin < rows_[b].begin; });
        size_t to = floor_;
        for (uint32_t r : order) {
            Span &s = rows_[r];
            for (size_t i = 0; i < size_t(s.size); ++i)
                cells_[to + i] = cells_[size_t(s.begin) + i];
            s.begin = to;
            to += size_t(s.size);
        }
        cells_.truncate(to);
        holes_ = 0;
    }

    // 8 bytes a row: a row holds at most 16,384 cells.
    struct Span {
        uint64_t begin : 48 = 0;
        uint64_t size : 16 = 0;
    };
    static_assert(sizeof(Span) == 8);

    BlockStore<Cell> cells_;
    std::vector<Span> rows_;
    uint64_t holes_ = 0;  // cells of the store from floor_ on that no row uses
    size_t floor_ = 0;    // the store's blocks before this were let go
};

// Each distinct text once, numbered from 0 in the order first seen, kept as UTF-16 in blocks (a
// text never straddles two) and found again by an open hash table of numbers.
class StringPool {
public:
    static constexpr uint32_t NoId = 0xFFFFFFFF;

    size_t size() const { return refs_.size(); }
    QStringView at(uint32_t id) const
    {
        const uint64_t ref = refs_[id];
        if ((ref & 0xFFFF) == 0)
            return QStringView();
        return QStringView(chars_.data(size_t(ref >> 16)), qsizetype(ref & 0xFFFF));
    }

    // The number of text, added when new. Texts are at most 65,535 characters.
    uint32_t intern(QStringView text)
    {
        if (2 * (refs_.size() + 1) > table_.size())
            grow();
        const size_t mask = table_.size() - 1;
        for (size_t slot = qHash(text) & mask;; slot = (slot + 1) & mask) {
            const uint32_t id = table_[slot];
            if (id == NoId) {
                table_[slot] = uint32_t(refs_.size());
                const size_t at = chars_.reserveContiguous(size_t(text.size()));
                std::copy_n(text.utf16(), text.size(), chars_.data(at));
                refs_.push_back(uint64_t(at) << 16 | uint64_t(text.size()));
                return table_[slot];
            }
            if (at(id) == text)
                return id;
        }
    }

private:
    void grow()
    {
        std::vector<uint32_t> table(std::max<size_t>(1024, table_.size() * 2), NoId);
        const size_t mask = table.size() - 1;
        for (uint32_t id = 0; id < refs_.size(); ++id) {
            size_t slot = qHash(at(id)) & mask;
            while (table[slot] != NoId)
                slot = (slot + 1) & mask;
            table[slot] = id;
        }
        table_.swap(table);
    }

    BlockStore<char16_t, 20> chars_;
    BlockStore<uint64_t> refs_;  // where a text begins in chars_ (high 48 bits) and its length
    std::vector<uint32_t> table_;
};

}  // namespace xlsx
