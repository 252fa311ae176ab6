// Helpers the benchmark programs share: a session on the stand-in's
// database file, and raw SQLite opened as the stand-in opens it.
#pragma once

#include <sqlite3.h>
#include <string>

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

// Raw SQLite opened as the stand-in opens its connections.
inline sqlite3* OpenLikeTheStandIn(const std::string& File) {
    sqlite3* Db = nullptr;
    sqlite3_open_v2(File.c_str(), &Db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_busy_timeout(Db, 2000);
    sqlite3_exec(Db, "PRAGMA foreign_keys=ON", nullptr, nullptr, nullptr);
    sqlite3_extended_result_codes(Db, 1);
    return Db;
}

}  // namespace slxbench
