/*
 * Builds the icon once from Qt's resources and returns copies.
 */
#include "foundation/ui/programicon.h"

QIcon ProgramIcon() {
    static const QIcon icon(QStringLiteral(":/kavrel/kavrel.png"));
    return icon;
}
