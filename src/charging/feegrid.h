#pragma once
// The rows of the fee-entry item grid: the visible cells the cashier sees and the hidden cells the
// save, the insurance request builder and the scheme copies read. Row 0 is the header row, data
// rows are 1 .. RowCount() - 1, and the last row is kept as the empty input row.
#include <QString>
#include <QStringList>
#include <QVector>

constexpr int kFeeVisibleCols = 14;
constexpr int kFeeHiddenCols = 20;
constexpr int kFeeMaxRows = 300;  // data rows

// Visible columns of SGridSFXM00.
namespace FeeCol {
enum Col : int {
    DocNo = 0,       // 单据号
    Name = 1,        // 项目名称
    Spec = 2,        // 规格
    Unit = 3,        // 单位
    Price = 4,       // 收费标准
    Qty = 5,         // 数量
    Amount = 6,      // 合计金额
    Cash = 7,        // 现金支付
    Account = 8,     // 记账支付
    Other = 9,       // 其它支付
    SelfPay = 10,    // 自费额
    Dept = 11,       // 执行科室
    Doctor = 12,     // 医生
    RatioCopy = 13,  // 自付比例
};
}

// Hidden columns of SGridSFXM00_1; their indexes are read by other subsystems and never move.
namespace FeeHid {
enum Hid : int {
    ItemId = 0,            // SFXMID; the fee document DJH000 on a "挂号记账" row
    DeptNo = 1,            // executing department number
    DoctorNo = 2,          // doctor number
    InsItemCode = 3,       // insurance item code
    InvoiceItemName = 4,   // invoice item name
    InsItemFlag = 5,       // "Y" draws the row in red
    LineFlag = 6,          // AS_SFYDJ0: "1" priced from the item master, "0" drug and order lines
    DocKind = 7,           // "0" prescription, "1" medtech order, "2" registration-fee document
    InvoiceItemCode = 8,   // invoice item code
    MedtechGroup = 9,      // YJFZH0
    InsItemName = 10,      // insurance item name
    PriceEditable = 11,    // "1" when the item came without a price
    Ratio = 12,            // self-pay ratio
    OtherRatio = 13,       // other-part ratio
    ImportedSelfPay = 14,  // full self-pay of the document line as imported
    OtherAmount = 15,      // other amount of the line
    DocLineId = 16,        // CFID00 / ID0000
    TreatmentRx = 17,      // ZLDCCF
    InsAttribute = 18,     // insurance charge attribute
    ItemCode = 19,         // charge-item code of a medtech or registration-fee-document line
};
}

inline const QString kRegFeeOnAccount = QStringLiteral("挂号记账");

// What the charge-item picker kept for a row when material charging is on; "-1" means no pick.
struct FeeRowMaterial {
    QString nationalCode = QStringLiteral("-1");  // GJBM00
    QString materialClass = QStringLiteral("-1"); // LSCL00
    QString kind = QStringLiteral("-1");          // JSXM00
    QString itemId = QStringLiteral("-1");        // SFXMID
};

// A row's drug category (YPDLBH; "4" an item that is no drug) and dose count (CFTS00), which the
// employee scheme's submission sends.
struct FeeRowDrug {
    QString category;
    QString doses;
};

class FeeGridRows {
public:
    FeeGridRows();  // the header row and one empty input row

    int RowCount() const { return static_cast<int>(visible_.size()); }  // header row included
    int LastRow() const { return RowCount() - 1; }
    void SetRowCount(int count);  // at least 2; new rows are empty
    void AppendRow();
    void Clear();                 // back to one empty input row

    QString Cell(int col, int row) const;
    void SetCell(int col, int row, const QString& text);
    QString Hidden(int col, int row) const;
    void SetHidden(int col, int row, const QString& text);
    QString OrderingDoctor(int row) const;
    void SetOrderingDoctor(int row, const QString& name);
    FeeRowMaterial Material(int row) const;
    void SetMaterial(int row, const FeeRowMaterial& m);
    FeeRowDrug Drug(int row) const;
    void SetDrug(int row, const FeeRowDrug& d);

    bool InUse(int row) const { return !Cell(FeeCol::Name, row).trimmed().isEmpty(); }
    bool HasDocNo(int row) const { return !Cell(FeeCol::DocNo, row).trimmed().isEmpty(); }
    // Rows that may hold more than the last empty row.
    int DataRowCount() const { return RowCount() - 1; }

    // Removes one row of both grids: later rows move up; the only data row is emptied instead.
    void DeleteRow(int row);

    static QStringList Headers();

private:
    QVector<QStringList> visible_;
    QVector<QStringList> hidden_;
    QVector<QString> orderingDoctors_;
    QVector<FeeRowMaterial> material_;
    QVector<FeeRowDrug> drugs_;
};
