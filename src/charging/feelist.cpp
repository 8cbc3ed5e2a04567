#include "charging/feelist.h"

#include "accounts/accounthelpers.h"
#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "foundation/ui/printerhelpers.h"
#include "printing/invoicelayouts.h"
#include "printing/receipts/prepayreceiptforms.h"
#include "printing/reportpreview.h"

namespace {

ReportFontSpec listFont(double pt, bool bold = false) {
    ReportFontSpec f;
    f.pointSize = pt;
    f.bold = bold;
    return f;
}

bool listOn(const QString& v) { return v.trimmed() == QLatin1String("Y"); }

// A page setting in millimetres; the stored value as it stands, a default when it is not set.
double listPageSize(double value, double def) { return value > 0 ? value : def; }

}  // namespace

std::unique_ptr<ReportForm> MakeFeeListForm() {
    auto form = std::make_unique<ReportForm>();
    form->title = QStringLiteral("门诊费用清单");
    form->pageWidthMm = 210;
    form->pageHeightMm = 140;
    form->printIfEmpty = true;
    ReportBand& title = form->addBand(ReportBand::Title, 24, QStringLiteral("TitleBand1"));
    const double w = form->printableWidth();
    title.add(ReportItem::MakeLabel(QStringLiteral("QRLabel1"), QRectF(0, 0, w, 8), QStringLiteral("门诊费用清单"), listFont(14, true),
                                    Qt::AlignHCenter | Qt::AlignVCenter));
    title.add(ReportItem::MakeLabel(QStringLiteral("QRLabel5"), QRectF(0, 10, 12, 5), QStringLiteral("姓名:"), listFont(10)));
    title.add(ReportItem::MakeLabel(QStringLiteral("qrlbName"), QRectF(12, 10, 35, 5), QString(), listFont(10)));
    title.add(ReportItem::MakeLabel(QStringLiteral("QRLabel6"), QRectF(50, 10, 16, 5), QStringLiteral("病历号:"), listFont(10)));
    title.add(ReportItem::MakeLabel(QStringLiteral("qrlbMZH"), QRectF(66, 10, 50, 5), QString(), listFont(10)));
    title.add(ReportItem::MakeLabel(QStringLiteral("QRLabel4"), QRectF(118, 10, 20, 5), QStringLiteral("结算日期:"), listFont(10)));
    title.add(ReportItem::MakeLabel(QStringLiteral("qrlbDate"), QRectF(138, 10, 52, 5), QString(), listFont(10)));
    ReportBand& head = form->addBand(ReportBand::ColumnHeader, 6, QStringLiteral("ColumnHeaderBand1"));
    const struct {
        const char* name;
        const char* caption;
        double left, width;
        int align;
    } cols[] = {{"XMMC00", "项目名称", 0, 80, Qt::AlignLeft}, {"XMDJ00", "单价", 80, 30, Qt::AlignRight},
                {"XMSL00", "数量", 110, 25, Qt::AlignRight}, {"HJJE00", "金额", 135, 30, Qt::AlignRight},
                {"ZFBL00", "自付比例", 165, 25, Qt::AlignRight}};
    ReportBand& detail = form->addBand(ReportBand::Detail, 5.5, QStringLiteral("DetailBand1"));
    for (const auto& c : cols) {
        head.add(ReportItem::MakeLabel(QStringLiteral("h") + QLatin1String(c.name), QRectF(c.left, 0, c.width, 5.5),
                                       QString::fromUtf8(c.caption), listFont(10, true), c.align | Qt::AlignVCenter)
                     .withFrame(false, true, false, true));
        const QString mask = QLatin1String(c.name) == u"XMMC00" ? QString()
                             : QLatin1String(c.name) == u"XMDJ00" ? QStringLiteral("0.0000")
                             : QLatin1String(c.name) == u"XMSL00" ? QString()
                                                                 : QStringLiteral("0.00");
        detail.add(ReportItem::MakeField(QLatin1String(c.name), QRectF(c.left, 0, c.width, 5.5), QLatin1String(c.name), mask,
                                         listFont(10), c.align | Qt::AlignVCenter));
    }
    ReportBand& sum = form->addBand(ReportBand::Summary, 12, QStringLiteral("SummaryBand1"));
    sum.add(ReportItem::MakeLabel(QStringLiteral("QRLabel7"), QRectF(100, 1, 20, 5), QStringLiteral("合计:"), listFont(10)));
    sum.add(ReportItem::MakeLabel(QStringLiteral("qrlbSumAmount"), QRectF(120, 1, 45, 5), QString(), listFont(10),
                                  Qt::AlignRight | Qt::AlignVCenter));
    sum.add(ReportItem::MakeLabel(QStringLiteral("QRLabel8"), QRectF(0, 6, 16, 5), QStringLiteral("收费员:"), listFont(10)));
    sum.add(ReportItem::MakeLabel(QStringLiteral("qrlbCZYXM"), QRectF(16, 6, 40, 5), QString(), listFont(10)));
    return form;
}

ReportDocument PrintFeeListOf(const QString& name, const QString& recordNo, const QString& total, qint64 settlementNo) {
    const TLoadedParameters& P = LoadedParameters;
    auto form = MakeFeeListForm();
    form->pageWidthMm = listPageSize(P.SF_USER_PageWidth.toDouble(), form->pageWidthMm);
    form->pageHeightMm = listPageSize(P.SF_USER_PageHeigh.toDouble(), form->pageHeightMm);
    ReportDocument doc;
    // Read on the report connection: a unit of its own, so the list never ends the window's work.
    dm().RunReport([&](DbQuery& q) {
        QString cashier, date;
        q.SetSql(QStringLiteral("select y.zwxm00, to_char(current_date, 'YYYY\"年\"MM\"月\"DD\"日\"') from sf_jzb000 j "
                                "left join bm_ygbm00 y on y.ygbh00 = coalesce(j.jzy000, j.czy000) where j.jzdh00 = :j"));
        q.Bind(QStringLiteral("j"), settlementNo);
        q.Open();
        if (!q.IsEmpty()) {
            cashier = q.Field(0).AsString().trimmed();
            date = q.Field(1).AsString();
        }
        q.Close();
        form->item(QStringLiteral("QRLabel1"))->text = LoginSession.HospitalName.trimmed() + QStringLiteral("门诊费用清单");
        form->item(QStringLiteral("qrlbName"))->text = name;
        form->item(QStringLiteral("qrlbMZH"))->text = recordNo;
        form->item(QStringLiteral("qrlbDate"))->text = date;
        form->item(QStringLiteral("qrlbSumAmount"))->text = total + QStringLiteral(" 元");
        form->item(QStringLiteral("qrlbCZYXM"))->text = cashier;
        // in the order of the items' national codes
        q.SetSql(QStringLiteral("select m.XMMC00, m.XMDJ00, m.XMSL00, m.HJJE00, m.ZFBL00 from VW_SF_RQDMX3 m "
                                "left join BM_YYSFXM i on i.SFXMID = m.XMBH00 where m.JZDH00 = :j "
                                "order by i.GJBM00, m.DJH000, m.XH0000"));
        q.Bind(QStringLiteral("j"), settlementNo);
        q.Open();
        ReportQueryData data(q);
        form->data = &data;
        doc = RenderReport(*form);
        form->data = nullptr;
        q.Close();
    });
    if (P.MZRQD0.trimmed() == u"1") {
        PrintReportDocument(doc, QString());
    } else {
        auto* preview = new TFormRpPreview;
        preview->setAttribute(Qt::WA_DeleteOnClose);
        preview->DocumentKind = QStringLiteral("9");
        preview->SetDocument(doc);
        preview->ShowPreview();
    }
    return doc;
}

QString PrintPrepayBalanceSlip(const QString& serial, qint64 patientId, qint64 settlementNo) {
    const TLoadedParameters& P = LoadedParameters;
    auto oldForm = MakePrepayReceiptForm(PrepayForm::BalanceSlip);
    auto newForm = MakePrepayReceiptForm(PrepayForm::BalanceSlipNew);
    oldForm->pageWidthMm = listPageSize(P.SF_FPWidth, oldForm->pageWidthMm);
    oldForm->pageHeightMm = listPageSize(P.SF_FPHeigh, oldForm->pageHeightMm);
    oldForm->marginTopMm = newForm->marginTopMm = P.SF_FPTOP > 0 ? P.SF_FPTOP : oldForm->marginTopMm;
    oldForm->marginLeftMm = newForm->marginLeftMm = P.SF_FPLEFT > 0 ? P.SF_FPLEFT : oldForm->marginLeftMm;
    newForm->pageWidthMm = listPageSize(P.SF_NEWFPWidth, newForm->pageWidthMm);
    newForm->pageHeightMm = listPageSize(P.SF_NEWFPHeigh, newForm->pageHeightMm);
    oldForm->item(QStringLiteral("qrlbFPXH00"))->text = PrintedNumber(serial);
    oldForm->item(QStringLiteral("QRFYCK00"))->text.clear();
    oldForm->item(QStringLiteral("QRFYCK01"))->text.clear();
    if (listOn(P.SF_MZFPSFXSQYXX)) {
        // the queue number and the batches' mark, in short units of their own: they stay whatever
        // the caller's unit does
        QString queue;
        dm().RunShortTransaction([&](DbQuery& s) {
            s.SetSql(QStringLiteral("select SF_SF_FPXSPDXH(:j) as PDXLMC"));
            s.Bind(QStringLiteral("j"), settlementNo);
            s.Open();
            queue = s.FieldByName(QStringLiteral("PDXLMC")).AsString();
            s.Close();
        });
        oldForm->item(QStringLiteral("QRFYCK00"))->text = queue;
        dm().RunShortTransaction([&](DbQuery& s) {
            s.SetSql(QStringLiteral("update YF_CFDL00 d set PHBZ00 = '3' from VW_YF_PDPRINT p, YF_MZCF00 c, SF_BRFY00 f "
                                    "where p.DLXH00 = d.DLXH00 and c.CFLSH0 = p.CFLSH0 and f.DJH000 = c.DJH000 "
                                    "and f.JZDH00 = :j and d.PHBZ00 = '0'"));
            s.Bind(QStringLiteral("j"), settlementNo);
            s.ExecSQL();
        });
    }
    const QString balance = QStringLiteral("预交金账户余额:") + GetPrepayBalance(QString::number(patientId));
    oldForm->item(QStringLiteral("qrlbZHYE00"))->text = balance;
    newForm->item(QStringLiteral("qrlbZHYE00_NEW"))->text = balance;
    newForm->item(QStringLiteral("qrlbFPXH00_NEW"))->text = PrintedNumber(serial);
    const bool useNew = listOn(P.SF_NEWFPGS) ? P.NEWFPGS.trimmed().isEmpty() || listOn(P.NEWFPGS) : listOn(P.NEWFPGS);
    ReportDocument doc = RenderReport(useNew ? *newForm : *oldForm);
    PrintReportDocument(doc, QString());
    return useNew ? QStringLiteral("new") : QStringLiteral("old");
}
