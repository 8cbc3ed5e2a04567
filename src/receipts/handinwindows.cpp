/*
 * Windows that turn a cashier's collected payments into a hand-in sheet, confirm or look up that
 * sheet, reprint it and show it as a report, plus a grid of weekday cut-off times. Pickers and a
 * cashier text become SQL with bound parameters, the result fills a grid query, and its
 * DataChanged signal decides which buttons work. Writes go through HandIn calls that return a
 * result; the window then commits or rolls back, and a stored unit is finished before its printing
 * starts. Session and parameter globals steer many of the choices, so fields depending on them are
 * mainly filled in showEvent.
 */
#include "receipts/handinwindows.h"

#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/loadedparameters.h"
#include "foundation/parametercache.h"
#include "foundation/paths.h"
#include "foundation/session.h"
#include "foundation/text/numbers.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/gridhelpers.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "printing/printframe.h"
#include "printing/printgrid.h"
#include "printing/reportform.h"
#include "printing/templatebands.h"
#include "receipts/handin.h"
#include "registration/schedulewidgets.h"
#include "shell/windowregistry.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QRegularExpression>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

QPushButton* HiButton(QWidget* parent, const char* name, const QString& caption) {
    return Named(new QPushButton(caption, parent), name);
}

QDateEdit* HiDateBox(QWidget* parent, const char* name) {
    auto* d = Named(new QDateEdit(parent), name);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    d->setCalendarPopup(true);
    return d;
}

QTimeEdit* HiTimeBox(QWidget* parent, const char* name) {
    auto* t = Named(new QTimeEdit(parent), name);
    t->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    return t;
}

// Field names are plain ASCII while the captions are UTF-8 literals, hence the two different
// decodings. Columns start at width 80; windows with long numbers widen some of them or fit the
// grid after a query.
void HiAddColumns(TDBGridEh* grid, std::initializer_list<std::pair<const char*, const char*>> columns) {
    for (const auto& [field, title] : columns) grid->AddColumn(QString::fromLatin1(field), QString::fromUtf8(title), 80);
}

void HiBindAll(TGridQuery* q, const QList<QPair<QString, QVariant>>& binds) {
    for (const auto& b : binds) q->Bind(b.first, b.second);
}

// Rows whose amount is below zero are drawn red.
class HiNegativeRows : public QStyledItemDelegate {
public:
    // The grid is the delegate's parent and so deletes it; setItemDelegate itself takes no
    // ownership. The grid and the query are borrowed pointers and have to outlive the painting.
    HiNegativeRows(TDBGridEh* grid, TGridQuery* data, QString field)
        : QStyledItemDelegate(grid), grid_(grid), data_(data), field_(std::move(field)) {}
    // Runs for each painted cell, and the test looks at the amount field of the record rather than
    // at the cell's own column, so the whole row turns red. The view row is first mapped to its
    // record. An amount of -12.50 colours the row, 0.00 does not, and an unknown field or a row
    // without a record keeps the normal colours.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        const int row = grid_->VisibleRecord(index.row());
        const int f = data_->FieldIndex(field_);
        if (f >= 0 && row >= 0 && Money::fromDbText(data_->Field(row, f).AsString()) < Money()) {
            option->palette.setColor(QPalette::Text, Qt::red);
            // Selected cells are painted with HighlightedText instead of Text, so a pale red is
            // set there as well; otherwise the mark would vanish on the selected row.
            option->palette.setColor(QPalette::HighlightedText, QColor(255, 200, 200));
        }
    }

private:
    TDBGridEh* grid_;
    TGridQuery* data_;
    QString field_;
};

// The period condition of the sheet lists: the dates and the date+time texts between the pickers.
QString HiPeriodCondition(const QString& date, const QString& time, const QDateEdit* fd, const QTimeEdit* ft,
                        const QDateEdit* td, const QTimeEdit* tt, TGridQuery* q, const QString& prefix) {
    // Binds four values on the query and returns the matching SQL text, so both must end up on the
    // same query. The prefix keeps the names apart: "lvJKRQ" yields :lvJKRQ00 and :lvJKRQ01 for
    // the dates, :lvJKRQSJ and :lvJKRQSJ1 for date and time joined.
    const QString f = HandIn::DateText(fd->date()), t = HandIn::DateText(td->date());
    q->Bind(prefix + QStringLiteral("00"), f);
    q->Bind(prefix + QStringLiteral("01"), t);
    q->Bind(prefix + QStringLiteral("SJ"), f + HandIn::TimeText(ft->time()));
    q->Bind(prefix + QStringLiteral("SJ1"), t + HandIn::TimeText(tt->time()));
    // The text begins with " and", so the caller's statement must already have a where clause. The
    // joined range sets the exact limits: from the 1st at 08:00 to the 2nd at 17:00, a record of
    // the 1st at 07:00 passes the date range but fails the joined one. Both compare text, which
    // orders correctly only while dates and times have a fixed width with the largest unit first.
    return QStringLiteral(" and %1 between :%3 and :%4 and %1 || %2 between :%5 and :%6")
        .arg(date, time, prefix + QStringLiteral("00"), prefix + QStringLiteral("01"), prefix + QStringLiteral("SJ"),
             prefix + QStringLiteral("SJ1"));
}

// The hospital condition of the confirmation lists.
QString HiHospitalCondition(TGridQuery* q) {
    // One session field decides whether the filter applies and another supplies its value. An id
    // that sorts below "A", such as an empty one or one starting with a digit, adds no condition
    // and binds nothing. The bound id is blank-padded to six characters, the same form the branch
    // filter of the hand-in query uses.
    if (LoginSession.ServerHospitalId.trimmed() < QStringLiteral("A")) return QString();
    q->Bind(QStringLiteral("lvYYID00"), LoginSession.DeptHospitalId.trimmed().leftJustified(6, u' '));
    return QStringLiteral(" and a.YYID00 = :lvYYID00");
}

QString HiPeriodTitle(const QDateEdit* fd, const QTimeEdit* ft, const QDateEdit* td, const QTimeEdit* tt) {
    return QStringLiteral("统计时间:") + fd->date().toString(QStringLiteral("yyyy-MM-dd")) + u' ' +
           HandIn::TimeText(ft->time()) + QStringLiteral(" 至 ") + td->date().toString(QStringLiteral("yyyy-MM-dd")) + u' ' +
           HandIn::TimeText(tt->time());
}

// The date in the footer is the workstation's, whereas the pickers of the list windows start from
// the server's date; the two can differ when the clocks do.
void HiPrintSheetList(const QObject* grid, const QDateEdit* fd, const QTimeEdit* ft, const QDateEdit* td, const QTimeEdit* tt) {
    PrintGrid(grid, LoginSession.HospitalShortName + QStringLiteral("收费员缴款记录单"), HiPeriodTitle(fd, ft, td, tt), QString(),
              QStringLiteral("审核人:_________    制表人: ") + LoginSession.OperatorName + QStringLiteral("   制表时间:") +
                  QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
}

// The operator setting MZRQD0 forced from "Y" to "N" for a while, so the hand-in prints preview.
class HiPreviewPrints {
public:
    // Works by scope: the constructor saves the setting and the destructor puts it back, also when
    // an exception leaves the block. Reading and showing a report in separate blocks therefore
    // needs one guard in each.
    HiPreviewPrints() : old_(LoadedParameters.MZRQD0) {
        // Values other than "Y" stay as they are, so the guard changes nothing for operators who
        // have another setting.
        if (old_ == u"Y") LoadedParameters.MZRQD0 = QStringLiteral("N");
    }
    ~HiPreviewPrints() { LoadedParameters.MZRQD0 = old_; }
    // A copy would restore the setting a second time, possibly while the first guard is still
    // meant to hold, so copying is ruled out.
    HiPreviewPrints(const HiPreviewPrints&) = delete;
    HiPreviewPrints& operator=(const HiPreviewPrints&) = delete;

private:
    QString old_;
};

// A show step stays empty when its report was not read or its reader returned nothing to show;
// such a step is skipped instead of being called.
void HiRun(const THandInShow& step) {
    if (step) step();
}

// The voided-invoice list as the query windows preview it.
void HiPreviewVoidedList(const QString& preparer, const QString& sheet) {
    // The question comes first, so a "no" costs no reading of the list and leaves the print
    // setting untouched.
    if (!AskYesNo(QStringLiteral("是否要预览作废发票清单吗?"), QStringLiteral("作废发票预览"))) return;
    const HiPreviewPrints preview;
    PrintVoidedInvoiceList(preparer, sheet);
}

// The low-income reports after a print, their work rows given back also when they fail.
void HiLowIncomeThenRollBack(const QString& sheet) {
    // The guard exists before the reports run, so the roll back happens on success, on failure and
    // when the operator declines. It discards whatever is uncommitted on the session: callers must
    // have committed their own sheet or reissued paper before they come here.
    const auto back = qScopeGuard([] { RollBackQuietly(); });
    // These reports are an extra after the main print. An error in them is dropped so that it
    // cannot look like a failure of the hand-in, which by then is stored or was merely being
    // viewed.
    try {
        AskPrintLowIncomeHandInReports(sheet);
    } catch (...) {
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The hand-in registration

TfrmMZSF_SFY000_Settle::TfrmMZSF_SFY000_Settle(QMdiArea* area) : TfrmOperateModel(area) {
    setObjectName(QStringLiteral("frmMZSF_SFY000_Settle"));
    setWindowTitle(QStringLiteral("收费员缴款登记"));
    setKeyPreview(true);
    edToSFDate = HiDateBox(this, "edToSFDate");
    edToTime = HiTimeBox(this, "edToTime");
    edSFY000 = Named(new QComboBox(this), "edSFY000");
    edSFY000->setEditable(true);
    edSFY000->setMinimumWidth(160);
    BtnQuery = HiButton(this, "BtnQuery", QStringLiteral("刷新(&R)"));
    qryGetSFYJZ0 = new TGridQuery(this);
    DBGrid1 = Named(new TDBGridEh(this), "DBGrid1");
    DBGrid1->SetDataSet(qryGetSFYJZ0);
    HiAddColumns(DBGrid1, {{"DJH000", "单据号"}, {"ZFFSMC", "支付方式"}, {"BRBLH0", "病历号"}, {"BRXM00", "病人姓名"},
                         {"BRXB00", "性别"}, {"JFRQ00", "交费日期"}, {"JFSJ00", "交费时间"}, {"JFJE00", "交费金额"},
                         {"CZYXM0", "操作员"}});
    DBGrid1->Columns(0)->SetWidth(120);  // document and record numbers are long
    DBGrid1->Columns(2)->SetWidth(120);
    DBGrid1->setItemDelegate(new HiNegativeRows(DBGrid1, qryGetSFYJZ0, QStringLiteral("JFJE00")));
    Label3 = Named(new QLabel(this), "Label3");
    Label5 = Named(new QLabel(this), "Label5");
    lblYJJXH0 = Named(new QLabel(QStringLiteral("缴款单序号:"), this), "lblYJJXH0");
    edYJJXH0 = Named(new QLineEdit(QStringLiteral("0"), this), "edYJJXH0");
    edYJJXH0->setMaxLength(30);
    BitBtn3 = HiButton(this, "BitBtn3", QStringLiteral("缴款预览(&P)"));
    btnOK = HiButton(this, "btnOK", QStringLiteral("缴款结算(&Q)"));
    BitBtn2 = HiButton(this, "BitBtn2", QStringLiteral("现金预交(&J)"));
    BitBtn1 = HiButton(this, "BitBtn1", QStringLiteral("退出(&X)"));
    // Nothing can be settled, advanced or previewed before a list with rows is loaded; listChanged
    // decides on these three buttons from then on.
    for (QPushButton* b : {btnOK, BitBtn2, BitBtn3}) b->setEnabled(false);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("结算截止时间"), this));
    top->addWidget(edToSFDate);
    top->addWidget(edToTime);
    top->addWidget(new QLabel(QStringLiteral("操作员"), this));
    top->addWidget(edSFY000);
    top->addWidget(BtnQuery);
    top->addStretch();
    auto* foot = new QHBoxLayout;
    foot->addWidget(Label3);
    foot->addWidget(lblYJJXH0);
    foot->addWidget(edYJJXH0);
    foot->addStretch();
    for (QPushButton* b : {BitBtn3, btnOK, BitBtn2, BitBtn1}) foot->addWidget(b);
    auto* all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addWidget(DBGrid1, 1);
    all->addWidget(Label5);
    all->addLayout(foot);

    connect(qryGetSFYJZ0, &TGridQuery::DataChanged, this, [this] { listChanged(); });
    // A change of date, time or cashier closes the loaded list and disables the settlement, so the
    // operator has to refresh and see the rows for the new values before settling them.
    connect(edToSFDate, &QDateEdit::dateChanged, this, [this] { endChanged(); });
    connect(edToTime, &QTimeEdit::timeChanged, this, [this] { endChanged(); });
    connect(edSFY000, &QComboBox::editTextChanged, this, [this] { cashierChanged(); });
    connect(BtnQuery, &QPushButton::clicked, this, &TfrmMZSF_SFY000_Settle::RefreshUnhandedList);
    connect(btnOK, &QPushButton::clicked, this, &TfrmMZSF_SFY000_Settle::btnOKClick);
    connect(BitBtn3, &QPushButton::clicked, this, &TfrmMZSF_SFY000_Settle::BitBtn3Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TfrmMZSF_SFY000_Settle::BitBtn2Click);
    connect(BitBtn1, &QPushButton::clicked, this, &QWidget::close);
    // Closing the window also deletes it, so members must not be relied on once control has
    // returned to the event loop after close().
    setAttribute(Qt::WA_DeleteOnClose);
}

// The cashier is identified by the text in the box, whether typed or chosen; the operator number
// stored with the items is not consulted. List, totals, registration and preview all pass this
// same text on.
QString TfrmMZSF_SFY000_Settle::key() const { return edSFY000->currentText().trimmed(); }

// Qt sends a show event again whenever a hidden window reappears. The shown_ flag keeps the
// first-time setup from overwriting what the operator has entered since.
void TfrmMZSF_SFY000_Settle::showEvent(QShowEvent* e) {
    if (!shown_) {
        shown_ = true;
        SheetNo = QStringLiteral("0");
        {
            // Without the blocker, setting the text would run cashierChanged with its look-up of
            // the last hand-in. Because that slot is skipped, the refresh button is enabled by
            // hand below.
            const QSignalBlocker quiet(edSFY000);
            edSFY000->setEditText(HandIn::CashierKey(LoginSession.OperatorName, LoginSession.LoginId));
        }
        BtnQuery->setEnabled(!key().isEmpty());
        DbQuery& q = dm().qryGeneral;
        q.Close();
        // The row comes back only when the parameter exists with value "N". In that case the
        // settlement button disappears and the label shows the logged-in operator's last hand-in.
        q.SetSql(QStringLiteral("select VALUE0 from XT_XTCS00 where NAME00 = 'SF_SFYJKDGSFYXJK' and VALUE0 = 'N'"));
        q.Open();
        const bool lastOnly = !q.IsEmpty();
        q.Close();
        if (lastOnly) {
            btnOK->setVisible(false);
            Label3->setText(HandIn::LastHandInText(LoginSession.OperatorId));
        }
        BitBtn3->setVisible(GetCS(QStringLiteral("SF_SFXMJKYL"), QStringLiteral("Y")) != u"N");
        // A window opened through the registry has received its mode before it is shown; this
        // default serves a window that was created directly.
        if (ModeText.isEmpty()) SetMode(QStringLiteral("登记"));
    }
    TfrmOperateModel::showEvent(e);
}

// "登记" prepares a registration, and any other text gives the query form without serial and
// settlement button. Both modes set the cut-off pickers and ShiftTime together, because checkEnd
// later judges the pickers against that shift time.
void TfrmMZSF_SFY000_Settle::SetMode(const QString& mode) {
    ModeText = mode;
    // Setting the default date and time would otherwise fire endChanged for each picker and close
    // the list.
    const QSignalBlocker quietDate(edToSFDate), quietTime(edToTime);
    const HandIn::TServerTimes now = HandIn::ReadServerTimes();
    const bool entry = mode == u"登记";
    bool cashierFree = true;
    if (entry) {
        setWindowTitle(QStringLiteral("门诊收费员缴款登记"));
        // With the parameter at "1" the box is locked to the logged-in cashier, except for the
        // site's support login. The test for an empty support id matters: without it a blank login
        // would equal a blank setting and unlock the box.
        cashierFree = LoadedParameters.SF_SFYJS0_BZ0000 != u"1" ||
                      (!SiteSupportLoginId.isEmpty() && LoginSession.LoginId.trimmed() == SiteSupportLoginId);
        // With the setting at "Y" the time cannot be edited and the default computed below stands,
        // although the date can still be changed.
        edToTime->setEnabled(LoadedParameters.SF_JKSFAJJBSJ != u"Y");
        const HandIn::TDefaultEnd end = HandIn::DefaultEnd(now, GetCS(QStringLiteral("SF_JKRQSFGBCXGJKRQ"), QStringLiteral("N")));
        edToSFDate->setDate(end.date);
        edToTime->setTime(end.time);
        ShiftTime = end.shiftTime;
        const bool numbered = LoadedParameters.SF_PJHSC0 == u"1";
        // When the parameter is "1" the serial is shown but cannot be typed over; otherwise the
        // current serial is a proposal that the cashier may change.
        edYJJXH0->setReadOnly(numbered);
        edYJJXH0->setText(HandIn::CurrentSheetSerial());
    } else {
        setWindowTitle(QStringLiteral("门诊收费员缴款查询"));
        for (QWidget* w : {static_cast<QWidget*>(lblYJJXH0), static_cast<QWidget*>(edYJJXH0), static_cast<QWidget*>(btnOK)})
            w->setVisible(false);
        // The query form starts from the server's date and lead time, and uses that same time as
        // shift time, so the pickers and the value they are checked against agree from the start.
        edToSFDate->setDate(now.date);
        edToTime->setTime(now.leadTime);
        ShiftTime = HandIn::TimeText(now.leadTime);
    }
    edSFY000->setEnabled(cashierFree);
    if (cashierFree) {
        const QSignalBlocker quiet(edSFY000);
        // Clearing and refilling the editable box also changes its edit text. The text is saved
        // first and put back at the end, with signals blocked, so a cashier already entered
        // survives the refill.
        const QString typed = edSFY000->currentText();
        edSFY000->clear();
        // the items carry the operator number: two cashiers may share a name
        for (const HandIn::TCashier& c : HandIn::UnhandedCashiers()) edSFY000->addItem(c.key, c.id);
        edSFY000->setEditText(typed);
    }
}

// The base class handles the key first. Enter in the cashier box then runs the query, and in other
// fields it moves the focus on.
void TfrmMZSF_SFY000_Settle::FormKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift) {
    TfrmOperateModel::FormKeyDown(sender, key, shift);
    // The focus of an editable combo box sits in its inner line edit, so the key can arrive from
    // either of the two objects.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && (sender == edSFY000 || sender == edSFY000->lineEdit())) {
        key = 0;
        // The key is already consumed here, so Enter on an empty cashier box neither queries nor
        // moves on. The explicit "this" is needed because the parameter hides the method of the
        // same name.
        if (!this->key().isEmpty()) RefreshUnhandedList();
        return;
    }
    EnterToNextControl(key);
}

// An empty refusal text means the cut-off is accepted. Listing passes false, while registration
// and preview pass true to have the end checked against the server as well. A refusal is shown and
// the focus returns to the date.
bool TfrmMZSF_SFY000_Settle::checkEnd(bool againstServer) {
    const QString refusal = HandIn::CheckEnd(edToSFDate->date(), edToTime->time(), ShiftTime, againstServer);
    if (refusal.isEmpty()) return true;
    // The icon is chosen by the opening words of the refusal text, so rewording that message in
    // the hand-in module also changes which icon appears here.
    ShowCaptionedBox(QStringLiteral("提示"), refusal,
                     refusal.startsWith(QStringLiteral("操作无效,系统要求")) ? IconQuestion : IconInformation);
    edToSFDate->setFocus();
    return false;
}

// Only blank text is refused; whether the serial itself is acceptable is left to the registration,
// which receives it trimmed.
bool TfrmMZSF_SFY000_Settle::checkSerial() {
    if (!edYJJXH0->text().trimmed().isEmpty()) return true;
    ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("请先输入缴款单序号！"), IconInformation);
    edYJJXH0->setFocus();
    return false;
}

// Reads the list and then its totals with the same cut-off and cashier, as two separate queries.
// The totals line and CashTotal therefore describe the rows just loaded, and the cash advance
// window later shows that cash figure.
void TfrmMZSF_SFY000_Settle::RefreshUnhandedList() {
    if (!checkEnd(false)) return;
    // Reset before anything is read, so a query that fails or finds nothing does not leave the
    // cash of an earlier cashier behind.
    CashTotal = Money();
    const HandIn::TListQuery list = HandIn::UnhandedList(edToSFDate->date(), edToTime->time(), key());
    qryGetSFYJZ0->Close();
    qryGetSFYJZ0->SetSql(list.sql);
    HiBindAll(qryGetSFYJZ0, list.binds);
    qryGetSFYJZ0->Open();
    if (qryGetSFYJZ0->IsEmpty()) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("系统查找不到收费员未缴款的记录！"), IconInformation);
        // The empty result is closed again, so listChanged sees an inactive query and leaves
        // nothing to settle or preview.
        qryGetSFYJZ0->Close();
        edToSFDate->setFocus();
        return;
    }
    Label5->clear();
    const HandIn::TTotals totals = HandIn::UnhandedTotals(edToSFDate->date(), edToTime->time(), key());
    CashTotal = totals.cash;
    Label5->setText(totals.line);
    DBGrid1->setFocus();
}

void TfrmMZSF_SFY000_Settle::listChanged() {
    const bool rows = qryGetSFYJZ0->Active() && !qryGetSFYJZ0->IsEmpty();
    btnOK->setEnabled(rows);
    BitBtn2->setEnabled(rows);
    // Where printing has to wait for the confirmation, a preview before registration is ruled out
    // even with rows. At a site with plain registration neither branch touches the button, so it
    // stays disabled as the constructor left it.
    if (GetCS(QStringLiteral("SF_SFYJKSFQRHCNDY"), QStringLiteral("N")) == u"Y") BitBtn3->setEnabled(false);
    else if (!SiteHandInPlainRegistration) BitBtn3->setEnabled(rows);
}

// The settlement button is also disabled directly, so this does not hinge on the signal that
// closing the query may send.
void TfrmMZSF_SFY000_Settle::endChanged() {
    qryGetSFYJZ0->Close();
    btnOK->setEnabled(false);
}

// editTextChanged fires on each keystroke in the box, so the list is closed and the last hand-in
// is looked up again while a name is still being typed.
void TfrmMZSF_SFY000_Settle::cashierChanged() {
    BtnQuery->setEnabled(!key().isEmpty());
    qryGetSFYJZ0->Close();
    btnOK->setEnabled(false);
    Label3->setText(HandIn::LastHandInTextOfKey(key()));
}

// Runs in a fixed order: checks and questions first, then settlement and registration in one
// transaction, then an optional confirmation in a second one, and printing last. Once the first
// commit has passed, the sheet exists whatever happens later.
void TfrmMZSF_SFY000_Settle::btnOKClick() {
    if (!checkEnd(true) || !checkSerial()) return;
    if (!AskYesNo(QStringLiteral("确定要对门诊收费员进行缴款登记吗?"), QStringLiteral("确认提示"))) return;
    // Only "Y" switches on the automatic settlement, which changes patients' accounts. It
    // therefore asks a question of its own, and a "no" abandons the whole hand-in before anything
    // is written.
    const bool settle = LoadedParameters.SF_JKDJSFZDJS == u"Y";
    if (settle && !AskYesNo(QStringLiteral("由于本系统设置为将每日未结算的非医保病人的未结算费用做自动结算,系统将进行结算,继续吗?"),
                            QStringLiteral("结算确认")))
        return;
    HandIn::TResult reg;
    try {
        // the settlement and the sheet: one unit
        if (settle) {
            const HandIn::TResult s = HandIn::AutoSettle(edToSFDate->date(), edToTime->time());
            if (!s.ok()) {
                // Returning here keeps a sheet from being registered over payments that are only
                // partly settled. The roll back precedes the message box, so no transaction stays
                // open while the operator reads.
                RollBackQuietly();
                ShowDetailMessage(QStringLiteral("收费员每日自动结算操作失败"), s.message, s.detail);
                return;
            }
        }
        // The registration sees the settlement's changes because both run in the same uncommitted
        // transaction; committing between them would break the single unit.
        reg = HandIn::Register(edToSFDate->date(), edToTime->time(), key(), edYJJXH0->text().trimmed());
        if (!reg.ok()) {
            RollBackQuietly();
            ShowDetailMessage(QStringLiteral("门诊收费员缴款登记操作失败"), reg.message, reg.detail);
            return;
        }
        ExecSql(QStringLiteral("Commit"));
    } catch (const EDatabaseError& e) {
        RollBackQuietly();
        ShowDbError(QStringLiteral("门诊收费员缴款登记操作失败"), QStringLiteral("门诊收费员缴款登记操作失败!"), e.message());
        return;
    }
    SheetNo = reg.sheet;
    // The sheet is stored now, so the button is switched off before further questions appear and
    // the same hand-in cannot be started twice.
    btnOK->setEnabled(false);
    // A "no" closes the window with the sheet registered but neither confirmed nor printed; it can
    // then be confirmed from the confirmation window.
    if (GetCS(QStringLiteral("SF_SFYJKSFQRHCNDY"), QStringLiteral("N")) == u"Y") {
        if (!AskYesNoDefaultNo(QStringLiteral("系统定义要求缴款确认后才能打印，请问现在是否进行缴款确认并打印？"), QStringLiteral("询问"))) {
            close();
            return;
        }
        // the sheet just registered, and only it
        const HandIn::TResult c = HandIn::Confirm(SheetNo.toLongLong(), QStringLiteral("1"));
        if (!c.ok()) {
            // This undoes the confirmation alone, since the registration was committed earlier.
            // Printing is skipped too, because this setting requires a confirmed sheet.
            RollBackQuietly();
            ShowDetailMessage(QStringLiteral("门诊收费员缴款确任操作失败,要打印请走收费员缴款确认界面！"), c.message, c.detail);
            return;
        }
        ExecSql(QStringLiteral("Commit"));
    }
    // the serial the server gave the sheet
    const QString serial = HandIn::SheetSerial(SheetNo);
    // The stored serial wins, since the registration may have given a number other than the one on
    // screen. The typed text is used only when the server returns none.
    PrintHandInReport(SheetNo, serial.isEmpty() ? edYJJXH0->text().trimmed() : serial);
    if (AskYesNo(QStringLiteral("是否要打印作废发票清单吗?"), QStringLiteral("作废发票打印")))
        PrintVoidedInvoiceList(LoginSession.OperatorName, SheetNo);
    HiLowIncomeThenRollBack(SheetNo);
    close();
}

// Registers a real sheet inside a transaction, reads the reports from it, removes it again and
// only then opens the previews. Reading and showing have to stay separate: after the roll back
// there is no sheet left to query.
void TfrmMZSF_SFY000_Settle::BitBtn3Click() {
    if (!checkEnd(true) || !checkSerial()) return;
    // These are steps to be run later. They are declared outside the try block because they are
    // filled inside the transaction and called after it has ended.
    THandInShow report, voided, lowIncome;
    HandIn::TResult reg;
    try {
        // the sheet exists only inside the savepoint: the printers read it there, then it is gone
        DbQuery probe(&dm().DBHis);
        // A savepoint needs an open transaction, so a trivial statement is run on the same
        // connection before it is set.
        probe.SetSql(QStringLiteral("select 1"));
        probe.Open();
        probe.Close();
        dm().DBHis.setSavepoint(QStringLiteral("handin_preview"));
        // Placed right after the savepoint, so it runs on normal exit and on any exception, in
        // both cases before the catch handler below. It returns to the savepoint first and then
        // ends the transaction. Errors are swallowed because an exception escaping a scope guard
        // would terminate the program.
        const auto back = qScopeGuard([] {
            try {
                dm().DBHis.rollbackToSavepoint(QStringLiteral("handin_preview"));
            } catch (...) {
            }
            RollBackQuietly();
        });
        reg = HandIn::Register(edToSFDate->date(), edToTime->time(), key(), edYJJXH0->text().trimmed());
        if (reg.ok()) {
            // The guard covers the reading of the hand-in report and the voided list. The
            // low-income reports are read after it has ended, under the operator's own setting.
            const HiPreviewPrints preview;
            report = ReadHandInReport(reg.sheet, QStringLiteral("预览打印,不做缴款报表用"));
            voided = ReadVoidedInvoiceList(LoginSession.OperatorName, reg.sheet);
        }
        if (reg.ok()) lowIncome = ReadLowIncomeHandInReports(reg.sheet);
    } catch (const EDatabaseError& e) {
        RollBackQuietly();
        ShowDbError(QStringLiteral("门诊收费员缴款登记操作失败"), QStringLiteral("门诊收费员缴款登记操作失败!"), e.message());
        return;
    }
    // nothing of the preview is held while anything is shown
    if (!reg.ok()) {
        // By now the guard has rolled everything back, so this message can stay open for any
        // length of time without holding locks.
        ShowDetailMessage(QStringLiteral("门诊收费员缴款登记操作失败"), reg.message, reg.detail);
        return;
    }
    {
        // The guard used for reading ended with its block, so the setting is switched again for
        // the two show steps. The low-income step runs after it, outside the preview setting.
        const HiPreviewPrints preview;
        HiRun(report);
        // The list was read beforehand in any case, because it could no longer be read once the
        // sheet was gone; the answer only decides whether it is shown.
        if (AskYesNo(QStringLiteral("是否要预览作废发票清单吗?"), QStringLiteral("作废发票预览"))) HiRun(voided);
    }
    HiRun(lowIncome);
}

// Hands over the cash total of the last refresh. The advance window displays it for comparison and
// does not limit the amount by it.
void TfrmMZSF_SFY000_Settle::BitBtn2Click() {
    RunModalAndDelete(new TfrmZYSF_SFYYJ_REG000(CashTotal, this));
}

// ---------------------------------------------------------------------------------------------
// The cash advance

TfrmZYSF_SFYYJ_REG000::TfrmZYSF_SFYYJ_REG000(const Money& cashTaken, QWidget* parent) : TfrmRootModel(parent) {
    setObjectName(QStringLiteral("frmZYSF_SFYYJ_REG000"));
    setWindowTitle(QStringLiteral("收费员现金预交设置"));
    // The "0" is set before textChanged is connected, so the confirm button stays disabled until
    // the cashier edits the field.
    edYJJE00 = Named(new QLineEdit(QStringLiteral("0"), this), "edYJJE00");
    edYSXJZE = Named(new QLineEdit(cashTaken.format(QStringLiteral("0.00")), this), "edYSXJZE");
    edYSXJZE->setReadOnly(true);
    edYJJJE0 = Named(new QLineEdit(this), "edYJJJE0");
    edYJJJE0->setReadOnly(true);
    BtnConfirm = HiButton(this, "BtnConfirm", QStringLiteral("确定(&Q)"));
    BtnConfirm->setEnabled(false);
    BtnCancel = HiButton(this, "BtnCancel", QStringLiteral("取消(&C)"));
    auto* form = new QGridLayout;
    const std::pair<const char*, QLineEdit*> rows[] = {
        {"本次预交金额:", edYJJE00}, {"已收现金总额:", edYSXJZE}, {"本日已预交:", edYJJJE0}};
    int r = 0;
    for (const auto& [caption, edit] : rows) {
        form->addWidget(new QLabel(QString::fromUtf8(caption), this), r, 0);
        form->addWidget(edit, r, 1);
        form->addWidget(new QLabel(QStringLiteral("元"), this), r, 2);
        ++r;
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnConfirm);
    buttons->addWidget(BtnCancel);
    auto* all = new QVBoxLayout(this);
    all->addLayout(form);
    all->addLayout(buttons);
    connect(edYJJE00, &QLineEdit::textChanged, this, [this] { BtnConfirm->setEnabled(!edYJJE00->text().trimmed().isEmpty()); });
    connect(BtnConfirm, &QPushButton::clicked, this, &TfrmZYSF_SFYYJ_REG000::BtnConfirmClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    setAttribute(Qt::WA_DeleteOnClose);
}

// Today's advances are read at each show, not in the constructor, so the figure is current when
// the window appears.
void TfrmZYSF_SFYYJ_REG000::showEvent(QShowEvent* e) {
    edYJJJE0->setText(HandIn::AdvancesToday().format(QStringLiteral("0.00")));
    TfrmRootModel::showEvent(e);
}

// Checks the text, stores the advance as its own transaction and offers the receipt afterwards. A
// refusal keeps the window open with the button working again; success closes it whether or not a
// receipt was printed.
void TfrmZYSF_SFYYJ_REG000::BtnConfirmClick() {
    QString t = edYJJE00->text().trimmed();
    if (t.isEmpty()) t = QStringLiteral("0");
    // a plain amount to the cent: "1e3" and "12.345" are no amount a cashier hands over
    static const QRegularExpression plain(QStringLiteral("^[+-]?[0-9]{1,12}(\\.[0-9]{1,2})?$"));
    // The pattern is tested before parsing, so looser forms never reach the parser. "12.5" and
    // "+3" pass, "12.345" and "1e3" do not. "-3" also passes here and is refused below with a
    // message of its own, while 0 goes on to the hand-in call.
    const std::optional<Money> amount = plain.match(t).hasMatch() ? Money::tryParse(t) : std::nullopt;
    if (!amount) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("请输入正确的数值!"), IconInformation);
        edYJJE00->setFocus();
        return;
    }
    if (*amount < Money()) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("现金预交金额应该不能是负值!"), IconInformation);
        edYJJE00->setFocus();
        return;
    }
    // Disabled while the advance is being stored, so a second click cannot record it twice. The
    // failing paths enable it again for another try.
    BtnConfirm->setEnabled(false);
    HandIn::TResult r;
    try {
        r = HandIn::Advance(*amount);
        if (r.ok()) ExecSql(QStringLiteral("Commit"));
        else RollBackQuietly();
    } catch (...) {
        RollBackQuietly();
        // An unexpected error is passed on to the caller, but only after the transaction is undone
        // and the window is usable again.
        BtnConfirm->setEnabled(true);
        throw;
    }
    if (!r.ok()) {
        ShowDetailMessage(QStringLiteral("门诊收费员现金预交操作失败"), r.message, r.detail);
        BtnConfirm->setEnabled(true);
        return;
    }
    if (AskYesNo(QStringLiteral("恭喜! 现金预交操作成功,是否要打印现金预交单收据吗?"), QStringLiteral("确认"))) {
        // The advance is already committed at this point. A printing error is dropped so that the
        // cashier does not take it for a failed advance and enter the amount again.
        try {
            auto slip = MakeCashAdvanceSlip(LoginSession.OperatorName, amount->format(QStringLiteral("#,##0.00")) + QStringLiteral(" 元!"));
            PreviewFormPages(*slip, QStringLiteral("9"), QString(), QString());
        } catch (...) {
        }
    }
    accept();
}

// Builds a slip of 210 by 93 mm with a single title band; the caller owns the returned form. The
// amount arrives as finished text, including its currency words.
std::unique_ptr<ReportForm> MakeCashAdvanceSlip(const QString& cashier, const QString& amountText) {
    auto form = std::make_unique<ReportForm>();
    form->title = QStringLiteral("门诊现金预交单");
    form->pageWidthMm = 210;
    form->pageHeightMm = 93;
    ReportBand& b = form->addBand(ReportBand::Title, 70, QStringLiteral("TitleBand1"));
    ReportFontSpec big;
    big.pointSize = 16;
    big.bold = true;
    ReportFontSpec f;
    f.pointSize = 12;
    // Positions are millimetres within the band and the labels share a height of 8. Font and
    // alignment vary by label, with left and vertically centred as the default.
    const auto label = [&](const char* name, double left, double top, double width, const QString& text, const ReportFontSpec& font,
                           int align = Qt::AlignLeft | Qt::AlignVCenter) {
        b.add(ReportItem::MakeLabel(QString::fromLatin1(name), QRectF(left, top, width, 8), text, font, align));
    };
    label("QRLabel1", 0, 4, 190, QStringLiteral("门诊现金预交单"), big, Qt::AlignCenter);
    label("QRLabel2", 10, 20, 40, QStringLiteral("财务科:"), f);
    label("QRLabel3", 20, 32, 58, QStringLiteral("兹收到门诊收费处收费员"), f);
    // The sentence on the 32 mm line is made of adjoining labels: 20 + 58 = 78 starts the name, 78
    // + 36 = 114 the word for cash, 114 + 12 = 126 the amount. Changing one width means moving the
    // labels after it.
    label("qrlbSFY000", 78, 32, 36, cashier, f);
    label("QRLabel4", 114, 32, 12, QStringLiteral("现金"), f);
    label("qrlbXJJE00", 126, 32, 60, amountText, f);
    label("QRLabel5", 110, 50, 24, QStringLiteral("打印日期:"), f);
    label("qrlbDYRQ00", 134, 50, 50, QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")), f);
    return form;
}

// ---------------------------------------------------------------------------------------------
// The confirmation window

namespace {

// The cashier field of the confirmation windows: the operators' look-up, the operator's settings.
TInputEditBDE* HiCashierField(QWidget* parent) {
    auto* e = Named(new TInputEditBDE(parent), "edSFY000");
    e->setQueryOption(OperatorLookupOption());
    return e;
}

// The row is returned without a parent, so the caller must add it to a window's layout. Callers
// first append their own filters and buttons to the same row.
QHBoxLayout* HiPeriodRow(QWidget* w, QLabel* caption, QDateEdit* fd, QTimeEdit* ft, QDateEdit* td, QTimeEdit* tt) {
    auto* row = new QHBoxLayout;
    row->addWidget(caption);
    row->addWidget(fd);
    row->addWidget(ft);
    row->addWidget(new QLabel(QStringLiteral("至"), w));
    row->addWidget(td);
    row->addWidget(tt);
    return row;
}

// Takes the day from the server, so a wrong workstation clock does not shift the period. The times
// come from the caller: the confirmation windows use the whole day, the hand-in query its
// configured hours. If the server text were no valid date, the date boxes would keep what they
// show.
void HiTodayPeriod(QDateEdit* fd, QTimeEdit* ft, QDateEdit* td, QTimeEdit* tt, const QTime& from, const QTime& to) {
    const QDate today = QDate::fromString(GetServerDateText(QStringLiteral("YYYYMMDD")), QStringLiteral("yyyyMMdd"));
    fd->setDate(today);
    td->setDate(today);
    ft->setTime(from);
    tt->setTime(to);
}

}  // namespace

// Builds the window in which sheets are confirmed or confirmations are taken back. The two radio
// buttons choose the list, and with it which of the two actions is offered.
TfrmMZSF_SFYJKQR::TfrmMZSF_SFYJKQR(QMdiArea* area) : TfrmOperateModel(area) {
    setObjectName(QStringLiteral("frmMZSF_SFYJKQR"));
    setWindowTitle(QStringLiteral("收费员缴款确认"));
    setKeyPreview(true);
    edFromDate = HiDateBox(this, "edFromDate");
    edFromTime = HiTimeBox(this, "edFromTime");
    edToDate = HiDateBox(this, "edToDate");
    edToTime = HiTimeBox(this, "edToTime");
    lblPeriod = Named(new QLabel(QStringLiteral("缴款时间"), this), "lblPeriod");
    edSFY000 = HiCashierField(this);
    RadioButton1 = Named(new QRadioButton(QStringLiteral("已确认"), this), "RadioButton1");
    RadioButton2 = Named(new QRadioButton(QStringLiteral("未确认"), this), "RadioButton2");
    RadioButton1->setChecked(true);
    BtnQuery = HiButton(this, "BtnQuery", QStringLiteral("刷新(&R)"));
    Label4 = Named(new QLabel(QStringLiteral("收费员缴款已确认记录列表:"), this), "Label4");
    qryList = new TGridQuery(this);
    DBGrid1 = Named(new TDBGridEh(this), "DBGrid1");
    DBGrid1->SetDataSet(qryList);
    HiAddColumns(DBGrid1, {{"JKDH00", "缴款单号"}, {"JKRQ00", "缴款日期"}, {"JKSJ00", "缴款时间"}, {"SFYXM0", "收费员"},
                         {"CZYXM0", "收款员"}, {"JKJE00", "应缴现金"}, {"XJJE00", "现金金额"}, {"ZZJE00", "转账金额"},
                         {"PJMC00", "票据名称"}, {"PJQSH0", "起始号"}, {"PJZZH0", "终止号"}, {"PJZFH0", "作废数"},
                         {"QRRYXM", "确认人员"}, {"QRRQ00", "确认日期"}, {"QRSJ00", "确认时间"}});
    qrySum = new TGridQuery(this);
    DBGrid2 = Named(new TDBGridEh(this), "DBGrid2");
    DBGrid2->SetDataSet(qrySum);
    HiAddColumns(DBGrid2, {{"SFYXM0", "收费员"}, {"JKJE00", "应交现金"}, {"ZZJE00", "转帐金额"}, {"YHKJE0", "银行卡"}, {"ZJJE00", "合计"}});
    // The sums per cashier appear only at sites that list by confirmation time; RefreshList shows
    // this grid after it has filled it.
    DBGrid2->setVisible(false);
    BitBtn3 = HiButton(this, "BitBtn3", QStringLiteral("缴款确认"));
    btnOK = HiButton(this, "btnOK", QStringLiteral("确认取消"));
    btnDetail = HiButton(this, "btnDetail", QStringLiteral("缴款单信息(&R)"));
    BtnPrint = HiButton(this, "BtnPrint", QStringLiteral("打印(&P)"));
    BitBtn1 = HiButton(this, "BitBtn1", QStringLiteral("退出(&X)"));
    for (QPushButton* b : {BitBtn3, btnOK, btnDetail, BtnPrint}) b->setEnabled(false);

    auto* top = HiPeriodRow(this, lblPeriod, edFromDate, edFromTime, edToDate, edToTime);
    top->addWidget(new QLabel(QStringLiteral("收费员"), this));
    top->addWidget(edSFY000);
    top->addWidget(RadioButton1);
    top->addWidget(RadioButton2);
    top->addWidget(BtnQuery);
    top->addStretch();
    auto* foot = new QHBoxLayout;
    foot->addStretch();
    for (QPushButton* b : {BitBtn3, btnOK, btnDetail, BtnPrint, BitBtn1}) foot->addWidget(b);
    auto* all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addWidget(Label4);
    all->addWidget(DBGrid1, 1);
    all->addWidget(DBGrid2);
    all->addLayout(foot);

    connect(qryList, &TGridQuery::DataChanged, this, [this] { listChanged(); });
    connect(BtnQuery, &QPushButton::clicked, this, &TfrmMZSF_SFYJKQR::RefreshList);
    // clicked is used rather than toggled: it comes once per user action, whereas a switch toggles
    // both buttons and would run the query twice.
    for (QRadioButton* r : {RadioButton1, RadioButton2})
        connect(r, &QRadioButton::clicked, this, [this] {
            RefreshList();
            Label4->setText(RadioButton1->isChecked() ? QStringLiteral("收费员缴款已确认记录列表:") : QStringLiteral("收费员缴款未确认记录列表:"));
        });
    // BitBtn3 confirms a sheet and btnOK takes a confirmation back, which the names do not tell.
    connect(BitBtn3, &QPushButton::clicked, this, [this] { ConfirmClick(true); });
    connect(btnOK, &QPushButton::clicked, this, [this] { ConfirmClick(false); });
    connect(btnDetail, &QPushButton::clicked, this, &TfrmMZSF_SFYJKQR::btnDetailClick);
    connect(BtnPrint, &QPushButton::clicked, this, &TfrmMZSF_SFYJKQR::BtnPrintClick);
    connect(BitBtn1, &QPushButton::clicked, this, &QWidget::close);
    setAttribute(Qt::WA_DeleteOnClose);
    HiTodayPeriod(edFromDate, edFromTime, edToDate, edToTime, QTime(0, 0, 0), QTime(23, 59, 59));
    // The caption follows the columns that the period is compared with, as RefreshList uses the
    // same site setting to choose between them.
    if (SiteConfirmListByConfirmTime) lblPeriod->setText(QStringLiteral("确认时间"));
}

// Decides once per window whether the operator is a confirmer. That takes two things: the module
// must be granted through one of the operator's groups, and a staff record must pass the check
// below. The result also decides how the cashier field behaves, and ConfirmClick reads it again.
void TfrmMZSF_SFYJKQR::showEvent(QShowEvent* e) {
    if (!rightsDecided_) {
        rightsDecided_ = true;
        // Taken before the rights are examined, since the branches below override the field's text
        // and its editing state.
        edSFY000->TakeOperatorDefaults(30);
        Confirmer = false;
        DbQuery& q = dm().qryGeneral;
        q.Close();
        q.SetSql(QStringLiteral("select 1 from XT_XTMK00 m where m.MKDM00 = '4JKQR0' and m.XTDM00 = :sys and m.BZ0000 <> '0'"
                                " and m.MKDM00 in (select q.MKDM00 from XT_ZBQX00 q where q.XTDM00 = :sys and q.ZBDM00 in"
                                " (select g.ZBDM00 from VW_XT_YHZB00 g where g.YGBH00 = :op))"));
        q.Bind(QStringLiteral("sys"), LoginSession.SystemCode).Bind(QStringLiteral("op"), LoginSession.OperatorId);
        q.Open();
        Confirmer = !q.IsEmpty();
        q.Close();
        if (Confirmer) {
            // The coalesce matters for staff without a value in YGXZ00: null "not like" yields
            // null, not true, and would exclude them. With it they count as having no "5" and
            // pass.
            q.SetSql(QStringLiteral("select ZWXM00 from BM_YGBM00 where YGBH00 = :op and coalesce(YGXZ00, ' ') not like '%5%'"));
            q.Bind(QStringLiteral("op"), LoginSession.OperatorId);
            q.Open();
            const bool found = !q.IsEmpty();
            // The name is copied out before the query is closed, because the field can no longer
            // be read afterwards.
            const QString name = found ? q.FieldByName(QStringLiteral("ZWXM00")).AsString().trimmed() : QString();
            q.Close();
            if (found) {
                // A confirmer's field is fixed to the operator's own name, so the lists are
                // limited to that name. Others get an empty field below that can be edited and
                // searched.
                edSFY000->setText(name);
                edSFY000->setReadOnly(true);
                edSFY000->setActAsEdit(true);
            } else {
                Confirmer = false;
            }
        }
        if (!Confirmer) {
            edSFY000->clear();
            edSFY000->setReadOnly(false);
            edSFY000->setActAsEdit(false);
        }
    }
    TfrmOperateModel::showEvent(e);
}

// With a name in the cashier field Enter refreshes the list. With an empty field it falls through
// and moves to the next control, so the list is not read for all cashiers by accident.
void TfrmMZSF_SFYJKQR::FormKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift) {
    TfrmOperateModel::FormKeyDown(sender, key, shift);
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && sender == edSFY000 && !edSFY000->text().trimmed().isEmpty()) {
        RefreshList();
        key = 0;
        return;
    }
    EnterToNextControl(key);
}

// Builds the condition once and uses it for the list and, at some sites, for the sums per cashier.
// Parameters are bound on the grid query while the text is still growing, so they are collected
// and set again once the final text is in place.
void TfrmMZSF_SFYJKQR::RefreshList() {
    const bool confirmed = RadioButton1->isChecked();
    qryList->Close();
    // Starts from an empty statement, so the binds collected next belong to this run and not to an
    // earlier one with other filters.
    qryList->SetSql(QString());
    QString sql;
    if (confirmed) {
        // A sheet counts as confirmed when it has a row in bm_jkqr00; the join drops the others.
        // The period then applies to the confirmation time or to the hand-in time, depending on
        // the site, under the same parameter names.
        sql = QStringLiteral("select a.* from VW_SF_JKB000 a join bm_jkqr00 b on a.jkdh00 = b.jkdh00 where true");
        sql += SiteConfirmListByConfirmTime
                   ? HiPeriodCondition(QStringLiteral("b.QRRQ00"), QStringLiteral("b.QRSJ00"), edFromDate, edFromTime, edToDate,
                                     edToTime, qryList, QStringLiteral("lvQRRQ"))
                   : HiPeriodCondition(QStringLiteral("a.JKRQ00"), QStringLiteral("a.JKSJ00"), edFromDate, edFromTime, edToDate,
                                     edToTime, qryList, QStringLiteral("lvQRRQ"));
    } else {
        sql = QStringLiteral("select a.* from VW_SF_JKB000 a where a.QRRYXM is null and a.QRSJ00 is null and a.QRRQ00 is null"
                             " and not exists (select 1 from bm_jkqr00 b where b.jkdh00 = a.jkdh00)");
        // Unconfirmed sheets have no confirmation time to compare. Sites that list by that time
        // therefore see all open sheets here, and the pickers have no effect on this list.
        if (!SiteConfirmListByConfirmTime)
            sql += HiPeriodCondition(QStringLiteral("a.JKRQ00"), QStringLiteral("a.JKSJ00"), edFromDate, edFromTime, edToDate,
                                   edToTime, qryList, QStringLiteral("lvQRRQ"));
    }
    const QString cashier = edSFY000->text().trimmed();
    QString more;
    if (!cashier.isEmpty()) {
        more += QStringLiteral(" and a.SFYXM0 = :lvSFYXM0");
        qryList->Bind(QStringLiteral("lvSFYXM0"), cashier);
    }
    more += HiHospitalCondition(qryList);
    // A copy is taken because two statements need the values: the list below and the sums that
    // wrap the same conditions.
    const DbBinds binds = qryList->Params();
    qryList->SetSql(sql + more + QStringLiteral(" order by a.JKDH00, a.PJBH00"));
    qryList->SetParams(binds);
    qryList->Open();
    AutoFitGridColumns(DBGrid1);
    if (qryList->IsEmpty()) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("系统查找不到满足条件的收费员缴款的记录！"), IconInformation);
        qryList->Close();
        BtnPrint->setEnabled(false);
        return;
    }
    BtnPrint->setEnabled(true);
    if (SiteConfirmListByConfirmTime) {
        // The list's own statement becomes the inner query, without its order, and gets the same
        // values. The sums thus cover the same selection as the rows above them.
        qrySum->Close();
        qrySum->SetSql(QStringLiteral("select a.SFYXM0, sum(a.JKJE00) as JKJE00, sum(a.ZZJE00) as ZZJE00, sum(a.YHKJE0) as YHKJE0,"
                                      " sum(a.zjje00) as ZJJE00 from (") +
                       sql + more + QStringLiteral(") a group by a.SFYXM0 order by a.SFYXM0"));
        qrySum->SetParams(binds);
        qrySum->Open();
        DBGrid2->setVisible(true);
    }
    DBGrid1->setFocus();
}

// Both actions need rows, and the chosen radio button allows one of them at a time: confirmed
// sheets can be taken back, unconfirmed ones confirmed.
void TfrmMZSF_SFYJKQR::listChanged() {
    const bool rows = qryList->Active() && !qryList->IsEmpty();
    btnOK->setEnabled(rows && RadioButton1->isChecked());
    BitBtn3->setEnabled(rows && RadioButton2->isChecked());
    btnDetail->setEnabled(rows);
}

// Returns 0 when no row is current, the column is absent or the query is closed. Callers treat 0
// as nothing selected and stop without a message.
qint64 TfrmMZSF_SFYJKQR::currentSheet() const {
    const int row = DBGrid1->Row();
    const int f = qryList->FieldIndex(QStringLiteral("JKDH00"));
    if (row < 0 || f < 0 || !qryList->Active()) return 0;
    return qryList->Field(row, f).AsInt64();
}

// Confirms or takes back the current sheet in a transaction of its own and reloads the list
// afterwards, since the sheet no longer belongs to the one shown. A refused action leaves the list
// as it was.
void TfrmMZSF_SFYJKQR::ConfirmClick(bool confirm) {
    // An operator without the confirmer right is refused when sheets of their own exist; one
    // without such sheets passes. The count is looked up only for non-confirmers.
    if (!Confirmer && HandIn::OwnSheetCount() > 0) {
        ShowDetailMessage(QStringLiteral("缴款确认提示"), QStringLiteral("本操作员不能确认"), QString());
        return;
    }
    const qint64 sheet = currentSheet();
    if (sheet == 0) return;
    HandIn::TResult r;
    try {
        r = HandIn::Confirm(sheet, confirm ? QStringLiteral("1") : QStringLiteral("2"));
        // the confirmation is its own unit
        if (r.ok()) ExecSql(QStringLiteral("Commit"));
        else RollBackQuietly();
    } catch (...) {
        // Any exception is undone and passed on, so no half-finished confirmation stays on the
        // session for the next action to commit.
        RollBackQuietly();
        throw;
    }
    if (!r.ok()) {
        ShowDetailMessage(confirm ? QStringLiteral("门诊收费员缴款确认操作失败") : QStringLiteral("门诊收费员缴款确诊取消操作失败"),
                          r.message, r.detail);
        return;
    }
    RefreshList();
}

// Shows the sheet and offers its voided invoices. Where confirmation must precede printing, an
// unconfirmed sheet is confirmed first, and the number is kept beforehand because the reload
// changes the current row.
void TfrmMZSF_SFYJKQR::btnDetailClick() {
    const qint64 sheet = currentSheet();
    if (sheet == 0) return;
    if (GetCS(QStringLiteral("SF_SFYJKSFQRHCNDY"), QStringLiteral("N")) == u"Y" && RadioButton2->isChecked()) {
        if (!AskYesNoDefaultNo(QStringLiteral("系统定义要求缴款确认后才能打印，请问现在是否进行缴款确认并打印？"), QStringLiteral("询问")))
            return;
        // ConfirmClick returns no result, so success is read from the list: after a refusal the
        // sheet is still among the unconfirmed rows and the preview is skipped. If it was the last
        // open sheet, the reload closes the empty query and the preview goes ahead.
        ConfirmClick(true);
        const int f = qryList->FieldIndex(QStringLiteral("JKDH00"));
        if (qryList->Active() && f >= 0)
            for (int r = 0; r < qryList->RecordCount(); ++r)
                if (qryList->Field(r, f).AsInt64() == sheet) return;  // still unconfirmed
    }
    const QString no = QString::number(sheet);
    PreviewHandInReport(no, QStringLiteral("查询浏览"));
    HiPreviewVoidedList(QStringLiteral("查询浏览"), no);
}

// Sites that list by confirmation time print the sums per cashier; the others print the sheet list
// itself.
void TfrmMZSF_SFYJKQR::BtnPrintClick() {
    HiPrintSheetList(SiteConfirmListByConfirmTime ? static_cast<QObject*>(DBGrid2) : DBGrid1, edFromDate, edFromTime, edToDate,
                   edToTime);
}

// ---------------------------------------------------------------------------------------------
// The confirmation query

TFrmMZSF_JKQRCX::TFrmMZSF_JKQRCX(QMdiArea* area) : TfrmOperateModel(area) {
    setObjectName(QStringLiteral("FrmMZSF_JKQRCX"));
    setWindowTitle(QStringLiteral("收费员缴款票据确认查询"));
    edFromDate = HiDateBox(this, "edFromDate");
    edFromTime = HiTimeBox(this, "edFromTime");
    edToDate = HiDateBox(this, "edToDate");
    edToTime = HiTimeBox(this, "edToTime");
    edSFY000 = HiCashierField(this);
    Cbqrzt = Named(new QComboBox(this), "Cbqrzt");
    // These texts are more than captions: Query compares the first to skip the filter and binds
    // the others as values of QRZT00. Changing one here changes what is searched for.
    Cbqrzt->addItems({QStringLiteral("全部"), QStringLiteral("已确认"), QStringLiteral("未确认"), QStringLiteral("已取消")});
    BtnQuery = HiButton(this, "BtnQuery", QStringLiteral("查询"));
    BtnPrint = HiButton(this, "BtnPrint", QStringLiteral("打印(&P)"));
    BtnPrint->setEnabled(false);
    BitBtn1 = HiButton(this, "BitBtn1", QStringLiteral("退出(&X)"));
    qryList = new TGridQuery(this);
    DBGrid1 = Named(new TDBGridEh(this), "DBGrid1");
    DBGrid1->SetDataSet(qryList);
    HiAddColumns(DBGrid1, {{"qrzt00", "确认状态"}, {"JKDH00", "缴款单号"}, {"JKRQ00", "缴款日期"}, {"JKSJ00", "缴款时间"},
                         {"SFYXM0", "收费员"}, {"CZYXM0", "收款员"}, {"JKJE00", "应缴现金"}, {"PJMC00", "票据名称"},
                         {"PJQSH0", "起始号"}, {"PJZZH0", "终止号"}, {"PJZFH0", "作废数"}, {"QRRYXM", "确认人员"},
                         {"QRRQ00", "确认日期"}, {"QRSJ00", "确认时间"}});
    auto* top = HiPeriodRow(this, new QLabel(QStringLiteral("缴款时间"), this), edFromDate, edFromTime, edToDate, edToTime);
    top->addWidget(new QLabel(QStringLiteral("收费员"), this));
    top->addWidget(edSFY000);
    top->addWidget(Cbqrzt);
    top->addWidget(BtnQuery);
    top->addWidget(BtnPrint);
    top->addWidget(BitBtn1);
    top->addStretch();
    auto* all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addWidget(DBGrid1, 1);
    connect(BtnQuery, &QPushButton::clicked, this, &TFrmMZSF_JKQRCX::Query);
    connect(BtnPrint, &QPushButton::clicked, this,
            [this] { HiPrintSheetList(DBGrid1, edFromDate, edFromTime, edToDate, edToTime); });
    connect(BitBtn1, &QPushButton::clicked, this, &QWidget::close);
    setAttribute(Qt::WA_DeleteOnClose);
    HiTodayPeriod(edFromDate, edFromTime, edToDate, edToTime, QTime(0, 0, 0), QTime(23, 59, 59));
}

void TFrmMZSF_JKQRCX::showEvent(QShowEvent* e) {
    edSFY000->TakeOperatorDefaults(30);
    TfrmOperateModel::showEvent(e);
}

// Collects the conditions and their values on the grid query, then runs the final statement on the
// report connection. Unlike the lists of the neighbouring windows, this read stays outside the
// main transaction.
void TFrmMZSF_JKQRCX::Query() {
    qryList->Close();
    qryList->SetSql(QString());
    // The "where true" lets each optional condition be appended with a leading " and", whichever
    // of them is present.
    QString sql = QStringLiteral("select a.* from vw_sf_jkbqr0 a where true") +
                  HiPeriodCondition(QStringLiteral("a.JKRQ00"), QStringLiteral("a.JKSJ00"), edFromDate, edFromTime, edToDate, edToTime,
                                  qryList, QStringLiteral("lvJKRQ"));
    if (!edSFY000->text().trimmed().isEmpty()) {
        sql += QStringLiteral(" and a.SFYXM0 = :lvSFYXM0");
        qryList->Bind(QStringLiteral("lvSFYXM0"), edSFY000->text().trimmed());
    }
    if (Cbqrzt->currentText() != u"全部") {
        sql += QStringLiteral(" and a.QRZT00 = :lvQRZT00");
        qryList->Bind(QStringLiteral("lvQRZT00"), Cbqrzt->currentText().trimmed());
    }
    sql += HiHospitalCondition(qryList);
    const DbBinds binds = qryList->Params();
    // a run of its own on the report connection: it never ends or sees a window's unit
    dm().RunReport([&](DbQuery& q) {
        // The grid query borrows the report connection for this run only, and has to be switched
        // before the statement is set and opened.
        qryList->SetConnection(q.connection());
        qryList->SetSql(sql + QStringLiteral(" order by a.jkdh00, a.PJBH00"));
        qryList->SetParams(binds);
        qryList->Open();
    });
    // Detaches the query from the run's connection, so the grid keeps no pointer to it after the
    // run. The fetched rows are still used below.
    qryList->SetConnection(nullptr);
    AutoFitGridColumns(DBGrid1);
    if (qryList->IsEmpty()) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("系统查找不到满足条件的收费员缴款的记录！"), IconInformation);
        qryList->Close();
        BtnPrint->setEnabled(false);
        return;
    }
    BtnPrint->setEnabled(true);
    DBGrid1->setFocus();
}

// ---------------------------------------------------------------------------------------------
// The hand-in query

TfrmZYSF_SFY000_Cir000::TfrmZYSF_SFY000_Cir000(QMdiArea* area) : TfrmOperateModel(area) {
    setObjectName(QStringLiteral("frmZYSF_SFY000_Cir000"));
    setWindowTitle(QStringLiteral("收费员缴款情况查询"));
    edFromDate = HiDateBox(this, "edFromDate");
    edFromTime = HiTimeBox(this, "edFromTime");
    edToDate = HiDateBox(this, "edToDate");
    edToTime = HiTimeBox(this, "edToTime");
    edSFY000 = HiCashierField(this);
    edYYJC00 = Named(new QComboBox(this), "edYYJC00");
    BtnQuery = HiButton(this, "BtnQuery", QStringLiteral("查询(&U)"));
    BtnExit = HiButton(this, "BtnExit", QStringLiteral("退出(&X)"));
    qrySheets = new TGridQuery(this);
    DBGrid1 = Named(new TDBGridEh(this), "DBGrid1");
    DBGrid1->SetDataSet(qrySheets);
    HiAddColumns(DBGrid1, {{"pjxh00", "票据序号"}, {"JKDH00", "缴款单号"}, {"JKRQ00", "缴款日期"}, {"JKSJ00", "缴款时间"},
                         {"SFYXM0", "收费员"}, {"CZYXM0", "收款员"}, {"JKJE00", "应缴现金"}, {"XJJE00", "现金金额"},
                         {"ZZJE00", "转账金额"}, {"PJMC00", "票据名称"}, {"PJQSH0", "起始号"}, {"PJZZH0", "终止号"},
                         {"PJZFH0", "作废数"}});
    qryPayments = new TGridQuery(this);
    DBGrid2 = Named(new TDBGridEh(this), "DBGrid2");
    DBGrid2->SetDataSet(qryPayments);
    HiAddColumns(DBGrid2, {{"JKBID0", "缴款单号"}, {"DJH000", "单据号"}, {"ZFFSMC", "支付方式"}, {"JFJE00", "支付金额"},
                         {"CZYXM0", "收费员"}, {"JFRQ00", "交费日期"}, {"JFSJ00", "交费时间"}, {"ZPDWMC", "开票单位"},
                         {"ZPH000", "支票号"}, {"PLMC00", "票据名称"}});
    edYJJXH0 = Named(new QLineEdit(QStringLiteral("0"), this), "edYJJXH0");
    edYJJXH0->setMaxLength(30);
    btnDetail = HiButton(this, "btnDetail", QStringLiteral("缴款单信息(&R)"));
    BtnPrint = HiButton(this, "BtnPrint", QStringLiteral("补打票据(&P)"));
    btnDetail->setEnabled(false);
    BtnPrint->setEnabled(false);

    auto* top = HiPeriodRow(this, new QLabel(QStringLiteral("缴款时间"), this), edFromDate, edFromTime, edToDate, edToTime);
    top->addWidget(new QLabel(QStringLiteral("收费员"), this));
    top->addWidget(edSFY000);
    top->addWidget(new QLabel(QStringLiteral("分院简称"), this));
    top->addWidget(edYYJC00);
    top->addWidget(BtnQuery);
    top->addWidget(BtnExit);
    top->addStretch();
    auto* split = Named(new QSplitter(Qt::Vertical, this), "Splitter1");
    split->addWidget(DBGrid1);
    split->addWidget(DBGrid2);
    auto* foot = new QHBoxLayout;
    foot->addWidget(new QLabel(QStringLiteral("缴款单序号"), this));
    foot->addWidget(edYJJXH0);
    foot->addStretch();
    foot->addWidget(btnDetail);
    foot->addWidget(BtnPrint);
    auto* all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addWidget(split, 1);
    all->addLayout(foot);

    connect(qrySheets, &TGridQuery::DataChanged, this, [this] { currentChanged(); });
    // Two events lead to the same refresh: new sheet data and a move to another row. This
    // connection belongs to the grid's present selection model; giving the view another model
    // would replace that object and lose the connection, so it is made after SetDataSet.
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { currentChanged(); });
    // A double click acts like the detail button and respects its state, so it does nothing while
    // no sheet is loaded.
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, [this] {
        if (btnDetail->isEnabled()) btnDetailClick();
    });
    connect(BtnQuery, &QPushButton::clicked, this, &TfrmZYSF_SFY000_Cir000::Query);
    connect(BtnExit, &QPushButton::clicked, this, &QWidget::close);
    connect(btnDetail, &QPushButton::clicked, this, &TfrmZYSF_SFY000_Cir000::btnDetailClick);
    connect(BtnPrint, &QPushButton::clicked, this, &TfrmZYSF_SFY000_Cir000::BtnPrintClick);
    setAttribute(Qt::WA_DeleteOnClose);
}

void TfrmZYSF_SFY000_Cir000::showEvent(QShowEvent* e) {
    if (!shown_) {
        shown_ = true;
        // Reads a configured time such as "8:30:00". An empty text or one that does not fit the
        // pattern, such as "8:30", gives the default: 08:00 for the start and 17:00 for the end.
        const auto at = [](const QString& t, const QTime& def) {
            const QTime v = QTime::fromString(t.trimmed(), QStringLiteral("H:m:s"));
            return v.isValid() ? v : def;
        };
        HiTodayPeriod(edFromDate, edFromTime, edToDate, edToTime, at(LoadedParameters.SF_TJKSSJ, QTime(8, 0, 0)),
                    at(LoadedParameters.SF_TJJSSJ, QTime(17, 0, 0)));
        edSFY000->TakeOperatorDefaults(30);
        // Set after the operator defaults so that the first query is for the logged-in cashier;
        // the name can be cleared to see everyone.
        edSFY000->setText(LoginSession.OperatorName);
        edYYJC00->clear();
        // The entry for all branches carries the value "0", which Query recognises as no filter.
        // The real branches follow with their trimmed ids.
        edYYJC00->addItem(QStringLiteral("全 部"), QStringLiteral("0"));
        DbQuery& q = dm().qryGeneral;
        q.Close();
        q.SetSql(QStringLiteral("select YYJC00, YYID00 from XT_YYXX00 order by YYID00"));
        q.Open();
        for (; !q.Eof(); q.Next())
            edYYJC00->addItem(q.FieldByName(QStringLiteral("YYJC00")).AsString().trimmed(),
                              q.FieldByName(QStringLiteral("YYID00")).AsString().trimmed());
        q.Close();
        edYYJC00->setCurrentIndex(0);
        RefreshSerial();
    }
    TfrmOperateModel::showEvent(e);
}

// Also called after a reissue, since that may have used up the number on screen.
void TfrmZYSF_SFY000_Cir000::RefreshSerial() {
    edYJJXH0->setReadOnly(LoadedParameters.SF_PJHSC0 == u"1");
    edYJJXH0->setText(HandIn::CurrentSheetSerial());
}

void TfrmZYSF_SFY000_Cir000::Query() {
    qrySheets->Close();
    qrySheets->SetSql(QString());
    QString sql = QStringLiteral("select a.* from VW_SF_JKB000 a where true") +
                  HiPeriodCondition(QStringLiteral("a.JKRQ00"), QStringLiteral("a.JKSJ00"), edFromDate, edFromTime, edToDate, edToTime,
                                  qrySheets, QStringLiteral("lvJKRQ"));
    const QString branch = edYYJC00->currentData().toString();
    if (!branch.isEmpty() && branch != u"0") {
        sql += QStringLiteral(" and a.YYID00 = :lvYYID00");
        // The list holds trimmed ids, so the blank padding to six characters is restored here
        // before the comparison.
        qrySheets->Bind(QStringLiteral("lvYYID00"), branch.leftJustified(6, u' '));
    }
    if (!edSFY000->text().trimmed().isEmpty()) {
        sql += QStringLiteral(" and a.SFYXM0 = :lvSFYXM0");
        qrySheets->Bind(QStringLiteral("lvSFYXM0"), edSFY000->text().trimmed());
    }
    const DbBinds binds = qrySheets->Params();
    qrySheets->SetSql(sql + QStringLiteral(" order by a.JKDH00, a.SFY000, a.JKRQ00 || a.JKSJ00, a.PJBH00"));
    qrySheets->SetParams(binds);
    qrySheets->Open();
    if (qrySheets->IsEmpty()) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("系统查找不到满足条件的收费员缴款的记录！"), IconInformation);
        qrySheets->Close();
        return;
    }
    // Selecting the first row need not send a signal if row 0 was current before. The detail list
    // is therefore refreshed by the explicit call that follows.
    DBGrid1->SetCurrentCell(0, 0);
    currentChanged();
}

// Keeps the lower grid in step with the current sheet row. The payments are closed before anything
// is checked, so the records of another sheet never remain under an empty or changed selection.
void TfrmZYSF_SFY000_Cir000::currentChanged() {
    const bool rows = qrySheets->Active() && !qrySheets->IsEmpty();
    BtnPrint->setEnabled(rows);
    btnDetail->setEnabled(rows);
    qryPayments->Close();
    const int row = DBGrid1->Row();
    if (!rows || row < 0) return;
    // the records the sheet took in of the row's receipt kind, newest first
    qryPayments->SetSql(QStringLiteral(
        "select A.JKBID0, A.DJH000, A.ZFFSMC, A.JFJE00, A.CZYXM0, A.JFRQ00, A.JFSJ00, A.ZPDWMC, A.ZPH000, B.PLMC00"
        " from sf_brjfb0 A left join sf_pjsyqk B on B.PJH000 = kv_pjh_id(A.PJH000)"
        " where A.JKBID0 = :lvJKBID0 and case when A.JFLBID = 5 then -1"
        " else coalesce(B.PLBH00, A.PLBH00, case when A.JFLBID = 1 then 7 else 1 end) end = :lvPLBH00"
        " order by A.jfrq00 desc, A.jfsj00 desc, A.DJH000 desc"));
    qryPayments->Bind(QStringLiteral("lvJKBID0"), qrySheets->Field(row, qrySheets->FieldIndex(QStringLiteral("JKDH00"))).AsInt64());
    // A sheet has one row per receipt kind, and this value picks the payments of that kind. A
    // payment with JFLBID 5 counts as -1. Others take the kind of their receipt, then their own,
    // and failing both 7 for JFLBID 1 and 1 for the rest.
    qryPayments->Bind(QStringLiteral("lvPLBH00"), qrySheets->Field(row, qrySheets->FieldIndex(QStringLiteral("PJBH00"))).AsInteger());
    qryPayments->Open();
}

// Reissues the paper of the current row under the serial in the field, commits and then prints.
// The low-income step at the end rolls the session back, so the commit must come before it.
void TfrmZYSF_SFY000_Cir000::BtnPrintClick() {
    const int row = DBGrid1->Row();
    if (row < 0 || !qrySheets->Active()) return;
    const QString sheet = qrySheets->Field(row, qrySheets->FieldIndex(QStringLiteral("JKDH00"))).AsString();
    const qint64 paper = qrySheets->Field(row, qrySheets->FieldIndex(QStringLiteral("PJH000"))).AsInt64();
    HandIn::TResult r;
    try {
        // The paper and the sheet are different numbers: PJH000 names the paper being replaced,
        // while JKDH00 is the sheet whose report is printed.
        r = HandIn::Reissue(paper, edYJJXH0->text().trimmed());
        if (!r.ok()) RollBackQuietly();
        // the new paper is kept before anything prints
        else ExecSql(QStringLiteral("Commit"));
    } catch (...) {
        RollBackQuietly();
        throw;
    }
    if (!r.ok()) {
        ShowDetailMessage(QStringLiteral("操作失败"), r.message, r.detail);
        return;
    }
    // The serial is read back from the server after the commit, so the print carries the number
    // that was really stored.
    PrintHandInReport(sheet, HandIn::SheetSerial(sheet));
    if (AskYesNo(QStringLiteral("是否要打印作废发票清单吗?"), QStringLiteral("作废发票打印")))
        PrintVoidedInvoiceList(LoginSession.OperatorName, sheet);
    HiLowIncomeThenRollBack(sheet);
    RefreshSerial();
}

// With the setting at "Y", also the default, the template report replaces the whole older
// sequence. Otherwise the preview, the voided list and the low-income reports follow one another.
void TfrmZYSF_SFY000_Cir000::btnDetailClick() {
    const int row = DBGrid1->Row();
    if (row < 0 || !qrySheets->Active()) return;
    const QString sheet = qrySheets->Field(row, qrySheets->FieldIndex(QStringLiteral("JKDH00"))).AsString();
    if (GetCS(QStringLiteral("SF_JKDSFSYFR3XS"), QStringLiteral("Y")) == u"Y") {
        ShowHandInSheetReport(sheet);
        return;
    }
    PreviewHandInReport(sheet, QStringLiteral("查询浏览"));
    const QString cashier = edSFY000->text().trimmed();
    HiPreviewVoidedList(cashier.isEmpty() ? QStringLiteral("查询浏览") : cashier, sheet);
    HiLowIncomeThenRollBack(sheet);
}

// ---------------------------------------------------------------------------------------------
// The sheet report

namespace {

// The order is that of the printed columns: the default template uses the same index for field,
// left edge and width. Inserting a field here means changing those arrays and the headings too.
const char* const HikSheetFields[] = {"PJMC00", "PJQYH0", "PJHJJE", "XJJE00", "ZZJE00", "YHKJE0", "JZJE00",
                                    "GFJE00", "HSZFH0", "HSZFJE", "hsyhk0", "JKJE00"};
// These names must match the aliases in the sums query and the placeholders of the "hj" set. They
// are looked up by name, so their order need not follow the columns.
const char* const HikSumFields[] = {"HJ", "XJ", "ZZ", "YHK", "JZJE", "GFJE", "YB", "ZFH", "ZFJE", "HSH", "HSJE", "JKE", "hsyhk0"};

// Gives the amount in Chinese words followed by figures, so 1234.5 ends in "(￥1,234.50)".
QString HiMoneyWords(const Money& m) {
    return MoneyToChinese(m) + QStringLiteral("(￥") + m.format(QStringLiteral("#,##0.00")) + u')';
}

}  // namespace

// Collects what the template needs in one report run: the sheet's rows, their sums, the covered
// period, the voided papers and the remark. The memo keys are object names of the template, so
// both sides have to be renamed together.
THandInSheetReport ReadHandInSheetReport(const QString& sheet) {
    THandInSheetReport r;
    // Text that is not a number becomes 0, so the queries look for sheet 0 instead of failing.
    const qint64 no = sheet.trimmed().toLongLong();
    dm().RunReport([&](DbQuery& q) {
        TemplateDataSet rows{QStringLiteral("jkxx"), {}, {}, {}, {}};
        for (const char* f : HikSheetFields) rows.fields << QString::fromLatin1(f);
        q.SetSql(QStringLiteral("select * from VW_SF_JKB000 where JKDH00 = :s order by pjmc00"));
        q.Bind(QStringLiteral("s"), no);
        q.Open();
        for (; !q.Eof(); q.Next()) {
            QStringList row;
            for (const char* f : HikSheetFields) row << q.FieldByName(QString::fromLatin1(f)).DisplayText();
            rows.rows << row;
        }
        // The loop has run past the last row, so the query returns to the first one for the
        // heading values. A sheet without rows leaves these three memos unset.
        q.First();
        if (!q.IsEmpty()) {
            r.memos[QStringLiteral("qrlbZBSJ00")] = q.FieldByName(QStringLiteral("JKRQ00")).AsString() + u' ' +
                                                    q.FieldByName(QStringLiteral("JKSJ00")).AsString();
            r.memos[QStringLiteral("qrlbSFY000")] = q.FieldByName(QStringLiteral("SFYXM0")).AsString().trimmed();
            r.memos[QStringLiteral("qrlbCZY000")] = q.FieldByName(QStringLiteral("CZYXM0")).AsString().trimmed();
        }
        q.Close();
        r.sets << rows;
        // An aggregate without grouping returns one row even when nothing matches, and the
        // coalesce turns its nulls into 0. The values can therefore be read without testing for an
        // empty result.
        q.SetSql(QStringLiteral(
            "select coalesce(sum(PJHJJE), 0) as HJ, coalesce(sum(XJJE00), 0) as XJ, coalesce(sum(ZZJE00), 0) as ZZ,"
            " coalesce(sum(YHKJE0), 0) as YHK, coalesce(sum(JZJE00), 0) as JZJE, coalesce(sum(GFJE00), 0) as GFJE,"
            " coalesce(sum(YBZF00), 0) as YB, coalesce(sum(PJZFH0), 0) as ZFH, coalesce(sum(PJZFJE), 0) as ZFJE,"
            " coalesce(sum(HSZFH0), 0) as HSH, coalesce(sum(HSZFJE), 0) as HSJE, coalesce(sum(JKJE00), 0) as JKE,"
            " coalesce(sum(hsyhk0), 0) as hsyhk0 from VW_SF_JKB000 where JKDH00 = :s"));
        q.Bind(QStringLiteral("s"), no);
        q.Open();
        TemplateDataSet sums{QStringLiteral("hj"), {}, {{}}, {}, {}};
        for (const char* f : HikSumFields) {
            sums.fields << QString::fromLatin1(f);
            sums.rows[0] << q.FieldByName(QString::fromLatin1(f)).DisplayText();
        }
        const auto money = [&](const char* f) { return Money::fromDbText(q.FieldByName(QString::fromLatin1(f)).AsString()); };
        r.memos[QStringLiteral("qrlbXJJE00")] = HiMoneyWords(money("JKE"));
        // The card amount due adds what was taken by card and the card column of the refunds,
        // which is (10)=(4)+(8) in the printed note.
        r.memos[QStringLiteral("qrlbYHKJE00")] = HiMoneyWords(money("YHK") + money("HSYHK0"));
        r.memos[QStringLiteral("qrlbZZJE00")] = HiMoneyWords(money("ZZ"));
        q.Close();
        r.sets << sums;
        q.SetSql(QStringLiteral("select FROM00, TO0000 from kv_sf_jkb_period(:s)"));
        q.Bind(QStringLiteral("s"), no);
        q.Open();
        r.memos[QStringLiteral("qrlbCZRQ00")] =
            q.FieldByName(QStringLiteral("FROM00")).AsString() + QStringLiteral(" 至 ") + q.FieldByName(QStringLiteral("TO0000")).AsString();
        q.Close();
        // voided papers worth something, slips and invoices apart: minus the whole paper, whatever
        // methods paid it (a card-paid invoice holds nothing in cash); reversing papers stay out
        q.SetSql(QStringLiteral("select PLBH00, ltrim(PJXH00, '-') as PJXH00, -SF_PJ_PJJE00(q) as JE from sf_pjsyqk q"
                                " where pjzt00 = '1' and SF_PJ_PJJE00(q) >= 0 and jkdid0 = :s and PLBH00 in (0, 1)"
                                " order by PLBH00, PJXH00"));
        q.Bind(QStringLiteral("s"), no);
        q.Open();
        QString slips, invoices;
        for (; !q.Eof(); q.Next()) {
            // The query already turns the amount negative: a voided paper worth 10.00 is listed as
            // its number followed by -10.00. Kind 0 goes to the registration slips and kind 1 to
            // the invoices.
            const QString part = QStringLiteral("票据序号:") + q.FieldByName(QStringLiteral("PJXH00")).AsString() + u'(' +
                                 q.FieldByName(QStringLiteral("JE")).DisplayText() + QStringLiteral("元);");
            (q.FieldByName(QStringLiteral("PLBH00")).AsInteger() == 0 ? slips : invoices) += part;
        }
        q.Close();
        // Without voided papers the whole line stays empty, heading included, instead of showing a
        // heading with nothing after it.
        r.memos[QStringLiteral("qrlbZFGHD0")] = slips.isEmpty() ? QString() : QStringLiteral("作废的挂号单：") + slips;
        r.memos[QStringLiteral("qrlbZFFPD0")] = invoices.isEmpty() ? QString() : QStringLiteral("作废的发票:   ") + invoices;
        QString remark;
        if (LoadedParameters.SF_SFDYTSJKD.compare(QStringLiteral("Y"), Qt::CaseInsensitive) == 0) {
            q.SetSql(QStringLiteral("select brlb00, brrc00, JE0000 from VW_SF_JKBBBZ where jkbid0 = :s order by brlb00"));
            q.Bind(QStringLiteral("s"), no);
            q.Open();
            for (; !q.Eof(); q.Next()) {
                const QString kind = q.FieldByName(QStringLiteral("brlb00")).AsString().trimmed();
                const QString count = q.FieldByName(QStringLiteral("brrc00")).AsString().trimmed();
                const QString amount = Money::fromDbText(q.FieldByName(QStringLiteral("JE0000")).AsString()).format(QStringLiteral("0.00"));
                const QString who = kind == u"1" ? QStringLiteral("公医病人次:") : kind == u"2" ? QStringLiteral("医保病人次:")
                                  : kind == u"3" ? QStringLiteral("低保病人次:") : kind == u"4" ? QStringLiteral("特殊医保病人次:")
                                                 : QString();
                // Kinds other than "1" to "4" have no caption and are left out of the remark
                // altogether, amount included.
                if (who.isEmpty()) continue;
                // Kinds 1 and 4 are labelled with the amount charged to account, 2 and 3 with the
                // amount received; the figure comes from the same column in both cases.
                const QString what = kind == u"1" || kind == u"4" ? QStringLiteral(" 记账金额:") : QStringLiteral(" 实收金额:");
                remark += who + count + QStringLiteral("人/次") + what + amount + QStringLiteral("元;");
            }
            q.Close();
        }
        r.memos[QStringLiteral("bz001")] = remark;
    });
    r.memos[QStringLiteral("qrlbRBB_NAME")] = LoginSession.HospitalShortName;
    r.memos[QStringLiteral("qrlbPJH000")] = sheet.trimmed();
    r.memos[QStringLiteral("qrlbJKDNO0")] = QStringLiteral("查询浏览");
    return r;
}

// Builds the report used when no template file can be loaded, on a landscape page of 297 by 210
// mm. Fixed page items hold heading and page number, one band repeats per receipt kind, and a
// second band prints the sums and signatures.
ReportDocument HandInSheetDefaultTemplate() {
    ReportDocument doc;
    doc.title = QStringLiteral("收费员缴款日报表");
    ReportPage page;
    page.widthMm = 297;
    page.heightMm = 210;
    const auto text = [](const QString& name, double left, double top, double width, const QString& caption, double pt = 9,
                         int align = Qt::AlignLeft | Qt::AlignVCenter, bool bold = false, double height = 5) {
        return TemplateCellOp(name, QRectF(left, top, width, height), caption, pt, align, bold);
    };
    const auto line = [](double x1, double y1, double x2, double y2) { return TemplateLineOp(x1, y1, x2, y2); };
    // the columns: left edge and width; the kind and range columns wide, the amounts alike
    const double L = 12, R = 285;
    // Each left edge plus its width gives the next edge: 12 + 30 = 42, 42 + 50 = 92, then steps of
    // 18 up to 254, and 254 + 31 = 285, the right margin. A changed width must be made up for in
    // the edges after it.
    const double lefts[] = {12, 42, 92, 110, 128, 146, 164, 182, 200, 218, 236, 254};
    const double widths[] = {30, 50, 18, 18, 18, 18, 18, 18, 18, 18, 18, 31};
    // Items named like a memo key show their own name as a placeholder until the memos replace it
    // by object name, so name and key must stay equal.
    page.ops << text(QStringLiteral("qrlbRBB_NAME"), L, 8, R - L, QStringLiteral("qrlbRBB_NAME"), 14, Qt::AlignCenter, true, 7)
             << text(QStringLiteral("Memo1"), L, 15, R - L, QStringLiteral("收费员缴款日报表"), 16, Qt::AlignCenter, true, 8)
             << text(QStringLiteral("Memo2"), L, 25, 20, QStringLiteral("缴款时间:"))
             << text(QStringLiteral("qrlbCZRQ00"), L + 20, 25, 110, QStringLiteral("qrlbCZRQ00"))
             << text(QStringLiteral("Memo3"), 150, 25, 20, QStringLiteral("缴款单号:"))
             << text(QStringLiteral("qrlbPJH000"), 170, 25, 30, QStringLiteral("qrlbPJH000"))
             << text(QStringLiteral("qrlbJKDNO0"), 205, 25, R - 205, QStringLiteral("qrlbJKDNO0"), 9, Qt::AlignRight | Qt::AlignVCenter);
    // two heading lines: the groups, then the columns
    const double h1 = 31, h2 = 37, h3 = 43;
    page.ops << line(L, h1, R, h1) << line(lefts[2], h2, lefts[11], h2) << line(L, h3, R, h3);
    // The first two headings are 12 mm high and span both lines. The group titles cover whole
    // columns: 108 is six times 18 and 54 is three times 18.
    page.ops << text(QStringLiteral("Head1"), lefts[0], h1, widths[0], QStringLiteral("票据类别"), 9, Qt::AlignCenter, false, 12)
             << text(QStringLiteral("Head2"), lefts[1], h1, widths[1], QStringLiteral("起止号"), 9, Qt::AlignCenter, false, 12)
             << text(QStringLiteral("Head3"), lefts[2], h1, 108, QStringLiteral("收 款 金 额"), 9, Qt::AlignCenter)
             << text(QStringLiteral("Head4"), lefts[8], h1, 54, QStringLiteral("退  费"), 9, Qt::AlignCenter)
             << text(QStringLiteral("Head5"), lefts[11], h1, widths[11], QStringLiteral("应 缴"), 9, Qt::AlignCenter);
    const char* const heads[] = {"小计1", "现金2", "转账3", "银行卡4", "记账5", "其他6", "张数", "现金7", "银行卡8", "现金(9)"};
    // The ten captions start at the third column, hence i + 2, because the first two columns have
    // no second heading line.
    for (int i = 0; i < 10; ++i)
        page.ops << text(QStringLiteral("Head%1").arg(10 + i), lefts[i + 2], h2, widths[i + 2], QString::fromUtf8(heads[i]), 9,
                         Qt::AlignCenter);
    for (int i = 1; i < 12; ++i) page.ops << line(lefts[i], h1 + (i >= 2 && i != 8 && i != 11 ? 6 : 0), lefts[i], h3);
    page.ops << line(L, h1, L, h3) << line(R, h1, R, h3);
    ReportOp no = text(QStringLiteral("MemoPage"), L, 198, R - L, QStringLiteral("第 %PAGE% 页"), 9, Qt::AlignCenter);
    // Marks the text as containing page variables, so that %PAGE% is replaced on each page.
    no.flags |= ReportOp::PageVars;
    page.ops << no;
    doc.pages << page;
    // Bands are placed between 43 and 195 mm. The upper limit joins the rows to the heading, and
    // the lower one keeps them clear of the page number at 198.
    doc.bandsTopMm = h3;
    doc.bandsBottomMm = 195;

    ReportDataBand rows;
    rows.name = QStringLiteral("MasterData1");
    rows.dataset = QStringLiteral("jkxx");
    rows.heightMm = 6;
    // The text is inset by 1 mm on both sides, hence left + 1 and width - 2, so it does not touch
    // the borders. The first two columns are left-aligned and the amounts right-aligned.
    for (int i = 0; i < 12; ++i)
        rows.ops << text(QStringLiteral("jkxx%1").arg(QString::fromLatin1(HikSheetFields[i])), lefts[i] + 1, 0.5, widths[i] - 2,
                         QStringLiteral("[jkxx.%1]").arg(QString::fromLatin1(HikSheetFields[i])), 9,
                         (i < 2 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
    rows.ops << line(L, 6, R, 6) << line(L, 0, L, 6) << line(R, 0, R, 6);
    doc.bands << rows;

    ReportDataBand sums;
    sums.name = QStringLiteral("MasterData2");
    sums.dataset = QStringLiteral("hj");
    // The height must hold everything placed below: the amounts due start at 9 and advance 6 each
    // to 27, the signatures stand at 40, the remark at 47, and the note at 53 ends at 58. Further
    // lines need a taller band.
    sums.heightMm = 62;
    sums.ops << text(QStringLiteral("MemoHJ"), lefts[0], 0.5, 80, QStringLiteral("合           计"), 9, Qt::AlignCenter);
    // Listed in the order of the printed columns from the third on. This differs from the order in
    // HikSumFields, and three of the sums read there have no column here.
    const char* const totals[] = {"HJ", "XJ", "ZZ", "YHK", "JZJE", "GFJE", "HSH", "HSJE", "hsyhk0", "JKE"};
    for (int i = 0; i < 10; ++i)
        sums.ops << text(QStringLiteral("hj%1").arg(QString::fromLatin1(totals[i])), lefts[i + 2] + 1, 0.5, widths[i + 2] - 2,
                         QStringLiteral("[hj.%1]").arg(QString::fromLatin1(totals[i])), 9, Qt::AlignRight | Qt::AlignVCenter);
    sums.ops << line(L, 6, R, 6) << line(L, 0, L, 6) << line(R, 0, R, 6);
    double y = 9;
    const std::pair<const char*, const char*> due[] = {
        {"应缴现金(9):", "qrlbXJJE00"}, {"应缴银行卡(10):", "qrlbYHKJE00"}, {"应缴支票(11):", "qrlbZZJE00"}};
    for (const auto& [caption, memo] : due) {
        sums.ops << text(QStringLiteral("Caption_%1").arg(QString::fromLatin1(memo)), L, y, 32, QString::fromUtf8(caption))
                 << text(QString::fromLatin1(memo), L + 32, y, R - L - 32, QString::fromLatin1(memo));
        y += 6;
    }
    // These captions are empty instead of holding the item's own name, so nothing stray is printed
    // for a sheet without voided papers.
    sums.ops << text(QStringLiteral("qrlbZFGHD0"), L, y, R - L, QString()) << text(QStringLiteral("qrlbZFFPD0"), L, y + 6, R - L, QString());
    y += 13;
    sums.ops << text(QStringLiteral("Memo10"), L, y, 16, QStringLiteral("收费员:"))
             << text(QStringLiteral("qrlbSFY000"), L + 16, y, 40, QStringLiteral("qrlbSFY000"))
             << text(QStringLiteral("Memo11"), 80, y, 16, QStringLiteral("审核人:"))
             << text(QStringLiteral("Memo12"), 140, y, 16, QStringLiteral("制表人:"))
             << text(QStringLiteral("qrlbCZY000"), 156, y, 40, QStringLiteral("qrlbCZY000"))
             << text(QStringLiteral("Memo13"), 205, y, 20, QStringLiteral("制表时间:"))
             << text(QStringLiteral("qrlbZBSJ00"), 225, y, R - 225, QStringLiteral("qrlbZBSJ00"));
    y += 7;
    sums.ops << text(QStringLiteral("bz001"), L, y, R - L, QString())
             << text(QStringLiteral("Memo14"), L, y + 6, R - L, QStringLiteral("备注:(1)=(2)+(3)+(4)+(5)+(6);(9)=(2)+(7);(10)=(4)+(8)"));
    doc.bands << sums;
    return doc;
}

// Uses the site's template when the file exists and loads, and the built-in layout in both other
// cases. The bands are filled from the data sets first, and the memos go to the output step for
// the single items.
void ShowHandInSheetReport(const QString& sheet) {
    ReportDocument tpl;
    const QString path = FindFileNoCase(PrintTemplateFolder(), QString::fromUtf8(kHandInSheetTemplate));
    if (!(QFileInfo(path).isFile() && tpl.load(path))) tpl = HandInSheetDefaultTemplate();
    const THandInSheetReport r = ReadHandInSheetReport(sheet);
    OutputTemplateDocument(FillTemplateBands(tpl, r.sets), QStringLiteral("N"), r.memos);
}

// ---------------------------------------------------------------------------------------------
// The cut-off times

TFormZYSF_JKJZSJSZ::TFormZYSF_JKJZSJSZ(QMdiArea* area) : TfrmOperateModel(area) {
    setObjectName(QStringLiteral("FormZYSF_JKJZSJSZ"));
    setWindowTitle(QStringLiteral("缴款截至时间设置"));
    auto* heading = Named(new QLabel(QStringLiteral("缴款截至时间设置"), this), "Label1");
    QFont f = heading->font();
    f.setPointSize(14);
    f.setBold(true);
    heading->setFont(f);
    heading->setAlignment(Qt::AlignCenter);
    // Row 0 serves as the heading, since the grid's own headers are hidden. Rows 1 to 7 are the
    // weekdays, which is why the loops below run from 1 to below 8.
    StringGrid1 = Named(new QTableWidget(8, 3, this), "StringGrid1");
    StringGrid1->horizontalHeader()->setVisible(false);
    StringGrid1->verticalHeader()->setVisible(false);
    StringGrid1->setColumnWidth(0, 30);
    StringGrid1->setColumnWidth(1, 120);
    StringGrid1->setColumnWidth(2, 140);
    const QStringList heads = {QString(), QStringLiteral("星期"), QStringLiteral("默认缴款时间")};
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 3; ++c) {
            // Every cell gets an item here, so loading and saving can use item(r, c) without
            // testing for null.
            auto* item = new QTableWidgetItem(r == 0 ? heads[c] : QString());
            // only the times can be typed
            if (r == 0 || c != 2) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            StringGrid1->setItem(r, c, item);
        }
    BtnConfirm = HiButton(this, "BtnConfirm", QStringLiteral("确定&Q"));
    BtnCancel = HiButton(this, "BtnCancel", QStringLiteral("取消&X"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnConfirm);
    buttons->addWidget(BtnCancel);
    auto* all = new QVBoxLayout(this);
    all->addWidget(heading);
    all->addWidget(StringGrid1, 1);
    all->addLayout(buttons);
    connect(BtnConfirm, &QPushButton::clicked, this, &TFormZYSF_JKJZSJSZ::ConfirmClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QWidget::close);
    setAttribute(Qt::WA_DeleteOnClose);
    resize(340, 330);
}

// The same area value filters the reading and the saving, so a window opened under system "5"
// changes only the times of area "1" and leaves area "0" alone.
QString TFormZYSF_JKJZSJSZ::Area() const { return LoginSession.SystemCode == u"5" ? QStringLiteral("1") : QStringLiteral("0"); }

void TFormZYSF_JKJZSJSZ::showEvent(QShowEvent* e) {
    // Loaded at the first show only; a later show event would otherwise overwrite times that were
    // typed but not yet saved.
    if (!loaded_) {
        loaded_ = true;
        Load();
    }
    TfrmOperateModel::showEvent(e);
}

// Clears the seven rows before filling them, so a table with fewer rows leaves blanks instead of
// old values; rows beyond seven are ignored. The scope guard restores the cursor even if the query
// throws.
void TFormZYSF_JKJZSJSZ::Load() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(QStringLiteral("select xqxh00, xqmc00, mrjksj from xt_mrjksj where MZZYBZ = :a order by xqxh00"));
    q.Bind(QStringLiteral("a"), Area());
    q.Open();
    for (int r = 1; r < 8; ++r)
        for (int c = 0; c < 3; ++c) StringGrid1->item(r, c)->setText(QString());
    int r = 1;
    for (; !q.Eof() && r < 8; q.Next(), ++r)
        for (int c = 0; c < 3; ++c) StringGrid1->item(r, c)->setText(q.Field(c).AsString().trimmed());
    q.Close();
}

// Checks all seven times before the first write, then stores them in one transaction. A single
// wrong or empty time therefore stops the save with nothing changed, and the cursor goes to that
// cell.
void TFormZYSF_JKJZSJSZ::ConfirmClick() {
    QStringList times;
    for (int r = 1; r < 8; ++r) {
        const QString t = HandIn::NormalizeCutoff(StringGrid1->item(r, 2)->text());
        if (t.isEmpty()) {
            ShowWarningBox(QStringLiteral("填写的时间不正确，格式如:'05:00:00'"));
            StringGrid1->setCurrentCell(r, 2);
            return;
        }
        times << t;
    }
    try {
        DbQuery& q = dm().qryCmd;
        for (int r = 1; r < 8; ++r) {
            q.Close();
            // row n is weekday n, whatever order the rows were shown in
            q.SetSql(QStringLiteral("update XT_MRJKSJ set mrjksj = kv_sf_cutoff_text(:t) where MZZYBZ = :a and XQXH00 = :n"));
            // The text is sent as typed and brought into its stored form by the SQL function in
            // the update. A weekday without a row in the table is not created, as the update then
            // matches nothing.
            q.Bind(QStringLiteral("t"), StringGrid1->item(r, 2)->text()).Bind(QStringLiteral("a"), Area()).Bind(QStringLiteral("n"), r);
            q.ExecSQL();
        }
        ExecSql(QStringLiteral("COMMIT"));
    } catch (const EDatabaseError& e) {
        // The seven updates are committed together, so a failure at the fifth also takes back the
        // first four. The window stays open with the typed times.
        RollBackQuietly();
        ShowDbError(QStringLiteral("错误"), QStringLiteral("缴款截至时间保存失败!"), e.message());
        return;
    }
    close();
}

KAVREL_REGISTER_WINDOW(TfrmMZSF_SFY000_Settle, [](const TWindowRequest& r) {
    // The mode is set before the window is shown, so its showEvent does not fall back to
    // registration; a request without a mode means registration. The other windows below take
    // nothing from the request.
    auto* w = new TfrmMZSF_SFY000_Settle;
    w->SetMode(r.mode.isEmpty() ? QStringLiteral("登记") : r.mode);
    return w;
});
KAVREL_REGISTER_WINDOW(TfrmMZSF_SFYJKQR, [](const TWindowRequest&) { return new TfrmMZSF_SFYJKQR; });
KAVREL_REGISTER_WINDOW(TFrmMZSF_JKQRCX, [](const TWindowRequest&) { return new TFrmMZSF_JKQRCX; });
KAVREL_REGISTER_WINDOW(TfrmZYSF_SFY000_Cir000, [](const TWindowRequest&) { return new TfrmZYSF_SFY000_Cir000; });
KAVREL_REGISTER_WINDOW(TFormZYSF_JKJZSJSZ, [](const TWindowRequest&) { return new TFormZYSF_JKJZSJSZ; });
