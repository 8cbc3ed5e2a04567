#include "shell/buildinfo.h"

#include "buildtime.h"  // written by the build (src/shell/buildtime.cmake)

const QString BuiltInVersion = QStringLiteral(KAVREL_VERSION);

QString BuildTime() { return QStringLiteral(KAVREL_BUILD_TIME); }
