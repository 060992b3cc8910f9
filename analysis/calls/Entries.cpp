// The entry points: reset, main and the interrupts, found where the family's
// entry layout (analysis/device) says they are.

#include "analysis/calls/Analyzer.h"

#include <algorithm>

namespace calls {

std::optional<std::uint32_t> Analyzer::startingAt(std::uint64_t address) const {
    const auto place = nodeAt(address);
    if (place && a_.Nodes[place->node].Address == address)
        return place->node;
    return std::nullopt;
}

// A stub that only jumps on stands for the routine it jumps to.
std::uint32_t Analyzer::handlerOf(std::uint32_t node) const {
    for (int hops = 0; hops < 8; ++hops) {
        const CallNode& n = a_.Nodes[node];
        if (n.Listed || n.Out.size() != 1 || n.Out[0].Kind != CallEdgeKind::Jump)
            break;
        node = n.Out[0].Target;
    }
    return node;
}

void Analyzer::findEntries() {
    std::optional<std::uint32_t> reset, main;
    std::vector<std::uint32_t> interrupts;
    for (std::uint32_t n = 0; n < listed_; ++n)
        if (a_.Nodes[n].Name == "_main" || a_.Nodes[n].Name == "main") {
            main = n;
            break;
        }
    // Every data line is among the edges' lines, in listing order.
    std::vector<const Record*> data;
    for (const std::uint32_t i : edges_)
        if (record(i).kind == LineKind::Data)
            data.push_back(&record(i));
    const EntryLayout& layout = rules_.entries;
    switch (layout.kind) {
    case EntryLayout::Kind::FixedVectors:
        if (auto p = nodeAt(layout.reset))
            reset = p->node;
        for (std::size_t k = 0; k < layout.vectorCount; ++k)
            if (auto n = startingAt(layout.vectors[k]))
                interrupts.push_back(*n);
        break;
    case EntryLayout::Kind::VectorWords:
        if (auto p = nodeAt(layout.reset))
            reset = p->node;
        for (const Record* r : data)
            if (r->address >= layout.wordsFrom && r->address <= layout.wordsTo)
                if (auto n = startingAt(valueOf(*r)))
                    interrupts.push_back(*n);
        break;
    case EntryLayout::Kind::NamedTables:
        if (auto p = nodeAt(layout.reset))
            reset = p->node;
        for (std::uint32_t n = 0; n < a_.Nodes.size(); ++n)
            if (std::find(layout.tables.begin(), layout.tables.end(), a_.Nodes[n].Name) !=
                layout.tables.end()) {
                rootTaken_.push_back(n); // the table itself stays
                for (const CallEdge& e : a_.Nodes[n].Out)
                    interrupts.push_back(e.Target);
            }
        break;
    case EntryLayout::Kind::LowestWords: {
        const Record* first = nullptr;
        for (std::size_t k = 0; k < recordCount_; ++k) {
            const Record& r = record(k);
            if ((r.kind == LineKind::Code || r.kind == LineKind::Data) &&
                (!first || r.address < first->address))
                first = &r;
        }
        if (!first || first->kind != LineKind::Data)
            break;
        std::vector<const Record*> table;
        for (const Record* r : data)
            if (r->owner == UINT32_MAX &&
                r->address == first->address + layout.wordStep * table.size())
                table.push_back(r);
        for (std::size_t k = 1; k < table.size(); ++k) {
            const std::uint64_t target = valueOf(*table[k]) & ~std::uint64_t{1};
            const auto n = target ? startingAt(target) : std::nullopt;
            if (!n)
                continue;
            if (k == 1)
                reset = *n;
            else
                interrupts.push_back(*n);
        }
        break;
    }
    case EntryLayout::Kind::JumpVectors: {
        std::uint64_t at = layout.reset;
        for (std::uint32_t n : regions_) {
            const CallNode& v = a_.Nodes[n];
            if (v.Address != at || v.Out.size() != 1 || v.Out[0].Kind != CallEdgeKind::Jump)
                break;
            if (at == layout.reset) {
                reset = n;
            } else {
                rootTaken_.push_back(n); // the vector stays with its stub
                if (!reset || v.Out[0].Target != a_.Nodes[*reset].Out[0].Target)
                    interrupts.push_back(v.Out[0].Target);
            }
            at += v.Size * code().addressesPerUnit;
        }
        break;
    }
    }
    if (reset)
        a_.Entries.push_back({*reset, EntryKind::Reset, {}});
    if (main)
        a_.Entries.push_back({*main, EntryKind::Main, {}});
    std::vector<std::uint32_t> seen;
    for (std::uint32_t n : interrupts) {
        n = handlerOf(n);
        if (n == reset || n == main || std::find(seen.begin(), seen.end(), n) != seen.end())
            continue;
        seen.push_back(n);
    }
    std::sort(seen.begin(), seen.end(), [&](std::uint32_t x, std::uint32_t y) {
        return a_.Nodes[x].Address < a_.Nodes[y].Address;
    });
    for (std::uint32_t n : seen)
        a_.Entries.push_back({n, EntryKind::Interrupt, {}});
}

} // namespace calls
