#pragma once
// What the dialog hook recorded, one "caption:text" line per box or question, for comparing what a
// window told the operator.
#include "foundation/ui/messages.h"

#include <QString>
#include <QStringList>

inline QString ShownBoxes() {
    QStringList out;
    for (const auto& s : DialogHook::shown()) out << s.title + u':' + s.text;
    return out.join(u'\n');
}
