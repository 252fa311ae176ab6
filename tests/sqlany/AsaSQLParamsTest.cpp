// Host variables and long values through server variables, both directions.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "core/SolenBlob.h"
#include "support/sqlany/AsaSqlFixture.h"

namespace {

using namespace slx;
using slxtest::AsaSqlFixture;

// Checks how parameter values reach the server and how long values come back. Execute binds a
// value that fits its slot directly; a longer one is put together piece by piece in a server
// variable, which is dropped afterwards. Reading mirrors this: a short value comes from its slot,
// a longer one in pieces through dbpp_get_data. The tests make their own tables, write predictable
// data, and compare both the data read back and the recorded client calls, which show the path a
// value took.
std::string Pattern(size_t N, int Seed) {
    std::string S(N, '\0');
    // 13 is half of 26, so the text alternates between two letters that depend on Seed: Seed 1
    // gives "bobo".
    for (size_t i = 0; i < N; ++i)
        S[i] = static_cast<char>('a' + (i * 13 + Seed) % 26);
    return S;
}

// Bytes with zeros among them (every 256th), as binary data has.
std::string Binary(size_t N, int Seed) {
    std::string S(N, '\0');
    for (size_t i = 0; i < N; ++i)
        S[i] = static_cast<char>((i * 31 + Seed) % 256);
    // From three bytes on, the second byte is zero, so even short values would be cut off by code
    // that takes them for zero-terminated text.
    if (N > 2)
        S[1] = '\0';
    return S;
}

vcl::Variant ByteArray(const std::string& S) {
    return TSolenSQL::StrToVarByte(S.data(), static_cast<int32_t>(S.size()));
}

std::string ArrayText(const vcl::Variant& V) {
    std::string S;
    if (!vcl::VarIsArray(V))
        return S;
    // Locking needs a variant that may be changed, and V is const, so the copy is locked.
    vcl::Variant Copy = V;
    const int N = vcl::VarArrayHighBound(Copy, 1) - vcl::VarArrayLowBound(Copy, 1) + 1;
    // An empty array has an upper bound one below the lower, which makes N 0; it is not locked and
    // gives an empty string. The bytes are copied before the unlock because the pointer is valid
    // just until then.
    if (N > 0) {
        S.assign(static_cast<const char*>(vcl::VarArrayLock(Copy)), static_cast<size_t>(N));
        vcl::VarArrayUnlock(Copy);
    }
    return S;
}

// Counts lines, not occurrences: a line that holds the text twice adds 1.
size_t CountContaining(const std::vector<std::string>& Lines, const std::string& Text) {
    size_t N = 0;
    for (auto& L : Lines)
        N += L.find(Text) != std::string::npos;
    return N;
}

class AsaSQLParamsTest : public AsaSqlFixture {};

TEST_F(AsaSQLParamsTest, EveryTypeRoundTripsThroughParameters) {
    const double When = vcl::EncodeDate(2024, 2, 29) + vcl::EncodeTime(13, 45, 30, 250);
    struct Case {
        const char* Column;
        vcl::Variant In;
        TSolenFieldTypes Type;
        vcl::Variant Out;
    };
    // Out differs from In where the value changes type on the way: the short -300 returns as an
    // integer, and the currency scaled from 123456789 is compared as 12345.6789. The unsigned
    // 4000000000 lies above the signed 32-bit range but is still reported as stInteger.
    const Case Cases[] = {
        {"integer", vcl::Variant(-2147483647), stInteger, vcl::Variant(-2147483647)},
        {"smallint", vcl::Variant(short(-300)), stInteger, vcl::Variant(-300)},
        {"tinyint", vcl::Variant(static_cast<unsigned char>(200)), stInteger, vcl::Variant(200)},
        {"bigint", vcl::Variant(int64_t(-9000000000000000001)), stInt64,
         vcl::Variant(int64_t(-9000000000000000001))},
        {"double", vcl::Variant(-1.0e-300), stFloat, vcl::Variant(-1.0e-300)},
        {"decimal(19,4)", vcl::Variant(vcl::Currency::FromScaled(123456789)), stCurrency,
         vcl::Variant(12345.6789)},
        {"varchar(40)", vcl::Variant("naïve text"), stString, vcl::Variant("naïve text")},
        {"char(5)", vcl::Variant("abcde"), stString, vcl::Variant("abcde")},
        {"date", vcl::Variant(vcl::TDateTime(vcl::EncodeDate(1850, 7, 14))), stDate,
         vcl::Variant(vcl::TDateTime(vcl::EncodeDate(1850, 7, 14)))},
        {"time", vcl::Variant(vcl::TDateTime(vcl::EncodeTime(23, 59, 58, 0))), stTime,
         vcl::Variant(vcl::TDateTime(vcl::EncodeTime(23, 59, 58, 0)))},
        {"timestamp", vcl::Variant(vcl::TDateTime(When)), stDateTime,
         vcl::Variant(vcl::TDateTime(When))},
        {"bit", vcl::Variant(true), stBoolean, vcl::Variant(true)},
        {"binary(10)", ByteArray(std::string("\x00\x01\xFF", 3)), stBinary,
         ByteArray(std::string("\x00\x01\xFF", 3))},
        {"long varchar", vcl::Variant(Pattern(20000, 1)), stMemo, vcl::Variant(Pattern(20000, 1))},
        {"long binary", ByteArray(Binary(50000, 2)), stBlob, ByteArray(Binary(50000, 2))},
        {"unsigned int", vcl::Variant(int64_t(4000000000)), stInteger,
         vcl::Variant(int64_t(4000000000))},
    };
    int n = 0;
    for (const Case& C : Cases) {
        const std::string Table = "r" + std::to_string(n++);
        Exec("create table " + Table + " (v " + C.Column + ")");
        auto S = NewSQL(true);
        ASSERT_TRUE(S->Execute("insert into " + Table + " values (?)", {C.In})) << C.Column;
        EXPECT_EQ(S->RowsProcessed(), 1) << C.Column;
        ASSERT_TRUE(S->OpenRead("select v from " + Table)) << C.Column;
        EXPECT_EQ(S->GetFieldType(vcl::Variant(0)), C.Type) << C.Column;
        const vcl::Variant Got = S->GetFieldValue(vcl::Variant(0));
        // These types travel as floating point, so they are compared with a tolerance that grows
        // with the value. For 12345.6789 it is about 0.000012, less than one unit in the fourth
        // decimal.
        if (C.Type == stFloat || C.Type == stCurrency || C.Type == stDate || C.Type == stTime ||
            C.Type == stDateTime)
            EXPECT_NEAR(Got.AsDouble(), C.Out.AsDouble(), 1e-9 * (1 + std::abs(C.Out.AsDouble())))
                << C.Column;
        else if (vcl::VarIsArray(C.Out))
            EXPECT_TRUE(ArrayText(Got) == ArrayText(C.Out)) << C.Column;
        else
            EXPECT_EQ(vcl::VarToStr(Got), vcl::VarToStr(C.Out)) << C.Column;
        // Null goes in as null.
        ASSERT_TRUE(S->Execute("update " + Table + " set v = ?", {vcl::Null(), vcl::Null()}));
        ASSERT_TRUE(S->OpenRead("select v from " + Table)) << C.Column;
        EXPECT_TRUE(S->IsFieldNull(vcl::Variant(0))) << C.Column;
    }
}

TEST_F(AsaSQLParamsTest, ReopenWithFittingValuesBindsOnce) {
    MakeRows(5);
    auto S = NewSQL(true);
    const auto Describes = Recorded("dbpp_describe", [&] {
        ASSERT_TRUE(S->OpenRead("select v from t where id = ? and v <> ?",
                                {vcl::Variant(2), vcl::Variant("abc")}));
        EXPECT_EQ(S->GetFieldValue(vcl::Variant(0)).AsString(), "row2");
        // The statement text is the same, and 4 and "xyz" fit the slots made for 2 and "abc", so
        // the variables bound by the first open can be filled again.
        ASSERT_TRUE(S->OpenRead("select v from t where id = ? and v <> ?",
                                {vcl::Variant(4), vcl::Variant("xyz")}));
        EXPECT_EQ(S->GetFieldValue(vcl::Variant(0)).AsString(), "row4");
    });
    EXPECT_TRUE(S->OpenVariables()->Bound());
    // Prepare-time probe and columns, and one input describe pair: no second bind.
    EXPECT_EQ(CountContaining(Describes, "|2"), 2u) << Describes.size();
}

TEST_F(AsaSQLParamsTest, TextsAndByteArraysOverTheirSlotBecomeServerVariables) {
    Exec("create table lv (id integer, s long varchar, b long binary)");
    struct Case {
        vcl::Variant S;
        vcl::Variant B;
        size_t Variables;  // "create variable" statements
        size_t Chunks;     // "|| :blob_host" statements
    };
    // A text fits its slot up to 8192 bytes and a byte array up to 32765; one byte more takes a
    // variable. A piece carries at most 32765 bytes, so 8193 needs one piece and 32766 needs two.
    // In the last case 32766 and 65530, which is twice 32765, make two pieces each: two variables
    // and four pieces.
    const Case Cases[] = {
        {vcl::Variant(Pattern(8192, 1)), ByteArray(Binary(32765, 1)), 0, 0},
        {vcl::Variant("y"), ByteArray(Binary(32766, 6)), 1, 2},
        {vcl::Variant("z"), ByteArray(Binary(32767, 7)), 1, 2},
        {vcl::Variant(Pattern(8193, 2)), ByteArray(Binary(10, 2)), 1, 1},
        {vcl::Variant("x"), ByteArray(Binary(32768, 3)), 1, 2},
        {vcl::Variant(Pattern(32765, 4)), ByteArray(Binary(10, 4)), 1, 1},
        {vcl::Variant(Pattern(32766, 5)), ByteArray(Binary(65530, 5)), 2, 4},
    };
    int Id = 0;
    for (const Case& C : Cases) {
        ++Id;
        auto S = NewSQL(true);
        Lib().RecordCalls(true);
        ASSERT_TRUE(S->Execute("insert into lv values (?, ?, ?)", {vcl::Variant(Id), C.S, C.B}))
            << S->GetLastError();
        const auto Lines = Lib().RecordedCalls();
        // Recording ends before the value is read back, so that the counts below cover the insert
        // alone.
        Lib().RecordCalls(false);
        EXPECT_EQ(CountContaining(Lines, "create variable"), C.Variables) << Id;
        EXPECT_EQ(CountContaining(Lines, ":blob_host"), C.Chunks) << Id;
        // As many drops as creates: no variable may outlive the statement that needed it.
        EXPECT_EQ(CountContaining(Lines, "drop variable"), C.Variables) << Id;
        if (C.Variables) {
            EXPECT_GE(CountContaining(Lines, "\"blobparam"), 1u) << Id;
        }
        ASSERT_TRUE(S->OpenRead("select s, b from lv where id = ?", {vcl::Variant(Id)}));
        EXPECT_EQ(S->GetFieldValue(vcl::Variant(0)).AsString(), C.S.AsString()) << Id;
        EXPECT_TRUE(ArrayText(S->GetFieldValue(vcl::Variant(1))) == ArrayText(C.B)) << Id;
    }
}

TEST_F(AsaSQLParamsTest, LongColumnsAroundBlobSize) {
    Exec("create table bs (id integer, s long varchar, b long binary)");
    const int BlobSize = 100;
    const size_t Lengths[] = {
        0,     1,     BlobSize - 1, BlobSize, BlobSize + 1, BlobSize + 3, BlobSize + 4,
        32765, 32768, 70000};
    int Id = 0;
    for (size_t L : Lengths) {
        ++Id;
        auto W = NewSQL(true);
        // Length 0 is stored as an empty text but as a null binary, which is why the binary column
        // is checked for other lengths only.
        ASSERT_TRUE(W->Execute("insert into bs values (?, ?, ?)",
                               {vcl::Variant(Id), vcl::Variant(Pattern(L, Id)),
                                L ? ByteArray(Binary(L, Id)) : vcl::Null()}));
        for (int Size : {0, BlobSize}) {
            auto R = NewSQL(true);
            R->SetBlobSize(Size);
            std::vector<std::string> GetData = Recorded("dbpp_get_data", [&] {
                ASSERT_TRUE(R->OpenRead("select s, b from bs where id = ?", {vcl::Variant(Id)}));
                EXPECT_EQ(R->GetFieldValue(vcl::Variant(0)).AsString(), Pattern(L, Id))
                    << L << " bytes, BlobSize " << Size;
                if (L) {
                    EXPECT_TRUE(ArrayText(R->GetFieldValue(vcl::Variant(1))) == Binary(L, Id))
                        << L << " bytes, BlobSize " << Size;
                }
            });
            // What fits the slot (BlobSize + 4 bytes: text and its zero, or the
            // length word and the bytes) is read from it; the rest through get_data.
            size_t TextCalls = 0, BinaryCalls = 0;
            // A recorded line ends with the column and the offset, so "|1|" marks a piece of s and
            // "|2|" a piece of b.
            for (const auto& Line : GetData) {
                TextCalls += Line.find("|1|") != std::string::npos;
                BinaryCalls += Line.find("|2|") != std::string::npos;
            }
            const size_t Slot = static_cast<size_t>(Size + 4);
            // With BlobSize 100 the slot has 104 bytes, and a text of 103 with its zero just fits.
            // With BlobSize 0 even the empty text goes through get_data.
            EXPECT_EQ(TextCalls > 0, Size == 0 || L + 1 > Slot) << L << " bytes, BlobSize " << Size;
            if (L) {
                // The length word takes two bytes, so 102 is the longest binary value that fits.
                // The length 103 therefore comes from the slot as text but through get_data as
                // binary.
                EXPECT_EQ(BinaryCalls > 0, Size == 0 || L + 2 > Slot)
                    << L << " bytes, BlobSize " << Size;
            }
        }
    }
}

TEST_F(AsaSQLParamsTest, LongValueChunksAtTheirOffsets) {
    Exec("create table ch (b long binary)");
    const std::string Value = Binary(70000, 9);
    auto S = NewSQL(true);
    ASSERT_TRUE(S->Execute("insert into ch values (?)", {ByteArray(Value)}));
    ASSERT_TRUE(S->OpenRead("select b from ch"));
    const auto Calls = Recorded("dbpp_get_data", [&] {
        EXPECT_TRUE(ArrayText(S->GetFieldValue(vcl::Variant(0))) == Value);
    });
    // 70000 is 32765 + 32765 + 4470, hence three calls at offsets 0, 32765 and 65530.
    ASSERT_EQ(Calls.size(), 3u);
    const char* Offsets[] = {"|1|0", "|1|32765", "|1|65530"};  // column 1, offset
    for (int i = 0; i < 3; ++i) {
        const std::string& L = Calls[static_cast<size_t>(i)];
        const std::string Tail = Offsets[i];
        // The end of the line is compared because the fields before it, such as the cursor name,
        // are of no interest here.
        EXPECT_TRUE(L.size() >= Tail.size() &&
                    L.compare(L.size() - Tail.size(), Tail.size(), Tail) == 0)
            << L;
    }
}

TEST_F(AsaSQLParamsTest, AFailedChunkStillDropsItsServerVariable) {
    Exec("create table fc (s long varchar)");
    auto S = NewSQL(false);
    // 9000 bytes exceed the text slot, so a variable has been created by the time the call that
    // appends a piece fails. The injected status is used up by the first Execute, and the second
    // can succeed.
    Lib().InjectStatus("dbpp_execute_into", -300, 1);
    EXPECT_FALSE(S->Execute("insert into fc values (?)", {vcl::Variant(Pattern(9000, 1))}));
    EXPECT_EQ(S->GetLastErrorCode(), -300);
    // Were blobparam1 left over, this would fail with "variable exists".
    EXPECT_TRUE(S->Execute("insert into fc values (?)", {vcl::Variant(Pattern(9000, 2))}))
        << S->GetLastError();
    EXPECT_EQ(Query("select length(s) from fc"), (std::vector<std::string>{"9000"}));
}

TEST_F(AsaSQLParamsTest, AnExceptionInTheBindDropsTheVariablesMadeSoFar) {
    Exec("create table eb (a long varchar, b long varchar)");
    // Takes the name that the second parameter will need. The variable for the first is then
    // created and filled before the bind runs into the clash.
    Exec("create variable blobparam2 long binary");
    auto S = NewSQL(true);
    EXPECT_THROW(S->Execute("insert into eb values (?, ?)",
                            {vcl::Variant(Pattern(9000, 1)), vcl::Variant(Pattern(9000, 2))}),
                 EAsaException);
    // With the obstacle gone the same insert needs both names again; it would fail if blobparam1
    // had been left over from the bind that was broken off.
    Exec("drop variable blobparam2");
    EXPECT_TRUE(S->Execute("insert into eb values (?, ?)",
                           {vcl::Variant(Pattern(9000, 3)), vcl::Variant(Pattern(9000, 4))}));
    EXPECT_EQ(Query("select length(a), length(b) from eb"),
              (std::vector<std::string>{"9000|9000"}));
}

TEST_F(AsaSQLParamsTest, ExtraMarkersAreBoundAsNull) {
    Exec("create table xm (a integer, b integer)");
    auto S = NewSQL(true);
    // One value for two markers is no error: a receives 5 and b, which has no value, becomes null.
    ASSERT_TRUE(S->Execute("insert into xm values (?, ?)", {vcl::Variant(5)}));
    EXPECT_EQ(Query("select a, b from xm"), (std::vector<std::string>{"5|<null>"}));
}

TEST_F(AsaSQLParamsTest, ExecuteImmediateCountsAndCommits) {
    MakeRows(4);
    auto S = NewSQL(true);
    ASSERT_TRUE(S->OpenRead("select id from t order by id"));
    // Ids 2 to 4 are changed, which makes three rows. No transaction is running, so the statement
    // commits once by itself.
    const auto Commits = Recorded("dbpp_commit", [&] {
        EXPECT_TRUE(S->ExecuteImmediate("update t set v = 'changed' where id > 1"));
    });
    EXPECT_EQ(S->RowsProcessed(), 3);
    EXPECT_EQ(Commits.size(), 1u);
    // The open cursor is left as it was.
    EXPECT_TRUE(S->Opened());
    EXPECT_EQ(S->GetFieldValue(vcl::Variant(0)).AsInteger(), 1);
    // The cursor goes on from id 1 to id 2, so neither the update of its table nor the commit has
    // closed or moved it.
    EXPECT_TRUE(S->Next());
    EXPECT_EQ(S->GetFieldValue(vcl::Variant(0)).AsInteger(), 2);
}

TEST_F(AsaSQLParamsTest, NamesWithBlanksAndQuotesMakeTheirVariables) {
    // A doubled quote inside a quoted name stands for one quote, so the last column is called a"b.
    // Modify names its variables after the columns, so a blank or a quote must be quoted again in
    // the statements it builds.
    Exec(
        "create table qn (id integer primary key, \"my memo\" long varchar, \"a\"\"b\" long "
        "binary)");
    Exec("insert into qn (id) values (1)");
    auto S = NewSQL(true);
    ASSERT_TRUE(S->OpenWrite("select id, \"my memo\", \"a\"\"b\" from qn"));
    // The fields are addressed by index, which keeps the odd names out of the test's own calls.
    S->SetFieldValue(vcl::Variant(1), vcl::Variant(Pattern(100, 1)));
    S->SetFieldValue(vcl::Variant(2), ByteArray(Binary(100, 1)));
    ASSERT_TRUE(S->Modify()) << S->GetLastError();
    S->Close();
    auto R = NewSQL(true);
    ASSERT_TRUE(R->OpenRead("select \"my memo\", \"a\"\"b\" from qn"));
    EXPECT_EQ(R->GetFieldValue(vcl::Variant(0)).AsString(), Pattern(100, 1));
    EXPECT_TRUE(ArrayText(R->GetFieldValue(vcl::Variant(1))) == Binary(100, 1));
}

TEST_F(AsaSQLParamsTest, OemConversionBothWays) {
    Exec("create table oem (s varchar(20), m long varchar)");
    // The literal is split because a hexadecimal escape takes in all hex digits that follow;
    // unsplit, the e would become part of \xDF.
    const std::string Ansi =
        "Gr\xFC\xDF"
        "e \xE4";  // "Grüße ä" in Windows-1252
    // At 9007 bytes this text is too long for its slot, so the conversion is also tested on the
    // way through a server variable. The accented letters stand at the end, behind plain ones.
    const std::string LongAnsi = std::string(9000, 'x') + Ansi;
    Session().SetOEMConvert(true);
    {
        auto S = NewSQL(true);
        ASSERT_TRUE(S->Execute("insert into oem values (?, ?)",
                               {vcl::Variant(Ansi), vcl::Variant(LongAnsi)}));
        ASSERT_TRUE(S->OpenRead("select s, m from oem"));
        EXPECT_EQ(S->GetFieldValue(vcl::Variant(0)).AsString(), Ansi);
        EXPECT_EQ(S->GetFieldValue(vcl::Variant(1)).AsString(), LongAnsi);
    }
    // With the conversion off, a new statement reads the bytes as they are stored. A round trip
    // with it on would also succeed if nothing were converted at all.
    Session().SetOEMConvert(false);
    auto R = NewSQL(true);
    ASSERT_TRUE(R->OpenRead("select s from oem"));
    // Stored in code page 850: u-umlaut 0x81, sharp s 0xE1, a-umlaut 0x84.
    EXPECT_EQ(R->GetFieldValue(vcl::Variant(0)).AsString(),
              "Gr\x81\xE1"
              "e \x84");
}

TEST_F(AsaSQLParamsTest, AnEmptyLongValueLoadsAsNoContent) {
    Exec("create table el (s long varchar, b long binary)");
    Exec("insert into el values ('', '')");
    auto S = NewSQL(true);
    ASSERT_TRUE(S->OpenRead("select s, b from el"));
    for (int c = 0; c < 2; ++c) {
        // The two views differ for an empty long value: the field is not null, while its stream
        // has nothing to read and reports null.
        EXPECT_FALSE(S->IsFieldNull(vcl::Variant(c))) << c;
        // The stream belongs to the statement's blob manager and is not freed here.
        TSolenBlobStream* B = S->BlobManager()->BlobByName(S->GetFieldName(c));
        char Buf[4];
        EXPECT_EQ(B->Read(Buf, sizeof Buf), 0) << c;
        EXPECT_TRUE(B->IsNull()) << c;
    }
    EXPECT_EQ(S->GetFieldValue(vcl::Variant(0)).AsString(), "");
    EXPECT_EQ(ArrayText(S->GetFieldValue(vcl::Variant(1))), "");
}

}  // namespace
