#pragma once
// What the build knows of itself: the program version, which is the project's version in
// CMakeLists.txt (the login compares it with the system's version in XT_YYXT00), and the time the
// program was built.
#include <QString>

extern const QString BuiltInVersion;  // "05.00.120516.003"
// "yyyy-MM-dd HH:mm:ss": the last build that had a changed source of the program to compile.
QString BuildTime();
