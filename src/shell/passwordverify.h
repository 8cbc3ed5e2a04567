#pragma once
// Whether a login id and a password (or a staff card) identify an active operator of this system.
// The way operators prove who they are is the system's login mode (XT_YYXT00.DLFS00): "0" login id
// and password, "1" staff card and password, "2" staff card alone ("Z" counts as "0"). Operators
// still on the old password form move to the hash, one at a time, as they are accepted.
#include "foundation/db/dbquery.h"

#include <QString>
#include <functional>

// (query on the main connection, system code, login id, password) -> employee number (accepted) or
// a negative code: -1 "用户名错误！", -2 "用户名或密码错误！" (no row for the system), -3 and -6
// "不是合法的员工卡！", -4 and -5 "密码错误！".
int VerifyUserPassword(DbQuery& q, const QString& systemCode, const QString& loginId, const QString& password);

// Tests of the windows that ask for a password may put a check of their own in place of the real
// one (an empty function restores it).
using VerifyUserPasswordFn = std::function<int(DbQuery& q, const QString& systemCode, const QString& loginId,
                                               const QString& password)>;
void SetUserPasswordVerifier(VerifyUserPasswordFn fn);
