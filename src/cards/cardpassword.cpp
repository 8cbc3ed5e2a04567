/*
 * Shows the holder of a visit card and then replaces or clears the card's password, with the mode
 * text choosing between the two. The card number comes from the reader or from keys in the card
 * edit. LoadCardPatient checks the typed password when the mode calls for it and fills the patient
 * fields, and a filled name enables OK. btnOKClick then sends the card number and the scrambled
 * password to the server. The look-ups share the data module's qryGeneral, so each closes it
 * before setting its own text and again when its values are read.
 */
#include "cards/cardpassword.h"

#include "cards/cardcheck.h"
#include "cards/cardreading.h"
#include "cards/cardstock.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/db/storedproc.h"
#include "foundation/text/textscramble.h"
#include "foundation/ui/messages.h"
#include "shell/credentials.h"
#include "shell/windowregistry.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Column and label of each patient field. The column names go unquoted into the select on
// VW_BM_BRXXB0, so each must exist there. The order here fixes the grid position, the order of
// Fields and the order of the select list.
const char* const kPatientFields[][2] = {
    {"BRXM00", "姓名"},     {"BRXB00", "性别"},     {"BRCSRQ", "出生日期"},   {"BRBLH0", "病历号"},     {"BRZJLX", "证件类型"},
    {"BRZJBH", "证件号码"}, {"MRN000", "病案号"},   {"BRMZ00", "民族"},       {"BRZY00", "职业"},       {"FBMC00", "费别"},
    {"BRHYZK", "婚姻状况"}, {"BRXX00", "血型"},     {"BRGJ00", "国籍"},       {"BRDYFW", "地域范围"},   {"BRJKQK", "健康状况"},
    {"BRZTQK", "职退情况"}, {"BRLX00", "病人类型"}, {"TYDWMC", "单位名称"},   {"BRDH00", "家庭电话"},   {"BRJTDZ", "家庭地址"},
    {"BRYB00", "邮编"},     {"BRLXXM", "联系人"},   {"BRLXDH", "联系人电话"}, {"BRLXGX", "联系人关系"}, {"BRLXDZ", "联系人地址"},
};

const QString kNotFound = QStringLiteral("系统查找不到该就诊卡对应的病人的账户信息，请重新输入卡号进行查找!");

}  // namespace

// Needs two steps: the first finds the staff number held on the card, which the login hash depends
// on, and the second lets kv_card_password_ok compare at the server, so only a yes or no comes
// back.
bool CardPasswordMatches(const QString& cardNo, const QString& typed) {
    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(QStringLiteral("select YGBH00 from IC_YHXX00 where ICKH00 = :card"));
    q.Bind(QStringLiteral("card"), cardNo);
    q.Open();
    // A card without a row counts as staff number 0, which means no login hash is built below.
    const qint64 staff = q.IsEmpty() ? 0 : q.Field(0).AsString().toLongLong();
    q.Close();
    q.SetSql(QStringLiteral("select case when kv_card_password_ok(:card, :typed, :empty, :hash) then 1 else 0 end as OK"));
    q.Bind(QStringLiteral("card"), cardNo);
    // the empty text too goes in its scrambled form: a deleted password is stored that way
    q.Bind(QStringLiteral("typed"), ScrambleText(typed));
    q.Bind(QStringLiteral("empty"), typed.isEmpty());
    // The hash is built only for a staff card and a non-empty text, so an empty entry can match
    // through its scrambled form but not as a login hash.
    q.Bind(QStringLiteral("hash"), staff > 0 && !typed.isEmpty() ? HashPassword(staff, typed) : QString());
    q.Open();
    const bool ok = q.Field(0).AsInteger() == 1;
    q.Close();
    return ok;
}

TfrmMZSF_BackCardInfo::TfrmMZSF_BackCardInfo(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmMZSF_BackCardInfo"));
    // Closing the window deletes it, so nothing may touch its members once a close has been
    // processed.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("就诊卡操作"));
    auto* top = new QVBoxLayout(this);
    auto* cardRow = new QHBoxLayout;
    auto edit = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    auto button = [this](const QString& caption, const char* name) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };
    edICKH00 = edit("edICKH00");
    edICKH00->setReadOnly(true);
    edICKMM0 = edit("edICKMM0");
    edICKMM0->setEchoMode(QLineEdit::Password);
    btnRead = button(QStringLiteral("读卡(&R)"), "btnRead");
    btnQuery = button(QStringLiteral("查询(&U)"), "btnQuery");
    cardRow->addWidget(new QLabel(QStringLiteral("就诊卡号"), this));
    cardRow->addWidget(edICKH00, 1);
    cardRow->addWidget(btnRead);
    cardRow->addWidget(new QLabel(QStringLiteral("口令"), this));
    cardRow->addWidget(edICKMM0);
    cardRow->addWidget(btnQuery);
    top->addLayout(cardRow);
    auto* grid = new QGridLayout;
    int i = 0;
    for (const auto& f : kPatientFields) {
        // The temporary byte array lives until the whole call has ended, which keeps the constData
        // pointer valid while edit copies the name.
        auto* e = edit((QStringLiteral("ed") + QString::fromLatin1(f[0])).toLatin1().constData());
        e->setReadOnly(true);
        e->setStyleSheet(QStringLiteral("QLineEdit { background: #f0f0f0; }"));
        Fields.append({QString::fromLatin1(f[0]), e});
        // Three label and edit pairs fill a grid row. Field 7 lands in row 7 / 3 = 2, with its
        // label in column (7 % 3) * 2 = 2 and its edit in column 3.
        grid->addWidget(new QLabel(QString::fromUtf8(f[1]), this), i / 3, (i % 3) * 2);
        grid->addWidget(e, i / 3, (i % 3) * 2 + 1);
        ++i;
    }
    top->addLayout(grid);
    auto* bottom = new QHBoxLayout;
    lbNewPass = new QLabel(QStringLiteral("新口令"), this);
    edNewPass = edit("edNewPass");
    edNewPass->setEchoMode(QLineEdit::Password);
    bottom->addWidget(lbNewPass);
    bottom->addWidget(edNewPass);
    bottom->addStretch();
    btnOK = button(QStringLiteral("确定(&Q)"), "btnOK");
    btnExit = button(QStringLiteral("退出(&X)"), "btnExit");
    btnOK->setEnabled(false);
    bottom->addWidget(btnOK);
    bottom->addWidget(btnExit);
    top->addLayout(bottom);
    connect(btnRead, &QPushButton::clicked, this, &TfrmMZSF_BackCardInfo::ReadCard);
    connect(btnQuery, &QPushButton::clicked, this, &TfrmMZSF_BackCardInfo::LoadCardPatient);
    connect(btnOK, &QPushButton::clicked, this, &TfrmMZSF_BackCardInfo::btnOKClick);
    connect(btnExit, &QPushButton::clicked, this, &QWidget::close);
    // This must follow the loop that fills Fields, because Field returns null for a column not yet
    // added. The name stands for a loaded patient: filling it enables OK, and clearing it disables
    // OK again.
    connect(Field(QStringLiteral("BRXM00")), &QLineEdit::textChanged, this,
            [this](const QString& t) { btnOK->setEnabled(!t.isEmpty()); });
    edICKH00->installEventFilter(this);
    edICKMM0->installEventFilter(this);
    SetupCardEdit(btnRead, edICKH00);
}

// Gives null for an unknown column, so a caller that dereferences the result must name a column of
// kPatientFields.
QLineEdit* TfrmMZSF_BackCardInfo::Field(const QString& column) const {
    for (const auto& f : Fields)
        if (f.first == column) return f.second;
    return nullptr;
}

// The text is also what deleting() compares, exactly, so a text that differs in one character is
// treated as a password change and shows the new password edit.
void TfrmMZSF_BackCardInfo::SetMode(const QString& mode) {
    mode_ = mode;
    setWindowTitle(mode);
    lbNewPass->setVisible(!deleting());
    edNewPass->setVisible(!deleting());
}

bool TfrmMZSF_BackCardInfo::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        if (watched == edICKMM0 && enter) {
            LoadCardPatient();
            return true;
        }
        if (watched == edICKH00) {
            int key = k->key();
            // An exception must not leave a Qt event handler, so a failed read ends here and
            // empties the card edit instead of leaving a partial number.
            try {
                ReadPatientCard(QStringLiteral("1"), QStringLiteral("1"), edICKH00, key);
            } catch (const std::exception&) {
                edICKH00->clear();
            }
            // A key of 0 after the read marks the key press as used up; other keys go on to the
            // normal handling of the edit.
            if (key == 0) return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TfrmMZSF_BackCardInfo::ReadCard() {
    QString card;
    ReadCardChecked(QStringLiteral("1"), card);
    edICKH00->setText(card);
    // isHidden tells only whether the edit itself was hidden, so the choice is also right while
    // the window is not yet on screen.
    if (edICKMM0->isEnabled() && !edICKMM0->isHidden()) edICKMM0->setFocus();
    else edICKH00->setFocus();
}

// Emptying the name field also disables OK through its textChanged connection.
void TfrmMZSF_BackCardInfo::clearFields() {
    for (const auto& f : Fields) f.second->clear();
}

void TfrmMZSF_BackCardInfo::LoadCardPatient() {
    const QString card = edICKH00->text();
    try {
        // Deletion mode skips this check, and so does a hidden password edit. On a mismatch the
        // patient fields are emptied before returning, so no earlier holder stays on display.
        if (!deleting() && !edICKMM0->isHidden() && !CardPasswordMatches(card, edICKMM0->text().trimmed())) {
            ShowCaptionedBox(QStringLiteral("系统提示"), QStringLiteral("你所输入的就诊卡的密码不对，请重新输入密码!"), IconQuestion);
            edICKMM0->selectAll();
            edICKMM0->setFocus();
            clearFields();
            btnOK->setEnabled(false);
            return;
        }
        DbQuery& q = dm().qryGeneral;
        q.Close();
        QStringList columns;
        for (const auto& f : Fields) columns << f.first;
        // The select list is built from Fields in order, which is why column i of the result
        // belongs to Fields[i] below.
        q.SetSql(QStringLiteral("select ") + columns.join(QLatin1Char(',')) + QStringLiteral(" from VW_BM_BRXXB0 where ICKH00 = :card"));
        q.Bind(QStringLiteral("card"), card);
        q.Open();
        const bool found = !q.IsEmpty();
        // Without a row all the fields are set empty, which also takes OK away.
        for (int i = 0; i < Fields.size(); ++i) Fields[i].second->setText(found ? q.Field(i).AsString() : QString());
        q.Close();
        if (!found) {
            ShowCaptionedBox(QStringLiteral("系统提示"), kNotFound, IconQuestion);
            if (edICKH00->isEnabled()) edICKH00->setFocus();
        } else if (edNewPass->isEnabled() && !edNewPass->isHidden()) {
            edNewPass->setFocus();
        }
    } catch (const EDatabaseError& e) {
        // The error may come while the shared query is open, so it is closed before the message is
        // shown.
        dm().qryGeneral.Close();
        ShowDbError(QStringLiteral("查询失败"), QStringLiteral("系统查询失败!"), e.message());
    }
}

void TfrmMZSF_BackCardInfo::btnOKClick() {
    StoredProc proc(QStringLiteral("SP_SF_ICKKL0_EDIT00"));
    // Deletion sends the scrambled form of an empty text, the same form CardPasswordMatches binds
    // for an empty entry.
    proc.In(QStringLiteral("AS_ICKH00"), edICKH00->text())
        .In(QStringLiteral("AS_ICKMM0"), ScrambleText(deleting() ? QString() : edNewPass->text()))
        .Messages();
    // When the call reports failure the window stays open with its entries, so the user can try
    // again.
    if (!RunCardProcUnit(proc)) return;
    close();
}

// The mode is set before the window is handed over, so the caption and the new password edit are
// right when it first appears.
KAVREL_REGISTER_WINDOW(TfrmMZSF_BackCardInfo, [](const TWindowRequest& r) {
    auto* w = new TfrmMZSF_BackCardInfo(r.owner);
    w->SetMode(r.mode);
    return w;
});
