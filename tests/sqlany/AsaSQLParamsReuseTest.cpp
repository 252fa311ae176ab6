// An insert prepared once and run with values of changing types, lengths and
// nulls stores, and refuses, exactly what an insert prepared for each row does.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "core/SolenSQL.h"
#include "support/sqlany/AsaSqlFixture.h"

namespace {

using namespace slx;
using slxtest::AsaSqlFixture;

// Sends the same rows through one insert that stays prepared and through an insert prepared anew
// for each row, into two tables of the same shape. After each row it compares the result, the
// error code and the number of rows processed, and at the end the stored contents. Any difference
// means that the kept statement carried something over from an earlier row.
vcl::Variant ByteArray(const std::string& S) {
    return TSolenSQL::StrToVarByte(S.data(), static_cast<int32_t>(S.size()));
}

// Date and time are added as whole days and a fraction of a day. 1899-12-30 is day zero, so
// When(1899, 12, 30, 23, 59, 58) is a time alone.
vcl::Variant When(int Y, int M, int D, int H = 0, int Mi = 0, int S = 0, int Ms = 0) {
    return vcl::Variant(vcl::TDateTime(vcl::EncodeDate(Y, M, D) + vcl::EncodeTime(H, Mi, S, Ms)));
}

// Both tables are made from this text, so they cannot differ, and its order must match the order
// of values in Rows.
const char* kColumns =
    " (k integer, i integer, t varchar(5), d double, dt date, ts timestamp, tm time, b bigint,"
    " bn binary(4), lv long varchar)";

// Every stored value with its SQLite type, so that 1 and '1' differ; texts
// as their bytes, so that date-time texts are not read back as dates.
const char* kStored =
    "select k, typeof(i), i, typeof(t), hex(t), typeof(d), d, typeof(dt), hex(dt), typeof(ts),"
    " hex(ts), typeof(tm), hex(tm), typeof(b), b, typeof(bn), hex(bn), typeof(lv), length(lv),"
    " hex(substr(lv, 1, 12)) from ";

class AsaSQLParamsReuseTest : public AsaSqlFixture {};

TEST_F(AsaSQLParamsReuseTest, ARunOnAKeptPrepareStoresWhatAFreshPrepareStores) {
    const vcl::Variant N = vcl::Null();
    const std::string Long(9000, 'L');
    // The order of the rows is part of the test, since each meets what the one before left in the
    // kept statement. Row 3 is null after full values, row 6 brings 9000 characters after an empty
    // text, rows 7 to 10 hold values that do not suit their columns, row 11 has three values for
    // ten markers, and row 12 repeats the values of row 1.
    const std::vector<TSolenValues> Rows = {
        {1, 10, "abc", 1.5, When(2024, 2, 29), When(2024, 2, 29, 13, 45, 30, 250),
         When(1899, 12, 30, 23, 59, 58), 10LL, ByteArray("ab"), "long"},
        {2, 11, "abcdefgh", 2.5, When(2001, 2, 3, 4, 5, 6), When(2001, 2, 3), When(1899, 12, 30),
         11LL, ByteArray(std::string("\0\1\2\3\4\5", 6)), "x"},
        {3, N, N, N, N, N, N, N, N, N},
        {4, "12", 13, "4.5", "2001-02-03", "2001-02-03 04:05:06", "10:11:12", "14", "ab", 5},
        {5, short(7), vcl::Variant::OleStr("ole"), 2.5f, When(1850, 7, 14), When(9999, 12, 31),
         When(1899, 12, 30, 0, 0, 1), 3000000000LL, ByteArray(""), ""},
        {6, true,
         "Gr\xfc\xdf"
         "e!",
         vcl::Currency::FromScaled(12345), "1850-07-14 10:00", "2004-02-29", "23:59", N,
         ByteArray("abcdefgh"), Long},
        {7, 3000000000LL, "ok", 1.0, N, N, N, 1LL, N, "after a long one"},
        {8, "x", "ok", 1.0, N, N, N, 1LL, N, N},
        {9, 1, "ok", "one", N, N, N, 1LL, N, N},
        {10, 1, "ok", 1.0, "2004-02-30", N, N, 1LL, N, N},
        {11, 1, 2},
        {12, 10, "abc", 1.5, When(2024, 2, 29), When(2024, 2, 29, 13, 45, 30, 250),
         When(1899, 12, 30, 23, 59, 58), 10LL, ByteArray("ab"), "long"},
    };
    Exec(std::string("create table kept") + kColumns);
    Exec(std::string("create table fresh") + kColumns);
    const char* Insert = " values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
    // Made with false, so a refused row comes back as a result and a code, and the loop goes on.
    auto Kept = NewSQL(false);
    ASSERT_TRUE(Kept->PrepareExecute(std::string("insert into kept") + Insert))
        << Kept->GetLastError();
    for (const TSolenValues& Values : Rows) {
        SCOPED_TRACE("row " + vcl::VarToStr(Values[0]));
        const bool KeptOk = Kept->ExecutePrepared(Values);
        const int32_t KeptCode = Kept->GetLastErrorCode();
        auto Fresh = NewSQL(false);
        ASSERT_TRUE(Fresh->PrepareExecute(std::string("insert into fresh") + Insert));
        EXPECT_EQ(KeptOk, Fresh->ExecutePrepared(Values));
        EXPECT_EQ(KeptCode, Fresh->GetLastErrorCode());
        EXPECT_EQ(Kept->RowsProcessed(), Fresh->RowsProcessed());
    }
    const std::vector<std::string> Stored = Query(std::string(kStored) + "kept order by k");
    EXPECT_EQ(Stored, Query(std::string(kStored) + "fresh order by k"));
    // The refused rows are not stored; the rest are, whatever came before.
    EXPECT_EQ(Stored.size(), 8u);
}

}  // namespace
