#pragma once
// Start-up of the program: everything between process start and the main window's event loop.
#include "foundation/datetimesettings.h"

#include <QString>

class QWidget;

// Runs the start sequence; returns the process exit code when the program is to end.
int StartProgram();
// The same with the program folder given (the folder of the executable for StartProgram).
int StartProgramIn(const QString& programFolder);

// The steps the start sequence hands to the shell's windows. Each returns what the sequence needs.
namespace StartupSteps {
bool CheckForUpdate(const QString& systemCode, int mode);  // true: the updater runs, end now
void ShowLoginWindow();                                     // sets LoginSession.LoginSucceeded
void LoadOperatorSkin();
bool CheckPasswordValidity();  // false: end without a main window
void ShowUnreadSystemMessages(const QString& systemCode);
void StartMessageTimer();
void FillAllvar();
QWidget* CreateMainWindow();
void CreateMdiTaskBar(QWidget* mainWindow);
}  // namespace StartupSteps
