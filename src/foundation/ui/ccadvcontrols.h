#pragma once
// The edit, combo box and date picker the print-template windows place on their forms.
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QStringList>

// An edit of a kind (text, whole number, float, money) with a decimal precision, showing a code
// while it has the focus and a name when it loses it (AutoBmMc).
class TCCAdvEdit : public QLineEdit {
    Q_OBJECT
public:
    enum TAdvEditType { etString, etNumeric, etFloat, etMoney };

    explicit TCCAdvEdit(QWidget* parent = nullptr);

    TAdvEditType EditType() const { return editType_; }
    void setEditType(TAdvEditType t) { editType_ = t; }
    int Precision() const { return precision_; }
    void setPrecision(int p) { precision_ = p < 0 ? 0 : p; }

    QString Bm() const { return bm_; }
    void setBm(const QString& v) { bm_ = v; }
    QString Mc() const { return mc_; }
    void setMc(const QString& v) { mc_ = v; }
    bool AutoBmMc() const { return autoBmMc_; }
    void setAutoBmMc(bool on) { autoBmMc_ = on; }
    int FixLength() const { return fixLength_; }
    void setFixLength(int n) { fixLength_ = n; }
    bool ClearXsZero() const { return clearXsZero_; }
    void setClearXsZero(bool on) { clearXsZero_ = on; }
    bool ZeroToEmpty() const { return zeroToEmpty_; }
    void setZeroToEmpty(bool on) { zeroToEmpty_ = on; }
    bool EnterToTab() const { return enterToTab_; }
    void setEnterToTab(bool on) { enterToTab_ = on; }

    // Settings for the windows that use the edit; the edit itself does nothing with them.
    bool AutoSaveBm = false;
    QString TableName;
    QString TableField;
    QString TableBmField;
    bool AutoSaveToDb = false;

    // What entering and leaving the edit do to its text (also run by the focus events).
    void DoEnter();
    void DoExit();

    // Trailing "0" after a decimal point removed from the end, then a point left bare; at most
    // `maxChars` characters (no limit when negative). A text without a point stays as it is.
    static QString RemoveTrailingZeros(const QString& text, int maxChars = -1);

protected:
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;

private:
    bool isDecimalKind() const { return editType_ == etFloat || editType_ == etMoney; }
    void padNumber();
    bool acceptsCharacter(QChar c) const;

    TAdvEditType editType_ = etString;
    int precision_ = 0;
    QString bm_;
    QString mc_;
    bool autoBmMc_ = false;
    int fixLength_ = 3;
    bool clearXsZero_ = true;
    bool zeroToEmpty_ = true;
    bool enterToTab_ = false;
    bool entered_ = false;  // the focus is here, perhaps in a window that is not active now
};

// A combo box that carries an id behind each item: ItemsId[i] belongs to item i.
class TCCAdvComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TCCAdvComboBox(QWidget* parent = nullptr);

    QStringList& ItemsId() { return itemsId_; }
    const QStringList& ItemsId() const { return itemsId_; }
    void setItemsId(const QStringList& ids) { itemsId_ = ids; }

    // Settings for the windows that use the combo box; it does nothing with them itself.
    QString TableName;
    QString TableField;
    bool AutoSaveToDb = false;

private:
    QStringList itemsId_;
};

// A date picker whose calendar names the weekdays "一" to "日", Monday first.
class TCCAdvDatePicker : public QDateEdit {
    Q_OBJECT
public:
    explicit TCCAdvDatePicker(QWidget* parent = nullptr);
};
