#include "support/AsaFixture.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace slxtest {

// Follows the process's own executable link and keeps everything up to the last slash, so
// "/opt/t/run" gives "/opt/t/". The result ends in a slash even on failure, as callers append a
// file name directly.
std::string ProgramDir() {
    char Buffer[PATH_MAX] = {};
    // readlink adds no terminator, so the path is built from the returned length.
    const ssize_t Len = ::readlink("/proc/self/exe", Buffer, sizeof Buffer - 1);
    if (Len <= 0) return "./";
    std::string Path(Buffer, static_cast<size_t>(Len));
    return Path.substr(0, Path.find_last_of('/') + 1);
}

// ---------------------------------------------------------------- TClientLib

TClientLib::TClientLib(const std::string& FileName) : FPath(ProgramDir() + FileName) {
    // RTLD_NOW makes an unresolved symbol fail here and not at a later call; RTLD_LOCAL keeps the
    // library's symbols out of other libraries' lookups. A failed load leaves the handle null,
    // which Loaded reports.
    FHandle = ::dlopen(FPath.c_str(), RTLD_NOW | RTLD_LOCAL);
}

TClientLib::~TClientLib() {
    if (FHandle) ::dlclose(FHandle);
}

void* TClientLib::Symbol(const char* Name) const {
    return FHandle ? ::dlsym(FHandle, Name) : nullptr;
}

template <class F>
static F Fn(const TClientLib& Lib, const char* Name) {
    // A null handle and an unknown name both give a null function pointer, so callers test the
    // result before calling it.
    return reinterpret_cast<F>(Lib.Symbol(Name));
}

void TClientLib::RecordCalls(bool On) const {
    if (auto F = Fn<Tslxt_record_calls>(*this, "slxt_record_calls")) F(On ? 1 : 0);
}

std::vector<std::string> TClientLib::RecordedCalls() const {
    std::vector<std::string> Lines;
    auto F = Fn<Tslxt_recorded_calls>(*this, "slxt_recorded_calls");
    if (!F) return Lines;
    // The first call only asks for the text length, the second fills the buffer. A length of 5
    // takes 6 bytes with the terminator and is then cut back to 5.
    const int Needed = F(nullptr, 0);
    std::string Buffer(static_cast<size_t>(Needed) + 1, '\0');
    F(Buffer.data(), Needed + 1);
    Buffer.resize(static_cast<size_t>(Needed));
    std::istringstream In(Buffer);
    for (std::string Line; std::getline(In, Line);) Lines.push_back(Line);
    return Lines;
}

std::vector<std::string> TClientLib::CallsOf(const std::string& Name) const {
    std::vector<std::string> Lines;
    // The entry name is the part before the first '|', compared whole: "db_init|x" matches
    // "db_init" but not "db_in". A line without '|' is compared in full.
    for (auto& Line : RecordedCalls())
        if (Line.substr(0, Line.find('|')) == Name) Lines.push_back(Line);
    return Lines;
}

void TClientLib::InjectStatus(const std::string& Entry, int Status, int Count) const {
    if (auto F = Fn<Tslxt_inject_status>(*this, "slxt_inject_status")) F(Entry.c_str(), Status, Count);
}

bool TClientLib::DropConnection(asa::SQLCA* Sqlca) const {
    auto F = Fn<Tslxt_drop_connection>(*this, "slxt_drop_connection");
    return F && F(Sqlca) == 1;
}

void TClientLib::SetVersion(int LibraryVersion, const char* EngineVersion) const {
    if (auto F = Fn<Tslxt_set_version>(*this, "slxt_set_version")) F(LibraryVersion, EngineVersion);
}

int TClientLib::CreateDatabase(const std::string& Path, std::string* Message, const char* User,
                               const char* Password) const {
    auto F = Fn<Tslxt_create_database>(*this, "slxt_create_database");
    if (!F) {
        if (Message) *Message = "slxt_create_database not found in " + FPath;
        return -1;
    }
    char Buffer[512] = {};
    const int Status = F(Path.c_str(), User, Password, Buffer, sizeof Buffer);
    if (Message) *Message = Buffer;
    return Status;
}

void TClientLib::Reset() const {
    if (auto F = Fn<Tslxt_reset>(*this, "slxt_reset")) F();
}

int TClientLib::EngineCount() const {
    auto F = Fn<Tslxt_engine_count>(*this, "slxt_engine_count");
    // -1 tells a missing entry point from a library that runs no engines.
    return F ? F() : -1;
}

// ---------------------------------------------------------------- TTempDir

TTempDir::TTempDir() {
    // mkdtemp writes the final name into this array, so it cannot be a string literal pointer.
    // FPath stays empty when the folder could not be made.
    char Pattern[] = "/tmp/slxasa-XXXXXX";
    if (::mkdtemp(Pattern)) FPath = Pattern;
}

TTempDir::~TTempDir() {
    if (FPath.empty()) return;
    std::error_code Ignored;
    // The error_code form reports a failed removal without throwing, which a destructor must not
    // do.
    std::filesystem::remove_all(FPath, Ignored);
}

// ---------------------------------------------------------------- AsaFixture

void AsaFixture::SetUp() {
    FLib = std::make_unique<TClientLib>();
    ASSERT_TRUE(FLib->Loaded()) << "cannot load " << FLib->Path() << ": " << ::dlerror();
    FLib->Reset();
    FTemp = std::make_unique<TTempDir>();
    ASSERT_FALSE(FTemp->Path().empty());
    FDatabaseFile = CreateDatabase("test.db");
    ASSERT_FALSE(FDatabaseFile.empty());
    FSession = NewSession();
}

void AsaFixture::TearDown() {
    FSession.reset();
    // The test framework calls TearDown even when SetUp stopped at a failed assertion, so the
    // library may not exist here. The session is released before the reset and the unload because
    // it works through that library.
    if (FLib) FLib->Reset();
    FTemp.reset();
    FLib.reset();
}

std::string AsaFixture::CreateDatabase(const std::string& Name) {
    return CreateDatabaseWithUser(Name, nullptr, nullptr);
}

std::string AsaFixture::CreateDatabaseWithUser(const std::string& Name, const char* User,
                                               const char* Password) {
    const std::string Path = FTemp->File(Name);
    std::string Message;
    const int Status = FLib->CreateDatabase(Path, &Message, User, Password);
    // A non-fatal check, since the fatal ones cannot be used in a function that returns a value.
    // Callers recognise failure by the empty path.
    EXPECT_EQ(Status, 0) << "creating " << Path << ": " << Message;
    return Status == 0 ? Path : std::string();
}

// Configures a session without opening it. It points at the fixture's own database file, so that
// file must be created first; a database added later by CreateDatabase has to be set on the
// session by the test.
vcl::TOwned<slx::TAsaSession> AsaFixture::NewSession(const std::string& LibraryFile) {
    auto S = vcl::MakeOwned<slx::TAsaSession>(nullptr);
    S->SetLibraryFile(LibraryFile);
    S->SetLibraryPath(ProgramDir());
    S->SetLoginEngineName(kEngineName);
    S->SetLoginDatabase(FDatabaseFile);
    S->SetLoginUser("DBA");
    S->SetLoginPassword("sql");
    S->SetServerType(slx::stServer);
    return S;
}

void AsaFixture::Connect() {
    // The exception is turned into a test failure that carries its message.
    try {
        FSession->Open();
    } catch (const std::exception& E) {
        FAIL() << "connect failed: " << E.what();
    }
    ASSERT_TRUE(FSession->Connected());
}

}  // namespace slxtest
