#pragma once

// The plain search the analysis' name index must equal: each name compared
// with every entry in order, without regard to the case of Windows-1252
// letters. Slow on purpose: tests and fuzz targets check the index against
// it, and the benchmarks measure the index by it.

#include "analysis/NameList.h"
#include "platform/core/SysUtils.h"

#include <string>
#include <string_view>
#include <vector>

// The first entry of names that is name without regard to case, or -1.
inline int LinearIndexOf(const std::vector<std::string>& names, std::string_view name) {
    for (std::size_t i = 0; i < names.size(); ++i)
        if (AnsiSameText(names[i], name))
            return static_cast<int>(i);
    return -1;
}

// The analysis run with the plain search instead of its index
// (TListingAnalyzer's search).
class LinearNameSearch : public TNameSearch {
public:
    void Clear() override { names_.clear(); }
    void Add(std::string_view name) override { names_.emplace_back(name); }
    int IndexOf(std::string_view name) const override { return LinearIndexOf(names_, name); }

private:
    std::vector<std::string> names_;
};
