// The call graph's run: its passes in order (Analyzer.h).

#include "analysis/calls/Analyzer.h"
#include "analysis/calls/Graph.h"

#include <utility>

namespace calls {

// Keeps lines and items by reference and reads no items yet: CallsBeside constructs this before
// they are complete. Both must outlive the run.
Analyzer::Analyzer(const TStringList& lines, std::string_view device, const ROMItems& items)
    : lines_(lines), items_(items), rules_(RulesOf(device)) {
    a_.Family = rules_.family;
    a_.HardwareStack = HardwareStackOf(device);
}

CallAnalysis Analyzer::Finish(std::size_t codeEnd) {
    readTable(codeEnd);
    findListedOwners();
    assignOwners();
    readEdges();
    findEntries();
    ComputeDepths(a_);
    ComputeDominators(a_, rootTaken_);
    LinkCallers(a_);
    // Moves the member out instead of copying the whole graph, so Finish serves once per Analyzer.
    return std::move(a_);
}

} // namespace calls

CallAnalysis AnalyzeCalls(const TStringList& lines, std::string_view deviceName,
                          const ROMItems& items) {
    return calls::Analyzer(lines, deviceName, items).Run();
}
