// The routines of the location table, the graph's listed nodes, and the
// listed routine whose range holds an address.

#include "analysis/ListingAnalysis.h"
#include "analysis/calls/Analyzer.h"
#include "platform/core/SysUtils.h"

#include <algorithm>

namespace calls {

namespace {
// Nodes reserved beyond the listed routines for the code the table does not
// list (reset and vector stubs, start-up blocks).
constexpr std::size_t ReservedRegions = 256;
} // namespace

// The routines of the location table, in its order (item k is line k).
void Analyzer::readTable(std::size_t from) {
    const std::size_t count = static_cast<std::size_t>(lines_.Count());
    std::size_t header = count;
    for (std::size_t i = from; i < count; ++i)
        if (TrimmedView(lines_[i]) == RoutinesHeader) {
            header = i;
            break;
        }
    std::size_t end = std::min(header + 3, count);
    while (end < count && lines_[end].find(SectionMark) == std::string_view::npos)
        ++end;
    // Room for the regions too, which are few: the nodes are not moved.
    a_.Nodes.reserve(end - std::min(end, header + 3) + ReservedRegions);
    byName_.Reserve(a_.Nodes.capacity());
    std::size_t k = 0;
    for (std::size_t i = header + 3; i < end; ++i) {
        const std::string_view line = lines_[i];
        const std::size_t p1 = line.find('['), p2 = line.find(']');
        if (p1 == std::string_view::npos || p2 == std::string_view::npos)
            continue;
        CallNode& node = a_.Nodes.emplace_back();
        node.Listed = true;
        // The name's view into the listing indexes it; the node keeps a copy.
        const std::string_view name = TrimmedView(line.substr(p2 + 1, ShortStringLength));
        node.Name = std::string(name);
        if (k < items_.size() && items_[k].ConstantName.empty()) {
            node.Item = k;
            node.Size = items_[k].ListedSize;
        } else if (const auto size =
                       code::anyNumber(TrimmedView(line.substr(p1 + 1, p2 - p1 - 1)))) {
            node.Size = *size;
        }
        ++k;
        const std::string_view address = TrimmedView(line.substr(0, p1));
        if (const std::size_t hex = address.find("0x"); hex != std::string_view::npos)
            node.Address = code::hexNumber(address.substr(hex + 2)).value_or(0);
        else
            node.Address = code::anyNumber(address).value_or(0);
        byName_.Add(name, static_cast<std::uint32_t>(a_.Nodes.size() - 1), nodeName());
    }
    listed_ = a_.Nodes.size();
    // Starts in address order, for the owner of an address; sorted with
    // their addresses at hand (the order is that of sorting the nodes by
    // address: the same comparisons).
    std::vector<std::pair<std::uint64_t, std::uint32_t>> starts;
    for (std::uint32_t n = 0; n < listed_; ++n)
        if (a_.Nodes[n].Size > 0)
            starts.emplace_back(a_.Nodes[n].Address, n);
    std::sort(starts.begin(), starts.end(),
              [](const auto& x, const auto& y) { return x.first < y.first; });
    for (const auto& start : starts)
        ranges_.push_back(start.second);
    std::uint64_t furthest = 0;
    for (std::uint32_t n : ranges_) {
        starts_.push_back(a_.Nodes[n].Address);
        ends_.push_back(endOf(n));
        reach_.push_back(furthest = std::max(furthest, endOf(n)));
    }
}

} // namespace calls
