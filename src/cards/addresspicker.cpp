/*
 * Lays one look-up edit over whichever address field is being filled and carries the chosen
 * dictionary row back into it. OpenOver sets the filter and remembers field and level; Close
 * writes the row back and forgets them. The ids kept in the fields' xxzdid property link one level
 * to the next.
 */
#include "cards/addresspicker.h"

#include "cards/cardissue.h"

TAddressPicker::TAddressPicker(QWidget* parent) : TInputEditBDE(parent) {
    setObjectName(QStringLiteral("EditZCMC"));
    TQueryOption& o = QueryOption();
    o.TableName = QStringLiteral("BM_BRXXZD");
    o.AddField(QStringLiteral("MC0000"), QStringLiteral("地点名称"), 120);
    o.AddField(QStringLiteral("PY0000"), QStringLiteral("拼音编码"), 70);
    o.AddField(QStringLiteral("WB0000"), QStringLiteral("五笔编码"), 70);
    // Must stay the fourth field: Close reads the id as value 3 and the name as value 0.
    o.AddField(QStringLiteral("XXZDID"), QStringLiteral("编号"), 0, false);
    o.InputFieldBM = QStringLiteral("MC0000");
    o.InputFieldMC = QStringLiteral("MC0000");
    o.InputFieldPYM = QStringLiteral("PY0000");
    o.InputFieldWBM = QStringLiteral("WB0000");
    hide();
}

void TAddressPicker::OpenOver(QLineEdit* field, int level, const QLineEdit* parentField, bool withFieldText) {
    TQueryOption& o = QueryOption();
    if (level == 1 || !parentField) {
        o.FilterStr = QStringLiteral(" SFYX00='Y' and ZDLB00=1 ");
    } else {
        // The parent's id is a number of the dictionary itself, never typed text.
        const qint64 parent = parentField->property("xxzdid").toString().toLongLong();
        // A parent field without an id gives 0, so only rows with FJDID0=0 match; an id of 35 adds
        // the rows whose FJDID0 is 35.
        o.FilterStr = QStringLiteral(" SFYX00='Y' and ZDLB00=%1  and (FJDID0=0 OR FJDID0=%2)").arg(level).arg(parent);
    }
    // Done before the picker takes the field's text below, so the picker starts with the copied
    // text too.
    if (level == 4 && parentField) field->setText(parentField->text());
    field_ = field;
    level_ = level;
    setGeometry(field->geometry());
    setText(withFieldText ? field->text() : QString());
    show();
    raise();
    setFocus();
}

int TAddressPicker::Close() {
    const int level = level_;
    if (level == 0 || !field_) return 0;
    const QStringList row = SelectedValues();
    // Non-blank text without a chosen row passes neither branch, so the field keeps its old text
    // and id.
    if (!text().trimmed().isEmpty() && row.size() > 3) {
        field_->setText(row.value(0));
        if (level <= 3) field_->setProperty("xxzdid", row.value(3));
    } else if (text().trimmed().isEmpty() && level <= 3) {
        field_->setProperty("xxzdid", QStringLiteral("0"));
    }
    level_ = 0;
    field_ = nullptr;
    hide();
    clear();
    return level;
}

// The result follows level 1 alone; the four fields are filled even when it is false.
bool FillDefaultAddress(QLineEdit* const (&fields)[4]) {
    const QList<AddressLevelDefault> levels = DefaultAddressLevels();
    for (int i = 0; i < 4; ++i) {
        fields[i]->setText(levels[i].name);
        fields[i]->setProperty("xxzdid", levels[i].id);
    }
    return levels[0].found;
}
