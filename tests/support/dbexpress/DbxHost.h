// A dbExpress host of our own for the driver tests: loads slxdrv with dlopen,
// holds interface references, records trace messages, and gives each test a
// fresh database in a temporary folder that SQLite can read back directly.
#pragma once

#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "platform/dbx/DbxIntf.h"
#include "support/clientlib/ClientLib.h"

namespace slxtest {

// One counted reference to a dbExpress interface.
template <class T>
class DbxRef {
public:
    DbxRef() = default;
    ~DbxRef() { reset(); }
    DbxRef(const DbxRef&) = delete;
    DbxRef& operator=(const DbxRef&) = delete;
    DbxRef(DbxRef&& O) noexcept : FPtr(O.FPtr) { O.FPtr = nullptr; }
    DbxRef& operator=(DbxRef&& O) noexcept {
        if (this != &O) {
            reset();
            FPtr = O.FPtr;
            O.FPtr = nullptr;
        }
        return *this;
    }
    // For an out parameter: drops the reference held and takes the new one.
    T** Out() {
        reset();
        return &FPtr;
    }
    void reset() {
        if (FPtr)
            FPtr->Release();
        FPtr = nullptr;
    }
    T* get() const { return FPtr; }
    T* operator->() const { return FPtr; }
    explicit operator bool() const { return FPtr != nullptr; }

private:
    T* FPtr = nullptr;
};

// slxdrv loaded from the program's folder, and its export.
class TDbxLibrary {
public:
    TDbxLibrary();
    ~TDbxLibrary();
    TDbxLibrary(const TDbxLibrary&) = delete;
    TDbxLibrary& operator=(const TDbxLibrary&) = delete;
    bool Loaded() const { return FGetDriver != nullptr; }
    const std::string& Error() const { return FError; }
    dbx::TGetSQLDriverProc GetDriver() const { return FGetDriver; }

private:
    void* FHandle = nullptr;
    dbx::TGetSQLDriverProc FGetDriver = nullptr;
    std::string FError;
};

// Trace messages received, in order, with the client data of each call.
struct TTraceLog {
    std::vector<std::string> Messages;
    std::vector<uintptr_t> ClientData;
    std::vector<int32_t> CallTypes;
    // Raw records, for the layout checks.
    std::vector<std::vector<uint8_t>> Records;
    // The callback to set as connection option 9, with this log as option 12.
    static int32_t Callback(int32_t CallType, void* Desc);
    void Attach(dbx::ISQLConnection* Connection);
    void Clear();
};

// The whole error text of a connection or command (getErrorMessageLen, then
// getErrorMessage), without the trailing CR LF of the last entry.
template <class T>
std::string DbxErrorText(T* Obj) {
    int16_t Len = 0;
    if (Obj->getErrorMessageLen(&Len) != 0 || Len < 0)
        return "<getErrorMessageLen failed>";
    std::string Buf(size_t(Len) + 1, '\0');
    if (Obj->getErrorMessage(Buf.data()) != 0)
        return "<getErrorMessage failed>";
    Buf.resize(size_t(Len));
    if (Buf.size() >= 2 && Buf.compare(Buf.size() - 2, 2, "\r\n") == 0)
        Buf.resize(Buf.size() - 2);
    return Buf;
}

// Every row left in a cursor, columns joined by '|': strings and 32-bit
// integers by their getters, null as "<null>", a getter's refusal as "#code".
std::vector<std::string> DbxRows(dbx::ISQLCursor* Cursor);

// A text SQLite gives back as a client would see it: UTF-8 of Latin-1 letters
// becomes Windows-1252 bytes; anything else stays as it is.
std::string DbxClientText(const std::string& Text);

class DbxFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new driver for VendorLib (default: the stand-in dblib7.dll by path).
    DbxRef<dbx::ISQLDriver> NewDriver(const char* VendorLib = nullptr);
    // "eng=<engine>;dbf=<database file>" and Extra after a ";".
    std::string ConnectString(const std::string& Extra = "") const;
    // A new connection of Driver(), not connected.
    DbxRef<dbx::ISQLConnection> NewConnection();
    // A new connection, connected as DBA; fails the test when it cannot.
    DbxRef<dbx::ISQLConnection> Connect(const std::string& Extra = "");
    DbxRef<dbx::ISQLCommand> NewCommand(dbx::ISQLConnection* Connection);
    // Runs SQL through executeImmediate on Conn(); fails the test on error.
    void Exec(const std::string& SQL);
    // Every row of SQL read by SQLite from the database file, columns joined
    // by '|', null as "<null>".
    std::vector<std::string> SqliteRows(const std::string& SQL) const;
    // Runs SQL on the database file with SQLite itself; fails the test on error.
    void SqliteExec(const std::string& SQL) const;

    dbx::ISQLDriver* Driver() const { return FDriver.get(); }
    dbx::ISQLConnection* Conn() const { return FConn.get(); }
    TClientLib& Lib() { return *FLib; }
    const TTempDir& Temp() const { return *FTemp; }
    const std::string& DatabaseFile() const { return FDatabaseFile; }
    std::string VendorLib() const { return FLib->Path(); }

    static constexpr const char* kEngineName = "slxdbx_eng";

    // Created in SetUp: Conn() connected on the fixture's database.
    DbxRef<dbx::ISQLConnection> FConn;

private:
    std::unique_ptr<TDbxLibrary> FDbxLib;
    std::unique_ptr<TClientLib> FLib;
    std::unique_ptr<TTempDir> FTemp;
    std::string FDatabaseFile;
    DbxRef<dbx::ISQLDriver> FDriver;
};

// A connection's metadata object, made in SetUp.
class DbxMetaDataFixture : public DbxFixture {
protected:
    void SetUp() override;
    void TearDown() override;
    // Every row of a request's cursor as DbxRows gives it; a request that
    // fails the test gives none.
    template <class F>
    std::vector<std::string> MetaRows(F&& Request) {
        DbxRef<dbx::ISQLCursor> Cur;
        const dbx::SQLResult R = Request(Cur.Out());
        EXPECT_EQ(R, 0) << DbxErrorText(Meta.get());
        return R == 0 && Cur ? DbxRows(Cur.get()) : std::vector<std::string>{};
    }

    DbxRef<dbx::ISQLMetaData> Meta;
};

}  // namespace slxtest
