// db_backup: database files and the transaction log, page by page, from a
// snapshot taken when the backup begins; the log renamed on its last page.
#pragma once

#include "Engine.h"

namespace slxlib {

// Operations: 1 begin (page size in sqlerrd[2]), 2 open file (page count in
// sqlerrd[2], server file name in sqlerrmc), 3 read page, 6 read log page
// with rename (new log name in sqlerrmc after the last page), 4 close, 5 end.
// File numbers 0 (the database), -2 the transaction log; others: warning 100.
void Backup(SQLCA* ca, int op, int file, unsigned long page, SQLDA* da);

// The transaction log beside a database file ("x.db" -> "x.log").
std::string LogFileOf(const std::string& dbfile);
// db_delete_file: a server file named by a backup. A bare name (what
// sqlerrmc holds when the path does not fit) is taken in the folder of the
// connection's database.
void DeleteServerFile(SQLCA* ca, const char* name);
// A commit of the connection appends its record to the log.
void LogCommit(Connection& c);

}  // namespace slxlib
