/*
 * Reads a patient's card and decides whether the windows may work with it; the rest are card
 * queries and the set-up of card edits. ReadCardChecked goes through the read, the lookup in
 * IC_YHXX00, the card state and the account in SF_BRZHXX in that order and stops at the first
 * refusal. The raw read arrives in CardReadState, and the numbers go on to the caller and to the
 * shared CheckedCard. An empty result means refused.
 */
#include "cards/cardcheck.h"

#include "cards/cardqueries.h"
#include "cards/cardreader.h"
#include "cards/cardreading.h"
#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/loginini.h"
#include "foundation/parametercache.h"
#include "foundation/ui/messages.h"
#include "insurance/exchange.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>

TCheckedCard CheckedCard;

namespace {

void promptBox(const QString& text) { ShowCaptionedBox(QStringLiteral("提示"), text, IconQuestion); }

// Blank or non-numeric text gives 0, and " 123 " gives 123.
qint64 patientKey(const QString& id) { return id.trimmed().toLongLong(); }

// The one-card reader's card fetched again through the interface program; empty when it failed.
QString cardViaOneCardSwipe() {
    if (!ReclaimCardReader()) return QString();
    if (!WriteInsuranceRequest(QStringLiteral("门诊收费_一卡通刷卡"), QString())) {
        promptBox(QStringLiteral("一卡通接口生成失败,操作失败!"));
        return QString();
    }
    if (RunInsuranceExchangeWait(QStringLiteral("TimerMZSF_YKTSK")) != QDialog::Accepted) {
        promptBox(QStringLiteral("系统重新读取该病人的卡号失败!"));
        return QString();
    }
    return QStringLiteral("CPUK") + InsuranceExchangeState.value(QStringLiteral("cardid")).trimmed();
}

QString checkReadCard(const QString& purpose, QString& cardNo) {
    CheckedCard.CardNo.clear();
    CheckedCard.InnerNo.clear();
    cardNo.clear();
    QString kind;
    bool read = false;
    // An exception counts as a failed read and gets the same message.
    try {
        read = ReadCardNumber(purpose, kind);
    } catch (...) {
        read = false;
    }
    if (!read) {
        promptBox(QStringLiteral("读卡操作失败,请稍候再试!"));
        // Clears the shared read state too, so no earlier card's number stays there after a failed
        // read.
        CardReadState.CardNo.clear();
        CardReadState.InnerNo.clear();
        return QString();
    }
    CheckedCard.CardNo = CardReadState.CardNo;
    CheckedCard.InnerNo = CardReadState.InnerNo;
    cardNo = CardReadState.CardNo;
    // The read succeeded but gave no number. Yes flips the setting between "0" and "1" (anything
    // but "0" becomes "0"); the call still ends empty, so the user has to start the read again.
    if (cardNo.trimmed().isEmpty()) {
        if (AskYesNo(QStringLiteral("系统读卡操作失败,是否要改变端口的状态后再重新读卡?"), QStringLiteral("读卡确认")))
            LoginIniSettings.ReaderInInterface =
                LoginIniSettings.ReaderInInterface == QLatin1String("0") ? QStringLiteral("1") : QStringLiteral("0");
        cardNo.clear();
        return QString();
    }
    // With this reader model the number may have to come from the interface program. A card active
    // under both its numbers is taken as read; otherwise the fetched number replaces it, and the
    // lookup below uses that with the same inner number.
    if (CardReaderState.CurrentModel == QLatin1String("Norvane-NH-YKT")) {
        DbQuery q(&dm().DBHis);
        q.SetSql(QStringLiteral("select BRID00 from IC_YHXX00 where ICKH00 = :card and ICKNBH = :inner and ZT0000 = '1'"));
        q.Bind(QStringLiteral("card"), CheckedCard.CardNo).Bind(QStringLiteral("inner"), CheckedCard.InnerNo);
        q.Open();
        if (!q.IsEmpty()) {
            CheckedCard.PatientId = q.Field(0).AsString().trimmed();
        } else {
            cardNo = cardViaOneCardSwipe();
            if (cardNo.isEmpty()) return QString();
            CheckedCard.CardNo = cardNo;
        }
    }

    DbQuery q(&dm().DBHis);
    // A database error is not passed on: the query is closed and the empty check below decides.
    try {
        q.SetSql(QStringLiteral("select BRID00, ZT0000 from IC_YHXX00 where ICKH00 = :card and ICKNBH = :inner"));
        q.Bind(QStringLiteral("card"), cardNo).Bind(QStringLiteral("inner"), CheckedCard.InnerNo);
        q.Open();
    } catch (const EDatabaseError&) {
        q.Close();
    }
    if (q.IsEmpty()) {
        ShowWarningBox(GetCS(QStringLiteral("SF_BRWJKSFQYXTS"), QStringLiteral("N")) != QLatin1String("N")
                           ? QStringLiteral("此卡为外院卡或在本院未登记,请到收费处建卡登记！")
                           : QStringLiteral("在数据库中不存在此IC卡,请入库登记！"));
        cardNo.clear();
        return QString();
    }
    CheckedCard.PatientId = q.FieldByName(QStringLiteral("BRID00")).AsString().trimmed();
    const QString state = q.FieldByName(QStringLiteral("ZT0000")).AsString().trimmed();
    // State 1 is not in the table and passes; a listed state ends the check with its own text.
    static const struct {
        const char* state;
        const char* text;
    } refused[] = {{"0", "此IC卡是空白卡！"}, {"2", "此IC卡是挂失卡！"}, {"3", "此IC卡是作废卡！"}, {"4", "此IC卡已退，请回收初始化！"}};
    for (const auto& r : refused)
        if (state == QLatin1String(r.state)) {
            ShowWarningBox(QString::fromUtf8(r.text));
            cardNo.clear();
            return QString();
        }
    // Reuses q, so the patient id and state had to be copied out above.
    q.SetSql(QStringLiteral("select SFDJ00 from SF_BRZHXX where JFLBID = 1 and BRID00 = :id"));
    q.Bind(QStringLiteral("id"), patientKey(CheckedCard.PatientId));
    q.Open();
    if (q.IsEmpty()) {
        promptBox(QStringLiteral("系统查找不到该病人的账户信息!"));
        cardNo.clear();
        return QString();
    }
    // Account state "0" passes silently; with another value the operator decides, and No refuses
    // the card.
    if (q.Field(0).AsString().trimmed() != QLatin1String("0") &&
        !AskYesNo(QStringLiteral("该持卡病人的账户状态不是有效的状态,是否继续?"), QStringLiteral("确认"))) {
        cardNo.clear();
        return QString();
    }
    return cardNo;
}

}  // namespace

QString ReadCardChecked(const QString& purpose, QString& cardNo) {
    try {
        return checkReadCard(purpose, cardNo);
    } catch (...) {
        cardNo.clear();
        return QString();
    }
}

QString ReadCardRecordChecked(const QString& purpose, QString& cardNo) {
    cardNo.clear();
    try {
        // Filled in a local and assigned whole, so nothing of the previous card is left in
        // CheckedCard, even when the card is refused.
        TCheckedCard c;
        if (!ReadCardRecord(purpose, c.CardNo, c.StaffId, c.State, c.InnerNo, c.PatientId)) {
            CheckedCard = c;
            return QString();
        }
        CheckedCard = c;
        cardNo = c.CardNo;
    } catch (...) {
        cardNo.clear();
    }
    return cardNo;
}

// Passes without a read when the parameter is off, no card is shown or the last read did not come
// from an IC card. Otherwise the card must pass the full check, and its trimmed number must equal
// the shown one.
bool CheckCardMatchesPatient(const QString& shownCardNo) {
    if (LoadedParameters.SF_COMMIT_READICK != QLatin1String("Y") || shownCardNo.trimmed().isEmpty() ||
        CardReadState.Source != QLatin1String("ICK"))
        return true;
    QString read;
    if (ReadCardChecked(QStringLiteral("1"), read).isEmpty()) return false;
    if (read.trimmed() != shownCardNo.trimmed()) {
        ShowCaptionedBox(QStringLiteral("卡非法"), QStringLiteral("当前病人信息与IC卡信息不一致,请重新读卡再操作!"), IconWarning);
        return false;
    }
    return true;
}

// With several active cards, the first in ICKH00 order counts.
QString GetPatientCardNo(qint64 patientId) {
    return CardFirstValue(QStringLiteral("select ICKH00 from IC_YHXX00 where BRID00 = :id and ZT0000 = '1' order by ICKH00 limit 1"),
                      QStringLiteral("id"), patientId);
}

bool HasIcCardKinds() {
    return CardRowExists(QStringLiteral("select 1 from IC_KLDM00 where KLDH00 not in ('CK','JMCK','ALL','YY-ALL','YB-ALL') limit 1"));
}

int GetCardInputMode() {
    // CK sorts before JMCK, so with both kinds present the answer is 2 or 3, never 1.
    const QString magnetic =
        CardFirstValue(QStringLiteral("select KLDH00 from IC_KLDM00 where KLDH00 in ('CK','JMCK') order by KLDH00 limit 1"));
    if (magnetic.isEmpty()) return 0;
    if (magnetic == QLatin1String("JMCK")) return 1;
    const QString typing = CardSystemParameter(QStringLiteral("XT_SGLRKH"), QStringLiteral("N"));
    return typing != QLatin1String("N") ? 2 : 3;
}

// The number shows in clear only in mode 2, or in mode 0 without IC kinds. In mode 0 the edit also
// refuses focus and typing, so only code fills it.
void SetupCardControls(QWidget* readButton, QLineEdit* edit, const QColor& readOnlyColour) {
    const bool ic = HasIcCardKinds();
    if (readButton) readButton->setVisible(ic);
    if (!edit) return;
    const int mode = GetCardInputMode();
    if (mode == 0) {
        edit->setReadOnly(true);
        edit->setFocusPolicy(Qt::NoFocus);
        QPalette p = edit->palette();
        p.setColor(QPalette::Base, readOnlyColour);
        edit->setPalette(p);
        edit->setEchoMode(ic ? QLineEdit::Password : QLineEdit::Normal);
        return;
    }
    edit->setReadOnly(false);
    edit->setFocusPolicy(Qt::StrongFocus);
    edit->setEchoMode(mode == 2 ? QLineEdit::Normal : QLineEdit::Password);
}

void SetupCardEdit(QWidget* readButton, QLineEdit* edit) {
    const QColor menu = QApplication::palette("QMenu").color(QPalette::Window);
    SetupCardControls(readButton, edit, menu);
    // isVisibleTo asks whether the button would show along with its parent, which also works
    // before the window is shown.
    if (!edit || !readButton || readButton->isVisibleTo(readButton->parentWidget())) return;
    // A hidden button leaves its room to the edit: 120 becomes 172. A further call adds 52 again,
    // so call this once per edit. A fixed width needs setFixedWidth, as resize cannot pass the
    // size limits.
    const int wider = edit->width() + 52;
    if (edit->minimumWidth() == edit->maximumWidth()) edit->setFixedWidth(wider);
    else edit->resize(wider, edit->height());
}

void PromptInsertCard(int kind) {
    // Silent unless SF_SFSYYGKJ is Y and SF_SFSYYBYKT is not; a kind other than 1 or 2 shows
    // nothing.
    if (LoadedParameters.SF_SFSYYBYKT == QLatin1String("Y") || LoadedParameters.SF_SFSYYGKJ != QLatin1String("Y")) return;
    if (kind == 1) ShowCaptionedBox(QStringLiteral("确认"), QStringLiteral("请往读卡器中插入院内卡!"), IconInformation);
    if (kind == 2) ShowCaptionedBox(QStringLiteral("确认"), QStringLiteral("请往读卡器中插入医保卡!"), IconInformation);
}

void FocusCardEditForSwipe(QWidget* edit) {
    if (edit && CardRowExists(QStringLiteral("select 1 from IC_KLDM00 where KLDH00 in ('CK','JMCK') limit 1")))
        edit->setFocus();
}

// Picks the card in the same order as GetPatientCardNo, so both speak of the same card.
int GetPatientCardClass(const QString& patientId) {
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral("select KLDH00 from IC_YHXX00 where BRID00 = :id and ZT0000 = '1' order by ICKH00 limit 1"));
    q.Bind(QStringLiteral("id"), patientKey(patientId));
    q.Open();
    if (q.IsEmpty()) return 0;
    return IsMagneticCardKind(q.Field(0).AsString().trimmed()) ? 2 : 1;
}

bool PatientHasActiveCard(const QString& patientId) { return !GetPatientCardNo(patientKey(patientId)).isEmpty(); }

bool CheckCardBelongsToPatient(const QString& purpose, const QString& patientId) {
    const QString own = GetPatientCardNo(patientKey(patientId));
    // A patient without an active card passes without a read.
    if (own.isEmpty()) return true;
    QString card, face, patient;
    int staff = 0;
    if (!ReadValidCard(purpose, card, staff, face, patient)) return false;
    if (card.trimmed() != own) {
        ShowWarningBox(QStringLiteral("此卡不是该病人的卡"));
        return false;
    }
    return true;
}

bool IsRegistrationCategoryZero(const QString& registrationNo) {
    return CardRowExists(QStringLiteral("select 1 from SF_BRXXB0 where GHH000 = :no and LBBH00 = '0'"), QStringLiteral("no"),
                         registrationNo);
}
