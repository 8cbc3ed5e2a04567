#pragma once
// The cashier's desk of the F12 tests: its parameters and printers, and typing an item into the
// fee grid the way a cashier does.
#include "charging/feeentrywindow.h"
#include "foundation/loadedparameters.h"
#include "foundation/loginini.h"
#include "foundation/ui/messages.h"
#include "foundation/ui/printerhelpers.h"
#include "invoicelayout.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>

namespace feeentrydesk {

// Answers a box as a cashier does: Yes (or its only button) for `yes`, else No where it has one.
inline void AnswerBox(QMessageBox* box, bool yes) {
    QAbstractButton *accept = nullptr, *decline = nullptr;
    for (QAbstractButton* b : box->buttons()) {
        const auto role = box->buttonRole(b);
        if (role == QMessageBox::YesRole || role == QMessageBox::AcceptRole) accept = b;
        if (role == QMessageBox::NoRole || role == QMessageBox::RejectRole) decline = b;
    }
    QAbstractButton* pick = yes || !decline ? (accept ? accept : box->buttons().value(0)) : decline;
    if (pick) pick->click();
}

// Pinyin input, numbered invoices from the cashier's book, the invoice layout the printing tests
// use and documents switching to their printer; `validDays` the days a registration stays valid.
inline void UseChargeDesk(TLoadedParameters& P, int validDays) {
    P = TLoadedParameters();
    P.FZSRF0 = "拼音码";
    P.IPTDRT = "Y";
    P.SF_PJHSC0 = "1";
    P.SF_FPLXBZ0 = "0";
    P.SF_PJDKDY = "N";
    P.NEWFPGS = "Y";
    P.GHYXTS = validDays;
    testdb::UseInvoiceLayout(P);
    P.SF_SFYDDYJ = "Y";
}

// The invoice printer and the default printer as PDF files.
inline void UsePdfPrinters(const QString& invoicePdf, const QString& defaultPdf) {
    AddPdfPrinter("发票打印机", invoicePdf);
    AddPdfPrinter("默认打印机", defaultPdf);
    StartupDefaultPrinter = "默认打印机";
    SetDefaultPrinter("默认打印机");
    LoginIniSettings.InvoicePrinter = "发票打印机";
}

// The chest X-ray (45.00) typed into `row` (from 1) through the item picker.
inline void TypeChestXray(TfrmMZSF_FYXX00_REG000* w, int row) {
    w->Grid()->setCurrentCell(row - 1, 1);
    w->Grid()->setFocus();
    DialogHook::pushDriver([](QWidget* d) {
        auto* edit = d->findChild<QLineEdit*>("edSRM");
        QTest::keyClicks(edit, "bzwp");
        QTest::keyClick(edit, Qt::Key_Return);
    });
    QTest::keyClick(w->Grid(), 'x');
    QTest::keyClick(w->Grid(), Qt::Key_Return);
}

}  // namespace feeentrydesk
