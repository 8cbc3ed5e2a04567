#pragma once
#include <QString>

// True when a running process's executable file name (without folder), or its full path, equals
// the given text without regard to case; a ".exe" ending of the text is optional (the settings
// carry the Windows names). False on any error.
bool IsProcessRunning(const QString& program);
