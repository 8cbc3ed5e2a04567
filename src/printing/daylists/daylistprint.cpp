#include "printing/daylists/daylistprint.h"

#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/parametercache.h"
#include "foundation/session.h"
#include "foundation/text/money.h"
#include "foundation/ui/messages.h"
#include "printing/reportpreview.h"
#include "shell/mainwindow.h"

#include <stdexcept>

namespace {

bool IsInsuredCategory(const QString& fb) { return fb.trimmed() == u"1" || fb.trimmed() == u"3"; }

QString ListDate(const QString& d) {
    return d.mid(0, 4) + QStringLiteral("年") + d.mid(4, 2) + QStringLiteral("月") + d.mid(6, 2) + QStringLiteral("日");
}

QString Amount(const QVariant& v) { return Money::parse(v.toString()).toString(2); }

double PageNumber(const QString& text) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok) throw std::invalid_argument(QStringLiteral("'%1' is not a valid floating point value").arg(text).toStdString());
    return v;
}

void Set(ReportForm& f, const char* name, const QString& text) {
    if (ReportItem* i = f.item(QString::fromLatin1(name))) i->text = text;
}

// Rows of a statement, field names upper-cased, values as texts.
void Load(DbQuery& q, ReportDataSource& into, const QString& sql, const DbBinds& binds) {
    q.SetSql(sql);
    for (const auto& [name, value] : binds) q.Bind(name, value);
    q.Open();
    QStringList fields;
    for (int i = 0; i < q.FieldCount(); ++i) fields << q.FieldName(i).toUpper();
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

// The item source and order of a layout; "YN" reads the settlement lines with the insurance class
// before the ratio when SF_RQDZFBLSFTXNJYY is not "N".
QString ItemSelect(DayListFormKind form) {
    switch (form) {
    case DayListFormKind::MzRqdNew:
    case DayListFormKind::WardRqdNew:
        if (LoadedParameters.SF_RQDZFBLSFTXNJYY.trimmed() != u"N")
            return QStringLiteral(
                "select m.QDH000, m.MZID00, m.XM0000, m.GHID00, m.GJBM00, m.XMMC00, m.XMGG00, m.XMDW00, m.XMDJ00, m.XMSL00,"
                " m.HJJE00, m.ZFJE00, m.GFJE00, m.JZJE00, m.BH0000, concat(m.YBLB00, m.ZFBL00, '%') as ZFBL00, m.GJBM01"
                " from VW_SF_RQDMX4 m");
        return QStringLiteral("select m.* from VW_SF_RQDMX2 m");
    case DayListFormKind::MzRqdNew1:
    case DayListFormKind::WardRqdNew1: return QStringLiteral("select m.* from VW_SF_RQDMX2 m");
    case DayListFormKind::Ovra:
        if (GetCS(QStringLiteral("SF_FYRQDSFXSCXSJ"), QStringLiteral("N")) == u"Y")
            return QStringLiteral("select m.* from VW_SF_RQDMX8 m");
        return QStringLiteral("select m.* from VW_SF_RQDMX0 m");
    default: return QStringLiteral("select m.* from VW_SF_RQDMX0 m");
    }
}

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

const QString kListKey = QStringLiteral(
    " m.QDH000 = :lvQDH000 and m.MZID00 = :lvMZID00 and m.XM0000 = :lvXM0000 and m.GHID00 = :lvGHID00");

DbBinds ListBinds(const QVariantMap& list) {
    return {{QStringLiteral("lvQDH000"), list.value(QStringLiteral("QDH000")).toString()},
            {QStringLiteral("lvMZID00"), list.value(QStringLiteral("MZID00")).toString().toLongLong()},
            {QStringLiteral("lvXM0000"), list.value(QStringLiteral("XM0000")).toString()},
            {QStringLiteral("lvGHID00"), list.value(QStringLiteral("GHID00")).toString().toLongLong()}};
}

QString Hospital() { return LoginSession.HospitalName.trimmed(); }

void FillSingle(TDayListPrint& p, DbQuery& q, const QVariantMap& key) {
    ReportForm& f = *p.report;
    ReportRows head;
    Load(q, head, QStringLiteral("select v.* from VW_SF_RQD000 v where") + QString(kListKey).replace(QStringLiteral("m."), QStringLiteral("v.")),
         ListBinds(key));
    head.First();
    if (head.Eof()) {
        p.refusal = QStringLiteral("系统没有查找到满足条件的记录!");
        return;
    }
    auto h = [&](const char* field) { return head.Value(QString::fromLatin1(field)).toString().trimmed(); };
    Load(q, p.items, ItemSelect(p.form) + QStringLiteral(" where") + kListKey + ItemOrder(p.form), ListBinds(key));
    QString balance;
    if (LoadedParameters.SF_MZRQDSFXSZHYE.trimmed() == u"Y") {
        q.SetSql(QStringLiteral("select ZYE000 from SF_BRZHXX where JFLBID = 1 and BRID00 = :b"));
        q.Bind(QStringLiteral("b"), h("MZID00").toLongLong());
        q.Open();
        if (!q.IsEmpty()) balance = QStringLiteral("账户余额:") + Amount(q.Field(0).AsString());
        q.Close();
    }
    const QString date = ListDate(h("CZRQ00"));
    const QString total = Amount(h("HJJE00")) + QStringLiteral(" 元");
    const bool insured = IsInsuredCategory(h("FBBH00"));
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
        const QString price = wide ? (insured ? QStringLiteral("单价(元)") : QStringLiteral("单价(元)/自付"))
                                   : (insured ? QStringLiteral("单价") : QStringLiteral("单价/自付"));
        Set(f, "QRLabel8", price);
        Set(f, "QRLabel19", price);
        if (wide) {
            // the first and last fee time of the patient's documents of that day and visit
            q.SetSql(QStringLiteral("select min(CZSJ00), max(CZSJ00) from SF_BRFY00 where CZRQ00 = :d and BRID00 = :b"
                                    " and coalesce(MZID00, 0) = :g"));
            q.Bind(QStringLiteral("d"), h("QDH000"));
            q.Bind(QStringLiteral("b"), h("MZID00").toLongLong());
            q.Bind(QStringLiteral("g"), h("GHID00").toLongLong());
            q.Open();
            Set(f, "qrlbSJD", q.Field(0).AsString() + QStringLiteral("至") + q.Field(1).AsString());
            q.Close();
        }
        break;
    }
    case DayListFormKind::MzRqdNew:
        Set(f, "QRLabel1", Hospital() + QStringLiteral("门诊费用日清单"));
        Set(f, "qrlbName", h("XM0000"));
        Set(f, "qrlbMZH", h("BRBLH0"));
        Set(f, "qrlbDate", date);
        Set(f, "qrlbSumAmount", total);
        Set(f, "qrlbCZYXM", op);
        Set(f, "QrlbZHYE", balance);
        break;
    default:  // the second report
        Set(f, "QRLabel17", QStringLiteral("福建省") + Hospital() + QStringLiteral("门诊费用日清单"));
        Set(f, "qrlbName1", h("XM0000"));
        Set(f, "qrlbMZH1", h("BRBLH0"));
        Set(f, "qrlbDate1", SessionDateTextCn);
        Set(f, "qrlbSumAmount1", total);
        Set(f, "qrlbCZYXM1", op);
        Set(f, "QrlbZHYE1", balance);
        break;
    }
}

void FillAll(TDayListPrint& p, DbQuery& q, const TDayListConditions& c) {
    ReportForm& f = *p.report;
    Load(q, p.lists, QStringLiteral("select v.* from VW_SF_RQD000 v where 1 = 1") + c.where + QStringLiteral(" order by v.QDH000, v.MZID00"),
         c.binds);
    // the items of every list in one query, in list order
    const QString ofLists = QStringLiteral(
                                " where exists (select 1 from VW_SF_RQD000 v where v.QDH000 = m.QDH000 and v.MZID00 = m.MZID00"
                                " and v.XM0000 = m.XM0000 and v.GHID00 = m.GHID00") +
                            c.where + QStringLiteral(")");
    Load(q, p.listItems, ItemSelect(p.form) + ofLists + ItemOrder(p.form), c.binds);
    if (p.form == DayListFormKind::WardRqdOrfa) {
        q.SetSql(QStringLiteral("select b.BRID00, b.FBBH00 from BM_BRXXB0 b where b.BRID00 in (select v.MZID00 from VW_SF_RQD000 v"
                                " where 1 = 1") +
                 c.where + QStringLiteral(")"));
        for (const auto& [name, value] : c.binds) q.Bind(name, value);
        q.Open();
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

DayListFormKind DayListFormFor(DayListPrintKind kind, const QString& layout) {
    const QString v = layout.trimmed();
    const bool all = kind == DayListPrintKind::All;
    if (v == u"Y") return all ? DayListFormKind::WardRqdOrfa : DayListFormKind::Ovra;
    if (v == u"NY") return all ? DayListFormKind::WardRqd1 : DayListFormKind::OvraSmall;
    if (v == u"YN") return all ? DayListFormKind::WardRqdNew : DayListFormKind::MzRqdNew;
    if (v == u"Vanquo") return all ? DayListFormKind::WardRqdNew1 : DayListFormKind::MzRqdNew1;
    return all ? DayListFormKind::WardRqd : DayListFormKind::MzRqd;
}

void ApplyDayListPage(ReportForm& form) {
    const TLoadedParameters& P = LoadedParameters;
    const double width = PageNumber(P.SF_USER_PageWidth);
    const double height = PageNumber(P.SF_USER_PageHeigh);
    form.pageWidthMm = width;
    form.pageHeightMm = height;
    if (P.SF_RQDTOPLEFT.X > 0) form.marginTopMm = P.SF_RQDTOPLEFT.X;
    if (P.SF_RQDTOPLEFT.Y > 0) form.marginLeftMm = P.SF_RQDTOPLEFT.Y;
    if (P.SF_RQDBOTTOMRIGHT.X > 0) form.marginBottomMm = P.SF_RQDBOTTOMRIGHT.X;
    if (P.SF_RQDBOTTOMRIGHT.Y > 0) form.marginRightMm = P.SF_RQDBOTTOMRIGHT.Y;
    form.landscape = P.SF_USER_PageDirect.trimmed() != u"0";
}

std::unique_ptr<TDayListPrint> MakeDayListPrint(DayListPrintKind kind, const QVariantMap& list,
                                                const TDayListConditions& conditions) {
    auto p = std::make_unique<TDayListPrint>();
    p->kind = kind;
    p->layout = LoadedParameters.SF_RQDZZ0_SETUP0.trimmed();
    const QString mzrqd0 = LoadedParameters.MZRQD0.trimmed();
    p->direct = kind == DayListPrintKind::Single ? mzrqd0 == u"1" : mzrqd0 == u"Y";
    if (p->layout == u"FYQD") {
        // the template print needs data bands the template format does not have yet
        p->refusal = QStringLiteral("门诊日清单打印模板尚未提供，清单未打印。");
        return p;
    }
    p->form = DayListFormFor(kind, p->layout);
    TDayListPrint* raw = p.get();
    DayListRows rows;
    if (kind == DayListPrintKind::All) {
        rows.lists = &p->lists;
        rows.listItems = &p->listItems;
        rows.categoryOf = [raw](const QVariant& mzid) { return raw->categories.value(mzid.toString().trimmed()); };
    } else {
        rows.items = &p->items;
    }
    p->report = MakeDayListForm(p->form, rows);
    ApplyDayListPage(*p->report);  // a bad page setting stops here, before anything is read
    dm().RunReport([&](DbQuery& q) {
        if (kind == DayListPrintKind::All) FillAll(*p, q, conditions);
        else FillSingle(*p, q, list);
    });
    return p;
}

void OutputDayListPrint(TDayListPrint& print) {
    if (!print.refusal.isEmpty() || !print.report) {
        ShowCaptionedBox(QStringLiteral("提示"), print.refusal, IconInformation);
        return;
    }
    if (print.direct) {
        const ReportDocument doc = RenderReport(*print.report);
        PrintReportDocument(doc, QString());
    } else {
        PreviewReport(*print.report, QStringLiteral("9"));
    }
}
