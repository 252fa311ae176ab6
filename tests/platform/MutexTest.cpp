// The machine-wide named mutex behind the workgroup connect.
#include <atomic>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/win/Mutex.h"

namespace {

const char* kName = "SLX_TEST_MUTEX_SESSION";

// Sets SLX_MUTEX_DIR (unsets it for none) and puts the old value back.
class TMutexDir {
public:
    explicit TMutexDir(const char* Dir) {
        if (const char* Old = std::getenv("SLX_MUTEX_DIR"))
            FOld = Old;
        Set(Dir);
    }
    ~TMutexDir() { Set(FOld ? FOld->c_str() : nullptr); }
    static void Set(const char* Dir) {
        if (Dir)
            ::setenv("SLX_MUTEX_DIR", Dir, 1);
        else
            ::unsetenv("SLX_MUTEX_DIR");
    }

private:
    std::optional<std::string> FOld;
};

TEST(MutexTest, LockFolderComesFromTheEnvironment) {
    struct TCase {
        const char* Dir;
        const char* Path;
    };
    const TCase Cases[] = {
        {nullptr, "/tmp/slx-mutex-A_B.lock"},
        {"", "/tmp/slx-mutex-A_B.lock"},
        {"/x/build/mutex", "/x/build/mutex/slx-mutex-A_B.lock"},
        {"/x/build/mutex/", "/x/build/mutex/slx-mutex-A_B.lock"},
    };
    for (const TCase& C : Cases) {
        TMutexDir Dir(C.Dir);
        EXPECT_EQ(win::TNamedMutex::LockPath("A B"), C.Path) << (C.Dir ? C.Dir : "(unset)");
    }
}

TEST(MutexTest, HandlesOfTwoFoldersDoNotMeet) {
    char First[] = "/tmp/slx-mutex-dir-XXXXXX";
    char Second[] = "/tmp/slx-mutex-dir-XXXXXX";
    ASSERT_NE(::mkdtemp(First), nullptr);
    ASSERT_NE(::mkdtemp(Second), nullptr);
    {
        win::TNamedMutex A, B, C;
        TMutexDir Dir(First);
        ASSERT_TRUE(A.Open(kName));
        ASSERT_TRUE(C.Open(kName));
        TMutexDir::Set(Second);
        ASSERT_TRUE(B.Open(kName));
        ASSERT_EQ(A.Wait(0), win::TWaitResult::Signaled);
        EXPECT_EQ(B.Wait(0), win::TWaitResult::Signaled) << "another folder, another lock";
        EXPECT_EQ(C.Wait(0), win::TWaitResult::Timeout) << "the same folder, the same lock";
    }
    for (const char* Dir : {First, Second}) {
        ::unlink((std::string(Dir) + "/slx-mutex-" + kName + ".lock").c_str());
        EXPECT_EQ(::rmdir(Dir), 0) << Dir;
    }
}

TEST(MutexTest, WaitResultsPrintByName) {
    EXPECT_EQ(::testing::PrintToString(win::TWaitResult::Signaled), "Signaled");
    EXPECT_EQ(::testing::PrintToString(win::TWaitResult::Timeout), "Timeout");
    EXPECT_EQ(::testing::PrintToString(win::TWaitResult::Failed), "Failed");
}

TEST(MutexTest, SecondHandleWaitsUntilTheFirstReleases) {
    win::TNamedMutex A, B;
    ASSERT_TRUE(A.Open(kName));
    ASSERT_TRUE(B.Open(kName));
    ASSERT_EQ(A.Wait(0), win::TWaitResult::Signaled);
    EXPECT_EQ(B.Wait(20), win::TWaitResult::Timeout);
    EXPECT_FALSE(B.Release());
    EXPECT_TRUE(A.Release());
    EXPECT_EQ(B.Wait(0), win::TWaitResult::Signaled);
}

TEST(MutexTest, CloseReleasesOwnership) {
    win::TNamedMutex B;
    ASSERT_TRUE(B.Open(kName));
    {
        win::TNamedMutex A;
        ASSERT_TRUE(A.Open(kName));
        ASSERT_EQ(A.Wait(0), win::TWaitResult::Signaled);
        EXPECT_EQ(B.Wait(0), win::TWaitResult::Timeout);
    }
    EXPECT_EQ(B.Wait(0), win::TWaitResult::Signaled);
}

TEST(MutexTest, HeldByAnotherProcess) {
    int Ready[2];
    ASSERT_EQ(::pipe(Ready), 0);
    int Go[2];
    ASSERT_EQ(::pipe(Go), 0);
    const pid_t Child = ::fork();
    ASSERT_GE(Child, 0);
    if (Child == 0) {
        win::TNamedMutex M;
        char C = 0;
        if (M.Open(kName) && M.Wait(1000) == win::TWaitResult::Signaled)
            C = 'y';
        (void)!::write(Ready[1], &C, 1);
        (void)!::read(Go[0], &C, 1);
        M.Close();
        ::_exit(0);
    }
    char C = 0;
    ASSERT_EQ(::read(Ready[0], &C, 1), 1);
    ASSERT_EQ(C, 'y');
    win::TNamedMutex M;
    ASSERT_TRUE(M.Open(kName));
    EXPECT_EQ(M.Wait(20), win::TWaitResult::Timeout);
    ASSERT_EQ(::write(Go[1], "x", 1), 1);
    int Status = 0;
    ::waitpid(Child, &Status, 0);
    EXPECT_EQ(M.Wait(1000), win::TWaitResult::Signaled);
    for (int Fd : {Ready[0], Ready[1], Go[0], Go[1]})
        ::close(Fd);
}

TEST(MutexTest, UnopenedHandleFails) {
    win::TNamedMutex M;
    EXPECT_EQ(M.Wait(0), win::TWaitResult::Failed);
    EXPECT_FALSE(M.Release());
}

// Whatever stands at the lock's path beforehand, opening the mutex must not
// change another file's permissions through it.
TEST(MutexTest, PlantedEntryAtLockPathIsNotOpenedUp) {
    enum TPlant { Symlink, HardLink, Folder };
    struct TCase {
        TPlant Plant;
        bool Opens;
    };
    const TCase Cases[] = {{Symlink, false}, {HardLink, true}, {Folder, false}};
    char Dir[] = "/tmp/slx-mutex-plant-XXXXXX";
    ASSERT_NE(::mkdtemp(Dir), nullptr);
    const std::string Target = std::string(Dir) + "/private";
    for (const TCase& C : Cases) {
        const std::string Name = "SLX_TEST_PLANT_" + std::to_string(::getpid()) + "_" +
                                 std::to_string(static_cast<int>(C.Plant));
        const std::string Path = win::TNamedMutex::LockPath(Name);
        ::unlink(Path.c_str());
        ::rmdir(Path.c_str());
        const int Fd = ::open(Target.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(Fd, 0);
        ::fchmod(Fd, 0600);
        ::close(Fd);
        switch (C.Plant) {
            case Symlink:
                ASSERT_EQ(::symlink(Target.c_str(), Path.c_str()), 0);
                break;
            case HardLink:
                ASSERT_EQ(::link(Target.c_str(), Path.c_str()), 0);
                break;
            case Folder:
                ASSERT_EQ(::mkdir(Path.c_str(), 0700), 0);
                break;
        }
        {
            win::TNamedMutex M;
            EXPECT_EQ(M.Open(Name), C.Opens) << C.Plant;
        }
        struct stat St;
        ASSERT_EQ(::stat(Target.c_str(), &St), 0);
        EXPECT_EQ(St.st_mode & 0777, 0600u) << C.Plant;
        ::unlink(Path.c_str());
        ::rmdir(Path.c_str());
        ::unlink(Target.c_str());
    }
    ::rmdir(Dir);
}

TEST(MutexTest, FreshLockFileIsSharedByAllUsers) {
    const std::string Name = "SLX_TEST_FRESH_" + std::to_string(::getpid());
    const std::string Path = win::TNamedMutex::LockPath(Name);
    ::unlink(Path.c_str());
    {
        win::TNamedMutex M;
        ASSERT_TRUE(M.Open(Name));
        EXPECT_EQ(M.Wait(0), win::TWaitResult::Signaled);
    }
    struct stat St;
    ASSERT_EQ(::lstat(Path.c_str(), &St), 0);
    EXPECT_TRUE(S_ISREG(St.st_mode));
    EXPECT_EQ(St.st_mode & 0777, 0666u);
    ::unlink(Path.c_str());
}

}  // namespace
