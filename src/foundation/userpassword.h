#pragma once
// The operator password check that the approver windows and the business windows ask when an
// operator types a password again. The check itself is the login's (how operators prove who they
// are, shell/passwordverify.cpp), which hands it in from its own source file.
#include "foundation/db/dbquery.h"

#include <QString>
#include <functional>

// (query on the main connection, system code, login id, password) -> employee number (accepted) or
// a negative code: -1 "用户名错误！", -2 "用户名或密码错误！" (no row for the system), -3 and -6
// "不是合法的员工卡！", -4 and -5 "密码错误！". -2 while no check has been handed in.
int VerifyUserPassword(DbQuery& q, const QString& systemCode, const QString& loginId, const QString& password);

using VerifyUserPasswordFn = std::function<int(DbQuery& q, const QString& systemCode, const QString& loginId,
                                               const QString& password)>;
// The system's check, handed in once by the login.
void SetSystemPasswordVerifier(VerifyUserPasswordFn fn);
// Tests of the windows that ask for a password may put a check of their own in place of the
// system's one (an empty function restores it).
void SetUserPasswordVerifier(VerifyUserPasswordFn fn);
