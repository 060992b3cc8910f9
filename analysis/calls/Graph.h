#pragma once

// The graph algorithms. They see only the graph: the nodes with their sizes,
// marks and edges, and the entries; no listing. So they are tested on
// graphs built by hand.

#include "analysis/calls/CallGraph.h"

#include <cstdint>
#include <vector>

namespace calls {

// Strongly connected components over call and jump edges (Tarjan, without
// recursion); components come out callees first.
std::vector<std::vector<std::uint32_t>> StronglyConnected(const std::vector<CallNode>& nodes);

// Each node's depth in return-stack levels with its deepest chain, the
// cycles of calls (Cycles), and the entries' depths.
void ComputeDepths(CallAnalysis& graph);

// The dominator tree under a root above the entries and alsoRoots (what is
// kept without a call: vector tables, taken addresses): Dominator, Retained,
// Reachable, RootRetained, and the listed nodes no root reaches
// (Unreachable).
void ComputeDominators(CallAnalysis& graph, const std::vector<std::uint32_t>& alsoRoots);

// Each node's callers over call and jump edges, each once.
void LinkCallers(CallAnalysis& graph);

} // namespace calls
