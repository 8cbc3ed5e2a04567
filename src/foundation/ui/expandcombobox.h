#pragma once
// The coded combo box: names in Items, the code of item i in Values[i].
#include <QComboBox>
#include <QStringList>

class TExpandComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TExpandComboBox(QWidget* parent = nullptr);

    QStringList& Values() { return values_; }
    const QStringList& Values() const { return values_; }
    void setValues(const QStringList& v) { values_ = v; }

    // Code of the chosen item; empty when nothing is chosen.
    QString CurrentValue() const;
    // Chooses the item whose code is `code`; false (and nothing chosen) when there is none.
    bool SelectValue(const QString& code);

private:
    QStringList values_;
};

// Fills the combo with name (shown) and code (value) of a table's rows; table, fields and
// condition are program text. Does nothing when the table or a field is empty.
void FillExpandComboFromTable(TExpandComboBox* combo, const QString& table, const QString& condition,
                              bool addBlank, int itemIndex, const QString& codeField, const QString& nameField);
