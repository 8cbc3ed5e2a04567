/*
 * Holds the database and rule side of the registration search, with no window of its own. Search
 * criteria become SQL text plus binds in BuildQuery, OpenRegistrationList runs them into a grid
 * query, and RegistrationListRow hands one row back as a map that CheckChange and the change
 * dialog read by upper-case column name. Whether a registration still counts as not given back
 * rests on the same THBZ00 condition in the search and in SaveValidDays. SaveValidDays and
 * OpenRegistrationList report their own database errors and return false, so a caller need not
 * show a second message.
 */
#include "registration/registrationfinder.h"

#include "cards/cardreading.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/text/numbers.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/gridhelpers.h"
#include "foundation/ui/messages.h"

#include "registration/registrationchangewindow.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <algorithm>

// Assigning an empty function here makes OpenRegistrationChange show the notice and report that
// nothing was saved.
std::function<bool(QWidget*, const TRegistrationHandover&)> RegistrationChangeDialog = ShowRegistrationChangeDialog;

QString RegistrationChangeUnavailableText() {
    return QStringLiteral("挂号修改、挂号退号窗口在本系统中暂不可用,不能进行本操作!");
}

bool OpenRegistrationChange(QWidget* parent, const TRegistrationHandover& handover) {
    if (!RegistrationChangeDialog) {
        ShowCaptionedBox(QStringLiteral("提示"), RegistrationChangeUnavailableText(), IconInformation);
        return false;
    }
    return RegistrationChangeDialog(parent, handover);
}

// The list is closed before its SQL and binds are replaced, so rows of an earlier search cannot be
// taken for the result of this one.
bool OpenRegistrationList(TGridQuery& list, const TFinderQuery& query) {
    list.Close();
    list.SetSql(query.sql);
    list.SetParams(query.binds);
    try {
        list.Open();
        return true;
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("查询失败"), QStringLiteral("系统查询失败!"), e.message());
        return false;
    }
}

// The reader gets each key passed in, not just Enter, and may change the field's text. The
// emptiness test therefore comes after it, and Enter on a blank field returns false.
bool CardFieldKey(QLineEdit* edit, int key) {
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    try {
        ReadPatientCard(QStringLiteral("1"), QStringLiteral("1"), edit, key);
    } catch (const std::exception&) {
        edit->clear();
    }
    if (edit->text().trimmed().isEmpty()) {
        edit->setFocus();
        return false;
    }
    return enter;
}

void FitRegistrationColumns(TDBGridEh* grid) {
    AutoFitGridColumns(grid);
    TGridQuery* data = grid->DataSet();
    if (!data || !data->Active()) return;
    const QFontMetrics header(grid->horizontalHeader()->font()), cells(grid->font());
    // Only the first 500 rows are measured, to bound the work on long lists; a wider text further
    // down may still be cut.
    const int rows = std::min(data->RecordCount(), 500);
    for (int i = 0; i < grid->ColumnCount(); ++i) {
        TColumnEh* c = grid->Columns(i);
        if (!c->Visible()) continue;
        // Widths are in pixels with a margin for the cell's edges: a 60-pixel title asks for 80, a
        // 90-pixel text for 104, and the column gets 104 unless it is already wider.
        int need = header.horizontalAdvance(c->Title()) + 20;
        for (int r = 0; r < rows; ++r)
            need = std::max(need, cells.horizontalAdvance(data->DisplayText(r, c->FieldName()).trimmed()) + 14);
        if (need > c->Width()) c->SetWidth(need);
    }
}

// The names are upper-cased here, so lookups such as "BRID00" do not depend on the case the
// database reports. A row of -1, when nothing is selected, gives an empty map.
QVariantMap RegistrationListRow(const TGridQuery& list, int row) {
    QVariantMap values;
    if (!list.Active() || row < 0 || row >= list.RecordCount()) return values;
    for (int i = 0; i < list.FieldCount(); ++i) values.insert(list.FieldName(i).toUpper(), list.Field(row, i).Value());
    return values;
}

// The condition must hold the same placeholders that are bound here: "blh" with a pad of 30 binds
// :blh and :blhpad, while a pad of 0 binds :blh alone.
void AddFinderCondition(TFinderQuery& q, const QString& value, const char* condition, const char* name, int pad) {
    const QString v = value.trimmed();
    if (v.isEmpty()) return;
    q.sql += QLatin1String(condition);
    q.binds.append({QLatin1String(name), v});
    if (pad > 0) q.binds.append({QLatin1String(name) + QStringLiteral("pad"), PadRight(v, pad)});
}

namespace RegistrationFinder {

QString OkCaption(const QString& mode) {
    if (mode == QStringLiteral("挂号退号")) return QStringLiteral("退号(&Q)");
    if (mode == QStringLiteral("改有效天数")) return QStringLiteral("改天数(&Q)");
    return QStringLiteral("改号(&Q)");
}

bool PatientButtonVisible(const QString& mode) { return mode == QStringLiteral("挂号修改"); }

TFinderQuery BuildQuery(const TFinderCriteria& c) {
    TFinderQuery q;
    // A null THBZ00 or SFYY00 fails its comparison in SQL, so such rows are left out as well.
    q.sql = QStringLiteral(
        "select BRBLH0, GHH000, XM0000, CSRQ00, XB0000, FBMC00, GHKSMC, JZYSXM, GHLBMC, GHRQ00, GHSJ00, GHYXM0, JFLBMC, "
        "THRQ00, THYXM0, GHID00, BRID00, GFZH00, LBBH00, YBGHH0, GHY000, GHKS00, JZYS00, SFCZMC, NLYDMC, GHYXTS, SFYY00, THBZ00 "
        "from VW_SF_BRGH00 where SFYY00 = 'N' and GHRQ00 between :d1 and :d2 and THBZ00 <> '0'");
    // Eight-digit dates sort as text in calendar order, which is what lets "between" work on them.
    // A from date after the to date finds nothing.
    q.binds = {{QStringLiteral("d1"), c.fromDate}, {QStringLiteral("d2"), c.toDate}};
    const auto add = [&](const QString& value, const char* condition, const char* name, int pad = 0) {
        AddFinderCondition(q, value, condition, name, pad);
    };
    // The card is resolved to its patient, so registrations of that patient are found whichever
    // card was used for them.
    add(c.cardNo,
        " and BRID00 in (select c.BRID00 from IC_YHXX00 c where c.ICKH00 = :card and c.ZT0000 = '1')", "card");
    // numbers compare as blank-padded texts, stored padded or not: trailing blanks do not count,
    // a typed "%" or inner blank is a character like any other
    add(c.recordNo, " and BRBLH0 in (:blh, :blhpad)", "blh", 30);
    add(c.regNo, " and GHH000 in (:ghh, :ghhpad)", "ghh", 12);
    add(c.name, " and XM0000 = :xm", "xm");
    add(c.sex, " and XB0000 = :xb", "xb");
    q.sql += QStringLiteral(" order by GHRQ00, GHSJ00, GHH000");
    return q;
}

Refusal CheckChange(const QVariantMap& row, int operatorId, const QString& sameOperatorParameter) {
    const QString serial = row.value(QStringLiteral("YBGHH0")).toString().trimmed();
    const int category = row.value(QStringLiteral("LBBH00")).toInt();
    // A serial such as "5512" with category 0 is refused; with category 1, or with a serial of "0"
    // or blank, the check goes on to the operator.
    if (serial != QLatin1String("0") && !serial.isEmpty() && category == 0)
        return {QStringLiteral("程序入口不对"),
                QStringLiteral("您所选择的病人是是现金医保病人，不能直接修改医保病人的挂号信息,请先退号后再重新挂号！")};
    if (sameOperatorParameter == QLatin1String("Y") && row.value(QStringLiteral("GHY000")).toInt() != operatorId)
        return {QStringLiteral("程序入口不对"),
                QStringLiteral("挂号修改只能由原操作员进行修改!您只能将该病人退号后,再进行重新挂号！")};
    return {};
}

bool ParseValidDays(const QString& text, int& days, QString& message) {
    const QString t = text.trimmed();
    days = 0;
    if (t.isEmpty()) {
        message = QStringLiteral("请输入挂号有效天数!");
        return false;
    }
    // The length test keeps "100" out, and comparing with '0' to '9' refuses full-width digits.
    // "07" passes as 7, "00" fails for being below 1.
    bool digits = t.size() <= 2;
    for (const QChar ch : t) digits = digits && ch >= u'0' && ch <= u'9';
    if (!digits || t.toInt() < 1) {
        message = QStringLiteral("挂号有效天数只能是1到99之间的整数,请重新输入!");
        return false;
    }
    days = t.toInt();
    return true;
}

bool SaveValidDays(qint64 registrationId, int days) {
    DbQuery& q = dm().qryCmd;
    try {
        // The range is checked again for callers that skipped ParseValidDays. Throwing inside the
        // try sends a bad value down the same rollback and message path as a database error.
        if (days < 1 || days > 99) throw EDatabaseError(QStringLiteral("GHYXTS=%1").arg(days));
        q.Close();
        // Testing THBZ00 in the update itself makes check and write one step: a registration given
        // back after the list was loaded changes no row and is refused below.
        q.SetSql(QStringLiteral("update SF_BRXXB0 set GHYXTS = :days where GHID00 = :id and THBZ00 <> '0'"));
        q.Bind(QStringLiteral("days"), days);
        q.Bind(QStringLiteral("id"), registrationId);
        q.ExecSQL();
        if (q.RowsAffected() != 1) {
            RollBackQuietly();
            ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("该挂号已经退号,不能修改有效天数!"), IconQuestion);
            return false;
        }
        ExecSql(QStringLiteral("Commit"));
        return true;
    } catch (const EDatabaseError& e) {
        RollBackQuietly();
        ShowDbError(QStringLiteral("操作失败"), QStringLiteral("  修改不成功!"), e.message());
        return false;
    }
}

}  // namespace RegistrationFinder
