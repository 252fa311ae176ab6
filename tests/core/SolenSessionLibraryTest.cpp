// Finding, loading, starting and freeing the client library. The tests load
// small real shared objects: bin/fakeclient.dll (found by the search),
// bin/fakelibs/fakeclient.dll (a second copy) and bin/fakelibs/fakeonly.dll
// (only in that folder).
#include <gtest/gtest.h>
#include <string>

#include "core/SlxBase.h"
#include "platform/vcl/SysUtils.h"
#include "platform/win/Windows.h"
#include "support/core/RecordingSession.h"

using namespace slx;
using slxtest::TRecordingSession;

namespace {

// Drops one trailing slash so that a folder written with a separator can be compared with what
// getcwd reports, which has none: "/a/b/" becomes "/a/b". The size test keeps a lone "/", which
// would otherwise become an empty path.
std::string WithoutSlash(std::string Dir) {
    if (Dir.size() > 1 && Dir.back() == '/')
        Dir.pop_back();
    return Dir;
}

class SolenSessionLibraryTest : public ::testing::Test {
protected:
    // Runs in the program's folder, as ctest runs it, so relative folders
    // mean the same wherever the test was started.
    void SetUp() override {
        // Read before the change of folder so that TearDown can put it back; the current folder
        // belongs to the whole process and would otherwise leak into the next test.
        OuterDir = win::GetCurrentDir();
        Bin = win::ExecutableDirectory();
        ASSERT_TRUE(win::SetCurrentDir(Bin));
        // Read back from the system rather than taken from Bin, so the later checks compare two
        // results of the same call, whatever form it gives a path.
        StartDir = win::GetCurrentDir();
        S = vcl::Create<TRecordingSession>(nullptr);
    }
    void TearDown() override {
        vcl::FreeAndNil(S);
        win::SetCurrentDir(OuterDir);
    }
    std::string OuterDir;
    // Loads through the session and returns the loaded copy's mark.
    std::string LoadedCopy() {
        // The library must be needed first, since the mark is asked from the loaded copy itself.
        // It is the text that copy was built with: "search", "folder" or "only".
        S->InternalNeedLibrary();
        return S->fake_client_where();
    }
    std::string StartDir;
    std::string Bin;
    // Null until SetUp gets past its ASSERT: gtest runs TearDown even when SetUp stopped early.
    TRecordingSession* S = nullptr;
};

TEST_F(SolenSessionLibraryTest, EmptyPathLoadsFromWhereTheSearchFindsIt) {
    EXPECT_EQ(LoadedCopy(), "search");
    // The session reports the folder with its separator, as Bin has it, while the copy's own
    // record comes from getcwd and has none. That is why only the next check strips the slash.
    EXPECT_EQ(S->LibraryDirectory(), Bin);
    // Loaded while its folder was the current one; the current folder is back.
    EXPECT_EQ(std::string(S->fake_client_load_dir()), WithoutSlash(Bin));
    EXPECT_EQ(win::GetCurrentDir(), StartDir);
}

// In both strings "<bin>" stands for the program's folder; the test body fills it in at run time.
struct PathCase {
    const char* Name;
    std::string Path;      // LibraryPath as set
    std::string Expected;  // LibraryDirectory afterwards
};

class SolenSessionLibraryPathTest : public SolenSessionLibraryTest,
                                    public ::testing::WithParamInterface<PathCase> {};

// An explicit folder wins over the search, blanks around it are dropped and
// one separator is appended.
TEST_P(SolenSessionLibraryPathTest, LoadsFromTheTrimmedFolder) {
    const std::string Root = win::ExecutableDirectory();
    // Replaces the first "<bin>", whose length is the 5 below, and returns text without it
    // unchanged. With Root "/x/", "   <bin>fakelibs  " becomes "   /x/fakelibs  ": the blanks
    // stay, so the trimming is left to the session.
    auto Expand = [&](std::string S) {
        const auto At = S.find("<bin>");
        if (At != std::string::npos)
            S.replace(At, 5, Root);
        return S;
    };
    S->SetLibraryPath(Expand(GetParam().Path));
    EXPECT_EQ(LoadedCopy(), "folder");
    // The folder is reported in the form it was given: the relative case expects "fakelibs/", not
    // an absolute path.
    EXPECT_EQ(S->LibraryDirectory(), Expand(GetParam().Expected));
    // Whatever the spelling, the folder that was current during the load is the same absolute one.
    EXPECT_EQ(std::string(S->fake_client_load_dir()), Root + "fakelibs");
    EXPECT_EQ(win::GetCurrentDir(), StartDir);
}

// gtest takes the names for the cases from Name, so it must be unique in the list and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Forms, SolenSessionLibraryPathTest,
    ::testing::Values(PathCase{"Plain", "<bin>fakelibs", "<bin>fakelibs/"},
                      PathCase{"WithSeparator", "<bin>fakelibs/", "<bin>fakelibs/"},
                      PathCase{"BlanksAround", "   <bin>fakelibs  ", "<bin>fakelibs/"},
                      PathCase{"TabsAround", "\t<bin>fakelibs\t", "<bin>fakelibs/"},
                      // Relative to the current folder, the program's.
                      PathCase{"Relative", " fakelibs ", "fakelibs/"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(SolenSessionLibraryTest, FileOnlyInTheFolderLoadsWithThePath) {
    S->SetLibraryFile("fakeonly.dll");
    S->SetLibraryPath(Bin + "fakelibs");
    // The search cannot find this file, so the mark "only" proves that the explicit folder decided
    // the load.
    EXPECT_EQ(LoadedCopy(), "only");
}

TEST_F(SolenSessionLibraryTest, MissingFolderRaisesPathNotFoundWithTheSystemText) {
    const std::string Dir = "/no/such/slx-folder";
    S->SetLibraryPath(Dir);
    try {
        S->InternalNeedLibrary();
        // FAIL returns from the test body, so the checks after the catch run only when the
        // exception came.
        FAIL() << "did not raise";
    } catch (const ESolenException& E) {
        // The folder appears with the separator the session appended, then a comma, the system's
        // text and ")". Here the message begins "Could not find database library path
        // (/no/such/slx-folder/,".
        const std::string Head = "Could not find database library path (" + Dir + "/,";
        // rfind with position 0 can match only at the start, so this is a prefix test. It is an
        // ASSERT because the substr below relies on the prefix being there.
        ASSERT_EQ(E.Message().rfind(Head, 0), 0u) << E.Message();
        ASSERT_EQ(E.Message().back(), ')');
        // Cuts out what stands between the prefix and the closing parenthesis, which is the final
        // 1 subtracted. The wording depends on the platform, so it is only required not to be
        // empty.
        const std::string SystemText =
            E.Message().substr(Head.size(), E.Message().size() - Head.size() - 1);
        EXPECT_FALSE(SystemText.empty());
        // The system's reason travels in the text alone; the code stays 0, and the session keeps
        // the same pair as its last error.
        EXPECT_EQ(E.ErrorCode(), 0);
        EXPECT_EQ(S->LastError(), E.Message());
        EXPECT_EQ(S->LastErrorCode(), 0);
    }
    EXPECT_EQ(S->LibraryHandle(), nullptr);
    EXPECT_EQ(S->LibraryDirectory(), "");
    EXPECT_EQ(win::GetCurrentDir(), StartDir);
    // Nothing was bound or started.
    EXPECT_TRUE(S->Calls.empty());
}

struct LoadFailCase {
    const char* Name;
    const char* File;
    // True sets LibraryPath to fakelibs; false leaves it as it was, so that folder is not looked
    // at.
    bool WithFolder;
};

class SolenSessionLibraryLoadFailureTest : public SolenSessionLibraryTest,
                                           public ::testing::WithParamInterface<LoadFailCase> {};

TEST_P(SolenSessionLibraryLoadFailureTest, RaisesLoadFailedWithFileAndSystemText) {
    const LoadFailCase& C = GetParam();
    S->SetLibraryFile(C.File);
    if (C.WithFolder)
        S->SetLibraryPath(Bin + "fakelibs");
    try {
        // Goes through Open rather than InternalNeedLibrary, to show that a failed load also stops
        // the connect.
        S->Open();
        FAIL() << "did not raise";
    } catch (const ESolenException& E) {
        const std::string Head =
            std::string("Could not load the Database Interface library (") + C.File + ",";
        ASSERT_EQ(E.Message().rfind(Head, 0), 0u) << E.Message();
        ASSERT_EQ(E.Message().back(), ')');
        // The 1 is the closing parenthesis, so a message of exactly this size would have nothing
        // after the comma.
        EXPECT_GT(E.Message().size(), Head.size() + 1) << "no system text";
        EXPECT_EQ(E.ErrorCode(), 0);
        EXPECT_EQ(S->LastError(), E.Message());
    }
    EXPECT_EQ(S->LibraryHandle(), nullptr);
    EXPECT_EQ(S->LibraryDirectory(), "");
    EXPECT_FALSE(S->Connected());
    EXPECT_EQ(win::GetCurrentDir(), StartDir);
    // Entry points are bound only after the file was loaded, so a failed load must not reach this
    // call.
    EXPECT_EQ(S->CountOf("InternalLoadLibraryProcs"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SolenSessionLibraryLoadFailureTest,
    ::testing::Values(
        // Not on the search path: no folder, the platform's own search decides.
        LoadFailCase{"NotOnTheSearchPath", "fakeonly.dll", false},
        LoadFailCase{"NotInTheFolder", "nothere.dll", true},
        LoadFailCase{"NotALibrary", "notalib.dll", true}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(SolenSessionLibraryTest, LoadedAndStartedLibraryIsNotBoundAgain) {
    S->InternalNeedLibrary();
    void* Module = S->LibraryHandle();
    // Drops the calls of the first load, so the counts below cover only the second need and the
    // connect.
    S->ClearCalls();
    S->InternalNeedLibrary();
    S->Open();
    EXPECT_EQ(S->LibraryHandle(), Module);
    EXPECT_EQ(S->CountOf("InternalLoadLibraryProcs"), 0);
    EXPECT_EQ(S->CountOf("InternalInitLibrary"), 0);
}

// A library whose start failed stays loaded but is started again before it
// is used: no connect ever runs against an unstarted library.
TEST_F(SolenSessionLibraryTest, FailedStartIsRetriedBeforeTheNextUse) {
    S->FailSlots = {"InternalInitLibrary"};
    try {
        S->Open();
        FAIL() << "did not raise";
    } catch (const ESolenException& E) {
        EXPECT_EQ(E.Message(), "Unable to initialize database interface");
    }
    void* Module = S->LibraryHandle();
    // The load itself succeeded, so the handle survives the failed start and is compared again
    // after the retry.
    EXPECT_NE(Module, nullptr);
    EXPECT_EQ(S->CountOf("InternalOpenDatabase"), 0);

    // Still refusing: still no connect.
    EXPECT_THROW(S->Open(), ESolenException);
    // The log was not cleared between the two attempts, so this zero covers both.
    EXPECT_EQ(S->CountOf("InternalOpenDatabase"), 0);

    S->FailSlots.clear();
    S->ClearCalls();
    S->Open();
    // Only the system's load is skipped on the retry. The entry points are bound and the library
    // started again before the connect, which comes last.
    EXPECT_EQ(S->Joined(),
              "InternalLoadLibraryProcs InternalInitLibrary InternalSetHandle(none) "
              "InternalOpenDatabase");
    EXPECT_EQ(S->LibraryHandle(), Module);  // not loaded a second time
    EXPECT_TRUE(S->Connected());
}

TEST_F(SolenSessionLibraryTest, UnstartedLibraryIsFreedWithoutShutDown) {
    S->FailSlots = {"InternalInitLibrary"};
    EXPECT_THROW(S->InternalNeedLibrary(), ESolenException);
    S->ClearCalls();
    S->InternalFreeLibrary();
    // Shut down is the counterpart of a successful start; a library that never started is only
    // unloaded.
    EXPECT_EQ(S->CountOf("InternalFiniLibrary"), 0);
    EXPECT_EQ(S->LibraryHandle(), nullptr);
}

TEST_F(SolenSessionLibraryTest, FreeShutsDownAndForgetsTheFolder) {
    S->InternalNeedLibrary();
    S->ClearCalls();
    S->InternalFreeLibrary();
    // The whole log is compared, so the shut down runs exactly once and nothing else goes with it.
    EXPECT_EQ(S->Joined(), "InternalFiniLibrary");
    EXPECT_EQ(S->LibraryHandle(), nullptr);
    EXPECT_EQ(S->LibraryDirectory(), "");
    S->ClearCalls();
    S->InternalFreeLibrary();  // not loaded: nothing
    EXPECT_TRUE(S->Calls.empty());
}

// --- changing the file or folder

struct SetterCase {
    const char* Name;
    bool IsFile;  // LibraryFile, else LibraryPath
    // Set and Get let one test body serve both properties, with IsFile choosing the pair.
    void Set(TRecordingSession* S, const std::string& V) const {
        IsFile ? S->SetLibraryFile(V) : S->SetLibraryPath(V);
    }
    std::string Get(TRecordingSession* S) const {
        return IsFile ? S->LibraryFile() : S->LibraryPath();
    }
};
// gtest finds this through the argument's namespace, so it must stay beside the type. Without it a
// failing case would be shown as raw bytes.
void PrintTo(const SetterCase& C, std::ostream* Os) {
    *Os << C.Name;
}

class SolenSessionLibrarySettingTest : public SolenSessionLibraryTest,
                                       public ::testing::WithParamInterface<SetterCase> {};

TEST_P(SolenSessionLibrarySettingTest, RefusedWhileConnected) {
    S->Open();
    void* Module = S->LibraryHandle();
    const std::string Before = GetParam().Get(S);
    try {
        // The value has to differ from the current one, because setting an equal value is ignored
        // even while connected and would raise nothing.
        GetParam().Set(S, "other");
        FAIL() << "did not raise";
    } catch (const ESolenException& E) {
        EXPECT_EQ(E.Message(), "Cannot perform this operation while connected to a database");
        EXPECT_EQ(E.ErrorCode(), 0);
    }
    EXPECT_EQ(GetParam().Get(S), Before);
    EXPECT_EQ(S->LibraryHandle(), Module);
    EXPECT_TRUE(S->Connected());
    EXPECT_EQ(S->LastError(), "Cannot perform this operation while connected to a database");
}

TEST_P(SolenSessionLibrarySettingTest, SameValueWhileConnectedIsIgnored) {
    S->Open();
    S->ClearCalls();
    // Reading the value back works for either property without knowing its default. The comparison
    // must win over the connected check, or this harmless assignment would raise.
    const std::string Same = GetParam().Get(S);
    EXPECT_NO_THROW(GetParam().Set(S, Same));
    EXPECT_NE(S->LibraryHandle(), nullptr);
    EXPECT_TRUE(S->Calls.empty());
}

TEST_P(SolenSessionLibrarySettingTest, ChangeWhileDisconnectedFreesTheLibrary) {
    S->InternalNeedLibrary();
    S->ClearCalls();
    // No library has this name or folder, yet nothing is raised: the setter only frees the old
    // copy, and loading waits for the next need.
    GetParam().Set(S, "changed");
    EXPECT_EQ(S->Joined(), "InternalFiniLibrary");
    EXPECT_EQ(S->LibraryHandle(), nullptr);
    EXPECT_EQ(GetParam().Get(S), "changed");
}

INSTANTIATE_TEST_SUITE_P(FileAndPath, SolenSessionLibrarySettingTest,
                         ::testing::Values(SetterCase{"LibraryFile", true},
                                           SetterCase{"LibraryPath", false}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(SolenSessionLibraryTest, NewFolderIsLoadedOnTheNextNeed) {
    EXPECT_EQ(LoadedCopy(), "search");
    // Both copies have the same file name, so only the mark tells whether the old one was really
    // replaced. Setting "" later returns to the search.
    S->SetLibraryPath(Bin + "fakelibs");
    EXPECT_EQ(LoadedCopy(), "folder");
    S->SetLibraryPath("");
    EXPECT_EQ(LoadedCopy(), "search");
}

TEST_F(SolenSessionLibraryTest, FileNamesCompareCaseSensitively) {
    S->InternalNeedLibrary();
    S->ClearCalls();
    // Differs from the loaded file's name only in the case of two letters. A comparison that
    // ignored case would take it for the same value and keep the library loaded.
    S->SetLibraryFile("FakeClient.dll");
    EXPECT_EQ(S->Joined(), "InternalFiniLibrary");
    EXPECT_EQ(S->LibraryHandle(), nullptr);
}

// --- binding

TEST_F(SolenSessionLibraryTest, MissingEntryPointIsBoundToThePlaceholder) {
    S->InternalNeedLibrary();
    // The fake library exports no such function, and still the load succeeded: a gap is reported
    // when the function is called, not when the library is loaded.
    ASSERT_NE(S->fake_client_missing, nullptr);
    try {
        S->fake_client_missing(1, 2);
        FAIL() << "did not raise";
    } catch (const ESolenException& E) {
        EXPECT_EQ(E.Message(),
                  "Function not supported by this version of the Database Interface library");
        EXPECT_EQ(E.ErrorCode(), 0);
    }
    // The version reads as the loaded copy's mark, so one missing entry point does not spoil those
    // that exist.
    EXPECT_EQ(S->GetLibraryVersion(), "search");
}

}  // namespace
