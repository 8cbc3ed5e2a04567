#pragma once
// The paper and printer settings the printing routines read: "报表纸张设置" (the operator's paper
// for grid reports), "套打纸张设置" (invoice and slip paper of the whole system) and "打印机设置"
// (the operator's printer per document kind). Saved values apply in memory at once.
#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The system's default printer as the printer window shows it.
QString WindowsDefaultPrinter();
// The printer of a document kind: the operator's (or Login.INI's) printer when set, else the
// program's current default. Kinds: "GHD" slips, "FP" invoices, "YB" insurance invoices, other.
QString DocumentPrinter(const QString& kind);

class TfrmZYSF_PageSetup : public QDialog {
    Q_OBJECT
public:
    explicit TfrmZYSF_PageSetup(QWidget* parent = nullptr);
    void PaperKindChanged(int index);
    void RestoreDefaults();
    bool Save();  // false when the procedure refused (the window stays open)

    QComboBox* cmbpage;
    QLineEdit* edWidth;
    QLineEdit* edHeight;
    QRadioButton* ckZX;
    QRadioButton* ckHX;
    QCheckBox* ckZZZDKZ;
    QPushButton* BtnConfirm;
    QPushButton* BtnCancel;
    QPushButton* BitBtn1;
};

class TfrmMZSF_FPPageSetup : public QDialog {
    Q_OBJECT
public:
    explicit TfrmMZSF_FPPageSetup(QWidget* parent = nullptr);
    void LoadSizes();  // on show: the stored sizes into memory and the edits
    bool Save();

    QLineEdit* edWidth;
    QLineEdit* edHeight;
    QGroupBox* GBGHDSZ;
    QLineEdit* edGHDWidth;
    QLineEdit* edGHDHeigh;
    QPushButton* BtnConfirm;
    QPushButton* BtnCancel;

protected:
    void showEvent(QShowEvent* e) override;

private:
    bool loaded_ = false;
};

class TfrmZYSF_SetupPrinters : public QDialog {
    Q_OBJECT
public:
    explicit TfrmZYSF_SetupPrinters(QWidget* parent = nullptr);
    void SavePrinters();

    QLineEdit* lvlPrinter;
    QComboBox* cbPrinters;
    QCheckBox* ckGHD;
    QLabel* lbGHD;
    QComboBox* cbPrinters_GHD;
    QCheckBox* ckFP;
    QLabel* lbFP;
    QComboBox* cbPrinters_FP;
    QComboBox* cbPrinters_YB;
    QPushButton* BtnConfirm;
    QPushButton* BtnSave;
    QPushButton* BtnExit;
};
