#pragma once
// The parameter loader: copies the operator's parameters and fixed lists of system parameters into
// LoadedParameters at every main-window set-up, and derives the few values that hang on them.
#include "foundation/loadedparameters.h"

#include <QString>
#include <span>
#include <variant>

struct TLoginIniSettings;

// Where a parameter comes from: the operator's rows, one of the system lists (their BZ0000 for
// the remark pass), or the parameter cache.
enum class ParamPass { Operator, SystemA, SystemB, SystemC, Remark, Cache };

enum class ParamKind {
    Text,          // the text as read
    Flag,          // the text as read; "Y" is on
    Integer,       // int
    SmallInt,      // int kept to its low 8 bits
    Number,        // double
    Amount,        // Money, exact
    NumberOrZero,  // double; blank or bad text gives 0
    Character,     // the first character, as a one-character text
    FirstCharYN,   // the first character when it is "Y", else "N"
    Mask,          // "角" gives the mask "0.0", anything else "0.00"
    Bracketed,     // the text with a comma before and after it, so ",code," can be looked for
    Pair2,         // "x,y": x before the first comma, y from the 2 characters after it (0 when bad)
    Pair4,         // the same with 4 characters for y
    InvoiceGrid,   // "x,y" split at the first comma; a part that is no number takes the default's
    LoginPrinter,  // replaces the Login.INI printer name, only while that is blank
    FirstValue,    // taken only while the variable is still blank
};

// How the stored value is read before it is converted.
enum class ParamReading { Stored, Trimmed, Upper /* trimmed and upper-cased */ };

// EveryLoad: back to its default at every load, so a missing row gives the default again;
// Keep: a missing row keeps what an earlier load gave.
enum class ParamReset { Keep, EveryLoad };

struct TParameterSpec {
    using Target = std::variant<QString TLoadedParameters::*, int TLoadedParameters::*,
                                double TLoadedParameters::*, TParamPair TLoadedParameters::*,
                                QString TLoginIniSettings::*, Money TLoadedParameters::*>;
    const char* name;  // NAME00 of the row
    ParamPass pass;
    ParamKind kind;
    ParamReading reading;
    const char* def;  // nullptr: set by the loader itself (load time, hospital id)
    ParamReset reset;
    Target target;
};

// Every parameter the loader knows, in the order of its passes.
std::span<const TParameterSpec> ParameterTable();

// Sets the variables to their defaults: all of them, or only the ones reset at every load.
void ApplyParameterDefaults(TLoadedParameters& params, bool everyLoadOnly);

// Reads the parameters of the session's operator and the system into LoadedParameters and the
// derived values, then the device folders and the registration presets. A missing row keeps the
// default; a value of the wrong form (a text where a number belongs, a blank number) gives the
// parameter's default. Database errors propagate.
void LoadParameters();

// LedDisplayDir from "leddispjk.ini" [LDJK] DIR, EWalletDir from "login.ini" [OTHER] DZQBDIR, both in
// the program folder; without a value, the program folder. Never fail.
void ReadLedDisplayDir();
void ReadEWalletDir();
