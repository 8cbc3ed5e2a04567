/*
 * Builds and prints two papers for a settlement number. The fee list is queried and rendered
 * inside one report unit, then goes to the printer or to a preview window. The balance slip fills
 * an old and a new layout side by side, may fetch a queue number and mark waiting batches in the
 * database, and prints just one of the layouts. Both take page sizes from the loaded parameters
 * and fall back to the form's own sizes when a setting is not above zero.
 */
#include "charging/feelist.h"

#include "accounts/accounthelpers.h"
#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "foundation/ui/printerhelpers.h"
#include "printing/daylists/daylistforms.h"
#include "printing/invoicelayouts.h"
#include "printing/receipts/prepayreceiptforms.h"
#include "printing/reportpreview.h"

namespace {

// Compares with a capital "Y" after trimming; "y", "1" or a blank reads as off.
bool listOn(const QString& v) { return v.trimmed() == QLatin1String("Y"); }

// A page setting in millimetres; the stored value as it stands, a default when it is not set.
double listPageSize(double value, double def) { return value > 0 ? value : def; }

}  // namespace

// Reuses a day-list form under another title; PrintFeeListOf fills its labels by item name, so
// those names must exist in that form.
std::unique_ptr<ReportForm> MakeFeeListForm() {
    auto form = MakeDayListForm(DayListFormKind::MzRqdNew, {});
    form->title = QStringLiteral("门诊费用清单");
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
        // The cashier comes from jzy000, or from czy000 when that is null. A settlement number
        // without a row leaves cashier and date blank, and the list is still rendered.
        if (!q.IsEmpty()) {
            cashier = q.Field(0).AsString().trimmed();
            date = q.Field(1).AsString();
        }
        q.Close();
        form->item(QStringLiteral("QRLabel1"))->text = LoginSession.HospitalName.trimmed() + QStringLiteral("门诊费用清单");
        form->item(QStringLiteral("qrlbName"))->text = name;
        form->item(QStringLiteral("qrlbMZH"))->text = recordNo;
        form->item(QStringLiteral("QRLabel4"))->text = QStringLiteral("结算日期:");
        form->item(QStringLiteral("qrlbDate"))->text = date;
        form->item(QStringLiteral("qrlbSumAmount"))->text = total + QStringLiteral(" 元");
        form->item(QStringLiteral("qrlbCZYXM"))->text = cashier;
        // in the order of the items' national codes
        q.SetSql(QStringLiteral("select f.CZRQ00 as QDH000, i.GJBM00, m.XMMC00, m.XMGG00, m.XMDW00, m.XMDJ00, "
                                "m.XMSL00, m.HJJE00, m.ZFBL00 from SF_FYMX00 m join SF_BRFY00 f on f.DJH000 = m.DJH000 "
                                "left join BM_YYSFXM i on i.SFXMID = m.XMBH00 where f.JZDH00 = :j and f.JZDH00 <> 0 "
                                "order by i.GJBM00, m.DJH000, m.XH0000"));
        // The same number is bound again for the item lines. Because of "JZDH00 <> 0", a
        // settlement number of 0 gives a list without lines. The left join keeps lines whose item
        // is not in the item master.
        q.Bind(QStringLiteral("j"), settlementNo);
        q.Open();
        // The form only borrows data, which lives on this lambda's stack and reads the open query.
        // Rendering must therefore finish before q.Close(), and the pointer is reset before data
        // goes out of scope; form itself outlives the lambda.
        ReportQueryData data(q);
        form->data = &data;
        doc = RenderReport(*form);
        form->data = nullptr;
        q.Close();
    });
    if (P.MZRQD0.trimmed() == u"1") {
        PrintReportDocument(doc, QString());
    } else {
        // The preview deletes itself when it is closed, so no pointer to it is kept; doc is still
        // returned to the caller.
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
    // Both layouts share these margins. When the setting is not above zero, the new layout also
    // takes the old layout's default, not its own.
    oldForm->marginTopMm = newForm->marginTopMm = P.SF_FPTOP > 0 ? P.SF_FPTOP : oldForm->marginTopMm;
    oldForm->marginLeftMm = newForm->marginLeftMm = P.SF_FPLEFT > 0 ? P.SF_FPLEFT : oldForm->marginLeftMm;
    newForm->pageWidthMm = listPageSize(P.SF_NEWFPWidth, newForm->pageWidthMm);
    newForm->pageHeightMm = listPageSize(P.SF_NEWFPHeigh, newForm->pageHeightMm);
    oldForm->item(QStringLiteral("qrlbFPXH00"))->text = PrintedNumber(serial);
    // Blanked first, so the form's design text does not print when the queue setting is off.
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
        // Moves the settlement's batches from '0' to '3'. Batches in another state are left alone,
        // so printing the slip again does not touch those already marked. This happens before the
        // slip is rendered.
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
    // SF_NEWFPGS decides what a blank NEWFPGS means. With it on, blank or "Y" picks the new layout
    // and "N" the old; with it off, "Y" alone picks the new one and blank gives the old.
    const bool useNew = listOn(P.SF_NEWFPGS) ? P.NEWFPGS.trimmed().isEmpty() || listOn(P.NEWFPGS) : listOn(P.NEWFPGS);
    ReportDocument doc = RenderReport(useNew ? *newForm : *oldForm);
    PrintReportDocument(doc, QString());
    return useNew ? QStringLiteral("new") : QStringLiteral("old");
}
