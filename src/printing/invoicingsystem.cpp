/*
 * Builds the tagged text of a settlement's or a registration's invoice, hands it to the external
 * invoicing system through the kpjk calls and records the attempt in a transfer log. Issuing and
 * voiding share one order: KpBeginTransferLog writes the row and gives its id, the library is
 * called, and KpFinishTransferLog stores the reply, which counts as success when it contains "成功".
 * A settlement's hand-over needs a connection opened before it, while voiding and the registration
 * hand-over connect themselves. The text builders and the xtcs parameter read share the query
 * dm().qryGeneral, so a result has to be read and closed before the next helper runs on it.
 */
#include "printing/invoicingsystem.h"

#include "accounts/accounthelpers.h"
#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "foundation/ui/messages.h"
#include "platform/kpjk/kpjk.h"
#include "shell/credentials.h"
#include "cards/cardrecycle.h"
#include "foundation/parametercache.h"
#include "foundation/text/money.h"
#include "insurance/exchange.h"
#include "printing/invoicelayouts.h"

#include <functional>

namespace {

// The account of the last successful lookup; the clear password lives only here.
struct KpAccount {
    QString user, account, password;
} g_account;

// False when the login has no active row, the stored text does not decode, or it decodes under
// another identifier. g_account is written only on success, so after false it still holds the
// previous account and the caller has to clear it.
bool lookUpAccount() {
    DbQuery q(&dm().DBHis);
    // upper() on both sides makes the login match whatever its case.
    q.SetSql(QStringLiteral("select USER00, TZH000, PWS000 from BM_KPYHDY"
                            " where upper(XKH000) = upper(:xkh) and SYZT00 = '1'"));
    q.Bind(QStringLiteral("xkh"), LoginSession.LoginId.trimmed());
    q.Open();
    if (q.IsEmpty()) return false;
    const TCredential c = DecodeCredential(q.FieldByName(QStringLiteral("PWS000")).AsString().trimmed());
    // A credential text that decodes but was made for another use is refused here, so it cannot be
    // placed in PWS000 and serve as an invoicing password.
    if (!c.Valid || c.Identifier != KpAccountCredentialId()) return false;
    g_account = {q.FieldByName(QStringLiteral("USER00")).AsString().trimmed(),
                 q.FieldByName(QStringLiteral("TZH000")).AsString().trimmed(), c.Secret};
    return true;
}

QString outpatientTicketType() { return LoadedParameters.SF_KP_MZFPDYPLBH.trimmed(); }

}  // namespace

// lookUpAccount compares each decoded credential with this text; changing it makes every password
// stored under the old identifier count as no account.
QString KpAccountCredentialId() { return QStringLiteral("KPYHDY"); }

// The comparison is exact: "y", "Y " or an empty parameter means switched off.
bool InvoicingSystemEnabled() {
    return LoadedParameters.SF_SFQYCZPJKPJK == QLatin1String("Y") && LoadedParameters.SF_QYKPXT == QLatin1String("Y");
}

// Any library answer other than 1 becomes 0, so callers may test for either value. The account
// lookup runs inside the same try, so a database exception from it also ends in the connection box
// and 0.
int KpConnect() {
    try {
        // With a value other than 0 the account table is not read at all, and a missing account
        // does not matter.
        if (LoadedParameters.SF_KP_LJDLKPXTFS != 0) return kpjk::PConnect() == 1 ? 1 : 0;
        if (!lookUpAccount()) {
            // Connecting as whoever looked up last would issue invoices under another operator.
            g_account = {};
            ShowCaptionedBox(QStringLiteral("错误"), QStringLiteral("当前操作员没有可用的开票帐户，不能连接开票系统！"),
                             IconError);
            return 0;
        }
        // The call takes user, password, account, while the struct declares user, account,
        // password. All are QString, so swapped arguments would still compile.
        return kpjk::PAdvConnect(g_account.user, g_account.password, g_account.account) == 1 ? 1 : 0;
    } catch (...) {
        ShowCaptionedBox(QStringLiteral("错误"), QStringLiteral("连接开票系统发生错误"), IconError);
        return 0;
    }
}

QString KpGetCardNo() {
    try {
        return kpjk::PGetCardh();
    } catch (...) {
        // No box here, unlike the ticket number: the status text then shows the card label with
        // nothing behind it.
        return {};
    }
}

QString KpGetCurrentTicketNo(const QString& ticketType) {
    try {
        return kpjk::PGetCurPh(ticketType);
    } catch (...) {
        ShowCaptionedBox(QStringLiteral("错误"), QStringLiteral("取得开票系统当前票据号时发生错误，当前票据号为空"),
                         IconError);
        return {};
    }
}

QString KpConnectAndDescribe(int mode) {
    // Declared outside the try so that the catch can return whatever had been put together before
    // the exception.
    QString text;
    try {
        if (KpConnect() != 1) {
            text = QStringLiteral("-连接开票系统失败！");
            // KpConnect shows a box of its own for a missing account or an exception, but not when
            // the library merely answers something other than 1; this box covers that case.
            ShowCaptionedBox(QStringLiteral("错误"), QStringLiteral("连接开票系统失败！"), IconError);
            return text;
        }
        text = QStringLiteral("-连接开票系统成功!");
        if (mode == 0) return text;
        if (mode == 1) return text + QStringLiteral(",当前可用票号:") + KpGetCurrentTicketNo(outpatientTicketType());
        text += QStringLiteral("开票卡号:") + KpGetCardNo();
        text += QStringLiteral(",当前可用票号:") + KpGetCurrentTicketNo(outpatientTicketType());
        return text;
    } catch (...) {
        ShowCaptionedBox(QStringLiteral("错误"), QStringLiteral("连接并显示开票系统信息发生错误！"), IconError);
        return text;
    }
}

void KpDisconnect() {
    if (!KpjkLibraryLoaded()) return;  // nothing was opened in this run
    try {
        kpjk::PDisConnect();
    } catch (...) {
    }
}

// "123" at width 8 gives "00000123", "1234567890" gives "34567890", and an empty text gives eight
// zeros.
QString ZeroPadLeft(const QString& text, int width) {
    if (text.size() >= width) return text.right(width);
    return QString(width - text.size(), u'0') + text;
}

// Voiding names its ticket with this text. Type "01" and number "123" give "票据类型=01|票据号=00000123".
QString KpTicketText(const QString& ticketType, const QString& ticketNo) {
    return QStringLiteral("票据类型=") + ticketType + QStringLiteral("|票据号=") + ZeroPadLeft(ticketNo, 8);
}

namespace {

// A value inside the invoice text: the separators of the format become blanks.
QString kpValue(QString v) {
    // A TAB left inside a value would end its field early, and a "<&" or "</&" would read as a
    // section tag. Each replacement is as long as what it replaces, so the value keeps its length.
    // An "=" is left as it is.
    v.replace(u'\t', u' ').replace(u'\r', u' ').replace(u'\n', u' ');
    v.replace(QStringLiteral("</&"), QStringLiteral("   ")).replace(QStringLiteral("<&"), QStringLiteral("  "));
    return v;
}
// Only the value is cleaned; keys are written as given and must not hold separators themselves. An
// empty value still writes "key=" and the TAB, so the field stays present.
void kpField(QString& out, const QString& key, const QString& value) { out += key + u'=' + kpValue(value) + u'\t'; }

QString KpS(const DbQuery& q, const char* name) { return q.FieldByName(QString::fromLatin1(name)).AsString(); }
Money KpM(const DbQuery& q, const char* name) { return Money::fromDbText(KpS(q, name)); }
// Carries the raw units over into a Quantity, which is right only as long as Money and Quantity
// count in the same unit.
QString shortest(Money m) { return Quantity::fromUnits(m.units()).toString(); }

// Closes and reuses dm().qryGeneral, so it must not be called while a caller still reads from that
// query or has already set its SQL. A missing parameter and a blank one both come back empty.
QString xtcs(const QString& name) {
    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(QStringLiteral("select VALUE0 from XT_XTCS00 where NAME00 = :n"));
    q.Bind(QStringLiteral("n"), name);
    q.Open();
    const QString v = q.IsEmpty() ? QString() : KpS(q, "VALUE0").trimmed();
    q.Close();
    return v;
}


}  // namespace

QString KpBuildInvoiceText(qint64 settlementNo) {
    const TLoadedParameters& P = LoadedParameters;
    // A query of its own: the header fields are read from it while qryGeneral is reused for one
    // lookup after another.
    DbQuery inv(&dm().DBHis);
    // When a settlement has several receipts, the one with the lowest PJH000 supplies the header
    // and, further down, the items. The fee list and the card fee are read by settlement number
    // instead.
    inv.SetSql(QStringLiteral("select * from vw_sf_fp0000 where JZDH00 = :j order by PJH000 limit 1"));
    inv.Bind(QStringLiteral("j"), settlementNo);
    inv.Open();
    if (inv.IsEmpty()) {
        ShowCaptionedBox(QStringLiteral("系统提示"), QStringLiteral("系统查找不到满足条件的发票信息!"), IconInformation);
        return {};
    }
    const QString patientId = KpS(inv, "BRID00");
    const QString feeClass = KpS(inv, "FBBH00");
    // Decides the layout: with "1" the serial is GHH000 instead of the settlement number, and the
    // header gets the additional fields below.
    const bool city = P.SF_FPLXBZ0 == u"1";
    DbQuery& q = dm().qryGeneral;

    // "--" stays when the visit is not found or its department has no name.
    QString dept = QStringLiteral("--");
    QString regClass;
    q.Close();
    q.SetSql(QStringLiteral("select d.BMMC00, l.LBMC00 from SF_BRXXB0 r left join BM_BMBM00 d on d.BMBH00 = r.JZKS00"
                            " left join BM_GHLBB0 l on l.LBBH00::text = r.GHLB00 where r.GHID00 = :g"));
    q.Bind(QStringLiteral("g"), inv.FieldByName(QStringLiteral("MZID00")).AsInt64());
    q.Open();
    if (!q.IsEmpty() && !KpS(q, "BMMC00").isEmpty()) dept = KpS(q, "BMMC00");
    regClass = KpS(q, "LBMC00").trimmed();
    q.Close();

    // The invoice's own balance: the last reply's when it belongs to a fee class-3 patient, else the
    // settlement's. Nothing is written back into the reply values.
    const QString replied = InsuranceExchangeState.value(QStringLiteral("grzhye")).trimmed();
    // Without a reply value the settlement's YBZHYE is written with two decimals. With one, fee
    // class 3 takes the reply's text unchanged and any other class gets "0.00", so a balance left
    // from another patient's exchange is not printed.
    const QString balance = replied.isEmpty() ? KpM(inv, "YBZHYE").toString(2)
                            : feeClass != u"3" ? QStringLiteral("0.00")
                                               : replied;
    // Stays zero unless the parameter asks for the card fee to be shown apart; coalesce makes a
    // settlement without such a line zero as well.
    Money cardFee;
    if (P.SF_KP_ICKFSFDDLC == u"Y") {
        q.SetSql(QStringLiteral("select coalesce(sum(HJJE00), 0) as JE from VW_SF_RQDMX3 where JZDH00 = :j and XMBH00 = :i"));
        q.Bind(QStringLiteral("j"), settlementNo);
        q.Bind(QStringLiteral("i"), static_cast<qint64>(P.IC_SFDM));
        q.Open();
        cardFee = KpM(q, "JE");
        q.Close();
    }
    Money nonInsured = KpM(inv, "FYBJE0");
    // The card fee has a field of its own, so it is taken out of the non-insured amount. With a
    // card fee of 20, an amount of 30 becomes 10, and 15 becomes -5, which the next line raises to
    // 0.
    if (!nonInsured.isZero()) nonInsured -= cardFee;
    if (nonInsured.sign() < 0) nonInsured = Money();
    QString deposit;
    GetCardDepositAmount(deposit, patientId.toDouble());

    QString t = QStringLiteral("<&票据><&票据头>");
    kpField(t, QStringLiteral("流水号"), city ? KpS(inv, "GHH000") : QString::number(settlementNo));
    kpField(t, QStringLiteral("姓名"), KpS(inv, "BRXM00"));
    kpField(t, QStringLiteral("门诊号"), KpS(inv, "BRBLH0"));
    kpField(t, QStringLiteral("科室"), dept);
    kpField(t, QStringLiteral("保险号"), KpS(inv, "YBID00"));
    kpField(t, QStringLiteral("医保流水号"), KpS(inv, "YBGHH0"));
    kpField(t, QStringLiteral("ICK状态"), QStringLiteral("正常"));
    kpField(t, QStringLiteral("帐户余额"), balance);
    if (city && P.SF_XMFPSFXSYJJZE == u"Y")
        kpField(t, QStringLiteral("预交金总额"), SumPrepayDeposits(patientId, KpS(inv, "JZRQ00") + KpS(inv, "JZSJ00")));
    kpField(t, QStringLiteral("帐户支付"), KpS(inv, "GRZHZF"));
    kpField(t, QStringLiteral("现金合计"), KpS(inv, "ZFJE00"));
    kpField(t, QStringLiteral("统筹基金"), KpS(inv, "TCJJZF"));
    // Carries ZFJE00 like 现金合计 above, so a change to that column shows in both fields.
    kpField(t, QStringLiteral("其中:个人自付"), KpS(inv, "ZFJE00"));
    kpField(t, QStringLiteral("预交金账户余额"), GetPrepayBalance(patientId));
    kpField(t, QStringLiteral("IC卡押金"), deposit);
    if (city) {
        kpField(t, QStringLiteral("公务员补助"), KpS(inv, "GWYBZ0"));
        kpField(t, QStringLiteral("乙类自付"), KpS(inv, "YLZFJE"));
        kpField(t, QStringLiteral("保健基金支付"), KpS(inv, "JJZFE0"));
        kpField(t, QStringLiteral("超封顶线"), KpS(inv, "CFDXJE"));
        kpField(t, QStringLiteral("委托代扣"), QString());
        kpField(t, QStringLiteral("非医保费用"), shortest(nonInsured));
        kpField(t, QStringLiteral("IC卡费"), shortest(cardFee));
        kpField(t, QStringLiteral("时间"), KpS(inv, "FPDYRQ") + u' ' + KpS(inv, "FPDYSJ"));
        kpField(t, QStringLiteral("就诊次数"), KpS(inv, "BCKBCS"));
        kpField(t, QStringLiteral("站点开票人"), LoginSession.OperatorName);
    }
    kpField(t, QStringLiteral("商业保险支付"), KpS(inv, "SYBXZF"));
    kpField(t, QStringLiteral("特殊病种"), KpS(inv, "TSBZMC"));
    kpField(t, QStringLiteral("取药信息"), KpS(inv, "QYXX00"));
    t += QStringLiteral("</&票据头><&收费项目>");

    struct Item {
        qint64 code;
        Money amount;
    };
    QList<Item> items;
    // Items of zero amount are left out. A receipt that has nothing else therefore counts as
    // having no items and yields an empty text.
    q.SetSql(QStringLiteral("select XMBH00, XMJE00 from SF_PJSYMX where PJH000 = :p and XMJE00 <> 0 order by XMBH00"));
    q.Bind(QStringLiteral("p"), inv.FieldByName(QStringLiteral("PJH000")).AsInt64());
    q.Open();
    for (; !q.Eof(); q.Next()) items << Item{q.FieldByName(QStringLiteral("XMBH00")).AsInt64(), KpM(q, "XMJE00")};
    q.Close();
    if (items.isEmpty()) {
        ShowCaptionedBox(QStringLiteral("发票显示"), QStringLiteral("系统无法找到该发票对应的项目的信息!"), IconInformation);
        return {};
    }
    // Needs the parameter in both cases: then fee class 99 qualifies alone, while class 1 also
    // needs a registration class containing "体检". Such an invoice shows one item and at most one
    // list line, both with the total.
    const bool healthCheck = P.SF_TJPJDYSFTSXS == u"Y" &&
                             ((feeClass == u"1" && regClass.contains(QStringLiteral("体检"))) || feeClass == u"99");
    Money sum;
    for (const Item& i : items) sum += i.amount;
    if (healthCheck) {
        // All items collapse into one code taken from a parameter: amounts of 120 and 80 are
        // written as a single 200.00.
        kpField(t, QStringLiteral("收费项目"), xtcs(QStringLiteral("SF_TJPJDYXSFPBH")));
        kpField(t, QStringLiteral("金额"), sum.toString(2));
    } else {
        // Text that is not a number converts to 0, which leaves the codes unchanged. With offset
        // 100, item 5 becomes "105", and "0105" when the leading zero applies too.
        const qint64 offset = GetCS(QStringLiteral("SF_FPBHCSBSJK"), QStringLiteral("0")).trimmed().toLongLong();
        const bool leadingZero = P.SF_CSBSYBFPSFFKCL == u"Y" && feeClass == u"3";
        for (const Item& i : items) {
            const QString code = QString::number(offset != 0 ? offset + i.code : i.code);
            kpField(t, QStringLiteral("收费项目"), (leadingZero ? QStringLiteral("0") : QString()) + code);
            kpField(t, QStringLiteral("金额"), i.amount.toString(2));
        }
    }
    t += QStringLiteral("</&收费项目><&收费清单>");
    // Price and amount are passed in because the health-check line replaces them with the total;
    // the other fields come from the current row. Only "N" in SFYBXM gives 否, so an empty value is
    // written as 是.
    auto listLine = [&](const DbQuery& l, const QString& price, const QString& amount) {
        kpField(t, QStringLiteral("项目名称"), KpS(l, "XMMC00"));
        kpField(t, QStringLiteral("单价"), price);
        kpField(t, QStringLiteral("数量"), KpS(l, "XMSL00"));
        kpField(t, QStringLiteral("金额"), amount);
        kpField(t, QStringLiteral("是否医保"), KpS(l, "SFYBXM") == u"N" ? QStringLiteral("否") : QStringLiteral("是"));
        kpField(t, QStringLiteral("自付比例"), KpS(l, "ZFBL00"));
    };
    if (healthCheck) {
        // read before the list query is set up: the parameter read runs on the same query
        const QString leftOut = xtcs(QStringLiteral("TJ_ZEJMXMID"));
        // The first remaining line lends its name, quantity and ratio to the total. coalesce is
        // there because a missing XMBH00 would make the comparison NULL and drop the line.
        q.SetSql(QStringLiteral("select * from VW_SF_RQDMX3 where JZDH00 = :j and coalesce(XMBH00::text, '') <> :x"
                                " order by DJH000, XH0000 limit 1"));
        q.Bind(QStringLiteral("j"), settlementNo);
        q.Bind(QStringLiteral("x"), leftOut);
        q.Open();
        if (!q.IsEmpty()) listLine(q, shortest(sum), shortest(sum));
        q.Close();
    } else {
        // The limit shortens only this list: with 5, a settlement of 8 lines lists the first 5
        // while the items section keeps its full amounts. A negative parameter is raised to 0, as
        // PostgreSQL rejects a negative LIMIT; 0 leaves the section empty.
        q.SetSql(QStringLiteral("select * from VW_SF_RQDMX3 where JZDH00 = :j order by DJH000, XH0000 limit :n"));
        q.Bind(QStringLiteral("j"), settlementNo);
        q.Bind(QStringLiteral("n"), std::max(0, P.SF_KP_SFQDZRXDTS));
        q.Open();
        for (; !q.Eof(); q.Next()) listLine(q, KpS(q, "XMDJ00"), KpS(q, "HJJE00"));
        q.Close();
    }
    t += QStringLiteral("</&收费清单></&票据>");
    return t;
}

namespace {
// A write of the transfer log; a failure is said in the log's own box (the short unit has rolled
// itself back) and answered false.
bool KpLogged(const std::function<void()>& write) {
    try {
        write();
        return true;
    } catch (const std::exception&) {
        ShowCaptionedBox(QStringLiteral("错误！"), QStringLiteral("记录转入开票信息时发生错误"), IconError);
        return false;
    }
}
}  // namespace

// `state` is "0" for issuing and "1" for voiding. An id of 0 has two causes: with a refusal text
// the server declined, without one the write failed and its box has been shown. In neither case
// may the caller go on to the library.
qint64 KpBeginTransferLog(const QString& ticketType, const QString& ticketNo, const QString& state, qint64 settlementNo,
                          const QString& registrationNo, QString* refusal) {
    qint64 id = 0;
    QString refused;
    // the checks and the pending row are one server step, one desk at a time per settlement
    if (!KpLogged([&] { dm().RunShortTransaction([&](DbQuery& s) {
        s.SetSql(QStringLiteral("select ZRKPID, REFUSAL from SF_KP_BEGINTRANSFER(:t, :j, :g, :n, :c, :cn, :z)"));
        s.Bind(QStringLiteral("t"), ticketType);
        s.Bind(QStringLiteral("j"), settlementNo);
        // An absent registration number is bound as NULL, not as an empty text.
        s.Bind(QStringLiteral("g"), registrationNo.isEmpty() ? QVariant() : QVariant(registrationNo));
        s.Bind(QStringLiteral("n"), ticketNo);
        s.Bind(QStringLiteral("c"), LoginSession.OperatorId);
        s.Bind(QStringLiteral("cn"), LoginSession.OperatorName);
        s.Bind(QStringLiteral("z"), state);
        s.Open();
        // Copied out inside the unit, before it has ended. Should the unit still fail, the id is
        // set back to 0 below, because the row it names was rolled back.
        id = s.FieldByName(QStringLiteral("ZRKPID")).AsInt64();
        refused = KpS(s, "REFUSAL");
    }); }))
        id = 0;
    if (refusal) *refusal = refused;
    return id;
}

// The caller is not told when this update fails: the operator sees the log's box, and the row
// keeps the state KpBeginTransferLog gave it.
void KpFinishTransferLog(qint64 logId, bool succeeded, const QString& reply) {
    KpLogged([&] {
        dm().RunShortTransaction([&](DbQuery& s) {
            s.SetSql(QStringLiteral("update sf_zrkpqk set cgbz00 = :c, bz0000 = :b where zrkpid = :i"));
            s.Bind(QStringLiteral("c"), succeeded ? QStringLiteral("1") : QStringLiteral("0"));
            // Only the first 200 characters go into the log; on failure the callers show the
            // operator the whole reply.
            s.Bind(QStringLiteral("b"), reply.left(200));
            s.Bind(QStringLiteral("i"), logId);
            s.ExecSQL();
        });
    });
}

// Not wrapped in KpLogged, so a database exception travels to the caller; KpTransferInvoice turns
// it into its error box.
void KpSetTicketSerial(const QString& ticketNo, qint64 settlementNo) {
    dm().RunShortTransaction([&](DbQuery& s) {
        s.SetSql(QStringLiteral("call SP_SF_PJSYQK_PJXH(cast(:n as varchar), cast(:j as numeric))"));
        s.Bind(QStringLiteral("n"), ticketNo);
        s.Bind(QStringLiteral("j"), settlementNo);
        s.ExecSQL();
    });
}

// A call the invoicing system returned from without a word (it timed out): said so, on the box and
// in the hand-over's log row, instead of an empty message.
namespace {
// The substitute text does not contain "成功", so silence is logged and shown as a failure. A reply
// with any visible character is passed on unchanged.
QString KpReplyOrSilence(const QString& reply) {
    return reply.trimmed().isEmpty() ? QStringLiteral("开票系统没有应答,请稍后再试!") : reply;
}
}  // namespace

void KpTransferInvoice(const QString& ticketType, const QString& ticketNo, int printMode, qint64 settlementNo) {
    qint64 logId = 0;
    try {
        // Built before the log row but tested after it: an exception here leaves no row, while an
        // empty text still gets one that is closed as failed.
        const QString text = KpBuildInvoiceText(settlementNo);
        QString refusal;
        logId = KpBeginTransferLog(ticketType, ticketNo, QStringLiteral("0"), settlementNo, QString(), &refusal);
        if (logId == 0 && refusal.isEmpty()) return;  // no log row: nothing is handed over
        if (!refusal.isEmpty()) {
            ShowCaptionedBox(QStringLiteral("转入开票不成功"), refusal, IconError);
            return;
        }
        if (text.isEmpty()) {
            // nothing to hand over: the row stays failed for the re-transfer window
            KpFinishTransferLog(logId, false, QStringLiteral("发票内容为空，未转入"));
            return;
        }
        // If this call throws, the finishing step is skipped and the row stays as it was begun,
        // not marked as succeeded.
        const QString reply = KpReplyOrSilence(kpjk::PZrPj(text, printMode, ticketType));
        const bool ok = reply.contains(QStringLiteral("成功"));
        KpFinishTransferLog(logId, ok, reply);
        // Comes after the log is completed, so an error while storing the number does not turn an
        // issued ticket into a failed row.
        if (ok) KpSetTicketSerial(ticketNo, settlementNo);
        else ShowCaptionedBox(QStringLiteral("转入开票不成功"), reply, IconError);
    } catch (const std::exception& e) {
        ShowErrorBox(QStringLiteral("取得开票所需信息时发生错误!") + QString::fromUtf8(e.what()));
    }
}

bool KpVoidInvoice(const QString& ticketType, const QString& ticketNo, qint64 settlementNo) {
    // True without connecting or logging, so a caller that waits for the void can go on when the
    // site has voiding switched off.
    if (LoadedParameters.SF_KP_CXZRSFZFYFP == u"N") return true;
    if (KpConnect() == 0) {
        ShowCaptionedBox(QStringLiteral("操作失败"), QStringLiteral("开票系统连接未成功,作废发票失败!"), IconError);
        return false;
    }
    try {
        const qint64 logId = KpBeginTransferLog(ticketType, ticketNo, QStringLiteral("1"), settlementNo, QString());
        if (logId == 0) return false;
        const QString reply = KpReplyOrSilence(kpjk::PDelPj(KpTicketText(ticketType, ticketNo)));
        const bool ok = reply.contains(QStringLiteral("成功"));
        KpFinishTransferLog(logId, ok, reply);
        if (!ok) ShowCaptionedBox(QStringLiteral("操作失败"), reply, IconError);
        return ok;
    } catch (...) {
        return false;
    }
}

// Unlike the settlement's text it has no fee list section, and the amounts are written as the
// database returns them.
QString KpBuildRegistrationInvoiceText(const QString& registrationNo) {
    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(QStringLiteral("select * from VW_SF_BRGH00 where GHID00 = (select GHID00 from SF_BRXXB0 where GHH000 = :g"
                            " order by GHID00 desc limit 1)"));
    // The number is compared at 12 characters, filled with blanks on the right: "A123" gets eight
    // of them. A longer number is not cut. If the number occurs more than once, the latest GHID00
    // is used.
    q.Bind(QStringLiteral("g"), registrationNo.trimmed().leftJustified(12, u' '));
    q.Open();
    // Has to be read before the close below, since the item query runs on the same object and
    // needs this id.
    const qint64 visit = q.FieldByName(QStringLiteral("GHID00")).AsInt64();
    QString t = QStringLiteral("<&票据><&票据头>");
    kpField(t, QStringLiteral("姓名"), KpS(q, "XM0000"));
    kpField(t, QStringLiteral("门诊号"), KpS(q, "GHH000"));
    kpField(t, QStringLiteral("科室"), KpS(q, "GHKSMC"));
    kpField(t, QStringLiteral("专家门诊号"), QString());
    kpField(t, QStringLiteral("保险号"), KpS(q, "YBID00"));
    kpField(t, QStringLiteral("医保流水号"), KpS(q, "YBGHH0"));
    q.Close();
    t += QStringLiteral("</&票据头><&收费项目>");
    q.SetSql(QStringLiteral("select FPBH00, FPXMJE from VW_SF_BRGHFZCF where MZID00 = :g order by FPBH00"));
    q.Bind(QStringLiteral("g"), visit);
    q.Open();
    for (; !q.Eof(); q.Next()) {
        kpField(t, QStringLiteral("收费项目"), KpS(q, "FPBH00"));
        kpField(t, QStringLiteral("金额"), KpS(q, "FPXMJE"));
    }
    q.Close();
    t += QStringLiteral("</&收费项目></&票据>");
    return t;
}

// Follows KpTransferInvoice with differences: it connects and finds the ticket type and current
// number itself, takes the print mode from a parameter, and stores no ticket serial, as that is
// keyed by a settlement.
void KpTransferRegistrationInvoice(const QString& registrationNo) {
    if (KpConnect() == 0) {
        ShowCaptionedBox(QStringLiteral("操作失败"), QStringLiteral("开票系统连接未成功,转入开票失败!"), IconError);
        return;
    }
    try {
        const QString type = GetCS(QStringLiteral("SF_KP_MZGHPDYPLBH"), QString());
        const QString ticket = KpGetCurrentTicketNo(type.trimmed());
        const QString text = KpBuildRegistrationInvoiceText(registrationNo);
        // the registration number keeps its own text (letters, leading zeros); no settlement
        const qint64 logId = KpBeginTransferLog(type, ticket, QStringLiteral("0"), 0, registrationNo.trimmed());
        // Covers a refusal as well as a failed log write; nothing has been sent to the invoicing
        // system yet.
        if (logId == 0) return;
        const QString reply = kpjk::PZrPj(text, LoadedParameters.SF_KP_FPZRDYMS, type);
        const bool ok = reply.contains(QStringLiteral("成功"));
        KpFinishTransferLog(logId, ok, reply);
        if (!ok) ShowCaptionedBox(QStringLiteral("转入开票不成功"), reply, IconError);
    } catch (const std::exception& e) {
        ShowErrorBox(QStringLiteral("取得开票所需信息时发生错误!") + QString::fromUtf8(e.what()));
    }
}
