// The graph algorithms on graphs built by hand: no listing.

#include "analysis/calls/Graph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// Nodes named by one letter each, listed, with the sizes given.
struct Graph {
    CallAnalysis a;

    explicit Graph(std::initializer_list<std::uint64_t> sizes) {
        char name = 'a';
        for (std::uint64_t size : sizes) {
            CallNode& n = a.Nodes.emplace_back();
            n.Name = std::string(1, name++);
            n.Size = size;
            n.Listed = true;
        }
    }
    std::uint32_t operator[](char name) const { return static_cast<std::uint32_t>(name - 'a'); }
    Graph& edge(char from, char to, CallEdgeKind kind = CallEdgeKind::Call) {
        a.Nodes[(*this)[from]].Out.push_back({(*this)[to], kind});
        return *this;
    }
    Graph& entry(char node, EntryKind kind = EntryKind::Main) {
        a.Entries.push_back({(*this)[node], kind, {}});
        return *this;
    }
    // Everything at once, as the analysis does.
    CallAnalysis& run(const std::vector<std::uint32_t>& alsoRoots = {}) {
        calls::ComputeDepths(a);
        calls::ComputeDominators(a, alsoRoots);
        calls::LinkCallers(a);
        return a;
    }
    std::string names(const std::vector<std::uint32_t>& nodes) const {
        std::string text;
        for (std::uint32_t n : nodes)
            text += a.Nodes[n].Name;
        return text;
    }
    // "2+~? abc": levels, at least, unbounded, unknown, the chain.
    std::string depth(char node) const {
        const CallDepth& d = a.Depths[(*this)[node]];
        return std::to_string(d.Levels) + (d.AtLeast ? "+" : "") + (d.Unbounded ? "~" : "") +
               (d.Unknown ? "?" : "") + " " + names(d.Chain);
    }
    std::string dominator(char node) const {
        const std::uint32_t d = a.Dominator[(*this)[node]];
        return d == CallAnalysis::Root ? "root" : a.Nodes[d].Name;
    }
};

} // namespace

TEST(CallGraphAlgorithms, StronglyConnectedPartsComeCalleesFirst) {
    // a -> b -> c -> b, c -> d; e alone; an address edge d -> a makes no cycle.
    Graph g({1, 1, 1, 1, 1});
    g.edge('a', 'b').edge('b', 'c').edge('c', 'b', CallEdgeKind::Jump).edge('c', 'd');
    g.edge('d', 'a', CallEdgeKind::Address);
    std::vector<std::string> parts;
    for (const auto& part : calls::StronglyConnected(g.a.Nodes)) {
        std::string text = g.names(part);
        std::sort(text.begin(), text.end());
        parts.push_back(text);
    }
    EXPECT_EQ(parts, (std::vector<std::string>{"d", "bc", "a", "e"}));
}

TEST(CallGraphAlgorithms, DepthsCountCallsNotJumps) {
    // main -> a (call) -> b (jump) -> c (call): two levels.
    Graph g({4, 3, 2, 1});
    g.edge('a', 'b').edge('b', 'c', CallEdgeKind::Jump).edge('c', 'd').entry('a');
    g.run();
    EXPECT_EQ(g.depth('a'), "2 abcd");
    EXPECT_EQ(g.depth('b'), "1 bcd");
    EXPECT_EQ(g.depth('c'), "1 cd");
    EXPECT_EQ(g.depth('d'), "0 d");
    ASSERT_EQ(g.a.Entries.size(), 1u);
    EXPECT_EQ(g.a.Entries[0].Depth.Levels, 2u);
    EXPECT_TRUE(g.a.Cycles.empty());
}

TEST(CallGraphAlgorithms, RecursionIsUnboundedAndNamed) {
    // A cycle of calls a -> b -> c -> a reached from m, and d calling itself;
    // a cycle of jumps alone (e <-> f) is no recursion.
    Graph g({1, 1, 1, 1, 1, 1, 1});
    g.edge('a', 'b').edge('b', 'c').edge('c', 'a');
    g.edge('d', 'd');
    g.edge('e', 'f', CallEdgeKind::Jump).edge('f', 'e', CallEdgeKind::Jump);
    g.edge('g', 'a').edge('g', 'd').edge('g', 'e');
    g.entry('g');
    g.run();
    std::vector<std::string> cycles;
    for (const auto& cycle : g.a.Cycles) {
        std::string text = g.names(cycle);
        std::sort(text.begin(), text.end());
        cycles.push_back(text);
    }
    std::sort(cycles.begin(), cycles.end());
    EXPECT_EQ(cycles, (std::vector<std::string>{"abc", "d"}));
    for (char n : {'a', 'b', 'c', 'd', 'g'})
        EXPECT_TRUE(g.a.Depths[g[n]].Unbounded) << n;
    for (char n : {'e', 'f'})
        EXPECT_FALSE(g.a.Depths[g[n]].Unbounded) << n;
    // The chain goes round the cycle once and stops.
    EXPECT_EQ(g.names(g.a.Depths[g['a']].Chain).size(), 3u);
}

TEST(CallGraphAlgorithms, IndirectCallsTaskSwitchesAndLocalCallsMarkTheDepth) {
    Graph g({1, 1, 1, 1});
    g.a.Nodes[g['b']].IndirectSites = 1;
    g.a.Nodes[g['c']].TaskSwitch = true;
    g.a.Nodes[g['d']].LocalCall = true;
    g.edge('a', 'b').edge('a', 'c').edge('a', 'd').entry('a');
    g.run();
    EXPECT_EQ(g.depth('b'), "0+ b");
    EXPECT_EQ(g.depth('c'), "0? c");
    EXPECT_EQ(g.depth('d'), "1 d");
    EXPECT_EQ(g.depth('a'), "2+? ad");
}

TEST(CallGraphAlgorithms, ADiamondsJoinIsDominatedByItsFork) {
    // a -> b, a -> c, b -> d, c -> d, d -> e: removing b or c frees only
    // itself; removing a frees everything under it.
    Graph g({1, 10, 100, 1000, 10000});
    g.edge('a', 'b').edge('a', 'c').edge('b', 'd').edge('c', 'd').edge('d', 'e').entry('a');
    g.run();
    EXPECT_EQ(g.dominator('a'), "root");
    EXPECT_EQ(g.dominator('b'), "a");
    EXPECT_EQ(g.dominator('c'), "a");
    EXPECT_EQ(g.dominator('d'), "a");
    EXPECT_EQ(g.dominator('e'), "d");
    EXPECT_EQ(g.a.Retained[g['a']], 11111u);
    EXPECT_EQ(g.a.Retained[g['b']], 10u);
    EXPECT_EQ(g.a.Retained[g['c']], 100u);
    EXPECT_EQ(g.a.Retained[g['d']], 11000u);
    EXPECT_EQ(g.a.RootRetained, 11111u);
    // Callers, each once, over call and jump edges.
    EXPECT_EQ(g.names(g.a.Nodes[g['d']].Callers), "bc");
    EXPECT_EQ(g.names(g.a.ChainsTo(g['e'])[0]), "abde");
}

TEST(CallGraphAlgorithms, WhatNoRootReachesKeepsOnlyItself) {
    // b is called by nothing; c only by b; d is kept as a root of its own
    // (a vector table); e is an unlisted region nothing reaches.
    Graph g({1, 2, 4, 8, 16});
    g.a.Nodes[g['e']].Listed = false;
    g.edge('b', 'c').edge('d', 'a', CallEdgeKind::Address).entry('a');
    g.run({g['d']});
    EXPECT_EQ(g.names(g.a.Unreachable), "bc");
    for (char n : {'b', 'c', 'e'}) {
        EXPECT_FALSE(g.a.Reachable[g[n]]) << n;
        EXPECT_EQ(g.a.Retained[g[n]], g.a.Nodes[g[n]].Size) << n;
        EXPECT_EQ(g.dominator(n), "root") << n;
    }
    EXPECT_TRUE(g.a.Reachable[g['d']]);
    EXPECT_EQ(g.dominator('d'), "root");
    // a is reached from its entry and from d: only the root dominates it.
    EXPECT_EQ(g.dominator('a'), "root");
    EXPECT_EQ(g.a.RootRetained, 1u + 8u);
    // An address edge keeps its target but makes no caller.
    EXPECT_TRUE(g.a.Nodes[g['a']].Callers.empty());
}

TEST(CallGraphAlgorithms, ASelfLoopIsNoDominatorOfItself) {
    Graph g({5, 7});
    g.edge('a', 'a').edge('a', 'b').edge('b', 'b', CallEdgeKind::Jump).entry('a');
    g.run();
    EXPECT_EQ(g.dominator('a'), "root");
    EXPECT_EQ(g.dominator('b'), "a");
    EXPECT_EQ(g.a.Retained[g['a']], 12u);
    EXPECT_TRUE(g.a.Depths[g['a']].Unbounded);  // a calls itself
    EXPECT_FALSE(g.a.Depths[g['b']].Unbounded); // b only jumps to itself
}
