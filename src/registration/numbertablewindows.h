#pragma once
// The number-table list "门诊医师号表管理", its edit dialog and the generation dialog.
#include "foundation/ui/basewindows.h"
#include "registration/numbertable.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimeEdit;
class TDBGridEh;
class TGridQuery;

class TfrmMZSF_CREATEYSGHHB : public TfrmRootModel {
    Q_OBJECT
public:
    explicit TfrmMZSF_CREATEYSGHHB(QWidget* parent = nullptr);
    QString FirstDay() const;
    QString LastDay() const;
    QDateEdit* dtpKSRQ00;
    QDateEdit* dtpJSRQ00;
    QPushButton* btnOK;
    QPushButton* btnExit;
    void Generate();
};

class TfrmMZSF_YSGHHB_Edit : public TfrmRootModel {
    Q_OBJECT
public:
    explicit TfrmMZSF_YSGHHB_Edit(QWidget* parent = nullptr);
    // "添加", "修改" or "删除"; for the last two fill the fields first.
    void SetMode(const QString& mode);
    // Fills the fields from a row of vw_sf_ysghhb.
    void FillFrom(const TGridQuery& rows, int row, bool withDetail);
    TNumberTableEntry Entry() const;
    void Save();
    // Enter moves to the next control; Esc leaves as "退出(&X)" does.
    void FormKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift) override;
    QString Mode;
    QString as_CZBZ00 = QStringLiteral("0");
    qint64 TableId = 0;
    QLineEdit *edGHKSBH, *edGHYSBH, *edYSZKBH;  // hidden numbers
    QLineEdit *edGHKSMC, *edYSXM00, *edYSZKMC;
    QDateEdit* dtpGHMZSJ;
    QTimeEdit *tmGHQSSJ, *tmGHJSSJ;
    QComboBox *cbGHLBMC, *cbCKMC00;
    QLineEdit *edGHXHS0, *edYYXHS0, *edGHYGHS, *edGHYYHS, *edYYXHMX;
    QCheckBox* chkZZGHBZ;
    QPushButton *btnOK, *btnExit;

private:
    void departmentChanged();
    void updateOk();
};

class TfrmMZSF_YSGHHB : public TfrmOperateModel {
    Q_OBJECT
public:
    explicit TfrmMZSF_YSGHHB(QMdiArea* area = nullptr);
    void LoadNumberTables();
    // Enter moves to the next control; in the list it goes back to the first date.
    void FormKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift) override;
    QDateEdit *dtpKSRQ00, *dtpJSRQ00;
    QLineEdit *edKSMC, *edYS;
    TDBGridEh* dbgYSGHHB;
    TGridQuery* qryYSGHHB;
    QPushButton *btnQuery, *btnAdd, *btnEdit, *btnDelete, *btnStop, *btnAddOn, *btnSelfService, *btnIssuing,
        *btnRegenerate, *btnPrint, *btnExit;

private:
    void rowChanged();
    QString current(const char* field) const;
    void toggle(bool (*apply)(qint64, const QString&), const QString& value);
    void add();
    void edit(bool remove);
    void regenerate();
    void reloadAt(int row);
};
