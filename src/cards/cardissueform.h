#pragma once
// The form the card-issue windows build alike: their fields by object name, and a group box's grid
// that takes captioned fields cell by cell, row by row. What differs between the windows (the combo
// kind, the columns, default texts, widths) is the caller's to say.
#include <QMap>
#include <QString>
#include <QStringList>

class QComboBox;
class QDateEdit;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;

// A window's fields by object name: what its Enter order, change rules and save look up.
class IssueFields {
public:
    void insert(QWidget* w);
    QWidget* value(const QString& name) const { return fields_.value(name); }
    bool contains(const QString& name) const { return fields_.contains(name); }
    QLineEdit* edit(const char* name) const;
    QComboBox* combo(const char* name) const;
    const QMap<QString, QWidget*>& all() const { return fields_; }
    // A line edit that is sent to the save with its text but never shown.
    QLineEdit* addHidden(QWidget* parent, const char* name, const QString& text = QString());

private:
    QMap<QString, QWidget*> fields_;
};

// The combos a window's form makes: plain ones, or coded ones (TExpandComboBox).
enum class IssueComboKind { Plain, Coded };

class IssueFormGrid {
public:
    IssueFormGrid(QGroupBox* box, IssueFields& fields, int columns, IssueComboKind combos);

    QGroupBox* box() const { return box_; }
    QGridLayout* grid() const { return grid_; }
    // The next cell: its row and the column of its caption (its field stands right of it).
    int row() const { return cell_ / columns_; }
    int column() const { return (cell_ % columns_) * 2; }
    void skip(int cells) { cell_ += cells; }

    // The next cell(s): the caption "lbl_" + the widget's name, its buddy the widget.
    void place(const QString& caption, QWidget* w, int span = 1);
    // `w` in the next cell's field column, without caption.
    void placeUncaptioned(QWidget* w);
    // A named line edit or combo among the fields; placed in the next cell unless `caption` is empty.
    QLineEdit* edit(const char* name, const QString& caption, const QString& text = QString());
    QComboBox* combo(const char* name, const QString& caption, const QStringList& items, const QString& text, bool editable);
    // "出生日期": today, yyyy.MM.dd with the calendar.
    QDateEdit* birthDate();
    // "年    龄": years "岁" months "月" in one cell, with their fixed widths and texts. A named panel
    // gets the caption of its name; without a name the caption is unnamed and its buddy the years.
    void ageCell(const QString& panelName, const QString& text, int yearsWidth, int monthsWidth);

    // A plain caption (no name, no buddy) left of `w` at a fixed place.
    QLabel* at(int row, int col, const QString& caption, QWidget* w, int colSpan = 1);
    // The account group's first row: "账户类别" (the category combo) and "预交金额"; the cash (checked)
    // and transfer radios are made for the caller to lay out.
    void accountRow(const QString& categoryText, bool categoryEditable, QRadioButton*& cash, QRadioButton*& transfer);

private:
    QGroupBox* box_;
    QGridLayout* grid_;
    IssueFields& fields_;
    int columns_;
    IssueComboKind combos_;
    int cell_ = 0;
};

// A radio of the window's top row, where the clerk chooses the patient's or the card's kind.
QRadioButton* AddKindRadio(QHBoxLayout* row, QWidget* window, const QString& caption, const char* name);
// The bottom row's "票据序号" and its receipt-number field (text "0").
QLineEdit* AddReceiptNumberField(QHBoxLayout* row, QWidget* window, IssueFields& fields);
// "确定(&Q)" (disabled until the entry is complete) and "取消(&C)" (closes `window`) at the end of `row`,
// after a stretch. Returns the confirm button.
QPushButton* AddConfirmCancel(QHBoxLayout* row, QWidget* window);
