/*
 * Places ten labels at fixed pixel positions on a page without margins, so that the texts fall
 * into the blanks of a pre-printed form. Printing completes the server date, builds the report in
 * memory and hands it to the printer or the preview, as one loaded parameter decides.
 */
#include "cards/frontpagesheet.h"

#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "printing/reportform.h"
#include "printing/reportpreview.h"

namespace {
// An inch is 25.4 mm, so the 600 pixels of the band become 158.75 mm.
double sheetMm(double px) { return px * 25.4 / 96.0; }
}  // namespace

void BuildFrontPageSheet(ReportForm& form, const FrontPageValues& v) {
    form.title = QStringLiteral("病历首页打印");
    form.marginLeftMm = form.marginTopMm = form.marginRightMm = form.marginBottomMm = 0;
    form.printIfEmpty = true;
    ReportBand& band = form.addBand(ReportBand::Title, sheetMm(600), QStringLiteral("TitleBand"));
    ReportFontSpec font;
    font.pointSize = 12;  // 16 pixels
    const QString d = v.serverDate;
    // "20240305" becomes "2024", "03" and "05" with ten spaces between them.
    const QString date = d.left(4) + QString(10, u' ') + d.mid(4, 2) + QString(10, u' ') + d.mid(6, 2);
    const struct {
        const char* name;
        int left, top;
        QString text;
    } labels[] = {{"QRL_mzh", 206, 308, v.recordNo}, {"QRL_zyh", 206, 353, QString()}, {"QRL_xm", 158, 394, v.name},
                  {"QRL_xb", 320, 394, v.sex},        {"QRL_nl", 443, 394, v.age},     {"QRL_fy", 158, 434, v.marital},
                  {"QRL_zg", 312, 434, QString()},    {"QRL_zy", 423, 434, v.occupation},
                  {"QRL_dz", 188, 471, v.employer},   {"QRL_rq", 153, 535, date}};
    for (const auto& l : labels) {
        ReportItem& item = band.add(ReportItem::MakeLabel(QString::fromLatin1(l.name), QRectF(sheetMm(l.left), sheetMm(l.top), 0, sheetMm(20)),
                                                          l.text, font));
        // The rectangle above has width 0, so the width must come from the text.
        item.autoSize = true;
    }
}

void PrintFrontPageSheet(FrontPageValues v) {
    // The values are the function's own copy, so the caller's stay as they were; a date already
    // given is kept.
    if (v.serverDate.isEmpty()) v.serverDate = GetServerDateText(QStringLiteral("yyyymmdd"));
    ReportForm form;
    BuildFrontPageSheet(form, v);
    if (LoadedParameters.MZYJJD != QStringLiteral("N")) {
        PrintReportDocument(RenderReport(form), QString());
    } else {
        PreviewReport(form, QStringLiteral("0"));
    }
}
