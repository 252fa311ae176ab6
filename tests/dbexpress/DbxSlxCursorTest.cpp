// The dbExpress cursor on the real road: the type map, every getter against
// every column type (the value SQLite reads from the same file, or 6), column
// numbers out of range, null values and the end of the rows.
#include <cstdio>
#include <cstring>
#include <functional>

#include "support/dbexpress/DbxHost.h"

using namespace slxtest;

namespace {

// Runs a cursor over real rows and checks its return codes and the values it writes. SetUp builds
// table c with a row of values and a row of nulls; Open() executes a select, keeps the command in
// Cmd and returns the cursor, which needs a next() before values are read. Getters() wraps the
// value getters as calls that give text, so one loop can try them on the columns and compare with
// SQLite's answer. The column order of c ties together kColumns, the expected type table, the
// comparison query and the fixed column numbers in the tests.
constexpr uint16_t kColumns = 11;

class DbxSlxCursorTest : public DbxFixture {
protected:
    void SetUp() override {
        // The base set-up has to come first, because Exec needs the database it prepares.
        DbxFixture::SetUp();
        Exec(
            "create table c(v varchar(20), i integer, bi bigint, f double, d date, t time, "
            "ts timestamp, b bit, bin binary(8), m long varchar, lb long binary)");
        Exec(
            "insert into c values('text', -42, 5, 2.5, '2020-01-02', '12:34:56.789', "
            "'2021-02-03 04:05:06.789', 1, 'abc', 'long memo', 'blob')");
        // The second row is null in all eleven columns; NullValuesSetTheBlankFlag reaches it with
        // its second next().
        Exec(
            "insert into c values(null, null, null, null, null, null, null, null, null, null, "
            "null)");
    }
    void TearDown() override {
        // The cursors are locals of the test bodies and are gone by now, so the release order is
        // cursor, command, then whatever the fixture holds.
        Cmd.reset();
        DbxFixture::TearDown();
    }
    // The cursor over every row of c, in insertion order.
    DbxRef<dbx::ISQLCursor> Open(const char* SQL = "select * from c order by rowid") {
        // Replaces the command of an earlier Open(). The member keeps the new one alive after the
        // return, so the cursor's statement stays in use and its error text can still be read.
        Cmd = NewCommand(Conn());
        DbxRef<dbx::ISQLCursor> Cur;
        // EXPECT and not ASSERT: the fatal form needs a function that returns void. A failure is
        // therefore recorded and the function runs on.
        EXPECT_EQ(Cmd->prepare(SQL, 0), 0) << DbxErrorText(Cmd.get());
        EXPECT_EQ(Cmd->execute(Cur.Out()), 0) << DbxErrorText(Cmd.get());
        return Cur;
    }
    DbxRef<dbx::ISQLCommand> Cmd;
};

// One getter as the table sees it: its accepted types and how its value
// reads as text.
struct Getter {
    const char* Name;
    std::vector<uint16_t> Accepts;
    // Calls the getter; Text gets the value as text when the call succeeds.
    std::function<dbx::SQLResult(dbx::ISQLCursor*, uint16_t, int32_t*, std::string&)> Call;
};

// Upper-case digits without separators, the form of SQLite's hex(), so the two texts compare
// directly: 'abc' gives 616263. N of 0 gives an empty string.
std::string Hex(const uint8_t* P, size_t N) {
    std::string S;
    char B[3];
    for (size_t I = 0; I < N; ++I) {
        std::snprintf(B, sizeof B, "%02X", P[I]);
        S += B;
    }
    return S;
}

// The calls do not check the column type themselves, since the tests also use them on columns the
// getter must refuse. T is filled even after a refusal, so it has meaning only when the result is
// 0.
std::vector<Getter> Getters() {
    using C = dbx::ISQLCursor;
    return {
        {"getString",
         {dbx::fldZString},
         [](C* Cur, uint16_t N, int32_t* Blank, std::string& T) {
             uint32_t Len = 0;
             Cur->getColumnLength(N, &Len);
             // The extra zero byte keeps the buffer usable and terminated even where the length
             // comes back as 0.
             std::vector<char> B(Len + 1, '\0');
             const auto R = Cur->getString(N, B.data(), Blank);
             T = B.data();
             return R;
         }},
        {"getShort",
         {dbx::fldBool, dbx::fldInt16},
         [](C* Cur, uint16_t N, int32_t* Blank, std::string& T) {
             int16_t V = 0;
             const auto R = Cur->getShort(N, &V, Blank);
             T = std::to_string(V);
             return R;
         }},
        {"getLong",
         {dbx::fldInt32},
         [](C* Cur, uint16_t N, int32_t* Blank, std::string& T) {
             int32_t V = 0;
             const auto R = Cur->getLong(N, &V, Blank);
             T = std::to_string(V);
             return R;
         }},
        {"getDouble",
         {dbx::fldFloat},
         [](C* Cur, uint16_t N, int32_t* Blank, std::string& T) {
             double V = 0;
             const auto R = Cur->getDouble(N, &V, Blank);
             char B[32];
             // One decimal, to match printf('%.1f', f) in the comparison query: both sides give
             // 2.5.
             std::snprintf(B, sizeof B, "%.1f", V);
             T = B;
             return R;
         }},
        {"getTimeStamp",
         {dbx::fldDateTime},
         [](C* Cur, uint16_t N, int32_t* Blank, std::string& T) {
             dbx::TDbxTimeStamp V{};
             const auto R = Cur->getTimeStamp(N, &V, Blank);
             char B[64];
             // The widths and zero padding follow strftime's '%Y-%m-%d %H:%M:%f'. Fractions counts
             // milliseconds, so 6 seconds and 789 print as 06.789.
             std::snprintf(B, sizeof B, "%04d-%02u-%02u %02u:%02u:%02u.%03u", V.Year, V.Month,
                           V.Day, V.Hour, V.Minute, V.Second, V.Fractions);
             T = B;
             return R;
         }},
        {"getTime",
         {dbx::fldTime},
         [](C* Cur, uint16_t N, int32_t* Blank, std::string& T) {
             // Starts at -1, which no expected value equals, so a call that reports success
             // without writing shows up in the comparison. getDate below does the same.
             int32_t V = -1;
             const auto R = Cur->getTime(N, &V, Blank);
             T = std::to_string(V);
             return R;
         }},
        {"getDate",
         {dbx::fldDate},
         [](C* Cur, uint16_t N, int32_t* Blank, std::string& T) {
             int32_t V = -1;
             const auto R = Cur->getDate(N, &V, Blank);
             T = std::to_string(V);
             return R;
         }},
        {"getBytes",
         {dbx::fldBytes, dbx::fldVarBytes},
         [](C* Cur, uint16_t N, int32_t* Blank, std::string& T) {
             uint32_t Len = 0;
             Cur->getColumnLength(N, &Len);
             // The filler exposes bytes the getter leaves unwritten: they would read EE where the
             // padded value expects 00.
             std::vector<uint8_t> B(Len, 0xEE);
             const auto R = Cur->getBytes(N, B.data(), Blank);
             // The reported length is two more than the data compared here: binary(8) gives 10,
             // and 8 bytes are turned into text. The test for 2 keeps the unsigned subtraction
             // from wrapping on short lengths.
             T = Hex(B.data(), Len >= 2 ? Len - 2 : 0);
             return R;
         }},
        {"getBlob",
         {dbx::fldBlob},
         [](C* Cur, uint16_t N, int32_t* Blank, std::string& T) {
             uint32_t Size = 0;
             // The size call gets its own flag, so that Blank shows what getBlob alone did with
             // it.
             int32_t B0 = 0;
             Cur->getBlobSize(N, &Size, &B0);
             // One byte more than the size, so data() is a real buffer even when the size is 0, as
             // it stays when the size call writes nothing.
             std::vector<uint8_t> B(Size + 1, 0);
             const auto R = Cur->getBlob(N, B.data(), Blank, Size);
             T = Hex(B.data(), Size);
             return R;
         }},
    };
}

TEST_F(DbxSlxCursorTest, TypeMapOfTheColumns) {
    DbxRef<dbx::ISQLCursor> Cur = Open();
    uint16_t Count = 0;
    ASSERT_EQ(Cur->getColumnCount(&Count), 0);
    ASSERT_EQ(Count, kColumns);
    struct Want {
        uint16_t Type, SubType;
        int16_t Precision;
        int32_t Searchable;
    };
    // In the column order of c. The precision is the declared width for varchar(20) and binary(8)
    // and 0 elsewhere. integer and bigint share type 6; the two long columns share type 3, differ
    // by subtype 22 and 23, and alone are not searchable.
    const Want Wants[kColumns] = {{1, 0, 20, -1}, {6, 0, 0, -1},  {6, 0, 0, -1},  {7, 0, 0, -1},
                                  {2, 0, 0, -1},  {10, 0, 0, -1}, {24, 0, 0, -1}, {4, 0, 0, -1},
                                  {9, 0, 8, -1},  {3, 22, 0, 0},  {3, 23, 0, 0}};
    for (uint16_t N = 1; N <= kColumns; ++N) {
        // None of these start values occurs in the expected table, so an output that a call leaves
        // unwritten fails the comparison.
        uint16_t Type = 99, Sub = 99;
        int16_t Precision = -1;
        int32_t Searchable = 1, ReadOnly = 1;
        ASSERT_EQ(Cur->getColumnType(N, &Type, &Sub), 0);
        ASSERT_EQ(Cur->getColumnPrecision(N, &Precision), 0);
        ASSERT_EQ(Cur->isSearchable(N, &Searchable), 0);
        ASSERT_EQ(Cur->isReadOnly(N, &ReadOnly), 0);
        EXPECT_EQ(Type, Wants[N - 1].Type) << N;
        EXPECT_EQ(Sub, Wants[N - 1].SubType) << N;
        EXPECT_EQ(Precision, Wants[N - 1].Precision) << N;
        EXPECT_EQ(Searchable, Wants[N - 1].Searchable) << N;
        EXPECT_EQ(ReadOnly, 0);
    }
    uint16_t NameLen = 0;
    char Name[8] = {};
    ASSERT_EQ(Cur->getColumnNameLength(2, &NameLen), 0);
    // The length counts the terminating zero: "i" needs 2 bytes.
    EXPECT_EQ(NameLen, 2);
    ASSERT_EQ(Cur->getColumnName(2, Name), 0);
    EXPECT_STREQ(Name, "i");
}

TEST_F(DbxSlxCursorTest, EveryGetterOnEveryColumn) {
    // What SQLite reads from the file, in the getters' text forms.
    const auto Rows = SqliteRows(
        "select v, '', '', '', "
        "cast(julianday(d) - julianday('0001-01-01') + 1 as integer), "
        "(cast(strftime('%H', t) as int) * 3600 + cast(strftime('%M', t) as int) * 60 + "
        "cast(strftime('%S', t) as int)) * 1000, strftime('%Y-%m-%d %H:%M:%f', ts), b, "
        "hex(bin), hex(m), hex(lb), i, bi, printf('%.1f', f) from c order by rowid limit 1");
    ASSERT_EQ(Rows.size(), 1u);
    std::vector<std::string> Db;
    // Splits the row at '|'. An empty field still yields an entry, which keeps the positions in
    // step; this works because no value in the row contains the separator.
    for (size_t P = 0, Q;; P = Q + 1) {
        Q = Rows[0].find('|', P);
        Db.push_back(Rows[0].substr(P, Q == std::string::npos ? std::string::npos : Q - P));
        if (Q == std::string::npos)
            break;
    }
    // Moves i, bi and f from the end into their empty places, so that Db[N - 1] belongs to column
    // N.
    Db[1] = Db[11];
    Db[2] = Db[12];
    Db[3] = Db[13];
    // SQLite returns the 3 stored bytes, 616263, while getBytes fills the declared 8: (8 - 3) * 2
    // = 10 zeros bring the text to 16 digits.
    Db[8] += std::string((8 - Db[8].size() / 2) * 2, '0');  // zeros after the value
    DbxRef<dbx::ISQLCursor> Cur = Open();
    ASSERT_EQ(Cur->next(), 0) << DbxErrorText(Cmd.get());
    for (uint16_t N = 1; N <= kColumns; ++N) {
        uint16_t Type = 0, Sub = 0;
        Cur->getColumnType(N, &Type, &Sub);
        for (const Getter& G : Getters()) {
            // 7 is neither the 0 of a value nor the -1 of a null, so it proves below that a
            // refused call left the flag alone.
            int32_t Blank = 7;
            std::string Text;
            const dbx::SQLResult R = G.Call(Cur.get(), N, &Blank, Text);
            const bool Accepted =
                std::find(G.Accepts.begin(), G.Accepts.end(), Type) != G.Accepts.end();
            if (!Accepted) {
                EXPECT_EQ(R, 6) << G.Name << " on column " << N;
                EXPECT_EQ(Blank, 7) << G.Name << " on column " << N;
                continue;
            }
            ASSERT_EQ(R, 0) << G.Name << " on column " << N;
            EXPECT_EQ(Blank, 0);
            EXPECT_EQ(Text, Db[N - 1]) << G.Name << " on column " << N;
        }
        uint32_t Size = 0;
        int32_t Blank = 0;
        // A wrong column type gives 2 here, unlike the 6 of the value getters.
        EXPECT_EQ(Cur->getBlobSize(N, &Size, &Blank), Type == dbx::fldBlob ? 0 : 2) << N;
    }
    EXPECT_EQ(Cur->getBcd(1, nullptr, nullptr), 5);
}

TEST_F(DbxSlxCursorTest, NullValuesSetTheBlankFlag) {
    DbxRef<dbx::ISQLCursor> Cur = Open();
    ASSERT_EQ(Cur->next(), 0);
    ASSERT_EQ(Cur->next(), 0);
    for (uint16_t N = 1; N <= kColumns; ++N) {
        uint16_t Type = 0, Sub = 0;
        Cur->getColumnType(N, &Type, &Sub);
        for (const Getter& G : Getters()) {
            // Refusals are covered by EveryGetterOnEveryColumn; here a null must still count as
            // success, with -1 in the flag.
            if (std::find(G.Accepts.begin(), G.Accepts.end(), Type) == G.Accepts.end())
                continue;
            int32_t Blank = 0;
            std::string Text;
            ASSERT_EQ(G.Call(Cur.get(), N, &Blank, Text), 0) << G.Name;
            EXPECT_EQ(Blank, -1) << G.Name << " on column " << N;
        }
    }
    // A null date and time write 0; a null time stamp writes nothing.
    int32_t Day = -1, Time = -1, Blank = 0;
    EXPECT_EQ(Cur->getDate(5, &Day, &Blank), 0);
    EXPECT_EQ(Day, 0);
    EXPECT_EQ(Cur->getTime(6, &Time, &Blank), 0);
    EXPECT_EQ(Time, 0);
    dbx::TDbxTimeStamp Stamp{};
    std::memset(&Stamp, 0x5A, sizeof Stamp);
    EXPECT_EQ(Cur->getTimeStamp(7, &Stamp, &Blank), 0);
    // Year is 16 bits wide, so two untouched filler bytes read as 0x5A5A.
    EXPECT_EQ(Stamp.Year, 0x5A5A);
    EXPECT_EQ(Cur->next(), 10);
    // Asking again after the end must repeat the answer 10.
    EXPECT_EQ(Cur->next(), 10);
}

TEST_F(DbxSlxCursorTest, ColumnNumbersOutOfRange) {
    DbxRef<dbx::ISQLCursor> Cur = Open();
    ASSERT_EQ(Cur->next(), 0);
    uint8_t Buf[64];
    uint16_t U16;
    int16_t I16;
    uint32_t U32;
    int32_t Flag, Blank;
    // Columns count from 1, so 0 is out of range, as are 12, one past the last, and the largest
    // 16-bit number.
    for (uint16_t N : {uint16_t(0), uint16_t(kColumns + 1), uint16_t(0xFFFF)}) {
        EXPECT_EQ(Cur->getColumnNameLength(N, &U16), 8);
        EXPECT_EQ(Cur->getColumnName(N, reinterpret_cast<char*>(Buf)), 8);
        EXPECT_EQ(Cur->getColumnType(N, &U16, &U16), 8);
        EXPECT_EQ(Cur->getColumnLength(N, &U32), 8);
        EXPECT_EQ(Cur->getColumnPrecision(N, &I16), 8);
        EXPECT_EQ(Cur->getColumnScale(N, &I16), 8);
        EXPECT_EQ(Cur->isReadOnly(N, &Flag), 8);
        EXPECT_EQ(Cur->isSearchable(N, &Flag), 8);
        EXPECT_EQ(Cur->getString(N, reinterpret_cast<char*>(Buf), &Blank), 8);
        EXPECT_EQ(Cur->getShort(N, Buf, &Blank), 8);
        EXPECT_EQ(Cur->getLong(N, Buf, &Blank), 8);
        EXPECT_EQ(Cur->getDouble(N, Buf, &Blank), 8);
        EXPECT_EQ(Cur->getTimeStamp(N, Buf, &Blank), 8);
        EXPECT_EQ(Cur->getTime(N, Buf, &Blank), 8);
        EXPECT_EQ(Cur->getDate(N, Buf, &Blank), 8);
        EXPECT_EQ(Cur->getBytes(N, Buf, &Blank), 8);
        EXPECT_EQ(Cur->getBlobSize(N, &U32, &Blank), 8);
        EXPECT_EQ(Cur->getBlob(N, Buf, &Blank, 4), 8);
        // These answer for any number.
        Flag = 0;
        EXPECT_EQ(Cur->isNullable(N, &Flag), 0);
        // The expected flag changes from 0 to -1, back to 0 and to -1 again over these three
        // calls, so a call that wrote nothing would be noticed.
        EXPECT_EQ(Flag, -1);
        EXPECT_EQ(Cur->isAutoIncrement(N, &Flag), 0);
        EXPECT_EQ(Flag, 0);
        EXPECT_EQ(Cur->isBlobSizeExact(N, &Flag), 0);
        EXPECT_EQ(Flag, -1);
    }
    EXPECT_EQ(Cur->SetOption(0, 0), 5);
    EXPECT_EQ(Cur->GetOption(0, Buf, 4, &I16), 5);
}

TEST_F(DbxSlxCursorTest, WideIntegersAreRefusedNotCut) {
    struct Case {
        const char* Type;
        const char* Value;
        dbx::SQLResult Result;
        int32_t Want;  // when read
    };
    const Case Cases[] = {
        {"bigint", "4294967301", 6, 0},  // 2^32 + 5
        {"bigint", "2147483648", 6, 0},
        {"bigint", "2147483647", 0, INT32_MAX},
        {"bigint", "-2147483648", 0, INT32_MIN},
        {"bigint", "-2147483649", 6, 0},
        {"unsigned int", "4294967295", 6, 0},
        {"unsigned int", "2147483648", 6, 0},
        {"unsigned int", "2147483647", 0, INT32_MAX},
        {"unsigned int", "0", 0, 0},
        {"unsigned bigint", "18446744073709549568", 6, 0},  // 2^64 - 2048: -2048 as signed
        {"unsigned bigint", "9223372036854775808", 6, 0},
        {"unsigned bigint", "4294967295", 6, 0},
        {"unsigned bigint", "2147483647", 0, INT32_MAX},
    };
    int N = 0;
    for (const Case& K : Cases) {
        const std::string Table = "w" + std::to_string(++N);
        Exec("create table " + Table + "(n " + K.Type + ")");
        Exec("insert into " + Table + " values(" + K.Value + ")");
        DbxRef<dbx::ISQLCursor> Cur = Open(("select n from " + Table).c_str());
        int32_t V = 77, Blank = 0;
        ASSERT_EQ(Cur->next(), 0) << K.Type << " " << K.Value;
        EXPECT_EQ(Cur->getLong(1, &V, &Blank), K.Result) << K.Type << " " << K.Value;
        EXPECT_EQ(V, K.Result == 0 ? K.Want : 77) << K.Type << " " << K.Value;
    }
}

TEST_F(DbxSlxCursorTest, BytesOfAnEarlierRowNeverShow) {
    Exec("create table y(v binary(8), s varchar(8))");
    Exec("insert into y values('abcdefgh', 'abcdefgh')");
    Exec("insert into y values('xy', 'xy')");
    DbxRef<dbx::ISQLCursor> Cur = Open("select v, s from y order by rowid");
    uint32_t Len = 0;
    ASSERT_EQ(Cur->getColumnLength(2, &Len), 0);
    // varchar(8) reports 9, the terminator included, which is the size of S.
    ASSERT_EQ(Len, 9u);
    uint8_t B[9];
    char S[9];
    int32_t Blank = 0;
    ASSERT_EQ(Cur->next(), 0);
    ASSERT_EQ(Cur->getBytes(1, B, &Blank), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(B), 8), "abcdefgh");
    ASSERT_EQ(Cur->getString(2, S, &Blank), 0);
    EXPECT_EQ(std::string(S, 9), std::string("abcdefgh\0", 9));
    ASSERT_EQ(Cur->next(), 0);
    // Fillers other than zero, so the zeros expected after 'xy' must come from the getters and not
    // from the buffers.
    std::memset(B, 0xEE, sizeof B);
    std::memset(S, 0x55, sizeof S);
    ASSERT_EQ(Cur->getBytes(1, B, &Blank), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(B), 8), std::string("xy\0\0\0\0\0\0", 8));
    // getBytes writes the declared 8 bytes and does not touch the ninth.
    EXPECT_EQ(B[8], 0xEE);
    ASSERT_EQ(Cur->getString(2, S, &Blank), 0);
    // The whole width after 'xy' is zero, not just one terminator. The explicit length keeps the
    // embedded zeros in the comparison.
    EXPECT_EQ(std::string(S, 9), std::string("xy\0\0\0\0\0\0\0", 9));
}

TEST_F(DbxSlxCursorTest, FailedFetchLeavesTheStatementsError) {
    // A plain error, and a lost connection, which also closes the statement.
    for (int Status : {-300, -308}) {
        // Opened before the status is injected, so that prepare and execute succeed and next() is
        // the first call to meet it.
        DbxRef<dbx::ISQLCursor> Cur = Open();
        // Both fetch entries get the status, so the test does not depend on which of them next()
        // uses.
        for (const char* Entry : {"dbpp_fetch", "dbpp_fetch_array"})
            Lib().InjectStatus(Entry, Status);
        EXPECT_EQ(Cur->next(), 256) << Status;
        int16_t Len = 0;
        ASSERT_EQ(Cur->getErrorMessageLen(&Len), 0);
        EXPECT_GT(Len, 0);
        // The failure shows on both objects: the cursor reports a length, and the command's text
        // holds the status number.
        EXPECT_NE(DbxErrorText(Cmd.get()).find(std::to_string(Status)), std::string::npos);
        Lib().Reset();
        // A fresh connection for the next round, since -308 stands for a lost one.
        FConn = Connect();
    }
}

}  // namespace

namespace {

TEST_F(DbxSlxCursorTest, DayNumbersAcrossTheCalendar) {
    Exec("create table dn(d date)");
    // Both ends of the range, and days around February in leap years (4, 2000) and in years
    // without a leap day (1900, 2100). 1900-02-28 and 1900-03-01 must be one day apart.
    for (const char* D : {"0001-01-01", "0004-02-29", "1899-12-30", "1900-02-28", "1900-03-01",
                          "2000-02-29", "2000-03-01", "2100-03-01", "9999-12-31"})
        Exec(std::string("insert into dn values('") + D + "')");
    const auto Want = SqliteRows(
        "select cast(julianday(d) - julianday('0001-01-01') + 1 as integer) from dn order by "
        "rowid");
    DbxRef<dbx::ISQLCursor> Cur = Open("select d from dn order by rowid");
    std::vector<std::string> Got;
    int32_t Day = 0, Blank = 0;
    // Ends on any result but 0, so a failed fetch leaves Got short and the comparison with Want
    // fails.
    while (Cur->next() == 0) {
        ASSERT_EQ(Cur->getDate(1, &Day, &Blank), 0);
        Got.push_back(std::to_string(Day));
    }
    EXPECT_EQ(Got, Want);
    EXPECT_EQ(Got[2], "693594");  // the zero of the platform's date-time values
}

}  // namespace
