// Callback instances and their pools, without a client library: instances
// are called here exactly as the library calls a registered callback.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/win/ExecPages.h"
#include "sqlany/SlxAsa.h"

using namespace slx;

namespace {

// Permissions ("r-xp" ...) of the mapping that holds Address.
std::string PagePermissions(const void* Address) {
    std::ifstream Maps("/proc/self/maps");
    // The address is compared as a number with ranges that include their start and exclude their
    // end, as the system writes them.
    const auto A = reinterpret_cast<uintptr_t>(Address);
    for (std::string Line; std::getline(Maps, Line);) {
        uintptr_t From = 0, To = 0;
        char Perms[5] = {};
        // Three items must be read for a line to count. The permissions are four characters, and
        // the fifth element of Perms holds the terminator. An address in no mapping gives an empty
        // string.
        if (std::sscanf(Line.c_str(), "%lx-%lx %4s", &From, &To, Perms) == 3 && A >= From && A < To)
            return Perms;
    }
    return "";
}

class AsaCallbacksTest : public ::testing::Test {
protected:
    // Frees the pages whether or not a test gave its instances back. It runs before the members
    // are destroyed, so the instances go while their session still exists.
    void TearDown() override { FreeCallbackPages(Pool); }

    // Binds an instance to the fixture's session. The stub fits the signature the library calls,
    // and the handler is the function that does the work.
    void* Take(TCallbackStub Stub, TCallbackHandler Handler) {
        return TakeCallbackInstance(Pool, Stub, Handler, Session.get());
    }

    TCallbackPool Pool;
    vcl::TOwned<TAsaSession> Session = vcl::MakeOwned<TAsaSession>(nullptr);
    asa::SQLCA Sqlca{};
};

TEST_F(AsaCallbacksTest, CallReachesHandlerWithSession) {
    std::vector<vcl::TObject*> Senders;
    Session->SetOnServerStart([&](vcl::TObject* Sender) { Senders.push_back(Sender); });
    // The callback receives an SQLCA and nothing that names a session, so the session has to come
    // from the instance itself. The second call shows that an instance is not used up by the
    // first.
    auto Fn = reinterpret_cast<asa::Tdb_start_callback>(Take(SqlcaCallbackStub(), &StartCall));
    Fn(&Sqlca);
    Fn(&Sqlca);
    EXPECT_EQ(Senders, (std::vector<vcl::TObject*>{Session.get(), Session.get()}));
}

TEST_F(AsaCallbacksTest, EachInstanceKeepsItsOwnSession) {
    auto Other = vcl::MakeOwned<TAsaSession>(nullptr);
    std::vector<vcl::TObject*> Senders;
    auto Record = [&](vcl::TObject* Sender) { Senders.push_back(Sender); };
    Session->SetOnServerFinish(Record);
    Other->SetOnServerFinish(Record);
    auto A = reinterpret_cast<asa::Tdb_start_callback>(Take(SqlcaCallbackStub(), &FinishCall));
    auto B = reinterpret_cast<asa::Tdb_start_callback>(
        TakeCallbackInstance(Pool, SqlcaCallbackStub(), &FinishCall, Other.get()));
    // B is called before A, so the order of the senders shows which instance led to which session.
    // With a session shared by the pool both entries would be equal.
    B(&Sqlca);
    A(&Sqlca);
    EXPECT_EQ(Senders, (std::vector<vcl::TObject*>{Other.get(), Session.get()}));
}

TEST_F(AsaCallbacksTest, CodeIsNeverWritableAndDataNeverExecutable) {
    void* Instance = Take(SqlcaCallbackStub(), &StartCall);
    EXPECT_EQ(PagePermissions(Instance), "r-xp");
    // One page further on lies the data that belongs to the code page. Neither page may be
    // writable and executable at once, so a change to the layout must keep the two apart.
    EXPECT_EQ(PagePermissions(static_cast<char*>(Instance) + win::PageSize()), "rw-p");
}

TEST_F(AsaCallbacksTest, PageFillsThenSecondPageIsAdded) {
    const size_t PerPage = CallbackInstancesPerPage();
    ASSERT_GT(PerPage, 100u);
    std::set<void*> Seen;
    // The set holds distinct addresses, so an instance handed out twice would leave it smaller
    // than PerPage.
    for (size_t I = 0; I < PerPage; ++I)
        Seen.insert(Take(SqlcaCallbackStub(), &StartCall));
    EXPECT_EQ(Seen.size(), PerPage);
    EXPECT_EQ(Pool.PageCount, 1u);
    // One more than a page holds must come from a new page, with an address not seen before.
    Seen.insert(Take(SqlcaCallbackStub(), &StartCall));
    EXPECT_EQ(Seen.size(), PerPage + 1);
    EXPECT_EQ(Pool.PageCount, 2u);
}

TEST_F(AsaCallbacksTest, ReturnedLastIsTakenFirst) {
    void* A = Take(SqlcaCallbackStub(), &StartCall);
    void* B = Take(SqlcaCallbackStub(), &StartCall);
    ReturnCallbackInstance(Pool, A);
    ReturnCallbackInstance(Pool, B);
    // Returning null does nothing: the next instance taken is still B, not null. The free list
    // works last in, first out, and reuse adds no page.
    ReturnCallbackInstance(Pool, nullptr);
    EXPECT_EQ(Take(SqlcaCallbackStub(), &StartCall), B);
    EXPECT_EQ(Take(SqlcaCallbackStub(), &StartCall), A);
    EXPECT_EQ(Pool.PageCount, 1u);
}

TEST_F(AsaCallbacksTest, ReleasedPoolStartsAfresh) {
    Take(SqlcaCallbackStub(), &StartCall);
    // Instances taken before this call are gone with their pages. The count and the free list are
    // reset, so the pool can be filled again and TearDown can free it a second time.
    FreeCallbackPages(Pool);
    EXPECT_EQ(Pool.PageCount, 0u);
    EXPECT_EQ(Pool.FreeList, nullptr);
    std::vector<vcl::TObject*> Senders;
    Session->SetOnServerStart([&](vcl::TObject* Sender) { Senders.push_back(Sender); });
    reinterpret_cast<asa::Tdb_start_callback>(Take(SqlcaCallbackStub(), &StartCall))(&Sqlca);
    EXPECT_EQ(Senders.size(), 1u);
}

TEST_F(AsaCallbacksTest, ExceptionInHandlerStopsAtTheBoundary) {
    int Calls = 0;
    Session->SetOnServerStart([&](vcl::TObject*) {
        ++Calls;
        // The exception must not travel into the library's frames, which know nothing of C++
        // exceptions. The call counter shows that the handler really ran.
        throw std::runtime_error("from the handler");
    });
    auto Fn = reinterpret_cast<asa::Tdb_start_callback>(Take(SqlcaCallbackStub(), &StartCall));
    EXPECT_NO_THROW(Fn(&Sqlca));
    EXPECT_EQ(Calls, 1);
}

TEST_F(AsaCallbacksTest, UnassignedEventFiresNothing) {
    auto Dropped =
        reinterpret_cast<asa::Tdb_dropped_callback>(Take(DroppedCallbackStub(), &ConnDroppedCall));
    // A local array is used because the callback takes a writable char pointer, which a string
    // literal does not allow.
    char Name[] = "conn";
    EXPECT_NO_THROW(Dropped(&Sqlca, Name));
}

// ---------------------------------------------------------------- server messages

struct TMessageCase {
    const char* Name;
    uint16_t Type;
    std::string Text;
    // Passed to the callback separately from Text, so a case can give a length shorter than its
    // text.
    uint16_t Length;
    TServerMessageType Expected;
    std::string ExpectedText;
};

class AsaCallbacksServerMessagesTest : public AsaCallbacksTest,
                                       public ::testing::WithParamInterface<TMessageCase> {};

TEST_P(AsaCallbacksServerMessagesTest, ArriveWithTypeCodeAndText) {
    const TMessageCase& C = GetParam();
    TServerMessageType Type = smtInfo;
    int32_t Code = 0;
    // The start values differ from what a delivered message sets, so a handler that was never
    // called is noticed.
    std::string Msg = "unset";
    Session->SetOnServerMessage(
        [&](vcl::TObject*, TServerMessageType T, int32_t MessageCode, const std::string& M) {
            Type = T;
            Code = MessageCode;
            Msg = M;
        });
    auto Fn = reinterpret_cast<asa::Tdb_message_callback>(
        Take(MessageCallbackStub(), &ServerMessageCall));
    // The case is const and the callback wants a writable pointer, so it gets a copy.
    std::string Text = C.Text;
    Fn(&Sqlca, C.Type, -4711, C.Length, Text.data());
    EXPECT_EQ(Type, C.Expected);
    EXPECT_EQ(Code, -4711);
    EXPECT_EQ(Msg, C.ExpectedText);
}

// 40000 still fits the 16-bit length, whose limit is 65535, yet exceeds the 32766 characters that
// are passed on.
const std::string kLong(40000, 'x');

// Types 0 to 3 have their own value and 5 becomes smtUnknown. The text ends at the given length or
// at a zero byte, whichever comes first: "abcdef" with length 3 gives "abc", and "ab", zero, "cd"
// with length 5 gives "ab". That string is built with an explicit size, as the literal alone would
// stop at the zero.
INSTANTIATE_TEST_SUITE_P(
    Cases, AsaCallbacksServerMessagesTest,
    ::testing::Values(TMessageCase{"Info", 0, "hello", 5, smtInfo, "hello"},
                      TMessageCase{"Warning", 1, "careful", 7, smtWarning, "careful"},
                      TMessageCase{"Action", 2, "do it", 5, smtAction, "do it"},
                      TMessageCase{"Status", 3, "50%", 3, smtStatus, "50%"},
                      TMessageCase{"UnknownType", 5, "odd", 3, smtUnknown, "odd"},
                      TMessageCase{"LengthCutsText", 0, "abcdef", 3, smtInfo, "abc"},
                      TMessageCase{"ZeroCutsText", 0, std::string("ab\0cd", 5), 5, smtInfo, "ab"},
                      TMessageCase{"LongIsCut", 0, kLong, 40000, smtInfo, kLong.substr(0, 32766)}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// ---------------------------------------------------------------- debug lines

struct TDebugCase {
    const char* Name;
    const char* Text;
    std::vector<std::string> Lines;
};

class AsaCallbacksDebugMessagesTest : public AsaCallbacksTest,
                                      public ::testing::WithParamInterface<TDebugCase> {};

TEST_P(AsaCallbacksDebugMessagesTest, SplitIntoLines) {
    // One entry per event, so the test sees how many events a text causes as well as what they
    // carry.
    std::vector<std::string> Lines;
    Session->SetOnDebugMessage([&](vcl::TObject*, const std::string& M) { Lines.push_back(M); });
    auto Fn =
        reinterpret_cast<asa::Tdb_debug_callback>(Take(DebugCallbackStub(), &DebugMessageCall));
    std::string Text = GetParam().Text;
    Fn(&Sqlca, Text.data());
    EXPECT_EQ(Lines, GetParam().Lines);
}

// A line ends at its first break and the whole run of breaks after it is skipped, so "a\n\n\r\rb"
// gives "a" and "b" with no empty lines between. A break at the very start still gives one empty
// line, a last line needs no break, and empty text causes no event.
INSTANTIATE_TEST_SUITE_P(Cases, AsaCallbacksDebugMessagesTest,
                         ::testing::Values(TDebugCase{"TwoLines", "a\r\nb\r\n", {"a", "b"}},
                                           TDebugCase{"LeadingLineFeed", "\nabc", {"", "abc"}},
                                           TDebugCase{"OnlyBreak", "\r\n", {""}},
                                           TDebugCase{"NoBreak", "abc", {"abc"}},
                                           TDebugCase{"Empty", "", {}},
                                           TDebugCase{"RunOfBreaks", "a\n\n\r\rb", {"a", "b"}}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// ---------------------------------------------------------------- locate

TEST_F(AsaCallbacksTest, LocateReportsServerAndStopsWhenAsked) {
    std::vector<std::string> Found;
    // Captured by reference, so changing it between the two calls changes the handler's answer.
    bool AbortNow = false;
    Session->SetOnLocateServers([&](vcl::TObject*, const std::string& Name,
                                    const std::string& Address, int32_t Port, bool& Abort) {
        Found.push_back(Name + "@" + Address + ":" + std::to_string(Port));
        Abort = AbortNow;
    });
    auto Fn =
        reinterpret_cast<asa::Tdb_locate_callback>(Take(LocateCallbackStub(), &LocateServerCall));
    char Name[] = "main", Address[] = "10.0.0.1";
    asa::ServerAddress Record{0, 2638, Name, Address};
    // 1 tells the library to go on searching and 0 tells it to stop, the reverse of the Abort
    // flag.
    EXPECT_EQ(Fn(&Sqlca, &Record, nullptr), 1u);
    AbortNow = true;
    EXPECT_EQ(Fn(&Sqlca, &Record, nullptr), 0u);
    // The server is reported in the stopping call too, because Abort is looked at after the event.
    EXPECT_EQ(Found, (std::vector<std::string>{"main@10.0.0.1:2638", "main@10.0.0.1:2638"}));
}

TEST_F(AsaCallbacksTest, LocateWithoutHandlerStopsAtOnce) {
    auto Fn =
        reinterpret_cast<asa::Tdb_locate_callback>(Take(LocateCallbackStub(), &LocateServerCall));
    char Name[] = "main", Address[] = "host";
    asa::ServerAddress Record{0, 1, Name, Address};
    // With no handler assigned there is nobody to report to, so the search ends at the first
    // server.
    EXPECT_EQ(Fn(&Sqlca, &Record, nullptr), 0u);
}

}  // namespace
