#include "NameList.h"

#include "platform/core/SysUtils.h"

#include <array>

namespace {
// The letters' fold as a table here: the name table folds every byte of every
// name, and a call per byte costs more than the lookup. Made on first use,
// not before the fold it copies is.
using FoldTable = std::array<unsigned char, 256>;
const FoldTable& foldTable() {
    static const FoldTable table = [] {
        FoldTable t{};
        for (unsigned c = 0; c < 256; ++c)
            t[c] = AnsiUpperChar(static_cast<unsigned char>(c));
        return t;
    }();
    return table;
}

unsigned char fold(const FoldTable& table, char c) {
    return table[static_cast<unsigned char>(c)];
}

std::uint32_t foldedHash(std::string_view text) {
    const FoldTable& table = foldTable();
    std::uint64_t hash = 14695981039346656037ull; // FNV-1a over the folded bytes
    for (char c : text)
        hash = (hash ^ fold(table, c)) * 1099511628211ull;
    return static_cast<std::uint32_t>(hash ^ (hash >> 32));
}
} // namespace

bool TNameList::names(const Entry& e, std::string_view name) const {
    if (e.length != name.size())
        return false;
    const FoldTable& table = foldTable();
    const char* folded = folded_.data() + e.offset;
    std::size_t i = 0;
    while (i < name.size() && fold(table, name[i]) == static_cast<unsigned char>(folded[i]))
        ++i;
    return i == name.size();
}

int TNameList::find(std::string_view name, std::uint32_t hash, std::size_t& slot) const {
    const std::size_t mask = slots_.size() - 1;
    for (slot = hash & mask;; slot = (slot + 1) & mask) {
        const Slot& s = slots_[slot];
        if (s.entry == 0)
            return -1;
        const Entry& e = entries_[s.entry - 1];
        if (s.hash == hash && names(e, name))
            return e.index;
    }
}

void TNameList::grow(std::size_t entries) {
    // At most five slots in eight taken: probes stay short, and the table
    // small enough to stay in cache.
    std::size_t size = 16;
    while (size * 5 < entries * 8)
        size *= 2;
    if (size <= slots_.size())
        return;
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(size, Slot{});
    for (const Slot& s : old)
        if (s.entry != 0) {
            std::size_t slot = s.hash & (size - 1);
            while (slots_[slot].entry != 0)
                slot = (slot + 1) & (size - 1);
            slots_[slot] = s;
        }
}

void TNameList::Reserve(std::size_t names) {
    entries_.reserve(names);
    // Room for names of 16 bytes on average; longer ones grow it. Room not
    // used is still memory where the heap has large pages.
    folded_.reserve(names * 16);
    grow(names);
}

std::uint32_t TNameList::HashOf(std::string_view name) {
    return foldedHash(name);
}

void TNameList::Prefetch(std::uint32_t hash) const {
    if (!slots_.empty())
        __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]);
}

void TNameList::Add(std::string_view name) {
    Add(name, foldedHash(name));
}

void TNameList::Add(std::string_view name, std::uint32_t hash) {
    if (entries_.size() * 8 >= slots_.size() * 5)
        grow(entries_.size() + 1);
    std::size_t slot = 0;
    if (find(name, hash, slot) < 0) { // only a name's first entry is found
        entries_.push_back({static_cast<std::uint32_t>(folded_.size()),
                            static_cast<std::uint32_t>(name.size()), count_});
        const FoldTable& table = foldTable();
        const std::size_t at = folded_.size();
        folded_.resize(at + name.size());
        for (std::size_t i = 0; i < name.size(); ++i)
            folded_[at + i] = static_cast<char>(fold(table, name[i]));
        slots_[slot] = {hash, static_cast<std::uint32_t>(entries_.size())};
    }
    ++count_;
}

int TNameList::IndexOf(std::string_view name, std::size_t& cursor) const {
    // Each folded name has one entry, its first: a match there is the match.
    if (cursor < entries_.size() && names(entries_[cursor], name))
        return entries_[cursor++].index;
    if (slots_.empty())
        return -1;
    std::size_t slot = 0;
    const int found = find(name, foldedHash(name), slot);
    if (found >= 0)
        cursor = slots_[slot].entry; // the entry after the one found
    return found;
}

int TNameList::IndexOf(std::string_view name) const {
    std::size_t nowhere = SIZE_MAX; // no entry to try first
    return IndexOf(name, nowhere);
}
