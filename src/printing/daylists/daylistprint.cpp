/*
 * Turns fee lists into finished prints and then sends them to the printer or a preview. Three
 * builders (one list or a whole query, a patient's summary over a period, a special visit line)
 * each return a TDayListPrint that holds either a filled report form, template pages or a refusal
 * text. The layout setting picks the form; the form is built over the print's own row sets, then a
 * report query loads those sets and the header objects get their texts. OutputDayListPrint takes
 * the result last and looks at the refusal before anything else. Settings and session data come
 * from the shared LoadedParameters and LoginSession, so a print reflects their values at the
 * moment it is made.
 */
#include "printing/daylists/daylistprint.h"

#include "printing/daylists/daylisttemplate.h"

#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/parametercache.h"
#include "foundation/paths.h"
#include "foundation/session.h"
#include "foundation/text/money.h"
#include "foundation/ui/messages.h"
#include "printing/printframe.h"
#include "printing/reportpreview.h"
#include "shell/mainwindow.h"

#include <QFileInfo>
#include <stdexcept>

namespace {

// Any other code, an empty one included, counts as not insured. That choice decides whether the
// self-pay amount is printed and whether the price heading carries "/自付".
bool IsInsuredCategory(const QString& fb) { return fb.trimmed() == u"1" || fb.trimmed() == u"3"; }

// Cuts by position and checks nothing: "20240305" becomes "2024年03月05日", while an empty text
// becomes just "年月日". Callers that may have no date must test for it first, as MakeDayListSummary
// does.
QString ListDate(const QString& d) {
    return d.mid(0, 4) + QStringLiteral("年") + d.mid(4, 2) + QStringLiteral("月") + d.mid(6, 2) + QStringLiteral("日");
}

QString Amount(const QVariant& v) { return Money::parse(v.toString()).toString(2); }

// Blanks around the number are accepted, so " 210 " gives 210, but an empty text throws just like
// letters do. The message quotes the text untrimmed, as it was set.
double PageNumber(const QString& text) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok) throw std::invalid_argument(QStringLiteral("'%1' is not a valid floating point value").arg(text).toStdString());
    return v;
}

// An object the form does not have is skipped silently, so one caller can serve layouts with
// different objects. A misspelt name therefore shows up only as an unfilled label.
void Set(ReportForm& f, const char* name, const QString& text) {
    if (ReportItem* i = f.item(QString::fromLatin1(name))) i->text = text;
}

// Rows of a statement, field names upper-cased, values as texts.
void Load(DbQuery& q, ReportDataSource& into, const QString& sql, const DbBinds& binds) {
    q.SetSql(sql);
    for (const auto& [name, value] : binds) q.Bind(name, value);
    q.Open();
    QStringList fields;
    // The lookups in this code use capitals, so the names must not depend on the case the database
    // returns.
    for (int i = 0; i < q.FieldCount(); ++i) fields << q.FieldName(i).toUpper();
    // The new row set is assigned into the existing object instead of replacing the pointer,
    // because the form already holds that address. Earlier rows are dropped, and the columns are
    // known even when the statement returns no row.
    if (auto* rows = dynamic_cast<ReportRows*>(&into)) *rows = ReportRows(fields);
    else if (auto* items = dynamic_cast<DayListItems*>(&into)) *items = DayListItems(fields);
    for (; !q.Eof(); q.Next()) {
        QVariantList row;
        for (int i = 0; i < q.FieldCount(); ++i) row << q.Field(i).AsString();
        if (auto* rows = dynamic_cast<ReportRows*>(&into)) rows->append(row);
        else if (auto* items = dynamic_cast<DayListItems*>(&into)) items->append(row);
    }
    q.Close();
}

// The insurance class and the self-pay ratio as a percentage, "甲20%": the settlement lines keep the
// ratio as a fraction.
QString JoinedRatio() { return QStringLiteral("concat(m.YBLB00, trim_scale(m.ZFBL00 * 100), '%')"); }

// The item source and order of a layout; "YN" reads the settlement lines with the insurance class
// before the ratio when SF_RQDZFBLSFTXNJYY is not "N".
QString ItemSelect(DayListFormKind form) {
    // The statements stop before the where clause, so the caller adds " where ..." and ItemOrder's
    // text. Conditions must use the alias m.
    switch (form) {
    case DayListFormKind::MzRqdNew:
    case DayListFormKind::WardRqdNew:
        // An empty setting is not "N" either, so it also takes the joined ratio.
        if (LoadedParameters.SF_RQDZFBLSFTXNJYY.trimmed() != u"N")
            return QStringLiteral("select m.QDH000, m.MZID00, m.XM0000, m.GHID00, m.GJBM00, m.XMMC00, m.XMGG00, m.XMDW00, m.XMDJ00,"
                                  " m.XMSL00, m.HJJE00, m.ZFJE00, m.GFJE00, m.JZJE00, m.BH0000, ") +
                   JoinedRatio() + QStringLiteral(" as ZFBL00, m.GJBM01 from VW_SF_RQDMX4 m");
        return QStringLiteral("select m.* from VW_SF_RQDMX2 m");
    case DayListFormKind::MzRqdNew1:
    case DayListFormKind::WardRqdNew1: return QStringLiteral("select m.* from VW_SF_RQDMX2 m");
    case DayListFormKind::Ovra:
        // ItemOrder tests the same setting with the same default. Change both together, or the
        // rows of one view get sorted for the other.
        if (GetCS(QStringLiteral("SF_FYRQDSFXSCXSJ"), QStringLiteral("N")) == u"Y")
            return QStringLiteral("select m.* from VW_SF_RQDMX8 m");
        return QStringLiteral("select m.* from VW_SF_RQDMX0 m");
    default: return QStringLiteral("select m.* from VW_SF_RQDMX0 m");
    }
}

// Forms that can print several lists sort by QDH000 and MZID00 first, which keeps the items of a
// list together and in the order FillAll reads the lists. Ovra is chosen for a single list only,
// so it can leave those two keys out.
QString ItemOrder(DayListFormKind form) {
    switch (form) {
    case DayListFormKind::MzRqdNew:
    case DayListFormKind::WardRqdNew:
    case DayListFormKind::MzRqdNew1:
    case DayListFormKind::WardRqdNew1: return QStringLiteral(" order by m.QDH000, m.MZID00, m.GJBM01, m.DJH000, m.XH0000");
    case DayListFormKind::Ovra:
        if (GetCS(QStringLiteral("SF_FYRQDSFXSCXSJ"), QStringLiteral("N")) == u"Y")
            return QStringLiteral(" order by m.XMBH00, m.HJJE00 desc");
        return QStringLiteral(" order by m.DJH000, m.XH0000");
    default: return QStringLiteral(" order by m.QDH000, m.MZID00, m.DJH000, m.XH0000");
    }
}

QString Hospital() { return LoginSession.HospitalName.trimmed(); }

// "账户余额:" and the patient's outpatient prepayment balance, when asked for and the account is there.
QString BalanceText(DbQuery& q, qint64 patient) {
    // Without the setting no query is run, and the empty text blanks the balance object.
    if (LoadedParameters.SF_MZRQDSFXSZHYE.trimmed() != u"Y") return {};
    q.SetSql(QStringLiteral("select ZYE000 from SF_BRZHXX where JFLBID = 1 and BRID00 = :b"));
    q.Bind(QStringLiteral("b"), patient);
    q.Open();
    // A patient without an account gets no text at all, while an account holding nothing still
    // prints its zero amount.
    const QString text = q.IsEmpty() ? QString() : QStringLiteral("账户余额:") + Amount(q.Field(0).AsString());
    q.Close();
    return text;
}

// The header of the day-list form's two reports, as a list and a summary fill it.
void FillNewFormHeader(ReportForm& f, DayListFormKind form, const QString& title, const QString& name, const QString& recordNo,
                       const QString& date, const QString& total, const QString& balance) {
    // The two reports keep their header objects under different names, mostly the same name with a
    // 1 added. Any kind other than MzRqdNew writes to the second set, so callers must pass one of
    // the two day-list kinds.
    const bool first = form == DayListFormKind::MzRqdNew;
    Set(f, first ? "QRLabel1" : "QRLabel17", title);
    Set(f, first ? "qrlbName" : "qrlbName1", name);
    Set(f, first ? "qrlbMZH" : "qrlbMZH1", recordNo);
    Set(f, first ? "qrlbDate" : "qrlbDate1", date);
    Set(f, first ? "qrlbSumAmount" : "qrlbSumAmount1", total);
    Set(f, first ? "qrlbCZYXM" : "qrlbCZYXM1", LoginSession.OperatorName);
    Set(f, first ? "QrlbZHYE" : "QrlbZHYE1", balance);
}

// Reads the list's header row, then its items under the same key, then fills the labels. When the
// header row is gone it leaves a refusal and returns before the items are read.
void FillSingle(TDayListPrint& p, DbQuery& q, const QVariantMap& key) {
    ReportForm& f = *p.report;
    ReportRows head;
    Load(q, head, QStringLiteral("select m.* from VW_SF_RQD000 m where") + DayListKeyCondition(),
         DayListKeyBinds(key));
    head.First();
    if (head.Eof()) {
        p.refusal = QStringLiteral("系统没有查找到满足条件的记录!");
        return;
    }
    // Reads from the row that head stands on, so it depends on the First() call above.
    auto h = [&](const char* field) { return head.Value(QString::fromLatin1(field)).toString().trimmed(); };
    Load(q, p.items, ItemSelect(p.form) + QStringLiteral(" where") + DayListKeyCondition() + ItemOrder(p.form), DayListKeyBinds(key));
    const QString balance = BalanceText(q, h("MZID00").toLongLong());
    const QString date = ListDate(h("CZRQ00"));
    const QString total = Amount(h("HJJE00")) + QStringLiteral(" 元");
    const bool insured = IsInsuredCategory(h("FBBH00"));
    // For an insured patient this is an empty text, which clears the label instead of showing a
    // zero.
    const QString selfPay = insured ? QString() : QStringLiteral("自付金额:") + Amount(h("ZFJE00")) + QStringLiteral("元");
    const QString op = LoginSession.OperatorName;
    switch (p.form) {
    case DayListFormKind::Ovra:
    case DayListFormKind::OvraSmall:
    case DayListFormKind::MzRqd: {
        Set(f, "qrlbName", h("XM0000"));
        Set(f, "qrlbBRXB", h("XB0000"));
        Set(f, "qrlbMZH", h("BRBLH0"));
        Set(f, "qrlbDate", date);
        Set(f, "qrlbSumAmount", total);
        Set(f, "qrlbCZYXM", op);
        Set(f, "qrlbYYMC", Hospital());
        Set(f, "qrlbzfje00", selfPay);
        const bool wide = p.form == DayListFormKind::MzRqd;
        // On MzRqd a patient of category "2" gets "单价(元)/自付" and one of category "1" gets "单价(元)".
        // The two narrower forms drop the unit: "单价/自付" or "单价".
        const QString price = wide ? (insured ? QStringLiteral("单价(元)") : QStringLiteral("单价(元)/自付"))
                                   : (insured ? QStringLiteral("单价") : QStringLiteral("单价/自付"));
        Set(f, "QRLabel8", price);
        Set(f, "QRLabel19", price);
        if (wide) {
            // the first and last fee time of the patient's documents of that day and visit
            q.SetSql(QStringLiteral("select min(CZSJ00), max(CZSJ00) from SF_BRFY00 where CZRQ00 = :d and BRID00 = :b"
                                    " and coalesce(MZID00, 0) = :g"));
            // The column names shift between the sources: the list's MZID00 is matched with BRID00
            // here, and its GHID00 with MZID00. A list without a visit number converts to 0, which
            // the coalesce in the statement matches with documents whose MZID00 is null.
            q.Bind(QStringLiteral("d"), h("QDH000"));
            q.Bind(QStringLiteral("b"), h("MZID00").toLongLong());
            q.Bind(QStringLiteral("g"), h("GHID00").toLongLong());
            q.Open();
            // An aggregate without group by returns exactly one row, so the fields can be read
            // without testing for an empty result.
            Set(f, "qrlbSJD", q.Field(0).AsString() + QStringLiteral("至") + q.Field(1).AsString());
            q.Close();
        }
        break;
    }
    case DayListFormKind::MzRqdNew:
        FillNewFormHeader(f, p.form, Hospital() + QStringLiteral("门诊费用日清单"), h("XM0000"), h("BRBLH0"), date, total, balance);
        break;
    default:  // the second report
        // This report shows the session's date in the date object, not the day of the list.
        FillNewFormHeader(f, p.form, QStringLiteral("福建省") + Hospital() + QStringLiteral("门诊费用日清单"), h("XM0000"),
                          h("BRBLH0"), SessionDateTextCn, total, balance);
        break;
    }
}

// Loads the lists and their items as two row sets and sets just the texts that are the same for
// the whole print. Names, dates and totals of the single lists are not written to labels here.
void FillAll(TDayListPrint& p, DbQuery& q, const TDayListConditions& c) {
    ReportForm& f = *p.report;
    // c.where is glued onto this and other conditions, so it must be empty or begin with " and",
    // and it must use the alias v. The sort starts with the same two keys as the items' order.
    Load(q, p.lists, QStringLiteral("select v.* from VW_SF_RQD000 v where 1 = 1") + c.where + QStringLiteral(" order by v.QDH000, v.MZID00, v.GHID00, v.XM0000"),
         c.binds);
    // the items of every list in one query, in list order; a period alone selects them by their
    // day, without summing the lists again
    const QString ofLists = c.periodOnly ? QStringLiteral(" where m.QDH000 >= :rq1 and m.QDH000 < :rq2")
                                         : QStringLiteral(
                                               " where exists (select 1 from VW_SF_RQD000 v where v.QDH000 = m.QDH000 and v.MZID00 = m.MZID00"
                                               " and v.XM0000 = m.XM0000 and v.GHID00 = m.GHID00") +
                                               c.where + QStringLiteral(")");
    Load(q, p.listItems, ItemSelect(p.form) + ofLists + ItemOrder(p.form), c.binds);
    // Only this form needs the patients' categories. They are fetched in one statement for the
    // whole print, not patient by patient while it is rendered.
    if (p.form == DayListFormKind::WardRqdOrfa) {
        q.SetSql(QStringLiteral("select b.BRID00, b.FBBH00 from BM_BRXXB0 b where b.BRID00 in (select v.MZID00 from VW_SF_RQD000 v"
                                " where 1 = 1") +
                 c.where + QStringLiteral(")"));
        for (const auto& [name, value] : c.binds) q.Bind(name, value);
        q.Open();
        // A category that is not a number becomes 0, the same value the lookup gives for a patient
        // who is not in the map.
        for (; !q.Eof(); q.Next()) p.categories.insert(q.Field(0).AsString(), q.Field(1).AsString().toInt());
        q.Close();
    }
    const QString op = LoginSession.OperatorName;
    switch (p.form) {
    case DayListFormKind::WardRqdNew:
        Set(f, "QRLabel1", Hospital() + QStringLiteral("门诊费用日清单"));
        Set(f, "qrlbCZYXM", op);
        break;
    case DayListFormKind::WardRqdNew1:
        Set(f, "QRLabel8", QStringLiteral("福建省") + Hospital() + QStringLiteral("门诊费用日清单"));
        Set(f, "qrlbCZYXM1", op);
        Set(f, "QRLabel9", SessionDateTextCn);
        break;
    default:
        Set(f, "qrlbCZYXM", op);
        Set(f, "qrlbYYMC", Hospital());
        break;
    }
}

}  // namespace

// The comparison is case-sensitive after trimming: "YN" gives WardRqdNew for all lists and
// MzRqdNew for one, while "yn" falls through to the default forms. MakeDayListPrint handles "FYQD"
// before calling this.
DayListFormKind DayListFormFor(DayListPrintKind kind, const QString& layout) {
    const QString v = layout.trimmed();
    const bool all = kind == DayListPrintKind::All;
    if (v == u"Y") return all ? DayListFormKind::WardRqdOrfa : DayListFormKind::Ovra;
    if (v == u"NY") return all ? DayListFormKind::WardRqd1 : DayListFormKind::OvraSmall;
    if (v == u"YN") return all ? DayListFormKind::WardRqdNew : DayListFormKind::MzRqdNew;
    if (v == u"Vanquo") return all ? DayListFormKind::WardRqdNew1 : DayListFormKind::MzRqdNew1;
    return all ? DayListFormKind::WardRqd : DayListFormKind::MzRqd;
}

void ApplyDayListPage(ReportForm& form, bool margins) {
    const TLoadedParameters& P = LoadedParameters;
    // Both numbers are converted before the form is touched, so a bad height does not leave the
    // form with a new width.
    const double width = PageNumber(P.SF_USER_PageWidth);
    const double height = PageNumber(P.SF_USER_PageHeigh);
    form.pageWidthMm = width;
    form.pageHeightMm = height;
    // Anything but "0" means landscape, and that includes an empty setting.
    form.landscape = P.SF_USER_PageDirect.trimmed() != u"0";
    if (!margins) return;
    // X is the vertical margin and Y the horizontal one in both settings: SF_RQDTOPLEFT with X 10
    // and Y 5 gives 10 mm at the top and 5 mm at the left. A value of zero or less keeps the
    // form's own margin.
    if (P.SF_RQDTOPLEFT.X > 0) form.marginTopMm = P.SF_RQDTOPLEFT.X;
    if (P.SF_RQDTOPLEFT.Y > 0) form.marginLeftMm = P.SF_RQDTOPLEFT.Y;
    if (P.SF_RQDBOTTOMRIGHT.X > 0) form.marginBottomMm = P.SF_RQDBOTTOMRIGHT.X;
    if (P.SF_RQDBOTTOMRIGHT.Y > 0) form.marginRightMm = P.SF_RQDBOTTOMRIGHT.Y;
}

namespace {
// The template layouts: a missing file gets its own box, a template the data sets cannot fill a box
// that says why; otherwise the filled pages with the title and the operator in their objects.
void MakeTemplatePrint(TDayListPrint& p, DayListTemplateKind kind, const QVariantMap& list, const TDayListConditions& c,
                       const QDate& from = {}, const QDate& to = {}) {
    // Set before the first check, since a template print has no report form and OutputDayListPrint
    // tells the two kinds apart by this flag.
    p.templatePrint = true;
    const QString file = DayListTemplateFile(kind);
    ReportDocument tpl;
    const QString path = FindFileNoCase(PrintTemplateFolder(), file);
    // Also catches a folder of that name and an empty path from a search that found nothing.
    if (!QFileInfo(path).isFile()) {
        p.refusal = DayListTemplateMissingText(kind);
        return;
    }
    if (!tpl.load(path)) {
        p.refusal = QStringLiteral("打印模板[%1]不能读取，清单未打印。").arg(file);
        return;
    }
    // The data sets are requested after the template has loaded, so a missing or unreadable file
    // ends the print before that step.
    const QList<TemplateDataSet> sets = ReadDayListTemplateSets(kind, list, c, from, to);
    // a list gone since the query (its fees refunded) prints no empty page, as on the other layouts
    if (kind == DayListTemplateKind::Single && (sets.isEmpty() || sets.first().rows.isEmpty())) {
        p.refusal = QStringLiteral("系统没有查找到满足条件的记录!");
        return;
    }
    // The template is checked against the data before any page is filled, so a mismatch gives a
    // refusal and leaves `pages` empty.
    const QString fault = DayListTemplateFault(kind, tpl, sets);
    if (!fault.isEmpty()) {
        p.refusal = QStringLiteral("打印模板[%1]与打印的数据不符：%2。清单未打印。").arg(file, fault);
        return;
    }
    const QMap<QString, QString> memos = DayListTemplateMemos(kind);
    // Replaces the text of the objects whose names are in the memo map and leaves the others
    // alone. It must run before FillTemplateBands, which builds the pages from these very objects.
    auto fill = [&](QList<ReportOp>& ops) {
        for (ReportOp& op : ops)
            if (const auto it = memos.constFind(op.name); it != memos.constEnd()) op.text = *it;
    };
    if (!tpl.pages.isEmpty()) fill(tpl.pages.first().ops);
    for (ReportDataBand& b : tpl.bands) fill(b.ops);
    p.pages = FillTemplateBands(tpl, sets);
}
}  // namespace

std::unique_ptr<TDayListPrint> MakeDayListPrint(DayListPrintKind kind, const QVariantMap& list,
                                                const TDayListConditions& conditions) {
    auto p = std::make_unique<TDayListPrint>();
    p->kind = kind;
    p->layout = LoadedParameters.SF_RQDZZ0_SETUP0.trimmed();
    const QString mzrqd0 = LoadedParameters.MZRQD0.trimmed();
    // The same setting is read with a different value per command: "1" prints a single list at
    // once but still previews all lists, and "Y" does the reverse.
    p->direct = kind == DayListPrintKind::Single ? mzrqd0 == u"1" : mzrqd0 == u"Y";
    // The template path returns early with no form and no page settings applied.
    if (p->layout == u"FYQD") {
        MakeTemplatePrint(*p, kind == DayListPrintKind::Single ? DayListTemplateKind::Single : DayListTemplateKind::All, list,
                          conditions);
        return p;
    }
    p->form = DayListFormFor(kind, p->layout);
    // The callback below is stored with the form and outlives this function, so it must not
    // capture the local p. The print itself lives on the heap, and its address stays the same when
    // the unique_ptr moves to the caller.
    TDayListPrint* raw = p.get();
    DayListRows rows;
    if (kind == DayListPrintKind::All) {
        rows.lists = &p->lists;
        rows.listItems = &p->listItems;
        // The id is trimmed to match the text keys FillAll stores; an unknown patient gives 0.
        rows.categoryOf = [raw](const QVariant& mzid) { return raw->categories.value(mzid.toString().trimmed()); };
    } else {
        rows.items = &p->items;
    }
    // The form is built while the row sets are still empty and gets their addresses. Load later
    // fills those same objects, so they must not be moved or swapped for others.
    p->report = MakeDayListForm(p->form, rows);
    ApplyDayListPage(*p->report);  // a bad page setting stops here, before anything is read
    // The callback works on locals by reference, so it has to finish before RunReport returns.
    dm().RunReport([&](DbQuery& q) {
        if (kind == DayListPrintKind::All) FillAll(*p, q, conditions);
        else FillSingle(*p, q, list);
    });
    return p;
}

void OutputDayListPrint(TDayListPrint& print) {
    // The refusal is tested first because a single list that was not found leaves both a refusal
    // and an already built form. The second half stops a print that has neither form nor template
    // pages.
    if (!print.refusal.isEmpty() || (!print.report && !print.templatePrint)) {
        ShowCaptionedBox(QStringLiteral("提示"), print.refusal, IconInformation);
        return;
    }
    // `direct` is not consulted on this path, even when the setting asks for printing at once.
    if (print.templatePrint) {  // the template layouts always show their pages first
        OutputTemplateDocument(print.pages, QStringLiteral("N"), {});
        return;
    }
    if (print.direct) {
        const ReportDocument doc = RenderReport(*print.report);
        PrintReportDocument(doc, QString());
    } else {
        PreviewReport(*print.report, QStringLiteral("9"));
    }
}

// The rows of a statement into a report's rows, field names in capitals, values as texts.
ReportRows ReadReportRows(DbQuery& q, const QString& sql, const DbBinds& binds) {
    // Walks the result the way Load does but returns a new row set, for callers that have no
    // existing object to fill. The columns are set even when there are no rows.
    q.SetSql(sql);
    for (const auto& [name, value] : binds) q.Bind(name, value);
    q.Open();
    QStringList fields;
    for (int i = 0; i < q.FieldCount(); ++i) fields << q.FieldName(i).toUpper();
    ReportRows rows(fields);
    for (; !q.Eof(); q.Next()) {
        QVariantList row;
        for (int i = 0; i < q.FieldCount(); ++i) row << q.Field(i).AsString();
        rows.append(row);
    }
    q.Close();
    return rows;
}

// The three site lists start out empty, and until something fills them AtSite answers false for
// any hospital.
QStringList SummaryOnDayListFormSite;
QStringList SummaryByFeeDaySite;
QStringList SummaryQuickReportSite;

namespace {

// A blank id is refused first, so it cannot match a blank entry in the list. Only the id is
// trimmed; the entries must be stored without blanks and in the same case.
bool AtSite(const QStringList& set, const QString& id) { return !id.trimmed().isEmpty() && set.contains(id.trimmed()); }

QString PeriodText(const QString& from, const QString& to) { return ListDate(from) + QStringLiteral(" 至 ") + ListDate(to); }

// The item statement of a summary form over the patient's lists of the period (alias m).
QString SummaryItems(DayListFormKind form) {
    // Both ends are inclusive here, unlike the rq1 and rq2 period of FillAll, so lvQDH001 must be
    // the last day itself.
    const QString period = QStringLiteral(
        " where m.QDH000 >= :lvQDH000 and m.QDH000 <= :lvQDH001 and m.MZID00 = :lvMZID00 and m.XM0000 = :lvXM0000");
    switch (form) {
    case DayListFormKind::MzRqdNew: {
        const bool joined = LoadedParameters.SF_RQDZFBLSFTXNJYY.trimmed() != u"N";
        // The same expression goes into the select list and the group by, as SQL requires. An item
        // charged at two ratios therefore prints as two lines, such as "甲20%" and "甲10%".
        const QString ratio = joined ? JoinedRatio() : QStringLiteral("m.ZFBL00");
        // The two values go into one arg() call, which inserts them in a single pass. The ratio
        // text contains a percent sign itself, so it is better not scanned again by a second call.
        return QStringLiteral("select m.GJBM00, m.GJBM01, m.XMMC00, m.XMGG00, m.XMDW00, m.XMDJ00, %1 as ZFBL00,"
                              " sum(m.XMSL00) as XMSL00, sum(m.HJJE00) as HJJE00 from %2 m")
                   .arg(ratio, joined ? QStringLiteral("VW_SF_RQDMX4") : QStringLiteral("VW_SF_RQDMX2")) +
               period + QStringLiteral(" group by m.GJBM00, m.GJBM01, m.XMMC00, m.XMGG00, m.XMDW00, m.XMDJ00, ") + ratio +
               QStringLiteral(" having sum(m.HJJE00) <> 0 order by m.GJBM01");
    }
    case DayListFormKind::MzRqdNew1:
        // The ratio is not grouped, so lines that differ only in ratio merge into one that shows
        // the highest.
        return QStringLiteral("select m.GJBM00, m.GJBM01, m.XMMC00, m.XMGG00, m.XMDW00, m.XMDJ00, max(m.ZFBL00) as ZFBL00,"
                              " sum(m.XMSL00) as XMSL00, sum(m.HJJE00) as HJJE00 from VW_SF_RQDMX2 m") +
               period + QStringLiteral(" group by m.GJBM00, m.GJBM01, m.XMMC00, m.XMGG00, m.XMDW00, m.XMDJ00 order by m.GJBM01");
    case DayListFormKind::SummaryXp:
        // Grouping by the day as well keeps an item charged on two days as two lines. "order by 1"
        // sorts by that trimmed day, the first selected column.
        return QStringLiteral("select trim(m.QDH000) as QDH000, m.GJBM00, m.GJBM01, m.XMMC00, m.XMGG00, m.XMDW00, m.XMDJ00,"
                              " sum(m.XMSL00) as XMSL00, sum(m.HJJE00) as HJJE00 from VW_SF_RQDMX2 m") +
               period +
               QStringLiteral(" group by trim(m.QDH000), m.GJBM00, m.GJBM01, m.XMMC00, m.XMGG00, m.XMDW00, m.XMDJ00"
                              " order by 1, m.GJBM01");
    default:
        return QStringLiteral("select m.FPXMMC, m.XMMC00, m.XMGG00, m.XMDW00, m.XMDJ00, sum(m.XMSL00) as XMSL00,"
                              " sum(m.HJJE00) as HJJE00 from VW_SF_RQDMX0 m") +
               period + QStringLiteral(" group by m.FPXMMC, m.XMMC00, m.XMGG00, m.XMDW00, m.XMDJ00 order by m.FPXMMC, m.XMMC00");
    }
}

}  // namespace

// The order of the tests matters. For "FYQD" the session's hospital is checked first and gives
// MzRqdNew; then a by-day server site gives SummaryXp, a quick-report site gives Summary, and any
// other site gets the template. The by-day list also applies to layouts with no form of their own,
// such as "N".
DayListFormKind DayListSummaryForm(const QString& layout, bool& templatePrint) {
    const QString v = layout.trimmed();
    const bool fyqd = v == u"FYQD";
    // Cleared up front because the returns for the named layouts leave it untouched.
    templatePrint = false;
    if (v == u"NY") return DayListFormKind::SummarySmall;
    if (v == u"YN" || (fyqd && AtSite(SummaryOnDayListFormSite, LoginSession.HospitalId))) return DayListFormKind::MzRqdNew;
    if (v == u"Vanquo") return DayListFormKind::MzRqdNew1;
    const QString server = LoginSession.ServerHospitalId;
    const bool byDay = AtSite(SummaryByFeeDaySite, server);
    if (fyqd && !byDay && !AtSite(SummaryQuickReportSite, server)) templatePrint = true;
    return byDay ? DayListFormKind::SummaryXp : DayListFormKind::Summary;
}

std::unique_ptr<TDayListPrint> MakeDayListSummary(const QVariantMap& list, const QDate& from, const QDate& to) {
    auto p = std::make_unique<TDayListPrint>();
    p->layout = LoadedParameters.SF_RQDZZ0_SETUP0.trimmed();
    p->direct = LoadedParameters.MZRQD0.trimmed() == u"1";
    bool templatePrint = false;
    p->form = DayListSummaryForm(p->layout, templatePrint);
    if (templatePrint) {
        MakeTemplatePrint(*p, DayListTemplateKind::Summary, list, {}, from, to);
        return p;
    }
    // The positions matter: a summary has no lists, no list items and no category lookup, just the
    // one item set.
    p->report = MakeDayListForm(p->form, {nullptr, nullptr, &p->items, {}});
    // Takes the paper size and direction but keeps the form's own margins, unlike
    // MakeDayListPrint.
    ApplyDayListPage(*p->report, false);
    ReportForm& f = *p->report;
    // Texts of year, month and day in fixed width sort like the days themselves, so the statements
    // can compare them directly.
    const QString d1 = from.toString(QStringLiteral("yyyyMMdd")), d2 = to.toString(QStringLiteral("yyyyMMdd"));
    // One set of binds serves the header and the item statement, so both must keep using all four
    // names. The patient's name is bound untrimmed because it is compared for equality.
    const DbBinds binds = {{QStringLiteral("lvQDH000"), d1},
                           {QStringLiteral("lvQDH001"), d2},
                           {QStringLiteral("lvMZID00"), list.value(QStringLiteral("MZID00")).toString().toLongLong()},
                           {QStringLiteral("lvXM0000"), list.value(QStringLiteral("XM0000")).toString()}};
    dm().RunReport([&](DbQuery& q) {
        ReportRows head;
        Load(q, head,
             QStringLiteral("select max(v.MZID00) as MZID00, max(v.XM0000) as XM0000, max(v.XB0000) as XB0000,"
                            " max(v.BRBLH0) as BRBLH0, max(v.CZYXM0) as CZYXM0, coalesce(sum(v.HJJE00), 0) as HJJE00,"
                            " max(v.CZRQ00) as MAXRQ0, min(v.CZRQ00) as MINRQ0, coalesce(sum(v.ZFJE00), 0) as ZFJE00,"
                            " max(v.FBBH00) as FBBH00 from VW_SF_RQD000 v where v.QDH000 >= :lvQDH000 and v.QDH000 <= :lvQDH001"
                            " and v.MZID00 = :lvMZID00 and v.XM0000 = :lvXM0000"),
             binds);
        // The header statement is an aggregate and returns one row even when no list matches, so
        // there is no refusal as in FillSingle. The sums are then 0 and the other fields empty.
        head.First();
        auto h = [&](const char* field) { return head.Value(QString::fromLatin1(field)).toString().trimmed(); };
        Load(q, p->items, SummaryItems(p->form), binds);
        const qint64 patient = list.value(QStringLiteral("MZID00")).toString().toLongLong();
        const QString balance = BalanceText(q, patient);
        QString paid;
        // Without the setting `paid` stays empty and clears its label. Only the MzRqdNew branch
        // below uses it.
        if (LoadedParameters.SF_MZRQDSFXSJFJE.trimmed() == u"Y") {
            // what the patient paid in cash within the summary's period, not over a lifetime
            q.SetSql(QStringLiteral("select coalesce(sum(JFJE00), 0) from SF_BRJFB0 where BRID00 = :b and ZFFS00 = 1"
                                    " and JFRQ00 >= :d1 and JFRQ00 <= :d2"));
            q.Bind(QStringLiteral("b"), patient);
            q.Bind(QStringLiteral("d1"), d1);
            q.Bind(QStringLiteral("d2"), d2);
            q.Open();
            paid = QStringLiteral("交款金额:") + Amount(q.Field(0).AsString());
            q.Close();
        }
        // no list in the period: the period asked for
        const QString period = h("MINRQ0").isEmpty() ? PeriodText(d1, d2) : PeriodText(h("MINRQ0"), h("MAXRQ0"));
        const QString total = Amount(h("HJJE00")) + QStringLiteral(" 元");
        // The header takes the highest category of the period, so lists under "1" and "2" are
        // treated as "2", not insured.
        const bool insured = IsInsuredCategory(h("FBBH00"));
        const QString selfPay = insured ? QString() : QStringLiteral("自付金额:") + Amount(h("ZFJE00")) + QStringLiteral("元");
        const QString price = insured ? QStringLiteral("单价(元)") : QStringLiteral("单价(元)/自付");
        // With no list in the period the name comes from the line the summary was asked for.
        const QString name = h("XM0000").isEmpty() ? list.value(QStringLiteral("XM0000")).toString().trimmed() : h("XM0000");
        switch (p->form) {
        case DayListFormKind::MzRqdNew: {
            FillNewFormHeader(f, p->form, Hospital() + QStringLiteral("门诊费用清单"), name, h("BRBLH0"), period, total, balance);
            Set(f, "qrlbJFJE", paid);
            const bool wrap = LoadedParameters.ZY_QDDYSFGJNRCDZDHH.trimmed().toUpper() == u"Y";
            // These three objects must exist on the form, since they are used without the test
            // that Set makes.
            for (const char* n : {"XMMC00", "XMGG00", "GJBM00"}) {
                ReportItem* it = f.item(QString::fromLatin1(n));
                it->wordWrap = wrap;
                it->stretch = wrap;
                // The item's beforePrint hook is kept only when the text may wrap and stretch.
                if (!wrap) it->beforePrint = nullptr;
            }
            if (wrap) f.item(QStringLiteral("XMGG00"))->align = Qt::AlignLeft | Qt::AlignVCenter;
            break;
        }
        case DayListFormKind::MzRqdNew1:
            FillNewFormHeader(f, p->form, QStringLiteral("福建省") + Hospital() + QStringLiteral("门诊费用日清单"), name, h("BRBLH0"),
                              SessionDateTextCn, total, balance);
            break;
        default: {
            // The by-day report's objects carry a suffix, "_XP" on most but "_xp" on the amount
            // and self-pay labels: qrlbName_XP, but qrlbSumAmount_xp. Keep the two spellings, as a
            // name that is not found is skipped without notice.
            const QString sx = p->form == DayListFormKind::SummaryXp ? QStringLiteral("_XP") : QString();
            const QString lower = sx.toLower();
            auto set = [&](const QString& n, const QString& text) {
                if (ReportItem* i = f.item(n)) i->text = text;
            };
            set(QStringLiteral("qrlbName") + sx, name);
            set(QStringLiteral("qrlbBRXB") + sx, h("XB0000"));
            set(QStringLiteral("qrlbMZH") + sx, h("BRBLH0"));
            set(QStringLiteral("qrlbDate") + sx, period);
            set(QStringLiteral("qrlbSumAmount") + lower, total);
            set(QStringLiteral("qrlbCZYXM") + sx, LoginSession.OperatorName);
            set(QStringLiteral("qrlbYYMC") + sx, Hospital());
            set(QStringLiteral("qrlbzfje00") + lower, selfPay);
            set(sx.isEmpty() ? QStringLiteral("QRLabel8") : QStringLiteral("QRLabelZFJE_XP"), price);
            break;
        }
        }
    });
    return p;
}

std::unique_ptr<TDayListPrint> MakeSpecialVisitPrint(const QVariantMap& visit, const QString& categoryKey) {
    auto p = std::make_unique<TDayListPrint>();
    p->layout = LoadedParameters.SF_RQDZZ0_SETUP0;  // the exact value: "ny" is the default layout
    p->direct = LoadedParameters.MZRQD0.trimmed() == u"1";
    // Returns before a form is built, so such a print holds nothing but its refusal.
    if (categoryKey.isEmpty()) {
        p->refusal = QStringLiteral("没有选择费别，不能按费别的自付比例打印清单！");
        return p;
    }
    const QString v = p->layout;
    // "FYQD" has no case here and takes the Summary form; neither the template nor the site lists
    // play a part in this print.
    p->form = v == u"NY" ? DayListFormKind::SummarySmall
              : v == u"YN" ? DayListFormKind::MzRqdNew
              : v == u"Vanquo" ? DayListFormKind::MzRqdNew1
                               : DayListFormKind::Summary;
    // Decides the view, the first column and the sort order of the statement together, because the
    // day-list forms and the summary forms group by different columns.
    const bool onDayListForm = p->form == DayListFormKind::MzRqdNew || p->form == DayListFormKind::MzRqdNew1;
    const bool withRatio = p->form != DayListFormKind::MzRqdNew1;
    p->report = MakeDayListForm(p->form, {nullptr, nullptr, &p->items, {}});
    ApplyDayListPage(*p->report, false);
    ReportForm& f = *p->report;
    auto val = [&](const char* field) { return visit.value(QString::fromLatin1(field)).toString().trimmed(); };
    const QString first = onDayListForm ? QStringLiteral("m.GJBM00") : QStringLiteral("m.FPXMMC");
    // at most one ratio per item: that of the chosen category's key, never of its name
    const QString price = withRatio ? QStringLiteral("concat(m.XMDJ00, '[', r.ZFBL00, ']')") : QStringLiteral("m.XMDJ00");
    // The lateral subquery is an aggregate and yields exactly one row per item line, so items
    // without a ratio stay in and several matching ratios cannot multiply the sums. XMBH00 and
    // SFYP00 are in the group by because the ratio is looked up by them.
    const QString sql =
        QStringLiteral("select %1, m.XMMC00, m.XMGG00, m.XMDW00, r.ZFBL00, %2 as XMDJ00, sum(m.XMSL00) as XMSL00,"
                       " sum(m.HJJE00) as HJJE00 from %3 m"
                       " left join lateral (select max(z.ZFBL00) as ZFBL00 from VW_SF_XMZFBL z where z.SFXMID = m.XMBH00"
                       " and z.SFYP00 = m.SFYP00 and z.LBKEY = :lb) r on true"
                       " where m.QDH000 >= :d1 and m.QDH000 <= :d2 and m.GHID00 = :ghid and m.XM0000 = :xm"
                       " group by %1, m.XMMC00, m.XMGG00, m.XMDW00, m.XMDJ00, m.XMBH00, m.SFYP00, r.ZFBL00")
            .arg(first, price, onDayListForm ? QStringLiteral("VW_SF_RQDMX2") : QStringLiteral("VW_SF_RQDMX0")) +
        (onDayListForm ? QStringLiteral(" order by m.GJBM00") : QString());
    dm().RunReport([&](DbQuery& q) {
        // The visit line's MZID00 is bound to GHID00 here, whereas MakeDayListSummary matches a
        // list's MZID00 with MZID00. The two kinds of row are not interchangeable.
        Load(q, p->items, sql,
             {{QStringLiteral("lb"), categoryKey},
              {QStringLiteral("d1"), val("QSRQ00")},
              {QStringLiteral("d2"), val("ZZRQ00")},
              {QStringLiteral("ghid"), val("MZID00").toLongLong()},
              {QStringLiteral("xm"), visit.value(QStringLiteral("XM0000")).toString()}});
    });
    // There is no header statement here, so the totals are added up from the loaded items and must
    // wait until RunReport is done.
    Money total, selfPay;
    for (p->items.First(); !p->items.Eof(); p->items.Next()) {
        const Money amount = Money::parse(p->items.Value(QStringLiteral("HJJE00")).toString());
        total += amount;
        // The self-pay part is rounded per line and then added: two lines of 12.35 at 0.1 give
        // 1.24 each and 2.48 together, not the 2.47 of the rounded total.
        selfPay += amount.times(Quantity::parse(p->items.Value(QStringLiteral("ZFBL00")).toString()), 2, RoundMode::HalfAway);
    }
    const QString period = PeriodText(val("QSRQ00"), val("ZZRQ00"));
    const QString totalText = total.toString(2) + QStringLiteral("元");
    const QString login = LoginSession.LoginIdUpper.isEmpty() ? LoginSession.LoginId.toUpper() : LoginSession.LoginIdUpper;
    switch (p->form) {
    case DayListFormKind::MzRqdNew:
        FillNewFormHeader(f, p->form, Hospital() + QStringLiteral("门诊费用清单"), val("XM0000"), val("BRBLH0"), period, totalText, {});
        // Must come after FillNewFormHeader, which has just put the operator's name into this
        // object; this print shows the login id instead.
        Set(f, "qrlbCZYXM", login);
        break;
    case DayListFormKind::MzRqdNew1:
        FillNewFormHeader(f, p->form, QStringLiteral("福建省") + Hospital() + QStringLiteral("门诊费用日清单"), val("XM0000"),
                          val("BRBLH0"), SessionDateTextCn, totalText, {});
        Set(f, "qrlbCZYXM1", login);
        break;
    default:
        Set(f, "qrlbName", val("XM0000"));
        Set(f, "qrlbBRXB", val("XB0000"));
        Set(f, "qrlbMZH", val("BRBLH0"));
        Set(f, "qrlbDate", period);
        // The heading names the self-pay share for any category, because the price column carries
        // the ratio in brackets.
        Set(f, "QRLabel8", QStringLiteral("单价(元)/自付"));
        Set(f, "qrlbSumAmount", totalText);
        Set(f, "qrlbzfje00", QStringLiteral("自付金额：") + selfPay.toString(2) + QStringLiteral("元"));
        Set(f, "qrlbCZYXM", login);
        Set(f, "qrlbYYMC", Hospital());
        break;
    }
    return p;
}
