/*
 * Shows the account maintenance window in two forms, one for editing and one for clearing and card
 * return, and leaves the rules to model_. RunQuery copies the typed card, password and record
 * number into the model, queries, and shows the patient and his first account; a change of
 * category reloads through edJFLBMCChange. btnOKClick turns the chosen radio button into an
 * operation, passes the field texts to Save and, after a commit, prints the refund receipts,
 * recycles the card and closes. The model's CloseOutAllowed and AccountShown decide which buttons
 * stay usable, so they are looked at again after a query or a refused save.
 */
#include "accounts/accountwindows.h"

#include "cards/cardcheck.h"
#include "cards/cardreading.h"
#include "cards/cardrecycle.h"
#include "charging/settlementrules.h"
#include "cards/cardinput.h"
#include "foundation/db/dberror.h"
#include "foundation/ui/messages.h"
#include "printing/receipts/prepayreceipt.h"
#include "shell/windowregistry.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// Constructing model_ without parameters loads them through the default argument, so they are read
// once per window and a later change shows only in a new one. Controls are built alike for both
// forms and then hidden or disabled, so code shared by the two can use every pointer.
TfrmMZSF_MZBRZH_EDIT00::TfrmMZSF_MZBRZH_EDIT00(bool clearingWindow, QMdiArea* area)
    : TfrmOperateModel(area), clearingWindow_(clearingWindow), model_(clearingWindow) {
    setObjectName(clearingWindow ? QStringLiteral("frmMZSF_MZBRQZTK") : QStringLiteral("frmMZSF_MZBRZH_EDIT00"));
    setWindowTitle(QStringLiteral("门诊病人账户维护"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto edit = [this](const char* name, bool readOnly = false) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setReadOnly(readOnly);
        return e;
    };
    auto button = [this](const QString& caption, const char* name) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    auto* top = new QVBoxLayout(this);
    auto* findBox = new QGroupBox(QStringLiteral("病人查找"), this);
    auto* find = new QHBoxLayout(findBox);
    edICKH00 = edit("edICKH00");
    edICKMM0 = edit("edICKMM0");
    edICKMM0->setEchoMode(QLineEdit::Password);
    edBRBLH0_1 = edit("edBRBLH0_1");
    BitBtn1 = button(QStringLiteral("读卡(&R)"), "BitBtn1");
    BtnConfirm = button(QStringLiteral("查询(&U)"), "BtnConfirm");
    // Stays off until a card or record number is typed; inputChanged below switches it.
    BtnConfirm->setEnabled(false);
    find->addWidget(new QLabel(QStringLiteral("就诊卡号"), this));
    find->addWidget(edICKH00);
    find->addWidget(BitBtn1);
    find->addWidget(new QLabel(QStringLiteral("密码"), this));
    find->addWidget(edICKMM0);
    find->addWidget(new QLabel(QStringLiteral("病 历 号"), this));
    find->addWidget(edBRBLH0_1);
    find->addWidget(BtnConfirm);
    top->addWidget(findBox);

    auto* patientBox = new QGroupBox(QStringLiteral("病人信息"), this);
    auto* pf = new QFormLayout(patientBox);
    edBRXM00 = edit("edBRXM00", true);
    edBRXB00 = edit("edBRXB00", true);
    edBRCSRQ = edit("edBRCSRQ", true);
    edBRFBMC = edit("edBRFBMC", true);
    edBRBLH0 = edit("edBRBLH0", true);
    edBRZJLX = edit("edBRZJLX", true);
    edBRZJBH = edit("edBRZJBH", true);
    edBRDH00 = edit("edBRDH00", true);
    edBRLXDH = edit("edBRLXDH", true);
    pf->addRow(QStringLiteral("姓    名"), edBRXM00);
    pf->addRow(QStringLiteral("性    别"), edBRXB00);
    pf->addRow(QStringLiteral("出生日期"), edBRCSRQ);
    pf->addRow(QStringLiteral("病人费别"), edBRFBMC);
    pf->addRow(QStringLiteral("病 历 号"), edBRBLH0);
    pf->addRow(QStringLiteral("证件类型"), edBRZJLX);
    pf->addRow(QStringLiteral("证件号码"), edBRZJBH);
    pf->addRow(QStringLiteral("家庭电话"), edBRDH00);
    pf->addRow(QStringLiteral("联系电话"), edBRLXDH);
    // The edit form hides the phone rows, labels included, but RunQuery still fills them.
    if (!clearingWindow) {
        edBRDH00->hide();
        edBRLXDH->hide();
        pf->labelForField(edBRDH00)->hide();
        pf->labelForField(edBRLXDH)->hide();
    }
    top->addWidget(patientBox);

    auto* accountBox = new QGroupBox(QStringLiteral("预交金信息"), this);
    auto* af = new QFormLayout(accountBox);
    edJFLBMC = new QComboBox(this);
    edJFLBMC->setObjectName(QStringLiteral("edJFLBMC"));
    edSFDJ00 = new QComboBox(this);
    edSFDJ00->setObjectName(QStringLiteral("edSFDJ00"));
    // Must be editable: setCurrentText on a fixed list ignores a text that is not an item, and 停用,
    // which StateText can return, is deliberately absent from the two choices.
    edSFDJ00->setEditable(true);
    edSFDJ00->addItems({QStringLiteral("正常"), QStringLiteral("冻结")});
    edXJYE00 = edit("edXJYE00", true);
    edZZYE00 = edit("edZZYE00", true);
    edBJJE00 = edit("edBJJE00");
    edTYJE00 = edit("edTYJE00");
    edYXQFJE = edit("edYXQFJE", true);
    for (auto* e : {edBJJE00, edTYJE00, edYXQFJE}) e->setText(QStringLiteral("0"));
    af->addRow(QStringLiteral("账户类别"), edJFLBMC);
    af->addRow(QStringLiteral("现金余额"), edXJYE00);
    af->addRow(QStringLiteral("转账余额"), edZZYE00);
    af->addRow(QStringLiteral("报警限额"), edBJJE00);
    af->addRow(QStringLiteral("停用限额"), edTYJE00);
    af->addRow(QStringLiteral("许可欠费"), edYXQFJE);
    af->addRow(QStringLiteral("账户状态"), edSFDJ00);
    top->addWidget(accountBox);
    // In the clearing form these fields only display. Their texts are still passed to Save, which
    // sends the state and limits on.
    if (clearingWindow)
        for (QWidget* w : std::initializer_list<QWidget*>{edJFLBMC, edSFDJ00, edBJJE00, edTYJE00, edYXQFJE, edXJYE00, edZZYE00})
            w->setEnabled(false);

    auto* ops = new QHBoxLayout;
    ckEdit00 = new QRadioButton(QStringLiteral("修改(&E)"), this);
    ckEdit00->setObjectName(QStringLiteral("ckEdit00"));
    rbTK0000 = new QRadioButton(QStringLiteral("清账(&K)"), this);
    rbTK0000->setObjectName(QStringLiteral("rbTK0000"));
    CheckBox1 = new QRadioButton(QStringLiteral("退卡(&T)"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    lbPJXH00 = new QLabel(QStringLiteral("票据序号"), this);
    lbPJXH00->setObjectName(QStringLiteral("lbPJXH00"));
    edPJXH00 = edit("edPJXH00");
    btnOK = button(QStringLiteral("保存(&Q)"), "btnOK");
    btnOK->setEnabled(false);
    BtnCancel = button(QStringLiteral("取消(&X)"), "BtnCancel");
    for (QWidget* w : std::initializer_list<QWidget*>{ckEdit00, rbTK0000, CheckBox1, lbPJXH00, edPJXH00}) ops->addWidget(w);
    ops->addStretch();
    ops->addWidget(btnOK);
    ops->addWidget(BtnCancel);
    top->addLayout(ops);
    top->addStretch();
    // the gate unchecks both close-outs in the clearing window: the buttons leave one another alone
    for (auto* r : {ckEdit00, rbTK0000, CheckBox1}) r->setAutoExclusive(false);
    if (clearingWindow) {
        ckEdit00->hide();
    } else {
        ckEdit00->setChecked(true);
    }
    lbPJXH00->hide();
    edPJXH00->hide();

    // Takes the place of Qt's own exclusivity, switched off above. setChecked does not emit
    // clicked, so unchecking the others does not call back into this.
    auto exclusive = [this](QRadioButton* on) {
        for (auto* r : {ckEdit00, rbTK0000, CheckBox1})
            if (r != on) r->setChecked(false);
        updateReceiptField();
    };
    // Without auto-exclusion a click on a checked button unchecks it; the else branch checks it
    // again, so a click cannot leave the form without a choice.
    for (auto* r : {ckEdit00, rbTK0000, CheckBox1})
        connect(r, &QRadioButton::clicked, this, [r, exclusive](bool on) {
            if (on) exclusive(r);
            else r->setChecked(true);
        });
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmMZSF_MZBRZH_EDIT00::BitBtn1Click);
    connect(BtnConfirm, &QPushButton::clicked, this, &TfrmMZSF_MZBRZH_EDIT00::RunQuery);
    connect(btnOK, &QPushButton::clicked, this, &TfrmMZSF_MZBRZH_EDIT00::btnOKClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QWidget::close);
    // Fires for changes made by code too, so places that refill the list block its signals.
    connect(edJFLBMC, &QComboBox::currentTextChanged, this, [this] { edJFLBMCChange(); });
    // The start time is stamped when the card field holds exactly one character, that is at the
    // beginning of an input. A password alone does not enable the query, since patients are looked
    // up by card or record number only.
    auto inputChanged = [this] {
        if (edICKH00->text().size() == 1) CardInputStartTime = QDateTime::currentDateTime();
        BtnConfirm->setEnabled(!edICKH00->text().trimmed().isEmpty() || !edBRBLH0_1->text().trimmed().isEmpty());
    };
    connect(edICKH00, &QLineEdit::textChanged, this, inputChanged);
    connect(edBRBLH0_1, &QLineEdit::textChanged, this, inputChanged);
    // Sends the key presses of the three search fields to eventFilter, where Enter starts a query.
    for (auto* e : {edICKH00, edICKMM0, edBRBLH0_1}) e->installEventFilter(this);
}

TfrmMZSF_MZBRQZTK::TfrmMZSF_MZBRQZTK(QMdiArea* area) : TfrmMZSF_MZBRZH_EDIT00(true, area) {}

// Qt sends a show event again when a window is restored or shown anew; shown_ keeps formShow to
// the first one, so a choice already made is not reset.
void TfrmMZSF_MZBRZH_EDIT00::showEvent(QShowEvent* e) {
    TfrmOperateModel::showEvent(e);
    if (!shown_) {
        shown_ = true;
        formShow();
    }
}

void TfrmMZSF_MZBRZH_EDIT00::formShow() {
    try {
        SetupCardEdit(BitBtn1, edICKH00);
        FocusCardEditForSwipe(edICKH00);
        const TAccountParameters& P = model_.Parameters();
        // With numbering on, the number comes from the operator's book and cannot be typed over;
        // otherwise the field starts at "0" and stays open to input.
        if (P.SF_PJHSC0 == u"1") {
            edPJXH00->setReadOnly(true);
            edPJXH00->setText(model_.RefundReceiptNo());
        } else {
            edPJXH00->setText(QStringLiteral("0"));
        }
        if (clearingWindow_) {
            applyDefaultChoice();
        } else {
            const bool mayEdit = MayEditAccountLimits(P.SF_ZHWHQX, LoginSession.LoginId);
            // edYXQFJE is read-only in any case; disabling it only makes it look like its
            // neighbours.
            for (QWidget* w : std::initializer_list<QWidget*>{edSFDJ00, edBJJE00, edTYJE00, edYXQFJE}) w->setEnabled(mayEdit);
            // Only an exact "N" switches clearing off; a blank parameter leaves it available. Card
            // return does not depend on this parameter.
            rbTK0000->setEnabled(P.SF_FYJSQZGNSFQY != u"N");
        }
    } catch (const EDatabaseError& e) {
        RollBackQuietly();
        ShowDbError(QStringLiteral("操作失败"), QStringLiteral("系统操作失败!"), e.message());
    }
}

// Leaves exactly one close-out checked: clearing where it is permitted, otherwise card return. It
// does not touch the model's CloseOutAllowed, so after a failed gate the buttons enabled here are
// shut again by applyCardGate once a patient is found.
void TfrmMZSF_MZBRZH_EDIT00::applyDefaultChoice() {
    const bool clearing = model_.Parameters().SF_FYJSQZGNSFQY != u"N";
    rbTK0000->setEnabled(clearing);
    rbTK0000->setChecked(clearing);
    CheckBox1->setEnabled(true);
    CheckBox1->setChecked(!clearing);
    updateReceiptField();
}

// A failed card gate closes clearing and card return; the edit window falls back to the edit.
void TfrmMZSF_MZBRZH_EDIT00::applyCardGate() {
    // An open gate changes nothing, so this only takes choices away and never gives them back.
    if (model_.CloseOutAllowed) return;
    for (auto* r : {rbTK0000, CheckBox1}) {
        r->setEnabled(false);
        r->setChecked(false);
    }
    // The clearing form has no edit to fall back on and is left with nothing checked; btnOKClick
    // then asks for a choice.
    if (!clearingWindow_) ckEdit00->setChecked(true);
    updateReceiptField();
}

// The number is shown for a card return only, but btnOKClick passes the field's text for a
// clearing as well, so hiding it must not empty it.
void TfrmMZSF_MZBRZH_EDIT00::updateReceiptField() {
    lbPJXH00->setVisible(CheckBox1->isChecked());
    edPJXH00->setVisible(CheckBox1->isChecked());
}

bool TfrmMZSF_MZBRZH_EDIT00::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        // Taken from the event before the card reader is called, because ReadPatientCard may
        // change its copy of the key.
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        if (watched == edICKH00) {
            int key = k->key();
            try {
                // Each key in the card field goes through the reader first; a key it sets to 0 has
                // been dealt with and is swallowed below.
                ReadPatientCard(QStringLiteral("1"), QStringLiteral("1"), edICKH00, key);
            } catch (const std::exception&) {
                // A failed read empties the field, so an Enter that follows finds no number and
                // puts the focus back instead of querying.
                edICKH00->clear();
            }
            if (enter) {
                if (edICKH00->text().trimmed().isEmpty()) edICKH00->setFocus();
                else RunQuery();
                // Enter is consumed here, so neither the field nor the base window acts on it a
                // second time.
                return true;
            }
            if (key == 0) return true;
        } else if (enter && watched == edICKMM0) {
            RunQuery();
            return true;
        } else if (enter && watched == edBRBLH0_1) {
            // Enter in an empty record field is swallowed without a query; the password field
            // above queries whatever it holds.
            if (!edBRBLH0_1->text().trimmed().isEmpty()) RunQuery();
            return true;
        }
    }
    return TfrmOperateModel::eventFilter(watched, event);
}

// A read that yields no number empties the card field and stops there. In the clearing form the
// default choice is restored before the query, so that applyCardGate, which runs inside it, has
// the last word.
void TfrmMZSF_MZBRZH_EDIT00::BitBtn1Click() {
    if (clearingWindow_) PromptInsertCard(1);
    QString card;
    ReadCardChecked(QStringLiteral("1"), card);
    edICKH00->setText(card);
    if (clearingWindow_) applyDefaultChoice();
    if (!card.trimmed().isEmpty()) RunQuery();
}

void TfrmMZSF_MZBRZH_EDIT00::clearShown() {
    for (auto* e : {edBRXM00, edBRXB00, edBRCSRQ, edBRFBMC, edBRBLH0, edBRZJLX, edBRZJBH, edBRDH00, edBRLXDH}) e->clear();
    for (auto* e : {edXJYE00, edZZYE00, edBJJE00, edTYJE00, edYXQFJE}) e->setText(QStringLiteral("0"));
    // Emptying the list would otherwise signal a text change and run edJFLBMCChange.
    const QSignalBlocker block(edJFLBMC);
    edJFLBMC->clear();
}

// Three results are possible. With PatientId 0 the form is emptied and the focus goes to the
// record number. With a patient but no account loaded, his details are shown, saving is off and
// the password is selected for retyping. With both, the account is shown and can be saved.
void TfrmMZSF_MZBRZH_EDIT00::RunQuery() {
    model_.CardNo = edICKH00->text();
    model_.Password = edICKMM0->text();
    model_.RecordNo = edBRBLH0_1->text();
    try {
        const bool found = model_.Query();
        if (model_.PatientId == 0) {
            clearShown();
            btnOK->setEnabled(false);
            edBRBLH0_1->setFocus();
            return;
        }
        {
            // Adding the first item changes the current text, which would load the account a
            // second time and could show the password box twice. The braces end the block early,
            // so the operator's own changes are heard again.
            const QSignalBlocker block(edJFLBMC);
            edJFLBMC->clear();
            edJFLBMC->addItems(model_.CategoryNames);
        }
        edBRXM00->setText(model_.Name);
        edBRXB00->setText(model_.Sex);
        edBRCSRQ->setText(model_.BirthDate);
        edBRFBMC->setText(model_.FeeName);
        edBRBLH0->setText(model_.PatientRecordNo);
        edBRZJLX->setText(model_.IdType);
        edBRZJBH->setText(model_.IdNo);
        edBRDH00->setText(model_.HomePhone);
        edBRLXDH->setText(model_.ContactPhone);
        btnOK->setEnabled(true);
        // Query may have closed the gate even though it found the patient, for instance when he
        // was looked up by record number and has a card.
        applyCardGate();
        if (found) showAccount();
        else {
            btnOK->setEnabled(false);
            edICKMM0->selectAll();
            edICKMM0->setFocus();
            return;
        }
        if (clearingWindow_) btnOK->setFocus();
        else edJFLBMC->setFocus();
    } catch (const EDatabaseError& e) {
        RollBackQuietly();
        ShowDbError(QStringLiteral("操作失败"), QStringLiteral("系统操作失败!"), e.message());
    }
}

// Alarm and stop limits are written with two decimals, a form AccountLimitError accepts, so an
// untouched "100.00" can go straight back through Save. The other amounts are for display.
void TfrmMZSF_MZBRZH_EDIT00::showAccount() {
    edXJYE00->setText(model_.Cash.toString(2));
    edZZYE00->setText(model_.Transfer.toString(2));
    edBJJE00->setText(model_.Alarm.toString(2));
    edTYJE00->setText(model_.Stop.toString(2));
    edYXQFJE->setText(model_.AllowedArrears.toString(2));
    edSFDJ00->setCurrentText(TAccountMaintenance::StateText(model_.StoredState));
}

void TfrmMZSF_MZBRZH_EDIT00::edJFLBMCChange() {
    // An emptied list or a window without a patient has nothing to load.
    if (model_.PatientId == 0 || edJFLBMC->currentText().isEmpty()) return;
    try {
        if (model_.LoadAccount(edJFLBMC->currentText())) {
            showAccount();
        } else {
            // The password typed now may differ from the one used, but LoadAccount tests the
            // model's copy, which RunQuery and btnOKClick refresh.
            btnOK->setEnabled(false);
            edICKMM0->selectAll();
            edICKMM0->setFocus();
        }
    } catch (const EDatabaseError& e) {
        RollBackQuietly();
        ShowDbError(QStringLiteral("操作失败"), QStringLiteral("系统操作失败!"), e.message());
    }
}

// Card return and clearing are taken from their buttons; anything else is an edit, except in the
// clearing form, where it is refused. The card number and password are copied again because Save
// repeats the query with them, while RecordNo stays as the last query left it.
void TfrmMZSF_MZBRZH_EDIT00::btnOKClick() {
    AccountOp op = AccountOp::Edit;
    if (rbTK0000->isChecked()) op = AccountOp::Clear;
    else if (CheckBox1->isChecked()) op = AccountOp::ReturnCard;
    else if (clearingWindow_) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("请选择一个你想要操作的!"), IconInformation);
        return;
    }
    model_.CardNo = edICKH00->text();
    model_.Password = edICKMM0->text();
    btnOK->setEnabled(false);  // no second press while the save runs
    outcome_ = model_.Save(op, edJFLBMC->currentText(), edSFDJ00->currentText(), edBJJE00->text(), edTYJE00->text(),
                           edPJXH00->text());
    if (!outcome_.committed) {
        // Save reloads the account, and a refusal there, such as a wrong password, leaves
        // AccountShown false; the button then stays off. After other refusals the operator can
        // correct the input and press again.
        btnOK->setEnabled(model_.AccountShown);
        // The refresh inside Save may have closed the gate since the buttons were last set.
        applyCardGate();
        return;
    }
    // From here on the refund is committed, so a failure in printing or recycling is only reported
    // and undoes nothing.
    printReceipts();
    const QString card = edICKH00->text().trimmed();
    // Citizen cards are left out: their return was already handled within Save's transaction. With
    // no card number there is nothing to recycle.
    if (op == AccountOp::ReturnCard && !card.isEmpty() && !IsCitizenCardNo(card)) {
        try {
            RecycleCard(card, CardLibraryRewriter());
        } catch (const std::exception& e) {
            ShowWarningBox(QStringLiteral("退卡已完成,回收就诊卡失败:") + QString::fromUtf8(e.what()));
        }
    }
    // WA_DeleteOnClose also deletes the window, so nothing that uses its members may follow.
    close();
}

// Prints up to two receipts, one for cash and one for the transfer part. Refunds of 120.50 cash
// and 0 transfer give a single receipt with the amount "-120.50". It reads outcome_, so it must
// run after Save has filled it.
void TfrmMZSF_MZBRZH_EDIT00::printReceipts() {
    auto print = [&](const QString& method, Money amount, qint64 movement, const QString& receipt) {
        if (amount <= Money()) return;
        TPrepayReceiptTexts t;
        t.Method = method;
        t.PatientName = model_.Name;
        t.RecordNo = model_.PatientRecordNo;
        t.Amount = (-amount).toString(2);
        t.IdNumber = model_.IdNo;
        t.MovementNo = QString::number(movement);
        // The number returned by the procedure comes first; the one sent to it is used only when
        // none came back.
        t.ReceiptNo = receipt.isEmpty() ? outcome_.receiptHint : receipt;
        t.BalanceAfter = QStringLiteral("0");
        t.CardDepositFlag = QStringLiteral("0");
        // Caught for each receipt separately, so a failed cash receipt does not keep the transfer
        // receipt from printing.
        try {
            PrintPrepayRefundReceipt(t);
        } catch (const std::exception& e) {
            ShowWarningBox(QStringLiteral("退款已完成,退款单未能打印:") + QString::fromUtf8(e.what()) + QStringLiteral("\n请在预交金收据重打中补打!"));
        }
    };
    print(QStringLiteral("现金"), outcome_.cashRefund, outcome_.cashMovement, outcome_.cashReceipt);
    print(QStringLiteral("转账"), outcome_.transferRefund, outcome_.transferMovement, outcome_.transferReceipt);
}

// Each request creates a new window, with the constructor's default arguments; it frees itself on
// closing.
KAVREL_REGISTER_WINDOW(TfrmMZSF_MZBRZH_EDIT00, [](const TWindowRequest&) -> QWidget* { return new TfrmMZSF_MZBRZH_EDIT00; });
KAVREL_REGISTER_WINDOW(TfrmMZSF_MZBRQZTK, [](const TWindowRequest&) -> QWidget* { return new TfrmMZSF_MZBRQZTK; });
