#pragma once

#include "platform/core/LargeVector.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// Names to the first value given for them, by an open-addressing table of
// eight-byte slots: the name of a value comes from nameOf, so the table
// holds no string and stays small enough for the caches.
class NameIndex {
public:
    static constexpr std::uint32_t None = UINT32_MAX;

    void Reserve(std::size_t names) {
        std::size_t size = 16;
        while (size < names * 2)
            size *= 2;
        if (size > slots_.size())
            rehash(size);
    }
    template <typename NameOf> std::uint32_t Find(std::string_view name, NameOf&& nameOf) const {
        if (slots_.empty())
            return None;
        const std::uint32_t hash = HashOf(name);
        for (std::size_t k = hash & (slots_.size() - 1);; k = (k + 1) & (slots_.size() - 1)) {
            const Slot& s = slots_[k];
            if (s.value == None)
                return None;
            if (s.hash == hash && nameOf(s.value) == name)
                return s.value;
        }
    }
    // Adds name with value unless it is there; the value kept either way.
    template <typename NameOf>
    std::uint32_t Add(std::string_view name, std::uint32_t value, NameOf&& nameOf) {
        return Add(name, HashOf(name), value, nameOf);
    }
    // The same with the name's HashOf, worked out before.
    template <typename NameOf>
    std::uint32_t Add(std::string_view name, std::uint32_t hash, std::uint32_t value,
                      NameOf&& nameOf) {
        if ((used_ + 1) * 2 > slots_.size())
            rehash(std::max<std::size_t>(16, slots_.size() * 2));
        for (std::size_t k = hash & (slots_.size() - 1);; k = (k + 1) & (slots_.size() - 1)) {
            Slot& s = slots_[k];
            if (s.value == None) {
                s = {hash, value};
                ++used_;
                return value;
            }
            if (s.hash == hash && nameOf(s.value) == name)
                return s.value;
        }
    }

    // Asks for the slot a name of hash starts at before Add needs it: a
    // large table's slots are far apart in memory. The table does not grow
    // in between.
    void Prefetch(std::uint32_t hash) const {
        if (!slots_.empty())
            __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]);
    }

    // Eight bytes at a time: names are short, and the table is looked up
    // for every label and every name a line holds.
    static std::uint32_t HashOf(std::string_view s) {
        constexpr std::uint64_t mix = 0xFF51AFD7ED558CCDull;
        std::uint64_t h = 0x9E3779B97F4A7C15ull ^ s.size();
        std::size_t i = 0;
        for (; i + 8 <= s.size(); i += 8) {
            std::uint64_t w;
            std::memcpy(&w, s.data() + i, 8);
            h = (h ^ w) * mix;
            h ^= h >> 32;
        }
        std::uint64_t w = 0;
        if (i < s.size()) // an empty view may have no data at all
            std::memcpy(&w, s.data() + i, s.size() - i);
        h = (h ^ w) * mix;
        h ^= h >> 29;
        return static_cast<std::uint32_t>(h);
    }

private:
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t value = None;
    };
    void rehash(std::size_t size) {
        LargeVector<Slot> old(size, Slot{});
        old.swap(slots_);
        for (const Slot& s : old)
            if (s.value != None)
                for (std::size_t k = s.hash & (size - 1);; k = (k + 1) & (size - 1))
                    if (slots_[k].value == None) {
                        slots_[k] = s;
                        break;
                    }
    }

    LargeVector<Slot> slots_;
    std::size_t used_ = 0;
};
