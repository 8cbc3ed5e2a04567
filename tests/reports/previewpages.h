#pragma once
// The pages of the preview a print opens, waited for until rendered, then closed (empty when none
// opened), and every text on them.
#include "foundation/ui/messages.h"
#include "printing/printgrid.h"
#include "printing/reportpreview.h"

#include <QAbstractButton>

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

// The grid print window's texts of a special print, the window closed.
struct GridPrintTexts {
    QString title, period, note;
};
inline GridPrintTexts SpecialPrintTexts(QAbstractButton* button) {
    GridPrintTexts s;
    DialogHook::pushDriver([&](QWidget* dlg) {
        if (auto* p = qobject_cast<TfrmPrintGrid*>(dlg)) {
            s.title = p->Input.Title;
            s.period = p->Input.SubTitle;
            s.note = p->Input.Note1;
            p->reject();
        }
    });
    button->click();
    return s;
}
