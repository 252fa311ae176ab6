// The library export, the driver object, reference counting, the static-driver
// registration and the error list every object shares.
#include <cstring>
#include <dlfcn.h>

#include "platform/win/Windows.h"
#include "support/dbexpress/DbxHost.h"

using namespace slxtest;

namespace {

// Checks the driver library from its exported entry down to the objects it creates: options,
// reference counts, interface queries, registration on loading and the error list. The tests start
// from the fixture's driver and connection or from objects of their own, and balance the
// references they take. For errors the order matters: ask for the length, size the buffer, then
// read the text, which empties the list.
class DbxSlxDriverTest : public DbxFixture {};

TEST_F(DbxSlxDriverTest, ExportHandsOutADriverForAnyVendorText) {
    const TDbxLibrary Lib;  // the export itself: NewDriver puts a path for a null text
    for (const char* Vendor : {static_cast<const char*>(nullptr), "", "dblib7.dll"}) {
        DbxRef<dbx::ISQLDriver> D;
        ASSERT_EQ(Lib.GetDriver()(Vendor, nullptr, D.Out()), 0);
        ASSERT_TRUE(D);
        DbxRef<dbx::ISQLConnection> C;
        EXPECT_EQ(D->getSQLConnection(C.Out()), 0);
        ASSERT_TRUE(C);
        // A missing text counts as empty: no library name to load.
        if (!Vendor || !*Vendor) {
            EXPECT_EQ(C->connect(ConnectString().c_str(), "DBA", "sql"), 256);
            EXPECT_NE(DbxErrorText(C.get()).find("Interface library (,"), std::string::npos);
        }
    }
}

TEST_F(DbxSlxDriverTest, DriverOptions) {
    EXPECT_EQ(Driver()->SetOption(dbx::eDrvRestrict, 12345), 0);
    // The other options are refused with 5, whatever the one accepted above was given.
    for (int32_t Option : {0, 1, 2, 4, 9, 100})
        EXPECT_EQ(Driver()->SetOption(Option, 0), 5) << Option;
    char Buffer[8] = "xxxxxxx";
    int16_t Len = 77;
    for (int32_t Option : {0, 3, 8})
        EXPECT_EQ(Driver()->GetOption(Option, Buffer, sizeof Buffer, &Len), 5) << Option;
    // A refused GetOption leaves both the buffer and the length as they were.
    EXPECT_STREQ(Buffer, "xxxxxxx");
    EXPECT_EQ(Len, 77);
}

TEST_F(DbxSlxDriverTest, MetadataObjectIsHandedOutWithTheFirstReference) {
    dbx::ISQLMetaData* Meta = reinterpret_cast<dbx::ISQLMetaData*>(1);
    ASSERT_EQ(Conn()->getSQLMetaData(&Meta), 0);
    ASSERT_NE(Meta, nullptr);
    void* Obj = nullptr;
    ASSERT_EQ(Meta->QueryInterface(dbx::IID_ISQLMetaData, &Obj), 0);
    EXPECT_EQ(Obj, static_cast<void*>(Meta));
    // getSQLMetaData hands out one reference and QueryInterface adds another, so the releases
    // count down to 1 and then 0.
    EXPECT_EQ(Meta->Release(), 1);
    EXPECT_EQ(Meta->Release(), 0);
}

TEST_F(DbxSlxDriverTest, QueryInterfaceKnowsItsOwnInterfaceOnly) {
    void* Obj = nullptr;
    ASSERT_EQ(Conn()->QueryInterface(dbx::IID_ISQLConnection, &Obj), 0);
    EXPECT_EQ(Obj, static_cast<void*>(Conn()));
    EXPECT_EQ(Conn()->Release(), 1);  // the fixture keeps the first
    EXPECT_LT(Conn()->QueryInterface(dbx::IID_ISQLCommand, &Obj), 0);
    // Obj still held the connection from the first query, so null here proves that a refusal
    // clears it.
    EXPECT_EQ(Obj, nullptr);
}

TEST_F(DbxSlxDriverTest, LoadingRegistersTheEntryWithTheStaticDriverHook) {
    // RTLD_NOLOAD gives a handle only if the library is already loaded, so this call cannot itself
    // cause the registration.
    void* Handle =
        ::dlopen((win::ExecutableDirectory() + "slxdrv.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(Handle, nullptr);
    void* Entry = ::dlsym(Handle, "getSQLDriverSLX");
    ::dlclose(Handle);
    dbx::TGetSQLDriverProc Found = dbx::FindStaticDriver("getSQLDriverSLX");
    ASSERT_NE(Found, nullptr);
    EXPECT_EQ(reinterpret_cast<void*>(Found), Entry);
    // The lookup ignores case.
    EXPECT_EQ(dbx::FindStaticDriver("GETSQLDRIVERSLX"), Found);
    EXPECT_EQ(dbx::FindStaticDriver("getSQLDriverXYZ"), nullptr);
    // The registered entry is a working driver entry.
    DbxRef<dbx::ISQLDriver> D;
    EXPECT_EQ(Found(VendorLib().c_str(), nullptr, D.Out()), 0);
    EXPECT_TRUE(D);
}

TEST_F(DbxSlxDriverTest, ErrorsAccumulateUntilRead) {
    DbxRef<dbx::ISQLCommand> C = NewCommand(Conn());
    EXPECT_EQ(C->prepare("select * from nowhere_a", 0), 256);
    EXPECT_EQ(C->prepare("select * from nowhere_b", 0), 256);
    int16_t Len = 0;
    ASSERT_EQ(C->getErrorMessageLen(&Len), 0);
    std::string Text(size_t(Len) + 8, '#');
    ASSERT_EQ(C->getErrorMessage(Text.data()), 0);
    // The terminator comes on top of Len, so a caller needs Len + 1 bytes; the '#' behind it must
    // survive.
    EXPECT_EQ(Text[size_t(Len)], '\0');
    EXPECT_EQ(Text[size_t(Len) + 1], '#');
    Text.resize(size_t(Len));
    const size_t First = Text.find("\r\n");
    ASSERT_NE(First, std::string::npos);
    EXPECT_NE(Text.find("nowhere_a"), std::string::npos) << Text;
    EXPECT_NE(Text.find("nowhere_b", First), std::string::npos) << Text;
    EXPECT_EQ(Text.substr(Text.size() - 2), "\r\n");
    // The second line end is also the end of the text: two failures give exactly two lines, in the
    // order they happened.
    EXPECT_EQ(Text.find("\r\n", First + 2), Text.size() - 2);
    ASSERT_EQ(C->getErrorMessageLen(&Len), 0);
    // Reading the text emptied the list; asking for the length before did not.
    EXPECT_EQ(Len, 0);
}

TEST_F(DbxSlxDriverTest, LongErrorListsAreCutToWhatTheLengthCanSay) {
    DbxRef<dbx::ISQLCommand> C = NewCommand(Conn());
    const std::string Table = "t" + std::string(100, 'x');
    // The table name has 101 characters, so 400 messages naming it pass 40400, beyond the 32767 a
    // 16-bit length can hold.
    for (int I = 0; I < 400; ++I)
        ASSERT_EQ(C->prepare(("select * from " + Table).c_str(), 0), 256);
    int16_t Len = 0;
    ASSERT_EQ(C->getErrorMessageLen(&Len), 0);
    EXPECT_GT(Len, 30000);
    std::vector<char> Buffer(size_t(Len) + 64, '#');
    ASSERT_EQ(C->getErrorMessage(Buffer.data()), 0);
    EXPECT_EQ(Buffer[size_t(Len)], '\0');
    EXPECT_EQ(Buffer[size_t(Len) + 1], '#');
    // The shortened text must end exactly where the reported length says.
    EXPECT_EQ(std::strlen(Buffer.data()), size_t(Len));
}

}  // namespace
