// The ROM each source line takes: the references under code merged by file
// and line, biggest first, each with the text of its first reference.

#include "analysis/calls/Analyzer.h"

#include <algorithm>

namespace calls {

void Analyzer::sourceLines(const std::vector<std::string_view>& files,
                           const LargeVector<Source>& found) {
    // Biggest first, then by file name and line; the texts only for the
    // lines that take code.
    std::vector<std::uint32_t> fileRank(files.size());
    {
        std::vector<std::uint32_t> order(files.size());
        for (std::uint32_t k = 0; k < order.size(); ++k)
            order[k] = k;
        std::sort(order.begin(), order.end(),
                  [&](std::uint32_t x, std::uint32_t y) { return files[x] < files[y]; });
        for (std::uint32_t k = 0; k < order.size(); ++k)
            fileRank[order[k]] = k;
    }
    // One entry per source line that takes code, with the text of its first
    // reference: the references under code merged by file and line (most
    // references have none), then the first of each line's, as found is in
    // listing order.
    std::vector<Source> sized;
    for (const Source& x : found)
        if (x.size > 0)
            sized.push_back(x);
    std::sort(sized.begin(), sized.end(),
              [](const Source& x, const Source& y) { return x.key < y.key; });
    std::size_t kept = 0;
    for (std::size_t k = 0; k < sized.size(); ++k) {
        if (kept > 0 && sized[kept - 1].key == sized[k].key)
            sized[kept - 1].size += sized[k].size;
        else
            sized[kept++] = sized[k];
    }
    sized.resize(kept);
    std::vector<bool> first(sized.size(), false);
    for (const Source& x : found) {
        const auto at =
            std::lower_bound(sized.begin(), sized.end(), x.key,
                             [](const Source& s, std::uint64_t key) { return s.key < key; });
        if (at != sized.end() && at->key == x.key && !first[at - sized.begin()]) {
            first[at - sized.begin()] = true;
            at->listingLine = x.listingLine;
        }
    }
    auto rankLine = [&](const Source& x) {
        return std::uint64_t{fileRank[x.key >> 32]} << 32 | (x.key & UINT32_MAX);
    };
    std::sort(sized.begin(), sized.end(), [&](const Source& x, const Source& y) {
        if (x.size != y.size)
            return x.size > y.size;
        return rankLine(x) < rankLine(y);
    });
    a_.Lines.reserve(sized.size());
    for (const Source& x : sized) {
        std::string_view file, text;
        std::uint32_t number = 0;
        code::parseReference(lines_[x.listingLine], file, number, text);
        a_.Lines.push_back({std::string(file), number, std::string(text), x.size});
    }
}

} // namespace calls
