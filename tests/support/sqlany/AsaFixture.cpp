// The SQL Anywhere integration fixture: a fresh database and a session set
// up to reach it.
#include "support/sqlany/AsaFixture.h"

#include <sqlite3.h>

#include "platform/win/Windows.h"

namespace slxtest {

// Gives each test a temporary folder, a database file in it and a session aimed at that file. The
// order in SetUp matters: creating the database needs both the client library and the folder, and
// NewSession reads FDatabaseFile. Connect opens the session and turns an exception into a test
// failure. CountRows stands apart from the session and reads a file directly through a read-only
// SQLite connection.
int CountRows(const std::string& File, const std::string& Table) {
    sqlite3* Db = nullptr;
    int Count = -1;
    if (sqlite3_open_v2(File.c_str(), &Db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* St = nullptr;
        const std::string Sql = "select count(*) from \"" + Table + "\"";
        if (sqlite3_prepare_v2(Db, Sql.c_str(), -1, &St, nullptr) == SQLITE_OK &&
            sqlite3_step(St) == SQLITE_ROW)
            Count = sqlite3_column_int(St, 0);
        sqlite3_finalize(St);
    }
    // SQLite can hand back a handle even when opening fails, so it is closed on both paths; a null
    // handle does no harm.
    sqlite3_close(Db);
    return Count;
}

// ---------------------------------------------------------------- AsaFixture

void AsaFixture::SetUp() {
    FLib = std::make_unique<TClientLib>();
    ASSERT_TRUE(FLib->Loaded()) << FLib->LoadError();
    FLib->Reset();
    FTemp = std::make_unique<TTempDir>();
    ASSERT_FALSE(FTemp->Path().empty());
    FDatabaseFile = CreateDatabase("test.db");
    ASSERT_FALSE(FDatabaseFile.empty());
    FSession = NewSession();
}

void AsaFixture::TearDown() {
    // The session goes first, while the library and the folder with its database still exist.
    FSession.reset();
    if (FLib)
        FLib->Reset();
    FTemp.reset();
    FLib.reset();
}

std::string AsaFixture::CreateDatabase(const std::string& Name) {
    return CreateDatabaseWithUser(Name, nullptr, nullptr);
}

std::string AsaFixture::CreateDatabaseWithUser(const std::string& Name, const char* User,
                                               const char* Password) {
    const std::string Path = FTemp->File(Name);
    std::string Message;
    const int Status = FLib->CreateDatabase(Path, &Message, User, Password);
    // EXPECT is used because ASSERT cannot stand in a function that returns a value; callers see
    // the failure as an empty path.
    EXPECT_EQ(Status, 0) << "creating " << Path << ": " << Message;
    return Status == 0 ? Path : std::string();
}

vcl::TOwned<slx::TAsaSession> AsaFixture::NewSession(const std::string& LibraryFile) {
    auto S = vcl::MakeOwned<slx::TAsaSession>(nullptr);
    S->SetLibraryFile(LibraryFile);
    S->SetLibraryPath(win::ExecutableDirectory());
    S->SetLoginEngineName(kEngineName);
    S->SetLoginDatabase(FDatabaseFile);
    S->SetLoginUser("DBA");
    S->SetLoginPassword("sql");
    S->SetServerType(slx::stServer);
    return S;
}

void AsaFixture::Connect() {
    try {
        FSession->Open();
    } catch (const std::exception& E) {
        FAIL() << "connect failed: " << E.what();
    }
    ASSERT_TRUE(FSession->Connected());
}

}  // namespace slxtest
