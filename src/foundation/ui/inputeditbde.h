#pragma once
// The look-up edit of the data windows (TInputEditBDE) and its popup list (TfrmdisplayinputBDE):
// the operator types part of a code, a name, pinyin initials or a wubi code and picks a row of a
// dictionary; the edit keeps every column of the chosen row in SelectedValues.
//
// Typed text is folded before it is matched: full-width letters, digits and signs become their
// half-width forms and letters lower case, and the columns are compared lower-cased, so "ZS",
// "zs" and "ＺＳ" find the same rows. Wubi codes are matched as the dictionary keeps them; nothing
// derives them. A typed "%", "_" or "\" is matched as that character; every typed text reaches the
// server as a bound value.
#include "foundation/db/dbconnection.h"
#include "foundation/loadedparameters.h"

#include <QLineEdit>
#include <QStringList>
#include <QWidget>

class QLabel;
class QMenu;
class QPlainTextEdit;
class QTableView;
class QToolButton;
class TGridQuery;
class TfrmdisplayinputBDE;

// Full-width forms to half-width (NFKC), trimmed, lower case.
QString FoldLookupText(const QString& typed);
// The text with "\", "%" and "_" escaped for a LIKE with the escape character "\".
QString EscapeLikeText(const QString& text);
// The LIKE pattern of a folded text: "t%", "%t%" or "%t1%t2%...%".
QString LookupLikePattern(const QString& folded, TPPFXValue mode);
// "lower(cast(column as text)) like :param escape '\'": the form every look-up matches with.
QString LookupLikeCondition(const QString& column, const QString& param);

enum TDBTValue { dvOracle, dvSQL, dvOther };

class TQueryOption {
public:
    int RecordNumber = 30;
    QString TableName;
    int FieldNumber = 0;
    // Four lines per listed column: name (may be qualified "T.COL"), caption, width, "是" when shown.
    QStringList FieldList;
    QString MemoFieldName;
    bool DisplayMemo = false;
    QString ColorFieldName;
    QString FilterStr;  // program text: an extra condition of every look-up
    bool ShowAllFields = false;
    QString InputFieldBM, InputFieldMC, InputFieldPYM, InputFieldWBM;

    // Appends one listed column (four lines) and counts it.
    void AddField(const QString& name, const QString& caption, int width, bool visible = true);
    QString FieldName(int i) const { return FieldList.value(i * 4).trimmed(); }
    // The name the result carries: the part after the first ".".
    QString ShownName(int i) const;
    QString FieldCaption(int i) const { return FieldList.value(i * 4 + 1); }
    int FieldWidth(int i) const { return FieldList.value(i * 4 + 2).trimmed().toInt(); }
    bool FieldVisible(int i) const { return FieldList.value(i * 4 + 3).trimmed() == QStringLiteral("是"); }
};

// The operators' look-up on VW_SF_SFY000: 姓名, 胸卡号, 拼音编码, 五笔编码 and 所在部门, found by badge,
// name, pinyin or wubi code.
TQueryOption OperatorLookupOption();

struct TLookupStatement {
    QString sql;
    DbBinds binds;
};

// The look-up statement for the typed text. `forList`: the popup's list, which also orders a
// match-anywhere search by where the text stands in the searched column.
TLookupStatement BuildLookupStatement(const TQueryOption& o, TSRMValue field, TPPFXValue mode, TDBTValue db,
                                      const QString& orderField, const QString& orderField1, const QString& typed,
                                      bool forList);

class TInputEditBDE : public QLineEdit {
    Q_OBJECT
public:
    explicit TInputEditBDE(QWidget* parent = nullptr);
    ~TInputEditBDE() override;

    TQueryOption& QueryOption() { return option_; }
    const TQueryOption& QueryOption() const { return option_; }
    void setQueryOption(const TQueryOption& o) { option_ = o; }

    QString DataBaseName() const { return dataBaseName_; }
    void setDataBaseName(const QString& name) { dataBaseName_ = name; }
    TDBTValue DataBaseType() const { return dbType_; }
    void setDataBaseType(TDBTValue t) { dbType_ = t; }
    TPPFXValue PPFX() const { return ppfx_; }
    void setPPFX(TPPFXValue v) { ppfx_ = v; }
    TSRMValue InputFieldIndex() const { return field_; }
    void setInputFieldIndex(TSRMValue v) { field_ = v; }
    bool EnterBh() const { return enterBh_; }
    void setEnterBh(bool on) { enterBh_ = on; }
    bool ActAsEdit() const { return actAsEdit_; }
    void setActAsEdit(bool on) { actAsEdit_ = on; }
    int DispWinWidth() const { return dispWinWidth_; }
    void setDispWinWidth(int w) { dispWinWidth_ = w; }
    bool DispWinAutoFitColWidth() const { return autoFit_; }
    void setDispWinAutoFitColWidth(bool on) { autoFit_ = on; }
    QString OrderField() const { return orderField_; }
    void setOrderField(const QString& f) { orderField_ = f; }
    QString OrderField1() const { return orderField1_; }
    void setOrderField1(const QString& f) { orderField1_ = f; }

    // The operator's defaults (DefaultInputFieldIndex, DefaultPPFX) and a row limit, as windows
    // hand them to their look-up edits when they show.
    void TakeOperatorDefaults(int recordNumber);

    // The texts of every column of the row last chosen; index 0 is what the edit shows.
    const QStringList& SelectedValues() const { return selected_; }
    // Forgets the row last chosen: leaving the edit then counts as leaving it without a choice.
    void ForgetChoice() { selected_.clear(); }

    // The direct look-up (only with EnterBh): true exactly when one row matches the text.
    bool LookupByText(const QString& text);

    TfrmdisplayinputBDE* Popup() const { return popup_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    friend class TfrmdisplayinputBDE;
    bool KeyDown(QKeyEvent* e);
    void KeyUp(QKeyEvent* e);
    void OpenPopup();

    TQueryOption option_;
    QString dataBaseName_;
    TDBTValue dbType_ = dvOracle;
    TPPFXValue ppfx_ = pvXHPP;
    TSRMValue field_ = svBM;
    bool enterBh_ = false;
    bool actAsEdit_ = false;
    int dispWinWidth_ = 0;
    bool autoFit_ = true;
    QString orderField_, orderField1_;
    QStringList selected_;
    TfrmdisplayinputBDE* popup_;
};

// The popup list of one look-up edit: shown and hidden, never recreated.
class TfrmdisplayinputBDE : public QWidget {
    Q_OBJECT
public:
    explicit TfrmdisplayinputBDE(TInputEditBDE* edit);
    ~TfrmdisplayinputBDE() override;

    QLineEdit* EditInput() const { return editInput_; }
    QTableView* Grid() const { return grid_; }
    TGridQuery* Query() const { return query_; }
    int CurrentRow() const;
    QLabel* ResultLabel() const { return result_; }
    QToolButton* InputFieldButton() const { return btnField_; }
    QToolButton* PPFXButton() const { return btnPPFX_; }

    void RefreshList();
    void Choose();
    void Cancel();
    void CycleInputField();
    void CyclePPFX();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    friend class TInputEditBDE;
    class ListModel;
    void ShowPosted();
    void PrepareShow();
    void SetSearchTextSilently(const QString& text);
    void MoveRow(int delta);
    void SetCurrentRow(int row);
    void UpdateButtons();
    void UpdateResult();
    bool HandleKey(QKeyEvent* e);

    TInputEditBDE* edit_;
    QLineEdit* editInput_;
    QLabel* result_;
    QToolButton* btnField_;
    QToolButton* btnPPFX_;
    QMenu* menuField_;
    QMenu* menuPPFX_;
    QTableView* grid_;
    QWidget* rowLabels_;
    QPlainTextEdit* memo_;
    TGridQuery* query_;
    ListModel* model_;
    bool markedForShow_ = false;
    bool silent_ = false;
};
