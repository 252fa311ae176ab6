// Helpers the benchmark programs share: a session on the stand-in's
// database file (raw SQLite opened like it is in StandInOpen.h).
#pragma once

#include <sqlite3.h>
#include <string>

#include "bench/StandInOpen.h"
#include "platform/win/Windows.h"
#include "sqlany/AsaSession.h"

namespace slxbench {

// A connected session on File through dblib7.dll, started as server.
inline vcl::TOwned<slx::TAsaSession> Connect(const std::string& File, const std::string& Engine) {
    auto S = vcl::MakeOwned<slx::TAsaSession>(nullptr);
    S->SetLibraryFile("dblib7.dll");
    S->SetLibraryPath(win::ExecutableDirectory());
    S->SetLoginEngineName(Engine);
    S->SetLoginDatabase(File);
    S->SetLoginUser("DBA");
    S->SetLoginPassword("sql");
    S->SetServerType(slx::stServer);
    S->Open();
    return S;
}

}  // namespace slxbench
