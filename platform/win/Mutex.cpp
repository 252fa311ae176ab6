// Named machine-wide mutex over a lock file.
#include "platform/win/Mutex.h"

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <ostream>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace win {

void PrintTo(TWaitResult Result, std::ostream* Os) {
    switch (Result) {
        case TWaitResult::Signaled:
            *Os << "Signaled";
            return;
        case TWaitResult::Timeout:
            *Os << "Timeout";
            return;
        case TWaitResult::Failed:
            *Os << "Failed";
            return;
    }
    *Os << "TWaitResult(" << static_cast<int>(Result) << ")";
}

TNamedMutex::~TNamedMutex() {
    Close();
}

std::string TNamedMutex::LockPath(const std::string& Name) {
    // Names may hold characters a file name cannot; keep the lock file name
    // plain so every process derives the same path.
    std::string Safe;
    for (unsigned char C : Name)
        Safe += (std::isalnum(C) || C == '_' || C == '-' || C == '.') ? static_cast<char>(C) : '_';
    const char* Dir = std::getenv("SLX_MUTEX_DIR");
    std::string Folder = Dir && *Dir ? Dir : "/tmp";
    if (Folder.back() != '/')
        Folder += '/';
    return Folder + "slx-mutex-" + Safe + ".lock";
}

bool TNamedMutex::Open(const std::string& Name) {
    Close();
    // An open file description of its own per handle, so flock also
    // separates handles of one process.
    // The lock lives in a folder everyone may write to: follow no planted
    // link, take only a plain file, and open up the mode only of our own
    // file, so no other file's permissions can be changed through it.
    FFd = ::open(LockPath(Name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (FFd < 0)
        return false;
    struct stat St;
    if (::fstat(FFd, &St) != 0 || !S_ISREG(St.st_mode)) {
        ::close(FFd);
        FFd = -1;
        return false;
    }
    if (St.st_uid == ::geteuid() && St.st_nlink == 1 && (St.st_mode & 0777) != 0666)
        ::fchmod(FFd, 0666);
    return true;
}

TWaitResult TNamedMutex::Wait(uint32_t Milliseconds) {
    if (FFd < 0)
        return TWaitResult::Failed;
    if (FOwned)
        return TWaitResult::Signaled;
    using Clock = std::chrono::steady_clock;
    const auto Deadline = Clock::now() + std::chrono::milliseconds(Milliseconds);
    for (;;) {
        if (::flock(FFd, LOCK_EX | LOCK_NB) == 0) {
            FOwned = true;
            return TWaitResult::Signaled;
        }
        if (errno != EWOULDBLOCK && errno != EINTR)
            return TWaitResult::Failed;
        if (Clock::now() >= Deadline)
            return TWaitResult::Timeout;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

bool TNamedMutex::Release() {
    if (FFd < 0 || !FOwned)
        return false;
    FOwned = false;
    return ::flock(FFd, LOCK_UN) == 0;
}

void TNamedMutex::Close() {
    if (FFd < 0)
        return;
    Release();
    ::close(FFd);
    FFd = -1;
}

}  // namespace win
