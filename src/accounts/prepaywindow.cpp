/*
 * Builds and runs the outpatient prepayment window, one dialog that takes deposits or pays refunds
 * depending on the mode text given to SetMode. A patient arrives either from an opener through
 * LoadPatient or from the cashier's card or record number through FindPatient; both fill the
 * read-only fields and the shared values_. At OK the field texts are gathered into values_,
 * checked, saved by SaveMovement, and the result decides whether the window closes or where the
 * focus goes. SetMode has to run before the first show, because the set-up done there depends on
 * deposit or refund. Most lookups share the one query dm().qryGeneral, so a row must be copied out
 * before the next helper runs.
 */
#include "accounts/prepaywindow.h"
#include "receipts/receiptbooks.h"

#include "accounts/prepaydialogs.h"
#include "cards/cardcheck.h"
#include "cards/cardpassword.h"
#include "cards/cardreading.h"
#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/parametercache.h"
#include "foundation/session.h"
#include "foundation/text/dates.h"
#include "foundation/ui/messages.h"
#include "platform/voicecaller/voicecaller.h"
#include "shell/menurights.h"
#include "shell/windowregistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The parameter name is read as Latin-1 but the default as UTF-8, so a default may hold Chinese
// text while a name must stay plain ASCII.
QString windowParam(const char* name, const char* def) { return GetCS(QString::fromLatin1(name), QString::fromUtf8(def)); }

// The object name repeats the member's name, so a field can be found with findChild, the way
// openFeeSearch finds a button in the window it opens.
QLineEdit* edit(QWidget* owner, const char* name, bool readOnly = false) {
    auto* e = new QLineEdit(owner);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(readOnly);
    return e;
}

// Used when a lookup finds nothing. It differs from prepayPrompt only in the box caption.
void prepayInfo(const QString& text) { ShowCaptionedBox(QStringLiteral("信息框"), text, IconInformation); }
// Used when a patient was found but a rule stops the cashier: card number needed, wrong password,
// account not active.
void prepayPrompt(const QString& text) { ShowCaptionedBox(QStringLiteral("系统提示"), text, IconInformation); }

}  // namespace

// A hospital id that formShow compares with the session's. At that hospital the deposit window
// skips the blue and black field colours; while this is empty the colours are set everywhere.
QString SitePrepayKeepsResourceColours;

// Creates the widgets and connections only. Lists, colours and the mode are filled in later by
// SetMode and formShow, so nothing here may depend on deposit or refund.
TfrmMZSF_MZYJJ0_Reg000::TfrmMZSF_MZYJJ0_Reg000(QWidget* parent) : TfrmRootModel(parent) {
    setObjectName(QStringLiteral("frmMZSF_MZYJJ0_Reg000"));
    setWindowTitle(QStringLiteral("门诊预交金处理"));
    auto* root = new QVBoxLayout(this);

    GroupBox3 = new QGroupBox(QStringLiteral("查询就诊卡病人"), this);
    GroupBox3->setObjectName(QStringLiteral("GroupBox3"));
    auto* find = new QHBoxLayout(GroupBox3);
    find->addWidget(new QLabel(QStringLiteral("就诊卡号"), GroupBox3));
    find->addWidget(edICKH00 = edit(GroupBox3, "edICKH00"));
    find->addWidget(lbICKMM0 = new QLabel(QStringLiteral("密码"), GroupBox3));
    find->addWidget(edICKMM0 = edit(GroupBox3, "edICKMM0"));
    edICKMM0->setEchoMode(QLineEdit::Password);
    find->addWidget(new QLabel(QStringLiteral("病 历 号"), GroupBox3));
    find->addWidget(edBRBLH0_1 = edit(GroupBox3, "edBRBLH0_1"));
    BtnConfirm = new QPushButton(QStringLiteral("查询(&U)"), GroupBox3);
    BtnConfirm->setObjectName(QStringLiteral("BtnConfirm"));
    // Stays disabled until queryEnabled below sees a card or record number.
    BtnConfirm->setEnabled(false);
    BitBtn1 = new QPushButton(QStringLiteral("读卡(&R)"), GroupBox3);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    find->addWidget(BtnConfirm);
    find->addWidget(BitBtn1);
    root->addWidget(GroupBox3);

    auto* patient = new QGroupBox(QStringLiteral("病人信息"), this);
    auto* pg = new QGridLayout(patient);
    // Holds the address of the member pointer, so the loop below can create the edit and store it
    // in the right member in one step.
    struct Row {
        const char* caption;
        QLineEdit** field;
        const char* name;
    };
    const Row rows[] = {{"账户状态", &edZHZT00, "edZHZT00"}, {"姓名", &edBRXM00, "edBRXM00"},   {"性别", &edBRXB00, "edBRXB00"},
                        {"出生日期", &edBRCSRQ, "edBRCSRQ"}, {"费别", &edBRFBMC, "edBRFBMC"},   {"病历号", &edBRBLH0, "edBRBLH0"},
                        {"证件类型", &edBRZJLX, "edBRZJLX"}, {"证件号码", &edBRZJBH, "edBRZJBH"}, {"家庭电话", &edBRDH00, "edBRDH00"},
                        {"联系电话", &edBRLXDH, "edBRLXDH"}, {"联系地址", &edBRLXDZ, "edBRLXDZ"}, {"投保类别", &edYBMC00, "edYBMC00"}};
    int i = 0;
    for (const Row& r : rows) {
        // Three pairs to a row, caption in the even column and field in the odd one. Entry 7
        // (证件号码) goes to row 7 / 3 = 2, caption in column (7 % 3) * 2 = 2, field in column 3.
        pg->addWidget(new QLabel(QString::fromUtf8(r.caption), patient), i / 3, (i % 3) * 2);
        *r.field = edit(patient, r.name, true);
        pg->addWidget(*r.field, i / 3, (i % 3) * 2 + 1);
        ++i;
    }
    edZHZT00->setStyleSheet(QStringLiteral("color: red"));
    root->addWidget(patient);

    auto* money = new QGroupBox(this);
    auto* mg = new QGridLayout(money);
    edJFLBMC = new QComboBox(money);
    edJFLBMC->setObjectName(QStringLiteral("edJFLBMC"));
    edBRZFFS = new QComboBox(money);
    edBRZFFS->setObjectName(QStringLiteral("edBRZFFS"));
    edKHYH00 = new QComboBox(money);
    edKHYH00->setObjectName(QStringLiteral("edKHYH00"));
    edKHYH00->setEditable(true);
    lbYJJE00 = new QLabel(QStringLiteral("预交金额"), money);
    edYJJE00 = edit(money, "edYJJE00");
    edZZDW00 = edit(money, "edZZDW00");
    edZPHM00 = edit(money, "edZPHM00");
    edZPHM00->setMaxLength(60);
    // The three limits start read-only; readAccount opens them when the patient has no account
    // yet, so that they can be entered for the new one.
    edBJJE00 = edit(money, "edBJJE00", true);
    edTYJE00 = edit(money, "edTYJE00", true);
    edYXQFJE = edit(money, "edYXQFJE", true);
    edXJYE00 = edit(money, "edXJYE00", true);
    edZZYE00 = edit(money, "edZZYE00", true);
    edCZLX00 = edit(money, "edCZLX00", true);
    edYJJPJH = edit(money, "edYJJPJH");
    edYJJPJH->setText(QStringLiteral("0"));
    // Laid out three pairs to a row like the patient block. The amount's caption is a member
    // rather than a local label because SetMode changes its text and colour for refunds.
    QWidget* cells[][2] = {{new QLabel(QStringLiteral("账户类别"), money), edJFLBMC},
                           {new QLabel(QStringLiteral("付款方式"), money), edBRZFFS},
                           {lbYJJE00, edYJJE00},
                           {new QLabel(QStringLiteral("开户银行"), money), edKHYH00},
                           {new QLabel(QStringLiteral("转账单位"), money), edZZDW00},
                           {new QLabel(QStringLiteral("支票号码"), money), edZPHM00},
                           {new QLabel(QStringLiteral("报警限额"), money), edBJJE00},
                           {new QLabel(QStringLiteral("停用限额"), money), edTYJE00},
                           {new QLabel(QStringLiteral("允许欠费"), money), edYXQFJE},
                           {new QLabel(QStringLiteral("现金余额"), money), edXJYE00},
                           {new QLabel(QStringLiteral("转账余额"), money), edZZYE00},
                           {new QLabel(QStringLiteral("操作类型"), money), edCZLX00},
                           {new QLabel(QStringLiteral("票据序号"), money), edYJJPJH}};
    i = 0;
    for (auto& c : cells) {
        mg->addWidget(c[0], i / 3, (i % 3) * 2);
        mg->addWidget(c[1], i / 3, (i % 3) * 2 + 1);
        ++i;
    }
    root->addWidget(money);

    auto* extras = new QHBoxLayout;
    ckWJZ = new QCheckBox(QStringLiteral("待记账金额"), this);
    ckWJZ->setObjectName(QStringLiteral("ckWJZ"));
    plWJZ = new QWidget(this);
    plWJZ->setObjectName(QStringLiteral("plWJZ"));
    auto* pw = new QHBoxLayout(plWJZ);
    pw->addWidget(new QLabel(QStringLiteral("待记账处方"), plWJZ));
    pw->addWidget(edCFJE00 = edit(plWJZ, "edCFJE00", true));
    pw->addWidget(new QLabel(QStringLiteral("待记帐医技"), plWJZ));
    pw->addWidget(edYJDJE0 = edit(plWJZ, "edYJDJE0", true));
    pw->addWidget(new QLabel(QStringLiteral("差额"), plWJZ));
    pw->addWidget(E_CY = edit(plWJZ, "E_CY", true));
    plWJZ->hide();
    // The amount is collected at OK even if the pending charges were not calculated, so it starts
    // as a readable zero.
    edCFJE00->setText(QStringLiteral("0.00"));
    ckDZQBYE = new QCheckBox(QStringLiteral("电子钱包余额"), this);
    ckDZQBYE->setObjectName(QStringLiteral("ckDZQBYE"));
    plDZQBYE = new QWidget(this);
    plDZQBYE->setObjectName(QStringLiteral("plDZQBYE"));
    auto* pd = new QHBoxLayout(plDZQBYE);
    // Adding the box to this layout moves it from the window into the panel, so hiding the panel
    // hides the box as well.
    pd->addWidget(ckDZQBYE);
    pd->addWidget(edDZQBYE = edit(plDZQBYE, "edDZQBYE", true));
    plDZQBYE->hide();
    extras->addWidget(ckWJZ);
    extras->addWidget(plWJZ);
    extras->addWidget(plDZQBYE);
    root->addLayout(extras);

    root->addStretch(1);  // the finder hidden for an opener's patient leaves no gap at the top
    auto* buttons = new QHBoxLayout;
    BtnStat = new QPushButton(QStringLiteral("交款信息(&T)"), this);
    BtnStat->setObjectName(QStringLiteral("BtnStat"));
    BtnStat->setEnabled(false);
    Btdjmx = new QPushButton(QStringLiteral("待记账明细"), this);
    Btdjmx->setObjectName(QStringLiteral("Btdjmx"));
    Btdjmx->setEnabled(false);
    btnOK = new QPushButton(QStringLiteral("交款(&Q)"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setEnabled(false);
    // Keeps the dialog from making this its default button, so that Enter in a field cannot start
    // a payment by itself. eventFilter moves the focus here instead. Cancel is set the same way.
    btnOK->setAutoDefault(false);
    BtnCancel = new QPushButton(QStringLiteral("取消(&X)"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    BtnCancel->setAutoDefault(false);
    for (QPushButton* b : {BtnStat, Btdjmx}) buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(BtnCancel);
    root->addLayout(buttons);

    connect(BtnConfirm, &QPushButton::clicked, this, [this] {
        SendVoiceShowRequest(QStringLiteral("2"), QStringLiteral(" "));
        FindPatient();
    });
    // ClearPatient must come before the card number is set: it empties the record number, which
    // FindPatient would otherwise combine with the new card and so find nobody. For a refund the
    // search runs at once with whatever the password field holds, and a mismatch brings the focus
    // back there.
    connect(BitBtn1, &QPushButton::clicked, this, [this] {
        PromptInsertCard(1);
        QString card;
        ReadCardChecked(QStringLiteral("1"), card);
        ClearPatient();
        edICKH00->setText(card);
        if (edICKMM0->isEnabled() && edICKMM0->isVisible()) edICKMM0->setFocus();
        if (!card.isEmpty()) FindPatient();
    });
    // Spaces alone do not count as input. cardKeyPressed also relies on this state before it
    // starts a search.
    auto queryEnabled = [this] {
        BtnConfirm->setEnabled(!edICKH00->text().trimmed().isEmpty() || !edBRBLH0_1->text().trimmed().isEmpty());
    };
    connect(edICKH00, &QLineEdit::textChanged, this, queryEnabled);
    connect(edBRBLH0_1, &QLineEdit::textChanged, this, queryEnabled);
    connect(edBRZFFS, &QComboBox::currentTextChanged, this, [this] { methodChanged(); });
    connect(edYJJE00, &QLineEdit::textChanged, this, [this] { updateOkEnabled(); });
    connect(edJFLBMC, &QComboBox::currentTextChanged, this, [this] { edJFLBMCChange(); });
    connect(ckWJZ, &QCheckBox::toggled, this, [this] { ckWJZClick(); });
    // Reads the card only when the box is ticked; unticking leaves the last balance in place. A
    // refund reads with kind 0, a deposit with kind 2, and report is false so that a refusing card
    // brings up no message.
    connect(ckDZQBYE, &QCheckBox::toggled, this, [this](bool on) {
        if (!on) return;
        TWalletHolder h;
        QString balance;
        ReadWalletCard(values_.refund() ? 0 : 2, false, h, balance);
        edDZQBYE->setText(balance);
    });
    connect(btnOK, &QPushButton::clicked, this, &TfrmMZSF_MZYJJ0_Reg000::btnOKClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(BtnStat, &QPushButton::clicked, this, [this] {
        TfrmMZSF_SFYYJS_SHOW00 d(this);
        d.LoadPayments(values_.PatientId);
        RunModal(d);
    });
    connect(Btdjmx, &QPushButton::clicked, this, [this] {
        TFrmMZSF_DJZMXB d(this);
        d.LoadPendingCharges(values_.PatientId);
        RunModal(d);
    });
    // The bank combo is watched through its line edit, because that is where the typing happens. A
    // new field that needs Enter or focus handling must be added here, or eventFilter is not
    // called for it through this list.
    for (QLineEdit* e : {edICKH00, edICKMM0, edBRBLH0_1, edYJJE00, edZZDW00, edZPHM00, edKHYH00->lineEdit()})
        e->installEventFilter(this);
    resize(820, 520);
}

// Only the exact text 退预交金 gives a refund; any other mode text is treated as a deposit. The
// ModeFlag set here is what values_.refund() answers from in the rest of the window, so this must
// run before the window is shown and before a patient is loaded.
void TfrmMZSF_MZYJJ0_Reg000::SetMode(const QString& mode) {
    modeText_ = mode;
    edCZLX00->setText(mode);
    edKHYH00->clear();
    if (mode == QStringLiteral("退预交金")) {
        bool ok = false;
        QString colour = LoadedParameters.SF_YJJTKQKYSPZSZ.trimmed();
        // The parameter is hexadecimal text with an optional leading dollar sign. Empty or
        // unreadable text makes the conversion fail and the built-in colour is used.
        if (colour.startsWith(u'$')) colour = colour.mid(1);
        const uint bgr = colour.toUInt(&ok, 16);
        // Red is in the lowest byte and blue in the third, the reverse of the usual web order. The
        // default 16759260 is FFB9DC in hexadecimal and so becomes rgb(220, 185, 255).
        const uint c = ok ? bgr : 16759260u;
        // The class name as selector limits the background to the window itself; without it the
        // child fields would take the colour too.
        setStyleSheet(QStringLiteral("TfrmMZSF_MZYJJ0_Reg000 { background-color: rgb(%1, %2, %3); }")
                          .arg(c & 0xff).arg((c >> 8) & 0xff).arg((c >> 16) & 0xff));
        setWindowTitle(QStringLiteral("门诊预交金退款处理"));
        lbYJJE00->setText(QStringLiteral("退款金额"));
        lbYJJE00->setStyleSheet(QStringLiteral("color: red"));
        edYJJE00->setStyleSheet(QStringLiteral("color: red"));
        btnOK->setText(QStringLiteral("退款(&A)"));
        values_.ModeFlag = QStringLiteral("1");
    } else {
        setWindowTitle(QStringLiteral("门诊预交金收款处理"));
        btnOK->setText(QStringLiteral("交款(&Q)"));
        // FindPatient compares the card password only for refunds, so a deposit does not ask for
        // one.
        edICKMM0->hide();
        lbICKMM0->hide();
        values_.ModeFlag = QStringLiteral("0");
    }
    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(QStringLiteral("select YHKMC0 from BM_YHKDM0 order by 1"));
    q.Open();
    for (; !q.Eof(); q.Next()) edKHYH00->addItem(q.Field(0).AsString().trimmed());
    q.Close();
    // The first item added becomes the current one, so without this the first bank would go into
    // the movement although nobody chose it.
    edKHYH00->setCurrentIndex(-1);
    // The number shown is a hint; the server takes the receipt's number from the book when saving.
    if (LoadedParameters.SF_PJHSC0 != QLatin1String("1")) {
        edYJJPJH->setText(QStringLiteral("0"));
        return;
    }
    // With the receipt book in use the number is display only. In the branch above the field stays
    // open for typing, starting at 0.
    edYJJPJH->setReadOnly(true);
    // The whole condition decides the type: 2 only for a refund with SF_YJJPJ0 set to "N". A
    // deposit, or a refund with another setting, uses type 7.
    const int type = values_.refund() && LoadedParameters.SF_YJJPJ0 == QLatin1String("N") ? 2 : 7;
    const QString current = GetCurrentReceiptSerial(LoginSession.OperatorId, type);
    edYJJPJH->setText(current.isEmpty() ? QStringLiteral("0") : current);
}

void TfrmMZSF_MZYJJ0_Reg000::showEvent(QShowEvent* e) {
    TfrmRootModel::showEvent(e);
    // formShow appends to the combo boxes, so running it again when the window is hidden and shown
    // once more would double their entries.
    if (!shown_) {
        shown_ = true;
        formShow();
    }
}

// Runs once, at the first show. An opener may already have loaded a patient by then, so the steps
// here must not overwrite what LoadPatient read.
void TfrmMZSF_MZYJJ0_Reg000::formShow() {
    SetupCardEdit(BitBtn1, edICKH00);
    // an opener's patient keeps the state its account was read with
    if (values_.PatientId < 1) values_.AccountState = QStringLiteral("0");
    // Filling the list changes the current text, which would call edJFLBMCChange. That would zero
    // the balances of a patient already loaded and turn the state "9" of a missing account into
    // "0".
    const QSignalBlocker block(edJFLBMC);
    DbQuery& q = dm().qryGeneral;
    q.Close();
    // category 0 settles at once and holds no money: not an account to deposit into
    q.SetSql(QStringLiteral("select JFLBMC from vw_sf_brjflb where JFLBID <> 0 order by JFLBID"));
    q.Open();
    for (; !q.Eof(); q.Next()) edJFLBMC->addItem(q.Field(0).AsString());
    q.Close();
    // Without a category there is nothing to deposit into. The OK button needs no entry in the
    // list below, because updateOkEnabled keeps it disabled while the category text is empty.
    if (edJFLBMC->count() == 0) {
        setWindowTitle(windowTitle() + QStringLiteral(" [ **系统未设置可用的预交金账户名称,本功能无法使用!** ]"));
        for (QWidget* w : std::initializer_list<QWidget*>{edBRBLH0_1, edICKH00, edICKMM0, ckWJZ, BtnConfirm, edJFLBMC, edBRZFFS,
                                                          edYJJE00, edKHYH00, edZZDW00, edZPHM00})
            w->setEnabled(false);
    }
    q.SetSql(QStringLiteral("select ZFFS00, ZFFSMC from vw_bm_brzffs order by XSXH00"));
    q.Open();
    // Method 18 is left out when SF_SFQYDZQB is "0" or empty, for both modes. With SF_DZQBSFZYJJ
    // at "N" it is left out for deposits only, so money paid in by that method earlier can still
    // be refunded by it.
    const bool walletOff = LoadedParameters.SF_SFQYDZQB == QLatin1String("0") || LoadedParameters.SF_SFQYDZQB.isEmpty() ||
                           (LoadedParameters.SF_DZQBSFZYJJ == QLatin1String("N") && !values_.refund());
    for (; !q.Eof(); q.Next()) {
        if (walletOff && q.Field(0).AsInteger() == 18) continue;
        edBRZFFS->addItem(q.Field(1).AsString());
    }
    q.Close();
    if (values_.refund()) {
        for (QWidget* w : std::initializer_list<QWidget*>{lbYJJE00, edYJJE00, edBRZFFS, edJFLBMC, btnOK})
            w->setStyleSheet(QStringLiteral("color: red"));
        // With the parameter at "N" a refund's card number cannot be typed and has to come from
        // the reader.
        edICKH00->setReadOnly(windowParam("SF_MZYJJTKSFYXSRKH", "Y") == QLatin1String("N"));
    } else if (SitePrepayKeepsResourceColours.isEmpty() || LoginSession.HospitalId != SitePrepayKeepsResourceColours) {
        for (QLineEdit* e : {edCFJE00, edYJDJE0}) e->setStyleSheet(QStringLiteral("color: blue"));
        E_CY->setStyleSheet(QStringLiteral("color: black"));
        edDZQBYE->setStyleSheet(QStringLiteral("color: palette(window-text)"));
    }
    // Needed although adding the first method already triggers it: if the list stays empty no
    // signal comes, and the OK button and cheque fields would not match the empty choice.
    methodChanged();
}

// Expects q to be open on a row of VW_BM_BRXXB2. What the save needs goes to values_ as well as to
// the fields; PatientId is not touched, so the caller sets it.
void TfrmMZSF_MZYJJ0_Reg000::showPatientRow(DbQuery& q) {
    values_.FeeCategory = q.FieldByName(QStringLiteral("FBBH00")).AsInteger();
    values_.PatientName = q.FieldByName(QStringLiteral("BRXM00")).AsString();
    values_.RecordNo = q.FieldByName(QStringLiteral("BRBLH0")).AsString();
    values_.IdNumber = q.FieldByName(QStringLiteral("BRZJBH")).AsString();
    edBRXM00->setText(values_.PatientName);
    values_.Sex = q.FieldByName(QStringLiteral("BRXB00")).AsString().trimmed();
    values_.BirthDate = q.FieldByName(QStringLiteral("BRCSRQ")).AsString().trimmed();
    edBRXB00->setText(values_.Sex);
    // Only the field gets the formatted date; values_ keeps the text as the database gave it.
    edBRCSRQ->setText(FormatChineseDate(values_.BirthDate));
    edBRFBMC->setText(q.FieldByName(QStringLiteral("FBMC00")).AsString());
    edBRZJBH->setText(values_.IdNumber);
    edBRZJLX->setText(q.FieldByName(QStringLiteral("BRZJLX")).AsString());
    edBRBLH0->setText(values_.RecordNo);
    edBRDH00->setText(q.FieldByName(QStringLiteral("BRDH00")).AsString());
    edBRLXDH->setText(q.FieldByName(QStringLiteral("BRLXDH")).AsString());
    edBRLXDZ->setText(q.FieldByName(QStringLiteral("BRJTDZ")).AsString());
    edYBMC00->setText(q.FieldByName(QStringLiteral("TBLBMC")).AsString());
}

// Reads values_.PatientId, so that must be set first. A patient without an account in this
// category gets state "9" and zero amounts, which is not an error: the save can still take a first
// deposit.
void TfrmMZSF_MZYJJ0_Reg000::readAccount(int category) {
    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(QStringLiteral("select * from SF_BRZHXX where BRID00 = :brid and JFLBID = :lb"));
    q.Bind(QStringLiteral("brid"), values_.PatientId);
    q.Bind(QStringLiteral("lb"), category);
    q.Open();
    const bool none = q.IsEmpty();
    auto m = [&](const char* f) { return none ? QStringLiteral("0") : Money::fromDbText(q.FieldByName(QString::fromLatin1(f)).AsString()).toString(2); };
    values_.AccountState = none ? QStringLiteral("9") : q.FieldByName(QStringLiteral("SFDJ00")).AsString();
    edXJYE00->setText(m("XJYE00"));
    edZZYE00->setText(m("ZZYE00"));
    edBJJE00->setText(m("BJJE00"));
    edTYJE00->setText(m("TYJE00"));
    edYXQFJE->setText(m("YXQFJE"));
    q.Close();
    // An existing account shows its limits as fixed. For a missing one they become editable, and
    // collect passes on what was entered.
    for (QLineEdit* e : {edBJJE00, edTYJE00, edYXQFJE}) e->setReadOnly(!none);
}

// Takes the reserve, the social card flag and the account's card number for category 1. It must
// run before showWalletBalance, which tests the flag, and before ckWJZClick, which adds the
// reserve.
void TfrmMZSF_MZYJJ0_Reg000::readAccountView() {
    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(QStringLiteral("select tyje01, YBSBK0, ICKH00 from VW_SF_BRZHXX where BRID00 = :brid and JFLBID = 1"));
    q.Bind(QStringLiteral("brid"), values_.PatientId);
    q.Open();
    values_.Reserve = q.IsEmpty() ? Money() : Money::fromDbText(q.Field(0).AsString());
    if (!q.IsEmpty()) {
        values_.SocialCardFlag = q.Field(1).AsString();
        values_.AccountCardNo = q.Field(2).AsString();
    }
    q.Close();
}

void TfrmMZSF_MZYJJ0_Reg000::showWalletBalance() {
    // Both the site setting and the patient's flag have to be "1"; otherwise the panel is left as
    // it is.
    if (LoadedParameters.SF_SFQYDZQB != QLatin1String("1") || values_.SocialCardFlag != QLatin1String("1")) return;
    edDZQBYE->clear();
    plDZQBYE->show();
    // A deposit reads the balance at once. For a refund the field stays empty until the cashier
    // ticks the box, which reads the card with a different kind.
    if (!values_.refund()) {
        TWalletHolder h;
        QString balance;
        ReadWalletCard(2, false, h, balance);
        edDZQBYE->setText(balance);
    }
}

// Entry for an opener that already knows the patient: the search group is hidden and no card or
// password is asked for. The account is read for category 1 whatever the combo shows.
void TfrmMZSF_MZYJJ0_Reg000::LoadPatient(qint64 patientId) {
    values_.EWalletAmount = Money();
    values_.PatientId = patientId;
    GroupBox3->hide();
    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(QStringLiteral("select * from VW_BM_BRXXB2 where BRID00 = :brid"));
    q.Bind(QStringLiteral("brid"), patientId);
    q.Open();
    if (q.IsEmpty()) {
        q.Close();
        BtnStat->setEnabled(false);
        prepayInfo(QStringLiteral("系统查找不到病人信息,请重新输入查询条件！"));
        // Rejecting a dialog that is not yet running does not stop a later exec, so the flag tells
        // exec to return at once.
        patientRefused_ = true;
        reject();
        return;
    }
    BtnStat->setEnabled(true);
    showPatientRow(q);
    // The row has to be copied and the query closed before readAccount, which uses the same query
    // object.
    q.Close();
    readAccount(1);
    readAccountView();
    ShowAccountState();
    showWalletBalance();
    edYJJE00->setFocus();
}

// Asks a second person to confirm a card holder's refund without the card. The dialog's acceptance
// only establishes who that is; the query then tests VerifiedOperatorId, not the logged-in
// cashier, for the right to module 4TYJJ0 in this system. Cancelling gives false without a
// message.
bool TfrmMZSF_MZYJJ0_Reg000::ApproveRefundWithoutCard() {
    TfrmMZSF_MMHD d(this);
    d.setWindowTitle(QStringLiteral("预交金退款管理员审核验证"));
    if (RunModal(d) != QDialog::Accepted) return false;
    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(QStringLiteral(
        "select 1 from XT_XTMK00 m where m.XTDM00 = :xt and (:yg = 0 or (m.BZ0000 <> '0' and m.MKDM00 = '4TYJJ0' and"
        " exists (select 1 from VW_XT_YHMKQX r where r.MKDM00 = m.MKDM00 and r.YGBH00 = :yg and r.XTDM00 = :xt)))"
        " limit 1"));
    q.Bind(QStringLiteral("xt"), LoginSession.SystemCode);
    q.Bind(QStringLiteral("yg"), VerifiedOperatorId);
    q.Open();
    const bool ok = !q.IsEmpty();
    q.Close();
    if (!ok) ShowErrorBox(QStringLiteral("身份核对错误，请确认是否有权限审核"));
    return ok;
}

// Runs a chain of checks, and a refusal ends it with the reason and the focus on the field to
// correct. PatientId is zeroed first and set only after the card, approval and password checks, so
// a refusal by one of them leaves no earlier patient selected.
void TfrmMZSF_MZYJJ0_Reg000::FindPatient() {
    edYJJE00->clear();
    values_.PatientId = 0;
    const QString card = edICKH00->text().trimmed(), record = edBRBLH0_1->text().trimmed();
    DbQuery& q = dm().qryGeneral;
    q.Close();
    // With both numbers given the patient must match both. A card counts only while its ZT0000 is
    // '1'.
    QString sql = QStringLiteral("select * from VW_BM_BRXXB2 b where 1 = 1");
    if (!card.isEmpty()) sql += QStringLiteral(" and exists (select 1 from IC_YHXX00 c where c.BRID00 = b.BRID00 and c.ICKH00 = :card and c.ZT0000 = '1')");
    if (!record.isEmpty()) sql += QStringLiteral(" and b.BRBLH0 = :blh");
    q.SetSql(sql + QStringLiteral(" limit 1"));
    if (!card.isEmpty()) q.Bind(QStringLiteral("card"), card);
    if (!record.isEmpty()) q.Bind(QStringLiteral("blh"), record);
    q.Open();
    // With neither number the statement has no condition and returns some arbitrary patient, so
    // this case must be refused even when a row came back. Enter in the password field can lead
    // here with both empty.
    if (q.IsEmpty() || (card.isEmpty() && record.isEmpty())) {
        q.Close();
        BtnStat->setEnabled(false);
        prepayInfo(QStringLiteral("系统查找不到病人信息,请重新输入查询条件！"));
        ClearPatient();
        return;
    }
    BtnStat->setEnabled(true);
    const qint64 id = q.FieldByName(QStringLiteral("BRID00")).AsInt64();
    const int feeCategory = q.FieldByName(QStringLiteral("FBBH00")).AsInteger();
    values_.FeeCategory = feeCategory;
    edYBMC00->setText(q.FieldByName(QStringLiteral("TBLBMC")).AsString());
    const QString occupation = q.FieldByName(QStringLiteral("BRZY00")).AsString().trimmed();
    const QString address = q.FieldByName(QStringLiteral("BRSZC0")).AsString().trimmed();
    // keep the row's values before the query is used again
    DbQuery row(&dm().DBHis);
    // Only prepared here and opened after the checks have passed, so the patient's details appear
    // for an accepted patient while the shared query is free for the card lookup.
    row.SetSql(QStringLiteral("select * from VW_BM_BRXXB2 where BRID00 = :brid"));
    row.Bind(QStringLiteral("brid"), id);
    q.Close();
    // The patient must have an active card even when found by record number. With several, the
    // lowest number is taken.
    q.SetSql(QStringLiteral("select ICKH00 from IC_YHXX00 where BRID00 = :brid and ZT0000 = '1' order by ICKH00 limit 1"));
    q.Bind(QStringLiteral("brid"), id);
    q.Open();
    if (q.IsEmpty()) {
        q.Close();
        prepayInfo(QStringLiteral("系统查找不到该病人对应的持卡信息,请先补购卡后再交预交金!"));
        ClearPatient();
        return;
    }
    const QString patientCard = q.Field(0).AsString().trimmed();
    q.Close();
    // A card number that is blank or "0" satisfies the lookup above but does not make the patient
    // a card holder, so the rules below do not demand the card.
    const bool holder = !patientCard.isEmpty() && patientCard != QLatin1String("0");
    bool cardRequired = true;
    if (!values_.refund()) {
        // A deposit goes without the card when the site allows record numbers, or when the
        // patient's fee category equals XT_BRBYKFB: category 5 with the parameter "5" is exempt. A
        // parameter that is not a number converts to 0 and then exempts category 0.
        cardRequired = !(windowParam("SF_MZYJJJKSYBLH", "N") == QLatin1String("Y") ||
                         feeCategory == GetCS(QStringLiteral("XT_BRBYKFB"), QStringLiteral("0")).toInt());
    } else if (windowParam("SF_MZTYJJSFKZSYBLH", "N") == QLatin1String("Y")) {
        cardRequired = false;
        // The approval comes last in the condition, so its dialog opens only for a card holder
        // found without a card number at a site that asks for it.
        if (windowParam("SF_TYJJWKCZSSFTCMMYZ", "N") == QLatin1String("Y") && holder && card.isEmpty() && !ApproveRefundWithoutCard()) {
            ClearPatient();
            edICKH00->selectAll();
            edICKH00->setFocus();
            return;
        }
    }
    if (cardRequired && holder && card.isEmpty()) {
        prepayPrompt(QStringLiteral("该病人是持卡病人，请输入就诊卡号进行操作!"));
        ClearPatient();
        edICKH00->selectAll();
        edICKH00->setFocus();
        return;
    }
    // The password belongs to the card number entered, so a refund found by record number has none
    // to compare.
    if (values_.refund() && !card.isEmpty()) {
        // compared at the server: a card without password, a scrambled one, a staff card's login hash
        if (!CardPasswordMatches(card, edICKMM0->text().trimmed())) {
            prepayPrompt(QStringLiteral("你所输入的就诊卡的密码不对，请重新输入密码!"));
            ClearPatient();
            edICKMM0->selectAll();
            edICKMM0->setFocus();
            return;
        }
    }
    values_.PatientId = id;
    row.Open();
    showPatientRow(row);
    row.Close();
    // showPatientRow has just set this from a second read of the patient; the value the card rule
    // was decided with is put back.
    values_.FeeCategory = feeCategory;
    if (windowParam("SF_YJJ_ZYJTDZWKSFTS", "N") == QLatin1String("Y") && (occupation.isEmpty() || address.isEmpty())) {
        const QString what = occupation.isEmpty() && address.isEmpty() ? QStringLiteral("职业,家庭地址")
                             : occupation.isEmpty()                    ? QStringLiteral("职业")
                                                                       : QStringLiteral("家庭地址");
        // The question is worded so that Yes means leave and No means go on: only No reaches the
        // account reading below.
        if (AskYesNo(QStringLiteral("该病人的") + what + QStringLiteral("信息为空,请填写完整(是:退出,否:继续操作)!"),
                     QStringLiteral("系统提示"))) {
            edBRBLH0_1->setFocus();
            return;
        }
    }
    readAccount(1);
    if (values_.refund() && windowParam("SF_TYJJDYYE", "N") == QLatin1String("Y"))
        edYJJE00->setText((Money::parse(edXJYE00->text()) + Money::parse(edZZYE00->text())).toString(2));
    edYJJE00->setFocus();
    ShowAccountState();
    // Compares the displayed wording, so these two texts must stay the same as those in
    // ShowAccountState.
    if (edZHZT00->text() == QStringLiteral("账户已冻结") || edZHZT00->text() == QStringLiteral("账户已停用")) {
        prepayPrompt(QStringLiteral("病人的") + edZHZT00->text() + QStringLiteral(",请先将病人的账户设置成有效的状态后,再进行本操作!"));
        edBRBLH0_1->setFocus();
        return;
    }
    readAccountView();
    if (windowParam("SF_ZY_SFZDXS", "N") == QLatin1String("Y")) {
        // Unticking first makes sure the tick is a change. If the box was still ticked from the
        // previous patient, setting it again would send no signal and that patient's pending sums
        // would stay on screen.
        ckWJZ->setChecked(false);
        ckWJZ->setChecked(true);
    }
    showWalletBalance();
    edYJJE00->setFocus();
}

// The card number and password are left alone, because callers select them for correction right
// afterwards. The record number is emptied, which can disable the query button.
void TfrmMZSF_MZYJJ0_Reg000::ClearPatient() {
    for (QLineEdit* e : {edBRXM00, edBRXB00, edBRCSRQ, edBRFBMC, edBRBLH0, edBRZJLX, edBRZJBH, edBRDH00, edBRLXDH, edBRLXDZ,
                         edBRBLH0_1, edYBMC00})
        e->clear();
    for (QLineEdit* e : {edXJYE00, edZZYE00, edBJJE00, edTYJE00, edYXQFJE}) e->setText(QStringLiteral("0"));
    values_.PatientId = 0;
    BtnStat->setEnabled(false);
}

// "9" and empty both mean no account yet. A value other than these, "0" and "1" is shown as
// disabled, and FindPatient then refuses the patient.
void TfrmMZSF_MZYJJ0_Reg000::ShowAccountState() {
    const QString s = values_.AccountState.trimmed();
    edZHZT00->setText(s == QLatin1String("0")                   ? QStringLiteral("账户有效")
                      : s == QLatin1String("1")                 ? QStringLiteral("账户已冻结")
                      : s == QLatin1String("9") || s.isEmpty() ? QStringLiteral("新增加账户")
                                                                : QStringLiteral("账户已停用"));
}

void TfrmMZSF_MZYJJ0_Reg000::edJFLBMCChange() {
    // Done before the patient test, so that changing the category does not leave the previous
    // category's amounts on screen.
    for (QLineEdit* e : {edXJYE00, edZZYE00, edBJJE00, edTYJE00, edYXQFJE}) e->setText(QStringLiteral("0"));
    updateOkEnabled();
    if (values_.PatientId < 1) return;
    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(QStringLiteral("select JFLBID from BM_BRJFLB where jflbmc = :mc"));
    q.Bind(QStringLiteral("mc"), edJFLBMC->currentText());
    q.Open();
    // A name that is not found gives category 0, which formShow keeps out of the list.
    const int category = q.IsEmpty() ? 0 : q.Field(0).AsInteger();
    q.Close();
    readAccount(category);
    // After a change of category a missing account is shown as valid, not as new. readAccount has
    // already opened its limits for typing by then.
    if (values_.AccountState == QLatin1String("9")) values_.AccountState = QStringLiteral("0");
    ShowAccountState();
}

// Works out how much the patient still has to pay in to cover the unbilled charges. The balances
// and the reserve must already be read, since the shortfall is calculated from them.
void TfrmMZSF_MZYJJ0_Reg000::ckWJZClick() {
    plWJZ->setVisible(ckWJZ->isChecked());
    Btdjmx->setEnabled(ckWJZ->isChecked());
    if (!ckWJZ->isChecked() || values_.PatientId < 1) return;
    // Limits the sums to this patient's visits that meet the pending condition. The text is put in
    // at each %1 below, and the condition relies on the alias g.
    const QString visits = QStringLiteral("(select g.GHH000 from SF_BRXXB0 g where g.BRID00 = :brid and ") +
                           PendingRegistrationCondition() + u')';
    DbQuery& q = dm().qryGeneral;
    q.Close();
    // A sum over no rows is null, so coalesce turns it into 0. In CFZF each line's product is
    // rounded to two decimals before the factor ZFBL00 is applied; rounding after it could give
    // other cents.
    q.SetSql(QStringLiteral(
                 "select"
                 " (select coalesce(sum(c.CFZJE0), 0) + coalesce(sum(c.ZYDJFY), 0) from VW_SF_YFMZCF c"
                 "   where c.BCCFH0 is null and c.CFZT00 = '0' and c.GHH000 in %1) as CF,"
                 " (select coalesce(sum(c.ZYDJFY), 0) from VW_SF_YFMZCF c where c.BCCFH0 is null and c.CFZT00 = '0' and c.GHH000 in %1) as DJ,"
                 " (select coalesce(sum(y.ZJE000), 0) from VW_SF_YJYW00 y where y.CXDJH0 is null and y.SFDJH0 = 0"
                 "   and y.XMZT00 = '1' and y.GHH000 in %1) as YJ,"
                 " (select coalesce(sum(round(m.YPZSL0 * m.LSDJ00, 2) * m.ZFBL00), 0) from YF_MZCFMX m join YF_MZCF00 c"
                 "   on c.CFLSH0 = m.CFLSH0 where c.BCCFH0 is null and c.CFZT00 = '0' and c.GHH000 in %1) as CFZF,"
                 " (select coalesce(sum(y.ZFJE00), 0) from YJ_YWJJ00 y join YJ_YW0000 o on o.YJDJH0 = y.YJDJH0"
                 "   where o.CXDJH0 is null and o.SFDJH0 = 0 and o.XMZT00 = '1' and o.ZYHGHH in %1) as YJZF")
                 .arg(visits));
    q.Bind(QStringLiteral("brid"), values_.PatientId);
    q.Open();
    auto f = [&](const char* n) { return Money::fromDbText(q.FieldByName(QString::fromLatin1(n)).AsString()); };
    const Money cf = f("CF"), dj = f("DJ"), yj = f("YJ"), cfzf = f("CFZF"), yjzf = f("YJZF");
    q.Close();
    edCFJE00->setText(cf.toString(2));
    edYJDJE0->setText(yj.toString(2));
    // An empty cash field means that no balance is known, so neither the balances nor the reserve
    // enter the calculation.
    const bool blank = edXJYE00->text().trimmed().isEmpty();
    // At "N", the default, the full amounts count; otherwise the CFZF and YJZF sums plus DJ.
    // Example at "N": prescriptions 120.00 and examinations 30.00 make 150.00; less cash 50.00 and
    // transfer 20.00, plus reserve 10.00, leaves 90.00.
    Money due = windowParam("SF_YJJCLCESFAZFJS", "N") != QLatin1String("N") ? cfzf + yjzf + (blank ? Money() : dj) : cf + yj;
    if (!blank) due = due - Money::parse(edXJYE00->text()) - Money::parse(edZZYE00->text()) + values_.Reserve;
    // A balance larger than the charges would give a negative result; it is shown as 0.00 because
    // nothing has to be paid in.
    E_CY->setText((due < Money() ? Money() : due).toString(2));
}

// Tests only that method, amount and category are filled in. Whether the amount is a proper number
// is left to the checks behind btnOKClick.
void TfrmMZSF_MZYJJ0_Reg000::updateOkEnabled() {
    btnOK->setEnabled(!edBRZFFS->currentText().isEmpty() && !edYJJE00->text().isEmpty() &&
                      !edJFLBMC->currentText().isEmpty());
}

void TfrmMZSF_MZYJJ0_Reg000::methodChanged() {
    updateOkEnabled();
    // Cash is recognised by its displayed name, so a renamed entry in the method table would leave
    // the bank and cheque fields open.
    const bool cash = edBRZFFS->currentText() == QStringLiteral("现金");
    edKHYH00->setEnabled(!cash);
    for (QLineEdit* e : {edZZDW00, edZPHM00}) {
        e->setReadOnly(cash);
        e->setStyleSheet(cash ? QStringLiteral("background-color: #d4d0c8") : QString());
    }
}

// The checks and the save see only values_, not the widgets, so this must run before them at each
// OK. The patient's identity and account state are not set here; they date from when the patient
// was loaded.
void TfrmMZSF_MZYJJ0_Reg000::collect() {
    values_.CardDepositIncluded = CardDepositIncluded;
    values_.CardDepositRequired = CardDepositRequired;
    values_.CardDepositValue = CardDepositValue;
    values_.Category = edJFLBMC->currentText();
    values_.Method = edBRZFFS->currentText();
    values_.Amount = edYJJE00->text();
    values_.Bank = edKHYH00->currentText();
    values_.PayingUnit = edZZDW00->text();
    values_.ChequeNo = edZPHM00->text();
    values_.Alarm = edBJJE00->text();
    values_.Stop = edTYJE00->text();
    values_.Arrears = edYXQFJE->text();
    values_.CashBalance = edXJYE00->text();
    values_.TransferBalance = edZZYE00->text();
    values_.ReceiptNo = edYJJPJH->text();
    values_.CardNo = edICKH00->text();
    values_.EWalletBalance = edDZQBYE->text();
    values_.PendingPrescriptions = edCFJE00->text();
}

void TfrmMZSF_MZYJJ0_Reg000::focusAfter(PrepayFocus focus) {
    switch (focus) {
        case PrepayFocus::Amount: edYJJE00->setFocus(); break;
        case PrepayFocus::Method: edBRZFFS->setFocus(); break;
        case PrepayFocus::ChequeNo: edZPHM00->setFocus(); break;
        case PrepayFocus::RecordNo: edBRBLH0_1->setFocus(); break;
        case PrepayFocus::Ok: btnOK->setFocus(); break;
        case PrepayFocus::None: break;
    }
}

void TfrmMZSF_MZYJJ0_Reg000::btnOKClick() {
    collect();
    // These are the values used if a refusal leaves them unchanged: OK stays usable and gets the
    // focus.
    PrepayFocus focus = PrepayFocus::Ok;
    bool enable = true;
    if (!CheckBeforeSave(values_, focus, enable)) {
        btnOK->setEnabled(enable);
        focusAfter(focus);
        return;
    }
    // Disabled before the save starts, so that a further click while the save is showing its
    // messages cannot post the amount a second time.
    btnOK->setEnabled(false);
    const TPrepaySaveResult r = SaveMovement(values_);
    // Asked even when nothing was committed. A Yes closes the window in both cases, and only the
    // dialog result tells the opener whether money moved.
    if (AskPrescriptionFollowUp(values_)) {
        openFeeSearch();
        r.committed ? accept() : reject();
        return;
    }
    if (r.committed) {
        accept();
        return;
    }
    // Nothing was committed, so the window stays open for another try. The save itself decides
    // whether OK may be pressed again.
    btnOK->setEnabled(r.enableOk);
    focusAfter(r.focus);
}

// The fee search for the patient's unbilled prescriptions outlives this window, which closes.
void TfrmMZSF_MZYJJ0_Reg000::openFeeSearch() {
    if (!OperatorMayOpen(QStringLiteral("Action_FY_SFDJ"))) return;
    TWindowRequest r;
    r.className = QString::fromLatin1(kPrepayFollowUpWindow);
    r.mode = QStringLiteral("收费登记");
    // The owner is the window behind this dialog, not the dialog: a child of the dialog would be
    // destroyed together with it.
    r.owner = parentWidget() ? parentWidget()->window() : nullptr;
    QWidget* w = CreateRegisteredWindow(r);
    if (!w) return;
    // setParent hides the widget and replaces its window flags, so it has to come before show and
    // has to name Qt::Window again.
    w->setParent(r.owner, Qt::Window);
    // No pointer to the window is kept here, so it has to delete itself when it is closed.
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
    if (windowParam("SF_SFSYJZK", "Y") == QLatin1String("Y"))
        if (auto* read = w->findChild<QPushButton*>(QStringLiteral("BitBtn1"))) read->click();
}

int TfrmMZSF_MZYJJ0_Reg000::exec() {
    // LoadPatient may have failed before the dialog was started. The opener then gets Rejected
    // straight away instead of an empty window.
    if (patientRefused_) {
        setResult(QDialog::Rejected);
        return QDialog::Rejected;
    }
    return TfrmRootModel::exec();
}

// A swipe typed into the card edit becomes the card's number at Enter; Enter then queries.
void TfrmMZSF_MZYJJ0_Reg000::cardKeyPressed(int key) {
    // The reader code sees each key, because a swipe arrives as a run of ordinary key presses;
    // only Enter leads on to a search.
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    bool read = false;
    try {
        read = ReadPatientCard(QStringLiteral("1"), QStringLiteral("1"), edICKH00, key);
    } catch (const std::exception&) {
        // After a failed read the field may hold part of a swipe, which must not be searched for
        // as a card number.
        edICKH00->clear();
        return;
    }
    if (!enter) return;
    // Text that could not be turned into a card number at Enter is dropped, so the search below
    // does not run with it.
    if (!read) edICKH00->clear();
    if (edICKH00->text().trimmed().isEmpty()) {
        edICKH00->setFocus();
        return;
    }
    if (BtnConfirm->isEnabled()) FindPatient();
}

// Leaving the card edit converts what was typed as Enter would; a number the reader or a swipe
// already gave is not converted again.
void TfrmMZSF_MZYJJ0_Reg000::cardEditLeft() {
    const QString text = edICKH00->text().trimmed();
    // The empty case has to be tested first: with no card read yet, the remembered numbers may be
    // empty as well.
    if (text.isEmpty() || text == CardReadState.CardNo.trimmed() || text == CheckedCard.CardNo.trimmed()) return;
    int key = Qt::Key_Return;
    try {
        if (!ReadPatientCard(QStringLiteral("1"), QStringLiteral("1"), edICKH00, key)) edICKH00->clear();
    } catch (const std::exception&) {
        edICKH00->clear();
    }
}

// Announces the amount when the cashier leaves the field; an empty amount is not announced.
void TfrmMZSF_MZYJJ0_Reg000::amountLeft() {
    QString amount = edYJJE00->text().trimmed();
    if (amount.isEmpty()) return;
    if (!values_.refund()) {
        SendVoiceShowRequest(VoiceAct::Prepayment, amount);
        return;
    }
    // A refund filled in from a negative balance can start with a minus sign; "-12.50" is
    // announced as "12.50".
    if (amount.startsWith(u'-')) amount.remove(0, 1);
    SendVoiceShowRequest(VoiceAct::Refund, amount);
}

bool TfrmMZSF_MZYJJ0_Reg000::eventFilter(QObject* watched, QEvent* event) {
    // leaving a field for another one of this window; a box or another window taking the focus is
    // no leaving
    const auto reason = event->type() == QEvent::FocusOut ? static_cast<QFocusEvent*>(event)->reason() : Qt::OtherFocusReason;
    // Must come before the key handling, because events other than key presses are passed on right
    // after it.
    if (event->type() == QEvent::FocusOut && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
        if (watched == edICKH00) cardEditLeft();
        if (watched == edYJJE00) amountLeft();
    }
    if (event->type() != QEvent::KeyPress) return TfrmRootModel::eventFilter(watched, event);
    auto* k = static_cast<QKeyEvent*>(event);
    const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
    if (watched == edYJJE00) {
        if (enter) {
            if (btnOK->isEnabled()) btnOK->setFocus();
            // Swallowed even while OK is disabled, so that Enter in the amount does not reach the
            // dialog.
            return true;
        }
        const QString t = k->text();
        // Editing and movement keys must get through, or the cashier could not correct the amount.
        // Keys without text, such as Shift, pass as well.
        if (t.isEmpty() || k->key() == Qt::Key_Backspace || k->key() == Qt::Key_Delete || k->key() == Qt::Key_Left ||
            k->key() == Qt::Key_Right || k->key() == Qt::Key_Tab)
            return false;
        const QString now = edYJJE00->text();
        // The first decimal point is let through, a second one is swallowed.
        if (t == QLatin1String(".")) return now.contains(u'.');
        // isDigit also accepts full-width digits, which the save refuses, so characters above 127
        // are stopped here. Letters and the minus sign are stopped as well.
        if (!t.at(0).isDigit() || t.at(0).unicode() > 127) return true;
        const qsizetype dot = now.indexOf(u'.');
        // Stops a third decimal. In "12.34" the point is at 2 and 5 - 2 = 3 is more than 2, so a
        // digit after the point is swallowed; "12.3" gives 2 and still takes one. With the cursor
        // before the point, digits are allowed.
        return dot >= 0 && now.size() - dot > 2 && edYJJE00->cursorPosition() > dot;
    }
    if (watched == edICKH00) {
        cardKeyPressed(k->key());
        return enter;  // any other key goes on to the edit
    }
    if (enter) {
        // Enter in the password searches even with both numbers empty, which FindPatient refuses.
        // An empty record number does not start a search.
        if (watched == edICKMM0 ||
            (watched == edBRBLH0_1 && !edBRBLH0_1->text().trimmed().isEmpty())) {
            FindPatient();
            return true;
        }
        // the bank combo takes the key itself and hands it to its line edit past the filters
        if (watched == edZZDW00 || watched == edKHYH00 || watched == edKHYH00->lineEdit()) {
            edZPHM00->setFocus();
            return true;
        }
        if (watched == edZPHM00 && btnOK->isEnabled()) {
            btnOK->setFocus();
            return true;
        }
    }
    return TfrmRootModel::eventFilter(watched, event);
}

// The mode is set before the window is returned, so it is known when an opener loads a patient or
// shows the window. The card deposit values wait in the window until collect copies them at OK; a
// required count that is not a number becomes 0. The window is created without a parent, so
// placing it is left to the caller.
KAVREL_REGISTER_WINDOW(TfrmMZSF_MZYJJ0_Reg000, [](const TWindowRequest& r) {
    SendVoiceShowRequest(QStringLiteral("2"), QStringLiteral(" "));
    auto* w = new TfrmMZSF_MZYJJ0_Reg000;
    w->CardDepositIncluded = r.arg(QStringLiteral("CardDepositIncluded"), QStringLiteral("0"));
    w->CardDepositRequired = r.arg(QStringLiteral("CardDepositRequired"), QStringLiteral("0")).toInt();
    w->CardDepositValue = Money::parse(r.arg(QStringLiteral("CardDepositValue"), QStringLiteral("0")));
    w->SetMode(r.mode);
    return w;
});
