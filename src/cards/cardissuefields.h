#pragma once
// The fields of a card-issue entry that every card-issue window names alike: each is read from
// the form's widget of that object name, a line edit's text or a combo box's current text.
#include "cards/cardissue.h"

class QWidget;

// Fills the entry's named text fields from `form`; a name the form has no widget for leaves its
// field as it was. The birth date, payment kind, check boxes and what a window derives itself
// (fee-class code, fixed categories) stay the caller's.
void ReadNamedEntryFields(const QWidget& form, CardIssueEntry& e);
