// Connecting through the stand-in client library: library loading and
// binding, the client, server and workgroup roads, refused logons, the
// legacy calling form, options after connect and disconnect.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>

#include "platform/win/Mutex.h"
#include "platform/win/Windows.h"
#include "sqlany/SlxAsa.h"
#include "support/sqlany/AsaFixture.h"

using namespace slx;
using slxtest::AsaFixture;

namespace {

class AsaConnectTest : public AsaFixture {};

// A recorded call is the function name, a bar and the details. Matching the name with its bar at
// position 0 keeps one function from being taken for another whose name merely starts the same;
// Part may occur anywhere in the record.
bool HasCall(const std::vector<std::string>& Calls, const std::string& Name,
             const std::string& Part) {
    for (const auto& C : Calls)
        if (C.rfind(Name + "|", 0) == 0 && C.find(Part) != std::string::npos)
            return true;
    return false;
}

TEST_F(AsaConnectTest, ServerRoadStartsEngineAndConnects) {
    Connect();
    EXPECT_EQ(Session().LibraryVersion(), 7);
    EXPECT_EQ(Session().ServerVersion(), 7);
    EXPECT_EQ(Session().LibraryDirectory(), win::ExecutableDirectory());
    // After an ordinary connect the handle is the session's own SQLCA; a borrowed one appears only
    // through SetHandle.
    EXPECT_EQ(Session().Handle(), Session().OwnSqlca());
    EXPECT_EQ(Session().ActiveSqlca(), Session().OwnSqlca());
    EXPECT_EQ(Lib().EngineCount(), 1);
    std::string Name;
    EXPECT_TRUE(Session().GetConnectionInfo(ciDatabaseName, Name));
    EXPECT_EQ(Name, "test");
    Session().Close();
    EXPECT_FALSE(Session().Connected());
}

TEST_F(AsaConnectTest, LibraryFoundOnSearchPath) {
    // With no path set, the library has to be found by search, and the reported directory must
    // still be the real one.
    Session().SetLibraryPath("");
    Connect();
    EXPECT_EQ(Session().LibraryDirectory(), win::ExecutableDirectory());
}

TEST_F(AsaConnectTest, VanishedLibraryFolderIsReportedAndDirectoryKept) {
    namespace fs = std::filesystem;
    const std::string Folder = Temp().File("lib");
    fs::create_directory(Folder);
    fs::copy_file(win::ExecutableDirectory() + "dblib7.dll", Folder + "/dblib7.dll");
    auto S = NewSession();
    S->SetLibraryPath(Folder);
    std::string Ignored;
    // The result is of no interest. The call is made for its side effect, so that the directory is
    // already known when the folder disappears.
    S->GetConnectionInfo(ciEngineName, Ignored);  // loads the library from the folder
    ASSERT_EQ(S->LibraryDirectory(), Folder + "/");
    fs::remove_all(Folder);
    // Taken before the failing connect, because the check at the end shows that a refused folder
    // switch leaves the process where it was.
    const std::string Before = fs::current_path();
    try {
        S->Open();
        FAIL() << "connected from a folder that is gone";
    } catch (const EAsaException& E) {
        // The message names the stored directory, including its trailing slash, not the path as it
        // was set.
        EXPECT_EQ(std::string(E.what()),
                  std::string(SLX_ERR_LIB_PATH_NOT_FOUND) + " (" + Folder + "/)");
        // Code 0 marks an error raised by the session itself; errors from the database server
        // carry a negative code.
        EXPECT_EQ(E.ErrorCode(), 0);
    }
    EXPECT_EQ(S->LastError(), std::string(SLX_ERR_LIB_PATH_NOT_FOUND) + " (" + Folder + "/)");
    EXPECT_FALSE(S->Connected());
    EXPECT_EQ(fs::current_path().string(), Before);
}

TEST_F(AsaConnectTest, ConnectKeepsTheCurrentDirectory) {
    namespace fs = std::filesystem;
    // Away from the library's folder, so the connect's switch shows.
    const fs::path Saved = fs::current_path();
    fs::current_path(Temp().Path());
    const std::string Before = fs::current_path();
    // The server types take different roads through the connect, and each has to restore the
    // current directory.
    for (TAsaServerType Type : {stServer, stClient, stWorkgroup}) {
        auto S = NewSession();
        S->SetServerType(Type);
        S->Open();
        EXPECT_TRUE(S->Connected()) << Type;
        EXPECT_EQ(fs::current_path().string(), Before) << Type;
    }
    fs::current_path(Saved);
}

TEST_F(AsaConnectTest, ClientRoadNeedsRunningEngine) {
    Session().SetServerType(stClient);
    int Errors = 0;
    // Counts the notifications: a failed open must report once, besides raising the exception.
    Session().SetOnError([&](vcl::TObject*) { ++Errors; });
    try {
        Session().Open();
        FAIL() << "connected without an engine";
    } catch (const EAsaException& E) {
        // On the client road nothing is started, so a missing engine ends in -100 instead of a new
        // engine.
        EXPECT_EQ(E.ErrorCode(), -100);
        EXPECT_EQ(std::string(E.what()).rfind("Error -100: ", 0), 0u) << E.what();
    }
    EXPECT_EQ(Errors, 1);
    EXPECT_FALSE(Session().Connected());

    // The same session object is opened again after its failure, now with an engine running, so
    // the first error must not leave it unusable.
    auto Server = NewSession();
    Server->Open();
    Session().Open();
    EXPECT_TRUE(Session().Connected());
    EXPECT_EQ(Lib().EngineCount(), 1);
}

TEST_F(AsaConnectTest, BadPasswordRaisesServerTextAndLeavesNothingBehind) {
    Session().SetLoginPassword("wrong");
    int Errors = 0;
    Session().SetOnError([&](vcl::TObject*) { ++Errors; });
    // Handlers are set on purpose: without them there might be no callbacks to register, and the
    // null checks below would prove nothing.
    Session().SetOnDebugMessage([](vcl::TObject*, const std::string&) {});
    Session().SetOnServerMessage(
        [](vcl::TObject*, TServerMessageType, int32_t, const std::string&) {});
    try {
        Session().Open();
        FAIL() << "connected with a wrong password";
    } catch (const EAsaException& E) {
        EXPECT_EQ(E.ErrorCode(), -103);
        EXPECT_EQ(Session().LastErrorCode(), -103);
        // The exception and the session have to tell the same story, in text as well as in code.
        EXPECT_EQ(Session().LastError(), E.what());
        EXPECT_EQ(std::string(E.what()).rfind("Error -103: ", 0), 0u) << E.what();
    }
    EXPECT_EQ(Errors, 1);
    EXPECT_FALSE(Session().Connected());
    EXPECT_EQ(Session().DebugCallbackInstance(), nullptr);
    EXPECT_EQ(Session().MessageCallbackInstance(), nullptr);
    // The engine this connect started is stopped again.
    EXPECT_EQ(Lib().EngineCount(), 0);
}

TEST_F(AsaConnectTest, ServerRoadLeavesRunningEngineAlone) {
    // This session owns the running engine, so the refused logon below must not stop it. Compare
    // the previous test, where the connect had started the engine itself and the count fell back
    // to 0.
    auto First = NewSession();
    First->Open();
    ASSERT_EQ(Lib().EngineCount(), 1);
    Session().SetLoginPassword("wrong");
    EXPECT_THROW(Session().Open(), EAsaException);
    EXPECT_EQ(Lib().EngineCount(), 1);
    // A working commit shows that the first connection itself survived, not just the engine.
    EXPECT_TRUE(First->Commit());
    // A second server-road session joins the running engine.
    Session().SetLoginPassword("sql");
    Session().Open();
    EXPECT_TRUE(Session().Connected());
}

TEST_F(AsaConnectTest, WorkgroupStartsEngineWhenNeeded) {
    Session().SetServerType(stWorkgroup);
    Connect();
    EXPECT_EQ(Lib().EngineCount(), 1);
    // The second workgroup session finds the engine of the first and joins it, so the count stays
    // at 1.
    auto Second = NewSession();
    Second->SetServerType(stWorkgroup);
    Second->Open();
    EXPECT_TRUE(Second->Connected());
    EXPECT_EQ(Lib().EngineCount(), 1);
}

TEST_F(AsaConnectTest, WorkgroupWaitsForMutexHolder) {
    Session().SetServerType(stWorkgroup);
    // The holder lives on the main thread and the connect runs on another. A Windows mutex belongs
    // to a thread and can be taken again by its owner, so on a single thread the connect would not
    // wait at all.
    win::TNamedMutex Holder;
    ASSERT_TRUE(Holder.Open(SLXASA_CONNECTION_MUTEX));
    ASSERT_EQ(Holder.Wait(0), win::TWaitResult::Signaled);
    std::atomic<bool> Released{false};
    std::atomic<bool> ReleasedBeforeConnect{false};
    std::thread Connector([&] {
        Session().Open();
        // Sampled right after the open returns; false here would mean that the connect went ahead
        // while the mutex was still held.
        ReleasedBeforeConnect = Released.load();
    });
    // Gives the connecting thread time to reach its wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Set before the release, not after it. Otherwise the connector could wake and read false
    // although it had waited correctly.
    Released = true;
    Holder.Release();
    Connector.join();
    EXPECT_TRUE(Session().Connected());
    EXPECT_TRUE(ReleasedBeforeConnect);
    // The connect gave the mutex back.
    EXPECT_EQ(Holder.Wait(0), win::TWaitResult::Signaled);
}

TEST_F(AsaConnectTest, WorkgroupConnectsWhenMutexNeverComes) {
    Session().SetServerType(stWorkgroup);
    std::atomic<bool> Done{false};
    // Takes the mutex on a thread of its own and keeps it until Done is set, which happens after
    // the open has returned. The connect therefore has to give up waiting and go on without the
    // mutex.
    std::thread HolderThread([&] {
        win::TNamedMutex Holder;
        Holder.Open(SLXASA_CONNECTION_MUTEX);
        Holder.Wait(0);
        while (!Done)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    });
    // Lets the holder thread take the mutex before the connect asks for it.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // A non-fatal check, so the lines after it still run: Done must be set and the thread joined,
    // since destroying a joinable std::thread ends the process.
    EXPECT_NO_THROW(Session().Open());
    Done = true;
    HolderThread.join();
    EXPECT_TRUE(Session().Connected());
}

TEST_F(AsaConnectTest, WorkgroupBadPasswordStartsNothing) {
    auto Server = NewSession();
    Server->Open();
    Session().SetServerType(stWorkgroup);
    Session().SetLoginPassword("wrong");
    try {
        Session().Open();
        FAIL();
    } catch (const EAsaException& E) {
        EXPECT_EQ(E.ErrorCode(), -103);
    }
    // The engine was running before the refused logon; the count shows that the session neither
    // started a second one nor stopped the first.
    EXPECT_EQ(Lib().EngineCount(), 1);
}

TEST_F(AsaConnectTest, PasswordWithSeparatorsStaysOneValue) {
    // Holds a semicolon, an equals sign, a blank and quotes. Unquoted, the connection string would
    // read as pwd=a followed by a parameter b=c.
    const std::string Tricky = "a;b=c \"q\"";
    const std::string File = CreateDatabaseWithUser("tricky.db", "DBA", Tricky.c_str());
    Session().SetLoginDatabase(File);
    Session().SetLoginPassword(Tricky);
    Connect();
    Session().Close();
    // The part after ';' must not be taken as a parameter of its own.
    Session().SetLoginPassword("a");
    // If the password were cut at the semicolon both when the user is created and when the session
    // connects, the first connect would still succeed. Refusing the bare "a" rules that out.
    EXPECT_THROW(Session().Open(), EAsaException);
}

TEST_F(AsaConnectTest, OptionsSetAfterConnect) {
    for (bool RowCounts : {false, true}) {
        Session().SetTransIsolation(atSerializable);
        Session().SetWantRowCounts(RowCounts);
        // Recording starts before the connect, because the options are sent as part of it.
        Lib().RecordCalls(true);
        Connect();
        const auto Calls = Lib().RecordedCalls();
        Lib().RecordCalls(false);
        EXPECT_TRUE(HasCall(Calls, "dbpp_setoption", "isolation_level"));
        std::string Value;
        EXPECT_TRUE(Session().GetOption("isolation_level", Value));
        // Serializable is isolation level 3.
        EXPECT_EQ(Value, "3");
        EXPECT_TRUE(Session().GetOption("row_counts", Value));
        EXPECT_EQ(Value, RowCounts ? "ON" : "OFF");
        // Options are applied on connecting, so the session is closed before the next pass changes
        // the row count setting.
        Session().Close();
    }
    Connect();
    std::string Value;
    EXPECT_TRUE(Session().GetOption("ansi_update_constraints", Value));
    EXPECT_EQ(Value, "OFF");
}

TEST_F(AsaConnectTest, UtilityDatabaseGetsNoOptions) {
    // The database setting is emptied so that the only dbn in the connection string is the one
    // from the client parameters.
    Session().SetLoginDatabase("");
    Session().SetClientParams("dbn=utility_db");
    // This level would normally be sent as an option, as the test before shows, so an empty record
    // is a real result.
    Session().SetTransIsolation(atSerializable);
    // Opened before recording starts, which keeps this session's own option calls out of the
    // count.
    auto Server = NewSession();
    Server->Open();
    Session().SetServerType(stClient);
    Lib().RecordCalls(true);
    try {
        Session().Open();
    } catch (const std::exception& E) {
        FAIL() << "the stand-in client library lacks utility_db (" << E.what() << ")";
    }
    EXPECT_TRUE(Lib().CallsOf("dbpp_setoption").empty());
}

TEST_F(AsaConnectTest, DisconnectCommitsOnlyWhenAsked) {
    for (bool CommitOnDisconnect : {true, false}) {
        Session().SetCommitOnDisconnect(CommitOnDisconnect);
        Connect();
        // Started after the connect, so the record holds only what closing does.
        Lib().RecordCalls(true);
        Session().Close();
        EXPECT_EQ(Lib().CallsOf("dbpp_commit").size(), CommitOnDisconnect ? 1u : 0u);
        EXPECT_EQ(Lib().CallsOf("db_string_disconnect").size(), 1u);
        Lib().RecordCalls(false);
    }
}

TEST_F(AsaConnectTest, FailingCommitDoesNotStopDisconnect) {
    Connect();
    // The commit on disconnect fails with this status; closing must neither raise nor leave the
    // session connected.
    Lib().InjectStatus("dbpp_commit", -131);
    EXPECT_NO_THROW(Session().Close());
    EXPECT_FALSE(Session().Connected());
}

TEST_F(AsaConnectTest, ForeignHandleIsUsedAndRefusedWhenNotSqlca) {
    auto Owner = NewSession();
    Owner->Open();
    // The session now works on a connection that belongs to another session.
    Session().SetHandle(Owner->OwnSqlca());
    EXPECT_TRUE(Session().Connected());
    EXPECT_EQ(Session().ActiveSqlca(), Owner->OwnSqlca());
    std::string Name;
    EXPECT_TRUE(Session().GetConnectionInfo(ciDatabaseName, Name));
    EXPECT_EQ(Name, "test");
    // Closing a session with a borrowed handle only lets go of it: the owner stays connected, and
    // the session falls back to its own SQLCA.
    Session().Close();
    EXPECT_TRUE(Owner->Connected());
    EXPECT_EQ(Session().ActiveSqlca(), Session().OwnSqlca());

    // Starts with the wrong identifying text, so the handle is refused before use with a session
    // error of code 0.
    char Garbage[136] = "NOTSQLCA";
    try {
        Session().SetHandle(Garbage);
        FAIL();
    } catch (const EAsaException& E) {
        EXPECT_STREQ(E.what(), SLX_ERR_SESS_INVALID_HANDLE);
        EXPECT_EQ(E.ErrorCode(), 0);
    }
    EXPECT_EQ(Session().ActiveSqlca(), Session().OwnSqlca());
}

// ---------------------------------------------------------------- other builds

TEST_F(AsaConnectTest, LegacyLibraryUsesContextBlock) {
    slxtest::TClientLib Lib6("dblib6.dll");
    ASSERT_TRUE(Lib6.Loaded());
    auto S = NewSession("dblib6.dll");
    S->Open();
    // Version 6 uses the older calling form, so the commit and option calls below also test how
    // the arguments are passed.
    EXPECT_EQ(S->LibraryVersion(), 6);
    // Every dbpp_ call checks the block; a wrong one would fail here.
    EXPECT_TRUE(S->Commit());
    std::string Value;
    EXPECT_TRUE(S->GetOption("row_counts", Value));
    EXPECT_EQ(Value, "ON");
    S->Close();
    Lib6.Reset();
}

TEST_F(AsaConnectTest, VersionProbeTakesHighestAccepted) {
    struct TCase {
        const char* File;
        int Version;
    };
    // One library from each side of the default version 7. The commit after the version check
    // shows that the chosen calling form really works with that build.
    for (const TCase& C : {TCase{"dblib9.dll", 9}, TCase{"dblib5.dll", 5}}) {
        slxtest::TClientLib L(C.File);
        ASSERT_TRUE(L.Loaded()) << C.File;
        auto S = NewSession(C.File);
        S->Open();
        EXPECT_EQ(S->LibraryVersion(), C.Version) << C.File;
        EXPECT_TRUE(S->Commit()) << C.File << ": " << S->LastError();
        S->Close();
        L.Reset();
    }
}

TEST_F(AsaConnectTest, ReducedLibraryBindsPlaceholders) {
    slxtest::TClientLib Reduced("dblibreduced.dll");
    ASSERT_TRUE(Reduced.Loaded());
    auto S = NewSession("dblibreduced.dll");
    S->Open();
    // Entry points missing from this build are left null, and the connect succeeds regardless.
    EXPECT_EQ(S->db_get_property, nullptr);
    EXPECT_EQ(S->db_locate_servers, nullptr);
    EXPECT_EQ(S->db_string_ping_server, nullptr);
    EXPECT_EQ(S->db_time_change, nullptr);
    // A preset value shows that a failing GetProperty leaves the caller's string alone.
    std::string Value = "kept";
    EXPECT_FALSE(S->GetProperty(ptServerAddress, Value));
    EXPECT_EQ(Value, "kept");
    EXPECT_FALSE(S->TimeChange());
    // With a handler in place, the false result comes from the missing function and not from
    // having nobody to notify.
    S->SetOnLocateServers(
        [](vcl::TObject*, const std::string&, const std::string&, int32_t, bool&) {});
    EXPECT_FALSE(S->LocateServers());
    try {
        // Unlike the optional functions above, a missing backup function raises an error about the
        // library.
        S->Backup(Temp().Path(), btFull);
        FAIL() << "db_backup should be missing in the reduced build";
    } catch (const ESolenException& E) {
        EXPECT_STREQ(E.what(), SLX_ERR_LIB_WRONG);
        EXPECT_EQ(E.ErrorCode(), 0);
    }
    S->Close();
    Reduced.Reset();
}

TEST_F(AsaConnectTest, OldLibraryStopsEngineOnRefusedLogon) {
    slxtest::TClientLib L("dblib5.dll");
    ASSERT_TRUE(L.Loaded());
    auto Server = NewSession("dblib5.dll");
    Server->Open();
    // The engine belongs to the other session, yet the refused client logon brings the count from
    // 1 to 0 with this library. The version 7 library leaves a running engine alone.
    ASSERT_EQ(L.EngineCount(), 1);
    auto S = NewSession("dblib5.dll");
    S->SetServerType(stClient);
    S->SetLoginPassword("wrong");
    try {
        S->Open();
        FAIL();
    } catch (const EAsaException& E) {
        EXPECT_EQ(E.ErrorCode(), -103);
    }
    EXPECT_EQ(L.EngineCount(), 0);
    L.Reset();
}

// ---------------------------------------------------------------- library start

TEST_F(AsaConnectTest, RefusedLibraryStartIsRetried) {
    // The refusal applies to one call only, so the second connect below gets through.
    Lib().InjectStatus("db_init", 0, 1);
    try {
        Session().Open();
        FAIL();
    } catch (const EAsaException& E) {
        EXPECT_STREQ(E.what(), SLX_ERR_LIB_INIT_FAILED);
        EXPECT_EQ(E.ErrorCode(), 0);
    }
    // Version 0 means that the library is not started, and that makes the next connect try again.
    EXPECT_EQ(Session().LibraryVersion(), 0);
    // The next connect starts the library before it uses it.
    Connect();
    EXPECT_EQ(Session().LibraryVersion(), 7);
}

}  // namespace
