/*
 * Shows the outcome of a successful registration and lets a patient without a formal registration
 * be given one before fees are entered. In TFRMMZSF_BRZSGH, choosing a doctor fills in department
 * and category, and each can then be changed through its own look-up. The visible fields hold
 * names, while the hidden Edit2 and Edit3 hold the numbers that are saved. Confirming prices the
 * category with FormalRegistrationFee, updates the SF_BRXXB0 row whose GHID00 is in Edit1, and
 * copies the names to the fee entry window. Edit1 must therefore be filled before the user
 * confirms.
 */
#include "registration/registrationresult.h"

#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

TfrmMZSF_GHXS00_LIST00::TfrmMZSF_GHXS00_LIST00(QWidget* parent) : TfrmRootModel(parent) {
    setObjectName(QStringLiteral("frmMZSF_GHXS00_LIST00"));
    setWindowTitle(QStringLiteral("挂号提示"));
    setModal(true);
    auto* v = new QVBoxLayout(this);
    auto* head = new QLabel(QStringLiteral("恭喜!病人挂号成功,请记录该病人的挂号号!"), this);
    QFont big = head->font();
    // The enlarged font is used for the heading and the four values, so a 9 point default becomes
    // 11; the captions keep the normal size.
    big.setPointSize(big.pointSize() + 2);
    big.setBold(true);
    head->setFont(big);
    v->addWidget(head);
    auto* g = new QGridLayout;
    // Adds a caption and an empty value label in one row and returns the value label, whose text
    // is set later through the member.
    const auto pair = [&](int row, const QString& caption, const char* name) {
        g->addWidget(new QLabel(caption, this), row, 0, Qt::AlignRight);
        auto* l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        l->setFont(big);
        g->addWidget(l, row, 1);
        return l;
    };
    lbGHH000 = pair(0, QStringLiteral("挂 号 号:"), "lbGHH000");
    lbBRXM00 = pair(1, QStringLiteral("姓  名:"), "lbBRXM00");
    lbBRGHLB = pair(2, QStringLiteral("挂号类别:"), "lbBRGHLB");
    lbGHF000 = pair(3, QStringLiteral("挂号费:"), "lbGHF000");
    v->addLayout(g);
    BitBtn1 = new QPushButton(QStringLiteral("退出(&Q)"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    // As the default button it also answers the Enter key, so the notice can be dismissed from the
    // keyboard.
    BitBtn1->setDefault(true);
    auto* h = new QHBoxLayout;
    h->addStretch();
    h->addWidget(BitBtn1);
    v->addLayout(h);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
}

// Returns the fee as text, ready to be bound again. Of several active rows for the category the
// one with the lowest GHFID0 counts: rows 3 and 7 with 12.00 and 15.00 give 12.00. Both a missing
// row and a null amount come back as zero.
QString FormalRegistrationFee(const QString& categoryNo) {
    DbQuery& q = dm().QueryTEMP;
    q.Close();
    q.SetSql(QStringLiteral("select coalesce(SFJE00, 0) from vw_sf_ghf000 where GHLBBH = cast(:lb as integer) and SFYY00 = 'N' "
                            "order by GHFID0 limit 1"));
    q.Bind("lb", categoryNo.trimmed());
    q.Open();
    const QString fee = q.IsEmpty() ? QStringLiteral("0") : q.Field(0).AsString();
    q.Close();
    return fee;
}

namespace {
// The number column `bm` is carried in the chosen row but not listed.
void resultLookup(TInputEditBDE* e, const QString& table, std::initializer_list<std::pair<const char*, const char*>> fields,
            const char* bm, const char* mc, const char* py, const char* wb) {
    TQueryOption o;
    o.TableName = table;
    // The order of the fields matters beyond display, because SelectedValues returns them by
    // position and the handlers in the constructor pick the number by index.
    for (const auto& f : fields)
        o.AddField(QLatin1String(f.first), QString::fromUtf8(f.second), 80, QLatin1String(f.first) != QLatin1String(bm));
    o.InputFieldBM = QLatin1String(bm);
    o.InputFieldMC = QLatin1String(mc);
    o.InputFieldPYM = QLatin1String(py);
    o.InputFieldWBM = QLatin1String(wb);
    e->setQueryOption(o);
}
}  // namespace

TFRMMZSF_BRZSGH::TFRMMZSF_BRZSGH(QWidget* feeEntry, QMdiArea* area) : TfrmOperateModel(area), feeEntry_(feeEntry) {
    setObjectName(QStringLiteral("FRMMZSF_BRZSGH"));
    setWindowTitle(QStringLiteral("病人挂号"));
    // Without a close button in the title bar the user is led through the two buttons, so leaving
    // unregistered goes through Button2Click, which also closes the fee entry.
    setWindowFlags(windowFlags() & ~Qt::WindowCloseButtonHint);
    // A small form in the middle of the window, however large the window is shown.
    auto* outer = new QGridLayout(this);
    auto* form = new QWidget(this);
    form->setFixedWidth(360);
    outer->addWidget(form, 1, 1);
    outer->setRowStretch(0, 1);
    outer->setRowStretch(2, 1);
    outer->setColumnStretch(0, 1);
    outer->setColumnStretch(2, 1);
    auto* g = new QGridLayout(form);
    const auto row = [&](int r, const QString& caption, const char* name) {
        g->addWidget(new QLabel(caption, this), r, 0, Qt::AlignRight);
        auto* e = new TInputEditBDE(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setMinimumWidth(200);
        g->addWidget(e, r, 1);
        return e;
    };
    InputEditBDE1 = row(0, QStringLiteral("挂号医生"), "InputEditBDE1");
    InputEditBDE2 = row(1, QStringLiteral("挂号科室"), "InputEditBDE2");
    InputEditBDE3 = row(2, QStringLiteral("挂号名称"), "InputEditBDE3");
    resultLookup(InputEditBDE1, QStringLiteral("BM_YGBM00"), {{"ZWXM00", "医生姓名"}, {"PYSM00", "拼音码"}, {"YGBH00", "编号"}, {"WBSM00", "五笔码"}},
           "YGBH00", "ZWXM00", "PYSM00", "WBSM00");
    // BMBH00 is the third field here, index 2, which the handler for this look-up reads into
    // Edit2.
    resultLookup(InputEditBDE2, QStringLiteral("BM_BMBM00"), {{"BMMC00", "科室名称"}, {"PYSM00", "拼音码"}, {"BMBH00", "编号"}, {"WBSM00", "五笔码"}},
           "BMBH00", "BMMC00", "PYSM00", "WBSM00");
    // LBBH00 comes second in this list, unlike the department's number, so its handler reads index
    // 1.
    resultLookup(InputEditBDE3, QStringLiteral("BM_GHLBB0"), {{"LBMC00", "挂号类别"}, {"LBBH00", "编号"}, {"PYSM00", "拼音码"}, {"WBSM00", "五笔码"}},
           "LBBH00", "LBMC00", "PYSM00", "WBSM00");
    // Hidden fields for the numbers behind the visible names. They are fetched again by object
    // name below, so the names in both places must agree.
    for (const char* n : {"Edit1", "Edit2", "Edit3"}) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(n));
        e->hide();
    }
    Edit1 = findChild<QLineEdit*>(QStringLiteral("Edit1"));
    Edit2 = findChild<QLineEdit*>(QStringLiteral("Edit2"));
    Edit3 = findChild<QLineEdit*>(QStringLiteral("Edit3"));
    Button1 = new QPushButton(QStringLiteral("确定"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("退出"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    auto* h = new QHBoxLayout;
    h->addStretch();
    h->addWidget(Button1);
    h->addWidget(Button2);
    g->addLayout(h, 3, 0, 1, 2);
    connect(Button1, &QPushButton::clicked, this, &TFRMMZSF_BRZSGH::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TFRMMZSF_BRZSGH::Button2Click);
    connect(InputEditBDE1, &QLineEdit::textChanged, this, &TFRMMZSF_BRZSGH::InputEditBDE1Change);
    // Each look-up sets its own number, so a department or category chosen after the doctor counts.
    connect(InputEditBDE2, &QLineEdit::textChanged, this, [this] {
        const QStringList& r = InputEditBDE2->SelectedValues();
        // Index 2 exists only if a row with at least three values was chosen; otherwise Edit2
        // keeps its number.
        if (r.size() > 2) Edit2->setText(r.value(2));
    });
    connect(InputEditBDE3, &QLineEdit::textChanged, this, [this] {
        const QStringList& r = InputEditBDE3->SelectedValues();
        if (r.size() > 1) Edit3->setText(r.value(1));
    });
    setAttribute(Qt::WA_DeleteOnClose);
    // Called last, since it goes through the three look-ups, which have to exist by then.
    FormShow();
}

void TFRMMZSF_BRZSGH::FormShow() {
    for (TInputEditBDE* e : {InputEditBDE1, InputEditBDE2, InputEditBDE3}) e->TakeOperatorDefaults(LoadedParameters.RTNRUM);
}

// Runs on each change of the doctor's text and looks for exactly that name. While a name is half
// typed nothing matches, and department, category and both numbers are cleared. If several doctors
// share the name, the lowest YGBH00 is taken. The left joins keep a doctor who has no department
// or default category, leaving those values empty.
void TFRMMZSF_BRZSGH::InputEditBDE1Change() {
    DbQuery& q = dm().QueryTEMP;
    q.Close();
    q.SetSql(QStringLiteral("select d.BMMC00, l.LBMC00, y.BMBH00, l.LBBH00 from BM_YGBM00 y "
                            "left join BM_BMBM00 d on d.BMBH00 = y.BMBH00 left join BM_GHLBB0 l on l.LBBH00 = y.MRGHLB "
                            "where y.ZWXM00 = :xm order by y.YGBH00 limit 1"));
    q.Bind("xm", InputEditBDE1->text().trimmed());
    q.Open();
    // The values are copied out before the shared query is closed, and the fields are set only
    // after that.
    const bool found = !q.IsEmpty();
    const QString dept = found ? q.Field(0).AsString() : QString(), category = found ? q.Field(1).AsString() : QString();
    const QString deptNo = found ? q.Field(2).AsString() : QString(), categoryNo = found ? q.Field(3).AsString() : QString();
    q.Close();
    {
        // Setting these texts would otherwise fire the look-ups' own handlers, which could put the
        // number of an earlier selection into Edit2 or Edit3. The block ends with this scope, so
        // later choices by the user work normally.
        const QSignalBlocker b2(InputEditBDE2), b3(InputEditBDE3);
        InputEditBDE2->setText(dept);
        InputEditBDE3->setText(category);
    }
    Edit2->setText(deptNo);
    Edit3->setText(categoryNo);
}

void TFRMMZSF_BRZSGH::Button1Click() {
    if (!AskYesNo(QStringLiteral("是否要挂号!"), QStringLiteral("提示"))) return;
    // The numbers are checked as well as the names, because a typed name that matched nothing
    // leaves its number empty and there would be nothing to save.
    if (InputEditBDE1->text().trimmed().isEmpty() || InputEditBDE2->text().trimmed().isEmpty() ||
        InputEditBDE3->text().trimmed().isEmpty() || Edit2->text().trimmed().isEmpty() || Edit3->text().trimmed().isEmpty()) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("所填的内容不完整，请检查输入完整后再进行操作!"), 2);
        return;
    }
    try {
        // The fee is looked up afresh from the category at the moment of saving, inside the try,
        // so a failure here also stops the update.
        const QString fee = FormalRegistrationFee(Edit3->text());
        DbQuery& q = dm().qryGeneral;
        q.Close();
        // The same fee goes into both GHJE00 and GHFZJE, which is why :je appears twice but is
        // bound once.
        q.SetSql(QStringLiteral("update SF_BRXXB0 set GHKS00 = cast(:ks as integer), GHLB00 = :lb, GHJE00 = cast(:je as numeric), "
                                "GHFZJE = cast(:je as numeric) where GHID00 = cast(:id as numeric)"));
        q.Bind("ks", Edit2->text().trimmed());
        q.Bind("lb", Edit3->text().trimmed());
        q.Bind("je", fee);
        q.Bind("id", Edit1->text().trimmed());
        q.ExecSQL();
        ExecSql(QStringLiteral("Commit"));
    } catch (const EDatabaseError& e) {
        // The form stays open with its entries after the rollback, so the user can try again.
        RollBackQuietly();
        ShowDbError(QStringLiteral("操作失败"), QStringLiteral("系统操作失败!"), e.message());
        return;
    }
    // The fee entry window is touched only after the commit, so it does not show a registration
    // that was not saved. It is optional, and a field it lacks is skipped.
    if (feeEntry_) {
        if (auto* e = feeEntry_->findChild<QLineEdit*>(QStringLiteral("edGHKS00"))) e->setText(InputEditBDE2->text());
        if (auto* e = feeEntry_->findChild<QLineEdit*>(QStringLiteral("edGHLB00"))) e->setText(InputEditBDE3->text());
    }
    ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("挂号操作成功!"), 2);
    close();
}

// Leaving without registering also closes the fee entry window, since fees may not be entered
// before a formal registration. Answering no keeps both open.
void TFRMMZSF_BRZSGH::Button2Click() {
    if (!AskYesNo(QStringLiteral(" 是否要退出！"), QStringLiteral("提示"))) return;
    ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("在没有进行正式挂号前不能进行费用登记!"), 2);
    if (feeEntry_) feeEntry_->close();
    close();
}
