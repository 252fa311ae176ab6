// The stand-in's procedure facility: CREATE/DROP PROCEDURE kept in the
// database file, a small interpreter for procedure bodies, CALL with in, out
// and inout parameters, return values and result sets that a cursor steps
// through with resume, and MESSAGE / WAITFOR as statements of their own.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "Engine.h"

namespace slxlib {

struct ProcStatement;  // a prepared statement of the facility
struct ProcRun;        // a call in progress behind a cursor

// True when the tokens of one statement belong to the facility (the whole
// text, semicolons of a procedure body included).
bool IsProcStatement(const std::vector<Token>& t);

// Builds the statement; nullptr with the status left in the SQLCA on bad
// input (malformed header or body, unknown procedure, wrong argument count).
std::shared_ptr<ProcStatement> ProcBuild(Connection& c, std::string_view sql,
                                         const std::vector<Token>& t);

// Describe modes 1 (output: return value and out/inout markers, else the
// declared result columns), 2 (input: every marker with its in/out flags)
// and 9 (probe: sqlerrd[2] 0 when result sets are described only at open).
void ProcDescribe(Connection& c, const ProcStatement& s, SQLDA* da, unsigned what);

// Runs the statement to its end; out holds the return value and the out and
// inout parameters in the order of the output describe.
bool ProcExecute(Connection& c, ProcStatement& s, SQLDA* in, SQLDA* out);

// Opens a cursor on a call (after Cursor::Close): runs the procedure up to
// its first result set. Keep the returned run in the cursor (nullptr when the
// open failed; status 105 when the call gave no result set).
std::shared_ptr<ProcRun> ProcOpen(Connection& c, Cursor& cur, ProcStatement& s, SQLDA* in);

// Moves the cursor to the procedure's next result set (status 0, row count in
// sqlerrd[2]) or reports 105 when none is left, again on every further call.
void ProcResume(Connection& c, Cursor& cur, ProcRun& run);

// What a cursor's describe shows: the current result set of a call, else the
// cursor's own statement.
const Prepared& ProcShape(const ProcRun* run, const Prepared& fallback);

// Fills temp.sysprocedure and temp.sysprocparm (EnsureCatalog, after the
// other catalog tables were refilled).
bool ProcFillCatalog(Connection& c);

}  // namespace slxlib
