// Stopping an engine while another thread commits on one of its connections:
// the commit either runs or reports the dropped connection, and nothing the
// stop frees is read afterwards (run under ThreadSanitizer too).
#include <atomic>
#include <thread>

#include "support/clientlib/ClientLibFixture.h"

using namespace slxtest;

namespace {

class ClientLibRegistryEngineStopTest : public ClientLibTest {};

TEST_F(ClientLibRegistryEngineStopTest, StopWhileCommittingIsSafe) {
    const std::string db = NewDatabase();
    {
        Conn setup(*lib);
        ASSERT_EQ(setup.Connect(ConnectString(db, "eng=race")), 0) << setup.Message();
        ASSERT_EQ(setup.Exec("create table t(i integer)"), 0) << setup.Message();
    }
    for (int round = 0; round < 20; ++round) {
        Conn stopper(*lib);
        lib->db_start_engine(&stopper.ca, ("eng=race;dbf=" + db).c_str());
        ASSERT_EQ(stopper.Code(), 0) << stopper.Message();
        Conn writer(*lib);
        ASSERT_EQ(writer.Connect(ConnectString(db, "eng=race")), 0) << writer.Message();
        std::atomic<int> commits{0};
        int last = 0;
        std::thread t([&] {
            for (;;) {
                if (writer.Exec("insert into t values(1)") != 0)
                    break;
                lib->dbpp_commit(&writer.ca, 0);
                if (writer.Code() != 0)
                    break;
                ++commits;
            }
            last = writer.Code();
        });
        while (commits.load() < 1 + round % 3)
            std::this_thread::yield();
        lib->db_stop_engine(&stopper.ca, "eng=race");
        EXPECT_EQ(stopper.Code(), 0) << stopper.Message();
        t.join();
        // The first call after the stop learns of it; later ones find no connection.
        EXPECT_TRUE(last == asa::SQLE_CONNECTION_TERMINATED || last == asa::SQLE_NOT_CONNECTED)
            << last;
    }
    EXPECT_EQ(lib->slxt_engine_count(), 0);
}

}  // namespace
