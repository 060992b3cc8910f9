#pragma once

// Work in parts at once: part 0 on the caller's thread, every other part on
// an os::Worker of its own (a thread where the runtime has them, MinGW's
// included; in turn on the caller's where no thread can be had). Every part
// is waited for before the call returns, also when one fails, and what a part
// throws reaches the caller: the first failure in part order is rethrown.
// Where a worker cannot be had at all (no memory for it), the parts still
// without one never run and that failure is part 0's.

#include <cstddef>
#include <functional>

namespace parallel {

// Runs work(part) for every part in [0, parts).
void ForEachPart(std::size_t parts, const std::function<void(std::size_t part)>& work);

// The same, where the caller's thread runs pump now and then while it waits
// for the other parts once its own is done. A pump that throws is not run
// again; what it threw reaches the caller once every part has ended, unless
// a part failed.
void ForEachPart(std::size_t parts, const std::function<void(std::size_t part)>& work,
                 const std::function<void()>& pump);

// Runs first on the caller's thread and second beside it.
void Both(const std::function<void()>& first, const std::function<void()>& second);

} // namespace parallel
