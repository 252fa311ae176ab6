// SlxAsa: the SQL Anywhere driver unit - session, statement-number pool,
// callback instances and, when present, the statement.
#pragma once

#include "sqlany/AsaCallbacks.h"
#include "sqlany/AsaSession.h"
#include "sqlany/AsaStatementPool.h"

#if __has_include("sqlany/AsaSQL.h")
#include "sqlany/AsaSQL.h"
#endif
