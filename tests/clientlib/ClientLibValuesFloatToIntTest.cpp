// Doubles out of an integer's range: fetched into integer and bit variables,
// or given to an integer variable of a procedure, they are refused.
#include "support/clientlib/ClientLibFixture.h"

using namespace slxtest;

namespace {

class ClientLibValuesFloatToIntTest : public ConnectedTest {
protected:
    // Status of fetching the one value of `sql` into a variable of `type`.
    int FetchAs(const std::string& sql, int16_t type, int16_t len) {
        int16_t n = conn->OpenCursor("f", sql);
        EXPECT_NE(n, 0) << conn->Message();
        Descriptor d(*lib, 1);
        d.Bind(0, type, len);
        lib->dbpp_fetch_array(&conn->ca, "f", asa::CUR_RELATIVE, 1, d.da, 0, 0, 1);
        int status = conn->Code();
        lib->dbpp_close(&conn->ca, "f");
        lib->dbpp_dropstmt(&conn->ca, nullptr, "SLX", &n);
        return status;
    }
};

TEST_F(ClientLibValuesFloatToIntTest, OutOfRangeDoublesFailTheFetch) {
    const struct {
        int16_t type, len;
    } targets[] = {{asa::DT_BIT, 1},      {asa::DT_INT, 4},    {asa::DT_SMALLINT, 2},
                   {asa::DT_TINYINT, 1},  {asa::DT_BIGINT, 8}, {asa::DT_UNSINT, 4},
                   {asa::DT_UNSBIGINT, 8}};
    for (const char* value : {"1e300", "-1e300", "2e19", "-9.3e18"})
        for (const auto& t : targets)
            EXPECT_LT(FetchAs(std::string("select ") + value, t.type, t.len), 0)
                << value << " as " << t.type;
    // In range they still convert.
    EXPECT_EQ(FetchAs("select 2.5", asa::DT_BIT, 1), 0);
    EXPECT_EQ(FetchAs("select -2.5", asa::DT_BIGINT, 8), 0);
}

TEST_F(ClientLibValuesFloatToIntTest, ProcedureIntegerVariableRefusesOutOfRangeDouble) {
    ASSERT_EQ(conn->Exec("create procedure dba.big(out r integer) begin declare i integer = 1e300; "
                         "set r = i; end"),
              0)
        << conn->Message();
    int16_t n = conn->Prepare("call dba.big(?)");
    ASSERT_NE(n, 0) << conn->Message();
    Descriptor out(*lib, 1);
    out.Bind(0, asa::DT_INT | 1, 4);
    lib->dbpp_execute_into(&conn->ca, nullptr, "SLX", &n, nullptr, out.da);
    EXPECT_EQ(conn->Code(), asa::SQLE_VALUE_OUT_OF_RANGE) << conn->Message();
    lib->dbpp_dropstmt(&conn->ca, nullptr, "SLX", &n);
    // The connection goes on.
    EXPECT_EQ(conn->Exec("create table t(i integer)"), 0) << conn->Message();
}

}  // namespace
