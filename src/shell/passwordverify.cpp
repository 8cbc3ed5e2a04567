#include "shell/passwordverify.h"

namespace {
VerifyUserPasswordFn& verifier() {
    static VerifyUserPasswordFn fn;
    return fn;
}
}  // namespace

void SetUserPasswordVerifier(VerifyUserPasswordFn fn) { verifier() = std::move(fn); }

int VerifyUserPassword(DbQuery& q, const QString& systemCode, const QString& loginId,
                       const QString& password) {
    return verifier() ? verifier()(q, systemCode, loginId, password) : -2;
}
