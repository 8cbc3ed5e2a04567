/*
 * Builds the labelled fields, radios and buttons of a card-issue window and registers the input
 * fields by object name in IssueFields. IssueFormGrid fills its group box through one running cell
 * counter, from which row and column are derived, so the order of the calls decides the layout.
 * Cells placed at fixed positions bypass that counter, and the free functions append to a row
 * layout of the caller's instead.
 */
#include "cards/cardissueform.h"

#include "foundation/appclock.h"
#include "foundation/ui/expandcombobox.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

// The name is read only here, so it must be set before; a second widget of the same name replaces
// the first in the map.
void IssueFields::insert(QWidget* w) { fields_.insert(w->objectName(), w); }

// Null when the name is not registered or belongs to a widget of another kind.
QLineEdit* IssueFields::edit(const char* name) const {
    return qobject_cast<QLineEdit*>(fields_.value(QString::fromLatin1(name)));
}

QComboBox* IssueFields::combo(const char* name) const {
    return qobject_cast<QComboBox*>(fields_.value(QString::fromLatin1(name)));
}

QLineEdit* IssueFields::addHidden(QWidget* parent, const char* name, const QString& text) {
    auto* e = new QLineEdit(text, parent);
    e->setObjectName(QString::fromLatin1(name));
    e->hide();
    insert(e);
    return e;
}

// The layout is installed on the box at once. The fields are held by reference and must outlive
// this grid; columns must not be 0, since row() divides by it.
IssueFormGrid::IssueFormGrid(QGroupBox* box, IssueFields& fields, int columns, IssueComboKind combos)
    : box_(box), grid_(new QGridLayout(box)), fields_(fields), columns_(columns), combos_(combos) {}

// A cell is two grid columns, caption and field. With 4 columns and cell_ 5, the caption goes to
// row 1, column 2; a span of 2 gives the widget 3 grid columns from column 3 and moves cell_ to 7.
// A span is not wrapped at the row's end.
void IssueFormGrid::place(const QString& caption, QWidget* w, int span) {
    auto* l = new QLabel(caption, box_);
    l->setObjectName(QStringLiteral("lbl_") + w->objectName());
    l->setBuddy(w);
    grid_->addWidget(l, row(), column());
    grid_->addWidget(w, row(), column() + 1, 1, span * 2 - 1);
    cell_ += span;
}

void IssueFormGrid::placeUncaptioned(QWidget* w) {
    grid_->addWidget(w, row(), column() + 1);
    ++cell_;
}

QLineEdit* IssueFormGrid::edit(const char* name, const QString& caption, const QString& text) {
    auto* e = new QLineEdit(text, box_);
    e->setObjectName(QString::fromLatin1(name));
    fields_.insert(e);
    if (!caption.isEmpty()) place(caption, e);
    return e;
}

QComboBox* IssueFormGrid::combo(const char* name, const QString& caption, const QStringList& items, const QString& text,
                                bool editable) {
    QComboBox* c = combos_ == IssueComboKind::Coded ? new TExpandComboBox(box_) : new QComboBox(box_);
    c->setObjectName(QString::fromLatin1(name));
    c->addItems(items);
    // Must come before the text is set: an editable combo takes any text, a fixed one only a text
    // among its items and otherwise keeps its current item.
    c->setEditable(editable);
    c->setCurrentText(text);
    fields_.insert(c);
    if (!caption.isEmpty()) place(caption, c);
    return c;
}

QDateEdit* IssueFormGrid::birthDate() {
    auto* birth = new QDateEdit(AppClock::now().date(), box_);
    birth->setObjectName(QStringLiteral("edBRCSRQ"));
    birth->setDisplayFormat(QStringLiteral("yyyy.MM.dd"));
    birth->setCalendarPopup(true);
    fields_.insert(birth);
    place(QStringLiteral("出生日期"), birth);
    return birth;
}

// Both edits share one cell through a panel, yet are registered singly, so each is looked up by
// its own name.
void IssueFormGrid::ageCell(const QString& panelName, const QString& text, int yearsWidth, int monthsWidth) {
    auto* age = new QWidget(box_);
    age->setObjectName(panelName);
    auto* h = new QHBoxLayout(age);
    h->setContentsMargins(0, 0, 0, 0);
    auto* years = new QLineEdit(text, age);
    years->setObjectName(QStringLiteral("edBRLL00_2"));
    // Limits the length, not the value: 99 months can still be typed.
    years->setMaxLength(3);
    years->setFixedWidth(yearsWidth);
    auto* months = new QLineEdit(text, age);
    months->setObjectName(QStringLiteral("edBRYY00_2"));
    months->setMaxLength(2);
    months->setFixedWidth(monthsWidth);
    auto* yearLabel = new QLabel(QStringLiteral("岁"), age);
    yearLabel->setObjectName(QStringLiteral("lblSui"));
    auto* monthLabel = new QLabel(QStringLiteral("月"), age);
    monthLabel->setObjectName(QStringLiteral("lblYue"));
    for (QWidget* w : {static_cast<QWidget*>(years), static_cast<QWidget*>(yearLabel), static_cast<QWidget*>(months),
                       static_cast<QWidget*>(monthLabel)})
        h->addWidget(w);
    h->addStretch();
    fields_.insert(years);
    fields_.insert(months);
    const QString caption = QStringLiteral("年    龄");
    if (!panelName.isEmpty()) return place(caption, age);
    // Done by hand because place() would make the panel the buddy; the counter must therefore be
    // advanced here as well.
    auto* l = new QLabel(caption, box_);
    l->setBuddy(years);
    grid_->addWidget(l, row(), column());
    grid_->addWidget(age, row(), column() + 1);
    ++cell_;
}

// Leaves cell_ alone, so a later place() can land on the same cells unless the caller skips them.
QLabel* IssueFormGrid::at(int row, int col, const QString& caption, QWidget* w, int colSpan) {
    auto* l = new QLabel(caption, box_);
    grid_->addWidget(l, row, col);
    grid_->addWidget(w, row, col + 1, 1, colSpan);
    return l;
}

void IssueFormGrid::accountRow(const QString& categoryText, bool categoryEditable, QRadioButton*& cash, QRadioButton*& transfer) {
    // The empty caption keeps combo() from placing the field, which at() then does.
    at(0, 0, QStringLiteral("账户类别"), combo("edJFLBMC", QString(), {}, categoryText, categoryEditable));
    auto* amount = new QLineEdit(box_);
    amount->setObjectName(QStringLiteral("edYJJE00"));
    fields_.insert(amount);
    at(0, 2, QStringLiteral("预交金额"), amount);
    // Both radios have the box as parent, which makes them exclude each other.
    cash = new QRadioButton(QStringLiteral("现金(&X)"), box_);
    cash->setObjectName(QStringLiteral("rbCash00"));
    cash->setChecked(true);
    transfer = new QRadioButton(QStringLiteral("转账(&Y)"), box_);
    transfer->setObjectName(QStringLiteral("rbYHZZ00"));
}

// Radios made for the same window share a parent, so Qt lets only one be checked unless button
// groups divide them.
QRadioButton* AddKindRadio(QHBoxLayout* row, QWidget* window, const QString& caption, const char* name) {
    auto* radio = new QRadioButton(caption, window);
    radio->setObjectName(QString::fromLatin1(name));
    row->addWidget(radio);
    return radio;
}

QLineEdit* AddReceiptNumberField(QHBoxLayout* row, QWidget* window, IssueFields& fields) {
    row->addWidget(new QLabel(QStringLiteral("票据序号"), window));
    auto* receipt = new QLineEdit(QStringLiteral("0"), window);
    receipt->setObjectName(QStringLiteral("edYJJPJH"));
    receipt->setToolTip(QStringLiteral("预交金票据的号码"));
    fields.insert(receipt);
    row->addWidget(receipt);
    return receipt;
}

QPushButton* AddConfirmCancel(QHBoxLayout* row, QWidget* window) {
    auto* confirm = new QPushButton(QStringLiteral("确定(&Q)"), window);
    confirm->setObjectName(QStringLiteral("BtnConfirm"));
    confirm->setEnabled(false);
    auto* cancel = new QPushButton(QStringLiteral("取消(&C)"), window);
    cancel->setObjectName(QStringLiteral("BtnCancel"));
    row->addStretch();
    row->addWidget(confirm);
    row->addWidget(cancel);
    // Only cancel is connected here; acting on confirm and enabling it are left to the caller.
    QObject::connect(cancel, &QPushButton::clicked, window, &QWidget::close);
    return confirm;
}
