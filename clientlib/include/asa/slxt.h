// Test-control surface of the stand-in client library. The system never binds
// these; tests look them up by name (dlsym) next to the ordinary entry points
// to reach error paths that a healthy database never produces.
#pragma once

#include "sqlany/dblib.h"

extern "C" {

// Start or stop recording the calls the library receives (the recording is
// emptied when switched on). Each recorded call is one line:
//   name|arg|arg...
// with the key arguments (connection strings with their pwd= value masked as
// "***", statement numbers, cursor names, fetch kind/offset/count, SQL text).
void slxt_record_calls(int on);
using Tslxt_record_calls = void (*)(int);

// Copies the recorded lines, each ended by '\n', into buf (zero-terminated,
// cut to size - 1 bytes). Returns the bytes the whole recording needs,
// without the terminator, so a caller can size its buffer.
int slxt_recorded_calls(char* buf, int size);
using Tslxt_recorded_calls = int (*)(char*, int);

// The next `count` calls of entry point `entry` (e.g. "dbpp_fetch_array")
// do nothing but leave `status` in the SQLCA, with the library's text for it.
// db_init answers 0 (refused) while an injection for it is pending. count 0
// removes the injection.
void slxt_inject_status(const char* entry, int status, int count);
using Tslxt_inject_status = void (*)(const char*, int, int);

// Drops the connection of this SQLCA as a server would: its next call gets
// -308 (connection terminated), later calls -101 (not connected).
// Returns 1 when the SQLCA had a connection.
int slxt_drop_connection(asa::SQLCA* sqlca);
using Tslxt_drop_connection = int (*)(asa::SQLCA*);

// Version answers: db_version_check accepts versions up to library_version
// (0 keeps the build's own), and db_connection_info(1) reports
// engine_version (nullptr keeps the build's own, e.g. "7.0.4.3541").
void slxt_set_version(int library_version, const char* engine_version);
using Tslxt_set_version = void (*)(int, const char*);

// Creates a new database file with one user (nullptr: DBA / sql).
// Returns 0, or a negative status when the file exists or the path is bad;
// the reason goes to message (may be nullptr) cut to size - 1 bytes.
int slxt_create_database(const char* path, const char* user, const char* password, char* message,
                         int size);
using Tslxt_create_database = int (*)(const char*, const char*, const char*, char*, int);

// Stops every engine, drops every connection, clears the recording, the
// injections and the version answers.
void slxt_reset(void);
using Tslxt_reset = void (*)(void);

// Number of engines running in this loaded library (for leak checks).
int slxt_engine_count(void);
using Tslxt_engine_count = int (*)(void);

// Number of alert receives waiting for a message right now.
int slxt_alert_waiters(void);
using Tslxt_alert_waiters = int (*)(void);

// The next `count` calls of the alert procedure `procedure` (e.g.
// "vx_alert_send") do nothing and return `result`; count 0 removes it.
void slxt_alert_result(const char* procedure, int result, int count);
using Tslxt_alert_result = void (*)(const char*, int, int);
}
