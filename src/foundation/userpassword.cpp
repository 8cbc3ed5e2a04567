/*
 * Forwards an operator's password check to a function registered at run time, with a replaceable
 * override in front of it.
 */
#include "foundation/userpassword.h"

namespace {
// A function-local static is built on first use, so registering from another file's static
// initialiser does not depend on initialisation order.
VerifyUserPasswordFn& systemPasswordVerifier() {
    static VerifyUserPasswordFn fn;
    return fn;
}
VerifyUserPasswordFn& passwordVerifierOverride() {
    static VerifyUserPasswordFn fn;
    return fn;
}
}  // namespace

void SetSystemPasswordVerifier(VerifyUserPasswordFn fn) { systemPasswordVerifier() = std::move(fn); }
void SetUserPasswordVerifier(VerifyUserPasswordFn fn) { passwordVerifierOverride() = std::move(fn); }

int VerifyUserPassword(DbQuery& q, const QString& systemCode, const QString& loginId, const QString& password) {
    if (passwordVerifierOverride()) return passwordVerifierOverride()(q, systemCode, loginId, password);
    if (systemPasswordVerifier()) return systemPasswordVerifier()(q, systemCode, loginId, password);
    return -2;
}
