/*
 * Saves what the registration window shows, from F4 to the printed slip. BitBtn2Click settles what
 * earlier saves left pending, runs the checks of the active tab, asks the clerk and hands over to
 * runBatch, which calls SaveOneRegistration once per requested registration. Each registration is
 * a database unit of its own, committed or rolled back alone, and only a committed one enters
 * Save.Saved. FinishRegistration then works from that list for the popup, payment and slips, and
 * resets the window last because printing still reads its fields. Save carries the batch between
 * these methods, State the patient and fees.
 */
#include "registration/registrationsave.h"

#include "accounts/accounthelpers.h"
#include "cards/cardcheck.h"
#include "cards/cardinput.h"
#include "cards/cardrecycle.h"
#include "cards/ewallet.h"
#include "cards/ewalletrecovery.h"
#include "cards/frontpagesheet.h"
#include "charging/cashchange.h"
#include "charging/cashzf.h"
#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/storedproc.h"
#include "foundation/loadedparameters.h"
#include "foundation/parametercache.h"
#include "foundation/session.h"
#include "foundation/text/gbk.h"
#include "foundation/text/numbers.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "foundation/ui/windowplacement.h"
#include "insurance/exceptionrecord.h"
#include "insurance/lookups.h"
#include "platform/porttext/porttext.h"
#include "printing/regslip.h"
#include "printing/regslipfields.h"
#include "printing/slipport.h"
#include "printing/invoicedispatch.h"
#include "registration/registrationexchange.h"
#include "registration/registrationresult.h"
#include "registration/registrationwindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimeEdit>
#include <QTimer>

// While empty, this leaves the booklet exception in force everywhere: in Mode "1" a fee equal to
// the booklet fee is then accepted whatever the hospital id.
QString SiteNoBookletSpecial;
QString SiteAddressMin6;
// Compared with the slip kind SF_GHDLX0, not with a hospital id as the two settings above are.
QString SiteRegInvoice;
// When set, it is called in place of the Commit statement, so it has to end the database unit
// itself.
std::function<void()> RegistrationCommitHook;

namespace {
// Blank and "0" both mean "none" in these fields and parameters; testing for just one of them
// would let the other through as a real number.
bool saveNotZero(const QString& t) { return !t.trimmed().isEmpty() && t.trimmed() != QLatin1String("0"); }
// The trimmed text decides, but the text comes back as given; callers that need it without blanks
// trim it first.
QString saveOrZero(const QString& t) { return t.trimmed().isEmpty() ? QStringLiteral("0") : t; }
const QString kSaveHint = QStringLiteral("提示");
void saveBox(const QString& text, const QString& caption = QStringLiteral("提示")) { ShowCaptionedBox(caption, text, 2); }
QString saveBaseCaption(const QString& mode) {
    return mode == QLatin1String("1") ? QStringLiteral("门诊病人特殊挂号") : QStringLiteral("门诊病人挂号登记");
}
// findText matches the whole entry and its case by default, so a typed part of an entry does not
// count as a valid choice.
bool saveComboHas(const QComboBox* c, const QString& text) { return c->findText(text) >= 0; }
// Text that is no whole number becomes 0, the value sent for "no department" or "no doctor".
qint64 saveNumberOrZero(const QString& t) {
    bool ok = false;
    const qint64 n = t.trimmed().toLongLong(&ok);
    return ok ? n : 0;
}
// The tab's birth date "YYYYMMDD" from the edit's text ("YYYY-MM-DD", "YYYY.MM.DD" or digits).
QString saveBirthDigits(const QString& text) {
    // Separators are only taken out, not replaced by padding: "2024-05-01" gives "20240501", so
    // months and days must already have two digits.
    QString d = text.trimmed();
    d.remove(u'-');
    d.remove(u'.');
    d.remove(u'/');
    return d;
}
}  // namespace

// The single point where a normal registration becomes permanent. Whatever must stand or fall with
// it has to be written before this call.
void RegistrationCommitUnit() {
    if (RegistrationCommitHook) RegistrationCommitHook();
    else ExecSql(QStringLiteral("Commit"));
}

// Accepts 1 to 9 and returns 0 for everything else, so "0", "10", "abc" and an empty text are all
// reported the same way and 0 can be tested as "invalid".
int RegistrationCountFromText(const QString& text) {
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok && n >= 1 && n <= 9 ? n : 0;
}

// Example: a tab fee of 15 with a booklet of 1 and a card of 5, both charged, gives 15 for the
// first registration and 15 - 1 - 5 = 9 for each further one.
TBatchFees SplitBatchFees(Money tabFee, Money booklet, bool bookletCharged, Money card, bool cardCharged) {
    TBatchFees f;
    f.first = tabFee;
    f.further = tabFee - (bookletCharged ? booklet : Money()) - (cardCharged ? card : Money());
    // One-time items larger than the tab fee would otherwise make the later registrations
    // negative.
    if (f.further.sign() < 0) f.further = Money();
    return f;
}

// The batch text starts as "0" and grows by ",number", so "0,A1,A2" yields A1 and A2. The seed and
// blank parts are skipped.
QStringList BatchNumbers(const QString& batchRegistrationNos) {
    QStringList out;
    for (const QString& s : batchRegistrationNos.split(u',')) {
        const QString t = s.trimmed();
        if (!t.isEmpty() && t != QLatin1String("0")) out << t;
    }
    return out;
}

// On failure the caller's amount is left as it was, so the return value must be tested before
// `out` is used.
bool ParseReplyAmount(const QString& text, Money& out) {
    const std::optional<Money> m = Money::tryParse(text.trimmed());
    if (!m) return false;
    out = *m;
    return true;
}

// A batch shows the first fee followed by the sum: with fees of 15, 9 and 9 the text is
// "15(累计:33元)". A single registration shows its fee text unchanged.
QString ResultPopupFeeText(const QString& feeText, int count, Money total) {
    if (count <= 1) return feeText;
    return feeText + QStringLiteral("(累计:") + PlainNumberText(total) + QStringLiteral("元)");
}

// Tries three sources in order: the date given, the date inside the identity number, and the age
// counted back from today. The result has the form "yyyy.MM.dd".
QString InsuredBirthDate(const QString& csrq00, const QString& id0000, const QString& age, const QDate& today) {
    const QString given = csrq00.trimmed();
    if (!given.isEmpty()) {
        const QDate d = QDate::fromString(given, QStringLiteral("yyyyMMdd"));
        if (d.isValid()) return d.toString(QStringLiteral("yyyy.MM.dd"));
    }
    // An age that is blank or no number counts as 0, which places the fallback in the current
    // year.
    const int a = age.trimmed().isEmpty() ? 0 : age.trimmed().toInt();
    const QString byAge = QDate(today.year() - a, today.month(), qMin(today.day(), 28) == today.day() ? today.day() : today.day())
                              .toString(QStringLiteral("yyyy.MM.dd"));
    // Counting back from 29 February can reach a year without that day; the text is then empty and
    // the 28th is used. On 29 February 2024 an age of 1 gives 2023.02.28.
    const QString fallback = byAge.isEmpty() ? QDate(today.year() - a, today.month(), 28).toString(QStringLiteral("yyyy.MM.dd")) : byAge;
    const QString id = id0000.trimmed();
    QString y, m, d;
    // An 18-character number holds year, month and day from index 6 as eight digits. The 15-digit
    // form has a two-digit year, which is completed with "19". Any shorter text falls back to the
    // age.
    if (id.size() >= 18) {
        y = id.mid(6, 4), m = id.mid(10, 2), d = id.mid(12, 2);
    } else if (id.size() >= 15) {
        y = QStringLiteral("19") + id.mid(6, 2), m = id.mid(8, 2), d = id.mid(10, 2);
    } else {
        return fallback;
    }
    bool okY = false;
    const int year = y.toInt(&okY);
    // Letters or a day that does not exist make the id useless for the date: the age decides.
    const QDate date = QDate::fromString(y + m + d, QStringLiteral("yyyyMMdd"));
    // Year and age may differ by one, because the birthday may still be ahead this year. In 2024
    // with age 30, an id year of 1993 gives 31 - 30 = 1 and is accepted; 1992 gives 2 and the age
    // decides.
    if (!okY || !date.isValid() || qAbs((today.year() - year) - a) > 1) return fallback;
    return date.toString(QStringLiteral("yyyy.MM.dd"));
}

// Reads the charge back from the fee document instead of the window, summed per name. The name is
// the item's own or its invoice heading, as `namesByItem` chooses; a blank heading falls back to
// the item name, and names that sum to zero are left out.
TRegistrationCharge ReadRegistrationCharge(const QString& registrationNo, bool namesByItem) {
    TRegistrationCharge c;
    DbQuery& q = dm().QueryTEMP;
    q.Close();
    // One entry per name in the order the lines were charged; reversal lines are not charges.
    q.SetSql(QStringLiteral("select coalesce(nullif(trim(%1), ''), trim(m.XMMC00), '') as MC, sum(m.HJJE00) as JE, min(m.XH0000) "
                            "from SF_BRXXB0 r join SF_BRFY00 h on h.MZID00 = r.GHID00 and h.GHFYBZ = 'Y' "
                            "join SF_FYMX00 m on m.DJH000 = h.DJH000 and coalesce(m.CXBZ00, 'Z') = 'Z' "
                            "left join BM_YYSFXM x on x.SFXMID = m.XMBH00 left join BM_FPXM00 i on i.FPXMID = x.MZFPID "
                            "where r.GHH000 = :ghh group by 1 having sum(m.HJJE00) <> 0 order by 3")
                 .arg(namesByItem ? QStringLiteral("m.XMMC00") : QStringLiteral("i.XMMC00")));
    // The number is padded to 12 characters to match the way GHH000 is compared throughout; a
    // trimmed number has to be padded again before each look-up.
    q.Bind("ghh", PadRight(registrationNo.trimmed(), 12));
    for (q.Open(); !q.Eof(); q.Next()) {
        // Total and list grow from the same rows, so the amounts printed line by line add up to
        // the printed sum.
        const Money m = Money::fromDbText(q.Field(1).AsString());
        c.total += m;
        c.list += q.Field(0).AsString() + QStringLiteral(":") + m.toString(2) + QStringLiteral("元;");
    }
    q.Close();
    return c;
}

// ---------------------------------------------------------------------------------------------
// F4

void TfrmMZSF_BRGH00::BitBtn2Click() {
    TRegistrationSave& S = Save;
    if (S.Running) return;  // F4 while a save runs: one batch
    const TLoadedParameters& P = LoadedParameters;
    const bool card = OnCardTab();
    // Tested before the running flag is set and the action disabled, so this early return has
    // nothing to undo.
    if (edYJJZH0->currentText().trimmed().isEmpty() || edJFLBID->text().trimmed().isEmpty()) {
        saveBox(QStringLiteral("请选择病人的账户类别！"));
        edYJJZH0->setFocus();
        return;
    }
    S.Running = true;
    Action1->setEnabled(false);
    // Runs on every way out from here on, including returns in the checks and exceptions. Without
    // it one refused check would leave F4 dead for this window.
    const auto done = qScopeGuard([this] {
        Save.Running = false;
        Action1->setEnabled(true);
    });
    // F4 with the cursor still in the record number: leaving it is what the clerk meant, so its
    // look-up runs first and the checks below see the fields the save will send. Running is set:
    // the focus the look-up moves on is no second leaving.
    try {
        if (!card && QApplication::focusWidget() == edBRBLH0_2) edBRBLH0_2Exit();
        // An e-wallet debit whose booking never committed is credited before anything new.
        if (P.SF_SFQYDZQB == QLatin1String("1") && !RecoverEWalletTopUp(LoginSession.OperatorId)) return;
        // As with the wallet recovery, a false result ends the save: a new registration must not
        // start on top of an unresolved one.
        if (P.SF_SFCLYBJKDFS == QLatin1String("Y") && !ResolvePendingInsuranceException(LoginSession.OperatorId)) return;
        if (!SettlePendingRegistrationExchanges()) return;
        S.Count = 1;
        S.RegistrationSaved = QStringLiteral("0");
        // The name is what the clerk sees. With the name erased, the doctor number left from an
        // earlier choice would still be sent to the procedure.
        if (edYSXM00->text().trimmed().isEmpty()) edYSXKH0->clear();
        if (edYSXM00_2->text().trimmed().isEmpty()) edYSXKH0_2->clear();
        if (edGHCS00->text().trimmed().isEmpty()) edGHCS00->setText(QStringLiteral("1"));
        // Blank choices get their usual value here, because the tab checks below refuse a text
        // that is not in the list.
        for (QComboBox* c : {edLNYD00, edLNYD00_2})
            if (c->currentText().trimmed().isEmpty()) c->setCurrentText(QStringLiteral("否"));
        for (QComboBox* c : {edYXJB00, edYXJB00_2})
            if (c->currentText().trimmed().isEmpty()) c->setEditText(QStringLiteral("普通"));
        // Tested early so that the count read again after the confirmation is known to lie between
        // 1 and 9.
        if (RegistrationCountFromText(edGHCS00->text()) == 0) {
            saveBox(QStringLiteral("您所输入的病人挂号次数不正确,请重新输入!"));
            edGHCS00->selectAll();
            edGHCS00->setFocus();
            return;
        }
        // The checks decide on the fee the save charges: the tariff's, not what a field shows.
        if (card) RefreshFeesCard();
        else RefreshFeesOther();
        // The tab checks also change fields: they set blank fees to "0" and can draw a record
        // number. They therefore run before the field texts are copied into Save.
        if (!(card ? checkCardTabBeforeSave() : checkOtherTabBeforeSave())) return;
        if (!CheckNumberAvailability()) return;
        if (P.SF_YBSFFSGHKSBM == QLatin1String("Y")) LoadDoctorInsuranceCodes();
        // Only "初诊" gives "0"; any other text, including a blank one on the card tab, is sent as a
        // return visit.
        S.FirstVisitCodeCard = edSFCZ00->text().trimmed() == QStringLiteral("初诊") ? QStringLiteral("0") : QStringLiteral("1");
        S.FirstVisitCodeOther = edSFCZ00_2->currentText().trimmed() == QStringLiteral("初诊") ? QStringLiteral("0") : QStringLiteral("1");
        // Here the category is not configured, so no default item stands in for it and the clerk
        // must name both department and category.
        const bool deptAndCategoryNeeded = P.SF_GHLBBH.trimmed() == QLatin1String("-100000");
        if (card && !CheckCardMatchesPatient(edICKH00->text())) return;
        QLineEdit* fee = card ? edGHF000 : edGHF000_2;
        QLineEdit* name = card ? edBRXM00 : edBRXM00_2;
        QLineEdit* category = card ? static_cast<QLineEdit*>(edGHLBMC) : static_cast<QLineEdit*>(edGHLBMC_2);
        QLineEdit* dept = card ? static_cast<QLineEdit*>(edGHKSMC) : static_cast<QLineEdit*>(edGHKSMC_2);
        // Copied for later use: FinishRegistration puts the three texts in the window title and
        // popup, and the name becomes the one the next patient is compared with.
        S.SavedFeeText = fee->text();
        S.SavedPatientName = name->text();
        S.SavedCategoryName = category->text();
        if (deptAndCategoryNeeded && dept->text().trimmed().isEmpty()) {
            saveBox(QStringLiteral("请输入挂号科室名称！"));
            dept->setFocus();
            return;
        }
        if (deptAndCategoryNeeded && category->text().trimmed().isEmpty()) {
            saveBox(QStringLiteral("请输入挂号类别！"));
            category->setFocus();
            return;
        }
        // An insured patient gets one registration per save; the batch fee split and the validity
        // update are therefore not reached with an insurance id.
        if (saveNotZero(card ? State.InsuranceId : State.InsuranceIdOther) && edGHCS00->text().trimmed() != QLatin1String("1")) {
            saveBox(QStringLiteral("医保病人的挂号不能是多次一起挂号,请先修改挂号次数后,再进行挂号操作!"));
            edGHCS00->setFocus();
            return;
        }
        if (!AskYesNo(QStringLiteral("确认对该病人进行挂号登记吗?"), QStringLiteral("挂号确认"))) {
            name->setFocus();
            return;
        }
        // "0" is a seed, not a number. runBatch appends the committed numbers and BatchNumbers
        // skips the seed.
        S.BatchRegistrationNos = QStringLiteral("0");
        if (card) RefreshFeesCard();
        else RefreshFeesOther();
        S.InsuranceRegSerial = QStringLiteral("0");
        S.AccountPay = S.FundPay = Money();
        // Taken after the second fee refresh, so a change made while the confirmation box was open
        // does not reach the amount charged.
        S.SelfPay = Money::parse(fee->text());
        S.Count = RegistrationCountFromText(edGHCS00->text());
        // The booklet and a re-issued card are charged once, with the first registration.
        const bool cardIssued = !card && State.HasCard == 1 && ckBRBGK0->isChecked();
        const TBatchFees fees = SplitBatchFees(S.SelfPay, State.BookletFee, ckGetBLF000->isChecked(),
                                               cardIssued ? Money::parse(State.CardFee) : Money(), cardIssued);
        // SaveOneRegistration picks between these two by Save.Unit, so the split has to be stored
        // before runBatch starts.
        S.FirstFee = fees.first;
        S.FurtherFee = fees.further;
        if (card) {
            // The slip serial follows the book on this tab only if card patients use registration
            // slips; otherwise the procedure is sent "0" for it.
            runBatch(P.SF_PJHSC0 == QLatin1String("1") && P.SF_CKBRSYGHD == QLatin1String("Y"));
            if (S.RegistrationSaved == QLatin1String("1") && GetCS(QStringLiteral("SF_XJGHSFSYYJJ"), QStringLiteral("N")) == QLatin1String("Y") &&
                ParseFloatOrZero(edZHYE00->text()) > 0)
                ShowCashChange(batchCashPaid().toString(2), this);
        } else {
            // The other tab sends the slip serial from its field for each registration, so within
            // a batch the field must move on whenever the book supplies the numbers.
            runBatch(P.SF_PJHSC0 == QLatin1String("1"));
            if (S.RegistrationSaved == QLatin1String("1") && P.SF_GHCKSFTSZFCK != QLatin1String("N")) ShowPaymentAfterSave();
        }
        // Nothing was committed: the fields stay as they are, so the clerk can correct them and
        // press F4 again.
        if (S.RegistrationSaved != QLatin1String("1")) return;
        // Read before FinishRegistration, which ends with the window's reset.
        const bool takeOver = State.TakeOverVisitId > 0;
        FinishRegistration();
        if (takeOver) {
            // The taken-over appointment is closed in the first registration's unit; its window goes.
            deleteLater();
            return;
        }
        // SaveOneRegistration turns this button off and leaves it off after a success, so it is
        // turned on again here.
        BitBtn2->setEnabled(true);
        State.RemainingAppointmentNumbers = 0;
        State.RemainingOrdinaryNumbers = 0;
        // The reset emptied the other-patient tab; the presets fill it again for the next patient.
        if (!card) ApplyRegistrationPresets();
    } catch (const EDatabaseError& e) {
        // Rolled back before the message opens, so no transaction with its locks stays open while
        // the box waits for the clerk.
        RollBackQuietly();
        ShowDbError(QStringLiteral("操作失败"), QStringLiteral("系统操作失败!"), e.message());
        BitBtn2->setEnabled(true);
    }
}

// A failed registration does not stop the batch. With three requested and the second failing,
// Saved holds the first and third, and the batch counts as saved.
void TfrmMZSF_BRGH00::runBatch(bool refreshSlipNumber) {
    TRegistrationSave& S = Save;
    S.Saved.clear();
    // The loop counter is a member because SaveOneRegistration and finishUnitBeforeCommit read it
    // to recognise the first registration, which alone carries the one-time fees and the
    // take-over.
    for (S.Unit = 0; S.Unit < qMax(S.Count, 1); ++S.Unit) {
        const QString before = S.RegistrationSaved;
        // Cleared for each pass, otherwise the success of an earlier registration would pass for
        // that of a failed one.
        S.RegistrationSaved = QStringLiteral("0");
        SaveOneRegistration();
        const bool ok = S.RegistrationSaved == QLatin1String("1");
        if (ok) S.BatchRegistrationNos += QStringLiteral(",") + S.LastRegistrationNo.trimmed();
        else S.RegistrationSaved = before;
        // The registration just made may have used up a serial; the next pass sends whatever this
        // field shows.
        if (S.Count > 1 && refreshSlipNumber) edGHDXH0->setText(CurrentReceiptNumber(LoginSession.OperatorId, 0));
    }
    // The outcome rests on the committed list, not on the last pass, so a failure at the end does
    // not hide earlier successes.
    S.RegistrationSaved = S.Saved.isEmpty() ? QStringLiteral("0") : QStringLiteral("1");
}

// Adds up the payment rows with ZFFS00 = 1 of each committed settlement. A registration paid
// entirely another way has no such row and adds 0.
Money TfrmMZSF_BRGH00::batchCashPaid() const {
    Money sum;
    for (const TSavedRegistration& r : Save.Saved) {
        DbQuery& q = dm().QueryTEMP;
        q.Close();
        q.SetSql(QStringLiteral("select coalesce(sum(JFJE00), 0) from SF_BRJFB0 where JZDH00 = :jz and ZFFS00 = 1"));
        q.Bind("jz", r.settlementNo);
        q.Open();
        sum += Money::fromDbText(q.Field(0).AsString());
        q.Close();
    }
    return sum;
}

// Checks run from cheap field tests to database look-ups and stop at the first refusal, after
// showing a message. The order decides which message the clerk sees when several things are wrong.
bool TfrmMZSF_BRGH00::checkCardTabBeforeSave() {
    const TLoadedParameters& P = LoadedParameters;
    if (edGHF000->text().trimmed().isEmpty()) edGHF000->setText(QStringLiteral("0"));
    const Money fee = Money::parse(edGHF000->text());
    const bool configured = P.SF_GHLBBH.trimmed() != QLatin1String("-100000");
    // Mode splits the entry points: "1" takes registrations free of charge, every other mode takes
    // those with a fee. In Mode "1" a fee is tolerated only when it is exactly the booklet fee and
    // the booklet is ticked.
    if (State.Mode != QLatin1String("1")) {
        if (fee.isZero()) {
            saveBox(QStringLiteral("非法操作,系统入口错误,本处只允许挂号合计费不为零的病人挂号!"));
            edGHLBMC->setFocus();
            return false;
        }
        // With a configured category, leaving both fields blank is allowed, but a category without
        // its department is not.
        if (!edGHLBMC->text().trimmed().isEmpty() && edGHKSMC->text().trimmed().isEmpty() && configured) {
            saveBox(QStringLiteral("挂号科室不能为空!"));
            edGHLBMC->setFocus();
            return false;
        }
    } else if (!fee.isZero() &&
               !(ckGetBLF000->isChecked() && fee == State.BookletFee &&
                 (SiteNoBookletSpecial.isEmpty() || State.SiteHospitalId != SiteNoBookletSpecial))) {
        saveBox(QStringLiteral("非法操作,系统入口错误,本处只允许挂号合计费为零的病人挂号!"));
        edGHLBMC->setFocus();
        return false;
    }
    // Stops a positive fee from being registered under account class "0" while the patient's fee
    // class is "3" and the insurance interface is on.
    if (P.XT_YBFSJK == QLatin1String("Y") && edJFLBID->text().trimmed() == QLatin1String("0") && State.FeeClassCode == QLatin1String("3") &&
        fee.sign() > 0) {
        saveBox(QStringLiteral("非法操作,系统入口错误,医保病人不能在本处现金挂号！"));
        if (edYJJZH0->isEnabled()) edYJJZH0->setFocus();
        return false;
    }
    if (!saveNotZero(edBRBLH0->text())) {
        saveBox(QStringLiteral("请输入病人的病历号！"));
        edBRBLH0->clear();
        edBRBLH0->setFocus();
        return false;
    }
    if (edGHLBMC->text().trimmed().isEmpty() && !configured) {
        saveBox(QStringLiteral("请先输入挂号类别!"));
        edGHLBMC->setFocus();
        return false;
    }
    // The doctor may stay blank unless the parameter is exactly "N".
    if (edYSXM00->text().trimmed().isEmpty() && P.SF_GHSYSXMSFYXWK == QLatin1String("N")) {
        saveBox(QStringLiteral("请先输入医生姓名!"));
        edYSXM00->setFocus();
        return false;
    }
    // Tests the department number, not its name: a typed name that was never picked leaves the
    // number blank and is refused here.
    if (edGHKSBH->text().trimmed().isEmpty() && !configured) {
        saveBox(QStringLiteral("请先输入挂号科室!"));
        edGHKSMC->setFocus();
        return false;
    }
    if (!saveComboHas(edLNYD00, edLNYD00->currentText())) {
        saveBox(QStringLiteral("老年优待的内容输入不正确,请重新输入！"));
        return false;
    }
    // "提前" is turned into "普通" before the list test, so this value is neither refused nor sent as
    // a priority of its own.
    if (edYXJB00->currentText() == QStringLiteral("提前")) edYXJB00->setEditText(QStringLiteral("普通"));
    if (!saveComboHas(edYXJB00, edYXJB00->currentText())) {
        saveBox(QStringLiteral("优先级别的内容输入不正确,请重新输入！"));
        return false;
    }
    return checkDuplicateAndRights(true);
}

// Follows the card tab's order but tests more, since the patient's data was typed here and has not
// come from a card record.
bool TfrmMZSF_BRGH00::checkOtherTabBeforeSave() {
    const TLoadedParameters& P = LoadedParameters;
    if (ckBRBGK0->isVisible() && ckBRBGK0->isChecked() && edICKH00_2->text().trimmed().isEmpty()) {
        saveBox(QStringLiteral("您所输入的数据不完整,请输入卡号!"), QStringLiteral("卡号未输入"));
        edICKH00_2->clear();
        edICKH00_2->setFocus();
        return false;
    }
    // A typed card number is refused only when all of these hold: manual entry is off, nothing was
    // swiped, IC cards are not in use and a card is being issued.
    if (P.XT_SGLRKH == QLatin1String("N") && CardSwipedFlag != QLatin1String("Y") && !edICKH00_2->text().trimmed().isEmpty() &&
        P.SF_SFSYICK == QLatin1String("N") && ckBRBGK0->isChecked()) {
        saveBox(QStringLiteral("您所输入的卡号非法,系统要求从读卡器中读取!"), QStringLiteral("非法卡号"));
        edICKH00_2->clear();
        edICKH00_2->setFocus();
        return false;
    }
    // "*" asks for a new record number, and so does a blank field when automatic numbers are on.
    // The number stays in the field if a later check fails, so the next F4 does not draw another.
    if (edBRBLH0_2->text().trimmed() == QLatin1String("*") ||
        (edBRBLH0_2->text().trimmed().isEmpty() && P.SF_BLHSFZDSC == QLatin1String("Y")))
        edBRBLH0_2->setText(NewRecordNumber());
    if (edGHF000_2->text().trimmed().isEmpty()) edGHF000_2->setText(QStringLiteral("0"));
    const Money fee = Money::parse(edGHF000_2->text());
    const bool configured = P.SF_GHLBBH.trimmed() != QLatin1String("-100000");
    // Same fee rule by Mode as on the card tab; a change to one has to be made in both.
    if (State.Mode != QLatin1String("1")) {
        if (fee.isZero()) {
            saveBox(QStringLiteral("非法操作,系统入口错误,本处只允许挂号合计费不为零的病人挂号!"));
            edGHLBMC_2->setFocus();
            return false;
        }
        if (!edGHLBMC_2->text().trimmed().isEmpty() && edGHKSMC_2->text().trimmed().isEmpty() && configured) {
            saveBox(QStringLiteral("挂号科室不能为空!"));
            edGHLBMC_2->setFocus();
            return false;
        }
    } else if (!fee.isZero() &&
               !(ckGetBLF000->isChecked() && fee == State.BookletFee &&
                 (SiteNoBookletSpecial.isEmpty() || State.SiteHospitalId != SiteNoBookletSpecial))) {
        saveBox(QStringLiteral("非法操作,系统入口错误,本处只允许挂号合计费为零的病人挂号!"));
        edGHLBMC_2->setFocus();
        return false;
    }
    // Compared without trimming, so the text must be exactly one of the two words;
    // SaveOneRegistration sends the code derived from it.
    const QString visit = edSFCZ00_2->currentText();
    if (visit != QStringLiteral("初诊") && visit != QStringLiteral("复诊")) {
        saveBox(QStringLiteral("是否初诊只能填写初诊或复诊！"));
        return false;
    }
    if (!saveComboHas(edLNYD00_2, edLNYD00_2->currentText())) {
        saveBox(QStringLiteral("老年优待的内容输入不正确,请重新输入！"));
        return false;
    }
    if (!saveComboHas(edYXJB00_2, edYXJB00_2->currentText())) {
        saveBox(QStringLiteral("优先级别的内容输入不正确,请重新输入！"));
        return false;
    }
    const std::pair<QWidget*, QString> required[] = {
        {edBRBLH0_2, QStringLiteral("请先输入病人病历号!")},
        {edBRXM00_2, QStringLiteral("请先输入病人姓名!")},
        {edBRXB00_2, QStringLiteral("请先输入病人姓别!")},
        {edBRFBMC_2, QStringLiteral("请先输入病人费别!")},
    };
    // Parallel to `required`: entry i here is the text of widget i there, so both arrays must keep
    // the same order and length, and the loop's 4 must match them.
    const QString texts[] = {edBRBLH0_2->text(), edBRXM00_2->text(), edBRXB00_2->currentText(), edBRFBMC_2->text()};
    for (int i = 0; i < 4; ++i)
        if (texts[i].trimmed().isEmpty()) {
            saveBox(required[i].second);
            required[i].first->setFocus();
            return false;
        }
    // The edit holds the fee category as text while edBRFBMC_21 holds the list, so the typed text
    // is looked up in the other control.
    if (!saveComboHas(edBRFBMC_21, edBRFBMC_2->text().trimmed())) {
        saveBox(QStringLiteral("您所输入的费别不是有效的费别,请重新输入!"));
        return false;
    }
    // A disabled category box is skipped; installSaveHandlers disables it while rbYBBRGH is
    // chosen.
    if (edYBZXMC_2->isEnabled() && !saveComboHas(edYBZXMC_2, edYBZXMC_2->currentText())) {
        saveBox(QStringLiteral("您所输入的投保类别不是有效的数值,请重新输入!"));
        edYBZXMC_2->setFocus();
        return false;
    }
    if (edGHLBMC_2->text().trimmed().isEmpty() && !configured) {
        saveBox(QStringLiteral("请先输入挂号类别!"));
        return false;
    }
    // The second column of the picked row is the department number. It is copied before the number
    // is tested below; without a pick the field keeps what it had.
    const QStringList& dept = edGHKSMC_2->SelectedValues();
    if (dept.size() > 1) edGHKSBH_2->setText(dept.value(1));
    if (edYSXM00_2->text().trimmed().isEmpty() && P.SF_GHSYSXMSFYXWK == QLatin1String("N")) {
        saveBox(QStringLiteral("请先输入医生姓名!"));
        return false;
    }
    if (edGHKSBH_2->text().trimmed().isEmpty() && !configured) {
        saveBox(QStringLiteral("请先输入挂号科室!"));
        edGHKSMC_2->setFocus();
        return false;
    }
    // The ordinary kind of registration and the fee category "医保" contradict each other, so one of
    // them has to be changed first.
    if (rbFYBGH0->isChecked() && edBRFBMC_2->text().trimmed() == QStringLiteral("医保")) {
        saveBox(QStringLiteral("病人费别不正确,请重新输入病人的费别!"));
        return false;
    }
    // The certificate check is of public-care fee categories: the server check refuses every
    // blank number, which a self-paying patient does not have.
    const QString feeCategory = edBRFBMC_2->text().trimmed();
    if ((feeCategory.contains(QStringLiteral("公医")) || feeCategory.contains(QStringLiteral("公费"))) &&
        CheckPublicMedicalCertNo(feeCategory, edGFZH00_2->text().trimmed()) != 1) {
        saveBox(QStringLiteral("公费证号不合法,请重新输入公费证号！"));
        edGFZH00_2->setFocus();
        return false;
    }
    // Only the exact text "0" is refused; a blank age passes here and is left to the
    // required-field check.
    if (edBRLL00_2->text().trimmed() == QLatin1String("0")) {
        saveBox(QStringLiteral("年龄不能为零，请重新输入"));
        return false;
    }
    const QString missing = CheckRequiredFields();
    if (!missing.isEmpty()) {
        ShowInfoBox(missing + QStringLiteral("  不能为空 请从新输入!"));
        return false;
    }
    // In GBK a Chinese character takes two bytes, so six characters are 12 bytes. Five give 10 / 2
    // = 5 and are refused; twelve Latin letters also count as six.
    if (!SiteAddressMin6.isEmpty() && LoginSession.HospitalId == SiteAddressMin6 &&
        gbk::byteLength(edBRJTDZ_2->text().trimmed()) / 2 < 6) {
        saveBox(QStringLiteral("病人的家庭地址不能小于6个字,请重新输入!"));
        edBRJTDZ_2->setFocus();
        return false;
    }
    return checkDuplicateAndRights(false);
}

// Last group of checks, shared by both tabs. It holds the questions and look-ups that are only
// worth doing once the fields are complete.
bool TfrmMZSF_BRGH00::checkDuplicateAndRights(bool card) {
    const TLoadedParameters& P = LoadedParameters;
    const QString name = (card ? edBRXM00->text() : edBRXM00_2->text()).trimmed();
    QLineEdit* deptEdit = card ? static_cast<QLineEdit*>(edGHKSMC) : static_cast<QLineEdit*>(edGHKSMC_2);
    const QString category = (card ? edGHLBMC->text() : edGHLBMC_2->text()).trimmed();
    // Name and department must both equal the previous saved registration. "No" is the default
    // answer, so a hasty Enter does not register the same patient twice.
    if (!name.isEmpty() && name == Save.LastPatientName.trimmed() && deptEdit->text().trimmed() == Save.LastDepartmentName.trimmed() &&
        !AskYesNoDefaultNo(QStringLiteral("警告,您当前所挂号的病人的姓名与挂号科室与上一个病人的姓名与挂号科室相同,继续吗?"),
                           QStringLiteral("可能重复提示"))) {
        deptEdit->setFocus();
        return false;
    }
    // Everything below, pre-validation and the public-care limit included, applies to slip kind
    // "9" alone; other kinds are done here.
    if (P.SF_GHDLX0 != QLatin1String("9")) return true;
    const qint64 patientId = card ? State.PatientIdCard : State.PatientIdOther;
    // Binds the values to :p0, :p1 and so on in list order. The statement must return one count;
    // the shared query is closed again before the next use.
    const auto count = [](const QString& sql, const QVariantList& binds) {
        DbQuery& q = dm().QueryTEMP;
        q.Close();
        q.SetSql(sql);
        for (int i = 0; i < binds.size(); ++i) q.Bind(QStringLiteral("p%1").arg(i), binds[i]);
        q.Open();
        const qint64 n = q.Field(0).AsInt64();
        q.Close();
        return n;
    };
    // The right belongs to the operator's department and to the exact category name, and must be
    // marked with YQBZ00 '1'.
    if (category.contains(QStringLiteral("续诊")) &&
        count(QStringLiteral("select count(*) from BM_ZGLBKS where BMBH00 = :p0 and LBMC00 = :p1 and YQBZ00 = '1'"),
              {LoginSession.DeptId, category}) < 1) {
        ShowCaptionedBox(QStringLiteral("权限不足"), QStringLiteral("您挂“") + category + QStringLiteral("”类别号权限不足，请联系管理员！"), 2);
        return false;
    }
    // Here one granted category containing "职工" is enough for all of them, unlike the exact match
    // above.
    if (category.contains(QStringLiteral("职工"))) {
        if (count(QStringLiteral("select count(*) from BM_ZGLBKS where BMBH00 = :p0 and LBMC00 like '%职工%' and YQBZ00 = '1'"),
                  {LoginSession.DeptId}) < 1) {
            ShowCaptionedBox(QStringLiteral("权限不足"), QStringLiteral("您挂‘职工’类别号权限不足，请联系管理员！"), 2);
            return false;
        }
        // Counts this patient's staff registrations of the server's day with THBZ00 other than
        // '0'. One is still allowed, so the test for more than 1 refuses the third.
        if (count(QStringLiteral("select count(*) from SF_BRXXB0 r join BM_GHLBB0 l on r.GHLB00 = l.LBBH00::text "
                                 "where l.LBMC00 like '%职工%' and r.BRID00 = :p0 and r.GHRQ00 = :p1 and r.THBZ00 <> '0'"),
                  {patientId, GetServerDateText(QStringLiteral("YYYYMMDD"))}) > 1) {
            ShowCaptionedBox(QStringLiteral("不允许"), QStringLiteral("该病人当天挂‘职工’类别号已经达到2次，不允许再挂‘职工’号！"), 2);
            return false;
        }
    }
    if (!runPreValidation(card)) return false;
    // A limit below 1 switches the rule off. With a limit of 2, a patient with 2 public-care
    // registrations today is refused until the fee category is changed.
    if (card && P.SF_GFBRSFKAZFGH == QLatin1String("Y") && edBRFBMC->text().contains(QStringLiteral("公医")) &&
        P.SF_GYBRDTGHXDCS >= 1 && State.PublicCareCountToday >= P.SF_GYBRDTGHXDCS) {
        saveBox(QStringLiteral("该公医病人当天挂号已达") + QString::number(P.SF_GYBRDTGHXDCS) +
            QStringLiteral("次,系统限定当天已不能再挂公医号了,费别修改为“自费”后才可以再挂号！"));
        edBRFBMC->setFocus();
        return false;
    }
    return true;
}

// After a failed pre-validation the setting decides: "Y" shows the message and goes on, "N"
// refuses, "M" lets the clerk choose, and any other value goes on without a message.
bool TfrmMZSF_BRGH00::runPreValidation(bool card) {
    if (PreValidate()) return true;
    QLineEdit* cert = card ? edGFZH00 : edGFZH00_2;
    const QString mode = LoadedParameters.SF_GYZHPDBZ;
    const QString caption = QStringLiteral("公医证号输入不对");
    if (mode == QLatin1String("Y")) {
        ShowCaptionedBox(caption, State.PreValidationMessage, 2);
    } else if (mode == QLatin1String("N")) {
        ShowCaptionedBox(caption, State.PreValidationMessage + QStringLiteral(" 请重新输入!"), 2);
        cert->setFocus();
        return false;
    } else if (mode == QLatin1String("M")) {
        if (!AskYesNo(State.PreValidationMessage + QStringLiteral(" 是否继续挂号?"), QStringLiteral("确认"))) {
            cert->setFocus();
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// One registration

void TfrmMZSF_BRGH00::SaveOneRegistration() {
    // Writes everything for one registration and commits it once: wallet limit, card fee,
    // procedure, insured steps, then finishUnitBeforeCommit. Success is reported through
    // RegistrationSaved and a new entry in Saved, not by a return value; all failures leave
    // RegistrationSaved at the "0" that runBatch set.
    TRegistrationSave& S = Save;
    const TLoadedParameters& P = LoadedParameters;
    const bool card = OnCardTab();
    const bool first = S.Unit == 0;
    // These values belong to a single registration and are cleared so that a later pass does not
    // take over those of an earlier one.
    S.InsuranceAccountBalance = Money();
    S.SettlementNo = 0;
    if (!saveNotZero(S.InsuranceRegSerial)) S.InsuranceRegSerial = QStringLiteral("0");
    // The procedure gets "0" for "none", so blank insurance values are evened out before the call.
    for (QString* t : {&State.InsuranceClass, &State.InsuranceId, &State.InsuranceCardNo, &State.InsuranceIdOther,
                       &State.InsuranceCardNoOther})
        if (t->trimmed().isEmpty()) *t = QStringLiteral("0");
    // Without a known insurance class, the other tab's is looked up by the category name in the
    // combo box; an unknown name gives "0".
    if (!saveNotZero(State.InsuranceClassOther)) {
        DbQuery& q = dm().QueryTEMP;
        q.Close();
        q.SetSql(QStringLiteral("select YBLB00 from IC_YBBRLB where YBMC00 = :mc"));
        q.Bind("mc", edYBZXMC_2->currentText().trimmed());
        q.Open();
        State.InsuranceClassOther = q.IsEmpty() ? QStringLiteral("0") : q.Field(0).AsString();
        q.Close();
    }
    if (edBRZJLX->text().trimmed().isEmpty()) edBRZJLX->setText(QStringLiteral("身份证"));
    if (edBRZJLX_2->text().trimmed().isEmpty()) edBRZJLX_2->setText(QStringLiteral("身份证"));
    // Each failing way out turns the button on again; after a success BitBtn2Click does so once
    // the batch is finished.
    BitBtn2->setEnabled(false);
    const qint64 patientId = card ? State.PatientIdCard : State.PatientIdOther;
    // Cleared per registration: finishUnitBeforeCommit acts on WalletAdjusted, and a mark left by
    // a failed pass would make it raise a limit that was not lowered.
    S.WalletW = S.WalletP0 = Money();
    S.WalletPatientId = patientId;
    S.WalletAdjusted = false;
    S.InsuredCommitted = false;
    S.RegistrationExchangeRow = 0;
    try {
        // the patient's e-wallet mark matters only with the e-wallet on: no read otherwise
        QString ybsbk;
        if (patientId > 0 && P.SF_SFQYDZQB == QLatin1String("1")) {
            DbQuery& q = dm().QueryTEMP;
            q.Close();
            q.SetSql(QStringLiteral("select YBSBK0 from VW_BM_BRXXB0 where BRID00 = :id limit 1"));
            q.Bind("id", patientId);
            q.Open();
            if (!q.IsEmpty()) ybsbk = q.Field(0).AsString();
            q.Close();
        }
        if (P.SF_SFQYDZQB == QLatin1String("1") && ybsbk == QLatin1String("1")) {
            ReadEWalletBalance();
            S.WalletW = Money::parse(edDZQB->text());
            // The balance before the charge is read now, because the wallet's share is worked out
            // later as the difference between this and the balance after it.
            S.WalletP0 = Money::parse(GetPrepayBalance(QString::number(patientId)));
            if (S.WalletW.sign() > 0) {
                // Moving the stop limit down by the wallet balance lets the procedure charge the
                // account beyond its own money. finishUnitBeforeCommit moves it back by the same
                // amount before the commit.
                AdjustPrepayStopLimit(static_cast<double>(patientId), -S.WalletW);
                S.WalletAdjusted = true;
            }
        }
        // The balance is read only for an insured card patient with SF_YBSFYXQF on; that same
        // parameter decides whether fillRegistrationCall sends it or 0.
        if (card && saveNotZero(State.InsuranceId) && P.SF_YBSFYXQF == QLatin1String("Y") && !readInsuranceBalance()) {
            BitBtn2->setEnabled(true);
            return;
        }
        if (!card && first && State.HasCard == 1 && ckBRBGK0->isChecked() && !edICKH00_2->text().trimmed().isEmpty()) {
            // The re-issued card carries its fee into the first registration's unit; a deposit
            // it held from stocking goes first.
            const QString cardNo = edICKH00_2->text().trimmed();
            if (P.SF_XJGHSK == QLatin1String("Y")) ClearCardDeposit(cardNo);
            DbQuery& q = dm().qryGeneral;
            q.Close();
            q.SetSql(QStringLiteral("update IC_YHXX00 set SFDM00 = :dm, ICKJE0 = cast(:je as numeric) where ICKH00 = :kh"));
            q.Bind("dm", State.CardFeeItemId);
            // Sent as text and cast to numeric in the statement, so the amount does not pass
            // through floating point.
            q.Bind("je", Money::parse(State.CardFee).toDbText());
            q.Bind("kh", cardNo);
            q.ExecSQL();
        }
        StoredProc p(QStringLiteral("SP_SF_BRGHXX"));
        fillRegistrationCall(p, card, first);
        dm().ExecProc(p);
        // The rollback comes before the message and also undoes the card fee written above, since
        // both belong to the same uncommitted unit.
        if (p.Failed()) {
            RollBackQuietly();
            ShowDetailMessage(QStringLiteral("操作失败"), p.YHMSG0(), p.SYSMSG());
            BitBtn2->setEnabled(true);
            return;
        }
        // The settlement number leads to the payment rows afterwards; batchCashPaid,
        // ShowPaymentAfterSave and the invoice print all start from it.
        S.SettlementNo = p.Value("ad_FJJZDH").toLongLong();
        S.LastRegistrationNo = p.Text("as_GHH000");
        S.SelfPayDocNo = p.Value("ad_ZFDJH0").toLongLong();
        if (!card) {
            // a new patient's id, which the procedure gave him; a known one registered as sent
            if (State.PatientIdOther <= 0) {
                DbQuery& q = dm().QueryTEMP;
                q.Close();
                q.SetSql(QStringLiteral("select BRID00 from SF_BRXXB0 where GHH000 = :ghh"));
                q.Bind("ghh", PadRight(S.LastRegistrationNo.trimmed(), 12));
                q.Open();
                State.PatientIdOther = q.Field(0).AsInt64();
                q.Close();
            }
            // The insured steps need both department and category. If either is blank, the
            // registration is committed below like an uninsured one.
            const bool insured = saveNotZero(State.InsuranceIdOther) && !edGHKSMC_2->text().trimmed().isEmpty() &&
                                 !edGHLBMC_2->text().trimmed().isEmpty();
            if (insured && !saveInsuredSteps(p)) {
                BitBtn2->setEnabled(true);
                return;
            }
        }
        // When the insured steps have committed the unit themselves, the closing writes and the
        // commit must not run a second time.
        if (!S.InsuredCommitted) {
            // The failure has already been rolled back and shown there, so only the button is left
            // to restore.
            if (!finishUnitBeforeCommit()) {
                BitBtn2->setEnabled(true);
                return;
            }
            RegistrationCommitUnit();
            // Without charge rows the registration exchange ends with this commit.
            CloseRegistrationExchange(S.RegistrationExchangeRow, QStringLiteral("1"));
            S.RegistrationExchangeRow = 0;
        }
        // The wallet log goes only after the commit. Deleted earlier, a crash in between would
        // leave no trace for the recovery at the next F4.
        if (S.WalletW.sign() > 0) DeleteEWalletLog();
        S.PrintInvoiceAfterSave = QStringLiteral("0");
        // An invoice is marked for printing only when a single registration was asked for, because
        // SettlementNo holds just one settlement.
        if (edGHCS00->text().trimmed() == QLatin1String("1")) {
            if (saveNotZero(card ? State.InsuranceId : State.InsuranceIdOther) && P.SF_DYYBFP == QLatin1String("1"))
                S.PrintInvoiceAfterSave = QStringLiteral("1");
            if (!card && !SiteRegInvoice.isEmpty() && P.SF_GHDLX0 == SiteRegInvoice) S.PrintInvoiceAfterSave = QStringLiteral("1");
        }
        // What this registration charged: its own fee (an insured one: what the patient paid).
        const Money charged = S.InsuredCommitted ? S.SelfPay : (first ? S.FirstFee : S.FurtherFee);
        // Added after the commit, so that everything working from Saved, such as popup, payment
        // and slips, deals only with registrations that exist.
        S.Saved.append({S.LastRegistrationNo.trimmed(), S.SettlementNo, S.SelfPayDocNo, charged});
        S.RegistrationSaved = QStringLiteral("1");
    } catch (const std::exception& e) {
        // Caught here and not in BitBtn2Click, so that runBatch can go on with the next
        // registration. A database error shows its own message, any other exception its what()
        // text.
        RollBackQuietly();
        const auto* db = dynamic_cast<const EDatabaseError*>(&e);
        ShowDbError(QStringLiteral("操作失败"), QStringLiteral("系统操作失败!"), db ? db->message() : QString::fromUtf8(e.what()));
        BitBtn2->setEnabled(true);
    }
}

// What a registration's unit writes besides the procedure, just before its commit: the batch's
// validity and the taken-over appointment, with the registrations they belong to, and the part
// of the fee the e-wallet covers. False after a failure that rolled back and was shown.
bool TfrmMZSF_BRGH00::finishUnitBeforeCommit() {
    TRegistrationSave& S = Save;
    if (S.Count > 1) {
        DbQuery& q = dm().qryGeneral;
        q.Close();
        q.SetSql(QStringLiteral("update SF_BRXXB0 set GHYXTS = :ts where GHH000 = :ghh"));
        // Each extra registration adds one to the validity: a base of 1 with three registrations
        // gives 1 + 3 - 1 = 3. A base below 1 counts as 1. Every registration of the batch gets
        // the same value.
        q.Bind("ts", qMax(LoadedParameters.GHYXTS, 1) + S.Count - 1);
        q.Bind("ghh", PadRight(S.LastRegistrationNo.trimmed(), 12));
        q.ExecSQL();
    }
    // Only the first registration takes the appointment's place; later ones in the batch would
    // find it already closed and fail.
    if (S.Unit == 0 && State.TakeOverVisitId > 0) {
        DbQuery& q = dm().qryGeneral;
        q.Close();
        // closed only while still open: another desk may have taken it over, cancelled or voided it
        q.SetSql(QStringLiteral("select case when kv_close_taken_over_appointment(:id) then 1 else 0 end"));
        q.Bind("id", State.TakeOverVisitId);
        q.Open();
        const bool closed = q.Field(0).AsInteger() == 1;
        q.Close();
        // Losing the appointment to another desk undoes the whole registration, since the
        // procedure's rows are not yet committed.
        if (!closed) {
            RollBackQuietly();
            ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("该预约挂号已经被接收、取消或作废,不能再接收!"), IconWarning);
            return false;
        }
    }
    if (!S.WalletAdjusted) return true;
    const double patient = static_cast<double>(S.WalletPatientId);
    // The limit is put back inside the same unit, so the lowered value is not left behind once the
    // registration is committed.
    AdjustPrepayStopLimit(patient, S.WalletW);
    S.WalletAdjusted = false;
    // Example: balance 20, wallet 30 and a charge of 35 leave -15, so 20 - (-15) = 35 was paid and
    // the wallet covers min(35, 30) = 30. After that top-up the account stands at 15, which is 50
    // - 35.
    const Money P1 = Money::parse(GetPrepayBalance(QString::number(S.WalletPatientId)));
    // The e-wallet pays first: what the account paid of this registration, at most the wallet.
    const Money U = qMin(S.WalletP0 - P1, S.WalletW);
    // The account paid nothing for this registration, so the wallet is not touched.
    if (U.sign() <= 0) return true;
    qint64 movement = 0;
    // The top-up has to come first: it yields the movement number under which the wallet payment
    // is made.
    if (!TopUpPrepayFromEWallet(patient, U, movement)) return false;
    // The wallet is debited as the last step before the commit, so a refusal can still roll back
    // the registration together with the top-up.
    if (!PayFromEWallet(QStringLiteral("0"), patient, static_cast<double>(movement), U)) {
        RollBackQuietly();
        ShowDetailMessage(QStringLiteral("操作失败"), QStringLiteral("电子钱包支付失败"), QString());
        return false;
    }
    return true;
}

// Collects the procedure's parameters from the active tab. It only reads Save and State, so
// whatever it sends must have been set before: fees split, visit codes chosen, blanks turned to
// "0".
void TfrmMZSF_BRGH00::fillRegistrationCall(StoredProc& p, bool card, bool first) {
    const TRegistrationSave& S = Save;
    const TLoadedParameters& P = LoadedParameters;
    // True when SF_XJGHSFSYYJJ is "Y" and the account shows money; on the card tab it replaces the
    // fund amount with the marker below.
    const bool wallet = GetCS(QStringLiteral("SF_XJGHSFSYYJJ"), QStringLiteral("N")) == QLatin1String("Y") &&
                        ParseFloatOrZero(edZHYE00->text()) > 0;
    const Money fee = first ? S.FirstFee : S.FurtherFee;
    const QComboBox* priority = card ? edYXJB00 : edYXJB00_2;
    // "Y" stands for an appointment and "N" for the rest; a take-over overrides both with "Z",
    // whatever the priority box says.
    QString kind = priority->currentText().trimmed() == QStringLiteral("预约") ? QStringLiteral("Y") : QStringLiteral("N");
    if (S.TakeOverFlag == QLatin1String("Y")) kind = QStringLiteral("Z");
    const QCheckBox* timeBox = card ? CheckBox1 : CheckBox2;
    const QTimeEdit* time = card ? JZSJ01 : JZSJ02;
    // An unticked box sends an empty time, not the time the control happens to show.
    const QString visitTime = timeBox->isChecked() ? time->time().toString(QStringLiteral("HH:mm:ss")) : QString();
    // Only the first registration of a batch sends the card number; later ones send "0", in step
    // with the card fee, which is charged once.
    const bool issueCard = !card && ckBRBGK0->isChecked() && !edICKH00_2->text().trimmed().isEmpty() && first;
    if (card) {
        // The card tab sends "0" as insurance id and takes sex, marital status and the like from
        // plain edits.
        p.In("as_YBGHH0", S.InsuranceRegSerial)
            .In("as_ZPZH00", State.InsuranceClass)
            .In("as_YBID00", QStringLiteral("0"))
            .In("as_YBKH00", State.InsuranceCardNo)
            .In("as_BRBLH0", edBRBLH0->text().trimmed())
            .In("as_GHLBMC", saveOrZero(edGHLBMC->text().trimmed()))
            .In("ad_BRID00", State.PatientIdCard)
            .In("as_SFCZ00", S.FirstVisitCodeCard)
            .In("as_XM0000", edBRXM00->text().trimmed())
            .In("as_XB0000", edBRXB00->text().trimmed())
            .In("as_CSRQ00", saveBirthDigits(edBRCSRQ->text()))
            .In("as_FBMC00", edBRFBMC->text())
            .In("as_BRDH00", edBRDH00->text())
            .In("as_BRHYZK", edBRHYZK->text())
            .In("as_GFZH00", edGFZH00->text());
    } else {
        // The other tab sends the insurance id and reads several values from combo boxes. Both
        // branches must supply the same parameter names, as the shared part below does not repeat
        // them.
        p.In("as_YBGHH0", S.InsuranceRegSerial)
            .In("as_ZPZH00", State.InsuranceClassOther)
            .In("as_YBID00", State.InsuranceIdOther.trimmed())
            .In("as_YBKH00", State.InsuranceCardNoOther.trimmed())
            .In("as_BRBLH0", edBRBLH0_2->text().trimmed())
            .In("as_GHLBMC", saveOrZero(edGHLBMC_2->text().trimmed()))
            .In("ad_BRID00", State.PatientIdOther)
            .In("as_SFCZ00", S.FirstVisitCodeOther)
            .In("as_XM0000", edBRXM00_2->text().trimmed())
            .In("as_XB0000", edBRXB00_2->currentText())
            .In("as_CSRQ00", saveBirthDigits(edBRCSRQ_2->text()))
            .In("as_FBMC00", edBRFBMC_2->text())
            .In("as_BRDH00", edBRDH00_2->text())
            .In("as_BRHYZK", edBRHYZK_2->currentText())
            .In("as_GFZH00", saveOrZero(edGFZH00_2->text()));
    }
    // On the other tab a blank department name sends no number, even if edGHKSBH_2 still holds one
    // from an earlier pick.
    const QString deptNo = card ? edGHKSBH->text() : (edGHKSMC_2->text().trimmed().isEmpty() ? QString() : edGHKSBH_2->text());
    // GHF000 and ZFJE00 get the same fee, already split for this registration. AS_CZBZ00 is "0"
    // only for a card patient under account class "1". The other tab turns "Z" back into "N", and
    // the booklet mark goes with the first registration alone.
    p.In("ad_GHY000", LoginSession.OperatorId)
        .In("as_GHYXM0", LoginSession.OperatorName)
        .In("ad_CZYKS0", LoginSession.DeptId)
        .In("ad_GHKS00", saveNumberOrZero(deptNo))
        .In("ad_JZYS00", saveNumberOrZero((card ? edYSXKH0 : edYSXKH0_2)->text()))
        .In("as_JZYSXM", card ? edYSXM00->text().trimmed() : edYSXM00_2->text())
        .In("ad_GHHBID", State.NumberTableId)
        .In("AS_CZBZ00", card && edJFLBID->text().trimmed() == QLatin1String("1") ? QStringLiteral("0") : QStringLiteral("1"))
        .In("ad_GHF000", fee.toDbText())
        .In("as_YJJXH0", card && P.SF_CKBRSYGHD != QLatin1String("Y") ? QStringLiteral("0") : edGHDXH0->text().trimmed())
        .In("ad_GRZHZF", S.AccountPay.toDbText())
        // the marker is no amount: it is sent as this exact numeric
        .In("ad_TCJJZF", card && wallet ? QStringLiteral("0.0000999") : S.FundPay.toDbText())
        .In("ad_ZFJE00", fee.toDbText())
        .In("as_GHRQ00", AppClock::now().toString(QStringLiteral("yyyyMMdd")))
        .In("as_SFYYGH", QStringLiteral("N"))
        .In("as_GHXZQK", card ? kind : (kind == QLatin1String("Z") ? QStringLiteral("N") : kind))
        .In("as_SFSBLF", ckGetBLF000->isChecked() && first ? QStringLiteral("Y") : QStringLiteral("N"));
    if (card)
        p.In("as_BRZY00", edBRZY00->text())
            .In("as_BRMZ00", edBRMZ00->text())
            .In("as_BRZJLX", edBRZJLX->text())
            .In("as_BRZJBH", edBRZJBH->text())
            .In("as_TYDWMC", edTYDWMC->text())
            .In("as_BRJTDZ", edBRJTDZ->text());
    else
        p.In("as_BRZY00", edBRZY00_2->currentText())
            .In("as_BRMZ00", edBRMZ00_2->currentText())
            .In("as_BRZJLX", edBRZJLX_2->text())
            .In("as_BRZJBH", edBRZJBH_2->text())
            .In("as_TYDWMC", edTYDWMC_2->text())
            .In("as_BRJTDZ", edBRJTDZ_2->text());
    // Here the priority is sent as its text, besides the code above. as_GHH000 goes in empty and
    // comes back as the new number; an online appointment without a readable yyid00 is sent as 0.
    p.In("as_SFNLYD", (card ? edLNYD00 : edLNYD00_2)->currentText() == QStringLiteral("是") ? QStringLiteral("Y") : QStringLiteral("N"))
        .In("as_HZLB00", priority->currentText().trimmed())
        .In("as_ICKH00", issueCard ? edICKH00_2->text() : QStringLiteral("0"))
        .In("as_FPXH00", edFPXH00->text())
        .In("as_jzsj00", visitTime)
        .InOut("as_GHH000", QString())
        .In("AS_YBZHYE", (P.SF_YBSFYXQF == QLatin1String("Y") ? S.InsuranceAccountBalance : Money()).toDbText())
        .In("ad_jjdjh0", 0)  // the procedure draws the payment's document number
        .In("as_HZXH00", static_cast<qint64>(ParseFloatOrZero(OnlineAppointment.yyid00)))
        .Out("ad_FJJZDH")
        .Out("ad_ZFDJH0")
        .Out("ad_TJDJH0")
        .Out("ad_GRDJH0")
        .Out("ad_SBZHDH")
        .Out("ad_SBTJDH")
        .Messages();
}

// ---------------------------------------------------------------------------------------------
// After the batch

void TfrmMZSF_BRGH00::FinishRegistration() {
    // Runs once per batch, after at least one registration was committed. Nothing in here may undo
    // them; it only shows, prints and resets.
    TRegistrationSave& S = Save;
    const TLoadedParameters& P = LoadedParameters;
    const bool card = OnCardTab();
    // Name and department are what checkDuplicateAndRights compares the next patient with. The
    // department is read from its field, so this must happen before the reset.
    S.LastPatientName = S.SavedPatientName;
    S.LastDepartmentName = card ? edGHKSMC->text() : edGHKSMC_2->text();
    setWindowTitle(saveBaseCaption(State.Mode) + QStringLiteral(" -- [前一病人的挂号号:") + S.LastRegistrationNo.trimmed() +
                   QStringLiteral("、") + S.SavedPatientName.trimmed() + QStringLiteral("、") + S.SavedCategoryName.trimmed() +
                   QStringLiteral("、挂号费:") + S.SavedFeeText.trimmed() + QStringLiteral("]"));
    // The registrations stay committed whatever a printer does; a failure is shown once and the
    // window goes on to the next patient.
    try {
        // The front page is printed for a first visit that bought the booklet, and only on the
        // other tab, where the patient's data was just typed. The values come straight from the
        // fields.
        if (!card && edSFCZ00_2->currentText() == QStringLiteral("初诊") && ckGetBLF000->isChecked() &&
            P.SF_MZBLH0 == QLatin1String("1") && P.SF_MZBLSYGS == QLatin1String("1")) {
            FrontPageValues v;
            v.recordNo = edBRBLH0_2->text();
            v.name = edBRXM00_2->text();
            v.sex = edBRXB00_2->currentText();
            v.age = edBRLL00_2->text();
            v.marital = edBRHYZK_2->currentText();
            v.occupation = edBRZY00_2->currentText();
            v.employer = Edit_DZMC->text();
            PrintFrontPageSheet(v);
        }
        // With this parameter set, the popup replaces the payment and slip steps of the two
        // branches below.
        if (P.SF_GHD000_PRINT0 != QLatin1String("0") && !P.SF_GHD000_PRINT0.isEmpty()) {
            TfrmMZSF_GHXS00_LIST00 popup(this);
            popup.lbGHH000->setText(S.LastRegistrationNo.trimmed());
            popup.lbBRXM00->setText(S.SavedPatientName);
            popup.lbBRGHLB->setText(S.SavedCategoryName);
            // Sums what each registration charged, not the shown fee times the count, because the
            // later ones carry no booklet or card fee.
            Money total;
            for (const TSavedRegistration& r : S.Saved) total += r.selfPay;
            popup.lbGHF000->setText(ResultPopupFeeText(S.SavedFeeText, S.Saved.size(), total));
            RunModal(popup);
        } else if (card) {
            // A cash account opens the payment window here, on the card tab; for the other tab
            // BitBtn2Click has already opened it.
            if (edYJJZH0->currentText() == QStringLiteral("现金结算") && P.SF_GHCKSFTSZFCK != QLatin1String("N")) ShowPaymentAfterSave();
            if (saveNotZero(State.InsuranceId)) ShowCaptionedBox(QStringLiteral("确认"), QStringLiteral("请在打印机中放入挂号单!"), 2);
            // Card patients get a slip only when the parameter is "Y"; otherwise a message
            // confirms the success.
            if (P.SF_CKBRSYGHD != QLatin1String("Y")) ShowCaptionedBox(QStringLiteral("确认"), QStringLiteral("挂号成功!"), 2);
            else PrintSlipsAfterSave();
        } else {
            if (saveNotZero(State.InsuranceIdOther) && P.SF_YBGHFJF == QLatin1String("Y"))
                ShowCaptionedBox(QStringLiteral("确认"), QStringLiteral("请在打印机中放入挂号单!"), 2);
            PrintSlipsAfterSave();
        }
        // SettlementNo is that of the last registration, which is the right one because the
        // invoice mark is set only for a single registration.
        if (S.PrintInvoiceAfterSave == QLatin1String("1") && S.SettlementNo > 0 && P.SF_YBGHFJF == QLatin1String("Y"))
            PrintInvoiceAfterCharge(edFPXH00->text(), QString(), S.SettlementNo);
    } catch (const std::exception& e) {
        ShowErrorBox(QStringLiteral("挂号已成功,打印失败:") + QString::fromUtf8(e.what()));
    }
    // Placed outside the try so that it also runs after a failed print, and last because the
    // prints above read the fields it resets.
    ResetForNextPatient();
}

void TfrmMZSF_BRGH00::PrintSlipsAfterSave() {
    const TRegistrationSave& S = Save;
    QStringList numbers;
    for (const TSavedRegistration& r : S.Saved) numbers << r.registrationNo;
    if (numbers.isEmpty()) return;
    // A single slip, or a slip kind other than the port's, is printed number by number, each as
    // its own job.
    if (S.Saved.size() == 1 || LoadedParameters.MZGHD0 != QLatin1String("Y")) {
        for (const QString& n : numbers) {
            FillRegistrationSlipFields(n);
            PrintRegistrationSlip(n);
        }
        return;
    }
    // Several slips on the port: one open file, an empty line first, each slip with its own serial.
    try {
        PortTextFile port(QStringLiteral("LPT1"));
        // The port is opened once for all slips, so that the batch comes out as one uninterrupted
        // print.
        port.Rewrite();
        port.WriteLine();
        for (const QString& n : numbers) {
            // RegistrationSlipFields is one shared record; it must be filled anew for each number
            // directly before its slip is written.
            FillRegistrationSlipFields(n);
            WriteRegistrationSlipText(port, RegistrationSlipFields);
        }
        port.Close();
    } catch (const EPortTextError& e) {
        ShowErrorBox(QStringLiteral("挂号单打印失败:") + e.message());
    }
}

void TfrmMZSF_BRGH00::FillRegistrationSlipFields(const QString& registrationNo) {
    // Fills the shared slip record from the window, then replaces what the database knows better:
    // charges, date, serial, record number and doctor's login id. It must run while the window
    // still shows this patient.
    const TRegistrationSave& S = Save;
    const TLoadedParameters& P = LoadedParameters;
    const bool card = OnCardTab();
    TRegistrationSlipFields& f = RegistrationSlipFields;
    // An empty argument means the registration saved last.
    const QString no = registrationNo.isEmpty() ? S.LastRegistrationNo.trimmed() : registrationNo.trimmed();
    const bool insuredOther = !card && saveNotZero(State.InsuranceIdOther);
    const bool splitFee = P.SF_YBGHFJF != QLatin1String("Y");
    f.RecordNo = card ? edBRBLH0->text() : edBRBLH0_2->text();
    f.RegistrationNo = no;
    f.PatientName = card ? edBRXM00->text() : edBRXM00_2->text();
    // The mark goes on the printed name only; the field in the window is left alone.
    if (insuredOther && splitFee) f.PatientName = f.PatientName.trimmed() + QStringLiteral("(医保)");
    f.PatientSex = card ? edBRXB00->text() : edBRXB00_2->currentText();
    if (card) {
        const QDate b = QDate::fromString(saveBirthDigits(edBRCSRQ->text()), QStringLiteral("yyyyMMdd"));
        f.BirthDate = b.isValid() ? b.toString(QStringLiteral("yyyy-MM-dd")) : QString();
        // The age is the plain difference of the years: born in December 2000, the patient is
        // printed as 24 from January 2024. An unreadable birth date leaves both texts empty.
        f.PatientAge = b.isValid() ? QString::number(AppClock::now().date().year() - b.year()) : QString();
    } else {
        f.PatientAge = edBRLL00_2->text();
    }
    f.RegistrationClass = card ? edGHLBMC->text() : edGHLBMC_2->text();
    f.ClinicName = card ? edGHKSMC->text() : edGHKSMC_2->text();
    f.DoctorName = card ? edYSXM00->text() : edYSXM00_2->text();
    f.DoctorWorkNo = (card ? edYSXKH0 : edYSXKH0_2)->text();
    f.OperatorText = LoginSession.LoginId;
    f.InsuranceFlag = card ? State.InsuranceCardNo : State.InsuranceCardNoOther;
    const TTabFees& fees = card ? State.FeesCard : State.FeesOther;
    const QString total = Money::parse(card ? edGHF000->text() : edGHF000_2->text()).toString(2);
    // On the card tab the whole fee appears as the registration fee; the other tab prints the
    // registration part alone.
    f.RegistrationFee = card ? total : fees.RegFee.toString(2);
    f.ConsultationFee = fees.ExtraFee.toString(2);
    // True when the category is not configured but department and category are filled on either
    // tab. Then the registration part can be told from the total; otherwise the total is used.
    const bool both = P.SF_GHLBBH.trimmed() == QLatin1String("-100000") &&
                      ((!edGHKSMC->text().trimmed().isEmpty() && !edGHLBMC->text().trimmed().isEmpty()) ||
                       (!edGHKSMC_2->text().trimmed().isEmpty() && !edGHLBMC_2->text().trimmed().isEmpty()));
    const QString regPart = both ? fees.RegFee.toString(2) : total;
    // Insured patient with SF_YBGHFJF "Y": the list stays empty, as the slip does not itemise the
    // charge.
    if (insuredOther && !splitFee) {
        // The slip covers the registration fee alone; the rest goes on the insured invoice.
        f.FeeText = f.AmountText = regPart + QStringLiteral("元");
        f.FeeList.clear();
    } else {
        // Both parts and the receipt part show what this registration charged, line by line as
        // its fee document holds it, so they add up (a batch's later registrations carry no
        // booklet or card).
        const TRegistrationCharge charged = ReadRegistrationCharge(no, P.SF_GHDLX0 == QLatin1String("4"));
        f.FeeText = charged.total.toString(2) + QStringLiteral("元");
        // The patient's own share is looked up by registration number in the saved list; S.SelfPay
        // serves when the number is not in it.
        if (insuredOther) {
            Money selfPay = S.SelfPay;
            for (const TSavedRegistration& r : S.Saved)
                if (r.registrationNo == no) selfPay = r.selfPay;
            f.FeeText += QStringLiteral("(自付:") + selfPay.toString(2) + QStringLiteral(")");
        }
        f.AmountText = f.FeeText;
        f.FeeList = charged.list;
    }
    f.PatientAddress = card ? edBRJTDZ->text() : edBRJTDZ_2->text();
    f.PatientPhone = card ? edBRDH00->text() : edBRDH00_2->text();
    // The registration's own date and serial as recorded, and the doctor's login id.
    DbQuery& q = dm().QueryTEMP;
    q.Close();
    q.SetSql(QStringLiteral("select r.GHRQ00, coalesce(r.GHDXH0, '0'), p.BRBLH0 from SF_BRXXB0 r "
                            "left join BM_BRXXB0 p on p.BRID00 = r.BRID00 where r.GHH000 = :ghh"));
    q.Bind("ghh", PadRight(no, 12));
    q.Open();
    if (!q.IsEmpty()) {
        // The recorded day is printed instead of today's, so a slip printed after midnight keeps
        // the day of the registration.
        const QDate d = QDate::fromString(q.Field(0).AsString(), QStringLiteral("yyyyMMdd"));
        f.VisitDate = d.toString(QStringLiteral("yyyy-MM-dd"));
        f.SlipSerial = q.Field(1).AsString();
        // The record number the patient is filed under, not what the edit held.
        if (!q.Field(2).AsString().trimmed().isEmpty()) f.RecordNo = q.Field(2).AsString().trimmed();
    } else {
        f.SlipSerial = QStringLiteral("0");
    }
    q.Close();
    // Until here the field holds the staff number from the window. It is exchanged for XKH000, and
    // stays as it is when no staff row matches.
    if (!f.DoctorWorkNo.trimmed().isEmpty()) {
        q.SetSql(QStringLiteral("select XKH000 from BM_YGBM00 where YGBH00 = :id"));
        q.Bind("id", saveNumberOrZero(f.DoctorWorkNo));
        q.Open();
        if (!q.IsEmpty()) f.DoctorWorkNo = q.Field(0).AsString();
        q.Close();
    }
    // The queue slot is looked up by this slip's own number, so each slip in a batch gets its own
    // time.
    f.QueueTime = GetQueueSlotText(no);
}

void TfrmMZSF_BRGH00::ShowPaymentAfterSave() {
    // Three ways: the insured kind shows the patients' shares, a batch shows the cash found in the
    // database, and a single registration opens the full payment window for its cash row.
    TRegistrationSave& S = Save;
    if (S.Saved.isEmpty()) return;
    const bool card = OnCardTab();
    // For this kind the amounts come from the saved list, where an insured registration is entered
    // with what the patient paid himself.
    if (rbYBBRGH->isChecked() && !card) {
        Money sum;
        for (const TSavedRegistration& r : S.Saved) sum += r.selfPay;
        ShowCashChange(sum.toString(2), this);
        return;
    }
    // A batch was paid in cash line by line; the cashier sees the sum of what was committed.
    if (S.Saved.size() > 1) {
        const Money cash = batchCashPaid();
        if (!cash.isZero()) ShowCashChange(cash.toString(2), this);
        return;
    }
    const TSavedRegistration& r = S.Saved.first();
    DbQuery& q = dm().QueryTEMP;
    q.Close();
    // Takes the first cash row of the settlement by document number, leaving out rows marked '1'
    // in ZFDJBZ. Without one there was no cash to collect and no window opens.
    q.SetSql(QStringLiteral("select DJH000, JFJE00 from SF_BRJFB0 where JZDH00 = :jz and XH0000 = 1 and ZFFS00 = 1 "
                            "and coalesce(ZFDJBZ, '0') <> '1' order by DJH000 limit 1"));
    q.Bind("jz", r.settlementNo);
    q.Open();
    if (q.IsEmpty()) {
        q.Close();
        return;
    }
    const qint64 doc = q.Field(0).AsInt64();
    const Money paid = Money::fromDbText(q.Field(1).AsString());
    q.Close();
    if (paid.isZero()) return;
    // The shared amount is set to what was really taken in cash, replacing the fee text it was
    // parsed from.
    S.SelfPay = paid;
    TfrmMZSF_CASHZF dlg(this);
    // Example: a fee of 50 with 20 paid in cash shows 50 as total, 20 as due and 50 - 20 = 30 as
    // covered otherwise.
    const Money total = Money::parse(card ? edGHF000->text() : edGHF000_2->text());
    dlg.edZJE000->setText(total.toString(2));
    // Shared with the payment unit; it is set to 0 before the window starts, so a value from an
    // earlier payment does not carry over.
    PayRefundFlag = 0;
    dlg.edYFJE00->setText(paid.toString(2));
    dlg.edJZJE00->setText((total - paid).toString(2));
    // setItem hands the new item over to the table, which deletes it, so nothing has to be freed
    // here.
    const auto cell = [&](int c, const QString& t) { dlg.SGrid->setItem(0, c, new QTableWidgetItem(t)); };
    cell(1, QStringLiteral("现金"));
    cell(2, QStringLiteral("人民币"));
    // Amount, rate and converted amount must agree: at a rate of 1.00 the last column equals this
    // one.
    cell(3, paid.toString(2));
    cell(4, QStringLiteral("1.00"));
    cell(5, paid.toString(2));
    dlg.edHBLX00->setEditText(QStringLiteral("人民币"));
    dlg.edHL0000->setText(QStringLiteral("1.00"));
    dlg.edZHJE00->setText(QStringLiteral("0"));
    // Called after the fields and the grid row are filled and before the window opens; the
    // document number ties the payment to the row read above.
    dlg.StartPayment(static_cast<double>(doc));
    PlaceAtDesignedTop(&dlg, 250);
    RunModal(dlg);
}

void TfrmMZSF_BRGH00::installSaveHandlers() {
    // Both radio buttons share this handler, which looks at the resulting state and not at the
    // button clicked. It first sets the swipe button and category box, then starts the card
    // reading for the chosen kind.
    const auto kindChosen = [this] {
        btnGHSK->setVisible(rbYBBRGH->isChecked());
        edYBZXMC_2->setEnabled(!rbYBBRGH->isChecked());
        SwipeInsuranceCardOther();
    };
    // clicked fires for the clerk's own clicks and not when code sets the button, so resetting the
    // window does not start a card reading.
    connect(rbYBBRGH, &QRadioButton::clicked, this, kindChosen);
    connect(rbFYBGH0, &QRadioButton::clicked, this, kindChosen);
    connect(btnGHSK, &QPushButton::clicked, this, &TfrmMZSF_BRGH00::SwipeInsuranceCardOther);
}
