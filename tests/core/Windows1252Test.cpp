// The one byte/character table: what every side shows our bytes as, and the
// UTF-8 the reports write them in.

#include "platform/core/Windows1252.h"
#include "platform/core/SysUtils.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {
std::string everyByte() {
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    return all;
}
} // namespace

TEST(Windows1252, EveryByteIsOneCharacterAndComesBack) {
    std::set<char16_t> seen;
    for (int b = 0; b < 256; ++b) {
        const char16_t ch = Windows1252Char(static_cast<unsigned char>(b));
        EXPECT_TRUE(seen.insert(ch).second) << "two bytes show as U+" << std::hex << int(ch);
        EXPECT_EQ(Windows1252Byte(ch), static_cast<char>(b)) << b;
        // Outside 0x80 to 0x9F each byte is the Latin-1 character of its number.
        if (b < 0x80 || b > 0x9F) {
            EXPECT_EQ(ch, b);
        }
    }
    const struct {
        unsigned char byte;
        char16_t shown;
    } known[] = {
        {0x80, u'€'},
        {0x8A, u'Š'},
        {0x91, u'‘'},
        {0x99, u'™'},
        {0x9F, u'Ÿ'},
        // Unassigned: kept as the control characters of their own number.
        {0x81, 0x81},
        {0x8D, 0x8D},
        {0x8F, 0x8F},
        {0x90, 0x90},
        {0x9D, 0x9D},
    };
    for (const auto& k : known)
        EXPECT_EQ(Windows1252Char(k.byte), k.shown) << int(k.byte);

    // The C1 controls the code page puts letters in place of have no byte.
    for (char16_t ch : {u'\u0080', u'\u008A', u'\u009F', u'☃', u'\uFFFD'})
        EXPECT_EQ(Windows1252Byte(ch), std::nullopt) << int(ch);
}

TEST(Windows1252, TextBothWaysOnEveryByte) {
    const std::string all = everyByte();

    std::u16string wide(all.size(), u'\0');
    Windows1252ToUtf16(all, wide.data());
    for (std::size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(wide[i], Windows1252Char(static_cast<unsigned char>(all[i])));
    EXPECT_EQ(Utf16ToWindows1252(std::u16string_view(wide)), all);
    // wchar_t units as the Win32 side has them, one unit one byte.
    std::wstring units(all.size(), L'\0');
    Windows1252ToUtf16(all, units.data());
    EXPECT_EQ(Utf16ToWindows1252(std::wstring_view(units)), all);
    EXPECT_EQ(Utf16ToWindows1252(std::u16string_view(u"a\u2603\u0080\U0001F600b")), "a????b");

    const std::string utf8 = Windows1252ToUtf8(all);
    EXPECT_EQ(Utf8ToWindows1252(utf8), all);
    EXPECT_EQ(MixedToUtf8(all), utf8);
    EXPECT_EQ(Windows1252ToUtf8("\x80\x81\x9d\xff"), "\xe2\x82\xac\xc2\x81\xc2\x9d\xc3\xbf");
    EXPECT_EQ(Utf8ToWindows1252("\xc2\x80"), std::nullopt); // U+0080: 0x80 is the euro sign
    EXPECT_EQ(Utf8ToWindows1252("\xf0\x9f\x98\x80"), std::nullopt);
}
