/*
 * Looks up an insured person by identity or card number through the district insurance bridge and
 * shows the person's data with the approved outpatient items. One window class serves both
 * schemes; its residents_ flag picks the bridge functions, the field names and the labels, and the
 * two small subclasses just set that flag, a caption and an object name. btnQueryClick makes two
 * bridge calls in a fixed order, the person and then the approvals. Both replies arrive in the
 * bridge's one result table, so the person is copied out and the table cleared before the second
 * call.
 */
#include "charging/insuredqueries.h"

#include "charging/openvisit.h"
#include "charging/schemedialogs.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/ui/messages.h"
#include "insurance/schemebridges.h"
#include "shell/windowregistry.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// One edit of the person box: its object name, by which PersonEdit finds it, and the label it has
// under each scheme.
struct TQueryPersonField {
    const char* edit;
    const char* residentsLabel;
    const char* employeesLabel;
};
// The person edits in their places, with each scheme's label.
const TQueryPersonField kQueryPersonFields[] = {
    {"edtbrxm", "姓    名", "姓    名"},          {"edtXB", "性    别", "性    别"},
    {"edtCSRQ", "参保状态", "出生日期"},          {"edtGMSFZH", "身份证号", "身份证号"},
    {"edtYBKH", "医疗保险卡号", "医疗保险卡号"},  {"edtGZDW", "人员类别", "工作单位"},
    {"edtCBRQ", "参保日期", "参保日期"},          {"edtSBZFJE", "医疗记帐金额", "基本医疗记帐金额"},
    {"edtDBZFJE", "结算方式", "重大疾病补助可记帐金额"}};

// The fields of a reply row the dataset declares (the library's extra columns left out).
TBridgeRow queryDeclaredFields(const TBridgeRow& row, const ISchemeBridges& b) {
    // The count is kept between 0 and the row's length. For a row of 12 fields a count of 9 keeps
    // the first 9, a count of 20 keeps all 12, and with no count given the row stays whole.
    const int n = b.BridgeResultFieldCounts.value(0, int(row.size()));
    return row.mid(0, std::min<qsizetype>(row.size(), std::max(0, n)));
}

}  // namespace

// Replaces a numeric code by its text. A value that is not a number, or a code the lookup has no
// text for, is returned unchanged, so the operator still sees what came back.
QString ResidentCodeText(const QString& value, QString (*text)(int)) {
    bool number = false;
    const int code = value.trimmed().toInt(&number);
    const QString shown = number ? text(code) : QString();
    return shown.isEmpty() ? value : shown;
}

TfrmMZSF_InsuredPersonQuery::TfrmMZSF_InsuredPersonQuery(bool residents, const QString& caption, QWidget* parent)
    : QWidget(parent), residents_(residents) {
    setWindowTitle(caption);
    setAttribute(Qt::WA_DeleteOnClose);
    auto* root = new QVBoxLayout(this);

    auto* grp1 = new QGroupBox(QStringLiteral("查询条件"), this);
    grp1->setObjectName(QStringLiteral("grp1"));
    auto* q = new QHBoxLayout(grp1);
    edtBRZJBH = new QLineEdit(grp1);
    edtBRZJBH->setObjectName(QStringLiteral("edtBRZJBH"));
    edtZKBH = new QLineEdit(grp1);
    edtZKBH->setObjectName(QStringLiteral("edtZKBH"));
    btnQuery = new QPushButton(QStringLiteral("查询(&C)"), grp1);
    btnQuery->setObjectName(QStringLiteral("btnQuery"));
    BtnClock = new QPushButton(QStringLiteral("退出(&X)"), grp1);
    BtnClock->setObjectName(QStringLiteral("BtnClock"));
    q->addWidget(new QLabel(QStringLiteral("身份证号"), grp1));
    q->addWidget(edtBRZJBH, 1);
    q->addWidget(new QLabel(QStringLiteral("医疗保险卡号"), grp1));
    q->addWidget(edtZKBH, 1);
    q->addWidget(btnQuery);
    q->addWidget(BtnClock);
    root->addWidget(grp1);

    auto* grpbrxx = new QGroupBox(QStringLiteral(" 参保病人基本资料"), this);
    grpbrxx->setObjectName(QStringLiteral("grpbrxx"));
    auto* g = new QGridLayout(grpbrxx);
    int n = 0;
    // Three label and edit pairs go in a row: the field with n = 4 lands in row 1, its label in
    // column 2 and its edit in column 3.
    for (const TQueryPersonField& f : kQueryPersonFields) {
        auto* e = new QLineEdit(grpbrxx);
        e->setObjectName(QString::fromLatin1(f.edit));
        // the employees' query only shows; the residents' keeps its edits open as the form has them
        e->setReadOnly(!residents);
        auto* l = new QLabel(QString::fromUtf8(residents ? f.residentsLabel : f.employeesLabel), grpbrxx);
        l->setBuddy(e);
        g->addWidget(l, n / 3, (n % 3) * 2, Qt::AlignRight);
        g->addWidget(e, n / 3, (n % 3) * 2 + 1);
        ++n;
    }
    root->addWidget(grpbrxx);

    auto* heading = new QLabel(QStringLiteral("参保病人门诊特定项目信息"), this);
    heading->setObjectName(QStringLiteral("Label3"));
    root->addWidget(heading);
    ckTSBZ00 = new QListWidget(this);
    ckTSBZ00->setObjectName(QStringLiteral("ckTSBZ00"));
    // columns counted in GBK bytes: a font whose CJK characters are two Latin ones wide
    QFont mono;
    // The families are tried in this order; the style hint asks for a typewriter face if none of
    // them is installed.
    mono.setFamilies({QStringLiteral("WenQuanYi Zen Hei Mono"), QStringLiteral("新宋体"), QStringLiteral("NSimSun")});
    mono.setStyleHint(QFont::TypeWriter);
    ckTSBZ00->setFont(mono);
    root->addWidget(ckTSBZ00, 1);
    resize(780, 420);

    connect(btnQuery, &QPushButton::clicked, this, &TfrmMZSF_InsuredPersonQuery::btnQueryClick);
    connect(BtnClock, &QPushButton::clicked, this, &QWidget::close);
}

// Gives null for a name that no edit has, so the names used when filling must match
// kQueryPersonFields.
QLineEdit* TfrmMZSF_InsuredPersonQuery::PersonEdit(const QString& name) const { return findChild<QLineEdit*>(name); }

void TfrmMZSF_InsuredPersonQuery::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    edtBRZJBH->setFocus();
}

// Escape closes the window, which also deletes it through WA_DeleteOnClose.
void TfrmMZSF_InsuredPersonQuery::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter walks from the identity edit to the card edit to the query, which it runs
        QWidget* f = focusWidget();
        // With the focus on the query button or any other field, Enter runs the query.
        if (f == edtBRZJBH) edtZKBH->setFocus();
        else if (f == edtZKBH) btnQuery->setFocus();
        else btnQueryClick();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Calls one bridge function with parameters filled by position: the function code first, the
// identity number second and `rest` in all further ones. The names come from the bridge by index.
// True means the bridge answered "1".
bool TfrmMZSF_InsuredPersonQuery::call(int index, const QString& function, const QString& rest) {
    ISchemeBridges& b = SchemeBridges();
    TBridgeParams params;
    residents_ ? b.LoadHnBridgeParamNames(index, params) : b.LoadHnHisParamNames(index, params);
    // Without names one empty pair is added, so that the function code has a place at params[0].
    if (params.isEmpty()) params.append({QString(), QString()});
    params[0].second = function;
    for (int i = 1; i < params.size(); ++i) params[i].second = i == 1 ? QueryIdNumber : rest;
    // one pair beyond the names, left empty
    params.append({QString(), QString()});
    QString result;
    // The count passed leaves out the extra pair: three names make four pairs and a count of 3.
    if (residents_) b.CallHnBridgeFunction(index, params, int(params.size()) - 1, result);
    else b.CallHnHisFunction(index, params, int(params.size()) - 1, result);
    return result.trimmed() == QLatin1String("1");
}

// Needs at least one of the two numbers. The bridge has to be started before its functions are
// called, and a failed start or call ends the query at that point.
void TfrmMZSF_InsuredPersonQuery::btnQueryClick() {
    if (edtBRZJBH->text().trimmed().isEmpty() && edtZKBH->text().trimmed().isEmpty()) {
        ShowCaptionedBox(QStringLiteral("错误"), QStringLiteral("请输入身份证号或医保卡号查询条件!"), IconError);
        edtBRZJBH->setFocus();
        return;
    }
    try {
        if (!StartDistrictBridge(residents_)) return;
        // call() takes the identity number from this member, so it is set before the first call.
        QueryIdNumber = edtBRZJBH->text().trimmed();
        QueryCardNumber = edtZKBH->text().trimmed();
        ckTSBZ00->clear();
        ISchemeBridges& b = SchemeBridges();
        // Clears rows of an earlier query, which would otherwise stand beside the new reply.
        b.BridgeResultTable.clear();
        if (!call(5, QStringLiteral("4002"), QueryCardNumber)) return;
        // Each scheme has its own status field and its own value for normal: "2" for residents,
        // "3" for employees.
        const QString statusField = residents_ ? QStringLiteral("ZYYILCBZT") : QStringLiteral("JBYILCBZT");
        const QString normal = residents_ ? QStringLiteral("2") : QStringLiteral("3");
        TBridgeRow& person = residents_ ? InsuredPersonData : InsuredPersonFields;
        // A copy of the list, so the loop does not depend on the shared table staying unchanged.
        const QList<TBridgeRow> rows = b.BridgeResultTable;
        for (const TBridgeRow& row : rows) {
            // Started afresh for each row, so after several rows the last one is the person shown.
            person.clear();
            for (const auto& [name, value] : queryDeclaredFields(row, b)) {
                const QString n = name.trimmed().toUpper();
                // Any other status ends the query here, before the approvals are asked for. A
                // reply without the status field passes.
                if (n == statusField && value.trimmed() != normal) {
                    ShowCaptionedBox(QStringLiteral("错误"), QStringLiteral("该病人不是正常的“参保缴费”状态，不能进行医保收费!"), IconError);
                    return;
                }
                person.append({name, value});
                // After a search by card alone the identity number comes from the reply; the
                // approvals call below needs it as its second parameter.
                if (n == u"GMSFHM" && QueryIdNumber.isEmpty()) QueryIdNumber = value.trimmed();
                // the residents' context: read by the next opening, never by a window already open
                if (residents_ && n == u"ZKBH") ResidentSchemeVisit.CardNo = value.trimmed();
                if (residents_ && n == u"RYLB") ResidentSchemeVisit.PersonCategory = value.trimmed();
            }
        }
        // Leaves the table to the approvals, which ShowPersonAndApprovals reads straight from it.
        b.BridgeResultTable.clear();
        // Here the parameters after the identity number carry the server's date, for example
        // "20260105", where the first call passed the card number.
        if (!call(2, QStringLiteral("1001"), GetServerDateText(QStringLiteral("YYYYMMDD")))) return;
        ShowPersonAndApprovals();
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("查询医保病人信息失败"), e.message());
    }
}

// Expects both calls done: the person in the scheme's row and the approvals in the bridge's table.
// Field names are compared trimmed and in upper case, and a field that no branch names is skipped.
void TfrmMZSF_InsuredPersonQuery::ShowPersonAndApprovals() {
    ISchemeBridges& b = SchemeBridges();
    auto set = [this](const char* edit, const QString& text) { PersonEdit(QString::fromLatin1(edit))->setText(text); };
    const TBridgeRow& person = residents_ ? InsuredPersonData : InsuredPersonFields;
    for (const auto& [name, value] : person) {
        const QString n = name.trimmed().toUpper();
        // The schemes share the edits but not their meaning: edtCSRQ shows the insurance status
        // ZYYILCBZT for residents and the field CSRQ for employees, as the labels in
        // kQueryPersonFields say.
        if (residents_) {
            if (n == u"GMSFHM") set("edtGMSFZH", value);
            else if (n == u"ZKBH") set("edtYBKH", value);
            else if (n == u"XM" || n == u"ZGXM") set("edtbrxm", value);
            else if (n == u"RYLB") set("edtGZDW", ResidentCodeText(value, GetResidentCategoryText));
            else if (n == u"XB") set("edtXB", ResidentCodeText(value, GetResidentSexText));
            else if (n == u"ZYYILCBZT") set("edtCSRQ", ResidentCodeText(value, GetInsuredStatusText));
            else if (n == u"ZYYILCBRQ") set("edtCBRQ", value);
            else if (n == u"ZYYLKBJE") set("edtSBZFJE", value);
            else if (n == u"JISFS") set("edtDBZFJE", ResidentCodeText(value, GetBillingModeText));
            // Keeps a resident's fields out of the employees' branches below, which send some of
            // the same names to other edits.
            continue;
        }
        if (n == u"XM") set("edtbrxm", value);
        else if (n == u"XB") {
            // Two codes are shown as words; any other value appears as it came.
            const QString sex = value.trimmed();
            set("edtXB", sex == u"ba1" ? QStringLiteral("男") : sex == u"ba2" ? QStringLiteral("女") : value);
        } else if (n == u"CSRQ") set("edtCSRQ", value);
        else if (n == u"GMSFHM") set("edtGMSFZH", value);
        else if (n == u"ZKBH") set("edtYBKH", value);
        else if (n == u"DWMC") set("edtGZDW", value);
        else if (n == u"JBYILCBRQ") set("edtCBRQ", value);
        else if (n == u"JBYILKBJE") set("edtSBZFJE", value);
        else if (n == u"BCYLKBJE") set("edtDBZFJE", value);
    }
    ckTSBZ00->clear();
    auto add = [this](const QString& text) {
        // Built with the list as parent, the item adds itself at the end and belongs to the list.
        auto* it = new QListWidgetItem(text, ckTSBZ00);
        it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
        it->setCheckState(Qt::Unchecked);
    };
    // The header is an ordinary first item and so has a tick box like the lines under it.
    add(residents_ ? ResidentApprovalHeader() : ApprovalHeader());
    // Turns a disease code into its name through the bridge of the window's own scheme;
    // ApprovalLine is given it for building the text.
    const auto diseaseName = [this, &b](const QString& code) {
        return residents_ ? b.GetHnBridgeDiseaseName(code) : b.GetHnHisDiseaseName(code);
    };
    // The rows are cut to the declared fields here as well, as was done for the person.
    for (const TBridgeRow& row : b.BridgeResultTable) add(ApprovalLine(queryDeclaredFields(row, b), diseaseName));
}

TfrmMZSF_PYJMYB_BRXXCX::TfrmMZSF_PYJMYB_BRXXCX(QWidget* parent)
    : TfrmMZSF_InsuredPersonQuery(true, QStringLiteral("番禺(居民)医保病人信息查询"), parent) {
    setObjectName(QStringLiteral("frmMZSF_PYJMYB_BRXXCX"));
}

TfrmMZSF_PYYB_BRXXCX::TfrmMZSF_PYYB_BRXXCX(QWidget* parent)
    : TfrmMZSF_InsuredPersonQuery(false, QStringLiteral("番禺医保病人信息查询"), parent) {
    setObjectName(QStringLiteral("frmMZSF_PYYB_BRXXCX"));
}

// Both windows open without a parent and take nothing from the request; the numbers are typed in
// by the operator.
KAVREL_REGISTER_WINDOW(TfrmMZSF_PYJMYB_BRXXCX, [](const TWindowRequest&) { return new TfrmMZSF_PYJMYB_BRXXCX; });
KAVREL_REGISTER_WINDOW(TfrmMZSF_PYYB_BRXXCX, [](const TWindowRequest&) { return new TfrmMZSF_PYYB_BRXXCX; });
