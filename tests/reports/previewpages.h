#pragma once
// The pages of the preview a print opens, waited for until rendered, then closed (empty when none
// opened), and every text on them.
#include "printing/reportpreview.h"

#include <QApplication>
#include <QTimer>
#include <functional>

inline ReportDocument PreviewedPages(const std::function<void()>& print) {
    ReportDocument pages;
    pages.finished = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<TFormRpPreview*>(w); p && p->isVisible() && p->Document().finished && p->PageCount > 0) {
                pages = p->Document();
                p->close();
            }
    });
    poll.start(20);
    print();
    return pages;
}

inline QString AllPageTexts(const ReportDocument& doc) {
    QString all;
    for (int p = 0; p < doc.pageCount(); ++p)
        for (const ReportOp& op : doc.textsNamed(p, QString())) all += doc.resolvedText(op, p) + u'|';
    return all;
}
