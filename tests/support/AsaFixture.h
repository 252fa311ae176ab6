// Shared fixture of the SQL Anywhere integration tests: a fresh temporary
// folder, a database file created by the stand-in client library, and a
// TAsaSession set up to load dblib7.dll and reach that file.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "asa/slxt.h"
#include "platform/vcl/Classes.h"
#include "sqlany/AsaSession.h"

namespace slxtest {

// The test-control surface of one loaded stand-in library. It keeps the
// library loaded, so the engines it runs outlive a session's library free.
class TClientLib {
public:
    explicit TClientLib(const std::string& FileName = "dblib7.dll");
    ~TClientLib();
    TClientLib(const TClientLib&) = delete;
    TClientLib& operator=(const TClientLib&) = delete;

    bool Loaded() const { return FHandle != nullptr; }
    const std::string& Path() const { return FPath; }
    void* Symbol(const char* Name) const;

    void RecordCalls(bool On) const;
    // Recorded lines "name|arg|...", in order.
    std::vector<std::string> RecordedCalls() const;
    // Recorded lines whose entry name is Name.
    std::vector<std::string> CallsOf(const std::string& Name) const;
    void InjectStatus(const std::string& Entry, int Status, int Count = 1) const;
    bool DropConnection(asa::SQLCA* Sqlca) const;
    void SetVersion(int LibraryVersion, const char* EngineVersion = nullptr) const;
    // 0 on success; Message gets the reason otherwise.
    int CreateDatabase(const std::string& Path, std::string* Message = nullptr,
                       const char* User = nullptr, const char* Password = nullptr) const;
    void Reset() const;
    int EngineCount() const;

private:
    void* FHandle = nullptr;
    std::string FPath;
};

// Folder of the running test program, with a trailing '/'.
std::string ProgramDir();

// A new empty folder under /tmp, removed with its contents on destruction.
class TTempDir {
public:
    TTempDir();
    ~TTempDir();
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;
    const std::string& Path() const { return FPath; }
    std::string File(const std::string& Name) const { return FPath + "/" + Name; }

private:
    std::string FPath;
};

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

}  // namespace slxtest
