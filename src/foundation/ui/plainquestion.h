#pragma once
// The Yes/No question of a window that shows it without an icon. Yes is the default button
// (Enter answers Yes), as in every question whose window names no other default.
#include <QString>

// True exactly when Yes is chosen.
bool AskYesNoWithoutIcon(const QString& text, const QString& caption);
