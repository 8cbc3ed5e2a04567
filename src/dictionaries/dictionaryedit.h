#pragma once
// The dictionary edit dialog: a list window whose actions each open one modal dialog in a mode
// given by a mode text; the dialog saves through one stored procedure with an operation flag, and
// the list is read again when the dialog ends with OK. A member declares its modes (SetMode's
// table), its fields (component name, column, label, whether it takes Chinese text), the rule of
// 确定(&Q), its checks, its procedure and the procedure's parameters in their order.
//
// A save is a unit of its own: "Commit" when the procedure's AS_YHMSG0 is blank, "RollBack"
// otherwise; the dialog stays open after any failure, so nothing typed is lost, and ends with OK
// only after a save that succeeded.
#include "foundation/ui/basewindows.h"

#include <QList>
#include <QString>
#include <QStyledItemDelegate>
#include <QVariant>
#include <functional>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class StoredProc;
class TDBGridEh;
class TGridQuery;

struct TDictionaryMode {
    TDictionaryMode(QString text_ = {}, QString caption_ = {}, QString flag_ = {}, bool readOnly_ = false,
                    bool okShown_ = true, QString cancelCaption_ = {})
        : text(std::move(text_)), caption(std::move(caption_)), flag(std::move(flag_)), readOnly(readOnly_),
          okShown(okShown_), cancelCaption(std::move(cancelCaption_)) {}
    QString text;           // the mode text SetMode takes
    QString caption;        // the dialog's caption (empty: unchanged)
    QString flag;           // the operation flag sent to the procedure
    bool readOnly = false;  // every field read-only, combo boxes and date pickers disabled
    bool okShown = true;    // 确定(&Q) shown
    QString cancelCaption;  // 取消(&C)'s caption in this mode (empty: "取消(&C)")
};

struct TDictionaryField {
    enum Kind { Line, Combo, Date };
    constexpr TDictionaryField(const char* objectName_, const char* column_, const char* label_, bool chinese_ = false,
                               Kind kind_ = Line)
        : objectName(objectName_), column(column_), label(label_), chinese(chinese_), kind(kind_) {}
    const char* objectName;
    const char* column;  // the list row's column it is filled from (empty: none)
    const char* label;
    bool chinese = false;  // takes the operator's Chinese input method
    Kind kind = Line;
};

// One parameter of the save procedure: its name and, for an input, where its value comes from.
struct TDictionaryParam {
    QString name;
    std::function<QVariant()> value;  // empty: an output
};

// A save runs as one unit through RunProcedureUnit (foundation/ui/procedureunit.h).

// Rows out of use (SFYX00 not "Y") drawn in red, in a data grid.
class TOutOfUseRows : public QStyledItemDelegate {
public:
    TOutOfUseRows(TDBGridEh* grid, TGridQuery* rows);
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    TDBGridEh* grid_;
    TGridQuery* rows_;
};

class TDictionaryEditDialog : public TfrmRootModel {
    Q_OBJECT
public:
    void SetMode(const QString& modeText);
    const QString& ModeText() const { return mode_.text; }
    QString OperationFlag;

    QWidget* Field(const QString& objectName) const;
    // A field's text: a line edit's or combo box's text as typed, a date picker's "YYYYMMDD".
    QString Text(const QString& objectName) const;
    // Sets a field; a date picker takes "YYYYMMDD" (a blank or bad text gives today).
    void SetText(const QString& objectName, const QString& text);
    // Every declared field with a column from row `row` of `rows`.
    void FillFromRow(const TGridQuery& rows, int row);

    QPushButton* btnOK;
    QPushButton* btnCancel;

    // Re-evaluates 确定(&Q) by the member's rule.
    void UpdateOk();
    // 确定(&Q): the member's checks, then the save; OK when it succeeded.
    void Save();

protected:
    TDictionaryEditDialog(const char* objectName, const QString& procedure, QList<TDictionaryMode> modes,
                          QList<TDictionaryField> fields, QWidget* parent);
    // The fields as the member lays them out: a form of label and field rows, built from the
    // declaration; the member adds its own controls around them.
    QWidget* BuildFieldGrid(int columns, const QStringList& hidden = {});
    QLineEdit* Line(const char* name) const;
    QComboBox* Combo(const char* name) const;
    QDateEdit* Date(const char* name) const;

    virtual bool OkRule() const = 0;
    // Checks before the procedure; false stops the save (the check shows its own box).
    virtual bool Check() { return true; }
    virtual QList<TDictionaryParam> ProcedureParams() const = 0;
    // What ShowDbError shows for a database error while saving.
    virtual QString DbErrorTitle() const { return QStringLiteral("操作失败"); }
    virtual QString DbErrorMessage() const { return QStringLiteral("系统操作失败!"); }
    // After SetMode applied the declared mode.
    virtual void ModeApplied() {}

    void showEvent(QShowEvent* event) override;
    void FormKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift) override;

    const QList<TDictionaryField>& Fields() const { return fields_; }

private:
    QString procedure_;
    QList<TDictionaryMode> modes_;
    QList<TDictionaryField> fields_;
    TDictionaryMode mode_;
    QList<QWidget*> widgets_;
    bool shown_ = false;
};

// The pinyin and wubi initials of a name (SP_YK_GETPYWB); false, the failure shown, when the
// call failed.
bool GetInputCodes(const QString& name, QString& pinyin, QString& wubi);

// Opens `dialog` modally (it frees itself) and runs `reread` when it ends with OK.
bool OpenDictionaryDialog(TDictionaryEditDialog* dialog, const std::function<void()>& reread);
