#pragma once
// A save that is one procedure call in a unit of its own: committed when the procedure's
// AS_YHMSG0 is blank, rolled back otherwise (the message window "操作失败" shows the message and
// its detail); a database error is rolled back and shown by ShowDbError with the caller's title
// and message. True when the save was committed.
#include <QString>
#include <functional>

class StoredProc;

bool RunProcedureUnit(StoredProc& proc, const QString& dbTitle = QStringLiteral("操作失败"),
                      const QString& dbMessage = QStringLiteral("系统操作失败!"),
                      const std::function<void()>& beforeCommit = {});
