// Parameters of the dbExpress command on the real road: every logical type
// the command takes, what reaches the database file, and the values it
// refuses.
#include <cmath>
#include <cstring>
#include <iterator>
#include <vector>

#include "support/dbexpress/DbxHost.h"

using namespace slxtest;

namespace {

// Each test gets a table p with a column for every kind of value it sends. Insert passes one value
// through a prepared command, Stored reads it back by a separate query, and LastError keeps the
// text of a refused value.
class DbxSlxCommandParamsTest : public DbxFixture {
protected:
    void SetUp() override {
        DbxFixture::SetUp();
        Exec(
            "create table p(id integer, v varchar(40), d date, m long varchar, lb long binary, "
            "b bit, i integer, f double, bin binary(8), t time, ts timestamp, bi bigint)");
    }
    // Inserts one parameter of the given type into column Column of a new row
    // Id; returns setParameter's result (and executes only on success).
    dbx::SQLResult Insert(int32_t Id, const char* Column, uint16_t LogType, uint16_t SubType,
                          const void* Buffer, uint32_t Length) {
        DbxRef<dbx::ISQLCommand> C = NewCommand(Conn());
        const std::string SQL = std::string("insert into p(id, ") + Column + ") values(?, ?)";
        EXPECT_EQ(C->prepare(SQL.c_str(), 2), 0) << DbxErrorText(C.get());
        EXPECT_EQ(C->setParameter(1, 0, dbx::paramIn, dbx::fldInt32, 0, 0, 0, 4, &Id, 0), 0);
        const dbx::SQLResult R =
            C->setParameter(2, 0, dbx::paramIn, LogType, SubType, 0, 0, Length, Buffer, 0);
        // A refused value is not executed, so no row is added for that Id, and a test may use the
        // same Id for several refused values.
        if (R == 0) {
            DbxRef<dbx::ISQLCursor> Cur;
            EXPECT_EQ(C->execute(Cur.Out()), 0) << DbxErrorText(C.get());
            EXPECT_FALSE(Cur);
        } else {
            // The text is read while the command still exists; C is released when Insert returns.
            LastError = DbxErrorText(C.get());
        }
        return R;
    }
    std::string Stored(int32_t Id, const char* Expr) {
        const auto Rows =
            SqliteRows(std::string("select ") + Expr + " from p where id = " + std::to_string(Id));
        // A missing row gives a text that matches no expected value, so the comparison fails
        // readably instead of indexing an empty list.
        return Rows.empty() ? "<no row>" : Rows[0];
    }
    std::string LastError;
};

TEST_F(DbxSlxCommandParamsTest, EveryLogicalTypeReachesTheDatabase) {
    const int16_t I16 = -1234;
    const int32_t I32 = 2000000001;
    const double F = 3.25;
    const uint8_t True = 1;
    // The sum is 737425, the day number of this date when 0001-01-01 is day 1.
    const int32_t Day = 693594 + 43831;  // 2020-01-01
    // Milliseconds since midnight: 12:34:56 is 45296 seconds, so the value is 45296789.
    const int32_t Time = ((12 * 60 + 34) * 60 + 56) * 1000 + 789;
    // Days and milliseconds in one number. 3723004 is 3600000 + 120000 + 3000 + 4, and the whole
    // stays below 2^53, so the double holds it exactly.
    const double Stamp = (double(Day) * 86400000.0) + 3723004;  // 01:02:03.004
    const dbx::TDbxTimeStamp Rec{2021, 2, 3, 4, 5, 6, 7};
    // 9007199254740993 is the first whole number a double cannot hold. Had it passed through one,
    // the stored value would end in 992.
    const int64_t Big = (int64_t(1) << 53) + 1;
    // The zero in the middle shows that binary values go by their length and not by a terminator:
    // four bytes give 61006263, and three give 610062.
    const char Bytes[] = {'a', 0, 'b', 'c'};
    struct Case {
        const char* Column;
        uint16_t Type, SubType;
        const void* Buffer;
        uint32_t Length;
        const char* Expr;
        std::string Want;
    };
    // The lengths of the two texts count the terminating zero (5 for "text", 10 for "memo text");
    // those of the binary values count just the data.
    const Case Cases[] = {
        {"v", dbx::fldZString, 0, "text", 5, "v", "text"},
        {"d", dbx::fldDate, 0, &Day, 4, "d", "2020-01-01"},
        {"m", dbx::fldBlob, dbx::fldstMemo, "memo text", 10, "m", "memo text"},
        {"lb", dbx::fldBlob, dbx::fldstBinary, Bytes, 4, "hex(lb)", "61006263"},
        {"b", dbx::fldBool, 0, &True, 1, "b", "1"},
        {"i", dbx::fldInt16, 0, &I16, 2, "i", "-1234"},
        {"i", dbx::fldInt32, 0, &I32, 4, "i", "2000000001"},
        {"f", dbx::fldFloat, 0, &F, 8, "f", "3.25"},
        {"bin", dbx::fldBytes, 0, Bytes, 4, "hex(bin)", "61006263"},
        {"bin", dbx::fldVarBytes, 0, Bytes, 3, "hex(bin)", "610062"},
        {"t", dbx::fldTime, 0, &Time, 4, "time(t)", "12:34:56"},
        {"ts", dbx::fldTimeStamp, 0, &Stamp, 8, "ts", "2020-01-01 01:02:03.004"},
        {"ts", dbx::fldDateTime, 0, &Rec, 16, "ts", "2021-02-03 04:05:06.007"},
        {"bi", dbx::fldInt64, 0, &Big, 8, "bi", "9007199254740993"},
    };
    int32_t Id = 0;
    for (const Case& K : Cases) {
        // A new Id for each case lets Stored find exactly the row that case wrote.
        ++Id;
        ASSERT_EQ(Insert(Id, K.Column, K.Type, K.SubType, K.Buffer, K.Length), 0) << K.Column;
        const std::string Got = Stored(Id, K.Expr);
        // Stored texts of times may carry more digits than the value needs.
        EXPECT_EQ(Got.substr(0, K.Want.size()), K.Want)
            << "type " << K.Type << " into " << K.Column;
        // Whatever follows the wanted text must be zeros, so extra digits of a fraction pass and a
        // different value does not.
        if (Got.size() > K.Want.size()) {
            EXPECT_EQ(Got.find_first_not_of("0", K.Want.size()), std::string::npos) << Got;
        }
    }
}

TEST_F(DbxSlxCommandParamsTest, TypesItDoesNotTakeAndNumbersOutOfRange) {
    const int32_t V = 1;
    // Result 2 means the type is not taken. A blob needs one of the known subtypes, so subtype 0
    // is refused although fldBlob itself is accepted with memo and binary.
    EXPECT_EQ(Insert(1, "i", dbx::fldBcd, 0, &V, 4), 2);
    EXPECT_EQ(Insert(2, "i", dbx::fldFmtBcd, 0, &V, 4), 2);
    EXPECT_EQ(Insert(3, "m", dbx::fldBlob, 0, "x", 2), 2);
    EXPECT_EQ(Insert(4, "i", dbx::fldCursor, 0, &V, 4), 2);
    DbxRef<dbx::ISQLCommand> C = NewCommand(Conn());
    ASSERT_EQ(C->prepare("insert into p(id) values(?)", 1), 0);
    // Numbers start at 1 and this command has one parameter, so 0 and 2 are just outside and give
    // 8. The refusals leave the command usable, as the execute below shows.
    EXPECT_EQ(C->setParameter(0, 0, dbx::paramIn, dbx::fldInt32, 0, 0, 0, 4, &V, 0), 8);
    EXPECT_EQ(C->setParameter(2, 0, dbx::paramIn, dbx::fldInt32, 0, 0, 0, 4, &V, 0), 8);
    // Kind 0 stores nothing: the parameter stays null.
    EXPECT_EQ(C->setParameter(1, 0, dbx::paramUnknown, dbx::fldInt32, 0, 0, 0, 4, &V, 0), 0);
    EXPECT_EQ(C->execute(nullptr), 0) << DbxErrorText(C.get());
    // The four refused inserts never ran, so this null row is the single one in the table.
    EXPECT_EQ(SqliteRows("select count(*) from p where id is null"), std::vector<std::string>{"1"});
}

TEST_F(DbxSlxCommandParamsTest, DatesAndTimesOutOfRangeAreRefusedByName) {
    // Day 0 comes before the first day, and 4000000 lies beyond the end of year 9999, which is day
    // 3652059.
    const int32_t Day0 = 0, DayHuge = 4000000;
    // 24:00:00 exactly, one past the last valid millisecond 86399999.
    const int32_t Time24 = 86400000;
    const double StampNeg = -5.0, StampHuge = 1e18;
    // Three records are wrong in a single field each: month 13, hour 24 and millisecond 1000. The
    // all-zero record has no valid year, month or day.
    const dbx::TDbxTimeStamp BadMonth{2021, 13, 1, 0, 0, 0, 0}, BadHour{2021, 1, 1, 24, 0, 0, 0},
        BadMs{2021, 1, 1, 0, 0, 0, 1000}, Zero{0, 0, 0, 0, 0, 0, 0};
    struct Case {
        const char* Column;
        uint16_t Type;
        const void* Buffer;
    };
    const Case Cases[] = {{"d", dbx::fldDate, &Day0},
                          {"d", dbx::fldDate, &DayHuge},
                          {"t", dbx::fldTime, &Time24},
                          {"ts", dbx::fldTimeStamp, &StampNeg},
                          {"ts", dbx::fldTimeStamp, &StampHuge},
                          {"ts", dbx::fldDateTime, &BadMonth},
                          {"ts", dbx::fldDateTime, &BadHour},
                          {"ts", dbx::fldDateTime, &BadMs},
                          {"ts", dbx::fldDateTime, &Zero}};
    for (const Case& K : Cases) {
        EXPECT_EQ(Insert(1, K.Column, K.Type, 0, K.Buffer, 16), 6) << K.Type;
        // The text must name the failing parameter. It is number 2, because Insert uses number 1
        // for the id.
        EXPECT_NE(LastError.find("parameter 2"), std::string::npos) << LastError;
    }
}

TEST_F(DbxSlxCommandParamsTest, OutputValuesThroughGetParameter) {
    Exec(
        "create procedure o(out s varchar(20), out n integer, out b long binary) "
        "begin set s = 'hello'; set n = 7; set b = 'xyz'; end");
    DbxRef<dbx::ISQLCommand> C = NewCommand(Conn());
    // With this option the text given to prepare is a procedure name, and the call is built from
    // it.
    ASSERT_EQ(C->SetOption(dbx::eCommStoredProc, 1), 0);
    ASSERT_EQ(C->prepare("o", 3), 0) << DbxErrorText(C.get());
    // The output values can be read only after execute has run the procedure; it returns no cursor
    // here, so null is passed.
    ASSERT_EQ(C->execute(nullptr), 0) << DbxErrorText(C.get());
    int32_t Blank = -1;
    uint32_t Full = 0;
    // Length 0: nothing written, not even the zero; the length is told.
    char Guard[8];
    std::memset(Guard, '#', sizeof Guard);
    ASSERT_EQ(C->getParameter(1, 0, Guard, 0, &Blank, &Full), 0);
    EXPECT_EQ(Guard[0], '#');
    EXPECT_EQ(Full, 5u);
    EXPECT_EQ(Blank, 0);
    // Length 4 leaves room for three characters and the zero. The fifth byte must still be '#',
    // and comparing by count includes the zero inside the text.
    ASSERT_EQ(C->getParameter(1, 0, Guard, 4, &Blank, &Full), 0);
    EXPECT_EQ(std::string(Guard, 5), std::string("hel\0#", 5));
    char Whole[16] = {};
    ASSERT_EQ(C->getParameter(1, 0, Whole, sizeof Whole, &Blank), 0);
    EXPECT_STREQ(Whole, "hello");
    int32_t N = 0;
    ASSERT_EQ(C->getParameter(2, 0, &N, 4, &Blank), 0);
    EXPECT_EQ(N, 7);
    char Bytes[8];
    std::memset(Bytes, '#', sizeof Bytes);
    // Binary output gets no terminating zero: two bytes are copied, the third stays '#', and Full
    // tells the whole length of 3.
    ASSERT_EQ(C->getParameter(3, 0, Bytes, 2, &Blank, &Full), 0);
    EXPECT_EQ(std::string(Bytes, 3), "xy#");
    EXPECT_EQ(Full, 3u);
    // The procedure has three parameters, so 0 and 4 are the nearest numbers outside the range.
    EXPECT_EQ(C->getParameter(0, 0, &N, 4, &Blank), 8);
    EXPECT_EQ(C->getParameter(4, 0, &N, 4, &Blank), 8);
}

TEST_F(DbxSlxCommandParamsTest, UnknownOutputNameIsAnErrorNotAnException) {
    DbxRef<dbx::ISQLCommand> C = NewCommand(Conn());
    ASSERT_EQ(C->prepare("select id from p where id = ?", 1), 0);
    int32_t V = 0, Blank = 0;
    // The marker is an input of a plain select, so there is no output value to find under its
    // name. The lookup failure comes back as 256 with its text in the error list.
    EXPECT_EQ(C->getParameter(1, 0, &V, 4, &Blank), 256);
    EXPECT_NE(DbxErrorText(C.get()).find("Host variable \"?\" not found"), std::string::npos);
}

}  // namespace

namespace {

TEST_F(DbxSlxCommandParamsTest, LongParameterNamesFromTheCatalogComeThroughWhole) {
    // 300 characters in all, long enough to show a cut made anywhere on the way from the catalog
    // to the message.
    const std::string Name = "p" + std::string(299, 'x');
    Exec("create procedure longname(in " + Name + " date) begin select 1 as one; end");
    DbxRef<dbx::ISQLCommand> C = NewCommand(Conn());
    ASSERT_EQ(C->SetOption(dbx::eCommStoredProc, 1), 0);
    ASSERT_EQ(C->prepare("longname", 1), 0) << DbxErrorText(C.get());
    const int32_t Day0 = 0;
    // Day 0 is refused with 6, which is an easy way to get the parameter's name into an error
    // text.
    EXPECT_EQ(C->setParameter(1, 0, dbx::paramIn, dbx::fldDate, 0, 0, 0, 4, &Day0, 0), 6);
    // The brackets on both sides prove that the name is whole, since a cut one would not be
    // followed directly by ")".
    EXPECT_NE(DbxErrorText(C.get()).find("(" + Name + ")"), std::string::npos);
}

}  // namespace

namespace {

// A column and the logical type (and subtype) a parameter for it is set as.
struct ColumnType {
    const char* Column;
    uint16_t Type, SubType;
};

// The byte types: their length says how much the buffer holds.
const ColumnType kByteTypes[] = {
    {"bin", dbx::fldBytes, 0},
    {"bin", dbx::fldVarBytes, 0},
    {"lb", dbx::fldBlob, dbx::fldstBinary},
};

// The bytes of a value as the driver writes it.
template <class T>
std::string BytesOf(const T& V) {
    return std::string(reinterpret_cast<const char*>(&V), sizeof V);
}

TEST_F(DbxSlxCommandParamsTest, FixedSizeOutputsNeverPassTheCallersLength) {
    Exec(
        "create procedure fixed(out d date, out t time, out ts timestamp, out f double, "
        "out i integer, out bi bigint, out b bit) begin set d = '2020-01-02'; "
        "set t = '12:34:56'; set ts = '2021-02-03 04:05:06.789'; set f = 2.5; set i = -7; "
        "set bi = 5000000000; set b = 1; end");
    struct Case {
        uint16_t Number;
        std::string Want;  // the whole value as written when it fits
        int32_t Short;     // a length too small for it
    };
    const Case Cases[] = {
        {1, BytesOf(dbx::TDbxTimeStamp{2020, 1, 2, 0, 0, 0, 0}), 4},
        {2, BytesOf(dbx::TDbxTimeStamp{1899, 12, 30, 12, 34, 56, 0}), 4},
        {3, BytesOf(dbx::TDbxTimeStamp{2021, 2, 3, 4, 5, 6, 789}), 15},
        {4, BytesOf(2.5), 4},
        {5, BytesOf(int32_t(-7)), 2},
        {6, BytesOf(int64_t(5000000000)), 7},
        {7, BytesOf(uint8_t(1)), 0},
    };
    DbxRef<dbx::ISQLCommand> C = NewCommand(Conn());
    ASSERT_EQ(C->SetOption(dbx::eCommStoredProc, 1), 0);
    ASSERT_EQ(C->prepare("fixed", 7), 0) << DbxErrorText(C.get());
    for (uint16_t N = 1; N <= 7; ++N)
        ASSERT_EQ(C->setParameter(N, 0, dbx::paramOut, dbx::fldInt32, 0, 0, 0, 4, nullptr, 1), 0);
    ASSERT_EQ(C->execute(nullptr), 0) << DbxErrorText(C.get());
    for (const Case& K : Cases) {
        const size_t Size = K.Want.size();
        // Too small: nothing written, the size needed told.
        std::string Buf(32, '#');
        int32_t Blank = 77;
        uint32_t Full = 0;
        EXPECT_EQ(C->getParameter(K.Number, 0, Buf.data(), K.Short, &Blank, &Full), 6) << K.Number;
        EXPECT_EQ(Buf, std::string(32, '#')) << K.Number;
        EXPECT_EQ(Full, Size) << K.Number;
        // Exactly its size: the value, and nothing after it.
        Buf.assign(32, '#');
        ASSERT_EQ(C->getParameter(K.Number, 0, Buf.data(), int32_t(Size), &Blank, &Full), 0)
            << K.Number;
        EXPECT_EQ(Blank, 0);
        EXPECT_EQ(Buf, K.Want + std::string(32 - Size, '#')) << K.Number;
    }
}

TEST_F(DbxSlxCommandParamsTest, AMissingBufferIsRefusedForEveryTypeThatReadsOne) {
    std::vector<ColumnType> Cases = {
        {"v", dbx::fldZString, 0}, {"d", dbx::fldDate, 0},      {"m", dbx::fldBlob, dbx::fldstMemo},
        {"b", dbx::fldBool, 0},    {"i", dbx::fldInt16, 0},     {"i", dbx::fldInt32, 0},
        {"f", dbx::fldFloat, 0},   {"t", dbx::fldTime, 0},      {"ts", dbx::fldTimeStamp, 0},
        {"bi", dbx::fldInt64, 0},  {"ts", dbx::fldDateTime, 0},
    };
    // Bytes with a length but nowhere to read them from.
    Cases.insert(Cases.end(), std::begin(kByteTypes), std::end(kByteTypes));
    int32_t Id = 0;
    for (const ColumnType& K : Cases) {
        EXPECT_EQ(Insert(++Id, K.Column, K.Type, K.SubType, nullptr, 8), 6) << K.Type;
        EXPECT_EQ(LastError, "Value of parameter 2 is out of range for its type") << K.Type;
    }
    EXPECT_EQ(SqliteRows("select count(*) from p"), std::vector<std::string>{"0"});
}

TEST_F(DbxSlxCommandParamsTest, ARefusedValueLeavesTheItemNull) {
    // The value set before is gone too: executed anyway, the row holds null.
    const char Bytes[] = {'a', 'b'};
    int32_t Id = 0;
    for (const ColumnType& K : kByteTypes) {
        ++Id;
        DbxRef<dbx::ISQLCommand> C = NewCommand(Conn());
        const std::string SQL = std::string("insert into p(id, ") + K.Column + ") values(?, ?)";
        ASSERT_EQ(C->prepare(SQL.c_str(), 2), 0) << DbxErrorText(C.get());
        ASSERT_EQ(C->setParameter(1, 0, dbx::paramIn, dbx::fldInt32, 0, 0, 0, 4, &Id, 0), 0);
        ASSERT_EQ(C->setParameter(2, 0, dbx::paramIn, K.Type, K.SubType, 0, 0, 2, Bytes, 0), 0);
        EXPECT_EQ(C->setParameter(2, 0, dbx::paramIn, K.Type, K.SubType, 0, 0, 2, nullptr, 0), 6)
            << K.Type;
        DbxRef<dbx::ISQLCursor> Cur;
        ASSERT_EQ(C->execute(Cur.Out()), 0) << DbxErrorText(C.get());
        EXPECT_EQ(Stored(Id, K.Column), "<null>") << K.Type;
    }
}

TEST_F(DbxSlxCommandParamsTest, BytesOfLengthZeroNeedNoBuffer) {
    // No bytes to read: taken without a buffer, and stored as with one.
    const char Bytes[] = {'a'};
    int32_t Id = 0;
    for (const ColumnType& K : kByteTypes) {
        const std::string Expr = std::string("quote(") + K.Column + ")";
        ASSERT_EQ(Insert(++Id, K.Column, K.Type, K.SubType, Bytes, 0), 0) << K.Type;
        const std::string WithBuffer = Stored(Id, Expr.c_str());
        ASSERT_EQ(Insert(++Id, K.Column, K.Type, K.SubType, nullptr, 0), 0) << K.Type;
        EXPECT_EQ(Stored(Id, Expr.c_str()), WithBuffer) << K.Type;
    }
    EXPECT_EQ(SqliteRows("select count(*) from p"), std::vector<std::string>{"6"});
}

}  // namespace
