/*
 * Checks how shared libraries are searched for, loaded, called and freed, and which error codes
 * and texts failed calls leave behind. The fixture builds a temporary folder tree, makes its cwd
 * folder the current one and points LD_LIBRARY_PATH at env, then restores both. Tests copy the
 * probe library into these folders to choose where a search can succeed. The current folder and
 * the environment belong to the whole process, so these tests must not run side by side in one
 * process.
 */
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

#include "platform/vcl/SysUtils.h"
#include "platform/win/Windows.h"

using namespace win;
namespace fs = std::filesystem;

namespace {

const char* const kProbe = "platform_probe.dll";  // built next to this program

// A fresh folder that becomes the current one, and the previous state back afterwards.
class WindowsLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        FOldDir = GetCurrentDir();
        // mkdtemp replaces the six X characters in place, so the template must be a writable array
        // and not a pointer to a literal.
        char Tmpl[] = "/tmp/slx-libsearch-XXXXXX";
        ASSERT_NE(::mkdtemp(Tmpl), nullptr);
        FDir = Tmpl;
        fs::create_directory(FDir + "/cwd");
        fs::create_directory(FDir + "/env");
        ASSERT_TRUE(SetCurrentDir(FDir + "/cwd"));
        // The value is copied before setenv runs, since changing the variable may invalidate the
        // pointer from getenv. FHadEnv keeps an unset variable apart from an empty one for
        // TearDown.
        const char* Old = std::getenv("LD_LIBRARY_PATH");
        FHadEnv = Old != nullptr;
        if (Old)
            FOldEnv = Old;
        ::setenv("LD_LIBRARY_PATH", (FDir + "/nowhere:" + FDir + "/env").c_str(), 1);
        // The name is appended without a separator, so the folder text has to end with a slash.
        FProbePath = ExecutableDirectory() + kProbe;
        ASSERT_TRUE(vcl::FileExists(FProbePath)) << FProbePath;
    }
    void TearDown() override {
        // Leaves the temporary folder before it is deleted, so the process is not left in a folder
        // that no longer exists.
        SetCurrentDir(FOldDir);
        if (FHadEnv)
            ::setenv("LD_LIBRARY_PATH", FOldEnv.c_str(), 1);
        else
            ::unsetenv("LD_LIBRARY_PATH");
        fs::remove_all(FDir);
    }
    void CopyProbe(const std::string& To) {
        fs::copy_file(FProbePath, To, fs::copy_options::overwrite_existing);
    }

    std::string FDir, FOldDir, FOldEnv, FProbePath;
    bool FHadEnv = false;
};

TEST_F(WindowsLibraryTest, SearchOrderIsProgramFolderThenCurrentFolderThenLibraryPath) {
    // The probe is in the program's folder; copies elsewhere must not win.
    CopyProbe(FDir + "/cwd/" + kProbe);
    CopyProbe(FDir + "/env/" + kProbe);
    // All three places hold the name now, so the result shows the program's folder coming first.
    EXPECT_EQ(SearchLibrary(kProbe), FProbePath);

    CopyProbe(FDir + "/cwd/both.dll");
    CopyProbe(FDir + "/env/both.dll");
    EXPECT_EQ(SearchLibrary("both.dll"), FDir + "/cwd/both.dll");

    CopyProbe(FDir + "/env/envonly.dll");
    // Found through the second entry of LD_LIBRARY_PATH; the first names a folder that does not
    // exist and must be passed over.
    EXPECT_EQ(SearchLibrary("envonly.dll"), FDir + "/env/envonly.dll");
}

TEST_F(WindowsLibraryTest, NamesWithASlashAreTakenAgainstTheCurrentFolder) {
    CopyProbe(FDir + "/cwd/here.dll");
    // The result is a full path with the "." and ".." parts resolved.
    EXPECT_EQ(SearchLibrary("./here.dll"), FDir + "/cwd/here.dll");
    EXPECT_EQ(SearchLibrary("../cwd/here.dll"), FDir + "/cwd/here.dll");
    EXPECT_EQ(SearchLibrary(FDir + "/cwd/here.dll"), FDir + "/cwd/here.dll");
    // A relative path is not looked for anywhere else.
    EXPECT_EQ(SearchLibrary(std::string("./") + kProbe), "");
}

TEST_F(WindowsLibraryTest, MissingLibraryGivesEmptyAndAClearText) {
    EXPECT_EQ(SearchLibrary("no_such_library.dll"), "");
    // The two functions report the same situation with different codes: the search sets "file not
    // found", the load sets "module not found".
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

    EXPECT_EQ(LoadLibraryA("no_such_library.dll"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    std::string Text = LastSystemErrorText();
    EXPECT_NE(Text.find("no_such_library.dll"), std::string::npos) << Text;
    EXPECT_NE(Text.find("No such file"), std::string::npos) << Text;
    EXPECT_EQ(LoadLibraryA(""), nullptr);
    EXPECT_EQ(LoadLibraryA(static_cast<const char*>(nullptr)), nullptr);
}

TEST_F(WindowsLibraryTest, NotALibraryGivesTheLoadersText) {
    fs::path Bad = FDir + "/cwd/broken.dll";
    {
        // The block closes the file before the load, so the text has reached the disk. The file is
        // found but rejected, which gives another error code than a missing one.
        std::FILE* F = std::fopen(Bad.c_str(), "w");
        std::fputs("not a shared object", F);
        std::fclose(F);
    }
    EXPECT_EQ(LoadLibraryA("broken.dll"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_BAD_EXE_FORMAT);
    std::string Text = LastSystemErrorText();
    EXPECT_NE(Text.find("broken.dll"), std::string::npos) << Text;
}

TEST_F(WindowsLibraryTest, LoadFindCallAndFree) {
    CopyProbe(FDir + "/cwd/copy.dll");
    HMODULE H = LoadLibraryA("copy.dll");
    ASSERT_NE(H, nullptr) << LastSystemErrorText();
    EXPECT_EQ(GetModuleFileNameA(H), FDir + "/cwd/copy.dll");
    using Fn = int (*)();
    auto Answer = reinterpret_cast<Fn>(GetProcAddress(H, "slx_probe_answer"));
    ASSERT_NE(Answer, nullptr);
    EXPECT_EQ(Answer(), 42);

    EXPECT_EQ(GetProcAddress(H, "slx_no_such_entry"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    EXPECT_NE(LastSystemErrorText().find("slx_no_such_entry"), std::string::npos);

    // Answer points into the loaded library, so the call has to come before this release.
    EXPECT_EQ(FreeLibrary(H), 1);
    EXPECT_EQ(FreeLibrary(nullptr), 0);
    EXPECT_EQ(GetProcAddress(nullptr, "slx_probe_answer"), nullptr);
}

TEST_F(WindowsLibraryTest, SearchPathForm) {
    char Buf[MAX_PATH];
    char* Part = nullptr;
    DWORD N = SearchPathA(nullptr, kProbe, nullptr, MAX_PATH, Buf, &Part);
    // On success the result is the length without the closing NUL, and Part points at the file
    // name inside Buf.
    ASSERT_EQ(N, FProbePath.size());
    EXPECT_EQ(std::string(Buf), FProbePath);
    EXPECT_EQ(std::string(Part), kProbe);

    char Small[4];
    // When the buffer is too small the result is the size needed, closing NUL included, hence the
    // extra 1.
    EXPECT_EQ(SearchPathA(nullptr, kProbe, nullptr, sizeof Small, Small, nullptr),
              FProbePath.size() + 1);
    EXPECT_EQ(SearchPathA(nullptr, "no_such_library.dll", nullptr, MAX_PATH, Buf, &Part), 0u);
    // The extension is added to a name that has none.
    EXPECT_EQ(SearchPathA(nullptr, "platform_probe", ".dll", MAX_PATH, Buf, &Part),
              FProbePath.size());
}

TEST_F(WindowsLibraryTest, CurrentFolderChangeAndItsFailureText) {
    ASSERT_TRUE(SetCurrentDir(FDir + "/env"));
    EXPECT_EQ(GetCurrentDir(), FDir + "/env");
    EXPECT_FALSE(SetCurrentDir(FDir + "/missing"));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(LastSystemErrorText(), "No such file or directory");
    EXPECT_EQ(GetCurrentDir(), FDir + "/env") << "a failed change keeps the folder";
    // The same code, now set by hand, gives the fixed text for that code, so the system's text
    // from the failed call must not linger.
    SetLastError(ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(LastSystemErrorText(), "The system cannot find the path specified");
}

}  // namespace
