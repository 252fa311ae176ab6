/// @file
/// SlxAsa: the SQL Anywhere driver unit - session, statement-number pool,
/// callback instances and the statement.
#pragma once

#include "sqlany/AsaCallbacks.h"
#include "sqlany/AsaSQL.h"
#include "sqlany/AsaSession.h"
#include "sqlany/AsaStatementPool.h"
