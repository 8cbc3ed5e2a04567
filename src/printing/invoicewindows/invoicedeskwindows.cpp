/*
 * Shows the desk invoice windows: one base window builds the search fields, lists and buttons for
 * its kind, and derived windows add what printing the chosen row means. A search fills the row
 * list, the grid mirrors it by index, and each change of the current row reloads the invoice's
 * lines and, for self-service, its statement history. Controls a kind does not need are not
 * created, so the shared code tests their pointers. Printing works on a copy of the row, as a new
 * search replaces the list. The windows are registered at the end so that they can be opened by
 * request.
 */
#include "printing/invoicewindows/invoicedeskwindows.h"

#include "cards/cardcheck.h"
#include "cards/cardinput.h"
#include "cards/cardreading.h"
#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "foundation/ui/gridhelpers.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "printing/invoicecertificate.h"
#include "printing/invoicedispatch.h"
#include "printing/invoicelayouts.h"
#include "printing/invoicingsystem.h"
#include "printing/invoicewindows/invoicereprint.h"
#include "printing/lists/settlementstatement.h"
#include "printing/split/invoicesplitwindow.h"
#include "shell/windowregistry.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Both parameters must be "Y"; with just one of them set, the windows print through the program's
// own layouts.
bool InvoicingSystemOn() {
    return LoadedParameters.SF_SFQYCZPJKPJK == u"Y" && LoadedParameters.SF_QYKPXT == u"Y";
}

// "20240305" becomes "2024-03-05". Text of any other length is shown as it came, so a blank or odd
// date stays visible in the list.
QString DayText(const QString& ymd) {
    return ymd.size() == 8 ? ymd.left(4) + u'-' + ymd.mid(4, 2) + u'-' + ymd.mid(6, 2) : ymd;
}

}  // namespace

// The controls are built while the base part is constructed, so derived constructors can use them,
// for example the button bar. During this time virtual calls would still reach the base class;
// build() therefore just connects the handlers and calls none of them.
TInvoiceDeskWindow::TInvoiceDeskWindow(InvoiceDeskKind kind, QMdiArea* area) : TfrmOperateModel(area), kind_(kind) {
    setAttribute(Qt::WA_DeleteOnClose);
    setKeyPreview(true);
    build();
}

void TInvoiceDeskWindow::build() {
    // "cert" covers the reprint window too, which shares the name field and the settlement column
    // with the certificate window; "reprint" alone decides the serial field and the button text.
    const bool self = kind_ == InvoiceDeskKind::SelfService, reprint = kind_ == InvoiceDeskKind::Reprint,
               cert = kind_ == InvoiceDeskKind::Certificate || reprint, cancelled = kind_ == InvoiceDeskKind::Cancelled;
    auto* root = new QVBoxLayout(this);
    auto* box = new QGroupBox(QStringLiteral("查询病人信息(&S)"), this);
    auto* g = new QGridLayout(box);
    auto label = [&](const QString& t, int row, int col) {
        g->addWidget(new QLabel(t, box), row, col, Qt::AlignRight | Qt::AlignVCenter);
    };
    auto edit = [&](const char* name, int maxLength) {
        auto* e = new QLineEdit(box);
        e->setObjectName(QString::fromLatin1(name));
        e->setMaxLength(maxLength);
        return e;
    };
    edCZRQ00 = new QDateEdit(box);
    edCZRQ00->setObjectName(QStringLiteral("edCZRQ00"));
    edCZRQ00_End = new QDateEdit(box);
    edCZRQ00_End->setObjectName(QStringLiteral("edCZRQ00_End"));
    for (QDateEdit* d : {edCZRQ00, edCZRQ00_End}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy年M月d日"));
        // Measured with a two-digit month and day, the longest form the display format gives, so
        // no date is cut off.
        d->setMinimumWidth(d->fontMetrics().horizontalAdvance(QStringLiteral("2026年12月31日")) + 40);
    }
    edCZY000 = new TInputEditBDE(box);
    edCZY000->setObjectName(QStringLiteral("edCZY000"));
    TQueryOption& o = edCZY000->QueryOption();
    o.TableName = QStringLiteral("VW_SF_SFY000");
    o.AddField(QStringLiteral("ZWXM00"), QStringLiteral("姓名"), 100);
    o.AddField(QStringLiteral("XKH000"), QStringLiteral("胸卡号"), 50);
    o.AddField(QStringLiteral("PYSM00"), QStringLiteral("拼音编码"), 80);
    o.AddField(QStringLiteral("WBSM00"), QStringLiteral("五笔编码"), 80);
    o.AddField(QStringLiteral("BMMC00"), QStringLiteral("所在部门"), 120);
    o.InputFieldBM = QStringLiteral("XKH000");
    o.InputFieldMC = QStringLiteral("ZWXM00");
    o.InputFieldPYM = QStringLiteral("PYSM00");
    o.InputFieldWBM = QStringLiteral("WBSM00");
    o.RecordNumber = 30;
    edCZY000->setDataBaseName(QStringLiteral("His_DB"));
    edICKH00 = edit("edICKH00", 30);
    BitBtn1 = new QPushButton(QStringLiteral("读卡(&R)"), box);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    // The lengths 12 and 30 match the widths to which the search pads the registration and record
    // numbers. A longer field would let in text that the padded form cuts off.
    edGHH000 = edit("edGHH000", 12);
    edBRBLH0 = edit("edBRBLH0", 30);
    BtnQuery = new QPushButton(QStringLiteral("查询(&U)"), box);
    BtnQuery->setObjectName(QStringLiteral("BtnQuery"));
    BitBtn3 = new QPushButton(QStringLiteral("退出(&X)"), box);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    label(QStringLiteral("操作日期"), 0, 0);
    g->addWidget(edCZRQ00, 0, 1);
    label(QStringLiteral("至"), 0, 2);
    g->addWidget(edCZRQ00_End, 0, 3);
    label(QStringLiteral("操作员"), 0, 4);
    g->addWidget(edCZY000, 0, 5);
    label(QStringLiteral("就诊卡号"), 1, 0);
    g->addWidget(edICKH00, 1, 1);
    g->addWidget(BitBtn1, 1, 2);
    label(QStringLiteral("挂号号"), 1, 4);
    g->addWidget(edGHH000, 1, 5);
    label(QStringLiteral("病历号"), 1, 6);
    g->addWidget(edBRBLH0, 1, 7);
    // The cancelled window has neither this field nor the serial and detail bar further down. Code
    // that runs for every kind must test these pointers before it uses them.
    if (!cancelled) {
        edJZDH00 = edit("edJZDH00", 20);
        label(QStringLiteral("票据号"), 0, 6);
        g->addWidget(edJZDH00, 0, 7);
    }
    if (cert) {
        edbrxm = edit("edbrxm", 30);
        label(QStringLiteral("病人姓名"), 2, 0);
        g->addWidget(edbrxm, 2, 1);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BtnQuery);
    buttons->addWidget(BitBtn3);
    // BitBtn2 has two meanings: here it prints the cancelled invoice, in the self-service window
    // it reprints the statement. The click handler below tells them apart by the window's kind.
    if (cancelled) {
        BitBtn2 = new QPushButton(QStringLiteral("打印(&P)"), box);
        BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
        buttons->addWidget(BitBtn2);
    }
    g->addLayout(buttons, 2, 5, 1, 3);
    root->addWidget(box);

    if (!cancelled) {
        auto* bar = buttonBar_ = new QHBoxLayout;
        CheckBox1 = new QCheckBox(QStringLiteral("详细信息(&I)"), this);
        CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
        bar->addWidget(CheckBox1);
        bar->addStretch();
        auto* serialLabel = lbFPXH00 = new QLabel(QStringLiteral("票据序号"), this);
        edFPXH00 = new QLineEdit(this);
        edFPXH00->setObjectName(QStringLiteral("edFPXH00"));
        edFPXH00->setFixedWidth(self ? 80 : reprint ? 220 : 55);  // a reprint serial has up to 30 digits
        // The certificate window has the serial field too, just hidden: its content is still
        // loaded and handed on when a certificate is printed.
        serialLabel->setVisible(self || reprint);
        edFPXH00->setVisible(self || reprint);
        bar->addWidget(serialLabel);
        bar->addWidget(edFPXH00);
        BtnPrint = new QPushButton(self      ? QStringLiteral("打印发票(&P)")
                                   : reprint ? QStringLiteral("补打票据(&P)")
                                             : QStringLiteral("打印发票证明"),
                                   this);
        BtnPrint->setObjectName(QStringLiteral("BtnPrint"));
        BtnPrint->setEnabled(false);
        bar->addWidget(BtnPrint);
        if (self) {
            BitBtn2 = new QPushButton(QStringLiteral("结算单补打"), this);
            BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
            CheckBox2 = new QCheckBox(QStringLiteral("结 算 单(&U)"), this);
            CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
            bar->addWidget(BitBtn2);
            bar->addWidget(CheckBox2);
        }
        root->addLayout(bar);
    }

    // Headings, widths and the cells made in fillList follow the same order and the same
    // conditions. This gives 12 columns for cancelled, 14 for self-service and 15 for certificate
    // and reprint. A column added in one place must be added in all three.
    QStringList heads{QStringLiteral("票据流水号"), QStringLiteral("票据序号"), QStringLiteral("病历号"), QStringLiteral("挂号号"),
                      QStringLiteral("姓名"), QStringLiteral("性别"), QStringLiteral("现金金额"), QStringLiteral("其它金额"),
                      QStringLiteral("操作日期"), QStringLiteral("操作时间"), QStringLiteral("操作员")};
    // a serial with its letters ("A0098776004") is read whole
    QList<int> widths{110, 110, 110, 100, 60, 40, 80, 80, 90, 70, 70};
    if (!cancelled) {
        heads << QStringLiteral("打印标志") << QStringLiteral("票据状态");
        widths << 60 << 60;
        if (cert) {
            heads << QStringLiteral("结算方式");
            widths << 70;
        }
    }
    heads << QStringLiteral("票据号");
    widths << 110;
    DBGrid1 = MakeListGrid(this, "DBGrid1", heads);
    for (int c = 0; c < widths.size(); ++c) DBGrid1->setColumnWidth(c, widths[c]);
    DBGrid1->horizontalHeader()->setStretchLastSection(false);
    root->addWidget(DBGrid1, 3);
    PLShowDetail = new QWidget(this);
    PLShowDetail->setObjectName(QStringLiteral("PLShowDetail"));
    auto* detail = new QVBoxLayout(PLShowDetail);
    detail->setContentsMargins(0, 0, 0, 0);
    DBGrid2 = MakeListGrid(PLShowDetail, "DBGrid2",
                           {QStringLiteral("票据流水号"), QStringLiteral("项目编码"), QStringLiteral("项目名称"),
                            QStringLiteral("金额"), QStringLiteral("自付比例"), QStringLiteral("自付金额")},
                           {110, 68, 199, 105, 69, 125});
    DBGrid2->horizontalHeader()->setStretchLastSection(false);
    detail->addWidget(DBGrid2);
    // The cancelled window has no check box to open the invoice lines, so they are visible from
    // the start; in the others CheckBox1 shows and hides them.
    PLShowDetail->setVisible(cancelled);
    root->addWidget(PLShowDetail, 2);
    if (self) {
        Panel1 = new QWidget(this);
        Panel1->setObjectName(QStringLiteral("Panel1"));
        auto* history = new QVBoxLayout(Panel1);
        history->setContentsMargins(0, 0, 0, 0);
        DBGrid3 = MakeListGrid(Panel1, "DBGrid3",
                               {QStringLiteral("操作日期"), QStringLiteral("操作时间"), QStringLiteral("操作员"),
                                QStringLiteral("打印标志"), QStringLiteral("票据状态")},
                               {90, 70, 80, 60, 60});
        DBGrid3->horizontalHeader()->setStretchLastSection(false);
        history->addWidget(DBGrid3);
        Panel1->setVisible(false);
        root->addWidget(Panel1, 1);
        connect(CheckBox2, &QCheckBox::toggled, Panel1, &QWidget::setVisible);
    }
    if (CheckBox1) connect(CheckBox1, &QCheckBox::toggled, PLShowDetail, &QWidget::setVisible);
    connect(BtnQuery, &QPushButton::clicked, this, &TInvoiceDeskWindow::BtnQueryClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TInvoiceDeskWindow::BitBtn1Click);
    connect(BitBtn3, &QPushButton::clicked, this, &QWidget::close);
    // The call is made through a lambda at the time of the click, when the derived window is
    // complete, and so reaches its own PrintSelected.
    if (BtnPrint) connect(BtnPrint, &QPushButton::clicked, this, [this] { PrintSelected(); });
    if (BitBtn2) connect(BitBtn2, &QPushButton::clicked, this, [this] {
        if (kind_ == InvoiceDeskKind::Cancelled) PrintSelected();
        else StatementSelected();
    });
    // Notes the moment the text becomes one character long, which is when a typed or swiped number
    // begins. The time is shared with the card input code, outside this window.
    connect(edICKH00, &QLineEdit::textChanged, this, [](const QString& t) {
        if (t.size() == 1) CardInputStartTime = QDateTime::currentDateTime();
    });
    // The signal also comes when just the column changes. Comparing the rows spares the database
    // queries that would fetch the same invoice's details again.
    connect(DBGrid1, &QTableWidget::currentCellChanged, this, [this](int row, int, int prev, int) {
        if (row != prev) srcGetFP0000DataChange();
    });
    // The casts bring the different field types to one pointer type. Fields this kind of window
    // lacks are null and are passed over.
    for (QWidget* w : {static_cast<QWidget*>(edICKH00), static_cast<QWidget*>(edGHH000), static_cast<QWidget*>(edJZDH00),
                       static_cast<QWidget*>(edbrxm)})
        if (w) w->installEventFilter(this);
}

// The first showing sets up the card field, the dates, the operator and the serial. The flag keeps
// a later showing, for instance after the window was hidden, from overwriting what the user has
// entered.
void TInvoiceDeskWindow::showEvent(QShowEvent* event) {
    if (!shown_) {
        shown_ = true;
        // A failure while setting up the card field does not stop the window from opening; the
        // other search fields work without it.
        try {
            SetupCardEdit(BitBtn1, edICKH00);
        } catch (const std::exception&) {
        }
        const QDate today = AppClock::now().date();
        edCZRQ00->setDate(today);
        edCZRQ00_End->setDate(today);
        edCZY000->TakeOperatorDefaults(edCZY000->QueryOption().RecordNumber);
        // the certificate's first search lists the operator's own invoices
        if (kind_ == InvoiceDeskKind::Certificate || kind_ == InvoiceDeskKind::Reprint)
            edCZY000->setText(LoginSession.OperatorName);
        if (kind_ != InvoiceDeskKind::Cancelled) {
            LoadCurrentSerial();
            // The caption is completed here and not in build(), because derived constructors set
            // baseCaption_ after the base part is finished.
            if (InvoicingSystemOn()) setWindowTitle(baseCaption_ + KpConnectAndDescribe(1));
        }
        FocusCardEditForSwipe(edICKH00);
    }
    TfrmOperateModel::showEvent(event);
}

// Reads the hint again after each step that may have used up a number. It overwrites what was
// typed in the field, so a print has to take the serial from the field before this is called.
void TInvoiceDeskWindow::LoadCurrentSerial() {
    if (!edFPXH00) return;
    bool readOnly = false;
    edFPXH00->setText(CurrentInvoiceSerialHint(LoginSession.OperatorId, &readOnly));
    edFPXH00->setReadOnly(readOnly);
}

// Collects the fields, checks them and replaces the list. When the check refuses, the old list and
// its details stay as they are.
void TInvoiceDeskWindow::RunSearch() {
    TInvoiceDeskSearch s;
    s.From = edCZRQ00->date();
    s.To = edCZRQ00_End->date();
    s.CardNo = edICKH00->text();
    if (edJZDH00) s.InvoiceId = edJZDH00->text();
    s.RecordNo = edBRBLH0->text();
    s.RegistrationNo = edGHH000->text();
    s.OperatorName = edCZY000->text();
    if (edbrxm) s.PatientName = edbrxm->text();
    const QString refused = InvoiceDeskSearchError(s);
    if (!refused.isEmpty()) {
        ShowCaptionedBox(QStringLiteral("提示"), refused, IconWarning);
        // No null test is needed: the check refuses nothing but an invoice id, and an id can be
        // typed just where this field exists.
        edJZDH00->setFocus();
        edJZDH00->selectAll();
        return;
    }
    rows_ = SearchDeskInvoices(kind_, s);
    fillList();
    // The certificate and reprint windows stay silent when nothing is found; the other two show a
    // message. In each case the focus goes back to the registration number for the next try.
    if (rows_.isEmpty()) {
        if (kind_ != InvoiceDeskKind::Certificate && kind_ != InvoiceDeskKind::Reprint)
            ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("系统查找不到满足条件的发票记录！"), IconInformation);
        edGHH000->setFocus();
    } else {
        DBGrid1->setFocus();
    }
}

void TInvoiceDeskWindow::fillList() {
    // Emptying the grid and choosing the first row would each send a row change and start the
    // detail queries halfway through the filling. The signals are held back, and the details are
    // loaded once at the end, which also clears them when the list is empty.
    const QSignalBlocker block(DBGrid1);
    DBGrid1->setRowCount(0);
    DBGrid1->setRowCount(static_cast<int>(rows_.size()));
    const QColor red(Qt::red);
    for (int i = 0; i < rows_.size(); ++i) {
        const TInvoiceDeskRow& r = rows_[i];
        // The order must follow the headings set in build(). Cells 6 and 7 are the two amounts,
        // which is why the loop below marks those two numbers.
        QStringList cells{QString::number(r.InvoiceId), r.Serial, r.RecordNo.trimmed(), r.RegistrationNo.trimmed(), r.Name,
                          r.Sex, r.Cash.toString(2), r.Other.toString(2), DayText(r.Date), r.Time, r.OperatorName};
        if (kind_ != InvoiceDeskKind::Cancelled) {
            const bool listed = kind_ == InvoiceDeskKind::Certificate || kind_ == InvoiceDeskKind::Reprint;
            cells << r.Printed << (listed ? r.StateName : r.State);
            if (listed) cells << r.SettleKindName;
        }
        // The last column shows the settlement number, although its heading reads like the
        // invoice's; the invoice id is in the first column.
        cells << QString::number(r.SettlementNo);
        for (int c = 0; c < cells.size(); ++c) {
            QTableWidgetItem* item = MakeListCell(cells[c], c == 6 || c == 7);
            // in red what is no unprinted self-service invoice
            if (kind_ == InvoiceDeskKind::SelfService && !r.UnprintedSelfService()) item->setForeground(red);
            DBGrid1->setItem(i, c, item);
        }
    }
    if (!rows_.isEmpty()) DBGrid1->setCurrentCell(0, 0);
    srcGetFP0000DataChange();
}

// Grid row and list index are the same, so the grid must not be sorted on its own. The pointer
// leads into the window's list and is good until the next search; callers that print copy the row
// first. With no current row the result is null.
const TInvoiceDeskRow* TInvoiceDeskWindow::CurrentRow() const {
    const int row = DBGrid1 ? DBGrid1->currentRow() : -1;
    return row >= 0 && row < rows_.size() ? &rows_[row] : nullptr;
}

// Brings buttons and detail lists in line with the current row. It is also called directly after a
// print, to show what the print changed.
void TInvoiceDeskWindow::srcGetFP0000DataChange() {
    if (BtnPrint) BtnPrint->setEnabled(!rows_.isEmpty());
    ResultChanged(!rows_.isEmpty());
    // Both detail lists are emptied before the test for a row, so lines of an earlier invoice do
    // not stay beside an empty list.
    DBGrid2->setRowCount(0);
    if (DBGrid3) DBGrid3->setRowCount(0);
    const TInvoiceDeskRow* r = CurrentRow();
    if (!r) return;
    const QList<TInvoiceDeskLine> lines = LoadDeskInvoiceLines(r->InvoiceId);
    DBGrid2->setRowCount(static_cast<int>(lines.size()));
    for (int i = 0; i < lines.size(); ++i) {
        const TInvoiceDeskLine& l = lines[i];
        const QStringList cells{QString::number(l.InvoiceId), l.Item, l.Name, l.Amount.toString(2), l.Ratio, l.SelfPay.toString(2)};
        for (int c = 0; c < cells.size(); ++c) DBGrid2->setItem(i, c, MakeListCell(cells[c], c == 3 || c == 5));
    }
    // The statement history exists in the self-service window alone, and the other kinds save its
    // query.
    if (!DBGrid3) return;
    const QList<TStatementReprint> history = LoadStatementReprints(r->InvoiceId);
    DBGrid3->setRowCount(static_cast<int>(history.size()));
    for (int i = 0; i < history.size(); ++i) {
        const TStatementReprint& h = history[i];
        const QStringList cells{DayText(h.Date), h.Time, h.OperatorName, h.Printed, h.State};
        for (int c = 0; c < cells.size(); ++c) DBGrid3->setItem(i, c, MakeListCell(cells[c]));
    }
}

void TInvoiceDeskWindow::BtnQueryClick() {
    RunSearch();
    if (kind_ == InvoiceDeskKind::Cancelled) return;
    LoadCurrentSerial();
    // The fields are emptied after the search has used them, so the next patient is not searched
    // with the last one's data. The dates and the operator stay. The name field exists for these
    // two kinds, so the list holds no null.
    if (kind_ == InvoiceDeskKind::Certificate || kind_ == InvoiceDeskKind::Reprint)
        for (QLineEdit* e : {edbrxm, edICKH00, edJZDH00, edGHH000, edBRBLH0}) e->clear();
}

void TInvoiceDeskWindow::BitBtn1Click() {
    QString card;
    edICKH00->setText(ReadCardChecked(QStringLiteral("1"), card));
    // A reading that gives no text starts no search; with a blank card field the search would list
    // the invoices of every patient that meet the other conditions.
    if (!edICKH00->text().trimmed().isEmpty()) RunSearch();
}

// Setting the key to 0 marks it as used up. The test for Enter comes after the base class has
// handled the key, so a key that it has used up starts no search here.
void TInvoiceDeskWindow::FormKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift) {
    TfrmOperateModel::FormKeyDown(sender, key, shift);
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (enter && sender == edJZDH00 && edJZDH00 && !edJZDH00->text().trimmed().isEmpty()) {
        key = 0;
        RunSearch();
    } else if (enter && (sender == edGHH000 || (edbrxm && sender == edbrxm))) {
        key = 0;
        if (!edGHH000->text().trimmed().isEmpty()) RunSearch();
    } else if (sender == edICKH00) {
        // ReadPatientCard receives the key by reference and may change it, so the key as pressed
        // is kept for the test for Enter further down.
        const int pressed = key;
        // A failed reading clears the field and uses up the key, so half a card number cannot go
        // into a search.
        try {
            ReadPatientCard(QStringLiteral("1"), QStringLiteral("1"), edICKH00, key);
        } catch (const std::exception&) {
            edICKH00->clear();
            key = 0;
            return;
        }
        // While the card field is empty, the self-service window keeps the focus in it, ready for
        // the next swipe.
        if (kind_ == InvoiceDeskKind::SelfService && edICKH00->text().trimmed().isEmpty()) {
            edICKH00->setFocus();
            return;
        }
        if ((pressed == Qt::Key_Return || pressed == Qt::Key_Enter) && !edICKH00->text().trimmed().isEmpty()) {
            key = 0;
            RunSearch();
        }
    }
}

// Merges the whole list it is given, not a selection, and so first makes sure that the rows carry
// one name. The result is true just when the merge dialog was accepted, which tells the caller to
// refresh its serial.
bool OpenInvoiceMerge(const QList<TInvoiceDeskRow>& rows, const QString& serial) {
    if (rows.isEmpty()) return false;
    // Names are compared without outer blanks, and the first row sets the measure. The comparison
    // is by name and not by patient id, so two patients of the same name pass it.
    const QString first = rows.first().Name.trimmed();
    QStringList items;
    for (const TInvoiceDeskRow& r : rows) {
        if (r.Name.trimmed() != first) {
            ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("被合并的发票应该是同一个人的发票,请重新选择发票进行合并!"),
                             IconWarning);
            return false;
        }
        items << MergeItemText(r);
    }
    TWindowRequest request;
    request.className = QStringLiteral("TfrmMZSF_FPHBPrint");
    // The request carries text values, so the invoices travel as one string with a line for each.
    request.args = {{QStringLiteral("edPJXH00_NEW000"), serial}, {QStringLiteral("CL_ShowFP"), items.join(u'\n')}};
    // The cast gives null when the window created is not a dialog or there is none; the merge then
    // counts as not done.
    auto* dialog = qobject_cast<QDialog*>(CreateRegisteredWindow(request));
    return dialog && RunModalAndDelete(dialog) == QDialog::Accepted;
}

// ---- 自助结算发票打印

TfrmMZSF_Zzjsfpdy::TfrmMZSF_Zzjsfpdy(QMdiArea* area) : TInvoiceDeskWindow(InvoiceDeskKind::SelfService, area) {
    setObjectName(QStringLiteral("frmMZSF_Zzjsfpdy"));
    baseCaption_ = QStringLiteral("自助结算发票打印");
    setWindowTitle(baseCaption_);
    btnHBDY00 = new QPushButton(QStringLiteral("合并打印(&V)"), this);
    btnHBDY00->setObjectName(QStringLiteral("btnHBDY00"));
    // There is nothing to merge before the first search; ResultChanged enables the button once the
    // list has rows.
    btnHBDY00->setEnabled(false);
    buttonBar_->addWidget(btnHBDY00);
    connect(btnHBDY00, &QPushButton::clicked, this, [this] {
        if (OpenInvoiceMerge(Rows(), edFPXH00->text())) LoadCurrentSerial();
    });
}

// Called by the base window with each refresh of the details. The test covers a call that comes
// before the button has been created.
void TfrmMZSF_Zzjsfpdy::ResultChanged(bool any) {
    if (btnHBDY00) btnHBDY00->setEnabled(any);
}

// The order matters: the checks that may refuse come first, then the registration on the server,
// then the printing. The registration is committed before anything is printed, so a failed print
// leaves the invoice registered.
void TfrmMZSF_Zzjsfpdy::PrintSelected() {
    const TInvoiceDeskRow* current = CurrentRow();
    if (!current || printing_) return;
    // A copy, because RunSearch below replaces the list to which the pointer leads.
    const TInvoiceDeskRow row = *current;
    printing_ = true;  // a second press while the first prints does nothing
    BtnPrint->setEnabled(false);
    // Runs on each way out, also on an exception, so the window cannot stay locked. As it runs
    // after the final search, the button follows the new list.
    const auto done = qScopeGuard([this] {
        printing_ = false;
        BtnPrint->setEnabled(!Rows().isEmpty());
    });
    const TLoadedParameters& P = LoadedParameters;
    if (!row.UnprintedSelfService()) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("已打印过的发票，请进入发票补打进行打印"), IconWarning);
        return;
    }
    // A zero total is refused before the registration, so no new invoice is created on the server
    // for it.
    if (row.Total.isZero()) {
        ShowCaptionedBox(QStringLiteral("系统提示"), QStringLiteral("发票的总金额为零,系统自动不打印该发票!"), IconInformation);
        DBGrid1->setFocus();
        return;
    }
    // The connection is tested before the registration; tested later, a failure would leave an
    // invoice registered that could not be issued.
    if (InvoicingSystemOn() && !KpConnect()) {
        ShowCaptionedBox(QStringLiteral("错误"), QStringLiteral("连接开票软件未成功，请检查系统！"), IconError);
        return;
    }
    // This way returns before RegisterSelfServicePrint, so the invoice is not registered twice.
    // The two shared variables must be set before the split window opens. The search afterwards
    // runs whether or not the user went through with the split.
    if (P.SF_FPLXBZ0 == u"2") {
        // the split window registers and prints the new invoices itself
        SplitWindowMode = QStringLiteral("1");
        CurrentInvoiceId = row.InvoiceId;
        ShowInvoiceSplitWindow(row.SettlementNo, edFPXH00->text(), edFPXH00->text(), true, false);
        LoadCurrentSerial();
        RunSearch();
        return;
    }
    // the server locks the invoice and checks again that it is still unprinted
    const TSelfServiceRegistration reg = RegisterSelfServicePrint(row.InvoiceId, edFPXH00->text());
    if (!reg.ok) {
        ShowDetailMessage(QStringLiteral("操作失败"), reg.message, reg.detail);
        return;
    }
    // Emptied before any of the printing ways starts, so the balance text of an earlier invoice
    // does not remain in it.
    InsuranceAccountBalanceText.clear();
    try {
        if (InvoicingSystemOn()) {
            const QString type = P.SF_KP_MZFPDYPLBH.trimmed();
            // The old ticket is voided under the row's old serial, before the current ticket
            // number is fetched and the settlement transferred. Turning the order round would
            // leave two valid tickets for a time.
            if (!KpVoidInvoice(type, row.Serial, row.SettlementNo)) {
                // a second live ticket of one settlement is worse than none: the transfer waits
                ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("开票系统作废票据失败！"), IconWarning);
            } else {
                const QString ticket = KpGetCurrentTicketNo(type);
                KpTransferInvoice(type, ticket, P.SF_KP_FPZRDYMS, row.SettlementNo);
            }
        } else if (P.SF_FPLXBZ0 == u"1") {
            PrintInvoiceAfterCharge(reg.serial, QString(), row.SettlementNo);
        } else {
            ReprintInvoice(reg.serial, QString(), reg.newInvoiceId);
        }
    } catch (const EDatabaseError&) {
        throw;
    } catch (const std::exception&) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("打印发票操作失败，请稍侯再试!"), IconInformation);
    }
    // Also reached after a failed print or a failed voiding, since the registration stands in
    // those cases too and both the serial and the list are out of date.
    LoadCurrentSerial();
    RunSearch();
}

void TfrmMZSF_Zzjsfpdy::StatementSelected() {
    const TInvoiceDeskRow* current = CurrentRow();
    if (!current || !current->UnprintedSelfService()) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("已打印过发票，不能进行结算单补打！"), IconWarning);
        return;
    }
    // The row is copied before printing so that the settlement printed and the invoice recorded
    // belong together, whatever happens to the list meanwhile.
    const TInvoiceDeskRow row = *current;
    PrintSettlementStatement(1, row.SettlementNo);
    // Recorded after the statement has been printed: an exception while printing leaves no entry
    // in the history. A refusal is shown but does not take back the printed statement.
    const QString refused = RecordStatementReprint(row.InvoiceId);
    if (!refused.isEmpty()) ShowCaptionedBox(QStringLiteral("提示"), refused, IconWarning);
    // Reloads the details of the same row, so the new entry appears in the history without a new
    // search.
    srcGetFP0000DataChange();
}

// ---- 门诊病人发票证明打印

TfrmMZSF_FPZMPrint::TfrmMZSF_FPZMPrint(QMdiArea* area) : TInvoiceDeskWindow(InvoiceDeskKind::Certificate, area) {
    setObjectName(QStringLiteral("frmMZSF_FPZMPrint"));
    baseCaption_ = QStringLiteral("门诊病人发票证明打印");
    setWindowTitle(baseCaption_);
}

// Prints a certificate for the chosen invoice without registering anything in this window. The
// list may therefore stay as it is after printing.
void TfrmMZSF_FPZMPrint::PrintSelected() {
    const TInvoiceDeskRow* current = CurrentRow();
    if (!current) return;
    const TInvoiceDeskRow row = *current;
    // The search filters on the line total, but this test is on the invoice's total, another
    // column, so it can still be zero or negative here.
    if (row.Total.units() < 0) {
        ShowCaptionedBox(QStringLiteral("系统提示"), QStringLiteral("发票的总金额为负数,系统自动不打印该发票!"), IconInformation);
        DBGrid1->setFocus();
        return;
    }
    if (row.Total.isZero()) {
        ShowCaptionedBox(QStringLiteral("系统提示"), QStringLiteral("发票的总金额为零,系统自动不打印该发票!"), IconInformation);
        DBGrid1->setFocus();
        return;
    }
    // the chosen row's invoice: a split settlement's pages each have their own certificate
    PrintInvoiceCertificate(edFPXH00->text(), QString::number(row.SettleKindId.toLongLong()), QStringLiteral("3"),
                            row.SettlementNo, row.InvoiceId);
}

// ---- 取消结算发票打印

TfrmMZSF_Qxjsfpdy::TfrmMZSF_Qxjsfpdy(QMdiArea* area) : TInvoiceDeskWindow(InvoiceDeskKind::Cancelled, area) {
    setObjectName(QStringLiteral("frmMZSF_Qxjsfpdy"));
    baseCaption_ = QStringLiteral("取消结算发票打印");
    setWindowTitle(baseCaption_);
}

// With no current row it passes 0 and does not return, so the user gets the message of the print
// function, about the template or the missing lines, and not silence.
void TfrmMZSF_Qxjsfpdy::PrintSelected() {
    const TInvoiceDeskRow* current = CurrentRow();
    PrintCancelledSettlementInvoice(current ? current->SettlementNo : 0);
    srcGetFP0000DataChange();
}

// Ties each class name to a function that creates the window, the counterpart of the request by
// name in OpenInvoiceMerge. The lambdas ignore the request, so arguments passed with it have no
// effect on these windows.
KAVREL_REGISTER_WINDOW(TfrmMZSF_Zzjsfpdy, [](const TWindowRequest&) { return new TfrmMZSF_Zzjsfpdy; });
KAVREL_REGISTER_WINDOW(TfrmMZSF_FPZMPrint, [](const TWindowRequest&) { return new TfrmMZSF_FPZMPrint; });
KAVREL_REGISTER_WINDOW(TfrmMZSF_Qxjsfpdy, [](const TWindowRequest&) { return new TfrmMZSF_Qxjsfpdy; });
