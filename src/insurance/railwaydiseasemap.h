#pragma once
// "广铁医保疾病目录对应": the hospital's ICD diagnoses (XT_ICD900) mapped to the railway scheme's
// disease codes (SF_GTICD9) through XT_ICD900.GTICD9. Edits are kept in the window until 保存,
// which writes them all in one unit; a failed save keeps them for another try.
#include <QHash>
#include <QString>
#include <QWidget>

class QLabel;
class QRadioButton;
class QToolButton;
class TDBGridEh;
class TDbGridEhFilter;
class TGridQuery;
class TInputEditBDE;

// The list statement; :filter 0 全部, 1 已对应 (a railway code), 2 未对应 (none). Rows in ICD900
// order when read in batches by that key.
QString RailwayDiseaseMapSql();
// Writes the railway code of each ICD900 (empty: not mapped) in the open unit of the main
// connection; the caller commits. Database errors propagate.
void SaveRailwayDiseaseMappings(const QHash<QString, QString>& codes);

class TFrmMZSF_GTJBDY : public QWidget {
    Q_OBJECT
public:
    explicit TFrmMZSF_GTJBDY(QWidget* parent = nullptr);

    void Refresh();
    void ToolButton3Click();  // 修改
    void tbsaveClick();
    void TBCancleClick();
    void ToolButton8Click();  // 查找: the grid's filter
    void ShowIEdt(const QString& startText);
    void InpEdtJbzdExit();

    // ICD900 of the row being edited.
    QString EditedIcdCode;
    // Whether the mapped-name column takes a pick now.
    bool MappingEditable() const { return editable_; }
    // The edits not yet saved: ICD900 → railway code.
    const QHash<QString, QString>& PendingCodes() const { return pending_; }
    int ListedCount() const { return listed_; }

    QToolButton* ToolButton3;
    QToolButton* ToolButton4;
    QToolButton* ToolButton8;
    QToolButton* tbsave;
    QToolButton* TBCancle;
    QToolButton* ToolButton5;
    QToolButton* btnFirst;
    QToolButton* btnPrior;
    QToolButton* btnNext;
    QToolButton* btnLast;
    QRadioButton* RBqb;
    QRadioButton* RBydy;
    QRadioButton* RBwdy;
    TDBGridEh* DBGdybdy;
    TGridQuery* Qryybdy;
    TInputEditBDE* InpEdtJbzd;
    TDbGridEhFilter* DbGridEhFilter1;
    QLabel* lblFooter;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int filter() const;
    void setEditing(bool on);
    void moveToNextEditableColumn();
    bool locate(const QString& icd);
    bool gridKey(QKeyEvent* e);
    void postOpenKey();
    int openKey_ = 0;
    QHash<QString, QString> pending_;
    QString pickOldName_;
    bool editable_ = false;
    bool shownOnce_ = false;
    int listed_ = 0;
    int pickRow_ = -1;
};
