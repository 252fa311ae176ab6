// The stand-in client-library loader and the temporary folders of the
// integration tests.
#include "support/clientlib/ClientLib.h"

#include <filesystem>
#include <sstream>
#include <stdlib.h>

#include "platform/win/Windows.h"

namespace slxtest {

// ---------------------------------------------------------------- TClientLib

TClientLib::TClientLib(const std::string& FileName) : FPath(win::ExecutableDirectory() + FileName) {
    // The path is built from the executable's folder, so the current directory does not matter.
    // RTLD_NOW brings unresolved symbols to light here.
    FHandle = ::dlopen(FPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!FHandle) {
        // dlerror clears its message when read, so it is called once and kept. The fallback text
        // is needed because a string cannot be built from a null pointer.
        const char* Error = ::dlerror();
        FLoadError = Error ? Error : "cannot load " + FPath;
        return;
    }
    // Reached only with a loaded library. After a failed load the entry pointers keep their null
    // defaults.
    Bind();
}

TClientLib::~TClientLib() {
    if (!FHandle)
        return;
    // The reset must come before dlclose, since its code lives inside the library.
    Reset();
    ::dlclose(FHandle);
}

// Uses one name for both the member and the lookup: db_init becomes a lookup of "db_init" cast to
// the member's own type. A member therefore has to be spelled exactly like the exported symbol.
#define SLXT_BIND(name) name = Get<decltype(name)>(#name)

void TClientLib::Bind() {
#define SLX_DBLIB_CALL(name, ...) SLXT_BIND(name);
#define SLX_DBLIB_DBPP SLX_DBLIB_CALL
#include "sqlany/dblib.def"
    SLXT_BIND(slxt_record_calls);
    SLXT_BIND(slxt_recorded_calls);
    SLXT_BIND(slxt_inject_status);
    SLXT_BIND(slxt_drop_connection);
    SLXT_BIND(slxt_set_version);
    SLXT_BIND(slxt_create_database);
    SLXT_BIND(slxt_reset);
    SLXT_BIND(slxt_engine_count);
}

#undef SLXT_BIND

void TClientLib::RecordCalls(bool On) const {
    if (slxt_record_calls)
        slxt_record_calls(On ? 1 : 0);
}

std::string TClientLib::Recorded() const {
    // An absent entry point looks the same to the caller as an empty recording.
    if (!slxt_recorded_calls)
        return std::string();
    // With no buffer the call returns the length needed, without the terminator. The buffer gets
    // one byte more for it, and the final resize removes that byte again.
    const int Needed = slxt_recorded_calls(nullptr, 0);
    std::string Buffer(static_cast<size_t>(Needed) + 1, '\0');
    slxt_recorded_calls(Buffer.data(), Needed + 1);
    Buffer.resize(static_cast<size_t>(Needed));
    return Buffer;
}

std::vector<std::string> TClientLib::RecordedCalls() const {
    std::vector<std::string> Lines;
    std::istringstream In(Recorded());
    // Text such as "a|1", newline, "b|2", newline gives two entries; the closing newline adds no
    // empty third.
    for (std::string Line; std::getline(In, Line);)
        Lines.push_back(Line);
    return Lines;
}

std::vector<std::string> TClientLib::CallsOf(const std::string& Name) const {
    std::vector<std::string> Lines;
    // Compares the whole part before the first '|', so a name that is only a prefix of another
    // entry does not match.
    for (auto& Line : RecordedCalls())
        if (Line.substr(0, Line.find('|')) == Name)
            Lines.push_back(Line);
    return Lines;
}

void TClientLib::InjectStatus(const std::string& Entry, int Status, int Count) const {
    if (slxt_inject_status)
        slxt_inject_status(Entry.c_str(), Status, Count);
}

bool TClientLib::DropConnection(asa::SQLCA* Sqlca) const {
    // An absent entry point counts as not dropped, as does a result other than 1.
    return slxt_drop_connection && slxt_drop_connection(Sqlca) == 1;
}

void TClientLib::SetVersion(int LibraryVersion, const char* EngineVersion) const {
    if (slxt_set_version)
        slxt_set_version(LibraryVersion, EngineVersion);
}

int TClientLib::CreateDatabase(const std::string& Path, std::string* Message, const char* User,
                               const char* Password) const {
    // Returns -1 with a reason of its own, as there is no library call to supply one. Message may
    // be null in both paths.
    if (!slxt_create_database) {
        if (Message)
            *Message = "slxt_create_database not found in " + FPath;
        return -1;
    }
    // Zero-filled, so Message becomes an empty string if the library writes nothing.
    char Buffer[512] = {};
    const int Status = slxt_create_database(Path.c_str(), User, Password, Buffer, sizeof Buffer);
    if (Message)
        *Message = Buffer;
    return Status;
}

void TClientLib::Reset() const {
    if (slxt_reset)
        slxt_reset();
}

int TClientLib::EngineCount() const {
    // -1 means that the count is unavailable, as opposed to 0 engines.
    return slxt_engine_count ? slxt_engine_count() : -1;
}

// ---------------------------------------------------------------- TTempDir

TTempDir::TTempDir() {
    // A writable array, because mkdtemp replaces the X characters in place. On failure FPath stays
    // empty, which callers check.
    char Pattern[] = "/tmp/slxtest-XXXXXX";
    if (::mkdtemp(Pattern))
        FPath = Pattern;
}

TTempDir::~TTempDir() {
    // Without a folder there is nothing to remove. Removal errors are dropped because a destructor
    // must not throw.
    if (FPath.empty())
        return;
    std::error_code Ignored;
    std::filesystem::remove_all(FPath, Ignored);
}

}  // namespace slxtest
