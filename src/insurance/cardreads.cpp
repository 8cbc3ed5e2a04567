// Card reads through the insurance interface programs, which may own the workstation's reader.
#include "insurance/exchange.h"

#include "insurance/exchangefiles.h"

#include "foundation/loginini.h"
#include "foundation/parametercache.h"
#include "foundation/ui/messages.h"
#include "shell/processcheck.h"

#include <QFileInfo>
#include <QThread>

// Exchanges Request.txt and reply.txt with the insurance and railway interface programs, so that a
// card can be read while one of them owns the reader. DetectInsurancePrograms sets the two run
// flags on which ReadCardViaInsuranceProgram decides where to write, so detection has to come
// first. A read deletes the old reply, writes a request, waits, then takes the answer apart by
// line position. The reader flag in LoginIniSettings links the calls: a CPU card read leaves it at
// "1", and ReclaimCardReader returns early at "0" and otherwise runs an exchange of its own.
TInterfaceReplyWait InterfaceReplyWait;
std::function<void(int kind)> InsuranceInsertCardPrompt;

using namespace insurance_files;

namespace {

const QString kRequestName = QStringLiteral("Request.txt");
const QString kReplyName = QStringLiteral("reply.txt");
const QString kSuccess = QStringLiteral("success=TRUE");

QString& readerFlag() { return LoginIniSettings.ReaderInInterface; }
bool insuranceRuns() { return InsuranceProgramFlag == QLatin1String("Y"); }
bool railwayRuns() { return RailwayProgramFlag == QLatin1String("Y"); }

// False when the reply is absent, unreadable or not GBK text; `lines` is assigned only after these
// checks, so a failed try leaves it as it was.
bool replyLines(const QString& folder, QStringList& lines) {
    const QString path = existingNoCase(folder, kReplyName);
    QByteArray bytes;
    QString text;
    if (path.isEmpty() || !readBytes(path, bytes) || !isGbkText(bytes, text)) return false;
    lines = splitLines(text);
    for (QString& l : lines) l = l.trimmed();
    return true;
}

// Reads the reply, trying again after each of the pauses.
bool loadReply(const QString& folder, QStringList& lines, std::initializer_list<int> pausesMs) {
    // The first try comes without a pause, so {400, 800} means up to three tries; retryScale
    // stretches or shortens the pauses.
    if (replyLines(folder, lines)) return true;
    for (int ms : pausesMs) {
        QThread::msleep(static_cast<unsigned long>(ms * InterfaceReplyWait.retryScale));
        if (replyLines(folder, lines)) return true;
    }
    return false;
}

// A reply with fewer lines gives an empty string, so a cut-off reply fails the comparisons instead
// of being read out of range.
QString line(const QStringList& lines, int n) { return lines.value(n - 1); }  // counted from 1

// "key=value": the value when the key matches, else nothing.
bool keyValue(const QString& l, const QString& key, QString& value) {
    // Splits at the first '=', so the value may contain more of them. The key must match in letter
    // case, and `value` stays untouched on a mismatch.
    const qsizetype eq = l.indexOf(u'=');
    if (eq < 0 || l.left(eq).trimmed() != key) return false;
    value = l.mid(eq + 1).trimmed();
    return true;
}

void readFailed(const QString& detail) { ShowWarningBox(QStringLiteral("医保读卡失败,") + detail); }
void readAgain() { ShowWarningBox(QStringLiteral("医保读卡失败,请重试")); }

// Mode "1": the CPU card's number out of the reset reply's card data.
bool cpuCardNumber(const QString& line4, QString& number) {
    // The third character selects where the number starts: 4, plus 2 for each bit set in that
    // digit, as with the interface bytes of an ISO 7816 answer to reset. The fourth is a hex digit
    // counting the number's bytes, two characters each. With '3' and '8' the number starts at
    // offset 8 and takes 16 characters, then zeros fill it up to 24.
    const qsizetype eq = line4.indexOf(u'=');
    const QString data = (eq >= 0 ? line4.mid(eq + 1) : line4).trimmed().left(50);
    int start = -1;
    switch (data.size() > 2 ? data[2].unicode() : 0) {
        case '0': start = 4; break;
        case '1': case '2': case '4': start = 6; break;
        case '3': case '5': case '6': start = 8; break;
        case '7': start = 10; break;
        default: break;
    }
    bool hex = false;
    const int half = data.size() > 3 ? QString(data[3]).toInt(&hex, 16) : 0;
    // Refuses a third character outside '0' to '7', a fourth that is no hex digit, and a count
    // under 7. The longest take ends at 10 + 30 = 40, within the 50 characters kept, so a number
    // has 24 to 30 characters.
    if (start < 0 || !hex || half < 7) return false;
    number = data.mid(start, half * 2).trimmed();
    while (number.size() < 24) number += u'0';
    return true;
}

}  // namespace

bool DetectInsurancePrograms(const QString& windowClass) {
    // Both flags are reset first, so a program that has ended since the last call does not keep
    // its "Y".
    InsuranceProgramFlag = QStringLiteral("N");
    RailwayProgramFlag = QStringLiteral("N");
    // A top-level window class ("FNWND360" when blank) has no counterpart here: only the
    // interface programs' process names can show that they run.
    Q_UNUSED(windowClass);
    // The settings may carry a Windows path ("C:\YBJK\YYSFJK.EXE"): the file name decides.
    auto fileName = [](QString program) { return QFileInfo(program.replace(u'\\', u'/')).fileName(); };
    if (IsProcessRunning(fileName(LoginIniSettings.InsuranceProgram))) InsuranceProgramFlag = QStringLiteral("Y");
    if (IsProcessRunning(fileName(LoginIniSettings.RailwayProgram))) RailwayProgramFlag = QStringLiteral("Y");
    return insuranceRuns() || railwayRuns();
}

// Waits until one of the two folders holds a reply and no request any more. The result is true
// after a timeout too, so callers notice a missing reply only when they load it.
bool WaitForInterfaceReply() {
    const QString folders[] = {CurrentExchangeDir, LoginIniSettings.RailwayDir};
    auto answered = [&folders] {
        for (const QString& f : folders)
            if (!f.isEmpty() && !existingNoCase(f, kReplyName).isEmpty() && existingNoCase(f, kRequestName).isEmpty())
                return true;
        return false;
    };
    QThread::msleep(static_cast<unsigned long>(InterfaceReplyWait.firstMs));
    for (int i = 0; i < InterfaceReplyWait.checks && !answered(); ++i)
        QThread::msleep(static_cast<unsigned long>(InterfaceReplyWait.stepMs));
    return true;
}

// Mode "1" returns the CPU card number in `first`, mode "2" the insurance card number in `first`,
// and mode "3" the person's id in `first` with the card number in `second`. Mode "0" only sends
// the control request and returns no number.
bool ReadCardViaInsuranceProgram(const QString& mode, QString& first, QString& second) {
    first.clear();
    second.clear();
    QStringList request;
    if (mode == QLatin1String("0"))
        request = {QStringLiteral("[control]"), QStringLiteral("Request=true")};
    else if (mode == QLatin1String("1"))
        request = {QStringLiteral("[reset]"), QStringLiteral("request=true")};
    else if (mode == QLatin1String("2") || mode == QLatin1String("3"))
        request = {QStringLiteral("[mzghsk]"), QStringLiteral("request=true")};
    else
        return false;

    const QString current = CurrentExchangeDir;
    const QString railway = LoginIniSettings.RailwayDir;
    const bool ybShares = LoginIniSettings.InsuranceReaderInInterface == QLatin1String("1");
    const bool tlShares = LoginIniSettings.RailwayReaderInInterface == QLatin1String("1");
    // The old reply has to go before the request is written, or the wait would take it for the new
    // answer.
    if (insuranceRuns()) removeNoCase(current, kReplyName);
    if (railwayRuns() && mode == QLatin1String("0")) removeNoCase(railway, kReplyName);

    bool written = false;
    if (insuranceRuns() && (mode != QLatin1String("0") || ybShares)) {
        removeNoCase(current, kRequestName);
        written = writeLines(current, kRequestName, request) || written;
    }
    if (mode == QLatin1String("0") && railwayRuns() && tlShares) {
        removeNoCase(railway, kRequestName);
        // `|| written` keeps the success of the other program's request, so one written request is
        // enough to go on to the wait.
        written = writeLines(railway, kRequestName, request) || written;
    }
    // Without a request the result is true with both outputs empty, so true alone does not mean
    // that a card was read.
    if (!written) {
        readerFlag() = QStringLiteral("0");
        return true;
    }
    WaitForInterfaceReply();

    QStringList lines;
    if (mode == QLatin1String("0")) {
        if (insuranceRuns() && ybShares) {
            // In mode "0" a missing reply still counts as success and the request is withdrawn;
            // only a reply without the success line gives false.
            if (!loadReply(current, lines, {200})) {
                readerFlag() = QStringLiteral("0");
                removeNoCase(current, kRequestName);
                return true;
            }
            if (line(lines, 3) != kSuccess) return false;
        }
        if (railwayRuns() && tlShares) {
            if (!loadReply(railway, lines, {200})) {
                readerFlag() = QStringLiteral("0");
                return true;
            }
            if (line(lines, 3) != kSuccess) return false;
        }
        readerFlag() = QStringLiteral("0");
        return true;
    }

    if (mode == QLatin1String("1")) {
        if (!loadReply(current, lines, {300})) {
            readAgain();
            return false;
        }
        if (line(lines, 3) != kSuccess) {
            readFailed(line(lines, 4));
            return false;
        }
        QString number;
        if (!cpuCardNumber(line(lines, 4), number)) {
            ShowWarningBox(QStringLiteral("医保读卡失败,非法卡类型！") + line(lines, 4));
            return false;
        }
        // Set only after the number was accepted; it makes the next ReclaimCardReader send the
        // control request and insist on a success reply.
        readerFlag() = QStringLiteral("1");
        first = number;
        return true;
    }

    // Modes "2" and "3": the insurance card swipe.
    if (!loadReply(current, lines, {400, 800})) {
        readAgain();
        return false;
    }
    if (mode == QLatin1String("3")) first = line(lines, 4);  // a refusal ("valid0=FALSE") stays there
    QString cardNo;
    if (line(lines, 3) != kSuccess || line(lines, 2) != QLatin1String("reply=TRUE") ||
        !keyValue(line(lines, 4), QStringLiteral("cardno"), cardNo)) {
        readFailed(line(lines, 4));
        return false;
    }
    cardNo = cardNo.left(30);
    if (mode == QLatin1String("2")) {
        first = cardNo;
        return true;
    }
    second = cardNo;
    QString person;
    if (!keyValue(line(lines, 5), QStringLiteral("id0000"), person)) {
        readFailed(line(lines, 5));
        // A failed mode "3" read hands back no card number, although one was already parsed.
        second.clear();
        return false;
    }
    person = person.left(30);
    if (!person.isEmpty() && !person[0].isDigit()) person.remove(0, 1);
    // Ids of up to 15 or of exactly 18 characters stay whole. A letter with 18 digits loses the
    // letter and keeps all 18; 17 digits are cut to 15.
    if (person.size() > 15 && person.size() != 18) person = person.left(15);
    first = person;
    return true;
}

bool ReclaimCardReader() {
    if (readerFlag() == QLatin1String("0")) return true;
    const QString folder = insuranceFolder();
    removeNoCase(folder, kReplyName);
    const bool held = readerFlag() == QLatin1String("1");
    QStringList request;
    if (held) request = {QStringLiteral("[control]"), QStringLiteral("Request=true")};
    // Set before the exchange, so a failed reclaim leaves "1" and the next call tries again. A
    // flag that was neither "0" nor "1" also ends here, after an empty request whose reply is not
    // read.
    readerFlag() = QStringLiteral("1");
    removeNoCase(folder, kRequestName);
    writeLines(folder, kRequestName, request);
    WaitForInterfaceReply();
    if (!held) return true;
    QStringList lines;
    if (!replyLines(folder, lines)) {
        readAgain();
        return false;
    }
    if (line(lines, 3) != kSuccess) {
        readFailed(line(lines, 4));
        return false;
    }
    removeNoCase(folder, kReplyName);
    readerFlag() = QStringLiteral("0");
    return true;
}

// Does nothing when SFYBZHYE is "Y", which is also its default.
bool SwipeInsuranceCard() {
    if (GetCS(QStringLiteral("SFYBZHYE"), QStringLiteral("Y")) == QLatin1String("Y")) return false;
    try {
        if (InsuranceInsertCardPrompt) InsuranceInsertCardPrompt(2);
        if (WriteInsuranceRequest(QStringLiteral("门诊挂号_刷卡"), QString()) &&
            RunInsuranceExchangeWait(QStringLiteral("Timer_GouKa")) == QDialog::Accepted)
            return true;
    } catch (const std::exception&) {
        // Reported by the window already, or nothing a cashier could act on: the swipe just failed.
    }
    // A failed request, a refused wait and an exception all arrive here; only a successful swipe
    // keeps its reply for the caller.
    ClearInsuranceReply();
    return false;
}
