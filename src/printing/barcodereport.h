#pragma once
// The barcode as a printable control of a report form: it prints the text of a data field as a
// barcode inside its band. The symbol is drawn at the printer resolution of the page model
// (600 dpi) into an image placed on the page in millimetres, so its modules are whole pixels.
#include "printing/barcode.h"
#include "printing/reportform.h"

class TQRDuckBarcode {
public:
    static constexpr double kPrintDpi = 600;
    // The sample shown on screen without data: the digits from 0 counting on, 13 of them.
    static QString SampleText() { return QStringLiteral("0123456789012"); }

    TQRDuckBarcode();

    // The barcode's settings; each change rebuilds the preview image.
    void SetAlignment(TAlignment v) { Set([&] { bar_.SetAlignment(v); }); }
    void SetStyle(TBarcodeStyle v) { Set([&] { bar_.SetStyle(v); }); }
    void SetRotation(TBarcodeRotation v) { Set([&] { bar_.SetRotation(v); }); }
    void SetAddOn(const QString& v) { Set([&] { bar_.SetAddOn(v); }); }
    void SetHeightMM(double v) { Set([&] { bar_.SetHeightMM(v); }); }
    void SetColorBar(const QColor& v) { Set([&] { bar_.SetColorBar(v); }); }
    void SetColorBK(const QColor& v) { Set([&] { bar_.SetColorBK(v); }); }
    void SetFont(const QFont& v) { Set([&] { bar_.SetFont(v); }); }
    void SetBarWidthMM(double v) { Set([&] { bar_.SetBarWidthMM(v); }); }
    void SetOptions(TBarcodeOptions v) { Set([&] { bar_.SetOptions(v); }); }
    const TDuckBarcode& Barcode() const { return bar_; }
    const QImage& Preview() const { return preview_; }

    QColor Color = Qt::white;
    QString DataField;
    ReportDataSource* DataSet = nullptr;  // none: the rows of the band that prints
    bool Enabled = true;
    QRectF RectMM;  // in its band

    // Painting on screen: background and thin frame, the field's text or the sample.
    void Paint(QPainter& painter, const QRect& controlRect, ReportDataSource* rows = nullptr);
    // The image printed for a text in a control of `mm` size, and the rectangle it covers (the bars
    // may run past the control's far edge). A null image when nothing is to be drawn.
    QImage PrintImage(const QString& text, QRectF mm, QRectF* covered);
    // Adds the control to a band; it prints when Enabled, from the field at print time.
    ReportItem& AddTo(ReportBand& band, const QString& name);

private:
    template <typename F>
    void Set(F change) {
        change();
        preview_ = bar_.CreateBitmap();
    }
    // The field's text; nullopt when there is no field to read.
    std::optional<QString> FieldText(ReportDataSource* rows) const;
    TDuckBarcode bar_;
    QImage preview_;
};

// The settings of the registration-number barcode on the prescription fee list (Code 128 C
// without text, disabled until the list's parameter switches it on).
void ConfigurePrescriptionListBarcode(TQRDuckBarcode& control);
