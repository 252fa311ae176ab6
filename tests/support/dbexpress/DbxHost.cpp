// The dbExpress host of the driver tests: library loading, trace log,
// fixture with a fresh database and SQLite read-back.
#include "support/dbexpress/DbxHost.h"

#include <cstddef>
#include <cstring>
#include <dlfcn.h>
#include <sqlite3.h>

#include "platform/win/Windows.h"

namespace slxtest {

// Plays the host side of a dbExpress driver: loads the library, gets a driver from its export,
// opens a connection on a new database file and reads results, traces and errors back as text.
// DbxFixture::SetUp builds this chain in order of dependency and TearDown undoes it in reverse,
// because releasing an interface runs code inside the loaded library. SqliteRows and SqliteExec
// reach the same file without the driver, so tests can compare what it stored with what it
// reports.
TDbxLibrary::TDbxLibrary() {
    const std::string Path = win::ExecutableDirectory() + "slxdrv.so";
    // RTLD_NOW makes an unresolved function fail here instead of in the middle of a test;
    // RTLD_LOCAL keeps the driver's symbols from resolving those of libraries loaded later.
    FHandle = ::dlopen(Path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!FHandle) {
        FError = ::dlerror();
        return;
    }
    // If the lookup fails, the handle stays set for the destructor to close, while Loaded() is
    // false because it tests this pointer.
    FGetDriver = reinterpret_cast<dbx::TGetSQLDriverProc>(::dlsym(FHandle, "getSQLDriverSLX"));
    if (!FGetDriver)
        FError = "getSQLDriverSLX not exported";
}

TDbxLibrary::~TDbxLibrary() {
    if (FHandle)
        ::dlclose(FHandle);
}

// ---------------------------------------------------------------- TTraceLog

int32_t TTraceLog::Callback(int32_t CallType, void* Desc) {
    auto* D = static_cast<dbx::TDbxTraceDesc*>(Desc);
    // The record is packed: its client data sits at an odd offset.
    uintptr_t Data = 0;
    std::memcpy(&Data,
                reinterpret_cast<const uint8_t*>(Desc) + offsetof(dbx::TDbxTraceDesc, ClientData),
                sizeof Data);
    // The client data is the log that Attach passed as an option; without one the record is
    // ignored.
    auto* Log = reinterpret_cast<TTraceLog*>(Data);
    if (!Log)
        return 0;
    // One entry goes into each of the four vectors per call, so the same index describes the same
    // call in all of them.
    Log->CallTypes.push_back(CallType);
    Log->ClientData.push_back(Data);
    // The length is bounded by the array because a message may fill it without a terminator.
    Log->Messages.emplace_back(D->Message, strnlen(D->Message, sizeof D->Message));
    const auto* Bytes = static_cast<const uint8_t*>(Desc);
    Log->Records.emplace_back(Bytes, Bytes + sizeof(dbx::TDbxTraceDesc));
    return 0;
}

void TTraceLog::Attach(dbx::ISQLConnection* Connection) {
    // The connection keeps a plain address, so this log must outlive any tracing on it.
    Connection->SetOption(dbx::eConnCallBack, reinterpret_cast<dbx::TDbxOptionValue>(&Callback));
    Connection->SetOption(dbx::eConnCallBackInfo, reinterpret_cast<dbx::TDbxOptionValue>(this));
}

void TTraceLog::Clear() {
    Messages.clear();
    ClientData.clear();
    CallTypes.clear();
    Records.clear();
}

// ---------------------------------------------------------------- DbxFixture

void DbxFixture::SetUp() {
    FDbxLib = std::make_unique<TDbxLibrary>();
    // A failed assertion leaves SetUp at once with the later members still null, which TearDown
    // has to cope with.
    ASSERT_TRUE(FDbxLib->Loaded()) << FDbxLib->Error();
    FLib = std::make_unique<TClientLib>();
    ASSERT_TRUE(FLib->Loaded()) << "cannot load " << FLib->Path();
    FLib->Reset();
    FTemp = std::make_unique<TTempDir>();
    ASSERT_FALSE(FTemp->Path().empty());
    FDatabaseFile = FTemp->File("test.db");
    std::string Message;
    ASSERT_EQ(FLib->CreateDatabase(FDatabaseFile, &Message), 0) << Message;
    FDriver = NewDriver();
    ASSERT_TRUE(FDriver);
    FConn = Connect();
}

void DbxFixture::TearDown() {
    // References are dropped while the driver library is still loaded; resetting FDbxLib earlier
    // would leave Release pointing at unmapped code.
    FConn.reset();
    FDriver.reset();
    if (FLib)
        FLib->Reset();
    FTemp.reset();
    FLib.reset();
    FDbxLib.reset();
}

DbxRef<dbx::ISQLDriver> DbxFixture::NewDriver(const char* Vendor) {
    DbxRef<dbx::ISQLDriver> D;
    const std::string Path = VendorLib();
    EXPECT_EQ(FDbxLib->GetDriver()(Vendor ? Vendor : Path.c_str(), "", D.Out()), 0);
    return D;
}

std::string DbxFixture::ConnectString(const std::string& Extra) const {
    std::string S = std::string("eng=") + kEngineName + ";dbf=" + FDatabaseFile;
    if (!Extra.empty())
        S += ";" + Extra;
    return S;
}

DbxRef<dbx::ISQLConnection> DbxFixture::NewConnection() {
    DbxRef<dbx::ISQLConnection> C;
    EXPECT_EQ(FDriver->getSQLConnection(C.Out()), 0);
    return C;
}

DbxRef<dbx::ISQLConnection> DbxFixture::Connect(const std::string& Extra) {
    DbxRef<dbx::ISQLConnection> C = NewConnection();
    if (!C)
        return C;
    // A refused connect fails the test but still returns the object, so a non-null result does not
    // prove that it is connected.
    const dbx::SQLResult R = C->connect(ConnectString(Extra).c_str(), "DBA", "sql");
    EXPECT_EQ(R, 0) << DbxErrorText(C.get());
    return C;
}

DbxRef<dbx::ISQLCommand> DbxFixture::NewCommand(dbx::ISQLConnection* Connection) {
    DbxRef<dbx::ISQLCommand> C;
    EXPECT_EQ(Connection->getSQLCommand(C.Out()), 0);
    return C;
}

void DbxFixture::Exec(const std::string& SQL) {
    DbxRef<dbx::ISQLCommand> C = NewCommand(Conn());
    ASSERT_TRUE(C);
    DbxRef<dbx::ISQLCursor> Cursor;
    // A failure here returns from Exec only; the calling test continues unless it checks for a
    // fatal failure.
    ASSERT_EQ(C->executeImmediate(SQL.c_str(), Cursor.Out()), 0)
        << SQL << ": " << DbxErrorText(C.get());
}

std::vector<std::string> DbxFixture::SqliteRows(const std::string& SQL) const {
    std::vector<std::string> Rows;
    sqlite3* Db = nullptr;
    if (sqlite3_open_v2(FDatabaseFile.c_str(), &Db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "sqlite cannot open " << FDatabaseFile;
        // SQLite usually hands out a handle even when opening fails, so it is closed on this path
        // too.
        sqlite3_close(Db);
        return Rows;
    }
    // Waits up to two seconds for a lock, such as one held by the driver's connection, before
    // giving up.
    sqlite3_busy_timeout(Db, 2000);
    sqlite3_stmt* St = nullptr;
    if (sqlite3_prepare_v2(Db, SQL.c_str(), -1, &St, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "sqlite: " << sqlite3_errmsg(Db) << " in " << SQL;
    } else {
        while (sqlite3_step(St) == SQLITE_ROW) {
            std::string Row;
            for (int I = 0; I < sqlite3_column_count(St); ++I) {
                if (I)
                    Row += '|';
                const unsigned char* T = sqlite3_column_text(St, I);
                Row += T ? reinterpret_cast<const char*>(T) : "<null>";
            }
            Rows.push_back(Row);
        }
    }
    // The statement must be finalized before the close, or SQLite refuses to close the connection.
    // After a failed prepare it is null, which finalize accepts.
    sqlite3_finalize(St);
    sqlite3_close(Db);
    return Rows;
}

void DbxFixture::SqliteExec(const std::string& SQL) const {
    sqlite3* Db = nullptr;
    // Without the create flag, a missing file is an error instead of a new empty database.
    if (sqlite3_open_v2(FDatabaseFile.c_str(), &Db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "sqlite cannot open " << FDatabaseFile;
    } else {
        sqlite3_busy_timeout(Db, 2000);
        char* Err = nullptr;
        if (sqlite3_exec(Db, SQL.c_str(), nullptr, nullptr, &Err) != SQLITE_OK)
            ADD_FAILURE() << "sqlite: " << (Err ? Err : "?") << " in " << SQL;
        sqlite3_free(Err);
    }
    sqlite3_close(Db);
}

void DbxMetaDataFixture::SetUp() {
    DbxFixture::SetUp();
    // An assertion in the base SetUp returns only from there, so this check prevents using a null
    // connection.
    if (HasFatalFailure())
        return;
    ASSERT_EQ(Conn()->getSQLMetaData(Meta.Out()), 0);
}

void DbxMetaDataFixture::TearDown() {
    // Left to the member's destructor, this release would come after the base TearDown has
    // unloaded the driver.
    Meta.reset();
    DbxFixture::TearDown();
}

std::vector<std::string> DbxRows(dbx::ISQLCursor* Cursor) {
    std::vector<std::string> Rows;
    uint16_t Count = 0;
    Cursor->getColumnCount(&Count);
    while (Cursor->next() == 0) {
        std::string Row;
        // dbExpress columns count from 1.
        for (uint16_t N = 1; N <= Count; ++N) {
            if (N > 1)
                Row += '|';
            uint16_t Type = 0, SubType = 0;
            Cursor->getColumnType(N, &Type, &SubType);
            int32_t Blank = 0;
            dbx::SQLResult R = 0;
            std::string Value;
            if (Type == dbx::fldZString) {
                uint32_t Len = 0;
                Cursor->getColumnLength(N, &Len);
                // One byte more than the reported length leaves room for the terminator.
                std::vector<char> B(size_t(Len) + 1, '\0');
                R = Cursor->getString(N, B.data(), &Blank);
                Value = B.data();
            } else {
                int32_t V = 0;
                R = Cursor->getLong(N, &V, &Blank);
                Value = std::to_string(V);
            }
            // A refusal takes precedence over null, and null over the value: R = 5 gives "#5"
            // whatever Blank holds.
            Row += R != 0 ? "#" + std::to_string(R) : Blank ? std::string("<null>") : Value;
        }
        Rows.push_back(Row);
    }
    return Rows;
}

std::string DbxClientText(const std::string& Text) {
    std::string Out;
    for (size_t I = 0; I < Text.size(); ++I) {
        const auto C = static_cast<unsigned char>(Text[I]);
        if (C < 0x80) {
            Out += char(C);
            continue;
        }
        // Two-byte sequences of U+0080..U+00FF only.
        if ((C == 0xC2 || C == 0xC3) && I + 1 < Text.size() &&
            (static_cast<unsigned char>(Text[I + 1]) & 0xC0) == 0x80) {
            // The lead byte gives the top two bits and the next byte the lower six: C3 A9 becomes
            // C0 | 29 = E9.
            Out += char(((C & 0x03) << 6) | (static_cast<unsigned char>(Text[I + 1]) & 0x3F));
            ++I;
            continue;
        }
        // Any other sequence returns the whole input unchanged, dropping what was converted so
        // far, so the result never mixes encodings.
        return Text;
    }
    return Out;
}

}  // namespace slxtest
