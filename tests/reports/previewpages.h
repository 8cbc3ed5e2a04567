#pragma once
// The pages of the preview a print opens, waited for until rendered, then closed (empty when none
// opened), and every text on them.
#include "foundation/ui/messages.h"
#include "printing/printgrid.h"
#include "printing/reportpreview.h"

#include <QAbstractButton>
#include <gtest/gtest.h>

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

// A list print on a page of 10 mm margins: the grid's cells and rules inside the printable width,
// each grid text whole in its cell, and `lastTitle` among the column titles.
inline void expectEveryColumnOnThePage(const ReportDocument& doc, const QString& lastTitle) {
    bool titled = false;
    for (int p = 0; p < doc.pageCount(); ++p) {
        const double right = doc.pages[p].widthMm - 10 + 0.001;
        for (const ReportOp& op : doc.pages[p].ops) {
            const bool grid = op.name.startsWith(QLatin1String("Grid"));
            if (grid || (op.kind == ReportOp::Line && op.name.isEmpty())) {  // the cells and their rules
                EXPECT_LE(op.rect.right(), right) << "page " << p << " " << op.name.toStdString() << " " << op.text.toStdString();
            }
            if (op.kind != ReportOp::Text || !grid) continue;
            if (op.name.startsWith(QLatin1String("GridTitle")) && op.text == lastTitle) titled = true;
            for (const QString& line : op.text.split(u'\n'))
                EXPECT_LE(ReportTextWidthMm(line, op.font), op.rect.width()) << op.name.toStdString() << " " << line.toStdString();
        }
    }
    EXPECT_TRUE(titled) << lastTitle.toStdString();
}
