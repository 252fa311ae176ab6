// Backups of a real database through the stand-in: every backup type, the
// copy opening with the same rows, progress and abort, the busy retry.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <set>
#include <sqlite3.h>

#include "sqlany/SlxAsa.h"
#include "support/sqlany/AsaFixture.h"

using namespace slx;
using slxtest::AsaFixture;
namespace fs = std::filesystem;

namespace {

class AsaBackupTest : public AsaFixture {
protected:
    void SetUp() override {
        AsaFixture::SetUp();
        if (HasFatalFailure())
            return;
        Connect();
        auto Exec = reinterpret_cast<asa::Tdbpp_execute_imm>(Lib().Symbol("dbpp_execute_imm"));
        ASSERT_NE(Exec, nullptr);
        // An assertion in this lambda leaves the lambda alone: a failed statement is reported, but
        // the loop below carries on.
        auto Run = [&](const std::string& Sql) {
            Exec(Session().ActiveSqlca(), Sql.c_str(), 0);
            ASSERT_TRUE(Session().Check(false)) << Sql << ": " << Session().LastError();
        };
        Run("create table t (id integer primary key, name varchar(200))");
        // Enough rows for several pages.
        for (int I = 0; I < 200; ++I)
            Run("insert into t values (" + std::to_string(I) + ", '" +
                std::string(150, 'a' + I % 26) + "')");
        // 200 rows of 150 letters, about 30000 bytes, are committed here, and 200 is the count the
        // tests look for in each copy.
        ASSERT_TRUE(Session().Commit());
        BackupDir = Temp().File("bak");
        fs::create_directory(BackupDir);
        // Probe once whether the stand-in backs up at all.
        Lib().RecordCalls(false);
    }

    // Starts a backup with operation 1 and ends it with operation 5 straight away. The status is
    // read between the two calls because the second one sets its own.
    bool BackupSupported() {
        Session().db_backup(Session().ActiveSqlca(), 1, 0, 0, nullptr);
        const int Status = Session().SqlCode();
        Session().db_backup(Session().ActiveSqlca(), 5, 0, 0, nullptr);
        return Status == 0;
    }

    // Any failure leaves the count at -1, so a missing or unreadable copy is told apart from an
    // empty table, which gives 0.
    static int RowsIn(const std::string& File) {
        sqlite3* Db = nullptr;
        int Count = -1;
        if (sqlite3_open_v2(File.c_str(), &Db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* St = nullptr;
            if (sqlite3_prepare_v2(Db, "select count(*) from t", -1, &St, nullptr) == SQLITE_OK &&
                sqlite3_step(St) == SQLITE_ROW)
                Count = sqlite3_column_int(St, 0);
            // Finalizing is harmless when prepare failed, since St is then null. The handle below
            // is closed even after a failed open, because SQLite may have allocated it anyway.
            sqlite3_finalize(St);
        }
        sqlite3_close(Db);
        return Count;
    }

    // Returns bare file names without the folder, so the tests can compare them with names in the
    // database folder.
    std::set<std::string> FilesInBackup() const {
        std::set<std::string> Names;
        for (const auto& E : fs::directory_iterator(BackupDir))
            Names.insert(E.path().filename());
        return Names;
    }

    std::string BackupDir;
};

// This is a macro because FAIL returns from the function it stands in. Inside a helper it would
// end the helper and let the test run on.
#define REQUIRE_BACKUP()    \
    if (!BackupSupported()) \
    FAIL() << "the stand-in client library lacks db_backup (" << Session().LastError() << ")"

TEST_F(AsaBackupTest, FullCopyOpensWithSameRows) {
    REQUIRE_BACKUP();
    std::vector<std::string> Progress;
    Session().SetOnBackup(
        [&](vcl::TObject*, const std::string& File, int32_t Curr, int32_t Num, bool&) {
            // Pages count from 1 for each file, so this keeps one entry per file, made of its path
            // and its number of pages.
            if (Curr == 1)
                Progress.push_back(File + "/" + std::to_string(Num));
        });
    EXPECT_TRUE(Session().Backup(BackupDir, btFull)) << Session().LastError();
    const std::string Copy = BackupDir + "/test.db";
    ASSERT_TRUE(fs::exists(Copy));
    EXPECT_EQ(RowsIn(Copy), 200);
    ASSERT_FALSE(Progress.empty());
    // A search limited to position 0 is a test for a prefix: the first file reported must be the
    // database copy, with its full path.
    EXPECT_EQ(Progress[0].rfind(Copy + "/", 0), 0u) << Progress[0];
    // The live database is untouched and the session still works.
    EXPECT_TRUE(Session().Commit());
}

struct TTypeCase {
    const char* Name;
    TBackupType Type;
    // The value Backup returns, which is not the same as whether a file was written; see
    // RenameLocalLog in the cases below.
    bool Result;
    bool DatabaseCopied;
    bool LogWritten;
};

class AsaBackupTypesTest : public AsaBackupTest, public ::testing::WithParamInterface<TTypeCase> {};

TEST_P(AsaBackupTypesTest, CopiesWhatTheTypeSays) {
    REQUIRE_BACKUP();
    const TTypeCase& C = GetParam();
    int LogPages = 0;
    std::string LogFile;
    // Whatever is not test.db counts as log here, because the log's name may change with the
    // backup type.
    Session().SetOnBackup([&](vcl::TObject*, const std::string& File, int32_t, int32_t, bool&) {
        if (File.find("test.db") == std::string::npos) {
            ++LogPages;
            LogFile = File;
        }
    });
    // The fixture left recording off, and without it the check on db_delete_file would have
    // nothing to count.
    Lib().RecordCalls(true);
    EXPECT_EQ(Session().Backup(BackupDir, C.Type), C.Result) << Session().LastError();
    const auto Files = FilesInBackup();
    EXPECT_EQ(Files.count("test.db") == 1, C.DatabaseCopied);
    if (C.DatabaseCopied) {
        EXPECT_EQ(RowsIn(BackupDir + "/test.db"), 200);
    }
    // Files other than the database: with test.db and one log present this is 2 - 1 = 1.
    const size_t Others = Files.size() - Files.count("test.db");
    if (!C.LogWritten) {
        EXPECT_EQ(Others, 0u);
    }
    // The log is expected just when some of its pages were reported, as a run without log pages
    // has nothing to write.
    if (C.LogWritten && LogPages > 0) {
        EXPECT_EQ(Others, 1u);
    }
    const auto Deletes = Lib().CallsOf("db_delete_file");
    // These two types drop the server's old log after renaming it, which takes exactly one
    // db_delete_file call; the other types must make none.
    const bool Restart = C.Type == btFullRestartLog || C.Type == btRestartLog;
    // With no log page read nothing was renamed, so nothing may be deleted.
    EXPECT_EQ(Deletes.size(), Restart && LogPages > 0 ? 1u : 0u);
    EXPECT_TRUE(Session().Commit());
}

// Types that copy no database return false here, even RenameLocalLog, which does write a log.
// RenameLog and RestartLog leave nothing in the backup folder.
INSTANTIATE_TEST_SUITE_P(
    Cases, AsaBackupTypesTest,
    ::testing::Values(TTypeCase{"Full", btFull, true, true, true},
                      TTypeCase{"FullRenameLog", btFullRenameLog, true, true, true},
                      TTypeCase{"RenameLog", btRenameLog, false, false, false},
                      TTypeCase{"FullRenameLocalLog", btFullRenameLocalLog, true, true, true},
                      TTypeCase{"RenameLocalLog", btRenameLocalLog, false, false, true},
                      TTypeCase{"FullRestartLog", btFullRestartLog, true, true, true},
                      TTypeCase{"RestartLog", btRestartLog, false, false, false}),
    [](const auto& Info) { return std::string(Info.param.Name); });

struct TLogCase {
    const char* Name;
    TBackupType Type;
    bool LocalRename;    // the local copy takes the name the server gave its old log
    bool ServerOldKept;  // the server's renamed old log is still there afterwards
};

class AsaBackupLogsTest : public AsaBackupTest, public ::testing::WithParamInterface<TLogCase> {
protected:
    // Logs in the database folder other than the live one.
    std::set<std::string> OldServerLogs() const {
        std::set<std::string> Names;
        for (const auto& E : fs::directory_iterator(Temp().Path())) {
            const std::string Name = E.path().filename();
            // The length is tested before the compare, since size() - 4 would wrap round for a
            // shorter name and compare would throw. A subfolder is passed over by the regular file
            // test.
            if (E.is_regular_file() && Name != "test.log" && Name.size() > 4 &&
                Name.compare(Name.size() - 4, 4, ".log") == 0)
                Names.insert(Name);
        }
        return Names;
    }
    static std::string Contents(const std::string& File) {
        std::ifstream In(File, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
    }
};

TEST_P(AsaBackupLogsTest, LocalLogNameFollowsTheType) {
    REQUIRE_BACKUP();
    const TLogCase& C = GetParam();
    int LogPages = 0;
    Session().SetOnBackup([&](vcl::TObject*, const std::string& File, int32_t, int32_t, bool&) {
        if (File.find("test.log") != std::string::npos)
            ++LogPages;
    });
    // The result is ignored on purpose, because RenameLocalLog returns false without an error. The
    // error code tells whether something went wrong.
    Session().Backup(BackupDir, C.Type);
    EXPECT_EQ(Session().LastErrorCode(), 0) << Session().LastError();
    ASSERT_GT(LogPages, 0) << "the log must have pages for this case to mean anything";
    std::set<std::string> Logs;
    for (const auto& Name : FilesInBackup())
        if (Name != "test.db")
            Logs.insert(Name);
    // Exactly one log is needed, as the name of the first entry stands for the local log below.
    ASSERT_EQ(Logs.size(), 1u);
    const std::string Local = *Logs.begin();
    const auto Old = OldServerLogs();
    EXPECT_EQ(Old.size(), C.ServerOldKept ? 1u : 0u);
    // In this case both sides must agree on the name and the bytes. The server picks the name, so
    // it is read from the folder and not written into the test.
    if (C.LocalRename) {
        ASSERT_EQ(Old.size(), 1u);
        EXPECT_EQ(Local, *Old.begin());
        EXPECT_EQ(Contents(BackupDir + "/" + Local), Contents(Temp().File(Local)));
    } else {
        EXPECT_EQ(Local, "test.log");
    }
    EXPECT_TRUE(Session().Commit());
}

// RenameLog and RestartLog are absent because they write no local log, and the test needs one.
INSTANTIATE_TEST_SUITE_P(
    Cases, AsaBackupLogsTest,
    ::testing::Values(TLogCase{"Full", btFull, false, false},
                      TLogCase{"FullRenameLog", btFullRenameLog, false, true},
                      TLogCase{"FullRenameLocalLog", btFullRenameLocalLog, true, true},
                      TLogCase{"RenameLocalLog", btRenameLocalLog, true, true},
                      TLogCase{"FullRestartLog", btFullRestartLog, false, false}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(AsaBackupTest, AbortOnFirstPage) {
    REQUIRE_BACKUP();
    // Both ways of reporting an error are run, and the message, the code and the closing calls
    // must be the same in each.
    for (bool Want : {false, true}) {
        Session().SetWantExceptions(Want);
        int Calls = 0;
        Session().SetOnBackup(
            [&](vcl::TObject*, const std::string&, int32_t, int32_t, bool& Abort) {
                ++Calls;
                Abort = true;
            });
        // One close and one end are expected in each pass, so switching recording on has to begin
        // with an empty list.
        Lib().RecordCalls(true);
        if (Want) {
            try {
                Session().Backup(BackupDir, btFull);
                // Reached when Backup did not throw, which is itself the failure.
                FAIL();
            } catch (const ESolenException& E) {
                EXPECT_STREQ(E.what(), SLXASA_ERR_BACKUP_ABORTED);
                // The abort comes from the client side, so there is no server code to report.
                EXPECT_EQ(E.ErrorCode(), 0);
            }
        } else {
            EXPECT_FALSE(Session().Backup(BackupDir, btFull));
        }
        // One event means that no further page was handed out after Abort was set.
        EXPECT_EQ(Calls, 1);
        EXPECT_EQ(Session().LastError(), SLXASA_ERR_BACKUP_ABORTED);
        EXPECT_EQ(Session().LastErrorCode(), 0);
        // The file was closed and the backup ended.
        int Closes = 0, Ends = 0;
        for (const auto& Line : Lib().CallsOf("db_backup")) {
            // A recorded line starts with the function name and the operation number between bars:
            // 4 closes the file and 5 ends the backup.
            if (Line.rfind("db_backup|4|", 0) == 0)
                ++Closes;
            if (Line.rfind("db_backup|5|", 0) == 0)
                ++Ends;
        }
        EXPECT_EQ(Closes, 1);
        EXPECT_EQ(Ends, 1);
        Lib().RecordCalls(false);
    }
    Session().SetWantExceptions(false);
    Session().SetOnBackup(nullptr);
    // The same folder is used again, so nothing left by the two aborted runs may stand in the way.
    EXPECT_TRUE(Session().Backup(BackupDir, btFull)) << Session().LastError();
}

TEST_F(AsaBackupTest, BusyServerIsRetried) {
    REQUIRE_BACKUP();
    bool Injected = false;
    Session().SetOnBackup([&](vcl::TObject*, const std::string&, int32_t Curr, int32_t Num, bool&) {
        // The event must leave another page of the same file to read, hence Num > 1. The flag
        // keeps a second file, or a repeated first page, from setting the status again.
        if (!Injected && Curr == 1 && Num > 1) {
            // The busy status lasts for one call, so the next attempt goes through.
            Lib().InjectStatus("db_backup", -242, 1);
            Injected = true;
        }
    });
    EXPECT_TRUE(Session().Backup(BackupDir, btFull)) << Session().LastError();
    // Without this check the test would pass even if the server had never been busy.
    ASSERT_TRUE(Injected);
    EXPECT_EQ(RowsIn(BackupDir + "/test.db"), 200);
}

TEST_F(AsaBackupTest, BusyServerCanBeAbortedOrGivesUp) {
    REQUIRE_BACKUP();
    // Aborted from the progress event while the server is busy.
    int BusyCalls = 0;
    Session().SetOnBackup(
        [&](vcl::TObject*, const std::string&, int32_t Curr, int32_t Num, bool& Abort) {
            // The first event of a file with more pages makes the server busy and sets the counter
            // to 1. The next event can then come only from the waiting, and it raises the counter
            // to 2 and aborts.
            if (Curr == 1 && Num > 1 && BusyCalls == 0) {
                Lib().InjectStatus("db_backup", -242, 1000);
                ++BusyCalls;
            } else if (BusyCalls > 0) {
                ++BusyCalls;
                Abort = true;
            }
        });
    EXPECT_FALSE(Session().Backup(BackupDir, btFull));
    // A count of 0 drops what is left of the 1000 busy answers, which would otherwise hit the next
    // backup.
    Lib().InjectStatus("db_backup", -242, 0);
    EXPECT_EQ(Session().LastError(), SLXASA_ERR_BACKUP_ABORTED);
    EXPECT_EQ(BusyCalls, 2);

    // Without an abort the retry ends after a bounded time.
    const uint32_t Saved = AsaBackupBusyTimeout;
    // With no waiting time allowed, the backup gives up on a busy server without slowing the test.
    // The variable is global, so its old value is put back below, and no fatal assertion may come
    // in between or later tests would run with 0.
    AsaBackupBusyTimeout = 0;
    bool Injected = false;
    Session().SetOnBackup([&](vcl::TObject*, const std::string&, int32_t Curr, int32_t Num, bool&) {
        if (!Injected && Curr == 1 && Num > 1) {
            Lib().InjectStatus("db_backup", -242, 1000);
            Injected = true;
        }
    });
    EXPECT_FALSE(Session().Backup(BackupDir, btFull));
    Lib().InjectStatus("db_backup", -242, 0);
    AsaBackupBusyTimeout = Saved;
    EXPECT_EQ(Session().LastError(), SLXASA_ERR_BACKUP_BUSY);
    // Giving up is the session's own error, so the server's -242 does not show as the error code.
    EXPECT_EQ(Session().LastErrorCode(), 0);
}

TEST_F(AsaBackupTest, BackupDirWithoutTrailingSlashAndUnwritableDir) {
    REQUIRE_BACKUP();
    EXPECT_TRUE(Session().Backup(BackupDir, btFull));
    EXPECT_TRUE(fs::exists(BackupDir + "/test.db"));
    // The parent folder "missing" does not exist, and Backup is expected to report a write error
    // and not to create the path.
    EXPECT_FALSE(Session().Backup(Temp().File("missing/dir"), btFull));
    EXPECT_EQ(Session().LastError(), SLXASA_ERR_BACKUP_WRITE);
}

TEST_F(AsaBackupTest, BeginRefusedReturnsFalse) {
    // The very first db_backup call is refused, so no file may appear. The support check is not
    // used, as its own call would take the injected status.
    Lib().InjectStatus("db_backup", -121, 1);
    EXPECT_FALSE(Session().Backup(BackupDir, btFull));
    EXPECT_EQ(Session().LastErrorCode(), -121);
    EXPECT_TRUE(FilesInBackup().empty());
}

}  // namespace
