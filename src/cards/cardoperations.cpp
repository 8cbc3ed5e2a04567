/*
 * Lets the card desk find patients and their cards, then runs loss, void, restore, exchange,
 * re-issue and record-book fee through stored procedures. A mode text becomes a
 * TCardOperationMode, which shapes the list query and decides whether OK calls the state procedure
 * or opens the change dialog. The chosen grid row travels as a TCardRow copy into the dialogs, and
 * an accepted dialog makes the list load again. The single lookups share dm().qryGeneral, so each
 * one closes it before setting new SQL. The change dialog needs PatientId first, then SetMode, and
 * contacts the citizen card service once its database change is committed.
 */
#include "cards/cardoperations.h"

#include "accounts/accounthelpers.h"
#include "accounts/prepaywindow.h"
#include "cards/cardcheck.h"
#include "cards/cardreading.h"
#include "cards/cardstock.h"
#include "cards/citizencard.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/db/storedproc.h"
#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "foundation/ui/approvercheck.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/messages.h"
#include "platform/smkdll/smkdll.h"
#include "printing/recorddocs.h"
#include "printing/templateprint.h"
#include "shell/windowregistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Auto-default is switched off because Qt otherwise lets Enter press a push button in a dialog,
// while these windows handle Enter in their own event filters.
QPushButton* opButton(QWidget* parent, const QString& caption, const char* name) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

QLineEdit* opEdit(QWidget* parent, const char* name, bool readOnly = false) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(readOnly);
    if (readOnly) e->setStyleSheet(QStringLiteral("QLineEdit { background: #f0f0f0; }"));
    return e;
}

// The type is tested before the cast, which is valid for key events alone. Qt reports the main key
// as Key_Return and the keypad key as Key_Enter, so both are accepted.
bool isEnterKey(QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    const int k = static_cast<QKeyEvent*>(event)->key();
    return k == Qt::Key_Return || k == Qt::Key_Enter;
}

// The static is created at the first call, so the handler can be set at any point of start-up.
// Until then it is empty, and InsuranceCardChangeAvailable answers false.
InsuranceCardChange& insuranceCardChange() {
    static InsuranceCardChange change;
    return change;
}

const QString kNoRows = QStringLiteral("系统查找不到满足条件的记录！");

}  // namespace

void AddCardListColumns(TDBGridEh* grid, bool full) {
    if (full) grid->AddColumn(QStringLiteral("KLBMC0"), QStringLiteral("卡类别"), 80);
    grid->AddColumn(QStringLiteral("ICKH00"), QStringLiteral("就诊卡号"), 150);  // a citizen card's 18 characters
    grid->AddColumn(QStringLiteral("BRXM00"), QStringLiteral("姓名"), 70);
    grid->AddColumn(QStringLiteral("BRXB00"), QStringLiteral("性别"), 40);
    grid->AddColumn(QStringLiteral("BRCSRQ"), QStringLiteral("出生日期"), 80);
    grid->AddColumn(QStringLiteral("BRBLH0"), QStringLiteral("病历号"), 110);
    grid->AddColumn(QStringLiteral("FBMC00"), QStringLiteral("费别"), 70);
    if (full) grid->AddColumn(QStringLiteral("YBID00"), QStringLiteral("医疗保险号"), 110);
    grid->AddColumn(QStringLiteral("BRZJLX"), QStringLiteral("证件类型"), 70);
    grid->AddColumn(QStringLiteral("BRZJBH"), QStringLiteral("证件编号"), 150);
    if (full) grid->AddColumn(QStringLiteral("KMH000"), QStringLiteral("卡面号"), 100);
    // The buttons of the windows act on the grid's current row as a whole, so cells are neither
    // selected singly nor edited.
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

namespace {

// Copies the row by value, so the caller can keep it while questions are asked and the query is
// loaded again. A closed query or a row outside the list gives a default TCardRow; a patient
// number that is no number becomes 0.
TCardRow rowOf(const TGridQuery& q, int row) {
    TCardRow r;
    if (!q.Active() || row < 0 || row >= q.RecordCount()) return r;
    r.patientId = q.DisplayText(row, QStringLiteral("BRID00")).toLongLong();
    r.cardNo = q.DisplayText(row, QStringLiteral("ICKH00"));
    r.name = q.DisplayText(row, QStringLiteral("BRXM00"));
    r.sex = q.DisplayText(row, QStringLiteral("BRXB00"));
    r.birth = q.DisplayText(row, QStringLiteral("BRCSRQ"));
    r.recordNo = q.DisplayText(row, QStringLiteral("BRBLH0"));
    r.idNo = q.DisplayText(row, QStringLiteral("BRZJBH"));
    return r;
}

// Opens a grid query; a database error is shown and leaves it closed.
bool openGrid(TGridQuery& q) {
    try {
        q.Open();
        return true;
    } catch (const EDatabaseError& e) {
        // Closing makes Active() false, so updateButtons and the row tests in the click handlers
        // treat a failed query as a list without rows.
        q.Close();
        ShowDbError(QStringLiteral("查询失败"), QStringLiteral("系统查询失败!"), e.message());
        return false;
    }
}

}  // namespace

void SetInsuranceCardChange(InsuranceCardChange change) { insuranceCardChange() = std::move(change); }
bool InsuranceCardChangeAvailable() { return static_cast<bool>(insuranceCardChange()); }
// Without a handler the answer is false and nothing is done; otherwise the handler's own answer is
// passed on.
bool RegisterInsuranceCardIfAvailable(qint64 patientId) {
    return insuranceCardChange() ? insuranceCardChange()(patientId) : false;
}

// Turns the mode text into captions, a state filter and the code for SP_SF_ICK000_REG000. For
// example "就诊卡挂失" lists cards in state '1' and sends code "3". An unknown text keeps code "0", no
// filter and empty captions, which SetMode then leaves unapplied.
TCardOperationMode CardOperationModeFor(const QString& mode) {
    TCardOperationMode m;
    m.caption = mode + QStringLiteral("登记");
    m.code = QStringLiteral("0");
    const QString holders = QStringLiteral("查询持卡的病人信息(&S)");
    if (mode == QStringLiteral("就诊卡挂失")) {
        m.groupCaption = holders; m.okCaption = QStringLiteral("挂失(&Q)");
        m.stateFilter = QStringLiteral(" and ZT0000 = '1'"); m.code = QStringLiteral("3");
    } else if (mode == QStringLiteral("就诊卡作废")) {
        m.groupCaption = holders; m.okCaption = QStringLiteral("作废(&Q)");
        m.stateFilter = QStringLiteral(" and ZT0000 in ('1','2' ) "); m.code = QStringLiteral("4");
    } else if (mode == QStringLiteral("就诊卡恢复")) {
        // Loss lists state '1' alone and restore state '2' alone, so no card appears in both
        // lists; void and exchange accept either state.
        m.groupCaption = holders; m.okCaption = QStringLiteral("恢复(&Q)");
        m.stateFilter = QStringLiteral(" and ZT0000 = '2'"); m.code = QStringLiteral("6");
    } else if (mode == QStringLiteral("就诊卡换卡")) {
        m.groupCaption = holders; m.okCaption = QStringLiteral("换卡(&Q)");
        m.stateFilter = QStringLiteral(" and ZT0000 in ('1','2' ) "); m.changesCard = true;
    } else if (mode == QStringLiteral("就诊卡补卡")) {
        m.caption = QStringLiteral("病人补购卡登记");
        // Exchange keeps code "0" and re-issue has none. Neither is sent, because changesCard
        // makes btnOKClick open the change dialog before it reaches the state procedure.
        m.groupCaption = QStringLiteral("查询未持卡的病人信息(&S)"); m.okCaption = QStringLiteral("补卡(&Q)");
        m.code.clear(); m.listsPatients = true; m.changesCard = true;
    }
    return m;
}

QString LikePrefixValue(const QString& typed) {
    QString v = typed;
    // The backslash must be doubled first; done later, it would also double the backslashes put
    // before % and _. So "10_5" becomes "10\_5%", a prefix search with a literal underscore. The
    // LIKE conditions name no escape character, so this relies on the database taking the
    // backslash by default.
    v.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    v.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    v.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return v + QLatin1Char('%');
}

// Leaves the query closed with its SQL and binds ready; the caller opens it. The mode's condition
// comes first and the operator's search is added to it, so a search can narrow the list but not
// reach cards the mode excludes.
void BuildCardQuery(const TCardOperationMode& mode, const TCardSearch& s, TGridQuery& q) {
    q.Close();
    QString sql;
    if (mode.listsPatients) {
        // The patient view is given ICKH00 and KLBMC0 as NULL, so the same grid columns serve both
        // lists. A patient who holds a card in state '1' or '2' is left out, while one with cards
        // in other states only is still listed.
        sql = QStringLiteral(
            " select  NULL ICKH00,NULL KLBMC0,A.*  from  VW_SF_BRXX00 A  where not exists ( select  *  from  ic_yhxx00 "
            " where  brid00 = A.brid00 and ZT0000 in ('1','2')) ");
        // The card number is NULL in each row of this list, so the patient number has to be the
        // key here.
        q.SetIncremental(200, {QStringLiteral("BRID00")});
    } else {
        // The condition 1 = 1 lets the state filter and the search conditions start with "and",
        // even when the mode has no filter.
        sql = QStringLiteral(" select  *  from  VW_IC_YHXXB0  where  1 = 1   ") + mode.stateFilter;
        q.SetIncremental(200, {QStringLiteral("ICKH00")});
    }
    DbBinds binds;
    AppendCardSearch(s, mode.listsPatients, sql, binds);
    q.SetSql(sql);
    for (const auto& b : binds) q.Bind(b.first, b.second);
}

// Adds a condition and its bind together for each field that is not blank, so placeholders and
// values stay in step. Name and sex must match exactly, while record number and ID number match
// from their start: "2024" finds "20240017". With all fields blank the SQL is left unchanged.
void AppendCardSearch(const TCardSearch& s, bool listsPatients, QString& sql, DbBinds& binds) {
    if (!s.name.trimmed().isEmpty()) {
        sql += QStringLiteral("  and  BRXM00 = :lvBRXM00");
        binds.append({QStringLiteral("lvBRXM00"), s.name.trimmed()});
    }
    if (!s.sex.trimmed().isEmpty()) {
        sql += QStringLiteral("  and  BRXB00 = :lvBRXB00");
        binds.append({QStringLiteral("lvBRXB00"), s.sex.trimmed()});
    }
    if (!s.recordNo.trimmed().isEmpty()) {
        sql += QStringLiteral("  and  BRBLH0 like :lvBRBLH0");
        binds.append({QStringLiteral("lvBRBLH0"), LikePrefixValue(s.recordNo.trimmed())});
    }
    if (!s.idNo.trimmed().isEmpty()) {
        sql += QStringLiteral("  and  BRZJBH like :lvBRZJBH");
        binds.append({QStringLiteral("lvBRZJBH"), LikePrefixValue(s.idNo.trimmed())});
    }
    // a re-issue lists patients without a card, so a card number or face number finds none there
    if (!s.cardNo.trimmed().isEmpty()) {
        // The "is not null" part keeps the placeholder in the statement although the condition is
        // already false, so the bind added next still has a parameter to fill.
        sql += listsPatients ? QStringLiteral("  and  1 = 0 and :lvICKH00 is not null") : QStringLiteral("  and  ICKH00 = :lvICKH00");
        binds.append({QStringLiteral("lvICKH00"), s.cardNo});
    }
    if (!s.faceNo.trimmed().isEmpty()) {
        sql += listsPatients ? QStringLiteral("  and  1 = 0 and :lvKMH000 is not null") : QStringLiteral("  and  KMH000 = :lvKMH000");
        binds.append({QStringLiteral("lvKMH000"), s.faceNo});
    }
}

// ---- record-book fee -----------------------------------------------------------------------

TfrmMZSF_BRGBF0_ADD0000::TfrmMZSF_BRGBF0_ADD0000(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmMZSF_BRGBF0_ADD0000"));
    setWindowTitle(QStringLiteral("门诊病人补病历本"));
    // The dialog is created on the stack by AddRecordBookFee, so Qt must not delete it when it
    // closes.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setMinimumWidth(340);  // room for a whole record number and the title
    auto* top = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    edBRBLH0 = opEdit(this, "edBRBLH0");
    edBRXM00 = opEdit(this, "edBRXM00", true);
    edBRXB00 = opEdit(this, "edBRXB00", true);
    edBRID00 = opEdit(this, "edBRID00", true);
    // The hidden field carries the patient number from AddRecordBookFee to BtnConfirmClick.
    edBRID00->setVisible(false);
    form->addRow(QStringLiteral("病历号"), edBRBLH0);
    form->addRow(QStringLiteral("姓名"), edBRXM00);
    form->addRow(QStringLiteral("性别"), edBRXB00);
    top->addLayout(form);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    BtnConfirm = opButton(this, QStringLiteral("确定(&Q)"), "BtnConfirm");
    BtnCancel = opButton(this, QStringLiteral("取消(&C)"), "BtnCancel");
    buttons->addWidget(BtnConfirm);
    buttons->addWidget(BtnCancel);
    top->addLayout(buttons);
    BtnConfirm->setEnabled(false);
    connect(edBRBLH0, &QLineEdit::textChanged, this,
            [this](const QString& t) { BtnConfirm->setEnabled(!t.trimmed().isEmpty()); });
    connect(BtnConfirm, &QPushButton::clicked, this, &TfrmMZSF_BRGBF0_ADD0000::BtnConfirmClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    edBRBLH0->installEventFilter(this);
    edBRBLH0->setFocus();
}

// Enter in the record number moves to the confirm button and is consumed, so charging the fee
// takes a further key press or click. With a blank number the button is disabled and the focus
// stays.
bool TfrmMZSF_BRGBF0_ADD0000::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edBRBLH0 && isEnterKey(event)) {
        if (BtnConfirm->isEnabled()) BtnConfirm->setFocus();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Checks patient and balance first, then charges through the procedure and offers the print last.
// Each return before accept() leaves the dialog open with its entry, so the operator can try
// again.
void TfrmMZSF_BRGBF0_ADD0000::BtnConfirmClick() {
    const QString patient = edBRID00->text().trimmed();
    if (patient.isEmpty()) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("系统未找到该病人对应的ID号！"), IconInformation);
        return;
    }
    QString balance;
    try {
        balance = GetPrepayBalance(patient);
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("操作失败"), QStringLiteral("系统操作失败!"), e.message());
        return;
    }
    // only exactly 0 is refused here; the procedure checks the balance against the fee
    if (Money::parse(balance.trimmed().isEmpty() ? QStringLiteral("0") : balance).isZero()) {
        ShowCaptionedBox(QStringLiteral("余额不足"),
                         QStringLiteral("操作失败,该病人的预交金账户余额不够,请先补交足够的预交金后再进行本操作!"), IconWarning);
        return;
    }
    StoredProc proc(QStringLiteral("SP_SF_BRGBF0_BUSHOU"));
    proc.In(QStringLiteral("AD_BRID00"), patient.toLongLong())
        .In(QStringLiteral("AS_BRBLH0"), edBRBLH0->text().trimmed())
        .In(QStringLiteral("AD_CZY000"), LoginSession.OperatorId)
        .In(QStringLiteral("AS_CZYXM0"), LoginSession.OperatorName)
        .In(QStringLiteral("AD_CZYKSH"), LoginSession.DeptId)
        .Messages();
    if (!RunCardProcUnit(proc)) return;
    // The fee has been charged at this point, so the result is already Accepted while the print
    // question is open; accept() then closes the dialog whether or not anything is printed.
    setResult(QDialog::Accepted);
    if (AskYesNoDefaultNo(QStringLiteral("病历本费补收成功![是][否]打印病历首页"), QStringLiteral("提示"))) {
        // A parameter of 0 or less selects the built-in front page, a positive one the template.
        if (LoadedParameters.SF_PRINTBLSYZDY <= 0) PrintRecordFrontPage(edBRBLH0->text());
        else PrintRecordFrontPageTemplate(edBRBLH0->text().trimmed());
    }
    accept();
}

// ---- card change ---------------------------------------------------------------------------

TfrmMZSF_ChangeCard::TfrmMZSF_ChangeCard(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmMZSF_ChangeCard"));
    setWindowTitle(QStringLiteral("换卡"));
    auto* top = new QVBoxLayout(this);
    auto* patient = new QGroupBox(QStringLiteral("病人信息"), this);
    auto* grid = new QGridLayout(patient);
    // The hidden old number is empty for a re-issue. btnOKClick works out from it how the new card
    // is registered.
    edOLDICKH = opEdit(this, "edOLDICKH", true);
    edOLDICKH->setVisible(false);
    edBRXM00 = opEdit(this, "edBRXM00", true);
    edBRXB00 = opEdit(this, "edBRXB00", true);
    edBRCSRQ = opEdit(this, "edBRCSRQ", true);
    edBRBLH0 = opEdit(this, "edBRBLH0", true);
    edSFZH00 = opEdit(this, "edSFZH00", true);
    const QList<QPair<QString, QLineEdit*>> fields = {{QStringLiteral("姓名"), edBRXM00}, {QStringLiteral("性别"), edBRXB00},
                                                      {QStringLiteral("出生日期"), edBRCSRQ}, {QStringLiteral("病历号"), edBRBLH0},
                                                      {QStringLiteral("身份证号"), edSFZH00}};
    for (int i = 0; i < fields.size(); ++i) {
        // Two label and edit pairs share a grid row. Field 3, the record number, goes to row 1
        // with its label in column 2 and its edit in column 3.
        grid->addWidget(new QLabel(fields[i].first, patient), i / 2, (i % 2) * 2);
        grid->addWidget(fields[i].second, i / 2, (i % 2) * 2 + 1);
    }
    top->addWidget(patient);
    auto* cardRow = new QHBoxLayout;
    cardRow->addWidget(new QLabel(QStringLiteral("新卡号"), this));
    edICKH00 = opEdit(this, "edICKH00");
    edICKH00->installEventFilter(this);
    cardRow->addWidget(edICKH00, 1);
    btnRead = opButton(this, QStringLiteral("读卡(&R)"), "btnRead");
    cardRow->addWidget(btnRead);
    top->addLayout(cardRow);
    auto* feeRow = new QHBoxLayout;
    ckSQKF = new QCheckBox(QStringLiteral("收取卡费(&S)"), this);
    ckSQKF->setObjectName(QStringLiteral("ckSQKF"));
    feeRow->addWidget(ckSQKF);
    feeRow->addWidget(new QLabel(QStringLiteral("个人账户"), this));
    edGRZHYE = opEdit(this, "edGRZHYE", true);
    edGRZHYE->setText(QStringLiteral("0"));
    feeRow->addWidget(edGRZHYE);
    feeRow->addStretch();
    top->addLayout(feeRow);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOK = opButton(this, QStringLiteral("换卡(&Q)"), "btnOK");
    btnOK->setEnabled(false);
    btnExit = opButton(this, QStringLiteral("退出(&X)"), "btnExit");
    buttons->addWidget(btnOK);
    buttons->addWidget(btnExit);
    top->addLayout(buttons);
    connect(edICKH00, &QLineEdit::textChanged, this, [this](const QString& t) { btnOK->setEnabled(!t.trimmed().isEmpty()); });
    connect(btnOK, &QPushButton::clicked, this, &TfrmMZSF_ChangeCard::btnOKClick);
    connect(btnRead, &QPushButton::clicked, this, &TfrmMZSF_ChangeCard::ReadCard);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
    SetupCardEdit(btnRead, edICKH00);
    edICKH00->setFocus();
}

// Sets the rules of one exchange or re-issue: card flag, fee tick and whether the balance is
// checked. PatientId must be set before the call, since both queries bind it. Database errors go
// to the caller, OpenCardChange, which then does not show the dialog.
void TfrmMZSF_ChangeCard::SetMode(const QString& mode) {
    mode_ = mode;
    setWindowTitle(mode);
    balanceCheck_ = QStringLiteral("Y");
    int voidCards = 0;
    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(QStringLiteral(" select FBBH00 from  BM_BRXXB0  where  brid00 =:lvBRID00 "));
    q.Bind(QStringLiteral("lvBRID00"), PatientId);
    q.Open();
    // A patient without a row gets fee class 0, which fails the test for class 3 in btnOKClick, so
    // the balance is checked as usual.
    feeClass_ = q.IsEmpty() ? 0 : q.Field(0).AsInteger();
    q.Close();
    q.SetSql(QStringLiteral(" select count(*) SFZF from ic_yhxx00 where brid00=:lvBRID00 and zt0000='3' "));
    q.Bind(QStringLiteral("lvBRID00"), PatientId);
    q.Open();
    // count(*) returns one row even when nothing matches, so no test for an empty result is
    // needed.
    voidCards = q.Field(0).AsInteger();
    q.Close();
    const TLoadedParameters& P = LoadedParameters;
    edGRZHYE->setText(QStringLiteral("0"));
    ckSQKF->setVisible(true);
    if (mode != QStringLiteral("就诊卡补卡")) {
        baseCardFlag_ = QStringLiteral("1");
        btnOK->setText(QStringLiteral("换卡(&Q)"));
        // For an exchange one parameter sets the starting tick and another decides whether the
        // operator may change it.
        ckSQKF->setChecked(P.SF_DEFAULT_HKSQKF == QLatin1String("Y"));
        ckSQKF->setEnabled(P.SF_HKSFKXZSQKF == QLatin1String("Y"));
    } else {
        baseCardFlag_ = QStringLiteral("2");
        btnOK->setText(QStringLiteral("补卡(&Q)"));
        if (P.SF_MZBKMZFSFSQKF == QLatin1String("N")) {
            // With the parameter at "N" a re-issue is charged only to a patient who has a card in
            // state '3'. No such card gives no tick and no balance check; two of them give the
            // tick and the check "Y". With any other value the fee is ticked and the check stays
            // at the "Y" set above. The operator cannot change the tick in either case.
            ckSQKF->setChecked(voidCards > 0);
            balanceCheck_ = voidCards > 0 ? QStringLiteral("Y") : QStringLiteral("N");
        } else {
            ckSQKF->setChecked(true);
        }
        ckSQKF->setEnabled(false);
    }
    cardFlag_ = baseCardFlag_;
}

bool TfrmMZSF_ChangeCard::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edICKH00 && event->type() == QEvent::KeyPress) {
        int key = static_cast<QKeyEvent*>(event)->key();
        try {
            // The key is passed in a variable that the call may change. Enter is therefore tested
            // below on the event itself, which still holds the original key. An exception must not
            // pass through Qt's event handling, so it is caught here and the half-read number is
            // cleared.
            ReadPatientCard(QStringLiteral("0"), QStringLiteral("1"), edICKH00, key);
        } catch (const std::exception&) {
            edICKH00->clear();
        }
        if (isEnterKey(event)) {
            if (!edICKH00->text().trimmed().isEmpty()) CheckNewCard();
            return true;
        }
        // A key set to 0 has been used up by the card reading and must not reach the edit as typed
        // text as well.
        if (key == 0) return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Setting the text also enables OK through textChanged. An empty read leaves OK disabled, and
// CheckNewCard ends without a message.
void TfrmMZSF_ChangeCard::ReadCard() {
    QString card;
    ReadCardRecordChecked(QStringLiteral("1"), card);
    edICKH00->setText(card);
    CheckNewCard();
}

// Accepts a number only when exactly one card with it is in state '0', and keeps that card's price
// in cardFee_ for the balance check and the deposit window. The price is reset first, so a refused
// number cannot leave the price of the card checked before it.
bool TfrmMZSF_ChangeCard::CheckNewCard() {
    cardFee_ = Money();
    const QString card = edICKH00->text();
    if (card.trimmed().isEmpty()) return false;
    DbQuery& q = dm().qryGeneral;
    q.Close();
    // An aggregate without grouping gives exactly one row, so both fields can be read even when no
    // card matches; the count is then 0 and the price 0.
    q.SetSql(QStringLiteral("select count(*) NUM, coalesce(max(ICKJE0), 0) ICKJE0 from IC_YHXX00 where ICKH00 = :card and ZT0000 = '0'"));
    q.Bind(QStringLiteral("card"), card);
    q.Open();
    const int n = q.Field(0).AsInteger();
    const Money fee = Money::fromDbText(q.Field(1).AsString());
    q.Close();
    if (n != 1) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("该卡非法,请确认!"), IconQuestion);
        edICKH00->clear();
        edICKH00->setFocus();
        return false;
    }
    cardFee_ = fee;
    return true;
}

// The balance must be above zero and at least the card price. For a price of 5.00, a balance of
// 5.00 is enough and 4.99 is not; a balance of 0 is not enough even for a card priced 0. With the
// check set to "N" any balance passes.
bool TfrmMZSF_ChangeCard::feeCovered(Money balance) const {
    if (balanceCheck_ != QLatin1String("Y")) return true;
    return balance > Money() && !(balance < cardFee_);
}

// Runs approval, card check, deposit, database change and citizen card service in that order.
// Until runChange succeeds, a return leaves the cards unchanged, though a deposit already taken
// stays. The dialog remains open for another try, except when the deposit window is cancelled.
void TfrmMZSF_ChangeCard::btnOKClick() {
    if (busy_) return;  // a second click while the first change runs
    busy_ = true;
    // The destructor clears busy_ on each way out, early returns and exceptions included. Without
    // it, one cancelled question would leave the OK button dead. The questions and windows below
    // run their own event loops, so clicks can arrive in the meantime.
    struct Reset {
        bool& b;
        ~Reset() { b = false; }
    } reset{busy_};
    const TLoadedParameters& P = LoadedParameters;
    // the flag is worked out again at every OK, from the mode and the cards as they stand
    cardFlag_ = baseCardFlag_;
    // Approval is asked for an exchange only, as a re-issue starts with flag "2". The test has to
    // come before the card prefixes are looked at, because they may change the flag.
    if ((P.SF_HKSFSH == QLatin1String("Y") || P.SF_HKSFSH == QLatin1String("YN")) && cardFlag_ == QLatin1String("1")) {
        if (!CheckApprover(QStringLiteral("换卡审核"), QStringLiteral("审核人"))) return;
    }
    try {
        // the number as it stands now, whether or not Enter or a read checked it
        if (!CheckNewCard()) return;
        const bool charge = ckSQKF->isChecked();
        // The balance matters only when the fee is charged, and fee class 3 is exempt when
        // SF_YBSFYXQF is "Y".
        const bool ask = charge && !(feeClass_ == 3 && P.SF_YBSFYXQF == QLatin1String("Y"));
        if (ask) {
            DbQuery& q = dm().qryGeneral;
            q.Close();
            q.SetSql(QStringLiteral(" select  coalesce(ZYE000,0) YE0000  from  SF_BRZHXX  where  brid00 =:lvBRID00 and  JFLBID = 1 "));
            q.Bind(QStringLiteral("lvBRID00"), PatientId);
            q.Open();
            const QString text = q.IsEmpty() ? QString() : q.Field(0).AsString().trimmed();
            q.Close();
            // A patient without an account row, or with an empty balance, counts as having 0.
            const Money balance = text.isEmpty() ? Money() : Money::fromDbText(text);
            if (!feeCovered(balance)) {
                // Answering no ends this attempt with the dialog still open, so the operator can
                // clear the fee tick where that is allowed, or take the deposit elsewhere.
                if (!AskYesNo(QStringLiteral("病人预交金账户余额不足(其中账户余额:") + balance.toString(2) + QStringLiteral("元") +
                                  QStringLiteral("\n\r\r") + QStringLiteral("是否要先交款再进行购卡操作?"),
                              QStringLiteral("提示")))
                    return;
                // the deposit is the deposit window's own unit and stays when the change fails later
                TfrmMZSF_MZYJJ0_Reg000 deposit(this);
                deposit.CardDepositIncluded = QStringLiteral("1");
                deposit.CardDepositRequired = 1;
                deposit.CardDepositValue = cardFee_;
                deposit.SetMode(QStringLiteral("收预交金"));
                deposit.LoadPatient(PatientId);
                // A cancelled deposit also closes the change dialog. After an accepted one the
                // change goes on without reading the balance again.
                if (RunModal(deposit) != QDialog::Accepted) {
                    reject();
                    return;
                }
            }
        }
        const QString oldNo = edOLDICKH->text().trimmed();
        // A missing old number is given the prefix "0", so the digit test below treats a re-issue
        // like a change from an ordinary numeric card.
        const QString oldPrefix = oldNo.isEmpty() ? QStringLiteral("0") : oldNo.left(6);
        const QString newPrefix = edICKH00->text().trimmed().left(6);
        const auto startsWithDigit = [](const QString& s) { return !s.isEmpty() && s.at(0).isDigit(); };
        // A new PTYBPT card replaces the flag from SetMode. Old number "12345678" or none gives
        // "2"; an old number starting with PTYBPT gives "1".
        if (newPrefix == QLatin1String("PTYBPT")) cardFlag_ = startsWithDigit(oldPrefix) ? QStringLiteral("2") : QStringLiteral("1");
        const QString newNo = edICKH00->text().trimmed();
        // A PTYBPT card that follows a numeric card, or no card, is registered anew with the
        // service.
        const bool registerNew = newPrefix == QLatin1String("PTYBPT") && (oldNo.isEmpty() || startsWithDigit(oldPrefix));
        // An old PTYBPT number is moved to the new number unless that starts with a digit. So
        // PTYBPT to PTYBPT is a move, while PTYBPT to "12345678" is neither a move nor a
        // registration.
        const bool moveNumber = !registerNew && oldPrefix == QLatin1String("PTYBPT") && !startsWithDigit(newNo);
        const QString oldCard = edOLDICKH->text();
        // The mark for a number move is written before the change is committed, so the pending
        // move is on record by the time the service is called.
        if (!runChange(charge ? QStringLiteral("Y") : QStringLiteral("N"), [&] {
                if (moveNumber) MarkCitizenNumberMove(oldCard);
            }))
            return;
        // The change is committed: a failure of the service is only shown; a number move left
        // pending is settled when this window is next opened.
        try {
            // At most one of the two calls is made, since moveNumber requires registerNew to be
            // false. A change between two numeric cards makes neither.
            if (registerNew) SubmitCitizenRecord(newNo, 0);
            else if (moveNumber) MoveCitizenCardNumber(oldCard, newNo);
        } catch (const std::runtime_error& e) {
            ShowWarningBox(QString::fromUtf8(e.what()));
        }
    } catch (const EDatabaseError& e) {
        // The rollback comes before the message, so no transaction stays open while the box waits
        // for the operator.
        RollBackQuietly();
        ShowDbError(QStringLiteral("操作失败"), QStringLiteral("系统操作失败!"), e.message());
        return;
    }
    ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("恭喜,") + mode_ + QStringLiteral("操作成功!"), IconQuestion);
    accept();
}

// Qt can send several show events to one window, so shown_ limits the settling of pending number
// moves to the first. A database error there is shown and the dialog stays usable.
void TfrmMZSF_ChangeCard::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (shown_) return;
    shown_ = true;
    try {
        ResolveCitizenNumberMoves();
    } catch (const EDatabaseError& err) {
        RollBackQuietly();
        ShowDbError(QStringLiteral("操作失败"), QStringLiteral("系统操作失败!"), err.message());
    }
}

// Sends the numbers as they stand in the edits, together with the flag worked out by btnOKClick;
// an empty old number goes with a re-issue. The callback is handed on so that it runs as part of
// the same unit. On false, btnOKClick returns without calling the service.
bool TfrmMZSF_ChangeCard::runChange(const QString& chargeFee, const std::function<void()>& beforeCommit) {
    StoredProc proc(QStringLiteral("SP_SF_ICK000_CHANGE"));
    proc.In(QStringLiteral("AS_ICKH00"), edICKH00->text())
        .In(QStringLiteral("AD_BRID00"), PatientId)
        .In(QStringLiteral("AS_OLDKH0"), edOLDICKH->text())
        .In(QStringLiteral("AD_CZY000"), LoginSession.OperatorId)
        .In(QStringLiteral("AS_CZYXM0"), LoginSession.OperatorName)
        .In(QStringLiteral("AD_CZYKS0"), LoginSession.DeptId)
        .In(QStringLiteral("AS_CARDBZ"), cardFlag_)
        .In(QStringLiteral("AS_SFSQKF"), chargeFee)
        .In(QStringLiteral("AS_CZBZ00"), QStringLiteral("1"))
        .In(QStringLiteral("AS_YBZHYE"), 0)
        .Out(QStringLiteral("AD_JZDH00"))
        .Messages();
    return RunCardProcUnit(proc, beforeCommit);
}

// Answers true only when the change was accepted, which the callers take as the sign to load their
// list again. PatientId is set before SetMode because SetMode looks the patient up.
bool OpenCardChange(QWidget* parent, const QString& mode, const TCardRow& row) {
    TfrmMZSF_ChangeCard w(parent);
    w.PatientId = row.patientId;
    try {
        w.SetMode(mode);
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("查询失败"), QStringLiteral("系统查询失败!"), e.message());
        return false;
    }
    // Only an exchange has a card to replace; for a re-issue the old number stays empty.
    w.edOLDICKH->setText(mode == QStringLiteral("就诊卡换卡") ? row.cardNo : QString());
    w.edBRXM00->setText(row.name);
    w.edBRXB00->setText(row.sex);
    w.edBRCSRQ->setText(row.birth);
    w.edBRBLH0->setText(row.recordNo);
    w.edSFZH00->setText(row.idNo);
    return RunModal(w) == QDialog::Accepted;
}

// ---- search group of the card lists ---------------------------------------------------------

TCardSearchGroup::TCardSearchGroup(QWidget* parent) : QGroupBox(QStringLiteral("查询病人信息(&S)"), parent) {
    setObjectName(QStringLiteral("gbSearch"));
    auto* g = new QGridLayout(this);
    edBRBLH0 = opEdit(this, "edBRBLH0");
    edBRXM00 = opEdit(this, "edBRXM00");
    edBRXB00 = new QComboBox(this);
    edBRXB00->setObjectName(QStringLiteral("edBRXB00"));
    edBRXB00->setEditable(true);
    edBRXB00->addItems({QString(), QStringLiteral("男"), QStringLiteral("女")});
    edSFZH00 = opEdit(this, "edSFZH00");
    edKMH000 = opEdit(this, "edKMH000");
    // The card number cannot be typed and the field is hidden below; it carries the number of a
    // card that was read into the next search.
    edICKH00 = opEdit(this, "edICKH00", true);
    g->addWidget(new QLabel(QStringLiteral("病历号"), this), 0, 0);
    g->addWidget(edBRBLH0, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("姓名"), this), 0, 2);
    g->addWidget(edBRXM00, 0, 3);
    g->addWidget(new QLabel(QStringLiteral("性别"), this), 0, 4);
    g->addWidget(edBRXB00, 0, 5);
    g->addWidget(new QLabel(QStringLiteral("身份证号"), this), 1, 0);
    g->addWidget(edSFZH00, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("卡面号"), this), 1, 2);
    g->addWidget(edKMH000, 1, 3);
    btnQuery = opButton(this, QStringLiteral("查询(&U)"), "btnQuery");
    btnRead = opButton(this, QStringLiteral("读卡(&R)"), "btnRead");
    g->addWidget(btnQuery, 1, 4);
    g->addWidget(btnRead, 1, 5);
    for (QWidget* w : std::initializer_list<QWidget*>{edBRBLH0, edBRXM00, edBRXB00, edSFZH00, edKMH000}) w->installEventFilter(this);
    // a card read earlier no longer restricts the next search
    connect(edBRBLH0, &QLineEdit::textChanged, edICKH00, &QLineEdit::clear);
    connect(btnQuery, &QPushButton::clicked, this, &TCardSearchGroup::QueryRequested);
    SetupCardEdit(btnRead, edICKH00);
    edICKH00->setVisible(false);
}

TCardSearch TCardSearchGroup::Search() const {
    // The values are matched by position, so their order must follow the fields of TCardSearch.
    return {edBRXM00->text(), edBRXB00->currentText(), edBRBLH0->text(), edSFZH00->text(), edICKH00->text(), edKMH000->text()};
}

// Enter in a list registered here leads back to the record number for the next search.
void TCardSearchGroup::WatchList(QWidget* list) {
    lists_ << list;
    list->installEventFilter(this);
}

bool TCardSearchGroup::eventFilter(QObject* watched, QEvent* event) {
    if (isEnterKey(event)) {
        // The watched object is only compared with the registered lists, so the cast is not used
        // to reach into it. Lists are tested first because their Enter must not start a query.
        if (lists_.contains(static_cast<QWidget*>(watched))) {
            edBRBLH0->setFocus();
            return true;
        }
        QString text;
        if (auto* e = qobject_cast<QLineEdit*>(watched)) text = e->text();
        else if (auto* c = qobject_cast<QComboBox*>(watched)) text = c->currentText();
        else return QGroupBox::eventFilter(watched, event);
        // Enter in a filled field starts the search, and in a blank one goes to the next field, so
        // the operator can step through the group by Enter until something is typed.
        if (!text.trimmed().isEmpty()) emit QueryRequested();
        else focusNextChild();
        return true;
    }
    return QGroupBox::eventFilter(watched, event);
}

// ---- card operations window ------------------------------------------------------------------

TfrmMZSF_LostCardInfo::TfrmMZSF_LostCardInfo(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmMZSF_LostCardInfo"));
    // The window is created with new when it is opened from the registry, so it deletes itself on
    // closing.
    setAttribute(Qt::WA_DeleteOnClose);
    designCaption_ = QStringLiteral("就诊卡操作登记");
    setWindowTitle(designCaption_);
    auto* top = new QVBoxLayout(this);
    gbSearch = new TCardSearchGroup(this);
    // These members point to the fields of the search group, which stays their owner; they are no
    // second set of fields.
    edBRBLH0 = gbSearch->edBRBLH0;
    edBRXM00 = gbSearch->edBRXM00;
    edBRXB00 = gbSearch->edBRXB00;
    edSFZH00 = gbSearch->edSFZH00;
    edKMH000 = gbSearch->edKMH000;
    edICKH00 = gbSearch->edICKH00;
    btnQuery = gbSearch->btnQuery;
    btnRead = gbSearch->btnRead;
    top->addWidget(gbSearch);
    qryCards = new TGridQuery(this);
    grdCards = new TDBGridEh(this);
    grdCards->setObjectName(QStringLiteral("grdCards"));
    grdCards->SetDataSet(qryCards);
    AddCardListColumns(grdCards, true);
    gbSearch->WatchList(grdCards);
    top->addWidget(grdCards, 1);
    auto* buttons = new QHBoxLayout;
    btnBLB = opButton(this, QStringLiteral("补病历本费(&B)"), "btnBLB");
    buttons->addWidget(btnBLB);
    buttons->addStretch();
    btnOK = opButton(this, QStringLiteral("确定(&Q)"), "btnOK");
    btnHK = opButton(this, QStringLiteral("医保卡更换(&R)"), "btnHK");
    btnExit = opButton(this, QStringLiteral("退出(&X)"), "btnExit");
    for (QPushButton* b : {btnOK, btnHK, btnExit}) buttons->addWidget(b);
    top->addLayout(buttons);
    btnOK->setEnabled(false);
    btnBLB->setEnabled(false);
    // Enabled tells whether a handler for the insurance card is installed; SetMode and QueryCards
    // decide separately whether the button is visible. The handler must therefore be set before
    // this window is created.
    btnHK->setEnabled(InsuranceCardChangeAvailable());
    connect(gbSearch, &TCardSearchGroup::QueryRequested, this, &TfrmMZSF_LostCardInfo::QueryCards);
    connect(btnRead, &QPushButton::clicked, this, &TfrmMZSF_LostCardInfo::ReadCard);
    connect(btnOK, &QPushButton::clicked, this, &TfrmMZSF_LostCardInfo::btnOKClick);
    connect(btnHK, &QPushButton::clicked, this, &TfrmMZSF_LostCardInfo::btnHKClick);
    connect(btnBLB, &QPushButton::clicked, this, &TfrmMZSF_LostCardInfo::AddRecordBookFee);
    connect(btnExit, &QPushButton::clicked, this, &QWidget::close);
    // Rows can also arrive after the first load, so both signals refresh the buttons.
    connect(qryCards, &TGridQuery::DataChanged, this, &TfrmMZSF_LostCardInfo::updateButtons);
    connect(qryCards, &TGridQuery::RowsAppended, this, &TfrmMZSF_LostCardInfo::updateButtons);
    try {
        DbQuery& q = dm().qryGeneral;
        q.Close();
        q.SetSql(QStringLiteral(" select  *  from  vw_sf_brjflb  "));
        q.Open();
        // The warning becomes part of designCaption_, from which SetMode takes it again for the
        // mode's own title. A failed query is passed over, and the window then opens without the
        // warning.
        if (q.IsEmpty()) designCaption_ += QStringLiteral(" [ **系统未设置可用的预交金账户名称,本功能无法使用!** ]");
        q.Close();
    } catch (const EDatabaseError&) {
        dm().qryGeneral.Close();
    }
    setWindowTitle(designCaption_);
}

// Must run before the first query, since op_ supplies its filter. Empty captions from an unknown
// mode leave the title of the group and the text of OK as they were.
void TfrmMZSF_LostCardInfo::SetMode(const QString& mode) {
    mode_ = mode;
    op_ = CardOperationModeFor(mode);
    // Cuts the warning from its opening mark to the end, so "就诊卡挂失" gives the title "就诊卡挂失登记"
    // followed by the warning, if there is one.
    const QString warning = designCaption_.contains(QLatin1String("[ **")) ? designCaption_.mid(designCaption_.indexOf(QLatin1String(" [ **"))) : QString();
    setWindowTitle(op_.caption + warning);
    if (!op_.groupCaption.isEmpty()) gbSearch->setTitle(op_.groupCaption);
    if (!op_.okCaption.isEmpty()) btnOK->setText(op_.okCaption);
    btnHK->setVisible(false);
}

void TfrmMZSF_LostCardInfo::QueryCards() {
    BuildCardQuery(op_, gbSearch->Search(), *qryCards);
    const bool ok = openGrid(*qryCards);
    // Comes before the return on failure, so OK and the record-book fee are disabled when the
    // query could not be opened.
    updateButtons();
    if (!ok) return;
    if (qryCards->IsEmpty()) {
        ShowCaptionedBox(QStringLiteral("系统提示"), kNoRows, IconQuestion);
        edBRBLH0->setFocus();
        btnHK->setVisible(false);
        return;
    }
    grdCards->SetCurrentCell(0, 0);
    // Visibility follows the first row only. The operator may move to another row afterwards,
    // which is why btnHKClick tests the fee class of the current row again.
    btnHK->setVisible(LoadedParameters.SF_SFSYYBYKT == QLatin1String("Y") &&
                      qryCards->DisplayText(0, QStringLiteral("FBBH00")).trimmed() == QLatin1String("3"));
    grdCards->setFocus();
}

void TfrmMZSF_LostCardInfo::updateButtons() {
    const bool rows = qryCards->Active() && !qryCards->IsEmpty();
    btnOK->setEnabled(rows);
    btnBLB->setEnabled(rows);
}

// The number read is combined with whatever else is filled in the search group. An empty read
// clears the card number and starts no query.
void TfrmMZSF_LostCardInfo::ReadCard() {
    QString card;
    ReadCardChecked(QStringLiteral("1"), card);
    edICKH00->setText(card);
    if (!card.trimmed().isEmpty()) QueryCards();
}

TCardRow TfrmMZSF_LostCardInfo::currentRow() const { return rowOf(*qryCards, grdCards->Row()); }

void TfrmMZSF_LostCardInfo::btnOKClick() {
    const int row = grdCards->Row();
    if (!qryCards->Active() || row < 0 || row >= qryCards->RecordCount()) return;
    // The row is copied before the questions, so the operation uses the card that was current at
    // the click.
    const TCardRow r = currentRow();
    if (!AskYesNo(QStringLiteral("确定对就诊卡进行 -") + mode_ + QStringLiteral("操作吗?"), QStringLiteral("确认"))) return;
    if (!CheckApproverByParam(mode_, QStringLiteral("审核人"), QStringLiteral("SF_SHRXKHWH"), QStringLiteral("-1"))) return;
    // A void, code "4", is refused when the fee class is "3" and the card type "2". The same card
    // can still be reported lost, because that mode sends code "3".
    if (qryCards->DisplayText(row, QStringLiteral("FBBH00")).trimmed() == QLatin1String("3") && op_.code == QLatin1String("4") &&
        qryCards->DisplayText(row, QStringLiteral("ICKLB0")).trimmed() == QLatin1String("2")) {
        ShowCaptionedBox(QStringLiteral("错误"), QStringLiteral("医保卡不能进行作废操作"), IconWarning);
        return;
    }
    // Exchange and re-issue are completed in their own dialog, and the list is loaded again when
    // it is accepted. The other modes continue to the state procedure below.
    if (op_.changesCard) {
        if (OpenCardChange(this, mode_, r)) QueryCards();
        return;
    }
    StoredProc proc(QStringLiteral("SP_SF_ICK000_REG000"));
    proc.In(QStringLiteral("AS_ICKH00"), r.cardNo)
        .In(QStringLiteral("AD_CZY000"), LoginSession.OperatorId)
        .In(QStringLiteral("AS_CZBZ00"), op_.code)
        .Messages();
    // Success closes the window, which also deletes it, so nothing may use its members after this
    // line. On failure it stays open with the list.
    if (RunCardProcUnit(proc)) close();
}

void TfrmMZSF_LostCardInfo::btnHKClick() {
    const int row = grdCards->Row();
    if (!qryCards->Active() || row < 0 || row >= qryCards->RecordCount()) return;
    if (qryCards->DisplayText(row, QStringLiteral("FBBH00")).trimmed() != QLatin1String("3")) return;
    RegisterInsuranceCardIfAvailable(currentRow().patientId);
}

// The record number is left empty for the operator to enter. After a charged fee the list is
// loaded again with the same search.
void TfrmMZSF_LostCardInfo::AddRecordBookFee() {
    const int row = grdCards->Row();
    if (!qryCards->Active() || row < 0 || row >= qryCards->RecordCount()) return;
    const TCardRow r = currentRow();
    TfrmMZSF_BRGBF0_ADD0000 w(this);
    w.edBRXM00->setText(r.name);
    w.edBRXB00->setText(r.sex);
    // A patient number of 0 is handed over as empty text, which BtnConfirmClick refuses with its
    // message instead of charging patient 0.
    w.edBRID00->setText(r.patientId ? QString::number(r.patientId) : QString());
    if (RunModal(w) == QDialog::Accepted) QueryCards();
}

// ---- restricted card change ------------------------------------------------------------------

TForm_Jzkhkdj_xzdk::TForm_Jzkhkdj_xzdk(QWidget* parent) : QWidget(parent) {
    // All the fields are read-only, so a patient can be brought up here only by reading a card.
    setObjectName(QStringLiteral("Form_Jzkhkdj_xzdk"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("就诊卡换卡登记（限制读卡）"));
    auto* top = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    edICKH00 = opEdit(this, "edICKH00", true);
    edBRBLH0 = opEdit(this, "edBRBLH0", true);
    edBRXM00 = opEdit(this, "edBRXM00", true);
    edBRXB00 = opEdit(this, "edBRXB00", true);
    btnRead = opButton(this, QStringLiteral("读卡(&R)"), "btnRead");
    const QList<QPair<QString, QLineEdit*>> fields = {{QStringLiteral("卡号"), edICKH00}, {QStringLiteral("病历号"), edBRBLH0},
                                                      {QStringLiteral("姓名"), edBRXM00}, {QStringLiteral("性别"), edBRXB00}};
    for (const auto& f : fields) {
        row->addWidget(new QLabel(f.first, this));
        row->addWidget(f.second);
    }
    row->addWidget(btnRead);
    top->addLayout(row);
    qryCards = new TGridQuery(this);
    grdCards = new TDBGridEh(this);
    grdCards->setObjectName(QStringLiteral("grdCards"));
    grdCards->SetDataSet(qryCards);
    AddCardListColumns(grdCards, false);
    top->addWidget(grdCards, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOK = opButton(this, QStringLiteral("确定(&Q)"), "btnOK");
    btnExit = opButton(this, QStringLiteral("退出(&X)"), "btnExit");
    buttons->addWidget(btnOK);
    buttons->addWidget(btnExit);
    top->addLayout(buttons);
    connect(btnRead, &QPushButton::clicked, this, &TForm_Jzkhkdj_xzdk::ReadCard);
    connect(btnOK, &QPushButton::clicked, this, &TForm_Jzkhkdj_xzdk::btnOKClick);
    connect(btnExit, &QPushButton::clicked, this, &QWidget::close);
}

// The column name becomes part of the SQL text, since a name cannot be bound, so callers must pass
// a fixed column name; the value is bound. Only cards in state '1' or '2' are listed.
void TForm_Jzkhkdj_xzdk::FillList(const QString& column, const QString& value) {
    qryCards->Close();
    qryCards->SetSql(QStringLiteral("select * from VW_IC_YHXXB0 where ZT0000 in ('1','2') and ") + column + QStringLiteral(" = :v"));
    qryCards->Bind(QStringLiteral("v"), value);
    if (!openGrid(*qryCards)) return;
    if (qryCards->IsEmpty()) {
        ShowCaptionedBox(QStringLiteral("系统提示"), kNoRows, IconQuestion);
        edBRBLH0->setFocus();
        return;
    }
    grdCards->SetCurrentCell(0, 0);
    grdCards->setFocus();
}

void TForm_Jzkhkdj_xzdk::ReadCard() {
    QString card, face, patient;
    int staff = 0, state = 0;
    // A failed read ends here and leaves the fields and the list of the previous card in place.
    if (!ReadCardRecord(QStringLiteral("1"), card, staff, state, face, patient)) return;
    edICKH00->setText(card);
    DbQuery& q = dm().qryGeneral;
    try {
        q.Close();
        q.SetSql(QStringLiteral("select p.BRXM00, p.BRXB00, p.BRBLH0 from ic_yhxx00 c join bm_brxxb0 p on p.BRID00 = c.BRID00 where c.ICKH00 = :card"));
        q.Bind(QStringLiteral("card"), card);
        q.Open();
        if (q.IsEmpty()) {
            q.Close();
            return;  // a card without a patient leaves everything as it was
        }
        edBRXM00->setText(q.Field(0).AsString());
        edBRXB00->setText(q.Field(1).AsString());
        edBRBLH0->setText(q.Field(2).AsString());
        q.Close();
    } catch (const EDatabaseError& e) {
        q.Close();
        ShowDbError(QStringLiteral("查询失败"), QStringLiteral("系统查询失败!"), e.message());
        return;
    }
    // The holder was looked up whatever the state of the card, but the list takes states '1' and
    // '2' only. For a card in another state the holder is shown with an empty list and the
    // message.
    FillList(QStringLiteral("ICKH00"), card);
}

void TForm_Jzkhkdj_xzdk::btnOKClick() {
    const int row = grdCards->Row();
    if (!qryCards->Active() || row < 0 || row >= qryCards->RecordCount()) {
        ShowCaptionedBox(QStringLiteral("系统提示"), QStringLiteral("请先读卡查找要换卡的病人!"), IconInformation);
        return;
    }
    if (!AskYesNo(QStringLiteral("确定对就诊卡进行 -就诊卡换卡登记操作吗?"), QStringLiteral("确认"))) return;
    const TCardRow r = rowOf(*qryCards, row);
    // The list is looked up by record number this time, because the patient's card number has just
    // changed. Without a record number the old list stays.
    if (OpenCardChange(this, QStringLiteral("就诊卡换卡"), r) && !r.recordNo.trimmed().isEmpty())
        FillList(QStringLiteral("BRBLH0"), r.recordNo);
}

// The mode is set before the window is handed back, so its filter and captions are in place for
// the first search.
KAVREL_REGISTER_WINDOW(TfrmMZSF_LostCardInfo, [](const TWindowRequest& r) {
    auto* w = new TfrmMZSF_LostCardInfo(r.owner);
    w->SetMode(r.mode);
    return w;
});
KAVREL_REGISTER_WINDOW(TForm_Jzkhkdj_xzdk, [](const TWindowRequest& r) { return new TForm_Jzkhkdj_xzdk(r.owner); });
