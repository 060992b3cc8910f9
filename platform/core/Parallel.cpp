#include "Parallel.h"

#include "Os.h"

#include <exception>
#include <memory>
#include <vector>

namespace parallel {

void ForEachPart(std::size_t parts, const std::function<void(std::size_t)>& work) {
    ForEachPart(parts, work, {});
}

void ForEachPart(std::size_t parts, const std::function<void(std::size_t)>& work,
                 const std::function<void()>& pump) {
    if (parts == 0)
        return;
    if (parts == 1) {
        work(0);
        return;
    }
    std::vector<std::exception_ptr> failed(parts);
    std::exception_ptr pumpFailed;
    {
        // Declared after failed, so that every worker has ended before
        // failed goes, whatever leaves this block.
        std::vector<std::unique_ptr<os::Worker>> workers;
        try {
            workers.reserve(parts - 1);
            for (std::size_t p = 1; p < parts; ++p)
                workers.push_back(std::make_unique<os::Worker>([&work, &failed, p] {
                    try {
                        work(p);
                    } catch (...) {
                        failed[p] = std::current_exception();
                    }
                }));
            work(0);
        } catch (...) {
            // Part 0's failure, or a worker that could not be had: the parts
            // without one never run, and the call fails as a whole.
            failed[0] = std::current_exception();
        }
        try {
            if (pump)
                for (const auto& worker : workers)
                    while (!worker->WaitFor(5))
                        pump();
        } catch (...) {
            pumpFailed = std::current_exception(); // no more pumping, only waiting
        }
    } // every worker is waited for here
    for (const std::exception_ptr& failure : failed)
        if (failure)
            std::rethrow_exception(failure);
    if (pumpFailed)
        std::rethrow_exception(pumpFailed);
}

void Both(const std::function<void()>& first, const std::function<void()>& second) {
    ForEachPart(2, [&](std::size_t part) { part == 0 ? first() : second(); });
}

} // namespace parallel
