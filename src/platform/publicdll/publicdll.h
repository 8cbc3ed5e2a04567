#pragma once
// Runs a public module through the public-module library (kavrel_publicdll.h).
#include "foundation/db/dbconnection.h"
#include "foundation/session.h"

#include <QString>

class QWidget;

// The library next to the program: Login.INI [PLATFORM] PUBLICDLL, else "libpublicdll.so".
QString PublicDllPath();
// The connection string a module uses to open its own connection.
QString PublicDllConnInfo(const DbParams& p);
// Loads the library, calls dll_public and unloads it. A missing library or export does nothing;
// a failing call shows "dll_public   Error!".
void RunDllPublic(const QString& componentName, const Tallvar& allvar, const DbParams& connection, QWidget* owner);
