// However a statement is broken, the answer is the syntax error -131 with
// the text that names the place, through prepare and immediate execution.
#include "support/clientlib/ClientLibFixture.h"

using namespace slxtest;

namespace {

// Sends broken statements through Prepare and then Exec, and checks that both answer with the same
// status and message. SetUp creates table t first, so that a missing table cannot be the cause of
// an error. The message of Prepare is copied before Exec runs, because it belongs to the latest
// call.
class ClientLibStatusSyntaxErrorTest : public ConnectedTest {
protected:
    void SetUp() override {
        ConnectedTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(conn->Exec("create table t(a integer, b varchar(10))"), 0) << conn->Message();
    }
};

TEST_F(ClientLibStatusSyntaxErrorTest, EveryBrokenStatementIsASyntaxError) {
    const struct {
        const char* sql;
        const char* near;  // in the message
    } cases[] = {
        {"select * from t where", "incomplete input"},
        {"selec * from t", "selec"},
        {"select * from t where (a = 1", "incomplete input"},
        {"select * from t order", "incomplete input"},
        {"select a b c from t", "c"},
        {"insert into t values (", "incomplete input"},
        {"update t set", "incomplete input"},
        {"select * from t where a = = 1", "="},
        {"select 'open", ""},
        {"select * from t where a = 1 )", ")"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.sql);
        int16_t n = conn->Prepare(k.sql);
        EXPECT_EQ(n, 0);
        EXPECT_EQ(conn->Code(), -131) << conn->Message();
        const std::string prepared = conn->Message();
        // Finding the text at position 0 means the message starts with it.
        EXPECT_EQ(prepared.rfind("Syntax error near", 0), 0u) << prepared;
        // An empty near, as for the open quote, matches any message, so that case checks just the
        // start.
        EXPECT_NE(prepared.find(k.near), std::string::npos) << prepared;
        EXPECT_EQ(conn->Exec(k.sql), -131) << conn->Message();
        EXPECT_EQ(conn->Message(), prepared);
    }
}

}  // namespace
