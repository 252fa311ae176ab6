// The dbExpress connection on the real road: connect strings onto the
// session, options, trace messages, transactions and failed connects.
#include <cstring>

#include "platform/win/Windows.h"
#include "support/dbexpress/DbxHost.h"

using namespace slxtest;

namespace {

// These tests make connections of their own where connecting is what they examine, and use the
// fixture's open connection for options and transactions. RecordedConnect shows what reaches the
// client library, and Count reads table contents by a separate query.
class DbxSlxConnectionTest : public DbxFixture {
protected:
    // The connect string the session handed to the client library (the
    // stand-in records it with passwords masked).
    std::string RecordedConnect(const std::string& Database, const char* User, const char* Password,
                                dbx::SQLResult Expect) {
        DbxRef<dbx::ISQLConnection> C = NewConnection();
        // Recording is on just around this connect, so calls made for the fixture's own connection
        // do not mix in.
        Lib().RecordCalls(true);
        EXPECT_EQ(C->connect(Database.c_str(), User, Password), Expect) << DbxErrorText(C.get());
        const auto Calls = Lib().CallsOf("db_string_connect");
        Lib().RecordCalls(false);
        // When connecting took several attempts this is the last of them. It is empty when the
        // library was not called at all.
        return Calls.empty() ? std::string() : Calls.back();
    }
    int32_t Count(const std::string& SQL) {
        const auto Rows = SqliteRows(SQL);
        // -1 cannot be a real count, so a query without rows fails the comparison instead of
        // passing for zero.
        return Rows.empty() ? -1 : std::stoi(Rows[0]);
    }
};

TEST_F(DbxSlxConnectionTest, DatabaseTextWithoutEqualsNamesEngineAndDatabase) {
    // The fixture's engine runs no database of that name: the connect fails,
    // but the strings show the mapping.
    const std::string Line = RecordedConnect(kEngineName, "DBA", "sql", 256);
    // The bare text is used twice, once as the engine and once as the database.
    EXPECT_NE(Line.find(std::string("eng=") + kEngineName), std::string::npos) << Line;
    EXPECT_NE(Line.find(std::string("dbn=") + kEngineName), std::string::npos) << Line;
}

TEST_F(DbxSlxConnectionTest, RecognisedKeysStayOutOfTheClientParameters) {
    const std::string Line = RecordedConnect(
        ConnectString("commitondisconnect=false;oemconvert=off;trimblanks=on;wantrowcounts=1;"
                      "servertype=client"),
        "DBA", "sql", 0);
    // The five keys are settings for the driver itself, so none may appear in the client string,
    // while dbf, which the driver does not recognise, must pass through.
    for (const char* Key :
         {"commitondisconnect", "oemconvert", "trimblanks", "wantrowcounts", "servertype"})
        EXPECT_EQ(Line.find(Key), std::string::npos) << Line;
    EXPECT_NE(Line.find("dbf=" + DatabaseFile()), std::string::npos) << Line;
}

TEST_F(DbxSlxConnectionTest, ServerTypeServerConnectsAsWorkgroupWithServerParameters) {
    Lib().Reset();  // no engine runs: the workgroup road starts one
    DbxRef<dbx::ISQLConnection> C = NewConnection();
    Lib().RecordCalls(true);
    ASSERT_EQ(C->connect(ConnectString("servertype=server").c_str(), "DBA", "sql"), 0)
        << DbxErrorText(C.get());
    const auto Starts = Lib().CallsOf("db_start_engine");
    const auto Connects = Lib().CallsOf("db_string_connect");
    Lib().RecordCalls(false);
    ASSERT_EQ(Starts.size(), 1u);
    // The database file belongs to the command that starts the engine. The loop below checks that
    // neither connect string repeats it.
    EXPECT_NE(Starts[0].find("dbf=" + DatabaseFile()), std::string::npos) << Starts[0];
    // A workgroup tries the running engines first, then starts one.
    ASSERT_EQ(Connects.size(), 2u);
    for (const std::string& Line : Connects) {
        EXPECT_EQ(Line.find("dbf="), std::string::npos) << Line;
        EXPECT_EQ(Line.find("servertype"), std::string::npos) << Line;
    }
}

TEST_F(DbxSlxConnectionTest, PasswordCannotAddConnectionParameters) {
    // Taken whole this is a wrong password. Split at the semicolon it would supply the right one
    // as a second pwd, so the expected 256 shows that the text stays one value.
    const char* Bad = "wrong;pwd=sql";
    TTraceLog Log;
    DbxRef<dbx::ISQLConnection> C = NewConnection();
    Log.Attach(C.get());
    Lib().RecordCalls(true);
    EXPECT_EQ(C->connect(ConnectString().c_str(), "DBA", Bad), 256);
    const auto Calls = Lib().CallsOf("db_string_connect");
    Lib().RecordCalls(false);
    ASSERT_FALSE(Calls.empty());
    const std::string& Line = Calls.back();
    // The first and the last place found are the same, so "pwd=" does not occur twice.
    EXPECT_EQ(Line.find("pwd="), Line.rfind("pwd=")) << Line;
    const std::string Text = DbxErrorText(C.get());
    EXPECT_FALSE(Text.empty());
    // The password must not appear in the error text, nor in any trace message checked below.
    EXPECT_EQ(Text.find("wrong"), std::string::npos) << Text;
    for (const std::string& M : Log.Messages)
        EXPECT_EQ(M.find("wrong"), std::string::npos) << M;
    // Neither can the user name.
    EXPECT_EQ(C->connect(ConnectString().c_str(), "nobody;uid=DBA", "sql"), 256);
}

TEST_F(DbxSlxConnectionTest, FailedConnectsReportTheirReason) {
    struct Case {
        std::string Vendor, Database, Password, Expect;
    };
    // The first two cases fail while loading the client library, for a missing file and an empty
    // name. The other two load it and fail on connecting, for an unknown engine and a wrong
    // password.
    const Case Cases[] = {
        {win::ExecutableDirectory() + "no_such_lib.dll", ConnectString(), "sql", "Could not load"},
        {"", ConnectString(), "sql", "Could not load"},
        {VendorLib(), "eng=other_eng;dbf=" + Temp().File("missing.db"), "sql", "Error"},
        {VendorLib(), ConnectString(), "bad", "Error"},
    };
    for (const Case& K : Cases) {
        // The library name is given to the driver when it is made, so each case needs a driver of
        // its own.
        DbxRef<dbx::ISQLDriver> D = NewDriver(K.Vendor.c_str());
        DbxRef<dbx::ISQLConnection> C;
        ASSERT_EQ(D->getSQLConnection(C.Out()), 0);
        EXPECT_EQ(C->connect(K.Database.c_str(), "DBA", K.Password.c_str()), 256) << K.Vendor;
        const std::string Text = DbxErrorText(C.get());
        EXPECT_NE(Text.find(K.Expect), std::string::npos) << Text;
        // Released after a failure, nothing is left behind (ASan watches).
    }
    DbxRef<dbx::ISQLConnection> C = NewConnection();
    // Null texts must end in an error result and not in a crash.
    EXPECT_EQ(C->connect(nullptr, nullptr, nullptr), 256);
}

TEST_F(DbxSlxConnectionTest, OptionsHandledAndNot) {
    const int32_t Handled[] = {0, 2, 6, 9, 12, 25, 27, 28, 29};
    for (int32_t O : Handled)
        EXPECT_EQ(Conn()->SetOption(O, 0), 0) << O;
    // A text option takes its pointer through the integer argument, which is why this one is set
    // apart from the loop with zeros.
    EXPECT_EQ(Conn()->SetOption(dbx::eConnQualifiedName, reinterpret_cast<intptr_t>("a.b")), 0);
    for (int32_t O : {1, 3, 4, 5, 7, 8, 10, 11, 13, 24, 30, 31, 1000})
        EXPECT_EQ(Conn()->SetOption(O, 0), 5) << O;
    uint8_t Buf[64];
    int16_t Len = 0;
    // Readable and settable options are different sets: 1, 7, 8 and 30 can be read but not set,
    // while 9, 12 and 25 can be set but not read. Result 5 marks those that are not handled.
    for (int32_t O : {0, 1, 2, 6, 7, 8, 26, 27, 28, 29, 30})
        EXPECT_EQ(Conn()->GetOption(O, Buf, sizeof Buf, &Len), 0) << O;
    for (int32_t O : {3, 4, 5, 9, 10, 12, 25, 31, 1000})
        EXPECT_EQ(Conn()->GetOption(O, Buf, sizeof Buf, &Len), 5) << O;
}

TEST_F(DbxSlxConnectionTest, OptionValuesReadBack) {
    uint8_t Byte = 9;
    ASSERT_EQ(Conn()->SetOption(dbx::eConnAutoCommit, 0), 0);
    Conn()->GetOption(dbx::eConnAutoCommit, &Byte, 1, nullptr);
    EXPECT_EQ(Byte, 0);
    // Any value but zero means on, so 5 reads back as 1.
    Conn()->SetOption(dbx::eConnAutoCommit, 5);
    Conn()->GetOption(dbx::eConnAutoCommit, &Byte, 1, nullptr);
    EXPECT_EQ(Byte, 1);
    int32_t V = 0;
    Conn()->SetOption(dbx::eConnBlobSize, 4096);
    Conn()->GetOption(dbx::eConnBlobSize, &V, 4, nullptr);
    EXPECT_EQ(V, 4096);
    // Isolation: what is set and what reads back.
    const std::pair<int32_t, int32_t> Levels[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {9, 3}};
    for (auto [Set, Want] : Levels) {
        ASSERT_EQ(Conn()->SetOption(dbx::eConnTxnIsoLevel, Set), 0) << DbxErrorText(Conn());
        // Reset before each read, so a level left from the round before cannot pass for the
        // answer.
        V = -1;
        Conn()->GetOption(dbx::eConnTxnIsoLevel, &V, 4, nullptr);
        EXPECT_EQ(V, Want) << Set;
    }
    void* Handle = nullptr;
    int16_t Len = 0;
    Conn()->GetOption(dbx::eConnNativeHandle, &Handle, sizeof Handle, &Len);
    EXPECT_NE(Handle, nullptr);
    // The length of the handle is the size of a pointer, so it depends on the platform.
    EXPECT_EQ(Len, int16_t(sizeof(void*)));
}

TEST_F(DbxSlxConnectionTest, TextOptionsStayInsideTheBuffer) {
    Conn()->SetOption(dbx::eConnQualifiedName, reinterpret_cast<intptr_t>("owner.table"));
    // All three options answer with the qualified name just set, so one expected text serves for
    // them.
    for (int32_t O : {26, 29, 30}) {
        char Buf[8];
        std::memset(Buf, '#', sizeof Buf);
        int16_t Len = -1;
        ASSERT_EQ(Conn()->GetOption(O, Buf, 4, &Len), 0);
        // Four bytes hold "own" and the zero. The byte after them must still be '#', and the
        // length told is the 3 characters written, without the zero.
        EXPECT_EQ(std::string(Buf, 4), std::string("own\0", 4));
        EXPECT_EQ(Buf[4], '#');
        EXPECT_EQ(Len, 3);
        // With no room at all the call still succeeds and tells a length of 0.
        ASSERT_EQ(Conn()->GetOption(O, Buf, 0, &Len), 0);
        EXPECT_EQ(Len, 0);
    }
    char Version[64];
    int16_t Len = 0;
    ASSERT_EQ(Conn()->GetOption(dbx::eConnServerVersion, Version, sizeof Version, &Len), 0);
    EXPECT_GT(Len, 0);
    EXPECT_EQ(std::strlen(Version), size_t(Len));
    char Empty[2] = {'#', '#'};
    ASSERT_EQ(Conn()->GetOption(dbx::eConnCatalogName, Empty, 2, &Len), 0);
    // An empty catalog name still writes its terminating zero.
    EXPECT_EQ(Empty[0], '\0');
    EXPECT_EQ(Len, 0);
}

TEST_F(DbxSlxConnectionTest, TrimBlanksOptionIsResetByConnect) {
    Exec("create table s(v varchar(10))");
    Exec("insert into s values('ab   ')");
    // Runs a new command on each use, so the value is read under the trim setting the connection
    // has at that moment.
    auto Read = [&](dbx::ISQLConnection* C) {
        DbxRef<dbx::ISQLCommand> Cmd = NewCommand(C);
        DbxRef<dbx::ISQLCursor> Cur;
        EXPECT_EQ(Cmd->executeImmediate("select v from s", Cur.Out()), 0);
        uint32_t Len = 0;
        EXPECT_EQ(Cur->getColumnLength(1, &Len), 0);
        // One byte more than the told length, for the terminating zero.
        std::vector<char> Buf(Len + 1, '\0');
        int32_t Blank = 0;
        EXPECT_EQ(Cur->next(), 0);
        EXPECT_EQ(Cur->getString(1, Buf.data(), &Blank), 0);
        return std::string(Buf.data());
    };
    DbxRef<dbx::ISQLConnection> C = NewConnection();
    // Set before connecting, this does not last: connect puts the setting from the connect string
    // in its place, so the blanks are still there in the first read.
    C->SetOption(dbx::eConnTrimChar, 1);
    ASSERT_EQ(C->connect(ConnectString().c_str(), "DBA", "sql"), 0);
    EXPECT_EQ(Read(C.get()), "ab   ");
    C->SetOption(dbx::eConnTrimChar, 1);
    EXPECT_EQ(Read(C.get()), "ab");
    // The key in the connect string is applied by connect itself, so it needs no later option
    // call.
    DbxRef<dbx::ISQLConnection> Keyed = Connect("trimblanks=on");
    EXPECT_EQ(Read(Keyed.get()), "ab");
}

TEST_F(DbxSlxConnectionTest, TraceMessagesInOrderWithTheHostsData) {
    TTraceLog Log;
    DbxRef<dbx::ISQLConnection> C = NewConnection();
    // Attached before connect, or the first message would be missed.
    Log.Attach(C.get());
    ASSERT_EQ(C->connect(ConnectString().c_str(), "DBA", "sql"), 0);
    DbxRef<dbx::ISQLCommand> Cmd = NewCommand(C.get());
    ASSERT_EQ(Cmd->executeImmediate("create table x(a integer)", nullptr), 0);
    ASSERT_EQ(Cmd->prepare("select a from x", 0), 0);
    DbxRef<dbx::ISQLCursor> Cur;
    ASSERT_EQ(Cmd->execute(Cur.Out()), 0);
    // Releasing a cursor adds no message, as the expected list shows.
    Cur.reset();
    ASSERT_EQ(Cmd->prepare("insert into x values(1)", 0), 0);
    ASSERT_EQ(Cmd->execute(Cur.Out()), 0);
    C->beginTransaction(1);
    C->commit(1);
    C->beginTransaction(2);
    C->rollback(2);
    int16_t Len;
    // Asking for the length of the error text is itself traced, once for the command and once for
    // the connection, which gives the two "SLX - Error" lines even though nothing failed.
    Cmd->getErrorMessageLen(&Len);
    C->getErrorMessageLen(&Len);
    C->disconnect();
    // The statement text comes before the message of the step that uses it. Execute is traced as
    // "SLX - Open" when it yields a cursor and as "SLX - Execute" when it does not.
    const std::vector<std::string> Want = {"SLX - Connect",
                                           "create table x(a integer)",
                                           "SLX - ExecuteImmediate",
                                           "select a from x",
                                           "SLX - Prepare",
                                           "SLX - Open",
                                           "insert into x values(1)",
                                           "SLX - Prepare",
                                           "SLX - Execute",
                                           "SLX - StartTransaction",
                                           "SLX - Commit",
                                           "SLX - StartTransaction",
                                           "SLX - Rollback",
                                           "SLX - Error",
                                           "SLX - Error",
                                           "SLX - Disconnect"};
    EXPECT_EQ(Log.Messages, Want);
    for (size_t I = 0; I < Log.Messages.size(); ++I) {
        EXPECT_EQ(Log.CallTypes[I], 27);
        // The callback gets back the value Attach registered with it, the address of the log.
        EXPECT_EQ(Log.ClientData[I], reinterpret_cast<uintptr_t>(&Log));
    }
    // Tracing off: nothing more arrives.
    C->SetOption(dbx::eConnCallBack, 0);
    C->connect(ConnectString().c_str(), "DBA", "sql");
    EXPECT_EQ(Log.Messages.size(), Want.size());
}

TEST_F(DbxSlxConnectionTest, LongTraceMessagesAreCutToTheTextField) {
    TTraceLog Log;
    Log.Attach(Conn());
    DbxRef<dbx::ISQLCommand> Cmd = NewCommand(Conn());
    // 13 characters and 2000 blanks make 2013, well over the 1024 of the text field, and the
    // statement is still valid SQL.
    const std::string Long = "select 1 as a" + std::string(2000, ' ');
    ASSERT_EQ(Cmd->prepare(Long.c_str(), 0), 0) << DbxErrorText(Cmd.get());
    ASSERT_FALSE(Log.Records.empty());
    const std::vector<uint8_t>& Rec = Log.Records[0];
    // The record has its full size whatever the length of the text.
    ASSERT_EQ(Rec.size(), sizeof(dbx::TDbxTraceDesc));
    EXPECT_EQ(Log.Messages[0], Long.substr(0, 1024));
    uint32_t Category = 99;
    // The fields are read at fixed offsets with memcpy: the category at 1024, the client data at
    // 1028 and a 16-bit value right after the pointer. There is no padding between them, so with
    // 8-byte pointers the client data is not aligned.
    std::memcpy(&Category, Rec.data() + 1024, 4);
    EXPECT_EQ(Category, 0u);
    uintptr_t Data = 0;
    std::memcpy(&Data, Rec.data() + 1028, sizeof Data);
    EXPECT_EQ(Data, reinterpret_cast<uintptr_t>(&Log));
    uint16_t Total = 99;
    std::memcpy(&Total, Rec.data() + 1028 + sizeof(uintptr_t), 2);
    EXPECT_EQ(Total, 0u);
}

TEST_F(DbxSlxConnectionTest, TransactionsSeenFromASecondConnection) {
    Exec("create table tr(a integer)");
    // A separate connection sees the table as others do, so it shows whether a transaction was
    // really ended and not just answered with 0.
    DbxRef<dbx::ISQLConnection> Other = Connect();
    auto CountFrom = [&](dbx::ISQLConnection* C) {
        DbxRef<dbx::ISQLCommand> Cmd = NewCommand(C);
        DbxRef<dbx::ISQLCursor> Cur;
        EXPECT_EQ(Cmd->executeImmediate("select count(*) from tr", Cur.Out()), 0);
        int32_t N = -1, Blank = 0;
        EXPECT_EQ(Cur->next(), 0);
        EXPECT_EQ(Cur->getLong(1, &N, &Blank), 0);
        return N;
    };
    ASSERT_EQ(Conn()->beginTransaction(1), 0);
    Exec("insert into tr values(1)");
    EXPECT_EQ(Conn()->rollback(1), 0);
    // The insert ran inside the transaction, so after the rollback the other connection finds no
    // row.
    EXPECT_EQ(CountFrom(Other.get()), 0);
    ASSERT_EQ(Conn()->beginTransaction(2), 0);
    // A second begin while one runs is the session's error.
    EXPECT_EQ(Conn()->beginTransaction(3), 256);
    EXPECT_NE(DbxErrorText(Conn()).find("already in progress"), std::string::npos);
    // The refused begin leaves transaction 2 running: this insert still belongs to it and becomes
    // visible with its commit.
    Exec("insert into tr values(2)");
    EXPECT_EQ(Conn()->commit(2), 0);
    EXPECT_EQ(CountFrom(Other.get()), 1);
    EXPECT_EQ(Count("select count(*) from tr where a = 2"), 1);
}

TEST_F(DbxSlxConnectionTest, CommitOnDisconnectFromTheConnectString) {
    Exec("create table cd(a integer)");
    // With the key set to false the row is lost at disconnect; without the key it is kept. Both
    // cases insert into one table, so Expected adds up to 0 and then to 1.
    const std::pair<const char*, int> Cases[] = {{"commitondisconnect=false", 0}, {"", 1}};
    int Expected = 0;
    for (auto [Key, Kept] : Cases) {
        DbxRef<dbx::ISQLConnection> C = Connect(Key);
        // With autocommit on, the insert would be kept at once and disconnect would have nothing
        // left to decide.
        ASSERT_EQ(C->SetOption(dbx::eConnAutoCommit, 0), 0);
        DbxRef<dbx::ISQLCommand> Cmd = NewCommand(C.get());
        ASSERT_EQ(Cmd->executeImmediate("insert into cd values(1)", nullptr), 0);
        // The command is released first, so that disconnect ends a connection no command is using.
        Cmd.reset();
        ASSERT_EQ(C->disconnect(), 0);
        Expected += Kept;
        EXPECT_EQ(Count("select count(*) from cd"), Expected) << Key;
    }
}

TEST_F(DbxSlxConnectionTest, ReleasedInTheWrongOrderNothingDangles) {
    DbxRef<dbx::ISQLDriver> D = NewDriver();
    DbxRef<dbx::ISQLConnection> C;
    ASSERT_EQ(D->getSQLConnection(C.Out()), 0);
    ASSERT_EQ(C->connect(ConnectString().c_str(), "DBA", "sql"), 0);
    DbxRef<dbx::ISQLCommand> Cmd = NewCommand(C.get());
    ASSERT_EQ(Cmd->prepare("select 1 as a", 0), 0);
    DbxRef<dbx::ISQLCursor> Cur;
    ASSERT_EQ(Cmd->execute(Cur.Out()), 0);
    // Driver, connection and command are released in the opposite of the usual order, while the
    // cursor is still open. What the cursor needs must live as long as it does, so it can still
    // fetch its row and read the 1.
    D.reset();
    C.reset();
    Cmd.reset();
    int32_t V = 0, Blank = 0;
    ASSERT_EQ(Cur->next(), 0);
    EXPECT_EQ(Cur->getLong(1, &V, &Blank), 0);
    EXPECT_EQ(V, 1);
}

}  // namespace
