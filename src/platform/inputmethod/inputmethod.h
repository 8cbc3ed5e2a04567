#pragma once
// The operator's Chinese input method on the edits that take Chinese text (HZSRF0). The desk
// switches to the named input method when such an edit takes the focus. Qt switches no input
// method by name: the edit carries the name, never asks for Latin input, and on taking the focus
// has the platform's input method read its hints again; each switch asked for is kept, so a test
// sees which edit asked for which.
#include <QString>
#include <QStringList>

class QWidget;

// Gives `edit` the input method `name`: a name that is blank after trimming takes the request away.
void SetImeName(QWidget* edit, const QString& name);
// The name `edit` carries; empty when none.
QString ImeNameOf(const QWidget* edit);

// The switches asked for since the last clear, oldest first, as "objectName:name".
QStringList InputMethodSwitches();
void ClearInputMethodSwitches();

// The input methods installed on this workstation, by name, for the operator to choose from:
// the simulator's list when KAVREL_INPUT_METHODS is set (names separated by ";"), else the input
// methods of fcitx5's profile, else ibus's engines, else the configured list.
QStringList InstalledInputMethods();
// The list that stands in where neither fcitx5 nor ibus is installed.
void SetConfiguredInputMethods(const QStringList& names);
QStringList ConfiguredInputMethods();
