#pragma once
// What the pricing desks' tests share: the drug picker's row of a demo drug in a pharmacy, by the
// positions the pricing windows read (the walk-in window's picker stops before the controlled
// classes), and the end of a test's desk windows.
#include "charging/feeentrywindow.h"
#include "charging/prescriptionlock.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dbquery.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStringList>
#include <memory>

// Closes every window of the test's area, fee entry giving back the prescriptions it holds.
inline void CloseDeskWindows(std::unique_ptr<QMdiArea>& area) {
    for (QMdiSubWindow* s : area->subWindowList()) {
        if (auto* f = qobject_cast<TfrmMZSF_FYXX00_REG000*>(s->widget())) f->Locks().ReleaseAll();
        s->close();
    }
    QApplication::processEvents();
    area.reset();
}

inline QStringList PickerRowOf(int drug, int pharmacy, bool walkIn = false) {
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral("select YPMC00, YPGG00, YPBM00, PYSM00, WBSM00, YPNM00, MZFYDW, K2J000, LSJ000, Z2J000, "
                            "M2J000, GJJ000, YKBMBH, LBBH00, YKKC00, YBLBMC, ZFBL00, YBLB00, SJKCSL, YFBMBH, YFBMMC, "
                            "MZDJ00, DPDJ00, SJDJ00 from VW_SF_YF_YPSRTS where YPNM00 = :d and YFBMBH = :p and FBBH00 = 1"));
    q.Bind("d", drug);
    q.Bind("p", pharmacy);
    q.Open();
    QStringList r;
    for (int i = 0; !q.IsEmpty() && i < (walkIn ? 21 : 24); ++i) r << q.Field(i).AsString();
    return r;
}
