/*
 * Runs the procedure, then the optional callback, then the commit, all in one try block, so a
 * database error in any of them rolls back.
 */
#include "foundation/ui/procedureunit.h"

#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/ui/messages.h"

bool RunProcedureUnit(StoredProc& proc, const QString& dbTitle, const QString& dbMessage,
                      const std::function<void()>& beforeCommit) {
    try {
        dm().ExecProc(proc);
        if (proc.Failed()) {
            // Rolled back before the message, so the unit isn't held open while the operator
            // reads.
            RollBackQuietly();
            ShowDetailMessage(QStringLiteral("操作失败"), proc.YHMSG0(), proc.SYSMSG());
            return false;
        }
        if (beforeCommit) beforeCommit();
        ExecSql(QStringLiteral("Commit"));
        return true;
    } catch (const EDatabaseError& e) {
        RollBackQuietly();
        ShowDbError(dbTitle, dbMessage, e.message());
        return false;
    }
}
