#pragma once
// The inline-grid dictionary windows: an edit panel with a tool bar above a read-only list of
// every row of a code table. Selecting a row copies it into the panel; 增加 empties the panel for
// a new row; 保存 writes the panel through the table's procedure with an operation flag ("1" add,
// "2" edit, "3" delete) and reads the list again. A member is a declaration: its list and key,
// its fields, checks, procedure parameters in their order, Enter chain, arrow-key rules and print;
// what a member adds of its own (registration fees) comes in through the hooks.
//
// Each write is a unit of its own: "Commit" on a blank AS_YHMSG0, "RollBack" otherwise.
#include "foundation/ui/basewindows.h"
#include "foundation/ui/dbgrid.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

class QLabel;
class TInputEditBDE;
class QPushButton;
class QWidget;
class TDictionaryGridRules;

struct TGridField {
    enum Kind {
        Line,      // a line edit
        YesNo,     // a combo box of "Y", "N" that also takes typed text
        Rights,    // the registration categories' rights box: four entries with a value each
        Time,      // a time picker, its text "HH:NN:SS"
        Lookup,    // the fee-item look-up edit
        Category,  // a combo box of category names that also takes typed text
        Hidden,    // a hidden edit
        ReadOnly,  // shown, not typed into, no tab stop
        Pick,      // a drop-down list of names with a value behind each (the member's itemsSql)
        NoYes,     // a drop-down list of "N", "Y"
        DeptLookup,  // a look-up edit the member configures (configureLookup)
        Radio,     // a radio button: "1" checked, "0" not
        Check,     // a check box: "1" checked, "0" not
    };
    QString objectName, column, label;
    Kind kind = Line;
    int maxLength = 0;  // 0: no limit
};

struct TGridColumnTitle {
    QString field, title;
    int width = 90;
};

// One parameter of the member's procedure, in the procedure's order.
struct TGridParam {
    enum Source {
        Key,          // CurrentKey (a number, or the text of a text key)
        Typed,        // the field's text as it stands
        Trimmed,      // the field's text trimmed
        RightsValue,  // the value behind the rights box's entry
        Number,       // the field's text as a number (none when it is no number)
        Flag,         // OperationFlag
        Output,       // AS_YHMSG0 and AS_SYSMSG
        Custom,       // the member's paramValue
        Value,        // the value behind the chosen entry of a Pick field, as a number (none when none)
    };
    QString name;
    Source source = Typed;
    QString field;
};

struct TGridCheck {
    enum Kind {
        Blank,          // the trimmed text blank
        YesNoTrimmed,   // the trimmed text neither "Y" nor "N"
        YesNoBlankIsY,  // empty becomes "Y"; then the text as typed neither "Y" nor "N"
        Rights,         // the rights box's text matching none of its entries
    };
    Kind kind = Blank;
    QString field, message, caption;
};

struct TDictionaryGridMember {
    QString className;  // TfrmMZSF_...
    QString caption;
    QString status;      // the status bar's text (empty: none)
    QString listSql;     // the rows, ordered by key
    QString key;         // the key column
    bool textKey = false;
    QList<TGridField> fields;
    QList<TGridColumnTitle> columns;
    QString procedure;
    QList<TGridParam> params;
    QString nameField;      // focused by 增加 and by Enter in the grid
    QString useFlagField;   // account categories: the name and the use flag decide the questions
    bool codes = true;      // Enter in the name fills 拼音编码 and 五笔编码 from SP_YK_GETPYWB
    QList<TGridCheck> checks;
    QStringList enterChain;     // the fields Enter walks, "grid" for the list; the last goes back to the first
    bool nameEnterNeedsText = false;  // Enter in the name moves on only when its trimmed text is not blank
    QStringList compared;       // fields compared with their columns on Up and Down
    bool arrows = true;         // Up and Down move the list (step with the save questions)
    QStringList arrowControls;  // controls that keep Up and Down to themselves ("grid" for the list)
    bool gridEnterToName = false;
    bool print = false;
    bool updateButton = false;  // 修改(&U): writes the panel as it is, without the checks
    bool addAskAlways = false;  // 增加 asks whenever a new row is pending, whatever the name holds
    bool outOfUseRed = false;   // the list has SFYX00: rows out of use are drawn in red
    QHash<QString, QString> addValues;  // what 增加 puts into fields instead of emptying them

    QHash<QString, QString> itemsSql;  // a Pick field's entries: name and value columns, in order
    bool switchButton = false;         // the "停用"/"启用" button beside the tool bar
    bool gridFilter = false;           // a double-click filters the list by its column; 刷新 and closing clear it
    bool codesOnLeave = false;         // leaving the name fills the codes as Enter does (without moving on)
    bool lookupPreferences = false;    // showing the window gives the look-up edits the operator's search field, rows and match
    QHash<QString, QString> enterTo;   // Enter in a field outside the chain moves to this one

    // Hooks of members with logic of their own.
    std::function<bool(TDictionaryGridRules&)> extraChecks;     // after the declared checks
    std::function<void(TDictionaryGridRules&)> afterRowChange;  // after a row was copied into the panel
    std::function<void(TDictionaryGridRules&)> afterAdd;        // after 增加 emptied the panel
    std::function<QString(const TDictionaryGridRules&)> addQuestionText;  // the text 增加 asks on (default: the name)
    std::function<void(TDictionaryGridRules&)> lookupLeft;      // the focus left the look-up edit
    std::function<void(const QString& field, TInputEditBDE* edit)> configureLookup;  // DeptLookup fields
    std::function<QVariant(const TDictionaryGridRules&, const QString& param)> paramValue;  // Custom parameters
    std::function<bool(TDictionaryGridRules&)> write;           // in place of the procedure: the write step
    std::function<void(TDictionaryGridRules&)> deleteStep;      // in place of the flag "3" write (删除 and the switch)
    std::function<QString(const TDictionaryGridRules&)> switchCaption;
    std::function<void(TDictionaryGridRules&, const QString& field)> fieldClicked;  // a Radio or Check clicked
    std::function<bool(const TDictionaryGridRules&)> differs;   // more of the panel compared on Up and Down
};

// What the rules need of the window: the panel's texts and focus, and word of a new current row.
class TDictionaryPanel {
public:
    virtual ~TDictionaryPanel() = default;
    virtual QString Text(const QString& field) const = 0;
    virtual void SetText(const QString& field, const QString& text) = 0;
    virtual void Focus(const QString& field) = 0;  // "grid" for the list
    virtual void StateChanged() = 0;               // buttons and current row to be shown again
    // The value behind a Pick field's entry (empty when none is chosen).
    virtual QString Value(const QString& field) const { return Text(field); }
    // The texts of the row a look-up edit last picked (empty: no pick).
    virtual QStringList Picked(const QString&) const { return {}; }
    virtual void SetEnabled(const QString&, bool) {}
    virtual void SetItems(const QString&, const QStringList&, const QStringList&) {}
    virtual QStringList ItemTexts(const QString&) const { return {}; }
};

// The rules of one member, without pixels.
class TDictionaryGridRules {
public:
    TDictionaryGridRules(const TDictionaryGridMember& member, TDictionaryPanel& panel);

    const TDictionaryGridMember& Member() const { return member_; }
    TDictionaryPanel& Panel() const { return panel_; }
    TGridQuery Rows;
    QString OperationFlag = QStringLiteral("2");
    QVariant CurrentKey = 0;  // the key of the row last copied into the panel (0 when none)
    int Row() const { return row_; }
    QVariant Remembered;  // a row to come back to on 刷新 (the staff departments' switch)
    bool SaveEnabled() const { return saveEnabled_; }
    bool RowsEnabled() const { return Rows.Active() && !Rows.IsEmpty(); }  // 删除, 打印, 修改(&U)

    // Showing the window: the list read, the first row current.
    void Open();
    // A new current row (also after each read of the list).
    void RowChanged(int row);
    void Add();
    // 保存(&S): the checks, the write, the list read again. True when the write succeeded.
    bool Save();
    // 修改(&U): the write of the panel as it is, then the list read again from its first row.
    void Update();
    void Delete();
    void Refresh();
    // Enter in the name: the codes filled unless both are there; then the focus moves on.
    void NameEnter();
    // The codes filled from the name when one of them is empty (the name not blank).
    void FillCodes();
    // Up or Down in the window: the save questions, then the next or previous row.
    void Arrow(bool down);
    // Re-reads the list, the row of `key` current (the first row when it is gone).
    void RereadAt(const QVariant& key);
    // A column's text of the current row.
    QString RowText(const QString& column) const;
    // The rights box's value of a text (-1: no entry).
    static int RightsValueOf(const QString& text);
    static QString RightsTextOf(int value);  // empty: no entry
    static const QStringList& RightsTexts();

private:
    bool RunChecks();
    bool Write();
    void Reread(int row);
    int RowOfKey(const QVariant& key) const;
    QString QuestionText() const;
    bool PanelDiffers() const;
    const TGridField* FieldOf(const QString& name) const;

    const TDictionaryGridMember& member_;
    TDictionaryPanel& panel_;
    int row_ = -1;
    bool saveEnabled_ = false;
};

// The members: the eight code tables and the registration fees, by class name.
const TDictionaryGridMember* DictionaryGridMember(const QString& className);
QStringList DictionaryGridMembers();

class TDbGridEhFilter;
class TDictionaryGridForm : public TfrmOperateModel, public TDictionaryPanel {
    Q_OBJECT
public:
    explicit TDictionaryGridForm(const TDictionaryGridMember& member, QMdiArea* area = nullptr);

    TDictionaryGridRules& Rules() { return rules_; }
    QWidget* Field(const QString& name) const { return fields_.value(name); }
    QPushButton *btnSwitch = nullptr;
    QPushButton *btnAdd, *btnUpdate = nullptr, *btnSave, *btnDelete, *btnRefresh, *btnPrint, *btnExit;
    TDBGridEh* dbgrid = nullptr;
    TDbGridEhFilter* DbGridFilter = nullptr;
    QLabel* StatusBar1 = nullptr;

    void Print();

    QString Text(const QString& field) const override;
    void SetText(const QString& field, const QString& text) override;
    void Focus(const QString& field) override;
    void StateChanged() override;
    QString Value(const QString& field) const override;
    QStringList Picked(const QString& field) const override;
    void SetEnabled(const QString& field, bool on) override;
    void SetItems(const QString& field, const QStringList& texts, const QStringList& values) override;
    QStringList ItemTexts(const QString& field) const override;

protected:
    void showEvent(QShowEvent* event) override;
    void FormKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* Build(const TGridField& f);
    QString NameOf(const QObject* sender) const;
    void FillCategories();
    const TDictionaryGridMember& member_;
    TDictionaryGridRules rules_;
    QHash<QString, QWidget*> fields_;
    bool shown_ = false;
    bool moving_ = false;
};
