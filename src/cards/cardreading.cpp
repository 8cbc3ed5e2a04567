/*
 * Turns a card into a number in the shared CardReadState by one of two paths. A swipe arrives key
 * by key through ReadPatientCard, which times the typing, converts the text on Enter and looks the
 * card up. An IC card goes through ReadCardNumber, which walks the configured readers and the card
 * kinds of each until one read succeeds. ReadCardRecord builds on that with the database row, and
 * ReadValidCard narrows it to state 1. The IC path also changes LoginIniSettings and
 * CardReaderState, and those changes outlast the call.
 */
#include "cards/cardreading.h"

#include "cards/cardnumbercheck.h"
#include "cards/cardqueries.h"
#include "cards/cardreader.h"
#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/loginini.h"
#include "foundation/parametercache.h"
#include "foundation/session.h"
#include "foundation/text/gbk.h"
#include "foundation/text/idcard.h"
#include "foundation/ui/messages.h"
#include "foundation/ui/usermaskedit.h"
#include "insurance/exchange.h"
#include "platform/ickdll/ickdll.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>

TCardReadState CardReadState;
QStringList CardNumberFileSiteCode;

namespace {

// A reader of this model is read through the insurance program and skips the kind loop, unless its
// first kind is SLE4442.
const QString kOneCardModel = QStringLiteral("Norvane-NH-YKT");

// Leaves FaceNo, PatientId and RecordNo as they are, so after an IC read these can still hold the
// values of an earlier swipe.
void clearReadNumbers() {
    CardReadState.CardNo.clear();
    CardReadState.InnerNo.clear();
}

// SwipeBeginTime is deliberately outside this reset: ReadPatientCard calls it on each key before
// Enter, and the start time must survive until Enter.
void clearSwipe() {
    clearReadNumbers();
    CardReadState.FaceNo.clear();
    CardReadState.PatientId.clear();
    CardReadState.RecordNo.clear();
}

// Reports of an IC read go where [ICK] CWXSFS sends them; a report that cannot be written is lost
// rather than thrown at the window.
void reportCardError(const QString& text) {
    try {
        ReportError(text, LoginIniSettings.ErrorDisplayMode);
    } catch (const EFileWriteError&) {
    }
}

struct IcKindRow {
    bool found = false;
    QString kindClass;
    QString prefix;
};

// Gives the class and number prefix of a kind that is in use. Wildcard, magnetic and empty kinds
// come back as not found without a query. Purpose "2" accepts class 1 only and "3" class 0 only;
// the other purposes accept either class.
IcKindRow icKindFor(const QString& kind, const QString& purpose) {
    IcKindRow r;
    if (IsCardKindWildcard(kind) || IsMagneticCardKind(kind) || kind.isEmpty()) return r;
    DbQuery q(&dm().DBHis);
    QString sql = QStringLiteral("select KLLB00, KHQZBH from IC_KLDM00 where SYBZ00 <> '0' and KLDH00 = :kind");
    if (purpose == QLatin1String("2")) sql += QStringLiteral(" and KLLB00 = '1'");
    if (purpose == QLatin1String("3")) sql += QStringLiteral(" and KLLB00 = '0'");
    q.SetSql(sql);
    q.Bind(QStringLiteral("kind"), kind);
    q.Open();
    if (q.IsEmpty()) return r;
    r.found = true;
    r.kindClass = q.FieldByName(QStringLiteral("KLLB00")).AsString().trimmed();
    r.prefix = q.FieldByName(QStringLiteral("KHQZBH")).AsString().trimmed();
    return r;
}

// Looks at the card number alone, so a card in any state counts as stocked.
bool stockedCard(const QString& cardNo) {
    return CardRowExists(QStringLiteral("select 1 from IC_YHXX00 where ICKH00 = :card"), QStringLiteral("card"), cardNo);
}

// An insurance card read by the interface program (mode "3") matched against the stocked cards;
// 0 when found (numbers set), 5 when not.
int matchInsuranceCard(const QString& prefix, QString& card, QString& inner) {
    // card and inner come without the kind's prefix, while the stocked numbers carry it, so it is
    // put in front for the comparison only. ReadCardNumber adds it to the result later; adding it
    // here as well would double it.
    if (stockedCard(prefix + inner)) {
        card = inner;
        return 0;
    }
    if (stockedCard(prefix + card)) {
        inner = card;
        return 0;
    }
    if (card.size() == 15) {
        // The 18-character form is kept in a separate variable, so when it is not stocked either,
        // the look-up by insurance id below still uses the 15-character number.
        const QString wide = ConvertIdNo15To18(card);
        // The stocked card carries the 18-character number: both numbers take it.
        if (stockedCard(prefix + wide)) {
            card = inner = wide;
            return 0;
        }
    }
    // Last attempt: the number is taken as the patient's insurance id. The descending order on
    // state prefers a valid card (1) to a blank one (0), then the lowest card number wins.
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral(
        "select c.ICKH00 from BM_BRXXB0 p join IC_YHXX00 c on c.BRID00 = p.BRID00 "
        "where p.YBID00 = :ybid and c.ZT0000 in ('0','1') order by c.ZT0000 desc, c.ICKH00 limit 1"));
    q.Bind(QStringLiteral("ybid"), card);
    q.Open();
    if (!q.IsEmpty()) {
        // The first four characters are dropped as the prefix, because ReadCardNumber puts the
        // kind's prefix back. With "ABCD123456" in stock, both numbers become "123456".
        card = inner = q.FieldByName(QStringLiteral("ICKH00")).AsString().mid(4, 18).trimmed();
        return 0;
    }
    reportCardError(card.size() == 15
                        ? QStringLiteral("请先在院内卡具上将该医保卡入库！如果入库不成功，那该卡可能是作废卡！")
                        : QStringLiteral("请先在院内卡具上将该医保卡入库！"));
    // ReadCardNumber treats 5 as a failure and adds a second report, with the library's text for
    // that code.
    return 5;
}

// A staff read uses the one or two staff kinds from the settings on whichever reader is current;
// other purposes use that reader's own list. The end mark is always present, so a reader without
// kinds makes the kind loop run zero times.
QStringList kindsToTry(const QString& purpose, int reader) {
    if (purpose == QLatin1String("0")) {
        QStringList k{LoginIniSettings.StaffCardKind.trimmed()};
        if (!LoginIniSettings.StaffCardKind2.trimmed().isEmpty()) k << LoginIniSettings.StaffCardKind2.trimmed();
        return k << kCardKindListEnd;
    }
    return CardReaderState.KindLists[reader].isEmpty() ? QStringList{kCardKindListEnd} : CardReaderState.KindLists[reader];
}

// Each write replaces the file, so it holds just the latest number, GBK-encoded with a CR LF
// ending. A file that cannot be opened is skipped silently and does not fail the read.
void writeCardNumberFile(const QString& cardNo) {
    const QString dir = LoginIniSettings.CardFileDir;
    if (dir.isEmpty() || !CardNumberFileSiteCode.contains(LoginSession.HospitalId)) return;
    QFile f(QDir(dir).filePath(QStringLiteral("dk.txt")));
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(gbk::encode(cardNo) + "\r\n");
}

}  // namespace

bool ReadPatientCard(const QString& requiredState, const QString& outputChoice, QWidget* control, int& key) {
    CardReadState.Source = QStringLiteral("CK");
    // A null control, or one that is not a line edit, ends here as a failed read.
    auto* edit = qobject_cast<QLineEdit*>(control);
    if (!edit) {
        clearSwipe();
        return false;
    }
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (!enter) {
        // The key has not reached the edit yet, so a length of 0 or 1 means the first or second
        // character is coming. Both restart the clock, so the time runs from the second character:
        // keys at 0, 10 and 20 ms with Enter at 200 ms give 190 ms.
        if (edit->text().trimmed().size() <= 1) CardReadState.SwipeBeginTime = AppClock::now();
        clearSwipe();
        return false;
    }
    // Without a start time the swipe counts as endlessly slow, so it passes only where hand typing
    // is allowed.
    const qint64 elapsedMs = CardReadState.SwipeBeginTime.isValid()
                                 ? CardReadState.SwipeBeginTime.msecsTo(AppClock::now())
                                 : std::numeric_limits<qint64>::max();
    DbQuery q(&dm().DBHis);
    // When both magnetic kinds exist, the sort order picks CK before JMCK.
    q.SetSql(QStringLiteral("select KLDH00 from IC_KLDM00 where KLDH00 in ('CK','JMCK') order by KLDH00 limit 1"));
    q.Open();
    if (q.IsEmpty()) {
        clearSwipe();
        if (requiredState != QLatin1String("2")) ShowWarningBox(QStringLiteral("在数据库中不存在磁卡类型，请联系管理员！"));
        return false;
    }
    const QString kind = q.FieldByName(QStringLiteral("KLDH00")).AsString().trimmed();
    QString state = requiredState;
    const QString text = edit->text().trimmed();
    // State "2" suits an edit that also takes other input: 7 characters or fewer return silently
    // with the text still in place, while 8 or more go on as a read for a valid card.
    if (state == QLatin1String("2")) {
        if (text.size() <= 7) {
            clearSwipe();
            return false;
        }
        state = QStringLiteral("1");
    }
    // The text was copied above, so a plain edit is emptied before the checks and stays empty if
    // one of them fails. A TUserMaskEdit keeps its text.
    if (!qobject_cast<TUserMaskEdit*>(edit)) edit->clear();
    QString typing = CardSystemParameter(QStringLiteral("XT_SGLRKH"), QStringLiteral("N"));
    if (kind == QLatin1String("JMCK")) typing = QStringLiteral("N");
    // A swipe must finish in under 250 ms, so 249 passes and 250 does not; a negative time, after
    // the clock went back, fails too. XT_SGLRKH with a value other than "N" lifts the limit, but
    // never for JMCK.
    if (!(elapsedMs >= 0 && elapsedMs < 250) && typing == QLatin1String("N")) {
        clearSwipe();
        return false;
    }
    QString number;
    int rc = -1;
    try {
        rc = ickdll::CK_DKH(QStringLiteral("1"), kind, text, number);
    } catch (const EIckLibraryError& e) {
        clearSwipe();
        ShowErrorBox(e.message());
        return false;
    }
    if (rc != 0) {
        clearSwipe();
        ShowWarningBox(QStringLiteral("该卡为非法卡！"));
        return false;
    }
    number = number.trimmed();
    // State "9" checks only the hospital code in characters 2 to 7: "1350102000001" gives
    // "350102". As no row is read, the face number and patient stay empty, which leaves
    // outputChoice "1" as the one with something to show.
    if (state == QLatin1String("9")) {
        CardReadState.CardNo = CardReadState.InnerNo = number;
        CardReadState.FaceNo.clear();
        CardReadState.PatientId.clear();
        CardReadState.RecordNo.clear();
        if (number.mid(1, 6) != LoginSession.HospitalId) {
            clearReadNumbers();
            ShowWarningBox(QStringLiteral("该卡为非法卡或者不是本院卡！"));
            return false;
        }
    } else {
        // A magnetic card has one number, so it must match both the card number and the inner
        // number of the row, and the state must be exactly the required one.
        q.SetSql(QStringLiteral("select ICKH00, BRID00, KMH000 from IC_YHXX00 "
                                "where ICKH00 = :card and ICKNBH = :inner and ZT0000 = :state"));
        q.Bind(QStringLiteral("card"), number).Bind(QStringLiteral("inner"), number).Bind(QStringLiteral("state"), state);
        q.Open();
        if (q.IsEmpty()) {
            clearSwipe();
            ShowWarningBox(state == QLatin1String("0") ? QStringLiteral("该卡为非法卡或不是空白卡！")
                                                       : QStringLiteral("该卡为非法卡或不是有效卡！"));
            return false;
        }
        CardReadState.CardNo = CardReadState.InnerNo = q.FieldByName(QStringLiteral("ICKH00")).AsString().trimmed();
        CardReadState.PatientId = q.FieldByName(QStringLiteral("BRID00")).AsString().trimmed();
        CardReadState.FaceNo = q.FieldByName(QStringLiteral("KMH000")).AsString().trimmed();
    }
    if (outputChoice == QLatin1String("0")) {
        edit->setText(CardReadState.FaceNo);
    } else if (outputChoice == QLatin1String("1")) {
        edit->setText(CardReadState.CardNo);
    } else {
        // The card itself was found at this point, but without its patient row the whole swipe is
        // cleared and fails.
        q.SetSql(QStringLiteral("select BRBLH0 from BM_BRXXB0 where BRID00 = :id"));
        q.Bind(QStringLiteral("id"), CardReadState.PatientId.toLongLong());
        q.Open();
        if (q.IsEmpty()) {
            ShowWarningBox(QStringLiteral("该病人不存在！"));
            clearSwipe();
            return false;
        }
        CardReadState.RecordNo = q.FieldByName(QStringLiteral("BRBLH0")).AsString().trimmed();
        edit->setText(CardReadState.RecordNo);
    }
    return true;
}

// Meant for a key handler: Qt does not support exceptions passing through its event handling, so
// they end here and the edit is emptied.
void ReadSwipedCardNumber(QWidget* edit, int& key) {
    try {
        ReadPatientCard(QStringLiteral("1"), QStringLiteral("1"), edit, key);
    } catch (const std::exception&) {
        if (auto* line = qobject_cast<QLineEdit*>(edit)) line->clear();
    }
}

// error carries the latest outcome through both loops: 0 is success, a code below 23 ends the
// kinds of the current reader, and 23 or above lets the next kind be tried. After a failed kind
// loop the next reader gets its turn. Checks on the number and its prefix follow only after a
// success.
bool ReadCardNumber(const QString& purpose, QString& kind) {
    TCardReaderState& rs = CardReaderState;
    TLoginIniSettings& ini = LoginIniSettings;
    ini.Yb96 = 1;
    // This start value remains when no reader has a kind to try, so that case is reported as a
    // failure as well.
    int error = 24;
    CardReadState.Source = QStringLiteral("ICK");
    bool viaInsurance = false;
    clearReadNumbers();
    if (rs.ReaderCount < 1) {
        reportCardError(QStringLiteral("login.ini中卡参数设置错误！"));
        return false;
    }
    // These overrides must come before the detection, since the window class is looked up only
    // while ReaderInInterface is still "1".
    if (ini.AutoC == QLatin1String("1")) ini.ReaderInInterface = QStringLiteral("0");
    if (ini.AutoO == QLatin1String("1")) {
        ini.ReaderInInterface = QStringLiteral("0");
        ini.InsuranceReaderInInterface = QStringLiteral("1");
    }
    // The detection runs whatever the port flag says: the insurance reads below ask whether the
    // program runs now, not at some earlier detection.
    const QString windowClass = ini.ReaderInInterface == QLatin1String("1")
                                    ? CardSystemParameter(QStringLiteral("IC_YBYYJKLM"), QString())
                                    : QString();
    if (!DetectInsurancePrograms(windowClass)) ini.ReaderInInterface = QStringLiteral("0");
    // Taken after the detection call so that it reflects the result of this read.
    const bool insuranceRunning = InsuranceProgramFlag == QLatin1String("Y");

    // Declared outside the loops because the class and prefix of the kind that was read are needed
    // after them.
    IcKindRow kindRow;
    for (int r = 0; r < rs.ReaderCount; ++r) {
        // Failures on earlier readers are not reported while another reader can still find the
        // card.
        const bool lastReader = r == rs.ReaderCount - 1;
        rs.CurrentReader = r;
        rs.CurrentPort = rs.Ports[r];
        rs.CurrentModel = rs.Models[r].trimmed();
        // Comes after the detection on purpose: this model needs the insurance program even when
        // the detection has just set the flag to "0".
        if (rs.CurrentModel == kOneCardModel) ini.ReaderInInterface = QStringLiteral("1");
        if (ini.ReaderInInterface == QLatin1String("1") && rs.CurrentModel == kOneCardModel &&
            rs.FirstKinds[r].trimmed() != QLatin1String("SLE4442")) {
            QString first, second;
            // This read decides the whole call: a failure does not move on to further readers. A
            // success returns at once with a fixed kind and the "CPUK" prefix, past the kind query
            // and the later number checks.
            if (!ReadCardViaInsuranceProgram(QStringLiteral("1"), first, second)) return false;
            CardReadState.CardNo = CardReadState.InnerNo = QStringLiteral("CPUK") + first.trimmed();
            kind = QStringLiteral("YB-CPUK");
            return true;
        }
        SetTryKinds(kindsToTry(purpose, r));
        // TryKinds has ten slots, so the index is tested before the slot is read, here and for the
        // slot after it.
        for (int k = 0; k < 10 && rs.TryKinds[k] != kCardKindListEnd; ++k) {
            const QString tryKind = rs.TryKinds[k];
            const bool moreKinds = k + 1 < 10 && rs.TryKinds[k + 1] != kCardKindListEnd;
            kind = tryKind;
            clearReadNumbers();
            viaInsurance = false;
            kindRow = icKindFor(tryKind, purpose);
            // A kind that is unknown or wrong for the purpose is passed over, and is reported only
            // when no other kind or reader is left. A staff read without a second kind leaves this
            // reader at once.
            if (!kindRow.found) {
                error = 24;
                if (lastReader && !moreKinds) {
                    reportCardError(QStringLiteral("卡类型不正确,不是此类病人的卡类型!"));
                    return false;
                }
                if (purpose == QLatin1String("0") && ini.StaffCardKind2.trimmed().isEmpty()) break;
                continue;
            }
            QString card, inner;
            bool cardAnswered = false;
            try {
                const bool tieYkt = (rs.CurrentModel == QLatin1String("YKT-1B1") || rs.CurrentModel == QLatin1String("YKT-1")) &&
                                    (tryKind == QLatin1String("YB-FZYB") || tryKind == QLatin1String("YB-FJYB") ||
                                     tryKind == QLatin1String("YB-MTYB"));
                // readA asks the program for one number that serves as both card and inner number.
                // readB gets two numbers and must match them to a stocked card, and it waits for
                // the last reader; on earlier ones the same kinds go to the card library.
                const bool readA = tieYkt || (tryKind == QLatin1String("YB-LYYB") && insuranceRunning && ini.AutoO == QLatin1String("0"));
                const bool readB = (tryKind == QLatin1String("YB-SFZH") || tryKind == QLatin1String("YB-NPYB")) &&
                                   insuranceRunning && ini.AutoO == QLatin1String("1") && lastReader;
                if (readA || readB) {
                    viaInsurance = true;
                    QString second;
                    if (ReadCardViaInsuranceProgram(readA ? QStringLiteral("2") : QStringLiteral("3"), card, second)) {
                        if (readA) {
                            inner = card;
                            error = 0;
                        } else {
                            inner = second;
                            error = matchInsuranceCard(kindRow.prefix, card, inner);
                        }
                    } else {
                        // On failure card holds the program's answer instead of a number, so it is
                        // emptied. "valid0=FALSE" becomes 21, which stops further kinds, and other
                        // answers become 24, which lets the next kind be tried.
                        error = card == QLatin1String("valid0=FALSE") ? 21 : 24;
                        card.clear();
                    }
                } else {
                    // The insurance program is called ahead of the direct read; its result is
                    // ignored, so a failure there does not prevent the read.
                    if (ini.ReaderInInterface == QLatin1String("1")) {
                        QString a, b;
                        ReadCardViaInsuranceProgram(QStringLiteral("0"), a, b);
                    }
                    error = ickdll::ICK_DKH(QStringLiteral("1"), rs.CurrentPort, rs.CurrentModel, tryKind, card, inner);
                    if (error == 0) {
                        // A card this reader read is not tried as another kind, even when its number is blank.
                        cardAnswered = true;
                        // A blank card is still a failure: the kind loop ends, the next reader is
                        // tried, and after the last one error 24 is reported.
                        if (IsBlankCardNumber(card)) error = 24;
                    }
                }
            } catch (const std::exception&) {
                // An exception ends the whole call, including any readers still to come.
                if (lastReader) reportCardError(QStringLiteral("读卡号失败"));
                clearReadNumbers();
                return false;
            }
            CardReadState.CardNo = card;
            CardReadState.InnerNo = inner;
            if (error == 0 || cardAnswered) break;
            // Error 21 leaves this reader, while 24 goes on to its next kind. A staff read with
            // one configured kind has nothing more to try.
            if ((purpose == QLatin1String("0") && ini.StaffCardKind2.trimmed().isEmpty()) || error < 23) break;
        }
        if (error == 0 || lastReader) break;
    }

    if (error != 0) {
        QString message;
        try {
            // Fetching the text can itself fail in the library; the exception's message then takes
            // its place, so the report still goes out with model, kind and code.
            message = ickdll::ICK_ErrorString(error, rs.CurrentModel, kind);
        } catch (const EIckLibraryError& e) {
            message = e.message();
        }
        clearReadNumbers();
        reportCardError(message + u':' + rs.CurrentModel + u':' + kind + u':' + QString::number(error));
        return false;
    }

    // Must run before the prefix is added, as it judges the characters the reader delivered.
    // Numbers from the insurance program are exempt.
    if (!viaInsurance) {
        for (const QString* n : {&CardReadState.CardNo, &CardReadState.InnerNo}) {
            const int bad = BadCardCharacter(*n);
            if (bad >= 0) {
                clearReadNumbers();
                reportCardError(QStringLiteral("读卡号失败，该卡不是合法卡片！:") + QString::number(bad));
                return false;
            }
        }
    }
    QString& card = CardReadState.CardNo;
    QString& inner = CardReadState.InnerNo;
    // A hospital card starting with a digit carries the hospital code in characters 2 to 7 of both
    // numbers, and the two must agree. Numbers starting with a letter, such as "OLD...", skip this
    // test.
    if (kind == QLatin1String("SLE4442") && !card.isEmpty() && card[0].isDigit()) {
        if (card.mid(1, 6) != inner.mid(1, 6)) {
            reportCardError(QStringLiteral("该卡不是合法卡片！:") + card + u':' + inner);
            kind.clear();
            clearReadNumbers();
            return false;
        }
        const QString site = card.mid(1, 6);
        if (site != LoginSession.HospitalId) {
            // A card of another hospital is accepted when that hospital is listed in IC_YYID00.
            if (!CardRowExists(QStringLiteral("select 1 from IC_YYID00 where YYID00 = :id"), QStringLiteral("id"), site)) {
                kind.clear();
                clearReadNumbers();
                if (GetCS(QStringLiteral("SF_BRWJKSFQYXTS"), QStringLiteral("N")) != QLatin1String("N"))
                    ShowWarningBox(QStringLiteral("此卡为外院卡或在本院未登记,请到收费处建卡登记！"));
                else
                    reportCardError(QStringLiteral("该卡不是本院合法使用卡片！"));
                return false;
            }
        }
    }
    // Insurance numbers get the form used in stock: "MT123" becomes "MTYB123", and with prefix
    // "ABCD" the number "123" becomes "ABCD123". ReadCardRecord searches with this form.
    if (kindRow.kindClass == QLatin1String("1")) {
        for (QString* n : {&card, &inner})
            *n = n->startsWith(QLatin1String("MT")) ? QStringLiteral("MTYB") + n->mid(2) : kindRow.prefix + *n;
    }
    if (kind == QLatin1String("SLE4442")) writeCardNumberFile(card);
    return true;
}

// The output arguments are filled when a row is found, and partly when an old card is taken into
// stock; other failures leave them untouched. A database error during the look-up gives the same
// report as a missing row.
bool ReadCardRecord(const QString& purpose, QString& cardNo, int& staffId, int& state, QString& faceNo,
                    QString& patientId) {
    QString kind;
    if (!ReadCardNumber(purpose, kind)) return false;
    const QString card = CardReadState.CardNo;
    try {
        DbQuery q(&dm().DBHis);
        q.SetSql(QStringLiteral("select ICKH00, YGBH00, BRID00, KMH000, ZT0000 from IC_YHXX00 "
                                "where ICKH00 = :card and ICKNBH = :inner"));
        q.Bind(QStringLiteral("card"), card).Bind(QStringLiteral("inner"), CardReadState.InnerNo);
        q.Open();
        if (!q.IsEmpty()) {
            cardNo = q.FieldByName(QStringLiteral("ICKH00")).AsString().trimmed();
            staffId = q.FieldByName(QStringLiteral("YGBH00")).AsInteger();
            patientId = q.FieldByName(QStringLiteral("BRID00")).AsString().trimmed();
            faceNo = q.FieldByName(QStringLiteral("KMH000")).AsString().trimmed();
            state = q.FieldByName(QStringLiteral("ZT0000")).AsInteger();
            return true;
        }
    } catch (const EDatabaseError&) {
        reportCardError(QStringLiteral("在数据库中不存在此IC卡,请入库登记！"));
        return false;
    }
    if (card.startsWith(QLatin1String("OLD")) && LoginSession.SystemCode == QLatin1String("4")) {
        // An old card comes into stock as blank on a unit of its own: the caller's open work is not
        // committed with it.
        try {
            // The default fee code stays in use when the parameter is empty or cannot be read, so
            // neither case stops the stocking.
            QString fee = QStringLiteral("8000000001");
            try {
                fee = CardSystemParameter(QStringLiteral("IC_SFDM"), fee);
                if (fee.isEmpty()) fee = QStringLiteral("8000000001");
            } catch (const EDatabaseError&) {
            }
            StoredProc stock(QStringLiteral("SP_IC_ICKRK0"));
            stock.In(QStringLiteral("P_ICKNBH"), card)
                .In(QStringLiteral("P_ICKH00"), card)
                .In(QStringLiteral("P_YWCZ00"), QStringLiteral("0"))
                .In(QStringLiteral("P_ICKMM0"), QVariant())
                .In(QStringLiteral("P_KLDH00"), QStringLiteral("SLE4442"))
                .In(QStringLiteral("P_KMH000"), card)
                .In(QStringLiteral("P_SFDM00"), fee)
                .In(QStringLiteral("P_YGBH00"), LoginSession.OperatorId);
            // The values are passed by position, so their order must follow the placeholders in
            // callText().
            QList<QVariant> values;
            for (const auto& p : stock.params()) values << p.value;
            dm().RunShortTransaction([&](DbQuery& q) { q.connection()->executePositional(stock.callText(), values); });
        } catch (const EDatabaseError&) {
            reportCardError(QStringLiteral("旧卡入库失败！"));
            return false;
        }
        // The card is in stock now but still blank, so the read returns false while the caller
        // receives its number and state 0.
        cardNo = faceNo = card;
        state = 0;
        reportCardError(QStringLiteral("旧卡入库成功！"));
        return false;
    }
    reportCardError(QStringLiteral("在数据库中不存在此IC卡,请入库登记！"));
    return false;
}

bool ReadValidCard(const QString& purpose, QString& cardNo, int& staffId, QString& faceNo, QString& patientId) {
    int state = -1;
    // Failures were already reported on the way, so no status box follows them.
    if (!ReadCardRecord(purpose, cardNo, staffId, state, faceNo, patientId)) return false;
    if (state == 1) {
        CardReadState.Source = QStringLiteral("ICK");
        return true;
    }
    ShowCardStatus(state);
    return false;
}

void ShowCardStatus(int state) {
    // The position in the list is the ZT0000 state, so the order must not change: 2 shows the
    // suspended text, and values outside 0 to 4 get the general one.
    static const char* const texts[] = {"此卡为空白卡", "此卡为有效卡", "此卡为暂停使用卡", "此卡为作废卡", "此卡为无效卡"};
    ShowWarningBox(state >= 0 && state <= 4 ? QString::fromUtf8(texts[state]) : QStringLiteral("请找管理员求助"));
}
