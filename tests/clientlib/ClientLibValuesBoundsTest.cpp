// Host variables are read and written within the buffer their sqllen gives:
// a length word or a type that does not fit it is refused, in and out.
// Every buffer here has exactly sqllen bytes, so the sanitizer build sees a
// read or write past it.
#include <cstring>
#include <memory>
#include <random>

#include "support/clientlib/ClientLibFixture.h"

using namespace slxtest;

namespace {

// Checks that a host variable is read and written only within its declared length. SetUp makes the
// table and one prepared insert that the input cases share. A case pairs a one-entry Descriptor
// with an Entry, which puts an exactly sized heap buffer behind it, then runs dbpp_execute_into
// with the descriptor on the input or output side and compares the connection's code. Two tests
// walk fixed tables, the first also counting the rows that were let in, and the last feeds random
// descriptors to both sides.
class ClientLibValuesBoundsTest : public ConnectedTest {
protected:
    void SetUp() override {
        ConnectedTest::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so this test stops here
        // before it uses a connection that may not exist.
        if (HasFatalFailure())
            return;
        // The column has no declared type, so SQLite keeps each value's own storage class, and
        // typeof(v) can later pick out the binary row.
        ASSERT_EQ(conn->Exec("create table t(v)"), 0) << conn->Message();
        ASSERT_EQ(conn->Exec("create variable blobparam1 long binary"), 0) << conn->Message();
        insert = conn->Prepare("insert into t(v) values (?)");
        ASSERT_NE(insert, 0) << conn->Message();
    }
    // An entry over a buffer of exactly max(sqllen, 0) bytes.
    struct Entry {
        // The descriptor holds raw pointers to this buffer and to ind, so the Entry must stay
        // alive and in place until the call has run.
        std::unique_ptr<char[]> buffer;
        int16_t ind = 0;
        // A zero or negative len still goes into sqllen unchanged, but over an empty allocation,
        // where even one byte read is out of bounds.
        Entry(Descriptor& d, int16_t type, int16_t len)
            : buffer(new char[len > 0 ? size_t(len) : 0]) {
            d[0].sqltype = type;
            d[0].sqllen = len;
            d[0].sqldata = buffer.get();
            d[0].sqlind = &ind;
            if (len > 0)
                std::memset(buffer.get(), 'a', size_t(len));
        }
    };
    // The connection's message still belongs to this call afterwards, so callers can check it next
    // to the returned code.
    int Insert(Descriptor& in) {
        lib->dbpp_execute_into(&conn->ca, nullptr, "SLX", &insert, in.da, nullptr);
        return conn->Code();
    }
    std::string Count() { return conn->Rows("select count(*) from t")[0][0]; }
    int16_t insert = 0;
};

// The mark for no length word is -2 because -1 is itself one of the length words under test. The
// output cases leave lengthWord unused.
struct BoundsCase {
    int16_t type;
    int16_t sqllen;
    int lengthWord;  // -2: none
    int status;
};

// The length word takes the first two bytes, so sqllen 6 leaves room for four: a word of 5 is
// refused and 4 is accepted. With sqllen 1 the word itself does not fit. Fixed-size types need
// their full size, so a double over 7 bytes is refused.
TEST_F(ClientLibValuesBoundsTest, InputLengthBeyondTheBufferIsRefused) {
    const BoundsCase cases[] = {
        {asa::DT_BINARY, 6, 30000, -155}, {asa::DT_VARCHAR, 6, 30000, -155},
        {asa::DT_BINARY, 6, 5, -155},     {asa::DT_BINARY, 6, -1, -155},
        {asa::DT_BINARY, 1, -2, -155},    {asa::DT_STRING, 0, -2, -155},
        {asa::DT_INT, 2, -2, -155},       {asa::DT_BIGINT, 4, -2, -155},
        {asa::DT_DOUBLE, 7, -2, -155},    {asa::DT_TIMESTAMP_STRUCT, 10, -2, -155},
        {asa::DT_BINARY, 6, 4, 0},        {asa::DT_VARCHAR, 2, 0, 0},
        {asa::DT_INT, 4, -2, 0},
    };
    int stored = 0;
    for (const auto& k : cases) {
        SCOPED_TRACE("type " + std::to_string(k.type) + " sqllen " + std::to_string(k.sqllen) +
                     " length " + std::to_string(k.lengthWord));
        Descriptor in(*lib, 1);
        Entry e(in, k.type, k.sqllen);
        if (k.lengthWord != -2) {
            int16_t w = int16_t(k.lengthWord);
            // Copied bytewise because a char buffer promises no alignment for an int16_t. Each
            // case with a length word has sqllen 2 or more, so the copy stays inside.
            std::memcpy(e.buffer.get(), &w, 2);
        }
        EXPECT_EQ(Insert(in), k.status) << conn->Message();
        if (k.status < 0) {
            // rfind from position 0 matches only at the start, so the rest of the message may
            // vary.
            EXPECT_EQ(conn->Message().rfind("Invalid host variable", 0), 0u) << conn->Message();
        } else {
            ++stored;
        }
    }
    // Three cases are accepted, so exactly three rows must exist; a refused insert may not leave
    // one behind.
    EXPECT_EQ(Count(), std::to_string(stored));
    // The bytes stored are the ones the length word names, no more.
    EXPECT_EQ(conn->Rows("select length(v) from t where typeof(v) = 'blob'"),
              (std::vector<std::vector<std::string>>{{"4"}}));
}

TEST_F(ClientLibValuesBoundsTest, OutputBufferTooSmallForTheTypeIsRefused) {
    const BoundsCase cases[] = {
        {asa::DT_INT, 2, -2, -155},
        {asa::DT_BIGINT, 4, -2, -155},
        {asa::DT_TIMESTAMP_STRUCT, 13, -2, -155},
        {asa::DT_STRING, 0, -2, -155},
        {asa::DT_BINARY, 1, -2, -155},
        {asa::DT_INT, 4, -2, 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE("type " + std::to_string(k.type) + " sqllen " + std::to_string(k.sqllen));
        // The timestamp case selects a text that is a valid date, so the buffer size is the only
        // ground for refusal.
        int16_t n =
            conn->Prepare(k.type == asa::DT_TIMESTAMP_STRUCT ? "select '2004-03-01'" : "select 12");
        Descriptor out(*lib, 1);
        Entry e(out, int16_t(k.type | 1), k.sqllen);
        lib->dbpp_execute_into(&conn->ca, nullptr, "SLX", &n, nullptr, out.da);
        EXPECT_EQ(conn->Code(), k.status) << conn->Message();
        // Each case prepares its own statement and drops it here, so handles do not pile up on the
        // connection.
        lib->dbpp_dropstmt(&conn->ca, nullptr, "SLX", &n);
    }
}

// Random descriptors, in and out: every call ends with a status and no
// access outside the buffers (checked by the sanitizer build).
TEST_F(ClientLibValuesBoundsTest, RandomDescriptorsStayWithinTheirBuffers) {
    const int16_t types[] = {asa::DT_STRING,
                             asa::DT_VARCHAR,
                             asa::DT_FIXCHAR,
                             asa::DT_LONGVARCHAR,
                             asa::DT_BINARY,
                             asa::DT_LONGBINARY,
                             asa::DT_INT,
                             asa::DT_SMALLINT,
                             asa::DT_TINYINT,
                             asa::DT_BIGINT,
                             asa::DT_UNSINT,
                             asa::DT_UNSSMALLINT,
                             asa::DT_UNSBIGINT,
                             asa::DT_DOUBLE,
                             asa::DT_FLOAT,
                             asa::DT_BIT,
                             asa::DT_TIMESTAMP_STRUCT,
                             asa::DT_DATE,
                             asa::DT_TIME,
                             asa::DT_TIMESTAMP,
                             asa::DT_DECIMAL,
                             0,
                             998};
    const char* values[] = {
        "12", "-5", "2.5", "'text'", "x'00ff10'", "null", "'2004-03-01 12:00:00'", "zeroblob(300)",
        "''"};
    // The fixed seed makes a failing round repeatable; an added or removed pick changes all the
    // rounds after it.
    std::mt19937 rng(20041);
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    // Gives -4 to 15, 0 to 63 or 0 to 599, or else the largest int16_t one time in three and 14
    // otherwise. Negative, tiny and huge lengths all turn up.
    auto randomLen = [&]() -> int16_t {
        switch (pick(4)) {
            case 0:
                return int16_t(pick(20) - 4);
            case 1:
                return int16_t(pick(64));
            case 2:
                return int16_t(pick(600));
            default:
                return int16_t(pick(3) == 0 ? 32767 : 14);
        }
    };
    std::vector<int16_t> outs;
    for (const char* v : values) {
        int16_t n = conn->Prepare(std::string("select ") + v);
        ASSERT_NE(n, 0) << v << ": " << conn->Message();
        outs.push_back(n);
    }
    int refused = 0, passed = 0;
    for (int round = 0; round < 3000; ++round) {
        const int16_t type = types[pick(int(std::size(types)))];
        const int16_t len = randomLen();
        Descriptor d(*lib, 1);
        Entry e(d, int16_t(type | pick(2)), len);
        // Random bytes replace the 'a' filling, so length words become arbitrary, negative ones
        // included. A negative sqllen skips the loop.
        for (int i = 0; i < d[0].sqllen; ++i)
            e.buffer[size_t(i)] = char(rng());
        e.ind = int16_t(pick(8) == 0 ? -1 : pick(8) == 0 ? 5 : 0);
        // The indicator can be missing even when the low bit of the type is set, so the two may
        // disagree.
        if (pick(6) == 0)
            d[0].sqlind = nullptr;
        if (round % 2 == 0) {
            lib->dbpp_execute_into(&conn->ca, nullptr, "SLX", &insert, d.da, nullptr);
        } else {
            int16_t n = outs[size_t(pick(int(outs.size())))];
            lib->dbpp_execute_into(&conn->ca, nullptr, "SLX", &n, nullptr, d.da);
        }
        const int code = conn->Code();
        // A refusal is as good as a success here; what fails is a positive code other than 101.
        EXPECT_TRUE(code == 0 || code == 101 || code < 0) << code;
        (code < 0 ? refused : passed) += 1;
    }
    // Both counts must be above zero, or the random cases would have exercised one outcome only.
    EXPECT_GT(refused, 0);
    EXPECT_GT(passed, 0);
}

}  // namespace
