// The edges: what each call, jump and taken address in the code part goes
// to, with the family's register loads for indirect calls; found in two
// halves at once on a large listing and added in listing order.

#include "analysis/calls/Analyzer.h"

#include <algorithm>

namespace calls {

using namespace code;

std::optional<Analyzer::Place> Analyzer::nodeAt(std::uint64_t address) const {
    if (auto n = listedAt(address))
        return Place{*n, address};
    auto it =
        std::upper_bound(regions_.begin(), regions_.end(), address,
                         [&](std::uint64_t a, std::uint32_t n) { return a < a_.Nodes[n].Address; });
    if (it == regions_.begin())
        return std::nullopt;
    --it;
    const CallNode& n = a_.Nodes[*it];
    if (address < n.Address + n.Size * code().addressesPerUnit)
        return Place{*it, address};
    return std::nullopt;
}

// A symbol among the labels of the same routine first, then any label, then
// the routines the table lists without code.
std::optional<Analyzer::Place> Analyzer::symbol(std::string_view name, std::uint32_t from) const {
    if (const std::uint32_t head = labels_.Find(name, placeName()); head != NameIndex::None) {
        const LabelPlace& first = places_[head];
        for (std::uint32_t k = first.begin; k < first.end; ++k)
            if (grouped_[k].node == from)
                return grouped_[k];
        return grouped_[first.begin];
    }
    if (const std::uint32_t n = byName_.Find(name, nodeName()); n != NameIndex::None)
        return Place{n, a_.Nodes[n].Address};
    return std::nullopt;
}

// The place a call or jump goes to; nullopt for a register no load names
// (set indirect) or a target outside every node.
std::optional<Analyzer::Place> Analyzer::resolve(std::size_t index, std::string_view target,
                                                 bool& indirect) const {
    const Record& r = record(index);
    indirect = false;
    if (target.starts_with('$')) {
        std::int64_t offset = 0;
        if (target.size() > 2) {
            const auto n = decimalNumber(target.substr(2));
            if (!n)
                return std::nullopt;
            offset =
                target[1] == '-' ? -static_cast<std::int64_t>(*n) : static_cast<std::int64_t>(*n);
        }
        return nodeAt(r.address + static_cast<std::uint64_t>(offset));
    }
    if (code().hashOffsetFrom && target.starts_with('#')) {
        const bool minus = target.size() > 1 && target[1] == '-';
        const auto n = decimalNumber(target.substr(minus ? 2 : 1));
        if (!n)
            return std::nullopt;
        const std::int64_t offset =
            minus ? -static_cast<std::int64_t>(*n) : static_cast<std::int64_t>(*n);
        return nodeAt(r.address + *code().hashOffsetFrom + static_cast<std::uint64_t>(offset));
    }
    if (const auto n = decimalNumber(target))
        return nodeAt(*n * code().numericTargetScale);
    if (code().isRegister(target)) {
        if (auto loaded = registerLoad(index, target))
            return loaded;
        indirect = true;
        return std::nullopt;
    }
    return symbol(symbolOf(target), r.owner);
}

// A constant loaded into the register just before (see RegisterLoads).
std::optional<Analyzer::Place> Analyzer::registerLoad(std::size_t index,
                                                      std::string_view reg) const {
    const RegisterLoads& loads = code().loads;
    if (!loads.loads || !loads.loads(reg))
        return std::nullopt;
    const std::uint32_t owner = record(index).owner;
    std::optional<std::uint64_t> low, high;
    std::string_view name;
    std::size_t seen = 0;
    for (std::size_t k = index; k-- > 0 && seen < RegisterLoadWindow;) {
        const Record& p = record(k);
        if (p.kind == LineKind::Label || p.kind == LineKind::Reference)
            continue;
        if (p.kind != LineKind::Code || p.owner != owner)
            break;
        ++seen;
        const Instruction in = decode(code(), restOf(p));
        const LoadStep step = loads.step(in.mnemonic, in.operands, reg);
        if (step.what == LoadStep::Skip)
            continue;
        if (step.what == LoadStep::Stop)
            break;
        if (const auto n = anyNumber(step.number))
            (step.low ? low : high) = *n;
        else if (step.low || name.empty())
            name = symbolOf(step.value);
        if (step.what == LoadStep::LastValue)
            break;
    }
    if (!name.empty())
        return symbol(name, owner);
    if (low && high)
        return nodeAt(loads.address(*low, *high));
    return std::nullopt;
}

void Analyzer::addEdge(std::uint32_t from, std::uint32_t to, CallEdgeKind kind) {
    auto& out = a_.Nodes[from].Out;
    for (CallEdge& e : out)
        if (e.Target == to) {
            if (kind < e.Kind) // a call outranks a jump, a jump a taken address
                e.Kind = kind;
            return;
        }
    out.push_back({to, kind});
}

bool Analyzer::isStackTop(std::string_view t) const {
    t = symbolOf(t);
    const auto& names = code().stackTop;
    return std::find(names.begin(), names.end(), t) != names.end();
}

// What a line adds to the graph, found apart from the graph: the lines of a
// large listing are read in two halves at once, and what they add is added
// in listing order after.
struct Analyzer::Effect {
    enum What : std::uint8_t { Edge, Taken, Indirect, LocalCall, TaskSwitch } what;
    CallEdgeKind kind = CallEdgeKind::Call;
    std::uint32_t from = 0; // a node; the record of an indirect call
    std::uint32_t to = 0;   // a node
};

// The lines the first reading marked: data, and code that jumps or names
// something; the rest can add no edge.
void Analyzer::readEdges() {
    std::vector<Effect> effects[2];
    inTwo(edges_.size(), CurrentTuning().CallsEdgesInTwoLines,
          [&](std::size_t first, std::size_t last) {
              effectsOf(first, last, effects[first == 0 ? 0 : 1]);
          });
    std::size_t indirect = 0;
    for (const auto& part : effects)
        for (const Effect& e : part)
            indirect += e.what == Effect::Indirect;
    a_.Indirect.reserve(indirect);
    for (const auto& part : effects)
        for (const Effect& e : part)
            switch (e.what) {
            case Effect::Edge:
                addEdge(e.from, e.to, e.kind);
                break;
            case Effect::Taken:
                rootTaken_.push_back(e.to);
                break;
            case Effect::Indirect: {
                const Record& r = record(e.from);
                ++a_.Nodes[r.owner].IndirectSites;
                a_.Indirect.push_back({r.owner, r.address, r.line});
                break;
            }
            case Effect::LocalCall:
                a_.Nodes[e.from].LocalCall = true;
                break;
            case Effect::TaskSwitch:
                a_.Nodes[e.from].TaskSwitch = true;
                break;
            }
}

void Analyzer::effectsOf(std::size_t first, std::size_t last, std::vector<Effect>& out) const {
    out.reserve(last - first);
    for (std::size_t k = first; k < last; ++k) {
        const std::uint32_t i = edges_[k];
        const Record& r = record(i);
        if (r.kind == LineKind::Data) {
            takenIn(restOf(r), r.owner == UINT32_MAX ? std::nullopt : std::optional(r.owner), out);
            continue;
        }
        if (r.owner == UINT32_MAX)
            continue;
        const Instruction in = decode(code(), restOf(r));
        const Operands& o = in.operands;
        for (const RegisterWrite& w : code().stackTopWrites)
            if (in.mnemonic.key == w.mnemonic && o.count > w.operand &&
                isStackTop(o.item(w.operand))) {
                out.push_back({Effect::TaskSwitch, {}, r.owner, 0});
                break;
            }
        if (const auto& pc = code().pcWrite; pc && in.mnemonic.key == pc->mnemonic &&
                                             o.count > pc->operand &&
                                             symbolOf(o.item(pc->operand)) == code().pcName) {
            out.push_back({Effect::Indirect, {}, i, 0});
            continue;
        }
        if (goesSomewhere(in.op)) {
            bool indirect = false;
            const auto place = resolve(i, in.target, indirect);
            if (indirect)
                out.push_back({Effect::Indirect, {}, i, 0});
            if (!place)
                continue;
            const bool call = in.op == Op::Call;
            if (place->node == r.owner) {
                if (call && place->address != a_.Nodes[r.owner].Address)
                    out.push_back(
                        {Effect::LocalCall, {}, r.owner, 0}); // a subroutine inside itself
                else if (call)
                    out.push_back({Effect::Edge, CallEdgeKind::Call, r.owner, r.owner});
                continue;
            }
            out.push_back({Effect::Edge, call ? CallEdgeKind::Call : CallEdgeKind::Jump, r.owner,
                           place->node});
            continue;
        }
        // A routine's name as a value keeps the routine.
        for (std::size_t t = 0; t < o.count; ++t)
            taken(o.item(t), r.owner, out);
    }
}

void Analyzer::taken(std::string_view token, std::optional<std::uint32_t> from,
                     std::vector<Effect>& out) const {
    if (token.empty() || isDigit(token.front()) || code().isRegister(token))
        return;
    const std::string_view name = symbolOf(token);
    if (name.empty() || isDigit(name.front()) || isLocalLabel(name) || name.front() == '[' ||
        name.front() == '-')
        return;
    const std::uint32_t found = byName_.Find(name, nodeName());
    if (found == NameIndex::None || (from && found == *from))
        return;
    if (from)
        out.push_back({Effect::Edge, CallEdgeKind::Address, *from, found});
    else
        out.push_back({Effect::Taken, {}, 0, found});
}

void Analyzer::takenIn(std::string_view rest, std::optional<std::uint32_t> from,
                       std::vector<Effect>& out) const {
    while (!rest.empty() && (rest.front() == ';' || isBlank(rest.front())))
        rest.remove_prefix(1);
    const Operands o = splitOperands(rest);
    for (std::size_t k = 0; k < o.count; ++k)
        taken(o.item(k), from, out);
}

} // namespace calls
