#pragma once

// Each speed trick turned off by its name, so that a benchmark can run a
// program with one trick off against the same program with all on: leading
// options "--trick-off NAME" before the program's own arguments.

#include "platform/core/Tuning.h"

#include <string>
#include <vector>

// In force through ScopedTuning(Sizes) and bytescan::RunScalar(ScalarKernels).
struct TricksOff {
    Tuning Sizes = CurrentTuning();
    unsigned ScalarKernels = 0; // bytescan::Kernel bits
};

// Every trick's name: a field of Tuning or a byte kernel.
std::vector<std::string> TrickNames();

// Takes the leading "--trick-off NAME" pairs off argv (argc shrinks) into
// off. False, with a message on standard error, where a name is no trick.
// Allocates nothing on success, so that it may run before the heap is set up.
bool TakeTricksOff(int& argc, char** argv, TricksOff& off);
