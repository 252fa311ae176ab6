// Services of an engine beyond its database files.
#pragma once

#include "Engine.h"

namespace slxlib {

// The utility database every engine offers under the name "utility_db".
bool IsUtilityDatabase(std::string_view dbn);

// Opens it: a private in-memory database that knows the users of the
// engine's first database file (so the same user ids and passwords log on).
// nullptr with status and message when the engine has no database to take
// the users from.
sqlite3* OpenUtilityDatabase(const Engine& e, int& status, std::string& message);

}  // namespace slxlib
