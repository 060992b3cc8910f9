/*
 * Reads leading "--trick-off NAME" pairs from the command line and records which speed-ups to
 * disable. One table ties a name to a Tuning field and the value that switches it off, the other
 * to a bytescan kernel flag. Nothing is switched here: the caller's TricksOff collects the
 * choices, and main applies them before the benchmarks run.
 */
#include "TricksOff.h"

#include "platform/core/ByteScan.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

namespace {

struct SizeTrick {
    std::string_view name;
    // A pointer to member, so that one loop can set whichever Tuning field the name selects.
    std::size_t Tuning::*size;
    std::size_t off;
};

// MostSplitParts off is one part; a prefetch distance off asks nothing ahead.
constexpr SizeTrick sizeTricks[] = {
    {"SplitInPartsBytes", &Tuning::SplitInPartsBytes, NoTrick},
    {"MostSplitParts", &Tuning::MostSplitParts, 1},
    {"SplitWhileReadingBytes", &Tuning::SplitWhileReadingBytes, NoTrick},
    {"SiftInTwoLines", &Tuning::SiftInTwoLines, NoTrick},
    {"CallsReadInTwoLines", &Tuning::CallsReadInTwoLines, NoTrick},
    {"CallsEdgesInTwoLines", &Tuning::CallsEdgesInTwoLines, NoTrick},
    {"PrefetchItemsAhead", &Tuning::PrefetchItemsAhead, 0},
    {"PrefetchLinesAhead", &Tuning::PrefetchLinesAhead, 0},
    {"LargeBufferBytes", &Tuning::LargeBufferBytes, NoTrick},
};

struct KernelTrick {
    std::string_view name;
    bytescan::Kernel kernel;
};

constexpr KernelTrick kernelTricks[] = {
    {"LineEnds", bytescan::LineEnds},     {"CodeLines", bytescan::CodeLines},
    {"RamNames", bytescan::RamNames},     {"SafeText", bytescan::SafeText},
    {"TextSearch", bytescan::TextSearch},
};

bool turnOff(std::string_view name, TricksOff& off) {
    for (const SizeTrick& trick : sizeTricks)
        if (trick.name == name) {
            off.Sizes.*trick.size = trick.off;
            return true;
        }
    for (const KernelTrick& trick : kernelTricks)
        if (trick.name == name) {
            // Or-ed in, so several kernels can be turned off by repeated options.
            off.ScalarKernels |= trick.kernel;
            return true;
        }
    return false;
}

} // namespace

std::vector<std::string> TrickNames() {
    std::vector<std::string> names;
    for (const SizeTrick& trick : sizeTricks)
        names.emplace_back(trick.name);
    for (const KernelTrick& trick : kernelTricks)
        names.emplace_back(trick.name);
    return names;
}

// Stops at the first argument that is not "--trick-off". With "bench --trick-off LineEnds --x",
// argc goes from 4 to 2 and argv[1] becomes "--x". On failure argc and argv stay unchanged, though
// off may already hold earlier pairs.
bool TakeTricksOff(int& argc, char** argv, TricksOff& off) {
    int taken = 0;
    while (1 + taken < argc && std::string_view(argv[1 + taken]) == "--trick-off") {
        if (2 + taken == argc) {
            std::fputs("--trick-off needs a trick's name\n", stderr);
            return false;
        }
        if (!turnOff(argv[2 + taken], off)) {
            std::fprintf(stderr, "--trick-off: no trick is named \"%s\"\n", argv[2 + taken]);
            return false;
        }
        taken += 2;
    }
    std::copy(argv + 1 + taken, argv + argc + 1, argv + 1); // with the closing null
    argc -= taken;
    return true;
}
