// Values of procedure variables at the edges, through the entry points: an
// integer variable takes what a column of its type holds and refuses the
// rest with the status a column gives, however the value reaches it; an
// output the caller's entry cannot take is refused, not left unwritten.
#include <cstdint>
#include <cstring>
#include <string>

#include "support/clientlib/ClientLibFixture.h"

using namespace slxtest;

namespace {

class ClientLibProcedureValuesTest : public ConnectedTest {
protected:
    void Create(const std::string& sql) {
        ASSERT_EQ(conn->Exec(sql), 0) << sql << ": " << conn->Message();
    }
    // Runs a call whose last marker is the output r (8 bytes of outType);
    // text, when given, is the value of the marker before it. The status,
    // r's bytes in got.
    int Call(const std::string& sql, const std::string* text, int16_t outType, uint64_t& got) {
        int16_t n = conn->Prepare(sql);
        EXPECT_NE(n, 0) << sql << ": " << conn->Message();
        if (!n)
            return conn->Code();
        const int markers = text ? 2 : 1;
        Descriptor in(*lib, markers);
        if (text)
            in.SetText(0, *text);
        in.Bind(markers - 1, asa::DT_BIGINT | 1, 8);
        *in[markers - 1].sqlind = -1;
        Descriptor out(*lib, 1);
        out.Bind(0, int16_t(outType | 1), 8);
        lib->dbpp_execute_into(&conn->ca, nullptr, "SLX", &n, in.da, out.da);
        const int status = conn->Code();
        said = conn->Message();
        std::memcpy(&got, out[0].sqldata, 8);
        lib->dbpp_dropstmt(&conn->ca, nullptr, "SLX", &n);
        return status;
    }
    std::string said;  // the message of the last call
};

// ---------------------------------------------------------------------------
// Integer variables.

struct IntegerCase {
    const char* type;
    const char* text;
    int status;
    uint64_t want;  // r's bytes when the call succeeds
    bool number;    // the text is also a numeric literal of the same value
};

TEST_F(ClientLibProcedureValuesTest, IntegerVariablesTakeTheirRangeAndRefuseTheRest) {
    const IntegerCase cases[] = {
        {"bigint", "9223372036854775807", 0, uint64_t(INT64_MAX), true},
        {"bigint", "-9223372036854775808", 0, uint64_t(INT64_MIN), true},
        {"bigint", " 42 ", 0, 42, true},
        {"bigint", "12.7", 0, 12, true},
        {"bigint", "-12.7", 0, uint64_t(int64_t(-12)), true},
        {"bigint", "9223372036854775808", -158, 0, true},
        // As a literal this is the double -2^63, which the type holds.
        {"bigint", "-9223372036854775809", -158, 0, false},
        {"bigint", "123456789012345678901234567890", -158, 0, true},
        {"bigint", "1e30", -158, 0, true},
        {"bigint", "x1", -157, 0, false},
        {"bigint", "0x10", -157, 0, false},
        {"bigint", "inf", -157, 0, false},
        {"integer", "2147483647", 0, 2147483647, true},
        {"integer", "2147483648", -158, 0, true},
        {"smallint", "-32769", -158, 0, true},
        {"unsigned int", "4294967295", 0, 4294967295u, true},
        {"unsigned int", "-1", -158, 0, true},
        {"unsigned bigint", "18446744073709551615", 0, UINT64_MAX, true},
        {"unsigned bigint", "9223372036854775808", 0, uint64_t(1) << 63, true},
        // As a literal this is the double 2^64, the nearest to the maximum.
        {"unsigned bigint", "18446744073709551616", -158, 0, false},
        {"unsigned bigint", "-1", -158, 0, true},
    };
    // The roads a value takes into a variable: assignment from text, a
    // marker bound to an in parameter, the initial value of a declaration,
    // and (for numbers) the same as an expression.
    enum Road { Set, Bind, Declare, Expression };
    const char* roadNames[] = {"set", "bind", "declare", "expression"};
    for (const IntegerCase& k : cases) {
        const int16_t outType =
            std::strncmp(k.type, "unsigned", 8) == 0 ? asa::DT_UNSBIGINT : asa::DT_BIGINT;
        for (Road road : {Set, Bind, Declare, Expression}) {
            if (road == Expression && !k.number)
                continue;
            SCOPED_TRACE(std::string(k.type) + " '" + k.text + "' by " + roadNames[road]);
            const std::string t = k.type;
            const std::string text = k.text;
            std::string sql;
            switch (road) {
                case Set:
                    Create("create or replace procedure dba.pv(in s varchar(60), out r " + t +
                           ") begin declare x " + t + "; set x = s; set r = x; end");
                    sql = "call dba.pv(?, ?)";
                    break;
                case Bind:
                    Create("create or replace procedure dba.pv(in x " + t + ", out r " + t +
                           ") begin set r = x; end");
                    sql = "call dba.pv(?, ?)";
                    break;
                case Declare:
                case Expression:
                    Create("create or replace procedure dba.pv(out r " + t + ") begin declare x " +
                           t + " = " + (road == Declare ? "'" + text + "'" : text) +
                           "; set r = x; end");
                    sql = "call dba.pv(?)";
                    break;
            }
            uint64_t got = 0;
            const int status =
                Call(sql, road == Set || road == Bind ? &text : nullptr, outType, got);
            EXPECT_EQ(status, k.status) << said;
            if (k.status == 0) {
                EXPECT_EQ(got, k.want);
            } else {
                EXPECT_FALSE(said.empty());
            }
            if (k.status == -158) {
                EXPECT_NE(said.find("out of range"), std::string::npos) << said;
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Output entries.

TEST_F(ClientLibProcedureValuesTest, LongBinaryOutputEntryIsRefusedNotLeftUnwritten) {
    // The stand-in gives no layout to a bound long binary entry (the driver
    // binds such outputs as text): a value is refused as an input of that
    // type is, and null still says null.
    Create(
        "create procedure dba.pl(in k integer, out b long binary, out n integer) begin"
        " if k = 1 then set b = 'abc'; end if; set n = 5; end");
    const struct {
        const char* name;
        int32_t k;
        int16_t bound;
        int status;
        int16_t indicator;  // of b, when the call succeeds
    } cases[] = {
        {"value into long binary", 1, asa::DT_LONGBINARY, asa::SQLE_INVALID_HOST_VAR, 0},
        {"null into long binary", 0, asa::DT_LONGBINARY, 0, -1},
        {"value into binary", 1, asa::DT_BINARY, 0, 0},
        {"value into text", 1, asa::DT_STRING, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int16_t n = conn->Prepare("call dba.pl(?, ?, ?)");
        ASSERT_NE(n, 0) << conn->Message();
        Descriptor in(*lib, 3);
        in.Bind(0, asa::DT_INT | 1, 4);
        std::memcpy(in[0].sqldata, &c.k, 4);
        for (int i = 1; i < 3; ++i) {
            in.Bind(i, asa::DT_INT | 1, 4);
            *in[i].sqlind = -1;
        }
        Descriptor out(*lib, 2);
        out.Bind(0, int16_t(c.bound | 1), 40);
        *out[0].sqlind = 77;
        out.Bind(1, asa::DT_INT | 1, 4);
        lib->dbpp_execute_into(&conn->ca, nullptr, "SLX", &n, in.da, out.da);
        EXPECT_EQ(conn->Code(), c.status) << conn->Message();
        if (c.status == 0) {
            EXPECT_EQ(out.Ind(0), c.indicator);
            if (c.indicator == 0 && c.bound == asa::DT_BINARY) {
                int16_t len = 0;
                std::memcpy(&len, out[0].sqldata, 2);
                EXPECT_EQ(std::string(static_cast<const char*>(out[0].sqldata) + 2, size_t(len)),
                          "abc");
            }
            if (c.indicator == 0 && c.bound == asa::DT_STRING) {
                EXPECT_EQ(out.Text(0), "abc");
            }
        } else {
            EXPECT_NE(conn->Message().find("528"), std::string::npos) << conn->Message();
        }
        lib->dbpp_dropstmt(&conn->ca, nullptr, "SLX", &n);
    }
}

}  // namespace
