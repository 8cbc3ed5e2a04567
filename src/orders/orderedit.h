#pragma once
// "修改医技项目": one open medical-technology order changed from the maintenance window: item,
// diagnosis, body part, remark, doctor and department, quantity, ward, executing department,
// emergency and the checked detail items. The change, its detail rows and its pricing are one unit:
// committed together, or rolled back when any of them fails.
#include "foundation/ui/basewindows.h"
#include "foundation/text/money.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class TExpandComboBox;
class TInputEditBDE;
class TUserMaskEdit;

// The order the dialog edits and the maintenance window's department; the maintenance window
// writes both before it shows the dialog and reads the first to find the order again.
extern double EditOrderNo;
extern qint64 EditVisitDeptNo;

// The order as the dialog holds it, without the widgets.
struct OrderEditDraft {
    struct Detail {
        QString caption, quantity;
        qint64 itemId = 0;
        QString code;
        bool checked = false;
    };
    double orderNo = 0, patientId = 0, visitId = 0, groupNo = 0;
    QString number, kind = QStringLiteral("0"), name, sex, birth, newborn;
    qint64 itemId = 0;
    QString itemName, itemCode;
    QString diagnosisCode, diagnosisName, bodyPart, remark;
    qint64 orderDept = 0, doctor = 0;
    QString orderDeptName, doctorName;
    QString quantity, emergency = QStringLiteral("N");
    qint64 execDept = 0;
    QString execDeptName;
    QString ward;  // KDBQ00
    QStringList newborns;  // an empty entry first (inpatients)
    QList<QPair<QString, QString>> wards;  // (name, number), latest first
    QList<QPair<QString, QString>> execDepts;  // (name, number)
    QString insuranceClass = QStringLiteral("0"), insuredClass = QStringLiteral("0"), feeClassNo = QStringLiteral("1");
    QList<Detail> details;

    // The open order (states "0", "5", "1"); false when it has moved on. Database errors (the
    // patient look-up's among them) propagate.
    bool Load(double order);
    // The detail entries of a newly chosen item: its sub-items, or the item itself carrying
    // `quantityText` when it has none.
    void DetailsForItem(qint64 item, const QString& code, const QString& quantityText);
    // The executing departments of the chosen item for the visit's department; the entry shown
    // before stays chosen when it is among them (returned index, -1 for none).
    int LoadEditExecDepts(qint64 item, qint64 visitDept, const QString& shownBefore);

    // What the save sends (the values the dialog took from its boxes).
    struct Change {
        QString newborn, name, sex, birth, emergency, diagnosisCode, bodyPart, remark, quantity;
        qint64 itemId = 0, orderDept = 0, doctor = 0, execDept = 0;
        QString ward;
    };
    // SP_YJ_XMWH "E", the detail rows rewritten, the order priced again, then "Commit"; any failure
    // before the commit rolls the whole edit back. Database errors propagate after the rollback.
    void Save(const Change& c) const;
};

class TfrmYJ_XmEdit : public TfrmRootModel {
    Q_OBJECT
public:
    explicit TfrmYJ_XmEdit(QWidget* parent = nullptr);

    QLineEdit* EdtZyhghh = nullptr;
    QLineEdit* Edtxm = nullptr;
    QLineEdit* Edtxb = nullptr;
    QLineEdit* UMEdtCsrq = nullptr;
    TExpandComboBox* CmbBoxYe = nullptr;
    QLineEdit* EdtBrlb = nullptr;
    QLineEdit* EdtKb = nullptr;
    TInputEditBDE* InpEdtSqxm = nullptr;
    TInputEditBDE* InpEdtLczd = nullptr;
    TInputEditBDE* InpEdtBwmc = nullptr;
    QLineEdit* EdtBz = nullptr;
    TInputEditBDE* InpEdtYS = nullptr;
    TInputEditBDE* InpEdtKdks = nullptr;
    TUserMaskEdit* UMEdtSL = nullptr;
    TExpandComboBox* ECmbBQ = nullptr;
    TExpandComboBox* ECmbJcks = nullptr;
    QCheckBox* ChkBoxJz = nullptr;
    QTreeWidget* LstVwMxxm = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* BtnSave = nullptr;
    QPushButton* BtnCancel = nullptr;

    OrderEditDraft& Draft() { return draft_; }
    // The load on show: false when nothing was loaded (the order moved on, or a database error,
    // which is shown).
    bool FormShow();
    void BtnSaveClick();
    void FormKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift) override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void clearDialog();
    void fillDetails();
    void readDetails();
    void fillExecDepts(int chosen);
    void itemChanged();
    void takeChoice(TInputEditBDE* edit, QStringList& choice);
    OrderEditDraft draft_;
    QStringList itemChoice_, diagnosisChoice_, doctorChoice_, deptChoice_;
    bool shown_ = false;
    bool loading_ = false;
};
