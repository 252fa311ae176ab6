// Named machine-wide mutex: every process (and every handle within one
// process) that opens the same name competes for one lock.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

namespace win {

enum class TWaitResult { Signaled, Timeout, Failed };
// The result by name, for test failure messages.
void PrintTo(TWaitResult Result, std::ostream* Os);

class TNamedMutex {
public:
    TNamedMutex() = default;
    ~TNamedMutex();
    TNamedMutex(const TNamedMutex&) = delete;
    TNamedMutex& operator=(const TNamedMutex&) = delete;

    // Opens the mutex of that name, creating it when it does not exist yet;
    // ownership is not taken. False when no handle could be had.
    bool Open(const std::string& Name);
    bool IsOpen() const { return FFd >= 0; }
    // Waits at most Milliseconds for ownership.
    TWaitResult Wait(uint32_t Milliseconds);
    // Gives ownership back; false when this handle does not own it.
    bool Release();
    // Releases (when owned) and closes the handle.
    void Close();
    bool Owned() const { return FOwned; }

    // Where the lock of a name lives on this machine: in the folder that
    // SLX_MUTEX_DIR names, or /tmp when it is unset or empty. Processes meet
    // on one name only when they see the same folder.
    static std::string LockPath(const std::string& Name);

private:
    int FFd = -1;
    bool FOwned = false;
};

}  // namespace win
