// Exceptions, message texts, placeholders and globals of the core unit.
#include <gtest/gtest.h>
#include <string>

#include "core/SlxBase.h"
#include "platform/vcl/Forms.h"

using namespace slx;

namespace {

struct MessageCase {
    const char* Id;
    const char* Text;
    const char* Expected;
};

// Each constant appears twice, once as a string, so a failure can name it. The texts are compared
// in full, so any rewording must be made here too.
TEST(SlxBaseMessagesTest, EachIdentifierYieldsItsText) {
    const MessageCase Cases[] = {
        {"SLX_ERR_LIB_PATH_NOT_FOUND", SLX_ERR_LIB_PATH_NOT_FOUND,
         "Could not find database library path"},
        {"SLX_ERR_LIB_LOAD_FAILED", SLX_ERR_LIB_LOAD_FAILED,
         "Could not load the Database Interface library"},
        {"SLX_ERR_LIB_INIT_FAILED", SLX_ERR_LIB_INIT_FAILED,
         "Unable to initialize database interface"},
        {"SLX_ERR_LIB_WRONG", SLX_ERR_LIB_WRONG,
         "Function not supported by this version of the Database Interface library"},
        {"SLX_ERR_SESS_NIL", SLX_ERR_SESS_NIL, "The session property is not linked to a session"},
        {"SLX_ERR_SESS_TRANS_ACTIVE", SLX_ERR_SESS_TRANS_ACTIVE,
         "A user transaction is already in progress"},
        {"SLX_ERR_SESS_CONNECTED", SLX_ERR_SESS_CONNECTED,
         "Cannot perform this operation while connected to a database"},
        {"SLX_ERR_SESS_INVALID_HANDLE", SLX_ERR_SESS_INVALID_HANDLE, "Invalid database handle"},
        {"SLX_ERR_STMT_NOT_PREPARED", SLX_ERR_STMT_NOT_PREPARED, "The statement is not prepared"},
        {"SLX_ERR_CURS_NOT_QUERY", SLX_ERR_CURS_NOT_QUERY,
         "The statement doesn't return a result-set"},
        {"SLX_ERR_CURS_IS_QUERY", SLX_ERR_CURS_IS_QUERY, "The statement returns a result-set"},
        {"SLX_ERR_CURS_BI_NOT_SUPP", SLX_ERR_CURS_BI_NOT_SUPP,
         "Bidirectional cursors not supported"},
        {"SLX_ERR_CURS_NOT_PREPARED", SLX_ERR_CURS_NOT_PREPARED, "The cursor is not prepared"},
        {"SLX_ERR_CURS_NOT_OPENED", SLX_ERR_CURS_NOT_OPENED, "The cursor is not opened"},
        {"SLX_ERR_CURS_READ_ONLY", SLX_ERR_CURS_READ_ONLY, "The cursor is read-only"},
        {"SLX_ERR_CURS_MISSING_ROWID", SLX_ERR_CURS_MISSING_ROWID, "Cursor is missing rowid"},
        {"SLX_ERR_FIELD_NOT_FOUND", SLX_ERR_FIELD_NOT_FOUND, "Field \"%s\" not found"},
        {"SLX_ERR_PARAM_NOT_FOUND", SLX_ERR_PARAM_NOT_FOUND, "Host variable \"%s\" not found"},
        {"SLX_ERR_BLOB_REQUIRED", SLX_ERR_BLOB_REQUIRED, "Field \"%s\" is not a blob"},
        {"SLX_ERR_BLOB_STREAM_INVALID", SLX_ERR_BLOB_STREAM_INVALID,
         "Not a valid stream parameter"},
        {"SLX_ERR_BLOB_PICTURE_INVALID", SLX_ERR_BLOB_PICTURE_INVALID,
         "Not a valid picture parameter"},
        {"SLX_TXT_FALSE", SLX_TXT_FALSE, "False"},
        {"SLX_TXT_TRUE", SLX_TXT_TRUE, "True"},
    };
    // Wrapping the text in std::string compares characters; two char pointers would compare
    // addresses. The check is not fatal, so one run lists all the texts that differ.
    for (const auto& C : Cases)
        EXPECT_EQ(std::string(C.Text), C.Expected) << C.Id;
}

// The quotation marks belong to the text, so callers pass the bare name. These texts need their
// one %s kept, or the name would be lost.
TEST(SlxBaseMessagesTest, NameTakesTheColumnName) {
    EXPECT_EQ(vcl::Format(SLX_ERR_FIELD_NOT_FOUND, "ID"), "Field \"ID\" not found");
    EXPECT_EQ(vcl::Format(SLX_ERR_PARAM_NOT_FOUND, "P1"), "Host variable \"P1\" not found");
}

TEST(SlxBaseTextsTest, ProductConstants) {
    EXPECT_STREQ(szSolenixVersion, "1.96a");
    EXPECT_STREQ(szSolenLibraryName, "Solenix");
    // The statement's module name: exactly three upper-case letters.
    EXPECT_STREQ(szSolenLibraryShortName, "SLX");
}

TEST(SlxBaseExceptionTest, CarriesMessageAndCode) {
    try {
        // Caught as the base class to show that general handlers see it too. The catch must be by
        // reference: a copy would be cut down to the base, and the cast to reach the code would
        // fail.
        throw ESolenException("boom", -204);
    } catch (const vcl::Exception& E) {
        EXPECT_EQ(E.Message(), "boom");
        auto* S = dynamic_cast<const ESolenException*>(&E);
        ASSERT_NE(S, nullptr);
        EXPECT_EQ(S->ErrorCode(), -204);
    }
}

// A class reference raises an exception of exactly that class.
struct EDerivedForTest : ESolenException {
    using ESolenException::ESolenException;
};

// Calling the class reference raises by itself, with no throw at the call. Only the derived type
// is caught, so a plain ESolenException would escape and fail the test.
TEST(SlxBaseExceptionTest, ClassReferenceRaisesThatClass) {
    ESolenExceptionClass Cls = SlxExceptionClass<EDerivedForTest>();
    try {
        Cls("derived", 7);
        FAIL() << "did not raise";
    } catch (const EDerivedForTest& E) {
        EXPECT_EQ(E.Message(), "derived");
        EXPECT_EQ(E.ErrorCode(), 7);
    }
}

// --- placeholders

using TwoArgProc = int (*)(int, const char*);
using VoidProc = void (*)(void*, short, double);

// Code 0 means that no database error lies behind the raise; the message alone tells what went
// wrong.
TEST(SlxBaseDummyProcTest, RaisesLibWrongWithCodeZero) {
    try {
        SlxDummyProc();
        FAIL() << "did not raise";
    } catch (const ESolenException& E) {
        EXPECT_EQ(E.Message(),
                  "Function not supported by this version of the Database Interface library");
        EXPECT_EQ(E.ErrorCode(), 0);
    }
}

// The placeholder takes on the type of the function pointer it fills, so it can be called with
// that signature. One type returns a value and the other nothing, and both raise whatever
// arguments they get.
TEST(SlxBaseDummyProcTest, TypedPlaceholdersRaiseWhateverTheSignature) {
    TwoArgProc P1 = SlxDummyProcFor<TwoArgProc>();
    VoidProc P2 = SlxDummyProcFor<VoidProc>();
    EXPECT_THROW(P1(1, "x"), ESolenException);
    try {
        P2(nullptr, 3, 1.5);
        FAIL() << "did not raise";
    } catch (const ESolenException& E) {
        EXPECT_EQ(std::string(E.Message()), SLX_ERR_LIB_WRONG);
        EXPECT_EQ(E.ErrorCode(), 0);
    }
}

// This form suits calls that must not raise: the arguments are ignored and an int result is 0. The
// void signature has no result, so only the absence of a raise can be checked.
TEST(SlxBaseDummyProcTest, NoExceptFormReturnsZero) {
    EXPECT_EQ(SlxDummyProcNoExcept(), 0);
    TwoArgProc P = SlxDummyProcNoExceptFor<TwoArgProc>();
    EXPECT_EQ(P(5, "y"), 0);
    VoidProc V = SlxDummyProcNoExceptFor<VoidProc>();
    EXPECT_NO_THROW(V(nullptr, 0, 0));
}

// --- handing on a caught exception

class SlxBaseHandleExceptionTest : public ::testing::Test {
protected:
    // The application object outlives the test, while the hook below captures the test's locals by
    // reference. Left in place, it would write through dead references when a later test reports
    // an exception.
    void TearDown() override { vcl::Application()->SetOnException(nullptr); }
};

TEST_F(SlxBaseHandleExceptionTest, WithoutHookReturnsAndReportsNothing) {
    vcl::Application()->SetOnException(nullptr);
    // Captures stderr to show that the exception is dropped without even a line of output.
    testing::internal::CaptureStderr();
    try {
        throw ESolenException("dropped", 0);
    } catch (...) {
        // The call has to sit inside a catch block: it receives only the sender and takes the
        // exception from the one being handled.
        EXPECT_NO_THROW(SlxApplicationHandleException(nullptr));
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(SlxBaseHandleExceptionTest, HookGetsSenderAndTheExceptionBeingHandled) {
    vcl::TObject Sender;
    vcl::TObject* Seen = nullptr;
    std::string Text;
    vcl::Application()->SetOnException([&](vcl::TObject* S, const vcl::Exception& E) {
        Seen = S;
        // The text is copied, because the exception object is gone once the catch block ends.
        Text = E.Message();
    });
    try {
        throw ESolenException("reported", -1);
    } catch (...) {
        SlxApplicationHandleException(&Sender);
    }
    EXPECT_EQ(Seen, &Sender);
    EXPECT_EQ(Text, "reported");
}

// --- the empty parameter list

TEST(SlxBaseEmptyParamTest, IsNullWhileTheUnitRuns) {
    EXPECT_TRUE(vcl::VarIsNull(SlxEmptyParam));
}

TEST(SlxBaseEmptyParamTest, StartAndEndAreCounted) {
    // One more start and its end leave the unit running: still Null.
    SlxBase::Initialize();
    // This end must match the start above. Without counting, it would shut down the unit that was
    // already running, and the check below would no longer see a running unit.
    SlxBase::Finalize();
    EXPECT_TRUE(vcl::VarIsNull(SlxEmptyParam));
}

// The numbers are fixed, so a new enumerator placed in the middle shifts the later ones and fails
// here. Checking 8 and 12 after 0 and 1 catches such a shift without listing all the names.
TEST(SlxBaseEnumsTest, OrderAndNumbers) {
    EXPECT_EQ(stUnknown, 0);
    EXPECT_EQ(stString, 1);
    EXPECT_EQ(stDateTime, 8);
    EXPECT_EQ(stBlob, 12);
    EXPECT_EQ(kiHiddenKeyField, 2);
    EXPECT_EQ(gtIcon, 2);
    EXPECT_EQ(sptUnknown, 0);
    EXPECT_EQ(sptInput, 1);
    EXPECT_EQ(sptInputOutput, 2);
    EXPECT_EQ(sptOutput, 3);
    EXPECT_EQ(sptResult, 4);
    // A set built from one option must hold that option and not its neighbour.
    TSolenLocateOptions Opts{sloCaseInsensitive};
    EXPECT_TRUE(Opts.Contains(sloCaseInsensitive));
    EXPECT_FALSE(Opts.Contains(sloPartialKey));
}

}  // namespace
