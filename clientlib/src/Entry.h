// Shared pieces of the exported entry points: export marking, the legacy
// context argument, call recording and status injection.
#pragma once

#include "Engine.h"

#define SLX_EXPORT extern "C" __attribute__((visibility("default")))

// The calling form the dbpp_ entry points are built in (EntryDbpp.cpp, once
// per form): 1 for the versions below 7, whose calls take the legacy context
// block after the SQLCA.
#ifndef SLX_LEGACY_FORM
#define SLX_LEGACY_FORM 0
#endif
#if SLX_LEGACY_FORM
#define SLX_CTX , void* legacy
#else
#define SLX_CTX
#endif

namespace slxlib {

extern std::atomic<bool> gRecording;
extern std::atomic<int> gInjections;
void Record(const std::string& line);
// A pending injection for entry: its status goes into the SQLCA.
bool Injected(SQLCA* ca, const char* entry);

// Checks the legacy context block of the versions below 7.
bool CheckContext(SQLCA* ca, const void* legacy);

// Called from the catch-all of an exported call: the exception becomes the
// status SQLE_ERROR in ca (when there is one) and goes no further.
void ReportEscaped(SQLCA* ca) noexcept;

}  // namespace slxlib

// Closes every exported call, written as a function-try-block
// (`SLX_EXPORT int f(...) try { ... } SLX_BOUNDARY(ca, 0)`): a C++ exception
// never crosses into a C caller.
#define SLX_BOUNDARY(ca, ret)        \
    catch (...) {                    \
        ::slxlib::ReportEscaped(ca); \
        return ret;                  \
    }

// Opens an entry point: returns `ret` when the SQLCA is missing or the call
// was answered by an injection. ARGS is evaluated only while recording.
#define SLX_ENTER(ca, name, ret, ARGS)                                   \
    do {                                                                 \
        if (!(ca))                                                       \
            return ret;                                                  \
        ::slxlib::ResetSqlca(ca);                                        \
        if (::slxlib::gRecording.load(std::memory_order_relaxed))        \
            ::slxlib::Record(std::string(name) + ARGS);                  \
        if (::slxlib::gInjections.load(std::memory_order_relaxed) > 0 && \
            ::slxlib::Injected(ca, name))                                \
            return ret;                                                  \
    } while (0)

#if SLX_LEGACY_FORM
#define SLX_CHECK_CTX(ca)                        \
    do {                                         \
        if (!::slxlib::CheckContext(ca, legacy)) \
            return;                              \
    } while (0)
#else
#define SLX_CHECK_CTX(ca) \
    do {                  \
    } while (0)
#endif

// Every entry point declared from the driver's list (sqlany/dblib.def), in
// this unit's calling form: a definition that differs from the list in a
// parameter or the result does not compile.
using asa::SQLCA;
using asa::SQLDA;
using asa::Tdb_callback;
using asa::Tdb_locate_callback;
#define SLX_DBLIB_CALL(name, user, need, builds, result, params) SLX_EXPORT result name params;
#define SLX_DBLIB_DBPP(name, user, need, builds, args) \
    SLX_EXPORT void name(SQLCA* SLX_CTX, SLX_DBLIB_UNPAREN args);
#include "sqlany/dblib.def"
