#include "Graph.h"

#include <algorithm>
#include <utility>

namespace calls {

std::vector<std::vector<std::uint32_t>> StronglyConnected(const std::vector<CallNode>& nodes) {
    const std::size_t count = nodes.size();
    std::vector<std::uint32_t> index(count, UINT32_MAX), low(count, 0);
    std::vector<bool> onStack(count, false);
    std::vector<std::uint32_t> stack;
    std::vector<std::vector<std::uint32_t>> result;
    std::uint32_t next = 0;
    struct Frame {
        std::uint32_t node;
        std::size_t edge;
    };
    for (std::uint32_t start = 0; start < count; ++start) {
        if (index[start] != UINT32_MAX)
            continue;
        std::vector<Frame> frames{{start, 0}};
        index[start] = low[start] = next++;
        stack.push_back(start);
        onStack[start] = true;
        while (!frames.empty()) {
            Frame& f = frames.back();
            const auto& out = nodes[f.node].Out;
            if (f.edge < out.size()) {
                const CallEdge& e = out[f.edge++];
                if (e.Kind == CallEdgeKind::Address)
                    continue;
                const std::uint32_t t = e.Target;
                if (index[t] == UINT32_MAX) {
                    index[t] = low[t] = next++;
                    stack.push_back(t);
                    onStack[t] = true;
                    frames.push_back({t, 0});
                } else if (onStack[t]) {
                    low[f.node] = std::min(low[f.node], index[t]);
                }
                continue;
            }
            const std::uint32_t v = f.node;
            frames.pop_back();
            if (!frames.empty())
                low[frames.back().node] = std::min(low[frames.back().node], low[v]);
            if (low[v] == index[v]) {
                auto& component = result.emplace_back();
                std::uint32_t w;
                do {
                    w = stack.back();
                    stack.pop_back();
                    onStack[w] = false;
                    component.push_back(w);
                } while (w != v);
            }
        }
    }
    return result;
}

void ComputeDepths(CallAnalysis& a) {
    const std::size_t count = a.Nodes.size();
    a.Depths.assign(count, {});
    std::vector<std::uint32_t> componentOf(count);
    const auto comps = StronglyConnected(a.Nodes);
    for (std::uint32_t c = 0; c < comps.size(); ++c)
        for (std::uint32_t n : comps[c])
            componentOf[n] = c;
    std::vector<std::uint32_t> next(count, UINT32_MAX); // the edge the chain follows
    for (std::uint32_t c = 0; c < comps.size(); ++c) {
        const auto& members = comps[c];
        bool cycle = false;
        for (std::uint32_t n : members)
            for (const CallEdge& e : a.Nodes[n].Out)
                if (e.Kind == CallEdgeKind::Call && componentOf[e.Target] == c)
                    cycle = true;
        if (cycle) {
            std::vector<std::uint32_t> names(members.rbegin(), members.rend());
            a.Cycles.push_back(std::move(names));
        }
        // Within a component of jumps alone every member reaches every other
        // at no cost: they share one depth.
        CallDepth best;
        std::uint32_t bestFrom = UINT32_MAX, bestTo = UINT32_MAX;
        for (std::uint32_t n : members) {
            const CallNode& node = a.Nodes[n];
            if (node.LocalCall)
                best.Levels = std::max<std::uint32_t>(best.Levels, 1);
            best.AtLeast = best.AtLeast || node.IndirectSites > 0;
            best.Unknown = best.Unknown || node.TaskSwitch;
            for (const CallEdge& e : node.Out) {
                if (e.Kind == CallEdgeKind::Address || componentOf[e.Target] == c)
                    continue;
                const CallDepth& d = a.Depths[e.Target];
                best.AtLeast = best.AtLeast || d.AtLeast;
                best.Unknown = best.Unknown || d.Unknown;
                best.Unbounded = best.Unbounded || d.Unbounded;
                const std::uint32_t levels = d.Levels + (e.Kind == CallEdgeKind::Call ? 1u : 0u);
                if (levels > best.Levels ||
                    (levels == best.Levels && bestTo == UINT32_MAX && levels > 0)) {
                    best.Levels = levels;
                    bestFrom = n;
                    bestTo = e.Target;
                }
            }
        }
        best.Unbounded = best.Unbounded || cycle;
        for (std::uint32_t n : members) {
            a.Depths[n].Levels = best.Levels;
            a.Depths[n].AtLeast = best.AtLeast;
            a.Depths[n].Unknown = best.Unknown;
            a.Depths[n].Unbounded = best.Unbounded;
            next[n] = n == bestFrom ? bestTo : bestFrom;
        }
        if (bestFrom == UINT32_MAX)
            for (std::uint32_t n : members) {
                // Around the cycle, so that the chain names it.
                next[n] = UINT32_MAX;
                for (const CallEdge& e : a.Nodes[n].Out)
                    if (e.Kind != CallEdgeKind::Address && componentOf[e.Target] == c &&
                        e.Target != n) {
                        next[n] = e.Target;
                        break;
                    }
            }
    }
    for (std::uint32_t n = 0; n < count; ++n) {
        auto& chain = a.Depths[n].Chain;
        for (std::uint32_t at = n; at != UINT32_MAX && chain.size() <= MaxChainShown;
             at = next[at]) {
            if (std::find(chain.begin(), chain.end(), at) != chain.end())
                break;
            chain.push_back(at);
        }
    }
    for (CallEntry& e : a.Entries)
        e.Depth = a.Depths[e.Node];
}

// Cooper, Harvey and Kennedy's iterative dominators over every edge kind,
// from a root (node count) above the entries.
void ComputeDominators(CallAnalysis& a, const std::vector<std::uint32_t>& alsoRoots) {
    const std::uint32_t count = static_cast<std::uint32_t>(a.Nodes.size());
    const std::uint32_t root = count;
    std::vector<std::vector<std::uint32_t>> succ(count + 1), pred(count + 1);
    auto link = [&](std::uint32_t from, std::uint32_t to) {
        succ[from].push_back(to);
        pred[to].push_back(from);
    };
    for (const CallEntry& e : a.Entries)
        link(root, e.Node);
    for (std::uint32_t n : alsoRoots)
        link(root, n);
    for (std::uint32_t n = 0; n < count; ++n)
        for (const CallEdge& e : a.Nodes[n].Out)
            if (e.Target != n)
                link(n, e.Target);
    // Reverse postorder from the root.
    std::vector<std::uint32_t> order, number(count + 1, UINT32_MAX);
    std::vector<bool> seen(count + 1, false);
    std::vector<std::pair<std::uint32_t, std::size_t>> frames{{root, 0}};
    seen[root] = true;
    while (!frames.empty()) {
        auto& [v, k] = frames.back();
        if (k < succ[v].size()) {
            const std::uint32_t t = succ[v][k++];
            if (!seen[t]) {
                seen[t] = true;
                frames.push_back({t, 0});
            }
            continue;
        }
        order.push_back(v);
        frames.pop_back();
    }
    std::reverse(order.begin(), order.end());
    for (std::uint32_t i = 0; i < order.size(); ++i)
        number[order[i]] = i;
    std::vector<std::uint32_t> idom(count + 1, UINT32_MAX);
    idom[root] = root;
    auto intersect = [&](std::uint32_t x, std::uint32_t y) {
        while (x != y) {
            while (number[x] > number[y])
                x = idom[x];
            while (number[y] > number[x])
                y = idom[y];
        }
        return x;
    };
    for (bool changed = true; changed;) {
        changed = false;
        for (std::size_t i = 1; i < order.size(); ++i) {
            const std::uint32_t v = order[i];
            std::uint32_t d = UINT32_MAX;
            for (std::uint32_t p : pred[v])
                if (idom[p] != UINT32_MAX)
                    d = d == UINT32_MAX ? p : intersect(p, d);
            if (d != idom[v]) {
                idom[v] = d;
                changed = true;
            }
        }
    }
    a.Dominator.assign(count, CallAnalysis::Root);
    a.Retained.assign(count, 0);
    a.Reachable.assign(count, false);
    std::vector<std::uint64_t> retained(count + 1, 0);
    for (std::size_t i = order.size(); i-- > 0;) {
        const std::uint32_t v = order[i];
        if (v != root)
            retained[v] += a.Nodes[v].Size;
        if (v != root)
            retained[idom[v]] += retained[v];
    }
    for (std::uint32_t n = 0; n < count; ++n) {
        a.Reachable[n] = seen[n];
        if (!seen[n]) {
            a.Retained[n] = a.Nodes[n].Size; // its own, as no root keeps it
            if (a.Nodes[n].Listed)
                a.Unreachable.push_back(n);
            continue;
        }
        a.Retained[n] = retained[n];
        a.Dominator[n] = idom[n] == root ? CallAnalysis::Root : idom[n];
    }
    a.RootRetained = retained[root];
}

void LinkCallers(CallAnalysis& a) {
    for (const CallNode& n : a.Nodes)
        for (const CallEdge& e : n.Out)
            if (e.Kind != CallEdgeKind::Address) {
                // Edges keep one per target, so each caller comes once.
                a.Nodes[e.Target].Callers.push_back(
                    static_cast<std::uint32_t>(&n - a.Nodes.data()));
            }
}

} // namespace calls
