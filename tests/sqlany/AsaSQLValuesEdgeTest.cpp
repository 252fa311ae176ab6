// Values at the edges of their types through TAsaSQL: date-time and long
// text parameters find the rows that hold them, an unsigned bigint column
// takes its maximum, and a long-value read that makes no progress fails.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "core/SolenBlob.h"
#include "platform/vcl/SysUtils.h"
#include "sqlany/SlxAsa.h"
#include "support/clientlib/ClientLibFixture.h"
#include "support/sqlany/AsaSqlFixture.h"

namespace {

using namespace slx;
using slxtest::AsaSqlFixture;
using Lines = std::vector<std::string>;

// File opens the database file directly and goes around TAsaSQL, so a wrong conversion on the way
// in cannot be hidden by the matching wrong conversion on the way out.
class AsaSQLValuesEdgeTest : public AsaSqlFixture {
protected:
    // What the database file holds, read with SQLite.
    std::vector<std::vector<std::string>> File(const std::string& SQL) {
        return slxtest::DirectDb(DatabaseFile()).Rows(SQL);
    }
};

// Wraps the number as a TDateTime, so the parameter carries a date-time type and not that of a
// plain double.
vcl::Variant When(double V) {
    return vcl::Variant(vcl::TDateTime(V));
}

// A day and a time of day as one value: before 1899-12-30 the time counts
// away from zero.
double At(double Day, double Time) {
    // Day -2 with 0.25 gives -2.25, which is 06:00 on day -2. Plain addition would give -1.75,
    // which is 18:00 on day -1.
    return Day < 0 ? Day - Time : Day + Time;
}

// Stored and Compared differ where the column keeps only the date or only the time: the comparison
// then has to drop the part of the parameter that the column lacks. File is the exact text
// expected in the database file.
struct DateTimeCase {
    const char* Name;
    const char* Column;
    double Stored;    // inserted through a parameter
    double Compared;  // the parameter of the comparison
    const char* File;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in its messages,
// where it would otherwise dump the bytes of the struct.
void PrintTo(const DateTimeCase& C, std::ostream* Os) {
    *Os << C.Name;
}

class AsaSQLValuesEdgeDateTimeTest : public AsaSQLValuesEdgeTest,
                                     public ::testing::WithParamInterface<DateTimeCase> {};

// Row 1 holds the value and row 2 holds null. The stored text is checked first, so a failure
// further down points at the comparison and not at the insert.
TEST_P(AsaSQLValuesEdgeDateTimeTest, ParameterFindsTheStoredRow) {
    const DateTimeCase& C = GetParam();
    Exec(std::string("create table q (id integer primary key, c ") + C.Column + ")");
    auto S = NewSQL(true);
    ASSERT_TRUE(S->Execute("insert into q values (?, ?)", {vcl::Variant(1), When(C.Stored)}));
    ASSERT_TRUE(S->Execute("insert into q values (?, ?)", {vcl::Variant(2), vcl::Null()}));
    EXPECT_EQ(File("select c from q order by id"),
              (std::vector<std::vector<std::string>>{{C.File}, {"NULL"}}));
    // In DateComparedWithATime the column holds 2024-02-29 and the parameter is that day at 13:45;
    // row 1 is found only if the time is left out of the comparison.
    EXPECT_EQ(Query("select id from q where c = ?", {When(C.Compared)}), Lines{"1"});
    // A null in the list must neither bring in row 2 nor hide row 1, because "true or unknown" is
    // still true.
    EXPECT_EQ(Query("select id from q where c in (?, ?)", {When(C.Compared), vcl::Null()}),
              Lines{"1"});
    // Equality with null is unknown even for the row that holds null, so the result is empty.
    EXPECT_EQ(Query("select id from q where c = ?", {vcl::Null()}), Lines{});
    // The same parameter in the where clause of an update. Id 3 is unused, so the primary key
    // cannot clash, and a count of 1 shows that the null row was left alone.
    ASSERT_TRUE(S->Execute("update q set id = 3 where c = ?", {When(C.Compared)}));
    EXPECT_EQ(S->RowsProcessed(), 1);
}

// Has to stand above the table: objects at namespace scope that are initialised at run time are
// set up in the order of their definitions.
const double kTime = vcl::EncodeTime(13, 45, 0, 0);

// The first day of year 1 is a negative day number, so those rows go through the subtracting
// branch of At: 0.25 is 06:00 there too. Milliseconds appear in the expected text only where they
// are not zero, as in 23:59:59.999.
const DateTimeCase kDateTimeCases[] = {
    {"Time", "time", vcl::EncodeTime(13, 45, 30, 0), vcl::EncodeTime(13, 45, 30, 0), "13:45:30"},
    {"TimeMidnight", "time", 0.0, 0.0, "00:00:00"},
    {"TimeLastMillisecond", "time", vcl::EncodeTime(23, 59, 59, 999),
     vcl::EncodeTime(23, 59, 59, 999), "23:59:59.999"},
    {"TimeComparedWithADate", "time", kTime, At(vcl::EncodeDate(2024, 2, 29), kTime), "13:45:00"},
    {"DateComparedWithATime", "date", vcl::EncodeDate(2024, 2, 29),
     At(vcl::EncodeDate(2024, 2, 29), kTime), "2024-02-29"},
    {"DateFirstDay", "date", vcl::EncodeDate(1, 1, 1), At(vcl::EncodeDate(1, 1, 1), 0.25),
     "0001-01-01"},
    {"DateLastDay", "date", vcl::EncodeDate(9999, 12, 31),
     At(vcl::EncodeDate(9999, 12, 31), vcl::EncodeTime(23, 59, 59, 999)), "9999-12-31"},
    {"TimestampMidnight", "timestamp", vcl::EncodeDate(2024, 2, 29), vcl::EncodeDate(2024, 2, 29),
     "2024-02-29 00:00:00"},
    {"TimestampFirstDayMorning", "timestamp", At(vcl::EncodeDate(1, 1, 1), 0.25),
     At(vcl::EncodeDate(1, 1, 1), 0.25), "0001-01-01 06:00:00"},
    {"TimestampLastMillisecond", "timestamp",
     At(vcl::EncodeDate(9999, 12, 31), vcl::EncodeTime(23, 59, 59, 999)),
     At(vcl::EncodeDate(9999, 12, 31), vcl::EncodeTime(23, 59, 59, 999)),
     "9999-12-31 23:59:59.999"},
};

INSTANTIATE_TEST_SUITE_P(Columns, AsaSQLValuesEdgeDateTimeTest, ::testing::ValuesIn(kDateTimeCases),
                         [](const ::testing::TestParamInfo<DateTimeCase>& I) {
                             // GoogleTest takes this as the last part of the test's name, so a
                             // case's Name must be unique and made of letters, digits or
                             // underscores.
                             return std::string(I.param.Name);
                         });

// 11 and 26 share no factor, so the 26 letters all occur before the pattern repeats: a, l, w, h
// and so on. Neighbours differ, so a lost or doubled character changes the text.
std::string Pattern(size_t N) {
    std::string S(N, 'a');
    for (size_t i = 0; i < N; ++i)
        S[i] = static_cast<char>('a' + (i * 11) % 26);
    return S;
}

// Texts above 8192 characters travel as long binary server variables; they
// are still texts where they meet a text column.
TEST_F(AsaSQLValuesEdgeTest, LongTextParametersFindTheirRows) {
    Exec("create table lt (id integer primary key, lv long varchar, vc varchar(9000))");
    const size_t Lengths[] = {8192, 8193, 9000, 40000};
    auto S = NewSQL(true);
    int Id = 0;
    for (size_t N : Lengths) {
        SCOPED_TRACE(N);
        ++Id;
        // The id at the end makes each text one character longer than N and different from the
        // texts of the other rounds.
        const vcl::Variant Text(Pattern(N) + std::to_string(Id));
        // A length of 9000 becomes 9001 with the id and would not fit varchar(9000), so the two
        // longer texts leave vc null and skip the query on it.
        ASSERT_TRUE(S->Execute("insert into lt values (?, ?, ?)",
                               {vcl::Variant(Id), Text, N <= 8990 ? Text : vcl::Null()}));
        EXPECT_EQ(Query("select id from lt where lv = ?", {Text}), Lines{std::to_string(Id)});
        if (N <= 8990) {
            // The parameter stands on the left here, so its type has to be settled by the column
            // that follows it.
            EXPECT_EQ(Query("select id from lt where ? = vc", {Text}), Lines{std::to_string(Id)});
        }
        // Adding 100 marks the row as found by the update and keeps it clear of the ids of later
        // rounds. The count of 4 below needs the mark on each of the four rows.
        ASSERT_TRUE(S->Execute("update lt set id = id + 100 where lv = ?", {Text}));
        EXPECT_EQ(S->RowsProcessed(), 1);
    }
    // SQLite keeps a type with each value, so a parameter stored as bytes would show up here as
    // 'blob' even if it compared equal.
    EXPECT_EQ(File("select count(*) from lt where id > 100 and typeof(lv) = 'text'"),
              (std::vector<std::vector<std::string>>{{"4"}}));
    // Long byte arrays compared with a binary column stay bytes.
    Exec("create table lb (id integer primary key, b long binary)");
    // 37 and 256 share no factor, so each run of 256 bytes holds every byte value, zeros and
    // values above 127 included. Handling them as text could cut or convert them.
    std::string Bytes(40000, '\0');
    for (size_t i = 0; i < Bytes.size(); ++i)
        Bytes[i] = static_cast<char>(i * 37 % 256);
    const vcl::Variant Array = TSolenSQL::StrToVarByte(Bytes.data(), int32_t(Bytes.size()));
    ASSERT_TRUE(S->Execute("insert into lb values (?, ?)", {vcl::Variant(1), Array}));
    EXPECT_EQ(Query("select id from lb where b = ?", {Array}), Lines{"1"});
}

TEST_F(AsaSQLValuesEdgeTest, UnsignedBigintTakesItsMaximum) {
    Exec("create table ub (id integer primary key, v unsigned bigint)");
    auto S = NewSQL(false);
    // The literals sit on both sides of the limits: 9223372036854775808 is one above the signed
    // 64-bit maximum, 18446744073709551615 is the unsigned maximum, and one more or one less than
    // zero is refused.
    const struct {
        const char* Literal;
        bool Stored;
    } Cases[] = {
        {"0", true},
        {"9223372036854775808", true},
        {"18446744073709551615", true},
        {"18446744073709551616", false},
        {"-1", false},
    };
    int Id = 0;
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Literal);
        ++Id;
        // The number is part of the SQL text, so no parameter type limits it before the column's
        // own range is checked.
        const bool Ok = S->ExecuteImmediate("insert into ub values (" + std::to_string(Id) + ", " +
                                            C.Literal + ")");
        EXPECT_EQ(Ok, C.Stored) << S->GetLastError();
        // A refused literal must give this exact code and leave no row: ids 4 and 5 are missing
        // from the list read at the end.
        if (!C.Stored) {
            EXPECT_EQ(S->GetLastErrorCode(), -158);
            continue;
        }
        EXPECT_EQ(Query(std::string("select id from ub where v = ") + C.Literal),
                  Lines{std::to_string(Id)});
    }
    // SQLite integers are signed 64-bit, so the two values above that range are held as real. The
    // queries above still find them, since the literal they compare with is rounded in the same
    // way.
    EXPECT_EQ(
        File("select id, typeof(v) from ub order by id"),
        (std::vector<std::vector<std::string>>{{"1", "integer"}, {"2", "real"}, {"3", "real"}}));
}

// A long-value read answered "more follows" without any data cannot go on:
// it fails instead of ending as an empty value.
TEST_F(AsaSQLValuesEdgeTest, LongValueReadWithoutProgressFails) {
    Exec("create table lv (id integer primary key, m long varchar, b long binary)");
    Exec("insert into lv values (1, 'a long value', x'6279746573')");
    for (int Column : {0, 1}) {
        SCOPED_TRACE(Column);
        // The exception is expected with either setting: a call that hands back a value could
        // otherwise pass off the failed read as an empty one.
        for (bool Raise : {true, false}) {
            SCOPED_TRACE(Raise);
            auto S = NewSQL(Raise);
            ASSERT_TRUE(S->OpenRead("select m, b from lv"));
            // Two calls in a row get this status, so a second attempt at the read meets it as
            // well.
            Lib().InjectStatus("dbpp_get_data", asa::SQLE_TRUNCATED, 2);
            try {
                const vcl::Variant V = S->GetFieldValue(vcl::Variant(Column));
                ADD_FAILURE() << "read as "
                              << (vcl::VarIsArray(V) ? "bytes" : "\"" + vcl::VarToStr(V) + "\"");
            } catch (const EAsaException& E) {
                EXPECT_EQ(E.ErrorCode(), asa::SQLE_TRUNCATED);
            }
            // Clears what is left of the injected status. The text column must then read in full
            // on the same open cursor, which shows that the failure did not spoil the row.
            Lib().InjectStatus("dbpp_get_data", 0, 0);
            EXPECT_EQ(vcl::VarToStr(S->GetFieldValue(vcl::Variant(0))), "a long value");
        }
    }
}

}  // namespace
