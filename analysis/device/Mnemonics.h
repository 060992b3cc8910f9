#pragma once

// The words the family tables are written in: a mnemonic packed into one
// key, what an instruction does, and its operands as the code part's lexer
// (analysis/code) splits them. Reading them from a line is the lexer's part.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

enum class Op : std::uint8_t { None, Call, Jump, Branch, Return };

// A mnemonic packed into one word with its length in the top byte, so that
// naming it costs one comparison. The names looked for are shorter than
// MaxMnemonicKey; a longer mnemonic packs to 0 and matches none.
inline constexpr std::size_t MaxMnemonicKey = 7;
constexpr std::uint64_t MnemonicKey(std::string_view m) {
    if (m.size() > MaxMnemonicKey)
        return 0;
    std::uint64_t key = std::uint64_t{m.size()} << 56;
    for (std::size_t k = 0; k < m.size(); ++k) {
        char c = m[k];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        key |= std::uint64_t{static_cast<unsigned char>(c)} << (8 * k);
    }
    return key;
}

// A code line's mnemonic: its word as written, packed upper case (ARM
// without its ".W"/".N"), and the operands' text after it.
struct Mnemonic {
    std::uint64_t key = 0;
    std::string_view word;
    std::string_view tail;
};

// Operands split at commas and blanks; parentheses around a whole token go.
struct Operands {
    static constexpr std::size_t Most = 8;
    std::size_t count = 0;
    // The first count; the rest is never read, so never cleared: most code
    // lines split their operands.
    std::string_view item(std::size_t k) const { return {pieces[k].data, pieces[k].size}; }
    std::string_view first() const { return count ? item(0) : std::string_view(); }
    std::string_view last() const { return count ? item(count - 1) : std::string_view(); }
    void add(std::string_view t) { pieces[count++] = {t.data(), t.size()}; }

private:
    struct Piece {
        const char* data;
        std::size_t size;
    };
    std::array<Piece, Most> pieces;
};

// A line's operands, split into room when first asked for: what most
// mnemonics do does not depend on them. The lexer gives the split.
class LazyOperands {
public:
    using Split = void (*)(std::string_view text, Operands& into);
    LazyOperands(std::string_view text, Split split, Operands& room)
        : text_(text), split_(split), operands_(room) {}
    // Operands already split.
    explicit LazyOperands(Operands& split) : ready_(true), operands_(split) {}

    const Operands& operator()() const {
        if (!ready_) {
            split_(text_, operands_);
            ready_ = true;
        }
        return operands_;
    }

private:
    std::string_view text_;
    Split split_ = nullptr;
    mutable bool ready_ = false;
    Operands& operands_;
};
