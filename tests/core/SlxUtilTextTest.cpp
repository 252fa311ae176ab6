// Text and path helpers of SlxUtil.
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>

#include "core/SlxUtil.h"

using namespace slx;

namespace {

// Runs the function-pointer, text and path helpers of SlxUtil on small inputs. Most tests loop
// over a local table and add the row's input to the failure message, since the loop alone would
// not tell which row failed. The helpers deliver their results in different ways: joining changes
// its first argument, trimming works inside the caller's buffer, and the extracting and replacing
// ones return a new value. The two small functions at the top exist for their distinct addresses
// and are never called.
int EntryA(int X) {
    return X + 1;
}
int EntryB(int X) {
    return X + 2;
}

// All three calls reuse Target, so each also shows that an earlier pointer is replaced, in the
// last call even by null.
TEST(SlxUtilTextAssignProcAddressTest, TakesTheAddressElseTheDefault) {
    using Fn = int (*)(int);
    Fn Target = nullptr;
    SlxAssignProcAddress(Target, reinterpret_cast<void*>(&EntryA), &EntryB);
    EXPECT_EQ(Target, &EntryA);
    SlxAssignProcAddress(Target, nullptr, &EntryB);
    EXPECT_EQ(Target, &EntryB);
    SlxAssignProcAddress(Target, nullptr, nullptr);  // optional entry point left empty
    EXPECT_EQ(Target, nullptr);
}

// Both expected results start from the same S and Value, so a row shows where the two joining
// functions differ.
struct ConcatCase {
    const char* S;
    const char* Value;
    const char* Plain;      // SlxConcateField
    const char* SkipEmpty;  // SlxConcateEmptyField
};

// The separator depends on S being filled. For "a" and an empty value the plain form still adds it
// and gives "a;", while the other leaves "a". With an empty S neither adds one.
TEST(SlxUtilTextConcateTest, JoinsWithSeparatorOnlyBetweenItems) {
    const ConcatCase Cases[] = {
        {"", "a", "a", "a"}, {"a", "b", "a;b", "a;b"},       {"a", "", "a;", "a"},
        {"", "", "", ""},    {"a;b", "c", "a;b;c", "a;b;c"},
    };
    for (const ConcatCase& C : Cases) {
        std::string Plain = C.S;
        SlxConcateField(Plain, ";", C.Value);
        EXPECT_EQ(Plain, C.Plain) << C.S << " + " << C.Value;
        // A fresh copy, because the first call has already changed its own.
        std::string Skip = C.S;
        SlxConcateEmptyField(Skip, ";", C.Value);
        EXPECT_EQ(Skip, C.SkipEmpty) << C.S << " + " << C.Value;
    }
    std::string Conn = "eng=x";
    SlxConcateEmptyField(Conn, "; ", "dbn=y");
    EXPECT_EQ(Conn, "eng=x; dbn=y");
}

// Fields count from 1, and an index of 0, below 0 or past the last field gives an empty string.
// Empty fields keep their number: in "a;;b" field 2 is empty and field 3 is "b". A separator of
// several characters is matched as a whole, and with an empty separator the whole text is field 1.
TEST(SlxUtilTextExtractFieldTest, PicksTheIndexedField) {
    struct {
        const char* S;
        const char* Sep;
        int Index;
        const char* Field;
    } Cases[] = {
        {"9.0.2.3436", ".", 1, "9"}, {"9.0.2.3436", ".", 4, "3436"},
        {"9.0.2.3436", ".", 5, ""},  {"a;;b", ";", 1, "a"},
        {"a;;b", ";", 2, ""},        {"a;;b", ";", 3, "b"},
        {"a;", ";", 1, "a"},         {"a;", ";", 2, ""},
        {"a;", ";", 3, ""},          {";a", ";", 1, ""},
        {";a", ";", 2, "a"},         {"abc", ";", 1, "abc"},
        {"abc", ";", 2, ""},         {"abc", ";", 0, ""},
        {"abc", ";", -1, ""},        {"", ";", 1, ""},
        {"a::b::c", "::", 2, "b"},   {"a::b::c", "::", 3, "c"},
        {"a;b", "", 1, "a;b"},       {"a;b", "", 2, ""},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(SlxExtractField(C.S, C.Sep, C.Index), C.Field)
            << C.S << " at '" << C.Sep << "' #" << C.Index;
}

// A path starts with a slash or backslash, or with one or two dots directly followed by one. Dots
// alone, plain relative names and drive letters do not qualify.
TEST(SlxUtilTextIsPathTest, RootedOrDotRelative) {
    for (const char* S : {"/", "/data", "\\data", "./x", ".\\x", "../x", "..\\x", "//server"})
        EXPECT_TRUE(SlxIsPath(S)) << S;
    for (const char* S : {"", ".", "..", "...", ".x", "..x", "data/x", "data", "C:\\data", "~/x"})
        EXPECT_FALSE(SlxIsPath(S)) << S;
}

// Folders are cut off only for rooted, dot-relative or drive forms, so "data/sales.db" keeps its
// folder and gives "data/sales". Only the last extension goes, and a period in a folder name is
// not taken for one: "data.d/sales" stays whole.
TEST(SlxUtilTextExtractFilePrefixTest, NamePartWithoutExtension) {
    struct {
        const char* Path;
        const char* Prefix;
    } Cases[] = {
        // Windows forms
        {"C:\\data\\sales.db", "sales"},
        {"\\\\server\\share\\sales.db", "sales"},
        {"\\data\\sales.db", "sales"},
        {".\\sales.db", "sales"},
        {"..\\db\\sales.db", "sales"},
        {"C:sales.db", "sales"},
        {"data\\sales.db", "data\\sales"},
        // this platform's forms: "/" separates folders as well
        {"/data/sales.db", "sales"},
        {"//server/share/sales.db", "sales"},
        {"./sales.db", "sales"},
        {"../db/sales.db", "sales"},
        {"/data.d/sales", "sales"},
        {"data/sales.db", "data/sales"},
        {"data.d/sales", "data.d/sales"},
        // names
        {"sales", "sales"},
        {"sales.db", "sales"},
        {"sales.backup.db", "sales.backup"},
        {"", ""},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(SlxExtractFilePrefix(C.Path), C.Prefix) << C.Path;
}

// Chars is a set, not a word to search for: with "ab" and "-", "abcab" becomes "--c--", one
// replacement for each matching character. An empty replacement deletes the matches, and an empty
// set changes nothing.
TEST(SlxUtilTextReplaceCharTest, ReplacesEachCharacterOnce) {
    struct {
        const char* Chars;
        const char* Replacement;
        const char* S;
        const char* Result;
    } Cases[] = {
        {"\\", "/", "C:\\backup\\db\\", "C:/backup/db/"},
        {"\\", "", "a\\b\\c", "abc"},
        {"ab", "-", "abcab", "--c--"},
        {"", "x", "abc", "abc"},
        {"\\", "/", "", ""},
        // a replacement holding a character of the set is not replaced again
        {"\\", "\\\\", "a\\b", "a\\\\b"},
        {"a", "aa", "aXa", "aaXaa"},
        {"ab", "ba", "ab", "baba"},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(SlxReplaceChar(C.Chars, C.Replacement, C.S), C.Result)
            << C.S << " [" << C.Chars << "] -> " << C.Replacement;
}

// The bytes 0xE9 and 0xA0 must survive. They are negative where char is signed, so a plain "not
// above blank" comparison would cut them off.
TEST(SlxUtilTextTrimTrailBlanksTest, CutsControlAndBlankTailInPlace) {
    struct {
        const char* In;
        const char* Out;
    } Cases[] = {
        {"abc   \t\t\r", "abc"},
        {"    ", ""},
        {"", ""},
        {"a b  ", "a b"},
        {"  a", "  a"},
        {"x\x01\x1f\n", "x"},
        {"caf\xe9  ", "caf\xe9"},
        {"nbsp\xa0", "nbsp\xa0"},
    };
    for (const auto& C : Cases) {
        const std::size_t N = std::strlen(C.In) + 1;
        // The helper writes into its argument, so each literal is first copied to a writable
        // buffer of exactly its size.
        std::unique_ptr<char[]> Buf(new char[N]);
        std::memcpy(Buf.get(), C.In, N);
        EXPECT_EQ(SlxTrimTrailBlanks(Buf.get()), Buf.get());
        EXPECT_STREQ(Buf.get(), C.Out) << '"' << C.In << '"';
    }
    // Null is passed through, not dereferenced.
    EXPECT_EQ(SlxTrimTrailBlanks(nullptr), nullptr);
}

}  // namespace
