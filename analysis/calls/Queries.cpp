// What the reports ask of a graph once it is made, and the names they give
// its parts.

#include "analysis/calls/CallGraph.h"
#include "analysis/code/CodeLine.h"
#include "platform/core/SysUtils.h"

#include <algorithm>
#include <array>
#include <tuple>

// At least four digits, or eight once the address passes 0xFFFF; a longer address runs on past the
// width. So 0 gives "0x0000" and 0x1A2B3 gives "0x0001A2B3".
std::string HexAddressText(std::uint64_t address) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    const std::size_t width = address > 0xFFFF ? 8 : 4;
    for (; address > 0 || text.size() < width; address >>= 4)
        text.insert(text.begin(), digits[address & 15]);
    return "0x" + text;
}

std::string_view NoLineKindName(NoLineKind kind) {
    static constexpr std::array<std::string_view, NoLineKinds> Names = {
        "before the first source line", "data inside routines", "code outside the location table",
        "constants"};
    return NameIn(Names, kind);
}

std::string_view EntryKindName(EntryKind kind) {
    static constexpr std::array<std::string_view, 3> Names = {"main", "interrupt", "reset"};
    return NameIn(Names, kind);
}

// The first main entry in Entries decides; nullopt means there is none, which WorstCase takes as a
// default depth.
std::optional<CallDepth> CallAnalysis::MainDepth() const {
    for (const CallEntry& e : Entries)
        if (e.Kind == EntryKind::Main)
            return e.Depth;
    return std::nullopt;
}

std::optional<CallDepth> CallAnalysis::DeepestInterrupt() const {
    std::optional<CallDepth> deepest;
    auto deeper = [](const CallDepth& x, const CallDepth& y) {
        // Compared left to right: an unbounded depth of 3 levels outranks a bounded one of 40, and
        // Levels only settles entries whose flags agree. AtLeast plays no part. Of equals the
        // first entry stays.
        return std::tuple(x.Unbounded, x.Unknown, x.Levels) >
               std::tuple(y.Unbounded, y.Unknown, y.Levels);
    };
    for (const CallEntry& e : Entries)
        if (e.Kind == EntryKind::Interrupt && (!deepest || deeper(e.Depth, *deepest)))
            deepest = e.Depth;
    return deepest;
}

CallDepth CallAnalysis::WorstCase() const {
    CallDepth worst = MainDepth().value_or(CallDepth{});
    if (const auto irq = DeepestInterrupt()) {
        // One level more for the interrupt itself: main at 5 and an interrupt at 3 give 9. Only
        // the deepest interrupt is added, so interrupts that nest are not counted.
        worst.Levels += 1 + irq->Levels;
        worst.AtLeast = worst.AtLeast || irq->AtLeast;
        worst.Unbounded = worst.Unbounded || irq->Unbounded;
        worst.Unknown = worst.Unknown || irq->Unknown;
        worst.Chain.insert(worst.Chain.end(), irq->Chain.begin(), irq->Chain.end());
    }
    return worst;
}

std::optional<std::uint32_t> CallAnalysis::Find(std::string_view name) const {
    // The whole list is searched for the exact name before case is ignored, so with nodes "Foo"
    // and "foo" a search for "foo" finds the second.
    for (std::uint32_t n = 0; n < Nodes.size(); ++n)
        if (Nodes[n].Name == name)
            return n;
    for (std::uint32_t n = 0; n < Nodes.size(); ++n)
        if (AnsiSameText(Nodes[n].Name, name))
            return n;
    return std::nullopt;
}

std::vector<std::uint32_t> CallAnalysis::Callees(std::uint32_t node) const {
    std::vector<std::uint32_t> out;
    // Taking a routine's address is not a call. A target reached by several edges is listed once
    // for each.
    for (const CallEdge& e : Nodes[node].Out)
        if (e.Kind != CallEdgeKind::Address)
            out.push_back(e.Target);
    return out;
}

std::vector<std::vector<std::uint32_t>> CallAnalysis::ChainsTo(std::uint32_t node) const {
    // Breadth first back along the callers: the shortest chain from each entry.
    std::vector<std::uint32_t> via(Nodes.size(), UINT32_MAX);
    std::vector<bool> seen(Nodes.size(), false);
    std::vector<std::uint32_t> queue{node};
    seen[node] = true;
    for (std::size_t k = 0; k < queue.size(); ++k)
        for (std::uint32_t c : Nodes[queue[k]].Callers)
            if (!seen[c]) {
                // Marked when queued, not when visited, so recursion ends and the first, shortest
                // way back is kept.
                seen[c] = true;
                via[c] = queue[k];
                queue.push_back(c);
            }
    std::vector<std::vector<std::uint32_t>> chains;
    for (const CallEntry& e : Entries) {
        if (!seen[e.Node])
            continue;
        auto& chain = chains.emplace_back();
        // Runs from the entry down to the node: if A calls B and B calls the node, via gives A, B,
        // node. An entry asked about itself gives a chain of one.
        for (std::uint32_t at = e.Node; at != UINT32_MAX; at = via[at])
            chain.push_back(at);
    }
    // Stable, so chains of equal length stay in the order of Entries.
    std::stable_sort(chains.begin(), chains.end(),
                     [](const auto& x, const auto& y) { return x.size() < y.size(); });
    return chains;
}

std::vector<RoutineLine> RoutineListing(const TStringList& lines, const CallAnalysis& calls,
                                        std::uint32_t node) {
    std::vector<RoutineLine> out;
    const CallNode& n = calls.Nodes[node];
    const std::size_t count = static_cast<std::size_t>(lines.Count());
    if (n.FirstLine >= count)
        return out;
    // From its label, with the source lines above its first code, to its end.
    std::size_t first = n.FirstLine;
    // Goes up at most MaxChainShown lines; the sum on the left avoids a subtraction that would
    // wrap near the top of the listing.
    while (first > 0 && first + MaxChainShown > n.FirstLine) {
        const std::string_view above = lines[first - 1];
        if (above.starts_with("0x") || above.starts_with("; end of "))
            break;
        // Stepped before the label test, so the routine's own label is included; "L_" labels do
        // not stop the climb.
        --first;
        if (!above.starts_with(";") && TrimmedView(above).ends_with(':') &&
            !TrimmedView(above).starts_with("L_"))
            break; // its own label
    }
    std::size_t last = n.LastLine;
    // Takes in up to four lines after the last one to reach the "; end of " line, but stops short
    // of the next code line.
    while (last + 1 < count && last < n.LastLine + 4 && !lines[last].starts_with("; end of ") &&
           !lines[last + 1].starts_with("0x"))
        ++last;
    const CodeRules& rules = RulesOf(calls.Family).code;
    // An index into out, not a pointer, as out grows while sizes are still being added.
    std::size_t reference = SIZE_MAX;
    for (std::size_t i = first; i <= last; ++i) {
        const std::string_view line = lines[i];
        out.push_back({i, std::nullopt});
        std::string_view file, text;
        std::uint32_t number = 0;
        if (line.starts_with(";") && code::parseReference(line, file, number, text)) {
            reference = out.size() - 1;
            // Zero rather than nullopt: a reference without code shows 0, while other lines have
            // no size. Code lines of 2 and 4 under one reference make it 6.
            out.back().Size = 0;
        } else if (line.starts_with("0x") && reference != SIZE_MAX) {
            const code::CodeLine c = code::parseCodeLine(rules, line);
            // Malformed lines are still listed but add nothing; no error is raised here.
            if (!c.fault && !c.data)
                *out[reference].Size += c.size;
        }
    }
    return out;
}
