#pragma once
// 人员信息导入管理: students from an Excel 97-2003 workbook (sheet "学生信息") into the patient
// master under the import fee class, and the listed patients moved between that class (公费) and
// self-pay (自费). The rules are TStudentImport; the window only shows them.
#include "foundation/db/dbconnection.h"
#include "foundation/ui/basewindows.h"
#include "platform/xlsreader/xlsreader.h"

#include <QDate>
#include <QString>

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QTabWidget;
class QWidget;
class TDBGridEh;
class TGridQuery;

class TStudentImport {
public:
    QString Caption = QStringLiteral("人员信息导入管理");
    QString FeeClass, FeeName, InsuranceClass;  // the import settings
    bool Postgraduate = false;                   // 研究生 (prefix "N"), else 本科生 ("S")
    TWorkbook Workbook;
    TWorkbookSheet Sheet;
    bool Connected = false;

    void ReadSettings();
    bool CanImport() const { return !FeeClass.isEmpty() && !FeeName.isEmpty() && !InsuranceClass.isEmpty(); }
    QString Kind() const { return Postgraduate ? QStringLiteral("研究生") : QStringLiteral("本科生"); }
    QString PanelText() const;
    // 打开文件 and 刷 新: the sheet read; the failure window shown otherwise.
    bool OpenWorkbook(const QString& path);
    bool ReadSheet();
    void Disconnect();
    // 导入数据 (after its question): one unit; the rows refused, with why, are listed in the box.
    bool Import();
    // The rows refused by the last import: "第N行 病历号: why".
    QStringList Refused;

    // 查 询: the list's statement and values. `fee`: 0 全部, 1 公费, 2 自费.
    struct Filter {
        QString from, to;
        int fee = 0;
        bool byDate = true;
        QDate first, last;
    };
    QString ListWhere(const Filter& f, DbBinds& binds) const;
    // 修改费别 for the listed patients: one statement; false after a failure (shown).
    bool ChangeFeeClass(const QStringList& ids, bool toPublic);
};

class TfrmMZYS_RYXXDRGL : public TfrmOperateModel {
    Q_OBJECT
public:
    explicit TfrmMZYS_RYXXDRGL(QMdiArea* area = nullptr);
    TStudentImport& Rules() { return rules_; }
    QTabWidget* PageControl1;
    QRadioButton *rbBKS, *rbYJS;
    QLabel* pnlDRFB;
    QPushButton *btnOpen, *btnDisconnect, *btnRefreshSheet, *btnImport;
    QProgressBar* ProgressBar1;
    QTableWidget* gridSheet;
    QLineEdit *edBLH1, *edBLH2;
    QRadioButton *rbAll, *rbPublic, *rbSelf;
    QCheckBox* cbCZRQ;
    QDateEdit *dtFrom, *dtTo;
    QPushButton *btnQuery, *btnChange;
    QWidget* pnlChange;
    QRadioButton *rbToPublic, *rbToSelf;
    QPushButton *btnChangeOK, *btnChangeCancel;
    TDBGridEh* gridPatients;
    TGridQuery* qryPatients;
    QTableWidget* gridFooter;  // "总计：" under the first column, the count under the record number

    void OpenFile(const QString& path);
    void ShowSheet();
    void Query();
    void ConfirmChange();
    void ImportData();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TStudentImport rules_;
    QPoint dragFrom_;
};
