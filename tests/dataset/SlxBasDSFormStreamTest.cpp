// The parameter list's form stream "Data": its exact bytes, round trips,
// the older form, refused values and streams that are damaged or hostile.
#include <cstring>
#include <gtest/gtest.h>

#include "dataset/SlxBasDS.h"
#include "platform/vcl/Filer.h"

namespace {

using namespace slx;
using Bytes = std::vector<uint8_t>;

// Copies the bytes out before returning, because the stream's memory goes away with S. The copy
// runs from the start of the memory to Size(), wherever the writer left the position.
Bytes Write(const TSolenParams& L) {
    vcl::TMemoryStream S;
    L.WriteBinaryData(&S);
    const auto* P = static_cast<const uint8_t*>(S.Memory());
    return Bytes(P, P + S.Size());
}

// Writing leaves the position at the end, so without the rewind the reader would find no bytes. An
// empty vector may have no buffer behind data(), so nothing is written for it and the reader gets
// a stream of size 0.
void Read(TSolenParams& L, const Bytes& B) {
    vcl::TMemoryStream S;
    if (!B.empty())
        S.WriteBuffer(B.data(), int32_t(B.size()));
    S.SetPosition(0);
    L.ReadBinaryData(&S);
}

// Uses the byte order of the host; on a little-endian machine 2 becomes 02 00 00 00, the order of
// the literal bytes in WritesTheDocumentedBytes.
void Append32(Bytes& B, int32_t V) {
    const auto* P = reinterpret_cast<const uint8_t*>(&V);
    B.insert(B.end(), P, P + 4);
}

TEST(SlxBasDSFormStreamTest, WritesTheDocumentedBytes) {
    TSolenParams L(nullptr);
    TSolenParam* P = L.CreateParam("p");
    P->SetAlias("p");
    P->SetAsInteger(7);
    P->SetParamType(sptInput);
    // Thirty bytes, numbers low byte first: the version 0x7FFFFF01, count 1, name length 1 and
    // 0x70 ('p'), the alias in the same form, type byte 2 for stInteger, size 4, the value 7, and
    // three closing bytes 0, 1, 1. A change in this layout shows up here even when write and read
    // still agree with each other.
    const Bytes Expected = {0x01, 0xFF, 0xFF, 0x7F, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00,
                            0x00, 0x00, 0x70, 0x01, 0x00, 0x00, 0x00, 0x70, 0x02, 0x04,
                            0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x00, 0x01, 0x01};
    EXPECT_EQ(Write(L), Expected);
    TSolenParams Back(nullptr);
    Read(Back, Expected);
    EXPECT_TRUE(Back.IsEqual(&L));
}

// Every type, null and not, survives a write and a read, byte for byte.
TEST(SlxBasDSFormStreamTest, RoundTripIsByteForByte) {
    TSolenParams L(nullptr);
    L.CreateParam("s")->SetAsString("text");
    L.CreateParam("i")->SetAsInteger(-5);
    // This is 2^53 + 1, the first whole number a double cannot hold; a trip through floating point
    // would give 9007199254740992.
    L.CreateParam("big")->SetAsLargeInt(9007199254740993LL);
    L.CreateParam("f")->SetAsFloat(2.5);
    L.CreateParam("c")->SetAsCurrency(1.25);
    L.CreateParam("d")->SetAsDate(vcl::EncodeDate(2021, 3, 4));
    L.CreateParam("t")->SetAsTime(vcl::EncodeTime(13, 45, 30, 250));
    L.CreateParam("dt")->SetAsDateTime(
        vcl::ComposeDateTime(vcl::EncodeDate(1999, 12, 31), vcl::EncodeTime(23, 59, 59, 999)));
    L.CreateParam("b")->SetAsBoolean(true);
    // The explicit length 4 keeps the leading zero byte; built from the bare literal, the string
    // would be empty.
    L.CreateParam("bin")->SetAsBlob(std::string("\0\1\2\xff", 4));
    L.CreateParam("m")->SetAsMemo("memo");
    L.CreateParam("u");
    L.CreateParam("n")->SetDataType(stInteger);
    // Items(12) is "n", the thirteenth created. Clear leaves its type, so the list holds a null
    // with a known type as well as the untyped "u".
    L.Items(12)->Clear();
    L.CreateParam("?")->SetAsInteger(1);
    L.CreateParam("?")->SetAsInteger(2);
    for (int i = 0; i < L.Count(); ++i)
        L.Items(i)->SetParamType(TSolenParamType(i % 5));
    const Bytes First = Write(L);
    TSolenParams Back(nullptr);
    Read(Back, First);
    // Equal streams alone would not show a value that is lost the same way in both writes, so a
    // few items are also read back directly.
    EXPECT_EQ(Write(Back), First);
    EXPECT_EQ(Back.Items(2)->DataType(), stInt64);
    EXPECT_EQ(Back.Items(2)->GetAsLargeInt(), 9007199254740993LL);
    EXPECT_EQ(Back.Items(9)->GetAsString(), std::string("\0\1\2\xff", 4));
    EXPECT_TRUE(Back.Items(12)->IsNull());
    EXPECT_EQ(Back.Items(14)->GetAsInteger(), 2);
    EXPECT_EQ(Back.Count(), L.Count());
}

// Empty byte values have no bytes to copy: they round-trip as empty, not null
// (found by the form-stream fuzz target: the copy was handed no buffer).
TEST(SlxBasDSFormStreamTest, EmptyByteValuesRoundTrip) {
    TSolenParams L(nullptr);
    L.CreateParam("blob")->SetAsBlob(std::string());
    L.CreateParam("memo")->SetAsMemo(std::string());
    const Bytes First = Write(L);
    TSolenParams Back(nullptr);
    Read(Back, First);
    EXPECT_EQ(Write(Back), First);
    for (int i = 0; i < Back.Count(); ++i) {
        // Null and empty both read as an empty string, so IsNull is needed to tell them apart.
        EXPECT_FALSE(Back.Items(i)->IsNull()) << i;
        EXPECT_EQ(Back.Items(i)->GetAsString(), "") << i;
    }
}

TEST(SlxBasDSFormStreamTest, ReadsTheOlderForm) {
    Bytes B;
    // The older form opens with the count itself, where the newer one has the version 0x7FFFFF01.
    // Its records stop after the value, without the three closing bytes.
    Append32(B, 2);
    for (const char* Name : {"a", "b"}) {
        Append32(B, 1);
        B.push_back(uint8_t(Name[0]));
        Append32(B, 1);
        B.push_back(uint8_t(Name[0]));
        B.push_back(stInteger);
        Append32(B, 4);
        Append32(B, 9);
    }
    Append32(B, 0);  // the next property's bytes: never read
    TSolenParams L(nullptr);
    Read(L, B);
    ASSERT_EQ(L.Count(), 2);
    EXPECT_EQ(L.Items(1)->Name(), "b");
    EXPECT_EQ(L.Items(1)->GetAsInteger(), 9);
    // The older form stores neither of these: a parameter read from it counts as bound, and its
    // kind is unknown.
    EXPECT_TRUE(L.Items(1)->Bound());
    EXPECT_EQ(L.Items(1)->ParamType(), sptUnknown);
}

TEST(SlxBasDSFormStreamTest, RefusesAValueThatDoesNotFit) {
    TSolenParams L(nullptr);
    L.CreateParam("ok")->SetAsString(std::string(2047, 'x'));
    L.CreateParam("long")->SetAsString(std::string(2048, 'x'));
    vcl::TMemoryStream S;
    try {
        L.WriteBinaryData(&S);
        FAIL();
    } catch (const vcl::EWriteError& E) {
        EXPECT_NE(E.Message().find("'long'"), std::string::npos) << E.Message();
    }
    EXPECT_EQ(S.Size(), 0);  // nothing half-written
    // A value that does not convert to its type is refused by name too.
    TSolenParam* Bad = L.CreateParam("bad");
    // With the type set first, SetAsVariant keeps the text as given, so the failed conversion only
    // comes up in the write.
    Bad->SetDataType(stInteger);
    Bad->SetAsVariant(vcl::Variant("abc"));
    // The long item has to be removed, or the write would stop at it again and never name 'bad'.
    L.Items(1)->Free();
    try {
        L.WriteBinaryData(&S);
        FAIL();
    } catch (const vcl::EWriteError& E) {
        EXPECT_NE(E.Message().find("'bad'"), std::string::npos) << E.Message();
    }
    // Null values of any type store the placeholder.
    Bad->SetAsVariant(vcl::Null());
    TSolenParam* NullText = L.CreateParam("nt");
    NullText->SetDataType(stString);
    NullText->SetAsVariant(vcl::Null());
    TSolenParams Back(nullptr);
    Read(Back, Write(L));
    EXPECT_EQ(Back.Items(0)->GetAsString().size(), 2047u);
    ASSERT_EQ(Back.Count(), 3);
    EXPECT_TRUE(Back.Items(2)->IsNull());
    EXPECT_EQ(Back.Items(2)->DataType(), stString);
}

// A valid stream cut at every length, and records with hostile lengths:
// each is refused with an error, nothing is read past the end.
TEST(SlxBasDSFormStreamTest, DamagedStreamsAreRefused) {
    TSolenParams L(nullptr);
    L.CreateParam("name")->SetAsString("value");
    const Bytes Good = Write(L);
    for (size_t Cut = 1; Cut < Good.size(); ++Cut) {
        TSolenParams Back(nullptr);
        const Bytes Part(Good.begin(), Good.begin() + long(Cut));
        EXPECT_THROW(Read(Back, Part), vcl::EReadError) << Cut;
    }
    // Names holds the record's index while its name is still unread, and the quoted name once that
    // is known.
    struct Case {
        const char* What;
        std::function<void(Bytes&)> Build;
        const char* Names;  // text the message must hold
    };
    auto Head = [](Bytes& B, int32_t Count) {
        Append32(B, TSolenParams::GetVersion());
        Append32(B, Count);
    };
    const Case Cases[] = {
        {"negative name length",
         [&](Bytes& B) {
             Head(B, 1);
             Append32(B, -4);
         },
         "parameter 0"},
        {"huge name length",
         [&](Bytes& B) {
             Head(B, 1);
             Append32(B, 0x7FFFFFFF);
         },
         "parameter 0"},
        {"huge count",
         [&](Bytes& B) {
             // The count is not refused up front: record 0 is complete, with an empty name and
             // alias, type 0, which has no size or value, and the three closing bytes. The error
             // comes at record 1, where the bytes end.
             Head(B, 0x7FFFFFFF);
             Append32(B, 0);
             Append32(B, 0);
             B.push_back(0);
             B.insert(B.end(), {0, 0, 0});
         },
         "parameter 1"},
        {"alias past the end",
         [&](Bytes& B) {
             Head(B, 1);
             Append32(B, 1);
             B.push_back('x');
             Append32(B, 1000);
         },
         "'x'"},
        {"value size above the limit",
         [&](Bytes& B) {
             Head(B, 1);
             Append32(B, 1);
             B.push_back('v');
             Append32(B, 0);
             B.push_back(stString);
             Append32(B, 4096);
             B.insert(B.end(), 4096, 'a');
         },
         "'v'"},
        {"negative value size",
         [&](Bytes& B) {
             Head(B, 1);
             Append32(B, 1);
             B.push_back('v');
             Append32(B, 0);
             B.push_back(stBlob);
             Append32(B, -1);
         },
         "'v'"},
        {"short integer value",
         [&](Bytes& B) {
             Head(B, 1);
             Append32(B, 1);
             B.push_back('v');
             Append32(B, 0);
             B.push_back(stInteger);
             Append32(B, 2);
             // Two value bytes where an integer needs four, then the three closing bytes, so the
             // record is whole apart from its size.
             B.insert(B.end(), {1, 2, 0, 0, 0});
         },
         "'v'"},
        {"unknown data type",
         [&](Bytes& B) {
             Head(B, 1);
             Append32(B, 1);
             B.push_back('v');
             Append32(B, 0);
             B.push_back(200);
         },
         "'v'"},
    };
    for (const Case& C : Cases) {
        Bytes B;
        C.Build(B);
        TSolenParams Back(nullptr);
        try {
            Read(Back, B);
            ADD_FAILURE() << C.What;
        } catch (const vcl::EReadError& E) {
            EXPECT_NE(E.Message().find(C.Names), std::string::npos)
                << C.What << ": " << E.Message();
        }
    }
}

TEST(SlxBasDSFormStreamTest, EmptyStreamsGiveEmptyLists) {
    // A negative count is taken as no parameters, not as damage, and the read drops the items the
    // list had before.
    for (int32_t Count : {0, -3}) {
        Bytes B;
        Append32(B, TSolenParams::GetVersion());
        Append32(B, Count);
        TSolenParams L(nullptr);
        L.CreateParam("old");
        Read(L, B);
        EXPECT_EQ(L.Count(), 0);
    }
}

TEST(SlxBasDSFormStreamTest, DataPropertyIsWrittenOnlyWhenNeeded) {
    auto Store = [](TSolenParams& L, TSolenParams* Ancestor) {
        vcl::TMemoryStream S;
        vcl::TWriter W(&S);
        W.SetAncestor(Ancestor);
        W.WriteProperties(&L);
        return S.Size();
    };
    TSolenParams Empty(nullptr), One(nullptr), Same(nullptr);
    EXPECT_EQ(Store(Empty, nullptr), 1);  // just the end mark
    One.CreateParam("a")->SetAsInteger(1);
    Same.CreateParam("a")->SetAsInteger(1);
    EXPECT_GT(Store(One, nullptr), 1);
    // An equal ancestor suppresses the property and leaves the one-byte end mark; below, a
    // different value alone brings it back.
    EXPECT_EQ(Store(One, &Same), 1);
    Same.Items(0)->SetAsInteger(2);
    EXPECT_GT(Store(One, &Same), 1);
    // What the writer stored, the reader brings back.
    vcl::TMemoryStream S;
    vcl::TWriter(&S).WriteProperties(&One);
    S.SetPosition(0);
    TSolenParams Back(nullptr);
    vcl::TReader(&S).ReadProperties(&Back);
    EXPECT_TRUE(Back.IsEqual(&One));
}

}  // namespace
