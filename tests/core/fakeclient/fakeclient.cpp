// A tiny shared object standing in for a client library in the session's
// loading tests. It tells which copy was loaded and which folder was current
// while it was being loaded.
#include <climits>
#include <unistd.h>

#ifndef FAKE_WHERE
#define FAKE_WHERE "unknown"
#endif

namespace {
char LoadDir[PATH_MAX] = "";

__attribute__((constructor)) void RememberLoadDir() {
    if (!getcwd(LoadDir, sizeof LoadDir))
        LoadDir[0] = '\0';
}
}  // namespace

extern "C" {
__attribute__((visibility("default"))) const char* fake_client_where() {
    return FAKE_WHERE;
}
__attribute__((visibility("default"))) const char* fake_client_load_dir() {
    return LoadDir;
}
}
