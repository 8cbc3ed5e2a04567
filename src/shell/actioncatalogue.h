#pragma once
// The main menu's catalogue as data: the 271 actions (their component names are the operators'
// rights keys, spelt exactly as stored, misspellings included) and the menu entries bound to them.
#include <span>

enum class OpenKind {
    None,     // no handler: the action exists only as a rights key
    Mdi,      // a new MDI child at every choice
    Once,     // an open child of that name is brought forward, else a new one is made
    Window,   // a new ordinary window
    Dialog,   // a new modal dialog
    Special,  // the main window's own handler (conditions, set-up of its own)
};

// Steps before the window opens.
constexpr unsigned kVoiceClear = 1;         // the customer display is cleared (voice act "2")
constexpr unsigned kCloseRegistration = 2;  // an open registration window is closed first

struct TActionDef {
    const char* name;         // component name and rights key
    const char* caption;
    const char* hint;         // shown in the status bar
    const char* shortcut;     // Qt key text ("F10", "Ctrl+F1"), empty when none
    OpenKind kind;
    const char* windowClass;  // the class opened; for Special every class it may open, comma-separated
    const char* mode;         // argument of the window's SetMode, empty when not called
    const char* args;         // further set-up "Name=value;Name=value": public members and set-calls
    unsigned flags;
};

struct TMenuEntryDef {
    const char* top;       // top-level menu caption
    const char* sub;       // submenu caption, empty for an entry of the top-level menu
    const char* text;      // the entry's text
    const char* action;    // the bound action, empty for the window and help entries
    const char* own;       // for an entry without action: "tile", "cascade", "closeall",
                           // "calculator", "none", "about:<class>", "hidden:<class>"
    const char* shortcut;  // the entry's own shortcut (entries without action)
};

std::span<const TActionDef> ActionCatalogue();
std::span<const TMenuEntryDef> MenuCatalogue();
