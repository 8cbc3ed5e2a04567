/*
 * Checks, saves and prints a patient's registration with an optional visit card and opening
 * deposit. CheckCardIssueEntry fills defaults into the entry and returns the first broken rule;
 * SaveCardIssue checks just the amount again, so the full check has to come before it. The save
 * runs stocking, registration, marks and wallet debit as one database unit that it ends itself
 * with COMMIT or RollBack. Wallet debits that reached no account are found later by
 * RecoverCardIssueDebits. Several lookups share dm().qryGeneral, so they close it before and after
 * use and must not be nested inside one another's open result.
 */
#include "accounts/accounthelpers.h"
#include "receipts/receiptbooks.h"
#include "printing/receipts/prepayreceipt.h"
#include "printing/recorddocs.h"
#include "cards/cardissue.h"

#include "cards/cardprocs.h"
#include "cards/cardrecycle.h"
#include "cards/frontpagesheet.h"
#include "foundation/text/dates.h"
#include "printing/templateprint.h"
#include "foundation/text/numbers.h"
#include "cards/cardreading.h"
#include "cards/ewallet.h"
#include "dictionaries/patientmarks.h"
#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/loadedparameters.h"
#include "foundation/loginini.h"
#include "foundation/parametercache.h"
#include "foundation/session.h"
#include "foundation/text/gbk.h"
#include "foundation/text/textscramble.h"
#include "foundation/ui/messages.h"

#include <QFile>
#include <QSet>
#include <QRegularExpression>

namespace {

QString issueTrim(const QString& s) { return s.trimmed(); }

// Commas are put round both sides so that whole items match: code "1" is found in "1,2" but not in
// "11,2". Spaces around items are not removed.
bool issueListHas(const QString& list, const QString& code) {
    return (QStringLiteral(",") + list + QStringLiteral(",")).contains(QStringLiteral(",") + code + QStringLiteral(","));
}

CardIssueProblem issueProblem(const QString& message, const QString& focus, const QString& caption = QStringLiteral("提示")) {
    CardIssueProblem p;
    p.message = message;
    p.focus = focus;
    p.caption = caption;
    return p;
}

// Characters as the address rules count them: GBK bytes halved.
int issueGbkChars(const QString& s) { return gbk::byteLength(s.trimmed()) / 2; }

}  // namespace

// Tests the shape of the text first, then its limits. Blank text is a valid zero; "12a" is
// NotANumber; "1.234", 13 digits before the point and "-5" are Illegal. For "-5" the amount has
// already been filled in, so callers must look at the result before using it.
AmountReading ReadDepositAmount(const QString& text, Money& amount) {
    amount = Money();
    const QString s = text.trimmed();
    if (s.isEmpty()) return AmountReading::Ok;
    static const QRegularExpression plain(QStringLiteral("^([+-]?)([0-9]*)(?:\\.([0-9]*))?$"));
    const auto m = plain.match(s);
    // The pattern lets both digit groups be empty, so a lone "." or "+" matches it and has to be
    // refused here. ".5" and "5." pass.
    if (!m.hasMatch() || (m.captured(2).isEmpty() && m.captured(3).isEmpty())) return AmountReading::NotANumber;
    // The account columns hold 12 digits before the point and 2 after.
    QString whole = m.captured(2);
    while (whole.size() > 1 && whole.startsWith(u'0')) whole.remove(0, 1);
    // Leading zeros are gone by now, so "00012" counts as 2 digits. The length is tested before
    // parsing, so the parser is not handed a number too long for the columns.
    if (whole.size() > 12 || m.captured(3).size() > 2) return AmountReading::Illegal;
    amount = Money::parse(s);
    if (amount < Money()) return AmountReading::Illegal;
    return AmountReading::Ok;
}

// Rules run in a fixed order and the first broken one is returned with the edit to go back to.
// Defaults written into e stay there even when a later rule fails. The age read in step 4 is used
// again in step 9, and the amount read in step 6 in steps 10, 12 and 14, so those steps cannot be
// moved ahead.
CardIssueProblem CheckCardIssueEntry(CardIssueEntry& e, const CardIssueCheckContext& ctx) {
    if (issueTrim(e.idType).isEmpty()) e.idType = QStringLiteral("身份证");
    if (issueTrim(e.receiptNo).isEmpty()) e.receiptNo = QStringLiteral("0");
    // 2, 3
    if (!ctx.feeClasses.contains(e.feeClass))
        return issueProblem(QStringLiteral("请所输入的费别不是有效的费别,请重新输入!"), QStringLiteral("edBRFBMC"));
    if (!ctx.accountCategories.contains(e.accountCategory))
        return issueProblem(QStringLiteral("请所输入的不是有效的账户类别,请重新输入!"), QStringLiteral("edJFLBMC"));
    // Blank limits become "0" here because step 14 and registrationCall parse them as money.
    for (QString* f : {&e.alarmLimit, &e.stopLimit, &e.allowedArrears})
        if (issueTrim(*f).isEmpty()) *f = QStringLiteral("0");
    // "0" counts as no card number, matching what issueOrZero sends for a blank one.
    if (issueTrim(e.feeClass) == QStringLiteral("医保") && (issueTrim(e.insuranceCardNo).isEmpty() || issueTrim(e.insuranceCardNo) == QStringLiteral("0")))
        return issueProblem(QStringLiteral("病人费别输入非法,您所输入的是医保类别,但没有医保卡号相对应!"), QStringLiteral("edBRFBMC"));
    // 4: an age that is no whole number counts as none.
    bool ageOk = false;
    // toInt gives 0 for blank text or "3.5" as well, so age means something only together with
    // ageOk; otherwise a missing age would pass for age zero.
    const int age = issueTrim(e.ageYears).toInt(&ageOk);
    if (ctx.ageRequired && !ageOk) return issueProblem(QStringLiteral("年龄不能为空值，请重新输入"), QStringLiteral("edBRLL00_2"));
    // With this parameter on, a birth date equal to ctx.referenceDate counts as no age given, even
    // when the age field holds a whole number.
    if (ctx.ageRequired && LoadedParameters.SF_JKDJNLSFBT == QStringLiteral("Y") && e.birthDate == ctx.referenceDate)
        return issueProblem(QStringLiteral("年龄未输入"), QStringLiteral("edBRCSRQ"));
    if (ageOk && age < 0) return issueProblem(QStringLiteral("年龄不能为负数，请重新输入"), QStringLiteral("edBRLL00_2"));
    // Age 0 is refused only under siteAltIssueRules; elsewhere it passes, as for a child whose age
    // is counted in months.
    if (ctx.ageRequired && ageOk && age == 0 && ctx.siteAltIssueRules)
        return issueProblem(QStringLiteral("年龄不能为零，请重新输入"), QStringLiteral("edBRLL00_2"));
    // 5
    if (ctx.regionRequired && issueTrim(e.region).isEmpty())
        return issueProblem(QStringLiteral("地域范围不能为空，请重新输入"), QStringLiteral("edBRDYFW"));
    // 6
    if (issueTrim(e.amountText).isEmpty()) e.amountText = QStringLiteral("0");
    Money amount;
    // SaveCardIssue reads the same text with the same function, so the amount judged here is the
    // amount booked.
    switch (ReadDepositAmount(e.amountText, amount)) {
    case AmountReading::NotANumber:
        return issueProblem(QStringLiteral("您所输入的现金的金额应该是数值型数据!"), QStringLiteral("edYJJE00"));
    case AmountReading::Illegal:
        return issueProblem(QStringLiteral("您所输入的预交金额不合法,请重新输入!"), QStringLiteral("edYJJE00"));
    case AmountReading::Ok:
        break;
    }
    // A limit of zero switches the rule off. The limit itself may be paid in: with 1000, a deposit
    // of 1000.00 passes and 1000.01 is stopped.
    if (LoadedParameters.SF_MZYJJXZ > Money() && amount > LoadedParameters.SF_MZYJJXZ)
        return issueProblem(QStringLiteral("交入的预交金超过限额,请重新输入!"), QStringLiteral("edYJJE00"), QStringLiteral("非法操作"));
    // 7
    if (ctx.missingRequired) {
        // The callback is optional. Its text is put in front of the message, and no edit is named
        // to go back to.
        const QString missing = ctx.missingRequired();
        if (!missing.isEmpty()) return issueProblem(missing + QStringLiteral("  不能为空，请重新输入!"), QString(), QString());
    }
    // 8
    const QString rule = ctx.addressRules.contains(LoadedParameters.SF_BRJKSFYXXDZ) ? LoadedParameters.SF_BRJKSFYXXDZ : QString();
    // A parameter value that ctx.addressRules does not list has left rule empty, so neither branch
    // runs. "Y" asks for the four address parts, "YN" for the phone as well, and "YNN" for the
    // occupation and a province text of a minimum length.
    if (rule == QStringLiteral("Y") || rule == QStringLiteral("YN")) {
        const QPair<QString, QString> parts[] = {{e.province, QStringLiteral("edBRDZSF")},
                                                  {e.village, QStringLiteral("edBRJTDZ")},
                                                  {e.city, QStringLiteral("edBRDZS0")},
                                                  {e.town, QStringLiteral("edBRDZZ0")}};
        const QString msg = rule == QStringLiteral("Y") ? QStringLiteral("病人详细地址不能为空！,请重新输入!")
                                                         : QStringLiteral("病人详细地址和家庭电话不能为空！,请重新输入!");
        // The order of parts decides where the clerk is sent: with both village and city blank,
        // the village edit is named first.
        for (const auto& p : parts)
            if (issueTrim(p.first).isEmpty()) return issueProblem(msg, p.second, QStringLiteral("非法操作"));
        if (rule == QStringLiteral("YN") && issueTrim(e.phone).isEmpty()) return issueProblem(msg, QStringLiteral("edBRDH00"), QStringLiteral("非法操作"));
    } else if (rule == QStringLiteral("YNN")) {
        if (issueTrim(e.occupation).isEmpty())
            return issueProblem(QStringLiteral("病人职业不能为空！,请输入!"), QStringLiteral("edBRZY00"), QStringLiteral("非法操作"));
        if (issueTrim(e.province).isEmpty())
            return issueProblem(QStringLiteral("病人地址(省)不能为空！,请输入!"), QStringLiteral("edBRDZSF"), QStringLiteral("非法操作"));
        // The length is in GBK bytes halved, so six Chinese characters count as 6 and six Latin
        // letters as 3. The message shows the same number that is tested.
        const int need = ctx.siteAltIssueRules ? 6 : 10;
        if (issueGbkChars(e.province) < need)
            return issueProblem(QStringLiteral("病人的地址(省)字数不能小于%1个字,请重新输入!").arg(need), QStringLiteral("edBRDZSF"));
    }
    // 9
    if (!ctx.guardianMessage.isEmpty() && LoadedParameters.SF_NLXDYSBSFXTLXR == QStringLiteral("Y") &&
        issueTrim(e.contactName).isEmpty() && ageOk && age <= (ctx.siteGuardianAge14 ? 14 : 18))
        return issueProblem(ctx.guardianMessage, QStringLiteral("edBRLXXM"));
    // 10
    if (amount > Money() && e.newCardShown && !e.newCardChecked && !e.insuranceCardAsVisitCard)
        return issueProblem(QStringLiteral("提示:本系统运行要求只有持卡病人才能交预交金,该病人有交预交金,请进行分配病人新卡号!"),
                       QStringLiteral("ckBuyCard"));
    // 11
    if (e.payKind == QStringLiteral("转账")) {
        // A transfer needs number, bank and paying unit, while a bank card needs the number alone.
        // The amount plays no part, so a zero deposit by transfer still needs them.
        if (issueTrim(e.chequeNo).isEmpty()) return issueProblem(QStringLiteral("请输入转账号或支票号!"), QStringLiteral("edZPH000"));
        if (issueTrim(e.bank).isEmpty()) return issueProblem(QStringLiteral("请输入开户银行或支票银行!"), QStringLiteral("edZPYH00"));
        if (issueTrim(e.payerUnit).isEmpty()) return issueProblem(QStringLiteral("请输入转账单位!"), QStringLiteral("edZZDW00"));
    } else if (e.payKind == QStringLiteral("银行卡") && issueTrim(e.chequeNo).isEmpty()) {
        return issueProblem(QStringLiteral("请输入转账号或支票号!"), QStringLiteral("edZPH000"));
    }
    // 12
    if (e.payKind == QStringLiteral("电子钱包")) {
        // The balance is fetched when the entry has none and is then kept in the entry, so
        // checking again after another correction compares the stored balance without a new fetch.
        if (issueTrim(e.walletBalance).isEmpty()) {
            QString balance;
            if (!ctx.fetchWalletBalance || !ctx.fetchWalletBalance(balance)) {
                // A missing callback counts as a failed fetch. The message is a single space
                // rather than empty, which keeps this result apart from the empty problem returned
                // for a good entry.
                CardIssueProblem p;
                p.message = QStringLiteral(" ");  // the fetch showed its own message
                return p;
            }
            e.walletBalance = balance;
        }
        // Compared in whole fen, and a balance equal to the deposit is enough.
        if (Money::parse(e.walletBalance).toFen() < amount.toFen())
            return issueProblem(QStringLiteral("电子钱包余额不足!"), QStringLiteral("edYJJE00"));
    }
    // 13
    if (LoadedParameters.SF_JKDYFWSFYZTYZDZ == QStringLiteral("Y") && ctx.regionInDictionary &&
        !ctx.regionInDictionary(issueTrim(e.region)))
        return issueProblem(QStringLiteral("你所填入的地域范围不在通用字典中，请按空格键选择你想要的内容!"), QStringLiteral("edBRDYFW"));
    // 14
    const bool byParameters = ctx.depositRulesByParameters;
    // Without byParameters the rule applies whatever the fee class. With it, the rule is dropped
    // when SF_MZBRJKYJJW0 is "Y" or the patient's fee class code is in SF_LSTDBRFB.
    if (!byParameters ||
        (LoadedParameters.SF_MZBRJKYJJW0 != QStringLiteral("Y") && !issueListHas(LoadedParameters.SF_LSTDBRFB, e.feeClassCode))) {
        // Says whether this issue costs the patient something: the booklet fee in both modes, and
        // by parameters also a new card unless SF_KFSFKQ is "Y".
        const bool charged =
            byParameters ? (e.newCardChecked && LoadedParameters.SF_KFSFKQ != QStringLiteral("Y")) || e.recordBookFee : e.recordBookFee;
        const Money arrears = Money::parse(e.allowedArrears);
        // By parameters, a patient with a unit name is let off unless SF_TYDWBRSFJYJJJK is "Y".
        const bool unitRule =
            !byParameters || LoadedParameters.SF_TYDWBRSFJYJJJK == QStringLiteral("Y") || issueTrim(e.unitName).isEmpty();
        // Deposit and allowed arrears together must reach 1 yuan: 0.50 and 0.50 pass, 0.50 and
        // 0.49 do not.
        if (charged && amount + arrears < Money::fromYuan(1) && unitRule)
            return issueProblem(QStringLiteral("请先交足够的预交金额后,再进行本操作!"), QStringLiteral("edYJJE00"), QStringLiteral("系统提示"));
    }
    return {};
}

// Divides the days by the average month of 30.4375 days (365.25 / 12), then splits whole months
// into years and months. 400 days give 13 months, so 1 year and 1 month. Calendar birthdays are
// not looked at: 365 days still give 11 months, 366 give 12. An invalid date makes daysTo return 0
// and so the age 0.
void AgeFromBirthDate(const QDate& birth, const QDate& today, int& years, int& months) {
    const qint64 days = birth.daysTo(today);
    const qint64 m = static_cast<qint64>(static_cast<double>(days) / 30.4375);
    years = static_cast<int>(m / 12);
    months = static_cast<int>(m % 12);
}

// Counts years and months back from today and keeps the day of a birth date already known, or
// today's day when there is none. An age that reaches back to year 0 gives an invalid date, since
// QDate has no such year.
QDate BirthDateFromAge(int years, int months, const QDate& birth, const QDate& today) {
    int year = today.year() - years;
    int month = today.month() - months;
    // Borrows years until the month is in range: March less 5 months is -2, which becomes October
    // of the year before.
    while (month <= 0 && year > 0) {
        month += 12;
        --year;
    }
    if (month <= 0) month = 1;
    const int day = birth.isValid() ? birth.day() : today.day();
    QDate d(year, month, 1);
    // A day the month does not have becomes the 28th, not the month's last day: the 31st carried
    // into April gives 28 April.
    return QDate(year, month, day <= d.daysInMonth() ? day : 28);
}

// Two kinds of number: "*" followed by a plain sequence value, or the yearly function's number
// when the setting contains "Y". With yearlyBySetting false the setting is not read and the plain
// sequence is used. Drawn sequence values are not given back, so abandoned entries leave gaps.
QString NewRecordNumber(bool yearlyBySetting) {
    const QString setting =
        yearlyBySetting ? GetCS(QStringLiteral("SF_MZJKSZDSCDBLHSFMNYGDL"), QStringLiteral("N")).trimmed() : QString();
    QString number;
    dm().RunShortTransaction([&](DbQuery& q) {
        if (!setting.contains(u'Y')) {
            q.SetSql(QStringLiteral("select nextval('SQ_BM_BRXXB0_BRBLH0') N"));
            q.Open();
            number = QStringLiteral("*") + q.Field(0).AsString();
            q.Close();
            return;
        }
        bool ok = false;
        // The digit count is the second part of the setting: "Y;6" gives 6, while "Y", "Y;x" and
        // "Y;0" fall back to 5.
        int digits = setting.section(u';', 1, 1).trimmed().toInt(&ok);
        if (!ok || digits <= 0) digits = 5;
        q.SetSql(QStringLiteral("select SF_BM_BRBLH0_YEARLY(:n) N"));
        q.Bind("n", digits);
        q.Open();
        number = q.Field(0).AsString();
        q.Close();
    });
    return number;
}

// Tells how things stand at the moment of the query and does not reserve the number, so another
// desk can still take it before the save.
bool RecordNumberExists(const QString& recordNo) {
    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(QStringLiteral("select count(*) LS_COUNT0 from BM_BRXXB0 where BRBLH0 = :lvBRBLH0"));
    q.Bind("lvBRBLH0", recordNo.trimmed());
    q.Open();
    const bool found = q.Field(0).AsInteger() > 0;
    q.Close();
    return found;
}

// One set of hooks for the whole program, built on the first call. It is returned by reference, so
// replacing a hook changes it for later callers too. stepDone is not filled in here, which is why
// the save tests it before calling.
CardIssueHooks& CardIssueServices() {
    static CardIssueHooks hooks = [] {
        CardIssueHooks h;
        h.printPrepayReceipt = [](const QStringList& fields) {
            PrintPrepayReceipt(TPrepayReceiptTexts::fromList(fields));
        };
        h.printRecordFrontPage = [](const QString& recordNo) { PrintRecordFrontPage(recordNo); };
        h.printRecordBooklet = [](const QStringList& f) {
            // Fields go by position, in the order PrintIssueRecordDocuments lists them. value()
            // gives an empty string for a missing position, so a short list prints blanks.
            PrintRecordBooklet(f.value(0), f.value(1), f.value(2), f.value(3), f.value(4), f.value(5));
        };
        h.resetCardDepositAmount = [] { LastCardDepositAmount.clear(); };
        h.checkVipModuleRight = [](const QString& feeClass, const QString& module) {
            return CheckVipModuleRight(feeClass, module);
        };
        return h;
    }();
    return hooks;
}

namespace {

QString issueOrZero(const QString& s) { return issueTrim(s).isEmpty() ? QStringLiteral("0") : issueTrim(s); }

// Builds the registration call without running it. PCOMMIT is sent as "N" because SaveCardIssue
// adds further steps and ends the unit itself. A blank unit id or priority goes as NULL, a staff
// number below 1 as -1, and blank card, case and insurance numbers as "0". The Out names must
// match those SaveCardIssue reads.
StoredProc registrationCall(const CardIssueEntry& e, const Money& amount) {
    StoredProc p(QStringLiteral("SP_SF_BRXX00_REG000"));
    // The whole deposit goes into one of two columns: 100 yuan in cash is sent as 100 and 0, and
    // by another pay kind as 0 and 100.
    const bool cash = e.payKind == QStringLiteral("现金");
    p.In("AS_ICKH00", issueOrZero(e.cardNo))
        .In("AS_MRN000", issueOrZero(e.caseNo))
        .In("AS_BRBLH0", issueTrim(e.recordNo))
        .In("AS_BRXM00", e.name)
        .In("AS_BRXB00", e.sex)
        .In("AS_BRXX00", e.bloodType)
        .In("AS_BRCSRQ", e.birthDate.toString(QStringLiteral("yyyyMMdd")))
        .In("AS_BRHYZK", e.marital)
        .In("AS_BRZY00", e.occupation)
        .In("AS_BRMZ00", e.nation)
        .In("AS_BRGJ00", e.country)
        .In("AS_BRZJLX", e.idType)
        .In("AS_BRZJBH", e.idNo)
        .In("AS_FBMC00", e.feeClass)
        .In("AS_GFZH00", issueOrZero(e.certNo))
        .In("AS_BRDYFW", e.region)
        .In("AS_BRDH00", e.phone)
        .In("AS_BRSZSF", issueTrim(e.province))
        .In("AS_BRSZS0", issueTrim(e.city))
        .In("AS_BRSZZ0", issueTrim(e.town))
        .In("AS_BRJTDZ", issueTrim(e.village))
        .In("AS_BRYB00", e.postcode)
        .In("AD_TYDWID", issueTrim(e.unitId).isEmpty() ? QVariant() : QVariant(issueTrim(e.unitId).toLongLong()))
        .In("AS_TYDWMC", e.unitName)
        .In("AS_BRLXGX", e.relation)
        .In("AS_BRLXXM", e.contactName)
        .In("AS_BRLXDZ", e.contactAddress)
        .In("AS_BRLXDH", e.contactPhone)
        .In("AS_BRZTQK", e.workStatus)
        .In("AS_BRJKQK", e.health)
        .In("AS_BRLX00", e.visitKind)
        .In("AS_JFLBMC", e.accountCategory)
        .In("AS_ZFFSMC", e.payKind)
        .In("AD_XJYE00", (cash ? amount : Money()).toDbText())
        .In("AD_ZZYE00", (cash ? Money() : amount).toDbText())
        .In("AD_BJJE00", Money::parse(e.alarmLimit).toDbText())
        .In("AD_TYJE00", Money::parse(e.stopLimit).toDbText())
        .In("AD_YXQFJE", Money::parse(e.allowedArrears).toDbText())
        .In("AS_KL0000", ScrambleText(e.password))
        .In("AS_ZPH000", e.chequeNo)
        .In("AS_ZPKHYH", e.bank)
        .In("AS_ZPDWMC", e.payerUnit)
        .In("AD_CZY000", LoginSession.OperatorId)
        .In("AS_CZYXM0", LoginSession.OperatorName)
        .In("AD_CZYKSH", LoginSession.DeptId)
        .In("AS_YJJXH0", e.receiptNo)
        .In("AS_YBKH00", issueOrZero(e.insuranceCardNo))
        .In("AS_YBID00", issueOrZero(e.insuredNo))
        .In("AS_YBLB00", issueOrZero(e.insuranceClass))
        .In("AS_SFYB00", e.insuredFlag)
        .In("AS_SFSBLF", e.recordBookFee ? QStringLiteral("Y") : QStringLiteral("N"))
        .In("AD_YGBH00", e.staffNo >= 1 ? e.staffNo : -1)
        .In("AD_SFYD00", e.preferential ? QStringLiteral("1") : QStringLiteral("0"))
        .In("AS_SFYXJB", e.priority.isEmpty() ? QVariant() : QVariant(e.priority))
        .In("PCOMMIT", QStringLiteral("N"))
        .In("AS_BJJBIE", e.insuredExtras[0])
        .Out("AD_JZDH00")
        .Out("AD_PJH000")
        .Messages()
        .In("AS_TSSXMC", issueTrim(e.otherAttribute))
        .In("as_YBTSBZ", e.specialDisease ? QStringLiteral("Y") : QStringLiteral("N"))
        .In("as_XZQH00", e.insuredExtras[1])
        .In("as_GRSFEN", e.insuredExtras[2])
        .In("as_GRSFMC", e.insuredExtras[3])
        .In("as_SFBLWT", e.insuredExtras[4])
        .In("as_CARD16", e.insuredExtras[5])
        .Out("AD_BRID00")
        .Out("AS_PJXH00")
        .In("AS_JSBZ00", e.variant.settleFeesInCash ? QStringLiteral("Y") : QStringLiteral("N"));
    return p;
}

// Swallows a database error of the rollback itself, so the failure that led here is still the one
// reported, even when the connection is gone.
void issueRollBack() {
    try {
        ExecSql(QStringLiteral("RollBack"));
    } catch (const EDatabaseError&) {
    }
}

// The e-wallet debit of the deposit inside the save's unit: a pending record on the short
// connection before the card is asked, the card's reply on it, the SF_DZQBLS row and the day file.
// False when the card refused or the outcome is unknown (the pending record then stays for the
// recovery, which shows it for refund or booking by hand).
bool payDepositFromWallet(const CardIssueEntry& e, const CardIssueResult& r, const Money& amount, EWalletPayment& p,
                          QString& pendingFile) {
    // Date and time are cut from one server reading, the first 8 characters and the remaining 6,
    // so they cannot fall on different sides of midnight.
    const QString stamp = GetServerDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
    // Patient and document numbers come from the registration's output, so this can run only after
    // that procedure has succeeded.
    p.patientId = QString::number(r.patientId);
    p.documentNo = QString::number(r.documentNo);
    p.amountFen = EWalletFen(amount);
    p.name = issueTrim(e.name);
    p.sex = issueTrim(e.sex);
    p.birthDate = e.birthDate.toString(QStringLiteral("yyyyMMdd"));
    // The insurance card number is preferred; when it is blank or "0" the visit card number is
    // used.
    p.cardNo = issueTrim(e.insuranceCardNo);
    if (p.cardNo.isEmpty() || p.cardNo == QStringLiteral("0")) p.cardNo = issueTrim(e.cardNo);
    p.date = stamp.left(8);
    p.time = stamp.mid(8);
    p.operatorNo = QString::number(LoginSession.OperatorId);
    p.operatorName = LoginSession.OperatorName;
    return DebitWalletForDeposit(p, e.accountCategory, pendingFile);
}

}  // namespace

// The order matters: stocking, registration, marks, the window's own step, the wallet debit, then
// COMMIT. The debit comes last because a rollback undoes database rows but not what the wallet has
// paid. Failures show their own message and return with saved false; the ids in r may already be
// filled by then, so callers must go by saved.
CardIssueResult SaveCardIssue(const CardIssueEntry& e, const StockRequest& stock) {
    CardIssueResult r;
    Money amount;
    if (ReadDepositAmount(e.amountText, amount) != AmountReading::Ok) {
        r.message = QStringLiteral("您所输入的预交金额不合法,请重新输入!");
        ShowWarningBox(r.message);
        return r;
    }
    // A zero deposit skips the wallet, even with that pay kind chosen.
    const bool wallet = e.payKind == QStringLiteral("电子钱包") && amount > Money();
    EWalletPayment payment;
    QString pendingFile;
    try {
        if (stock.wanted) {
            StoredProc& s = RunSProcICKXK(stock.innerNo, stock.cardNo, stock.operation, QString(), stock.kind,
                                          stock.faceNo, stock.feeCode, LoginSession.OperatorId);
            if (s.Failed()) {
                // The texts are copied before the rollback, since s refers to a procedure object
                // kept elsewhere.
                r.message = s.YHMSG0();
                r.detail = s.SYSMSG();
                issueRollBack();
                ShowDetailMessage(QStringLiteral("操作失败"), r.message, r.detail);
                return r;
            }
        }
        StoredProc p = registrationCall(e, amount);
        dm().ExecProc(p);
        if (p.Failed()) {
            r.message = p.YHMSG0();
            r.detail = p.SYSMSG();
            // Rolls back the stocking above as well, as both belong to the same unit.
            issueRollBack();
            ShowDetailMessage(QStringLiteral("操作失败"), r.message, r.detail);
            return r;
        }
        // The new ids are needed by the marks, by alsoInUnit and by the wallet debit that follow.
        r.patientId = p.Value("AD_BRID00").toLongLong();
        r.documentNo = p.Value("AD_PJH000").toLongLong();
        r.settlementNo = p.Value("AD_JZDH00").toLongLong();
        r.receiptNo = p.Text("AS_PJXH00");
        auto step = [](const char* name) {
            if (CardIssueServices().stepDone) CardIssueServices().stepDone(QString::fromLatin1(name));
        };
        step("patient");
        const QString id = QString::number(r.patientId);
        if (e.blacklist) SetBlacklistMark(id, issueTrim(e.name), issueTrim(e.sex), QStringLiteral("1"), MarkUnit::Caller);
        if (e.selfPayInsuredMark)
            SetSelfPayInsuredMark(id, issueTrim(e.name), issueTrim(e.sex), QStringLiteral("ADD"), QStringLiteral("1"), MarkUnit::Caller);
        step("marks");
        // The window's own additions run before the debit, so a database error in them rolls the
        // unit back while the wallet is still untouched.
        if (e.variant.alsoInUnit) e.variant.alsoInUnit(r.patientId);
        // The rollback takes back the registration but not the pending debit record, which was
        // written on the short connection.
        if (wallet && !payDepositFromWallet(e, r, amount, payment, pendingFile)) {
            issueRollBack();
            ShowDetailMessage(QStringLiteral("提示"), QStringLiteral("电子钱包扣费不成功!操作失败"), QString());
            r.message = QStringLiteral("电子钱包扣费不成功!操作失败");
            return r;
        }
        if (wallet) step("debit");
        ExecSql(QStringLiteral("COMMIT"));
        step("commit");
    } catch (const EDatabaseError& ex) {
        issueRollBack();
        r.message = e.variant.errorText;
        ShowDbError(e.variant.errorTitle, r.message,
                    QStringLiteral("执行存储过程SP_SF_BRXX00_REG000失败,") + ex.message());
        return r;
    }
    // Set once COMMIT has gone through; nothing after this point can turn the result back into a
    // failure.
    r.saved = true;
    if (wallet) {
        // The debit is booked: its pending record and file are done with.
        try {
            // An error here is dropped because the registration is already committed. A record
            // left in state '1' is closed by the update in RecoverCardIssueDebits, which finds its
            // account row.
            CloseEWalletDebit(payment.documentNo);
        } catch (const EDatabaseError&) {
        }
        if (!pendingFile.isEmpty()) QFile::remove(pendingFile);
    }
    return r;
}

QString SiteAltIssueRules;
QStringList SiteGuardianAge14;
QString SiteCardReadFirst;

// First closes debits whose account row exists, by moving state '1' to '2', then lists those in
// state '0' or '1' that have neither an account row nor a patient. The returned list holds all
// these lines whatever show says; show decides only about the message box.
QStringList RecoverCardIssueDebits(bool show) {
    // Shown once a run: nothing here can be settled by the program, only looked into.
    static QSet<QString> shown;
    QStringList open, fresh;
    dm().RunShortTransaction([&](DbQuery& q) {
        q.SetSql(QStringLiteral(
            "update SF_DZQBDJ d set ZT0000 = '2' where ZT0000 = '1'"
            " and exists (select 1 from SF_BRJFB0 j where j.DJH000 = d.DJH000 and j.ZFFSMC = '电子钱包')"));
        q.ExecSQL();
        q.Close();
        q.SetSql(QStringLiteral(
            "select DJH000, ICKH00, JYJE00, ZT0000 from SF_DZQBDJ d where ZT0000 in ('0', '1')"
            " and not exists (select 1 from SF_BRJFB0 j where j.DJH000 = d.DJH000)"
            " and not exists (select 1 from BM_BRXXB0 b where b.BRID00 = d.BRID00) order by DJH000"));
        q.Open();
        for (q.First(); !q.Eof(); q.Next()) {
            // JYJE00 is in fen, so 1250 stands for 12.50 yuan. State '1' is printed as debited and
            // '0' as outcome unknown.
            const QString line = QStringLiteral("票据%1 卡号%2 金额%3元%4")
                                     .arg(q.Field(0).AsString(), q.Field(1).AsString(),
                                          Money::fromFen(q.Field(2).AsInt64()).toString(),
                                          q.Field(3).AsString() == QStringLiteral("1") ? QStringLiteral("(已扣款)")
                                                                                      : QStringLiteral("(扣款结果未知)"));
            open << line;
            // A document number is put in the box once per program run, but it stays in the
            // returned list as long as it is open.
            if (show && !shown.contains(q.Field(0).AsString())) {
                fresh << line;
                shown.insert(q.Field(0).AsString());
            }
        }
        q.Close();
    });
    // The box opens after the short transaction has ended, so no rows stay locked while the clerk
    // reads.
    if (show && !fresh.isEmpty())
        ShowDetailMessage(QStringLiteral("提示"), QStringLiteral("有电子钱包扣款未能登记到病人账户,请核对后退款或手工补登!"),
                          fresh.join(QStringLiteral("\r\n")));
    return open;
}

// Fields are taken by position, counted from 0, and missing ones come back blank. In "a#b#c#123#"
// field 3 is "123"; without the closing "#" it would be blank.
OtherRegionCard ParseOtherRegionCard(const QString& text) {
    const QStringList parts = text.split(u'#');
    // The last part has no "#" after it: it never counts.
    auto field = [&parts](int i) { return i + 1 < parts.size() ? parts.at(i).trimmed() : QString(); };
    OtherRegionCard c;
    c.insuranceCardNo = field(3);
    c.idNo = field(5);
    c.name = field(6);
    // "1" is male and other filled values are female; a blank field leaves the sex unset.
    if (!field(7).isEmpty()) c.sex = field(7) == QStringLiteral("1") ? QStringLiteral("男") : QStringLiteral("女");
    // A blank or malformed date gives an invalid QDate, so callers should test it before use.
    c.birthDate = QDate::fromString(field(8), QStringLiteral("yyyyMMdd"));
    c.employer = field(9);
    c.contactAddress = field(10);
    c.contactPhone = field(11);
    return c;
}

QString CurrentPrepayReceiptNo() {
    const QString no = GetCurrentReceiptSerial(LoginSession.OperatorId, 7);
    return no.isEmpty() ? QStringLiteral("0") : no;
}

// A std::exception while reading or printing ends in a warning with the caller's text and is not
// passed on, so a printer fault does not look like a failed save.
void PrintIssueReceipt(const IssueReceipt& r, const QString& failureText) {
    try {
        // withCard turns "1" as soon as a card number is given, even if the query finds no row;
        // balance and deposit are then printed blank.
        QString balance, deposit, withCard = QStringLiteral("0");
        const QString card = r.cardNo.trimmed();
        if (!card.isEmpty() && card != QStringLiteral("0")) {
            DbQuery& q = dm().qryGeneral;
            q.Close();
            // With several accounts for the patient, the balance of the one with the lowest JFLBID
            // is printed.
            q.SetSql(QStringLiteral("select a.ICKJE0, b.ZYE000 from ic_yhxx00 a join SF_BRZHXX b on b.BRID00 = a.BRID00"
                                    " where a.ICKH00 = :k order by b.JFLBID limit 1"));
            q.Bind("k", card);
            q.Open();
            if (!q.IsEmpty()) {
                deposit = q.Field(0).AsString();
                balance = q.Field(1).AsString();
            }
            q.Close();
            withCard = QStringLiteral("1");
            // The receipt names the card deposit it includes.
            CardFeeLabel = CardDepositLabel();
        }
        // The receipt takes its texts by position, so the empty fifth one must stay to keep the
        // later ones in place.
        if (CardIssueServices().printPrepayReceipt)
            CardIssueServices().printPrepayReceipt({r.payKind, r.name, r.recordNo, r.amount, QString(), r.unit, r.bank,
                                                    r.chequeNo, r.documentNo, r.receiptNo, balance, deposit, withCard});
    } catch (const std::exception&) {
        ShowCaptionedBox(QStringLiteral("系统提示"), failureText, IconWarning);
    }
}

// Reads the card and fills stock. With atOnce the card is stocked here and now; otherwise
// stock.wanted tells SaveCardIssue to do it as the first step of its own unit. False means the
// read failed, the clerk said no, or the stocking failed.
bool ReadInsuranceCardForStock(bool atOnce, const QString& insuranceCardNo, StockRequest& stock) {
    // Cleared first, so a failed read leaves nothing of an earlier card behind.
    stock = StockRequest();
    QString kind = LoginIniSettings.InsuranceCardKind;
    if (!ReadCardNumber(QStringLiteral("2"), kind)) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("请核对医保卡类是否设置正确后再重新读卡！"), IconWarning);
        return false;
    }
    const QString cardNo = CardReadState.CardNo.trimmed();
    stock.cardNo = cardNo;
    // A card already stocked as blank needs no second stocking, so wanted stays false and the
    // clerk's answer is the result.
    if (CardInStockAsBlank(cardNo))
        return AskYesNo(QStringLiteral("医保卡号:") + cardNo + QStringLiteral("已入库登记,是否继续?"), QStringLiteral("系统提示"));
    stock.wanted = true;
    stock.innerNo = CardReadState.InnerNo;
    stock.kind = kind;
    const QString face = issueTrim(insuranceCardNo);
    // At once, the face number is the inner number without its leading non-digits. Otherwise it is
    // the number typed, or the full inner number when that is blank or "0".
    stock.faceNo = atOnce ? StripLeadingNonDigits(CardReadState.InnerNo)
                          : (face.isEmpty() || face == QStringLiteral("0") ? CardReadState.InnerNo : face);
    if (!atOnce) return true;
    // Stocked in a unit of its own, ended at once: nothing waits for the clerk's next answer.
    try {
        StoredProc& p = RunSProcICKXK(stock.innerNo, stock.cardNo, QStringLiteral("8"), QString(), stock.kind, stock.faceNo,
                                      QStringLiteral("0"), LoginSession.OperatorId);
        if (p.Failed()) {
            // Both texts are copied before the rollback, as p refers to an object kept elsewhere.
            const QString msg = p.YHMSG0(), detail = p.SYSMSG();
            ExecSql(QStringLiteral("RollBack"));
            ShowDetailMessage(QStringLiteral("操作失败"), msg, detail);
            return false;
        }
        ExecSql(QStringLiteral("Commit"));
    } catch (const EDatabaseError& ex) {
        issueRollBack();
        ShowDbError(QStringLiteral("操作失败"), QStringLiteral("医保卡入库失败"), ex.message());
        return false;
    }
    return true;
}

const QStringList& NationNames() {
    // Built on the first call and kept for the run, so the returned reference stays valid. Qt
    // reads these plain literals as UTF-8, so the source must stay in that encoding.
    static const QStringList names = {
        "汉族", "蒙古族", "回族", "藏族", "维吾尔族", "苗族", "彝族", "壮族", "布依族", "朝鲜族", "满族", "侗族",
        "瑶族", "白族", "土家族", "哈尼族", "哈萨克族", "傣族", "黎族", "傈僳族", "佤族", "畲族", "高山族", "拉祜族",
        "水族", "东乡族", "纳西族", "景颇族", "柯尔克孜族", "土族", "达斡尔族", "仫佬族", "羌族", "布朗族", "撒拉族",
        "毛南族", "仡佬族", "锡伯族", "阿昌族", "普米族", "塔吉克族", "怒族", "乌孜别克族", "俄罗斯族", "鄂温克族",
        "德昂族", "保安族", "裕固族", "京族", "塔塔尔族", "独龙族", "鄂伦春族", "赫哲族", "门巴族", "珞巴族", "基诺族"};
    return names;
}

const QStringList& OccupationNames() {
    static const QStringList names = {"干部", "工人", "农民", "学生", "教师", "医务人员", "军人", "职员", "个体",
                                      "商人", "服务业", "离退休", "家务", "无业", "科研人员", "技术人员", "律师",
                                      "警察", "司机", "厨师", "渔民", "牧民", "公务员", "自由职业", "儿童", "其他"};
    return names;
}

// A right is on when its module is enabled (BZ0000 not '0') and belongs to a group of the
// operator. Both flags start as false, so an operator without these rights gets neither.
void ReadCardIssueRights(bool& specialDisease, bool& recordBookFeeLocked) {
    specialDisease = recordBookFeeLocked = false;
    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(QStringLiteral(
        "select MKDM00 from XT_XTMK00 where XTDM00 = :xt and MKDM00 in ('4TSBZ', '4BLBF') and BZ0000 <> '0'"
        " and MKDM00 in (select MKDM00 from XT_ZBQX00 where XTDM00 = :xt and ZBDM00 in"
        " (select ZBDM00 from VW_XT_YHZB00 where YGBH00 = :op))"));
    q.Bind("xt", LoginSession.SystemCode);
    q.Bind("op", LoginSession.OperatorId);
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
        const QString m = q.Field(0).AsString();
        if (m == QStringLiteral("4TSBZ")) specialDisease = true;
        if (m == QStringLiteral("4BLBF")) recordBookFeeLocked = true;
    }
    q.Close();
    if (!recordBookFeeLocked) return;
    // Looks for an exception to the lock: an operator whose YGXZ00 contains the character 5 in
    // some position may still change the booklet fee.
    q.SetSql(QStringLiteral("select 1 from BM_YGBM00 where YGBH00 = :op and YGXZ00 like '%5%'"));
    q.Bind("op", LoginSession.OperatorId);
    q.Open();
    if (!q.IsEmpty()) recordBookFeeLocked = false;
    q.Close();
}

// Returns four entries, one per level, even where no default is set; found is then false. Callers
// can therefore rely on entry 0 being level 1.
QList<AddressLevelDefault> DefaultAddressLevels() {
    QList<AddressLevelDefault> levels;
    DbQuery& q = dm().qryGeneral;
    for (int level = 1; level <= 4; ++level) {
        q.Close();
        // SFMRZ0 = '0' picks the default row here. If several rows carry it, the lowest XXZDID
        // wins.
        q.SetSql(QStringLiteral("select MC0000, XXZDID from BM_BRXXZD where ZDLB00 = :lb and SFMRZ0 = '0' order by XXZDID"));
        q.Bind("lb", level);
        q.Open();
        AddressLevelDefault d;
        if (!q.IsEmpty()) {
            d.found = true;
            d.name = q.Field(0).AsString();
            d.id = q.Field(1).AsString();
        }
        q.Close();
        levels << d;
    }
    return levels;
}

// Prints nothing unless SF_MZBLH0 is "1". SF_PRINTBLSYZDY then wins over SF_MZBLSYGS; format "1"
// is the sheet, "2" the front page when frontPageFormat is set, and what remains gets the booklet.
// So format "2" without frontPageFormat also ends in the booklet.
void PrintIssueRecordDocuments(const CardIssueEntry& e, bool boxRule, bool frontPageFormat) {
    if (LoadedParameters.SF_MZBLH0 != QStringLiteral("1")) return;
    if (LoadedParameters.SF_PRINTBLSYZDY >= 1) {
        PrintRecordFrontPageTemplate(issueTrim(e.recordNo));
    } else if (LoadedParameters.SF_MZBLSYGS == QStringLiteral("1")) {
        // With boxRule false nothing is printed for this format; it does not fall through to the
        // booklet.
        if (boxRule) {
            FrontPageValues v;
            v.recordNo = e.recordNo;
            v.name = e.name;
            v.sex = e.sex;
            v.age = e.ageYears;
            v.marital = e.marital;
            v.occupation = e.occupation;
            v.employer = e.unitName;
            PrintFrontPageSheet(v);
        }
    } else if (frontPageFormat && LoadedParameters.SF_MZBLSYGS == QStringLiteral("2")) {
        if (boxRule && CardIssueServices().printRecordFrontPage) CardIssueServices().printRecordFrontPage(e.recordNo);
    } else if (CardIssueServices().printRecordBooklet) {
        CardIssueServices().printRecordBooklet({e.name, e.sex, FormatChineseDate(e.birthDate.toString(QStringLiteral("yyyyMMdd"))),
                                                e.recordNo, e.marital, e.contactPhone});
    }
}

// True when the card has a row and the lowest ZT0000 among its rows is "0". The aggregate query
// gives one row even for an unknown card, so no test for an empty result is needed; the count
// makes that case false.
bool CardInStockAsBlank(const QString& cardNo) {
    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(QStringLiteral("select count(*) N, min(ZT0000) ZT from IC_YHXX00 where ICKH00 = :k"));
    q.Bind("k", cardNo.trimmed());
    q.Open();
    const bool blank = q.Field(0).AsInteger() > 0 && q.Field(1).AsString() == QStringLiteral("0");
    q.Close();
    return blank;
}
