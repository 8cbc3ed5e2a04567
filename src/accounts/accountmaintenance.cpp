/*
 * Finds a patient by card or record number, loads one of his outpatient accounts, and saves an
 * edit, a clearing or a card return as one transaction. Query fills the patient fields and the
 * category lists, decides the card gate and hands the first category to LoadAccount, which fills
 * the balances and limits. Save works on that shared state, so an account must have been loaded
 * before it: it checks the input, runs Query and LoadAccount again for current figures, and only
 * then calls the stored procedure and commits. A refusal returns an outcome whose committed flag
 * is false.
 */
#include "accounts/accountmaintenance.h"

#include "accounts/accounthelpers.h"
#include "accounts/openitems.h"
#include "cards/cardcheck.h"
#include "cards/cardpassword.h"
#include "charging/settlementrules.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/db/dbquery.h"
#include "foundation/db/storedproc.h"
#include "foundation/parametercache.h"
#include "foundation/session.h"
#include "foundation/text/dates.h"
#include "foundation/ui/messages.h"

#include <QRegularExpression>

QString SitePublicMedicalStateLock;

// The struct's own initial values serve as the defaults handed to GetCS, so a default is changed
// in the header, not here. Values are trimmed because later code compares them exactly, as in ==
// u"1".
TAccountParameters LoadAccountParameters() {
    TAccountParameters P;
    auto cs = [](const char* name, const QString& def) { return GetCS(QString::fromLatin1(name), def).trimmed(); };
    P.SF_ZHWHQX = cs("SF_ZHWHQX", P.SF_ZHWHQX);
    P.SF_FYJSQZGNSFQY = cs("SF_FYJSQZGNSFQY", P.SF_FYJSQZGNSFQY);
    P.SF_MZBRZHWHTKMM = cs("SF_MZBRZHWHTKMM", P.SF_MZBRZHWHTKMM);
    P.SF_SFKYQZTKCZ = cs("SF_SFKYQZTKCZ", P.SF_SFKYQZTKCZ);
    // A parameter that is stored but blank would come back empty, so "N" is put in again for this
    // one.
    if (P.SF_SFKYQZTKCZ.isEmpty()) P.SF_SFKYQZTKCZ = QStringLiteral("N");
    P.SF_SFYXTZZJE = cs("SF_SFYXTZZJE", P.SF_SFYXTZZJE);
    P.SF_PJHSC0 = cs("SF_PJHSC0", P.SF_PJHSC0);
    P.SF_YJJPJ0 = cs("SF_YJJPJ0", P.SF_YJJPJ0);
    return P;
}

// "0" opens the limits to everybody only when it is the whole list; in "0,12" it is just another
// entry. Entries are compared whole and without regard to case, so id "12" does not match "112".
bool MayEditAccountLimits(const QString& list, const QString& loginId) {
    if (list.trimmed() == u"0") return true;
    const QString id = loginId.trimmed();
    // Without this an empty id would match the empty entry in a list such as "1,,2".
    if (id.isEmpty()) return false;
    for (const QString& entry : list.split(u','))
        if (entry.trimmed().compare(id, Qt::CaseInsensitive) == 0) return true;
    return false;
}

// On an error, value is left untouched and the message ends with the refused text.
QString AccountLimitError(const QString& text, Money& value) {
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        value = Money();
        return {};
    }
    // One to ten digits, then optionally a point with one or two digits: "100" and "12.5" pass,
    // while "-1", ".5", "12." and "1.234" are refused.
    static const QRegularExpression kAmount(QStringLiteral("^[0-9]{1,10}(\\.[0-9]{1,2})?$"));
    if (!kAmount.match(t).hasMatch()) return QStringLiteral("限额必须是不小于0、最多两位小数的金额:") + t;
    value = Money::parse(t);
    return {};
}

TAccountMaintenance::TAccountMaintenance(bool clearingWindow, TAccountParameters P)
    : clearingWindow_(clearingWindow), P_(std::move(P)) {}

// Any code other than "0" and "1", an empty one included, reads as 停用.
QString TAccountMaintenance::StateText(const QString& code) {
    if (code == u"0") return QStringLiteral("正常");
    if (code == u"1") return QStringLiteral("冻结");
    return QStringLiteral("停用");
}

// A card and a record number given together must both fit the same patient; both blank find
// nobody. If several patients fit, the lowest BRID00 is taken. On false, PatientId tells the cases
// apart: 0 means no patient or no account, while a set id means the patient was found but his
// first account was not loaded.
bool TAccountMaintenance::Query() {
    const QString card = CardNo.trimmed(), record = RecordNo.trimmed();
    // the record number matches whatever trailing blanks it is stored with
    const QString filter = QStringLiteral(
        " (coalesce(:card, '') = '' or p.BRID00 in (select c.BRID00 from IC_YHXX00 c where c.ICKH00 = :card and c.ZT0000 = '1'))"
        " and (coalesce(:rec, '') = '' or rtrim(p.BRBLH0) = :rec) and (coalesce(:card, '') <> '' or coalesce(:rec, '') <> '')");
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral("select p.BRID00, p.FBBH00, p.BRXM00, p.BRXB00, p.BRCSRQ, f.FBMC00, p.BRBLH0, p.BRZJLX, p.BRZJBH,"
                            " p.BRDH00, p.BRLXDH from BM_BRXXB0 p left join BM_BRFBB0 f on f.FBBH00 = p.FBBH00 where") +
             filter + QStringLiteral(" order by p.BRID00 limit 1"));
    q.Bind(QStringLiteral("card"), card);
    q.Bind(QStringLiteral("rec"), record);
    q.Open();
    // Reset before the row is read, so an empty result leaves PatientId at 0 and no category of
    // the previous patient.
    PatientId = 0;
    CategoryNames.clear();
    CategoryIds.clear();
    AccountShown = false;
    if (!q.IsEmpty()) {
        PatientId = q.Field(0).AsString().toLongLong();
        FeeCategory = q.Field(1).AsInteger();
        Name = q.Field(2).AsString();
        Sex = q.Field(3).AsString();
        BirthDate = FormatChineseDate(q.Field(4).AsString());
        FeeName = q.Field(5).AsString();
        PatientRecordNo = q.Field(6).AsString().trimmed();
        IdType = q.Field(7).AsString();
        IdNo = q.Field(8).AsString();
        HomePhone = q.Field(9).AsString();
        ContactPhone = q.Field(10).AsString();
    }
    q.Close();
    if (PatientId != 0) {
        // Only categories in which the patient has an account row, and whose SFMZ00 is "Y" or
        // null, are listed. Ids and names are appended together, so the same index in both lists
        // means the same category.
        q.SetSql(QStringLiteral("select l.JFLBID, l.JFLBMC from BM_BRJFLB l where coalesce(l.SFMZ00, 'Y') = 'Y'"
                                " and l.JFLBID in (select z.JFLBID from SF_BRZHXX z where z.BRID00 = :id) order by l.JFLBID"));
        q.Bind(QStringLiteral("id"), PatientId);
        q.Open();
        for (; !q.Eof(); q.Next()) {
            CategoryIds << q.Field(0).AsInteger();
            CategoryNames << q.Field(1).AsString();
        }
        q.Close();
    }
    // A patient without a listed category is treated like one not found, and PatientId goes back
    // to 0.
    if (CategoryIds.isEmpty()) {
        PatientId = 0;
        Name.clear(), Sex.clear(), BirthDate.clear(), FeeName.clear(), PatientRecordNo.clear(), IdType.clear(), IdNo.clear();
        HomePhone.clear(), ContactPhone.clear();
        Cash = Transfer = Alarm = Stop = AllowedArrears = Money();
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("系统查找不到该病人的账户的信息!"), IconInformation);
        return false;
    }
    // the card gate: a valid card opens clearing and card return only with its number and password
    validCardNo_ = card.isEmpty() ? GetPatientCardNo(PatientId).trimmed() : card;
    // Only closes the gate: a later query with the right password does not set CloseOutAllowed
    // back to true. With no card typed the password is not even tried; that the patient has a card
    // is enough to close it.
    if (!validCardNo_.isEmpty() && validCardNo_ != u"0" && (card.isEmpty() || !CardPasswordMatches(validCardNo_, Password.trimmed())))
        CloseOutAllowed = false;
    // Must come after validCardNo_ is set, since the password check in LoadAccount reads it.
    return LoadAccount(CategoryNames.first());
}

// A patient whose card number is empty or "0" has no password to check, so his account opens
// without one.
bool TAccountMaintenance::passwordOpens() const {
    // the account's password is the card's: checked at the server, never read here
    if (validCardNo_.isEmpty() || validCardNo_ == u"0") return true;
    return CardPasswordMatches(validCardNo_, Password.trimmed());
}

// AccountShown is cleared first and set again only when a row was read, so each early return
// leaves it false. An unknown category name or a missing row returns false without a box.
bool TAccountMaintenance::LoadAccount(const QString& categoryName) {
    AccountShown = false;
    const int i = CategoryNames.indexOf(categoryName);
    if (PatientId == 0 || i < 0) return false;
    // The clearing window checks the password regardless of the parameter; the edit window skips
    // the check only when SF_MZBRZHWHTKMM is "Y".
    if ((clearingWindow_ || P_.SF_MZBRZHWHTKMM != u"Y") && !passwordOpens()) {
        ShowCaptionedBox(QStringLiteral("系统提示"), QStringLiteral("你所输入的就诊卡的密码不对，请重新输入密码!"), IconInformation);
        return false;
    }
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral("select SFDJ00, XJYE00, ZZYE00, BJJE00, TYJE00, YXQFJE from SF_BRZHXX where BRID00 = :id and JFLBID = :lb"));
    q.Bind(QStringLiteral("id"), PatientId);
    q.Bind(QStringLiteral("lb"), CategoryIds.at(i));
    q.Open();
    const bool found = !q.IsEmpty();
    if (found) {
        CategoryId = CategoryIds.at(i);
        StoredState = q.Field(0).AsString().trimmed();
        Cash = Money::fromDbText(q.Field(1).AsString());
        Transfer = Money::fromDbText(q.Field(2).AsString());
        Alarm = Money::fromDbText(q.Field(3).AsString());
        Stop = Money::fromDbText(q.Field(4).AsString());
        AllowedArrears = Money::fromDbText(q.Field(5).AsString());
    }
    q.Close();
    AccountShown = found;
    return found;
}

QString TAccountMaintenance::RefundReceiptNo() const {
    TSettlementParameters sp;
    sp.SF_PJHSC0 = P_.SF_PJHSC0;
    sp.SF_YJJPJ0 = P_.SF_YJJPJ0;
    return GetPrepayReceiptNo(sp);
}

// Checks that need only the input and the loaded account run first, those that depend on stored
// figures run after the refresh, and writing begins with the procedure call. Callers must test
// committed before using any other field of the outcome.
TAccountSaveOutcome TAccountMaintenance::Save(AccountOp op, const QString& categoryText, const QString& stateText,
                                              const QString& alarmText, const QString& stopText, const QString& receiptText) {
    TAccountSaveOutcome out;
    const bool closeOut = op != AccountOp::Edit;
    const bool cardReturn = op == AccountOp::ReturnCard;
    const QString card = CardNo.trimmed();
    if (!CheckCardMatchesPatient(card)) return out;
    if (!clearingWindow_ && closeOut) {
        if (!TOpenItemCheck::Load(PatientId, CategoryId, false).AcceptRecent(P_.SF_SFKYQZTKCZ)) return out;
    }
    if (closeOut && !CheckVipModuleRight(QString::number(FeeCategory), QStringLiteral("4VQZTK"))) return out;
    if (cardReturn && !card.isEmpty()) {
        DbQuery q(&dm().DBHis);
        q.SetSql(QStringLiteral("select ICKLB0 from IC_YHXX00 where ICKH00 = :card"));
        q.Bind(QStringLiteral("card"), card);
        q.Open();
        const QString kind = q.IsEmpty() ? QString() : q.Field(0).AsString().trimmed();
        q.Close();
        // A card with no row in IC_YHXX00 gives an empty kind and is refused too.
        if (kind != u"0") {
            ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("该病人所使用的卡不是本院卡,系统无法进行退卡操作!"), IconInformation);
            return out;
        }
    }
    try {
        if (!CategoryNames.contains(categoryText)) {
            ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("请先选择正确的账户类别!"), IconInformation);
            return out;
        }
        // The state field is editable, so any text can arrive. A card return skips both state
        // checks, which lets an account shown as 停用 be returned.
        if (stateText == u"停用" && !cardReturn) {
            ShowCaptionedBox(QStringLiteral("操作非法"), QStringLiteral("本处操作不允许病人的账户状态为停用状态,非法操作！"), IconWarning);
            return out;
        }
        if (!cardReturn && stateText != u"正常" && stateText != u"冻结") {
            ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("请先选择正确的账户状态!"), IconInformation);
            return out;
        }
        Money alarm, stop;
        // Both limits are parsed while the list is built, so alarm and stop are filled before the
        // loop looks for the first error. "100.5" and a blank give 100.50 and 0.
        for (const QString& error : {AccountLimitError(alarmText, alarm), AccountLimitError(stopText, stop)}) {
            if (!error.isEmpty()) {
                ShowCaptionedBox(QStringLiteral("提示"), error, IconInformation);
                return out;
            }
        }
        const QString stateCode = stateText == u"冻结" ? QStringLiteral("1") : QStringLiteral("0");
        // the refresh: the stored state, the balances and the card gate as they are now
        const QString chosenCategory = categoryText;
        // Query clears the category lists and loads the first category, so the chosen one has to
        // be loaded again after it. The typed limits and state are already held in locals and are
        // not overwritten.
        if (!Query() || !LoadAccount(chosenCategory)) return out;
        if (closeOut && !CloseOutAllowed) {
            ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("请读卡并输入正确的就诊卡密码后再清账或退卡!"), IconInformation);
            return out;
        }
        // Only a changed state is refused: with "1" stored, choosing 正常 gives "0" and stops here,
        // while leaving 冻结 lets the limits be saved.
        if (!clearingWindow_ && !SitePublicMedicalStateLock.isEmpty() && SitePublicMedicalStateLock == LoginSession.HospitalId &&
            FeeCategory != 1 && FeeCategory != 3 && stateCode != StoredState) {
            ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("公费病人账户状态不能修改，需要改变请登陆公费管理系统！!"), IconInformation);
            return out;
        }
        if (closeOut) {
            // Checked against the refreshed account, also in the edit window, where the recent
            // check has already run on the account as it was shown.
            const TOpenItemCheck check = TOpenItemCheck::Load(PatientId, CategoryId, clearingWindow_);
            if (clearingWindow_ ? !check.AcceptVariant(cardReturn, P_.SF_SFKYQZTKCZ) : !check.AcceptFull(cardReturn, P_.SF_SFKYQZTKCZ))
                return out;
            if (!AcceptTransferBalance(Transfer, P_.SF_SFYXTZZJE)) return out;
        }
        // With numbering on, the number is read again now, because the one on screen dates from
        // when the window opened.
        out.receiptHint = P_.SF_PJHSC0 == u"1" ? RefundReceiptNo() : receiptText.trimmed();
        if (out.receiptHint.isEmpty()) out.receiptHint = QStringLiteral("0");
        // AS_CZBZ00 carries the operation: 0 edit, 1 clearing, 2 card return. State and limits
        // come from the operator's input, but AllowedArrears goes back as it was loaded. The card
        // number is passed only for a card return.
        StoredProc p(QStringLiteral("SP_SF_MZBRZH_EDIT00"));
        p.In("AD_JFLBID", CategoryId)
            .In("AD_BRID00", PatientId)
            .In("AD_BRFB00", FeeCategory)
            .In("AD_CZY000", LoginSession.OperatorId)
            .In("AS_CZYXM0", LoginSession.OperatorName)
            .In("AD_CZYKS0", LoginSession.DeptId)
            .In("AS_XM0000", Name)
            .In("AS_XB0000", Sex)
            .In("AS_FPXH00", out.receiptHint)
            .In("AS_SFDJ00", stateCode)
            .In("AD_BJJE00", alarm.toDbText())
            .In("AD_TYJE00", stop.toDbText())
            .In("AD_YXQFJE", AllowedArrears.toDbText())
            .In("AS_CZBZ00", op == AccountOp::Edit ? QStringLiteral("0") : op == AccountOp::Clear ? QStringLiteral("1") : QStringLiteral("2"))
            .Out("AD_XJYE00")
            .Out("AD_ZZYE00")
            .Out("AD_JZDH00")
            .Messages()
            .Out("AD_XJPJID")
            .Out("AS_XJPJXH")
            .Out("AD_ZZPJID")
            .Out("AS_ZZPJXH")
            .In("AB_KEEPHELD", !clearingWindow_)  // the clearing window pays the whole balances out
            .In("AS_ICKH00", cardReturn ? card : QString());
        dm().ExecProc(p);
        // An empty YHMSG0 means success. The rollback comes before the box, so the transaction
        // does not stay open while the operator reads.
        if (!p.YHMSG0().isEmpty()) {
            RollBackQuietly();
            const bool refund = p.SYSMSG().startsWith(QLatin1String("SP_SF_BRZHXX_JSTK"));
            ShowDetailMessage(refund ? QStringLiteral("病人退款操作失败,请稍侯再试!") : QStringLiteral("操作失败"), p.YHMSG0(), p.SYSMSG());
            return out;
        }
        // An edit leaves both refunds at zero, which is why no receipt is printed for it.
        if (closeOut) {
            out.cashRefund = Money::fromDbText(p.Text("AD_XJYE00"));
            out.transferRefund = Money::fromDbText(p.Text("AD_ZZYE00"));
            out.cashMovement = p.Value("AD_XJPJID").toLongLong();
            out.transferMovement = p.Value("AD_ZZPJID").toLongLong();
            out.cashReceipt = p.Text("AS_XJPJXH");
            out.transferReceipt = p.Text("AS_ZZPJXH");
        }
        // the data centre last: everything of ours is booked and only the commit follows
        if (cardReturn && IsCitizenCardNo(card)) {
            if (!ReturnCitizenCardInUnit(card, PatientId, out.citizenCardNewNo)) {
                RollBackQuietly();
                // The refund figures are already filled in here although they were rolled back;
                // only committed tells.
                return out;
            }
            MarkCitizenCardAnswerUsed(card);
        }
        ExecSql(QStringLiteral("commit"));
        // Set after the commit has returned, so a commit that throws is reported as not committed.
        out.committed = true;
    } catch (const EDatabaseError& e) {
        RollBackQuietly();
        ShowDbError(QStringLiteral("操作失败"), QStringLiteral("系统操作失败!"), e.message());
        // Drops refund figures read before the error.
        out = TAccountSaveOutcome();
    }
    return out;
}
