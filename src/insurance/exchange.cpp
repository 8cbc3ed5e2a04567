/*
 * Builds the request that an outside insurance program picks up from a shared folder, decides when
 * its answer is complete, and loads that answer into InsuranceExchangeState. One operation table
 * drives both ends: WriteInsuranceRequest takes the section and keys from it, ReadInsuranceReply
 * the section expected back. The caller fills the state, writes the request, polls
 * IsInsuranceReplyReady until it is true, then calls ReadInsuranceReply, which clears the state
 * before parsing. Between two polls g_seen remembers the reply bytes. The kind stored with a
 * registration in SF_BRXXB0 decides whether cancellations and later charges use the work-injury
 * and maternity sections.
 */
#include "insurance/exchange.h"

#include "insurance/exchangefiles.h"

#include "foundation/db/datamodule.h"
#include "foundation/parametercache.h"
#include "foundation/text/dates.h"
#include "foundation/text/gbk.h"
#include "foundation/text/numbers.h"
#include "foundation/ui/inputdialogs.h"
#include "foundation/ui/messages.h"
#include "foundation/loadedparameters.h"
#include "foundation/loginini.h"
#include "foundation/paths.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>

QString InsuranceProgramFlag = QStringLiteral("N");
QString RailwayProgramFlag = QStringLiteral("N");
bool RailwayPatientFlag = false;
// Set back to 普通 by WriteInsuranceRequest once the folders have passed, then replaced by 生育 or by
// the kind read for a cancellation. It can therefore also hold 工伤 or other text found in BXLB00.
QString InsuranceVisitKind = QStringLiteral("普通");

// ---- the operation table

const QList<TInsuranceOperation>& InsuranceExchangeOperations() {
    // Built once on first use and constant afterwards, so pointers handed out by
    // FindInsuranceOperation stay valid for the rest of the program.
    static const QList<TInsuranceOperation> ops = [] {
        auto op = [](const char* name, const char* section, bool prefixed, QStringList keys,
                     const char* reply, const char* timer) {
            return TInsuranceOperation{QString::fromUtf8(name), QString::fromUtf8(section), prefixed,
                                       std::move(keys), QString::fromUtf8(reply), QString::fromUtf8(timer)};
        };
        // Shared by the ordinary and the forced one-card settlement, whose requests differ only in
        // the section name.
        const QStringList oneCardSettle{"operid", "cardid", "lockdate", "amount", "ttc", "unlockdate", "unlocktime", "datestamp"};
        // Key order is the line order in request.txt. The cancellations are not prefixed, because
        // WriteInsuranceRequest puts "sy" into their section itself where the registration calls
        // for it.
        return QList<TInsuranceOperation>{
            op("门诊挂号_刷卡", "mzghsk", true, {}, "[mzghsk]", "Timer_GouKa"),
            op("体检挂号_刷卡", "tjdjsk", true, {}, "[tjdjsk]", "Timer_TJGHSK"),
            op("门诊挂号_挂号", "mzgh", true, {"id0000", "cardno", "Yyksbm", "ghksmc", "ghfy00", "cslx00"}, "[mzgh]", "Timer_GH00"),
            op("体检挂号_挂号", "tjdj", false, {"cardno", "Yyksbm", "tjksmc", "bqbm00", "ghfy00"}, "[tjdj]", "Timer_TJGH"),
            op("门诊挂号_冲销", "mzghcx", false, {"id0000", "cardno", "ghlsh0"}, "[mzghcx]", "Timer_GHCX"),
            op("体检挂号_冲销", "tjdjcx", false, {"cardno", "tjlsh0"}, "[tjdjcx]", "Timer_TJGHCX"),
            op("门诊收费_刷卡", "mzsfsk", true, {}, "[mzsfsk]", "Timer_SFSK"),
            op("体检收费_刷卡", "tjsfsk", false, {"sfrq00", "bqbm00"}, "[tjsfsk]", "Timer_TJSFSK"),
            op("门诊收费_门诊收费", "", false, {}, "[mzsf]", "Timer_MZSF"),
            op("门诊收费_门诊收费预结算", "", false, {}, "[mzsfyjs]", "TimerMZSF_YJS"),
            op("门诊收费_门诊收费超限制收费", "", false, {}, "[mzcxzsf]", "Timer_MZCXZSF"),
            op("体检收费_门诊收费", "", false, {}, "[tjsf]", "Timer_TJSF"),
            op("门诊收费_冲销", "mzsfcx", false, {"id0000", "cardno", "cxdjh0"}, "[mzsfcx]", "Timer_SFCX"),
            op("体检收费_冲销", "tjsfcx", false, {"cardno", "cxdjh0"}, "[tjsfcx]", "Timer_TJSFCX"),
            op("门诊超限制收费_冲销", "mzcxzsfcx", false, {"id0000", "cardno", "cxdjh0"}, "[mzcxzsfcx]", "tmrMZCXZCX"),
            op("门诊收费_一卡通登录", "yktlogin", true, {"operid", "opername"}, "[yktlogin]", "TimerMZSF_YKTDL"),
            op("门诊收费_一卡通退出登录", "yktlogout", true, {}, "[yktlogout]", "TimerMZSF_YKTTCDL"),
            op("门诊收费_一卡通交接班", "yktjjb", true, {"operid"}, "[yktjjb]", "TimerMZSF_YKTJJB"),
            op("门诊收费_一卡通查询黑名单", "ykthmd", true, {"cardid"}, "[ykthmd]", ""),
            op("门诊收费_一卡通密码校验", "yktmmjy", true, {"cardid"}, "[yktmmjy]", ""),
            op("门诊收费_一卡通刷卡", "yktsk", true, {}, "[yktsk]", "TimerMZSF_YKTSK"),
            op("门诊收费_一卡通登记", "yktdj", true, {"operid", "cardid"}, "[yktdj]", "TimerMZSF_YKTDJ"),
            op("门诊收费_一卡通打开", "reset", true, {}, "", ""),
            op("门诊收费_一卡通结算", "yktjs", true, oneCardSettle, "[yktjs]", "TimerMZSF_YKTJS"),
            op("门诊收费_一卡通强制结算", "yktqzjs", true, oneCardSettle, "[yktqzjs]", "TimerMZSF_YKTQZJS"),
            op("门诊收费_查询黑名单", "ykthmd", true, {"cardid"}, "[ykthmd]", "TimerMZSF_YKTCXHMD"),
            op("门诊收费_明细下载", "mzmxxz", false, {"qsrq00", "jzrq00"}, "[mzmxxz]", "tmr_MZMXXZ"),
        };
    }();
    return ops;
}

// Exact, case-sensitive match on the full operation text; an unknown name gives nullptr, which
// callers have to test.
const TInsuranceOperation* FindInsuranceOperation(const QString& name) {
    for (const TInsuranceOperation& op : InsuranceExchangeOperations())
        if (op.name == name) return &op;
    return nullptr;
}

// ---- folders and files

namespace insurance_files {

QString insuranceFolder() { return CurrentExchangeDir; }
QString ruralCoopFolder() { return LoginIniSettings.RuralCoopDir; }

// Compares names in code because the interface program may write REPLY.TXT where a case-sensitive
// file system would miss reply.txt; every spelling found is removed. The blank test matters: QDir
// of an empty path is the working directory, and files there would be deleted.
void removeNoCase(const QString& folder, const QString& name) {
    if (folder.isEmpty()) return;
    QDir dir(folder);
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden);
    for (const QString& e : entries)
        if (e.compare(name, Qt::CaseInsensitive) == 0) dir.remove(e);
}

QString existingNoCase(const QString& folder, const QString& name) {
    if (folder.isEmpty()) return {};
    const QString path = FindFileNoCase(folder, name);
    // A directory of that name or a missing file both become an empty string, so callers need only
    // test isEmpty.
    return QFileInfo(path).isFile() ? path : QString();
}

bool writeLines(const QString& folder, const QString& name, const QStringList& lines) {
    if (folder.isEmpty()) return false;
    QSaveFile f(QDir(folder).filePath(name));  // written whole: the peer never sees half a request
    if (!f.open(QIODevice::WriteOnly)) return false;
    QByteArray bytes;
    for (const QString& l : lines) bytes += gbk::encode(l) + "\r\n";
    // The result of write needs no test here: QSaveFile remembers a write error, and commit then
    // returns false and leaves an existing file as it was.
    f.write(bytes);
    return f.commit();
}

bool readBytes(const QString& path, QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    bytes = f.readAll();
    // readAll cannot signal a failure through its result, so the error state is asked afterwards.
    // On false the bytes may hold a partial read and must not be used.
    return f.error() == QFileDevice::NoError;
}

}  // namespace insurance_files

using namespace insurance_files;

namespace {

// Creates the folder on demand. A blank path counts as unusable, which makes the insurance folder
// mandatory, while callers skip this test for a blank rural co-operative folder.
bool folderUsable(const QString& folder) {
    if (folder.isEmpty()) return false;
    if (QFileInfo(folder).isDir()) return true;
    return QDir().mkdir(folder);  // one level: a missing parent is a configuration fault
}

// A folder another account may write: it could put a reply of its own there before the interface
// program answers. Such a folder is refused.
bool othersMayWrite(const QString& folder) {
    // Mode 0755 passes, 0775 and 0757 do not. A folder that folderUsable has just created goes
    // through the same test, so a umask that leaves group write on leads to a refusal.
    return QFileInfo(folder).permissions() & (QFile::WriteGroup | QFile::WriteOther);
}

bool refuseOpenFolder(const QString& folder) {
    if (!othersMayWrite(folder)) return false;
    ShowCaptionedBox(QStringLiteral("提示"),
                     QStringLiteral("医保交换文件的目录") + folder +
                         QStringLiteral("可被其他用户写入,不能用于医保交换,请与系统管理员联系!"),
                     IconWarning);
    return true;
}

// A blank folder is allowed, since removeNoCase returns at once for it.
void deleteExchangePair(const QString& folder) {
    removeNoCase(folder, QStringLiteral("reply.txt"));
    removeNoCase(folder, QStringLiteral("request.txt"));
}

// The insurance kind of the newest registration a lookup finds; errors count as no row.
QString registrationKind(const QString& sql, const QString& bindName, const QString& value) {
    // The statement must select BXLB00 and take one parameter called bindName. An empty result can
    // mean no row, a blank kind or a failed query; callers then stay with the ordinary section.
    try {
        DbQuery& q = dm().qryCmd;
        q.Close();
        q.SetSql(sql);
        q.Bind(bindName, value);
        q.Open();
        return q.IsEmpty() ? QString() : q.FieldByName(QStringLiteral("BXLB00")).AsString().trimmed();
    } catch (const std::exception&) {
        return {};
    }
}

// Both kinds share the "sy" sections, so a work-injury visit is cancelled and charged under the
// same prefix as a maternity one; a blank kind is ordinary.
bool isInjuryOrMaternity(const QString& kind) {
    return kind == QStringLiteral("工伤") || kind == QStringLiteral("生育");
}

// The maternity mark of the registration: part of the caller's unit, so its "Commit" or
// "RollBack" keeps or drops it with the rest of the registration.
void markMaternityRegistration() {
    try {
        DbQuery& q = dm().qryGeneral;
        q.Close();
        q.SetSql(QStringLiteral("update SF_BRXXB0 set BXLB00 = :kind where GHH000 = :ghh"));
        q.Bind(QStringLiteral("kind"), QStringLiteral("生育"));
        // The update compares by plain equality, so the number is padded to the 12 characters of
        // the stored form first.
        q.Bind(QStringLiteral("ghh"), PadRight(InsuranceExchangeState.RegistrationNo, 12));
        q.ExecSQL();
    } catch (const std::exception&) {
        // The failed statement undid only itself; the request is written all the same.
    }
}

// The one-card amount in fen, from the caller's yuan text, which stays as it is.
QString oneCardAmountFen() {
    // Rounds to whole fen with halves away from zero: "12.345" becomes 12.35 yuan and is sent as
    // 1235.
    const Money yuan = Money::parse(InsuranceExchangeState.value(QStringLiteral("amount")));
    return QString::number(yuan.rounded(2, RoundMode::HalfAway).toFen());
}

// Most keys are sent with the state's value of the same name; the tests below are the exceptions.
QString requestValue(const QString& key) {
    const TInsuranceExchangeState& s = InsuranceExchangeState;
    if (key == QLatin1String("amount")) return oneCardAmountFen();
    // The limit counts GBK bytes, not characters: 10 bytes hold five Chinese characters.
    if (key == QLatin1String("ghksmc")) return gbk::leftBytes(s.value(key), 10);
    // An examination cancellation sends the registration serial under another key: ghlsh0 of 88
    // goes out as "tjlsh0=88".
    if (key == QLatin1String("tjlsh0")) return s.value(QStringLiteral("ghlsh0"));
    if (key == QLatin1String("Yyksbm")) return s.DeptCode;
    return s.value(key);
}

}  // namespace

void DeleteInsuranceExchangeFiles() {
    deleteExchangePair(insuranceFolder());
    // When both settings name the same folder, one pass is enough.
    if (ruralCoopFolder() != insuranceFolder()) deleteExchangePair(ruralCoopFolder());
}

// Works in a fixed order: check the folders, reset the visit kind, clear old files, build the
// lines, pick the folder. A failed check returns false before the flags or old files are touched;
// that includes a folder refused for its permissions, not only one that cannot be made.
bool WriteInsuranceRequest(const QString& operation, const QString& text) {
    const QString ybFolder = insuranceFolder();
    const QString nhFolder = ruralCoopFolder();
    if (!folderUsable(ybFolder)) {
        ShowCaptionedBox(QStringLiteral("提示"),
                         QStringLiteral("医保交换文件的目录") + ybFolder + QStringLiteral("创建不成功,医保操作失败!"),
                         IconQuestion);
        return false;
    }
    // The rural co-operative folder is optional: blank means the workstation has none, and one
    // equal to the insurance folder has already been checked.
    if (!nhFolder.isEmpty() && nhFolder != ybFolder && !folderUsable(nhFolder)) {
        ShowCaptionedBox(QStringLiteral("提示"),
                         QStringLiteral("农合医疗交换文件的目录") + nhFolder + QStringLiteral("创建不成功,请与系统管理员联系!"),
                         IconNone);
        return false;
    }
    // Runs after both folders exist, since the test reads their permissions. Evaluation stops at
    // the first refusal, so the operator sees a single message.
    if (refuseOpenFolder(ybFolder) || (!nhFolder.isEmpty() && nhFolder != ybFolder && refuseOpenFolder(nhFolder))) return false;

    // Marks the card reader as possibly held by the interface program. It is set only once the
    // folders have passed, because a refused request hands the reader to nobody.
    LoginIniSettings.ReaderInInterface = QStringLiteral("1");
    InsuranceVisitKind = QStringLiteral("普通");
    // Must come before the new request is written. IsInsuranceReplyReady ignores the operation, so
    // a reply left from an earlier patient would be taken as the answer to this one.
    deleteExchangePair(ybFolder);
    if (!nhFolder.isEmpty() && nhFolder != ybFolder) deleteExchangePair(nhFolder);

    TInsuranceExchangeState& s = InsuranceExchangeState;
    const TInsuranceOperation* op = FindInsuranceOperation(operation);
    const QString category = LoginIniSettings.InsuranceInterfaceKind;
    QString section = op ? op->requestSection : QString();
    // A rural co-operative patient is recognised by the card number equalling the identity number,
    // which is how the swipe branch below writes them, or by the caller's flag "1".
    const bool coopPatient = s.value(QStringLiteral("cardno")) == s.value(QStringLiteral("id0000")) || text == QLatin1String("1");
    QString coopMode;

    if (operation == QStringLiteral("门诊挂号_挂号")) {
        // With the interface category "sy" the registration counts as maternity, and the prefixed
        // section becomes "[symzgh]".
        if (category == QLatin1String("sy")) {
            InsuranceVisitKind = QStringLiteral("生育");
            markMaternityRegistration();
        }
        if (coopPatient && GetCS(QStringLiteral("SF_XNHCSLX"), QString()) == QLatin1String("Y"))
            coopMode = AskYesNo(QStringLiteral("农合病人是否实时结算，确认吗？"), QStringLiteral("实时结算确认"))
                           ? QStringLiteral("S") : QStringLiteral("M");
    } else if (operation == QStringLiteral("门诊挂号_冲销")) {
        // The cancellation has to go to the section the visit was registered under, so the kind is
        // read back from the newest registration with this insurance serial.
        const QString kind = registrationKind(
            QStringLiteral("select BXLB00 from SF_BRXXB0 where trim(YBGHH0) = :lsh order by GHID00 desc limit 1"),
            QStringLiteral("lsh"), s.value(QStringLiteral("ghlsh0")));
        // An unknown kind leaves the 普通 set above.
        if (!kind.isEmpty()) InsuranceVisitKind = kind;
        // The prefix is part of the section text here, since this operation is not prefixed in the
        // table: the header becomes "[symzghcx]" whatever the interface category is.
        if (isInjuryOrMaternity(kind)) section = QStringLiteral("symzghcx");
    } else if (operation == QStringLiteral("门诊收费_冲销")) {
        // A charge cancellation knows only the document number, so the registration is reached
        // through its settlement row in SF_JZB000.
        const QString kind = registrationKind(
            QStringLiteral("select a.BXLB00 from SF_BRXXB0 a join SF_JZB000 b on a.GHID00 = b.MZID00"
                           " where b.YBDJH0 = :djh order by a.GHID00 desc limit 1"),
            QStringLiteral("djh"), s.value(QStringLiteral("cxdjh0")));
        if (!kind.isEmpty()) InsuranceVisitKind = kind;
        if (isInjuryOrMaternity(kind)) section = QStringLiteral("symzsfcx");
    }

    QStringList lines;
    // With category "sy", 门诊挂号_刷卡 gives "[symzghsk]"; an operation that is not prefixed, such as
    // 体检收费_冲销, gives "[tjsfcx]" with any category.
    lines << u'[' + ((op && op->prefixed) ? category : QString()) + section + u']' << QStringLiteral("request=TRUE");
    if (op) {
        for (const QString& key : op->keys) {
            // The department code is left out entirely, not sent blank, unless the parameter is
            // "Y".
            if (key == QLatin1String("Yyksbm") && GetCS(QStringLiteral("SF_YBSFFSGHKSBM"), QString()) != QLatin1String("Y"))
                continue;
            // Comes from the operator's answer above, not from the state: "S" for real-time
            // settlement, "M" otherwise. When the question was not asked, the line is omitted.
            if (key == QLatin1String("cslx00")) {
                if (!coopMode.isEmpty()) lines << QStringLiteral("cslx00=") + coopMode;
                continue;
            }
            lines << key + u'=' + requestValue(key);
        }
    }

    // The rural co-operative question of the swipes.
    if (operation.contains(QStringLiteral("刷卡")) && !nhFolder.isEmpty() &&
        GetCS(QStringLiteral("SF_SFXMYBJK"), QStringLiteral("N")) == QLatin1String("N") &&
        !operation.contains(QStringLiteral("体检")) && text != QLatin1String("-1") &&
        AskYesNoDefaultNo(QStringLiteral("是农村合作医疗病人吗？"), QStringLiteral("询问"))) {
        // The question to the operator is the last term of the condition, so it appears only when
        // the operation and the parameters allow it. From here on the request goes to the rural
        // co-operative folder, whatever the folder choice at the end would say.
        QString certNo;
        ShowInputDialog(QStringLiteral("请输入该合作医疗病人的医疗证号!"), certNo);
        // Stored before the blank test, so an empty entry also replaces an identity number still
        // in the state.
        s.setValue(QStringLiteral("id0000"), certNo);
        if (!certNo.isEmpty()) {
            // The certificate number is sent as both identity and card number, the same equality
            // that marks a rural co-operative patient in later requests.
            lines << QStringLiteral("id0000=") + certNo << QStringLiteral("cardno=") + certNo;
            QString name;
            ShowInputDialogWithDefault(QStringLiteral("请输入该合作医疗病人姓名:"), s.PatientName, name);
            s.setValue(QStringLiteral("xming0"), name);
            if (!name.isEmpty()) lines << QStringLiteral("yy_xming0=") + name;
        }
        // Without a certificate number the swipe request is still sent, just without the identity
        // lines.
        writeLines(nhFolder, QStringLiteral("request.txt"), lines);
        return true;
    }

    const QString id = s.value(QStringLiteral("id0000"));
    // A blank or "0" identity number goes to the insurance folder whatever the flag says.
    // Otherwise card "A1" with identity "35" goes to insurance, while card and identity both "C7",
    // or flag "1", goes to the rural co-operative folder.
    const bool toInsurance = (s.value(QStringLiteral("cardno")) != id && text != QLatin1String("1")) ||
                             id.isEmpty() || id == QLatin1String("0");
    // The condition groups as (toInsurance or no rural folder), so a workstation without a rural
    // co-operative folder sends everything to the insurance folder.
    writeLines(toInsurance || nhFolder.isEmpty() ? ybFolder : nhFolder, QStringLiteral("request.txt"), lines);
    return true;
}

// ---- replies

namespace {

// The reply file: the insurance folder's when there is one, else the rural co-operative folder's.
QString replyPath() {
    // If both folders hold a reply, the insurance folder's wins.
    QString p = existingNoCase(insuranceFolder(), QStringLiteral("reply.txt"));
    if (p.isEmpty()) p = existingNoCase(ruralCoopFolder(), QStringLiteral("reply.txt"));
    return p;
}

// What the last readiness check saw of the reply, so that a file still being written is not read:
// a reply counts once it has stayed the same across two checks, and one whose last line has no
// line end only after it has stayed so for two seconds.
struct SeenReply {
    // Part of the comparison, so the same content turning up in the other folder starts the check
    // again.
    QString path;
    QByteArray bytes;
    // Runs from the last change of the content, not from the start of the wait.
    QElapsedTimer since;
};
// One record for the whole process, filled by IsInsuranceReplyReady and emptied by
// ReadInsuranceReply; it fits one exchange at a time.
SeenReply g_seen;

QString replySectionOf(const QString& operation) {
    // Empty for an unknown operation as well as for one without a reply section.
    const TInsuranceOperation* op = FindInsuranceOperation(operation);
    return op ? op->replySection : QString();
}

bool isCardSwipe(const QString& operation) {
    // Lists the names in full, so the one-card swipe 门诊收费_一卡通刷卡 is left out here, although the
    // search for 刷卡 in WriteInsuranceRequest does match it.
    return operation == QStringLiteral("门诊挂号_刷卡") || operation == QStringLiteral("门诊收费_刷卡") ||
           operation == QStringLiteral("体检挂号_刷卡") || operation == QStringLiteral("体检收费_刷卡");
}

// The insurance-card black list follows the card states the interface reports.
void syncInsuranceBlacklist() {
    TInsuranceExchangeState& s = InsuranceExchangeState;
    // Only with this parameter is the centre name looked up from the region and card values of the
    // reply; otherwise the reply's own fzxmc0 is used below.
    if (GetCS(QStringLiteral("ZY_XNHFZXMC"), QString()) == QLatin1String("Y")) {
        QString centre;
        try {
            DbQuery& q = dm().qryCmd;
            q.Close();
            q.SetSql(QStringLiteral("select SF_SF_GETFZXMC(CAST(:xzqh AS text), CAST(:dqmc AS text), CAST(:fzxmc AS text),"
                                    " CAST(:gzzt AS text)) FZXMC0 from dual"));
            q.Bind(QStringLiteral("xzqh"), s.value(QStringLiteral("xzqh00")));
            q.Bind(QStringLiteral("dqmc"), s.value(QStringLiteral("dqmc00")));
            q.Bind(QStringLiteral("fzxmc"), s.value(QStringLiteral("fzxmc0")));
            q.Bind(QStringLiteral("gzzt"), s.value(QStringLiteral("gzztmc")));
            q.Open();
            centre = q.FieldByName(QStringLiteral("FZXMC0")).AsString().trimmed();
        } catch (const std::exception&) {
            // A failed query is treated like a centre that was not found.
            centre.clear();
        }
        if (centre.isEmpty()) {
            const QString msg = QStringLiteral("医保接口返回值行政区号:[XZQH00=") + s.value(QStringLiteral("xzqh00")) +
                                QStringLiteral("]在表BM_DQFZX0中找不到所对应的分中心名称,请与系统管理员联系!");
            ShowCaptionedBox(QStringLiteral("提示"), msg, IconNone);
            // The reply is failed with the text the operator has just seen, and the return skips
            // the black list, which needs the centre name.
            FailInsuranceReply(msg);
            return;
        }
        // Has to happen before the class lookup below, which searches by this name; later readers
        // of the state see the resolved name too.
        s.setValue(QStringLiteral("fzxmc0"), centre);
    }
    try {
        // A journal of what the interface reported: it survives the caller's rollback.
        dm().RunShortTransaction([&s](DbQuery& q) {
            q.Close();
            q.SetSql(QStringLiteral("select YBLB00 from IC_YBBRLB where YBMC00 = :mc limit 1"));
            q.Bind(QStringLiteral("mc"), s.value(QStringLiteral("fzxmc0")));
            q.Open();
            // An unknown centre gives an empty class code, and the procedure is still called with
            // it.
            const QString classCode = q.IsEmpty() ? QString() : q.FieldByName(QStringLiteral("YBLB00")).AsString().trimmed();
            // The values are bound by position, so the list must keep the order class, card
            // number, identity number, name, card state. The call uses the lookup's own
            // connection.
            q.connection()->executePositional(QStringLiteral("CALL SP_IC_YBHMD0_COMMIT($1, $2, $3, $4, $5)"),
                                              {classCode, s.value(QStringLiteral("cardno")), s.value(QStringLiteral("id0000")),
                                               s.value(QStringLiteral("xming0")), s.value(QStringLiteral("icztmc"))});
        });
    } catch (const EDatabaseError& e) {
        // Only shown: unlike a missing centre, a black list failure leaves the outcome of the
        // swipe as it was.
        ShowCaptionedBox(QStringLiteral("医保卡黑名单操作失败"), e.message(), IconNone);
    } catch (const std::exception& e) {
        ShowCaptionedBox(QStringLiteral("医保卡黑名单操作失败"), QString::fromUtf8(e.what()), IconNone);
    }
}

}  // namespace

// Meant to be polled, as it needs at least two calls: the first sight of a finished reply returns
// false, and the next call with identical bytes returns true if they end in a line feed.
bool IsInsuranceReplyReady(const QString& /*operation*/) {
    const QString path = replyPath();
    QByteArray bytes;
    if (path.isEmpty() || !readBytes(path, bytes)) {
        // A reply that is gone or cannot be read drops what was seen, so it must prove stable
        // again when it returns.
        g_seen = SeenReply();
        return false;
    }
    const QStringList lines = splitLines(gbk::decode(bytes));
    // The second line carries the completion mark, so a file with less than that is still being
    // written.
    if (lines.size() < 2) return false;
    // Takes what follows the first equals sign, so "x=TRUE" gives "TRUE"; a line without one is
    // judged whole. The comparison below is case-sensitive.
    const QString marker = lines[1].contains(u'=') ? lines[1].mid(lines[1].indexOf(u'=') + 1) : lines[1];
    if (marker.trimmed() != QLatin1String("TRUE")) return false;
    // Any change in path or content restarts the two seconds.
    if (g_seen.path != path || g_seen.bytes != bytes) {
        g_seen.path = path;
        g_seen.bytes = bytes;
        g_seen.since.start();
        return false;
    }
    // A final line feed shows that the last line is whole. Without it the last value could be cut
    // short, so the content must have stood still for 2000 ms.
    return bytes.endsWith('\n') || g_seen.since.elapsed() >= 2000;
}

void ReadInsuranceReply(const QString& operation) {
    ClearInsuranceReply();  // nothing of an earlier reply stays when this one cannot be read
    // The next exchange must not count this reply as one already seen.
    g_seen = SeenReply();
    const QString expected = replySectionOf(operation);
    const QString path = replyPath();
    QByteArray bytes;
    // The caller must be ready for this exception; the state has been cleared by then, so no old
    // values remain.
    if (path.isEmpty() || !readBytes(path, bytes))
        throw std::runtime_error(QStringLiteral("无法读取医保接口返回文件reply.txt").toStdString());
    // A non-empty result ends the reading here, before the black list is touched.
    if (!ParseInsuranceReply(bytes, expected).isEmpty()) return;
    TInsuranceExchangeState& s = InsuranceExchangeState;

    // Runs unless the parameter is "N", and only for a successful card swipe without an error
    // text, since the card values of other replies are not meant for the black list.
    if (GetCS(QStringLiteral("SF_SFSYJZK"), QStringLiteral("Y")) != QLatin1String("N") && isCardSwipe(operation) &&
        s.value(QStringLiteral("success")) == QLatin1String("TRUE") && s.value(QStringLiteral("error")).isEmpty())
        syncInsuranceBlacklist();
}

QString InsuranceSectionPrefix(const QString& registrationNo) {
    // Matches the number both trimmed and padded to 12 characters, so the caller may pass either
    // form. Where a number occurs more than once, the highest GHID00 counts.
    const QString kind = registrationKind(
        QStringLiteral("select BXLB00 from SF_BRXXB0 where GHH000 in (trim(cast(:ghh as text)), rpad(trim(cast(:ghh as text)), 12))"
                       " order by GHID00 desc limit 1"),
        QStringLiteral("ghh"), registrationNo);
    return isInjuryOrMaternity(kind) ? QStringLiteral("sy") : QString();
}

QString InsuranceSectionPrefix(const QString& registrationNo, double patientId, const QString& serial) {
    const QString reg = registrationNo.trimmed();
    // A number of " 0 " is trimmed to "0" and counts as missing, so the insurance serial is used
    // instead.
    const bool byNumber = !reg.isEmpty() && reg != u"0";
    const QString key = byNumber ? reg : serial.trimmed();
    // Without a serial of the centre no registration names the visit: "0" is every unregistered one.
    if (key.isEmpty() || key == u"0") return {};
    try {
        DbQuery& q = dm().qryCmd;
        q.Close();
        // The key is compared with GHH000 when it is a registration number and with YBGHH0 when it
        // is a serial. Both are limited to the patient, so an equal number of someone else cannot
        // set the prefix.
        q.SetSql(byNumber ? QStringLiteral("select BXLB00 from SF_BRXXB0 where BRID00 = :b and GHH000 in (:g, :p)"
                                           " order by GHID00 desc limit 1")
                          : QStringLiteral("select BXLB00 from SF_BRXXB0 where BRID00 = :b and YBGHH0 in (:g, :p)"
                                           " order by GHID00 desc limit 1"));
        q.Bind(QStringLiteral("b"), static_cast<qint64>(patientId));
        // The trimmed and the padded form are both bound, because the column may hold either.
        q.Bind(QStringLiteral("g"), key);
        q.Bind(QStringLiteral("p"), PadRight(key, 12));
        q.Open();
        const QString kind = q.IsEmpty() ? QString() : q.FieldByName(QStringLiteral("BXLB00")).AsString().trimmed();
        q.Close();
        return isInjuryOrMaternity(kind) ? QStringLiteral("sy") : QString();
    } catch (const std::exception&) {
        return {};  // as the visit's own lookup: an error counts as no row
    }
}
