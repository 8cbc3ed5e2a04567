#pragma once
// The finance windows of receipt stock: "门诊票据领用管理" (books listed, issued, edited, deleted,
// put into and out of use, their papers shown), "门诊票据使用稽核" (every paper of a period, its
// footers, the hand-in sheets' audit mark and each paper opened again), "票据核销管理" with its
// dialog "票据核销", and "票据重新转入打印或作废" (failed transfers sent again).
#include "foundation/ui/basewindows.h"
#include "receipts/receiptstock.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStatusBar;
class QTableWidget;
class QTimeEdit;
class TDBGridEh;
class TDbGridEhFilter;
class TGridQuery;
class TGridReportHost;
class TInputEditBDE;

class TfrmMZSF_PJGL00 : public TfrmOperateModel {
    Q_OBJECT
public:
    explicit TfrmMZSF_PJGL00(QMdiArea* area = nullptr);

    ReceiptStock::BookFilter Filter() const;
    // Re-reads the book list (after a write of the window: on the main session).
    void QueryBooks(bool afterWrite = false);
    void ToggleBookInUse();
    void AddBook();
    void EditBook();
    void DeleteBook();
    void PrintBooks();
    // Whether record `record` is drawn blue (not in use, not used up) or red (used up).
    QColor RowColour(int record) const;

    QComboBox* edPJLXMC;
    TInputEditBDE* edPJSYR0;
    TInputEditBDE* edCZY000;
    QComboBox* edPJZT00;
    QDateEdit *edFromDate, *edToDate;
    QPushButton *BitBtn1, *BitBtn2;
    TDBGridEh* DBGrid1;
    TGridQuery* qryBooks;
    TDBGridEh* DBGrid2;
    TGridQuery* qryUse;
    QPushButton *btnAdd, *btnEdit, *btnDel, *BtnSave, *BtnTSDY;
    QCheckBox* ckShowSY;

protected:
    void showEvent(QShowEvent* e) override;
    void FormKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift) override;

private:
    void rowChanged();
    QString field(const char* name) const;
    void openDialog(const QString& mode);
    bool shown_ = false;
};

class TfrmMZSF_PJ0000_JH0000 : public TfrmOperateModel {
    Q_OBJECT
public:
    explicit TfrmMZSF_PJ0000_JH0000(QMdiArea* area = nullptr);
    ~TfrmMZSF_PJ0000_JH0000() override;

    ReceiptStock::AuditFilter Filter() const;
    void QueryReceiptUse();
    // The footers as shown: "票据数:", the count, "票面合计:" and the sums, by column field.
    QString FooterText(const QString& field) const;
    // The current row's value of a field; empty without a row.
    QString Value(const QString& field) const;
    // The text and background colour of record `record` of the main list.
    QColor TextColour(int record) const;
    QColor BackColour(int record) const;

    void ShowReceiptDetail();
    void PreviewSlipCopy(qint64 receiptId);
    void PreviewFeeList(qint64 settlementNo);
    void ShowSettlement();
    void ShowFeeList();
    void MarkAudited(bool audited);
    void PrintList();
    // The list's print on a report host: title, period, operator, the columns and footers.
    void BuildPrint(TGridReportHost& form);
    void PrintSpecial();
    void ReadCard();
    // Enables 审核 and 取消审核 by the current row's mark, as the pop-up does when it opens.
    void PrepareMenu();

    QDateEdit *edFromDate, *edToDate;
    QTimeEdit *edFromTime, *edToTime;
    QComboBox* edPJLXMC;
    TInputEditBDE* edCZY000;
    QLineEdit *edGHH000, *edBRBLH0, *edICKH00;
    QPushButton* BtnReadK;
    QComboBox* edYYJC00;
    QComboBox* CBPJZT;
    QPushButton *BtnQuery, *BitBtn1;
    TDBGridEh* DBGridEh1;
    TGridQuery* qryUse;
    TDBGridEh* DBGridEh3;
    TGridQuery* qryPrint;
    QTableWidget* footer;
    QPushButton *BtnTSDY, *BtnPrint, *btnDetail, *btnQDMX;
    QMenu* PopupMenu1;
    QAction *actSettlement, *actFeeList, *actFilter, *actRefresh, *actAudit, *actUnaudit;
    TDbGridEhFilter* filter;

protected:
    void showEvent(QShowEvent* e) override;
    void FormKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift) override;

private:
    void rowChanged();
    void updateButtons();
    void fillFooter();
    void syncFooter();
    void previewInvoice();
    void previewPrepay();
    void previewHandIn();
    QString period() const;
    ReceiptStock::AuditTotals totals_, printTotals_;
    bool invoiceColumnsHidden_ = false;
    bool shown_ = false;
};

class TFrmMZSF_PJHX00 : public TfrmRootModel {
    Q_OBJECT
public:
    explicit TFrmMZSF_PJHX00(QWidget* parent = nullptr);
    QString OperationFlag = QStringLiteral("0");
    QString BookId = QStringLiteral("0");
    QString WriteOffId;

    void ClearFields();
    void FillTypes();
    void LoadWriteOff();
    void UpdateCount();
    void BtnOKClick();

    QComboBox* ExpComPJLX;
    TInputEditBDE* edSFY;
    QLineEdit *EditPJQZ, *EditQSH, *EditZZH, *EditPJZS, *EditPJZJE, *EditYXPJS, *EditYXPJJE, *EditZFPJS, *EditZFPJJE;
    QDateEdit *edFromDate, *edToDate;
    QPushButton *BtnOK, *BtnClose;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void FormKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift) override;

private:
    qint64 cashier() const;
    qint64 loadedCashier_ = 0;
};

class TFrmMZSF_PJHXGL : public TfrmOperateModel {
    Q_OBJECT
public:
    explicit TFrmMZSF_PJHXGL(QMdiArea* area = nullptr);
    void Query();
    void OpenDialog(const QString& flag);

    QComboBox* edPJLXMC;
    TInputEditBDE* edPJSYR0;
    QDateEdit *edFromDate, *edToDate;
    QPushButton *BtnQuery, *BtnClose, *BtnAdd, *BtnEdit, *BtnDelete;
    TDBGridEh* DBGridEhHX;
    TGridQuery* qryHX;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void rowChanged();
    bool shown_ = false;
};

class TfrmMZSF_MZPJCXZR : public TfrmOperateModel {
    Q_OBJECT
public:
    explicit TfrmMZSF_MZPJCXZR(QMdiArea* area = nullptr);
    void QueryTransfers(bool afterWrite = false);
    void btnCXZRClick();

    QDateEdit *edFromDate, *edToDate;
    QTimeEdit *edFromTime, *edToTime;
    TInputEditBDE* edCZY000;
    QComboBox* exPjzt00;
    QPushButton *BtnQuery, *btnCXZR, *BtnExit, *BtnPrint;
    TDBGridEh* DBGrid1;
    TGridQuery* qryLog;
    QStatusBar* StatusBar1;

protected:
    void showEvent(QShowEvent* e) override;
    void FormKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift) override;

private:
    bool shown_ = false;
    QString caption_;
};
