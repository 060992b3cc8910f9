/*
 * Puts a run's call analysis into words and tables: the entry points with their depths and chains,
 * the facts below them, one routine's neighbours, and the ROM each source line takes. Nodes are
 * passed around as indices into run.Calls->Nodes, and CallName turns an index into the name that
 * is printed. Sizes are added up in the listing's units and converted by ShownCallSize only when
 * they are written. The analysis may be absent: StackSummaryOf, CallsReportText and RoutineRows
 * test for that, while the functions that read nodes or lines without a test need it to be
 * present.
 */
#include "CallReport.h"

#include "analysis/ListingAnalysis.h"
#include "analysis/device/SizeUnits.h"
#include "platform/core/SysUtils.h"
#include "views/TextReport.h"

#include <algorithm>

namespace {

// An indirect call site is named in the text up to this many times.
constexpr std::size_t maxSitesNamed = 20;

std::string number(std::uint64_t value) {
    return std::to_string(value);
}

std::string levels(std::uint32_t n) {
    return number(n) + (n == 1 ? " level" : " levels");
}

// The separator depends on the text so far being non-empty, not on the position, so empty parts at
// the front leave no stray separator: "", "a", "b" with ", " gives "a, b".
std::string joined(const std::vector<std::string>& parts, const std::string& between) {
    std::string text;
    for (const std::string& part : parts)
        text += (text.empty() ? "" : between) + part;
    return text;
}

std::vector<std::string> namesOf(const ProjectResult& run,
                                 const std::vector<std::uint32_t>& nodes) {
    std::vector<std::string> names;
    for (std::uint32_t n : nodes)
        names.push_back(CallName(run, n));
    return names;
}

std::string taskSwitchers(const ProjectResult& run) {
    std::vector<std::string> names;
    for (std::uint32_t n = 0; n < run.Calls->Nodes.size(); ++n)
        if (run.Calls->Nodes[n].TaskSwitch)
            names.push_back(CallName(run, n));
    return joined(names, ", ");
}

// The first name is repeated at the end to show the loop closing: nodes A and B give "A -> B ->
// A", and a routine that calls itself gives "A -> A". An empty cycle gives an empty text.
std::string cycleText(const ProjectResult& run, const std::vector<std::uint32_t>& cycle) {
    std::vector<std::string> names = namesOf(run, cycle);
    if (!names.empty())
        names.push_back(names.front());
    return joined(names, " -> ");
}

} // namespace

std::uint64_t ShownCallSize(const ProjectResult& run, std::uint64_t listed) {
    // Sums of sizes (retained, never called) may pass 32 bits: scaled in 64.
    return ShownFigure(listed, ListingToShownScale(run.DeviceName));
}

// A node without an item, or whose item index lies past the run's items, falls back to the name
// stored in the node. The node index itself is not checked.
std::string CallName(const ProjectResult& run, std::uint32_t node) {
    const CallNode& n = run.Calls->Nodes[node];
    if (n.Item && *n.Item < run.Analysis.Items.size())
        return DisplayName(run.Analysis.Items[*n.Item], std::string(AllModules));
    return n.Name;
}

std::string ChainText(const ProjectResult& run, const std::vector<std::uint32_t>& chain) {
    std::vector<std::string> names;
    for (std::size_t k = 0; k < chain.size() && k < MaxChainShown; ++k)
        names.push_back(CallName(run, chain[k]));
    // A chain of exactly MaxChainShown names is complete and gets no dots.
    if (chain.size() > MaxChainShown)
        names.emplace_back("...");
    return joined(names, " -> ");
}

// Recursion is tested before the task switch, so a depth with both flags reads as unbounded.
// Levels is printed only when neither is set.
std::string DepthText(const CallDepth& depth) {
    if (depth.Unbounded)
        return "unbounded (recursion)";
    if (depth.Unknown)
        return "unknown (task switch)";
    return (depth.AtLeast ? "at least " : "") + number(depth.Levels);
}

// Tries the exact shown name, then the analysis's own lookup, and a match that ignores case only
// last, so that with routines "Tick" and "tick" each spelling finds its own. Where several nodes
// share a shown name, the lowest index wins.
std::optional<std::uint32_t> FindCallNode(const ProjectResult& run, const std::string& name) {
    const CallAnalysis& a = *run.Calls;
    for (std::uint32_t n = 0; n < a.Nodes.size(); ++n)
        if (CallName(run, n) == name)
            return n;
    if (auto n = a.Find(name))
        return n;
    for (std::uint32_t n = 0; n < a.Nodes.size(); ++n)
        if (AnsiSameText(CallName(run, n), name))
            return n;
    return std::nullopt;
}

// A depth equal to the limit still fits: with limit 8, 8 levels pass and 9 exceed. An unbounded or
// unknown depth counts as exceeding whatever the limit is.
bool DepthExceeds(const CallAnalysis& calls, std::uint32_t limit) {
    const CallDepth worst = calls.WorstCase();
    return worst.Unbounded || worst.Unknown || worst.Levels > limit;
}

// Returns at the first case that applies: no analysis, no main routine, recursion, task switch,
// and last the plain figures. Over stays false in the first two cases and on a device without a
// hardware stack.
StackSummary StackSummaryOf(const ProjectResult& run) {
    StackSummary s;
    if (!run.Calls) {
        s.Text = "Call depth: " + (run.CallsError.empty() ? "not known" : run.CallsError);
        return s;
    }
    const CallAnalysis& a = *run.Calls;
    const auto main = a.MainDepth();
    if (!main) {
        s.Text = "Call depth: no main routine";
        return s;
    }
    const CallDepth worst = a.WorstCase();
    // Decided before the recursion and task switch returns below, so that those results carry the
    // flag too.
    if (a.HardwareStack)
        s.Over = DepthExceeds(a, *a.HardwareStack);
    if (worst.Unbounded) {
        std::vector<std::string> cycles;
        for (const auto& cycle : a.Cycles)
            cycles.push_back(cycleText(run, cycle));
        s.Text = "Call depth: unbounded (recursion: " + joined(cycles, "; ") + ")";
        return s;
    }
    if (worst.Unknown) {
        s.Text = "Call depth: unknown (task switch in " + taskSwitchers(run) + ")";
        return s;
    }
    s.Text = "Call depth: " + std::string(worst.AtLeast ? "at least " : "") + number(main->Levels);
    // One level is added to the interrupt's own depth. With main at 5, an interrupt depth of 2 and
    // a stack of 8, the text is "Call depth: 5 + interrupt 3 of 8 levels".
    if (const auto irq = a.DeepestInterrupt())
        s.Text += " + interrupt " + number(1 + irq->Levels);
    s.Text += a.HardwareStack ? " of " + levels(*a.HardwareStack) : " levels (software stack)";
    return s;
}

TextTable EntryTable(const ProjectResult& run) {
    TextTable table{{"Entry", "Name", "Depth", "Deepest chain"}};
    for (const CallEntry& e : run.Calls->Entries)
        table.push_back({std::string(EntryKindName(e.Kind)), CallName(run, e.Node),
                         DepthText(e.Depth), ChainText(run, e.Depth.Chain)});
    return table;
}

// The worst case is the first line; the task switch, recursion and indirect call lines appear only
// where they apply, and the never-called list closes the result because its length is open.
std::vector<std::string> CallFacts(const ProjectResult& run) {
    const CallAnalysis& a = *run.Calls;
    std::vector<std::string> facts;
    const CallDepth worst = a.WorstCase();
    std::string line = "Worst case: " + DepthText(worst);
    // A breakdown makes sense only for a depth that has a number. With a worst case of 8, main at
    // 5 and an interrupt depth of 2, the line becomes "Worst case: 8 levels (main 5 + 1 +
    // interrupt 2)", the 1 being what StackSummaryOf folds into its interrupt figure.
    if (const auto main = a.MainDepth(); main && !worst.Unbounded && !worst.Unknown) {
        line += " levels (main " + number(main->Levels);
        if (const auto irq = a.DeepestInterrupt())
            line += " + 1 + interrupt " + number(irq->Levels);
        line += ")";
    }
    if (a.HardwareStack)
        line += std::string(DepthExceeds(a, *a.HardwareStack) ? ": exceeds" : ": within") +
                " the hardware stack of " + levels(*a.HardwareStack);
    else
        line += "; the device keeps its return addresses on a software stack";
    facts.push_back(line);
    if (worst.Unknown)
        facts.push_back("Task switch (writes TOSL, TOSH or TOSU): " + taskSwitchers(run));
    for (const auto& cycle : a.Cycles)
        facts.push_back("Recursion: " + cycleText(run, cycle));
    if (!a.Indirect.empty()) {
        std::vector<std::string> sites;
        for (std::size_t k = 0; k < a.Indirect.size() && k < maxSitesNamed; ++k)
            sites.push_back(CallName(run, a.Indirect[k].Node) + " at " +
                            HexAddressText(a.Indirect[k].Address));
        // With 23 sites, 20 are named and "and 3 more" follows; the count in the heading below is
        // still 23.
        if (a.Indirect.size() > maxSitesNamed)
            sites.push_back("and " + number(a.Indirect.size() - maxSitesNamed) + " more");
        facts.push_back("Indirect calls (" + number(a.Indirect.size()) +
                        ", depths and retained sizes are lower bounds): " + joined(sites, ", "));
    }
    std::uint64_t never = 0;
    // Sorted in a copy because the analysis is const here. The largest routines come first, and
    // the stable sort keeps routines of equal size in the analysis's order.
    std::vector<std::uint32_t> unreachable = a.Unreachable;
    std::stable_sort(unreachable.begin(), unreachable.end(), [&](std::uint32_t x, std::uint32_t y) {
        return a.Nodes[x].Size > a.Nodes[y].Size;
    });
    for (std::uint32_t n : unreachable)
        never += a.Nodes[n].Size;
    // Written even when nothing is unreachable; the colon is left off then, as no list follows.
    facts.push_back("Never called (" + number(unreachable.size()) +
                    (unreachable.size() == 1 ? " routine, " : " routines, ") +
                    number(ShownCallSize(run, never)) + ")" + (unreachable.empty() ? "" : ":"));
    // One string each, built in place: real projects list tens of thousands.
    facts.reserve(facts.size() + unreachable.size());
    for (std::uint32_t n : unreachable) {
        // The reference is used only until the next emplace_back, which may move the strings.
        std::string& fact = facts.emplace_back("  ");
        fact += CallName(run, n);
        fact += "  ";
        fact += number(ShownCallSize(run, a.Nodes[n].Size));
    }
    return facts;
}

std::string CallsReportText(const ProjectResult& run) {
    if (!run.Calls)
        return "Calls of project \"" + run.ProjectName + "\": " + run.CallsError + "\n";
    std::string text;
    AppendTableReport(text, EntryTable(run), "Calls of project \"" + run.ProjectName + "\"");
    const std::vector<std::string> facts = CallFacts(run);
    // Counts the final length first, one extra byte per fact for its line feed, so the text grows
    // once.
    std::size_t size = text.size();
    for (const std::string& fact : facts)
        size += fact.size() + 1;
    text.reserve(size);
    for (const std::string& fact : facts)
        text.append(fact).append(1, '\n');
    return text;
}

// The node must be a valid index: it is used unchecked in Nodes, Retained, Reachable and Depths.
std::vector<std::string> WhyLines(const ProjectResult& run, std::uint32_t node) {
    const CallAnalysis& a = *run.Calls;
    const CallNode& n = a.Nodes[node];
    std::vector<std::string> lines;
    std::string head = "Routine " + CallName(run, node);
    if (n.Item && *n.Item < run.Analysis.Items.size()) {
        const ROMItem& item = run.Analysis.Items[*n.Item];
        head += " (" + (item.UnitName.empty() ? std::string(NoUnit) : "unit " + item.UnitName) +
                ", at " + item.Address + ")";
    } else {
        head += " (code the location table does not list, at " + HexAddressText(n.Address) + ")";
    }
    lines.push_back(head);
    lines.push_back("Own size: " + number(ShownCallSize(run, n.Size)) + "; retained: " +
                    number(ShownCallSize(run, a.Retained[node])) + " (what removing it saves" +
                    (a.AnyIndirect() ? ", at least: indirect calls may keep more" : "") + ")");
    if (!a.Reachable[node])
        lines.push_back("Never called: no entry point reaches it");
    const auto chains = a.ChainsTo(node);
    if (!chains.empty()) {
        lines.push_back("Reached from:");
        for (const auto& chain : chains)
            lines.push_back("  " + ChainText(run, chain));
    }
    std::vector<std::string> callers = namesOf(run, n.Callers);
    lines.push_back("Callers: " + (callers.empty() ? "none" : joined(callers, ", ")));
    std::vector<std::string> callees = namesOf(run, a.Callees(node));
    lines.push_back("Callees: " + (callees.empty() ? "none" : joined(callees, ", ")));
    // The chain is shown only if it has more than one node, since a single name would add nothing
    // to the depth.
    lines.push_back("Depth below it: " + DepthText(a.Depths[node]) +
                    (a.Depths[node].Chain.size() > 1
                         ? " (" + ChainText(run, a.Depths[node].Chain) + ")"
                         : std::string()));
    if (n.IndirectSites)
        lines.push_back("Indirect calls in it: " + number(n.IndirectSites));
    return lines;
}

// Takes lines from the front of a.Lines without sorting, so the biggest-first order has to come
// from the analysis.
TextTable SourceLineTable(const ProjectResult& run, std::optional<std::size_t> count) {
    const CallAnalysis& a = *run.Calls;
    TextTable table{{"File", "Line", "Size", "Text"}};
    // A count above the number of lines is cut to it, and no count means all. With 50 lines and a
    // count of 10, the remaining 40 are summed into the row "(40 more source lines)"; a count of 0
    // leaves just that sum and the closing rows.
    const std::size_t shown = std::min(a.Lines.size(), count.value_or(a.Lines.size()));
    for (std::size_t k = 0; k < shown; ++k) {
        const SourceLineSize& s = a.Lines[k];
        table.push_back({s.File, number(s.Line), number(ShownCallSize(run, s.Size)), s.Text});
    }
    std::uint64_t rest = 0;
    for (std::size_t k = shown; k < a.Lines.size(); ++k)
        rest += a.Lines[k].Size;
    if (shown < a.Lines.size())
        table.push_back({"(" + number(a.Lines.size() - shown) + " more source lines)", "",
                         number(ShownCallSize(run, rest)), ""});
    // The loop index serves both as the enum value and as the index into NoLine, so the kinds must
    // run from 0 without gaps, in the order of that array.
    for (std::size_t k = 0; k < NoLineKinds; ++k)
        table.push_back({"(" + std::string(NoLineKindName(static_cast<NoLineKind>(k))) + ")", "",
                         number(ShownCallSize(run, a.NoLine[k])), ""});
    table.push_back(
        {"(all code and data lines)", "", number(ShownCallSize(run, a.ListedLines)), ""});
    return table;
}

// Rows are found only if selection is the one their names were made under, since the shown name is
// part of the key. Without an analysis the map stays empty and NodeOf finds nothing.
RoutineRows::RoutineRows(const ProjectResult& run, const std::string& selection) {
    if (!run.Calls)
        return;
    for (std::uint32_t n = 0; n < run.Calls->Nodes.size(); ++n)
        if (const auto& k = run.Calls->Nodes[n].Item; k && *k < run.Analysis.Items.size()) {
            const ROMItem& item = run.Analysis.Items[*k];
            // The zero byte keeps name and address apart: "A1" at "2" and "A" at "12" would
            // otherwise share a key. If two nodes have the same key, try_emplace keeps the first.
            nodes_.try_emplace(DisplayName(item, selection) + '\0' + item.Address, n);
        }
}

std::optional<std::uint32_t> RoutineRows::NodeOf(const ResultRow& row) const {
    if (row.Type != 'R')
        return std::nullopt;
    // The key must be built exactly as in the constructor, so the row's AddressText has to be
    // spelled like the item's Address.
    const auto found = nodes_.find(row.Name + '\0' + row.AddressText);
    return found == nodes_.end() ? std::nullopt : std::optional(found->second);
}

// An unreachable routine without callers that calls Count and retains 4 reads "Never called.
// Callers: none. Callees: Count. Retained: 4."
std::string RoutineCallsText(const ProjectResult& run, std::uint32_t node) {
    const CallAnalysis& a = *run.Calls;
    const std::vector<std::string> callers = namesOf(run, a.Nodes[node].Callers);
    const std::vector<std::string> callees = namesOf(run, a.Callees(node));
    return std::string(a.Reachable[node] ? "" : "Never called. ") +
           "Callers: " + (callers.empty() ? "none" : joined(callers, ", ")) +
           ". Callees: " + (callees.empty() ? "none" : joined(callees, ", ")) +
           ". Retained: " + number(ShownCallSize(run, a.Retained[node])) + ".";
}
