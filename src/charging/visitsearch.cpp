/*
 * Finds a patient's registrations by card, registration number, record number or settled invoice,
 * lists them, and passes the chosen one to the window that works on it. ListVisits turns the
 * dialog's fields into search conditions, BuildVisitListQuery turns those into one statement with
 * its binds, and the result is kept in rows_. The grid, the colour marks and the choice all
 * address rows_ by the same row index, while listOpen_ tells whether it holds a usable list.
 * SetMode comes before showing, because the mode decides the conditions and the checks. The
 * dialog's lookups share dm().qryCmd, so a result must be copied out before the next lookup reuses
 * it.
 */
#include "charging/visitsearch.h"

#include "cards/cardcheck.h"
#include "cards/cardinput.h"
#include "cards/cardreading.h"
#include "charging/documentnumber.h"
#include "charging/foundvisits.h"
#include "charging/openvisit.h"
#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/parametercache.h"
#include "foundation/text/dates.h"
#include "foundation/ui/messages.h"
#include "platform/leddisp/leddisp.h"
#include "shell/menurights.h"
#include "shell/windowregistry.h"

#include <QBoxLayout>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

// Unset, the search runs on the server's time. When set, it also replaces the statement's own
// clock: ListVisits then binds the validity day taken from it, so the date range and the expiry
// test follow the same time.
std::function<QDateTime()> VisitSearchClock;

namespace {

// The order here is the order of the grid's columns. `field` must be in upper case, since the rows
// are keyed that way, and must exist in the view unless BuildVisitListQuery has a branch for it,
// as it has for three dictionary names.
const struct {
    const char* field;
    const char* title;
    int width;
} kListColumns[] = {
    {"GHH000", "挂号号", 100}, {"GHRQ00", "挂号日期", 76}, {"GHKSMC", "挂号科室", 90}, {"GHLBMC", "挂号类别", 80},
    {"BRBLH0", "病历号", 110}, {"XM0000", "姓名", 70},     {"XB0000", "性别", 40},     {"CSRQ00", "出生日期", 76},
    {"FBMC00", "费别", 70},    {"GHYXM0", "挂号员", 70},
};

// A bound value the planner meets only as the statement runs, handed on by an initial step: a plan
// made for one search's values then costs what the kept plan costs, so the server keeps one plan
// per text instead of planning every search again (the plan walks the indexes either way).
QString runValue(const QString& name, const char* type = "text") {
    // runValue("brid", "numeric") yields "(select cast(:brid as numeric))". The caller has to add
    // a bind of that name.
    return QStringLiteral("(select cast(:%1 as %2))").arg(name, QLatin1String(type));
}

// A prefix as a byte range the pattern index serves with bound values; "%" and "_" are characters.
QString prefixCondition(const QString& column, const QString& prefix, DbBinds& binds, const QString& name) {
    // Prefix "12" becomes the range from "12" up to "12" followed by the highest code point, so
    // "12", "120" and "12A" match and "13" does not. The operators ~>=~ and ~<~ compare byte by
    // byte, whatever the collation. `name` must differ between two prefixes of one statement, as
    // it names the binds.
    binds.append({name + QStringLiteral("lo"), prefix});
    binds.append({name + QStringLiteral("hi"), prefix + QString::fromUcs4(U"\U0010FFFF")});
    return QStringLiteral(" and %1 ~>=~ %2 and %1 ~<~ %3")
        .arg(column, runValue(name + QStringLiteral("lo")), runValue(name + QStringLiteral("hi")));
}

// Reads the row the query stands on, so the caller must have ruled out an empty result. Keys are
// in upper case and values are text, the form in which the lookups in this dialog expect them.
QVariantMap rowOf(const DbQuery& q) {
    QVariantMap m;
    for (int i = 0; i < q.FieldCount(); ++i) m.insert(q.FieldName(i).toUpper(), q.Field(i).AsString());
    return m;
}

// The rows from the current one on, as rowOf reads each: the names are read and put in the maps'
// order once, so each row's map is built by appending. A column named `apart` stays out of the
// maps; its value in the first row goes to `firstApart`.
QList<QVariantMap> rowsOf(DbQuery& q, const QString& apart = QString(), QString* firstApart = nullptr) {
    QList<std::pair<QString, int>> columns;
    for (int i = 0; i < q.FieldCount(); ++i) {
        const QString name = q.FieldName(i).toUpper();
        // `apart` has to be given in upper case, because it is compared with the upper-cased name.
        // With an empty result `firstApart` is left as it was.
        if (!apart.isEmpty() && name == apart) {
            if (firstApart && !q.Eof()) *firstApart = q.Field(i).AsString();
            continue;
        }
        columns.append({name, i});
    }
    // Appending at the end of the map is cheap only when keys arrive in ascending order. The
    // stable sort keeps two columns of the same name in statement order, so the later one wins, as
    // it does in rowOf.
    std::stable_sort(columns.begin(), columns.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<QVariantMap> rows;
    rows.reserve(q.RecordCount());
    for (; !q.Eof(); q.Next()) {
        QVariantMap m;
        for (const auto& [name, i] : columns) m.insert(m.cend(), name, q.Field(i).AsString());
        rows.append(std::move(m));
    }
    return rows;
}

// Dates in this form sort as text in calendar order, which lets the statements compare them with
// between and >.
QString yyyymmdd(const QDate& d) { return d.toString(QStringLiteral("yyyyMMdd")); }

QDateTime searchNow() { return VisitSearchClock ? VisitSearchClock() : GetServerDateTime(); }

// A patient's card as GetPatientCardNo reads it, for a read that names the patient anyway.
QString patientCardRead(const QString& patient) {
    // `patient` is put into the statement as SQL, so pass a column name and never a value. Of
    // several cards in state '1' the lowest number is taken; without one the result is null.
    return QStringLiteral("(select k.ICKH00 from IC_YHXX00 k where k.BRID00 = %1 and k.ZT0000 = '1' order by k.ICKH00 limit 1)")
        .arg(patient);
}

QString patientCardColumn(const QString& patient) { return patientCardRead(patient) + QStringLiteral(" as KV_ICKH00"); }

// A registration proper that stands: neither given back nor an appointment.
constexpr char kActiveVisit[] = "v.SFYY00 = 'N' and coalesce(v.THRQ00, '') = '' and coalesce(v.THBZ00, '1') <> '0'";

}  // namespace

// Uses a query of its own, which leaves dm().qryCmd alone. An empty map means that the visit does
// not exist or no longer stands; the caller cannot tell which.
QVariantMap ReadActiveVisit(qint64 visitId) {
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral("select v.* from VW_SF_BRGH00 v where v.GHID00 = :id and ") + QLatin1String(kActiveVisit));
    q.Bind(QStringLiteral("id"), visitId);
    q.Open();
    return q.IsEmpty() ? QVariantMap() : rowOf(q);
}

// The day changes at six in the morning: 05:59 still counts to the day before, 06:00 to the new
// one. BuildVisitListQuery writes the same six hours into its statement, so both must change
// together.
QString VisitValidityDay(const QDateTime& serverTime) { return yyyymmdd(serverTime.addSecs(-6 * 3600).date()); }

// The times limit only the first and last day. From day 1 at 08:00 to day 3 at 12:00, all of day 2
// passes, day 1 passes from 08:00 and day 3 up to 12:00. The placeholder names are fixed, so the
// condition fits into a statement only once.
QString DateTimeRangeCondition(const QString& dateColumn, const QString& timeColumn, DbBinds& binds,
                               const QString& fromDate, const QString& toDate, const QString& fromTime,
                               const QString& toTime) {
    binds.append({QStringLiteral("d1"), fromDate});
    binds.append({QStringLiteral("d2"), toDate});
    binds.append({QStringLiteral("t1"), fromTime});
    binds.append({QStringLiteral("t2"), toTime});
    return QStringLiteral(" and %1 between :d1 and :d2 and (%1 > :d1 or %2 >= :t1) and (%1 < :d2 or %2 <= :t2)")
        .arg(dateColumn, timeColumn);
}

// Builds the statement without running it. Every value travels as a bind, so the text depends only
// on the mode and on which conditions are filled, not on what was typed. Dates are expected as
// yyyyMMdd text.
TVisitListQuery BuildVisitListQuery(const TVisitSearchConditions& c) {
    TVisitListQuery q;
    QString where = QStringLiteral(" where ") + QLatin1String(kActiveVisit);
    QString patients;  // "= …" naming the listed visits' patients where the search names them
    if (c.byCard) {
        // The text is kept as the right-hand side of a comparison because it is used twice: for
        // the visits, and further down for the unbilled items of the same patients. A card nobody
        // holds arrives as patient "0".
        patients = QStringLiteral("= ") + runValue(QStringLiteral("brid"), "numeric");
        q.binds.append({QStringLiteral("brid"), c.cardPatient.toLongLong()});
    }
    if (!c.regNoPrefix.isEmpty()) where += prefixCondition(QStringLiteral("v.GHH000"), c.regNoPrefix, q.binds, QStringLiteral("ghh"));
    if (!c.recordNoPrefix.isEmpty()) {
        // The card's condition has to go into `where` now, since the next statement overwrites
        // `patients`. Without this line a search by both would forget the card.
        if (!patients.isEmpty()) where += QStringLiteral(" and v.BRID00 ") + patients;  // the card's patient too
        // The prefix's patients first, as an array the visits' patient index serves: the kept plan
        // cannot see how few patients a prefix names and would otherwise walk a year of visits.
        patients = QStringLiteral("= any (array(select b.BRID00 from BM_BRXXB0 b where b.BRBLH0 is not null%1))")
                       .arg(prefixCondition(QStringLiteral("b.BRBLH0"), c.recordNoPrefix, q.binds, QStringLiteral("blh")));
    }
    if (!patients.isEmpty()) where += QStringLiteral(" and v.BRID00 ") + patients;
    if (!c.invoiceRegNo.isEmpty()) {
        where += QStringLiteral(" and v.GHH000 = ") + runValue(QStringLiteral("fpghh"));
        // The number is compared whole, not as a prefix, and is bound exactly as it was read from
        // the fee document.
        q.binds.append({QStringLiteral("fpghh"), c.invoiceRegNo});
    }
    q.binds.append({QStringLiteral("rq1"), c.fromDate});
    q.binds.append({QStringLiteral("rq2"), c.toDate});
    // Kept off the date indexes on purpose: every search also names a patient, a number or a
    // prefix, and a plan reused for other values would otherwise walk a year of visits by date.
    const QString range = QStringLiteral("coalesce(v.GHRQ00, '') between %1 and %2")
                              .arg(runValue(QStringLiteral("rq1")), runValue(QStringLiteral("rq2")));
    const bool entry = c.mode == QStringLiteral("收费登记");
    const bool agency = c.mode == QStringLiteral("代办费录入");
    if (entry || agency) {
        q.binds.append({QStringLiteral("tjlb"), c.checkupCategory});
        const QString tjlb = runValue(QStringLiteral("tjlb"));
        // The ordinary registrations: not of the check-up category, and registered within the date
        // range. A registration without a category counts as ordinary, because null is turned into
        // an empty text first.
        QString other = QStringLiteral("coalesce(v.GHLB00, '') <> ") + tjlb + QStringLiteral(" and ") + range;
        // Expired registrations are left out unless the parameter asks for them. The default day
        // takes off six hours, as VisitValidityDay does.
        if (!c.listExpired) {
            // Without a day given, the server's clock as the statement runs.
            QString day = QStringLiteral("(select to_char(clock_timestamp()::timestamp - interval '6 hours', 'YYYYMMDD'))");
            if (!c.validityDay.isEmpty()) {
                day = runValue(QStringLiteral("vday"));
                q.binds.append({QStringLiteral("vday"), c.validityDay});
            }
            // Each registration brings its own number of valid days, and the day itself counts as
            // one. With GHYXTS = 3 on the 10th the date must be later than the 7th, so those of
            // the 8th, 9th and 10th are listed.
            other += QStringLiteral(" and v.GHRQ00 > to_char(to_date(%1, 'YYYYMMDD') - v.GHYXTS, 'YYYYMMDD')").arg(day);
        }
        // Fee entry also accepts a check-up registration, but only the patient's latest one, and
        // neither the date range nor the expiry applies to it. Hence the outer brackets around the
        // two alternatives. Agency fees take ordinary registrations only.
        if (entry)
            where += QStringLiteral(
                         " and ((v.GHLB00 = %1 and v.GHID00 = (select max(x.GHID00) from SF_BRXXB0 x"
                         " where x.BRID00 = v.BRID00 and x.GHLB00 = %1)) or (")
                         .arg(tjlb) +
                     other + QStringLiteral("))");
        else
            where += QStringLiteral(" and ") + other;
    } else {
        where += QStringLiteral(" and ") + range;
        // The other modes use the date range alone, without the expiry test, so refunds and
        // corrections still find registrations that have run out.
        if (c.reversalFilter) {
            // Settled documents for the refund, unsettled for the correction, of a visit where
            // something was reversed; or a visit of a patient without any document.
            where += QStringLiteral(" and ") + PendingReversalVisitFilter(c.mode == QStringLiteral("退款"));
        }
    }
    // The unbilled prescriptions and orders of each listed visit. Where the search names the
    // patients, their unbilled items are counted in one pass and joined to their visits, rather
    // than counted again for every row of a long list; by a number (a row or a few), per row.
    const QString unbilled =
        patients.isEmpty()
            ? QStringLiteral(" cross join lateral (select count(*) as NWJZ00 from vw_sf_wjzcf u"
                             " where u.BRID00 = v.BRID00 and u.GHH000 = v.GHH000) w")
            : QStringLiteral(" left join (select u.BRID00, u.GHH000, count(*) as NWJZ00 from vw_sf_wjzcf u"
                             " where u.BRID00 %1 group by u.BRID00, u.GHH000) w on w.BRID00 = v.BRID00 and w.GHH000 = v.GHH000")
                  .arg(patients);
    // The list reads what it shows and what a choice needs (the chosen visit is read again whole
    // before its window opens): the view's other names and its two sums over the fee documents, a
    // look-up each for every listed row, stay unread. The department, class and fee-class names
    // come by their dictionaries' keys, as the view names them: for the long list of a record-number
    // prefix from one keyed map of each dictionary, built once per search (a join the planner
    // orders for the one row it expects loops over the dictionary for every listed row); for the
    // few rows of the other searches from one join each, which costs less than building the maps.
    // The registering operator's name stays the view's, whose employee look-up runs only for a
    // registration that stored none.
    const bool longList = !c.recordNoPrefix.isEmpty();
    // These five are not shown in the grid. ChooseVisit needs GHID00 to recognise an open window,
    // and ListVisits needs BRID00 and LBBH00 for its card check.
    QString columns = QStringLiteral("v.GHID00, v.BRID00, v.LBBH00, v.YBGHH0, v.FBBH00");
    for (const auto& column : kListColumns) {
        const QLatin1String field(column.field);
        // The long list looks a name up in a map whose keys are text, hence the casts: department
        // 7 is found under "7". The short list uses the aliases kv_d, kv_l and kv_f, which exist
        // only if `names` below adds its joins. Both ways depend on longList and must agree.
        if (field == QLatin1String("GHKSMC"))
            columns += longList ? QStringLiteral(", (select jsonb_object_agg(d.BMBH00, d.BMMC00) from BM_BMBM00 d) ->> v.GHKS00::text as GHKSMC")
                                : QStringLiteral(", kv_d.BMMC00 as GHKSMC");
        else if (field == QLatin1String("GHLBMC"))
            columns += longList ? QStringLiteral(", (select jsonb_object_agg(l.LBBH00, l.LBMC00) from BM_GHLBB0 l) ->> v.GHLB00 as GHLBMC")
                                : QStringLiteral(", kv_l.LBMC00 as GHLBMC");
        else if (field == QLatin1String("FBMC00"))
            columns += longList ? QStringLiteral(", (select jsonb_object_agg(f.FBBH00, f.FBMC00) from BM_BRFBB0 f) ->> v.FBBH00::text as FBMC00")
                                : QStringLiteral(", kv_f.FBMC00 as FBMC00");
        else columns += QStringLiteral(", v.") + field;
    }
    // Set when no card, registration number or invoice has told the caller who the patient is, as
    // in a search by record number. The statement then delivers the first row's card itself, which
    // spares ListVisits another read.
    q.firstRowCard = !c.byCard && c.regNoPrefix.isEmpty() && c.invoiceRegNo.isEmpty();
    // The case keeps the card lookup to the first row; the others get null. The window must sort
    // like the final order by, or the card would belong to a patient further down the list.
    if (q.firstRowCard)
        // GHH000 is unique: the window's order is the list's, and its first row the first listed
        columns += QStringLiteral(", case when row_number() over (order by v.GHH000 desc) = 1 then %1 end as KV_ICKH00")
                       .arg(patientCardRead(QStringLiteral("v.BRID00")));
    // Left joins, so that a visit whose code is missing from a dictionary stays in the list with
    // an empty name. The long list needs none, as its names come from the maps.
    const QString names = longList ? QString()
                                   : QStringLiteral(" left join BM_BMBM00 kv_d on kv_d.BMBH00 = v.GHKS00"
                                                    " left join BM_GHLBB0 kv_l on kv_l.LBBH00::text = v.GHLB00"
                                                    " left join BM_BRFBB0 kv_f on kv_f.FBBH00 = v.FBBH00");
    // One text per set of filled conditions, each prepared once on the session and its plan kept.
    q.sql = QStringLiteral("select ") + columns +
            QStringLiteral(", coalesce(w.NWJZ00, 0) as SFYJCF,"
                           " case when v.YBGHH0 <> '0' and coalesce(w.NWJZ00, 0) = 0 then 1 else 0 end as HSBZ00"
                           " from VW_SF_BRGH00 v") +
            names + unbilled + where + QStringLiteral(" order by v.GHH000 desc");
    return q;
}

// Builds the controls and connects them. The find and select buttons start disabled and are
// enabled by text or by a list. The card page must stay at index 0 and the visit page at 1, as
// later tests go by the index.
TfrmMZSF_FYXX00_Search::TfrmMZSF_FYXX00_Search(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmMZSF_FYXX00_Search"));
    setWindowTitle(QStringLiteral("查询"));
    // The dialog deletes itself once closed. Create it with new, and do not touch it after
    // close().
    setAttribute(Qt::WA_DeleteOnClose);
    auto* top = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));

    auto* cardPage = new QWidget(PageControl1);
    auto* cg = new QHBoxLayout(cardPage);
    cg->addWidget(new QLabel(QStringLiteral("就诊卡号"), cardPage));
    edICKH00 = new QLineEdit(cardPage);
    edICKH00->setObjectName(QStringLiteral("edICKH00"));
    edICKH00->setMinimumWidth(180);
    cg->addWidget(edICKH00);
    BitBtn1 = new QPushButton(QStringLiteral("读卡(&R)"), cardPage);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    cg->addWidget(BitBtn1);
    btnFindCard = new QPushButton(QStringLiteral("查找(&U)"), cardPage);
    btnFindCard->setObjectName(QStringLiteral("btnFindCard"));
    btnFindCard->setEnabled(false);
    cg->addWidget(btnFindCard);
    cg->addStretch();
    PageControl1->addTab(cardPage, QStringLiteral(" 按就诊卡(&I) "));

    auto* visitPage = new QWidget(PageControl1);
    auto* vg = new QGridLayout(visitPage);
    // Puts the label in column `col` and the edit in the next one, so the calls use 0, 2 and 4 and
    // the button follows at 6.
    auto edit = [&](const char* name, const char* caption, int col) {
        auto* l = new QLabel(QString::fromUtf8(caption), visitPage);
        auto* e = new QLineEdit(visitPage);
        e->setObjectName(QString::fromLatin1(name));
        e->installEventFilter(this);
        // UpdateFindButtons reads all three edits, so no text may be set on one before the last of
        // them has been created.
        connect(e, &QLineEdit::textChanged, this, [this] { UpdateFindButtons(); });
        vg->addWidget(l, 0, col);
        vg->addWidget(e, 0, col + 1);
        return std::make_pair(l, e);
    };
    edGHH000 = edit("edGHH000", "挂号号", 0).second;
    edBRBLH0 = edit("edBRBLH0", "病历号", 2).second;
    auto fp = edit("edFPH000", "发票号", 4);
    lbFPH000 = fp.first;
    edFPH000 = fp.second;
    // The invoice edit appears only for refunds, through SetMode. Its visibility also serves as a
    // condition: while it is hidden, whatever it contains is ignored.
    lbFPH000->setVisible(false);
    edFPH000->setVisible(false);
    btnFindVisit = new QPushButton(QStringLiteral("查找(&U)"), visitPage);
    btnFindVisit->setObjectName(QStringLiteral("btnFindVisit"));
    btnFindVisit->setEnabled(false);
    vg->addWidget(btnFindVisit, 0, 6);
    PageControl1->addTab(visitPage, QStringLiteral(" 按门诊信息(&P) "));
    PageControl1->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    top->addWidget(PageControl1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnSelect = new QPushButton(QStringLiteral("选定(&S)"), this);
    btnSelect->setObjectName(QStringLiteral("btnSelect"));
    btnSelect->setEnabled(false);
    btnSelect->setDefault(true);
    btnByDocument = new QPushButton(QStringLiteral("按单据号(&O)"), this);
    btnByDocument->setObjectName(QStringLiteral("btnByDocument"));
    btnByDocument->setVisible(false);
    btnExit = new QPushButton(QStringLiteral("退出(&X)"), this);
    btnExit->setObjectName(QStringLiteral("btnExit"));
    buttons->addWidget(btnSelect);
    buttons->addWidget(btnByDocument);
    buttons->addWidget(btnExit);
    top->addLayout(buttons);

    DBGrid1 = new QTableWidget(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setColumnCount(int(std::size(kListColumns)));
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->verticalHeader()->setVisible(false);
    for (int i = 0; i < int(std::size(kListColumns)); ++i) {
        DBGrid1->setHorizontalHeaderItem(i, new QTableWidgetItem(QString::fromUtf8(kListColumns[i].title)));
        DBGrid1->setColumnWidth(i, kListColumns[i].width);
    }
    DBGrid1->installEventFilter(this);
    DBGrid1->setMinimumSize(860, 260);
    DBGrid1->verticalHeader()->setDefaultSectionSize(DBGrid1->fontMetrics().height() + 8);
    top->addWidget(DBGrid1, 1);

    auto* dates = new QHBoxLayout;
    dates->addWidget(new QLabel(QStringLiteral("挂号日期:"), this));
    dtpFrom = new QDateEdit(this);
    dtpFrom->setObjectName(QStringLiteral("dtpFrom"));
    dtpFrom->setCalendarPopup(true);
    dtpFrom->setDisplayFormat(QStringLiteral("yyyy.MM.dd"));
    dates->addWidget(dtpFrom);
    dates->addWidget(new QLabel(QStringLiteral("至"), this));
    dtpTo = new QDateEdit(this);
    dtpTo->setObjectName(QStringLiteral("dtpTo"));
    dtpTo->setCalendarPopup(true);
    dtpTo->setDisplayFormat(QStringLiteral("yyyy.MM.dd"));
    dates->addWidget(dtpTo);
    dates->addStretch();
    top->addLayout(dates);

    edICKH00->installEventFilter(this);
    // The time is stamped only when the edit holds exactly one character, that is when an input
    // begins. Setting a whole number at once does not stamp it.
    connect(edICKH00, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (t.size() == 1) CardInputStartTime = QDateTime::currentDateTime();
        btnFindCard->setEnabled(!t.isEmpty());
    });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(btnFindCard, &QPushButton::clicked, this, [this] { ListVisits(); });
    connect(btnFindVisit, &QPushButton::clicked, this, [this] { ListVisits(); });
    // Without an open list there is nothing to choose, and the click only ends a modal search.
    connect(btnSelect, &QPushButton::clicked, this, [this] {
        if (listOpen_) ChooseVisit();
        SetModalResultOk();
    });
    connect(btnByDocument, &QPushButton::clicked, this, [this] { OpenByDocumentNumber(); });
    connect(btnExit, &QPushButton::clicked, this, [this] { close(); });
    // The rows shown were read for the old range, so they are dropped rather than left open to a
    // choice. Code that moves a date itself blocks this signal.
    connect(dtpFrom, &QDateEdit::dateChanged, this, [this] { CloseList(); });
    connect(dtpTo, &QDateEdit::dateChanged, this, [this] { CloseList(); });
    connect(DBGrid1, &QTableWidget::cellDoubleClicked, this, [this] { ChooseCurrent(); });
}

// The mode is matched as exact text here and in the later checks; an unknown one leaves the title
// as it was. It also decides which extra controls appear: the invoice number for 退款, the document
// number for 收费登记.
void TfrmMZSF_FYXX00_Search::SetMode(const QString& mode) {
    Mode = mode;
    TypedCardNo.clear();
    struct ModeText { const char* mode; const char* caption; };
    const ModeText texts[] = {{"收费登记", "查找门诊病人 -> 收费处理"},
                              {"退费", "查找门诊病人 -> 费用更正处理"},
                              {"退款", "查找门诊病人 -> 费用退款处理"},
                              {"代办费录入", "查找门诊病人 -> 代办费处理"}};
    for (const ModeText& t : texts)
        if (mode == QString::fromUtf8(t.mode)) setWindowTitle(QString::fromUtf8(t.caption));
    const bool refund = mode == QStringLiteral("退款");
    lbFPH000->setVisible(refund);
    edFPH000->setVisible(refund);
    btnByDocument->setVisible(mode == QStringLiteral("收费登记"));
}

// Not used for the listing. It selects the right that a refund needs and is handed on to the
// refund window.
void TfrmMZSF_FYXX00_Search::SetTKSFBXZBR_Search(const QString& flag) { SpecialRefundFlag = flag; }

// The title is set at every show, the rest only at the first, so that hiding and showing the
// search again keeps the dates the cashier picked.
void TfrmMZSF_FYXX00_Search::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Replaces the title SetMode gave, so it has to come after SetMode, which it does because the
    // mode is set before the dialog is shown.
    if (!SchemeCaption().isEmpty()) setWindowTitle(SchemeCaption());
    if (shown_) return;
    shown_ = true;
    SetupCardEdit(BitBtn1, edICKH00);
    PageControl1->setCurrentIndex(GetCS(QStringLiteral("SF_SFSYJZK"), QStringLiteral("Y")) == QLatin1String("Y") ? 0 : 1);
    TypedCardNo.clear();
    const QDate today = searchNow().date();
    // Zero valid days would put the range's start after its end: at least today is searched.
    const int validDays = std::max(1, LoadedParameters.GHYXTS);
    // The dates are set silently, because their change would otherwise run CloseList.
    const QSignalBlocker b1(dtpFrom), b2(dtpTo);
    // Today counts as one of the valid days: with 3 the range starts two days ago, with 1 it is
    // today alone.
    dtpFrom->setDate(today.addDays(-validDays + 1));
    dtpTo->setDate(today);
    // The tooltip explains the fuchsia rows and hangs on the same parameter that
    // MarksUnbilledVisits reads.
    if (GetCS(QStringLiteral("SF_FYDJSSFBSYFYGH"), QStringLiteral("N")) == QLatin1String("Y"))
        DBGrid1->setToolTip(QStringLiteral("紫色表示该挂号号有处方或医技项目"));
    // without a display folder there is no display to clear
    if (GetCS(QStringLiteral("SF_LEDDISPJK"), QStringLiteral("N")) == QLatin1String("Y") && !LedDisplayDir.isEmpty())
        ShowOnLedDisplay(QStringLiteral("0.00"));
    if (PageControl1->currentIndex() == 0) edICKH00->setFocus();
    else edGHH000->setFocus();
}

// Returns "0" for a blank number and for a card that is unknown or not in state '1', so callers
// compare with "0" and not with empty text. `patientCard` receives the patient's lowest active
// card, which may be another one than `cardNo`, and stays untouched when nobody is found.
QString TfrmMZSF_FYXX00_Search::FindPatientByCard(const QString& cardNo, QString* patientCard) {
    if (cardNo.isEmpty()) return QStringLiteral("0");  // no card entered: nobody's, without asking
    DbQuery& q = dm().qryCmd;
    q.Close();
    q.SetSql(QStringLiteral("select c.BRID00, %1 from ic_yhxx00 c where c.ickh00 = :k and c.ZT0000 = '1'")
                 .arg(patientCardColumn(QStringLiteral("c.BRID00"))));
    q.Bind(QStringLiteral("k"), cardNo);
    q.Open();
    const QString id = q.IsEmpty() ? QStringLiteral("0") : q.FieldByName(QStringLiteral("BRID00")).AsString();
    if (patientCard && !q.IsEmpty()) *patientCard = q.FieldByName(QStringLiteral("KV_ICKH00")).AsString().trimmed();
    q.Close();
    return id;
}

// Reads a card and lists its holder's visits in one step. The number is put into the edit and the
// card page is brought up first, because ListVisits takes its conditions from those two and not
// from a parameter.
void TfrmMZSF_FYXX00_Search::BitBtn1Click() {
    // Takes the focus off the card edit first, so that its focus-out handling sees the old text
    // and not the number read below.
    BitBtn1->setFocus();
    PromptInsertCard(1);
    QString cardNo;
    ReadCardChecked(QStringLiteral("1"), cardNo);
    // When no card was read, the edit, the page and the current list stay as they are.
    if (cardNo.trimmed().isEmpty()) return;
    edICKH00->setText(cardNo);
    PageControl1->setCurrentIndex(0);
    CardPatient = FindPatientByCard(cardNo);
    // If the parameter is set, the start date moves to the patient's latest standing registration,
    // searched up to 14 days beyond the valid days: with 3 valid days it must be later than 17
    // days before the validity day.
    if (GetCS(QStringLiteral("SF_DKZDDW"), QStringLiteral("N")) == QLatin1String("Y")) {
        const int validDays = LoadedParameters.GHYXTS;
        DbQuery& q = dm().qryCmd;
        q.Close();
        q.SetSql(QStringLiteral(
            "select max(GHRQ00) from sf_brxxb0 where BRID00 = :b and SFYY00 = 'N' and coalesce(THRQ00, '') = ''"
            " and GHRQ00 > to_char(to_date(:d, 'YYYYMMDD') - :n - 14, 'YYYYMMDD')"));
        q.Bind(QStringLiteral("b"), CardPatient.toLongLong());
        q.Bind(QStringLiteral("d"), VisitValidityDay(searchNow()));
        q.Bind(QStringLiteral("n"), validDays);
        q.Open();
        // max() always returns a row, so the field can be read without a test. If no registration
        // matched, its text is no date and the start date keeps its value.
        const QString latest = q.Field(0).AsString();
        q.Close();
        const QDate d = QDate::fromString(latest, QStringLiteral("yyyyMMdd"));
        if (d.isValid()) {
            const QSignalBlocker b(dtpFrom);
            dtpFrom->setDate(d);
        }
    }
    ListVisits();
}

// isVisibleTo asks relative to this dialog, so the answer does not depend on whether the dialog
// itself is on screen. Text in a hidden invoice edit does not enable the button.
void TfrmMZSF_FYXX00_Search::UpdateFindButtons() {
    const bool any = !edGHH000->text().trimmed().isEmpty() || !edBRBLH0->text().trimmed().isEmpty() ||
                     (edFPH000->isVisibleTo(this) && !edFPH000->text().trimmed().isEmpty());
    btnFindVisit->setEnabled(any);
}

// Flag, rows, grid and button belong together. Clearing only some of them would let a choice refer
// to a row that is gone.
void TfrmMZSF_FYXX00_Search::CloseList() {
    listOpen_ = false;
    rows_.clear();
    DBGrid1->setRowCount(0);
    btnSelect->setEnabled(false);
}

// Works in a fixed order: card to patient, invoice to registration number, check of a typed
// number, check of the dates, then the list, and last the card check on its first patient.
// Problems are shown to the cashier and end the search at that step.
void TfrmMZSF_FYXX00_Search::ListVisits() {
    TypedCardNo.clear();
    PatientCard.clear();
    // The card of a patient an earlier read of this search named: the card-holder check of the
    // list's first patient needs no read of its own when it is that patient.
    QString knownPatient, knownCard;
    // Done on both pages, so CardPatient always matches the edit's present text. An empty edit
    // costs no query.
    CardPatient = FindPatientByCard(edICKH00->text().trimmed(), &knownCard);
    if (CardPatient != QLatin1String("0")) knownPatient = CardPatient;
    TVisitSearchConditions c;
    c.mode = Mode;
    const bool cardPage = PageControl1->currentIndex() == 0;
    // TypedCardNo is filled only for a search by card. On the visit page it stays empty, so a card
    // holder found there does not pass the card check at the end.
    if (cardPage && !edICKH00->text().trimmed().isEmpty()) {
        c.byCard = true;
        c.cardPatient = CardPatient;
        TypedCardNo = edICKH00->text();
    }
    const QString regNo = cardPage ? QString() : edGHH000->text().trimmed();
    if (!cardPage) {
        c.regNoPrefix = regNo;
        c.recordNoPrefix = edBRBLH0->text().trimmed();
    }
    const QString invoice = edFPH000->text().trimmed();
    if (!cardPage && edFPH000->isVisibleTo(this) && !invoice.isEmpty()) {
        bool number = false;
        // A text that is no number leaves `documents` empty and ends in the same message as an
        // unknown invoice.
        const qlonglong n = invoice.toLongLong(&number);
        QList<QVariantMap> documents;
        if (number) {
            DbQuery& q = dm().qryCmd;
            q.Close();
            q.SetSql(QStringLiteral(
                "select f.DJH000, f.BRID00, f.MZH000, b.BRXM00 as XM0000, %1 from sf_brfy00 f"
                " join SF_JZB000 j on j.JZDH00 = f.JZDH00 left join BM_BRXXB0 b on b.BRID00 = f.BRID00"
                " where f.JZDH00 <> 0 and j.PJH000 = :pjh order by f.DJH000")
                         .arg(patientCardColumn(QStringLiteral("f.BRID00"))));
            q.Bind(QStringLiteral("pjh"), n);
            q.Open();
            documents = rowsOf(q);
            q.Close();
        }
        if (documents.isEmpty()) {
            ShowCaptionedBox(QStringLiteral("记录未找到"), QStringLiteral("记录未找到,请重新输入进行查找!"), IconInformation);
            edFPH000->setFocus();
            return;
        }
        // An invoice can cover several fee documents, and the one with the lowest number decides.
        // If it belongs to no registration, "0" or blank, there is no visit to list, and the
        // refund window opens on the document itself.
        const QString first = documents.first().value(QStringLiteral("MZH000")).toString();
        if (first.trimmed() == QLatin1String("0") || first.trimmed().isEmpty()) {
            OpenRefundForDocument(documents.first());
            return;
        }
        // Passed on untrimmed, because the list compares it for equality with the visit's number.
        // From here the invoice's patient replaces the one found through the card edit.
        c.invoiceRegNo = first;
        knownPatient = documents.first().value(QStringLiteral("BRID00")).toString();
        knownCard = documents.first().value(QStringLiteral("KV_ICKH00")).toString().trimmed();
    }
    // The typed number must exist as a whole before the list runs, although the list then takes it
    // as a prefix.
    if (!regNo.isEmpty()) {
        DbQuery& q = dm().qryCmd;
        q.Close();
        q.SetSql(QStringLiteral("select r.FBBH00, r.BRID00, %1 from sf_brxxb0 r where r.ghh000 = :g")
                     .arg(patientCardColumn(QStringLiteral("r.BRID00"))));
        q.Bind(QStringLiteral("g"), regNo);
        q.Open();
        const bool found = !q.IsEmpty();
        const QString feeClass = q.FieldByName(QStringLiteral("FBBH00")).AsString();
        if (found) {
            knownPatient = q.FieldByName(QStringLiteral("BRID00")).AsString();
            knownCard = q.FieldByName(QStringLiteral("KV_ICKH00")).AsString().trimmed();
        }
        q.Close();
        if (!found) {
            ShowCaptionedBox(QStringLiteral("记录未找到"), QStringLiteral("记录未找到,请重新输入进行查找!"), IconInformation);
            edGHH000->setFocus();
            return;
        }
        // Visits of fee class 99 are turned away here: the message says that people on a unit
        // check-up are paid for together.
        if (feeClass == QLatin1String("99")) {
            ShowCaptionedBox(QStringLiteral("错误"), QStringLiteral("单位体检人员请集体交费!"), IconError);
            return;
        }
    }
    // Tested before the statement is built, since a reversed range could only come back empty. The
    // old list is closed because it no longer fits the dates shown.
    if (dtpFrom->date() > dtpTo->date()) {
        CloseList();
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("挂号起始日期不能大于终止日期,请重新选择!"), IconInformation);
        dtpFrom->setFocus();
        return;
    }
    c.fromDate = yyyymmdd(dtpFrom->date());
    c.toDate = yyyymmdd(dtpTo->date());
    // Left empty in normal running, which makes the statement take the day from the server's
    // clock.
    if (VisitSearchClock) c.validityDay = VisitValidityDay(VisitSearchClock());
    c.checkupCategory = GetCS(QStringLiteral("XT_TJGHLB"), QStringLiteral("-1"));
    c.listExpired = GetCS(QStringLiteral("SF_FYDJSFXSGQGH"), QStringLiteral("N")) == QLatin1String("Y");
    c.reversalFilter = GetCS(QStringLiteral("SF_SFGLGZGHD"), QStringLiteral("N")) == QLatin1String("Y");
    c.linkColumns = ListsLinkColumns();
    const TVisitListQuery list = BuildVisitListQuery(c);
    DbQuery& q = dm().qryCmd;
    q.Close();
    q.SetSql(list.sql);
    for (const auto& b : list.binds) q.Bind(b.first, b.second);
    q.Open();
    QString firstCard;
    // The first row's card is kept out of the maps, so rows_ looks the same whichever way the
    // search was made. The copy also allows the shared query to be closed before the checks below
    // use it again.
    rows_ = rowsOf(q, list.firstRowCard ? QStringLiteral("KV_ICKH00") : QString(), &firstCard);
    q.Close();

    if (rows_.isEmpty()) {
        CloseList();
        // A correction may concern a patient who has no registration in the list. After asking,
        // the card alone identifies the patient and the correction window opens without a visit.
        if (Mode == QStringLiteral("退费") && cardPage && !edICKH00->text().trimmed().isEmpty()) {
            if (!AskYesNo(QStringLiteral("系统未找到该病人的挂号信息,是否继续查找该病人的更正信息?"), QStringLiteral("继续确认"))) return;
            DbQuery& p = dm().qryCmd;
            p.Close();
            // Cards in any state count here, unlike in FindPatientByCard. If several patients had
            // the number, max() settles on one.
            p.SetSql(QStringLiteral(
                "select b.BRID00, b.BRXM00, b.BRXB00, b.BRCSRQ, b.FBBH00, f.FBMC00, b.BRBLH0 from bm_brxxb0 b"
                " left join bm_brfbb0 f on f.FBBH00 = b.FBBH00"
                " where b.BRID00 = (select max(k.BRID00) from ic_yhxx00 k where k.ICKH00 = :k)"));
            p.Bind(QStringLiteral("k"), edICKH00->text().trimmed());
            p.Open();
            if (p.IsEmpty()) {
                p.Close();
                ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("系统未找到该持卡病人的信息,请稍候再试!"), IconInformation);
                return;
            }
            if (!OperatorMayOpen(QStringLiteral("Action_FY_TF"))) return;
            TWindowRequest r;
            // The same kind of request a chosen visit would lead to, but with "0" for the
            // registration number and empty department and category, as there is no visit to take
            // them from.
            r.className = QStringLiteral("TfrmMZSF_FYXX00_TuiFei");
            r.owner = parentWidget();
            r.args = {{QStringLiteral("PatientId"), p.FieldByName(QStringLiteral("BRID00")).AsString()},
                      {QStringLiteral("InsuranceRegNo"), QStringLiteral("0")},
                      {QStringLiteral("edMZH000"), QStringLiteral("0")},
                      {QStringLiteral("edBRXM00"), p.FieldByName(QStringLiteral("BRXM00")).AsString()},
                      {QStringLiteral("edXB0000"), p.FieldByName(QStringLiteral("BRXB00")).AsString()},
                      {QStringLiteral("edCSRQ00"), FormatChineseDate(p.FieldByName(QStringLiteral("BRCSRQ")).AsString())},
                      {QStringLiteral("edFBBH00"), p.FieldByName(QStringLiteral("FBBH00")).AsString()},
                      {QStringLiteral("edFBMC00"), p.FieldByName(QStringLiteral("FBMC00")).AsString()},
                      {QStringLiteral("edBRBLH0"), p.FieldByName(QStringLiteral("BRBLH0")).AsString()},
                      {QStringLiteral("edGHKS00"), QString()},
                      {QStringLiteral("edGHLB00"), QString()},
                      {QStringLiteral("edBRLB00"), QStringLiteral("门诊预交金")},
                      {QStringLiteral("LoadPatient"), p.FieldByName(QStringLiteral("BRID00")).AsString()}};
            p.Close();
            // If no window could be created, the search stays open and nothing further happens.
            if (QWidget* w = CreateRegisteredWindow(r)) {
                w->show();
                SetModalResultOk();
            }
            return;
        }
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("没有找到符合条件的记录！"), IconInformation);
        return;
    }
    listOpen_ = true;
    FillGrid();
    const QString firstPatient = rows_.first().value(QStringLiteral("BRID00")).toString();
    // The card of the list's first patient comes from the cheapest source: the statement itself,
    // then an earlier read if it was about the same patient, and a separate read only as the last
    // resort. The comparison matters, since the patient known from an earlier read need not be the
    // first one listed.
    PatientCard = list.firstRowCard ? firstCard.trimmed()
                  : !knownPatient.isEmpty() && firstPatient == knownPatient ? knownCard
                                                 : GetPatientCardNo(firstPatient.toLongLong());
    const QVariantMap& first = rows_.first();
    // A card holder should be served by card. If record number search finds a patient with card
    // "A1", TypedCardNo is empty and the two differ: fee entry asks and closes the list on No,
    // while the correction and agency modes close it at once. Refunds are exempt, and so are
    // visits with LBBH00 "0" and patients without an active card. Only the first row is examined.
    if (first.value(QStringLiteral("LBBH00")).toString() != QLatin1String("0") && !PatientCard.isEmpty() &&
        TypedCardNo.trimmed() != PatientCard && Mode != QStringLiteral("退款")) {
        if (Mode == QStringLiteral("收费登记")) {
            if (AskYesNo(QStringLiteral("该病人是持卡病人,由于没有输入正确的卡号,\n将不能使用就诊卡的预交金! 是否继续吗?"),
                         QStringLiteral("退出确认"))) {
                DBGrid1->setFocus();
            } else {
                CloseList();
            }
            return;
        }
        CloseList();
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("非法操作,该病人是持卡病人,请先读卡后再进行本操作!"), IconInformation);
        return;
    }
    DBGrid1->setFocus();
}

// Grid row r shows rows_[r]. CurrentRow, RowMark and the choice rely on that, so the grid must not
// be sorted or filtered on its own.
void TfrmMZSF_FYXX00_Search::FillGrid() {
    // Done before the signals are blocked, because the view has to learn how many rows there are.
    DBGrid1->setRowCount(int(rows_.size()));
    QStringList fields;
    for (const auto& column : kListColumns) fields << QString::fromLatin1(column.field);
    // Read once for the whole list and handed to RowMark, instead of asking for the parameter at
    // every row.
    const bool markUnbilled = MarksUnbilledVisits();
    {
        // The items go in without a signal each; the grid is drawn once they are all there.
        const QSignalBlocker quiet(DBGrid1->model());
        for (int r = 0; r < rows_.size(); ++r) {
            const QString mark = RowMark(r, markUnbilled);
            for (int c = 0; c < fields.size(); ++c) {
                auto* item = new QTableWidgetItem(rows_[r].value(fields[c]).toString());
                if (mark == QLatin1String("red")) item->setForeground(QColor(Qt::red));
                else if (mark == QLatin1String("fuchsia")) item->setForeground(QColor(255, 0, 255));
                DBGrid1->setItem(r, c, item);
            }
        }
    }
    // With the signals blocked the view was not told about the new items, so the repaint is
    // requested here.
    DBGrid1->viewport()->update();
    btnSelect->setEnabled(!rows_.isEmpty());
    // The first row is made current, so Enter in the grid opens it without a further key.
    if (!rows_.isEmpty()) DBGrid1->setCurrentCell(0, 0);
}

bool TfrmMZSF_FYXX00_Search::MarksUnbilledVisits() {
    return GetCS(QStringLiteral("SF_FYDJSSFBSYFYGH"), QStringLiteral("N")) == QLatin1String("Y");
}

QString TfrmMZSF_FYXX00_Search::RowMark(int row) const { return RowMark(row, MarksUnbilledVisits()); }

// Red goes before fuchsia. A visit whose YBGHH0 is not '0' and that has no unbilled items is red.
// One with 2 unbilled items is fuchsia, but only when the parameter is on and the list has more
// than one row. An index outside the list gives no mark.
QString TfrmMZSF_FYXX00_Search::RowMark(int row, bool markUnbilled) const {
    if (row < 0 || row >= rows_.size()) return {};
    const QVariantMap& m = rows_[row];
    if (m.value(QStringLiteral("HSBZ00")).toString() == QLatin1String("1")) return QStringLiteral("red");
    if (markUnbilled && rows_.size() > 1 && m.value(QStringLiteral("SFYJCF")).toString() != QLatin1String("0"))
        return QStringLiteral("fuchsia");
    return {};
}

// Gives -1 while no list is open, so a row the grid still considers current is never taken for a
// choice.
int TfrmMZSF_FYXX00_Search::CurrentRow() const { return listOpen_ ? DBGrid1->currentRow() : -1; }
void TfrmMZSF_FYXX00_Search::SetCurrentRow(int row) { DBGrid1->setCurrentCell(row, 0); }

// Only a modal search ends with a choice. One shown without waiting stays open for the next
// patient.
void TfrmMZSF_FYXX00_Search::SetModalResultOk() {
    if (isModal()) accept();
}

void TfrmMZSF_FYXX00_Search::ChooseCurrent() {
    // Enter and the double click do not pass through the button, so its state is checked here to
    // keep them out when there is no list.
    if (!btnSelect->isEnabled()) return;
    ChooseVisit();
    SetModalResultOk();
}

// Enter and a double click on one row open one window: a visit whose window is still open brings
// that window forward (the search shown without waiting stays open after a choice).
void TfrmMZSF_FYXX00_Search::ChooseVisit() {
    const int row = CurrentRow();
    if (row >= 0 && row < rows_.size()) {
        // The QPointer turns null when the window is deleted, so a closed fee window is not
        // touched. One that still exists but is hidden does not count as open either, and the
        // visit is opened afresh.
        const QPointer<QWidget> open = opened_.value(rows_[row].value(QStringLiteral("GHID00")).toLongLong());
        if (open && open->isVisible()) {
            open->raise();
            open->activateWindow();
            return;
        }
    }
    OpenSelectedVisit();
}

void TfrmMZSF_FYXX00_Search::OpenByDocumentNumber() {
    TfrmZYSF_SelectDJH000 dlg(this);
    if (RunModal(dlg) == QDialog::Accepted) SetModalResultOk();
}

// Both right names are passed on as literal text, so the spelling has to stay exactly as it is.
// The flag is trimmed and its case ignored: " y" selects the first right as "Y" does.
QString RefundRightOf(const QString& specialRefundFlag) {
    return specialRefundFlag.trimmed().compare(QLatin1String("Y"), Qt::CaseInsensitive) == 0 ? QStringLiteral("Aciton_FY_TSTK")
                                                                                          : QStringLiteral("Action_FY_TK");
}

// Opens the refund for a fee document that has no registration. The right is checked before
// anything is built. Sex and birth date are passed as a blank, the fee class is fixed as 1 自费, and
// the patient is named twice, under PatientId and under LoadPatient.
void TfrmMZSF_FYXX00_Search::OpenRefundForDocument(const QVariantMap& document) {
    if (!OperatorMayOpen(RefundRightOf(SpecialRefundFlag))) return;
    TWindowRequest r;
    r.className = QStringLiteral("TfrmMZSF_FYXX00_TuiKuan");
    r.owner = parentWidget();
    const QString patient = document.value(QStringLiteral("BRID00")).toString();
    r.args = {{QStringLiteral("SetTKSFBXZBR_Tuikuan"), SpecialRefundFlag},
              {QStringLiteral("PatientId"), patient},
              {QStringLiteral("InsuranceRegNo"), QStringLiteral("0")},
              {QStringLiteral("edMZH000"), document.value(QStringLiteral("MZH000")).toString()},
              {QStringLiteral("edBRXM00"), document.value(QStringLiteral("XM0000")).toString()},
              {QStringLiteral("edXB0000"), QStringLiteral(" ")},
              {QStringLiteral("edCSRQ00"), QStringLiteral(" ")},
              {QStringLiteral("edFBBH00"), QStringLiteral("1")},
              {QStringLiteral("edFBMC00"), QStringLiteral("自费")},
              {QStringLiteral("edBRBLH0"), QStringLiteral("0")},
              {QStringLiteral("edGHKS00"), QString()},
              {QStringLiteral("edGHLB00"), QString()},
              {QStringLiteral("edBRLB00"), QStringLiteral("现金结算")},
              {QStringLiteral("LoadPatient"), patient}};
    QWidget* w = CreateRegisteredWindow(r);
    // The search remains open after this message, so the cashier can go on with another number.
    if (!w) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("门诊费用退款处理窗口尚未安装,不能退款!"), IconWarning);
        return;
    }
    w->show();
    SetModalResultOk();
}

void TfrmMZSF_FYXX00_Search::keyPressEvent(QKeyEvent* event) {
    // Escape takes the same way out as the exit button.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Handles the keys for the card edit, the grid and the three visit edits. Returning true consumes
// the key, which also keeps Enter from pressing the dialog's default button in addition.
bool TfrmMZSF_FYXX00_Search::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        int key = k->key();
        if (watched == edICKH00) {
            // The card edit's own key handling turns a swipe into the card number.
            const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
            // `enter` is worked out before this call, since the card handling receives the local
            // `key` and may change it. If reading fails, the edit is cleared, so that no half-read
            // number can be searched for.
            try {
                ReadPatientCard(QStringLiteral("1"), QStringLiteral("1"), edICKH00, key);
            } catch (const std::exception&) {
                edICKH00->clear();
            }
            // Any other key goes on to the edit as usual. Enter is consumed even when the edit is
            // empty, but then nothing is listed.
            if (!enter) return false;
            if (!edICKH00->text().trimmed().isEmpty() && btnFindCard->isEnabled()) ListVisits();
            return true;
        }
        if (watched == DBGrid1) {
            // Handled here and consumed; otherwise the default button would react to the same
            // Enter and choose a second time.
            if ((key == Qt::Key_Return || key == Qt::Key_Enter)) {
                ChooseCurrent();
                return true;
            }
            return false;
        }
        if ((watched == edGHH000 || watched == edBRBLH0 || watched == edFPH000) &&
            (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            auto* e = static_cast<QLineEdit*>(watched);
            // With text, Enter starts the search. In an empty edit it moves on: registration
            // number, record number, then the invoice number if it is visible, and back to the
            // first.
            if (!e->text().trimmed().isEmpty()) {
                if (btnFindVisit->isEnabled()) ListVisits();
            } else if (e == edGHH000) {
                edBRBLH0->setFocus();
            } else if (e == edBRBLH0) {
                (edFPH000->isVisibleTo(this) ? edFPH000 : edGHH000)->setFocus();
            } else {
                edGHH000->setFocus();
            }
            return true;
        }
        // Only the three visit edits get this far, so the arrows move through the list while the
        // focus stays in the edit. At either end the row stays, and the key is still consumed.
        if ((key == Qt::Key_Down || key == Qt::Key_Up) && listOpen_ && watched != DBGrid1) {
            const int row = DBGrid1->currentRow() + (key == Qt::Key_Down ? 1 : -1);
            if (row >= 0 && row < DBGrid1->rowCount()) DBGrid1->setCurrentCell(row, 0);
            return true;
        }
    }
    // Leaving the card edit is treated like pressing Enter in it, so a typed number is completed
    // before a button reads it, but no list is started. The event then continues to the base
    // class, as the edit needs it too.
    if (event->type() == QEvent::FocusOut && watched == edICKH00 && !edICKH00->text().trimmed().isEmpty()) {
        int key = Qt::Key_Return;
        try {
            ReadPatientCard(QStringLiteral("1"), QStringLiteral("1"), edICKH00, key);
        } catch (const std::exception&) {
            edICKH00->clear();
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The window is shown before the card is read, because the first show sets the dates and prepares
// the card edit that BitBtn1Click goes on to use. The window deletes itself on closing, so the
// caller should not keep the pointer beyond that.
TfrmMZSF_FYXX00_Search* ShowVisitSearchWithoutWaiting(const QString& mode, QWidget* parent) {
    auto* w = new TfrmMZSF_FYXX00_Search(parent);
    w->SetMode(mode);
    w->show();
    if (GetCS(QStringLiteral("SF_SFSYJZK"), QStringLiteral("Y")) == QLatin1String("Y")) w->BitBtn1Click();
    return w;
}

// A request without a mode opens the search for fee entry. The special refund flag is passed on
// for refunds, and in other modes only when the request contains it.
KAVREL_REGISTER_WINDOW(TfrmMZSF_FYXX00_Search, [](const TWindowRequest& r) {
    auto* w = new TfrmMZSF_FYXX00_Search(r.owner);
    w->SetMode(r.mode.isEmpty() ? QStringLiteral("收费登记") : r.mode);
    if (r.mode == QStringLiteral("退款") || !r.arg(QStringLiteral("SetTKSFBXZBR_Search")).isEmpty())
        w->SetTKSFBXZBR_Search(r.arg(QStringLiteral("SetTKSFBXZBR_Search")));
    return w;
});

// Changes object names only; the members still point to the same controls. Call it once, since
// every call adds another heading.
void TfrmMZSF_FYXX00_Search::UseSchemeSearchNames() {
    // the scheme searches' own names of the search's controls, and the list's heading
    const std::pair<QWidget*, const char*> names[] = {
        {PageControl1->widget(0), "TabSheetICKH"}, {PageControl1->widget(1), "TabSheet2"}, {btnFindCard, "btnFindByICKH"},
        {btnFindVisit, "btnFidnByTwo"},           {btnByDocument, "btnCFYJD0"},          {btnExit, "BitBtn4"},
        {dtpFrom, "edFromDate"},                  {dtpTo, "edToDate"}};
    for (const auto& [w, name] : names)
        if (w) w->setObjectName(QString::fromLatin1(name));
    if (auto* top = qobject_cast<QBoxLayout*>(layout())) {
        auto* heading = new QLabel(QStringLiteral("查询列表(End):"), this);
        heading->setObjectName(QStringLiteral("Label6"));
        heading->setStyleSheet(QStringLiteral("color: blue"));
        // Inserted at the grid's own position, which places the heading directly above it.
        top->insertWidget(top->indexOf(DBGrid1), heading);
    }
}

// Hands over the chosen visit for the two entry modes, completed with its current data. `visit`
// may already be filled when the result is false, so it counts only when the result is true.
bool TfrmMZSF_FYXX00_Search::TakeChosenSchemeVisit(QVariantMap& visit) {
    if (Mode != QStringLiteral("收费登记") && Mode != QStringLiteral("代办费录入")) return false;
    const int row = CurrentRow();
    if (row < 0 || row >= Rows().size()) return false;
    visit = Rows().at(row);
    // the registration desk may have given the visit back since the list was read
    const QVariantMap current = ReadActiveVisit(visit.value(QStringLiteral("GHID00")).toLongLong());
    if (current.isEmpty()) {
        CloseList();
        ShowCaptionedBox(QStringLiteral("系统提示"), QStringLiteral("该挂号号已退号,不能再对该挂号号进行操作!"), IconInformation);
        return false;
    }
    // The fresh values replace those of the list, while columns only the list has, such as SFYJCF,
    // are kept.
    for (auto it = current.begin(); it != current.end(); ++it) visit.insert(it.key(), it.value());
    // Stored in the member before the test, so the value can be read afterwards even for a visit
    // that was refused. Value 3 rules out charging.
    RegistrationRestriction = RegistrationRestrictionOf(visit.value(QStringLiteral("GHH000")).toString());
    if (RegistrationRestriction == 3) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("挂的号别，不能进行收费！"), IconInformation);
        return false;
    }
    return true;
}

// `w` must be deleted when it is finished, not merely hidden, because the return to the search
// hangs on its destroyed signal. The connection has the search as its context, so it ends by
// itself if the search is deleted first.
void TfrmMZSF_FYXX00_Search::ShowSchemeWindowInFront(QWidget* w) {
    w->show();
    // the search stays open for the next patient, behind the fee window it opened
    QWidget* top = w->window();
    // `w` may sit inside another window, so its top-level window is raised, while the focus still
    // goes to `w` itself.
    top->raise();
    top->activateWindow();
    w->setFocus();
    // and comes forward again when that window is done
    connect(w, &QObject::destroyed, this, [this] {
        raise();
        activateWindow();
    });
}
