#pragma once
// The program folder and file names as the original's Windows folders knew them: names are found
// without regard to letter case.
#include <QString>

QString ProgramFolder();  // with a final "/"
void SetProgramFolder(const QString& folder);
// The path of `name` in `folder`, matched case-insensitively when the exact name is absent; the
// exact path when nothing matches (so a writer creates it under the given name).
QString FindFileNoCase(const QString& folder, const QString& name);
