#pragma once
// Whether a login id and a password (or a staff card) identify an active operator of this system.
// The way operators prove who they are is the system's login mode (XT_YYXT00.DLFS00): "0" login id
// and password, "1" staff card and password, "2" staff card alone ("Z" counts as "0"). Operators
// still on the old password form move to the hash, one at a time, as they are accepted.
//
// This check is the system's VerifyUserPassword (foundation/userpassword.h): its source hands it in
// when the program loads, so every window that asks for a password again asks this one.
#include "foundation/userpassword.h"
