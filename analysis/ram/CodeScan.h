#pragma once

// RAM's scan of the code part: which routines' code names each variable,
// the units the source lines name, and the variables' initializers.

#include "analysis/ram/RamParts.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ram {

// The variables' names to their numbers, for the code scan: it looks one up
// amid a stream of listing text that has pushed the table out of the cache,
// so a slot holds a short name itself and a hit costs one miss.
class VariableNames {
public:
    static constexpr std::size_t None = SIZE_MAX;

    explicit VariableNames(const NameMap<std::size_t>& names)
        : slots_(std::bit_ceil(std::max<std::size_t>(names.size() * 3 / 2, 16))),
          names_(names.size()) {
        for (const auto& [name, k] : names) {
            names_[k] = name;
            const std::uint32_t hash = hashOf(name);
            std::size_t at = hash & (slots_.size() - 1);
            while (slots_[at].number != NoNumber)
                at = (at + 1) & (slots_.size() - 1);
            Slot& slot = slots_[at];
            slot.hash = hash;
            slot.number = static_cast<std::uint32_t>(k);
            slot.size = static_cast<std::uint16_t>(std::min<std::size_t>(name.size(), LongName));
            std::memcpy(slot.head, name.data(), std::min(name.size(), sizeof slot.head));
        }
    }

    std::size_t Find(std::string_view name) const {
        const std::uint32_t hash = hashOf(name);
        for (std::size_t at = hash & (slots_.size() - 1);; at = (at + 1) & (slots_.size() - 1)) {
            const Slot& slot = slots_[at];
            if (slot.number == NoNumber)
                return None;
            if (slot.hash != hash || slot.size != std::min<std::size_t>(name.size(), LongName))
                continue;
            if (name.size() <= sizeof slot.head
                    ? std::memcmp(slot.head, name.data(), name.size()) == 0
                    : names_[slot.number] == name)
                return slot.number;
        }
    }

private:
    static constexpr std::uint32_t NoNumber = UINT32_MAX;
    static constexpr std::size_t LongName = UINT16_MAX; // and longer
    struct alignas(32) Slot {
        std::uint32_t hash = 0;
        std::uint32_t number = NoNumber;
        std::uint16_t size = 0;
        char head[22] = {}; // the name's first bytes: most names whole
    };

    static std::uint32_t hashOf(std::string_view name) {
        const std::size_t h = std::hash<std::string_view>{}(name);
        return static_cast<std::uint32_t>(h ^ (h >> 32));
    }

    std::vector<Slot> slots_;
    std::vector<std::string_view> names_; // by number: the map's keys, which stay put
};

class CodeScan {
public:
    CodeScan(const NameMap<std::size_t>& names, const RoutineIndex& routines,
             std::string_view sourceExt);

    // The code part's lines [0, end), up to where the location sections
    // begin; pump runs every few lines.
    void Lines(const TStringList& lines, std::size_t end, const std::function<void()>& pump);
    // One line; limit is how far the text around it can be read.
    void Line(std::string_view line, std::string_view trimmed, const char* limit);

    const std::vector<Usage>& UsageOf() const { return usage_; }
    const NameSet& SourceUnits() const { return sourceUnits_; }
    const NameMap<std::string>& Initializers() const { return initializers_; }

private:
    void names(std::string_view text, const char* limit);
    void used(std::string_view token);
    void found(std::string_view token);
    bool initializer(std::string_view trimmed);
    void sourceUnit(std::string_view unit);
    void comment(std::string_view line, std::string_view trimmed, const char* limit);
    bool shortComment(std::string_view line, std::string_view trimmed, const char* limit);

    VariableNames names_;
    const RoutineIndex& routines_;
    std::string_view sourceExt_;
    std::vector<Usage> usage_;
    NameSet sourceUnits_;
    NameMap<std::string> initializers_;
    int current_ = NoUnitId;
    std::vector<bool> leads_;
    std::string label_;
    std::string lastHead_;
    std::string lastUnit_;
};

} // namespace ram
