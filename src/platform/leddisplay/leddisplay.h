#pragma once
// The customer LED display: the program writes the one line to show into "leddisp.txt" of the
// display's folder (GBK) and starts the display program "leddisp" there, without waiting.
#include <QString>

// False when the file cannot be written or the program cannot be started.
bool ShowOnLedDisplay(const QString& text);
