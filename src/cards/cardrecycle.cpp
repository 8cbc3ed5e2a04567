/*
 * Moves a card from its old number to a new one, works out the deposit shown for a patient, and
 * applies INI rules to the fields of a window. RecycleCard runs from the database to the reader:
 * it finds the card's row, finds or allocates a number, commits the stock row and only then calls
 * the device functions it was given. The deposit functions combine the fee item, the patient's
 * unsettled sum and, for the text, the exemption test. Several steps reuse the one query
 * dm().qryGeneral, so results have to be copied into locals before the next step opens it again.
 */
#include "cards/cardrecycle.h"

#include "cards/cardqueries.h"
#include "cards/cardreader.h"

#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/loadedparameters.h"
#include "foundation/loginini.h"
#include "foundation/parametercache.h"
#include "foundation/paths.h"
#include "foundation/session.h"
#include "foundation/text/inifile.h"
#include "foundation/text/money.h"
#include "foundation/ui/expandcombobox.h"
#include "foundation/ui/messages.h"
#include "foundation/ui/usermaskedit.h"
#include "platform/ickdll/ickdll.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>

namespace {

// These defaults are what callers get when the parameter names no fee item; found tells that case
// from an item whose price really is 0.
struct DepositItem {
    QString label = QStringLiteral("诊疗卡押金:");
    QString price = QStringLiteral("0");
    bool found = false;
};

DepositItem depositItem() {
    DepositItem item;
    DbQuery& q = dm().qryGeneral;
    q.Close();
    // The parameter value is text, so the pattern admits digits only before it is compared as a
    // number. A blank or non-numeric value matches no row and the defaults stay.
    q.SetSql(QStringLiteral(
        "select b.XMMC00, b.SFJE00 from XT_XTCS00 a, BM_YYSFXM b"
        " where a.NAME00 = 'IC_SFDM' and trim(a.VALUE0) ~ '^[0-9]+$' and b.SFXMID = trim(a.VALUE0)::numeric"));
    q.Open();
    if (!q.IsEmpty()) {
        item.label = q.FieldByName(QStringLiteral("XMMC00")).AsString() + QStringLiteral(":");
        item.price = q.FieldByName(QStringLiteral("SFJE00")).AsString();
        item.found = true;
    }
    q.Close();
    return item;
}

// Adds up the patient's unsettled lines for the deposit item. It is a net sum: lines of 10 and -10
// give zero, which the callers treat as no deposit.
Money unsettledDeposit(double patientId) {
    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(QStringLiteral(
        "select coalesce(sum(a.HJJE00), 0) ICKJE0 from SF_FYMX00 a, kv_sf_unsettled b where a.DJH000 = b.DJH000"
        " and a.XMBH00 = :xm and b.BRID00 = :brid"));
    q.Bind(QStringLiteral("xm"), static_cast<qint64>(LoadedParameters.IC_SFDM));
    q.Bind(QStringLiteral("brid"), static_cast<qint64>(patientId));
    q.Open();
    // An aggregate without GROUP BY returns one row even when nothing matches, and coalesce turns
    // its null into 0, so the field can be read without an IsEmpty test.
    const Money sum = Money::fromDbText(q.Field(0).AsString());
    q.Close();
    return sum;
}

// Patients of the listed fee classes, and holders of a returned card, pay no deposit.
bool depositExempt(double patientId) {
    const QString list = GetCS(QStringLiteral("SF_BXSICKYJFB"), QStringLiteral("N"));
    // "N", also the default, switches off both tests below, the one for returned cards included.
    if (list == QStringLiteral("N")) return false;
    try {
        const QString fb = CardFirstValue(QStringLiteral("select FBBH00 from BM_BRXXB0 where BRID00 = :brid"),
                                          QStringLiteral("brid"), static_cast<qint64>(patientId));
        // The commas around both sides make this a match of whole entries. With the list "1,12"
        // the text searched is ",1,12,": class 12 is found as ",12,", while class 2 is not,
        // because ",2," does not occur.
        if (!fb.isEmpty() && (QStringLiteral(",") + list + QStringLiteral(",")).contains(QStringLiteral(",") + fb + QStringLiteral(",")))
            return true;
        return CardRowExists(QStringLiteral("select 1 from IC_YHXX00 where BRID00 = :brid and ZT0000 = '4' limit 1"),
                             QStringLiteral("brid"), static_cast<qint64>(patientId));
    } catch (const EDatabaseError&) {
        // A failed lookup counts as not exempt, so the deposit stays on show.
        return false;
    }
}

}  // namespace

QString CardDepositLabel() { return depositItem().label; }

namespace {

QString recycleMode(const CardRewriteDevice& d) { return d.yb96 == 1 ? QStringLiteral("1") : QStringLiteral("0"); }

// Field rules of the card-issue windows, by variant.
struct FieldRules {
    // The INI is read in two steps: the caption section maps an object name to a caption, and that
    // caption is the key in the other two sections.
    IniFile ini;
    QString captionSection, emptySection, enabledSection;
    explicit FieldRules(const QString& variant)
        : ini(FindFileNoCase(ProgramFolder(), QStringLiteral("mzjksetfocus.INI"))) {
        // Variant "1" reads its own sections, for example EMPTY_SMK in place of EMPTY; any other
        // variant uses the plain names.
        const QString suffix = variant == QStringLiteral("1") ? QStringLiteral("_SMK") : QString();
        captionSection = QStringLiteral("OBJECT-CAPTION") + suffix;
        emptySection = QStringLiteral("EMPTY") + suffix;
        enabledSection = QStringLiteral("OBJECT-Enabled") + suffix;
    }
    // The key is the object name in upper case. An empty result means the field has no rule, and
    // both callers then leave it alone.
    QString caption(const QWidget* w) const {
        return ini.ReadString(captionSection, w->objectName().toUpper(), QString()).trimmed();
    }
};

// Exactly these classes, not their descendants: the windows' own composite controls stay out.
QString fieldClass(const QWidget* w) { return QString::fromLatin1(w->metaObject()->className()); }
bool isEditOrCombo(const QWidget* w) {
    const QString c = fieldClass(w);
    return c == QLatin1String("QLineEdit") || c == QLatin1String("QComboBox") || c == QLatin1String("TExpandComboBox");
}
QString fieldText(const QWidget* w) {
    if (auto* e = qobject_cast<const QLineEdit*>(w)) return e->text();
    if (auto* c = qobject_cast<const QComboBox*>(w)) return c->currentText();
    return {};
}

}  // namespace

CardRewriteDevice CardLibraryRewriter() {
    CardRewriteDevice d;
    d.rewrite = [](const QString& mode, int port, const QString& model, const QString& kind, const QString& no,
                   const QString& inner) { return ickdll::ICK_HSXK(mode, port, model, kind, no, inner); };
    d.errorText = [](int code, const QString& model, const QString& kind) {
        return ickdll::ICK_ErrorString(code, model, kind);
    };
    // Port, model and mode are copied at this moment. A device kept while the reader settings
    // change goes on using the old ones, so build it right before use.
    d.port = CardReaderState.CurrentPort;
    d.model = CardReaderState.CurrentModel;
    d.yb96 = LoginIniSettings.Yb96;
    return d;
}

bool RecycleCard(const QString& cardNo, const CardRewriteDevice& device) {
    QString inner, face, kind, fee;
    // A site without the switch, or a parameter that cannot be read, ends the call with false and
    // no message.
    try {
        if (CardSystemParameter(QStringLiteral("IC_ICKZDHSXK"), QString()) != QStringLiteral("Y")) return false;
    } catch (const EDatabaseError&) {
        return false;
    }
    bool found = false;
    try {
        DbQuery& q = dm().qryGeneral;
        q.Close();
        // Only rows in status 3 or 4 qualify. A card in any other status gets the same warning as
        // an unknown one, and so does a failed query.
        q.SetSql(QStringLiteral(
            "select ICKNBH, KMH000, KLDH00, SFDM00 from IC_YHXX00"
            " where ICKH00 = :ickh and ZT0000 in ('3', '4') and ICKLB0 = '0'"));
        q.Bind(QStringLiteral("ickh"), cardNo);
        q.Open();
        found = !q.IsEmpty();
        if (found) {
            inner = q.FieldByName(QStringLiteral("ICKNBH")).AsString();
            face = q.FieldByName(QStringLiteral("KMH000")).AsString();
            kind = q.FieldByName(QStringLiteral("KLDH00")).AsString();
            fee = q.FieldByName(QStringLiteral("SFDM00")).AsString();
        }
        q.Close();
    } catch (const EDatabaseError&) {
        found = false;
    }
    if (!found) {
        ShowWarningBox(QStringLiteral("在数据库中不存在此IC卡,请插入需要回收的卡。"));
        return false;
    }
    // A number an earlier recycling of this card stocked while the card kept its old one (its desk
    // died before the rewrite, or the rewrite failed and the row could not be taken back): the card
    // gets that number now and nothing is stocked twice.
    QString newNo;
    try {
        DbQuery& q = dm().qryGeneral;
        q.Close();
        // The inner number ties the rows to the same physical card, and the newest blank one wins.
        // The '7' is the operation code this function passes when it stocks a card.
        q.SetSql(QStringLiteral(
            "select ICKH00 from IC_YHXX00 where ICKNBH = :inner and ICKH00 <> :ickh and ZT0000 = '0' and YWCZ00 = '7'"
            " and ICKLB0 = '0' order by RKRQ00 desc, RKSJ00 desc limit 1"));
        q.Bind(QStringLiteral("inner"), inner);
        q.Bind(QStringLiteral("ickh"), cardNo);
        q.Open();
        if (!q.IsEmpty()) newNo = q.Field(0).AsString().trimmed();
        q.Close();
    } catch (const EDatabaseError&) {
        newNo.clear();
    }
    // Decides two things below: whether a number is allocated and stocked now, and whether a
    // failed rewrite deletes the stock row. A row from an earlier run is kept for the next try.
    const bool stockedBefore = !newNo.isEmpty();
    if (!stockedBefore) {
        try {
            newNo = CardFirstValue(QStringLiteral("select SF_IC_ICKH00() ICKH00 from dual limit 1"));
        } catch (const EDatabaseError&) {
            newNo.clear();
        }
        if (newNo.isEmpty()) {
            ShowWarningBox(QStringLiteral("获取新卡号失败，请重试！"));
            return false;
        }
        // The stock row is committed before the card is rewritten, so the card never carries a
        // number the database does not know; a refused row leaves the card as it was.
        try {
            StoredProc p(QStringLiteral("SP_IC_ICKRK0"));
            // Face number, kind and fee code are carried over from the old row, so the new stock
            // row describes the same card under another number.
            p.In(QStringLiteral("P_ICKNBH"), inner)
                .In(QStringLiteral("P_ICKH00"), newNo)
                .In(QStringLiteral("P_YWCZ00"), QStringLiteral("7"))
                .In(QStringLiteral("P_ICKMM0"), QString())
                .In(QStringLiteral("P_KMH000"), face)
                .In(QStringLiteral("P_KLDH00"), kind)
                .In(QStringLiteral("P_SFDM00"), fee)
                .In(QStringLiteral("P_YGBH00"), LoginSession.OperatorId);
            dm().ExecProc(p);
            ExecSql(QStringLiteral("Commit"));
        } catch (const EDatabaseError& e) {
            ExecSql(QStringLiteral("RollBack"));
            ShowDetailMessage(QString(), QStringLiteral("IC卡入库失败，请重试！"), e.message());
            return false;
        }
    }
    int rc = 0;
    try {
        rc = device.rewrite(recycleMode(device), device.port, device.model, kind, newNo, inner);
    } catch (const std::exception&) {
        // Any standard exception from the device, an empty rewrite function included, becomes a
        // non-zero code. It then takes the same path as a refusal by the library, so the stock row
        // is still taken back.
        rc = 45;
    }
    if (rc != 0) {
        // The card keeps its old number: its stock row goes again (one left behind is used by
        // the card's next recycling).
        if (!stockedBefore) {
            try {
                DbQuery& q = dm().qryGeneral;
                q.Close();
                // Status '0' in the condition limits the delete to a row that is still blank; once
                // the number has another status, the row stays.
                q.SetSql(QStringLiteral("delete from IC_YHXX00 where ICKH00 = :ickh and ICKNBH = :inner and ZT0000 = '0'"));
                q.Bind(QStringLiteral("ickh"), newNo);
                q.Bind(QStringLiteral("inner"), inner);
                q.ExecSQL();
                ExecSql(QStringLiteral("Commit"));
            } catch (const EDatabaseError&) {
                ExecSql(QStringLiteral("RollBack"));
            }
        }
        ShowWarningBox(device.errorText(rc, device.model, kind));
        return false;
    }
    return true;
}

void ClearCardDeposit(const QString& cardNo) {
    // Nothing is written for a blank number or when SF_SFSYICK is "N".
    if (cardNo.trimmed().isEmpty() || LoadedParameters.SF_SFSYICK == QStringLiteral("N")) return;
    try {
        DbQuery& q = dm().qryGeneral;
        q.Close();
        q.SetSql(QStringLiteral("update IC_YHXX00 set ICKJE0 = 0, SFDM00 = '0' where ICKH00 = :ickh"));
        q.Bind(QStringLiteral("ickh"), cardNo);
        q.ExecSQL();
    } catch (const EDatabaseError& e) {
        // The error is shown here and goes no further, so the caller goes on as after a success.
        ShowDbError(QStringLiteral("操作失败"), QStringLiteral("系统操作失败!"), e.message());
    }
}

void GetCardDepositText(QString& text, double patientId) {
    text.clear();
    try {
        const DepositItem item = depositItem();
        // The sum only decides whether the text appears. The price shown is the item's list price,
        // not the patient's sum.
        if (!unsettledDeposit(patientId).isZero()) text = item.label + item.price;
        // Comes last because exemption overrides a deposit found among the unsettled fees.
        if (depositExempt(patientId)) text.clear();
    } catch (const EDatabaseError&) {
        text += QStringLiteral("0.00");
    }
}

// Differs from GetCardDepositText in leaving exemption aside: the unsettled sum alone decides
// between the price and "0".
void GetCardDepositAmount(QString& text, double patientId) {
    text.clear();
    try {
        if (unsettledDeposit(patientId).isZero()) {
            text = QStringLiteral("0");
            return;
        }
        const DepositItem item = depositItem();
        // A price of "5" becomes "5.00", while a missing fee item gives a plain "0" without
        // decimals.
        text = item.found ? Money::fromDbText(item.price).toString(2) : QStringLiteral("0");
    } catch (const EDatabaseError&) {
        text += QStringLiteral("0.00");
    }
}

// A field is reported when it has a caption, its rule in the EMPTY section is "N" and its text is
// empty. A missing rule counts as "Y", so a field is optional unless the INI says otherwise.
void FindMissingRequiredFields(QWidget* form, const QString& variant, QString& missing) {
    const FieldRules rules(variant);
    QString list;
    QWidget* first = nullptr;
    for (QWidget* w : form->findChildren<QWidget*>()) {
        if (!isEditOrCombo(w)) continue;
        const QString caption = rules.caption(w);
        if (caption.isEmpty()) continue;
        if (rules.ini.ReadString(rules.emptySection, caption, QStringLiteral("Y")).trimmed().toUpper() != QStringLiteral("N"))
            continue;
        if (!fieldText(w).isEmpty()) continue;
        list += QStringLiteral(" ") + caption + QStringLiteral(",");
        // First means first in the order of findChildren, which follows the object tree and not
        // the layout on screen.
        if (!first) first = w;
    }
    if (list.isEmpty()) return;
    // When the first field is disabled the focus stays where it was; no later field is tried.
    if (first->isEnabled()) first->setFocus();
    // Drops the last comma: " A, B," becomes " A, B".
    list.chop(1);
    missing = list;
}

void ApplyFieldEnabling(QWidget* form, const QString& variant) {
    const FieldRules rules(variant);
    for (QWidget* w : form->findChildren<QWidget*>()) {
        const QString c = fieldClass(w);
        // Covers more classes than the check for empty fields: mask edits and date edits can be
        // switched off too, though they are never reported as missing.
        if (!isEditOrCombo(w) && c != QLatin1String("TUserMaskEdit") && c != QLatin1String("QDateEdit")) continue;
        const QString caption = rules.caption(w);
        if (caption.isEmpty()) continue;
        // Only "N" disables. A field with a caption but no entry is enabled, even if it was
        // disabled before the call.
        w->setEnabled(rules.ini.ReadString(rules.enabledSection, caption, QStringLiteral("Y")).trimmed().toUpper() !=
                      QStringLiteral("N"));
    }
}
