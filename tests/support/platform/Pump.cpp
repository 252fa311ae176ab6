// Bounded main-thread pumping and thread counting for the thread tests.
#include "support/platform/Pump.h"

#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

#include "platform/vcl/Threads.h"

namespace slxtest {

bool PumpUntil(const std::function<bool()>& Done, int Ms) {
    auto End = std::chrono::steady_clock::now() + std::chrono::milliseconds(Ms);
    for (;;) {
        vcl::CheckSynchronize();
        if (Done())
            return true;
        if (std::chrono::steady_clock::now() >= End)
            return false;
        // Wakes at once when a request comes; the 5 ms only bound how long a
        // condition that no request announces goes unnoticed.
        vcl::CheckSynchronize(5);
    }
}

bool WaitWithoutServing(const std::function<bool()>& Done, int Ms) {
    auto End = std::chrono::steady_clock::now() + std::chrono::milliseconds(Ms);
    while (!Done()) {
        if (std::chrono::steady_clock::now() >= End)
            return false;
        std::this_thread::yield();
    }
    return true;
}

int ProcessThreadCount() {
    int N = 0;
    if (DIR* D = opendir("/proc/self/task")) {
        while (dirent* E = readdir(D))
            if (E->d_name[0] != '.')
                ++N;
        closedir(D);
    }
    return N;
}

int AwakeOtherThreads() {
    const std::string Self = std::to_string(::syscall(SYS_gettid));
    int N = 0;
    if (DIR* D = opendir("/proc/self/task")) {
        while (dirent* E = readdir(D)) {
            if (E->d_name[0] == '.' || Self == E->d_name)
                continue;
            std::ifstream Stat(std::string("/proc/self/task/") + E->d_name + "/stat");
            std::stringstream Text;
            Text << Stat.rdbuf();
            // "tid (name) state ...": the name may hold blanks and parentheses.
            const std::string Line = Text.str();
            const size_t Close = Line.rfind(')');
            // A thread that ended meanwhile has no state to read: not awake.
            if (Close != std::string::npos && Close + 2 < Line.size() && Line[Close + 2] != 'S')
                ++N;
        }
        closedir(D);
    }
    return N;
}

int WaitForThreadCount(int Count, int Ms) {
    int Now = 0;
    PumpUntil([&] { return (Now = ProcessThreadCount()) <= Count; }, Ms);
    return Now;
}

}  // namespace slxtest
