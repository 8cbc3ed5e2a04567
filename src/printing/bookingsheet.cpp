/*
 * Collects the statistics of one account sheet and prints them as a list. A stored procedure
 * leaves result rows under an id; they are read into text, deleted again and handed to a grid,
 * which is what gets printed. Column names, headings, row cells and visibility flags are matched
 * by position only, so a change to one order must be made in all of them. The sheet number has to
 * be set before FormActivate, and FormActivate has to succeed before BtnPrintClick.
 */
#include "printing/bookingsheet.h"

#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/session.h"
#include "foundation/text/money.h"
#include "foundation/ui/gridhelpers.h"
#include "foundation/ui/messages.h"
#include "printing/printgrid.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QMap>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Two digits with a leading zero: 1 gives SFXM01, 20 gives SFXM20.
QString bookingItemColumn(int n) { return QStringLiteral("SFXM%1").arg(n, 2, 10, QChar(u'0')); }

// NULL becomes an empty text and not a zero amount. The visibility check in LoadBookingSheet
// depends on this: an empty first cell hides the column, a zero amount doesn't.
QString bookingAmountText(const DbField& f) {
    if (f.IsNull()) return {};
    return Money::fromDbText(f.AsString()).format(QStringLiteral("#,##0.00"));
}

}  // namespace

TBookingSheetData LoadBookingSheet(qint64 sheet) {
    TBookingSheetData d;
    // Same order as the select below; with the twenty item columns this makes 25.
    d.columns = {QStringLiteral("FZHMC0"), QStringLiteral("SFXM50"), QStringLiteral("XMHJ00"), QStringLiteral("YPHJ00"),
                 QStringLiteral("SJJZ00")};
    for (int n = 1; n <= 20; ++n) d.columns << bookingItemColumn(n);
    dm().RunReport(
        [&](DbQuery& q) {
            StoredProc p(QStringLiteral("SP_SF_GYJZDZBBT"));
            p.In("AD_JZDH00", sheet).Out("AD_ID0000").Messages();
            dm().ExecProcIn(q, p);
            // The return only leaves the lambda. The message makes ok() false, and the function
            // then stops before it works out visibility.
            if (p.Failed()) {
                d.message = p.YHMSG0();
                d.detail = p.SYSMSG();
                return;
            }
            const qint64 id = p.Value("AD_ID0000").toLongLong();
            // Read in full before the main select, because both use the same query object.
            QMap<int, QString> names;
            q.SetSql(QStringLiteral("select BH0000, XMMC00 from BM_FPXM00 where BH0000 between 1 and 20"));
            q.Open();
            for (; !q.Eof(); q.Next()) names.insert(q.Field(0).AsInteger(), q.Field(1).AsString().trimmed());
            QStringList items;
            for (int n = 1; n <= 20; ++n) items << QStringLiteral("A.") + bookingItemColumn(n);
            // The row with BMBH00 = 9999 is the grand total and gets a fixed label; the others
            // show the group's name and number. min() makes the lateral part return exactly one
            // row, so several names for one group type can't multiply the amounts' rows.
            q.SetSql(QStringLiteral("select case when A.BMBH00 = 9999 then '合  计'"
                                    " else concat(c.HZDMC0, '(第', B.ZH0000, '组)') end as FZHMC0,"
                                    " A.SFXM50, A.XMHJ00, A.YPHJ00, A.SJJZ00, ") +
                     items.join(QStringLiteral(", ")) +
                     QStringLiteral(" from BM_YYSFTJ A left join SF_GYJZDH B on A.SFXM51 = B.GYJZD0"
                                    " left join lateral (select min(HZDMC0) as HZDMC0 from BM_GYFPHZ where HZDLB0 = B.JZDLB0) c on true"
                                    " where A.ID0000 = :id order by A.XH0000"));
            q.Bind(QStringLiteral("id"), id);
            q.Open();
            for (; !q.Eof(); q.Next()) {
                QStringList row{q.Field(0).AsString(), q.Field(1).AsString()};
                // The first two fields stay plain text; from index 2 on they are amounts.
                for (int c = 2; c < q.FieldCount(); ++c) row << bookingAmountText(q.Field(c));
                d.rows << row;
            }
            q.Close();
            // Removes only the rows of this run, by its id, after they have been copied into
            // d.rows.
            q.SetSql(QStringLiteral("delete from BM_YYSFTJ where ID0000 = :id"));
            q.Bind(QStringLiteral("id"), id);
            q.ExecSQL();
            d.headings = {QStringLiteral("组  号"), QStringLiteral("张  数"), QStringLiteral("合计金额"), QStringLiteral("自付金额"),
                          QStringLiteral("实际记帐")};
            // An item number without a name gives an empty heading, which hides its column below.
            for (int n = 1; n <= 20; ++n) d.headings << names.value(n);
        },
        true);
    if (!d.ok()) return d;
    for (int c = 0; c < d.columns.size(); ++c) {
        const bool named = !d.headings.value(c).isEmpty();
        // Only the first row decides. With no rows at all, every column ends up hidden.
        const bool filled = !d.rows.isEmpty() && !d.rows.first().value(c).trimmed().isEmpty();
        d.visible << (named && filled);
    }
    return d;
}

TfrmMZSF_GYFZJZD_Preview::TfrmMZSF_GYFZJZD_Preview(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmMZSF_GYFZJZD_Preview"));
    setWindowTitle(QStringLiteral("打印"));
    auto* root = new QVBoxLayout(this);
    DBGridEh1 = MakeListGrid(this, "DBGridEh1", {});
    root->addWidget(DBGridEh1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    BtnPrint = new QPushButton(QStringLiteral("打印"), this);
    BtnPrint->setObjectName(QStringLiteral("BtnPrint"));
    BtnPrint->setEnabled(false);  // the program prints itself
    BtnExit = new QPushButton(QStringLiteral("退出(&X)"), this);
    BtnExit->setObjectName(QStringLiteral("BtnExit"));
    buttons->addWidget(BtnPrint);
    buttons->addWidget(BtnExit);
    root->addLayout(buttons);
    connect(BtnExit, &QPushButton::clicked, this, &QDialog::reject);
    resize(900, 400);
}

bool TfrmMZSF_GYFZJZD_Preview::FormActivate() {
    Data = LoadBookingSheet(JZDH00);
    if (!Data.ok()) {
        ShowDetailMessage(QStringLiteral("公医记帐单统计失败!"), Data.message, Data.detail);
        return false;
    }
    // The columns must exist before the labels are set, since Qt labels only those already there.
    DBGridEh1->setColumnCount(static_cast<int>(Data.columns.size()));
    DBGridEh1->setHorizontalHeaderLabels(Data.headings);
    DBGridEh1->setRowCount(static_cast<int>(Data.rows.size()));
    for (int r = 0; r < Data.rows.size(); ++r)
        for (int c = 0; c < Data.columns.size(); ++c) DBGridEh1->setItem(r, c, MakeListCell(Data.rows[r].value(c), c > 0));
    // Columns are hidden, not removed, so the grid's indexes still match Data.
    for (int c = 0; c < Data.columns.size(); ++c) DBGridEh1->setColumnHidden(c, !Data.visible.value(c));
    // Has to come before the loop below, which only widens: a column keeps its content width
    // unless the bold heading plus 24 pixels needs more.
    DBGridEh1->resizeColumnsToContents();
    // the printed headings are bold: each keeps to one line
    QFont bold = DBGridEh1->horizontalHeader()->font();
    bold.setBold(true);
    const QFontMetrics heading(bold);
    for (int c = 0; c < Data.columns.size(); ++c)
        DBGridEh1->setColumnWidth(c, std::max(DBGridEh1->columnWidth(c), heading.horizontalAdvance(Data.headings.value(c)) + 24));
    return true;
}

// Prints whatever the grid holds, so it has to be filled first.
void TfrmMZSF_GYFZJZD_Preview::BtnPrintClick() {
    PrintGrid(DBGridEh1, LoginSession.HospitalShortName + QStringLiteral("公医记帐单"), QString(),
              QStringLiteral("制表人: ") + LoginSession.OperatorName + QStringLiteral("   制表时间:") +
                  AppClock::now().date().toString(QStringLiteral("yyyy-MM-dd")),
              QString());
}

void PrintPublicBookingSheet(qint64 sheet) {
    TfrmMZSF_GYFZJZD_Preview form;
    form.JZDH00 = sheet;
    // On failure nothing is printed; FormActivate has already shown the message.
    if (form.FormActivate()) form.BtnPrintClick();
}
