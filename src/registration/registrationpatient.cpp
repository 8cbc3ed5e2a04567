// Identifying the patient of a registration: the card holder and the other patient.
#include "cards/cardcheck.h"
#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/parametercache.h"
#include "foundation/session.h"
#include "foundation/text/dates.h"
#include "foundation/text/textscramble.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "platform/voicecaller/voicecaller.h"
#include "registration/registrationchecks.h"
#include "registration/registrationwindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace {
// Numbers that are not set are held either empty or as "0", so both count as missing, with blanks
// around them ignored.
bool isSetId(const QString& t) { return !t.trimmed().isEmpty() && t.trimmed() != QLatin1String("0"); }
// Turns 19800515 into 1980.05.15. A text that is no valid date gives an empty string, so the field
// is left blank.
QString birthText(const QString& yyyymmdd) {
    const QDateTime d = ParseDateYYYYMMDD(yyyymmdd);
    return d.isValid() ? d.date().toString(QStringLiteral("yyyy.MM.dd")) : QString();
}
// One list for the three patient look-ups in this file. The rows are read by column name, so each
// of the views queried has to provide all of these columns.
const char* const kPatientColumns =
    "BRID00, BRXM00, BRXB00, BRCSRQ, BRBLH0, FBMC00, BRZTQK, YBLBMC, BRZJBH, BRZJLX, BRMZ00, BRZY00, TYDWMC, BRJTDZ, "
    "BRLX00, BRGFZH, BRDH00, BRHYZK, SFYD00, SFYXJB, YBKH00, YBID00, FBBH00, YBLB00, YBBRLB, SFXNH0, GRSFEN";
}  // namespace

// Reads the card and loads its holder. An empty card number resets the form instead, so a failed
// read does not leave the previous patient on screen.
void TfrmMZSF_BRGH00::BitBtn1Click() {
    BitBtn1->setFocus();
    PromptInsertCard(1);
    QString card;
    ReadCardChecked(QStringLiteral("1"), card);
    edICKH00->setText(card);
    if (edICKMM0->isEnabled() && edICKMM0->isVisible()) edICKMM0->setFocus();
    if (!card.trimmed().isEmpty())
        LoadCardHolder();
    else
        ResetForNextPatient();
    SendVoiceShowRequest(QStringLiteral("2"), QString());
    // Comes after LoadCardHolder because loading may tick or clear the booklet box. With an item
    // fee of 5 and a booklet fee of 1, a ticked box shows 6 and a cleared one 5. The value -100000
    // in the parameter leaves the fee field alone.
    if (LoadedParameters.SF_GHLBBH.trimmed() != QLatin1String("-100000"))
        edGHF000->setText(PlainNumberText(State.RegistrationItemFee + (ckGetBLF000->isChecked() ? State.BookletFee : Money())));
    LoadReceiptNumbers();
}

// Empties the widgets of the card tab only; the values in State are not changed here.
void TfrmMZSF_BRGH00::clearCardHolderFields() {
    for (QLineEdit* e : {edICKH00, edSFYBGH, edICKMM0, edBRBLH0, edBRXM00, edBRXB00, edBRZJBH, edBRZJLX,
                         static_cast<QLineEdit*>(edBRFBMC), edBRFBMC_0, edBRZTQK, edGFZH00, edBRMZ00, edYBZXMC, edTYDWMC,
                         edSFCZ00, edBRJTDZ, edBRZY00, edBRDH00, edBRHYZK})
        e->clear();
    edLNYD00->setCurrentIndex(-1);
    edYXJB00->setCurrentIndex(-1);
    edYXJB00->setEditText(QString());
}

// Decides whether the registration is paid from the prepayment account. edJFLBID carries the
// answer, "1" for the account and "0" for none, and PreValidate reads it from there. The rules at
// the end, for a patient found by card, override the first choice.
void TfrmMZSF_BRGH00::chooseAccountType(qint64 patientId, bool byCard) {
    const TLoadedParameters& P = LoadedParameters;
    DbQuery& q = dm().QueryTEMP;
    q.Close();
    // A balance of exactly zero is filtered out, so an emptied account is treated like a missing
    // one. The values are copied out before the query is closed, as QueryTEMP is shared with the
    // other methods.
    q.SetSql(QStringLiteral("select a.JFLBID, a.ZYE000, t.JFLBMC from SF_BRZHXX a join BM_BRJFLB t on t.JFLBID = a.JFLBID "
                            "where a.BRID00 = :brid and a.JFLBID = 1 and a.ZYE000 <> 0"));
    q.Bind("brid", patientId);
    q.Open();
    const bool account = !q.IsEmpty();
    const QString id = account ? q.Field(0).AsString() : QString();
    const QString balance = account ? Money::fromDbText(q.Field(1).AsString()).toString(2) : QString();
    const QString name = account ? q.Field(2).AsString() : QString();
    q.Close();
    // The fee classes allowed on the prepayment account, with blanks around the numbers ignored.
    QStringList allowed;
    for (const QString& part : P.MZSF_YJJGHFB.split(u',')) allowed << part.trimmed();
    // The test for an empty class is needed: splitting an empty parameter yields one empty entry,
    // which an empty class would otherwise match. With the parameter " 3, 5" the class "5" is
    // found.
    const bool inList = !State.FeeClassCode.trimmed().isEmpty() && allowed.contains(State.FeeClassCode.trimmed());
    const auto pick = [&](int i) {
        if (edYJJZH0->count() > i) edYJJZH0->setCurrentIndex(i);
    };
    // Three cases. No account and a class outside the list: the choice is locked on the first
    // entry. No account but a listed class: the account is offered with balance 0. An account with
    // money: its own id and balance are shown.
    if (!account && !inList) {
        SetRegistrationComboEnabled(edYJJZH0, false);
        edZHYE00->setText(QStringLiteral("0"));
        edJFLBID->setText(QStringLiteral("0"));
        pick(0);
    } else if (!account) {
        SetRegistrationComboEnabled(edYJJZH0, true);
        edZHYE00->setText(QStringLiteral("0"));
        edJFLBID->setText(QStringLiteral("1"));
        pick(1);
    } else {
        SetRegistrationComboEnabled(edYJJZH0, true);
        edZHYE00->setText(balance);
        edJFLBID->setText(id);
        pick(1);
        if (!byCard && !name.isEmpty()) edYJJZH0->setEditText(name);
    }
    // From here the rules apply to a patient found by card. Their order counts: when both
    // parameters are "Y", the second one wins for the value, which ends as "0", while the box
    // stays disabled by the first.
    if (!byCard) return;
    if (P.SF_BRGHDJDKYJJ == QLatin1String("Y")) {
        edJFLBID->setText(QStringLiteral("1"));
        pick(1);
        SetRegistrationComboEnabled(edYJJZH0, false);
    }
    if (GetCS(QStringLiteral("SF_XJGHSFSYYJJ"), QStringLiteral("N")) == QLatin1String("Y")) {
        edJFLBID->setText(QStringLiteral("0"));
        pick(0);
    }
}

// Expects QueryTEMP to be open on the patient's row and closes it. False comes from two places: a
// stop by the same-day check, after which the form is reset, and an unknown insurance class, after
// which the loaded fields remain on screen.
bool TfrmMZSF_BRGH00::fillCardHolder(bool byCard) {
    const TLoadedParameters& P = LoadedParameters;
    DbQuery& q = dm().QueryTEMP;
    // Reads from the open row, so it may not be used after the q.Close() below. That is why the
    // remaining columns are copied into values first.
    const auto f = [&](const char* n) { return q.FieldByName(QLatin1String(n)).AsString(); };
    State.PatientIdCard = q.FieldByName(QStringLiteral("BRID00")).AsInt64();
    edBRXM00->setText(f("BRXM00"));
    edBRXB00->setText(f("BRXB00"));
    edBRCSRQ->setText(birthText(f("BRCSRQ")));
    SetRegistrationFieldEditable(edBRXB00, true);
    SetRegistrationFieldEditable(edBRCSRQ, true);
    const QString record = f("BRBLH0").trimmed();
    edBRBLH0->setText(record);
    const QString grsfen = f("GRSFEN").trimmed();
    // Everything else is read before the same-day check runs its own query.
    const QString values[] = {f("FBMC00"), f("BRZTQK"), f("YBLBMC"), f("BRZJBH"), f("BRZJLX"), f("BRMZ00"),
                              f("BRZY00"), f("TYDWMC"), f("BRJTDZ"), f("BRLX00"), f("BRGFZH"), f("BRDH00"),
                              f("BRHYZK"), f("SFYD00"), f("SFYXJB"), f("YBKH00"), f("YBID00"), f("FBBH00"),
                              f("YBLB00"), f("YBBRLB"), f("SFXNH0")};
    q.Close();
    if (byCard) {
        LBCARD->setVisible(!grsfen.isEmpty());
        LBCARD->setText(grsfen.isEmpty() ? QString() : grsfen + QStringLiteral("卡病人"));
        edGHF000->setFixedWidth(grsfen.isEmpty() ? 272 : 172);
        // A record number of "0" stands for none, so the field is opened for the clerk to enter
        // one.
        if (record == QLatin1String("0")) {
            SetRegistrationFieldEditable(edBRBLH0, true);
            edBRBLH0->setEnabled(true);
        }
        if (P.SF_GHDLX0 == QLatin1String("9")) {
            edBRXB00->setReadOnly(true);
            edBRBLH0->setReadOnly(true);
        }
        // Runs for a card only. The count is kept in State because the public-care limit is tested
        // near the end of this method.
        const TSameDayResult r = CheckSameDayVisits(AppClock::now().date(), AppClock::now().date(), State.PatientIdCard);
        State.PublicCareCountToday = r.publicCareCount;
        if (r.stop) {
            ResetForNextPatient();
            return false;
        }
    }
    // The fields are taken by position from the list above: adding or moving a column there shifts
    // every index from here down to values[20].
    edBRFBMC->setText(values[0]);
    edBRFBMC_0->setText(values[0]);
    edBRZTQK->setText(values[1]);
    edYBZXMC->setText(values[2]);
    edBRZJBH->setText(values[3]);
    edBRZJLX->setText(values[4]);
    edBRMZ00->setText(values[5]);
    edBRZY00->setText(values[6]);
    edTYDWMC->setText(values[7]);
    edBRJTDZ->setText(values[8]);
    edSFCZ00->setText(values[9]);
    edGFZH00->setText(values[10]);
    edBRDH00->setText(values[11]);
    edBRHYZK->setText(values[12]);
    for (QLineEdit* e : {edBRZJBH, edBRZJLX, edBRMZ00, edBRZY00, edTYDWMC, edBRJTDZ, edGFZH00, edBRDH00, edBRHYZK}) SetRegistrationFieldEditable(e, true);
    // If the box has no such entry, findText gives -1 and the box is left without a selection.
    edLNYD00->setCurrentIndex(edLNYD00->findText(values[13] == QLatin1String("1") ? QStringLiteral("是") : QStringLiteral("否")));
    if (values[14] == QLatin1String("1")) {
        const int i = edYXJB00->findText(QStringLiteral("优特"));
        if (i >= 0) edYXJB00->setCurrentIndex(i);
    } else if (edYXJB00->count() > 0) {
        edYXJB00->setCurrentIndex(0);
    }
    State.InsuranceCardNo = values[15];
    State.InsuranceId = values[16];
    State.FeeClassCode = values[17];
    State.InsuranceClass = values[18];
    State.InsuredCategory = values[19];
    State.RuralCoopFlag = values[20];
    State.LoadedFeeClassCode = State.FeeClassCode;
    State.LoadedInsuranceClass = State.InsuranceClass;
    State.LoadedInsuredCategory = State.InsuredCategory;
    State.LoadedInsuranceCategoryName = values[2];
    edSFYBGH->setText(isSetId(State.InsuranceCardNo) ? QStringLiteral("医保病人") : QStringLiteral("自费病人"));
    // Must follow the assignment of State.FeeClassCode, which it compares with the allowed
    // classes. It also reuses QueryTEMP, so no row may still be needed from it.
    chooseAccountType(State.PatientIdCard, byCard);
    // The insurance class must be known.
    q.Close();
    // Several categories can share one class; the lowest FBBH00 supplies the name.
    q.SetSql(QStringLiteral("select YBMC00 from IC_YBBRLB where YBLB00 = :yblb order by FBBH00"));
    q.Bind("yblb", State.InsuranceClass);
    q.Open();
    const bool known = !q.IsEmpty();
    State.InsuranceName = known ? q.Field(0).AsString().trimmed() : QString();
    q.Close();
    if (!known) {
        ShowCaptionedBox(QStringLiteral("系统提示"), QStringLiteral("医保类别数据不完整,病人挂号失败,请与系统管理员联系!"), 2);
        return false;
    }
    if (edSFCZ00->text().trimmed().isEmpty()) edSFCZ00->setText(QStringLiteral("初诊"));
    if (byCard) {
        const QString visit = edSFCZ00->text().trimmed();
        // Signals are held back so that setting the tick here does not run the handlers of the
        // box. A visit that is neither a 复诊 nor a 初诊 with the parameter on keeps the tick as it
        // was.
        const QSignalBlocker block(ckGetBLF000);
        if (visit == QStringLiteral("初诊") && P.SF_GHCZSBBGBF == QLatin1String("Y")) ckGetBLF000->setChecked(true);
        if (visit == QStringLiteral("复诊")) ckGetBLF000->setChecked(false);
    }
    if (!edBRBLH0->text().trimmed().isEmpty()) {
        if (edLNYD00->isEnabled()) edLNYD00->setFocus();
    } else {
        SetRegistrationFieldEditable(edBRBLH0, true);
        edBRBLH0->setEnabled(true);
        edBRBLH0->setFocus();
    }
    if (byCard) {
        if (P.SF_SFQYAKYYGH == QLatin1String("Y")) {
            PickOnlineAppointment(edICKH00->text(), edBRXM00->text(), false);
            if (!edICKH00->text().trimmed().isEmpty() && edLNYD00->isEnabled()) edLNYD00->setFocus();
        }
        // Past the public-care limit the clerk must choose another fee category: an earlier
        // patient's choice in the look-up is not this one's.
        if (P.SF_GYBRDTGHXDCS > 0 && P.SF_GYBRDTGHXDCS <= State.PublicCareCountToday) {
            // With a limit of 2 this is reached once the patient has 2 such visits today. A limit
            // of 0 switches the rule off.
            edBRFBMC->ForgetChoice();
            edBRFBMC->setFocus();
        }
    }
    return true;
}

// Checks the password first and loads the patient afterwards, so a wrong password ends before any
// patient data is read. Whether there is a password to check depends on the field being visible.
void TfrmMZSF_BRGH00::LoadCardHolder() {
    const QString card = edICKH00->text().trimmed();
    DbQuery& q = dm().QueryTEMP;
    if (edICKMM0->isVisible()) {
        // The card password is checked by the database; the desk never sees the stored one.
        const QString typed = edICKMM0->text().trimmed();
        q.Close();
        q.SetSql(QStringLiteral("select kv_card_password_ok(:card, :typed, :empty) as OK"));
        q.Bind("card", card);
        // The typed text is scrambled before it is bound, and an empty entry is passed as its own
        // flag, so the database can tell "nothing typed" from a typed password.
        q.Bind("typed", typed.isEmpty() ? QString() : ScrambleText(typed));
        q.Bind("empty", typed.isEmpty());
        q.Open();
        // The answer may arrive as the text "true" or as the number 1; both count as a match.
        const bool ok = q.Field(0).AsString() == QLatin1String("true") || q.Field(0).AsInteger() == 1;
        q.Close();
        if (!ok) {
            ShowCaptionedBox(QStringLiteral("系统提示"), QStringLiteral("你所输入的就诊卡的密码不对，请重新输入密码!"), 2);
            edICKMM0->selectAll();
            edICKMM0->setFocus();
            return;
        }
    }
    q.Close();
    // Only the constant column list is put into the SQL text; the card number is bound as a value.
    q.SetSql(QStringLiteral("select %1 from VW_BM_BRXXB0 where ICKH00 = :card").arg(QLatin1String(kPatientColumns)));
    q.Bind("card", card);
    q.Open();
    if (q.IsEmpty()) {
        q.Close();
        ShowCaptionedBox(QStringLiteral("系统提示"),
                         QStringLiteral("系统查找不到该就诊卡对应的病人的账户信息，请重新输入卡号进行查找!"), 2);
        clearCardHolderFields();
        edICKH00->setFocus();
        return;
    }
    fillCardHolder(true);
}

// The same load as by card, but the search is limited to the fee class in XT_BRBYKFB. Passing
// false to fillCardHolder skips the card label, the same-day check, the card rules for the
// account, the booklet tick and the online appointments.
void TfrmMZSF_BRGH00::LookUpByRecordNo() {
    DbQuery& q = dm().QueryTEMP;
    q.Close();
    q.SetSql(QStringLiteral("select %1 from VW_BM_BRXXB1 where FBBH00 = :fbbh and BRBLH0 = :blh")
                 .arg(QLatin1String(kPatientColumns)));
    q.Bind("fbbh", static_cast<qint64>(LoadedParameters.XT_BRBYKFB));
    q.Bind("blh", edBRBLH0->text().trimmed());
    q.Open();
    if (q.IsEmpty()) {
        q.Close();
        ShowCaptionedBox(QStringLiteral("系统提示"),
                         QStringLiteral("系统查找不到该病历号对应的病人的账户信息，请重新输入卡号进行查找!"), 2);
        clearCardHolderFields();
        edBRBLH0->setFocus();
        return;
    }
    fillCardHolder(false);
}

// Fills the other-patient tab from an existing record. Kind 1 searches by BRGFZH, 2 by BRZJBH and
// any other value by BRBLH0. PatientIdOther is cleared first, and LookUpOtherByNumber takes a 0
// afterwards as "nobody loaded".
void TfrmMZSF_BRGH00::LoadOtherPatient(int kind) {
    State.PatientIdOther = 0;
    State.InsuranceCardNoOther = State.InsuranceIdOther = State.InsuranceClassOther = QStringLiteral("0");
    State.RuralCoopFlagOther.clear();
    DbQuery& q = dm().QueryTEMP;
    q.Close();
    // The column name goes into the SQL text, so it is picked from these three constants; what the
    // clerk typed is bound as :key.
    const char* column = kind == 1 ? "BRGFZH" : kind == 2 ? "BRZJBH" : "BRBLH0";
    QString key = (kind == 1 ? edGFZH00_2 : kind == 2 ? edBRZJBH_2 : edBRBLH0_2)->text().trimmed();
    // Record numbers are held unpadded (varchar): the trimmed text is compared as it stands.
    q.SetSql(QStringLiteral("select %1 from VW_SF_BRXX00 where %2 = :key order by BRID00 limit 1")
                 .arg(QLatin1String(kPatientColumns), QLatin1String(column)));
    // Several patients can share a number. The query takes the one with the lowest BRID00.
    q.Bind("key", key);
    q.Open();
    const auto first = [](QComboBox* c) {
        if (c->count() > 0) c->setCurrentIndex(0);
    };
    if (q.IsEmpty()) {
        q.Close();
        // A new patient: the typed record number stays.
        edGFZH00_2->clear();
        edBRZJBH_2->clear();
        edBRXM00_2->clear();
        first(edBRXB00_2);
        edSFCZ00_2->setCurrentText(QStringLiteral("初诊"));
        for (QComboBox* c : {edBRMZ00_2, edYBZXMC_2, edLNYD00_2, edYXJB00_2}) first(c);
        if (edBRFBMC_21->count() > 0) edBRFBMC_2->setText(edBRFBMC_21->itemText(0));
        edBRXM00_2->setFocus();
        ApplyRegistrationPresets();
        return;
    }
    const auto f = [&](const char* n) { return q.FieldByName(QLatin1String(n)).AsString(); };
    // A patient with an insurance card number is not loaded here, since the registration needs the
    // data of a card swipe. The check stands before PatientIdOther is set, so it stays 0.
    if (isSetId(f("YBKH00"))) {
        q.Close();
        ShowCaptionedBox(QStringLiteral("系统提示"),
                         QStringLiteral("您所要挂号的病人是医保病人,请先医保刷卡后再进行该病人的医保挂号!"), 2);
        State.InsuranceCardNoOther = State.InsuranceIdOther = State.InsuranceClassOther = QStringLiteral("0");
        State.RuralCoopFlagOther.clear();
        edBRBLH0_2->setFocus();
        return;
    }
    rbFYBGH0->setChecked(true);
    State.PatientIdOther = q.FieldByName(QStringLiteral("BRID00")).AsInt64();
    edBRXM00_2->setText(f("BRXM00"));
    edBRXB00_2->setCurrentText(f("BRXB00"));
    const QString birth = f("BRCSRQ");
    // Copied before the query is closed, because the same-day check follows before most of these
    // are shown.
    const QString values[] = {f("FBMC00"), f("YBLBMC"), f("BRZJBH"), f("BRZJLX"), f("BRGFZH"), f("BRMZ00"), f("BRZY00"),
                              f("BRJTDZ"), f("TYDWMC"), f("BRDH00"), f("BRHYZK"), f("BRBLH0"), f("SFYD00"), f("SFYXJB")};
    q.Close();
    {
        // Birth date and age are both set here, so their signals are held back; otherwise the
        // handler of one field could act while the other still shows the previous patient.
        const QSignalBlocker a(edBRCSRQ_2), b(edBRLL00_2);
        edBRCSRQ_2->setText(birthText(birth));
        const QDateTime d = ParseDateYYYYMMDD(birth);
        edBRLL00_2->setText(d.isValid() ? QString::number(AppClock::now().date().year() - d.date().year()) : QString());
    }
    const QDate today = AppClock::now().date();
    const TSameDayResult r = CheckSameDayVisits(today, today, State.PatientIdOther);
    State.PublicCareCountToday = r.publicCareCount;
    if (r.stop) {
        ResetForNextPatient();
        return;
    }
    edBRFBMC_2->setText(values[0]);
    edYBZXMC_2->setCurrentText(values[1]);
    edBRZJBH_2->setText(values[2]);
    edBRZJLX_2->setText(values[3]);
    edGFZH00_2->setText(values[4]);
    edBRMZ00_2->setCurrentText(values[5]);
    edBRZY00_2->setCurrentText(values[6]);
    edBRJTDZ_2->setText(values[7]);
    edTYDWMC_2->setText(values[8]);
    edBRDH00_2->setText(values[9]);
    edBRHYZK_2->setCurrentText(values[10]);
    // An empty number in the record does not wipe out what the clerk typed.
    if (!values[11].trimmed().isEmpty()) edBRBLH0_2->setText(values[11].trimmed());
    // A patient already on file is entered as 复诊. edBRBLH0_2Exit reads this text afterwards and
    // clears the booklet tick.
    edSFCZ00_2->setCurrentText(QStringLiteral("复诊"));
    edLNYD00_2->setCurrentIndex(edLNYD00_2->findText(values[12] == QLatin1String("1") ? QStringLiteral("是") : QStringLiteral("否")));
    if (values[13] == QLatin1String("1")) {
        const int i = edYXJB00_2->findText(QStringLiteral("优特"));
        if (i >= 0) edYXJB00_2->setCurrentIndex(i);
    } else if (edYXJB00_2->count() > 0) {
        edYXJB00_2->setCurrentIndex(0);
    }
    edGHKSMC_2->setFocus();
    if (LoadedParameters.SF_XJGHSK == QLatin1String("Y")) {
        q.Close();
        // A patient who already has a row in IC_YHXX00 is marked as having a card, and ckBRBGK0 is
        // unticked.
        q.SetSql(QStringLiteral("select 1 from IC_YHXX00 where BRID00 = :brid limit 1"));
        q.Bind("brid", State.PatientIdOther);
        q.Open();
        const bool hasCard = !q.IsEmpty();
        q.Close();
        if (hasCard) {
            ckBRBGK0->setChecked(false);
            State.HasCard = 1;
        }
    }
}

void TfrmMZSF_BRGH00::edBRBLH0_2Exit() {
    SendVoiceShowRequest(QStringLiteral("2"), QString());
    // Does nothing for an empty number or when the self-paying option is not chosen, so an insured
    // patient filled in by a swipe is not overwritten on leaving the field.
    if (edBRBLH0_2->text().isEmpty() || !rbFYBGH0->isChecked()) return;
    edYBZXMC_2->setCurrentIndex(-1);
    LoadOtherPatient(0);
    // Read after LoadOtherPatient, which sets 初诊 for an unknown number and 复诊 for a known one. The
    // tick follows from it, and the fee below from the tick.
    const QString visit = edSFCZ00_2->currentText();
    if (visit == QStringLiteral("初诊") && LoadedParameters.SF_GHCZSBBGBF == QLatin1String("Y")) ckGetBLF000->setChecked(true);
    if (visit == QStringLiteral("复诊")) ckGetBLF000->setChecked(false);
    if (LoadedParameters.SF_GHLBBH.trimmed() != QLatin1String("-100000"))
        edGHF000_2->setText(PlainNumberText(State.RegistrationItemFee + (ckGetBLF000->isChecked() ? State.BookletFee : Money())));
}

void TfrmMZSF_BRGH00::LookUpOtherByNumber(int kind) {
    QLineEdit* e = kind == 1 ? edGFZH00_2 : edBRZJBH_2;
    // A patient already loaded is kept: the search runs only while none is set and the field holds
    // something.
    if (State.PatientIdOther != 0 || e->text().isEmpty()) return;
    LoadOtherPatient(kind);
    if (State.PatientIdOther == 0)
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("该病人不存在,请重新输入病人证件号！"), 2);
}

// Gathers the input from whichever tab is active and asks for a refusal text. An empty text lets
// the registration go on; any other is kept in State.PreValidationMessage. With the switch off,
// the answer is true and that message is not touched.
bool TfrmMZSF_BRGH00::PreValidate() {
    if (PreValidationEnabled != QLatin1String("Y")) return true;
    const bool card = OnCardTab();
    // A blank or non-numeric text gives 0.
    const auto number = [](const QLineEdit* e) { return e->text().trimmed().toLongLong(); };
    TPreValidationInput in;
    const QString category = (card ? edGHLBMC : edGHLBMC_2)->text().trimmed();
    in.category = category.isEmpty() ? QStringLiteral("0") : category;
    in.name = (card ? edBRXM00 : edBRXM00_2)->text().trimmed();
    in.feeClass = (card ? edBRFBMC : edBRFBMC_2)->text();
    in.certNo = (card ? edGFZH00 : edGFZH00_2)->text().trimmed();
    in.operatorId = LoginSession.OperatorId;
    in.operatorName = LoginSession.OperatorName;
    in.loginDeptId = LoginSession.DeptId;
    // The tabs differ: the card tab tests the department number, the other tab tests the
    // department name. There, an emptied name gives 0 even if a number is still in its field.
    if (card) in.deptId = edGHKSBH->text().trimmed().isEmpty() ? 0 : number(edGHKSBH);
    else in.deptId = edGHKSMC_2->text().trimmed().isEmpty() ? 0 : number(edGHKSBH_2);
    in.doctorId = number(card ? edYSXKH0 : edYSXKH0_2);
    in.doctorName = card ? edYSXM00->text().trimmed() : edYSXM00_2->text();
    // "0" means payment from the prepayment account, which needs the card tab and the "1" that
    // chooseAccountType puts in edJFLBID. The other-patient tab sends "1" in every case.
    in.accountFlag = card && edJFLBID->text() == QLatin1String("1") ? QStringLiteral("0") : QStringLiteral("1");
    in.elderly = (card ? edLNYD00 : edLNYD00_2)->currentText() == QStringLiteral("是") ? QStringLiteral("Y") : QStringLiteral("N");
    in.priority = (card ? edYXJB00 : edYXJB00_2)->currentText().trimmed();
    in.cardNo = (card ? edICKH00 : edICKH00_2)->text().trimmed();
    State.PreValidationMessage = PreValidationRefusal(in);
    return State.PreValidationMessage.isEmpty();
}
