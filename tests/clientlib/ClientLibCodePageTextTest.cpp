// Text is UTF-8 in the database file and Windows-1252 at the client: every
// byte value round-trips, other tools read and write the file as a normal
// SQLite database, and what the code page cannot hold comes back as "?".
#include <cstring>

#include "support/clientlib/ClientLibFixture.h"

using namespace slxtest;

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Sends Windows-1252 bytes through the client connection and looks at the same database file
// through a separate SQLite connection, which sees UTF-8. SetUp makes one table whose columns
// cover wide, short and long text. Insert runs a statement with bound input, and Stored commits
// before it reads the file directly, so a test that calls it ends the current transaction. Utf8Of
// computes the expected file bytes independently of the library, and the tests then compare both
// views, including names, messages, truncation and reading in pieces.
class ClientLibCodePageTextTest : public ConnectedTest {
protected:
    void SetUp() override {
        ConnectedTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(conn->Exec("create table t(id integer primary key, s varchar(600), short "
                             "varchar(10), l long varchar)"),
                  0)
            << conn->Message();
    }
    Rows Stored(const std::string& sql) {
        // Another connection sees only committed data, so the commit has to come before the direct
        // read.
        lib->dbpp_commit(&conn->ca, 0);
        DirectDb direct(db);
        return direct.Rows(sql);
    }
    // Returns the SQL code, 0 for success. Despite its name it runs whatever statement it is
    // given, and one test passes an update. A statement number of 0 means that prepare failed.
    int Insert(const std::string& sql, Descriptor& in) {
        int16_t n = conn->Prepare(sql);
        EXPECT_NE(n, 0) << conn->Message();
        lib->dbpp_execute_into(&conn->ca, nullptr, "SLX", &n, in.da, nullptr);
        return conn->Code();
    }
};

// UTF-8 of one Windows-1252 byte, as another tool expects it.
std::string Utf8Of(unsigned char b) {
    static const unsigned high[32] = {
        0x20AC, 0x81,   0x201A, 0x192,  0x201E, 0x2026, 0x2020, 0x2021, 0x2C6,  0x2030, 0x160,
        0x2039, 0x152,  0x8D,   0x17D,  0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x2DC,  0x2122, 0x161,  0x203A, 0x153,  0x9D,   0x17E,  0x178};
    // Only bytes 0x80 to 0x9F need the table. Below and above that range the byte value is already
    // the Unicode code point.
    unsigned c = b >= 0x80 && b < 0xA0 ? high[b - 0x80] : b;
    std::string out;
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        // Two-byte form, for example 0xE9: the upper bits give 0xC3 and the lower six give 0xA9.
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else {
        // Three-byte form, for example 0x20AC: E2, 82, AC. No value in the table needs a fourth
        // byte.
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
    return out;
}

TEST_F(ClientLibCodePageTextTest, EveryByteValueRoundTripsAndIsUtf8InTheFile) {
    std::string all, expected;
    // Byte 0 is left to the second row, where the text carries its own length.
    for (int b = 1; b < 256; ++b) {
        all += char(b);
        expected += Utf8Of(static_cast<unsigned char>(b));
    }
    Descriptor in(*lib, 1);
    in.SetText(0, all);
    ASSERT_EQ(Insert("insert into t(id, s) values (1, ?)", in), 0) << conn->Message();
    // The zero byte too, in a text with a length.
    Descriptor withZero(*lib, 1);
    // A DT_VARCHAR buffer starts with a two-byte length followed by the bytes. The 256 bytes
    // written here fit in the bound 300.
    withZero.Bind(0, asa::DT_VARCHAR, 300);
    std::string bytes = std::string(1, '\0') + all;
    int16_t len = int16_t(bytes.size());
    std::memcpy(withZero[0].sqldata, &len, 2);
    std::memcpy(static_cast<char*>(withZero[0].sqldata) + 2, bytes.data(), bytes.size());
    ASSERT_EQ(Insert("insert into t(id, s) values (2, ?)", withZero), 0) << conn->Message();

    EXPECT_EQ(conn->Rows("select s from t where id = 1"), (Rows{{all}}));
    Descriptor out(*lib, 1);
    // The low bit of the type marks the entry as nullable, with an indicator.
    out.Bind(0, asa::DT_VARCHAR | 1, 300);
    int16_t n = conn->Prepare("select s from t where id = 2");
    lib->dbpp_execute_into(&conn->ca, nullptr, "SLX", &n, nullptr, out.da);
    ASSERT_EQ(conn->Code(), 0) << conn->Message();
    // The length must come from the buffer. Read as a C string, this value would end at its very
    // first byte.
    std::memcpy(&len, out[0].sqldata, 2);
    EXPECT_EQ(std::string(static_cast<char*>(out[0].sqldata) + 2, size_t(len)), bytes);

    // SQLite's length counts characters, so 255 shows that each client byte became one character,
    // although 128 of them take several bytes in the file. Row 1 is used because length stops at a
    // zero character.
    EXPECT_EQ(Stored("select s, length(s) from t where id = 1"), (Rows{{expected, "255"}}));
    EXPECT_EQ(Stored("select count(*) from t where s = " + std::string("'") + Utf8Of(0xE9) +
                     "' or id = 1"),
              (Rows{{"1"}}));
}

TEST_F(ClientLibCodePageTextTest, SqlTextNamesAndMessagesAreInTheClientCodePage) {
    // The literal is part of the SQL text, so the statement itself must be converted: FC becomes
    // C3 BC, and 80 becomes E2 82 AC.
    ASSERT_EQ(conn->Exec("insert into t(id, s) values (1, 'M\xFCller \x80')"), 0)
        << conn->Message();
    EXPECT_EQ(Stored("select s from t"), (Rows{{"M\xC3\xBCller \xE2\x82\xAC"}}));
    // The pattern goes through the same conversion; otherwise the FC byte would not match the
    // stored text.
    EXPECT_EQ(conn->Rows("select id from t where s like 'M\xFC%'"), (Rows{{"1"}}));
    // A column name as the client spells it.
    int16_t n = conn->Prepare(
        "select s as \"Gr\xF6\xDF"
        "e\" from t");
    asa::SQLDA* da = lib->alloc_sqlda(1);
    lib->dbpp_describe(&conn->ca, nullptr, "SLX", &n, da, asa::DESCRIBE_OUTPUT);
    EXPECT_EQ(std::string(da->sqlvar[0].sqlname.data, size_t(da->sqlvar[0].sqlname.length)),
              "Gr\xF6\xDF"
              "e");
    lib->free_sqlda(da);
    // The literal is split after the escape because b is a hex digit and would be read as part of
    // it. The e in the column name above is split off for the same reason.
    EXPECT_EQ(conn->Exec("select * from \"T\xE4"
                         "ble\""),
              -141);
    // The message must quote the unknown table in the client's bytes, not in UTF-8.
    EXPECT_NE(conn->Message().find("T\xE4"
                                   "ble"),
              std::string::npos)
        << conn->Message();
}

TEST_F(ClientLibCodePageTextTest, CharactersTheCodePageCannotHoldComeBackAsQuestionMarks) {
    {
        sqlite3* h = nullptr;
        // Ends the client's transaction first, so that it cannot hold a lock against the second
        // connection's insert.
        lib->dbpp_commit(&conn->ca, 0);
        // Without the create flag a wrong path fails here instead of producing an empty new
        // database.
        ASSERT_EQ(sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(h,
                               "insert into t(id, s) values (1, '\xE2\x82\xAC "
                               "\xE6\x97\xA5\xE6\x9C\xAC \xC3\xBC \xF0\x9F\x98\x80')",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(h);
    }
    // One question mark replaces one character, not one byte: the two three-byte characters give
    // two, and the four-byte one gives a single mark. The euro sign and the u umlaut exist in the
    // code page and survive.
    EXPECT_EQ(conn->Rows("select s from t"), (Rows{{"\x80 ?? \xFC ?"}}));
}

TEST_F(ClientLibCodePageTextTest, LengthsCountClientCharacters) {
    Descriptor in(*lib, 1);
    // Twelve characters go into varchar(10) and are cut to ten without an error. In UTF-8 they are
    // 24 bytes, so a limit counted in file bytes would keep only five.
    in.SetText(0, std::string(12, '\xE9'));
    ASSERT_EQ(Insert("insert into t(id, short) values (1, ?)", in), 0) << conn->Message();
    EXPECT_EQ(conn->Rows("select short, length(short) from t"),
              (Rows{{std::string(10, '\xE9'), "10"}}));
    // A long text read in pieces: offsets count the client's bytes.
    std::string text;
    // Every third character takes two bytes in the file, so the value is 30000 bytes for the
    // client but 40000 in UTF-8. Offsets counted in the wrong unit would soon drift.
    for (int i = 0; i < 30000; ++i)
        text += char(i % 3 == 0 ? '\xE4' : 'a' + i % 26);
    Descriptor big(*lib, 1);
    big.SetText(0, text);
    ASSERT_EQ(Insert("update t set l = ? where id = 1", big), 0) << conn->Message();
    ASSERT_NE(conn->OpenCursor("cur", "select l from t"), 0) << conn->Message();
    Descriptor row(*lib, 1);
    // The buffer is deliberately too small for the value, so the full length has to be learned
    // from the indicator. A positive code is only a warning and is accepted.
    row.Bind(0, asa::DT_STRING | 1, 10);
    lib->dbpp_fetch_array(&conn->ca, "cur", asa::CUR_RELATIVE, 1, row.da, 0, 0, 1);
    ASSERT_GE(conn->Code(), 0) << conn->Message();
    EXPECT_EQ(row.Ind(0), 30000) << "the client length of the value";
    std::string read;
    Descriptor chunk(*lib, 1);
    chunk.Bind(0, asa::DT_BINARY, 1000);
    // Code 101 means that more of the value remains, and 0 marks the last piece.
    for (int status = 101; status == 101;) {
        // The offset is the number of bytes read so far, so each piece starts right after the
        // previous one. Columns count from 1 here.
        lib->dbpp_get_data(&conn->ca, "cur", 1, int32_t(read.size()), chunk.da, 0);
        status = conn->Code();
        ASSERT_TRUE(status == 0 || status == 101) << conn->Message();
        int16_t got;
        std::memcpy(&got, chunk[0].sqldata, 2);
        read.append(static_cast<char*>(chunk[0].sqldata) + 2, size_t(got));
    }
    EXPECT_EQ(read, text);
}

}  // namespace
