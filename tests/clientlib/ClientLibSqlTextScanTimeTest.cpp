// The stand-in's SQL text handling in time linear in the text: a long chain
// of `+` that turns into concatenation from its far end still prepares (or
// fails) at once; the test is that it completes.
#include "support/clientlib/ClientLibFixture.h"

using namespace slxtest;

namespace {

class ClientLibSqlTextScanTimeTest : public ConnectedTest {};

TEST_F(ClientLibSqlTextScanTimeTest, LongConcatenationChainsFinish) {
    for (const char* term : {"i", "(i)", "f(i)", "t.i"}) {
        std::string sql = "select ";
        for (int k = 0; k < 150000; ++k)
            sql += std::string(term) + " + ";
        sql += "'end' from t";
        int16_t n = conn->Prepare(sql);
        if (n)
            lib->dbpp_dropstmt(&conn->ca, nullptr, "SLX", &n);
    }
    // Short chains keep their meaning: texts join, numbers add.
    ASSERT_EQ(conn->Exec("create table s(i integer, v varchar(10))"), 0) << conn->Message();
    ASSERT_EQ(conn->Exec("insert into s values(1, 'x')"), 0) << conn->Message();
    EXPECT_EQ(conn->Rows("select v + 'y' + v + v, i + i + 1 from s"),
              (std::vector<std::vector<std::string>>{{"xyxx", "3"}}));
}

}  // namespace
