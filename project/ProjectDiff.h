#pragma once

// Two builds of a project compared: every unit and every routine or constant
// with its size before and after.

#include "project/Project.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One unit, or one routine or constant, in two builds.
struct DiffEntry {
    std::string Name;
    std::string Unit; // items only
    char Type = 0;    // items only: 'R' or 'C'
    std::optional<std::uint64_t> Old;
    std::optional<std::uint64_t> New;
    std::int64_t Change() const {
        return static_cast<std::int64_t>(New.value_or(0)) -
               static_cast<std::int64_t>(Old.value_or(0));
    }
    std::string Status() const { return !Old ? "new" : (!New ? "removed" : ""); }
};

struct ProjectDiff {
    // Every routine and constant, with or without a unit.
    std::uint64_t OldTotal = 0;
    std::uint64_t NewTotal = 0;
    std::vector<DiffEntry> Units; // largest change first
    // The routines and constants without a unit, summed: in the totals, in no unit.
    DiffEntry WithoutUnit;
    std::vector<DiffEntry> Items;
    std::int64_t TotalChange() const {
        return static_cast<std::int64_t>(NewTotal) - static_cast<std::int64_t>(OldTotal);
    }
};

// Units by name; routines and constants by the name shown under "All__",
// unit and type, sizes of duplicates summed; ordered by the absolute change,
// then by name.
enum class DiffDepth { Units, Items };
ProjectDiff DiffProjects(const ProjectResult& before, const ProjectResult& after,
                         DiffDepth depth = DiffDepth::Items);

// Largest absolute change first, then by name, unit and type.
void SortByChange(std::vector<DiffEntry>& entries);

// Whether any routine or constant is new, gone or of another size.
bool AnyItemChanged(const ProjectResult& before, const ProjectResult& after);

// Why two builds' sizes cannot be compared (another device or another size
// unit), or nothing when they can.
std::optional<std::string> IncomparableReason(const ProjectResult& before,
                                              const ProjectResult& after);
