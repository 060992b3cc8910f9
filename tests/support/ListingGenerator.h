#pragma once

// Deterministic, seeded listings of a realistic shape for benchmarks and soak
// tests: units in the three source languages, a label line and source lines
// before every routine, instruction lines in between, declaration lines for
// the constants, the three location sections, and the log's ROM and RAM lines.

#include <cstddef>
#include <cstdint>
#include <string>

struct GeneratorConfig {
    std::uint64_t Seed = 20261215;
    std::size_t Lines = 10000; // about this many listing lines
    std::size_t Routines = 300;
    std::size_t Constants = 100;
    std::size_t Variables = 100;
    std::size_t Units = 3;
    std::string Device = "P33FJ256GP710";
};

// 1M lines: 30,000 routines, 10,000 constants, 10,000 variables, 300 units;
// smaller sizes scale.
GeneratorConfig ConfigForLines(std::size_t lines);

struct GeneratedProject {
    std::string ProjectFile;
    std::string Listing;
    std::string Log;
    std::size_t ListingLines = 0;
    std::uint64_t StaticRam = 0; // the log's RAM figure
};

GeneratedProject GenerateProject(const GeneratorConfig& config);

// Writes <folder>/<name>.mcpds, .lst and .log; returns the project file's path.
std::string WriteProject(const GeneratedProject& project, const std::string& folder,
                         const std::string& name);
