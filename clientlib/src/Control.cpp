// Test-control surface: call recording, status injection, dropped
// connections, version answers and database creation.
#include "Alerts.h"
#include "Entry.h"
#include "asa/slxt.h"

namespace slxlib {

// Test hooks steer the library from outside: the exported slxt_ calls change shared state, and the
// slxlib functions above them answer from it. Recorded lines, pending injections and version
// overrides are guarded by one mutex, while these two atomics can be read without it. gInjections
// equals the number of entries in gInjected, not the uses they have left. slxt_reset puts all of
// it back to its starting values.
std::atomic<bool> gRecording{false};
std::atomic<int> gInjections{0};

namespace {

struct Injection {
    int status;
    int count;
};

std::mutex gControlMutex;
std::string& gRecorded = *new std::string;
// The macro builds its function's name from the line number, so each use needs a line of its own.
SLX_FREE_AT_UNLOAD(gRecorded)
std::map<std::string, Injection>& gInjected = *new std::map<std::string, Injection>;
SLX_FREE_AT_UNLOAD(gInjected)
int gLibraryVersion = 0;
std::string& gEngineVersion = *new std::string;
SLX_FREE_AT_UNLOAD(gEngineVersion)

const char* DefaultEngineVersion() {
    // A build version without its own case, such as 8, answers with the 7.0.4 text.
    switch (kBuildVersion) {
        case 5:
            return "5.5.05.2787";
        case 6:
            return "6.0.4.3594";
        case 9:
            return "9.0.2.3951";
        default:
            return "7.0.4.3541";
    }
}

}  // namespace

void Record(const std::string& line) {
    std::lock_guard<std::mutex> lock(gControlMutex);
    gRecorded += line;
    gRecorded += '\n';
}

// With a count of 2, the first call leaves 1 and the second erases the entry; both return true,
// and a third returns false. The status is copied out because the entry may be gone before
// SetStatus runs, after the lock is released.
bool Injected(SQLCA* ca, const char* entry) {
    int status;
    {
        std::lock_guard<std::mutex> lock(gControlMutex);
        auto it = gInjected.find(entry);
        if (it == gInjected.end())
            return false;
        status = it->second.status;
        if (--it->second.count <= 0) {
            gInjected.erase(it);
            --gInjections;
        }
    }
    SetStatus(ca, status, std::string("injected by test: ") + entry);
    return true;
}

bool CheckContext(SQLCA* ca, const void* legacy) {
    // The block's pointers point to 6 in version 6, to 4 below.
    const int16_t expected = kBuildVersion == 6 ? 6 : 4;
    asa::LegacyContext block;
    if (legacy)
        std::memcpy(&block, legacy, sizeof block);
    bool ok = legacy != nullptr;
    for (size_t i = 0; ok && i < sizeof block.zeros; ++i)
        ok = block.zeros[i] == 0;
    if (ok)
        ok = block.version1 && block.version2;
    if (ok) {
        int16_t a, b;
        std::memcpy(&a, block.version1, sizeof a);
        std::memcpy(&b, block.version2, sizeof b);
        ok = a == expected && b == expected;
    }
    if (!ok)
        SetStatus(ca, asa::SQLE_BAD_LEGACY_CONTEXT);
    return ok;
}

// Zero means that no override is set.
int AcceptedVersion() {
    std::lock_guard<std::mutex> lock(gControlMutex);
    if (gLibraryVersion)
        return gLibraryVersion;
    return kBuildVersion;
}

std::string EngineVersionText() {
    std::lock_guard<std::mutex> lock(gControlMutex);
    return gEngineVersion.empty() ? DefaultEngineVersion() : gEngineVersion;
}

}  // namespace slxlib

using namespace slxlib;

SLX_EXPORT void slxt_record_calls(int on) try {
    std::lock_guard<std::mutex> lock(gControlMutex);
    // Only switching on clears the text, so a recording can still be read after it is switched
    // off.
    if (on)
        gRecorded.clear();
    gRecording = on != 0;
}
SLX_BOUNDARY(nullptr, )

SLX_EXPORT int slxt_recorded_calls(char* buf, int size) try {
    std::lock_guard<std::mutex> lock(gControlMutex);
    if (buf && size > 0) {
        // One byte is kept for the terminator: with 10 bytes recorded and size 4, 3 are copied and
        // 10 is returned. A null buf therefore just asks for the length.
        size_t n = gRecorded.size() < size_t(size - 1) ? gRecorded.size() : size_t(size - 1);
        std::memcpy(buf, gRecorded.data(), n);
        buf[n] = 0;
    }
    return int(gRecorded.size());
}
SLX_BOUNDARY(nullptr, 0)

SLX_EXPORT void slxt_inject_status(const char* entry, int status, int count) try {
    if (!entry)
        return;
    std::lock_guard<std::mutex> lock(gControlMutex);
    auto it = gInjected.find(entry);
    // A new injection replaces the old one instead of adding to its count; a count of 0 or less
    // only removes it.
    if (it != gInjected.end()) {
        gInjected.erase(it);
        --gInjections;
    }
    if (count > 0) {
        gInjected[entry] = {status, count};
        ++gInjections;
    }
}
SLX_BOUNDARY(nullptr, )

SLX_EXPORT int slxt_drop_connection(asa::SQLCA* sqlca) try {
    Registry& r = Reg();
    std::lock_guard<std::mutex> lock(r.m);
    auto it = r.conns.find(sqlca);
    if (it == r.conns.end())
        return 0;
    // Only a flag is set; the connection stays in the registry.
    it->second->dropped = true;
    return 1;
}
SLX_BOUNDARY(sqlca, 0)

SLX_EXPORT void slxt_set_version(int library_version, const char* engine_version) try {
    std::lock_guard<std::mutex> lock(gControlMutex);
    gLibraryVersion = library_version;
    gEngineVersion = engine_version ? engine_version : "";
}
SLX_BOUNDARY(nullptr, )

SLX_EXPORT int slxt_create_database(const char* path, const char* user, const char* password,
                                    char* message, int size) try {
    std::string text;
    int status = CreateDatabaseFile(path ? path : "", user ? user : "DBA",
                                    password ? password : "sql", text);
    if (message && size > 0) {
        size_t n = text.size() < size_t(size - 1) ? text.size() : size_t(size - 1);
        std::memcpy(message, text.data(), n);
        message[n] = 0;
    }
    return status;
}
SLX_BOUNDARY(nullptr, 0)

SLX_EXPORT void slxt_reset(void) try {
    // Runs before gControlMutex is taken: the mutex is not recursive, so anything reached from
    // here that calls Record would otherwise deadlock.
    ResetAll();
    std::lock_guard<std::mutex> lock(gControlMutex);
    gRecorded.clear();
    gRecording = false;
    gInjected.clear();
    gInjections = 0;
    gLibraryVersion = 0;
    gEngineVersion.clear();
    ClearAlertAnswers();
}
SLX_BOUNDARY(nullptr, )

SLX_EXPORT int slxt_engine_count(void) try { return EngineCount(); }
SLX_BOUNDARY(nullptr, 0)

SLX_EXPORT int slxt_alert_waiters(void) try { return AlertWaiters(); }
SLX_BOUNDARY(nullptr, 0)

SLX_EXPORT void slxt_alert_result(const char* procedure, int result, int count) try {
    if (procedure)
        SetAlertAnswer(procedure, result, count);
}
SLX_BOUNDARY(nullptr, )
