/*
 * Lets a cashier search for invoices, see the lines of the selected one and cancel its settlement.
 * The query button, a card read and Enter in a search field all end in listInvoices, which fills
 * rows_ and DBGrid1 together. Grid row i stands for rows_[i], and both showLines and BtnPrintClick
 * rely on that to turn the current row into a settlement. The constructor loads the settings and
 * builds the widgets, while the first show fills in the defaults. After a committed cancellation
 * the list is read again with the same search fields.
 */
#include "charging/settlementcancelwindow.h"

#include "cards/cardcheck.h"
#include "cards/cardinput.h"
#include "cards/cardreading.h"
#include "foundation/appclock.h"
#include "foundation/db/dberror.h"
#include "foundation/session.h"
#include "foundation/ui/gridhelpers.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "printing/invoicingsystem.h"
#include "shell/windowregistry.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// "20261231" becomes "2026-12-31"; text of any other length, empty included, is returned
// unchanged.
QString cxDayText(const QString& ymd) {
    return ymd.size() == 8 ? ymd.left(4) + u'-' + ymd.mid(4, 2) + u'-' + ymd.mid(6, 2) : ymd;
}

}  // namespace

TfrmMZSF_CANCEL_BRJS00::TfrmMZSF_CANCEL_BRJS00(QMdiArea* area) : TfrmOperateModel(area) {
    setObjectName(QStringLiteral("frmMZSF_CANCEL_BRJS00"));
    baseCaption_ = QStringLiteral("病人取消结算");
    setWindowTitle(baseCaption_);
    setAttribute(Qt::WA_DeleteOnClose);
    setKeyPreview(true);
    // Read once per window, so a changed setting applies from the next time the window is opened.
    P_ = LoadCancelParameters();
    build();
}

// Widgets come first and signals last: a row change in DBGrid1 runs showLines, which needs DBGrid2
// to exist already.
void TfrmMZSF_CANCEL_BRJS00::build() {
    auto* root = new QVBoxLayout(this);
    auto* box = new QGroupBox(QStringLiteral("查询病人信息(&S)"), this);
    auto* g = new QGridLayout(box);
    auto label = [&](const QString& t, int row, int col) {
        g->addWidget(new QLabel(t, box), row, col, Qt::AlignRight | Qt::AlignVCenter);
    };
    auto edit = [&](const char* name) {
        auto* e = new QLineEdit(box);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    edICKH00 = edit("edICKH00");
    BitBtn1 = new QPushButton(QStringLiteral("读卡(&R)"), box);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    edJZDH00 = edit("edJZDH00");
    edJZDH00->setMaxLength(20);  // a longer number is refused with a message, not cut
    edGHH000 = edit("edGHH000");
    // The same 12 characters to which ListCancellableInvoices pads the number, so typed text
    // cannot exceed the padded width.
    edGHH000->setMaxLength(12);
    edCZY000 = new TInputEditBDE(box);
    edCZY000->setObjectName(QStringLiteral("edCZY000"));
    edCZRQ00 = new QDateEdit(box);
    edCZRQ00->setObjectName(QStringLiteral("edCZRQ00"));
    edCZRQ00_End = new QDateEdit(box);
    edCZRQ00_End->setObjectName(QStringLiteral("edCZRQ00_End"));
    for (QDateEdit* d : {edCZRQ00, edCZRQ00_End}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        // Measured from a full date in the field's own font, with 40 pixels to spare, so the year
        // is not cut off when the font changes.
        d->setMinimumWidth(d->fontMetrics().horizontalAdvance(QStringLiteral("2026-12-31")) + 40);
    }
    BtnQuery = new QPushButton(QStringLiteral("查询(&U)"), box);
    BtnQuery->setObjectName(QStringLiteral("BtnQuery"));
    BitBtn3 = new QPushButton(QStringLiteral("退出(&X)"), box);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));

    label(QStringLiteral("就诊卡号"), 0, 0);
    g->addWidget(edICKH00, 0, 1);
    g->addWidget(BitBtn1, 0, 2);
    label(QStringLiteral("票据号"), 0, 3);
    g->addWidget(edJZDH00, 0, 4);
    label(QStringLiteral("挂号号"), 0, 5);
    g->addWidget(edGHH000, 0, 6);
    label(QStringLiteral("操作员"), 1, 0);
    g->addWidget(edCZY000, 1, 1, 1, 2);
    label(QStringLiteral("发票日期"), 1, 3);
    g->addWidget(edCZRQ00, 1, 4);
    label(QStringLiteral("至"), 1, 5);
    g->addWidget(edCZRQ00_End, 1, 6);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BtnQuery);
    buttons->addWidget(BitBtn3);
    g->addLayout(buttons, 1, 7);
    g->setColumnStretch(1, 2);
    g->setColumnStretch(4, 1);
    g->setColumnStretch(6, 1);
    root->addWidget(box);

    // The reference changes the edit's own options, so nothing has to be written back. The four
    // InputField entries name columns added just above and must follow them if those change. The
    // search takes the edit's text as the operator's name, not as a number.
    TQueryOption& o = edCZY000->QueryOption();
    o.TableName = QStringLiteral("VW_SF_SFY000");
    o.AddField(QStringLiteral("ZWXM00"), QStringLiteral("姓名"), 100);
    o.AddField(QStringLiteral("XKH000"), QStringLiteral("胸卡号"), 60);
    o.AddField(QStringLiteral("PYSM00"), QStringLiteral("拼音编码"), 80);
    o.AddField(QStringLiteral("WBSM00"), QStringLiteral("五笔编码"), 80);
    o.AddField(QStringLiteral("BMMC00"), QStringLiteral("科室"), 100);
    o.InputFieldBM = QStringLiteral("XKH000");
    o.InputFieldMC = QStringLiteral("ZWXM00");
    o.InputFieldPYM = QStringLiteral("PYSM00");
    o.InputFieldWBM = QStringLiteral("WBSM00");
    edCZY000->setDataBaseName(QStringLiteral("His_DB"));

    root->addWidget(new QLabel(QStringLiteral("发票列表:"), this));
    // The order of these nine columns is fixed by the cell indexes in listInvoices; a new column
    // needs a title, a width and a matching setItem there.
    DBGrid1 = MakeListGrid(this, "DBGrid1",
                           {QStringLiteral("票据号"), QStringLiteral("发票号"), QStringLiteral("挂号号"), QStringLiteral("病历号"),
                            QStringLiteral("姓名"), QStringLiteral("金额"), QStringLiteral("结算员"), QStringLiteral("已打印"),
                            QStringLiteral("发票日期")},
                           {90, 100, 110, 110, 80, 80, 80, 56, 90});
    root->addWidget(DBGrid1, 3);
    root->addWidget(new QLabel(QStringLiteral("结算明细:"), this));
    DBGrid2 = MakeListGrid(this, "DBGrid2", {QStringLiteral("项目"), QStringLiteral("金额")}, {200, 100});
    // the amount stays beside its item, however wide the window
    DBGrid2->horizontalHeader()->setStretchLastSection(false);
    DBGrid2->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    DBGrid2->setMaximumWidth(520);
    root->addWidget(DBGrid2, 2);
    auto* bottom = new QHBoxLayout;
    cbYBCX = new QCheckBox(QStringLiteral("不发送医保冲销请求"), this);
    cbYBCX->setObjectName(QStringLiteral("cbYBCX"));
    bottom->addWidget(cbYBCX);
    bottom->addStretch();
    BtnPrint = new QPushButton(QStringLiteral("取消结算(&C)"), this);
    BtnPrint->setObjectName(QStringLiteral("BtnPrint"));
    // Stays off until listInvoices has found at least one row.
    BtnPrint->setEnabled(false);
    bottom->addWidget(BtnPrint);
    root->addLayout(bottom);

    connect(BtnQuery, &QPushButton::clicked, this, &TfrmMZSF_CANCEL_BRJS00::BtnQueryClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmMZSF_CANCEL_BRJS00::BitBtn1Click);
    connect(BitBtn3, &QPushButton::clicked, this, &QWidget::close);
    connect(BtnPrint, &QPushButton::clicked, this, &TfrmMZSF_CANCEL_BRJS00::BtnPrintClick);
    // Takes the time whenever the field holds exactly one character, normally the first key of an
    // entry. Text set whole, as by BitBtn1Click, jumps past that length and leaves the time alone.
    connect(edICKH00, &QLineEdit::textChanged, this, [](const QString& t) {
        if (t.size() == 1) CardInputStartTime = QDateTime::currentDateTime();
    });
    // The signal also fires when only the column changes; comparing the rows saves reading the
    // same lines from the database again.
    connect(DBGrid1, &QTableWidget::currentCellChanged, this, [this](int row, int, int prev, int) {
        if (row != prev) showLines();
    });
    // These are the three fields that FormKeyDown tells apart by sender.
    for (QWidget* w : {static_cast<QWidget*>(edICKH00), static_cast<QWidget*>(edJZDH00), static_cast<QWidget*>(edGHH000)})
        w->installEventFilter(this);
}

// Qt sends a show event each time the window is shown again. shown_ limits the setup to the first
// one, so later ones do not overwrite what the cashier has typed.
void TfrmMZSF_CANCEL_BRJS00::showEvent(QShowEvent* event) {
    TfrmOperateModel::showEvent(event);
    if (shown_) return;
    shown_ = true;
    // A card reader that cannot be set up must not keep the window from opening; searches by
    // number, date and operator work without it.
    try {
        SetupCardEdit(BitBtn1, edICKH00);
    } catch (const std::exception&) {
    }
    const QDate today = AppClock::now().date();
    edCZRQ00->setDate(today);
    edCZRQ00_End->setDate(today);
    edCZY000->TakeOperatorDefaults(edCZY000->QueryOption().RecordNumber);
    // With the own name preset, the first search lists the cashier's own invoices of today and
    // those of "系统".
    edCZY000->setText(LoginSession.OperatorName);
    // Typing is locked, so the number has to come from the read button, whose setText works on a
    // disabled field too. BtnPrintClick passes this text on as the card that was read.
    if (P_.SF_MZBRQXJSSFYDK == u"Y") edICKH00->setEnabled(false);
    // Only describes the connection in the title; CancelSettlement connects again before it writes
    // anything.
    if (P_.InvoicingSystem) setWindowTitle(baseCaption_ + KpConnectAndDescribe(0));
    FocusCardEditForSwipe(edICKH00);
}

// The entry for searches the cashier starts, which report an empty result. The re-read after a
// cancellation calls listInvoices directly to stay quiet.
void TfrmMZSF_CANCEL_BRJS00::ListInvoices() { listInvoices(true); }

void TfrmMZSF_CANCEL_BRJS00::listInvoices(bool announceEmpty) {
    TCancelSearch s;
    s.CardNo = edICKH00->text();
    s.SettlementNo = edJZDH00->text();
    s.RegistrationNo = edGHH000->text();
    s.OperatorName = edCZY000->text();
    s.From = edCZRQ00->date();
    s.To = edCZRQ00_End->date();
    // A refused search returns before rows_ or the grids are touched, so the old list stays
    // complete and still matches its rows.
    const QString refused = CancelSearchError(s);
    if (!refused.isEmpty()) {
        ShowCaptionedBox(QStringLiteral("提示"), refused, IconWarning);
        edJZDH00->setFocus();
        edJZDH00->selectAll();
        return;
    }
    rows_ = ListCancellableInvoices(s);
    // Going through zero rows discards the old cells and the current row. Should that signal a row
    // change, showLines meets row -1 and returns without reading.
    DBGrid1->setRowCount(0);
    DBGrid1->setRowCount(static_cast<int>(rows_.size()));
    for (int i = 0; i < rows_.size(); ++i) {
        const TCancelInvoiceRow& r = rows_[i];
        DBGrid1->setItem(i, 0, MakeListCell(QString::number(r.SettlementNo)));
        DBGrid1->setItem(i, 1, MakeListCell(r.InvoiceSerial));
        DBGrid1->setItem(i, 2, MakeListCell(r.RegistrationNo));
        DBGrid1->setItem(i, 3, MakeListCell(r.RecordNo));
        DBGrid1->setItem(i, 4, MakeListCell(r.PatientName));
        DBGrid1->setItem(i, 5, MakeListCell(r.Total.toString(2), true));
        DBGrid1->setItem(i, 6, MakeListCell(r.OperatorName));
        DBGrid1->setItem(i, 7, MakeListCell(r.Printed == u"Y" ? QStringLiteral("是") : QStringLiteral("否")));
        DBGrid1->setItem(i, 8, MakeListCell(cxDayText(r.InvoiceDate)));
    }
    BtnPrint->setEnabled(!rows_.isEmpty());
    if (rows_.isEmpty()) {
        DBGrid2->setRowCount(0);
        // Leaves before the message, so cancelling the last listed invoice is not followed by a
        // "nothing found" box.
        if (!announceEmpty) return;
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("系统查找不到满足条件的发票记录！"), IconInformation);
        edGHH000->setFocus();
        return;
    }
    DBGrid1->setCurrentCell(0, 0);
    // Called directly so that the lines of the first row appear without depending on the grid's
    // change signal.
    showLines();
    DBGrid1->setFocus();
    // Skipping the scheme's reversal is a choice for one cancellation; clearing the tick with a
    // newly filled list keeps it from carrying over to the next patient.
    cbYBCX->setChecked(false);
}

// Empties the lines before checking the row, so that lines of an earlier invoice do not remain
// when no row is current.
void TfrmMZSF_CANCEL_BRJS00::showLines() {
    DBGrid2->setRowCount(0);
    const int row = DBGrid1->currentRow();
    if (row < 0 || row >= rows_.size()) return;
    const QList<TCancelLine> lines = LoadSettlementLines(rows_[row].SettlementNo);
    DBGrid2->setRowCount(static_cast<int>(lines.size()));
    for (int i = 0; i < lines.size(); ++i) {
        DBGrid2->setItem(i, 0, MakeListCell(lines[i].Name));
        DBGrid2->setItem(i, 1, MakeListCell(lines[i].Amount.toString(2), true));
    }
}

// Searches by the other fields alone, since a card number left from an earlier read would narrow
// the result to that patient. When SF_MZBRQXJSSFYDK is "Y", a row found this way needs a card read
// before it can be cancelled.
void TfrmMZSF_CANCEL_BRJS00::BtnQueryClick() {
    edICKH00->clear();
    ListInvoices();
}

// A read that yields no number blanks the field and leaves the list as it was. Otherwise the
// number is combined with whatever the other search fields hold.
void TfrmMZSF_CANCEL_BRJS00::BitBtn1Click() {
    PromptInsertCard(1);
    QString card;
    edICKH00->setText(ReadCardChecked(QStringLiteral("1"), card));
    if (!edICKH00->text().trimmed().isEmpty()) ListInvoices();
}

void TfrmMZSF_CANCEL_BRJS00::BtnPrintClick() {
    const int row = DBGrid1->currentRow();
    if (cancelling_ || row < 0 || row >= rows_.size()) return;
    cancelling_ = true;  // a second press while the first waits for the scheme does nothing
    BtnPrint->setEnabled(false);
    TCancelRequest r;
    // Copied, not referenced: if a search replaced rows_ while the cancellation shows its boxes,
    // the request would still hold the invoice the cashier chose.
    r.Row = rows_[row];
    r.CardNo = edICKH00->text().trimmed();
    r.NoInsuranceReversal = cbYBCX->isChecked();
    result_ = CancelSettlement(r, P_);
    cancelling_ = false;
    BtnPrint->setEnabled(!rows_.isEmpty());
    // CancelledNotVoided goes on to the re-read just like Cancelled, because in both cases the
    // settlement is already cancelled in the database.
    if (result_.Outcome == CancelOutcome::Stopped) {
        // Repeats the permission check to recognise that kind of stop, and puts the focus on the
        // list so that another row can be picked.
        if (!OperatorMayCancel(r.Row, LoginSession.OperatorId, P_)) DBGrid1->setFocus();
        return;
    }
    // the list is read again: the cancelled invoice is gone from it
    listInvoices(false);
}

// key is a reference: setting it to 0 leaves the caller no key to act on once Enter has started a
// search.
void TfrmMZSF_CANCEL_BRJS00::FormKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift) {
    TfrmOperateModel::FormKeyDown(sender, key, shift);
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if ((sender == edJZDH00 || sender == edGHH000) && enter) {
        key = 0;
        ListInvoices();
    } else if (sender == edICKH00) {
        // ReadPatientCard receives key itself and may change it, so the test for Enter below uses
        // this copy.
        const int pressed = key;
        bool read = false;
        try {
            read = ReadPatientCard(QStringLiteral("1"), QStringLiteral("1"), edICKH00, key);
        } catch (const std::exception&) {
            // A failed read drops the partial entry and the key, and the list stays as it is.
            edICKH00->clear();
            key = 0;
            return;
        }
        if (pressed != Qt::Key_Return && pressed != Qt::Key_Enter) return;
        key = 0;
        // Clearing after an unsuccessful read also blocks the search in the next line, which needs
        // a number in the field.
        if (!read) edICKH00->clear();
        if (!edICKH00->text().trimmed().isEmpty()) ListInvoices();
    }
}

// The request's contents are not used; each call creates a new window, which Qt deletes on close
// because the constructor sets WA_DeleteOnClose.
KAVREL_REGISTER_WINDOW(TfrmMZSF_CANCEL_BRJS00, [](const TWindowRequest&) { return new TfrmMZSF_CANCEL_BRJS00; });
