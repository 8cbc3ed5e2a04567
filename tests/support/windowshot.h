#pragma once
// A window as a person sees it, saved to /tmp for looking at: shown at a desk's size first.
#include <QApplication>
#include <QString>
#include <QWidget>
#include <algorithm>

inline void SaveWindowShot(QWidget& w, const char* file) {
    w.resize(std::max(w.width(), 1100), std::max(w.height(), 520));
    w.show();
    QApplication::processEvents();
    w.grab().save(QStringLiteral("/tmp/") + QLatin1String(file));
}
