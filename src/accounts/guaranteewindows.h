#pragma once
// Guarantees (担保) and allowed arrears (欠费): the registration dialog, the two list windows and
// the printed guarantee notice. The server keeps the account's allowed arrears; every unit the
// windows start ends here, committed or rolled back.
#include "foundation/text/money.h"
#include "foundation/ui/basewindows.h"

#include <QDateTime>
#include <QString>
#include <memory>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class ReportForm;

// The dialog's checks before the server is asked: the message, or empty. `deadline` against `now`.
QString GuaranteeInputError(const QString& amountText, Money& amount, const QDateTime& deadline, const QDateTime& now);

class TfrmZYSF_DanBao_ADD000 : public TfrmRootModel {
    Q_OBJECT
public:
    explicit TfrmZYSF_DanBao_ADD000(QWidget* parent = nullptr);
    // "担保" or "欠费".
    void SetMode(const QString& mode);
    void FindPatient();
    void btnOKClick();

    QLineEdit *edICKH00, *edBRXM00, *edBRBLH0, *edKL0000, *edDBJE00, *edDBYY00;
    QLineEdit *edMRN000, *edFBMC00, *edTYDWMC, *edBRXB00, *edXKH000, *edBMMC00;
    QComboBox* cbApprover;
    QDateTimeEdit* edDeadline;
    QPushButton *btnRead, *btnOK, *btnCancel;
    QLabel *lbApprover, *lbAmount;
    QGroupBox* gbApprover;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString kind_ = QStringLiteral("1");
    qint64 patientId_ = 0;
};

// The printed notice: two copies side by side, 通知联 and 存根联.
class TfrmZYSF_PrintDanBaoTZS {
public:
    TfrmZYSF_PrintDanBaoTZS(const QString& approver, const QString& patient, const QString& recordNo, const QString& amount,
                            const QDate& today);
    ~TfrmZYSF_PrintDanBaoTZS();
    ReportForm& Form() { return *form_; }
    void Preview();

private:
    std::unique_ptr<ReportForm> form_;
};

// The list of one kind: "1" guarantees (TfrmZYSF_DanBaoCir), "2" arrears (TfrmZYSF_QianFeiGL).
class TGuaranteeListWindow : public TfrmOperateModel {
    Q_OBJECT
public:
    void List();
    void AddClick();
    void CancelClick();
    QLineEdit *edICKH00, *edBRBLH0;
    QCheckBox* ckZYD;
    QTableWidget* grid;
    QPushButton *btnQuery, *btnRefresh, *btnRead, *btnAdd, *btnCancelRecord, *btnClose;

protected:
    TGuaranteeListWindow(const QString& kind, QMdiArea* area);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString kind_;
    QList<QStringList> rows_;  // BRDBID, JFLBID, BRID00, DBJE00, SFYX00
};

class TfrmZYSF_DanBaoCir : public TGuaranteeListWindow {
    Q_OBJECT
public:
    explicit TfrmZYSF_DanBaoCir(QMdiArea* area = nullptr) : TGuaranteeListWindow(QStringLiteral("1"), area) {}
};
class TfrmZYSF_QianFeiGL : public TGuaranteeListWindow {
    Q_OBJECT
public:
    explicit TfrmZYSF_QianFeiGL(QMdiArea* area = nullptr) : TGuaranteeListWindow(QStringLiteral("2"), area) {}
};
