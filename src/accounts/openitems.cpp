/*
 * Reads a patient's unfinished prescriptions and examinations in one query and turns them into
 * warning texts and a decision whether clearing or card return may go on. Load must come first;
 * the texts and decisions then work from the rows it kept, without further queries. Rows of kind
 * "R" feed the Recent and Variant texts, "F" the Full ones, and "S" carries the unsettled amount.
 * The `zt` setting decides between refusing, asking and, for the recent check, passing silently.
 */
#include "accounts/openitems.h"

#include "foundation/db/datamodule.h"
#include "foundation/db/dbquery.h"
#include "foundation/ui/messages.h"

namespace {

// "MM月DD日" of a YYYYMMDD date.
QString monthDay(const QString& date) {
    // "20240506" gives "05月06日". An empty date gives just "月日", since mid() past the end returns
    // an empty string.
    return date.mid(4, 2) + QStringLiteral("月") + date.mid(6, 2) + QStringLiteral("日");
}

// Indexed by list number minus one, so the order must match the numbers in LIST00.
const char* const kRecentHeadings[] = {"有未更正的处方:", "有未更正的医技单:", "有未退款的处方:", "有未退款的医技单:",
                                       "有未记帐的处方:", "有未发药的处方:", "有未记帐的医技单:"};

}  // namespace

// Nothing is caught here, so a database error reaches the caller and no half-filled check is
// returned.
TOpenItemCheck TOpenItemCheck::Load(qint64 patientId, int accountCategory, bool variant) {
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral("select KIND00, LIST00, ITEMDATE, ITEM00, CLASS0, GHRQ00, GHH000, AMOUNT "
                            "from kv_sf_open_items(:id, :lb, :variant)"));
    q.Bind(QStringLiteral("id"), patientId);
    q.Bind(QStringLiteral("lb"), accountCategory);
    q.Bind(QStringLiteral("variant"), variant);
    q.Open();
    QList<TOpenItemRow> rows;
    Money unsettled;
    for (; !q.Eof(); q.Next()) {
        const QString kind = q.Field(0).AsString();
        // This row is not an item and stays out of rows_. Without one the amount remains zero and
        // AcceptFull sees nothing unsettled.
        if (kind == u"S") {
            unsettled = Money::fromDbText(q.Field(7).AsString());
            continue;
        }
        rows.append({kind, q.Field(1).AsInteger(), q.Field(2).AsString(), q.Field(3).AsString(), q.Field(4).AsString(),
                     q.Field(5).AsString(), q.Field(6).AsString().trimmed()});
    }
    q.Close();
    return TOpenItemCheck(std::move(rows), unsettled);
}

// `list` must be 1 to 7, as it indexes the headings. A list without rows returns no text, not even
// its heading, so callers can test the joined text for emptiness.
QString TOpenItemCheck::recentSection(int list) const {
    QString items;
    for (const auto& r : rows_) {
        if (r.Kind != u"R" || r.List != list) continue;
        items += monthDay(r.Date) + r.Item + QStringLiteral("(挂号日期:") + monthDay(r.RegistrationDate) +
                 QStringLiteral(",挂号号:") + r.RegistrationNo + QStringLiteral(")");
    }
    if (items.isEmpty()) return {};
    return QString::fromUtf8(kRecentHeadings[list - 1]) + items + (list == 7 ? QStringLiteral("\r") : QStringLiteral(";\r"));
}

QString TOpenItemCheck::RecentList() const {
    QString out;
    for (int list = 1; list <= 7; ++list) out += recentSection(list);
    return out;
}

// With "M", lists 1 and 2 are left out here and come from VariantBlocking instead, so a list never
// appears in both texts.
QString TOpenItemCheck::VariantGeneral(const QString& zt) const {
    QString out;
    for (int list = zt == u"M" ? 3 : 1; list <= 7; ++list) out += recentSection(list);
    return out;
}

QString TOpenItemCheck::VariantBlocking(const QString& zt) const {
    return zt == u"M" ? recentSection(1) + recentSection(2) : QString();
}

// Lists 1 to 6 write a phrase per row. List 7 only strings together dates and items, then closes
// with one shared ending that names the class of its last row.
QString TOpenItemCheck::fullItems(int list, bool registrationDate) const {
    QString out, lastClass;
    for (const auto& r : rows_) {
        if (r.Kind != u"F" || r.List != list) continue;
        const QString day = monthDay(registrationDate ? r.RegistrationDate : r.Date);
        switch (list) {
        case 1: out += day + QStringLiteral("未更正的") + r.Item + QStringLiteral("处方,"); break;
        case 2: out += day + QStringLiteral("有未更正的") + r.Class + QStringLiteral("医技项目,"); break;
        case 3: out += day + QStringLiteral("未退款的") + r.Item + QStringLiteral("处方,"); break;
        case 4: out += day + QStringLiteral("有未退款的") + r.Class + QStringLiteral("医技项目,"); break;
        case 5: out += QStringLiteral("未记账的处方,"); break;
        case 6: out += day + QStringLiteral("有未发药的") + r.Item + QStringLiteral("处方,"); break;
        case 7:
            out += day + r.Item;
            lastClass = r.Class;
            break;
        }
    }
    if (list == 7 && !out.isEmpty()) out += QStringLiteral("有未执行的") + lastClass + QStringLiteral("医技项目,请找相关医生解决");
    return out;
}

QString TOpenItemCheck::FullGeneral(const QString& zt) const {
    QString out;
    for (int list = zt == u"M" ? 3 : 1; list <= 7; ++list) out += fullItems(list, false);
    return out;
}

// Blocking items are dated by registration, whereas FullGeneral uses the item's own date.
QString TOpenItemCheck::FullBlocking(const QString& zt) const {
    return zt == u"M" ? fullItems(1, true) + fullItems(2, true) : QString();
}

// With open items, "N" refuses, "Y" asks with No as the default, and any other setting passes
// without a message.
bool TOpenItemCheck::AcceptRecent(const QString& zt) const {
    const QString list = RecentList();
    if (list.isEmpty()) return true;
    if (zt == u"N") {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("该病人还有") + list + QStringLiteral("请找相关医生解决,然后再进行操作"),
                         IconQuestion);
        return false;
    }
    if (zt == u"Y") return AskYesNoDefaultNo(QStringLiteral("该病人") + list + QStringLiteral("是否继续?"), QStringLiteral("提示信息"));
    return true;
}

bool TOpenItemCheck::AcceptFull(bool cardReturn, const QString& zt) const {
    // Comes before all else: an unsettled amount refuses whatever `zt` says, for clearing as well
    // as card return.
    if (unsettled_ > Money()) {
        ShowCaptionedBox(QStringLiteral("系统提示"), QStringLiteral("病人还有费用未结算,请先结清所有的费用后,再进行本操作！"), IconWarning);
        return false;
    }
    const QString general = FullGeneral(zt), blocking = FullBlocking(zt);
    if (general.isEmpty() && blocking.isEmpty()) return true;
    // Only a card return is refused outright. Clearing with the same items goes on to the question
    // at the end, as does a card return under "M" with no items from lists 1 and 2.
    if (cardReturn && zt == u"N") {
        ShowCaptionedBox(QStringLiteral("警告"), QStringLiteral("该病人还有") + general, IconWarning);
        return false;
    }
    if (cardReturn && zt == u"M" && !blocking.isEmpty()) {
        ShowCaptionedBox(QStringLiteral("警告"), QStringLiteral("该病人还有") + blocking, IconWarning);
        return false;
    }
    return AskYesNo(QStringLiteral("该病人还有") + general + QStringLiteral(",是否要清算!"), QStringLiteral("提示"));
}

// Follows the same steps as AcceptFull on the "R" rows, but without the unsettled amount, and its
// question defaults to No.
bool TOpenItemCheck::AcceptVariant(bool cardReturn, const QString& zt) const {
    const QString general = VariantGeneral(zt), blocking = VariantBlocking(zt);
    if (general.isEmpty() && blocking.isEmpty()) return true;
    if (cardReturn && zt == u"N") {
        ShowCaptionedBox(QStringLiteral("警告"), QStringLiteral("该病人") + general + QStringLiteral("请找相关医生解决"), IconWarning);
        return false;
    }
    if (cardReturn && zt == u"M" && !blocking.isEmpty()) {
        ShowCaptionedBox(QStringLiteral("警告"), QStringLiteral("该病人") + blocking + QStringLiteral("请找相关医生解决"), IconWarning);
        return false;
    }
    return AskYesNoDefaultNo(QStringLiteral("该病人") + general + QStringLiteral("是否继续?"), QStringLiteral("提示信息"));
}

bool AcceptTransferBalance(Money transfer, const QString& SF_SFYXTZZJE) {
    // "Y" lets any amount through. Otherwise only a positive balance refuses: 0.00 passes and 0.01
    // does not.
    if (SF_SFYXTZZJE == u"Y" || transfer <= Money()) return true;
    ShowCaptionedBox(QStringLiteral("警告"), QStringLiteral("该病人还有转帐余额,系统不允许进行清帐或退卡"), IconWarning);
    return false;
}
