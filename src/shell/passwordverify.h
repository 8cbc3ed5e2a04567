#pragma once
// The operator password check as its users call it. The check itself belongs to the login code;
// until it is installed every operator is refused.
#include "foundation/db/dbquery.h"

#include <QString>
#include <functional>

// (query on the main connection, system code, login id, password) -> employee number (accepted) or
// a negative code.
using VerifyUserPasswordFn = std::function<int(DbQuery& q, const QString& systemCode, const QString& loginId,
                                               const QString& password)>;

// Installs the check (an empty function removes it).
void SetUserPasswordVerifier(VerifyUserPasswordFn fn);
// Runs the installed check; -2 ("用户名或密码错误！") when none is installed.
int VerifyUserPassword(DbQuery& q, const QString& systemCode, const QString& loginId,
                       const QString& password);
