/*
 * Offers the special diseases of an insurance class, lets the user pick one, and lets the
 * settlement window pick a registration. TSpecialDiseaseRules does the database work for
 * TfrmMZSF_InputBox: SetRegistration finds visit and patient, LoadDiseases builds the list with a
 * preselection, and Confirm checks and records the choice. The two settlement dialogs share a base
 * class that shows the host's query in a grid and handles its keys and buttons. The lists hold
 * their data only as item text and check state, so a choice is read back by parsing the text. The
 * rules reuse the shared qryCmd, so each query must be closed before the next one starts.
 */
#include "insurance/diseasechoice.h"

#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/parametercache.h"
#include "foundation/text/numbers.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/messages.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

QString ChosenSpecialDisease;

namespace {

// The ids are later cast to numeric in SQL or converted to integers; an empty text becomes "0" so
// that the cast has a number to work on.
QString zeroIfEmpty(const QString& v) { return v.trimmed().isEmpty() ? QStringLiteral("0") : v.trimmed(); }
// An empty list and the single entry "0" both mean "no prescriptions".
bool isZeroList(const QStringList& l) { return l.isEmpty() || (l.size() == 1 && l[0].trimmed() == u"0"); }

// Runs the query already set and bound, and gives the first column of its first row, trimmed, or
// an empty text when there is no row. It closes the query so the caller can set the next statement
// at once.
QString first(DbQuery& q) {
    q.Open();
    const QString t = q.IsEmpty() ? QString() : q.Field(0).AsString().trimmed();
    q.Close();
    return t;
}

// One bound value per prescription number; the column is compared without its padding.
void bindList(DbQuery& q, const QString& prefix, const QStringList& numbers) {
    // The names built here (a0, a1 and so on) must match the placeholders LoadDiseases writes into
    // its statement.
    for (int i = 0; i < numbers.size(); ++i) q.Bind(prefix + QString::number(i), numbers[i].trimmed());
}

void fillList(QListWidget* list, const QList<TSpecialDiseaseItem>& items) {
    // Clearing first makes a reload replace the shown items, including check marks the user had
    // set.
    list->clear();
    for (const TSpecialDiseaseItem& it : items) {
        auto* w = new QListWidgetItem(it.text, list);
        w->setFlags(w->flags() | Qt::ItemIsUserCheckable);
        w->setCheckState(it.checked ? Qt::Checked : Qt::Unchecked);
    }
}

QList<TSpecialDiseaseItem> listItems(const QListWidget* list) {
    QList<TSpecialDiseaseItem> out;
    for (int i = 0; i < list->count(); ++i) {
        const QListWidgetItem* w = list->item(i);
        // The code is not kept beside the item but cut from its text again, so the shown text must
        // keep the form code "_" name.
        out.append({SpecialDiseaseCode(w->text()), w->text(), w->checkState() == Qt::Checked});
    }
    return out;
}

int checkedCount(const QList<TSpecialDiseaseItem>& items) {
    int n = 0;
    // A checked item adds 1 and an unchecked one 0.
    for (const TSpecialDiseaseItem& it : items) n += it.checked;
    return n;
}

const QString kOnlyOne = QStringLiteral("只能选择一个特殊病种！");

}  // namespace

// "012_A_B" gives "012": further underscores in the name do no harm, but a code containing one
// would be cut short.
QString SpecialDiseaseCode(const QString& itemText) { return itemText.section(u'_', 0, 0).trimmed(); }

void TSpecialDiseaseRules::SetRegistration(const QString& registrationNo) {
    RegistrationNo = registrationNo;
    // Both ids are cleared before the lookup, so an unknown number cannot leave those of the
    // previous registration behind.
    VisitId.clear();
    PatientId.clear();
    DbQuery& q = dm().qryCmd;
    q.Close();
    // The number is tried bare and padded to 12; where several rows match, the highest GHID00
    // wins.
    q.SetSql(QStringLiteral("select GHID00, BRID00 from SF_BRXXB0 where GHH000 in (:g, :p) order by GHID00 desc limit 1"));
    q.Bind(QStringLiteral("g"), registrationNo.trimmed());
    q.Bind(QStringLiteral("p"), PadRight(registrationNo.trimmed(), 12));
    q.Open();
    if (!q.IsEmpty()) {
        VisitId = q.Field(0).AsString();
        PatientId = q.Field(1).AsString();
    }
    q.Close();
}

QList<TSpecialDiseaseItem> TSpecialDiseaseRules::DiseasesOfClass(const QString& insuranceClass, bool insuredFeeClassOnly) {
    DbQuery& q = dm().qryCmd;
    q.Close();
    // Two steps: the class leads to its group, and the group to its diseases. The fee-class
    // restriction applies only to the first step.
    q.SetSql(QStringLiteral("select YBZXLB from IC_YBBRLB where YBLB00 = :c%1 and YBZXLB is not null limit 1")
                 .arg(insuredFeeClassOnly ? QStringLiteral(" and FBBH00 = 3") : QString()));
    q.Bind(QStringLiteral("c"), insuranceClass.trimmed());
    QString group = first(q);
    // A class without a group falls to "0", and the next query reads a missing group as "0" too,
    // so such a class is offered the ungrouped diseases.
    if (group.isEmpty()) group = QStringLiteral("0");
    q.SetSql(QStringLiteral("select BH0000, MC0000 from BM_TSBZB0 where coalesce(YBZXLB, '0') = :g order by BH0000"));
    q.Bind(QStringLiteral("g"), group);
    q.Open();
    QList<TSpecialDiseaseItem> items;
    for (; !q.Eof(); q.Next()) {
        const QString code = q.Field(0).AsString().trimmed();
        items.append({code, code + QStringLiteral("_") + q.Field(1).AsString().trimmed(), false});
    }
    q.Close();
    return items;
}

QList<TSpecialDiseaseItem> TSpecialDiseaseRules::LoadDiseases(const QString& insuranceClass) {
    InsuranceClass = insuranceClass;
    // Normalises the inputs in place; Confirm later uses these same ids. SetRegistration and the
    // filters therefore have to be set before this call.
    VisitId = zeroIfEmpty(VisitId);
    PatientId = zeroIfEmpty(PatientId);
    // The placeholder "0" also keeps the SQL list from being empty, which would be a syntax error
    // when only the other list has numbers.
    if (isZeroList(Flag0Prescriptions)) Flag0Prescriptions = {QStringLiteral("0")};
    if (isZeroList(Flag1Prescriptions)) Flag1Prescriptions = {QStringLiteral("0")};

    // Three sources may set the preselection, each overriding the one before: the patient's latest
    // recorded disease, the one found for this visit, and PresetDisease.
    QString preselect;
    DbQuery& q = dm().qryCmd;
    q.Close();
    // Only with this parameter at "Y" does the patient's last recorded disease count; the newest
    // is found by date and time joined, then by JLID00.
    if (GetCS(QStringLiteral("SF_TSBZ_SFMRSCJZTSBZ"), QStringLiteral("N")) == u"Y") {
        q.SetSql(QStringLiteral("select TSBZBH from XT_YBTSBZ where BRID00 = cast(:b as numeric)"
                                " order by concat(CZRQ00, CZSJ00) desc, JLID00 desc limit 1"));
        q.Bind(QStringLiteral("b"), PatientId);
        preselect = first(q);
    }
    // One real list is enough to use both in the condition. With two numbers under flag 0 and none
    // under flag 1, the lists become ":a0, :a1" and ":o0", the latter bound to "0".
    const bool lists = !isZeroList(Flag0Prescriptions) || !isZeroList(Flag1Prescriptions);
    if (lists || !DiseaseFilter.trimmed().isEmpty()) {
        // The visit condition always applies; the prescription lists and the disease filter narrow
        // it when present.
        QStringList where{QStringLiteral("GHID00 = cast(:v as numeric)")};
        auto names = [](const char* prefix, int n) {
            QStringList l;
            for (int i = 0; i < n; ++i) l << QStringLiteral(":%1%2").arg(QLatin1String(prefix)).arg(i);
            return l.join(QStringLiteral(", "));
        };
        if (lists)
            where << QStringLiteral("((FLAG00 = '0' and rtrim(CFH000) in (%1)) or (FLAG00 = '1' and rtrim(CFH000) in (%2)))")
                         .arg(names("a", Flag0Prescriptions.size()), names("o", Flag1Prescriptions.size()));
        if (!DiseaseFilter.trimmed().isEmpty()) where << QStringLiteral("TSBZBH = :f");
        q.SetSql(QStringLiteral("select TSBZBH from VW_SF_YBTZBZ where %1 order by JLID00 limit 1")
                     .arg(where.join(QStringLiteral(" and "))));
        // Bound only when the matching condition was added, so that bindings and placeholders
        // agree.
        if (lists) {
            bindList(q, QStringLiteral("a"), Flag0Prescriptions);
            bindList(q, QStringLiteral("o"), Flag1Prescriptions);
        }
        q.Bind(QStringLiteral("v"), VisitId);
        if (!DiseaseFilter.trimmed().isEmpty()) q.Bind(QStringLiteral("f"), DiseaseFilter.trimmed());
        const QString visit = first(q);
        // A visit without a match keeps the preselection found earlier.
        if (!visit.isEmpty()) preselect = visit;
    }
    if (!PresetDisease.trimmed().isEmpty()) preselect = PresetDisease;

    QList<TSpecialDiseaseItem> items = DiseasesOfClass(insuranceClass, true);
    // The explicit test for an empty preselection keeps an item with an empty code from being
    // checked. A preselected code outside this class's list leaves all items unchecked.
    for (TSpecialDiseaseItem& it : items) it.checked = !preselect.trimmed().isEmpty() && it.code == preselect.trimmed();
    return items;
}

TSpecialDiseaseRules::Outcome TSpecialDiseaseRules::Confirm(const QList<TSpecialDiseaseItem>& items, QString& chosen) {
    // Cleared first, so each path that ends in Stay returns an empty choice.
    chosen.clear();
    if (checkedCount(items) > 1) {
        ShowInfoBox(kOnlyOne);
        return Outcome::Stay;
    }
    // At most one item is checked from here on, so the loop ends with the first one it finds.
    for (const TSpecialDiseaseItem& it : items) {
        if (!it.checked) continue;
        if (!AskYesNo(QStringLiteral("确认您所选择的特殊病种") + it.text + QStringLiteral(",确认?"), QStringLiteral("确认")))
            return Outcome::Stay;
        // An item without a code is accepted but not recorded, and the choice stays empty.
        if (!it.code.isEmpty()) {
            try {
                StoredProc p(QStringLiteral("SP_SF_TSBZ00_REG000"));
                p.In("ad_BRID00", zeroIfEmpty(PatientId).toLongLong())
                    .In("ad_GHID00", zeroIfEmpty(VisitId).toLongLong())
                    .In("as_TSBZBH", it.code)
                    .Messages();
                dm().ExecProc(p);
                // The procedure can refuse without throwing; its own messages are shown then.
                // Either kind of failure keeps the dialog open so the user can try again.
                if (p.Failed()) {
                    ShowDetailMessage(QStringLiteral("操作失败"), p.YHMSG0(), p.SYSMSG());
                    return Outcome::Stay;
                }
            } catch (const EDatabaseError& e) {
                ShowDbError(QStringLiteral("操作失败"), QStringLiteral("特殊病种登记失败!"), e.message());
                return Outcome::Stay;
            }
        }
        chosen = it.code;
        return Outcome::Ok;
    }
    return Outcome::Ok;
}

TfrmMZSF_InputBox::TfrmMZSF_InputBox(QWidget* parent) : TfrmRootModel(parent) {
    setObjectName(QStringLiteral("frmMZSF_InputBox"));
    setWindowTitle(QStringLiteral("请输入病种名称"));
    CheckListBox1 = new QListWidget(this);
    CheckListBox1->setObjectName(QStringLiteral("CheckListBox1"));
    BtnOk = new QPushButton(QStringLiteral("确定(&Q)"), this);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    BtnCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnOk);
    buttons->addWidget(BtnCancel);
    auto* box = new QVBoxLayout(this);
    box->addWidget(CheckListBox1);
    box->addLayout(buttons);
    resize(360, 320);
    connect(BtnOk, &QPushButton::clicked, this, &TfrmMZSF_InputBox::OkClick);
    connect(BtnCancel, &QPushButton::clicked, this, &TfrmMZSF_InputBox::CancelClick);
}

TfrmMZSF_InputBox::~TfrmMZSF_InputBox() { rules.PresetDisease.clear(); }

// The rules' registration, filters and preset must be set before this, since the preselection is
// worked out here.
void TfrmMZSF_InputBox::LoadDiseases(const QString& insuranceClass) { fillList(CheckListBox1, rules.LoadDiseases(insuranceClass)); }

QList<TSpecialDiseaseItem> TfrmMZSF_InputBox::items() const { return listItems(CheckListBox1); }

void TfrmMZSF_InputBox::OkClick() {
    QString chosen;
    const auto outcome = rules.Confirm(items(), chosen);
    // Assigned even when the dialog stays open: Confirm has emptied the text by then, so a refused
    // attempt wipes any earlier choice.
    ChosenSpecialDisease = chosen;
    if (outcome == TSpecialDiseaseRules::Outcome::Ok) accept();
}

void TfrmMZSF_InputBox::CancelClick() {
    ChosenSpecialDisease.clear();
    reject();
}

// Builds the shared widgets without a layout. The derived constructors add the columns, place the
// widgets and then call RefreshButtons.
TSettlementChoiceDialog::TSettlementChoiceDialog(ISettlementChoiceHost* host, QWidget* parent)
    : TfrmRootModel(parent), host_(host) {
    setKeyPreview(true);
    DBGrid1 = new TDBGridEh(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->SetDataSet(host_->ChoiceQuery());
    BtnSelect = new QPushButton(QStringLiteral("选定(&S)"), this);
    BtnSelect->setObjectName(QStringLiteral("BtnSelect"));
    BtnExit = new QPushButton(this);
    BtnExit->setObjectName(QStringLiteral("BtnExit"));
    connect(BtnSelect, &QPushButton::clicked, this, [this] { SelectClick(); });
    connect(BtnExit, &QPushButton::clicked, this, &QDialog::reject);
    connect(DBGrid1, &QTableView::doubleClicked, this, [this] {
        // A double-click follows the same condition as the button, so an empty grid selects
        // nothing.
        if (BtnSelect->isEnabled()) SelectClick();
    });
    if (TGridQuery* q = host_->ChoiceQuery()) connect(q, &TGridQuery::DataChanged, this, &TSettlementChoiceDialog::RefreshButtons);
}

void TSettlementChoiceDialog::RefreshButtons() {
    TGridQuery* q = host_->ChoiceQuery();
    // Selecting needs an open query with rows; this runs again on each data change of the query.
    BtnSelect->setEnabled(q && q->Active() && !q->IsEmpty());
    // With rows but no current one, the first becomes current, so the highlighted row is the one
    // currentField reads.
    if (q && !q->IsEmpty() && DBGrid1->Row() < 0) DBGrid1->SetCurrentCell(0, 0);
}

void TSettlementChoiceDialog::FormKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift) {
    TfrmRootModel::FormKeyDown(sender, key, shift);
    TGridQuery* q = host_->ChoiceQuery();
    // Other keys, and all keys while the query is missing or closed, are left to what the base
    // class did with them.
    if (!q || !q->Active() || (key != Qt::Key_Down && key != Qt::Key_Up)) return;
    const int row = std::max(DBGrid1->Row(), 0);
    // The move stops at both ends: with 5 rows, Down on row 4 stays on 4, and Up on row 0 stays on
    // 0.
    const int next = key == Qt::Key_Down ? std::min(row + 1, q->RecordCount() - 1) : std::max(row - 1, 0);
    DBGrid1->SetCurrentCell(next, std::max(DBGrid1->SelectedIndex(), 0));
    // The key is passed by reference; zeroing it tells the caller that the move has been made
    // here.
    key = 0;
}

QString TSettlementChoiceDialog::currentField(const QString& field) const {
    TGridQuery* q = host_->ChoiceQuery();
    // No current row counts as the first; the bounds check below turns an empty query into an
    // empty text.
    const int row = DBGrid1->Row() < 0 ? 0 : DBGrid1->Row();
    return q && row < q->RecordCount() ? q->DisplayText(row, field).trimmed() : QString();
}

TfrmMZSF_FYJS00_tsbz::TfrmMZSF_FYJS00_tsbz(ISettlementChoiceHost* host, QWidget* parent)
    : TSettlementChoiceDialog(host, parent) {
    setObjectName(QStringLiteral("frmMZSF_FYJS00_tsbz"));
    setWindowTitle(QStringLiteral("特殊病种"));
    BtnExit->setText(QStringLiteral("取消(&X)"));
    DBGrid1->AddColumn(QStringLiteral("BH0000"), QStringLiteral("编号"), 90);
    DBGrid1->AddColumn(QStringLiteral("MC0000"), QStringLiteral("名称"), 200);
    CheckListBox1 = new QListWidget(this);
    CheckListBox1->setObjectName(QStringLiteral("CheckListBox1"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnSelect);
    buttons->addWidget(BtnExit);
    auto* box = new QVBoxLayout(this);
    box->addWidget(DBGrid1, 1);
    box->addWidget(new QLabel(QStringLiteral("可选择另外特殊病种:"), this));
    box->addWidget(CheckListBox1, 1);
    box->addLayout(buttons);
    resize(420, 420);
    // The base class reacts only to later data changes, so a query that is already open needs this
    // first call to set the button.
    RefreshButtons();
}

void TfrmMZSF_FYJS00_tsbz::LoadDiseases(const QString& insuranceClass) {
    ChosenDisease.clear();
    // Lists the class's diseases without the fee-class restriction and with none checked, as an
    // alternative to the grid's row.
    fillList(CheckListBox1, TSpecialDiseaseRules::DiseasesOfClass(insuranceClass, false));
    RefreshButtons();
}

// A checked item in the list takes precedence over the grid: the grid's current row is used only
// when nothing is checked. Choosing from the list asks for confirmation, choosing from the grid
// does not.
void TfrmMZSF_FYJS00_tsbz::SelectClick() {
    const QList<TSpecialDiseaseItem> items = listItems(CheckListBox1);
    const int n = checkedCount(items);
    if (n > 1) {
        ShowInfoBox(kOnlyOne);
        return;
    }
    if (n == 0) {
        ChosenDisease = currentField(QStringLiteral("BH0000"));
        accept();
        return;
    }
    for (const TSpecialDiseaseItem& it : items) {
        if (!it.checked) continue;
        // Declining leaves the dialog open and ChosenDisease as it was.
        if (!AskYesNo(QStringLiteral("您确认所选择发送的特殊病种为") + it.text + QStringLiteral(",确认吗?"), QStringLiteral("确认")))
            return;
        ChosenDisease = it.code;
        accept();
        return;
    }
}

TfrmMZSF_FYJS00_Search::TfrmMZSF_FYJS00_Search(ISettlementChoiceHost* host, QWidget* parent)
    : TSettlementChoiceDialog(host, parent) {
    setObjectName(QStringLiteral("frmMZSF_FYJS00_Search"));
    setWindowTitle(QStringLiteral("医保挂号号"));
    BtnExit->setText(QStringLiteral("退出(&X)"));
    // Pairs of field name and caption. The captions hold Chinese text and are decoded as UTF-8,
    // the field names are plain ASCII.
    const char* const columns[][2] = {{"GHH000", "挂号号"}, {"GHRQ00", "挂号日期"}, {"GHKSMC", "挂号科室"},
                                      {"GHLBMC", "挂号类别"}, {"BRBLH0", "病历号"}, {"XM0000", "姓名"},
                                      {"XB0000", "性别"}, {"CSRQ00", "出生日期"}, {"FBMC00", "费别"},
                                      {"GHYXM0", "挂号员"}};
    for (const auto& c : columns) DBGrid1->AddColumn(QString::fromLatin1(c[0]), QString::fromUtf8(c[1]), 80);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnSelect);
    buttons->addWidget(BtnExit);
    auto* box = new QVBoxLayout(this);
    box->addWidget(DBGrid1, 1);
    box->addLayout(buttons);
    resize(760, 320);
    RefreshButtons();
}

void TfrmMZSF_FYJS00_Search::SelectClick() {
    // The host receives the number before the dialog closes, so it is in place when the caller
    // continues.
    host_->SetRegistrationNo(currentField(QStringLiteral("GHH000")));
    accept();
}
