#pragma once
// The list windows' print tests: run what opens the report preview and take its pages once they
// are ready, closing it.
#include "printing/reportpreview.h"

#include <QApplication>
#include <QTimer>
#include <functional>

namespace registration_tests {
inline ReportDocument previewedPages(const std::function<void()>& show) {
    ReportDocument pages;
    bool seen = false;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<TFormRpPreview*>(w); p && p->isVisible() && !seen && p->Document().finished && p->PageCount > 0) {
                seen = true;
                pages = p->Document();
                p->close();
            }
    });
    timer.start(20);
    show();
    return pages;
}
}  // namespace registration_tests
