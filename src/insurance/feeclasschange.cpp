#include "insurance/feeclasschange.h"

#include "cards/cardcheck.h"
#include "cards/cardinput.h"
#include "cards/cardreading.h"
#include "dictionaries/patientmarks.h"
#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/db/storedproc.h"
#include "foundation/loadedparameters.h"
#include "foundation/loginini.h"
#include "foundation/parametercache.h"
#include "foundation/session.h"
#include "foundation/text/numbers.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "insurance/exchange.h"
#include "platform/inputmethod/inputmethod.h"
#include "shell/windowregistry.h"

#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString kProcName = QStringLiteral("SP_SF_BRFB00_EDIT00");

bool isEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

}  // namespace

bool TFeeClassSearch::IsEmpty() const {
    for (const QString* v : {&cardNo, &name, &sex, &caseNo, &recordNo})
        if (!v->trimmed().isEmpty()) return false;
    return true;
}

void BuildFeeClassPatientQuery(const TFeeClassSearch& s, TGridQuery& q) {
    q.Close();
    QString sql = QStringLiteral(
        "select b.BRID00, f.FBMC00, y.YBMC00, b.BRXM00, b.BRXB00, b.BRBLH0, b.BRCSRQ, b.BRZJBH"
        "  from BM_BRXXB0 b left join BM_BRFBB0 f on f.FBBH00 = b.FBBH00"
        "  left join IC_YBBRLB y on y.FBBH00 = b.FBBH00 and y.YBLB00 = b.YBLB00"
        " where 1 = 1");
    DbBinds binds;
    const auto add = [&](const QString& value, const char* condition, const char* name, int pad) {
        const QString v = value.trimmed();
        if (v.isEmpty()) return;
        sql += QLatin1String(condition);
        binds.append({QLatin1String(name), pad > 0 ? PadRight(v, pad) : v});
    };
    add(s.cardNo,
        " and exists (select 1 from IC_YHXX00 c where c.BRID00 = b.BRID00 and c.ICKH00 = :card and c.ZT0000 = '1')",
        "card", 0);
    add(s.name, " and b.BRXM00 = :name", "name", 0);
    add(s.sex, " and b.BRXB00 = :sex", "sex", 0);
    add(s.caseNo, " and rpad(b.MRN000, 30) = :mrn", "mrn", 30);
    add(s.recordNo, " and rpad(b.BRBLH0, 30) = :blh", "blh", 30);
    q.SetIncremental(200, {QStringLiteral("BRID00")});
    q.SetSql(sql);
    for (const auto& b : binds) q.Bind(b.first, b.second);
}

QStringList LoadFeeClassNames() {
    DbQuery q(&dm().DBHis);
    if (GetCS(QStringLiteral("SF_BRFBBHXSKZ"), QStringLiteral("-1")).trimmed() != QLatin1String("-1")) {
        q.SetSql(QStringLiteral("select FBMC00 from BM_BRFBB0 where SF_SF_GETFBBH(:login, FBBH00, SFYX00) = 'Y'"
                                " order by XH0000, FBBH00"));
        q.Bind(QStringLiteral("login"), LoginSession.LoginId);
    } else {
        q.SetSql(QStringLiteral("select FBMC00 from vw_bm_brfbb0 order by FBBH00"));
    }
    q.Open();
    QStringList names;
    for (; !q.Eof(); q.Next()) names << q.Field(0).AsString().trimmed();
    q.Close();
    return names;
}

QStringList InsuranceClassNamesOf(const QString& feeClassName, int* feeClassNo) {
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral("select b.FBBH00, a.YBMC00 from BM_BRFBB0 b left join IC_YBBRLB a on a.FBBH00 = b.FBBH00"
                            " where b.FBMC00 = :fbmc order by b.FBBH00, a.YBLB00"));
    q.Bind(QStringLiteral("fbmc"), feeClassName.trimmed());
    q.Open();
    QStringList names;
    int no = 0;
    for (; !q.Eof(); q.Next()) {
        if (no == 0) no = q.Field(0).AsInteger();
        if (q.Field(0).AsInteger() != no || q.Field(1).IsNull()) continue;
        names << q.Field(1).AsString().trimmed();
    }
    q.Close();
    if (feeClassNo) *feeClassNo = no;
    return names;
}

bool HasRailwayInsuranceClass() {
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral("select 1 from IC_YBBRLB where YBLB00 = 'Z' limit 1"));
    q.Open();
    const bool found = !q.IsEmpty();
    q.Close();
    return found;
}

void ChooseSwipeExchangeFolder(bool railwayClass, const QString& caption) {
    const bool railway = railwayClass && AskYesNo(QStringLiteral("是否铁路医保病人,确认吗?"), caption);
    CurrentExchangeDir = railway ? LoginIniSettings.RailwayDir : LoginIniSettings.InsuranceDir;
    RailwayPatientFlag = railway;
}

Money UnsettledFeesWithoutCardFee(qint64 patientId) {
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral("select coalesce(sum(m.HJJE00), 0) from SF_FYMX00 m join kv_sf_unsettled f on f.DJH000 = m.DJH000"
                            " where f.BRID00 = :id and m.XMBH00 is distinct from :card"));
    q.Bind(QStringLiteral("id"), patientId);
    q.Bind(QStringLiteral("card"), static_cast<qint64>(LoadedParameters.IC_SFDM));
    q.Open();
    const Money sum = Money::parse(q.Field(0).AsString());
    q.Close();
    return sum;
}

bool StaffFeeClassRefused(const QString& feeClassName, const QString& patientCardNo) {
    const QString card = patientCardNo.trimmed();
    return feeClassName.contains(QStringLiteral("职工")) && LoadedParameters.SF_ZGFBJLKKHXZ == QLatin1String("Y") &&
           !card.isEmpty() && !card.startsWith(QStringLiteral("888"));
}

void TakeInsuranceReply(TFeeClassChange& c) {
    const TInsuranceExchangeState& x = InsuranceExchangeState;
    c.cardNo = x.value(QStringLiteral("cardno")).trimmed();
    c.insuranceId = x.value(QStringLiteral("id0000")).trimmed();
    c.insuranceClass = x.value(QStringLiteral("fzxmc0")).trimmed();
    c.status = x.value(QStringLiteral("gzztmc")).trimmed();
    c.region = x.value(QStringLiteral("xzqh00")).trimmed();
}

bool SaveFeeClassChange(const TFeeClassChange& c) {
    StoredProc proc(kProcName);
    proc.In(QStringLiteral("ad_BRID00"), c.patientId)
        .In(QStringLiteral("as_FBMC00"), c.feeClassName.trimmed())
        .In(QStringLiteral("as_YBKH00"), c.cardNo)
        .In(QStringLiteral("as_YBID00"), c.insuranceId)
        .In(QStringLiteral("as_YBLB00"), c.insuranceClass)
        .In(QStringLiteral("as_BRZTQK"), c.status)
        .In(QStringLiteral("as_tsBZ00"), c.modeFlag)
        .In(QStringLiteral("ad_CZY000"), LoginSession.OperatorId)
        .In(QStringLiteral("as_CZYXM0"), LoginSession.OperatorName)
        .Messages()
        .In(QStringLiteral("as_XZQH00"), c.region);
    const QString patient = QString::number(c.patientId);
    try {
        dm().ExecProc(proc);
        if (proc.Failed()) {
            RollBackQuietly();
            ShowDetailMessage(QStringLiteral("操作失败"), proc.YHMSG0(), proc.SYSMSG());
            return false;
        }
        // The mark joins the change's unit: the patient never carries a new class with an old mark.
        if (CountSelfPayInsuredMark(patient, QStringLiteral("0")) > 0) {
            const bool insured = c.feeClassName.trimmed() == QStringLiteral("医保");
            SetSelfPayInsuredMark(patient, QString(), QString(), QStringLiteral("EDIT"),
                                  insured ? QStringLiteral("0") : QStringLiteral("1"), MarkUnit::Caller);
        }
        ExecSql(QStringLiteral("Commit"));
        return true;
    } catch (const EDatabaseError& e) {
        RollBackQuietly();
        ShowDbError(QStringLiteral("非法操作"), QStringLiteral("病人费别修改失败,请稍侯再试!"),
                    e.message() + QStringLiteral("执行存储过程SP_SF_BRFB00_EDIT00出错!"));
        return false;
    }
}

// ---- the window --------------------------------------------------------------------------------

TfrmZYSF_FBEDIT::TfrmZYSF_FBEDIT(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmZYSF_FBEDIT"));
    setWindowTitle(QStringLiteral("一般门诊病人费别修改"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* root = new QVBoxLayout(this);

    auto* search = new QGroupBox(QStringLiteral("病人查询"), this);
    auto* g = new QGridLayout(search);
    const auto edit = [&](const char* name, const char* caption, int row, int col) {
        auto* e = new QLineEdit(search);
        e->setObjectName(QLatin1String(name));
        auto* l = new QLabel(QString::fromUtf8(caption), search);
        l->setBuddy(e);
        g->addWidget(l, row, col);
        g->addWidget(e, row, col + 1);
        return e;
    };
    edICKH00 = edit("edICKH00", "就诊卡号", 0, 0);
    edICKH00->setReadOnly(true);
    BitBtn1 = new QPushButton(QStringLiteral("读卡(&R)"), search);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    g->addWidget(BitBtn1, 0, 2);
    edBRXM00 = edit("edBRXM00", "姓    名", 0, 3);
    auto* sexLabel = new QLabel(QStringLiteral("性别"), search);
    cbBRXB00 = new QComboBox(search);
    cbBRXB00->setObjectName(QStringLiteral("cbBRXB00"));
    cbBRXB00->addItems({QString(), QStringLiteral("男"), QStringLiteral("女")});
    sexLabel->setBuddy(cbBRXB00);
    g->addWidget(sexLabel, 0, 5);
    g->addWidget(cbBRXB00, 0, 6);
    edBRBLH0 = edit("edBRBLH0", "病 历 号", 1, 0);
    edMRN000 = new QLineEdit(search);
    edMRN000->setObjectName(QStringLiteral("edMRN000"));
    edMRN000->setVisible(false);
    btnQuery = new QPushButton(QStringLiteral("查询(&U)"), search);
    btnQuery->setObjectName(QStringLiteral("btnQuery"));
    g->addWidget(btnQuery, 1, 6);
    root->addWidget(search);

    qryPatients = new TGridQuery(this);
    DBGridEh1 = new TDBGridEh(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->SetDataSet(qryPatients);
    const struct {
        const char* field;
        const char* title;
        int width;
    } columns[] = {{"FBMC00", "费别名称", 90}, {"YBMC00", "投保类别", 110}, {"BRXM00", "姓名", 80},
                   {"BRXB00", "性别", 44},     {"BRBLH0", "病历号", 120},   {"BRCSRQ", "出生日期", 80},
                   {"BRZJBH", "证件编号", 170}};
    for (const auto& c : columns) DBGridEh1->AddColumn(QLatin1String(c.field), QString::fromUtf8(c.title), c.width);
    DBGridEh1->horizontalHeader()->setStretchLastSection(true);
    root->addWidget(DBGridEh1, 1);

    auto* change = new QGroupBox(QStringLiteral("费别修改"), this);
    auto* c = new QGridLayout(change);
    auto* fbLabel = new QLabel(QStringLiteral("新费别名称(&N)"), change);
    cbFBMC00 = new QComboBox(change);
    cbFBMC00->setObjectName(QStringLiteral("cbFBMC00"));
    cbFBMC00->setEditable(true);
    cbFBMC00->setInsertPolicy(QComboBox::NoInsert);
    fbLabel->setBuddy(cbFBMC00);
    auto* ybLabel = new QLabel(QStringLiteral("新投保类别"), change);
    edYBMC00 = new TInputEditBDE(change);
    edYBMC00->setObjectName(QStringLiteral("edYBMC00"));
    ybLabel->setBuddy(edYBMC00);
    TQueryOption o;
    o.TableName = QStringLiteral("VW_SF_YBBRLB");
    o.AddField(QStringLiteral("YBMC00"), QStringLiteral("投保类别"), 120);
    o.AddField(QStringLiteral("PYSM00"), QStringLiteral("拼音码"), 60);
    o.AddField(QStringLiteral("WBSM00"), QStringLiteral("五笔码"), 60);
    o.AddField(QStringLiteral("FBMC00"), QStringLiteral("费别"), 60);
    o.InputFieldBM = QStringLiteral("YBLB00");
    o.InputFieldMC = QStringLiteral("YBMC00");
    o.InputFieldPYM = QStringLiteral("PYSM00");
    o.InputFieldWBM = QStringLiteral("WBSM00");
    edYBMC00->setQueryOption(o);
    edYBMC00->setEnabled(false);
    c->addWidget(fbLabel, 0, 0);
    c->addWidget(cbFBMC00, 0, 1);
    c->addWidget(ybLabel, 0, 2);
    c->addWidget(edYBMC00, 0, 3);
    auto* hint = new QLabel(QStringLiteral("友情提示：费别修改后，对病人今后的记账金额会发生变化，但历史已记账的，则不发生改变！"), change);
    hint->setObjectName(QStringLiteral("lbHint"));
    hint->setStyleSheet(QStringLiteral("color: #b00000"));
    hint->setWordWrap(true);
    c->addWidget(hint, 1, 0, 1, 4);
    c->setColumnStretch(1, 1);
    c->setColumnStretch(3, 1);
    root->addWidget(change);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnSave = new QPushButton(QStringLiteral("保存(&S)"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnExit = new QPushButton(QStringLiteral("退出(&X)"), this);
    btnExit->setObjectName(QStringLiteral("btnExit"));
    buttons->addWidget(btnSave);
    buttons->addWidget(btnExit);
    root->addLayout(buttons);
    btnSave->setEnabled(false);
    btnSave->setAutoDefault(false);
    btnQuery->setAutoDefault(false);
    BitBtn1->setAutoDefault(false);
    btnExit->setAutoDefault(false);

    connect(btnQuery, &QPushButton::clicked, this, &TfrmZYSF_FBEDIT::Search);
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmZYSF_FBEDIT::ReadCard);
    connect(btnSave, &QPushButton::clicked, this, &TfrmZYSF_FBEDIT::Save);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
    connect(cbFBMC00, &QComboBox::currentTextChanged, this, [this] { FeeClassChosen(); });
    connect(edICKH00, &QLineEdit::textChanged, this, [](const QString& t) { CardInput::NoteChange(t, AppClock::now()); });
    for (QWidget* w : {static_cast<QWidget*>(edICKH00), static_cast<QWidget*>(edBRBLH0), static_cast<QWidget*>(edMRN000),
                       static_cast<QWidget*>(cbFBMC00)})
        w->installEventFilter(this);
    resize(900, 560);
}

void TfrmZYSF_FBEDIT::SetMode(const QString& mode) {
    const bool all = mode == QStringLiteral("全部门诊病人费别修改");
    modeFlag_ = all ? QStringLiteral("1") : QStringLiteral("2");
    setWindowTitle(all ? QStringLiteral("全部门诊病人费别修改") : QStringLiteral("一般门诊病人费别修改"));
}

void TfrmZYSF_FBEDIT::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (shown_) return;
    shown_ = true;
    SetupCardEdit(BitBtn1, edICKH00);
    SetImeName(edBRXM00, LoadedParameters.HZSRF0);
    edYBMC00->TakeOperatorDefaults(LoadedParameters.RTNRUM > 0 ? LoadedParameters.RTNRUM : 30);
    try {
        feeClassNames_ = LoadFeeClassNames();
        ExecSql(QStringLiteral("RollBack"));
    } catch (const EDatabaseError& e) {
        RollBackQuietly();
        ShowDbError(QStringLiteral("错误"), QStringLiteral("读取费别失败"), e.message());
    }
    const QSignalBlocker block(cbFBMC00);
    cbFBMC00->clear();
    cbFBMC00->addItem(QString());
    cbFBMC00->addItems(feeClassNames_);
    cbFBMC00->setCurrentIndex(0);
}

bool TfrmZYSF_FBEDIT::ListOpen() const { return qryPatients->Active() && !qryPatients->IsEmpty(); }

qint64 TfrmZYSF_FBEDIT::ShownPatientId() const {
    if (!ListOpen()) return 0;
    const int row = std::max(0, DBGridEh1->Row());
    return qryPatients->Field(row, qryPatients->FieldIndex(QStringLiteral("BRID00"))).AsInt64();
}

QString TfrmZYSF_FBEDIT::shownPatientCard() const {
    const qint64 id = ShownPatientId();
    return id > 0 ? GetPatientCardNo(id).trimmed() : QString();
}

void TfrmZYSF_FBEDIT::closeList() {
    qryPatients->Close();
    btnSave->setEnabled(false);
}

void TfrmZYSF_FBEDIT::Search() {
    TFeeClassSearch s{edICKH00->text(), edBRXM00->text(), cbBRXB00->currentText(), edMRN000->text(), edBRBLH0->text()};
    if (s.IsEmpty()) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("请先输入查询条件后再进行操作!"), IconWarning);
        edICKH00->setFocus();
        return;
    }
    searchedCardNo_ = s.cardNo.trimmed();
    try {
        BuildFeeClassPatientQuery(s, *qryPatients);
        qryPatients->Open();
    } catch (const EDatabaseError& e) {
        closeList();
        RollBackQuietly();
        ShowDbError(QStringLiteral("错误"), QStringLiteral("查询病人信息失败"), e.message());
        return;
    }
    if (qryPatients->IsEmpty()) {
        closeList();
        ShowCaptionedBox(QStringLiteral("信息提示"), QStringLiteral("没有满足条件的病人信息!"), IconInformation);
        edICKH00->setFocus();
        return;
    }
    DBGridEh1->SetCurrentCell(0, 0);
    const QString own = shownPatientCard();
    if (!own.isEmpty() && own != searchedCardNo_) {
        closeList();
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("该病人是持卡病人,请确认就诊卡已放好后,再进行本操作!"), IconWarning);
        edBRBLH0->setFocus();
        return;
    }
    btnSave->setEnabled(true);
    cbFBMC00->setFocus();
}

void TfrmZYSF_FBEDIT::ReadCard() {
    PromptInsertCard(1);
    QString card;
    if (!ReadCardChecked(QStringLiteral("1"), card).isEmpty()) {
        edICKH00->setText(card.trimmed());
        Search();
    } else {
        closeList();
    }
}

void TfrmZYSF_FBEDIT::FeeClassChosen() {
    const QString fb = cbFBMC00->currentText().trimmed();
    edYBMC00->clear();
    edYBMC00->ForgetChoice();
    insuranceNames_.clear();
    if (fb.isEmpty()) {
        edYBMC00->setEnabled(false);
        return;
    }
    int no = 0;
    insuranceNames_ = InsuranceClassNamesOf(fb, &no);
    edYBMC00->setEnabled(true);
    // The fee class's own number narrows the look-up: no typed text reaches the SQL.
    edYBMC00->QueryOption().FilterStr = QStringLiteral("FBBH00 = %1").arg(no);
    if (!insuranceNames_.isEmpty()) edYBMC00->setText(insuranceNames_.first());
}

bool TfrmZYSF_FBEDIT::FeeClassLeft() {
    const QString fb = cbFBMC00->currentText();
    if (!StaffFeeClassRefused(fb, shownPatientCard())) return true;
    checkingFeeClass_ = true;
    ShowCaptionedBox(QStringLiteral("提示"),
                     QStringLiteral("该病人的新费别为职工,职工病人的诊疗卡卡号必须以888开头,该卡号不是以888开头!"), IconWarning);
    cbFBMC00->setCurrentIndex(0);
    cbFBMC00->setEditText(QString());
    checkingFeeClass_ = false;
    QTimer::singleShot(0, cbFBMC00, [this] { cbFBMC00->setFocus(); });
    return false;
}

void TfrmZYSF_FBEDIT::Save() {
    if (!ListOpen()) return;
    // 1
    if (!AskYesNo(QStringLiteral("确认要对该病人的费别进行修改吗?"), QStringLiteral("确认提示"))) return;
    // 2
    if (!edICKH00->text().trimmed().isEmpty() && !CheckCardMatchesPatient(edICKH00->text().trimmed())) return;
    // 3
    const QString fb = cbFBMC00->currentText().trimmed();
    if (fb.isEmpty()) {
        ShowCaptionedBox(QStringLiteral("信息提示"), QStringLiteral("请先输入病人的新费别名称!"), IconInformation);
        cbFBMC00->setFocus();
        return;
    }
    if (!feeClassNames_.contains(fb)) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("您所选择的病人的新费别名称不是有效的费别名称,请重新输入!"), IconWarning);
        cbFBMC00->setFocus();
        return;
    }
    if (!FeeClassLeft()) return;
    TFeeClassChange change;
    change.patientId = ShownPatientId();
    change.feeClassName = fb;
    change.modeFlag = modeFlag_;
    try {
        // 4
        const Money unsettled = UnsettledFeesWithoutCardFee(change.patientId);
        ExecSql(QStringLiteral("RollBack"));  // nothing read stays open over the questions
        if (unsettled > Money() && !AskYesNo(QStringLiteral("该病人还有未结算的费用，是否要转?"), QStringLiteral("提示"))) return;
        // 5
        change.insuranceClass = edYBMC00->text().trimmed();
        // 6
        if (fb == QStringLiteral("医保") && LoadedParameters.XT_YBFSJK == QLatin1String("Y")) {
            if (!AskYesNo(QStringLiteral("确认已将医保病人的医保卡放入医保读卡器中,确认吗?"), QStringLiteral("读卡确认"))) return;
            const bool railwayClass = HasRailwayInsuranceClass();
            ExecSql(QStringLiteral("RollBack"));
            ChooseSwipeExchangeFolder(railwayClass, QStringLiteral("医保类别"));
            const int nameField = qryPatients->FieldIndex(QStringLiteral("BRXM00"));
            InsuranceExchangeState.PatientName =
                qryPatients->Field(std::max(0, DBGridEh1->Row()), nameField).AsString().trimmed();
            if (!WriteInsuranceRequest(QStringLiteral("门诊挂号_刷卡"), QString())) {
                ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("医保接口文件生成失败,医保操作失败!"), IconWarning);
                return;
            }
            if (RunInsuranceExchangeWait(QStringLiteral("Timer_YBGH")) != QDialog::Accepted) return;
            TakeInsuranceReply(change);
        }
    } catch (const EDatabaseError& e) {
        RollBackQuietly();
        ShowDbError(QStringLiteral("错误"), QStringLiteral("查询病人信息失败"), e.message());
        return;
    }
    // 7, 8
    if (!SaveFeeClassChange(change)) return;
    // 9
    accept();
}

bool TfrmZYSF_FBEDIT::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        int key = k->key();
        if (watched == edICKH00) {
            const bool enter = isEnter(key);
            try {
                ReadPatientCard(QStringLiteral("1"), QStringLiteral("1"), edICKH00, key);
            } catch (const std::exception&) {
                edICKH00->clear();
            }
            if (!enter) return false;
            if (!edICKH00->text().trimmed().isEmpty()) Search();
            return true;
        }
        if ((watched == edBRBLH0 || watched == edMRN000) && isEnter(key)) {
            Search();
            return true;
        }
    }
    // Only a move of the operator's leaves the field: a box or question opening takes the focus too.
    if (event->type() == QEvent::FocusOut && watched == cbFBMC00 && !checkingFeeClass_) {
        const Qt::FocusReason why = static_cast<QFocusEvent*>(event)->reason();
        if (why != Qt::ActiveWindowFocusReason && why != Qt::PopupFocusReason) FeeClassLeft();
    }
    return QDialog::eventFilter(watched, event);
}

KAVREL_REGISTER_WINDOW(TfrmZYSF_FBEDIT, [](const TWindowRequest& r) {
    auto* w = new TfrmZYSF_FBEDIT(r.owner);
    w->SetMode(r.mode);
    return w;
});
