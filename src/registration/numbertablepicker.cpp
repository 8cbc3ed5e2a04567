/*
 * Lets the operator choose one open number table from a list that is queried again as the search
 * fields change. Filter gathers the widgets, the loaded parameters and the login department into a
 * TPickerFilter, NumberTablePickerSql turns that and the server's clock into a statement with its
 * binds, and RefreshList opens it on the grid. Pick closes the dialog as accepted or rejected, and
 * FieldText gives the values of the current row. The caller sets mode and patient; the patient
 * matters only when the date is changed. Two globals, the preferred search field and the last date
 * handled, outlive a single dialog.
 */
#include "registration/numbertablepicker.h"

#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "foundation/ui/basewindows.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "registration/registrationchecks.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

// "Y" sends the focus to the department field, at the first show and after a refresh; otherwise it
// goes to the doctor field.
QString PickerDepartmentFirst;
// The date GHRQ00Change handled last. A null date, as set at the first show, equals no valid date,
// so the next change is processed.
QDate PickerLastDate;

TPickerClock TPickerClock::FromServer() {
    // Day and time come from one reading, so a call around midnight cannot pair the old day with
    // the new time.
    const QDateTime now = GetServerDateTime();
    return {now.date(), now.time().toString(QStringLiteral("HH:mm:ss"))};
}

QString NumberTablePickerSql(const TPickerFilter& f, const TPickerClock& clock, DbBinds& binds) {
    const auto bind = [&](const char* name, const QVariant& v) { binds.append({QString::fromLatin1(name), v}); };
    // Yesterday is the lower limit because a clinic that runs past midnight is stored under the
    // day it began.
    const QString yesterday = clock.today.addDays(-1).toString(QStringLiteral("yyyyMMdd"));
    QStringList c;
    c << QStringLiteral("GHMZSJ >= :yesterday and TZBZ00 = '0'");
    bind("yesterday", yesterday);
    // Mode "1" needs a free appointment number, "2" an early one, and other modes a free walk-in
    // number unless the table takes add-ons. Example for walk-ins: quota 20 with 5 for
    // appointments leaves 15; 12 issued, 3 of them appointments, plus 2 early numbers use 11, so
    // the table is listed.
    if (f.pickMode == QLatin1String("1"))
        c << QStringLiteral("YYXHS0 > GHYYHS");
    else if (f.pickMode == QLatin1String("2"))
        c << QStringLiteral("TQYYS0 > 0");
    else
        c << QStringLiteral("((GHXHS0 - YYXHS0 > GHYGHS - GHYYHS + TQYYS0 and SFZJGH = '0') or SFZJGH = '1')");
    // For another day than the server's today only the date counts: visit time and current time
    // are left out, since none of that day's clinics can be judged by the present hour.
    if (f.date != clock.today) {
        c << QStringLiteral("GHMZSJ = :pickdate");
        bind("pickdate", f.date.toString(QStringLiteral("yyyyMMdd")));
    } else {
        if (!f.visitTime.trimmed().isEmpty()) {
            c << QStringLiteral("GHJSSJ >= :visittime");
            bind("visittime", f.visitTime.trimmed());
        }
        // An end before the start marks a clinic that passes midnight. At 01:30 yesterday's clinic
        // from 20:00 to 02:00 is still listed, at 09:00 it is not. Today's ordinary clinics stay
        // until their end time has passed.
        c << QStringLiteral("((GHJSSJ >= GHQSSJ and GHJSSJ >= :nowtime and GHMZSJ = :today) or "
                            "(GHJSSJ < GHQSSJ and GHMZSJ = :yesterday2 and (GHQSSJ <= :nowtime2 or GHJSSJ >= :nowtime3)))");
        bind("nowtime", clock.nowTime);
        bind("today", clock.today.toString(QStringLiteral("yyyyMMdd")));
        bind("yesterday2", yesterday);
        bind("nowtime2", clock.nowTime);
        bind("nowtime3", clock.nowTime);
    }
    if (!f.deptName.trimmed().isEmpty()) {
        c << QStringLiteral("GHKSMC = :ksmc");
        bind("ksmc", f.deptName.trimmed());
    }
    if (!f.categoryName.trimmed().isEmpty()) {
        c << QStringLiteral("GHLBMC = :lbmc");
        bind("lbmc", f.categoryName.trimmed());
    }
    // Adds a condition only when text is left after folding. The field name becomes part of the
    // statement, so it must be a fixed column name, as Filter supplies; the typed text is bound.
    const auto code = [&](const QString& typed, const QString& field, const char* param) {
        const QString t = FoldLookupText(typed);
        if (t.isEmpty()) return;
        c << LookupLikeCondition(field, QString::fromLatin1(param));
        // Escaping comes before the wildcards are added, otherwise they would be escaped too. A
        // text ab becomes ab% for a prefix search and %ab% for a search anywhere.
        const QString e = EscapeLikeText(t);
        bind(param, f.prefixOnly ? e + u'%' : u'%' + e + u'%');
    };
    code(f.doctorCode, f.doctorField, "ysdm");
    code(f.deptCode, f.deptField, "ksdm");
    if (f.ownHospitalOnly) {
        c << QStringLiteral("YYID00 = (select YYID00 from BM_BMBM00 where BMBH00 = :logindept)");
        bind("logindept", f.loginDeptId);
    }
    QString order = QStringLiteral(" order by GHQSSJ");
    // With a department code typed, clinics that start together are ordered by numbers left: 30
    // less 12 issued, 18, comes before 20 less 5, 15.
    if (!f.deptCode.trimmed().isEmpty()) order += QStringLiteral(", GHXHS0 - GHYGHS desc");
    order += QStringLiteral(", GHHBID");  // the same order on every run
    return QStringLiteral("select h.*, substr(SF_SF_GETSDSYMX(h.GHHBID, 1, h.GHLBMC), 1, 100) as sdsymx "
                          "from vw_sf_ysghhb h where ") +
           c.join(QStringLiteral(" and ")) + order;
}

namespace {
QRadioButton* radio(QWidget* parent, const QString& caption, const char* name) {
    auto* r = new QRadioButton(caption, parent);
    r->setObjectName(QString::fromLatin1(name));
    // Without focus of their own the radios leave the cursor in the search field when clicked, so
    // typing can go on at once.
    r->setFocusPolicy(Qt::NoFocus);
    return r;
}
}  // namespace

TfrmMZSF_ShowGHHB::TfrmMZSF_ShowGHHB(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("frmMZSF_ShowGHHB"));
    setWindowTitle(QStringLiteral("选择挂号号表的记录"));
    auto* top = new QWidget(this);
    auto* row = new QHBoxLayout(top);
    row->setContentsMargins(4, 4, 4, 4);
    const auto labelled = [&](const QString& caption, QWidget* w) {
        auto* l = new QLabel(caption, top);
        l->setBuddy(w);
        row->addWidget(l);
        row->addWidget(w);
    };
    edKSM = new QLineEdit(top);
    edKSM->setObjectName(QStringLiteral("edKSM"));
    edKSM->setMaximumWidth(90);
    labelled(QStringLiteral("门诊科室"), edKSM);
    edSRM = new QLineEdit(top);
    edSRM->setObjectName(QStringLiteral("edSRM"));
    edSRM->setMaximumWidth(90);
    labelled(QStringLiteral("医生"), edSRM);
    edGHLBMC = new QComboBox(top);
    edGHLBMC->setObjectName(QStringLiteral("edGHLBMC"));
    edGHLBMC->setEditable(true);
    labelled(QStringLiteral("挂号类别"), edGHLBMC);
    edSFXMLB = new QComboBox(top);
    edSFXMLB->setObjectName(QStringLiteral("edSFXMLB"));
    edSFXMLB->setEditable(true);
    labelled(QStringLiteral("门诊科室"), edSFXMLB);
    GHRQ00 = new QDateEdit(top);
    GHRQ00->setObjectName(QStringLiteral("GHRQ00"));
    GHRQ00->setDisplayFormat(QStringLiteral("yyyy.MM.dd"));
    GHRQ00->setCalendarPopup(true);
    labelled(QStringLiteral("挂号日期"), GHRQ00);
    // Radios exclude each other within one parent widget. A separate widget for each group lets
    // the doctor and the department field keep a choice of their own.
    doctorRadios_ = new QWidget(top);
    auto* dr = new QHBoxLayout(doctorRadios_);
    dr->setContentsMargins(0, 0, 0, 0);
    CKBM = radio(doctorRadios_, QStringLiteral("按胸卡号(&B)"), "CKBM");
    CKPYM = radio(doctorRadios_, QStringLiteral("按拼音码(&P)"), "CKPYM");
    CKWBM = radio(doctorRadios_, QStringLiteral("按五笔码(&N)"), "CKWBM");
    for (QRadioButton* r : {CKBM, CKPYM, CKWBM}) dr->addWidget(r);
    deptRadios_ = new QWidget(top);
    auto* kr = new QHBoxLayout(deptRadios_);
    kr->setContentsMargins(0, 0, 0, 0);
    CKKSBM = radio(deptRadios_, QStringLiteral("按编号(&B)"), "CKKSBM");
    CKKSPYM = radio(deptRadios_, QStringLiteral("按拼音码(&P)"), "CKKSPYM");
    CKKSWBM = radio(deptRadios_, QStringLiteral("按五笔码(&N)"), "CKKSWBM");
    for (QRadioButton* r : {CKKSBM, CKKSPYM, CKKSWBM}) kr->addWidget(r);
    // The radio groups share their place at the left of the second row.
    auto* radiosRow = new QHBoxLayout;
    radiosRow->setContentsMargins(4, 0, 4, 0);
    radiosRow->addWidget(doctorRadios_);
    radiosRow->addWidget(deptRadios_);
    radiosRow->addStretch();
    row->addStretch();
    BitBtn2 = new QPushButton(QStringLiteral("取消"), top);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setFixedWidth(0);
    BitBtn2->setFocusPolicy(Qt::NoFocus);
    row->addWidget(BitBtn2);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    // The radios follow the operator's look-up field; pinyin otherwise.
    const QString field = LoadedParameters.FZSRF0;
    if (field == QStringLiteral("编码")) {
        CKBM->setChecked(true);
        CKKSBM->setChecked(true);
    } else if (field == QStringLiteral("五笔码")) {
        CKWBM->setChecked(true);
        CKKSWBM->setChecked(true);
    } else {
        CKPYM->setChecked(true);
        CKKSPYM->setChecked(true);
    }

    qryGetGHHB00 = new TGridQuery(this);
    DBGridEh1 = new TDBGridEh(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridEh1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGridEh1->setWordWrap(false);
    DBGridEh1->verticalHeader()->setDefaultSectionSize(20);
    DBGridEh1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    static const struct {
        const char* field;
        const char* title;
        int width;
    } columns[] = {{"GHKSMC", "门诊科室", 90}, {"GHLBMC", "挂号类别", 70}, {"GHZKMC", "专科名称", 70}, {"YSXM00", "医生", 60},
                   {"CKMC00", "窗口名称", 100}, {"GHMZSJ", "日期", 70},     {"GHQSSJ", "起始时间", 64}, {"GHJSSJ", "截止时间", 64},
                   {"GHXHS0", "限号", 40},      {"GHYGHS", "已挂", 40},     {"YYXHS0", "预约号", 48},   {"GHYYHS", "已预约", 48},
                   {"sdsymx", "各时段剩余", 200}, {"TQYYS0", "提前号", 48},  {"YSXKH0", "胸卡号", 60},   {"PYSM00", "拼音码", 60},
                   {"WBSM00", "五笔码", 60}};
    for (const auto& c : columns)
        DBGridEh1->AddColumn(QString::fromLatin1(c.field), QString::fromUtf8(c.title), c.width);
    // Index 5 counts from 0 and is GHMZSJ, the date. A column inserted before it in the table
    // above would hide another one here.
    DBGridEh1->Columns(5)->SetVisible(false);
    DBGridEh1->SetDataSet(qryGetGHHB00);
    connect(DBGridEh1, &QAbstractItemView::doubleClicked, this, &TfrmMZSF_ShowGHHB::Pick);

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(top);
    v->addLayout(radiosRow);
    v->addWidget(DBGridEh1, 1);
    resize(1100, 420);

    for (QObject* o : std::initializer_list<QObject*>{edKSM, edSRM, edGHLBMC, edSFXMLB, DBGridEh1}) o->installEventFilter(this);
    connect(edSRM, &QLineEdit::textChanged, this, &TfrmMZSF_ShowGHHB::RefreshList);
    connect(edKSM, &QLineEdit::textChanged, this, &TfrmMZSF_ShowGHHB::RefreshList);
    // Until the first show is complete a preset text in a combo runs no query; the two line edits
    // above have no such guard.
    connect(edGHLBMC, &QComboBox::currentTextChanged, this, [this] {
        if (shown_) RefreshList();
    });
    connect(edSFXMLB, &QComboBox::currentTextChanged, this, [this] {
        if (shown_) RefreshList();
    });
    // clicked comes once for a choice and not for setChecked, while toggled would fire for the old
    // and the new radio and query twice.
    for (QRadioButton* r : {CKBM, CKPYM, CKWBM, CKKSBM, CKKSPYM, CKKSWBM})
        connect(r, &QRadioButton::clicked, this, &TfrmMZSF_ShowGHHB::RefreshList);
    connect(GHRQ00, &QDateEdit::dateChanged, this, &TfrmMZSF_ShowGHHB::GHRQ00Change);
    // Blocked so that the first date does not run GHRQ00Change, which would query the database
    // while the dialog is still being built.
    GHRQ00->blockSignals(true);
    GHRQ00->setDate(AppClock::now().date());
    GHRQ00->blockSignals(false);
    ShowRadios(true);
}

// Both codes are always taken, each with the field of its own radio group, even though just one
// group is visible. A code left in the other field therefore still narrows the list.
TPickerFilter TfrmMZSF_ShowGHHB::Filter() const {
    TPickerFilter f;
    f.pickMode = PickMode;
    f.date = GHRQ00->date();
    f.visitTime = VisitTime;
    f.deptName = edSFXMLB->currentText();
    f.categoryName = edGHLBMC->currentText();
    f.doctorCode = edSRM->text();
    f.doctorField = CKBM->isChecked() ? QStringLiteral("YSXKH0") : CKWBM->isChecked() ? QStringLiteral("WBSM00") : QStringLiteral("PYSM00");
    f.deptCode = edKSM->text();
    f.deptField = CKKSBM->isChecked() ? QStringLiteral("KSBH00") : CKKSWBM->isChecked() ? QStringLiteral("KSWBSM") : QStringLiteral("KSPYSM");
    f.prefixOnly = LoadedParameters.IPTDRT == QLatin1String("Y");
    f.ownHospitalOnly = LoadedParameters.SF_GHSFZNCLBYYS == QLatin1String("Y");
    f.loginDeptId = LoginSession.DeptId;
    return f;
}

void TfrmMZSF_ShowGHHB::RefreshList() {
    DbBinds binds;
    try {
        // Built before the old list is closed, so if reading the server's clock throws, the
        // previous rows stay open.
        const QString sql = NumberTablePickerSql(Filter(), TPickerClock::FromServer(), binds);
        qryGetGHHB00->Close();
        qryGetGHHB00->SetSql(sql);
        qryGetGHHB00->SetParams(binds);
        qryGetGHHB00->Open();
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("查询挂号号表出现错误！"), e.message());
    }
    // The first row becomes current, so Enter in the doctor field can pick it without moving into
    // the grid.
    if (qryGetGHHB00->RecordCount() > 0) DBGridEh1->SetCurrentCell(0, 0);
    const bool deptFirst = PickerDepartmentFirst == QLatin1String("Y");
    // A refresh of a hidden dialog, as SetMode may cause, leaves the focus alone. When visible,
    // the focus returns to the preferred search field unless the operator is typing in the other
    // one.
    if (!isVisible()) return;
    if (deptFirst) {
        if (!edSRM->hasFocus()) edKSM->setFocus();
    } else if (!edKSM->hasFocus()) {
        edSRM->setFocus();
    }
}

void TfrmMZSF_ShowGHHB::SetMode(const QString& mode) {
    const QDate today = AppClock::now().date();
    if (GHRQ00->date() < today) {
        // The dialog may be used again on a later day. The stale date is moved with signals
        // blocked, so only the RefreshList below runs, after PickMode is set.
        const QSignalBlocker block(GHRQ00);
        GHRQ00->setDate(today);
    }
    PickMode = mode;
    RefreshList();
}

// Only stores the id; no check runs until the date changes. An empty id turns the same-day check
// off.
void TfrmMZSF_ShowGHHB::SetPatient(const QString& patientId) { PatientIdText = patientId; }

// Gives -1 for an empty list. When there are rows but none is current, row 0 is used.
int TfrmMZSF_ShowGHHB::CurrentRow() const { return qryGetGHHB00->RecordCount() > 0 ? std::max(0, DBGridEh1->Row()) : -1; }

QString TfrmMZSF_ShowGHHB::FieldText(const QString& field) const {
    const int row = CurrentRow();
    return row < 0 ? QString() : qryGetGHHB00->DisplayText(row, field);
}

void TfrmMZSF_ShowGHHB::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // The combos are filled and the date state reset only at the first show; later shows keep what
    // was chosen.
    if (shown_) return;
    PickerLastDate = QDate();
    const QDate today = AppClock::now().date();
    if (GHRQ00->date() < today) {
        const QSignalBlocker block(GHRQ00);
        GHRQ00->setDate(today);
    }
    // The combos keep a text the caller preset.
    const auto fill = [](QComboBox* c, const QString& sql) {
        // The text is saved before clear. If the loaded list holds it, that item is selected; if
        // not, it is put back as free text and still filters. The blank first item stands for no
        // filter.
        const QString keep = c->currentText();
        const QSignalBlocker block(c);
        c->clear();
        c->addItem(QString());
        try {
            DbQuery q(&dm().DBHis);
            q.SetSql(sql);
            for (q.Open(); !q.Eof(); q.Next()) c->addItem(q.Field(0).AsString());
        } catch (const EDatabaseError& err) {
            ShowDbError(QStringLiteral("错误"), QStringLiteral("查询失败"), err.message());
        }
        const int i = c->findText(keep);
        c->setCurrentIndex(i >= 0 ? i : 0);
        if (i < 0) c->setEditText(keep);
    };
    fill(edSFXMLB, QStringLiteral("select BMMC00 from BM_BMBM00 order by BMBH00"));
    fill(edGHLBMC, QStringLiteral("select LBMC00 from vw_bm_ghlbb0 order by XSXH00"));
    shown_ = true;
    (PickerDepartmentFirst == QLatin1String("Y") ? edKSM : edSRM)->setFocus();
}

void TfrmMZSF_ShowGHHB::GHRQ00Change() {
    const QDate d = GHRQ00->date();
    if (d == PickerLastDate) return;
    const QDate today = AppClock::now().date();
    if (d < today) {
        ShowInfoBox(QStringLiteral("挂号日期不能小于当天日期!"));
        const QSignalBlocker block(GHRQ00);
        GHRQ00->setDate(today);
    }
    // Read again because a past date was just replaced by today. The same-day check runs only for
    // a known patient and another day, through the SameDayCheck hook when one is set.
    const QDate now = GHRQ00->date();
    if (!PatientIdText.isEmpty() && now != today) {
        const qint64 patient = PatientIdText.toLongLong();
        const bool stop = SameDayCheck ? SameDayCheck(now.toString(QStringLiteral("yyyyMMdd")), patient)
                                       : CheckSameDayVisits(now, today, patient).stop;
        if (stop) {
            // A stopped date leaves the list closed and is remembered, so the same date does
            // nothing more and another one has to be chosen.
            qryGetGHHB00->Close();
            PickerLastDate = now;
            return;
        }
    }
    RefreshList();
    PickerLastDate = now;
}

// A row without a doctor id, or no row at all, closes the dialog as cancelled, so an accepted
// dialog had a doctor on its current row.
void TfrmMZSF_ShowGHHB::Pick() {
    if (!FieldText(QStringLiteral("GHYSBH")).trimmed().isEmpty())
        accept();
    else
        reject();
}

void TfrmMZSF_ShowGHHB::MoveRow(int delta) {
    const int n = qryGetGHHB00->RecordCount();
    if (n == 0) return;
    // Clamped to the list: from row 5 of 10 a page of 18 down ends on row 9. The selected column
    // is kept.
    DBGridEh1->SetCurrentCell(std::clamp(CurrentRow() + delta, 0, n - 1), std::max(0, DBGridEh1->SelectedIndex()));
}

void TfrmMZSF_ShowGHHB::ShowRadios(bool doctor) {
    doctorRadios_->setVisible(doctor);
    deptRadios_->setVisible(!doctor);
}

bool TfrmMZSF_ShowGHHB::eventFilter(QObject* watched, QEvent* event) {
    // Shows the radios that belong to the field entered. The event is not consumed, so the field
    // still handles its focus itself; the combos and the grid leave the radios as they were.
    if (event->type() == QEvent::FocusIn) {
        if (watched == edSRM) {
            edSRM->setCursorPosition(edSRM->text().size());
            ShowRadios(true);
        } else if (watched == edKSM) {
            ShowRadios(false);
        }
    }
    if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    auto* k = static_cast<QKeyEvent*>(event);
    const int key = k->key();
    if (watched == edSRM || watched == DBGridEh1) {
        // Space picks like Enter, so it never arrives as text in the doctor field.
        if (IsEnterKey(key) || key == Qt::Key_Space) {
            Pick();
            return true;
        }
    }
    // These keys move the grid's row while the cursor stays in the doctor field, so typing and
    // choosing need no change of focus.
    if (watched == edSRM) {
        switch (key) {
            case Qt::Key_Down: MoveRow(1); return true;
            case Qt::Key_Up: MoveRow(-1); return true;
            case Qt::Key_PageDown: MoveRow(18); return true;
            case Qt::Key_PageUp: MoveRow(-18); return true;
            default: break;
        }
    }
    // Enter leads on to the doctor field, where a second Enter picks. Returning true keeps the key
    // from the widget and the dialog.
    if ((watched == edGHLBMC || watched == edSFXMLB || watched == edKSM) && IsEnterKey(key)) {
        edSRM->setFocus();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
