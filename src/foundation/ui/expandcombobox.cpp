/*
 * Keeps a list of codes parallel to the combo's items and fills both from one query, so that item
 * i and code i come from the same row.
 */
#include "foundation/ui/expandcombobox.h"

#include "foundation/db/datamodule.h"

TExpandComboBox::TExpandComboBox(QWidget* parent) : QComboBox(parent) {}

QString TExpandComboBox::CurrentValue() const {
    int i = currentIndex();
    // The bounds cover both no selection (-1) and an item that has no code.
    return (i >= 0 && i < values_.size()) ? values_[i] : QString();
}

bool TExpandComboBox::SelectValue(const QString& code) {
    // With duplicate codes the first item wins; a missing code gives -1, which clears the
    // selection.
    qsizetype i = values_.indexOf(code);
    setCurrentIndex(static_cast<int>(i));
    return i >= 0;
}

void FillExpandComboFromTable(TExpandComboBox* combo, const QString& table, const QString& condition,
                              bool addBlank, int itemIndex, const QString& codeField, const QString& nameField) {
    // Without a table or its fields there is nothing to fill: the combo keeps what it holds.
    if (!combo || table.trimmed().isEmpty() || codeField.trimmed().isEmpty() || nameField.trimmed().isEmpty())
        return;
    combo->clear();
    combo->setEditText(QString());
    combo->Values().clear();
    // Table, fields and condition are program text, never typed input.
    QString sql = QStringLiteral("select %1, %2 from %3").arg(nameField, codeField, table);
    if (!condition.trimmed().isEmpty()) sql += QStringLiteral(" where ") + condition;
    // This query object is shared, so a result still open in it is replaced.
    DbQuery& q = dm().qryGeneral;
    q.SetSql(sql);
    q.Open();
    QStringList names, codes;
    if (addBlank) {
        names << QString();
        codes << QString();
    }
    for (; !q.Eof(); q.Next()) {
        names << q.Field(0).AsString();
        codes << q.Field(1).AsString();
    }
    q.Close();
    combo->addItems(names);
    combo->setValues(codes);
    // Set even for -1, because adding items to an empty combo can select the first one. The index
    // counts the blank: with addBlank, 0 is the blank and 1 the first record.
    combo->setCurrentIndex(itemIndex >= 0 && itemIndex < names.size() ? itemIndex : -1);
}
