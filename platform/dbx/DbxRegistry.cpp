// The static-driver registry: entries of drivers linked into the application.
#include <mutex>
#include <string>
#include <strings.h>
#include <vector>

#include "platform/dbx/DbxIntf.h"

namespace dbx {

namespace {

// Keeps one list of driver entry points keyed by name without regard to case. Registering,
// removing and finding each hold the same mutex while they touch the list, so threads may mix
// these calls.
struct TEntry {
    std::string Name;
    TGetSQLDriverProc Proc;
};

std::mutex& Lock() {
    // Built on first call, so a driver may register from a static initializer of another source
    // file.
    static std::mutex M;
    return M;
}

std::vector<TEntry>& Entries() {
    static std::vector<TEntry> E;
    return E;
}

// The caller holds Lock() for as long as it uses the result, which points into the vector and dies
// when that grows or shrinks.
TEntry* Find(const char* Name) {
    for (TEntry& E : Entries())
        if (::strcasecmp(E.Name.c_str(), Name) == 0)
            return &E;
    return nullptr;
}

}  // namespace

void RegisterStaticDriver(const char* Name, TGetSQLDriverProc Proc) {
    if (!Name || !Proc)
        return;
    std::lock_guard<std::mutex> G(Lock());
    if (TEntry* E = Find(Name))
        E->Proc = Proc;
    else
        Entries().push_back({Name, Proc});
}

void UnregisterStaticDriver(const char* Name, TGetSQLDriverProc Proc) {
    if (!Name)
        return;
    std::lock_guard<std::mutex> G(Lock());
    auto& All = Entries();
    for (auto It = All.begin(); It != All.end(); ++It)
        if (::strcasecmp(It->Name.c_str(), Name) == 0 && It->Proc == Proc) {
            All.erase(It);
            return;
        }
}

TGetSQLDriverProc FindStaticDriver(const char* Name) {
    if (!Name)
        return nullptr;
    std::lock_guard<std::mutex> G(Lock());
    TEntry* E = Find(Name);
    return E ? E->Proc : nullptr;
}

}  // namespace dbx
