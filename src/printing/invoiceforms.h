#pragma once
// The outpatient invoice forms, the two certificate forms and the provincial receipt, as
// declarations on the report layer: each form is one title band carrying every label, rule and
// frame at the positions of the printed invoice. Full-layout forms draw the whole invoice and are
// previewed; data-only forms print the data alone onto pre-printed stock.
#include "printing/reportform.h"

#include <QString>
#include <QStringList>
#include <memory>

class TFormRpPreview;

enum class InvoiceFormKind {
    PreviewOld,      // TfrmMZSF_PreviewZhiFeiSheet
    PreviewOldMavu,  // TfrmMZSF_PreviewZhiFeiSheet_mavu
    PreviewNew,      // TfrmMZSF_PreviewZhiFeiSheet_New
    PreviewNewMavu,  // TfrmMZSF_PreviewZhiFeiSheet_New_mavu
    PrintOld,        // TfrmMZSF_PrintZhiFeiSheet
    PrintOldMavu,    // TFrmMZSF_PrintZhiFeiSheet_mavu
    PrintNew,        // TfrmMZSF_PrintZhiFeiSheet_New
    PrintNewMavu,    // TFrmMZSF_PrintZhiFeiSheet_New_mavu
    CertPreview,     // TfrmZYSF_PreviewZYZhiFeiSheet_XM
    CertPrint,       // TfrmZYSF_PrintZYZhiFeiSheet_XM
    ProvincialReceipt,  // TfrmMZSF_FP0000_GZ
};

class InvoiceForm {
public:
    explicit InvoiceForm(InvoiceFormKind kind);
    ~InvoiceForm();

    InvoiceFormKind kind() const { return kind_; }
    QString className() const;
    QString caption() const;  // the window caption of the form
    bool isFullLayout() const;
    bool isVariant() const;
    bool isNewLayout() const;

    ReportForm QuickRep1;  // one title band QRBand1

    // Public fields the preview handler hands on.
    QString SettleKind;
    QString PrintKind;
    QString SettlementNoText;  // certificate form: the settlement the preview re-prints

    bool has(const QString& label) const;
    QString text(const QString& label) const;
    // Sets a label's caption; a label the form lacks is left alone (the variant forms have fewer).
    void setText(const QString& label, const QString& text);
    void setEnabled(const QString& label, bool on);  // disabled labels do not print
    // Moves a label out of the printed area (above the band).
    void hideAboveBand(const QString& label);
    // Labels of one printed line, left to right: each that would run into the text before it
    // moves right until a small gap parts them; labels without text, and labels on another line,
    // are left where they are.
    void keepApart(const QStringList& labels);

    ReportDocument render();
    // The preview handler: the shared preview window with the invoice's kind, number, serial and
    // settle kind, its 套打 box hidden for the blank-paper copy. Returns when the window closes.
    void QuickRep1Preview(bool blankPaperCopy = false);
    // Prints on the program's current default printer; false when the printer could not start.
    bool Print();

private:
    InvoiceFormKind kind_;
};

// Tests and the development print hear of every invoice preview once its window is up; the
// observer may print from it or close it. A window it leaves open is closed after it returns.
void SetInvoicePreviewObserver(std::function<void(TFormRpPreview*)> observer);
