/*
 * Registers cards into stock, takes them out again, collects void ones and lists cards with their
 * patients. Each window follows the same path: a number is read or typed, checked against the
 * database, and handed to a stored procedure through RunCardProcUnit; the query window only reads.
 * Action buttons and cleared edits carry the state between these steps, so most handlers reset
 * them before they do anything that can fail. TCardSwipeTimer sees the keys before the edit does
 * and tells a swiped number from a typed one by the time it took.
 */
#include "cards/cardstock.h"
#include "foundation/ui/procedureunit.h"

#include "cards/cardcheck.h"
#include "cards/cardreader.h"
#include "cards/cardreading.h"
#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/messages.h"
#include "platform/ickdll/ickdll.h"
#include "shell/windowregistry.h"

#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

QPushButton* stockButton(QWidget* parent, const char* caption, const char* name) {
    auto* b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    // In a QDialog push buttons are auto-default, and Enter in an edit would click one of them.
    // Enter marks the end of a card number here, so that has to be off.
    b->setAutoDefault(false);
    return b;
}

QLineEdit* cardEdit(QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QStringLiteral("edICKH00"));
    // Qt applies the limit to text set by code as well: a longer number from a reader is cut to 40
    // characters.
    e->setMaxLength(40);
    return e;
}

QLabel* note(QWidget* parent, const QString& text) {
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    l->setStyleSheet(QStringLiteral("color: #1f4e9a"));
    return l;
}


// The card row of the stock windows: the caption, the card edit (its keys watched by the window)
// and, when asked for, the read button.
QLineEdit* addCardRow(QWidget* w, QBoxLayout* top, const QString& caption, QPushButton** readButton) {
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(caption, w));
    QLineEdit* edit = cardEdit(w);
    // The window must handle edICKH00 in its eventFilter. A filter runs before the edit does, so
    // the text it sees is still the one from before the key.
    edit->installEventFilter(w);
    row->addWidget(edit, 1);
    // Passing null leaves the button out, for a window whose numbers come only through the edit.
    if (readButton) {
        *readButton = stockButton(w, "读卡(&R)", "btnRead");
        row->addWidget(*readButton);
    }
    top->addLayout(row);
    return edit;
}

// The window's one action and "退出(&X)" at the bottom right; the action starts disabled when asked.
QPushButton* addActionRow(QDialog* w, QBoxLayout* top, const char* caption, const char* name, bool enabled) {
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    QPushButton* action = stockButton(w, caption, name);
    // A window that passes false has to enable the button itself once a usable number is there.
    action->setEnabled(enabled);
    QPushButton* quit = stockButton(w, "退出(&X)", "btnExit");
    buttons->addWidget(action);
    buttons->addWidget(quit);
    top->addLayout(buttons);
    QObject::connect(quit, &QPushButton::clicked, w, &QDialog::reject);
    return action;
}
}  // namespace

// Gives the card procedures one pair of error texts. The callers here stop on false without a
// message of their own.
bool RunCardProcUnit(StoredProc& proc, const std::function<void()>& beforeCommit) {
    return RunProcedureUnit(proc, QStringLiteral("操作失败"), QStringLiteral("系统操作失败!"), beforeCommit);
}

namespace {

bool isEnter(const QKeyEvent* k) { return k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter; }

}  // namespace

QStringList StockCardKinds(bool insurance) {
    DbQuery& q = dm().qryGeneral;
    q.Close();
    // A kind with no SYBZ00 counts as in use, since coalesce turns null into '1'. The collective
    // kinds in the list are left out because a single card is registered under a real kind.
    q.SetSql(QStringLiteral("select KLDH00 from IC_KLDM00 where KLLB00 = :lb and coalesce(SYBZ00, '1') <> '0'"
                            " and KLDH00 not in ('ALL', 'YY-ALL', 'YB-ALL') order by SYBZ00, KLDH00"));
    q.Bind(QStringLiteral("lb"), insurance ? QStringLiteral("1") : QStringLiteral("0"));
    q.Open();
    QStringList kinds;
    for (; !q.Eof(); q.Next()) kinds << q.FieldByName(QStringLiteral("KLDH00")).AsString().trimmed();
    q.Close();
    return kinds;
}

// Returns the reason a card cannot be registered as an outside card, or an empty string when it
// can. Database errors pass through to the caller.
QString OutsideCardRefusal(const QString& innerNo) {
    // The hospital code is the second to seventh character: "A123456789" gives "123456". A shorter
    // number such as "A1234" gives only "1234" and is refused below by its length.
    const QString site = innerNo.mid(1, 6);
    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(QStringLiteral("select BZ0000 from IC_YYID00 where YYID00 = :id"));
    q.Bind(QStringLiteral("id"), site);
    q.Open();
    // A number too short to carry a hospital code names no listed hospital.
    if (site.size() < 6 || q.IsEmpty()) return QStringLiteral("该卡号") + innerNo + QStringLiteral("不能在本院登记，请确认");
    // '0' marks this hospital's own code, whose cards do not belong in the outside register.
    if (q.FieldByName(QStringLiteral("BZ0000")).AsString().trimmed() == QLatin1String("0"))
        return QStringLiteral("该卡号：") + innerNo + QStringLiteral("是本院卡不能当外院卡登记，请确认");
    return QString();
}

// Looks for the number in any status, so a void or returned card also counts as stocked.
bool InnerNoStocked(const QString& innerNo) {
    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(QStringLiteral("select 1 from IC_YHXX00 where ICKNBH = :n limit 1"));
    q.Bind(QStringLiteral("n"), innerNo);
    q.Open();
    const bool found = !q.IsEmpty();
    q.Close();
    return found;
}

bool CardNoStocked(const QString& cardNo) {
    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(QStringLiteral("select 1 from IC_YHXX00 where ICKH00 = :n"));
    q.Bind(QStringLiteral("n"), cardNo);
    q.Open();
    const bool found = !q.IsEmpty();
    q.Close();
    return found;
}

// Shared by the outside-card and magnetic-card windows, which differ in the operation code: "8"
// insurance card, "9" card of another hospital, "0" hospital card. An empty kind is stocked as
// "ALL", and the fee code starts at "0".
bool StockCard(const QString& innerNo, const QString& cardNo, const QString& operation, const QString& kind,
               const QString& faceNo) {
    StoredProc proc(QStringLiteral("SP_SF_ICKRK0_REG000"));
    proc.In(QStringLiteral("P_ICKNBH"), innerNo)
        .In(QStringLiteral("P_ICKH00"), cardNo)
        .In(QStringLiteral("P_YWCZ00"), operation)
        .In(QStringLiteral("P_ICKMM0"), QString())
        .In(QStringLiteral("P_KLDH00"), kind.isEmpty() ? QStringLiteral("ALL") : kind)
        .In(QStringLiteral("P_KMH000"), faceNo)
        .In(QStringLiteral("P_SFDM00"), QStringLiteral("0"))
        .In(QStringLiteral("P_YGBH00"), LoginSession.OperatorId)
        .Messages();
    return RunCardProcUnit(proc);
}

bool CancelCardStock(const QString& cardNo) {
    StoredProc proc(QStringLiteral("SP_SF_ICKRK0_CANCEL"));
    proc.In(QStringLiteral("P_ICKH00"), cardNo).In(QStringLiteral("P_YGBH00"), LoginSession.OperatorId).Messages();
    return RunCardProcUnit(proc);
}

// The operator's name and department go along with the id, unlike in the other two procedures.
bool CollectVoidCard(const QString& cardNo) {
    StoredProc proc(QStringLiteral("SP_SF_SXKHS0_HSREG0"));
    proc.In(QStringLiteral("AS_ICKH00"), cardNo)
        .In(QStringLiteral("AD_CZY000"), LoginSession.OperatorId)
        .In(QStringLiteral("AS_CZYXM0"), LoginSession.OperatorName)
        .In(QStringLiteral("AD_CZYKS0"), LoginSession.DeptId)
        .Messages();
    return RunCardProcUnit(proc);
}

// Has to be called for each key before the edit takes it in. A number whose Enter comes less than
// 200 ms after its first key counts as swiped, since a card reader types faster than a person.
void TCardSwipeTimer::KeyPressed(int key, const QString& textBefore) {
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // With the first key at 0 ms, Enter at 120 ms gives "Y" and Enter at 200 ms or later gives
        // "N". No start time gives -1, and a clock set back gives a negative value; both count as
        // typed.
        const qint64 ms = CardInputStartTime.isValid() ? CardInputStartTime.msecsTo(AppClock::now()) : -1;
        swiped_ = (ms >= 0 && ms < 200) ? QStringLiteral("Y") : QStringLiteral("N");
        return;
    }
    // Any key other than Enter withdraws an earlier "Y", so the flag holds only until the number
    // is edited again.
    swiped_ = QStringLiteral("N");
    // An empty edit means this key begins a new number. Later keys leave the start alone, so the
    // whole number is timed.
    if (textBefore.isEmpty()) CardInputStartTime = AppClock::now();
}

// ---- outside cards --------------------------------------------------------------------------

TfrmIC_YWKDJ::TfrmIC_YWKDJ(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmIC_YWKDJ"));
    setWindowTitle(QStringLiteral("院外卡登记"));
    auto* top = new QVBoxLayout(this);
    auto* kindBox = new QGroupBox(QStringLiteral("卡类型(&0)"), this);
    auto* kindRow = new QHBoxLayout(kindBox);
    rbYBK = new QRadioButton(QStringLiteral("医保卡初始化"), kindBox);
    rbYBK->setObjectName(QStringLiteral("rbYBK"));
    rbQTYYK = new QRadioButton(QStringLiteral("其它医院卡初始化"), kindBox);
    rbQTYYK->setObjectName(QStringLiteral("rbQTYYK"));
    kindRow->addWidget(rbYBK);
    kindRow->addWidget(rbQTYYK);
    top->addWidget(kindBox);
    auto* form = new QHBoxLayout;
    form->addWidget(new QLabel(QStringLiteral("卡类型(&2):"), this));
    cbKLDH00 = new QComboBox(this);
    cbKLDH00->setObjectName(QStringLiteral("cbKLDH00"));
    form->addWidget(cbKLDH00);
    form->addWidget(new QLabel(QStringLiteral("卡号:"), this));
    edICKH00 = cardEdit(this);
    // Both number fields are read-only, so what gets registered can only come from ReadCard.
    edICKH00->setReadOnly(true);
    form->addWidget(edICKH00, 1);
    form->addWidget(new QLabel(QStringLiteral("内部号:"), this));
    edICKNBH = new QLineEdit(this);
    edICKNBH->setObjectName(QStringLiteral("edICKNBH"));
    edICKNBH->setReadOnly(true);
    form->addWidget(edICKNBH, 1);
    top->addLayout(form);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnRead = stockButton(this, "读卡(&R)", "btnRead");
    btnRegister = stockButton(this, "登记(&D)", "btnRegister");
    btnRegister->setEnabled(false);
    QPushButton* quit = stockButton(this, "退出(&X)", "btnExit");
    for (QPushButton* b : {btnRead, btnRegister, quit}) buttons->addWidget(b);
    top->addLayout(buttons);
    top->addStretch();
    // One connection is enough: the radio buttons share a parent and exclude each other, so
    // choosing either one toggles rbYBK.
    connect(rbYBK, &QRadioButton::toggled, this, [this] { FillKinds(); });
    connect(btnRead, &QPushButton::clicked, this, &TfrmIC_YWKDJ::ReadCard);
    connect(btnRegister, &QPushButton::clicked, this, &TfrmIC_YWKDJ::Register);
    connect(quit, &QPushButton::clicked, this, &QWidget::close);
    // Must come after the connect above, because this change of state is what fills the list of
    // kinds for the first time.
    rbYBK->setChecked(true);
}

void TfrmIC_YWKDJ::FillKinds() {
    // Cleared before the query, so after a database error the list is empty and shows no kinds of
    // the other group.
    cbKLDH00->clear();
    try {
        cbKLDH00->addItems(StockCardKinds(rbYBK->isChecked()));
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("操作失败"), QStringLiteral("读取卡类型失败!"), e.message());
    }
    if (cbKLDH00->count() > 0) cbKLDH00->setCurrentIndex(0);
    cbKLDH00->setFocus();
    // A card read under the former choice must not be registered under the new one; it has to be
    // read again.
    btnRegister->setEnabled(false);
}

void TfrmIC_YWKDJ::ReadCard() {
    // Everything from the last card goes first, so an early return cannot leave an old number that
    // could still be registered.
    btnRegister->setEnabled(false);
    edICKH00->clear();
    edICKNBH->clear();
    QString card, inner;
    try {
        // Insurance cards go through the common reading function, which leaves its result in
        // CardReadState. Cards of other hospitals are read straight from the library with the kind
        // chosen in the list.
        if (rbYBK->isChecked()) {
            QString kind;
            if (!ReadCardNumber(QStringLiteral("2"), kind)) return;
            card = CardReadState.CardNo.trimmed();
            inner = CardReadState.InnerNo.trimmed();
        } else {
            // The library answers 0 for a card read, as everywhere else.
            if (ickdll::ICK_DKH(QStringLiteral("0"), CardReaderState.CurrentPort, CardReaderState.CurrentModel,
                                cbKLDH00->currentText(), card, inner) != 0)
                return;
            card = card.trimmed();
            inner = inner.trimmed();
        }
        // Kept apart from the list because the operator can pick another kind between reading and
        // registering.
        kindRead_ = cbKLDH00->currentText();
        // The numbers are shown before the checks, so a refused card can still be identified on
        // screen while btnRegister stays disabled.
        edICKH00->setText(card);
        edICKNBH->setText(inner);
        // The hospital code is checked only for cards of other hospitals; insurance cards go
        // straight to the duplicate check.
        if (!rbYBK->isChecked()) {
            const QString refusal = OutsideCardRefusal(inner);
            if (!refusal.isEmpty()) {
                ShowWarningBox(refusal);
                return;
            }
        }
        if (InnerNoStocked(inner)) {
            ShowDetailMessage(QStringLiteral("操作失败"),
                              QStringLiteral("该卡号：") + inner + QStringLiteral("在数据库中已经存在，请确认"), QString());
            return;
        }
        // The only place that enables registration, reached after the read and the checks have
        // passed.
        btnRegister->setEnabled(true);
        btnRegister->setFocus();
    } catch (const EIckLibraryError& e) {
        // Library errors are caught apart from database errors; in both cases the button stays
        // disabled.
        ShowErrorBox(e.message());
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("操作失败"), QStringLiteral("读卡操作失败!"), e.message());
    }
}

void TfrmIC_YWKDJ::Register() {
    // Fixes the operation code and the face number below: an insurance card keeps the first 20
    // characters of its number as face number, so one of 25 characters loses the last 5, while
    // other cards keep it whole.
    const bool insurance = rbYBK->isChecked();
    const QString card = edICKH00->text().trimmed();
    const QString inner = edICKNBH->text().trimmed();
    // The card is stocked under the kind it was read with.
    if (!StockCard(inner, card, insurance ? QStringLiteral("8") : QStringLiteral("9"), kindRead_,
                   insurance ? card.left(20) : card))
        return;
    // Disabled before the question is asked, so the card just stocked cannot be sent a second
    // time.
    btnRegister->setEnabled(false);
    const QString question = insurance ? QStringLiteral("医保卡登记成功,是否对下一张卡登记")
                                       : QStringLiteral("其他医院卡登记成功,是否对下一张卡登记");
    if (AskYesNo(question, QStringLiteral("院外卡登记"))) {
        edICKH00->clear();
        edICKNBH->clear();
        btnRead->setFocus();
    } else {
        close();
    }
}

// ---- taking a card out of stock ---------------------------------------------------------------

TfrmMZSF_YWKRK0_CANCEL::TfrmMZSF_YWKRK0_CANCEL(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmMZSF_YWKRK0_CANCEL"));
    setWindowTitle(QStringLiteral("就诊卡取消登记入库"));
    auto* top = new QVBoxLayout(this);
    edICKH00 = addCardRow(this, top, QStringLiteral("就诊卡号:"), &btnRead);
    top->addWidget(note(this, QStringLiteral("只有该卡未分配给病人,该卡才能做取消入库登记的操作!")));
    btnCancelStock = addActionRow(this, top, "取消入库(&C)", "btnCancelStock", false);
    // Ties the button to the text, so the clear() calls below also disable it. A text of blanks
    // counts as empty.
    connect(edICKH00, &QLineEdit::textChanged, this, [this](const QString& t) { btnCancelStock->setEnabled(!t.trimmed().isEmpty()); });
    connect(btnRead, &QPushButton::clicked, this, &TfrmMZSF_YWKRK0_CANCEL::ReadCard);
    connect(btnCancelStock, &QPushButton::clicked, this, &TfrmMZSF_YWKRK0_CANCEL::CancelStock);
    SetupCardEdit(btnRead, edICKH00);
}

bool TfrmMZSF_YWKRK0_CANCEL::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edICKH00 && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        Swipe.KeyPressed(k->key(), edICKH00->text());
        // Enter checks the number and is swallowed, so it reaches neither the edit nor the
        // dialog's default handling.
        if (isEnter(k)) {
            CheckCard();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmMZSF_YWKRK0_CANCEL::ReadCard() {
    QString kind;
    try {
        // False ends the read without a message from here; only a library error gets its own box.
        if (!ReadCardNumber(QStringLiteral("2"), kind)) return;
    } catch (const EIckLibraryError& e) {
        ShowErrorBox(e.message());
        return;
    }
    edICKH00->setText(CardReadState.CardNo.trimmed());
    // A number from the reader takes the same check as one typed and closed with Enter.
    CheckCard();
}

// True when the card exists and is still blank (status '0'). Otherwise it says why and empties the
// edit, which disables the cancel button through textChanged. An empty edit gives false without a
// message.
bool TfrmMZSF_YWKRK0_CANCEL::CheckCard() {
    const QString card = edICKH00->text().trimmed();
    if (card.isEmpty()) return false;
    try {
        DbQuery& q = dm().qryGeneral;
        q.Close();
        q.SetSql(QStringLiteral(" select  BRID00,ZT0000  from  ic_yhxx00  where  ickh00 = :ickh"));
        q.Bind(QStringLiteral("ickh"), card);
        q.Open();
        QString refusal;
        if (q.IsEmpty())
            refusal = QStringLiteral("系统查找不到卡号为:") + card + QStringLiteral("对应的卡的信息！");
        else if (q.FieldByName(QStringLiteral("ZT0000")).AsString().trimmed() != QLatin1String("0"))
            refusal = QStringLiteral("卡号为:") + card + QStringLiteral("也被使用，系统不允许进行取消入库登记！");
        // The shared query is closed before the box opens, because the box waits for the operator
        // while other events go on being handled.
        q.Close();
        if (refusal.isEmpty()) return true;
        ShowWarningBox(refusal);
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("操作失败"), QStringLiteral("查询卡信息失败!"), e.message());
    }
    // Reached after a refusal and after a database error alike: a number that could not be checked
    // does not stay in the edit.
    edICKH00->clear();
    edICKH00->setFocus();
    return false;
}

void TfrmMZSF_YWKRK0_CANCEL::CancelStock() {
    const QString card = edICKH00->text().trimmed();
    // When the procedure fails the number stays in the edit, ready for another try.
    if (card.isEmpty() || !CancelCardStock(card)) return;
    ShowCaptionedBox(QStringLiteral("系统提示"), QStringLiteral("恭喜，院外卡取消入库操作成功！"), IconInformation);
    edICKH00->clear();
    edICKH00->setFocus();
}

// ---- collecting a void card ---------------------------------------------------------------------

TfrmMZSF_CARD00_ZFKHS0::TfrmMZSF_CARD00_ZFKHS0(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmMZSF_CARD00_ZFKHS0"));
    setWindowTitle(QStringLiteral("院内失效卡回收"));
    auto* top = new QVBoxLayout(this);
    edICKH00 = addCardRow(this, top, QStringLiteral("就诊卡号:"), &btnRead);
    top->addWidget(note(this, QStringLiteral("院内失效卡回收:是指将病人手中的失效卡进行回收登记,同时将该卡"
                                             "对应的卡的押金退还到病人的预交金账户中!")));
    // Enabled from the start, so Collect has to test for an empty number itself.
    btnCollect = addActionRow(this, top, "回收(&A)", "btnCollect", true);
    connect(btnRead, &QPushButton::clicked, this, &TfrmMZSF_CARD00_ZFKHS0::ReadCard);
    connect(btnCollect, &QPushButton::clicked, this, &TfrmMZSF_CARD00_ZFKHS0::Collect);
    SetupCardEdit(btnRead, edICKH00);
}

// The key is only timed and then passed on, so Enter keeps its normal effect in the edit and the
// dialog.
bool TfrmMZSF_CARD00_ZFKHS0::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edICKH00 && event->type() == QEvent::KeyPress)
        Swipe.KeyPressed(static_cast<QKeyEvent*>(event)->key(), edICKH00->text());
    return QDialog::eventFilter(watched, event);
}

void TfrmMZSF_CARD00_ZFKHS0::ReadCard() {
    // Cleared first, so a failed read or a card that is not void leaves no earlier number behind
    // to be collected.
    edICKH00->clear();
    QString card;
    if (ReadCardRecordChecked(QStringLiteral("1"), card).isEmpty()) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("读卡操作失败,请稍候再试!"), IconInformation);
        return;
    }
    // State 3 is the only one accepted as void; the number is put into the edit after this test.
    if (CheckedCard.State != 3) {
        ShowCaptionedBox(QStringLiteral("系统提示"), QStringLiteral("该卡不是失效卡,非法操作!"), IconWarning);
        return;
    }
    edICKH00->setText(card);
}

void TfrmMZSF_CARD00_ZFKHS0::Collect() {
    const QString card = edICKH00->text().trimmed();
    if (card.isEmpty()) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("请输入就诊卡号!"), IconInformation);
        return;
    }
    // Asked before the call because, by the note in the window, collecting also pays the card's
    // deposit back to the patient's prepaid account.
    if (!AskYesNo(QStringLiteral("确定对该失效卡进行回收登记吗?"), QStringLiteral("回收确认"))) return;
    // On failure the dialog stays open with the number in place; success closes it with accept().
    if (!CollectVoidCard(card)) return;
    ShowCaptionedBox(QStringLiteral("系统提示"),
                     QStringLiteral("恭喜,失效卡回收成功,该卡对应的卡的押金已转入到病人的预交金账户中!"), IconInformation);
    accept();
}

// ---- stocking hospital magnetic cards ---------------------------------------------------------

TfrmMZSF_CKRKDJ::TfrmMZSF_CKRKDJ(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmMZSF_CKRKDJ"));
    setWindowTitle(QStringLiteral("院内卡(磁卡)入库登记"));
    auto* top = new QVBoxLayout(this);
    // No read button in this window: the number arrives as keys, from a swipe or by hand, and the
    // timer tells which.
    edICKH00 = addCardRow(this, top, QStringLiteral("卡号:"), nullptr);
    btnStock = addActionRow(this, top, "入库(&Q)", "btnStock", false);
    // Runs the lookup at each change of the text, so the stock button always matches the number
    // now in the edit.
    connect(edICKH00, &QLineEdit::textChanged, this, &TfrmMZSF_CKRKDJ::LookUp);
    connect(btnStock, &QPushButton::clicked, this, &TfrmMZSF_CKRKDJ::Stock);
}

bool TfrmMZSF_CKRKDJ::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edICKH00 && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        Swipe.KeyPressed(k->key(), edICKH00->text());
        if (isEnter(k)) {
            // Enter only moves the focus to the button and does not stock the card; a number still
            // refused or unchecked leaves the focus in the edit.
            if (btnStock->isEnabled()) btnStock->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmMZSF_CKRKDJ::LookUp() {
    const QString card = edICKH00->text().trimmed();
    // Disabled before the query, so an empty number, a stocked one and a database error all leave
    // it off. Only a number not found in stock turns it on.
    btnStock->setEnabled(false);
    if (card.isEmpty()) return;
    try {
        if (!CardNoStocked(card)) {
            btnStock->setEnabled(true);
            return;
        }
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("操作失败"), QStringLiteral("查询卡信息失败!"), e.message());
        return;
    }
    if (shownStocked_ == card) return;  // told once per number
    // Holds the last stocked number reported. Coming back to it stays silent, while a different
    // stocked number is reported and takes its place.
    shownStocked_ = card;
    ShowDetailMessage(QStringLiteral("操作失败"),
                      QStringLiteral("该卡号：") + card + QStringLiteral("在数据库中已经存在，请确认"), QString());
}

void TfrmMZSF_CKRKDJ::Stock() {
    // With XT_SGLRKH at "N" the number must come from a swipe. The flag is "Y" only if Enter
    // closed the number in time and no other key followed, so a number typed by hand is turned
    // away.
    if (LoadedParameters.XT_SGLRKH == QLatin1String("N") && Swipe.CardSwipedFlag() != QLatin1String("Y")) {
        ShowCaptionedBox(QStringLiteral("非法卡号"), QStringLiteral("您所输入的卡号非法,系统要求从读卡器中读取!"), IconWarning);
        edICKH00->clear();
        edICKH00->setFocus();
        return;
    }
    const QString card = edICKH00->text().trimmed();
    // A magnetic card has one number, which serves as inner number, card number and face number.
    if (!StockCard(card, card, QStringLiteral("0"), QStringLiteral("ALL"), card)) return;
    if (AskYesNo(QStringLiteral("院内卡入库登记成功,是否对下一张卡登记"), QStringLiteral("入库登记"))) {
        edICKH00->clear();
        btnStock->setEnabled(false);
        edICKH00->setFocus();
    } else {
        accept();
    }
}

// ---- card query ---------------------------------------------------------------------------------

TfrmIC_KXXXXCX::TfrmIC_KXXXXCX(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmIC_KXXXXCX"));
    setWindowTitle(QStringLiteral("卡详细信息查询"));
    auto* top = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("就诊卡号:"), this));
    edICKH00 = cardEdit(this);
    // Only Enter matters to the filter of this window, so no swipe timing is done.
    edICKH00->installEventFilter(this);
    row->addWidget(edICKH00, 1);
    btnRead = stockButton(this, "读卡(&R)", "btnRead");
    btnRefresh = stockButton(this, "刷新(&R)", "btnRefresh");
    QPushButton* quit = stockButton(this, "退出(&X)", "btnExit");
    for (QPushButton* b : {btnRead, btnRefresh, quit}) row->addWidget(b);
    top->addLayout(row);
    top->addWidget(new QLabel(QStringLiteral("就诊卡信息:"), this));
    // All cards when no number is given: the grid reads them in batches, in card-number order, as
    // it is scrolled.
    qryCards = new TGridQuery(this);
    // ICKH00 is the key the batches of 200 go by, so the statement given to this query has to
    // select that column.
    qryCards->SetIncremental(200, {QStringLiteral("ICKH00")});
    grdCards = new TDBGridEh(this);
    grdCards->setObjectName(QStringLiteral("grdCards"));
    grdCards->SetDataSet(qryCards);
    grdCards->AddColumn(QStringLiteral("ICKH00"), QStringLiteral("就诊卡号"), 130);
    grdCards->AddColumn(QStringLiteral("KMH000"), QStringLiteral("卡面号"), 100);
    grdCards->AddColumn(QStringLiteral("ZT0000"), QStringLiteral("状态"), 40);
    grdCards->AddColumn(QStringLiteral("ZTMC00"), QStringLiteral("状态名称"), 80);
    grdCards->AddColumn(QStringLiteral("ICKJE0"), QStringLiteral("金额"), 70);
    grdCards->AddColumn(QStringLiteral("KLWBMC"), QStringLiteral("类别名称"), 100);
    top->addWidget(grdCards, 2);
    top->addWidget(new QLabel(QStringLiteral("病人信息:"), this));
    qryPatient = new TGridQuery(this);
    grdPatient = new TDBGridEh(this);
    grdPatient->setObjectName(QStringLiteral("grdPatient"));
    grdPatient->SetDataSet(qryPatient);
    grdPatient->AddColumn(QStringLiteral("BRBLH0"), QStringLiteral("病历号"), 110);
    grdPatient->AddColumn(QStringLiteral("BRXM00"), QStringLiteral("姓名"), 70);
    grdPatient->AddColumn(QStringLiteral("BRXB00"), QStringLiteral("性别"), 40);
    grdPatient->AddColumn(QStringLiteral("BRCSRQ"), QStringLiteral("出生日期"), 80);
    grdPatient->AddColumn(QStringLiteral("TYDWMC"), QStringLiteral("单位名称"), 120);
    grdPatient->AddColumn(QStringLiteral("BRZJLX"), QStringLiteral("证件类型"), 70);
    grdPatient->AddColumn(QStringLiteral("BRGFZH"), QStringLiteral("证件编号"), 120);
    grdPatient->AddColumn(QStringLiteral("MRN000"), QStringLiteral("病案号"), 90);
    top->addWidget(grdPatient, 1);
    connect(btnRead, &QPushButton::clicked, this, &TfrmIC_KXXXXCX::ReadCard);
    connect(btnRefresh, &QPushButton::clicked, this, &TfrmIC_KXXXXCX::Query);
    connect(quit, &QPushButton::clicked, this, &QWidget::close);
    // A Qt view gets a new selection model when its model is set, so this connection has to come
    // after SetDataSet.
    connect(grdCards->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TfrmIC_KXXXXCX::CardChanged);
    // A new query can change the card behind the current row without the row itself changing, so
    // the patient grid also follows the data.
    connect(qryCards, &TGridQuery::DataChanged, this, &TfrmIC_KXXXXCX::CardChanged);
    SetupCardEdit(btnRead, edICKH00);
}

bool TfrmIC_KXXXXCX::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edICKH00 && event->type() == QEvent::KeyPress && isEnter(static_cast<QKeyEvent*>(event))) {
        Query();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TfrmIC_KXXXXCX::ReadCard() {
    QString card;
    // An empty record ends the read quietly and keeps the former number and list.
    if (ReadCardRecordChecked(QStringLiteral("1"), card).isEmpty()) return;
    edICKH00->setText(card);
    Query();
}

void TfrmIC_KXXXXCX::Query() {
    const QString card = edICKH00->text().trimmed();
    // ZTMC00 puts the status code into words, with a catch-all for codes outside 0 to 4. The left
    // join keeps cards whose kind has no row in IC_KLDM00; their KLWBMC is then empty.
    QString sql = QStringLiteral(
        "SELECT  A.BRID00,A.ICKH00,A.KMH000, A.ZT0000,A.ICKJE0,C.KLWBMC, "
        "case A.ZT0000 when '0' then '空白卡' when '1' then '有效卡' when '2' then '暂停使用卡' when '3' then '作废卡'"
        " when '4' then '无效卡' else '其它卡' end ZTMC00 "
        "  from  IC_YHXX00 A left join IC_KLDM00 C on A.KLDH00 = C.KLDH00 ");
    // The same test guards the Bind below, and the two must stay in step: the parameter exists
    // only when this condition has been added.
    if (!card.isEmpty()) sql += QStringLiteral(" where A.ICKH00 = :ickh");  // ordered by the batches' key
    try {
        qryCards->SetSql(sql);
        if (!card.isEmpty()) qryCards->Bind(QStringLiteral("ickh"), card);
        qryCards->Open();
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("查询失败"), QStringLiteral("系统查询失败!"), e.message());
        return;
    }
    if (qryCards->IsEmpty()) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("系统没有查找到满足条件的就诊卡信息！"), IconInformation);
        edICKH00->setFocus();
    }
}

void TfrmIC_KXXXXCX::CardChanged() {
    // The row may be missing or out of range while the list is being reloaded, hence the checks
    // before the text is fetched. BRID00 is not a grid column, so it is taken from the query
    // itself.
    const int row = grdCards->Row();
    const QString patient =
        (qryCards->Active() && row >= 0 && row < qryCards->RecordCount()) ? qryCards->DisplayText(row, QStringLiteral("BRID00")) : QString();
    if (patient.isEmpty()) {
        // A card without a patient, such as a blank one, empties the patient grid instead of
        // keeping the previous patient there.
        qryPatient->Close();
        return;
    }
    try {
        qryPatient->SetSql(QStringLiteral("select  *  from  bm_brxxb0  where  brid00 =:lvBRID00"));
        qryPatient->Bind(QStringLiteral("lvBRID00"), patient.toLongLong());
        qryPatient->Open();
    } catch (const EDatabaseError& e) {
        // Closed before the message, so the grid does not show another card's patient beside the
        // current card.
        qryPatient->Close();
        ShowDbError(QStringLiteral("查询失败"), QStringLiteral("系统查询失败!"), e.message());
    }
}

// Each window class is registered with a function that creates it on request. The owner becomes
// its Qt parent, and an owner that is not null deletes the window along with itself.
KAVREL_REGISTER_WINDOW(TfrmIC_YWKDJ, [](const TWindowRequest& r) { return new TfrmIC_YWKDJ(r.owner); });
KAVREL_REGISTER_WINDOW(TfrmMZSF_YWKRK0_CANCEL, [](const TWindowRequest& r) { return new TfrmMZSF_YWKRK0_CANCEL(r.owner); });
KAVREL_REGISTER_WINDOW(TfrmMZSF_CARD00_ZFKHS0, [](const TWindowRequest& r) { return new TfrmMZSF_CARD00_ZFKHS0(r.owner); });
KAVREL_REGISTER_WINDOW(TfrmMZSF_CKRKDJ, [](const TWindowRequest& r) { return new TfrmMZSF_CKRKDJ(r.owner); });
KAVREL_REGISTER_WINDOW(TfrmIC_KXXXXCX, [](const TWindowRequest& r) { return new TfrmIC_KXXXXCX(r.owner); });
