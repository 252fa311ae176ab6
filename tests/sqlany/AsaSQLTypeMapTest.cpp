// Column descriptors and values of a real table with one column of each type.
#include <functional>
#include <gtest/gtest.h>
#include <string>

#include "support/sqlany/AsaSqlFixture.h"

namespace {

using namespace slx;
using slxtest::AsaSqlFixture;

// Creates tables with known column types, reads them through a statement object and compares type,
// size, length and value with what is expected. The first test walks a table of expectations by
// column index; the others deal with unsigned numbers near or above the signed limits, read from a
// cursor, written through one, or returned by a procedure. Values are mostly compared as text, so
// that one form of expectation serves different types.
class AsaSQLTypeMapTest : public AsaSqlFixture {};

TEST_F(AsaSQLTypeMapTest, OneColumnOfEachType) {
    Exec(
        "create table ty (c_int integer, c_small smallint, c_tiny tinyint, c_big bigint, "
        "c_uint unsigned int, c_usmall unsigned smallint, c_ubig unsigned bigint, c_double double, "
        "c_real real, c_dec decimal(12,3), c_money decimal(19,4), c_char char(4), c_vchar "
        "varchar(30), "
        "c_long long varchar, c_huge varchar(9000), c_date date, c_time time, c_ts timestamp, "
        "c_bit bit, "
        "c_bin binary(6), c_lbin long binary)");
    Exec(
        "insert into ty values (-5, -6, 7, -8000000000, 4000000000, 65000, 9000000000000000000, "
        "1.25, "
        "2.5, 123.456, 12345.6789, 'abcd', 'varying', 'long text', 'huge', '2020-02-29', "
        "'12:34:56', "
        "'2021-12-31 23:59:58', 1, 'bytes!', 'blob')");
    // Leaves the other columns null, for the check on the second row.
    Exec("insert into ty (c_int) values (null)");
    struct Case {
        const char* Name;
        TSolenFieldTypes Type;
        int32_t Size;
        int32_t Length;
        const char* Value;
    };
    // Entries stand in the order of the columns, as the loop matches them by index; a new column
    // needs its entry at the same place. Strings take one more than their length, so char(4) has
    // size 5 and varchar(30) size 31, while varchar(9000) counts as a memo like long varchar. A
    // null value means that no text is compared; the dates and binaries are checked after the
    // loop.
    const Case Cases[] = {
        {"c_int", stInteger, 4, 10, "-5"},
        {"c_small", stInteger, 4, 10, "-6"},
        {"c_tiny", stInteger, 4, 10, "7"},
        {"c_big", stInt64, 8, 10, "-8000000000"},
        {"c_uint", stInteger, 4, 10, "4000000000"},
        {"c_usmall", stInteger, 4, 10, "65000"},
        {"c_ubig", stInt64, 8, 10, "9000000000000000000"},
        {"c_double", stFloat, 8, 10, "1.25"},
        {"c_real", stFloat, 8, 10, "2.5"},
        {"c_dec", stFloat, 8, 10, "123.456"},
        {"c_money", stCurrency, 8, 10, "12345.6789"},
        {"c_char", stString, 5, 4, "abcd"},
        {"c_vchar", stString, 31, 30, "varying"},
        {"c_long", stMemo, 4, 0, "long text"},
        {"c_huge", stMemo, 4, 0, "huge"},
        {"c_date", stDate, 14, 10, nullptr},
        {"c_time", stTime, 14, 8, nullptr},
        {"c_ts", stDateTime, 14, 19, nullptr},
        {"c_bit", stBoolean, 1, 5, "True"},
        {"c_bin", stBinary, 8, 6, nullptr},
        {"c_lbin", stBlob, 4, 0, nullptr},
    };
    auto S = NewSQL(true);
    // Descending order puts the -5 row first and the null row second, which the later Next relies
    // on.
    ASSERT_TRUE(S->OpenRead("select * from ty order by c_int desc")) << S->GetLastError();
    ASSERT_EQ(S->GetFieldCount(), static_cast<int32_t>(std::size(Cases)));
    for (int i = 0; i < S->GetFieldCount(); ++i) {
        const Case& C = Cases[i];
        SCOPED_TRACE(C.Name);
        EXPECT_EQ(S->GetFieldName(i), C.Name);
        EXPECT_EQ(S->GetFieldType(vcl::Variant(i)), C.Type);
        EXPECT_EQ(S->GetFieldSize(vcl::Variant(i)), C.Size);
        EXPECT_EQ(S->GetFieldLength(vcl::Variant(i)), C.Length);
        // No column was declared not null, so this must hold for the whole table.
        EXPECT_TRUE(S->GetFieldNulls(vcl::Variant(i)));
        ASSERT_FALSE(S->IsFieldNull(vcl::Variant(i)));
        if (C.Value) {
            EXPECT_EQ(vcl::VarToStr(S->GetFieldValue(vcl::Variant(i))), C.Value);
        }
    }
    EXPECT_EQ(S->GetFieldPrecision(vcl::Variant("c_money")), 19);
    EXPECT_EQ(S->GetFieldDecimals(vcl::Variant("c_money")), 4);
    EXPECT_EQ(S->GetFieldPrecision(vcl::Variant("c_dec")), 12);
    EXPECT_EQ(S->GetFieldDecimals(vcl::Variant("c_dec")), 3);
    // Dates are numbers of days with the time as a fraction, so 1e-9 allows a difference of about
    // 0.09 milliseconds.
    EXPECT_NEAR(S->GetFieldValue(vcl::Variant("c_date")).AsDouble(), vcl::EncodeDate(2020, 2, 29),
                1e-9);
    EXPECT_NEAR(S->GetFieldValue(vcl::Variant("c_time")).AsDouble(), vcl::EncodeTime(12, 34, 56, 0),
                1e-9);
    EXPECT_NEAR(S->GetFieldValue(vcl::Variant("c_ts")).AsDouble(),
                vcl::EncodeDate(2021, 12, 31) + vcl::EncodeTime(23, 59, 58, 0), 1e-9);
    const vcl::Variant Bin = S->GetFieldValue(vcl::Variant("c_bin"));
    ASSERT_TRUE(vcl::VarIsArray(Bin));
    EXPECT_EQ(vcl::VarArrayHighBound(Bin, 1), 5);  // the six bytes, not the slot
    EXPECT_EQ(Bin.GetElement(5).AsInteger(), '!');
    const vcl::Variant Blob = S->GetFieldValue(vcl::Variant("c_lbin"));
    ASSERT_TRUE(vcl::VarIsArray(Blob));
    EXPECT_EQ(vcl::VarArrayHighBound(Blob, 1), 3);

    ASSERT_TRUE(S->Next());
    EXPECT_TRUE(S->IsFieldNull(vcl::Variant("c_int")));
    for (int i = 0; i < S->GetFieldCount(); ++i)
        EXPECT_TRUE(S->IsFieldNull(vcl::Variant(i))) << Cases[i].Name;
}

TEST_F(AsaSQLTypeMapTest, UnsignedBigintAboveTheSignedRangeRaises) {
    Exec("create table ub (v unsigned bigint)");
    auto W = NewSQL(true);
    // One more than 9223372036854775807, the highest signed 64-bit number, so no int64_t can hold
    // it.
    ASSERT_TRUE(W->ExecuteImmediate("insert into ub values (9223372036854775808)"));
    auto S = NewSQL(false);
    ASSERT_TRUE(S->OpenRead("select v from ub"))
        << S->GetLastError() << " / " << S->GetLastErrorCode();
    try {
        const vcl::Variant V = S->GetFieldValue(vcl::Variant(0));
        // Reached only when no exception came, which fails the test with the value that was read.
        ADD_FAILURE() << "read as " << vcl::VarToStr(V);
    } catch (const EAsaException& E) {
        // The open succeeds and the read raises; the message must name both the value and the
        // quoted column.
        EXPECT_NE(E.Message().find("9223372036854775808"), std::string::npos) << E.Message();
        EXPECT_NE(E.Message().find("\"v\""), std::string::npos) << E.Message();
    }
}

TEST_F(AsaSQLTypeMapTest, UnsignedValuesRoundTripThroughACursor) {
    Exec("create table uu (id integer primary key, u unsigned int, b unsigned bigint)");
    Exec("insert into uu values (1, 1, 1)");
    auto S = NewSQL(true);
    ASSERT_TRUE(S->OpenWrite("select id, u, b from uu"));
    // 4294967295 is the highest unsigned 32-bit number and doesn't fit a signed 32-bit int, so it
    // travels as int64_t; a slot read as signed would give -1.
    S->SetFieldValue(vcl::Variant("u"), vcl::Variant(int64_t(4294967295)));
    S->SetFieldValue(vcl::Variant("b"), vcl::Variant(int64_t(9223372036854775807)));
    ASSERT_TRUE(S->Modify()) << S->GetLastError();
    S->Close();
    EXPECT_EQ(Query("select u, b from uu"),
              (std::vector<std::string>{"4294967295|9223372036854775807"}));
}

// Output variables stay bound while the cursor side is described anew: their
// unsigned slots must still read as unsigned afterwards.
TEST_F(AsaSQLTypeMapTest, UnsignedOutputVariablesSurviveANewCursorDescribe) {
    MakeRows(2);
    auto S = NewSQL(true);
    ASSERT_TRUE(
        S->ExecuteImmediate("create procedure p_uns(out a unsigned int, out b unsigned bigint) "
                            "begin set a = 4000000000; set b = 9000000000000000000; end"));
    struct Step {
        const char* What;
        std::function<bool(TAsaSQL&)> Run;
    };
    // The first step does nothing and gives the baseline. The others describe the cursor side
    // again on the same object, without another execute, so the values must still be those of the
    // one call.
    const Step Steps[] = {
        {"after the execute", [](TAsaSQL&) { return true; }},
        {"after PrepareOpen", [](TAsaSQL& Q) { return Q.PrepareOpen("select id from t"); }},
        {"after OpenRead", [](TAsaSQL& Q) { return Q.OpenRead("select id, v from t"); }},
        {"after Describe", [](TAsaSQL& Q) { return Q.Describe("select v from t"); }},
    };
    // Both markers are output-only, so no values are passed.
    ASSERT_TRUE(S->Execute("call p_uns(?, ?)", {})) << S->GetLastError();
    ASSERT_EQ(S->OutVariables()->GetCount(), 2);
    for (const Step& St : Steps) {
        ASSERT_TRUE(St.Run(*S)) << St.What << ": " << S->GetLastError();
        // Read as signed 32-bit, 4000000000 would come out as -294967296; the second value fits
        // the signed 64-bit range.
        EXPECT_EQ(vcl::VarToStr(S->GetOutVar(vcl::Variant(0))), "4000000000") << St.What;
        EXPECT_EQ(vcl::VarToStr(S->GetOutVar(vcl::Variant(1))), "9000000000000000000") << St.What;
    }
}

}  // namespace
