// The dbpp_ entry points: transactions, options, prepared statements and
// cursors. The one unit built per calling form (SLX_LEGACY_FORM: the legacy
// context block after the SQLCA, below version 7); the rest of the library
// is built once for every version.
#include "Entry.h"
#include "Procedures.h"

using namespace slxlib;

namespace {

// Each field of a recorded line starts with its own '|', so fields are simply added together. The
// null test is needed because adding a null char pointer to a std::string is undefined; such an
// argument shows as "|(null)".
std::string Arg(const char* s) {
    return std::string("|") + (s ? s : "(null)");
}
std::string Arg(long v) {
    return "|" + std::to_string(v);
}
// Reads the number through the caller's pointer when the line is built, before the call does its
// work. For dbpp_prepare that is whatever the variable held on entry, not the number the call
// hands back.
std::string Num(const int16_t* n) {
    return n ? Arg(long(*n)) : std::string("|(null)");
}

// A null result means the reason is already in the SQLCA, so callers just return and set no status
// of their own.
Connection* Conn(SQLCA* ca) {
    return ConnectionOf(ca);
}

}  // namespace

SLX_EXPORT void dbpp_prepare(SQLCA* ca SLX_CTX, const char* name, const char* module,
                             int16_t* number, const char* sql, SQLDA* out, unsigned flags) try {
    // The empty third argument turns the macro's `return ret` into a plain return, as these
    // functions give no result. The last argument is pasted after `std::string(name) +`, so number
    // 5 and "select 1" give "dbpp_prepare|5|select 1". The line is recorded before the connection
    // is looked up, so calls without one are recorded too.
    SLX_ENTER(ca, "dbpp_prepare", , Num(number) + Arg(sql));
    // Has to follow SLX_ENTER, which has already returned on a null ca. In the legacy form it
    // reads the parameter `legacy` that SLX_CTX adds to the signature; in the other form it does
    // nothing.
    SLX_CHECK_CTX(ca);
    (void)name, (void)module, (void)flags;
    if (Connection* c = Conn(ca))
        c->Prepare(sql, number, out);
}
// The handler of a function-try-block can still use the parameters, which is how ca gets there,
// but not locals of the body.
SLX_BOUNDARY(ca, )

SLX_EXPORT void dbpp_prepare_describe(SQLCA* ca SLX_CTX, const char* name, const char* module,
                                      int16_t* number, const char* sql, SQLDA* out, SQLDA* in,
                                      unsigned what, unsigned long_names) try {
    SLX_ENTER(ca, "dbpp_prepare_describe", , Num(number) + Arg(sql));
    SLX_CHECK_CTX(ca);
    (void)name, (void)module, (void)what, (void)long_names;
    Connection* c = Conn(ca);
    // On failure nothing further is called, so the status left by Prepare stays in ca.
    if (!c || !c->Prepare(sql, number, out))
        return;
    // Relies on a successful Prepare leaving in *number a statement that Find knows, since the
    // result is dereferenced untested. The temporary shared_ptr lasts until the end of the full
    // expression, so the statement outlives Describe. Input is described whenever `in` is given;
    // `what` has no say.
    if (in)
        c->Describe(*c->Find(number), in, asa::DESCRIBE_INPUT);
}
SLX_BOUNDARY(ca, )

SLX_EXPORT void dbpp_dropstmt(SQLCA* ca SLX_CTX, const char* name, const char* module,
                              int16_t* number) try {
    SLX_ENTER(ca, "dbpp_dropstmt", , Num(number));
    SLX_CHECK_CTX(ca);
    (void)name, (void)module;
    if (Connection* c = Conn(ca))
        c->Drop(number);
}
SLX_BOUNDARY(ca, )

SLX_EXPORT void dbpp_execute_into(SQLCA* ca SLX_CTX, const char* name, const char* module,
                                  int16_t* number, SQLDA* in, SQLDA* out) try {
    SLX_ENTER(ca, "dbpp_execute_into", , Num(number));
    SLX_CHECK_CTX(ca);
    (void)name, (void)module;
    Connection* c = Conn(ca);
    if (!c)
        return;
    // Holding the shared_ptr by value keeps the statement alive through Execute, even if its entry
    // in the connection's map goes meanwhile.
    auto p = c->Find(number);
    if (p)
        c->Execute(*p, in, out);
}
SLX_BOUNDARY(ca, )

SLX_EXPORT void dbpp_execute_imm(SQLCA* ca SLX_CTX, const char* sql, unsigned flags) try {
    SLX_ENTER(ca, "dbpp_execute_imm", , Arg(sql));
    SLX_CHECK_CTX(ca);
    (void)flags;
    if (Connection* c = Conn(ca))
        c->ExecuteImmediate(sql);
}
SLX_BOUNDARY(ca, )

SLX_EXPORT void dbpp_describe(SQLCA* ca SLX_CTX, const char* name, const char* module,
                              int16_t* number, SQLDA* da, unsigned what) try {
    SLX_ENTER(ca, "dbpp_describe", , Num(number) + Arg(long(what)));
    SLX_CHECK_CTX(ca);
    (void)name, (void)module;
    Connection* c = Conn(ca);
    if (!c)
        return;
    if (auto p = c->Find(number))
        c->Describe(*p, da, what);
}
SLX_BOUNDARY(ca, )

SLX_EXPORT void dbpp_describe_cursor(SQLCA* ca SLX_CTX, const char* cursor, SQLDA* da,
                                     unsigned what) try {
    SLX_ENTER(ca, "dbpp_describe_cursor", , Arg(cursor) + Arg(long(what)));
    SLX_CHECK_CTX(ca);
    Connection* c = Conn(ca);
    if (!c)
        return;
    // False lets a cursor that is declared but not open be described. The run pointer is null for
    // a cursor with no procedure call behind it, and ProcShape is given both it and the prepared
    // statement to describe from.
    if (Cursor* cur = c->FindCursor(cursor, false))
        c->Describe(ProcShape(cur->run.get(), *cur->prep), da, what);
}
SLX_BOUNDARY(ca, )

SLX_EXPORT void dbpp_describe_names(SQLCA* ca SLX_CTX, const char* name, const char* module,
                                    int16_t* number, const char* cursor, SQLDA* names,
                                    unsigned what, unsigned which) try {
    SLX_ENTER(ca, "dbpp_describe_names", , Num(number) + Arg(cursor) + Arg(long(which)));
    SLX_CHECK_CTX(ca);
    (void)name, (void)module, (void)what;
    Connection* c = Conn(ca);
    if (!c)
        return;
    // A cursor name takes precedence: the statement number is looked up only when the name is
    // null, not when the named cursor isn't found.
    if (cursor) {
        if (Cursor* cur = c->FindCursor(cursor, false))
            c->DescribeNames(ProcShape(cur->run.get(), *cur->prep), cur, names, which);
    } else if (auto p = c->Find(number)) {
        // No cursor stands behind a bare statement, hence the null.
        c->DescribeNames(*p, nullptr, names, which);
    }
}
SLX_BOUNDARY(ca, )

SLX_EXPORT void dbpp_declare(SQLCA* ca SLX_CTX, const char* cursor, const char* name,
                             const char* module, int16_t* number, unsigned options) try {
    SLX_ENTER(ca, "dbpp_declare", , Arg(cursor) + Num(number) + Arg(long(options)));
    SLX_CHECK_CTX(ca);
    (void)name, (void)module;
    if (Connection* c = Conn(ca))
        c->Declare(cursor, number, options);
}
SLX_BOUNDARY(ca, )

SLX_EXPORT void dbpp_open(SQLCA* ca SLX_CTX, const char* cursor, const char* name,
                          const char* module, int16_t* number, SQLDA* in, SQLDA* reserved,
                          int isolation, unsigned options) try {
    // The isolation level appears in the recording but is not passed on to Open.
    SLX_ENTER(ca, "dbpp_open", ,
              Arg(cursor) + Num(number) + Arg(long(isolation)) + Arg(long(options)));
    SLX_CHECK_CTX(ca);
    (void)name, (void)module, (void)reserved, (void)isolation;
    if (Connection* c = Conn(ca))
        c->Open(cursor, number, in, options);
}
SLX_BOUNDARY(ca, )

SLX_EXPORT void dbpp_explain(SQLCA* ca SLX_CTX, const char* cursor, unsigned flags,
                             SQLDA* out) try {
    SLX_ENTER(ca, "dbpp_explain", , Arg(cursor));
    SLX_CHECK_CTX(ca);
    (void)flags;
    if (Connection* c = Conn(ca))
        c->Explain(cursor, out);
}
SLX_BOUNDARY(ca, )

SLX_EXPORT void dbpp_fetch(SQLCA* ca SLX_CTX, const char* cursor, unsigned kind, int32_t offset,
                           SQLDA* out, int block, unsigned options) try {
    SLX_ENTER(ca, "dbpp_fetch", ,
              Arg(cursor) + Arg(long(kind)) + Arg(long(offset)) + Arg(long(options)));
    SLX_CHECK_CTX(ca);
    (void)block, (void)options;
    // One row at most is asked for, and a null `out` makes the fetch move the position only.
    if (Connection* c = Conn(ca))
        c->Fetch(cursor, kind, offset, out, 1, out == nullptr);
}
SLX_BOUNDARY(ca, )

SLX_EXPORT void dbpp_fetch_array(SQLCA* ca SLX_CTX, const char* cursor, unsigned kind,
                                 int32_t offset, SQLDA* out, int block, unsigned options,
                                 uint16_t count) try {
    // The last field is the row count here, where dbpp_fetch records its options, so a reader of
    // recordings must go by the call name.
    SLX_ENTER(ca, "dbpp_fetch_array", ,
              Arg(cursor) + Arg(long(kind)) + Arg(long(offset)) + Arg(long(count)));
    SLX_CHECK_CTX(ca);
    (void)block, (void)options;
    // Unlike dbpp_fetch, a null `out` does not turn this into a position-only fetch. The count
    // widens from 16 bits, so it lies in 0 to 65535.
    if (Connection* c = Conn(ca))
        c->Fetch(cursor, kind, offset, out, count, false);
}
SLX_BOUNDARY(ca, )

SLX_EXPORT void dbpp_get_data(SQLCA* ca SLX_CTX, const char* cursor, unsigned column,
                              int32_t offset, SQLDA* out, unsigned flags) try {
    SLX_ENTER(ca, "dbpp_get_data", , Arg(cursor) + Arg(long(column)) + Arg(long(offset)));
    SLX_CHECK_CTX(ca);
    (void)flags;
    if (Connection* c = Conn(ca))
        c->GetData(cursor, column, offset, out);
}
SLX_BOUNDARY(ca, )

SLX_EXPORT void dbpp_put_into(SQLCA* ca SLX_CTX, const char* cursor, SQLDA* in, SQLDA* out) try {
    SLX_ENTER(ca, "dbpp_put_into", , Arg(cursor));
    SLX_CHECK_CTX(ca);
    if (Connection* c = Conn(ca))
        c->PutInto(cursor, in, out);
}
SLX_BOUNDARY(ca, )

SLX_EXPORT void dbpp_update(SQLCA* ca SLX_CTX, const char* cursor, SQLDA* changes) try {
    // Only the cursor name is recorded; the changed values don't appear.
    SLX_ENTER(ca, "dbpp_update", , Arg(cursor));
    SLX_CHECK_CTX(ca);
    if (Connection* c = Conn(ca))
        c->Update(cursor, changes);
}
SLX_BOUNDARY(ca, )

SLX_EXPORT void dbpp_delete(SQLCA* ca SLX_CTX, const char* cursor, const char* reserved1,
                            const char* reserved2) try {
    SLX_ENTER(ca, "dbpp_delete", , Arg(cursor));
    SLX_CHECK_CTX(ca);
    (void)reserved1, (void)reserved2;
    if (Connection* c = Conn(ca))
        c->Delete(cursor);
}
SLX_BOUNDARY(ca, )

SLX_EXPORT void dbpp_resume(SQLCA* ca SLX_CTX, const char* cursor) try {
    SLX_ENTER(ca, "dbpp_resume", , Arg(cursor));
    SLX_CHECK_CTX(ca);
    Connection* c = Conn(ca);
    if (!c)
        return;
    // True demands an open cursor, unlike the describe calls, which also take a closed one.
    Cursor* cur = c->FindCursor(cursor, true);
    if (!cur)
        return;
    if (cur->run)
        ProcResume(*c, *cur, *cur->run);
    else
        SetStatus(ca, asa::SQLE_PROCEDURE_COMPLETE);  // plain queries have no further result sets
}
SLX_BOUNDARY(ca, )

SLX_EXPORT void dbpp_close(SQLCA* ca SLX_CTX, const char* cursor) try {
    SLX_ENTER(ca, "dbpp_close", , Arg(cursor));
    SLX_CHECK_CTX(ca);
    if (Connection* c = Conn(ca))
        c->CloseCursor(cursor);
}
SLX_BOUNDARY(ca, )

// ---------------------------------------------------------------------------
// Transactions and options.
SLX_EXPORT void dbpp_commit(SQLCA* ca SLX_CTX, unsigned flags) try {
    SLX_ENTER(ca, "dbpp_commit", , Arg(long(flags)));
    SLX_CHECK_CTX(ca);
    // The bool from Commit is dropped; the caller learns the outcome from the status in ca.
    if (Connection* c = ConnectionOf(ca))
        c->Commit();
}
SLX_BOUNDARY(ca, )

SLX_EXPORT void dbpp_rollback(SQLCA* ca SLX_CTX, unsigned flags) try {
    SLX_ENTER(ca, "dbpp_rollback", , Arg(long(flags)));
    SLX_CHECK_CTX(ca);
    if (Connection* c = ConnectionOf(ca))
        c->Rollback();
}
SLX_BOUNDARY(ca, )

SLX_EXPORT void dbpp_getoption(SQLCA* ca SLX_CTX, int temporary, int user, const char* name,
                               SQLDA* value) try {
    SLX_ENTER(ca, "dbpp_getoption", , Arg(name));
    SLX_CHECK_CTX(ca);
    (void)temporary;
    (void)user;
    if (Connection* c = ConnectionOf(ca))
        c->GetOption(name, value);
}
SLX_BOUNDARY(ca, )

SLX_EXPORT void dbpp_setoption(SQLCA* ca SLX_CTX, int temporary, int user, const char* name,
                               SQLDA* value) try {
    // Built ahead of SLX_ENTER because its tests don't fit in the macro's argument. That puts it
    // before the null test of ca, so it must not touch ca.
    std::string shown;
    // The order matters: the descriptor and its count are tested before sqlvar[0] is read. Masking
    // with DT_TYPES keeps other bits of sqltype from spoiling the comparison. Only DT_STRING is
    // shown, since Arg reads up to a terminating zero.
    if (gRecording && value && value->sqln > 0 && value->sqlvar[0].sqldata &&
        (value->sqlvar[0].sqltype & asa::DT_TYPES) == asa::DT_STRING)
        shown = Arg(static_cast<const char*>(value->sqlvar[0].sqldata));
    // With any other value type `shown` stays empty and adds no field, so the line ends after the
    // option name; a string "On" would add "|On".
    SLX_ENTER(ca, "dbpp_setoption", , Arg(name) + shown);
    SLX_CHECK_CTX(ca);
    (void)temporary;
    (void)user;
    // The descriptor is passed on whatever its type; the tests above affect the recording alone.
    if (Connection* c = ConnectionOf(ca))
        c->SetOption(name, value);
}
SLX_BOUNDARY(ca, )
