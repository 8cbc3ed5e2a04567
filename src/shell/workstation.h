#pragma once
// The workstation as the hospital knows it: its registered machine and the charging window it
// takes, and small session helpers used at start and elsewhere (the process check of the
// insurance interface is shell/processcheck.h).
#include "foundation/db/dbconnection.h"

#include <QString>

// Registers the machine and takes a charging window of the login department; fills the session's
// address, machine and window fields. False when the machine may not work in the department or
// the operator keeps a previous window that may still be working.
bool RegisterWindow();

// The workstation's address (see GetLocalIP); `previous` when none is found.
QString GetHostIp(const QString& previous = QString());

// Tallvar from the session.
void FillAllvar();

// False (after its warning) when the login department belongs to another hospital than the one
// this workstation is limited to.
bool DeptLoginCheck();

// The integrated reports' own connection to the database, with the Login.INI account.
DbConnection& ReportAdoConnection();
extern bool ReportAdoConnected;
void OpenReportAdoConnection();

// Deletes the file and writes it anew with the text as its only line (GBK, CR LF).
void WriteTextFile(const QString& text, const QString& fileName);
