/*
 * Keeps the record of card number ranges handed out to cashiers and shows a cashier's card balance
 * for a period. Query refreshes the balances and reloads the list; a change of row or data goes
 * through RowChanged, which sets the buttons and loads the balance of that row's cashier. Changes
 * go through OpenDialog to the edit dialog, which saves with SaveIcHandOut, and an accepted dialog
 * runs Query again.
 */
#include "cards/cardhandout.h"

#include "cards/cardstock.h"

#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "printing/printgrid.h"
#include "shell/windowregistry.h"

#include <QDateEdit>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

// Dates go to the database as yyyyMMdd text, in which text order is date order: 5 March 2024
// becomes 20240305.
QString ymd(const QDate& d) { return d.toString(QStringLiteral("yyyyMMdd")); }

// The order of the fields matters: TakeCashierNumber takes value 0 as the name and value 4 as the
// employee number, so YGBH00 must stay fifth.
TQueryOption staffLookup(const QString& view) {
    TQueryOption o;
    o.TableName = view;
    o.AddField(QStringLiteral("ZWXM00"), QStringLiteral("姓名"), 70);
    o.AddField(QStringLiteral("XKH000"), QStringLiteral("编码"), 50);
    o.AddField(QStringLiteral("PYSM00"), QStringLiteral("拼音码"), 60);
    o.AddField(QStringLiteral("WBSM00"), QStringLiteral("五笔码"), 60);
    o.AddField(QStringLiteral("YGBH00"), QStringLiteral("编号"), 40, false);
    o.InputFieldBM = QStringLiteral("XKH000");
    o.InputFieldMC = QStringLiteral("ZWXM00");
    o.InputFieldPYM = QStringLiteral("PYSM00");
    o.InputFieldWBM = QStringLiteral("WBSM00");
    return o;
}

TInputEditBDE* staffEdit(QWidget* parent, const char* name, const QString& view) {
    auto* e = new TInputEditBDE(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setQueryOption(staffLookup(view));
    // An RTNRUM of 0 or less falls back to 30.
    e->TakeOperatorDefaults(LoadedParameters.RTNRUM > 0 ? LoadedParameters.RTNRUM : 30);
    return e;
}

QPushButton* button(QWidget* parent, const char* caption, const char* name) {
    auto* b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

}  // namespace

// Runs the procedure for the period in a short transaction of its own. Query calls it first, so
// whatever it stores is there when the list and the balances are read.
void RefreshCardBalances(const QDate& from, const QDate& to) {
    dm().RunShortTransaction([&](DbQuery& q) {
        q.SetSql(QStringLiteral("call SP_IC_ICYE00(:ks, :js)"));
        q.Bind(QStringLiteral("ks"), ymd(from));
        q.Bind(QStringLiteral("js"), ymd(to));
        q.ExecSQL();
    });
}

// Both dates are included. A blank name drops its condition; a given one is trimmed and compared
// for equality.
void OpenHandOuts(TGridQuery& query, const QDate& from, const QDate& to, const QString& cashierName,
                  const QString& keeperName) {
    QString sql = QStringLiteral(" select * from  vw_bm_iclyqk  where  1=1  and ICFFRQ>= :lvPJFFRQ and ICFFRQ<= :lvPJFFRQ1");
    if (!cashierName.trimmed().isEmpty()) sql += QStringLiteral("  and  SYRXM0 = :lvSYRXM0");
    if (!keeperName.trimmed().isEmpty()) sql += QStringLiteral("  and  CZYXM0 = :lvCZYXM0");
    sql += QStringLiteral(" order  by  ICQSH0,ICSYR0 ");
    query.SetSql(sql);
    query.Bind(QStringLiteral("lvPJFFRQ"), ymd(from));
    query.Bind(QStringLiteral("lvPJFFRQ1"), ymd(to));
    // The same tests as above: a name is bound only when its placeholder is in the SQL text.
    if (!cashierName.trimmed().isEmpty()) query.Bind(QStringLiteral("lvSYRXM0"), cashierName.trimmed());
    if (!keeperName.trimmed().isEmpty()) query.Bind(QStringLiteral("lvCZYXM0"), keeperName.trimmed());
    query.Open();
}

// SQYE00 is the last stored balance before the period and BQYE00 the last one up to its end;
// neither is computed from the sums. With balances of 10 on 1 March and 7 on 5 March, the period 3
// to 5 March shows 10 and 7. Where nothing is stored the figure is 0 instead of null, but an
// employee number not in BM_YGBM00 gives no row at all.
void OpenCashierBalance(TGridQuery& query, int cashierNo, const QDate& from, const QDate& to) {
    query.SetSql(QStringLiteral(
        "select y.ZWXM00,"
        " coalesce((select BQYE00 from IC_ICYE00 where YGBH00 = y.YGBH00 and CZRQ00 < :ks order by CZRQ00 desc limit 1), 0) SQYE00,"
        " coalesce((select sum(BQFS00) from IC_ICYE00 where YGBH00 = y.YGBH00 and CZRQ00 between :ks and :js), 0) BQFS00,"
        " coalesce((select sum(BQTC00) from IC_ICYE00 where YGBH00 = y.YGBH00 and CZRQ00 between :ks and :js), 0) BQTC00,"
        " coalesce((select sum(BQLICK) from IC_ICYE00 where YGBH00 = y.YGBH00 and CZRQ00 between :ks and :js), 0) BQLICK,"
        " coalesce((select BQYE00 from IC_ICYE00 where YGBH00 = y.YGBH00 and CZRQ00 <= :js order by CZRQ00 desc limit 1), 0) BQYE00"
        " from BM_YGBM00 y where y.YGBH00 = :ygbh"));
    query.Bind(QStringLiteral("ks"), ymd(from));
    query.Bind(QStringLiteral("js"), ymd(to));
    query.Bind(QStringLiteral("ygbh"), cashierNo);
    query.Open();
}

// The operation is "1" to add, "2" to change and "3" to delete, as SetMode sets it. The card
// numbers go as text and so keep leading zeros, while cashier and count become numbers, with 0 for
// text that is not one. The result decides whether the dialog closes.
bool SaveIcHandOut(const TIcHandOut& h, const QString& operation) {
    StoredProc proc(QStringLiteral("SP_SF_ICLYQK_EDIT00"));
    proc.In(QStringLiteral("AD_ICSYID"), h.Id)
        .In(QStringLiteral("AD_ICSYR0"), h.CashierNo.trimmed().toLongLong())
        .In(QStringLiteral("AD_ICQSH0"), h.FirstNo.trimmed())
        .In(QStringLiteral("AD_ICZZH0"), h.LastNo.trimmed())
        .In(QStringLiteral("AD_CZY000"), LoginSession.OperatorId)
        .In(QStringLiteral("AD_ICLYSL"), h.Count.trimmed().toLongLong())
        .In(QStringLiteral("AS_CZBZ00"), operation)
        .Messages();
    return RunCardProcUnit(proc);
}

TFrmMZSF_ICGL00_Edit00::TFrmMZSF_ICGL00_Edit00(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FrmMZSF_ICGL00_Edit00"));
    setWindowTitle(QStringLiteral("IC领用情况维护"));
    auto* top = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    // The validators belong to the dialog and are shared by its edits. Both accept empty text; it
    // is UpdateOk that demands an entry.
    const auto* numbers = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[A-Za-z0-9.]*")), this);
    const auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
    auto line = [&](const char* name, const QValidator* v) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        if (v) e->setValidator(v);
        e->installEventFilter(this);
        // A text change calls UpdateOk, which uses all five edits and btnOK, so no text may be set
        // until the constructor has made them all.
        connect(e, &QLineEdit::textChanged, this, &TFrmMZSF_ICGL00_Edit00::UpdateOk);
        return e;
    };
    edICQSH0 = line("edICQSH0", numbers);
    edICZZH0 = line("edICZZH0", numbers);
    edICKLYS = line("edICKLYS", digits);
    edSYRXM0 = staffEdit(this, "edSYRXM0", QStringLiteral("VW_SF_SFY000"));
    edSYRXM0->installEventFilter(this);
    connect(edSYRXM0, &QLineEdit::textChanged, this, &TFrmMZSF_ICGL00_Edit00::UpdateOk);
    connect(edSYRXM0, &QLineEdit::editingFinished, this, &TFrmMZSF_ICGL00_Edit00::TakeCashierNumber);
    edICSYR0 = line("edICSYR0", digits);
    form->addRow(QStringLiteral("起始号:"), edICQSH0);
    form->addRow(QStringLiteral("终止号:"), edICZZH0);
    form->addRow(QStringLiteral("领用数:"), edICKLYS);
    form->addRow(QStringLiteral("领用人:"), edSYRXM0);
    form->addRow(QStringLiteral("员工编号:"), edICSYR0);
    top->addLayout(form);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOK = button(this, "添加(&A)", "btnOK");
    QPushButton* cancel = button(this, "取消(&C)", "btnCancel");
    buttons->addWidget(btnOK);
    buttons->addWidget(cancel);
    top->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, &TFrmMZSF_ICGL00_Edit00::Confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    UpdateOk();
}

// The mode text picks the operation code and also appears in the question asked by Confirm. Any
// text other than 修改 and 删除 counts as adding. Deleting locks the fields, so the user cannot alter
// the loaded record first.
void TFrmMZSF_ICGL00_Edit00::SetMode(const QString& mode) {
    mode_ = mode;
    const bool del = mode == QStringLiteral("删除");
    if (mode == QStringLiteral("修改")) {
        btnOK->setText(QStringLiteral("修改(&E)"));
        operation_ = QStringLiteral("2");
    } else if (del) {
        btnOK->setText(QStringLiteral("删除(&D)"));
        operation_ = QStringLiteral("3");
    } else {
        btnOK->setText(QStringLiteral("添加(&A)"));
        operation_ = QStringLiteral("1");
    }
    for (QWidget* w : std::initializer_list<QWidget*>{edICQSH0, edICZZH0, edICKLYS, edSYRXM0, edICSYR0})
        w->setEnabled(!del);
}

// Changed texts run UpdateOk, so OK becomes enabled once all five are filled. setText does not
// emit editingFinished, so TakeCashierNumber does not replace the loaded employee number.
void TFrmMZSF_ICGL00_Edit00::Load(const TIcHandOut& h) {
    id_ = h.Id;
    edICQSH0->setText(h.FirstNo);
    edICZZH0->setText(h.LastNo);
    edICKLYS->setText(h.Count);
    edSYRXM0->setText(h.CashierName);
    edICSYR0->setText(h.CashierNo);
}

void TFrmMZSF_ICGL00_Edit00::UpdateOk() {
    bool filled = true;
    for (const QLineEdit* e : {edICQSH0, edICZZH0, edICKLYS, static_cast<QLineEdit*>(edSYRXM0), edICSYR0})
        if (e->text().isEmpty()) filled = false;
    btnOK->setEnabled(filled);
}

void TFrmMZSF_ICGL00_Edit00::TakeCashierNumber() {
    const QStringList& chosen = edSYRXM0->SelectedValues();
    // Takes the number only while the text is still the chosen name. When a name is chosen and
    // then typed over, the number stays as it was.
    if (chosen.size() > 4 && chosen.value(0) == edSYRXM0->text()) edICSYR0->setText(chosen.value(4));
}

bool TFrmMZSF_ICGL00_Edit00::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        // Enter moves to the next field; passed on to the dialog, it could press a button instead.
        // The staff edit is left out so that it gets the key itself.
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && watched != edSYRXM0) {
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The dialog stays open when the question is declined, the employee number is blank or the save
// fails; only a successful save accepts it, which tells OpenDialog to reload.
void TFrmMZSF_ICGL00_Edit00::Confirm() {
    if (!AskYesNo(QStringLiteral("确认要进行") + mode_ + QStringLiteral("操作?"), QStringLiteral("提示"))) {
        btnOK->setFocus();
        return;
    }
    if (edICSYR0->text().trimmed().isEmpty()) {
        ShowCaptionedBox(QStringLiteral("信息提示"), QStringLiteral("请重新输入收费员!"), IconInformation);
        return;
    }
    TIcHandOut h;
    h.Id = id_;
    h.CashierNo = edICSYR0->text();
    h.FirstNo = edICQSH0->text();
    h.LastNo = edICZZH0->text();
    h.Count = edICKLYS->text();
    if (SaveIcHandOut(h, operation_)) accept();
}

TFrmMZSF_ICLYQK::TFrmMZSF_ICLYQK(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FrmMZSF_ICLYQK"));
    setWindowTitle(QStringLiteral("IC领用情况"));
    auto* top = new QVBoxLayout(this);
    auto* filter = new QHBoxLayout;
    dtpKSRQ = new QDateEdit(QDate::currentDate(), this);
    dtpKSRQ->setObjectName(QStringLiteral("dtpKSRQ"));
    dtpJSRQ = new QDateEdit(QDate::currentDate(), this);
    dtpJSRQ->setObjectName(QStringLiteral("dtpJSRQ"));
    for (QDateEdit* d : {dtpKSRQ, dtpJSRQ}) {
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
    }
    edSYRXM0 = staffEdit(this, "edSYRXM0", QStringLiteral("VW_SF_SFY000"));
    edCZYXM0 = staffEdit(this, "edCZYXM0", QStringLiteral("VW_SF_YGBM00"));
    filter->addWidget(new QLabel(QStringLiteral("发放日期:"), this));
    filter->addWidget(dtpKSRQ);
    filter->addWidget(new QLabel(QStringLiteral("至"), this));
    filter->addWidget(dtpJSRQ);
    filter->addWidget(new QLabel(QStringLiteral("领用人"), this));
    filter->addWidget(edSYRXM0);
    filter->addWidget(new QLabel(QStringLiteral("保管员"), this));
    filter->addWidget(edCZYXM0);
    filter->addStretch();
    top->addLayout(filter);

    qryLYQK = new TGridQuery(this);
    grdLYQK = new TDBGridEh(this);
    grdLYQK->setObjectName(QStringLiteral("grdLYQK"));
    grdLYQK->SetDataSet(qryLYQK);
    grdLYQK->AddColumn(QStringLiteral("ICQSH0"), QStringLiteral("起始号"), 120);
    grdLYQK->AddColumn(QStringLiteral("ICZZH0"), QStringLiteral("终止号"), 120);
    grdLYQK->AddColumn(QStringLiteral("ICFFRQ"), QStringLiteral("发放日期"), 80);
    grdLYQK->AddColumn(QStringLiteral("SYRXM0"), QStringLiteral("使用人"), 80);
    grdLYQK->AddColumn(QStringLiteral("CZYXM0"), QStringLiteral("保管员"), 80);
    grdLYQK->AddColumn(QStringLiteral("ICKLYS"), QStringLiteral("领用数"), 60);
    top->addWidget(grdLYQK, 3);

    qryICYE = new TGridQuery(this);
    grdICYE = new TDBGridEh(this);
    grdICYE->setObjectName(QStringLiteral("grdICYE"));
    grdICYE->SetDataSet(qryICYE);
    grdICYE->AddColumn(QStringLiteral("ZWXM00"), QStringLiteral("领用人"), 80);
    grdICYE->AddColumn(QStringLiteral("SQYE00"), QStringLiteral("上期余额"), 80);
    grdICYE->AddColumn(QStringLiteral("BQFS00"), QStringLiteral("本期建卡"), 80);
    grdICYE->AddColumn(QStringLiteral("BQTC00"), QStringLiteral("本期回收"), 80);
    grdICYE->AddColumn(QStringLiteral("BQLICK"), QStringLiteral("本期领卡数"), 80);
    grdICYE->AddColumn(QStringLiteral("BQYE00"), QStringLiteral("本期余额"), 80);
    top->addWidget(grdICYE, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnQuery = button(this, "查询", "btnQuery");
    btnAdd = button(this, "添加", "btnAdd");
    btnEdit = button(this, "修改", "btnEdit");
    btnDelete = button(this, "删除", "btnDelete");
    btnDelete->hide();
    btnPrint = button(this, "特殊打印", "btnPrint");
    QPushButton* quit = button(this, "退出(&X)", "btnExit");
    for (QPushButton* b : {btnQuery, btnAdd, btnEdit, btnDelete, btnPrint, quit}) buttons->addWidget(b);
    top->addLayout(buttons);
    connect(btnQuery, &QPushButton::clicked, this, &TFrmMZSF_ICLYQK::Query);
    connect(btnAdd, &QPushButton::clicked, this, &TFrmMZSF_ICLYQK::Add);
    connect(btnEdit, &QPushButton::clicked, this, &TFrmMZSF_ICLYQK::Edit);
    connect(btnDelete, &QPushButton::clicked, this, [this] { OpenDialog(QStringLiteral("删除")); });
    connect(btnPrint, &QPushButton::clicked, this, &TFrmMZSF_ICLYQK::Print);
    connect(quit, &QPushButton::clicked, this, &QWidget::close);
    // Connected after SetDataSet, because a Qt view gets a new selection model when its model is
    // set, and a connection to the old one would miss the row changes.
    connect(grdLYQK->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TFrmMZSF_ICLYQK::RowChanged);
    // A reload can change the data while the row number stays the same, so the row signal alone is
    // not enough.
    connect(qryLYQK, &TGridQuery::DataChanged, this, &TFrmMZSF_ICLYQK::RowChanged);
    // No query has been opened yet, so this starts with Print, Edit and Delete disabled.
    RowChanged();
}

void TFrmMZSF_ICLYQK::Query() {
    try {
        RefreshCardBalances(dtpKSRQ->date(), dtpJSRQ->date());
        OpenHandOuts(*qryLYQK, dtpKSRQ->date(), dtpJSRQ->date(), edSYRXM0->text(), edCZYXM0->text());
        grdLYQK->setFocus();
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("查询失败"), QStringLiteral("系统查询失败!"), e.message());
    }
    // Runs after a failure as well, so that the buttons and the balance match what the list then
    // holds.
    RowChanged();
}

void TFrmMZSF_ICLYQK::RowChanged() {
    const int row = grdLYQK->Row();
    // With 3 records, rows 0 to 2 count. A closed query or a row outside the list disables the row
    // buttons and closes the balance.
    const bool has = qryLYQK->Active() && row >= 0 && row < qryLYQK->RecordCount();
    btnPrint->setEnabled(has);
    btnEdit->setEnabled(has);
    btnDelete->setEnabled(has);
    if (has) btnAdd->setEnabled(true);
    if (!has) {
        qryICYE->Close();
        return;
    }
    try {
        OpenCashierBalance(*qryICYE, qryLYQK->Field(row, qryLYQK->FieldIndex(QStringLiteral("ICSYR0"))).AsInteger(),
                           dtpKSRQ->date(), dtpJSRQ->date());
    } catch (const EDatabaseError& e) {
        // Closed before the message, so that another cashier's balance is not left beside this
        // row.
        qryICYE->Close();
        ShowDbError(QStringLiteral("查询失败"), QStringLiteral("系统查询失败!"), e.message());
    }
}

// Gives a default TIcHandOut when there is no valid row. The values are display texts, which the
// dialog can show unchanged; only the id becomes a number.
TIcHandOut TFrmMZSF_ICLYQK::CurrentHandOut() const {
    TIcHandOut h;
    const int row = grdLYQK->Row();
    if (!qryLYQK->Active() || row < 0 || row >= qryLYQK->RecordCount()) return h;
    auto text = [&](const char* f) { return qryLYQK->DisplayText(row, QString::fromLatin1(f)); };
    h.Id = text("ICLYID").toLongLong();
    h.CashierNo = text("ICSYR0");
    h.CashierName = text("SYRXM0");
    h.FirstNo = text("ICQSH0");
    h.LastNo = text("ICZZH0");
    h.Count = text("ICKLYS");
    return h;
}

// SetMode comes first and Load then fills the fields, except when adding, which starts blank.
// Without acceptance nothing is reloaded; an accepted dialog reloads the list under the current
// filters, and after adding the cursor goes to the last row, if there is one.
void TFrmMZSF_ICLYQK::OpenDialog(const QString& mode) {
    TFrmMZSF_ICGL00_Edit00 dialog(this);
    dialog.SetMode(mode);
    const TIcHandOut current = CurrentHandOut();
    if (mode != QStringLiteral("添加")) dialog.Load(current);
    if (RunModal(dialog) != QDialog::Accepted) return;
    Query();
    if (mode == QStringLiteral("添加") && qryLYQK->RecordCount() > 0)
        grdLYQK->SetCurrentCell(qryLYQK->RecordCount() - 1, 0);
}

void TFrmMZSF_ICLYQK::Add() { OpenDialog(QStringLiteral("添加")); }
void TFrmMZSF_ICLYQK::Edit() { OpenDialog(QStringLiteral("修改")); }

// The heading takes its dates from the pickers, such as 发放日期:2024-03-01 至 2024-03-05; the line
// after 审核人 is left blank to be filled in by hand.
void TFrmMZSF_ICLYQK::Print() {
    const QString fmt = QStringLiteral("yyyy-MM-dd");
    PrintGrid(grdLYQK, LoginSession.HospitalShortName + windowTitle(),
              QStringLiteral("发放日期:") + dtpKSRQ->date().toString(fmt) + QStringLiteral(" 至 ") +
                  dtpJSRQ->date().toString(fmt),
              QStringLiteral("审核人:_________    制表人: ") + LoginSession.OperatorName + QStringLiteral("   制表时间:") +
                  QDate::currentDate().toString(fmt),
              QString());
}

// The request's owner becomes the Qt parent, which deletes the window along with itself.
KAVREL_REGISTER_WINDOW(TFrmMZSF_ICLYQK, [](const TWindowRequest& r) { return new TFrmMZSF_ICLYQK(r.owner); });
