#pragma once

// The names of a listing's items, as the analysis looks them up.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Names of the items in item order, looked up without regard to the case of
// Windows-1252 letters. The lookup gives exactly the first match a linear
// search would give, through an index from the folded name to its first entry.
class TNameList {
public:
    void Add(std::string_view name);
    int IndexOf(std::string_view name) const; // -1 when none
    int Count() const { return count_; }
    void Reserve(std::size_t names);

    // The same lookup, first trying the name after the one cursor last found:
    // names are often looked for in the order they were added.
    int IndexOf(std::string_view name, std::size_t& cursor) const;
    // Add in steps, so that the table's memory can be asked for ahead of the
    // add: the name's hash, a look at its slot, and the add itself.
    static std::uint32_t HashOf(std::string_view name);
    void Prefetch(std::uint32_t hash) const;
    void Add(std::string_view name, std::uint32_t hash);

private:
    // An open-addressing table of the first entry of each folded name: the
    // folded names lie one after another in one string and the slots in one
    // array, so that a lookup touches few cache lines and folds nothing into
    // a new string.
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t entry = 0; // 1 + index into entries_, 0 when free
    };
    struct Entry {
        std::uint32_t offset;
        std::uint32_t length;
        int index;
    };
    int find(std::string_view name, std::uint32_t hash, std::size_t& slot) const;
    bool names(const Entry& e, std::string_view name) const; // folded, its text
    void grow(std::size_t entries);

    std::string folded_;
    std::vector<Entry> entries_;
    std::vector<Slot> slots_;
    int count_ = 0;
};

// A search the analysis can run with instead of its TNameList: a plain one
// to check the index against (tests, fuzz targets) or to measure it by
// (benchmarks). It must give what a linear search without regard to case
// gives: the first entry of the name.
class TNameSearch {
public:
    virtual ~TNameSearch() = default;
    virtual void Clear() = 0;
    virtual void Add(std::string_view name) = 0;
    virtual int IndexOf(std::string_view name) const = 0; // -1 when none
};
