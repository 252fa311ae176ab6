// Backups of databases of every page size SQLite allows: the copy is the
// committed database byte for byte, and a backup that fails leaves no file.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sstream>

#include "sqlany/SlxAsa.h"
#include "support/sqlany/AsaFixture.h"

using namespace slx;
using slxtest::AsaFixture;
namespace fs = std::filesystem;

namespace {

class AsaBackupPageSizeTest : public AsaFixture, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        AsaFixture::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it has to be
        // checked before Temp() is used.
        if (HasFatalFailure())
            return;
        BackupDir = Temp().File("bak");
        fs::create_directory(BackupDir);
    }
    // The database file rebuilt with pages of Size bytes.
    void SetPageSize(int Size) {
        // Works on the file through its own connection, so it must run before Connect().
        sqlite3* Db = nullptr;
        ASSERT_EQ(sqlite3_open(DatabaseFile().c_str(), &Db), SQLITE_OK);
        // SQLite does not change the page size of a database in WAL mode, and on an existing file
        // the new size takes effect only with VACUUM. So the order is: leave WAL, set the size,
        // rebuild, return to WAL.
        const std::string Sql =
            "PRAGMA journal_mode=DELETE; PRAGMA page_size=" + std::to_string(Size) +
            "; VACUUM; PRAGMA journal_mode=WAL;";
        EXPECT_EQ(sqlite3_exec(Db, Sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(Db);
        sqlite3_close(Db);
    }
    void Run(const std::string& Sql) {
        auto Exec = reinterpret_cast<asa::Tdbpp_execute_imm>(Lib().Symbol("dbpp_execute_imm"));
        Exec(Session().ActiveSqlca(), Sql.c_str(), 0);
        // The assertion leaves only Run; a test that calls it carries on, with the failure
        // recorded.
        ASSERT_TRUE(Session().Check(false)) << Sql << ": " << Session().LastError();
    }
    // The committed database as one image, read the way a backup reads it.
    static std::string Image(const std::string& File, int* PageSize = nullptr) {
        // Reading through SQLite's backup functions includes committed pages that are still in the
        // write-ahead log, which a plain read of the main file would miss.
        sqlite3* Src = nullptr;
        sqlite3* Dst = nullptr;
        std::string Bytes;
        sqlite3_open_v2(File.c_str(), &Src, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_open(":memory:", &Dst);
        if (sqlite3_backup* B = sqlite3_backup_init(Dst, "main", Src, "main")) {
            // -1 copies all remaining pages in one step.
            sqlite3_backup_step(B, -1);
            sqlite3_backup_finish(B);
        }
        sqlite3_int64 Size = 0;
        // A null result leaves Bytes empty. Otherwise the buffer belongs to the caller and is
        // freed once copied.
        if (unsigned char* Data = sqlite3_serialize(Dst, "main", &Size, 0)) {
            Bytes.assign(reinterpret_cast<const char*>(Data), size_t(Size));
            sqlite3_free(Data);
        }
        if (PageSize) {
            sqlite3_stmt* St = nullptr;
            sqlite3_prepare_v2(Src, "PRAGMA page_size", -1, &St, nullptr);
            *PageSize = sqlite3_step(St) == SQLITE_ROW ? sqlite3_column_int(St, 0) : 0;
            sqlite3_finalize(St);
        }
        sqlite3_close(Src);
        sqlite3_close(Dst);
        return Bytes;
    }
    static std::string ReadAll(const std::string& Path) {
        // Binary mode keeps line-end bytes as they are, which a byte comparison needs.
        std::ifstream F(Path, std::ios::binary);
        std::ostringstream S;
        S << F.rdbuf();
        return S.str();
    }
    std::string BackupDir;
};

TEST_P(AsaBackupPageSizeTest, CopyIsTheDatabaseByteForByte) {
    const int Size = GetParam();
    // Must come before Connect, while no session has the database open.
    SetPageSize(Size);
    Connect();
    Run("create table t (id integer primary key, name varchar(2000))");
    // 60 names of 1500 characters are about 90,000 bytes, so even with 65536-byte pages the data
    // needs more than one page.
    for (int I = 0; I < 60; ++I)
        Run("insert into t values (" + std::to_string(I) + ", '" +
            std::string(1500, char('a' + I % 26)) + "')");
    ASSERT_TRUE(Session().Commit());
    ASSERT_TRUE(Session().Backup(BackupDir, btFull)) << Session().LastError();
    const std::string Copy = BackupDir + "/" + fs::path(DatabaseFile()).filename().string();
    ASSERT_TRUE(fs::exists(Copy));
    int CopyPageSize = 0;
    const std::string Restored = Image(Copy, &CopyPageSize);
    EXPECT_EQ(CopyPageSize, Size);
    // The raw file is compared first: the copy must be complete in itself, with nothing left in a
    // log beside it. The next check compares what SQLite reads from it.
    EXPECT_EQ(ReadAll(Copy), Image(DatabaseFile()));
    EXPECT_EQ(Restored, Image(DatabaseFile()));
}

INSTANTIATE_TEST_SUITE_P(EveryPageSize, AsaBackupPageSizeTest,
                         ::testing::Values(512, 1024, 4096, 16384, 32768, 65536),
                         [](const auto& I) { return std::to_string(I.param); });

// Reuses the fixture's helpers for a test that runs once. It is written with TEST_F and has no
// parameter, so GetParam() must not be called in it.
class AsaBackupPageSizeFailureTest : public AsaBackupPageSizeTest {};

TEST_F(AsaBackupPageSizeFailureTest, FailedPageReadLeavesNoFile) {
    Connect();
    // With exceptions off, a failing Backup returns false and leaves its code in LastErrorCode().
    Session().SetWantExceptions(false);
    Run("create table t (id integer primary key, name varchar(2000))");
    for (int I = 0; I < 20; ++I)
        Run("insert into t values (" + std::to_string(I) + ", '" + std::string(1500, 'x') + "')");
    ASSERT_TRUE(Session().Commit());
    // The second page read fails.
    Session().SetOnBackup([&](vcl::TObject*, const std::string&, int32_t Page, int32_t, bool&) {
        if (Page == 1)
            Lib().InjectStatus("db_backup", -300, 1);
    });
    EXPECT_FALSE(Session().Backup(BackupDir, btFull));
    EXPECT_EQ(Session().LastErrorCode(), -300);
    EXPECT_TRUE(fs::is_empty(BackupDir));
    // The session is still usable and a new backup succeeds.
    Session().SetOnBackup(nullptr);
    EXPECT_TRUE(Session().Backup(BackupDir, btFull)) << Session().LastError();
}

}  // namespace
