#pragma once
// A check of a statement's text against the schema, for the statement tests.
#include "foundation/db/dbconnection.h"

// Has the server parse and plan `sql` as DbConnection::execute would send it (":name" placeholders
// numbered), without running it: a check that its tables, columns and functions exist. Throws
// EDatabaseError with the server's text. Only on an open connection outside a unit (a failed
// check would abort it).
void PrepareStatementOnly(DbConnection& connection, const QString& sql);
