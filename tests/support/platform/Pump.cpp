// Bounded main-thread pumping and thread counting for the thread tests.
#include "support/platform/Pump.h"

#include <dirent.h>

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

int WaitForThreadCount(int Count, int Ms) {
    int Now = 0;
    PumpUntil([&] { return (Now = ProcessThreadCount()) <= Count; }, Ms);
    return Now;
}

}  // namespace slxtest
