// Field definitions, field classes and values of a TAsaDataset for one
// column of every type (and a row of nulls), against SQLite's own values.
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>

#include "support/sqlany_components/AsaDatasetFixture.h"

namespace {

using namespace slx;
using slxtest::AsaDatasetFixture;

// Opens a dataset over a real table and compares what its fields report with a table of expected
// types and with the rows SqliteRows reads from the same database. The first test uses one filled
// row and one row that has only its key, so the same fields are read first with values and then,
// after Next, as null. The second test looks only at the names given to result columns that
// repeat. Both build their tables before opening, since fields are read from the open dataset.
class SlxAsaDSFieldsTest : public AsaDatasetFixture {};

TEST_F(SlxAsaDSFieldsTest, OneColumnOfEveryType) {
    Exec(
        "create table ty (k integer, c_int integer, c_big bigint, c_double double, "
        "c_money decimal(19,4), c_vchar varchar(10), c_date date, c_time time, "
        "c_ts timestamp, c_bit bit, c_bin binary(6), c_long long varchar, c_lbin long binary)");
    Exec(
        "insert into ty values (1, -5, 9007199254740993, 1.25, 12345.6789, 'varying', "
        "'2020-02-29', '12:34:56', '2021-12-31 23:59:58', 1, 'by', 'long text', 'blob')");
    Exec("insert into ty (k) values (2)");
    struct Case {
        const char* Name;
        vcl::TFieldType Type;
        int Size;
        const char* ClassName;
    };
    const Case Cases[] = {
        {"c_int", vcl::ftInteger, 0, "TIntegerField"},
        {"c_big", vcl::ftLargeint, 0, "TLargeintField"},
        {"c_double", vcl::ftFloat, 0, "TFloatField"},
        {"c_money", vcl::ftCurrency, 0, "TCurrencyField"},
        {"c_vchar", vcl::ftString, 10, "TStringField"},
        {"c_date", vcl::ftDate, 0, "TDateField"},
        {"c_time", vcl::ftTime, 0, "TTimeField"},
        {"c_ts", vcl::ftDateTime, 0, "TDateTimeField"},
        {"c_bit", vcl::ftBoolean, 0, "TBooleanField"},
        {"c_bin", vcl::ftBytes, 6, "TBytesField"},
        {"c_long", vcl::ftMemo, 0, "TMemoField"},
        {"c_lbin", vcl::ftBlob, 0, "TBlobField"},
    };
    auto D = NewDataset("select * from ty order by k");
    D->Open();
    ASSERT_EQ(D->FieldCount(), int(std::size(Cases)) + 1);
    for (size_t i = 0; i < std::size(Cases); ++i) {
        const Case& C = Cases[i];
        vcl::TField* F = D->Fields()->Fields(int(i) + 1);
        EXPECT_EQ(F->FieldName(), C.Name);
        EXPECT_EQ(F->DataType(), C.Type) << C.Name;
        EXPECT_EQ(F->ClassName(), C.ClassName) << C.Name;
        EXPECT_EQ(F->FieldNo(), int(i) + 2);
        if (C.Size) {
            EXPECT_EQ(F->Size(), C.Size) << C.Name;
        }
    }
    // Values of the fixed-size columns against SQLite's.
    const std::vector<std::string> Raw = SqliteRows(
        "select c_int, c_big, c_double, c_money, c_vchar, c_date, c_time, c_ts, c_bit, "
        "hex(c_bin) from ty order by k");
    ASSERT_EQ(Raw.size(), 2u);
    EXPECT_EQ(
        Raw[1],
        "<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>|");  // hex(null) is empty
    EXPECT_EQ(D->FieldByName("c_int")->AsVariant().AsInteger(), -5);
    EXPECT_EQ(D->FieldByName("c_big")->AsVariant().VarType(), vcl::varInt64);
    EXPECT_EQ(D->FieldByName("c_big")->AsLargeInt(), 9007199254740993LL);
    EXPECT_EQ(D->FieldByName("c_double")->AsFloat(), 1.25);
    EXPECT_NEAR(D->FieldByName("c_money")->AsFloat(), 12345.6789, 1e-9);
    EXPECT_EQ(D->FieldByName("c_vchar")->AsString(), "varying");
    EXPECT_EQ(vcl::DateToStr(D->FieldByName("c_date")->AsDateTime()), "2020-02-29");
    EXPECT_EQ(vcl::TimeToStr(D->FieldByName("c_time")->AsDateTime()), "12:34:56");
    EXPECT_EQ(vcl::DateTimeToStr(D->FieldByName("c_ts")->AsDateTime()), "2021-12-31 23:59:58");
    EXPECT_TRUE(D->FieldByName("c_bit")->AsBoolean());
    EXPECT_EQ(D->FieldByName("c_bin")->AsString(), std::string("by\0\0\0\0", 6));
    for (const std::string& Want : {std::string("-5"), std::string("9007199254740993"),
                                    std::string("varying"), std::string("2020-02-29")})
        EXPECT_NE(Raw[0].find(Want), std::string::npos) << Want;
    D->Next();
    for (int i = 1; i < D->FieldCount(); ++i) {
        vcl::TField* F = D->Fields()->Fields(i);
        if (F->IsBlob())
            continue;  // long values are read through blob streams
        EXPECT_TRUE(F->IsNull()) << F->FieldName();
        EXPECT_TRUE(F->AsVariant().IsNull()) << F->FieldName();
    }
}

// Numbers at their type's ends and dates around 1899-12-30 and at the
// calendar's ends, a row of nulls between equal rows: typed and variant reads.
TEST_F(SlxAsaDSFieldsTest, EdgeValuesReadTheSameThroughEveryGetter) {
    Exec("create table edge (k integer, i integer, s smallint, b bigint, d double, dt date)");
    Exec(
        "insert into edge values (1, -2147483648, -32768, -9223372036854775808, "
        "-1.7976931348623157e308, '0001-01-01')");
    Exec(
        "insert into edge values (2, 2147483647, 32767, 9223372036854775807, 4.9e-324, "
        "'9999-12-31')");
    Exec("insert into edge values (3, 0, 0, 0, 0, '1899-12-30')");
    Exec("insert into edge (k) values (4)");
    Exec(
        "insert into edge values (5, 2147483647, 32767, 9223372036854775807, 4.9e-324, "
        "'9999-12-31')");
    Exec("insert into edge values (6, 1, -1, -1, -0.5, '1899-12-29')");
    struct TRow {
        int32_t I, S;
        int64_t B;
        double D;
        int Year, Month, Day;
    };
    const TRow Want[] = {
        {INT32_MIN, -32768, INT64_MIN, -1.7976931348623157e308, 1, 1, 1},
        {INT32_MAX, 32767, INT64_MAX, 4.9e-324, 9999, 12, 31},
        {0, 0, 0, 0, 1899, 12, 30},
        {0, 0, 0, 0, 0, 0, 0},
        {INT32_MAX, 32767, INT64_MAX, 4.9e-324, 9999, 12, 31},
        {1, -1, -1, -0.5, 1899, 12, 29},
    };
    auto D = NewDataset("select i, s, b, d, dt from edge order by k");
    D->Open();
    vcl::TFields* F = D->Fields();
    for (const TRow& W : Want) {
        ASSERT_FALSE(D->Eof());
        const int Row = D->RecNo();
        if (W.Year == 0) {
            for (int c = 0; c < 5; ++c) {
                EXPECT_TRUE(F->Fields(c)->IsNull()) << "row " << Row << " field " << c;
                EXPECT_TRUE(F->Fields(c)->AsVariant().IsNull()) << "row " << Row << " field " << c;
            }
        } else {
            const vcl::TDateTime Date = vcl::EncodeDate(W.Year, W.Month, W.Day);
            EXPECT_EQ(F->Fields(0)->AsInteger(), W.I) << "row " << Row;
            EXPECT_EQ(F->Fields(1)->AsInteger(), W.S) << "row " << Row;
            EXPECT_EQ(F->Fields(2)->AsLargeInt(), W.B) << "row " << Row;
            EXPECT_EQ(F->Fields(3)->AsFloat(), W.D) << "row " << Row;
            EXPECT_EQ(F->Fields(4)->AsDateTime().Val, Date.Val) << "row " << Row;
            EXPECT_EQ(F->Fields(0)->AsVariant().AsInteger(), W.I) << "row " << Row;
            EXPECT_EQ(F->Fields(1)->AsVariant().AsInteger(), W.S) << "row " << Row;
            EXPECT_EQ(F->Fields(2)->AsVariant().AsInt64(), W.B) << "row " << Row;
            EXPECT_EQ(F->Fields(3)->AsVariant().AsDouble(), W.D) << "row " << Row;
            EXPECT_EQ(F->Fields(4)->AsVariant().AsDate().Val, Date.Val) << "row " << Row;
        }
        D->Next();
    }
    EXPECT_TRUE(D->Eof());
}

// Texts at their column's length, empty, null, equal and with an OEM byte,
// read with OEM conversion off and on and with the field's transliteration off.
TEST_F(SlxAsaDSFieldsTest, TextReadsFollowConversionAndTransliteration) {
    Exec("create table tx (k integer, v varchar(8))");
    SqliteExec(
        "insert into tx values (1, 'abcdefgh'), (2, ''), (3, null), "
        "(4, cast(X'63616682' as text)), (5, 'abcdefgh')");
    struct TCase {
        bool Oem, Transliterate;
        const char* Fourth;
    };
    const TCase Cases[] = {
        {false, true, "caf\x82"}, {true, true, "caf\xE9"}, {true, false, "caf\x82"}};
    for (const TCase& C : Cases) {
        Session().SetOEMConvert(C.Oem);
        auto D = NewDataset("select v from tx order by k");
        D->Open();
        auto* F = static_cast<vcl::TStringField*>(D->Fields()->Fields(0));
        F->SetTransliterate(C.Transliterate);
        const char* Want[] = {"abcdefgh", "", nullptr, C.Fourth, "abcdefgh"};
        for (const char* W : Want) {
            ASSERT_FALSE(D->Eof());
            const std::string Where = "row " + std::to_string(D->RecNo()) + " oem " +
                                      std::to_string(C.Oem) + " transliterate " +
                                      std::to_string(C.Transliterate);
            EXPECT_EQ(F->IsNull(), W == nullptr) << Where;
            EXPECT_EQ(F->AsString(), W ? W : "") << Where;
            const vcl::Variant V = F->AsVariant();
            if (W)
                EXPECT_EQ(V.AsString(), W) << Where;
            else
                EXPECT_TRUE(V.IsNull()) << Where;
            D->Next();
        }
        EXPECT_TRUE(D->Eof());
    }
    Session().SetOEMConvert(false);
}

TEST_F(SlxAsaDSFieldsTest, DuplicateColumnNamesGetSuffixes) {
    FillRows(1);
    auto D = NewDataset("select id, v, id as id2, id, v from t");
    D->Open();
    std::vector<std::string> Names;
    for (int i = 0; i < D->FieldCount(); ++i)
        Names.push_back(D->Fields()->Fields(i)->FieldName());
    // The first use of a name keeps it and a repeat gets _1. The alias id2 stands as written, so
    // the second id becomes id_1.
    EXPECT_EQ(Names, (std::vector<std::string>{"id", "v", "id2", "id_1", "v_1"}));
}

}  // namespace
