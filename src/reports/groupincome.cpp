/*
 * Builds seven outpatient income and fee reports as windows over one shared frame. For each window
 * a declaration function fills a report spec with lambdas, and the frame calls these during a run
 * and a print. In six of them a stored procedure writes its figures under a batch number, a select
 * lists that batch, and the grid is then captioned or fitted; the health-care fund report is a
 * plain select. The lambdas hand results on through the window: the batch number, the item names
 * found by a second read, and in one report the total. So the select must come first, the second
 * read next and the grid work last.
 */
#include "reports/groupincome.h"

#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/session.h"
#include "foundation/text/numbers.h"
#include "foundation/ui/columnchooser.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/expandcombobox.h"
#include "foundation/ui/gridhelpers.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "printing/printgrid.h"
#include "reports/accountingitems.h"
#include "reports/incomereports.h"
#include "shell/windowregistry.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {
// Used for the money columns through moneyField; the retired cadres' list has a pattern of its
// own, without a compulsory digit before the point.
const QString kGroupMoney = QStringLiteral("#,##0.00");

// Taken from the application clock at the moment of printing, so the print date need not be the
// day the report was run.
QString groupToday() { return AppClock::now().date().toString(QStringLiteral("yyyy-MM-dd")); }

// The number after a value column's prefix ("SFXM07" 7); -1 for another field.
int groupColumnNumber(const QString& field, const QString& prefix) {
    // The prefix is matched without regard to case, and the whole rest of the name must be a
    // number. "SFXM" alone and "SFXM0A" give -1, while "SFXM08" gives 8 because the text is read
    // as decimal despite its leading zero.
    if (!field.startsWith(prefix, Qt::CaseInsensitive)) return -1;
    bool ok = false;
    const int n = field.mid(prefix.size()).toInt(&ok);
    return ok ? n : -1;
}

// The width is counted in zeros of the grid's own font plus 8 pixels: with a 7-pixel zero, 10
// characters make 78 pixels. A changed grid font therefore needs the widths set again.
void groupWidth(TDBGridEh* grid, TColumnEh* col, int characters) {
    col->SetWidth(characters * grid->fontMetrics().horizontalAdvance(QLatin1Char('0')) + 8);
}

// Names are compared without regard to case, since a database may return unquoted SQL names
// folded. A field that the select left out gives null, which callers must expect.
TColumnEh* groupColumn(TDBGridEh* grid, const QString& field) {
    for (int i = 0; i < grid->ColumnCount(); ++i)
        if (grid->Columns(i)->FieldName().compare(field, Qt::CaseInsensitive) == 0) return grid->Columns(i);
    return nullptr;
}

// A missing column is passed over silently, so a report may caption a field that its select
// includes only sometimes. A character count of 0 leaves the width alone. Visibility is set on
// each call, so a column hidden earlier is shown again unless false is passed.
void groupCaption(TDBGridEh* grid, const QString& field, const QString& title, int characters = 0, bool visible = true) {
    TColumnEh* col = groupColumn(grid, field);
    if (!col) return;
    col->SetTitle(title);
    if (characters > 0) groupWidth(grid, col, characters);
    col->SetVisible(visible);
}

// The value columns of a prefix captioned by their number: a column without a caption hidden.
void groupCaptionColumns(TDBGridEh* grid, const QString& prefix, const QMap<int, QString>& captions, int characters = 0,
                         const QList<int>& skip = {}) {
    // With captions holding only 1 and 3, "SFXM01" and "SFXM03" are shown and "SFXM02" is hidden,
    // because a missing key yields an empty caption. The column stays in the result; only its
    // display changes.
    for (int i = 0; i < grid->ColumnCount(); ++i) {
        TColumnEh* col = grid->Columns(i);
        const int n = groupColumnNumber(col->FieldName(), prefix);
        // Numbers in skip keep their title, width and visibility here; the caller gives those
        // columns fixed captions afterwards.
        if (n < 0 || skip.contains(n)) continue;
        const QString caption = captions.value(n);
        col->SetTitle(caption);
        if (characters > 0) groupWidth(grid, col, characters);
        col->SetVisible(!caption.isEmpty());
    }
}

// Prefix "SFXM" from 1 to 2 with alias "A" gives ", A.SFXM01, A.SFXM02". The text starts with a
// comma, so it must follow at least one selected column. The padding to two digits has to match
// the table's column names.
QString groupColumns(const QString& alias, const QString& prefix, int from, int to) {
    QString s;
    for (int i = from; i <= to; ++i) s += QStringLiteral(", %1.%2%3").arg(alias, prefix).arg(i, 2, 10, QLatin1Char('0'));
    return s;
}

// The report's procedure with the period in the order a member passes it.
StoredProc groupPeriodProc(const QString& name, const ReportWindow& w) {
    // Each date is followed by its time here. The staff families' procedure takes both dates
    // before both times, so that report builds its own call.
    const TReportPeriod p = w.Period();
    StoredProc proc(name);
    proc.In(QStringLiteral("AS_KSRQ00"), p.fromDate)
        .In(QStringLiteral("AS_KSSJ00"), p.fromTime)
        .In(QStringLiteral("AS_JSRQ00"), p.toDate)
        .In(QStringLiteral("AS_JSSJ00"), p.toTime);
    return proc;
}

// Runs the procedure; its batch, or 0 after a failure the window shows with `title`.
qint64 groupRun(ReportWindow& w, DbQuery& q, StoredProc& proc, const QString& title, bool untrimmed = false) {
    // The output parameters are added after the caller's inputs, so a caller must have finished
    // its inputs before it comes here.
    proc.Out(QStringLiteral("AD_ID0000")).Messages();
    dm().ExecProcIn(q, proc);
    // With untrimmed set, a message text that is not empty counts as a failure, even one made of
    // blanks. Otherwise the call's own Failed decides.
    const bool failed = untrimmed ? !proc.Text(QStringLiteral("as_YHMSG0")).isEmpty() : proc.Failed();
    if (failed) {
        w.Fail(title, proc.Text(QStringLiteral("as_YHMSG0")), proc.SYSMSG());
        return 0;
    }
    // Zero doubles as the failure value, and callers test nothing else, so a procedure's real
    // batch number must never be 0.
    return proc.Value(QStringLiteral("AD_ID0000")).toLongLong();
}

// The common starting point: declarations override single settings after calling it. The
// health-care fund, for instance, switches writesResults off because it runs no procedure, and the
// retired cadres replace the period rule.
TReportSpec groupSpec(const QString& objectName, const QString& caption) {
    TReportSpec s;
    s.objectName = objectName;
    s.caption = caption;
    s.rule = TPeriodRule::S;
    s.designedColumns = false;
    s.writesResults = true;
    s.plainGridPrint = true;
    return s;
}

// Recognises the numbered value columns of both result tables and their total XMHJ00. For another
// field the empty string means that no format is given.
QString moneyField(const QString& field) {
    return groupColumnNumber(field, QStringLiteral("SFXM")) >= 0 || groupColumnNumber(field, QStringLiteral("GHKS")) >= 0 ||
                   field.compare(QLatin1String("XMHJ00"), Qt::CaseInsensitive) == 0
               ? kGroupMoney
               : QString();
}
}  // namespace

// The caller's query is closed before and after use, so a result still open in it is lost. The key
// is the item number, which is also the number in the value columns' names; this is what lets
// groupCaptionColumns match the two.
QMap<int, QString> ReadInvoiceItemNames(DbQuery& q, bool inUseOnly) {
    q.Close();
    // The range 1 to 99 fits the two-digit column numbers. Grouping with min leaves one name per
    // number even if several rows share it. A null SYBZ00 is read as 0, so such an item counts as
    // in use.
    q.SetSql(QStringLiteral("select BH0000, min(trim(XMMC00)) from BM_FPXM00 where BH0000 between 1 and 99") +
             (inUseOnly ? QStringLiteral(" and coalesce(SYBZ00, 0) <> 1") : QString()) + QStringLiteral(" group by BH0000"));
    q.Open();
    QMap<int, QString> names;
    for (; !q.Eof(); q.Next()) names.insert(q.Field(0).AsInteger(), q.Field(1).AsString());
    q.Close();
    return names;
}

// ---------------------------------------------------------------- staff families

TReportSpec staffFamilyDeclaration(TfrmMZSF_ZGJSYL_TJ0000* self) {
    // This runs inside the constructor's base-class initialiser, when the window's own members do
    // not exist yet. The lambdas may keep self but nothing here may read through it; the controls
    // are first touched when a run calls the lambdas. The same holds for the other declarations
    // that take self.
    TReportSpec s = groupSpec(QStringLiteral("frmMZSF_ZGJSYL_TJ0000"), QStringLiteral("职工家属医疗费统计"));
    s.periodCaption = QStringLiteral("操作日期");
    s.pickerName = QStringLiteral("edCZYXM0");
    s.pickerCaption = QStringLiteral("收费员");
    s.listInRun = [self](ReportWindow& w, DbQuery& q) -> std::optional<TReportSql> {
        const QString operatorText = w.OperatorText().trimmed();
        StoredProc proc(QStringLiteral("SP_SF_ZGJSFY_TJBB00"));
        const TReportPeriod p = w.Period();
        // An empty operator goes to the procedure as "0", and the last input tells it whether to
        // split by accounting item ("1") or by invoice item ("0").
        proc.In(QStringLiteral("AS_KSRQ00"), p.fromDate)
            .In(QStringLiteral("AS_JSRQ00"), p.toDate)
            .In(QStringLiteral("AS_KSSJ00"), p.fromTime)
            .In(QStringLiteral("AS_JSSJ00"), p.toTime)
            .In(QStringLiteral("AS_HSXMMC"), self->ItemText())
            .In(QStringLiteral("AS_CZYXM0"), operatorText.isEmpty() ? QStringLiteral("0") : operatorText)
            .In(QStringLiteral("AS_XXLB00"), self->ByAccountingItem() ? QStringLiteral("1") : QStringLiteral("0"));
        const qint64 batch = groupRun(w, q, proc, QStringLiteral("职工家属医疗费统计失败!"));
        // Returning nothing ends the run without a list; groupRun has already shown the failure.
        // The earlier batch_ is then left as it was.
        if (!batch) return std::nullopt;
        self->batch_ = batch;
        TReportSql r;
        // Number 9999999999 marks the batch's total row, which has no patient, so the join must be
        // a left join or the total would vanish. The order is by the shown label, hence the place
        // of the total depends on its leading blank and the database's collation. Columns 78 to 80
        // are no item columns and stand after the total.
        r.sql = QStringLiteral("select A.BMBH00, case when A.BMBH00 = 9999999999 then ' 合计 ' else B.BRXM00 end as ZWXM00") +
                groupColumns(QStringLiteral("A"), QStringLiteral("SFXM"), 1, 77) +
                QStringLiteral(", A.XMHJ00, A.SFXM78, A.SFXM79, A.SFXM80"
                               " from BM_YYSFTJ A left join BM_BRXXB0 B on B.BRID00 = A.BMBH00"
                               " where A.ID0000 = :id order by ZWXM00");
        r.binds.append({QStringLiteral("id"), batch});
        return r;
    };
    // The names are cleared first, otherwise a switch from invoice items to accounting items would
    // leave captions of the previous run on columns that now mean something else.
    s.alsoRead = [self](ReportWindow&, DbQuery& q) {
        self->captions_.clear();
        if (!self->ByAccountingItem()) {
            self->captions_ = ReadInvoiceItemNames(q, false);
            return;
        }
        // the chosen item's code, its text compared as a bound value; a text naming no item names no column
        const QString item = self->ItemText();
        // The pattern admits only rows whose XLH000 is all digits, because that text becomes the
        // column number below. A chosen item also brings in the items under it by code prefix:
        // code "01" takes in "01" and "0102". If the text matches no item, the inner min is null,
        // the like is never true and no row comes back.
        QString sql = QStringLiteral("select trim(o.XLH000), trim(o.XMMC00) from BM_PARAMS o where trim(o.XLH000) ~ '^[0-9]+$'");
        if (item != u"所有项目")
            sql += QStringLiteral(" and o.BH0000 like (select min(trim(c.BH0000)) from BM_PARAMS c"
                                  " where trim(c.XMMC00) || '(' || trim(c.BH0000) || ')' = :item) || '%'");
        q.Close();
        q.SetSql(sql);
        // Bound only when the condition was added; without it the statement has no parameter of
        // that name.
        if (item != u"所有项目") q.Bind(QStringLiteral("item"), item);
        q.Open();
        for (; !q.Eof(); q.Next()) self->captions_.insert(q.Field(0).AsString().toInt(), q.Field(1).AsString());
        q.Close();
    };
    s.afterRun = [self](ReportWindow& w) {
        TDBGridEh* g = w.grid;
        // Columns 78 to 80 are excluded because they hold amounts of their own kind, named by the
        // fixed captions below. Were they included, an item that happened to have number 78 would
        // lend them its name for a moment.
        groupCaptionColumns(g, QStringLiteral("SFXM"), self->captions_, 0, {78, 79, 80});
        groupCaption(g, QStringLiteral("BMBH00"), QStringLiteral("BMBH00"), 0, false);
        groupCaption(g, QStringLiteral("ZWXM00"), QStringLiteral("姓名"), 10);
        groupCaption(g, QStringLiteral("XMHJ00"), QStringLiteral("合计"));
        groupCaption(g, QStringLiteral("SFXM78"), QStringLiteral("自付金额"));
        groupCaption(g, QStringLiteral("SFXM79"), QStringLiteral("实际记账"));
        groupCaption(g, QStringLiteral("SFXM80"), QStringLiteral("发票张数"));
    };
    s.fieldFormat = moneyField;
    s.listTitle = [](const ReportWindow&) { return LoginSession.HospitalShortName + QStringLiteral("职工家属医疗费统计"); };
    // This copies listTitle as it stands at this point, so the line must stay below the assignment
    // above.
    s.specialTitle = s.listTitle;
    return s;
}

TfrmMZSF_ZGJSYL_TJ0000::TfrmMZSF_ZGJSYL_TJ0000(QMdiArea* area) : ReportWindow(staffFamilyDeclaration(this), area) {
    // The two radio buttons exclude each other through their common parent, so just one way of
    // splitting holds at a time. Invoice items are preset, which matches the hidden item list.
    rbFPXM = new QRadioButton(QStringLiteral("按票据项目(&F)"), this);
    rbFPXM->setObjectName(QStringLiteral("rbFPXM"));
    rbFPXM->setChecked(true);
    rbHSXM = new QRadioButton(QStringLiteral("按核算项目(&S)"), this);
    rbHSXM->setObjectName(QStringLiteral("rbHSXM"));
    cbHSXMMC = new QComboBox(this);
    cbHSXMMC->setObjectName(QStringLiteral("cbHSXMMC"));
    cbHSXMMC->setEditable(true);
    cbHSXMMC->setMinimumContentsLength(16);
    cbHSXMMC->setVisible(false);
    ExtraRow()->addWidget(rbFPXM);
    ExtraRow()->addWidget(rbHSXM);
    ExtraRow()->addWidget(cbHSXMMC);
    ExtraRow()->addStretch();
    // Hiding the list does not clear it. The old text has no effect on an invoice-item run,
    // because ItemText ignores the list in that mode, and it is there again when the user switches
    // back.
    connect(rbHSXM, &QRadioButton::toggled, this, [this](bool on) {
        cbHSXMMC->setVisible(on);
        if (on) cbHSXMMC->setFocus();
    });
    // by accounting item the items' order is brought up to date first, in a unit of its own
    disconnect(BtnQuery, &QPushButton::clicked, nullptr, nullptr);
    // Every earlier connection of the click has just been dropped, so this handler is the only one
    // and has to start the run itself. RunQuery called from elsewhere would not rebuild the order.
    connect(BtnQuery, &QPushButton::clicked, this, [this] {
        if (ByAccountingItem()) RebuildAccountingItemOrder();
        RunQuery();
    });
}

// The first entry is blank and stands for all items through ItemText. A failed read is reported
// but not passed on, so the window still opens and keeps the entries read so far.
void TfrmMZSF_ZGJSYL_TJ0000::FillLists() {
    cbHSXMMC->clear();
    cbHSXMMC->addItem(QString());
    try {
        DbQuery& q = dm().qryCmd;
        q.Close();
        // The "name(code)" text built here is compared as a whole with the same expression when
        // the captions are read. The two must be changed together, or a chosen item would match
        // nothing.
        q.SetSql(QStringLiteral("select trim(XMMC00) || '(' || trim(BH0000) || ')' from BM_PARAMS order by BH0000"));
        q.Open();
        for (; !q.Eof(); q.Next()) cbHSXMMC->addItem(q.Field(0).AsString());
        q.Close();
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("读取核算项目失败"), e.message());
    }
}

bool TfrmMZSF_ZGJSYL_TJ0000::ByAccountingItem() const { return rbHSXM->isChecked(); }

// A blank or hidden list yields "所有项目", which the caption select tests for literally and which
// also goes to the procedure. A typed text is returned trimmed, whether or not it names an item.
QString TfrmMZSF_ZGJSYL_TJ0000::ItemText() const {
    const QString t = ByAccountingItem() ? cbHSXMMC->currentText().trimmed() : QString();
    return t.isEmpty() ? QStringLiteral("所有项目") : t;
}

// ---------------------------------------------------------------- retired cadres

namespace {
// The two kinds share all of the window's code and differ only in these values. The fifth one,
// footerRow, is given for the foreign-affairs list alone; the first kind keeps the struct's
// default.
const TPatientListKind kRetiredCadres{QStringLiteral("FrmZYSF_TJ_BYLXBRTJBR"), QStringLiteral("本院离休病人统计（按病人）"),
                                      QStringLiteral("SP_SF_BRLXBRTJ"), QStringLiteral("门诊本院离休病人统计（按病人）")};
const TPatientListKind kForeignAffairs{QStringLiteral("FrmZYSF_TJ_BYWSZLTJBR"), QStringLiteral("本院外事诊疗病人统计（按病人）"),
                                       QStringLiteral("SP_SF_BRWSZLTJ"), QStringLiteral("本院外事诊疗病人统计(按病人)"), true};
}  // namespace

// Serves both patient lists. It replaces the period rule set by groupSpec and presets the time of
// day to the whole day, 00:00:00 to 23:59:59.
TReportSpec retiredCadreDeclaration(TFrmZYSF_TJ_BYLXBRTJBR* self, const TPatientListKind& kind) {
    TReportSpec s = groupSpec(kind.objectName, kind.caption);
    s.rule = TPeriodRule::C;
    s.otherwise = TPeriodRule::D;
    s.designedFromTime = QTime(0, 0, 0);
    s.designedToTime = QTime(23, 59, 59);
    s.followCutoff = true;
    s.periodCaption = QStringLiteral("操作日期:");
    s.specialPrint = false;
    s.footerRow = kind.footerRow;
    // The procedure's name is captured as a copy, so the lambda does not depend on how long the
    // kind it came from lives.
    s.listInRun = [self, procedure = kind.procedure](ReportWindow& w, DbQuery& q) -> std::optional<TReportSql> {
        StoredProc proc = groupPeriodProc(procedure, w);
        const qint64 batch = groupRun(w, q, proc, w.Spec().caption + u'!');
        if (!batch) return std::nullopt;
        self->batch_ = batch;
        q.Close();
        // A count always returns one row, so the field can be read without an end test. The doctor
        // column is selected only if at least one row has QYBZ00 '1'.
        q.SetSql(QStringLiteral("select count(*) from SF_LXFZYS where QYBZ00 = '1'"));
        q.Open();
        const bool doctors = q.Field(0).AsInteger() > 0;
        q.Close();
        TReportSql r;
        // Here the total row's number has nine nines, against ten in the staff and contract
        // selects, so the tests cannot be shared. Descending order puts that row first as long as
        // patient numbers stay below it. The doctor comes from a subselect with limit 1, lowest
        // XH0000 first; a plain join would repeat a patient who has several. The final arg applies
        // to the last literal only, the one holding %1.
        r.sql = QStringLiteral("select A.ID0000, A.BMBH00, case when A.BMBH00 = 999999999 then '合  计' else B.BRXM00 end as BRXM00") +
                (doctors ? QStringLiteral(", (select g.ZWXM00 from SF_LXFZYS f join BM_YGBM00 g on g.YGBH00 = f.YGBH00"
                                          " where f.BRID00 = A.BMBH00 order by f.XH0000 limit 1) as ZWXM00")
                         : QString()) +
                groupColumns(QStringLiteral("A"), QStringLiteral("SFXM"), 1, 20) +
                QStringLiteral(", A.SFXM80, A.XMHJ00, A.YPHJ00 from BM_YYSFTJ A left join BM_BRXXB0 B on B.BRID00 = A.BMBH00"
                               " where A.ID0000 = %1 order by A.BMBH00 desc").arg(batch);
        return r;
    };
    // Only items in use are named, so the column of an item with SYBZ00 1 finds no caption and is
    // hidden.
    s.alsoRead = [self](ReportWindow&, DbQuery& q) { self->captions_ = ReadInvoiceItemNames(q, true); };
    s.fieldFormat = [](const QString& field) {
        return groupColumnNumber(field, QStringLiteral("SFXM")) >= 0 || field.compare(QLatin1String("XMHJ00"), Qt::CaseInsensitive) == 0
                   ? QStringLiteral("#,###.00")
                   : QString();
    };
    s.afterRun = [self](ReportWindow& w) {
        TDBGridEh* g = w.grid;
        // SFXM80 is not skipped here, unlike in the staff list: it is treated as item 80 and
        // hidden when no such item is named.
        groupCaptionColumns(g, QStringLiteral("SFXM"), self->captions_, 15);
        for (const char* hidden : {"ID0000", "BMBH00", "YPHJ00"}) groupCaption(g, QLatin1String(hidden), QLatin1String(hidden), 0, false);
        groupCaption(g, QStringLiteral("BRXM00"), QStringLiteral("姓名"), 10);
        // Without the doctor column in the select, this call finds nothing and does nothing.
        groupCaption(g, QStringLiteral("ZWXM00"), QStringLiteral("负责医生"), 10);
        groupCaption(g, QStringLiteral("XMHJ00"), QStringLiteral("合 计"), 15);
        FitReportColumns(g);
    };
    s.ownListPrint = [self](ReportWindow&) { self->Print(); };
    return s;
}

TFrmZYSF_TJ_BYLXBRTJBR::TFrmZYSF_TJ_BYLXBRTJBR(QMdiArea* area) : TFrmZYSF_TJ_BYLXBRTJBR(kRetiredCadres, area) {}

// The kind is used twice: the declaration takes its texts and procedure for the spec, and its
// print title is kept in the window because Print needs it long after construction.
TFrmZYSF_TJ_BYLXBRTJBR::TFrmZYSF_TJ_BYLXBRTJBR(const TPatientListKind& kind, QMdiArea* area)
    : ReportWindow(retiredCadreDeclaration(this, kind), area), printTitle_(kind.printTitle) {}

TFrmZYSF_TJ_BYWSZLTJBR::TFrmZYSF_TJ_BYWSZLTJBR(QMdiArea* area) : TFrmZYSF_TJ_BYLXBRTJBR(kForeignAffairs, area) {}

// Prints the grid as it stands under the kind's own print title. The long line leaves gaps after
// each office for signatures and ends with the date of printing.
void TFrmZYSF_TJ_BYLXBRTJBR::Print() {
    PrintGrid(grid, LoginSession.HospitalShortName + printTitle_,
              QStringLiteral("统计时间:") + Period().Text(),
              QStringLiteral("分管领导:       科主任:       制单：       出纳：       会计：        复核：     制表时间:") + groupToday(),
              QString());
}

// ---------------------------------------------------------------- charity patients

TReportSpec charityDeclaration(TfrmMZSF_MZCSSRBB* self) {
    TReportSpec s = groupSpec(QStringLiteral("frmMZSF_MZCSSRBB"), QStringLiteral("特困病人门诊医疗明细表"));
    s.listInRun = [self](ReportWindow& w, DbQuery& q) -> std::optional<TReportSql> {
        StoredProc proc = groupPeriodProc(QStringLiteral("SP_SF_MZCSSR_BB0000"), w);
        const qint64 batch = groupRun(w, q, proc, QStringLiteral("门诊慈善报表统计失败!"));
        if (!batch) return std::nullopt;
        self->batch_ = batch;
        // the row number is given to the rows as they come, before the ordering
        TReportSql r;
        // The inner join lists only rows that have a patient record; the staff, cadre and contract
        // lists use a left join to keep their total row. CSYSK0 and BZ0000 are constants of the
        // select, not figures of the batch, and exist so that the printed list has these two
        // columns.
        r.sql = QStringLiteral("select row_number() over () as ROWNUM, B.BRXM00, B.BRBLH0") +
                groupColumns(QStringLiteral("A"), QStringLiteral("SFXM"), 1, 35) +
                QStringLiteral(", A.XMHJ00, cast('' as varchar(20)) as CSYSK0, cast('' as varchar(40)) as BZ0000"
                               " from BM_YYSFTJ A join BM_BRXXB0 B on B.BRID00 = A.BMBH00"
                               " where A.ID0000 = :id order by A.BMBH00");
        r.binds.append({QStringLiteral("id"), batch});
        return r;
    };
    // Items out of use are named too, so their columns stay visible in this list.
    s.alsoRead = [self](ReportWindow&, DbQuery& q) { self->captions_ = ReadInvoiceItemNames(q, false); };
    s.fieldFormat = moneyField;
    s.afterRun = [self](ReportWindow& w) {
        TDBGridEh* g = w.grid;
        groupCaptionColumns(g, QStringLiteral("SFXM"), self->captions_);
        groupCaption(g, QStringLiteral("ROWNUM"), QStringLiteral("序号"), 5);
        groupCaption(g, QStringLiteral("BRXM00"), QStringLiteral("病人姓名"), 10);
        groupCaption(g, QStringLiteral("BRBLH0"), QStringLiteral("门诊号"), 10);
        groupCaption(g, QStringLiteral("CSYSK0"), QStringLiteral("慈善会应收款"));
        groupCaption(g, QStringLiteral("BZ0000"), QStringLiteral("备注"));
        groupCaption(g, QStringLiteral("XMHJ00"), QStringLiteral("合计"));
    };
    s.listTitle = [](const ReportWindow& w) { return LoginSession.HospitalShortName + w.Spec().caption; };
    // The period is put into the print form's label lblYY, and it is read when the form is filled.
    s.listLabels = [](const ReportWindow& w, TGridReportHost& host) {
        host.SetCaption(QStringLiteral("lblYY"), QStringLiteral("日期:") + w.Period().Text());
    };
    s.specialTitle = s.listTitle;
    return s;
}

TfrmMZSF_MZCSSRBB::TfrmMZSF_MZCSSRBB(QMdiArea* area) : ReportWindow(charityDeclaration(this), area) {
    lblList = new QLabel(QStringLiteral("门诊慈善病人统计结果列表:"), this);
    lblList->setObjectName(QStringLiteral("lblList"));
    TopRows()->addWidget(lblList);
}

// ---------------------------------------------------------------- health-care fund

namespace {
// Takes no window pointer, since the select needs only the period, which the frame's window
// supplies. There is no batch and so nothing to hand from one step to the next.
TReportSpec healthCareDeclaration() {
    TReportSpec s = groupSpec(QStringLiteral("FrmMZSF_BJBRFYHZBB"), QStringLiteral("门诊保健费用汇总日报"));
    s.writesResults = false;
    s.periodCaption = QStringLiteral("统计时间");
    s.printCaption = QStringLiteral("打印列表(&P)");
    s.printsStayOn = true;
    s.plainGridPrint = false;
    // Date and time are compared as pairs: from day 1 08:00 to day 3 07:00, a payment on day 2 at
    // 23:00 counts, but one on day 1 at 07:30 or day 3 at 09:00 does not. This needs texts of
    // fixed width that sort as time does. Payments of 50 and -50 keep a patient with a sum of 0.
    // An empty period still returns the two closing rows, a count of 0 and a null sum.
    s.list = [](const ReportWindow& w) {
        const TReportPeriod p = w.Period();
        TReportSql r;
        // the patients the fund paid for, then their number and the fund's whole sum
        r.sql = QStringLiteral(
            "with s as (select j.BRID00, max(b.BRXM00) as BRXM00, sum(j.JJZFE0) as HJJE00"
            "             from VW_SF_JZJJZF j left join BM_BRXXB0 b on b.BRID00 = j.BRID00"
            "            where j.JZRQ00 between :ksrq and :jsrq"
            "              and (j.JZRQ00, j.JZSJ00) between (cast(:ksrq as varchar), cast(:kssj as varchar))"
            "                                       and (cast(:jsrq as varchar), cast(:jssj as varchar))"
            "              and j.JJZFE0 <> 0"
            "            group by j.BRID00)"
            // the three parts in their order by a key of their own, the patients by number
            " select u.BRID00, u.BRXM00, u.HJJE00 from ("
            "   select 0 as K, BRID00, BRXM00, HJJE00 from s"
            "   union all select 1, 1, '总人数', count(*) from s"
            "   union all select 2, 1, '总金额', sum(HJJE00) from s) u"
            " order by u.K, u.BRID00");
        // Each name is bound once although the statement uses it more than once.
        r.binds = {{QStringLiteral("ksrq"), p.fromDate}, {QStringLiteral("jsrq"), p.toDate},
                   {QStringLiteral("kssj"), p.fromTime}, {QStringLiteral("jssj"), p.toTime}};
        return r;
    };
    // the fields under their own names, wide enough for their figures
    s.afterRun = [](ReportWindow& w) { FitReportColumns(w.grid); };
    s.listTitle = [](const ReportWindow&) { return LoginSession.HospitalShortName + QStringLiteral("门诊保健费用汇总日报表"); };
    s.specialTitle = s.listTitle;
    return s;
}
}  // namespace

TFrmMZSF_BJBRFYHZBB::TFrmMZSF_BJBRFYHZBB(QMdiArea* area) : ReportWindow(healthCareDeclaration(), area) {}

// ---------------------------------------------------------------- contract units

TReportSpec contractUnitDeclaration(TFrmZYSF_TYDWFY_TJ0000* self) {
    // The figures come from the GHKS columns of BM_GHKSTJ instead of the SFXM columns of
    // BM_YYSFTJ, but are numbered by the same invoice items.
    TReportSpec s = groupSpec(QStringLiteral("FrmZYSF_TYDWFY_TJ0000"), QStringLiteral("特约单位病人统计"));
    s.periodCaption = QStringLiteral("操作日期");
    s.plainGridPrint = false;
    s.listInRun = [self](ReportWindow& w, DbQuery& q) -> std::optional<TReportSql> {
        StoredProc proc = groupPeriodProc(QStringLiteral("SP_SF_TYBRFY_TJ0000"), w);
        // An empty unit goes to the procedure as "0"; the heading shows the same case as "全部".
        proc.In(QStringLiteral("AS_TYDWMC"), self->UnitName().isEmpty() ? QStringLiteral("0") : self->UnitName());
        const qint64 batch = groupRun(w, q, proc, QStringLiteral("特约病人费用统计失败"));
        if (!batch) return std::nullopt;
        self->batch_ = batch;
        TReportSql r;
        // "order by 1" means the first selected column, the record number or the total's label, so
        // a column put before it would change the sorting. GHRQ00 then orders the rows of one
        // patient. GHKS99 lies outside the 30 item columns and is selected by name.
        r.sql = QStringLiteral("select case when A.DYID00 = 9999999999 then '合计' else B.BRBLH0 end as BRBLH0,"
                               " B.BRXM00, B.BRXB00, A.GHRQ00, A.XMHJ00, A.GHKS99") +
                groupColumns(QStringLiteral("A"), QStringLiteral("GHKS"), 1, 30) +
                QStringLiteral(" from BM_GHKSTJ A left join BM_BRXXB0 B on B.BRID00 = A.DYID00"
                               " where A.ID0000 = :id order by 1, A.GHRQ00");
        r.binds.append({QStringLiteral("id"), batch});
        return r;
    };
    s.alsoRead = [self](ReportWindow&, DbQuery& q) { self->captions_ = ReadInvoiceItemNames(q, false); };
    s.fieldFormat = moneyField;
    s.afterRun = [self](ReportWindow& w) {
        TDBGridEh* g = w.grid;
        // GHKS99 is left out because it holds the booked amount and gets its caption below, not
        // the name of an item 99.
        groupCaptionColumns(g, QStringLiteral("GHKS"), self->captions_, 0, {99});
        groupCaption(g, QStringLiteral("BRBLH0"), QStringLiteral("病历号"), 10);
        groupCaption(g, QStringLiteral("BRXM00"), QStringLiteral("姓名"), 10);
        groupCaption(g, QStringLiteral("BRXB00"), QStringLiteral("BRXB00"), 0, false);
        groupCaption(g, QStringLiteral("GHRQ00"), QStringLiteral("GHRQ00"), 0, false);
        groupCaption(g, QStringLiteral("XMHJ00"), QStringLiteral("合计"));
        groupCaption(g, QStringLiteral("GHKS99"), QStringLiteral("记帐金额"));
        // Called again after each run, once captions and visibility are settled; the constructor's
        // call dealt with the grid before there was a result.
        self->columnAgent->AgentCreate();
    };
    s.listTitle = [self](const ReportWindow&) {
        const QString unit = self->UnitName();
        return LoginSession.HospitalShortName + QStringLiteral("特约单位病人统计") + u'(' +
               (unit.isEmpty() ? QStringLiteral("全部") : unit) + u')';
    };
    s.specialTitle = s.listTitle;
    return s;
}

TFrmZYSF_TYDWFY_TJ0000::TFrmZYSF_TYDWFY_TJ0000(QMdiArea* area) : ReportWindow(contractUnitDeclaration(this), area) {
    edTYDWMC = new TInputEditBDE(this);
    edTYDWMC->setObjectName(QStringLiteral("edTYDWMC"));
    TQueryOption& o = edTYDWMC->QueryOption();
    o.TableName = QStringLiteral("VW_BM_TYDWB0");
    o.AddField(QStringLiteral("DWMC00"), QStringLiteral("单位名称"), 140);
    o.AddField(QStringLiteral("DWBH00"), QStringLiteral("单位编号"), 60);
    o.AddField(QStringLiteral("PY0000"), QStringLiteral("PY0000"), 60);
    o.AddField(QStringLiteral("wb0000"), QStringLiteral("wb0000"), 60);
    o.AddField(QStringLiteral("DWZH00"), QStringLiteral("单位账号"), 100);
    o.AddField(QStringLiteral("DWID00"), QStringLiteral("DWID00"), 40, false);
    o.RecordNumber = 30;
    // These four repeat names from the columns added above, so a renamed column has to be changed
    // in both places.
    o.InputFieldBM = QStringLiteral("DWBH00");
    o.InputFieldMC = QStringLiteral("DWMC00");
    o.InputFieldPYM = QStringLiteral("PY0000");
    o.InputFieldWBM = QStringLiteral("wb0000");
    edTYDWMC->setDataBaseName(QStringLiteral("His_DB"));
    ExtraRow()->addWidget(new QLabel(QStringLiteral("特约单位"), this));
    ExtraRow()->addWidget(edTYDWMC);
    btnSetup = new QPushButton(QStringLiteral("显示设置"), this);
    btnSetup->setObjectName(QStringLiteral("btnSetup"));
    ExtraRow()->addWidget(btnSetup);
    ExtraRow()->addStretch();
    // The grid belongs to the base window and exists by now. The agent must be created before the
    // first run, because the step after a run calls it without a test.
    columnAgent = new TDBgridEhAgent(this);
    columnAgent->setSource(grid);
    columnAgent->AgentCreate();
    connect(btnSetup, &QPushButton::clicked, this, [this] { columnAgent->ShowColumnSetup(); });
}

// The text in the field is used as it stands, trimmed. It is not checked here against the list of
// units, and the procedure and the heading both receive it.
QString TFrmZYSF_TYDWFY_TJ0000::UnitName() const { return edTYDWMC->text().trimmed(); }

// ---------------------------------------------------------------- income by patient category

TReportSpec categoryIncomeDeclaration(TfrmMZSF_BRLBSRTJB* self) {
    TReportSpec s = groupSpec(QStringLiteral("frmMZSF_BRLBSRTJB"), QStringLiteral("门诊分病人类别收入统计表"));
    s.periodCaption = QStringLiteral("统计时间");
    s.printCaption = QStringLiteral("打印列表(&P)");
    s.plainGridPrint = false;
    s.listInRun = [self](ReportWindow& w, DbQuery& q) -> std::optional<TReportSql> {
        const TReportPeriod p = w.Period();
        StoredProc proc(QStringLiteral("SP_SF_MZBRLBSRTJB"));
        // CentreKind runs a select of its own while these inputs are gathered, which is finished
        // before groupRun touches the query. The settlement state goes as 1 for unsettled, 2 for
        // settled and 0 for all. "所有" in either list goes as -1.
        proc.In(QStringLiteral("AS_YBZXLB"), self->CentreKind())
            .In(QStringLiteral("AS_YBBRLB"), self->edYBBRLB->CurrentValue())
            .In(QStringLiteral("AD_FBBH00"), self->edBRFB00->CurrentValue().toLongLong())
            .In(QStringLiteral("AD_SFY000"), -1)
            .In(QStringLiteral("AD_TJLB00"), self->rbWJS->isChecked() ? 1 : self->rbYJS->isChecked() ? 2 : 0)
            .In(QStringLiteral("AS_KSRQ00"), p.fromDate)
            .In(QStringLiteral("AS_KSSJ00"), p.fromTime)
            .In(QStringLiteral("AS_JSRQ00"), p.toDate)
            .In(QStringLiteral("AS_JSSJ00"), p.toTime);
        // The last argument selects the stricter test on the message text, used by this report
        // alone.
        const qint64 batch = groupRun(w, q, proc, QStringLiteral("门诊分病人类别收入统计报表失败!"), true);
        if (!batch) return std::nullopt;
        self->batch_ = batch;
        TReportSql r;
        // Rows with the same GHRQ00 and BEIZHU are merged: two of 10 and 15 show as one of 25.
        // Rows with GHRQ00 '99' are listed with the others and also supply the total read next.
        r.sql = QStringLiteral("select GHRQ00, BEIZHU, sum(XMHJ00) as XMHJ00, sum(GHKS01) as GHKS01, sum(GHKS02) as GHKS02"
                               " from BM_GHKSTJ where ID0000 = :id group by GHRQ00, BEIZHU order by GHRQ00");
        r.binds.append({QStringLiteral("id"), batch});
        return r;
    };
    s.alsoRead = [self](ReportWindow&, DbQuery& q) {
        q.Close();
        // Uses the batch stored by the run's select step, so it has to come after it. With no '99'
        // row the coalesce turns the null sum into 0, which leaves a number to parse.
        q.SetSql(QStringLiteral("select coalesce(sum(XMHJ00), 0) from BM_GHKSTJ where ID0000 = :id and GHRQ00 = '99'"));
        q.Bind(QStringLiteral("id"), self->batch_);
        q.Open();
        // The amount is passed on as text, not through a floating-point number, since it is later
        // written out in words.
        self->total_ = Money::parse(q.Field(0).AsString());
        q.Close();
    };
    s.afterRun = [](ReportWindow& w) { FitReportColumns(w.grid); };
    s.ownListPrint = [self](ReportWindow&) { self->Print(); };
    // With the settled state chosen and both lists at "所有", the part in brackets reads
    // "所有--所有--已结算"; with all states the last part is left out.
    s.specialTitle = [self](const ReportWindow& w) {
        const QString state = self->rbWJS->isChecked() ? QStringLiteral("--未结算")
                              : self->rbYJS->isChecked() ? QStringLiteral("--已结算")
                                                         : QString();
        return LoginSession.HospitalShortName + w.Spec().caption + u'(' + self->edBRFB00->currentText() + QStringLiteral("--") +
               self->edYBBRLB->currentText() + state + u')';
    };
    s.specialPeriod = [](const ReportWindow& w) { return QStringLiteral("统计时间") + u':' + w.Period().Text(); };
    return s;
}

TfrmMZSF_BRLBSRTJB::TfrmMZSF_BRLBSRTJB(QMdiArea* area) : ReportWindow(categoryIncomeDeclaration(this), area) {
    edBRFB00 = new TExpandComboBox(this);
    edBRFB00->setObjectName(QStringLiteral("edBRFB00"));
    edBRFB00->setMinimumContentsLength(10);
    edYBBRLB = new TExpandComboBox(this);
    edYBBRLB->setObjectName(QStringLiteral("edYBBRLB"));
    edYBBRLB->setMinimumContentsLength(10);
    rbYJS = new QRadioButton(QStringLiteral("已结算"), this);
    rbYJS->setObjectName(QStringLiteral("rbYJS"));
    rbWJS = new QRadioButton(QStringLiteral("未结算"), this);
    rbWJS->setObjectName(QStringLiteral("rbWJS"));
    rbQB = new QRadioButton(QStringLiteral("全  部"), this);
    rbQB->setObjectName(QStringLiteral("rbQB"));
    rbQB->setChecked(true);
    ExtraRow()->addWidget(new QLabel(QStringLiteral("病人费别"), this));
    ExtraRow()->addWidget(edBRFB00);
    ExtraRow()->addWidget(new QLabel(QStringLiteral("病人类别"), this));
    ExtraRow()->addWidget(edYBBRLB);
    ExtraRow()->addWidget(rbYJS);
    ExtraRow()->addWidget(rbWJS);
    ExtraRow()->addWidget(rbQB);
    ExtraRow()->addStretch();
    // The categories depend on the fee type, so they are read again. FillCategories blocks the
    // second list's signals, hence its own handler does not fire and the outdated result must be
    // closed here.
    connect(edBRFB00, &QComboBox::currentIndexChanged, this, [this] {
        FillCategories();
        CloseResult();
    });
    connect(edYBBRLB, &QComboBox::currentIndexChanged, this, [this] { CloseResult(); });
    // a run without a category text is refused before anything runs
    disconnect(BtnQuery, &QPushButton::clicked, nullptr, nullptr);
    // The list normally starts with "所有", so its text is empty only before the lists are filled or
    // when an entry has a blank BRLBJC. The earlier click connections are gone, so this handler
    // must start the run itself.
    connect(BtnQuery, &QPushButton::clicked, this, [this] {
        if (edYBBRLB->currentText().isEmpty()) {
            ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("没有对应的病人类别! "), 2);
            return;
        }
        RunQuery();
    });
}

void TfrmMZSF_BRLBSRTJB::FillLists() {
    try {
        // Filling the list changes its index, and each change would read the categories and close
        // the result. The block ends with the try, before the categories are read once below.
        const QSignalBlocker block(edBRFB00);
        FillListFromSql(edBRFB00, QStringLiteral("所有"), QStringLiteral("-1"),
                        QStringLiteral("select FBBH00, FBMC00 from BM_BRFBB0 order by FBBH00"), QStringLiteral("FBMC00"),
                        QStringLiteral("FBBH00"));
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("读取病人费别失败"), e.message());
    }
    // Stands outside the try, so the second list gets at least its "所有" entry even when the fee
    // types could not be read.
    FillCategories();
}

void TfrmMZSF_BRLBSRTJB::FillCategories() {
    // Signals stay blocked to the end of the method, including the final selection, so callers
    // decide for themselves whether to close the result.
    const QSignalBlocker block(edYBBRLB);
    edYBBRLB->clear();
    edYBBRLB->Values().clear();
    edYBBRLB->addItem(QStringLiteral("所有"));
    edYBBRLB->Values() << QStringLiteral("-1");
    try {
        DbQuery& q = dm().qryCmd;
        q.Close();
        q.SetSql(QStringLiteral("select trim(BRLBJC), trim(YBBRLB) from BM_YBBRLB where FBBH00 = :fb order by YBZXLB, YBBRLB"));
        q.Bind(QStringLiteral("fb"), edBRFB00->CurrentValue().toLongLong());
        q.Open();
        // Texts and values are parallel lists: entry 3 of one belongs to entry 3 of the other.
        // Each added text needs its value at once, or CurrentValue would answer for the wrong
        // category.
        for (; !q.Eof(); q.Next()) {
            edYBBRLB->addItem(q.Field(0).AsString());
            edYBBRLB->Values() << q.Field(1).AsString();
        }
        q.Close();
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("读取病人类别失败"), e.message());
    }
    edYBBRLB->setCurrentIndex(0);
}

// Finds the YBZXLB that goes with the chosen category. The short name is compared as well as the
// code, as a code alone may occur under several; the lowest kind wins. A fee type of -1 lifts the
// fee condition. The entry "所有" normally matches no row and gives "-1". A database error is not
// caught here and reaches the caller.
QString TfrmMZSF_BRLBSRTJB::CentreKind() {
    DbQuery& q = dm().qryCmd;
    q.Close();
    q.SetSql(QStringLiteral("select trim(YBZXLB) from BM_YBBRLB where (FBBH00 = :fb or :fb = -1) and trim(YBBRLB) = :lb"
                            " and trim(BRLBJC) = :jc order by YBZXLB limit 1"));
    q.Bind(QStringLiteral("fb"), edBRFB00->CurrentValue().toLongLong());
    q.Bind(QStringLiteral("lb"), edYBBRLB->CurrentValue());
    q.Bind(QStringLiteral("jc"), edYBBRLB->currentText());
    q.Open();
    const QString kind = q.Eof() ? QStringLiteral("-1") : q.Field(0).AsString();
    q.Close();
    return kind;
}

QString TfrmMZSF_BRLBSRTJB::StateText() const {
    return rbWJS->isChecked() ? QStringLiteral(" (未结算) ") : rbYJS->isChecked() ? QStringLiteral(" (已结算) ") : QString();
}

// Fills the form in a fixed order: page settings first, then the spread over the page, and only
// then the widths read from it. Setting the page later would leave the label and footer widths at
// those of another page size.
void TfrmMZSF_BRLBSRTJB::Print() {
    TfrmMZSF_MZKSSRFCBB_Print form;
    ApplyPageSettingsOrDesign(form.Report);
    form.SetCaption(QStringLiteral("lblYY"), QStringLiteral("病人性质：") + edYBBRLB->currentText() + StateText() +
                                                  QStringLiteral("  ") + QStringLiteral("统计时间") + u':' + Period().Text());
    form.SetCaption(QStringLiteral("QRLabel1"), QStringLiteral("制表人: ") + LoginSession.OperatorName + QStringLiteral("      ") +
                                                     LoginSession.HospitalShortName + QStringLiteral("      打印日期:") + groupToday());
    SpreadHostOverPage(form, 190.08);
    // the long period line takes the page's width, the page counter and the unit a line below it;
    // the second summary line the band's width, as the footer does
    ReportForm& f = form.Report;
    // An item of the page header whose top is at least 9 and below 12 moves down by 5: 9.5 becomes
    // 14.5, while 12 stays. The band grows by the same 5 to hold it. The period label is tested
    // first, so it is widened and never moved.
    for (ReportBand& band : f.bands) {
        if (band.type != ReportBand::PageHeader) continue;
        band.height += 5;
        for (ReportItem& item : band.items)
            if (item.name == u"lblYY")
                item.rect.setWidth(f.printableWidth());
            else if (item.rect.top() >= 9 && item.rect.top() < 12)
                item.rect.translate(0, 5);
    }
    // The width is copied only if both items exist in the form; otherwise the design's width is
    // kept.
    if (ReportItem* second = f.item(QStringLiteral("QRLabel1")))
        if (const ReportItem* footer = f.item(QStringLiteral("QrlFooter"))) second->rect.setWidth(footer->rect.width());
    // The total comes from the last run's second read, not from the rows in the grid.
    form.SetCaption(QStringLiteral("QrlFooter"), QStringLiteral("合计(大写)：") + MoneyToChinese(total_));
    const QString title = Spec().caption + u'(' + edBRFB00->currentText() + u')';
    // The lambda refers to the window and to the local title, and the form is local too, so the
    // preview has to be done with them before Print returns.
    PreviewGridReportHost(form, [&](TGridReportHost& host) {
        PrintGridReport(grid, host, host.ColumnHeaderBandName, host.DetailBandName, host.TitleLabelName, title);
    }, false);
}

// ---------------------------------------------------------------- the menu's windows

namespace {
// The defaults are set after construction, when the concrete window is complete. Windows that also
// fill lists or set the focus spell out their steps instead.
template <class W>
QWidget* openGroup(W* w) {
    w->SetUpDefaults();
    return w;
}
}  // namespace

// The lists are filled once per opened window, after the defaults. The cast makes the lambda
// return a QWidget pointer instead of the concrete type.
KAVREL_REGISTER_WINDOW(TfrmMZSF_ZGJSYL_TJ0000, [](const TWindowRequest&) {
    auto* w = new TfrmMZSF_ZGJSYL_TJ0000;
    w->SetUpDefaults();
    w->FillLists();
    return static_cast<QWidget*>(w);
});
// Focus goes to the query button last, so that the default set-up cannot take it away again.
KAVREL_REGISTER_WINDOW(TFrmZYSF_TJ_BYLXBRTJBR, [](const TWindowRequest&) {
    auto* w = new TFrmZYSF_TJ_BYLXBRTJBR;
    w->SetUpDefaults();
    w->BtnQuery->setFocus();
    return static_cast<QWidget*>(w);
});
KAVREL_REGISTER_WINDOW(TFrmZYSF_TJ_BYWSZLTJBR, [](const TWindowRequest&) {
    auto* w = new TFrmZYSF_TJ_BYWSZLTJBR;
    w->SetUpDefaults();
    w->BtnQuery->setFocus();
    return static_cast<QWidget*>(w);
});
// This window and the next two have no lists to load on opening, so the shared helper is enough.
KAVREL_REGISTER_WINDOW(TfrmMZSF_MZCSSRBB, [](const TWindowRequest&) { return openGroup(new TfrmMZSF_MZCSSRBB); });
KAVREL_REGISTER_WINDOW(TFrmMZSF_BJBRFYHZBB, [](const TWindowRequest&) { return openGroup(new TFrmMZSF_BJBRFYHZBB); });
KAVREL_REGISTER_WINDOW(TFrmZYSF_TYDWFY_TJ0000, [](const TWindowRequest&) { return openGroup(new TFrmZYSF_TYDWFY_TJ0000); });
// FillLists is required here: without it the category text would be empty and the query button
// would refuse each run.
KAVREL_REGISTER_WINDOW(TfrmMZSF_BRLBSRTJB, [](const TWindowRequest&) {
    auto* w = new TfrmMZSF_BRLBSRTJB;
    w->SetUpDefaults();
    w->FillLists();
    return static_cast<QWidget*>(w);
});
