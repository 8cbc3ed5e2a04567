/*
 * Holds the rows of the fee grid as five parallel lists that share one row index: visible cells,
 * hidden cells, ordering doctor, material pick and drug data. RowCount() looks at visible_ alone,
 * so adding, dropping and moving rows must change the five lists together or the others go out of
 * step. Reads outside the grid give an empty value and writes there are ignored. Row 0 can be read
 * but not written through the setters.
 */
#include "charging/feegrid.h"

namespace {
QStringList feeGridEmptyRow(int cols) {
    QStringList r;
    r.reserve(cols);
    for (int i = 0; i < cols; ++i) r.append(QString());
    return r;
}
}  // namespace

FeeGridRows::FeeGridRows() { Clear(); }

QStringList FeeGridRows::Headers() {
    return {QStringLiteral("单据号"),   QStringLiteral("项目名称"), QStringLiteral("规格"),
            QStringLiteral("单位"),     QStringLiteral("收费标准"), QStringLiteral("数量"),
            QStringLiteral("合计金额"), QStringLiteral("现金支付"), QStringLiteral("记账支付"),
            QStringLiteral("其它支付"), QStringLiteral("自费额"),   QStringLiteral("执行科室"),
            QStringLiteral("医生"),     QStringLiteral("自付比例")};
}

// Puts the header back as row 0 with filler entries in the other lists, then lets AppendRow add
// row 1, so RowCount() is 2 afterwards.
void FeeGridRows::Clear() {
    visible_.clear();
    hidden_.clear();
    orderingDoctors_.clear();
    material_.clear();
    drugs_.clear();
    visible_.append(Headers());
    hidden_.append(feeGridEmptyRow(kFeeHiddenCols));
    orderingDoctors_.append(QString());
    material_.append(FeeRowMaterial{});
    drugs_.append(FeeRowDrug{});
    AppendRow();
}

void FeeGridRows::AppendRow() {
    visible_.append(feeGridEmptyRow(kFeeVisibleCols));
    hidden_.append(feeGridEmptyRow(kFeeHiddenCols));
    orderingDoctors_.append(QString());
    material_.append(FeeRowMaterial{});
    drugs_.append(FeeRowDrug{});
}

void FeeGridRows::SetRowCount(int count) {
    // Two rows are the header and one input row, so a count of 0 still leaves 2. Shrinking drops
    // rows from the end with their contents.
    count = qMax(2, count);
    while (RowCount() < count) AppendRow();
    while (RowCount() > count) {
        visible_.removeLast();
        hidden_.removeLast();
        orderingDoctors_.removeLast();
        material_.removeLast();
        drugs_.removeLast();
    }
}

QString FeeGridRows::Cell(int col, int row) const {
    if (row < 0 || row >= RowCount() || col < 0 || col >= kFeeVisibleCols) return {};
    return visible_[row][col];
}

void FeeGridRows::SetCell(int col, int row, const QString& text) {
    if (row < 1 || row >= RowCount() || col < 0 || col >= kFeeVisibleCols) return;
    visible_[row][col] = text;
}

QString FeeGridRows::Hidden(int col, int row) const {
    if (row < 0 || row >= RowCount() || col < 0 || col >= kFeeHiddenCols) return {};
    return hidden_[row][col];
}

void FeeGridRows::SetHidden(int col, int row, const QString& text) {
    if (row < 1 || row >= RowCount() || col < 0 || col >= kFeeHiddenCols) return;
    hidden_[row][col] = text;
}

QString FeeGridRows::OrderingDoctor(int row) const { return orderingDoctors_.value(row); }

void FeeGridRows::SetOrderingDoctor(int row, const QString& name) {
    if (row >= 1 && row < RowCount()) orderingDoctors_[row] = name;
}

// value() answers a row outside the list with a default FeeRowMaterial, whose four fields read
// "-1".
FeeRowMaterial FeeGridRows::Material(int row) const { return material_.value(row); }

void FeeGridRows::SetMaterial(int row, const FeeRowMaterial& m) {
    if (row >= 1 && row < RowCount()) material_[row] = m;
}

void FeeGridRows::DeleteRow(int row) {
    if (row < 1 || row >= RowCount()) return;
    // The last data row is blanked in place rather than removed, so LastRow() stays 1 and the
    // header does not become the input row.
    if (RowCount() == 2) {
        visible_[1] = feeGridEmptyRow(kFeeVisibleCols);
        hidden_[1] = feeGridEmptyRow(kFeeHiddenCols);
        orderingDoctors_[1].clear();
        material_[1] = FeeRowMaterial{};
        drugs_[1] = FeeRowDrug{};
        return;
    }
    visible_.removeAt(row);
    hidden_.removeAt(row);
    orderingDoctors_.removeAt(row);
    material_.removeAt(row);
    drugs_.removeAt(row);
}

FeeRowDrug FeeGridRows::Drug(int row) const { return drugs_.value(row); }

void FeeGridRows::SetDrug(int row, const FeeRowDrug& d) {
    if (row >= 1 && row < RowCount()) drugs_[row] = d;
}
