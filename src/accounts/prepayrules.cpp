/*
 * Checks a patient's prepayment movement, a deposit or a refund, books it and prints its receipt.
 * CheckBeforeSave covers rights, card and amount limits; SaveMovement does not call it, so a
 * caller that wants those checks runs it first. SaveMovement tests the shown balances, runs the
 * stored procedure, settles the e-wallet side in the same database unit and commits. Inside an
 * opener's unit it works behind a savepoint instead and leaves the commit and the receipt to the
 * opener. Amounts are typed without a sign; checkPrepayMovement makes a refund negative, and the
 * sign carries the direction from there on. Lookups share dm().qryGeneral, so a result must be
 * read before the next helper runs.
 */
#include "accounts/prepayrules.h"

#include "accounts/accounthelpers.h"

#include "cards/cardcheck.h"
#include "cards/ewallet.h"
#include "cards/ewalletrecovery.h"
#include "charging/cashchange.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/loadedparameters.h"
#include "foundation/parametercache.h"
#include "foundation/session.h"
#include "foundation/text/gbk.h"
#include "foundation/text/numbers.h"
#include "foundation/ui/messages.h"
#include "printing/receipts/prepayreceipt.h"
#include "shell/windowregistry.h"

#include <QFile>
#include <QRegularExpression>

namespace {

QString prepayParam(const char* name, const char* def) { return GetCS(QString::fromLatin1(name), QString::fromUtf8(def)); }
void prepayBox(const QString& caption, const QString& text) { ShowCaptionedBox(caption, text, IconInformation); }
// Reads a window text without testing its form. The amount to be booked also goes through
// ParsePrepayAmount, which does test it.
Money prepayMoney(const QString& text) { return Money::parse(text); }
// The amount as its shortest decimal text ("150", "150.5").
QString prepayShortest(Money m) {
    // Works on the four printed decimals: "150.5000" loses "000" and "150.0000" loses ".0000". The
    // match must reach the end of the text, so the zeros of "100" stay while its decimals go. Zero
    // comes out as "0", the text CheckEWalletRefund compares with.
    static const QRegularExpression zeros(QStringLiteral("\\.?0+$"));
    return m.toString(4).remove(zeros);
}

// Three conditions must hold together: the parameter is not "0", the fee category is 3 and the
// purpose is the top-up. The same answer sets the minimum amount in CheckBeforeSave and the
// AS_YBBJ00 flag in SaveMovement, so a change here moves both.
bool prepayInsuredTopUp(const TPrepayWindowValues& v) {
    return prepayParam("SF_YBBRFYDJKYJE_PT", "0") != QLatin1String("0") && v.FeeCategory == 3 &&
           v.Purpose == QStringLiteral("预交金补交");
}

}  // namespace

// Empty by default, which turns the follow-up question off. It must equal the session's hospital
// id for AskPrescriptionFollowUp to go on.
QString SitePrescriptionFollowUp;

bool AskPrescriptionFollowUp(const TPrepayWindowValues& v) {
    if (SitePrescriptionFollowUp.isEmpty() || LoginSession.HospitalId != SitePrescriptionFollowUp) return false;
    // The pending sum is compared as text, so it has to arrive with two decimals for zero to be
    // recognised.
    if (v.PendingPrescriptions.trimmed() == QLatin1String("0.00")) return false;
    // a question the program could not act on is not asked
    if (!IsWindowClassRegistered(QString::fromLatin1(kPrepayFollowUpWindow))) return false;
    return AskYesNo(QStringLiteral("该病人有未记帐处方,是否直接进行处方费用处理？"), QStringLiteral("提示"));
}

// Accepts 1 to 12 digits, then optionally a point with at most two decimals: "150", "150." and
// "150.5" pass, while ".5", "1.234", "1,000" and anything with a sign give no value. Zero passes
// here and is refused by the caller.
std::optional<Money> ParsePrepayAmount(const QString& text) {
    static const QRegularExpression plain(QStringLiteral("^[0-9]{1,12}(\\.[0-9]{0,2})?$"));
    const QString t = text.trimmed();
    if (!plain.match(t).hasMatch()) return std::nullopt;
    return Money::parse(t);
}

// An empty parameter counts as off, the same as "0". Other values turn the limits on, and
// CheckEWalletRefund then gives "1" and "2" their own meaning.
bool EWalletRefundLimitsOn() {
    return LoadedParameters.SF_DZQBTKFS != QLatin1String("0") && !LoadedParameters.SF_DZQBTKFS.isEmpty();
}

// Sums the patient's rows of payment code 18, so negative rows lower the total. With the limits
// off it returns zero without a query, and callers cannot tell that from a patient who never paid
// this way.
Money EWalletPaidIn(qint64 patientId) {
    if (!EWalletRefundLimitsOn()) return {};
    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(QStringLiteral("select coalesce(sum(JFJE00), 0) as S from SF_BRJFB0 where BRID00 = :brid and ZFFS00 = 18"));
    q.Bind(QStringLiteral("brid"), patientId);
    q.Open();
    const Money m = Money::fromDbText(q.Field(0).AsString());
    q.Close();
    return m;
}

// Attributes the balance to the newest payments first and returns "other|special", the special
// part being that of methodCode. Take a total of 150, a newest row of 100 by the special method
// and an older one of 80 in cash: the first gives special 100, the second covers the remaining 50,
// and the result is "50|100". If the rows run out early, the two parts add up to less than the
// total.
QString SplitBalanceBySpecialMethod(Money total, qint64 patientId, int methodCode) {
    Money other, special;
    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(QStringLiteral("select ZFFS00, JFJE00 from SF_BRJFB0 where BRID00 = :brid and ZFFS00 in (1, 2, 8, 18)"
                            " order by DJH000 desc, XH0000 desc"));
    q.Bind(QStringLiteral("brid"), patientId);
    q.Open();
    for (; !q.Eof(); q.Next()) {
        // What the newer rows already explain. It is taken before this row is added, so total -
        // covered is the part still open.
        const Money covered = other + special;
        const Money amount = Money::fromDbText(q.Field(1).AsString());
        if (q.Field(0).AsInteger() == methodCode) {
            // The row that reaches the total counts only with the open part, and the walk ends
            // there. Without this cut the two parts could exceed the balance.
            if (amount + covered >= total) {
                special += total - covered;
                break;
            }
            special += amount;
        } else {
            if (total <= covered + amount) {
                other += total - covered;
                break;
            }
            other += amount;
        }
    }
    q.Close();
    // The order of the parts is fixed: callers read index 0 as the other methods and index 1 as
    // the special one.
    return prepayShortest(other) + u'|' + prepayShortest(special);
}

QString SplitBalanceByEWallet(Money total, qint64 patientId) { return SplitBalanceBySpecialMethod(total, patientId, 18); }
QString SplitBalanceByBankCard(Money total, qint64 patientId) { return SplitBalanceBySpecialMethod(total, patientId, 8); }

// Hands the e-wallet total back in paidIn, which SaveMovement tests again for an e-wallet refund.
// A total of zero or less passes here at once, whether the limits are off or nothing was paid that
// way.
bool CheckEWalletRefund(const TPrepayWindowValues& v, Money& paidIn) {
    paidIn = EWalletPaidIn(v.PatientId);
    if (paidIn <= Money()) return true;
    const Money a = prepayMoney(v.Amount).abs();
    // A refund to the e-wallet may not exceed what was paid in from it; an equal amount passes.
    // The mode below concerns only refunds by another method.
    if (v.Method == QStringLiteral("电子钱包")) {
        if (a > paidIn) {
            ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("电子钱包最高退款限额：") + paidIn.toString(2) +
                                                       QStringLiteral("\r请输入小等于该限额的金额才可操作!"), IconWarning);
            return false;
        }
        return true;
    }
    const QString mode = LoadedParameters.SF_DZQBTKFS;
    // Mode "1" refuses a refund by another method while the balance still holds e-wallet money,
    // and mode "2" leaves it to the cashier. With a split of "50|100" the first stops and the
    // second asks; with "150|0" neither does anything.
    if (mode != QLatin1String("1") && mode != QLatin1String("2")) return true;
    const QStringList parts =
        SplitBalanceByEWallet(prepayMoney(v.CashBalance).abs() + prepayMoney(v.TransferBalance).abs(), v.PatientId).split(u'|');
    // A text comparison that holds because prepayShortest writes zero as "0" and not "0.00".
    if (parts.value(1) == QLatin1String("0")) return true;
    const QString text = QStringLiteral("所退款金额之中包含:\r  非电子钱包可退：") + parts.value(0) +
                         QStringLiteral("元\r  电子钱包可退  ：") + parts.value(1) + QStringLiteral("元\r");
    if (mode == QLatin1String("1")) {
        prepayBox(QStringLiteral("提示"), text + QStringLiteral("请分别进行退款操作!"));
        return false;
    }
    return AskYesNo(text + QStringLiteral("\r是否继续退款？"), QStringLiteral("提示"));
}

// Four tests in order, the cheap one first: the shown cash balance, whether a bank card payment
// exists, the card total, and the card's share of the present balance. SaveMovement reaches this
// through checkPrepayMovement, before anything is booked.
bool CheckBankCardRefund(const TPrepayWindowValues& v) {
    const Money a = prepayMoney(v.Amount).abs();
    // Card payments sit in the cash balance, so the refund must leave the stopped amount
    // untouched. With a balance of 300 and 50 stopped, 260 is refused (300 - 260 - 50 = -10) and
    // 250 passes.
    if (prepayMoney(v.CashBalance).abs() - a - prepayMoney(v.Stop).abs() < Money()) {
        prepayBox(QStringLiteral("提示"), QStringLiteral("银行卡缴款金额显示在 现金余额 上,如今要退的金额大于 现金余额-停用金额 ,请核对退款操作!"));
        return false;
    }
    DbQuery& q = dm().qryGeneral;
    q.Close();
    // The row count is read beside the sum because a sum of zero does not say whether the card was
    // ever used; the two cases get different messages.
    q.SetSql(QStringLiteral("select coalesce(sum(JFJE00), 0) as S, count(*) as N from SF_BRJFB0 where BRID00 = :brid and ZFFS00 = 8"));
    q.Bind(QStringLiteral("brid"), v.PatientId);
    q.Open();
    const Money paid = Money::fromDbText(q.Field(0).AsString());
    const int count = q.Field(1).AsInteger();
    q.Close();
    if (count <= 0) {
        prepayBox(QStringLiteral("提示"), QStringLiteral("病人未使用银行卡缴款过，退款时不能选择银行卡退款方式！"));
        return false;
    }
    const QStringList parts =
        SplitBalanceByBankCard(prepayMoney(v.CashBalance).abs() + prepayMoney(v.TransferBalance).abs(), v.PatientId).split(u'|');
    if (a > paid) {
        prepayBox(QStringLiteral("提示"), QStringLiteral("病人历史银行卡缴款仅: ") + paid.toString(2) + QStringLiteral(" 元\r 请核对退款操作!"));
        return false;
    }
    // The card total alone is not enough, since that money may be spent already. With a balance of
    // 100, a newest cash payment of 80 and an older card payment of 200, the split is "80|20", so
    // a card refund of 50 is refused although 200 was once paid.
    if (Money::parse(parts.value(1)) < a) {
        prepayBox(QStringLiteral("提示"), QStringLiteral("病人可退余额信息:\r  非银行卡可退：") + parts.value(0) +
                                     QStringLiteral("元\r  银行卡可退  ：") + parts.value(1) +
                                     QStringLiteral("元\r请分别进行退款操作!"));
        return false;
    }
    return true;
}

bool ReadWalletCard(int kind, bool report, TWalletHolder& h, QString& balanceText) {
    // The holder and the balance text are reset first, so nothing of an earlier card remains in
    // them.
    h = TWalletHolder{};
    balanceText.clear();
    int balance = 0;
    const int code = GetWalletCardInfo(LoginSession.HospitalId, kind, h.info, balance);
    if (code != 0 && report) {
        ShowWalletCardError(code);
        return false;
    }
    h.balanceBefore = balance;
    // The card gives its balance in fen. Kind 1 gets a blank text in place of the yuan amount,
    // while balanceBefore holds the number for either kind.
    balanceText = kind == 1 ? QStringLiteral(" ") : Money::fromFen(balance).toString(2);
    if (kind == 0 || kind == 1) {
        // byte positions of the card library's GBK text
        const QByteArray bytes = gbk::encode(h.info);
        // Positions count from 1 and include both ends, so field(33, 34) takes two bytes from
        // offset 32. The cut is made on the encoded bytes because a Chinese character fills two of
        // them in GBK; cutting the decoded text would shift the later fields. Bytes beyond the end
        // give an empty field.
        auto field = [&](int from, int to) { return gbk::decode(bytes.mid(from - 1, to - from + 1)).trimmed(); };
        h.name = field(1, 32);
        h.sex = field(33, 34);
        h.birthDate = field(35, 42);
        h.idType = field(43, 44);
        h.idNumber = field(45, 76);
        h.bankCardNo = field(77, 96);
        h.socialCardNo = field(97, 105);
    }
    return true;
}

// Stops at the first failed check. focus and enableOk start at their passing values, so on false
// only the branches that set them say where the cursor goes and whether the OK button stays
// usable.
bool CheckBeforeSave(const TPrepayWindowValues& v, PrepayFocus& focus, bool& enableOk) {
    focus = PrepayFocus::Ok;
    enableOk = true;
    if (!CheckVipModuleRight(QString::number(v.FeeCategory), v.refund() ? QStringLiteral("4VIPTK") : QStringLiteral("4VIPCZ")))
        return false;
    const bool ewalletOn = LoadedParameters.SF_SFQYDZQB == QLatin1String("1");
    if (ewalletOn && v.SocialCardFlag == QLatin1String("0") && v.Method.trimmed() == QStringLiteral("电子钱包")) {
        ShowCaptionedBox(QStringLiteral("非法操作"), QStringLiteral("非社保卡,付款方式不允许选择\"电子钱包\"!"), IconWarning);
        focus = PrepayFocus::Method;
        return false;
    }
    if (!CheckCardMatchesPatient(v.CardNo)) return false;
    const Money limit = LoadedParameters.SF_MZYJJXZ;
    // "N" makes the limit a hard stop, "Y" turns it into a question at the end, and another letter
    // leaves it without effect. A limit of zero means there is none.
    const QString confirm = prepayParam("SF_CGXESFYXQR", "N").left(1);
    const Money typed = prepayMoney(v.Amount);
    if (confirm == QLatin1String("N") && limit > Money() && typed > limit) {
        ShowCaptionedBox(QStringLiteral("非法操作"), QStringLiteral("交入的预交金超过限额,请重新输入!"), IconWarning);
        focus = PrepayFocus::Amount;
        return false;
    }
    // An insured top-up must at least match the size of the cash balance. With a balance of -80,
    // typing 50 is refused and 80 passes. Both refusals in this block also switch the OK button
    // off.
    if (prepayInsuredTopUp(v)) {
        if (v.EWalletAmount > Money() && v.Method == QStringLiteral("电子钱包")) {
            prepayBox(QStringLiteral("系统提示"), QStringLiteral("电子钱包余额已全部使用，不能再交费，请选择其他付款方式！"));
            focus = PrepayFocus::Method;
            enableOk = false;
            return false;
        }
        const Money cash = prepayMoney(v.CashBalance);
        if (cash.abs() > typed.abs()) {
            prepayBox(QStringLiteral("系统提示"), QStringLiteral("该病人至少要补交 ") + cash.abs().toString(2) +
                                             QStringLiteral(" 元 请重新输入金额!"));
            focus = PrepayFocus::Amount;
            enableOk = false;
            return false;
        }
    }
    // Asked last, so the cashier confirms only an amount that has passed the hard checks.
    if (confirm == QLatin1String("Y") && limit > Money() && typed > limit &&
        !ConfirmBox(QStringLiteral("交入的预交金:") + v.Amount + QStringLiteral(",是否确定交该笔金额？"), QStringLiteral("询问"))) {
        focus = PrepayFocus::Amount;
        return false;
    }
    return true;
}

namespace {

// The client's own checks of steps 1 to 12 on the shown balances; the server checks them again
// on the locked account.
bool checkPrepayMovement(TPrepayWindowValues& v, TPrepaySaveResult& r, Money& amount, Money& cash, Money& transfer) {
    // Shows the message, sets the focus and returns false, so a failed check is one return
    // statement. The branches that need another icon or a disabled OK button do these steps
    // themselves.
    auto stop = [&](const QString& caption, const QString& text, PrepayFocus focus) {
        prepayBox(caption, text);
        r.focus = focus;
        return false;
    };
    if (v.PatientId < 1)
        return stop(QStringLiteral("非法操作"), QStringLiteral("系统无法得到要进行预交金操作的病人信息,请重新查找病人!"),
                    PrepayFocus::RecordNo);
    // States "0" and "9" and an empty state may go on; another one ends the save without moving
    // the focus.
    const QString state = v.AccountState.trimmed();
    if (state != QLatin1String("0") && state != QLatin1String("9") && !state.isEmpty())
        return stop(QStringLiteral("程序入口不对"), QStringLiteral("该病人的账户的状态不是有效的状态,操作失败"), PrepayFocus::None);
    // An empty amount is refused without a message; only the cursor moves to the field.
    if (v.Amount.trimmed().isEmpty()) {
        r.focus = PrepayFocus::Amount;
        return false;
    }
    const std::optional<Money> typed = ParsePrepayAmount(v.Amount);
    // A negative deposit (the minus cannot be typed, only pasted) is told as such.
    const QString unsigned_ = v.Amount.trimmed().mid(1);
    // Needs a minus followed by a valid amount above zero. "-50" gets the message that the amount
    // must exceed zero, while "-0" and "-abc" fall through to the one for invalid numbers.
    if (!typed && !v.refund() && v.Amount.trimmed().startsWith(u'-') && ParsePrepayAmount(unsigned_) &&
        !ParsePrepayAmount(unsigned_)->isZero())
        return stop(QStringLiteral("系统提示"), QStringLiteral("您所输入的交款金额应该为大于0的值,请重新输入!"), PrepayFocus::Amount);
    if (!typed)
        return stop(QStringLiteral("系统提示"), QStringLiteral("您所输入的金额不是有效的数值型数据，请重新输入！!"), PrepayFocus::None);
    if (typed->isZero()) return stop(QStringLiteral("信息提示"), QStringLiteral("病人的预交金额不能为零!"), PrepayFocus::Amount);
    // The typed value carries no sign, so this is where a refund becomes negative. Either cash or
    // transfer receives the signed amount below and the other keeps its initial value, which is
    // how the procedure learns which balance to move.
    amount = v.refund() ? -*typed : *typed;
    const QString method = v.Method.trimmed();
    if (method != QStringLiteral("现金")) {
        // Methods other than cash need a cheque number, except the e-wallet.
        if (v.ChequeNo.trimmed().isEmpty() && method != QStringLiteral("电子钱包"))
            return stop(QStringLiteral("系统提示"), QStringLiteral("请输入支票号码!"), PrepayFocus::ChequeNo);
        transfer = amount;
    } else {
        cash = amount;
    }
    // The first deposit has to cover the card deposit; an equal amount passes.
    if (!v.refund() && v.CardDepositRequired == 1 && amount < v.CardDepositValue)
        return stop(QStringLiteral("系统提示"), QStringLiteral("您所输入的交款金额应该为大于诊疗卡押金值,请重新输入!"),
                    PrepayFocus::Amount);
    if (v.refund()) {
        const Money a = typed->abs(), c = prepayMoney(v.CashBalance), t = prepayMoney(v.TransferBalance), res = v.Reserve;
        if (method == QStringLiteral("现金")) {
            // With "Y" a cash refund may also draw on the transfer balance. With 30 in cash, 50 in
            // transfer and no reserve, a refund of 70 passes with "Y" and is refused with "N".
            const bool withTransfer = prepayParam("SF_ZZSRSFNYXJTC", "N") == QLatin1String("Y");
            if ((withTransfer && a - c - res - t > Money()) || (!withTransfer && a - c - res > Money()))
                return stop(QStringLiteral("系统提示"), QStringLiteral("您所输入的退款金额超过病人的现金余额与停用限额差,请重新输入!"),
                            PrepayFocus::Amount);
        } else {
            // A value other than "Y" stops refunds by every method but cash, whatever the balances
            // are.
            if (prepayParam("SF_SFYXTZZJE", "Y") != QLatin1String("Y")) {
                ShowCaptionedBox(QStringLiteral("系统提示"), QStringLiteral("操作终止,系统限制不允许退转帐金额!"), IconWarning);
                r.focus = PrepayFocus::Amount;
                return false;
            }
            if (c.isZero() && a > t - res)
                return stop(QStringLiteral("系统提示"), QStringLiteral("您所输入的退款金额超过病人的转账余额与停用限额差,请重新输入!"),
                            PrepayFocus::Amount);
            // E-wallet and bank card are left out here because they have checks of their own,
            // CheckEWalletRefund and CheckBankCardRefund.
            if (!c.isZero() && t < a && method != QStringLiteral("电子钱包") && method != QStringLiteral("银行卡"))
                return stop(QStringLiteral("系统提示"), QStringLiteral("您所输入的退款金额超过病人的转账余额,请重新输入!"),
                            PrepayFocus::Amount);
        }
    }
    // A parameter of zero means the default of 100 yuan, not "no minimum". The minimum holds for
    // deposits and refunds alike, hence abs() below; cash and e-wallet are exempt. By default
    // 99.99 by bank card is refused and 100 passes.
    const Money lowest = LoadedParameters.SF_YJJFXJZFZDXE.isZero() ? Money::fromYuan(100) : LoadedParameters.SF_YJJFXJZFZDXE;
    if (method != QStringLiteral("现金") && method != QStringLiteral("电子钱包") && amount.abs() < lowest) {
        prepayBox(QStringLiteral("系统提示"), QStringLiteral("不能收/退金额小于") + FormatFixed(lowest.toDouble(), 0) +
                                         QStringLiteral("的") + method + QStringLiteral("金额,请重新输入!"));
        r.focus = PrepayFocus::None;
        return false;
    }
    // Comes after the checks on the shown values because it queries the payment history. Unlike
    // those, a failure here disables the OK button.
    if (v.refund() && method == QStringLiteral("银行卡") && !CheckBankCardRefund(v)) {
        r.enableOk = false;
        return false;
    }
    // With "N" the cashier confirms the sum before the booking. With "Y" SaveMovement shows its
    // message and the change window after the commit instead.
    if (LoadedParameters.SF_JYJJSFTSJFCG == QLatin1String("N")) {
        const QString m = FormatMoneyByParam(amount);
        if (!AskYesNo(QStringLiteral("应收现金:") + m + QStringLiteral("\n\r实收现金:") + m +
                          QStringLiteral("\n\r现金找零:0.00，是否确认"),
                      QStringLiteral("确认"))) {
            r.focus = PrepayFocus::None;
            return false;
        }
    }
    return true;
}

// Ends the save's own unit, or goes back to its savepoint inside the opener's.
void undoPrepaySave(bool joined) {
    // The savepoint keeps the opener's earlier work, which a plain rollback would discard. A
    // database error during the undo is swallowed so that the caller can still report the failure
    // that led here.
    try {
        if (joined) dm().DBHis.rollbackToSavepoint(QStringLiteral("prepay_save"));
        else ExecSql(QStringLiteral("Rollback"));
    } catch (const EDatabaseError&) {
    }
}

// The e-wallet values of the movement: the window's patient for a deposit (the card adds its
// reply), the card holder's data for a refund; the trade stamp is the movement's own time.
EWalletPayment prepayWalletPayment(const TPrepayWindowValues& v, const TWalletHolder& holder, qint64 movementNo,
                                   Money amount) {
    EWalletPayment p;
    p.patientId = QString::number(v.PatientId);
    p.documentNo = QString::number(movementNo);
    p.amountFen = EWalletFen(amount);
    p.operatorNo = QString::number(LoginSession.OperatorId);
    p.operatorName = LoginSession.OperatorName;
    // A card number typed in the window takes precedence over the one stored with the account.
    const QString typed = v.CardNo.trimmed();
    p.cardNo = typed.isEmpty() ? v.AccountCardNo.trimmed() : typed;
    if (v.refund()) {
        p.walletAccount = QStringLiteral("0");
        p.name = holder.name;
        p.sex = holder.sex;
        p.birthDate = holder.birthDate;
        p.idType = holder.idType;
        p.idNumber = holder.idNumber;
        p.bankCardNo = holder.bankCardNo;
        p.socialCardNo = holder.socialCardNo;
        // A refund does not touch the card, so the balance is the same before and after, and the
        // fields a card reply would fill are set to "0".
        p.balanceBefore = holder.balanceBefore;
        p.balanceAfter = holder.balanceBefore;
        p.tradeText = p.counter = p.tradeRecord = p.terminalNo = QStringLiteral("0");
    } else {
        p.name = v.PatientName.trimmed();
        p.sex = v.Sex;
        // Keeps the digits only and cuts to eight, so a date with separators, or one followed by a
        // time, becomes YYYYMMDD.
        QString digits = v.BirthDate;
        digits.remove(QRegularExpression(QStringLiteral("[^0-9]")));
        p.birthDate = digits.left(8);
    }
    DbQuery& q = dm().qryGeneral;
    q.Close();
    // Reads the row the stored procedure has just written, so this must run after it and in the
    // same unit. A time of "09:15:30" becomes "091530" behind the eight digits of the date, which
    // is why the stamp is split at position 8. Without a row both parts stay empty.
    q.SetSql(QStringLiteral("select concat(JFRQ00, replace(JFSJ00, ':', '')) from SF_BRJFB0 where DJH000 = :djh limit 1"));
    q.Bind(QStringLiteral("djh"), movementNo);
    q.Open();
    const QString stamp = q.IsEmpty() ? QString() : q.Field(0).AsString().trimmed();
    q.Close();
    p.date = stamp.left(8);
    p.time = stamp.mid(8);
    return p;
}

// The patient's e-wallet debits whose outcome the card never told (pulled out, program ended):
// shown for checking against the card's own record, never credited on a guess.
void showUnconfirmedWalletDebits(qint64 patientId) {
    QStringList open;
    // The rows are collected into a list and the message appears only after the transaction has
    // ended, so an open dialog does not hold it.
    dm().RunShortTransaction([&](DbQuery& q) {
        q.SetSql(QStringLiteral("select DJH000, ICKH00, JYJE00 from SF_DZQBDJ d where BRID00 = :brid and ZT0000 = '0'"
                                " and not exists (select 1 from SF_BRJFB0 j where j.DJH000 = d.DJH000) order by DJH000"));
        q.Bind(QStringLiteral("brid"), patientId);
        q.Open();
        for (; !q.Eof(); q.Next())
            open << QStringLiteral("票据%1 卡号%2 金额%3元(扣款结果未知)")
                        .arg(q.Field(0).AsString(), q.Field(1).AsString(), Money::fromFen(q.Field(2).AsInt64()).toString(2));
        q.Close();
    });
    if (!open.isEmpty())
        ShowDetailMessage(QStringLiteral("提示"), QStringLiteral("有电子钱包扣款未能登记到病人账户,请核对后退款或手工补登!"),
                          open.join(QStringLiteral("\r\n")));
}

// The refund's SF_DZQBLS row: booked on the account and logged, no card operation.
void insertWalletRefundRow(const EWalletPayment& p, const TWalletHolder& h, const TPrepayWindowValues& v) {
    // Runs in the movement's unit, so a later failure takes this row back together with the
    // booking. Database errors are left to SaveMovement's handler.
    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(QStringLiteral(
        "insert into SF_DZQBLS (BRID00, ICKH00, DZQBZH, XM0000, XB0000, CSRQ00, ZJLX00, ZJHM00, YHKH00, SBKH00,"
        " FLAG00, CZBZ00, CZQYE0, JYHYE0, JYJE00, ZDJYRQ, ZDJYSJ, JYSCXX, JYJSQ0, JYFJY0, JYMXJL, CWXX00, CZY000,"
        " CZYXM0, JFLBMC, ZFFSMC, DJH000, ZDJBH0) values (:brid, :ickh, '0', :xm, :xb, :csrq, :zjlx, :zjhm, :yhkh,"
        " :sbkh, '0', '1', :qye, :qye, :je, :rq, :sj, '0', '0', '0', '', '', :czy, :czyxm, :jflb, :zffs, :djh, '0')"));
    q.Bind(QStringLiteral("brid"), v.PatientId);
    q.Bind(QStringLiteral("ickh"), p.cardNo);
    q.Bind(QStringLiteral("xm"), h.name);
    q.Bind(QStringLiteral("xb"), h.sex);
    q.Bind(QStringLiteral("csrq"), h.birthDate);
    q.Bind(QStringLiteral("zjlx"), h.idType);
    q.Bind(QStringLiteral("zjhm"), h.idNumber);
    q.Bind(QStringLiteral("yhkh"), h.bankCardNo);
    q.Bind(QStringLiteral("sbkh"), h.socialCardNo);
    // Bound once but used for two columns, the balance before and after, which are equal because
    // the card is not changed.
    q.Bind(QStringLiteral("qye"), h.balanceBefore);
    q.Bind(QStringLiteral("je"), p.amountFen);
    q.Bind(QStringLiteral("rq"), p.date);
    q.Bind(QStringLiteral("sj"), p.time);
    q.Bind(QStringLiteral("czy"), LoginSession.OperatorId);
    q.Bind(QStringLiteral("czyxm"), LoginSession.OperatorName);
    q.Bind(QStringLiteral("jflb"), v.Category.trimmed());
    q.Bind(QStringLiteral("zffs"), v.Method.trimmed());
    q.Bind(QStringLiteral("djh"), p.documentNo.toLongLong());
    q.ExecSQL();
}

// The balance printed is the cash balance the procedure reported before the booking plus the
// signed posted amount: 200 and a refund of -50 give 150.
void printPrepayReceipt(const TPrepayWindowValues& v, const TPrepaySaveResult& r, Money cashBefore) {
    TPrepayReceiptTexts t;
    t.Method = v.Method;
    t.PatientName = v.PatientName;
    t.RecordNo = v.RecordNo;
    t.Amount = r.posted.toString(2);
    t.PayingUnit = v.PayingUnit;
    t.Bank = v.Bank;
    t.ChequeNo = v.ChequeNo;
    t.MovementNo = QString::number(r.movementNo);
    t.ReceiptNo = r.receiptNo;
    if (v.refund()) {
        t.IdNumber = v.IdNumber;
        t.BalanceAfter = (cashBefore + r.posted).toString(2);
        t.CardDepositFlag = QStringLiteral("0");
        PrintPrepayRefundReceipt(t);
    } else if (v.CardDepositRequired == 1) {
        // The card deposit is held back from the usable balance: 0 before, 150 posted and a
        // deposit of 10 print 140.
        t.BalanceAfter = (r.posted + cashBefore - v.CardDepositValue).toString(2);
        t.CardDeposit = v.CardDepositValue.toString(2);
        t.CardDepositFlag = QStringLiteral("1");
        PrintPrepayReceipt(t);
    } else {
        t.BalanceAfter = (r.posted + cashBefore).toString(2);
        t.CardDepositFlag = QStringLiteral("0");
        PrintPrepayReceipt(t);
    }
}

}  // namespace

// Returns early with committed unset as long as nothing is booked. Once it is set, later failures
// only warn. v is changed in one respect: its EWalletAmount is cleared after the booking.
TPrepaySaveResult SaveMovement(TPrepayWindowValues& v) {
    TPrepaySaveResult r;
    Money amount, cash, transfer;
    if (!checkPrepayMovement(v, r, amount, cash, transfer)) return r;

    // The e-wallet paths need both the site parameter and a social card; otherwise the method name
    // alone does not start a card operation.
    const bool ewallet = LoadedParameters.SF_SFQYDZQB == QLatin1String("1") && v.SocialCardFlag == QLatin1String("1");
    const bool walletMethod = ewallet && v.Method.trimmed() == QStringLiteral("电子钱包");
    TWalletHolder holder;
    // The refund's questions and the card reading come before the savepoint and the procedure, so
    // a refusal here has nothing to undo.
    if (ewallet && v.refund()) {
        Money paidIn;
        if (!CheckEWalletRefund(v, paidIn)) {
            r.enableOk = false;
            return r;
        }
        if (walletMethod) {
            // with the limits off no e-wallet total is counted, so none caps the refund
            if (EWalletRefundLimitsOn() && (amount.abs() > paidIn || paidIn <= Money())) {
                ShowDetailMessage(QStringLiteral("提示"), QStringLiteral("所扣电子钱包金额不足以退还!"), QString());
                r.enableOk = false;
                return r;
            }
            QString balance;
            // Fills the holder whose data later goes into the refund's log row and day file.
            if (!ReadWalletCard(1, true, holder, balance)) {
                r.enableOk = false;
                return r;
            }
        }
    }
    // The opener may hold its unit open in its modal flow: the movement then joins it.
    const bool joined = dm().DBHis.inTransaction() && dm().DBHis.unitWroteByClient();
    // A debit of an earlier deposit that never reached the account is settled first. The recovery
    // books and commits on its own: inside an opener's unit the opener's flow did so before its charge.
    if (walletMethod && !v.refund() && !joined) {
        if (!RecoverEWalletTopUp(LoginSession.OperatorId)) {
            r.enableOk = false;
            return r;
        }
        showUnconfirmedWalletDebits(v.PatientId);
    }

    // Declared outside the try block because the receipt and the closing of the e-wallet records
    // need them after the commit.
    Money cashBefore;
    EWalletPayment walletRow;
    QString pendingFile;
    try {
        // The name must match the one in undoPrepaySave and in the release further down.
        if (joined) dm().DBHis.setSavepoint(QStringLiteral("prepay_save"));
        StoredProc p(QStringLiteral("SP_SF_MZYJJ0_SAVE"));
        // Cash and transfer go in signed, and one of them is zero. The card deposit is passed only
        // for a deposit that requires it, otherwise as zero.
        p.In("AD_BRID00", v.PatientId)
            .In("AD_CZY000", LoginSession.OperatorId)
            .In("AS_CZYXM0", LoginSession.OperatorName)
            .In("AS_JFLBMC", v.Category.trimmed())
            .In("AD_XJYE00", cash.toDbText())
            .In("AD_ZZYE00", transfer.toDbText())
            .In("AD_BJJE00", prepayMoney(v.Alarm).toDbText())
            .In("AD_TYJE00", prepayMoney(v.Stop).toDbText())
            .In("AD_YXQFJE", prepayMoney(v.Arrears).toDbText())
            .In("AS_ZFFSMC", v.Method.trimmed())
            .In("AS_ZPH000", v.ChequeNo.trimmed())
            .In("AS_ZPKHYH", v.Bank.trimmed())
            .In("AS_ZPDWMC", v.PayingUnit.trimmed())
            .In("AS_YJJXH0", v.ReceiptNo.trimmed())
            .In("AS_CZBZ00", v.ModeFlag)
            .In("AD_KYJ000", (!v.refund() && v.CardDepositRequired == 1 ? v.CardDepositValue : Money()).toDbText())
            .In("AS_YBBJ00", prepayInsuredTopUp(v) ? QStringLiteral("Y") : QStringLiteral("N"))
            .Out("AD_PJH000")
            .Out("AS_PJXH00")
            .Out("AD_JFJE00")
            .Out("AD_XJYEQ0")
            .Out("AD_ZZYEQ0");
        dm().ExecProc(p);
        // The movement number exists only from here on, and the e-wallet debit and its log row
        // carry it as their document number. That is why the card is charged after the procedure
        // and not before.
        r.movementNo = p.Value("AD_PJH000").toLongLong();
        r.receiptNo = p.Text("AS_PJXH00");
        r.posted = Money::fromDbText(p.Text("AD_JFJE00"));
        cashBefore = Money::fromDbText(p.Text("AD_XJYEQ0"));
        if (walletMethod) {
            walletRow = prepayWalletPayment(v, holder, r.movementNo, amount);
            if (!v.refund()) {
                // the pending record goes down before the card is asked to pay
                if (!DebitWalletForDeposit(walletRow, v.Category.trimmed(), pendingFile)) {
                    ShowDetailMessage(QStringLiteral("提示"), QStringLiteral("电子钱包扣费不成功!操作失败"), QString());
                    // The card did not pay, so the booking is taken back; otherwise the account
                    // would be credited with money not received.
                    undoPrepaySave(joined);
                    r.enableOk = false;
                    return r;
                }
            } else {
                insertWalletRefundRow(walletRow, holder, v);
            }
        }
        if (v.EWalletAmount > Money() &&
            !PayFromEWallet(QStringLiteral("0"), double(v.PatientId), double(v.EWalletRecordNo), v.EWalletAmount,
                            joined ? EWalletUnit::Caller : EWalletUnit::Own)) {
            undoPrepaySave(joined);
            r.enableOk = false;
            return r;
        }
        // Releasing the savepoint leaves the work in the opener's unit, to be committed or rolled
        // back there.
        if (joined) dm().DBHis.releaseSavepoint(QStringLiteral("prepay_save"));
        else ExecSql(QStringLiteral("COMMIT"));
    } catch (const EDatabaseError& e) {
        undoPrepaySave(joined);
        ShowDetailMessage(QStringLiteral("门诊预交金操作失败!"), e.message(), e.message());
        r.enableOk = false;
        return r;
    }

    // Posted and committed (or handed to the opener's commit): from here on nothing undoes it.
    r.committed = true;
    // The money is booked by now, so a failure in closing the e-wallet records is reported as a
    // warning and committed stays true.
    try {
        // Inside an opener's unit the debit stays pending until the opener's commit: the recovery
        // then finds it booked and closes it.
        if (walletMethod && !v.refund() && !joined) {
            // The debit is closed before its pending file is removed: if closing throws, the file
            // is still there for the later check.
            CloseEWalletDebit(QString::number(r.movementNo));
            if (!pendingFile.isEmpty()) QFile::remove(pendingFile);
        }
        // Written after the booking, so a refund that was rolled back leaves no line in the day
        // file.
        if (walletMethod && v.refund())
            WriteWalletDayFile(EWalletDir, QStringLiteral("1"), QStringLiteral("0"), walletRow, v.Category.trimmed());
        if (v.EWalletAmount > Money()) {
            // Cleared in the caller's values so that a second save with the same values does not
            // pay the amount again. The log stays when joined, since the opener has not committed
            // yet.
            v.EWalletAmount = Money();
            if (!joined) DeleteEWalletLog();
        }
    } catch (const std::exception& e) {
        ShowWarningBox(QStringLiteral("预交金已保存，电子钱包记录未能关闭，下次收费前将核对：") + QString::fromUtf8(e.what()));
    }
    try {
        // the card deposit this movement included, for its receipts' balance
        Money deposit;
        if (v.CardDepositIncluded == QLatin1String("1")) {
            DbQuery& q = dm().qryGeneral;
            q.Close();
            q.SetSql(QStringLiteral("select SFJE00 from BM_YYSFXM where SFXMID::text = (select trim(VALUE0) from XT_XTCS00"
                                    " where NAME00 = 'IC_SFDM' limit 1)"));
            q.Open();
            if (!q.IsEmpty()) deposit = Money::fromDbText(q.Field(0).AsString());
            q.Close();
        }
        // Also called when there is no deposit, then with movement 0, so the amount of an earlier
        // movement does not stay in force.
        LastCardDepositAmount.set(deposit.isZero() ? 0 : r.movementNo, deposit);
    } catch (const EDatabaseError&) {
    }
    if (LoadedParameters.SF_JYJJSFTSJFCG == QLatin1String("Y")) {
        ShowCaptionedBox(QStringLiteral("恭喜"), QStringLiteral("病人预交金处理成功,请确认已放好预交金收据！"), IconInformation);
        // The amount is signed, so a refund does not open the change window.
        if (amount > Money::fromUnits(10)) ShowCashChange(FormatMoneyByParam(amount));
    }
    // Compares signed values. On a difference the movement stays booked, but no receipt is
    // printed, as it would show a sum the cashier did not type; receiptPrinted stays unset.
    if (r.posted != amount) {
        ShowWarningBox(QStringLiteral("预交金已保存，但入账金额") + r.posted.toString(2) + QStringLiteral("与输入金额") +
                       amount.toString(2) + QStringLiteral("不一致，收据未打印，请核对后补打！"));
        return r;
    }
    if (joined) return r;  // the opener commits, then prints
    try {
        // A printing failure leaves the booking as it is and only asks for a reprint.
        // receiptPrinted is set after the print call returns, so an exception leaves it unset.
        printPrepayReceipt(v, r, cashBefore);
        r.receiptPrinted = true;
    } catch (const std::exception& e) {
        ShowWarningBox(QStringLiteral("预交金已保存，收据没有打印出来，请补打：") + QString::fromUtf8(e.what()));
    }
    return r;
}
