#include "common/code_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace orva::common;

namespace {

std::string AllBytes() {
    std::string s;
    for (int b = 0; b < 256; ++b) s += static_cast<char>(b);
    return s;
}

}  // namespace

TEST(CodePageTest, EveryByteSurvivesARoundTrip) {
    std::string all = AllBytes();
    EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(all)), all);
    EXPECT_EQ(Utf8ToCp437(Cp437ToUtf8(all)), all);
    // The UTF-8 form is valid, so sanitising leaves it alone.
    EXPECT_EQ(SanitizeUtf8(Cp1252ToUtf8(all)), Cp1252ToUtf8(all));
    EXPECT_EQ(SanitizeUtf8(Cp437ToUtf8(all)), Cp437ToUtf8(all));
}

TEST(CodePageTest, KnownCharacters) {
    struct Case {
        unsigned char byte;
        const char* cp437;
        const char* cp1252;
    } cases[] = {
        {0x41, "A", "A"},        {0x80, "Ç", "€"},
        {0x81, "ü", "\xC2\x81"},  // unassigned in 1252: the C1 control of that value
        {0x8D, "ì", "\xC2\x8D"}, {0x9D, "¥", "\xC2\x9D"},
        {0x9F, "ƒ", "Ÿ"},        {0xA0, "á", "\xC2\xA0"},
        {0xB0, "░", "°"},        {0xE1, "ß", "á"},
        {0xF8, "°", "ø"},        {0xFF, "\xC2\xA0", "ÿ"},
    };
    for (const Case& c : cases) {
        std::string byte(1, static_cast<char>(c.byte));
        EXPECT_EQ(Cp437ToUtf8(byte), c.cp437) << std::hex << int(c.byte);
        EXPECT_EQ(Cp1252ToUtf8(byte), c.cp1252) << std::hex << int(c.byte);
        EXPECT_EQ(Utf8ToCp437(c.cp437), byte);
        EXPECT_EQ(Utf8ToCp1252(c.cp1252), byte);
    }
}

TEST(CodePageTest, WhatACodePageCannotHoldBecomesAQuestionMark) {
    EXPECT_EQ(Utf8ToCp1252("a€░中😀"), "a\x80???");
    EXPECT_EQ(Utf8ToCp437("a€░中"), "a?\xB0?");
    // Bytes that are not UTF-8 (a stray continuation, an overlong form, a surrogate, a cut
    // sequence) each become one "?".
    EXPECT_EQ(Utf8ToCp1252("\x80x\xC0\xAF\xED\xA0\x80\xE2\x82"), "?x???????");
    EXPECT_EQ(Cp437ToCp1252("\x81\xB0Z"), "\xFC?Z");
    EXPECT_EQ(Cp1252ToCp437("\xFC\x80Z"), "\x81?Z");
    EXPECT_EQ(Cp1252ToCp437(Cp437ToCp1252("\x81\x94\x9A")), "\x81\x94\x9A");
}

TEST(CodePageTest, SanitizeReadsStrayBytesAsAnsi) {
    EXPECT_EQ(SanitizeUtf8("café 45°"), "café 45°");
    EXPECT_EQ(SanitizeUtf8("caf\xE9 45\xB0"), "café 45°");
    EXPECT_EQ(SanitizeUtf8("\xE2\x82"), "â‚");  // a cut euro sign
    EXPECT_EQ(SanitizeUtf8(std::string("a\0b", 3)), std::string("a\0b", 3));
}

// Each piece from a buffer of exactly its size, so a read past its end is seen.
static void Feed(Utf8Check& check, std::string_view piece) {
    const std::vector<char> exact(piece.begin(), piece.end());
    check.Feed(std::string_view(exact.data(), exact.size()));
}

// ASCII is taken many bytes at a time: a character or a bad byte is seen wherever it falls
// among them and wherever the bytes end, whole or fed in two pieces.
TEST(CodePageTest, Utf8CheckSeesEveryByteOfLongAsciiRuns) {
    struct Case {
        const char* name;
        std::string bytes;
        bool valid, multiByte;
    };
    const std::vector<Case> cases = {
        {"a character", "\xC3\xA9", true, true},
        {"a bad byte", "\xFF", false, false},
        {"a cut character", "\xE2\x82", false, false},
    };
    for (size_t length : {0u, 7u, 8u, 31u, 32u, 33u, 64u, 95u}) {
        const std::string ascii(length, 'a');
        Utf8Check plain;
        Feed(plain, ascii);
        EXPECT_TRUE(plain.Valid());
        EXPECT_FALSE(plain.MultiByte()) << length;
        for (const Case& c : cases) {
            for (size_t at = 0; at <= length; at += (length > 40 ? 13 : 1)) {
                std::string text = ascii;
                text.insert(at, c.bytes);
                for (size_t cut : {size_t(0), text.size() / 2}) {
                    Utf8Check check;
                    Feed(check, std::string_view(text).substr(0, cut));
                    Feed(check, std::string_view(text).substr(cut));
                    EXPECT_EQ(check.Valid(), c.valid) << c.name << " at " << at << " of " << length;
                    if (c.valid) {
                        EXPECT_EQ(check.MultiByte(), c.multiByte) << c.name << " at " << at;
                    }
                }
            }
        }
    }
}
