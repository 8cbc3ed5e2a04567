/*
 * Loads one uncharged order into a draft, shows it in a dialog and writes the changes back with
 * the detail rows. EditOrderNo and EditVisitDeptNo must be set before the dialog appears, since
 * the first show event runs FormShow, which loads the draft and fills the fields from it. The ids
 * behind the picker texts are kept in separate choice lists that follow the text changes, and a
 * new item also rebuilds the draft's details. BtnSaveClick reads the detail rows back, checks the
 * fields and hands a Change to OrderEditDraft::Save, which commits it or rolls it back.
 */
#include "orders/orderedit.h"

#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "foundation/ui/expandcombobox.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "foundation/ui/usermaskedit.h"
#include "orders/orderdesk.h"
#include "orders/yjorderprocs.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

// The order FormShow loads; 0 leaves the dialog empty.
double EditOrderNo = 0;
// Used as the requesting department when another item is picked and its executing departments are
// looked up again.
qint64 EditVisitDeptNo = 0;

namespace {

// A dictionary look-up's listed columns: the name and code shown, the pinyin and wubi codes, and a
// hidden id when the look-up has one; searched by any of the four.
void orderEditLookup(TInputEditBDE* e, const QString& table, const QString& nameField, const QString& nameCaption,
                     const QString& codeField, const QString& codeCaption, const QString& idField = QString()) {
    // The order of the AddField calls matters: the dialog reads a choice by position, with the
    // name at 0, the code at 1 and the id at 4. A field put in between would shift the id that
    // gets saved.
    TQueryOption& o = e->QueryOption();
    if (!table.isEmpty()) o.TableName = table;
    o.AddField(nameField, nameCaption, 120);
    o.AddField(codeField, codeCaption, 70);
    o.AddField(QStringLiteral("pysm00"), QStringLiteral("pysm00"), 60);
    o.AddField(QStringLiteral("wbsm00"), QStringLiteral("wbsm00"), 60);
    if (!idField.isEmpty()) o.AddField(idField, idField, 0, false);
    o.InputFieldBM = codeField;
    o.InputFieldMC = nameField;
    o.InputFieldPYM = QStringLiteral("pysm00");
    o.InputFieldWBM = QStringLiteral("wbsm00");
}

QString orderEditText(const DbQuery& q, const char* name) { return q.FieldByName(QString::fromLatin1(name)).AsString().trimmed(); }

}  // namespace

bool OrderEditDraft::Load(double order) {
    *this = OrderEditDraft();
    // The draft has already been reset at this point, so a second load cannot add to the lists of
    // the first, and a false result leaves the defaults.
    if (order == 0) return false;
    DbQuery q(&dm().DBHis);
    // The conditions repeat what makes an order editable: one of three states, not charged, not a
    // reversal and ycx000 'N'. An order that changed since the caller listed it finds no row here,
    // and Load returns false.
    q.SetSql(QStringLiteral("select brid00, zyghid, yjdjh0, yjfzh0, zyhghh, brxm00, yexm00, zlxmjc, xb0000, csrq00, kdysxm, "
                            "kdksmc, zlxmid, zdid00, jzbz00, bwmc00, bz0000, zdmc00, mzzybz, kdksbh, kdys00, sl0000, yjksbh, "
                            "zxksmc, kdbq00 from vw_yj_yw0000_wzx where yjdjh0 = :o and xmzt00 in ('0', '5', '1') "
                            "and sfdjh0 = 0 and coalesce(cxdjh0, 0) = 0 and ycx000 = 'N'"));
    q.Bind(QStringLiteral("o"), static_cast<qint64>(order));
    q.Open();
    if (q.IsEmpty()) return false;
    orderNo = order;
    patientId = orderEditText(q, "brid00").toDouble();
    visitId = orderEditText(q, "zyghid").toDouble();
    groupNo = orderEditText(q, "yjfzh0").toDouble();
    number = orderEditText(q, "zyhghh");
    name = orderEditText(q, "brxm00");
    newborn = orderEditText(q, "yexm00");
    itemName = orderEditText(q, "zlxmjc");
    sex = orderEditText(q, "xb0000");
    birth = orderEditText(q, "csrq00");
    doctorName = orderEditText(q, "kdysxm");
    orderDeptName = orderEditText(q, "kdksmc");
    itemId = orderEditText(q, "zlxmid").toLongLong();
    diagnosisCode = orderEditText(q, "zdid00");
    // Flags are reduced to two values, here and for kind below, so later comparisons with "Y" and
    // "1" need no third case.
    emergency = orderEditText(q, "jzbz00") == u"Y" ? QStringLiteral("Y") : QStringLiteral("N");
    bodyPart = orderEditText(q, "bwmc00");
    remark = orderEditText(q, "bz0000");
    diagnosisName = orderEditText(q, "zdmc00");
    kind = orderEditText(q, "mzzybz") == u"1" ? QStringLiteral("1") : QStringLiteral("0");
    orderDept = orderEditText(q, "kdksbh").toLongLong();
    doctor = orderEditText(q, "kdys00").toLongLong();
    // Passing the text through Quantity gives it one uniform spelling; an unreadable amount
    // becomes the default Quantity.
    quantity = Quantity::tryParse(orderEditText(q, "sl0000")).value_or(Quantity()).toString();
    execDept = orderEditText(q, "yjksbh").toLongLong();
    execDeptName = orderEditText(q, "zxksmc");
    ward = orderEditText(q, "kdbq00");
    q.Close();

    // The order row carries the item's id but not its code, which the fallback detail below and
    // the dialog's item choice both need.
    q.SetSql(QStringLiteral("select zlxmbh from bm_zlzd00 where zlxmid = :z"));
    q.Bind(QStringLiteral("z"), itemId);
    q.Open();
    itemCode = q.IsEmpty() ? QString() : q.Field(0).AsString().trimmed();
    q.Close();

    // Newborns and wards are read for inpatients only; for an outpatient both lists stay empty.
    if (kind == u"1") {
        // The empty first entry stands for the patient without a newborn, so an order with no
        // newborn name finds its place at index 0.
        newborns = {QString()};
        q.SetSql(QStringLiteral("select yexm00 from bq_jsxx00 where zyid00 = :v order by yexm00"));
        q.Bind(QStringLiteral("v"), static_cast<qint64>(visitId));
        for (q.Open(); !q.Eof(); q.Next()) newborns << q.Field(0).AsString().trimmed();
        q.Close();
        // the stay's wards, the latest entered first
        q.SetSql(QStringLiteral("select b.bmmc00, l.bqh000 from bq_brldxx l join bm_bmbm00 b on b.bmbh00 = l.bqh000 "
                                "where l.zyid00 = :v group by b.bmmc00, l.bqh000 "
                                "order by max(concat(l.qsrq00, l.qssj00)) desc"));
        // Grouping lists a ward once even if the patient returned to it, placed by its latest
        // entry. FormShow relies on this order when it preselects the first ward.
        q.Bind(QStringLiteral("v"), static_cast<qint64>(visitId));
        for (q.Open(); !q.Eof(); q.Next()) wards << qMakePair(q.Field(0).AsString().trimmed(), q.Field(1).AsString().trimmed());
        q.Close();
    }

    // the item's detail entries, checked where the order keeps them
    q.SetSql(QStringLiteral("select zlxmjc, zxmid0, zxmbh0 from VW_YS_YWMXXM where SJXMID = :z order by zxmbh0"));
    q.Bind(QStringLiteral("z"), itemId);
    // Entries start unticked and without a quantity; the order's own detail rows fill both in
    // further down.
    for (q.Open(); !q.Eof(); q.Next())
        details << Detail{q.Field(0).AsString().trimmed(), QString(), q.Field(1).AsString().toLongLong(),
                          q.Field(2).AsString().trimmed(), false};
    q.Close();
    // An item without sub-items is its own single detail, ticked from the start, because saving
    // demands at least one ticked entry.
    if (details.isEmpty()) details << Detail{itemName, quantity, itemId, itemCode, true};
    // The inner select shortens 13-character codes to ten, so a detail row whose own code has 13
    // characters finds no match and drops out. With rows '0102030405' and '0102030405001' the list
    // holds '0102030405' twice: the first row is kept, the second is not.
    q.SetSql(QStringLiteral(
        "select m.zlxmid, m.sl0000 from YJ_YWXMMX m join bm_zlzd00 z on z.zlxmid = m.zlxmid "
        "where m.yjdjh0 = :o and z.zlxmbh in (select case when length(z2.zlxmbh) = 13 then substr(z2.zlxmbh, 1, 10) "
        "else z2.zlxmbh end from YJ_YWXMMX m2 join bm_zlzd00 z2 on z2.zlxmid = m2.zlxmid where m2.yjdjh0 = :o)"));
    q.Bind(QStringLiteral("o"), static_cast<qint64>(order));
    for (q.Open(); !q.Eof(); q.Next()) {
        const qint64 id = q.Field(0).AsString().toLongLong();
        const QString sl = Quantity::tryParse(q.Field(1).AsString()).value_or(Quantity()).toString();
        // Stored rows are matched by item id. A row whose item is not among the listed entries
        // changes nothing here.
        for (Detail& d : details)
            if (d.itemId == id) {
                d.checked = true;
                d.quantity = sl;
            }
    }
    q.Close();

    // every executing department of the item, the order's own among them
    q.SetSql(QStringLiteral("select BMMC00, BMBH00 from VW_YS_YJZXKS where ZLXMID = :z order by BMBH00"));
    q.Bind(QStringLiteral("z"), itemId);
    bool ownListed = false;
    for (q.Open(); !q.Eof(); q.Next()) {
        execDepts << qMakePair(q.Field(0).AsString().trimmed(), q.Field(1).AsString().trimmed());
        ownListed = ownListed || q.Field(1).AsString().toLongLong() == execDept;
    }
    q.Close();
    // The order's department may be missing from the view. Adding it keeps it selectable, so the
    // order can be saved without moving it elsewhere.
    if (!ownListed) execDepts << qMakePair(execDeptName, QString::number(execDept));

    // The visit is looked up by patient id alone. Its three classes decide which items the picker
    // offers; they are not part of what Save writes.
    const OrderVisit v = LookupOrderVisit(patientId, QString(), QString());
    insuranceClass = v.insuranceClass;
    insuredClass = v.insuredClass;
    feeClassNo = v.feeClassNo;
    return true;
}

// Rebuilds the details after another item was picked. The list is emptied first, so item 0 or a
// failing query leaves none of the previous item's entries behind.
void OrderEditDraft::DetailsForItem(qint64 item, const QString& code, const QString& quantityText) {
    details.clear();
    if (item == 0) return;
    DbQuery q(&dm().DBHis);
    // the item's sub-items: its code and three characters more
    q.SetSql(QStringLiteral("select zlxmjc, zlxmid, zlxmbh, gdxmbz from vw_bm_zlzd00 where zlxmbh like :code escape '\\' "
                            "and length(zlxmbh) <= 10 and SFYXSQ = 'Y' order by zlxmbh"));
    // Each underscore stands for exactly one character, and the code is escaped so that its own
    // characters are not read as wildcards. Code "0102" finds "0102001" but not "0102001003". A
    // code of eight or more characters finds nothing because of the length limit of ten, and the
    // item becomes its own detail.
    q.Bind(QStringLiteral("code"), EscapeLikeText(code.trimmed()) + QStringLiteral("___"));
    // Entries with gdxmbz 'Y' start ticked. The quantity stays empty, which Save counts as 1.
    for (q.Open(); !q.Eof(); q.Next())
        details << Detail{q.Field(0).AsString().trimmed(), QString(), q.Field(1).AsString().toLongLong(),
                          q.Field(2).AsString().trimmed(), q.Field(3).AsString().trimmed() == u"Y"};
    q.Close();
    // Here the quantity typed for the order becomes that of the single detail, unlike the
    // sub-items above.
    if (details.isEmpty()) {
        q.SetSql(QStringLiteral("select zlxmjc from bm_zlzd00 where zlxmid = :z"));
        q.Bind(QStringLiteral("z"), item);
        q.Open();
        details << Detail{q.IsEmpty() ? QString() : q.Field(0).AsString().trimmed(), quantityText.trimmed(), item,
                          code.trimmed(), true};
        q.Close();
    }
}

// Returns the index to select, or -1 when the user has to choose. The department shown before is
// kept if the new list has the same name; otherwise a single entry is taken by itself. Two entries
// with neither shown before give -1, which BtnSaveClick refuses.
int OrderEditDraft::LoadEditExecDepts(qint64 item, qint64 visitDept, const QString& shownBefore) {
    execDepts = EditExecDepts(item, visitDept);
    for (int i = 0; i < execDepts.size(); ++i)
        if (!shownBefore.isEmpty() && execDepts[i].first == shownBefore) return i;
    return execDepts.size() == 1 ? 0 : -1;
}

// Takes the edited fields from the Change, but the order number, the kind and the ticked details
// from the draft, so readDetails has to run before it.
void OrderEditDraft::Save(const Change& c) const {
    YjOrderFields f;
    f.orderNo = static_cast<qint64>(orderNo);
    f.execDept = c.execDept;
    f.newborn = c.newborn;
    f.name = c.name;
    f.sex = c.sex;
    f.birthDate = c.birth;
    f.itemId = c.itemId;
    f.doctor = c.doctor;
    f.orderDept = c.orderDept;
    f.enteredBy = LoginSession.OperatorName;
    f.emergency = c.emergency == u"Y";
    f.bodyPart = c.bodyPart;
    f.diagnosis = c.diagnosisCode;
    f.quantity = Quantity::parse(c.quantity);
    f.remark = c.remark;
    // An outpatient order, or one with no ward chosen, gets a null ward rather than the number 0.
    f.ward = kind == u"1" && !c.ward.isEmpty() ? QVariant(c.ward.toLongLong()) : QVariant();
    // Unticked entries are left out altogether. A ticked entry with an empty quantity counts as 1,
    // one with "2" as 2.
    for (const Detail& d : details)
        if (d.checked)
            f.details << YjOrderDetail{d.itemId, d.quantity.trimmed().isEmpty() ? Quantity::of(1) : Quantity::parse(d.quantity)};
    try {
        // the change with its detail rows, priced again with it; a pricing failure undoes only itself
        YjChangeOrder(f);
        // The inner catch lets the order change be committed even when pricing fails; without it
        // the outer catch would roll the whole change back.
        try {
            YjPriceOrder(static_cast<qint64>(orderNo));
        } catch (const EDatabaseError&) {
        }
        ExecSql(QStringLiteral("Commit"));
    } catch (const EDatabaseError&) {
        // The rollback comes before the rethrow, so the caller can show its message with no
        // half-made change pending.
        RollBackQuietly();
        throw;
    }
}

// Creates the fields, the pickers with their look-ups, the layout and the signal connections. No
// order is read here; that waits for the first show event.
TfrmYJ_XmEdit::TfrmYJ_XmEdit(QWidget* parent) : TfrmRootModel(parent) {
    setObjectName(QStringLiteral("frmYJ_XmEdit"));
    setWindowTitle(QStringLiteral("修改医技项目"));
    // FormKeyDown tells the fields apart by their sender, so it needs to see the keys of the child
    // widgets first.
    setKeyPreview(true);
    resize(550, 370);
    auto line = [this](const char* name, int maxLength = 0) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        if (maxLength > 0) e->setMaxLength(maxLength);
        return e;
    };
    // Shared setup of the pickers. Table, columns and filter differ and are added by each caller.
    auto picker = [this](const char* name, int maxLength) {
        auto* e = new TInputEditBDE(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setMaxLength(maxLength);
        e->setDataBaseName(QStringLiteral("His_DB"));
        e->QueryOption().RecordNumber = 30;
        return e;
    };
    EdtZyhghh = line("EdtZyhghh");
    Edtxm = line("Edtxm");
    Edtxb = line("Edtxb");
    UMEdtCsrq = line("UMEdtCsrq");
    CmbBoxYe = new TExpandComboBox(this);
    CmbBoxYe->setObjectName(QStringLiteral("CmbBoxYe"));
    EdtBrlb = line("EdtBrlb");
    EdtKb = line("EdtKb");
    // These fields show the patient and cannot be edited, yet BtnSaveClick reads name, sex, birth
    // date and newborn back from them, so what is put into them is also what gets saved.
    for (QWidget* w : {static_cast<QWidget*>(EdtZyhghh), static_cast<QWidget*>(Edtxm), static_cast<QWidget*>(Edtxb),
                       static_cast<QWidget*>(UMEdtCsrq), static_cast<QWidget*>(CmbBoxYe), static_cast<QWidget*>(EdtBrlb)})
        w->setEnabled(false);
    EdtKb->setReadOnly(true);

    // No table is set here: view and filter depend on the patient's insurance classes, which are
    // known only after loading, so FormShow sets them.
    InpEdtSqxm = picker("InpEdtSqxm", 40);
    {
        TQueryOption& o = InpEdtSqxm->QueryOption();
        o.AddField(QStringLiteral("zlxmjc"), QStringLiteral("诊疗项目简称"), 160);
        o.AddField(QStringLiteral("zlxmbh"), QStringLiteral("项目编号"), 80);
        o.AddField(QStringLiteral("SFJE00"), QStringLiteral("收费金额"), 70);
        o.AddField(QStringLiteral("wbsm00"), QStringLiteral("五笔码"), 60);
        // The hidden id must stay the fifth column, because itemChoice_.value(4) is read as the
        // item id.
        o.AddField(QStringLiteral("zlxmid"), QStringLiteral("zlxmid"), 0, false);
        o.AddField(QStringLiteral("pysm00"), QStringLiteral("拼音码"), 60);
        o.AddField(QStringLiteral("YBLBMC"), QStringLiteral("医保类别"), 60);
        o.AddField(QStringLiteral("ZFBL00"), QStringLiteral("自付"), 40);
        o.InputFieldBM = QStringLiteral("zlxmbh");
        o.InputFieldMC = QStringLiteral("zlxmjc");
        o.InputFieldPYM = QStringLiteral("pysm00");
        o.InputFieldWBM = QStringLiteral("wbsm00");
        InpEdtSqxm->setInputFieldIndex(svPYM);
        InpEdtSqxm->setDispWinWidth(500);
    }
    InpEdtLczd = picker("InpEdtLczd", 30);
    // This look-up has no id column; the code at position 1 is what gets saved as the diagnosis.
    orderEditLookup(InpEdtLczd, QStringLiteral("vw_xt_icd900"), QStringLiteral("jbmc00"), QStringLiteral("诊断名称"),
                    QStringLiteral("icd900"), QStringLiteral("ICD9码"));
    // The body part is saved as plain text, so free typing is allowed and no choice list is kept
    // for it.
    InpEdtBwmc = picker("InpEdtBwmc", 16);
    orderEditLookup(InpEdtBwmc, QStringLiteral("bm_zdms00"), QStringLiteral("zdmsmc"), QStringLiteral("诊断名称"),
                    QStringLiteral("zdmsh0"), QStringLiteral("编号"));
    EdtBz = line("EdtBz", 10);
    InpEdtYS = picker("InpEdtYS", 10);
    InpEdtYS->QueryOption().FilterStr = QStringLiteral("(strpos(ygxz00, '0') > 0 or strpos(ygxz00, '1') > 0)");
    orderEditLookup(InpEdtYS, QStringLiteral("bm_ygbm00"), QStringLiteral("zwxm00"), QStringLiteral("中文姓名"),
                    QStringLiteral("xkh000"), QStringLiteral("胸卡号"), QStringLiteral("ygbh00"));
    InpEdtYS->setInputFieldIndex(svMC);
    InpEdtKdks = picker("InpEdtKdks", 20);
    InpEdtKdks->QueryOption().FilterStr = QStringLiteral("bmxz00 in ('0','1','5','9') and flag00='1'");
    orderEditLookup(InpEdtKdks, QStringLiteral("bm_bmbm00"), QStringLiteral("bmmc00"), QStringLiteral("部门名称"),
                    QStringLiteral("bh0000"), QStringLiteral("部门编号"), QStringLiteral("bmbh00"));
    UMEdtSL = new TUserMaskEdit(this);
    UMEdtSL->setObjectName(QStringLiteral("UMEdtSL"));
    UMEdtSL->setUserMaskType(TUserMaskEdit::uvFloat);
    ECmbBQ = new TExpandComboBox(this);
    ECmbBQ->setObjectName(QStringLiteral("ECmbBQ"));
    ECmbJcks = new TExpandComboBox(this);
    ECmbJcks->setObjectName(QStringLiteral("ECmbJcks"));
    ChkBoxJz = new QCheckBox(QStringLiteral("急诊"), this);
    ChkBoxJz->setObjectName(QStringLiteral("ChkBoxJz"));
    LstVwMxxm = new QTreeWidget(this);
    LstVwMxxm->setObjectName(QStringLiteral("LstVwMxxm"));
    LstVwMxxm->setColumnCount(2);
    LstVwMxxm->setHeaderLabels({QStringLiteral("明  细  项  目"), QStringLiteral("数量")});
    LstVwMxxm->setRootIsDecorated(false);
    LstVwMxxm->setSelectionBehavior(QAbstractItemView::SelectRows);
    LstVwMxxm->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    // Edits the quantity of the current detail row and is enabled only while that row is ticked.
    Edit1 = line("Edit1");
    Edit1->setEnabled(false);
    BtnSave = new QPushButton(QStringLiteral("保存(&S)"), this);
    BtnSave->setObjectName(QStringLiteral("BtnSave"));
    BtnCancel = new QPushButton(QStringLiteral("退出(&E)"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));

    auto* head = new QGridLayout;
    auto label = [this](const char* text) { return new QLabel(QString::fromUtf8(text), this); };
    head->addWidget(label("挂 号 号："), 0, 0);
    head->addWidget(EdtZyhghh, 0, 1);
    head->addWidget(label("姓名："), 0, 2);
    head->addWidget(Edtxm, 0, 3);
    head->addWidget(label("性别："), 0, 4);
    head->addWidget(Edtxb, 0, 5);
    head->addWidget(label("出生日期："), 1, 0);
    head->addWidget(UMEdtCsrq, 1, 1);
    head->addWidget(label("婴儿："), 1, 2);
    head->addWidget(CmbBoxYe, 1, 3);
    head->addWidget(label("类别："), 1, 4);
    head->addWidget(EdtBrlb, 1, 5);
    head->addWidget(label("科别："), 2, 0);
    head->addWidget(EdtKb, 2, 1, 1, 5);
    auto* body = new QGridLayout;
    body->addWidget(label("申请项目："), 0, 0);
    body->addWidget(InpEdtSqxm, 0, 1);
    body->addWidget(label("临床诊断："), 1, 0);
    body->addWidget(InpEdtLczd, 1, 1);
    body->addWidget(label("部    位："), 2, 0);
    body->addWidget(InpEdtBwmc, 2, 1);
    body->addWidget(label("备   注："), 3, 0);
    body->addWidget(EdtBz, 3, 1);
    body->addWidget(label("开单医生："), 4, 0);
    body->addWidget(InpEdtYS, 4, 1);
    body->addWidget(label("申请科室："), 5, 0);
    body->addWidget(InpEdtKdks, 5, 1);
    body->addWidget(label("数   量："), 6, 0);
    body->addWidget(UMEdtSL, 6, 1);
    body->addWidget(label("病区："), 7, 0);
    body->addWidget(ECmbBQ, 7, 1);
    body->addWidget(label("执行科室："), 8, 0);
    body->addWidget(ECmbJcks, 8, 1);
    body->addWidget(ChkBoxJz, 9, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(LstVwMxxm, 1);
    auto* qty = new QHBoxLayout;
    qty->addWidget(label("明细项目数量："));
    qty->addWidget(Edit1);
    right->addLayout(qty);
    auto* middle = new QHBoxLayout;
    middle->addLayout(body, 1);
    middle->addLayout(right, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BtnSave);
    buttons->addWidget(BtnCancel);
    auto* all = new QVBoxLayout(this);
    all->addLayout(head);
    all->addLayout(middle, 1);
    all->addLayout(buttons);

    connect(BtnSave, &QPushButton::clicked, this, &TfrmYJ_XmEdit::BtnSaveClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // A new item changes the details as well, so it has a handler of its own; the next three
    // pickers just remember their choice.
    connect(InpEdtSqxm, &QLineEdit::textChanged, this, [this] { itemChanged(); });
    connect(InpEdtLczd, &QLineEdit::textChanged, this, [this] { takeChoice(InpEdtLczd, diagnosisChoice_); });
    connect(InpEdtYS, &QLineEdit::textChanged, this, [this] { takeChoice(InpEdtYS, doctorChoice_); });
    connect(InpEdtKdks, &QLineEdit::textChanged, this, [this] { takeChoice(InpEdtKdks, deptChoice_); });
    // The item is null when no row is current; the quantity field is then emptied and disabled.
    connect(LstVwMxxm, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        Edit1->setEnabled(item && item->checkState(0) == Qt::Checked);
        Edit1->setText(item ? item->text(1) : QString());
    });
    // This signal also comes for text changes and for rows other than the current one, hence the
    // comparison.
    connect(LstVwMxxm, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) {
        if (item == LstVwMxxm->currentItem()) Edit1->setEnabled(item->checkState(0) == Qt::Checked);
    });
    // The quantity reaches the row only when editing ends, which is why FormKeyDown and
    // BtnSaveClick emit this signal themselves.
    connect(Edit1, &QLineEdit::editingFinished, this, [this] {
        if (QTreeWidgetItem* item = LstVwMxxm->currentItem()) item->setText(1, Edit1->text());
    });
    clearDialog();
}

void TfrmYJ_XmEdit::FormKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift) {
    // The base class goes first and may use the key up; a key of 0 is then skipped by the checks
    // below.
    TfrmRootModel::FormKeyDown(sender, key, shift);
    // In the detail quantity only digits, Enter, Tab, Escape and the left and right arrows go on;
    // another key is dropped by setting it to 0.
    if (sender == Edit1 && key != 0 && key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Tab &&
        key != Qt::Key_Escape && !(key >= Qt::Key_0 && key <= Qt::Key_9) && key != Qt::Key_Left && key != Qt::Key_Right) {
        key = 0;
        return;
    }
    // itemChanged rebuilds the details but not the executing departments. They are reloaded here,
    // on a key in the item field once a choice exists, and the department now shown stays selected
    // if the new list has it.
    if (sender == InpEdtSqxm && key != 0 && !itemChoice_.isEmpty()) {
        const int chosen = draft_.LoadEditExecDepts(itemChoice_.value(4).toLongLong(), EditVisitDeptNo, ECmbJcks->currentText());
        fillExecDepts(chosen);
    }
    if (key == Qt::Key_Escape) {
        key = 0;
        reject();
        return;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Writes the typed quantity into its row before the focus moves on.
        if (sender == Edit1) Edit1->editingFinished();
        EnterToNextControl(key);
    }
}

void TfrmYJ_XmEdit::showEvent(QShowEvent* e) {
    TfrmRootModel::showEvent(e);
    if (parentWidget()) move(parentWidget()->window()->geometry().center() - rect().center());
    // Qt also sends a show event when a minimised window is restored. The flag keeps that from
    // loading the order again over unsaved input.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

// Empties the widgets and the remembered choices but not the draft. The choices must go too, since
// saving takes its ids from them and not from the visible text.
void TfrmYJ_XmEdit::clearDialog() {
    for (QLineEdit* e : {EdtZyhghh, Edtxm, Edtxb, UMEdtCsrq, EdtBrlb, EdtKb, static_cast<QLineEdit*>(InpEdtSqxm),
                         static_cast<QLineEdit*>(InpEdtLczd), static_cast<QLineEdit*>(InpEdtBwmc), EdtBz,
                         static_cast<QLineEdit*>(InpEdtYS), static_cast<QLineEdit*>(InpEdtKdks),
                         static_cast<QLineEdit*>(UMEdtSL), Edit1})
        e->clear();
    CmbBoxYe->clear();
    ECmbBQ->clear();
    ECmbJcks->clear();
    LstVwMxxm->clear();
    itemChoice_.clear();
    diagnosisChoice_.clear();
    doctorChoice_.clear();
    deptChoice_.clear();
}

bool TfrmYJ_XmEdit::FormShow() {
    // While this is set, takeChoice and itemChanged return at once. Otherwise setting the item
    // text below would rebuild the details and lose the ticks and quantities just loaded. Each way
    // out of this method has to reset it.
    loading_ = true;
    clearDialog();
    if (EditOrderNo == 0) {
        loading_ = false;
        return false;
    }
    bool loaded = false;
    try {
        loaded = draft_.Load(EditOrderNo);
        // An order that is no longer editable gives a warning and leaves the dialog open but
        // empty, whereas a database error closes it.
        if (!loaded) ShowWarningBox(QStringLiteral("该项目已经改变,请刷新后再操作！"));
    } catch (const EDatabaseError& e) {
        loading_ = false;
        // Rolled back before the message, so no failed transaction stays open while the box waits
        // for the user.
        RollBackQuietly();
        ShowDetailMessage(QStringLiteral("医技项目维护"), e.message(), e.message());
        reject();
        return false;
    }
    if (!loaded) {
        loading_ = false;
        return false;
    }
    const OrderEditDraft& d = draft_;
    EdtZyhghh->setText(d.number);
    Edtxm->setText(d.name);
    Edtxb->setText(d.sex);
    EdtKb->setText(d.orderDeptName);
    // Eight digits are shown with dots, "20010305" as "2001.03.05"; text of another length is
    // shown as empty. BtnSaveClick takes the dots out again.
    UMEdtCsrq->setText(d.birth.size() == 8 ? d.birth.left(4) + u'.' + d.birth.mid(4, 2) + u'.' + d.birth.mid(6, 2) : QString());
    UMEdtSL->setText(d.quantity);
    ChkBoxJz->setChecked(d.emergency == u"Y");
    InpEdtSqxm->setText(d.itemName);
    // Built in the layout of a picked row, with the name at 0, the code at 1 and the id at 4, so
    // an item left untouched is saved like one that was picked.
    itemChoice_ = {d.itemName, d.itemCode, QString(), QString(), QString::number(d.itemId)};
    InpEdtLczd->setText(d.diagnosisName);
    diagnosisChoice_ = {d.diagnosisName, d.diagnosisCode, QString(), QString()};
    InpEdtBwmc->setText(d.bodyPart);
    EdtBz->setText(d.remark);
    InpEdtKdks->setText(d.orderDeptName);
    // Position 1 would hold the department's code, which is not loaded because saving needs only
    // the id at 4. The doctor below is treated the same way.
    deptChoice_ = {d.orderDeptName, QString(), QString(), QString(), QString::number(d.orderDept)};
    InpEdtYS->setText(d.doctorName);
    doctorChoice_ = {d.doctorName, QString(), QString(), QString(), QString::number(d.doctor)};
    EdtBrlb->setText(d.kind == u"1" ? QStringLiteral("住院") : QStringLiteral("门诊"));
    CmbBoxYe->addItems(d.newborns);
    // A newborn missing from the list gives -1, which leaves the box without a selection.
    CmbBoxYe->setCurrentIndex(static_cast<int>(d.newborns.indexOf(d.newborn)));
    QStringList wardNumbers;
    for (const auto& w : d.wards) {
        ECmbBQ->addItem(w.first);
        wardNumbers << w.second;
    }
    ECmbBQ->setValues(wardNumbers);
    // The latest ward is only a default; the order's own ward, when it has one, is selected after
    // it and so takes precedence.
    if (!d.wards.isEmpty()) ECmbBQ->setCurrentIndex(0);
    if (!d.ward.isEmpty()) ECmbBQ->SelectValue(d.ward);
    // The order's department is found by number, not by name, and a list of one entry is selected
    // in any case.
    int own = -1;
    for (int i = 0; i < d.execDepts.size(); ++i)
        if (d.execDepts[i].second.toLongLong() == d.execDept) own = i;
    fillExecDepts(d.execDepts.size() == 1 ? 0 : own);
    fillDetails();
    const OrderItemSource src = ItemSourceFor(d.insuranceClass, d.insuredClass, d.feeClassNo);
    InpEdtSqxm->QueryOption().TableName = src.view;
    InpEdtSqxm->QueryOption().FilterStr = src.filter;
    loading_ = false;
    return true;
}

// Names and numbers are filled in the same order, so that CurrentValue returns the number of the
// name shown. A chosen index of -1 leaves the box unselected.
void TfrmYJ_XmEdit::fillExecDepts(int chosen) {
    ECmbJcks->clear();
    QStringList numbers;
    for (const auto& x : draft_.execDepts) {
        ECmbJcks->addItem(x.first);
        numbers << x.second;
    }
    ECmbJcks->setValues(numbers);
    ECmbJcks->setCurrentIndex(chosen);
}

void TfrmYJ_XmEdit::fillDetails() {
    // Blocks the tree's signals so that building and ticking rows does not run the handlers. They
    // would otherwise update Edit1, which is therefore reset by hand at the end.
    const QSignalBlocker block(LstVwMxxm);
    LstVwMxxm->clear();
    for (const OrderEditDraft::Detail& d : draft_.details) {
        auto* item = new QTreeWidgetItem(LstVwMxxm, {d.caption, d.quantity});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, d.checked ? Qt::Checked : Qt::Unchecked);
    }
    Edit1->clear();
    Edit1->setEnabled(false);
}

void TfrmYJ_XmEdit::readDetails() {
    // Rows and details are paired by position alone, as fillDetails created them. Sorting the tree
    // or changing the draft's list without refilling would give ticks to the wrong entries.
    for (int i = 0; i < draft_.details.size() && i < LstVwMxxm->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = LstVwMxxm->topLevelItem(i);
        draft_.details[i].checked = item->checkState(0) == Qt::Checked;
        draft_.details[i].quantity = item->text(1).trimmed();
    }
}

void TfrmYJ_XmEdit::takeChoice(TInputEditBDE* edit, QStringList& choice) {
    if (loading_) return;
    // Clearing the field drops the choice. A picked row is taken over only when its name equals
    // the text, so half-typed text changes nothing.
    if (edit->text().trimmed().isEmpty()) choice.clear();
    else if (!edit->SelectedValues().isEmpty() && edit->SelectedValues().value(0) == edit->text()) choice = edit->SelectedValues();
}

void TfrmYJ_XmEdit::itemChanged() {
    if (loading_) return;
    takeChoice(InpEdtSqxm, itemChoice_);
    // Without an item there can be no details, so the draft and the rows are emptied together.
    if (InpEdtSqxm->text().trimmed().isEmpty() || itemChoice_.isEmpty()) {
        itemChoice_.clear();
        draft_.details.clear();
        fillDetails();
        return;
    }
    try {
        // The typed order quantity matters only for an item without sub-items, where it becomes
        // the quantity of the single detail.
        draft_.DetailsForItem(itemChoice_.value(4).toLongLong(), itemChoice_.value(1), UMEdtSL->text());
    } catch (const EDatabaseError& e) {
        ShowDetailMessage(windowTitle(), e.message(), e.message());
    }
    // Runs after a failed query too, so the rows still match the draft's list by position.
    fillDetails();
}

void TfrmYJ_XmEdit::BtnSaveClick() {
    // If saving starts while the quantity field still has the focus, its text may not have reached
    // the row yet; this must happen before readDetails.
    if (Edit1->hasFocus()) Edit1->editingFinished();
    readDetails();
    if (InpEdtSqxm->text().trimmed().isEmpty() || itemChoice_.isEmpty()) {
        ShowWarningBox(QStringLiteral("诊疗项目必须填写"));
        InpEdtSqxm->setFocus();
        return;
    }
    if (InpEdtYS->text().trimmed().isEmpty()) {
        ShowWarningBox(QStringLiteral("开单医生必须填写"));
        return;
    }
    if (InpEdtKdks->text().trimmed().isEmpty()) {
        ShowWarningBox(QStringLiteral("开单科室必须填写"));
        return;
    }
    if (UMEdtSL->text().trimmed().isEmpty()) {
        ShowWarningBox(QStringLiteral("数量必须填写"));
        return;
    }
    // Reached when the item has several executing departments and none was kept from before, since
    // LoadEditExecDepts then returned -1.
    if (ECmbJcks->currentIndex() < 0 || ECmbJcks->CurrentValue().isEmpty()) {
        ShowErrorBox(QStringLiteral("该项目有两个以上执行科室，请选择其中一个！"));
        return;
    }
    // Looks at the draft and not at the tree, which works because readDetails has already copied
    // the ticks.
    bool anyChecked = false;
    for (const OrderEditDraft::Detail& d : draft_.details) anyChecked = anyChecked || d.checked;
    if (!anyChecked) {
        ShowWarningBox(QStringLiteral("明细项目至少要选择一个！"));
        return;
    }
    QString birth;
    const QString typedBirth = UMEdtCsrq->text().trimmed();
    if (!typedBirth.isEmpty()) {
        // An empty birth date is accepted and saved as empty; a typed one must pass this check
        // before its separators are removed, "2001.03.05" becoming "20010305".
        if (!IsValidOracleDate(typedBirth)) {
            ShowWarningBox(QStringLiteral("日期格式应象2000.01.01"));
            return;
        }
        birth = QString(typedBirth).remove(u'.').remove(u'-').remove(u'/');
    }
    if (draft_.kind == u"1" && ECmbBQ->currentIndex() < 0) {
        ShowWarningBox(QStringLiteral("住院病人要选择病区!"));
        return;
    }
    OrderEditDraft::Change c;
    c.newborn = CmbBoxYe->currentText().trimmed();
    c.name = Edtxm->text().trimmed();
    c.sex = Edtxb->text().trimmed();
    c.birth = birth;
    c.emergency = ChkBoxJz->isChecked() ? QStringLiteral("Y") : QStringLiteral("N");
    // The visible text decides whether there is a diagnosis at all, the remembered choice which
    // code it has.
    c.diagnosisCode = InpEdtLczd->text().trimmed().isEmpty() ? QString() : diagnosisChoice_.value(1).trimmed();
    c.bodyPart = InpEdtBwmc->text().trimmed();
    c.remark = EdtBz->text().trimmed();
    c.quantity = UMEdtSL->text().trimmed();  // the server refuses what is no positive quantity
    c.itemId = itemChoice_.value(4).toLongLong();
    // An empty choice means nothing has been picked since the field was last cleared; the order
    // then keeps the department it was loaded with. The doctor follows the same rule.
    c.orderDept = deptChoice_.isEmpty() ? draft_.orderDept : deptChoice_.value(4).toLongLong();
    c.doctor = doctorChoice_.isEmpty() ? draft_.doctor : doctorChoice_.value(4).toLongLong();
    c.execDept = ECmbJcks->CurrentValue().toLongLong();
    c.ward = draft_.kind == u"1" ? ECmbBQ->CurrentValue() : QString();
    // Save has already rolled back when its error arrives here. The dialog stays open with the
    // input intact, and accept is reached only after a commit.
    try {
        draft_.Save(c);
    } catch (const EDatabaseError& e) {
        ShowDetailMessage(QStringLiteral("修改医技项目"), e.message(), e.message());
        return;
    }
    ShowInfoBox(QStringLiteral("项目修改成功！"));
    accept();
}
