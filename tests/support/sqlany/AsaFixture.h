// Shared fixture of the SQL Anywhere integration tests: a fresh temporary
// folder, a database file created by the stand-in client library, and a
// TAsaSession set up to load dblib7.dll and reach that file.
#pragma once

#include <gtest/gtest.h>
#include <memory>
#include <string>

#include "platform/vcl/Classes.h"
#include "sqlany/AsaSession.h"
#include "support/clientlib/ClientLib.h"

namespace slxtest {

class AsaFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A session set up for the fixture's database: dblib7.dll from the
    // program's folder, engine "slxtest_eng", user DBA / sql, started as
    // server (the engine comes up with the database on the first connect).
    vcl::TOwned<slx::TAsaSession> NewSession(const std::string& LibraryFile = "dblib7.dll");
    // Session() connected; fails the test when it cannot connect.
    void Connect();

    slx::TAsaSession& Session() { return *FSession; }
    TClientLib& Lib() { return *FLib; }
    const TTempDir& Temp() const { return *FTemp; }
    const std::string& DatabaseFile() const { return FDatabaseFile; }
    // Creates another database file in the temporary folder.
    std::string CreateDatabase(const std::string& Name);
    std::string CreateDatabaseWithUser(const std::string& Name, const char* User,
                                       const char* Password);

    static constexpr const char* kEngineName = "slxtest_eng";

private:
    std::unique_ptr<TClientLib> FLib;
    std::unique_ptr<TTempDir> FTemp;
    std::string FDatabaseFile;
    vcl::TOwned<slx::TAsaSession> FSession;
};

// Rows of Table in a database file, read with SQLite directly (-1 when it cannot).
int CountRows(const std::string& File, const std::string& Table);

}  // namespace slxtest
