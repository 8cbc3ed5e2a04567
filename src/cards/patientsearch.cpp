/*
 * Searches outpatients by the fields the user fills in and acts on the patient chosen from the
 * result. The search window collects its edits into a map keyed by column name, BuildPatientSearch
 * turns that map into one bound statement or a refusal, and Search gives it to a new result
 * window, shown when Load finds rows. One table of fields drives both the layout and the SQL. In
 * the result window, the detail view and the front page work from the current grid row of Query1,
 * while the fee download asks for a period.
 */
#include "cards/patientsearch.h"

#include "cards/cardcheck.h"
#include "cards/cardreading.h"
#include "cards/patientaccount.h"
#include "foundation/loadedparameters.h"
#include "foundation/text/dates.h"
#include "insurance/exchange.h"
#include "printing/recorddocs.h"
#include "printing/templateprint.h"
#include "foundation/db/datamodule.h"
#include "foundation/session.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/inputdialogs.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "printing/printgrid.h"
#include "shell/windowregistry.h"

#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {

// The search fields in the window's order: column, caption, fixed choices ("|"-separated; "*" the
// fee classes from the database).
struct TSearchField {
    // Also the key in the conditions map and the tail of the widget's object name. It is joined
    // into the SQL text unbound, so it must stay fixed program text.
    const char* column;
    const char* caption;
    // Null gives a line edit, anything else an editable combo box. The leading "|" makes a blank
    // first choice: "|男|女" splits into "", "男" and "女", so an untouched box adds no condition.
    const char* choices;
};
const TSearchField kSearchFields[] = {
    {"BRXM00", "姓名", nullptr},        {"BRXB00", "性别", "|男|女"},        {"BRCSRQ", "出生日期", nullptr},
    {"BRHYZK", "婚姻状况", "|已婚|未婚"}, {"BRBLH0", "病历号", nullptr},      {"MRN000", "病案号", nullptr},
    {"BRZJLX", "证件类型", "|身份证|军官证|学生证"}, {"BRZJBH", "证件编号", nullptr}, {"FBMC00", "病人费别", "*"},
    {"BRDYFW", "地域范围", nullptr},     {"BRDH00", "电话号码", nullptr},     {"BRLX00", "病人类型", nullptr},
    {"BRJKQK", "健康状况", nullptr},     {"BRZY00", "职业", nullptr},         {"BRMZ00", "民族", nullptr},
    {"BRJTDZ", "家庭地址", nullptr},     {"BRYB00", "邮编", nullptr},         {"BRXX00", "血型", nullptr},
    {"TYDWMC", "特约单位名称", nullptr}, {"BRZTQK", "职退情况", nullptr},     {"BRGJ00", "国籍", nullptr},
    {"BRLXXM", "联系人姓名", nullptr},   {"BRLXDH", "联系人电话", nullptr},   {"BRLXGX", "与联系人关系", nullptr},
    {"BRGFZH", "公费证号", nullptr},     {"ZWXM00", "建卡操作员", nullptr},
};

// The result list's columns.
const struct { const char* field; const char* title; int width; } kResultColumns[] = {
    {"BRXM00", "姓名", 70},       {"BRXB00", "性别", 40},       {"BRCSRQ", "出生年月", 80},   {"BRBLH0", "病历号", 110},
    {"MRN000", "病案号", 90},     {"FBMC00", "病人费别", 70},   {"YBMC00", "投保类别", 90},   {"YBKH00", "医保卡号", 100},
    {"YBID00", "医保ID", 120},    {"BRGFZH", "公费证号", 100},  {"BRZJLX", "证件类型", 70},   {"BRZJBH", "证件编号", 140},
    {"BRMZ00", "民族", 50},       {"BRXX00", "血型", 40},       {"BRZTQK", "职退情况", 60},   {"BRZY00", "职业", 60},
    {"BRDYFW", "地域范围", 70},   {"BRLX00", "病人类型", 70},   {"BRJKQK", "健康状况", 70},   {"BRHYZK", "婚姻状况", 60},
    {"BRDH00", "电话号码", 100},  {"TYDWMC", "特约单位名称", 120}, {"BRGJ00", "国籍", 50},     {"BRJTDZ", "家庭地址", 160},
    {"BRLXDH", "联系人电话", 100}, {"BRLXDZ", "联系人地址", 140}, {"BRLXGX", "与联系人关系", 80}, {"BRLXXM", "联系人姓名", 80},
    {"ZWXM00", "建卡操作员姓名", 90}, {"BJJB00", "保健级别", 60},
};

// The pattern insists on eight digits and the parse rejects days that do not exist: "20240229"
// passes, "20230229" fails the parse, "2024-2-9" fails the pattern.
bool isDateText(const QString& text) {
    return QRegularExpression(QStringLiteral("^\\d{8}$")).match(text).hasMatch() &&
           QDate::fromString(text, QStringLiteral("yyyyMMdd")).isValid();
}

// Qualifies a column with the alias that supplies it. ZWXM00 comes from the left-joined table F,
// so a condition on it drops patients without a matching operator, because null never equals the
// bound value.
QString conditionColumn(const QString& column) {
    if (column == QLatin1String("FBMC00")) return QStringLiteral("A.FBMC00");
    if (column == QLatin1String("ZWXM00")) return QStringLiteral("F.ZWXM00");
    return QStringLiteral("A.") + column;
}

}  // namespace

// "where 1=1" lets each condition be added as " and ..." without knowing whether it is the first.
// With nothing filled in, the statement returns the whole view. Keys other than ICKH00 and the
// columns of kSearchFields are ignored.
TPatientSearch BuildPatientSearch(const TPatientConditions& conditions) {
    TPatientSearch s;
    // Outer joins: a patient without an insured category or without a recorded card issuer is found too.
    s.sql = QStringLiteral(
        "  select A.*, D.YBMC00,F.ZWXM00 from  VW_SF_BRXX00 A"
        " left join IC_YBBRLB D on A.FBBH00 = D.FBBH00 and A.YBLB00 = D.YBLB00"
        " left join BM_YGBM00 F on A.CZY000 = F.YGBH00  where 1=1");
    int n = 0;
    // Stores the value and returns its placeholder, so text and binds grow together. A card
    // number, a name and a sex become :p1, :p2 and :p3.
    auto bind = [&](const QVariant& v) {
        const QString name = QStringLiteral("p%1").arg(++n);
        s.binds.append({name, v});
        return QLatin1Char(':') + name;
    };
    const QString card = conditions.value(QStringLiteral("ICKH00")).trimmed();
    // An exists test, unlike a join, keeps a patient to one row even when several card rows match.
    if (!card.isEmpty())
        s.sql += QStringLiteral(" and exists (select 1 from IC_YHXX00 K where K.BRID00 = A.BRID00 and K.ZT0000 = '1' and K.ICKH00 = ") +
                 bind(card) + QLatin1Char(')');
    for (const TSearchField& f : kSearchFields) {
        const QString column = QString::fromLatin1(f.column);
        const QString value = conditions.value(column).trimmed();
        if (value.isEmpty()) continue;
        // The value is wrapped after escaping, so "王" is bound as "%王%" and just the outer signs
        // act as wildcards. The escape clause must name the character that EscapeLikeText puts
        // before a literal "%" or "_".
        if (column == QLatin1String("BRXM00")) {
            s.sql += QStringLiteral(" and A.BRXM00 like ") + bind(QLatin1Char('%') + EscapeLikeText(value) + QLatin1Char('%')) +
                     QStringLiteral(" escape '\\'");
            continue;
        }
        // At this return s.sql already holds part of a statement, so a caller must look at refusal
        // before using it, as Search does.
        if (column == QLatin1String("BRCSRQ") && !isDateText(value)) {
            s.refusal = QStringLiteral("请输入日期格式如:20000101");
            return s;
        }
        s.sql += QStringLiteral(" and ") + conditionColumn(column) + QStringLiteral(" = ") + bind(value);
    }
    // BRID00 breaks ties, so patients of the same name keep a steady order.
    s.sql += QStringLiteral(" order by A.BRXM00, A.BRID00");
    return s;
}

TfrmMZSF_BRXXB0::TfrmMZSF_BRXXB0(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmMZSF_BRXXB0"));
    setWindowTitle(QStringLiteral("病人基本信息查询"));
    auto* top = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("就诊卡号"), this), 0, 0);
    edICKH00 = new QLineEdit(this);
    edICKH00->setObjectName(QStringLiteral("edICKH00"));
    edICKH00->installEventFilter(this);
    grid->addWidget(edICKH00, 0, 1);
    btnRead = new QPushButton(QStringLiteral("读卡(&R)"), this);
    btnRead->setObjectName(QStringLiteral("btnRead"));
    grid->addWidget(btnRead, 0, 2);
    int i = 0;
    for (const TSearchField& f : kSearchFields) {
        const QString column = QString::fromLatin1(f.column);
        QWidget* w;
        if (f.choices) {
            auto* c = new QComboBox(this);
            c->setEditable(true);
            if (QLatin1String(f.choices) != QLatin1String("*")) c->addItems(QString::fromUtf8(f.choices).split(u'|'));
            w = c;
        } else {
            auto* e = new QLineEdit(this);
            if (column == QLatin1String("BRCSRQ")) e->setPlaceholderText(QStringLiteral("请输入日期格式如:20000101"));
            w = e;
        }
        w->setObjectName(QStringLiteral("ed") + column);
        w->installEventFilter(this);
        Fields.insert(column, w);
        // Three label and field pairs to a row, from row 1 on because row 0 holds the card number.
        // For i = 4 the label lands in row 2, column 2, and the field in column 3.
        grid->addWidget(new QLabel(QString::fromUtf8(f.caption), this), i / 3 + 1, (i % 3) * 2);
        grid->addWidget(w, i / 3 + 1, (i % 3) * 2 + 1);
        ++i;
    }
    top->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnSearch = new QPushButton(QStringLiteral("查询(&U)"), this);
    btnSearch->setObjectName(QStringLiteral("btnSearch"));
    auto* quit = new QPushButton(QStringLiteral("退出(&X)"), this);
    quit->setObjectName(QStringLiteral("btnExit"));
    buttons->addWidget(btnSearch);
    buttons->addWidget(quit);
    top->addLayout(buttons);
    top->addStretch();
    connect(btnRead, &QPushButton::clicked, this, &TfrmMZSF_BRXXB0::ReadCard);
    connect(btnSearch, &QPushButton::clicked, this, &TfrmMZSF_BRXXB0::Search);
    connect(quit, &QPushButton::clicked, this, &QWidget::close);
}

void TfrmMZSF_BRXXB0::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // A window can be shown more than once; without this flag the fee classes would be appended
    // again. It is set before the query, so a failed load is not repeated in this window.
    if (shown_) return;
    shown_ = true;
    SetupCardEdit(btnRead, edICKH00);
    auto* classes = qobject_cast<QComboBox*>(Fields.value(QStringLiteral("FBMC00")));
    try {
        DbQuery& q = dm().qryGeneral;
        q.Close();
        q.SetSql(QStringLiteral("  select  *   from    vw_bm_brfbb0 order by FBBH00"));
        q.Open();
        // The first item added to an empty box becomes current, so this blank leaves the fee class
        // unrestricted until the user picks one.
        classes->addItem(QString());
        for (; !q.Eof(); q.Next()) classes->addItem(q.FieldByName(QStringLiteral("FBMC00")).AsString());
        q.Close();
    } catch (const EDatabaseError& err) {
        ShowDbError(QStringLiteral("查询失败"), QStringLiteral("读取病人费别失败!"), err.message());
    }
}

bool TfrmMZSF_BRXXB0::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        if (watched == edICKH00) {
            // A swipe becomes the card number; a number typed where only swipes count is emptied.
            int key = k->key();
            ReadSwipedCardNumber(edICKH00, key);
        }
        // Enter works like Tab and is consumed. The card edit's swipe handling has run by now, and
        // it got a copy of the key, so it cannot stop the focus from moving.
        if (enter) {
            focusNextChild();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Takes the raw text of the fields, blanks included; BuildPatientSearch does the trimming and
// skipping.
TPatientConditions TfrmMZSF_BRXXB0::Conditions() const {
    TPatientConditions c;
    c.insert(QStringLiteral("ICKH00"), edICKH00->text());
    for (auto it = Fields.constBegin(); it != Fields.constEnd(); ++it) {
        if (auto* e = qobject_cast<QLineEdit*>(it.value())) c.insert(it.key(), e->text());
        if (auto* b = qobject_cast<QComboBox*>(it.value())) c.insert(it.key(), b->currentText());
    }
    return c;
}

void TfrmMZSF_BRXXB0::ReadCard() {
    QString card;
    ReadCardChecked(QStringLiteral("1"), card);
    edICKH00->setText(card);
}

void TfrmMZSF_BRXXB0::Search() {
    const TPatientSearch s = BuildPatientSearch(Conditions());
    if (!s.refusal.isEmpty()) {
        ShowCaptionedBox(QStringLiteral("提示"), s.refusal, IconInformation);
        // The birth date is the one field BuildPatientSearch refuses. A refusal of another field
        // would need its own focus target here.
        Fields.value(QStringLiteral("BRCSRQ"))->setFocus();
        return;
    }
    // The list hangs on this window's parent where there is one, so it can outlive the search
    // window. Qt::Window keeps it a separate window although it has a parent.
    auto* list = new TfrmMZSF_ShowDetailBRXX00(parentWidget() ? parentWidget() : this);
    list->setAttribute(Qt::WA_DeleteOnClose);
    list->setWindowFlag(Qt::Window);
    // Load has already shown its message on failure. Closing the list, though it was never shown,
    // deletes it through WA_DeleteOnClose.
    if (list->Load(s)) list->show();
    else list->close();
}

TfrmMZSF_ShowDetailBRXX00::TfrmMZSF_ShowDetailBRXX00(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmMZSF_ShowDetailBRXX00"));
    setWindowTitle(QStringLiteral("显示病人详细信息"));
    resize(1000, 520);
    auto* top = new QVBoxLayout(this);
    Query1 = new TGridQuery(this);
    DBGrid1 = new TDBGridEh(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->SetDataSet(Query1);
    for (const auto& c : kResultColumns)
        DBGrid1->AddColumn(QString::fromLatin1(c.field), QString::fromUtf8(c.title), c.width);
    top->addWidget(DBGrid1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnDetail = new QPushButton(QStringLiteral("详细(&I)..."), this);
    btnDetail->setObjectName(QStringLiteral("btnDetail"));
    btnPrint = new QPushButton(QStringLiteral("打印(&P)..."), this);
    btnPrint->setObjectName(QStringLiteral("btnPrint"));
    btnFrontPage = new QPushButton(QStringLiteral("打印病案首页"), this);
    btnFrontPage->setObjectName(QStringLiteral("btnFrontPage"));
    btnDownload = new QPushButton(QStringLiteral("收费明细下载查询"), this);
    btnDownload->setObjectName(QStringLiteral("btnDownload"));
    auto* quit = new QPushButton(QStringLiteral("退出(&X)"), this);
    quit->setObjectName(QStringLiteral("btnExit"));
    for (QPushButton* b : {btnDetail, btnPrint, btnFrontPage, btnDownload, quit}) buttons->addWidget(b);
    top->addLayout(buttons);
    connect(btnPrint, &QPushButton::clicked, this, &TfrmMZSF_ShowDetailBRXX00::Print);
    connect(btnDetail, &QPushButton::clicked, this, [this] { ShowDetail(); });
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, [this] { ShowDetail(); });
    connect(btnFrontPage, &QPushButton::clicked, this, &TfrmMZSF_ShowDetailBRXX00::PrintFrontPage);
    connect(btnDownload, &QPushButton::clicked, this, &TfrmMZSF_ShowDetailBRXX00::DownloadFees);
    connect(quit, &QPushButton::clicked, this, &QWidget::close);
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TfrmMZSF_ShowDetailBRXX00::RowChanged);
    connect(Query1, &TGridQuery::DataChanged, this, &TfrmMZSF_ShowDetailBRXX00::RowChanged);
    // Called once by hand, after the buttons exist, so that the row-bound ones start disabled
    // while the query is not yet open.
    RowChanged();
}

// A database error gives false just as an empty result does, each after its own message.
bool TfrmMZSF_ShowDetailBRXX00::Load(const TPatientSearch& search) {
    try {
        Query1->SetSql(search.sql);
        Query1->SetParams(search.binds);
        Query1->Open();
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("查询失败"), QStringLiteral("系统查询失败!"), e.message());
        return false;
    }
    if (Query1->IsEmpty()) {
        ShowCaptionedBox(QStringLiteral("记录未找到"), QStringLiteral("系统查找不到满足条件的记录,请重新输入条件进行查询！"),
                         IconInformation);
        return false;
    }
    return true;
}

// A usable row lies between 0 and RecordCount - 1. The fee download button is left out because it
// works from a typed period, not from a row.
void TfrmMZSF_ShowDetailBRXX00::RowChanged() {
    const bool has = Query1->Active() && DBGrid1->Row() >= 0 && DBGrid1->Row() < Query1->RecordCount();
    for (QPushButton* b : {btnDetail, btnPrint, btnFrontPage}) b->setEnabled(has);
}

void TfrmMZSF_ShowDetailBRXX00::Print() {
    PrintGrid(DBGrid1, LoginSession.HospitalShortName + QStringLiteral("门诊病人信息查询列表"), QStringLiteral(" "),
              QStringLiteral("审核人:_________    制表人: ") + LoginSession.OperatorName + QStringLiteral("   制表时间:") +
                  QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")),
              QString());
}

QWidget* TfrmMZSF_ShowDetailBRXX00::ShowDetail() {
    const int row = DBGrid1->Row();
    // A double-click on the grid arrives here without passing btnDetail, so the button's disabled
    // state is no guard and the row is tested again.
    if (!Query1->Active() || row < 0 || row >= Query1->RecordCount()) return nullptr;
    // Reads from the query by field name, not from the grid's columns; BRID00, needed below, has
    // no column in kResultColumns.
    auto text = [&](const char* field) { return Query1->DisplayText(row, QString::fromLatin1(field)).trimmed(); };
    auto* w = new TfrmMZSF_BRXX00_ZHXX00(parentWidget() ? parentWidget() : this);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setWindowFlag(Qt::Window);
    w->edBRXM00->setText(text("BRXM00"));
    w->edBRXB00->setText(text("BRXB00"));
    w->edBRCSRQ->setText(FormatChineseDate(text("BRCSRQ")));
    w->edBRBLH0->setText(text("BRBLH0"));
    // Loading comes before showing, so a window whose account failed to load never appears. The
    // returned pointer lasts until the user closes the window, which deletes it.
    if (!w->LoadAccount(text("BRID00").toLongLong())) {
        w->close();
        return nullptr;
    }
    w->show();
    return w;
}

void TfrmMZSF_ShowDetailBRXX00::PrintFrontPage() {
    const int row = DBGrid1->Row();
    if (!Query1->Active() || row < 0 || row >= Query1->RecordCount()) return;
    auto text = [&](const char* field) { return Query1->DisplayText(row, QString::fromLatin1(field)).trimmed(); };
    // SF_PRINTBLSYZDY of 1 or more wins whatever SF_MZBLSYGS holds. Below that, "2" prints the
    // front page, "1" prints nothing, and any other value, an empty one included, prints the
    // booklet.
    if (LoadedParameters.SF_PRINTBLSYZDY >= 1) PrintRecordFrontPageTemplate(text("BRBLH0"));
    else if (LoadedParameters.SF_MZBLSYGS == QLatin1String("2")) PrintRecordFrontPage(text("BRBLH0"));
    else if (LoadedParameters.SF_MZBLSYGS != QLatin1String("1"))
        PrintRecordBooklet(text("BRXM00"), text("BRXB00"), FormatChineseDate(text("BRCSRQ")), text("BRBLH0"), text("BRHYZK"),
                           text("BRLXDH"));
}

void TfrmMZSF_ShowDetailBRXX00::DownloadFees() {
    QString period;
    if (!ShowInputDialog(QStringLiteral("请输入查询的起始和终止日期,以逗号隔开!"), period)) return;
    // Both dates as the interface takes them, "YYYYMMDD"; anything else is asked for again.
    const QStringList parts = period.split(QRegularExpression(QStringLiteral("[,，]")));
    // value() yields an empty string for a missing part, so "20240101" alone is refused by the
    // test below without an out-of-range access. "20240101,20240131" gives both dates, with either
    // form of comma.
    const QString from = parts.value(0).trimmed(), to = parts.value(1).trimmed();
    if (parts.size() != 2 || !isDateText(from) || !isDateText(to)) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("请输入查询的起始和终止日期,以逗号隔开!"), IconInformation);
        return;
    }
    const QString operation = QStringLiteral("门诊收费_明细下载");
    // The dates must be in the shared exchange state before the request is written. The name and
    // the amount shown at the end are read from that same state, so both early returns keep
    // leftover values from being reported as a result.
    InsuranceExchangeState.setValue(QStringLiteral("qsrq00"), from);
    InsuranceExchangeState.setValue(QStringLiteral("jzrq00"), to);
    if (!WriteInsuranceRequest(operation, QStringLiteral("-1"))) return;
    if (RunInsuranceExchangeWait(QStringLiteral("tmr_MZMXXZ")) != QDialog::Accepted) return;
    ShowDetailMessage(QString(), QStringLiteral("门诊收费下查询成功"),
                      QStringLiteral("门诊收费下载结果:病人") + InsuranceExchangeState.value(QStringLiteral("xming0")) +
                          QStringLiteral(",本次查询日期(") + from + u'-' + to + QStringLiteral(")内总费用为：") +
                          InsuranceExchangeState.value(QStringLiteral("bcbxf0")) + QStringLiteral("元"));
}

KAVREL_REGISTER_WINDOW(TfrmMZSF_BRXXB0, [](const TWindowRequest& r) { return new TfrmMZSF_BRXXB0(r.owner); });
