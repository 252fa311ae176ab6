// The one loader of the stand-in client library for tests: a build loaded
// from the test program's folder, its entry points bound by name, and its
// test-control calls.
#pragma once

#include <dlfcn.h>
#include <string>
#include <vector>

#include "asa/slxt.h"
#include "sqlany/dblib.h"

namespace slxtest {

// One loaded stand-in build. It keeps the library loaded, so the engines it
// runs outlive a session's library free; closing it resets the library.
class TClientLib {
public:
    explicit TClientLib(const std::string& FileName = "dblib7.dll");
    ~TClientLib();
    TClientLib(const TClientLib&) = delete;
    TClientLib& operator=(const TClientLib&) = delete;

    bool Loaded() const { return FHandle != nullptr; }
    void* Handle() const { return FHandle; }
    const std::string& Path() const { return FPath; }
    // Why the load failed, empty when it did not.
    const std::string& LoadError() const { return FLoadError; }
    void* Symbol(const char* Name) const { return FHandle ? ::dlsym(FHandle, Name) : nullptr; }
    template <class F>
    F Get(const char* Name) const {
        return reinterpret_cast<F>(Symbol(Name));
    }

    // Test control.
    void RecordCalls(bool On) const;
    // Recorded lines "name|arg|...", in order.
    std::vector<std::string> RecordedCalls() const;
    // The recorded lines as the library gives them, one per line.
    std::string Recorded() const;
    // Recorded lines whose entry name is Name.
    std::vector<std::string> CallsOf(const std::string& Name) const;
    void InjectStatus(const std::string& Entry, int Status, int Count = 1) const;
    bool DropConnection(asa::SQLCA* Sqlca) const;
    void SetVersion(int LibraryVersion, const char* EngineVersion = nullptr) const;
    // 0 on success; Message gets the reason otherwise.
    int CreateDatabase(const std::string& Path, std::string* Message = nullptr,
                       const char* User = nullptr, const char* Password = nullptr) const;
    void Reset() const;
    int EngineCount() const;

    // Test-control calls, bound on load (null when the build lacks one).
    Tslxt_record_calls slxt_record_calls = nullptr;
    Tslxt_recorded_calls slxt_recorded_calls = nullptr;
    Tslxt_inject_status slxt_inject_status = nullptr;
    Tslxt_drop_connection slxt_drop_connection = nullptr;
    Tslxt_set_version slxt_set_version = nullptr;
    Tslxt_create_database slxt_create_database = nullptr;
    Tslxt_reset slxt_reset = nullptr;
    Tslxt_engine_count slxt_engine_count = nullptr;

private:
    void Bind();

    void* FHandle = nullptr;
    std::string FPath;
    std::string FLoadError;

public:
    // Every entry point of sqlany/dblib.def in the version-7 form, bound on
    // load (null when the build lacks one).
#define SLX_DBLIB_CALL(name, ...) asa::T##name name = nullptr;
#define SLX_DBLIB_DBPP SLX_DBLIB_CALL
#include "sqlany/dblib.def"
};

// A new empty folder under /tmp, removed with its contents on destruction.
class TTempDir {
public:
    TTempDir();
    ~TTempDir();
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;
    const std::string& Path() const { return FPath; }
    std::string File(const std::string& Name) const { return FPath + "/" + Name; }

private:
    std::string FPath;
};

}  // namespace slxtest
