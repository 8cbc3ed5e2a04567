/*
 * Puts a barcode into a report form, both on screen and in print. On screen it is painted straight
 * onto the form, with a sample text when no field can be read. For print, AddTo hangs a callback
 * on a band item; the callback reads the field, has PrintImage render it and gives the item the
 * new image and rectangle. Painting and printing share one barcode object and overwrite its text
 * each time.
 */
#include "printing/barcodereport.h"

#include <QPainter>

#include <cmath>

TQRDuckBarcode::TQRDuckBarcode() {
    bar_.SetText(SampleText());
    bar_.SetDensity(1);
    preview_ = bar_.CreateBitmap();
}

// The control's own DataSet goes before the rows passed in. An empty field still returns a text,
// an empty one; nullopt stands for no source, no such field or no current row.
std::optional<QString> TQRDuckBarcode::FieldText(ReportDataSource* rows) const {
    ReportDataSource* data = DataSet ? DataSet : rows;
    if (!data || DataField.isEmpty() || !data->HasField(DataField) || data->Eof()) return std::nullopt;
    return data->Value(DataField).toString();
}

void TQRDuckBarcode::Paint(QPainter& painter, const QRect& r, ReportDataSource* rows) {
    painter.save();
    painter.setBrush(bar_.ColorBK());
    painter.setPen(QPen(Qt::black, 1, Qt::SolidLine));
    // A one-pixel outline reaches one pixel past the rectangle's size, so a control 100 wide needs
    // 99 here to keep the frame inside.
    painter.drawRect(QRect(r.left(), r.top(), r.width() - 1, r.height() - 1));
    painter.restore();
    bar_.SetText(FieldText(rows).value_or(SampleText()));
    bar_.DrawOnCanvas(painter, QRect(r.left() + 1, r.top() + 1, preview_.width(), preview_.height()));
}

QImage TQRDuckBarcode::PrintImage(const QString& text, QRectF mm, QRectF* covered) {
    const double pxPerMm = kPrintDpi / 25.4;
    // Never below one pixel: 2.38125 mm gives 56 pixels.
    const int w = std::max(1, int(std::lround(mm.width() * pxPerMm)));
    const int h = std::max(1, int(std::lround(mm.height() * pxPerMm)));
    bar_.SetText(text);
    // How long the symbol is at this module, so that bars running past the control stay on the image.
    TDuckBarcode probe = bar_;
    const bool across = bar_.Rotation() == TBarcodeRotation::br0 || bar_.Rotation() == TBarcodeRotation::br180;
    // The same module formula as in DrawOnCanvas; if they differed, the measured length would not
    // fit the drawn bars. It is set on the copy, so bar_ keeps its density.
    probe.SetDensity(bar_.Density() + int(std::nearbyint(bar_.BarWidthMM() * pxPerMm)));
    probe.PrepareText();
    if (!probe.ApplyCheckCharacter()) return QImage();
    probe.BuildCodeString();
    const int length = probe.CodeWidth(probe.CodeString()) + probe.AddOnWidth() + 400;  // room for texts and gaps
    // The symbol grows toward its far edge: right for br0, up for br90, left for br180, down for br270.
    const int extra = std::max(0, length - (across ? w : h));
    const int iw = across ? w + extra : w, ih = across ? h : h + extra;
    QImage image(iw, ih, QImage::Format_ARGB32_Premultiplied);
    image.setDotsPerMeterX(int(std::lround(kPrintDpi / 0.0254)));
    image.setDotsPerMeterY(int(std::lround(kPrintDpi / 0.0254)));
    image.fill(Qt::transparent);  // spaces show the page
    int ox = 0, oy = 0;
    // For br180 and br90 the image grows to the left or upward, so the control's own area moves to
    // the far end of it.
    if (bar_.Rotation() == TBarcodeRotation::br180) ox = extra;
    if (bar_.Rotation() == TBarcodeRotation::br90) oy = extra;
    {
        // The inner block ends the painter before the image is returned.
        QPainter p(&image);
        bar_.DrawOnCanvas(p, QRect(ox, oy, w, h));
    }
    // Shifts the origin back by the same offset, so the control's area stays in place on the page:
    // ox = 1144 pixels moves the left edge about 48.4 mm.
    if (covered) *covered = QRectF(mm.left() - ox / pxPerMm, mm.top() - oy / pxPerMm, iw / pxPerMm, ih / pxPerMm);
    return image;
}

ReportItem& TQRDuckBarcode::AddTo(ReportBand& band, const QString& name) {
    ReportItem item = ReportItem::MakeImage(name, RectMM, QImage());
    // Holds `this`, so the control must live until the band has printed. Enabled and the field are
    // read then, not when the item is added.
    item.beforePrint = [this](ReportItem& it, QString&, ReportContext& ctx) {
        const std::optional<QString> text = Enabled ? FieldText(ctx.data) : std::nullopt;
        QRectF covered;
        it.image = text ? PrintImage(*text, it.rect, &covered) : QImage();
        it.visible = !it.image.isNull();
        if (it.visible) it.rect = covered;
    };
    return band.add(item);
}

void ConfigurePrescriptionListBarcode(TQRDuckBarcode& c) {
    c.RectMM = QRectF(32.0146, 12.4354, 2.38125, 6.0854);
    c.Enabled = false;
    c.SetAlignment(TAlignment::taCenter);
    c.SetStyle(TBarcodeStyle::bsCode128C);
    c.SetRotation(TBarcodeRotation::br0);
    c.SetHeightMM(23);
    c.SetColorBar(Qt::black);
    c.SetColorBK(Qt::white);
    c.Color = Qt::white;
    QFont font(QStringLiteral("Times New Roman"));
    font.setPixelSize(12);
    c.SetFont(font);
    // At 600 dpi 0.2 mm is 4.72 pixels, rounded to 5; with the density of 1 from the constructor a
    // module prints 6 pixels wide.
    c.SetBarWidthMM(0.2);
    // Replaces the whole option set: without boShowText no strip is kept for the text and the bars
    // take its height.
    c.SetOptions(boCheckCRC);
    c.DataField = QStringLiteral("GHH000");
}
