/*
 * Builds the day list for an invoice row of the reprint desk in whichever layout the site has set.
 * MakeReprintDayList either hands over to the template print or picks a form, checks the page,
 * reads the data in one report run and fills the labels that form has. The reads come before the
 * labels because several label texts are put together from them. PrintReprintDayList is the entry
 * that sends the result to output.
 */
#include "printing/daylists/daylistbyreprint.h"

#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "foundation/ui/messages.h"
#include "printing/daylists/daylistforms.h"
#include "printing/daylists/daylisttemplate.h"

// Hospital ids with a special rule; they are compared with the trimmed id of the login session.
// While a list is empty, its rule applies nowhere.
QStringList DayListShowsFeePeriodSite;
QStringList DayListSkipsFastReportSite;

namespace {

// A blank hospital id matches no list, even one that happens to contain a blank entry.
bool AtSite(const QStringList& set) {
    const QString id = LoginSession.HospitalId.trimmed();
    return !id.isEmpty() && set.contains(id);
}

// Cuts an eight-digit day by position: "20240315" becomes 2024年03月15日. An empty day still yields
// the three unit characters, so callers test for it where that matters.
QString ChineseDate(const QString& d) {
    return d.mid(0, 4) + QStringLiteral("年") + d.mid(4, 2) + QStringLiteral("月") + d.mid(6, 2) + QStringLiteral("日");
}

// The layouts don't share all labels, so a name the form lacks is passed over.
void Put(ReportForm& f, const char* name, const QString& text) {
    if (ReportItem* i = f.item(QString::fromLatin1(name))) i->text = text;
}

// Takes the first field of the first row, or an empty text without rows. The query is closed
// again, so calls can follow one another on the same object.
QString ScalarText(DbQuery& q, const QString& sql, const char* bind, const QVariant& value) {
    q.SetSql(sql);
    q.Bind(QString::fromLatin1(bind), value);
    q.Open();
    const QString v = q.IsEmpty() ? QString() : q.Field(0).AsString().trimmed();
    q.Close();
    return v;
}

}  // namespace

// Ends in one of three ways: a template print, a refusal with its text and no report, or a filled
// form. Errors from reading the data are not caught here.
std::unique_ptr<TDayListPrint> MakeReprintDayList(const TInvoiceDeskRow& row) {
    const TLoadedParameters& P = LoadedParameters;
    auto p = std::make_unique<TDayListPrint>();
    p->layout = P.SF_RQDZZ0_SETUP0.trimmed();
    p->direct = P.MZRQD0.trimmed() == u"1";
    const QString v = p->layout;
    // The template path leaves before the page check and the reads below; it gets just the patient
    // and settlement ids as parameters.
    if (v == u"FYQD" && !AtSite(DayListSkipsFastReportSite)) {
        p->direct = false;  // the template list is always looked at first
        MakeDayListTemplatePrint(*p, DayListTemplateKind::Invoice,
                                 {{QStringLiteral("MZID00"), row.PatientId}, {QStringLiteral("JZDH00"), row.SettlementNo}});
        return p;
    }
    // "FYQD" at a site that skips the template: the standard form
    p->form = v == u"Y"        ? DayListFormKind::Ovra
              : v == u"YN"     ? DayListFormKind::MzRqdNew
              : v == u"Vanquo" ? DayListFormKind::MzRqdNew1
              : v == u"YNY"    ? DayListFormKind::MzRqdWyvo
                               : DayListFormKind::MzRqd;
    // The report points at p->items, which is filled later, so the print object has to outlive the
    // report. An unknown layout value has ended up on the standard form by now.
    p->report = MakeDayListForm(p->form, {nullptr, nullptr, &p->items, {}});
    try {
        ApplyDayListPage(*p->report, true);  // a bad page setting stops here, before anything is read
    } catch (const std::exception& e) {
        // The error becomes a message showing the configured width and height, so the user sees
        // which setting to correct. The report is then dropped, leaving no half-prepared form
        // beside the refusal.
        p->refusal = QStringLiteral("页面设置不正确(纸张宽度[%1],长度[%2]):%3,请在打印设置中修改!")
                         .arg(P.SF_USER_PageWidth, P.SF_USER_PageHeigh, QString::fromUtf8(e.what()));
        p->report.reset();
        return p;
    }
    // With "Y", lines whose ratio is zero or null are left out. The two new forms don't use this
    // filter in their item list.
    const bool selfPayLines = P.SF_SFCFFP.trimmed().toUpper() == u"Y";
    const QString ratioFilter = selfPayLines ? QStringLiteral(" and coalesce(m.ZFBL00, 0) <> 0") : QString();
    const qint64 settlement = row.SettlementNo;
    const bool newForm = p->form == DayListFormKind::MzRqdNew || p->form == DayListFormKind::MzRqdNew1;
    // The view follows the form, and the new forms sort by GJBM00 before the document order, which
    // brings equal codes together.
    const QString lines =
        newForm ? QStringLiteral("select m.* from VW_SF_RQDMX4 m where m.JZDH00 = :lvJZDH00 order by m.GJBM00, m.DJH000, m.XH0000")
        : p->form == DayListFormKind::MzRqdWyvo
            ? QStringLiteral("select m.* from VW_SF_RQDMX1_Wyvo m where m.JZDH00 = :lvJZDH00") + ratioFilter +
                  QStringLiteral(" order by m.DJH000, m.XH0000")
            : QStringLiteral("select m.* from VW_SF_RQDMX1 m where m.JZDH00 = :lvJZDH00") + ratioFilter +
                  QStringLiteral(" order by m.DJH000, m.XH0000");
    QString selfPay, firstFee, lastFee, settledOn, birth;
    // All values are read in one run, whichever form needs them, and leave the callback through
    // references.
    dm().RunReport([&](DbQuery& q) {
        p->items = ReadReportRows(q, lines, {{QStringLiteral("lvJZDH00"), settlement}});
        // Adds up amount times ratio: 100.00 at 0.1 and 50.00 at 0.2 give 20.00. Without matching
        // lines coalesce turns the null into 0, so the text parses as an amount.
        selfPay = ScalarText(q,
                             QStringLiteral("select coalesce(sum(m.HJJE00 * m.ZFBL00), 0) from VW_SF_RQDMX1 m where m.JZDH00 = :lvJZDH00") +
                                 ratioFilter,
                             "lvJZDH00", settlement);
        // Joining day and time into one text lets min and max find the first and last moment;
        // taken separately, they could combine a day with another day's time. The third value is
        // the first day alone.
        q.SetSql(QStringLiteral("select min(concat(f.CZRQ00, f.CZSJ00)), max(concat(f.CZRQ00, f.CZSJ00)), min(f.CZRQ00)"
                                " from SF_BRFY00 f where f.JZDH00 = :j"));
        q.Bind(QStringLiteral("j"), settlement);
        q.Open();
        const QString from = q.Field(0).AsString().trimmed(), to = q.Field(1).AsString().trimmed();
        firstFee = q.Field(2).AsString().trimmed();
        q.Close();
        // Despite its name this holds the whole range, first and last moment joined by "~", or
        // nothing when there are no fees.
        lastFee = from.isEmpty() ? QString() : from + u'~' + to;
        settledOn = ScalarText(q, QStringLiteral("select JZRQ00 from SF_JZB000 where JZDH00 = :j"), "j", settlement);
        birth = ScalarText(q, QStringLiteral("select BRCSRQ from BM_BRXXB0 where BRID00 = :b"), "b", row.PatientId);
    });
    ReportForm& f = *p->report;
    const QString hospital = LoginSession.HospitalName.trimmed();
    const QString day = row.Date.trimmed();
    const QString total = row.Total.toString(2) + QStringLiteral(" 元");
    // the self-pay line of the standard and "Y" layouts: fee category 1 pays no share of its own
    auto selfPayLine = [&](bool both) {
        // For category 1 the heading drops its self-pay half and the sum line is blanked. The flag
        // says whether the form has a second price heading to change.
        const bool own = row.FeeCategory.trimmed() != u"1";
        const QString head = own ? QStringLiteral("单价/自付") : QStringLiteral("单价");
        Put(f, "QRLabel8", head);
        if (both) Put(f, "QRLabel19", head);
        Put(f, "qrlbzfje00", own ? QStringLiteral("自付金额:") + Money::parse(selfPay).toString(2) + QStringLiteral(" 元") : QString());
    };
    // Reads the caption back from the form, so it must be called after the caption text is set.
    auto widenDateCaption = [&] {
        if (const ReportItem* caption = f.item(QStringLiteral("QRLabel4"))) SetDayListDateCaption(f, caption->text);
    };
    switch (p->form) {
    case DayListFormKind::Ovra:
        Put(f, "QRLabel1", hospital + QStringLiteral("门诊费用结算清单"));
        Put(f, "qrlbYYMC", hospital);
        Put(f, "QRLabel4", QStringLiteral("结算日期:"));
        Put(f, "qrlbDate", ChineseDate(day));
        widenDateCaption();
        Put(f, "qrlbCZYXM", row.OperatorName);
        Put(f, "qrlbName", row.Name);
        Put(f, "qrlbBRXB", row.Sex);
        Put(f, "qrlbMZH", row.RecordNo);
        Put(f, "qrlbSumAmount", total);
        selfPayLine(true);
        break;
    case DayListFormKind::MzRqdNew:
        Put(f, "QRLabel1", hospital + QStringLiteral("门诊费用结算清单"));
        Put(f, "qrlbCZYXM", row.OperatorName);
        Put(f, "qrlbName", row.Name);
        Put(f, "qrlbMZH", row.RecordNo);
        Put(f, "qrlbSumAmount", total);
        // With this setting the caption carries the whole text, from the first fee day to the
        // settlement day, such as 结算日期：2024年03月01日--2024年03月03日. The separate date label is
        // emptied to avoid a second date.
        if (P.SF_FPBDJSRQSFXSQSRQ.trimmed() == u"Y") {
            // the first fee day is an aggregate: a settlement without fee rows has an empty date
            QString text = QStringLiteral("结算日期：") + ChineseDate(firstFee);
            if (!settledOn.isEmpty()) text += QStringLiteral("--") + ChineseDate(settledOn);
            Put(f, "QRLabel4", text);
            // Widens the label to at least 60 for the longer text but doesn't shrink one that is
            // already wider.
            if (ReportItem* i = f.item(QStringLiteral("QRLabel4"))) i->rect.setWidth(std::max(i->rect.width(), 60.0));
            Put(f, "qrlbDate", QString());
        } else {
            SetDayListDateCaption(f, QStringLiteral("结算日期:"));
            Put(f, "qrlbDate", ChineseDate(day));
        }
        break;
    case DayListFormKind::MzRqdNew1: {
        // This form shows today's date, not the invoice's, and without leading zeros: 2024年3月5日.
        // Its labels have names of their own, ending in 1.
        const QDate today = AppClock::now().date();
        Put(f, "QRLabel17", QStringLiteral("福建省") + hospital + QStringLiteral("门诊费用日清单"));
        Put(f, "qrlbCZYXM1", row.OperatorName);
        Put(f, "qrlbName1", row.Name);
        Put(f, "qrlbMZH1", row.RecordNo);
        Put(f, "qrlbDate1", QStringLiteral("%1年%2月%3日").arg(today.year()).arg(today.month()).arg(today.day()));
        Put(f, "qrlbSumAmount1", total);
        break;
    }
    case DayListFormKind::MzRqdWyvo: {
        Put(f, "QRLabel1", hospital + QStringLiteral("门诊费用结算清单"));
        Put(f, "QRLabel14", QStringLiteral("打印日期:") + AppClock::now().date().toString(QStringLiteral("yyyy-MM-dd")));
        // In this form the label that elsewhere shows the hospital carries the settlement date and
        // time.
        Put(f, "qrlbYYMC", QStringLiteral("结算日期:") + ChineseDate(day) + u' ' + row.Time.trimmed());
        Put(f, "qrlbCZYXM", row.OperatorName.trimmed());
        Put(f, "qrlbName", row.Name.trimmed());
        Put(f, "qrlbBRXB", row.Sex.trimmed());
        Put(f, "qrlbMZH", row.RecordNo.trimmed());
        // The age is the difference of the years alone: born in 1990 and printed in 2024 gives 34,
        // before the birthday too. A birth date that doesn't start with a number leaves it blank.
        const QString year = birth.left(4);
        bool ok = false;
        const int born = year.toInt(&ok);
        Put(f, "qrlbNL", ok ? QString::number(AppClock::now().date().year() - born) : QString());
        // Here the sum comes from the row's LineTotal, while the other forms use Total.
        Put(f, "qrlbSumAmount", row.LineTotal.toString(2) + QStringLiteral(" 元"));
        break;
    }
    default:
        Put(f, "QRLabel1", hospital + QStringLiteral("门诊费用结算清单"));
        Put(f, "qrlbYYMC", hospital);
        // At the listed sites the main date label shows the fee period, and the settlement day
        // moves to a label of its own.
        if (AtSite(DayListShowsFeePeriodSite)) {
            Put(f, "QRLabel4", QStringLiteral("费用时间段:"));
            Put(f, "qrlbDate", lastFee);
            Put(f, "qrlbFYRQ00", QStringLiteral("结算日期:") + ChineseDate(day));
        } else {
            Put(f, "QRLabel4", QStringLiteral("结算日期:"));
            Put(f, "qrlbDate", ChineseDate(day));
        }
        // Called after both branches, since the caption differs between them.
        widenDateCaption();
        Put(f, "qrlbCZYXM", row.OperatorName);
        Put(f, "qrlbName", row.Name);
        Put(f, "qrlbBRXB", row.Sex);
        Put(f, "qrlbMZH", row.RecordNo.trimmed());
        Put(f, "qrlbSumAmount", total);
        selfPayLine(false);
        break;
    }
    return p;
}

// The print object stays alive until output has finished, as the report reads the items it owns. A
// refusal goes the same way.
void PrintReprintDayList(const TInvoiceDeskRow& row) {
    const auto print = MakeReprintDayList(row);
    OutputDayListPrint(*print);
}
