#pragma once
// The report template editor "报表模板编辑": the band layout of a template file (the fixed page,
// each data band with its data set and master, their objects), a check of the data sets and objects
// against those the prints give, a preview on the current rows, and the text and place of one
// object changed. The save writes a new file and renames it over the old, so the print reads the
// change or the old template whole.
#include "printing/templatebands.h"

#include <QDialog>
#include <QMap>
#include <functional>

class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

class TfrmReportTemplateEditor : public QDialog {
    Q_OBJECT
public:
    explicit TfrmReportTemplateEditor(const QString& fileName, QWidget* parent = nullptr);

    // The data sets the prints give (fields only), the objects the template must offer, the rows of
    // the preview, and the texts the print gives its objects.
    std::function<QList<TemplateDataSet>()> Provided;
    QStringList RequiredObjects;
    std::function<QList<TemplateDataSet>()> PreviewData;
    QMap<QString, QString> PreviewMemos;

    bool Loaded() const { return loaded_; }
    // The faults of the template against the provided sets and objects; empty when there are none.
    QString CheckFaults() const;
    void BtnCheckClick();
    void BtnPreviewClick();
    bool BtnSaveClick();
    void BtnApplyClick();
    // Selects an object: band -1 the fixed page, else the band's index; op its index there.
    void SelectObject(int band, int op);
    // The first object of that name, on the page or in a band; false when there is none.
    bool SelectObjectNamed(const QString& name);

    QTreeWidget* TreeLayout;
    QLabel* ImgLayout;
    QLineEdit* EdName;
    QLineEdit* EdText;
    QDoubleSpinBox *EdLeft, *EdTop, *EdWidth, *EdHeight;
    QPushButton *BtnApply, *BtnCheck, *BtnPreview, *BtnSave, *BtnClose;
    QPlainTextEdit* MemoCheck;
    ReportDocument Doc;
    QString FileName;

protected:
    // A changed template not saved: asks whether to save it; a failed save keeps the editor open.
    void closeEvent(QCloseEvent* event) override;

private:
    void fillTree();
    void drawLayout();
    ReportOp* selected();
    bool loaded_ = false;
    bool modified_ = false;
    int band_ = -2, op_ = -1;
};
