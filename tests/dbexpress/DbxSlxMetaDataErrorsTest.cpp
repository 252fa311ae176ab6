// Catalog requests that fail on the server: the metadata object answers 256
// and holds the server's text, a failed fetch leaves it with the metadata
// cursor; and an empty database answers every request with no rows.
#include <functional>

#include "support/dbexpress/DbxHost.h"

using namespace slxtest;

namespace {

using TRequest = std::function<dbx::SQLResult(dbx::ISQLMetaData*, dbx::ISQLCursor**)>;

// One entry for each of the five request kinds, so a test can loop over them and treat them alike.
// The names "t" and "p" need not exist: a query that finds nothing still succeeds, which the empty
// database test relies on.
const std::vector<std::pair<const char*, TRequest>>& Requests() {
    static const std::vector<std::pair<const char*, TRequest>> R = {
        {"tables", [](auto M, auto C) { return M->getTables("", 0, C); }},
        {"procedures", [](auto M, auto C) { return M->getProcedures("", 0, C); }},
        {"columns", [](auto M, auto C) { return M->getColumns("t", "", 0, C); }},
        {"parameters", [](auto M, auto C) { return M->getProcedureParams("p", "", C); }},
        {"indices", [](auto M, auto C) { return M->getIndices("t", 0, C); }},
    };
    return R;
}

class DbxSlxMetaDataErrorsTest : public DbxMetaDataFixture {
protected:
    // The text a command of the host's reports for the same failure.
    std::string PlainCommandText(const std::vector<const char*>& Entries, int Status,
                                 bool AtFetch) {
        // Gives the tests their expected text by making an ordinary command fail in the same way,
        // so no server message has to be spelled out here.
        DbxRef<dbx::ISQLCommand> C = NewCommand(Conn());
        DbxRef<dbx::ISQLCursor> Cur;
        // The moment of injection picks the step that fails: set here, it hits prepare; set after
        // execute, as further down, it leaves the query intact and hits the first next().
        if (!AtFetch)
            for (const char* E : Entries)
                Lib().InjectStatus(E, Status);
        dbx::SQLResult R = C->prepare("select table_name from sys.systable", 0);
        if (R == 0)
            R = C->execute(Cur.Out());
        if (AtFetch) {
            for (const char* E : Entries)
                Lib().InjectStatus(E, Status);
            R = Cur->next();
        }
        // Cleared before the text is read, so that later calls on this library run normally again.
        for (const char* E : Entries)
            Lib().InjectStatus(E, 0, 0);
        EXPECT_EQ(R, 256);
        return DbxErrorText(C.get());
    }
};

// Both prepare entry points are made to fail, as both fetch entry points are below, so the tests
// don't depend on which of the two a call goes through.
const std::vector<const char*> kPrepares = {"dbpp_prepare_describe", "dbpp_prepare"};
const std::vector<const char*> kFetches = {"dbpp_fetch", "dbpp_fetch_array"};

TEST_F(DbxSlxMetaDataErrorsTest, FailedCatalogQueryLeavesTheServersText) {
    const std::string Expected = PlainCommandText(kPrepares, -141, false);
    // Guards the comparison itself: two empty or unrelated texts could otherwise match and prove
    // nothing.
    ASSERT_NE(Expected.find("-141"), std::string::npos) << Expected;
    for (const auto& [Kind, Request] : Requests()) {
        SCOPED_TRACE(Kind);
        for (const char* E : kPrepares)
            Lib().InjectStatus(E, -141);
        // A non-null pointer that is never followed; it shows that a failed request sets the
        // host's cursor to null rather than leaving it as it was.
        dbx::ISQLCursor* Cur = reinterpret_cast<dbx::ISQLCursor*>(1);
        EXPECT_EQ(Request(Meta.get(), &Cur), 256);
        for (const char* E : kPrepares)
            Lib().InjectStatus(E, 0, 0);
        EXPECT_EQ(Cur, nullptr);
        int16_t Len = 0;
        ASSERT_EQ(Meta->getErrorMessageLen(&Len), 0);
        // Expected comes from DbxErrorText without a line end, while the raw text closes with
        // "\r\n", hence two characters more.
        EXPECT_EQ(size_t(Len), Expected.size() + 2);
        // One byte beyond the reported length, which leaves room for a terminator.
        std::string Text(size_t(Len) + 1, '\0');
        ASSERT_EQ(Meta->getErrorMessage(Text.data()), 0);
        EXPECT_EQ(Text.substr(0, size_t(Len)), Expected + "\r\n");
        // Fetching the text uses it up: asking again gives length 0.
        ASSERT_EQ(Meta->getErrorMessageLen(&Len), 0);
        EXPECT_EQ(Len, 0);
        // The next request works again.
        DbxRef<dbx::ISQLCursor> Ok;
        EXPECT_EQ(Request(Meta.get(), Ok.Out()), 0) << DbxErrorText(Meta.get());
    }
}

TEST_F(DbxSlxMetaDataErrorsTest, AFailingRequestReplacesTheEarlierText) {
    // The text of the first failure is left unread on purpose, so the second one meets a text
    // still being held and must replace it, not add to it.
    for (int Status : {-141, -131}) {
        for (const char* E : kPrepares)
            Lib().InjectStatus(E, Status);
        DbxRef<dbx::ISQLCursor> Cur;
        EXPECT_EQ(Meta->getTables("", 0, Cur.Out()), 256);
        for (const char* E : kPrepares)
            Lib().InjectStatus(E, 0, 0);
    }
    const std::string Text = DbxErrorText(Meta.get());
    EXPECT_EQ(Text.find("-141"), std::string::npos) << Text;
    EXPECT_NE(Text.find("-131"), std::string::npos) << Text;
}

TEST_F(DbxSlxMetaDataErrorsTest, FailedFetchLeavesTheTextWithTheMetadataCursor) {
    Exec("create table t(id integer primary key)");
    const std::string Expected = PlainCommandText(kFetches, -300, true);
    ASSERT_NE(Expected.find("-300"), std::string::npos) << Expected;
    // Runs once without a filter and once with owner and name, as both forms must report a failed
    // fetch alike.
    for (const char* Filter : {"", "DBA.t"}) {
        SCOPED_TRACE(Filter);
        DbxRef<dbx::ISQLCursor> Cur;
        ASSERT_EQ(Meta->getTables(Filter, 0, Cur.Out()), 0);
        // Injected after getTables has succeeded, so the failure belongs to the cursor's fetch and
        // not to the request.
        for (const char* E : kFetches)
            Lib().InjectStatus(E, -300);
        EXPECT_EQ(Cur->next(), 256);
        for (const char* E : kFetches)
            Lib().InjectStatus(E, 0, 0);
        // The first read returns the text and empties it, the second finds nothing, and the
        // metadata object never had it.
        EXPECT_EQ(DbxErrorText(Cur.get()), Expected);
        EXPECT_EQ(DbxErrorText(Cur.get()), "");
        EXPECT_EQ(DbxErrorText(Meta.get()), "");
    }
}

TEST_F(DbxSlxMetaDataErrorsTest, EmptyDatabaseAnswersWithNoRows) {
    for (const auto& [Kind, Request] : Requests()) {
        DbxRef<dbx::ISQLCursor> Cur;
        ASSERT_EQ(Request(Meta.get(), Cur.Out()), 0) << Kind << ": " << DbxErrorText(Meta.get());
        ASSERT_TRUE(Cur) << Kind;
        std::vector<std::string> Rows = DbxRows(Cur.get());
        // Only the stand-in's built-in alert procedures.
        std::erase_if(Rows, [](const std::string& R) { return R.find(".vx_alert_") != R.npos; });
        // Rows.front() is evaluated only when the check fails, that is when there is a row, so an
        // empty list is not touched.
        EXPECT_TRUE(Rows.empty()) << Kind << ": " << Rows.front();
        // DbxRows has already walked to the end; a further next() must go on answering 10.
        EXPECT_EQ(Cur->next(), 10) << Kind;
    }
}

}  // namespace
