#pragma once
// The receipt reports: the daily receipt use per cashier and book with its per-serial detail, the
// write-off sheet printed onto its pre-printed form, the use per book with its voided serials, the
// issued books, the void log, the recovery report and the invoice use per cashier. All of them only
// read, on the report connection; the daily report's batch is kept for its detail.
#include "printing/reportform.h"
#include "reports/reportwindow.h"

#include <QDialog>
#include <memory>

class QComboBox;
class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class TExpandComboBox;
class TDbGridFilter;

// Hospitals whose receipt use query shows the self-paid cash column and the cash line.
extern QStringList ReceiptQueryCashLineSite;

namespace ReceiptReports {
// A serial typed into a range: digits of one book's width (compared as numbers) or anything else
// (compared as length, then text, which is number order for digits).
struct SerialRange {
    QString first, last;  // trimmed
    bool given() const { return !first.isEmpty() && !last.isEmpty(); }
    // " and <cond>" on the serial column `column`, binds under `prefix`.
    QString Condition(const QString& column, DbBinds& binds, const QString& prefix = QStringLiteral("s")) const;
};

// The daily report's list over batch `batch`, with the period's write-offs when `withWriteOffs`.
TReportSql DailyUseList(qint64 batch, bool withWriteOffs, const QString& fromDate, const QString& toDate);
// A procedure message of the daily report that is no failure: only with SF_SFTXXTWSYFP "Y" and
// "未找到满足条件" in it.
bool DailyUseMessagePasses(const QString& message, const QString& parameter);

// The write-off sheet's geometry in millimetres and how a parameter row sets two of its values.
struct SheetGeometry {
    double top = 10, left = 10, width = 194, length = 106.1;
    // "a,b": a before the first comma, b the whole trimmed text after it (the text without one).
    static std::pair<double, double> Split(const QString& value);
};
// The sheet's figures as the window holds them.
struct SheetFields {
    QString hospital, typeName, year, month, books, book, filler, first, last, used, amount, voided;
    QStringList voidedSerials;
};
std::unique_ptr<ReportForm> MakeWriteOffSheet(const SheetGeometry& g, const SheetFields& f);
}  // namespace ReceiptReports

// 门诊票据使用情况日报表
class TfrmZYSF_ZYPJQK_RBB000 : public ReportWindow {
    Q_OBJECT
public:
    explicit TfrmZYSF_ZYPJQK_RBB000(QMdiArea* area = nullptr);
    void BtnQueryClick();
    void OpenDetail();  // the double-click
    qint64 BatchId() const { return batch_; }

    QComboBox* edPJLXMC;
    QLineEdit *UMEdtQspjh, *UMEdtZzpjh;
    TDBGridEh* DBGrid1;  // the list print's columns (hidden)

private:
    friend TReportSpec dailyUseSpec(TfrmZYSF_ZYPJQK_RBB000* self);
    qint64 batch_ = 0;
    TReportSql list_;
};

// 门诊票据使用情况日报表明细
class TfrmZYSF_ZYPJQK_RBB0MX : public QDialog {
    Q_OBJECT
public:
    TfrmZYSF_ZYPJQK_RBB0MX(QWidget* parent, qint64 batch, const QString& type, const QString& cashier);
    void Load();  // on show and 统计(&U)
    void BtnPrintClick();
    void BtnTSDYClick();

    QComboBox* ComboBox1;
    TDBGridEh* DBGrid1;
    TGridQuery* qryDetail;
    QPushButton *Button1, *BtnPrint, *BtnTSDY, *BtnExit;
    TDbGridFilter* filter;

protected:
    void showEvent(QShowEvent* e) override;

private:
    qint64 batch_;
    QString type_, cashier_;
    bool shown_ = false;
};

// 门诊收费票据使用核销情况
class TfrmMZSF_MZPJSYHXQK : public TfrmOperateModel {
    Q_OBJECT
public:
    explicit TfrmMZSF_MZPJSYHXQK(QMdiArea* area = nullptr);
    void btnOKClick();
    void BtnPrintClick();
    ReceiptReports::SheetFields Fields() const;
    const ReceiptReports::SheetGeometry& Geometry() const { return geometry_; }

    TExpandComboBox* ECbBox;
    QLineEdit *edYear, *edYue, *Edit3, *Edit4, *edTZR, *edPJQZMC, *edQSPJH, *edZZPJH, *edPJSYS, *edPJSYJE, *edPJZFS;
    QPlainTextEdit* mPJZFHM;
    QPushButton *btnOK, *BtnPrint, *BtnCancel;

protected:
    void showEvent(QShowEvent* e) override;
    void FormKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift) override;

private:
    void ReadGeometry();
    ReceiptReports::SheetGeometry geometry_;
    bool shown_ = false;
};

// 门诊票据使用情况查询
class TFrmMZSF_PJSYQKCX : public TfrmOperateModel {
    Q_OBJECT
public:
    explicit TFrmMZSF_PJSYQKCX(QMdiArea* area = nullptr);
    void BtnQueryClick();
    void BtnPrintClick();
    void DBGrid1CellClick();
    void N1Click();  // 作废详细信息
    bool CashLine() const;

    QComboBox* edPJLXMC;
    QLineEdit *Edit1, *Edit2;
    TInputEditBDE* edCZY000;
    QPushButton *BtnQuery, *BtnPrint, *BtnExit;
    TDBGridEh* DBGrid1;
    TGridQuery* qryBooks;
    QStatusBar* StatusBar1;

protected:
    void showEvent(QShowEvent* e) override;

private:
    QString CashSum(bool ofBook);
    bool shown_ = false;
};

// 票据作废信息明细
class TfrmPJSYQKZFMX : public QDialog {
    Q_OBJECT
public:
    TfrmPJSYQKZFMX(QWidget* parent, const QString& type, const QString& first, const QString& last);
    void Load();
    void Button1Click();

    TDBGridEh* DBGrid1;
    TGridQuery* qryVoids;
    QTableWidget* footer;
    QPushButton *Button1, *btnExit;

protected:
    void showEvent(QShowEvent* e) override;

private:
    QString type_, first_, last_;
    QList<Money> sums_;
    bool shown_ = false;
};

// 门诊票据领用查询
class TFrmMZSF_MZPJLYCX : public TfrmOperateModel {
    Q_OBJECT
public:
    explicit TFrmMZSF_MZPJLYCX(QMdiArea* area = nullptr);
    void BtnQueryClick();
    void BtnPrintClick();

    TInputEditBDE* edPJSYR0;
    TExpandComboBox *edPJLXMC, *edYYJC00;
    QComboBox* edPJZT00;
    QLineEdit *UMEdtQspjh, *UMEdtZzpjh;
    QPushButton *BtnQuery, *BtnPrint, *BtnExit;
    TDBGridEh* DBGrid1;
    TGridQuery* qryBooks;

protected:
    void showEvent(QShowEvent* e) override;

private:
    bool shown_ = false;
};

// 票据作废操作日志查询
class TFrmMZSF_PJZFCZCX : public TfrmOperateModel {
    Q_OBJECT
public:
    explicit TFrmMZSF_PJZFCZCX(QMdiArea* area = nullptr);
    void BtnQueryClick();

    QComboBox* edPJLXMC;
    QLineEdit* edtPJXH;
    TInputEditBDE* edCZY000;
    QCheckBox* chk_czrq;
    QDateEdit *dtp_from, *dtp_end;
    QPushButton *BtnQuery, *BtnExit;
    TDBGridEh* DBGrid1;
    TGridQuery* qryLog;

protected:
    void showEvent(QShowEvent* e) override;

private:
    bool shown_ = false;
};

// 门诊票据回收明细报表
class TfrmZYSF_ZYPJHS_RBB000 : public ReportWindow {
    Q_OBJECT
public:
    explicit TfrmZYSF_ZYPJHS_RBB000(QMdiArea* area = nullptr);
    QComboBox* edPJLXMC;
};

// 门诊发票使用情况统计
class TfrmMZSF_MZPJQK_TJ0000 : public TfrmOperateModel {
    Q_OBJECT
public:
    explicit TfrmMZSF_MZPJQK_TJ0000(QMdiArea* area = nullptr);
    void BtnQueryClick();
    void btnTSPrintClick();
    QString QueriedAt() const { return queriedAt_; }

    QLineEdit *UMEdtQspjh, *UMEdtZzpjh, *Edit1;
    TExpandComboBox* edYYJC00;
    QPushButton *BtnQuery, *btnTSPrint, *BtnExit;
    TDBGridEh* DBGrid1;
    TGridQuery* qryUse;
    QTableWidget* footer;

protected:
    void showEvent(QShowEvent* e) override;
    void FormKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift) override;

private:
    QString queriedAt_;
    QList<Money> sums_;
    bool shown_ = false;
};
