#pragma once
// The program's own icon (a clinic cross), on every window, dialog and MDI frame instead of the
// toolkit's; the application object sets it.
#include <QIcon>

QIcon ProgramIcon();
