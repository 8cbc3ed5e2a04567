/*
 * Looks up a railway insured person through the scheme bridge and shows the answer in read-only
 * edits, with the approved special diseases in a check list. Each query handler gets the interface
 * ready, calls a numbered function with a list of name/value pairs, and goes on to read a result
 * layout only if the answer is at least 1. What was read stays in the bridge, and ShowResults
 * takes it from there, choosing between edits and list by the bridge's function index. One static
 * table ties result columns to edits and drives both the building and the filling of the person
 * group.
 */
#include "insurance/railwayperson.h"

#include "foundation/text/gbk.h"
#include "foundation/ui/messages.h"
#include "insurance/hginterface.h"
#include "shell/windowregistry.h"

#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TBridgeRow NorvaneHISDataSet;

namespace {

// One person edit, tying a result column to the widget that shows it. A new entry here is enough
// to add a field: the group lays it out and ShowRailwayPerson fills it, with no other code to
// change.
struct TRailwayPersonEdit {
    // Object name of the edit and also its key in the edits hash. ShowResults looks up "edtTSBZ"
    // by this text, so renaming that entry breaks the lookup there.
    const char* name;
    // Result column as the bridge names it, matched without regard to case.
    const char* column;
    // Both captions are UTF-8 and must go through fromUtf8; the names and columns are plain ASCII,
    // for which Latin-1 is enough.
    const char* chooserCaption;
    const char* caption;
};

// In the order the group shows them.
const TRailwayPersonEdit kRailwayPersonEdits[] = {
    {"edtbrxm", "name", "姓    名", "姓名"},
    {"edtXB", "sex", "性 别", "性别"},
    {"edtMZ", "folk_name", "民 族 ", "民族"},
    {"edtRYLB", "pers_name", "人员类别", "人员类别"},
    {"edtGMSFZH", "idcard", "身份证号", "身份证号"},
    {"edtYBKH", "insr_code", "医疗保险卡号", "医疗保险卡号"},
    {"edtGZDW", "corp_name", "参保人单位", "参保人单位"},
    {"edtGWYJB", "official_name", "公务员级别", "公务员级别"},
    {"edtZW", "position_name", "职务", "职务"},
    {"edtTSZGRQ", "special_name", "特殊照顾人群", "特殊照顾人群"},
    {"edtTSGZ", "work_type", "特殊工种", "特殊工种"},
    {"edtYDAZ", "city_name", "异地安置城市", "异地安置城市"},
    {"edtTSBZ", "disease", "特殊病种", "特殊病种"},
    {"edtGRZHYE", "last_balance", "个人帐户余额", "个人帐户余额"},
};

}  // namespace

QString RailwayDiseaseListHeading() {
    return QStringLiteral("|病种编码  |病种名称                      |申请类型  |申请日期  |有效期限    ");
}

// Walks the row in its own order, so the line fits the heading only if the bridge returns the
// columns in the heading's order.
QString RailwayDiseaseListLine(const TBridgeRow& row, int columns) {
    QString line;
    // The limit counts entries of the row before any are skipped: with `columns` 3 and
    // `serial_apply` among the first three, only two columns are printed. A limit beyond the row's
    // size is cut down to it, so row[k] stays in range.
    const int take = columns < 0 ? int(row.size()) : std::min<int>(columns, int(row.size()));
    const QString blanks(10, u' ');
    for (int k = 0; k < take; ++k) {
        const QString& name = row[k].first;
        if (name.compare(QLatin1String("serial_apply"), Qt::CaseInsensitive) == 0) continue;
        const int width = name.compare(QLatin1String("disease"), Qt::CaseInsensitive) == 0 ? 30 : 10;
        // The ten blanks fill a 10-byte column even when the value is empty: "A01" becomes 13
        // bytes and is cut back to "A01" and seven blanks. The cut is in GBK bytes because a
        // Chinese character takes two places in the fixed-width font.
        line += u'|' + gbk::leftBytes(row[k].second.trimmed() + blanks, width);
    }
    return line;
}

void FillRailwayDiseaseList(QListWidget* list, const QList<TBridgeRow>& rows, int columns) {
    list->clear();
    auto add = [list](const QString& text) {
        // Giving the list as parent appends the item and makes the list its owner, so clear()
        // above also deletes the items of the previous fill.
        auto* item = new QListWidgetItem(text, list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    };
    add(RailwayDiseaseListHeading());
    for (const TBridgeRow& row : rows) add(RailwayDiseaseListLine(row, columns));
}

void UseRailwayDiseaseListFont(QListWidget* list) {
    QFont mono = list->font();
    // Families are tried in this order. The style hint below steers Qt to a typewriter face if
    // none of them is installed, since a proportional font would break the columns.
    mono.setFamilies({QStringLiteral("WenQuanYi Zen Hei Mono"), QStringLiteral("新宋体"), QStringLiteral("NSimSun"),
                      QStringLiteral("monospace")});
    mono.setStyleHint(QFont::TypeWriter);
    list->setFont(mono);
}

QString RailwayPersonEditOf(const QString& column) {
    for (const TRailwayPersonEdit& e : kRailwayPersonEdits)
        if (column.compare(QLatin1String(e.column), Qt::CaseInsensitive) == 0) return QString::fromLatin1(e.name);
    // An empty name is the sign for a column without an edit; ShowRailwayPerson relies on it
    // finding nothing in the hash.
    return {};
}

QString RailwayPersonShownValue(const QString& column, const QString& value) {
    if (column.compare(QLatin1String("sex"), Qt::CaseInsensitive) == 0)
        return value == QLatin1String("0") ? QStringLiteral("女") : QStringLiteral("男");
    return value;
}

// The edits belong to the group, and `edits` only borrows the pointers, so the hash must not be
// used once the group is gone.
QGroupBox* BuildRailwayPersonGroup(QWidget* owner, QHash<QString, QLineEdit*>& edits, bool chooserCaptions) {
    auto* group = new QGroupBox(QStringLiteral(" 参保病人基本资料"), owner);
    group->setObjectName(QStringLiteral("GroupBox1"));
    auto* grid = new QGridLayout(group);
    int n = 0;
    for (const TRailwayPersonEdit& e : kRailwayPersonEdits) {
        auto* edit = new QLineEdit(group);
        edit->setObjectName(QString::fromLatin1(e.name));
        edit->setReadOnly(true);
        edit->setMinimumWidth(150);
        // Two label/edit pairs per grid row: the fifth entry, idcard, has n = 4 and goes to row 2,
        // columns 0 and 1; insr_code with n = 5 goes beside it in columns 2 and 3.
        const int row = n / 2, col = (n % 2) * 2;
        grid->addWidget(new QLabel(QString::fromUtf8(chooserCaptions ? e.chooserCaption : e.caption), group), row, col);
        grid->addWidget(edit, row, col + 1);
        edits.insert(QString::fromLatin1(e.name), edit);
        ++n;
    }
    return group;
}

void ShowRailwayPerson(const QHash<QString, QLineEdit*>& edits, const TBridgeRow& pairs) {
    for (const auto& p : pairs) {
        const QString name = RailwayPersonEditOf(p.first);
        // value() gives a null pointer for a key that is not in the hash, so extra columns in an
        // answer are passed over. Edits whose column is absent keep their old text, as nothing is
        // cleared first.
        if (QLineEdit* e = edits.value(name)) e->setText(RailwayPersonShownValue(p.first, p.second));
    }
}

// Qt::Window keeps this a window of its own even with a parent. With WA_DeleteOnClose closing it
// destroys the object, so a caller must not keep the pointer past close().
TfrmMZSF_gtyb_brxxcx::TfrmMZSF_gtyb_brxxcx(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("frmMZSF_gtyb_brxxcx"));
    setWindowTitle(QStringLiteral("广铁医保病人信息查询"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto button = [this](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    edtBRZJBH = new QLineEdit(this);
    edtBRZJBH->setObjectName(QStringLiteral("edtBRZJBH"));
    edtZKBH = new QLineEdit(this);
    edtZKBH->setObjectName(QStringLiteral("edtZKBH"));
    auto* query = button("btnQuery", QStringLiteral("查询(&C)"));
    auto* card = button("BitBtn4", QStringLiteral("读卡(&D)"));
    auto* diseases = button("BitBtn3", QStringLiteral("查询特殊病种(&S)"));
    auto* exit = button("BitBtn2", QStringLiteral("退出(&X)"));
    auto* exit2 = button("BitBtn1", QStringLiteral("退出(&X)"));
    exit2->hide();
    btnQuery = query;
    BitBtn4 = card;
    BitBtn3 = diseases;
    BitBtn2 = exit;
    BitBtn1 = exit2;
    ckTSBZ00 = new QListWidget(this);
    ckTSBZ00->setObjectName(QStringLiteral("ckTSBZ00"));
    UseRailwayDiseaseListFont(ckTSBZ00);

    auto* keys = new QHBoxLayout;
    keys->addWidget(new QLabel(QStringLiteral("身份证号"), this));
    keys->addWidget(edtBRZJBH);
    keys->addWidget(new QLabel(QStringLiteral("医疗保险卡号"), this));
    keys->addWidget(edtZKBH);
    keys->addWidget(query);
    keys->addWidget(card);
    keys->addWidget(diseases);
    keys->addWidget(exit);
    auto* top = new QVBoxLayout(this);
    top->addLayout(keys);
    // Fills PersonEdits as a side effect. This has to happen in the constructor, because
    // ShowResults uses the "edtTSBZ" entry without a null check.
    top->addWidget(BuildRailwayPersonGroup(this, PersonEdits, false));
    top->addWidget(ckTSBZ00, 1);
    connect(query, &QPushButton::clicked, this, &TfrmMZSF_gtyb_brxxcx::btnQueryClick);
    connect(card, &QPushButton::clicked, this, &TfrmMZSF_gtyb_brxxcx::BitBtn4Click);
    connect(diseases, &QPushButton::clicked, this, &TfrmMZSF_gtyb_brxxcx::BitBtn3Click);
    connect(exit, &QPushButton::clicked, this, &TfrmMZSF_gtyb_brxxcx::BitBtn2Click);
    resize(760, 520);
}

// After function 1: the person by layout 2 (answer "1") or 3 (another positive answer).
void TfrmMZSF_gtyb_brxxcx::readPerson(const QString& result) {
    if (!HgResultAtLeast(result, 1)) return;
    ISchemeBridges& b = SchemeBridges();
    // The answer picks the layout: "1" gives 2, while "2" or a higher number gives 3. The names of
    // that layout are loaded before its results are read.
    const int index = result.trimmed() == QLatin1String("1") ? 2 : 3;
    TBridgeParams names;
    b.LoadHgParamNames(index, names);
    QString read;
    if (b.ReadHgResults(index, read)) ShowResults();
}

void TfrmMZSF_gtyb_brxxcx::btnQueryClick() {
    const QString id = edtBRZJBH->text().trimmed(), insurance = edtZKBH->text().trimmed();
    if (id.isEmpty() && insurance.isEmpty()) {
        ShowCaptionedBox(QStringLiteral("错误"), QStringLiteral("请输入身份证号或医保卡号查询条件!"), IconError);
        edtBRZJBH->setFocus();
        return;
    }
    if (!EnsureHgInterfaceReady()) return;
    ISchemeBridges& b = SchemeBridges();
    TBridgeParams names;
    b.LoadHgParamNames(1, names);
    // The real parameters sit at positions 1 to 3 between an empty first and last pair, and the 3
    // passed to CallHgFunction counts only those. If both fields are filled, the identity card
    // number wins and the insurance number is not sent.
    TBridgeParams params{{QString(), QString()},
                         !id.isEmpty() ? qMakePair(QStringLiteral("idcard"), id) : qMakePair(QStringLiteral("insr_code"), insurance),
                         {QStringLiteral("hospital_id"), b.HgHospitalNo()},
                         {QStringLiteral("busi_type"), QStringLiteral("11")},
                         {QString(), QString()}};
    QString result;
    b.CallHgFunction(1, params, 3, result);
    readPerson(result);
}

void TfrmMZSF_gtyb_brxxcx::BitBtn4Click() {
    if (!EnsureHgInterfaceReady()) return;
    ISchemeBridges& b = SchemeBridges();
    QString card;
    if (!b.ReadHgInsuranceCard(card)) return;
    TBridgeParams params;
    b.LoadHgParamNames(1, params);
    // Leaves out the empty pair at either end: five loaded entries give last = 3, filled with
    // card, hospital number and "11" in that order. The names come from the loaded layout here, so
    // the values depend on position alone.
    const int last = int(params.size()) - 2;
    for (int k = 1; k <= last; ++k) params[k].second = k == 1 ? card : k == 2 ? b.HgHospitalNo() : QStringLiteral("11");
    QString result;
    b.CallHgFunction(1, params, last, result);
    readPerson(result);
}

void TfrmMZSF_gtyb_brxxcx::BitBtn3Click() {
    if (!EnsureHgInterfaceReady()) return;
    ISchemeBridges& b = SchemeBridges();
    TBridgeParams names;
    b.LoadHgParamNames(14, names);
    const QString id = edtBRZJBH->text().trimmed(), insurance = edtZKBH->text().trimmed();
    QString card;
    // The card reader is used only when both fields are empty, since the && stops at the first
    // filled one. A failed card read ends the query before anything is sent.
    if (id.isEmpty() && insurance.isEmpty() && !b.ReadHgInsuranceCard(card)) return;
    const QPair<QString, QString> key = !id.isEmpty()          ? qMakePair(QStringLiteral("idcard"), id)
                                        : !insurance.isEmpty() ? qMakePair(QStringLiteral("insr_code"), insurance)
                                                               : qMakePair(QStringLiteral("iccardno"), card);
    TBridgeParams params{{QString(), QString()}, key, {QStringLiteral("hospital_id"), b.HgHospitalNo()},
                         {QStringLiteral("busi_type"), QStringLiteral("13")}, {QString(), QString()}};
    QString result;
    b.CallHgFunction(14, params, 3, result);
    if (!HgResultAtLeast(result, 1)) return;
    QString read;
    // Only the answer "1" has layout 15 to read. Layout 17 is read last in either case, as
    // ShowResults runs once and shows what the last read left.
    if (result.trimmed() == QLatin1String("1")) {
        b.LoadHgParamNames(15, names);
        b.ReadHgResults(15, read);
    }
    b.LoadHgParamNames(17, names);
    b.ReadHgResults(17, read);
    ShowResults();
}

void TfrmMZSF_gtyb_brxxcx::ShowResults() {
    ISchemeBridges& b = SchemeBridges();
    if (b.Hg().BridgeFunctionIndex != 17) {
        // Each row goes over the same edits, so where two rows carry the same column the later one
        // stays visible.
        for (const TBridgeRow& row : b.BridgeResultTable) ShowRailwayPerson(PersonEdits, row);
        return;
    }
    FillRailwayDiseaseList(ckTSBZ00, b.BridgeResultTable);
    // The edit has room for one disease only: with rows for A and then B it ends up showing B,
    // while the list above shows both. With no rows it keeps its earlier text.
    for (const TBridgeRow& row : b.BridgeResultTable)
        for (const auto& p : row)
            if (p.first.compare(QLatin1String("disease"), Qt::CaseInsensitive) == 0) PersonEdits.value(QStringLiteral("edtTSBZ"))->setText(p.second);
}

KAVREL_REGISTER_WINDOW(TfrmMZSF_gtyb_brxxcx, [](const TWindowRequest& r) { return new TfrmMZSF_gtyb_brxxcx(r.owner); });
