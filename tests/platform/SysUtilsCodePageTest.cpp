#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/win/Windows.h"

using namespace win;

namespace {

// The Windows-1252 characters that code page 850 also has: ASCII, the whole
// Latin-1 upper half and the florin sign.
bool Shared(int Ansi) {
    return Ansi < 0x80 || Ansi >= 0xA0 || Ansi == 0x83;
}

// One character through the buffer conversions the sessions use.
unsigned char AnsiToOemChar(unsigned char C) {
    char B = char(C);
    CharToOemBuffA(&B, &B, 1);
    return static_cast<unsigned char>(B);
}
unsigned char OemToAnsiChar(unsigned char C) {
    char B = char(C);
    OemToCharBuffA(&B, &B, 1);
    return static_cast<unsigned char>(B);
}

TEST(SysUtilsCodePageTest, SharedCharactersRoundTrip) {
    int SharedCount = 0;
    for (int A = 0; A < 256; ++A) {
        if (!Shared(A))
            continue;
        ++SharedCount;
        unsigned char O = AnsiToOemChar(static_cast<unsigned char>(A));
        EXPECT_EQ(OemToAnsiChar(O), A) << "ANSI 0x" << std::hex << A;
    }
    EXPECT_EQ(SharedCount, 128 + 96 + 1);
}

TEST(SysUtilsCodePageTest, SharedCharactersHaveDistinctOemCodes) {
    std::vector<int> Seen(256, -1);
    for (int A = 0; A < 256; ++A) {
        if (!Shared(A))
            continue;
        int O = AnsiToOemChar(static_cast<unsigned char>(A));
        EXPECT_EQ(Seen[size_t(O)], -1) << "OEM 0x" << std::hex << O << " used twice";
        Seen[size_t(O)] = A;
    }
}

TEST(SysUtilsCodePageTest, KnownPairs) {
    struct Pair {
        const char* Name;
        unsigned char Ansi, Oem;
    };
    const std::vector<Pair> Pairs = {
        {"u umlaut", 0xFC, 0x81}, {"U umlaut", 0xDC, 0x9A}, {"a umlaut", 0xE4, 0x84},
        {"A umlaut", 0xC4, 0x8E}, {"o umlaut", 0xF6, 0x94}, {"O umlaut", 0xD6, 0x99},
        {"sharp s", 0xDF, 0xE1},  {"e acute", 0xE9, 0x82},  {"C cedilla", 0xC7, 0x80},
        {"pound", 0xA3, 0x9C},    {"florin", 0x83, 0x9F},   {"no-break space", 0xA0, 0xFF},
        {"section", 0xA7, 0xF5},  {"degree", 0xB0, 0xF8},   {"multiply", 0xD7, 0x9E},
        {"y umlaut", 0xFF, 0x98}, {"n tilde", 0xF1, 0xA4},  {"A", 'A', 'A'},
    };
    for (const auto& P : Pairs) {
        EXPECT_EQ(AnsiToOemChar(P.Ansi), P.Oem) << P.Name;
        EXPECT_EQ(OemToAnsiChar(P.Oem), P.Ansi) << P.Name;
    }
}

TEST(SysUtilsCodePageTest, CharactersWithoutEquivalentGetABestFit) {
    struct Fit {
        const char* Name;
        unsigned char From, To;
        bool ToOem;
    };
    const std::vector<Fit> Fits = {
        {"S caron", 0x8A, 'S', true},         {"left double quote", 0x93, '"', true},
        {"en dash", 0x96, '-', true},         {"euro", 0x80, '?', true},
        {"unassigned 0x81", 0x81, '?', true}, {"light horizontal", 0xC4, '-', false},
        {"light vertical", 0xB3, '|', false}, {"corner", 0xDA, '+', false},
        {"dotless i", 0xD5, 'i', false},      {"shade", 0xB0, '?', false},
    };
    for (const auto& F : Fits) {
        unsigned char Got = F.ToOem ? AnsiToOemChar(F.From) : OemToAnsiChar(F.From);
        EXPECT_EQ(Got, F.To) << F.Name;
    }
}

TEST(SysUtilsCodePageTest, BufferConversionInPlaceAndWithNul) {
    std::string S(
        "Gr\xFC\xDF"
        "e\0x",
        7);
    std::string Oem = CharToOem(S);
    EXPECT_EQ(Oem, std::string("Gr\x81\xE1"
                               "e\0x",
                               7));
    EXPECT_EQ(OemToChar(Oem), S);

    char Buf[] = "\xE4\xF6\xFC";
    EXPECT_EQ(CharToOemBuffA(Buf, Buf, 3), 1);
    EXPECT_EQ(std::string(Buf), "\x84\x94\x81");
    EXPECT_EQ(OemToCharBuffA(Buf, Buf, 2), 1);  // only the given length
    EXPECT_EQ(std::string(Buf), "\xE4\xF6\x81");
}

TEST(SysUtilsCodePageCompareTest, IgnoresCaseWithTheFixedFold) {
    struct Case {
        std::string A, B;
        int Sign;
    };
    const std::vector<Case> Cases = {
        {"abc", "ABC", 0},
        {"\xE4pfel", "\xC4PFEL", 0},  // a umlaut / A umlaut
        {"\x9A", "\x8A", 0},          // s caron
        {"\xFF", "\x9F", 0},          // y umlaut
        {"\xF7", "\xD7", 1},          // divide and multiply are no case pair
        {"a", "b", -1},
        {"ab", "a", 1},
        {"", "", 0},
        {"a_", "ab", -1},  // '_' sorts before the letters
        {std::string("a\0b", 3), std::string("A\0B", 3), 0},
    };
    for (const auto& C : Cases) {
        int R = CompareStrIgnoreCase(C.A, C.B);
        EXPECT_EQ((R > 0) - (R < 0), C.Sign) << C.A << " vs " << C.B;
        int W = CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, C.A.data(), int(C.A.size()),
                               C.B.data(), int(C.B.size()));
        EXPECT_EQ(W, C.Sign < 0 ? CSTR_LESS_THAN : C.Sign == 0 ? CSTR_EQUAL : CSTR_GREATER_THAN);
    }
    EXPECT_EQ(CompareStringA(LOCALE_USER_DEFAULT, 0, "abc", -1, "ABC", -1), CSTR_GREATER_THAN);
    EXPECT_EQ(CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, "abc", -1, "ABC", -1),
              CSTR_EQUAL);
    EXPECT_EQ(CompareStringA(LOCALE_USER_DEFAULT, 0, nullptr, -1, "a", -1), 0);
}

}  // namespace
