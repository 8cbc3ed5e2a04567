/*
 * Finds visits of contract-unit patients by card, by visit or record number, or by unit and
 * account, and opens the chosen one in the window that Mode calls for. ListVisits collects the
 * conditions of the current tab, BuildContractVisitQuery turns them into a statement with binds,
 * and the result fills rows_ and the grid in the same order. ChooseCurrent refuses cancelled
 * visits and passes on to OpenSelectedVisit, which reads the visit again before filling a
 * fee-entry window. Windows opened this way are remembered in opened_ so that a repeated choice
 * raises them. Mode has to be set before searching, since it affects both the statement and the
 * window opened.
 */
#include "charging/contractsearch.h"

#include "cards/cardcheck.h"
#include "cards/cardinput.h"
#include "cards/cardreading.h"
#include "charging/documentnumber.h"
#include "charging/feeentrywindow.h"
#include "charging/openvisit.h"
#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/parametercache.h"
#include "foundation/text/dates.h"
#include "foundation/ui/gridhelpers.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "shell/menurights.h"
#include "shell/windowregistry.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Pairs of result column and grid title. Their order is the grid's column order, and the width
// list in the constructor has to follow it entry by entry.
const char* const kColumns[][2] = {{"GHH000", "挂号号"}, {"GHRQ00", "挂号日期"}, {"GHKSMC", "挂号科室"},
                                   {"GHLBMC", "挂号类别"}, {"BRBLH0", "病历号"},  {"XM0000", "姓名"},
                                   {"XB0000", "性别"},     {"CSRQ00", "出生日期"}, {"FBMC00", "费别"},
                                   {"GHYXM0", "挂号员"}};

// A column absent from the map gives an empty string, the same as an empty value.
QString field(const QVariantMap& m, const char* name) { return m.value(QString::fromLatin1(name)).toString(); }

// Collects the rows from the current position to the end, so the query must already be open. Names
// become upper case so that look-ups such as "GHID00" work whatever case the database reports.
QList<QVariantMap> readRows(DbQuery& q) {
    QList<QVariantMap> rows;
    for (; !q.Eof(); q.Next()) {
        QVariantMap m;
        for (int i = 0; i < q.FieldCount(); ++i) m.insert(q.FieldName(i).toUpper(), q.Field(i).AsString());
        rows.append(std::move(m));
    }
    return rows;
}

// VisitSearchClock, when set, replaces the server's time for the search.
QDateTime searchNow() { return VisitSearchClock ? VisitSearchClock() : GetServerDateTime(); }

}  // namespace

// Builds " and ..." for one typed number. Without % it must match exactly; with % it becomes a
// like pattern. Column and bind name go into the SQL text unbound, so they must be constants of
// the program, and each call within one statement needs its own name.
QString TypedNumberCondition(const QString& column, const QString& typed, DbBinds& binds, const QString& name) {
    if (!typed.contains(u'%')) {
        binds.append({name, typed});
        return QStringLiteral(" and %1 = :%2").arg(column, name);
    }
    QString pattern = typed;
    pattern.replace(u'\\', QStringLiteral("\\\\")).replace(u'_', QStringLiteral("\\_"));
    binds.append({name, pattern});
    return QStringLiteral(" and %1 like :%2 escape '\\'").arg(column, name);
}

// Composes the statement without touching the database. Beyond the fixed conditions, each filled
// field narrows the result further, and its bind is added in the same branch as its placeholder.
TVisitListQuery BuildContractVisitQuery(const TContractSearchConditions& c) {
    TVisitListQuery q;
    QString where = QStringLiteral(
        " where v.SFYY00 = 'N' and b.TYDWID is not null"
        " and exists (select 1 from VW_BM_JZBRXX a where a.BRID00 = v.BRID00 and a.SFYX00 = 'Y'"
        " and a.KSRQ00 <= :today and a.JSRQ00 >= :today)");
    // Bound once although the text uses :today twice, for the start and the end of the account's
    // validity.
    q.binds.append({QStringLiteral("today"), c.today});
    if (!c.cardNo.isEmpty()) {
        where += QStringLiteral(" and v.BRID00 in (select k.BRID00 from ic_yhxx00 k where k.ICKH00 = :card)");
        q.binds.append({QStringLiteral("card"), c.cardNo});
    }
    if (!c.regNo.isEmpty()) where += TypedNumberCondition(QStringLiteral("v.GHH000"), c.regNo, q.binds, QStringLiteral("ghh"));
    if (!c.recordNo.isEmpty()) where += TypedNumberCondition(QStringLiteral("v.BRBLH0"), c.recordNo, q.binds, QStringLiteral("blh"));
    if (!c.unitName.isEmpty()) {
        where += QStringLiteral(" and b.TYDWID in (select u.DWID00 from BM_TYDWB0 u where u.DWMC00 = :dwmc)");
        q.binds.append({QStringLiteral("dwmc"), c.unitName});
    }
    if (!c.accountNo.isEmpty()) {
        where += QStringLiteral(" and b.BRGFZH = :gfzh");
        q.binds.append({QStringLiteral("gfzh"), c.accountNo});
    }
    // Both refund modes list visits of any age. The other modes limit the registration date by the
    // visit's own number of days or by one common number: with validity day the 10th and 3 days,
    // visits from the 7th onwards remain. Comparing as text works because YYYYMMDD sorts by date.
    if (c.mode != QStringLiteral("退费") && c.mode != QStringLiteral("退款")) {
        where += c.ownValidDays ? QStringLiteral(" and v.GHRQ00 >= to_char(to_date(:vday, 'YYYYMMDD') - v.GHYXTS, 'YYYYMMDD')")
                                : QStringLiteral(" and v.GHRQ00 >= to_char(to_date(:vday, 'YYYYMMDD') - cast(:vdays as integer), 'YYYYMMDD')");
        q.binds.append({QStringLiteral("vday"), c.validityDay});
        // The placeholder :vdays exists just in the variant with the common number, so it is bound
        // under the same test.
        if (!c.ownValidDays) q.binds.append({QStringLiteral("vdays"), c.validDays});
    }
    // The conditions above refer to the aliases v and b defined here.
    q.sql = QStringLiteral("select v.* from VW_SF_BRGH00 v join BM_BRXXB0 b on b.BRID00 = v.BRID00") + where;
    return q;
}

// Makes the lookup edit for contract units. The options are changed in place through the reference
// that QueryOption returns. ListVisits later uses the edit's text as the unit name and compares it
// exactly with DWMC00.
TInputEditBDE* MakeUnitLookupEdit(QWidget* parent, const char* name) {
    auto* e = new TInputEditBDE(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setMinimumWidth(180);
    TQueryOption& o = e->QueryOption();
    o.TableName = QStringLiteral("VW_BM_TYDWB0");
    o.RecordNumber = 30;
    o.AddField(QStringLiteral("DWMC00"), QStringLiteral("单位名称"), 160);
    o.AddField(QStringLiteral("DWBH00"), QStringLiteral("单位编号"), 70);
    o.AddField(QStringLiteral("PY0000"), QStringLiteral("拼音编码"), 70);
    o.AddField(QStringLiteral("wb0000"), QStringLiteral("五笔编码"), 70);
    o.AddField(QStringLiteral("DWZH00"), QStringLiteral("单位账号"), 120);
    o.AddField(QStringLiteral("DWID00"), QStringLiteral("单位ID"), 0, false);
    o.InputFieldBM = QStringLiteral("DWBH00");
    o.InputFieldMC = QStringLiteral("DWMC00");
    o.InputFieldPYM = QStringLiteral("PY0000");
    o.InputFieldWBM = QStringLiteral("wb0000");
    e->setDataBaseName(QStringLiteral("His_DB"));
    return e;
}

// A row count that is zero or negative is replaced by 30, the RecordNumber that MakeUnitLookupEdit
// sets.
void TakeUnitLookupDefaults(TInputEditBDE* edit) {
    edit->TakeOperatorDefaults(LoadedParameters.RTNRUM > 0 ? LoadedParameters.RTNRUM : 30);
}

TfrmMZSF_TYBR00_Search::TfrmMZSF_TYBR00_Search(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmMZSF_TYBR00_Search"));
    setWindowTitle(QStringLiteral("查询"));
    // Closing destroys the dialog, so a pointer to it must not be used afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* top = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    auto button = [this](QWidget* parent, const char* name, const char* caption) {
        auto* b = new QPushButton(QString::fromUtf8(caption), parent);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    // Gives an edit the event filter and the refresh of the find buttons. That refresh reads the
    // edits and buttons of all three pages, so no text may be set before all of them exist.
    auto edit = [this](QWidget* parent, const char* name) {
        auto* e = new QLineEdit(parent);
        e->setObjectName(QString::fromLatin1(name));
        e->installEventFilter(this);
        connect(e, &QLineEdit::textChanged, this, [this] { UpdateFindButtons(); });
        return e;
    };

    auto* cardPage = new QWidget(PageControl1);
    auto* cg = new QHBoxLayout(cardPage);
    cg->addWidget(new QLabel(QStringLiteral("就诊卡号"), cardPage));
    edICKH00 = edit(cardPage, "edICKH00");
    connect(edICKH00, &QLineEdit::textChanged, this, [](const QString& t) {
        // The time is taken when the text is one character long and stays put for the characters
        // after it. A number set in one go leaves it unchanged.
        if (t.size() == 1) CardInputStartTime = QDateTime::currentDateTime();
    });
    // The number is masked and starts read-only; SetupCardEdit receives this edit and the read
    // button on the first show.
    edICKH00->setEchoMode(QLineEdit::Password);
    edICKH00->setReadOnly(true);
    cg->addWidget(edICKH00);
    BitBtn1 = button(cardPage, "BitBtn1", "读卡(&R)");
    BitBtn1->setFlat(true);
    cg->addWidget(BitBtn1);
    btnFindCard = button(cardPage, "btnFindCard", "查找(&U)");
    cg->addWidget(btnFindCard);
    cg->addStretch();
    PageControl1->addTab(cardPage, QStringLiteral(" 按就诊卡(&I) "));

    auto* visitPage = new QWidget(PageControl1);
    auto* vg = new QHBoxLayout(visitPage);
    vg->addWidget(new QLabel(QStringLiteral("挂号号"), visitPage));
    edGHH000 = edit(visitPage, "edGHH000");
    vg->addWidget(edGHH000);
    vg->addWidget(new QLabel(QStringLiteral("病历号"), visitPage));
    edBRBLH0 = edit(visitPage, "edBRBLH0");
    vg->addWidget(edBRBLH0);
    btnFindVisit = button(visitPage, "btnFindVisit", "查找(&U)");
    vg->addWidget(btnFindVisit);
    PageControl1->addTab(visitPage, QStringLiteral(" 按门诊信息(&P) "));

    auto* unitPage = new QWidget(PageControl1);
    auto* ug = new QHBoxLayout(unitPage);
    ug->addWidget(new QLabel(QStringLiteral("特约单位"), unitPage));
    edTYDW00 = MakeUnitLookupEdit(unitPage, "edTYDW00");
    // This edit does not come from the edit helper above, so filter and button refresh are
    // attached separately.
    edTYDW00->installEventFilter(this);
    connect(edTYDW00, &QLineEdit::textChanged, this, [this] { UpdateFindButtons(); });
    ug->addWidget(edTYDW00);
    ug->addWidget(new QLabel(QStringLiteral("记账号"), unitPage));
    edJZH000 = edit(unitPage, "edJZH000");
    ug->addWidget(edJZH000);
    btnFindUnit = button(unitPage, "btnFindUnit", "查找(&U)");
    ug->addWidget(btnFindUnit);
    PageControl1->addTab(unitPage, QStringLiteral("按特约单位(&T) "));
    PageControl1->setCurrentIndex(1);
    top->addWidget(PageControl1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnSelect = button(this, "btnSelect", "选定(&S)");
    btnSelect->setDefault(true);
    btnByDocument = button(this, "btnByDocument", "按单据号(&O)");
    btnNewDJ = button(this, "btnNewDJ", "新单据(&N)");
    btnExit = button(this, "btnExit", "退出(&X)");
    for (QPushButton* b : {btnSelect, btnByDocument, btnNewDJ, btnExit}) buttons->addWidget(b);
    top->addLayout(buttons);
    // Nothing has been typed or listed yet; UpdateFindButtons and ListVisits enable them later.
    for (QPushButton* b : {btnFindCard, btnFindVisit, btnFindUnit, btnSelect}) b->setEnabled(false);
    // Shown again by SetMode for the charging mode.
    btnByDocument->setVisible(false);
    btnNewDJ->setVisible(false);

    QStringList titles;
    for (const auto& c : kColumns) titles << QString::fromUtf8(c[1]);
    // Ten widths for the ten entries of kColumns.
    DBGrid1 = MakeListGrid(this, "DBGrid1", titles, {100, 76, 90, 80, 110, 70, 40, 76, 70, 70});
    DBGrid1->installEventFilter(this);
    DBGrid1->setMinimumSize(860, 240);
    top->addWidget(DBGrid1, 1);

    connect(BitBtn1, &QPushButton::clicked, this, [this] { ReadCardClick(); });
    // One handler serves the three find buttons, because ListVisits looks at the current tab and
    // each button lies on its own tab.
    for (QPushButton* b : {btnFindCard, btnFindVisit, btnFindUnit}) connect(b, &QPushButton::clicked, this, [this] { ListVisits(); });
    connect(btnSelect, &QPushButton::clicked, this, [this] { ChooseCurrent(); });
    connect(btnNewDJ, &QPushButton::clicked, this, [this] { btnNewDJClick(); });
    connect(btnByDocument, &QPushButton::clicked, this, [this] {
        TfrmZYSF_SelectDJH000 dlg(this);
        // Accepting the document dialog also ends this one when it runs modally.
        if (RunModal(dlg) == QDialog::Accepted) SetModalResultOk();
    });
    connect(btnExit, &QPushButton::clicked, this, [this] { close(); });
    connect(DBGrid1, &QTableWidget::cellDoubleClicked, this, [this] {
        if (btnSelect->isEnabled()) ChooseCurrent();
    });
}

// Sets the title and shows the two document buttons for charging entry. A mode missing from the
// table, such as 特约病人费用结算, keeps the title it had.
void TfrmMZSF_TYBR00_Search::SetMode(const QString& mode) {
    Mode = mode;
    const char* const texts[][2] = {{"收费登记", "查找门诊病人 -> 收费处理"},
                                    {"特约病人费用登记", "查找特约病人 -> 费用处理"},
                                    {"代办费录入", "查找门诊病人 -> 代办费处理"},
                                    {"退费", "查找门诊病人 -> 费用更正处理"}};
    for (const auto& t : texts)
        if (mode == QString::fromUtf8(t[0])) setWindowTitle(QString::fromUtf8(t[1]));
    const bool entry = mode == QStringLiteral("收费登记");
    btnByDocument->setVisible(entry);
    btnNewDJ->setVisible(entry);
}

void TfrmMZSF_TYBR00_Search::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Card setup, lookup defaults, tab and focus are prepared once. Showing the dialog again
    // leaves the user's tab and focus alone.
    if (shown_) return;
    shown_ = true;
    SetupCardEdit(BitBtn1, edICKH00);
    TakeUnitLookupDefaults(edTYDW00);
    PageControl1->setCurrentIndex(1);
    edGHH000->setFocus();
}

// A find button is enabled when at least one field of its tab is filled, so ListVisits is not
// started from there with no condition at all. Blanks do not count, except in the card number,
// which is tested untrimmed.
void TfrmMZSF_TYBR00_Search::UpdateFindButtons() {
    btnFindCard->setEnabled(!edICKH00->text().isEmpty());
    btnFindVisit->setEnabled(!edGHH000->text().trimmed().isEmpty() || !edBRBLH0->text().trimmed().isEmpty());
    btnFindUnit->setEnabled(!edTYDW00->text().trimmed().isEmpty() || !edJZH000->text().trimmed().isEmpty());
}

// A blank number ends the action with the list untouched.
void TfrmMZSF_TYBR00_Search::ReadCardClick() {
    QString cardNo;
    ReadCardChecked(QStringLiteral("1"), cardNo);
    if (cardNo.trimmed().isEmpty()) return;
    edICKH00->setText(cardNo);
    // Must come before ListVisits, which would otherwise take its conditions from whichever tab is
    // open.
    PageControl1->setCurrentIndex(0);
    ListVisits();
}

// Empties rows_ and grid together and blocks selection, so that the three stay in step.
void TfrmMZSF_TYBR00_Search::CloseList() {
    rows_.clear();
    DBGrid1->setRowCount(0);
    btnSelect->setEnabled(false);
}

// Searches with the fields of the current tab; text left on other tabs has no effect. On success
// the first row becomes current and the grid gets the focus, so a further Enter chooses it. No
// result and a database error both empty the list before the message appears.
void TfrmMZSF_TYBR00_Search::ListVisits() {
    TContractSearchConditions c;
    c.mode = Mode;
    switch (PageControl1->currentIndex()) {
    case 0: c.cardNo = edICKH00->text().trimmed(); break;
    case 1:
        c.regNo = edGHH000->text().trimmed();
        c.recordNo = edBRBLH0->text().trimmed();
        break;
    default:
        c.unitName = edTYDW00->text().trimmed();
        c.accountNo = edJZH000->text().trimmed();
    }
    // Kept for the fee-entry window opened later. It is blank after a search by another tab, so an
    // earlier card number is not carried over.
    typedCard_ = c.cardNo;
    try {
        // Read once and used for both day values, so they cannot fall on different sides of
        // midnight.
        const QDateTime now = searchNow();
        c.today = now.date().toString(QStringLiteral("yyyyMMdd"));
        c.validityDay = VisitValidityDay(now);
        // "N" makes each visit count with its own number of days; the default "Y" applies the
        // common GHYXTS setting.
        c.ownValidDays = GetCS(QStringLiteral("SF_PARAMS_GHYXTS"), QStringLiteral("Y")).trimmed() == QLatin1String("N");
        c.validDays = LoadedParameters.GHYXTS;
        const TVisitListQuery list = BuildContractVisitQuery(c);
        DbQuery q(&dm().DBHis);
        q.SetSql(list.sql);
        for (const auto& b : list.binds) q.Bind(b.first, b.second);
        q.Open();
        rows_ = readRows(q);
    } catch (const EDatabaseError& e) {
        CloseList();
        ShowDbError(QStringLiteral("错误"), QStringLiteral("查找病人失败"), e.message());
        return;
    }
    if (rows_.isEmpty()) {
        CloseList();
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("没有找到符合条件的记录！"), IconInformation);
        return;
    }
    DBGrid1->setRowCount(int(rows_.size()));
    // Grid row r shows rows_[r]. CurrentRow is used directly as an index into rows_, so the grid
    // must not be sorted by itself.
    for (int r = 0; r < rows_.size(); ++r)
        for (int col = 0; col < int(std::size(kColumns)); ++col)
            DBGrid1->setItem(r, col, MakeListCell(rows_[r].value(QString::fromLatin1(kColumns[col][0])).toString()));
    DBGrid1->setCurrentCell(0, 0);
    btnSelect->setEnabled(true);
    DBGrid1->setFocus();
}

// Gives -1 for an empty list, whatever the grid reports as current.
int TfrmMZSF_TYBR00_Search::CurrentRow() const { return rows_.isEmpty() ? -1 : DBGrid1->currentRow(); }

// Shown modally, the dialog ends with OK; shown otherwise, it stays open for the next choice.
void TfrmMZSF_TYBR00_Search::SetModalResultOk() {
    if (isModal()) accept();
}

// A filled THRQ00 marks a cancelled visit, which is refused here from the listed data without a
// query. OpenSelectedVisit checks once more against the database.
void TfrmMZSF_TYBR00_Search::ChooseCurrent() {
    const int row = CurrentRow();
    if (row < 0 || row >= rows_.size()) return;
    if (!field(rows_[row], "THRQ00").trimmed().isEmpty()) {
        ShowCaptionedBox(QStringLiteral("系统提示"), QStringLiteral("该挂号号已退号,不能再对该挂号号进行操作!"), IconWarning);
        return;
    }
    OpenSelectedVisit();
    SetModalResultOk();
}

// Enter followed by a double click (or a second Enter) brings the window the first one opened forward.
void TfrmMZSF_TYBR00_Search::OpenSelectedVisit() {
    const int row = CurrentRow();
    if (row < 0 || row >= rows_.size()) return;
    // A copy, because fresh values are merged into it below and CloseList may empty rows_
    // meanwhile.
    QVariantMap visit = rows_[row];
    const bool settle = Mode == QStringLiteral("特约病人费用结算");
    // Settlement works per patient and the other modes per visit. Two visits of one patient
    // therefore share one settlement window but get two fee-entry windows.
    const qint64 key = (settle ? field(visit, "BRID00") : field(visit, "GHID00")).toLongLong();
    // The QPointer turns null once its window is destroyed, and a hidden window does not count
    // either. In both cases a new window is opened and replaces the entry.
    if (const QPointer<QWidget> open = opened_.value(key); open && open->isVisible()) {
        open->raise();
        open->activateWindow();
        return;
    }
    // Tested after the look at opened_, so raising a window that is already open needs no new
    // permission check.
    if (!OperatorMayOpen(settle ? QStringLiteral("Action_FY_TYBRFYJS") : QStringLiteral("Action_FY_TYBRDJ"))) return;
    try {
        if (settle) {
            // The settlement window is created by its class name through the registry, without
            // including its header. A null result ends the action with nothing recorded.
            TWindowRequest r;
            r.className = QStringLiteral("TfrmMZSF_FYJS00");
            r.owner = parentWidget();
            r.args = {{QStringLiteral("SetAccountCategory"), QStringLiteral("1")},
                      {QStringLiteral("PlainSettlementOnly"), QString()},
                      {QStringLiteral("LoadPatient"), field(visit, "BRID00")}};
            QWidget* w = CreateRegisteredWindow(r);
            if (!w) return;
            w->show();
            opened_.insert(key, w);
            return;
        }
        // Just these three modes go on to fee entry; any other mode ends here without a window.
        if (Mode != QStringLiteral("收费登记") && Mode != QStringLiteral("代办费录入") && Mode != QStringLiteral("特约病人费用登记"))
            return;
        // The list may be out of date by now, so the visit is read again. An empty result is
        // reported as a cancelled visit, and the list is closed because it no longer matches the
        // database.
        const QVariantMap current = ReadActiveVisit(key);
        if (current.isEmpty()) {
            CloseList();
            ShowCaptionedBox(QStringLiteral("系统提示"), QStringLiteral("该挂号号已退号,不能再对该挂号号进行操作!"), IconWarning);
            return;
        }
        // Fresh values replace the listed ones, while columns that only the list has are kept.
        for (auto it = current.begin(); it != current.end(); ++it) visit.insert(it.key(), it.value());
        const int restriction = RegistrationRestrictionOf(field(visit, "GHH000"));
        // 3 bars charging for this registration; other values are passed on to the window.
        if (restriction == 3) {
            ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("挂的号别，不能进行收费！"), IconInformation);
            return;
        }
        visit.insert(QStringLiteral("LBBH00"), QStringLiteral("1"));  // contract patients are charged on account
        // Created without a parent, so the window is not destroyed along with this dialog. It is
        // filled before it is shown.
        auto* w = new TfrmMZSF_FYXX00_REG000;
        FillFeeEntryWindow(w, visit, Mode, restriction, typedCard_, TAccountReadValues(), QString(), false);
        w->show();
        opened_.insert(key, w);
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("打开病人信息失败"), e.message());
    }
}

// Opens fee entry without a registered visit: the ids are 0 and the registration number is "0".
// The window is not entered in opened_, so each click gives a new one.
void TfrmMZSF_TYBR00_Search::btnNewDJClick() {
    auto* w = new TfrmMZSF_FYXX00_REG000;
    w->SetMode(QStringLiteral("收费登记"));
    w->VisitId = 0;
    w->PatientId = 0;
    w->InsuranceRegNo = QStringLiteral("0");
    for (const char* name : {"edMZH000", "edBRXM00", "edXB0000", "edBRBLH0", "edGHKS00", "edJZKS00", "edJZYS00"})
        SetFeeEntryField(w, QString::fromLatin1(name), QString());
    // Default display values, standing in for those a registration would supply.
    const char* const preset[][2] = {{"edFBBH00", "1"}, {"edFBMC00", "自费"}, {"edGHLB00", "未挂号"},
                                     {"edBRLB00", "现金结算"}, {"edCSRQ00", "2000年01月01日"}};
    for (const auto& p : preset) SetFeeEntryField(w, QString::fromLatin1(p[0]), QString::fromUtf8(p[1]));
    // No patient record supplies name and sex here, so both are opened for typing. A widget that
    // is not found is skipped, and the read-only switch applies to line edits.
    for (const char* name : {"edBRXM00", "edXB0000"}) {
        if (auto* e = w->findChild<QWidget*>(QString::fromLatin1(name))) {
            e->setEnabled(true);
            if (auto* line = qobject_cast<QLineEdit*>(e)) line->setReadOnly(false);
            e->setFocusPolicy(Qt::StrongFocus);
            e->setStyleSheet(QStringLiteral("background-color: white;"));
        }
    }
    // Visit 0 is loaded after the fields have been set and before the window appears.
    w->LoadVisit(0);
    w->show();
    if (auto* e = w->findChild<QWidget*>(QStringLiteral("edBRXM00"))) e->setFocus();
    SetModalResultOk();
}

// Escape takes the same way out as the exit button.
void TfrmMZSF_TYBR00_Search::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Gives Enter its meaning in each field and lets the arrow keys move through the list from the
// edits. Other events and keys go on to the base class.
bool TfrmMZSF_TYBR00_Search::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    auto* k = static_cast<QKeyEvent*>(event);
    int key = k->key();
    // Worked out before key is handed to ReadPatientCard, so the tests on Enter below refer to the
    // key actually pressed.
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (watched == edICKH00) {
        try {
            ReadPatientCard(QStringLiteral("1"), QStringLiteral("1"), edICKH00, key);
        } catch (const std::exception&) {
            // A failed read empties the edit. Through textChanged this disables the find button,
            // so Enter then starts no search.
            edICKH00->clear();
        }
        // Keys other than Enter go on to the edit itself, arrow keys included; the list movement
        // below does not apply to the card field.
        if (!enter) return false;
        if (btnFindCard->isEnabled()) ListVisits();
        return true;
    }
    if (watched == DBGrid1 && enter) {
        if (btnSelect->isEnabled()) ChooseCurrent();
        return true;
    }
    if (enter && watched == edGHH000) {
        // A blank registration number leads on to the record number, and a filled one starts the
        // search.
        if (edGHH000->text().trimmed().isEmpty()) edBRBLH0->setFocus();
        else if (btnFindVisit->isEnabled()) ListVisits();
        return true;
    }
    if (enter && watched == edBRBLH0) {
        if (btnFindVisit->isEnabled()) ListVisits();
        return true;
    }
    if (enter && watched == edTYDW00) {
        // Enter moves on to the account number, from where the search starts; the unit alone is
        // enough for it.
        edJZH000->setFocus();
        return true;
    }
    if (enter && watched == edJZH000) {
        if (btnFindUnit->isEnabled()) ListVisits();
        return true;
    }
    // The focus stays in the edit while the current row moves. At the first or last row the key is
    // swallowed without effect. The grid is excluded because it handles arrow keys itself.
    if ((key == Qt::Key_Down || key == Qt::Key_Up) && !rows_.isEmpty() && watched != DBGrid1) {
        const int row = DBGrid1->currentRow() + (key == Qt::Key_Down ? 1 : -1);
        if (row >= 0 && row < DBGrid1->rowCount()) DBGrid1->setCurrentCell(row, 0);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Lets other windows open this dialog by its class name. The mode is set before the window is
// handed back, so title and buttons are right when it is first shown.
KAVREL_REGISTER_WINDOW(TfrmMZSF_TYBR00_Search, [](const TWindowRequest& r) {
    auto* w = new TfrmMZSF_TYBR00_Search(r.owner);
    w->SetMode(r.mode);
    return w;
});
