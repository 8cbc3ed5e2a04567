/*
 * Lists the invoices of check-up units, found by card or by unit name, and prints a first invoice
 * or reprints an old one. The mode decides the query, the visible date columns and the path a
 * print takes, so it is set before a search. A search fills rows_ and the grid in the same order,
 * and the print paths take their keys from rows_, not from the cells. Both paths ask the user,
 * check the external invoicing system where it is used, run a stored procedure, commit, and only
 * then hand the invoice to PutOut. After that the list is read again.
 */
#include "charging/unitinvoices.h"

#include "cards/cardcheck.h"
#include "charging/cashzf.h"
#include "charging/contractsearch.h"
#include "charging/feeentrywindow.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/storedproc.h"
#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "foundation/text/money.h"
#include "foundation/text/numbers.h"
#include "foundation/ui/gridhelpers.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "foundation/ui/windowplacement.h"
#include "printing/invoicedispatch.h"
#include "printing/invoicingsystem.h"
#include "printing/provincialinvoice.h"
#include "shell/windowregistry.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Field name and title of each grid column. The positions are used elsewhere: ListUnitInvoices
// formats column 4 as an amount, SetMode hides 6 to 9, and the constructor lists the widths in
// this order. A new column has to be followed up in all three.
const char* const kColumns[][2] = {{"BRBLH0", "病历号"},   {"GHH000", "挂号号"},   {"FPBH00", "票据序号"},
                                   {"BRXM00", "姓名"},     {"FPJE00", "发票金额"}, {"CZYXM0", "操作员"},
                                   {"JZRQ00", "结账日期"}, {"JZSJ00", "结账时间"}, {"FPDYRQ", "打印日期"},
                                   {"FPDYSJ", "打印时间"}};

QString text(const QVariantMap& m, const char* name) { return m.value(QString::fromLatin1(name)).toString(); }
bool on(const QString& flag) { return flag.trimmed() == QLatin1String("Y"); }

// The invoice goes out through the external invoicing system (the third way of the output).
bool toInvoicingSystem() {
    // Type "2" together with SF_SFQYXFP_GZ goes first and rules this way out, even when both other
    // switches are "Y". PutOut tests the same pair in its first branch, so the two conditions must
    // stay alike.
    const TLoadedParameters& P = LoadedParameters;
    return !(P.SF_FPLXBZ0.trimmed() == u"2" && on(P.SF_SFQYXFP_GZ)) && on(P.SF_SFQYCZPJKPJK) && on(P.SF_QYKPXT);
}

// Asked before anything is written: an invoice committed while the invoicing system cannot be
// reached would stand without its ticket.
bool invoicingReachable() {
    // KpConnect is called only when the invoice would really go that way; other desks print
    // without a connection.
    if (!toInvoicingSystem() || KpConnect() == 1) return true;
    ShowCaptionedBox(QStringLiteral("错误"), QStringLiteral("连接开票软件未成功，请检查系统！"), IconError);
    return false;
}

// A procedure's refusal: its unit is rolled back and the refusal shown.
bool refused(const StoredProc& p) {
    if (!p.Failed()) return false;
    // Rolled back before the message is shown, so the transaction does not stay open while the
    // user reads it. Callers only have to leave.
    ExecSql(QStringLiteral("RollBack"));
    ShowDetailMessage(QStringLiteral("操作失败"), p.YHMSG0(), p.SYSMSG());
    return true;
}

}  // namespace

// Builds the text and its binds without running them. A card number goes before a unit name, and
// with both empty no filter is added and every invoice of the mode is listed. Each payment part is
// wrapped in coalesce because one null would make the whole sum null: 80 plus null has to stay 80.
TVisitListQuery BuildUnitInvoiceQuery(bool reprint, const QString& cardNo, const QString& unitName) {
    TVisitListQuery q;
    // reprint: every printed invoice, the units' and the desk's alike
    q.sql = reprint ? QStringLiteral("select f.*, coalesce(f.XJFKJE, 0) + coalesce(f.ZZFKJE, 0) + coalesce(f.YHKJE0, 0)"
                                     " as FPJE00 from vw_sf_fp0000 f where f.DYBZ00 = 'Y'")
                    : QStringLiteral("select f.*, coalesce(f.XJFKJE, 0) + coalesce(f.ZZFKJE, 0) as FPJE00 from vw_sf_tjfp00 f"
                                     " where f.DYBZ00 = 'N'");
    if (!cardNo.isEmpty()) {
        q.sql += QStringLiteral(" and f.BRID00 in (select k.BRID00 from IC_YHXX00 k where k.ICKH00 = :card)");
        q.binds.append({QStringLiteral("card"), cardNo});
    } else if (!unitName.isEmpty()) {
        q.sql += QStringLiteral(" and f.BRID00 in (select u.BRID00 from BM_TYDWB0 u where u.DWMC00 = :dwmc)");
        q.binds.append({QStringLiteral("dwmc"), unitName});
    }
    return q;
}

TfrmMZSF_TJBRPJDY::TfrmMZSF_TJBRPJDY(QMdiArea* area) : TfrmOperateModel(area) {
    setObjectName(QStringLiteral("frmMZSF_TJBRPJDY"));
    auto* top = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    auto button = [](QWidget* parent, const char* name, const char* caption) {
        auto* b = new QPushButton(QString::fromUtf8(caption), parent);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    auto* cardPage = new QWidget(PageControl1);
    auto* cg = new QHBoxLayout(cardPage);
    cg->addWidget(new QLabel(QStringLiteral("就诊卡号"), cardPage));
    edICKH00 = new QLineEdit(cardPage);
    edICKH00->setObjectName(QStringLiteral("edICKH00"));
    // The filter on the two edits is what makes Enter start a search; see eventFilter.
    edICKH00->installEventFilter(this);
    cg->addWidget(edICKH00);
    BitBtn1 = button(cardPage, "BitBtn1", "读卡(&R)");
    btnFindCard = button(cardPage, "btnFindCard", "查找(&U)");
    cg->addWidget(BitBtn1);
    cg->addWidget(btnFindCard);
    cg->addStretch();
    PageControl1->addTab(cardPage, QStringLiteral(" 按就诊卡(&I) "));
    auto* unitPage = new QWidget(PageControl1);
    auto* ug = new QHBoxLayout(unitPage);
    ug->addWidget(new QLabel(QStringLiteral("特约单位"), unitPage));
    edDWMC00 = MakeUnitLookupEdit(unitPage, "edDWMC00");
    edDWMC00->installEventFilter(this);
    ug->addWidget(edDWMC00);
    btnFindUnit = button(unitPage, "btnFindUnit", "查找(&U)");
    ug->addWidget(btnFindUnit);
    ug->addStretch();
    PageControl1->addTab(unitPage, QStringLiteral("按特约单位(&T) "));
    // The tabs keep to their own height, which leaves the spare room to the grid.
    PageControl1->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    top->addWidget(PageControl1);

    QStringList titles;
    for (const auto& c : kColumns) titles << QString::fromUtf8(c[1]);
    DBGrid1 = MakeListGrid(this, "DBGrid1", titles, {110, 100, 90, 90, 80, 70, 76, 70, 76, 70});
    DBGrid1->horizontalHeader()->setStretchLastSection(false);  // the amount stays beside its row
    top->addWidget(DBGrid1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnPrint = button(this, "btnPrint", "打印(&P)");
    btnPrint->setDefault(true);
    btnPrint->setEnabled(false);
    btnExit = button(this, "btnExit", "退出(&X)");
    buttons->addWidget(btnPrint);
    buttons->addWidget(btnExit);
    top->addLayout(buttons);
    btnFindCard->setEnabled(false);
    btnFindUnit->setEnabled(false);

    connect(edICKH00, &QLineEdit::textChanged, this, [this](const QString& t) { btnFindCard->setEnabled(!t.isEmpty()); });
    // A name of blanks would be trimmed to nothing and list every unit, so it does not enable the
    // search.
    connect(edDWMC00, &QLineEdit::textChanged, this,
            [this](const QString& t) { btnFindUnit->setEnabled(!t.trimmed().isEmpty()); });
    connect(btnFindCard, &QPushButton::clicked, this, [this] { ListUnitInvoices(1); });
    connect(btnFindUnit, &QPushButton::clicked, this, [this] { ListUnitInvoices(1); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { ReadCardClick(); });
    connect(btnPrint, &QPushButton::clicked, this, [this] { PrintClick(); });
    connect(DBGrid1, &QTableWidget::cellDoubleClicked, this, [this] {
        // A double click does not pass through the button and has to respect its disabled state
        // itself.
        if (btnPrint->isEnabled()) PrintClick();
    });
    connect(btnExit, &QPushButton::clicked, this, [this] { close(); });

    // Comes last because it hides columns of DBGrid1, which must exist by then.
    SetMode(QStringLiteral("打印"));
}

void TfrmMZSF_TJBRPJDY::showEvent(QShowEvent* event) {
    TfrmOperateModel::showEvent(event);
    // Show events come again whenever the window is hidden and shown; the card and unit defaults
    // are set up only once, so they do not overwrite what was typed since.
    if (shown_) return;
    shown_ = true;
    SetupCardEdit(BitBtn1, edICKH00);
    TakeUnitLookupDefaults(edDWMC00);
    PageControl1->setCurrentIndex(0);
}

void TfrmMZSF_TJBRPJDY::SetMode(const QString& mode) {
    // Any text other than "打印" means reprint. First prints show the settlement date and time,
    // reprints the print date and time. Rows already listed are not read again here.
    Reprint = mode != QStringLiteral("打印");
    setWindowTitle(Reprint ? QStringLiteral("体检单位票据补打") : QStringLiteral("体检单位票据打印"));
    DBGrid1->setColumnHidden(6, Reprint);
    DBGrid1->setColumnHidden(7, Reprint);
    DBGrid1->setColumnHidden(8, !Reprint);
    DBGrid1->setColumnHidden(9, !Reprint);
}

void TfrmMZSF_TJBRPJDY::ReadCardClick() {
    QString cardNo;
    ReadCardChecked(QStringLiteral("1"), cardNo);
    if (cardNo.trimmed().isEmpty()) return;
    edICKH00->setText(cardNo);
    // ListUnitInvoices takes its search value from the open tab, so the card tab must be in front
    // before the call, even if the card was read from elsewhere.
    PageControl1->setCurrentIndex(0);
    ListUnitInvoices(1);
}

// The grid row is also the index into rows_, which holds as long as the grid is not sorted on its
// own. -1 when nothing is listed.
int TfrmMZSF_TJBRPJDY::CurrentRow() const { return rows_.isEmpty() ? -1 : DBGrid1->currentRow(); }

// The flag decides only about the message for an empty result: 1 for a search by the user, 0 for
// the refresh after a print, where an empty list is nothing unusual.
void TfrmMZSF_TJBRPJDY::ListUnitInvoices(int flag) {
    const bool card = PageControl1->currentIndex() == 0;
    const TVisitListQuery list = BuildUnitInvoiceQuery(Reprint, card ? edICKH00->text().trimmed() : QString(),
                                                       card ? QString() : edDWMC00->text().trimmed());
    // Emptied before the query, so if it cannot be opened the old rows are gone and printing is
    // disabled.
    rows_.clear();
    try {
        DbQuery q(&dm().DBHis);
        q.SetSql(list.sql);
        for (const auto& b : list.binds) q.Bind(b.first, b.second);
        q.Open();
        for (; !q.Eof(); q.Next()) {
            QVariantMap m;
            // Every field is kept, since printing needs keys the grid does not show, such as
            // BRID00 and JZDH00. The names are upper-cased because the lookups use capitals and
            // QVariantMap keys are case-sensitive.
            for (int i = 0; i < q.FieldCount(); ++i) m.insert(q.FieldName(i).toUpper(), q.Field(i).AsString());
            rows_.append(std::move(m));
        }
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("查找体检单位发票失败"), e.message());
    }
    DBGrid1->setRowCount(int(rows_.size()));
    for (int r = 0; r < rows_.size(); ++r)
        for (int c = 0; c < int(std::size(kColumns)); ++c) {
            QString value = rows_[r].value(QString::fromLatin1(kColumns[c][0])).toString();
            const bool amount = c == 4;
            // Only the cell is cut to two decimals; rows_ keeps the text of the database.
            if (amount) value = Money::fromDbText(value).toString(2);
            DBGrid1->setItem(r, c, MakeListCell(value, amount));
        }
    btnPrint->setEnabled(!rows_.isEmpty());
    // Gives the print button a current row at once.
    if (!rows_.isEmpty()) DBGrid1->setCurrentCell(0, 0);
    else if (flag == 1) ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("没有找到符合条件的记录！"), IconInformation);
}

// Opens the payment dialog with the whole sum prefilled as one cash line, and returns true only if
// it was accepted. It neither commits nor rolls back itself; on false the caller has to undo the
// settlement.
bool TfrmMZSF_TJBRPJDY::CollectUnitPayment(qint64 paymentDocNo, const QVariantMap& row) {
    const TLoadedParameters& P = LoadedParameters;
    const Money total = Money::fromDbText(text(row, "BRZJE0"));
    const Money due = RoundMoneyByParam(total);
    TfrmMZSF_CASHZF dlg(this);
    // These are globals, not members of the dialog, and could still hold the values of an earlier
    // payment or refund.
    PayRefundFlag = 0;
    PayOriginalBankCardAmount = 0;
    PayLockedRows = 0;
    dlg.edZJE000->setText(total.toString(2));
    dlg.edYFJE00->setText(due.toString(2));
    dlg.edJZJE00->setText(QStringLiteral("0.00"));
    // With SF_SFCYSSWR on, the unrounded total is put in with one decimal, otherwise the rounded
    // due sum. SF_ZY_FFJJ adds 490 units, which is 0.0490: 12.31 becomes 12.3590 and 12.30 becomes
    // 12.3490, so rounding to the nearest tenth lifts the first to 12.4 and leaves the second at
    // 12.3.
    const QString amount = on(P.SF_SFCYSSWR)
                               ? (on(P.SF_ZY_FFJJ) ? total + Money::fromUnits(490) : total).format(QStringLiteral("0.0"))
                               : due.toString(2);
    // The two null entries stand for the amount. It fills both places because the rate between
    // them is 1.00. Column 0 is left alone.
    const char* const cells[] = {"现金", "人民币", nullptr, "1.00", nullptr};
    for (int c = 0; c < 5; ++c)
        dlg.SGrid->setItem(0, c + 1, new QTableWidgetItem(cells[c] ? QString::fromUtf8(cells[c]) : amount));
    dlg.edHBLX00->setCurrentText(QStringLiteral("人民币"));
    dlg.edHL0000->setText(QStringLiteral("1.00"));
    dlg.edZHJE00->setText(QStringLiteral("0"));
    // A double holds whole numbers exactly up to 2^53, which bounds the document number passed
    // here.
    dlg.StartPayment(static_cast<double>(paymentDocNo));
    dlg.BtnCancel->setVisible(true);
    PlaceAtDesignedTop(&dlg, 220, this);
    return RunModal(dlg) == QDialog::Accepted;
}

void TfrmMZSF_TJBRPJDY::PrintClick() {
    const int r = CurrentRow();
    if (r < 0 || r >= rows_.size()) return;
    // A copy, because the refresh at the end of both paths clears rows_ while row is still in
    // scope.
    const QVariantMap row = rows_[r];
    if (Reprint) ReprintOld(row);
    else PrintNew(row);
}

// The unit's settlement, its payment and the print: "Commit" (or the payment dialog's) before the
// invoice is put out, "RollBack" after any refusal, so nothing prints uncommitted.
void TfrmMZSF_TJBRPJDY::PrintNew(const QVariantMap& row) {
    if (!AskOkCancel(QStringLiteral("确定要进行缴费及打印发票吗？"), QStringLiteral("提示"))) return;
    if (!invoicingReachable()) return;
    const qint64 unitPatient = text(row, "BRID00").toLongLong();
    qint64 invoice = 0;
    try {
        DbQuery q(&dm().DBHis);
        // A unit without a row counts as 0 and pays now; if its rows differ, the highest value
        // decides.
        q.SetSql(QStringLiteral("select coalesce(max(JZXE00), 0) from BM_TYDWB0 where BRID00 = :b"));
        q.Bind(QStringLiteral("b"), unitPatient);
        q.Open();
        const int paysLater = q.Field(0).AsInteger();
        q.Close();
        StoredProc p(QStringLiteral("SP_SF_TJDWPJDY"));
        p.In("AD_BRID00", unitPatient)
            .In("AD_TJJZDH", text(row, "JZDH00").toLongLong())
            .In("AD_TJPJH0", text(row, "PJH000").toLongLong())
            .In("AD_ZFJE00", Money::fromDbText(text(row, "BRZJE0")).toDbText())
            .In("AD_CZY000", LoginSession.OperatorId)
            .In("AS_CZYXM0", LoginSession.OperatorName)
            .In("AS_JZXE00", QString::number(paysLater))
            .Out("AD_PJH000")
            .Out("AD_DJH000")
            .Messages();
        dm().ExecProc(p);
        if (refused(p)) return;
        invoice = p.Value(QStringLiteral("AD_PJH000")).toLongLong();
        if (paysLater != 1) {
            // The settlement is still uncommitted while the dialog is open, so a cancelled payment
            // takes the new invoice back with it.
            if (!CollectUnitPayment(p.Value(QStringLiteral("AD_DJH000")).toLongLong(), row)) {
                ExecSql(QStringLiteral("RollBack"));
                return;
            }
            // Runs after the dialog has committed the payment, as a unit of its own. A refusal
            // takes back only this rebooking, and the invoice is still put out.
            if (FeeEntrySites.RebookUnitInvoicePayment) {
                StoredProc rebook(QStringLiteral("SP_SF_TJDWPJ_ZFFS"));
                rebook.In("AD_PJH000", invoice).Messages();
                dm().ExecProc(rebook);
                if (!refused(rebook)) ExecSql(QStringLiteral("Commit"));
            }
        } else {
            ExecSql(QStringLiteral("Commit"));
        }
        // Past the commit: a database error from here still reaches the handler below, but its
        // RollBack no longer undoes the settlement.
        PutOut(invoice, QString::number(unitPatient));
        ListUnitInvoices(0);
    } catch (const EDatabaseError& e) {
        ExecSql(QStringLiteral("RollBack"));
        ShowCaptionedBox(QStringLiteral("提示框"), QStringLiteral("打印体检单位发票失败!\n") + e.message(), IconWarning);
    }
}

void TfrmMZSF_TJBRPJDY::ReprintOld(const QVariantMap& row) {
    // Compared by operator number, while the message names the operator. Checked before the
    // question, so another operator is turned away at once.
    if (text(row, "CZYBH0").trimmed() != QString::number(LoginSession.OperatorId)) {
        ShowCaptionedBox(QStringLiteral("警告"),
                         QStringLiteral("该发票原打印操作员是") + text(row, "CZYXM0").trimmed() +
                             QStringLiteral(",只能由该操作员才能进行补打"),
                         IconWarning);
        return;
    }
    if (!AskOkCancel(QStringLiteral("确定要进行补打发票吗？"), QStringLiteral("提示"))) return;
    if (!invoicingReachable()) return;
    try {
        StoredProc p(QStringLiteral("SP_SF_TJDWPJBD"));
        // The procedure returns a number of its own in AD_NEWPJH; the output uses that one, not
        // the PJH000 of the listed row.
        p.In("AD_PJH000", text(row, "PJH000").toLongLong())
            .In("AD_CZY000", LoginSession.OperatorId)
            .In("AS_CZYXM0", LoginSession.OperatorName)
            .Out("AD_NEWPJH")
            .Messages();
        dm().ExecProc(p);
        if (refused(p)) return;
        ExecSql(QStringLiteral("Commit"));
        PutOut(p.Value(QStringLiteral("AD_NEWPJH")).toLongLong(), QStringLiteral("0"));
        ListUnitInvoices(0);
    } catch (const EDatabaseError& e) {
        ExecSql(QStringLiteral("RollBack"));
        ShowCaptionedBox(QStringLiteral("提示框"), QStringLiteral("补打体检单位发票失败!\n") + e.message(), IconWarning);
    }
}

// Sends a committed invoice out in one of three ways: provincial print, local print or the
// external invoicing system. The caller must have committed, because a failed print is only
// reported here and the invoice remains.
void TfrmMZSF_TJBRPJDY::PutOut(qint64 invoiceId, const QString& patientIdText) {
    const TLoadedParameters& P = LoadedParameters;
    DbQuery q(&dm().DBHis);
    // Settlement and serial are read by the new invoice number, since the listed row still
    // describes the state before the procedure ran.
    q.SetSql(QStringLiteral("select JZDH00, FPBH00 from vw_sf_fp0000 where PJH000 = :p"));
    q.Bind(QStringLiteral("p"), invoiceId);
    q.Open();
    const qint64 settlement = q.Field(0).AsString().toLongLong();
    const QString serial = q.Field(1).AsString();
    q.Close();
    CheckupInvoiceFlag = QStringLiteral("Y");
    SplitWindowMode = QStringLiteral("1");
    CurrentInvoiceId = invoiceId;
    // The destructor puts the flag back on every way out, including an exception; left at "Y" it
    // would still be set for the next invoice printed elsewhere. SplitWindowMode and
    // CurrentInvoiceId keep their values.
    struct Reset {
        ~Reset() { CheckupInvoiceFlag = QStringLiteral("N"); }
    } reset;
    try {
    if (P.SF_FPLXBZ0.trimmed() == u"2" && on(P.SF_SFQYXFP_GZ)) {
        SplitOrPrintProvincialInvoice(QString::number(settlement), QString::number(invoiceId), patientIdText, QString(),
                                      QStringLiteral("N"), QStringLiteral("N"));
    } else if (!toInvoicingSystem()) {
        PrintInvoiceAfterCharge(serial, QString(), settlement);
    } else {
        // The ticket number is fetched immediately before the transfer that uses it, with the same
        // trimmed setting in both calls.
        const QString ticket = KpGetCurrentTicketNo(P.SF_KP_MZFPDYPLBH.trimmed());
        KpTransferInvoice(P.SF_KP_MZFPDYPLBH.trimmed(), ticket, P.SF_KP_FPZRDYMS, settlement);
    }
    } catch (const EDatabaseError&) {
        // Database errors go on to the caller's handler. Handlers are tried in order, so this one
        // has to stand before the general one.
        throw;
    } catch (const std::exception& e) {
        // the invoice stands with its number: the reprint puts it out again
        ShowWarningBox(QStringLiteral("体检单位发票已保存,发票未能打印:") + QString::fromUtf8(e.what()) +
                       QStringLiteral("\n请在体检单位票据补打中补打该发票!"));
    }
}

bool TfrmMZSF_TJBRPJDY::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == edICKH00 && btnFindCard->isEnabled()) ListUnitInvoices(1);
            if (watched == edDWMC00 && btnFindUnit->isEnabled()) ListUnitInvoices(1);
            // Enter is swallowed in both edits even while their search is disabled, so it goes no
            // further. For other watched objects the key passes on, without asking the base class.
            return watched == edICKH00 || watched == edDWMC00;
        }
        if (key == Qt::Key_Escape) {
            close();
            return true;
        }
    }
    return TfrmOperateModel::eventFilter(watched, event);
}

// An empty mode opens the window for first prints; any other text is handed to SetMode, which
// replaces the mode set by the constructor before the window is returned.
KAVREL_REGISTER_WINDOW(TfrmMZSF_TJBRPJDY, [](const TWindowRequest& r) {
    auto* w = new TfrmMZSF_TJBRPJDY;
    w->SetMode(r.mode.isEmpty() ? QStringLiteral("打印") : r.mode);
    return w;
});
