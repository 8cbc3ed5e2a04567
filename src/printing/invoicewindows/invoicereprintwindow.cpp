/*
 * Runs the reprint window and the merge dialog. A print request passes the precheck, the question
 * about the old paper and the zero test, then ChooseReprintRoute picks who registers and who
 * prints: this window, the invoicing system or a split window. Where the window registers, it does
 * so before printing, so that a failed print can be repeated without a second registration. The
 * merge dialog gets its invoices as text items, turns the ticked ones back into ids and hands them
 * to MergeInvoices. Serial, report fields and amounts partly travel through shared variables,
 * which must be set before the print call and cleared after it.
 */
#include "printing/invoicewindows/invoicereprintwindow.h"

#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "foundation/ui/messages.h"
#include "printing/daylists/daylistbyreprint.h"
#include "printing/invoicedispatch.h"
#include "printing/invoicelayouts.h"
#include "printing/invoicingsystem.h"
#include "printing/lists/prescriptionlist.h"
#include "printing/provincialinvoice.h"
#include "printing/provincialreceipt.h"
#include "printing/reissuedinvoice.h"
#include "printing/split/invoicesplitwindow.h"
#include "printing/split/provincialsplit.h"
#include "shell/windowregistry.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Both parameters must be exactly "Y"; unlike most settings here they are not trimmed.
// PrintSelected asks this twice, for the connection and for the route, so both follow one rule.
bool ReprintDeskInvoicingOn() {
    return LoadedParameters.SF_SFQYCZPJKPJK == u"Y" && LoadedParameters.SF_QYKPXT == u"Y";
}

// The open reprint windows (not the prescription-list query): an invoice printed while one is the
// active window notes that its current row's paper is void.
QList<QPointer<TfrmMZSF_FPPrint>>& ReprintWindows() {
    // QPointer turns null when its window is destroyed, so windows need not sign off;
    // LookUpReprintWindow drops the dead entries.
    static QList<QPointer<TfrmMZSF_FPPrint>> all;
    return all;
}

bool IsActiveDeskWindow(const QWidget* w) {
    if (!w || !w->isVisible()) return false;
    // Inside the main window a visible window is not enough: several can be visible at once, and
    // only the active subwindow counts.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget()))
        return sub->mdiArea() && sub->mdiArea()->activeSubWindow() == sub;
    return true;  // a window of its own (no main window): it is the one the cashier works in
}

// False means no reprint window exists, and s is left untouched. True with s.active false means
// some exist but none is the one in use.
bool LookUpReprintWindow(ReprintWindowState& s) {
    QList<QPointer<TfrmMZSF_FPPrint>>& all = ReprintWindows();
    all.removeAll(nullptr);
    if (all.isEmpty()) return false;
    s = ReprintWindowState{};
    for (const QPointer<TfrmMZSF_FPPrint>& w : all) {
        if (!IsActiveDeskWindow(w)) continue;
        const TInvoiceDeskRow* row = w->CurrentRow();
        s.active = true;
        s.hasRows = !w->Rows().isEmpty();
        // An active window without a current row still reports itself as active, with an empty
        // number.
        s.voidedNo = row ? row->Serial.trimmed() : QString();
        break;
    }
    return true;
}

}  // namespace

TfrmMZSF_FPPrint::TfrmMZSF_FPPrint(QMdiArea* area, bool listQuery) : TInvoiceDeskWindow(InvoiceDeskKind::Reprint, area) {
    // the prescription-list query has a name of its own, so 门诊病人票据补打 never brings it forward
    setObjectName(listQuery ? QStringLiteral("frmMZSF_FPPrint_CFQD") : QStringLiteral("frmMZSF_FPPrint"));
    // The list query stays out of the list because it cannot reprint, so its current row says
    // nothing about void paper.
    if (!listQuery) {
        ReprintWindows() << this;
        ReprintWindowLookup = LookUpReprintWindow;
    }
    baseCaption_ = listQuery ? QStringLiteral("门诊处方清单查询") : QStringLiteral("门诊病人发票补打");
    setWindowTitle(baseCaption_);
    auto button = [&](const QString& text, const char* name) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        // Disabled until ResultChanged reports rows, since these buttons work from the search
        // result.
        b->setEnabled(false);
        buttonBar_->addWidget(b);
        return b;
    };
    btnQDInfo = button(QStringLiteral("日清单(&Q)"), "btnQDInfo");
    btnPrintCFQD = button(QStringLiteral("处方清单(&C)"), "btnPrintCFQD");
    btnHBDY00 = button(QStringLiteral("合并打印(&V)"), "btnHBDY00");
    connect(btnQDInfo, &QPushButton::clicked, this, &TfrmMZSF_FPPrint::btnQDInfoClick);
    connect(btnPrintCFQD, &QPushButton::clicked, this, &TfrmMZSF_FPPrint::btnPrintCFQDClick);
    connect(btnHBDY00, &QPushButton::clicked, this, &TfrmMZSF_FPPrint::btnHBDY00Click);
    // Hiding BtnPrint does more than tidy the window: PrintSelected returns when it is not
    // visible, so the list query cannot print by another way in.
    if (listQuery)
        for (QWidget* w : {static_cast<QWidget*>(BtnPrint), static_cast<QWidget*>(lbFPXH00), static_cast<QWidget*>(edFPXH00),
                           static_cast<QWidget*>(btnHBDY00)})
            w->setVisible(false);
}

void TfrmMZSF_FPPrint::ResultChanged(bool any) {
    for (QPushButton* b : {btnQDInfo, btnPrintCFQD, btnHBDY00})
        if (b) b->setEnabled(any);
}

void TfrmMZSF_FPPrint::PrintSelected() {
    const TInvoiceDeskRow* current = CurrentRow();
    if (!current || printing_ || !BtnPrint->isVisible()) return;
    // Copied because the steps below open dialogs and reprintProvincial runs the search again; a
    // pointer into the window's list might not outlive that.
    const TInvoiceDeskRow row = *current;
    printing_ = true;  // a second press while the first runs does nothing
    BtnPrint->setEnabled(false);
    // Covers every return below as well as exceptions. The button comes back only if the list has
    // rows at that moment, which may differ from the list at the start.
    const auto done = qScopeGuard([this] {
        printing_ = false;
        BtnPrint->setEnabled(!Rows().isEmpty());
    });
    const TLoadedParameters& P = LoadedParameters;
    // Only "N" lifts the owner check, in either case and with blanks around it; an empty or
    // unknown setting keeps it on.
    const TReprintRefusal refused =
        ReprintPrecheck(row, LoginSession.OperatorId, P.SF_MZFPPDSFXYBR.trimmed().toUpper() != u"N");
    if (!refused.text.isEmpty()) {
        ShowCaptionedBox(refused.caption, refused.text, IconWarning);
        DBGrid1->setFocus();
        return;
    }
    if (refused.asked &&
        !AskYesNo(QStringLiteral(" 在补打发票之前,请确认已收回病人手中的旧发票! 确定要进行发票补打吗?"), QStringLiteral("补打确认")))
        return;
    // Negative totals were refused by the precheck, so past this point the total is above zero.
    if (row.Total.isZero()) {
        ShowCaptionedBox(QStringLiteral("系统提示"), QStringLiteral("发票的总金额为零,系统自动不打印该发票!"), IconInformation);
        DBGrid1->setFocus();
        return;
    }
    // Connected before anything is registered, so a failed connection leaves the invoice as it
    // was.
    if (ReprintDeskInvoicingOn() && !KpConnect()) {
        ShowCaptionedBox(QStringLiteral("错误"), QStringLiteral("连接开票软件未成功，请检查系统！"), IconError);
        return;
    }
    // Trimmed here because ChooseReprintRoute compares exactly: "2 " would otherwise miss the kind
    // "2" routes.
    const ReprintRoute route = ChooseReprintRoute(P.SF_FPLXBZ0.trimmed(), P.SF_SFQYXFP_GZ.trimmed(), P.MZFP00.trimmed(),
                                                  ReprintDeskInvoicingOn());
    switch (route) {
    case ReprintRoute::InvoicingSystem:
    case ReprintRoute::CityInvoice:
    case ReprintRoute::StandardReprint:
        reprintRegistered(row, route);
        break;
    case ReprintRoute::TenInvoiceSplit:
        LoadCurrentSerial();
        // the split window registers and prints the reprint itself
        SplitWindowMode = QStringLiteral("1");
        // Mode and invoice id are not arguments of the call below, so both must be set before the
        // window opens.
        CurrentInvoiceId = row.InvoiceId;
        ShowInvoiceSplitWindow(row.SettlementNo, edFPXH00->text(), edFPXH00->text(), true, false);
        break;
    case ReprintRoute::ProvincialRegistered:
    case ReprintRoute::ProvincialUnregistered:
        LoadCurrentSerial();
        reprintProvincial(row, route);
        break;
    }
    // Reached after each route, also when the route itself gave up; only the early returns above
    // skip it.
    LoadCurrentSerial();
}

// Handles the three routes that register first and then print or transfer. A refused registration
// ends here with the server's message, and nothing is printed or voided.
void TfrmMZSF_FPPrint::reprintRegistered(const TInvoiceDeskRow& row, ReprintRoute route) {
    const TLoadedParameters& P = LoadedParameters;
    // the server locks the invoice, checks it stands and is the operator's, and commits
    const TSelfServiceRegistration reg = RegisterSelfServicePrint(row.InvoiceId, edFPXH00->text());
    if (!reg.ok) {
        ShowDetailMessage(QStringLiteral("操作失败"), reg.message, reg.detail);
        return;
    }
    InsuranceAccountBalanceText.clear();
    // Going through a number normalises the text: "03" becomes "3", and an empty value becomes
    // "0".
    const QString settleKind = QString::number(row.SettleKindId.toLongLong());
    if (route == ReprintRoute::InvoicingSystem) {
        const QString type = P.SF_KP_MZFPDYPLBH.trimmed();
        // a second live ticket of one settlement is worse than none: the transfer waits for the void
        if (!KpVoidInvoice(type, row.Serial, row.SettlementNo)) {
            ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("开票系统作废票据失败！"), IconWarning);
            return;
        }
        // The void above names the old paper by row.Serial, while the transfer takes the ticket
        // number current after that void.
        KpTransferInvoice(type, KpGetCurrentTicketNo(type), P.SF_KP_FPZRDYMS, row.SettlementNo);
        return;
    }
    // Only the printing is handed over, so repeating it cannot register again. The city route
    // prints by settlement, the standard one by the new invoice id, not by row.InvoiceId.
    PrintRegistered(QStringLiteral("补打发票(票据序号%1)").arg(reg.serial), [&] {
        if (route == ReprintRoute::CityInvoice) PrintInvoiceAfterCharge(reg.serial, settleKind, row.SettlementNo);
        else ReprintInvoice(reg.serial, settleKind, reg.newInvoiceId);
    });
}

void TfrmMZSF_FPPrint::reprintProvincial(const TInvoiceDeskRow& row, ReprintRoute route) {
    const TLoadedParameters& P = LoadedParameters;
    // These start as the old invoice id and the serial on screen. The registered route replaces
    // both with what the server gave; the unregistered route prints with them as they are.
    QString invoiceId = QString::number(row.InvoiceId);
    QString serial = edFPXH00->text().trimmed();
    if (route == ReprintRoute::ProvincialRegistered) {
        const TSelfServiceRegistration reg = RegisterSelfServicePrint(row.InvoiceId, edFPXH00->text());
        if (!reg.ok) {
            ShowDetailMessage(QStringLiteral("操作失败"), reg.message, reg.detail);
            return;
        }
        invoiceId = QString::number(reg.newInvoiceId);
        serial = reg.serial;
    }
    TProvincialInvoiceReportFields& f = ProvincialInvoiceReportFields;
    f.SettlementNoText = QString::number(row.SettlementNo);
    f.InvoiceIdText = invoiceId;
    f.PatientIdText = QString::number(row.PatientId);
    f.Serial = serial;
    // one paper, one serial: the split window prints this registration alone as it stands
    ProvincialReprintRegistered = route == ReprintRoute::ProvincialRegistered;
    // Reset on return and on exception alike, or the next provincial print would be taken for one
    // already registered.
    const auto reset = qScopeGuard([] { ProvincialReprintRegistered = false; });
    const QString settlement = QString::number(row.SettlementNo), patient = QString::number(row.PatientId);
    try {
        SplitOrPrintProvincialInvoice(settlement, invoiceId, patient, P.MZFP00.trimmed(), QStringLiteral("Y"), serial);
    } catch (const EDatabaseError&) {
        throw;
    } catch (const std::exception& e) {
        // Without a registration made here there is nothing to print again, so the error goes on.
        if (route != ReprintRoute::ProvincialRegistered) throw;
        // registered and committed: printed again, never registered again
        if (AskYesNo(QStringLiteral("补打发票(票据序号%1)已经登记,打印失败:%2\r是否重新打印?(不再登记)").arg(serial, QString::fromUtf8(e.what())),
                     QStringLiteral("提示")))
            PrintRegistered(QStringLiteral("补打发票(票据序号%1)").arg(serial), [&] {
                PrintProvincialInvoiceReport(settlement, invoiceId, patient, QStringLiteral("Y"), 1, QStringLiteral("N"),
                                             QStringLiteral("Y"), serial);
            });
    }
    LoadCurrentSerial();
    // Also runs after a failed print whose repeat was declined, because the registration has
    // changed the data by then. A refused registration returned earlier and leaves the list alone.
    RunSearch();
}

void TfrmMZSF_FPPrint::btnHBDY00Click() {
    if (Rows().isEmpty()) return;
    // The dialog gets all listed rows, not just the current one; the serial is reloaded only after
    // a merge that went through.
    if (OpenInvoiceMerge(Rows(), edFPXH00->text())) LoadCurrentSerial();
}

void TfrmMZSF_FPPrint::btnPrintCFQDClick() {
    const TInvoiceDeskRow* r = CurrentRow();
    if (!r) return;
    // Kind "2" marks the list as a reprint: registration number 1024 is passed as 补1024, for other
    // kinds as 1024.
    const QString reg = LoadedParameters.SF_FPLXBZ0.trimmed() == u"2" ? QStringLiteral("补") + r->RegistrationNo
                                                                       : r->RegistrationNo;
    PrintPrescriptionFeeList(QString::number(r->SettlementNo), reg);
}

void TfrmMZSF_FPPrint::btnQDInfoClick() {
    const TInvoiceDeskRow* r = CurrentRow();
    if (r) PrintReprintDayList(*r);
}

// ---- 门诊发票合并打印

TfrmMZSF_FPHBPrint::TfrmMZSF_FPHBPrint(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmMZSF_FPHBPrint"));
    setWindowTitle(QStringLiteral("门诊发票合并打印"));
    auto* root = new QVBoxLayout(this);
    edPJXH00_NEW000 = new QLineEdit(this);
    edPJXH00_NEW000->setObjectName(QStringLiteral("edPJXH00_NEW000"));
    // Never shown: it carries the serial from the caller to BtnPrintClick.
    edPJXH00_NEW000->setVisible(false);
    CL_ShowFP = new QListWidget(this);
    CL_ShowFP->setObjectName(QStringLiteral("CL_ShowFP"));
    CL_ShowFP->setMinimumSize(460, 220);
    root->addWidget(CL_ShowFP);
    auto* bar = new QHBoxLayout;
    bar->addStretch();
    BtnPrint = new QPushButton(QStringLiteral("打印(&P)"), this);
    BtnPrint->setObjectName(QStringLiteral("BtnPrint"));
    BtnExit = new QPushButton(QStringLiteral("退出(&X)"), this);
    BtnExit->setObjectName(QStringLiteral("BtnExit"));
    bar->addWidget(BtnPrint);
    bar->addWidget(BtnExit);
    root->addLayout(bar);
    connect(BtnPrint, &QPushButton::clicked, this, &TfrmMZSF_FPHBPrint::BtnPrintClick);
    connect(BtnExit, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmMZSF_FPHBPrint::BtnPrintClick() {
    if (running_) return;  // a second press while the merge runs does nothing
    running_ = true;
    const auto done = qScopeGuard([this] { running_ = false; });
    // Emptied before the selection is even checked, so amounts left from an earlier print cannot
    // mix with this one.
    ReissuedInvoiceAmounts.Clear();
    if (edPJXH00_NEW000->text().trimmed().isEmpty()) edPJXH00_NEW000->setText(QStringLiteral("0"));
    QList<qint64> ids;
    // Ids are gathered in list order and read back from the item text, so the items must keep the
    // format of MergeItemText.
    for (int i = 0; i < CL_ShowFP->count(); ++i)
        if (CL_ShowFP->item(i)->checkState() == Qt::Checked) ids << MergeItemInvoiceId(CL_ShowFP->item(i)->text());
    // None ticked and one ticked get different messages; from two on the merge goes ahead.
    if (ids.size() < 2) {
        ShowCaptionedBox(QStringLiteral("系统提示"),
                         ids.isEmpty() ? QStringLiteral("非法操作,请先选择要合并打印的发票!")
                                       : QStringLiteral("非法操作,合并打印的发票的数量至少要在两张发票以上!"),
                         IconWarning);
        CL_ShowFP->setFocus();
        return;
    }
    result = MergeInvoices(ids, edPJXH00_NEW000->text());
    // On a refusal the dialog stays open with its ticks, so the selection can be changed and tried
    // again.
    if (!result.ok) {
        ShowDetailMessage(QStringLiteral("操作失败"), result.message, result.detail);
        return;
    }
    InsuranceAccountBalanceText.clear();
    // The merge is committed by now, so the fields are read under the new invoice id. This must
    // come before the preview, and the setting decides which of the two sets is filled.
    if (LoadedParameters.SF_SFQYXFP_GZ.trimmed() == u"Y") LoadProvincialInvoiceReportFieldsById(result.newInvoiceId);
    else LoadProvincialReceiptFieldsById(result.newInvoiceId);
    PrintRegistered(QStringLiteral("合并发票(票据序号%1)").arg(result.serial),
                    [&] { PreviewReissuedInvoice(QStringLiteral(" "), QString(), result.newInvoiceId); });
    // every sum of this merge is spent: the next print starts from nothing
    ReissuedInvoiceAmounts.Clear();
    // Closes the dialog as accepted; the exit button and the refusals above never get here.
    accept();
}

// Without a ListQuery argument of "Y" the ordinary reprint window opens.
KAVREL_REGISTER_WINDOW(TfrmMZSF_FPPrint, [](const TWindowRequest& r) {
    return new TfrmMZSF_FPPrint(nullptr, r.arg(QStringLiteral("ListQuery")) == u"Y");
});
KAVREL_REGISTER_WINDOW(TfrmMZSF_FPHBPrint, [](const TWindowRequest& r) {
    auto* w = new TfrmMZSF_FPHBPrint(r.owner);
    w->edPJXH00_NEW000->setText(r.arg(QStringLiteral("edPJXH00_NEW000")));
    // One item per line: "812_...\n815_..." gives two entries, and blank lines at the end or
    // between are skipped.
    for (const QString& item : r.arg(QStringLiteral("CL_ShowFP")).split(u'\n', Qt::SkipEmptyParts)) {
        auto* i = new QListWidgetItem(item, w->CL_ShowFP);
        i->setFlags(i->flags() | Qt::ItemIsUserCheckable);
        // Setting a state is what makes the check box appear. Nothing is ticked in advance, so the
        // user picks each invoice to merge.
        i->setCheckState(Qt::Unchecked);
    }
    return w;
});
