// The insured registration: the card swipe of the other-patient tab, the registration and charge
// exchanges of one registration, and the charge request.
#include "cards/cardcheck.h"
#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/storedproc.h"
#include "foundation/loadedparameters.h"
#include "foundation/loginini.h"
#include "foundation/session.h"
#include "foundation/text/gbk.h"
#include "foundation/text/numbers.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "foundation/ui/printerhelpers.h"
#include "insurance/chargeexchange.h"
#include "insurance/diseasechoice.h"
#include "insurance/exchange.h"
#include "insurance/lookups.h"
#include "registration/registrationexchange.h"
#include "registration/registrationwindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTextStream>

namespace {
// The match is exact, so callers trim the department text first. These three names switch an
// exchange from the outpatient operations to the check-up ones: a different request name, a
// different wait timer and a different serial key in the reply.
bool insuredCheckUpDept(const QString& d) {
    return d == QStringLiteral("公务员体检") || d == QStringLiteral("职工体检") || d == QStringLiteral("居民体检");
}
void insuredExchangeFolder(const QString& insuranceClass) {
    // Blanks and case are ignored, so " z" counts as railway just as "Z" does. An empty class
    // gives the ordinary insurance folder.
    const bool railway = insuranceClass.trimmed().toUpper() == QLatin1String("Z");
    CurrentExchangeDir = railway ? LoginIniSettings.RailwayDir : LoginIniSettings.InsuranceDir;
    // The folder and the flag are globals and are set together. SwipeInsuranceCardOther later
    // reads the flag to decide how the sex code of the reply is to be read, so changing one
    // without the other would mix two schemes.
    RailwayPatientFlag = railway;
}
}  // namespace

// Works on the card-holder tab: the class comes from State.InsuranceClass and the department from
// edGHKSMC, not from their "Other" counterparts. False means that the request could not be written
// and the unit was rolled back. A wait that ends without acceptance still returns true and leaves
// Save.InsuranceAccountBalance as it was.
bool TfrmMZSF_BRGH00::readInsuranceBalance() {
    insuredExchangeFolder(State.InsuranceClass);
    const bool checkUp = insuredCheckUpDept(edGHKSMC->text().trimmed());
    if (!WriteInsuranceRequest(checkUp ? QStringLiteral("体检挂号_刷卡") : QStringLiteral("门诊挂号_刷卡"), QString())) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("医保接口文件生成失败,医保操作失败!"), 2);
        RollBackQuietly();
        return false;
    }
    if (RunInsuranceExchangeWait(checkUp ? QStringLiteral("Timer_TJGHSK") : QStringLiteral("Timer_YBGH")) == QDialog::Accepted)
        Save.InsuranceAccountBalance = Money::parse(InsuranceExchangeState.value(QStringLiteral("grzhye")));
    return true;
}

// The registration exchange of one insured registration, then the charge. The scheme's
// registration is recorded before it is sent; a failure after the scheme accepted it sends the
// reversal, and a reversal the scheme does not confirm leaves the record for the next F4.
bool TfrmMZSF_BRGH00::saveInsuredSteps(StoredProc& reg) {
    // On every false return the unit has already been rolled back, so the caller has nothing left
    // to undo. True has two meanings: with a charge, the commit ran inside the exchange and
    // InsuredCommitted is set; without charge rows, the registration is still uncommitted and is
    // left to the caller.
    TRegistrationSave& S = Save;
    const TLoadedParameters& P = LoadedParameters;
    TInsuranceExchangeState& X = InsuranceExchangeState;
    PromptInsertCard(2);
    // SwipeInsuranceCardOther leaves the category empty when the dictionary has no match for the
    // reply. It becomes "0" here, before it is written to the patient's row.
    if (S.InsuredCategoryOther.trimmed().isEmpty()) S.InsuredCategoryOther = QStringLiteral("0");
    {
        DbQuery& q = dm().qryGeneral;
        q.Close();
        q.SetSql(QStringLiteral("update BM_BRXXB0 set YBBRLB = :lb where BRID00 = :id"));
        q.Bind("lb", S.InsuredCategoryOther);
        q.Bind("id", State.PatientIdOther);
        q.ExecSQL();
    }
    // Prepares the charge lines for this registration. The procedure hands back AD_ID0000, the key
    // under which BuildRegistrationChargeRequest later finds them in the BM_SFCF temp tables.
    // Nothing has been sent to the scheme yet, so a failure needs a rollback but no reversal.
    StoredProc yb(QStringLiteral("SP_SF_MZSF00_YBJK00"));
    yb.In("AD_BRID00", State.PatientIdOther)
        .In("AD_JFLBID", 0)
        .In("AS_GHH000", S.LastRegistrationNo)
        .In("AS_YBMC00", State.InsuranceName)
        .In("AD_JZDH00", S.SettlementNo)
        .In("as_TSBZBH", QString())
        .InOut("AD_ID0000", 0)
        .Messages();
    dm().ExecProc(yb);
    if (yb.Failed()) {
        RollBackQuietly();
        ShowDetailMessage(QStringLiteral("医保病人的挂号附加费的医保收费的接口生成失败!"), yb.YHMSG0(), yb.SYSMSG());
        return false;
    }
    S.InsuranceChargeId = yb.Value("AD_ID0000").toLongLong();
    const QString dept = edGHKSMC_2->text().trimmed();
    const bool checkUp = insuredCheckUpDept(dept);
    // The same state object carries the values of a request and those of its reply. Clearing it
    // first keeps what the card swipe left there out of this exchange, so the values needed from
    // the swipe are put back from State.
    X.clear();
    X.setValue(QStringLiteral("ghksmc"), dept);
    X.setValue(QStringLiteral("tjksmc"), dept);
    X.setValue(QStringLiteral("ghfy00"), State.FeesOther.RegFee.toString(2));
    X.setValue(QStringLiteral("cardno"), State.InsuranceCardNoOther);
    X.setValue(QStringLiteral("id0000"), State.InsuranceIdOther);
    X.RegistrationNo = S.LastRegistrationNo;
    // The folder is chosen again from the other patient's class, because CurrentExchangeDir is
    // shared and may still point to where a previous exchange left it.
    insuredExchangeFolder(State.InsuranceClassOther);
    const QString regOperation = checkUp ? QStringLiteral("体检挂号_挂号") : QStringLiteral("门诊挂号_挂号");
    // Check-ups carry a fixed code chosen by department: 公务员体检 ends in 5, 职工体检 in 6, and the last
    // branch, ending in 7, can only be 居民体检 because checkUp admits just these three names.
    if (checkUp)
        X.setValue(QStringLiteral("bqbm00"), dept == QStringLiteral("公务员体检")   ? QStringLiteral("000003000005")
                                             : dept == QStringLiteral("职工体检") ? QStringLiteral("000003000006")
                                                                                  : QStringLiteral("000003000007"));
    // The durable record of the registration before the scheme sees it.
    TRegistrationExchange pending;
    pending.operation = regOperation;
    pending.patientId = State.PatientIdOther;
    pending.name = edBRXM00_2->text().trimmed();
    pending.cardNo = State.InsuranceCardNoOther;
    pending.personNo = State.InsuranceIdOther;
    pending.amount = State.FeesOther.RegFee;
    S.RegistrationExchangeRow = OpenRegistrationExchange(pending);
    // Closes the pending row and forgets its id in one step. The states used below are "1" when
    // the charge went through, "2" when the request was never written and "3" when the scheme
    // confirmed the reversal. Setting the id to 0 without this call leaves the row open on
    // purpose.
    const auto closePending = [&S](const QString& state) {
        CloseRegistrationExchange(S.RegistrationExchangeRow, state);
        S.RegistrationExchangeRow = 0;
    };
    // The request was not written, so the scheme cannot know of this registration: the row is
    // closed with "2" and no reversal is sent. The rural flag goes along for outpatient
    // registrations, while a check-up passes an empty string.
    if (!WriteInsuranceRequest(regOperation, checkUp ? QString() : State.RuralCoopFlagOther)) {
        closePending(QStringLiteral("2"));
        ShowCaptionedBox(QStringLiteral("提示"), checkUp ? QStringLiteral("医保接口文件生成失败,医保操作失败!")
                                                        : QStringLiteral("医保病人挂号接口文件生成失败,医保操作失败!"),
                         2);
        RollBackQuietly();
        return false;
    }
    const int waited = RunInsuranceExchangeWait(checkUp ? QStringLiteral("Timer_TJGH") : QStringLiteral("Timer_GH00"));
    if (waited != QDialog::Accepted) {
        // No answer: the scheme may hold the registration; the row stays for the next F4.
        S.RegistrationExchangeRow = 0;
        RollBackQuietly();
        return false;
    }
    // The reply names the serial tjlsh0 for a check-up and ghlsh0 for an outpatient registration.
    // It is noted on the pending row straight away, because any later reversal needs it.
    S.InsuranceRegSerial = X.value(checkUp ? QStringLiteral("tjlsh0") : QStringLiteral("ghlsh0"));
    NoteRegistrationSerial(S.RegistrationExchangeRow, S.InsuranceRegSerial);
    {
        // The scheme's serial with the visit at once: a reversal finds the visit by it.
        DbQuery& q = dm().qryGeneral;
        q.Close();
        q.SetSql(QStringLiteral("update SF_BRXXB0 set YBGHH0 = :lsh where GHH000 = :ghh"));
        q.Bind("lsh", S.InsuranceRegSerial);
        // The key is trimmed and then padded to 12, the same form BuildRegistrationChargeRequest
        // uses to find this visit. Both places must stay alike or one of them misses the row.
        q.Bind("ghh", PadRight(S.LastRegistrationNo.trimmed(), 12));
        q.ExecSQL();
    }
    const QString cardNo = State.InsuranceCardNoOther;
    // The reversal goes out while the registration is still in the unit: it finds the visit's
    // insurance kind there (a maternity registration is reversed as one); then the unit is undone.
    const auto reverseRegistration = [&] {
        // This must run before RollBackQuietly, since the rollback removes the visit row and the
        // serial just stored on it. From here on, each failure path has to go through this lambda
        // rather than through a bare rollback, because the scheme has now accepted the
        // registration.
        const bool undone = ReverseRegistrationWithScheme(cardNo, State.InsuranceIdOther, S.InsuranceRegSerial, checkUp);
        RollBackQuietly();
        if (undone) {
            closePending(QStringLiteral("3"));
        } else {
            S.RegistrationExchangeRow = 0;  // open: the next F4 reverses it again
            ShowErrorBox(QStringLiteral("医保挂号冲销未确认,下次挂号时将提示处理该异常记录!"));
        }
    };
    const QString replyFee = X.rawValue(QStringLiteral("ghfy00"));
    // An empty fee and an unreadable one are told apart so that the clerk sees the fitting
    // message; the second shows the raw reply. In both cases the reversal goes out before the box
    // opens, so it does not wait for the clerk to press a button.
    if (replyFee.trimmed().isEmpty()) {
        reverseRegistration();
        ShowCaptionedBox(QStringLiteral("系统提示"), QStringLiteral("医保接口文件错误,返回的挂号费是空的,请与系统管理员联系!"), 2);
        return false;
    }
    const std::optional<Money> fee = Money::tryParse(replyFee.trimmed());
    if (!fee) {
        reverseRegistration();
        ShowDetailMessage(QStringLiteral("操作失败"), QStringLiteral("医保返回的挂号费不是数字!"), replyFee);
        return false;
    }
    S.SelfPay = *fee;
    // Records the scheme's serial and fee against the registration. The document numbers ad_TJDJH0
    // and ad_GRDJH0 come from the registration procedure the caller has already run, so reg must
    // still hold its output values. An empty InsuranceVisitKind is stored as 普通.
    StoredProc add(QStringLiteral("SP_SF_YGBH00_ADD000"));
    add.In("as_GHH000", S.LastRegistrationNo)
        .In("as_YBGHH0", S.InsuranceRegSerial)
        .In("ad_ZFDJH0", S.SelfPayDocNo)
        .In("ad_ZFJE00", S.SelfPay.toDbText())
        .In("ad_TJDJH0", reg.Value("ad_TJDJH0").toLongLong())
        .In("ad_TJJE00", 0)
        .In("ad_GRDJH0", reg.Value("ad_GRDJH0").toLongLong())
        .In("ad_GRJE00", 0)
        .In("as_BXLB00", InsuranceVisitKind.isEmpty() ? QStringLiteral("普通") : InsuranceVisitKind)
        .Messages();
    dm().ExecProc(add);
    if (add.Failed()) {
        // Both messages are copied before the reversal, which runs an exchange and a rollback of
        // its own, and they are shown after it.
        const QString m = add.YHMSG0(), d = add.SYSMSG();
        reverseRegistration();
        ShowDetailMessage(QStringLiteral("操作失败"), m, d);
        return false;
    }
    // Must be set before the next call: BuildRegistrationChargeRequest reads it to choose between
    // the check-up and the outpatient layout.
    S.InsuredChargeDepartment = dept;
    if (!BuildRegistrationChargeRequest()) {
        // SelfPay held the scheme's fee until now; with nothing to charge it becomes the amount
        // shown on the form. The pending row is not closed on this path and its id stays in
        // S.RegistrationExchangeRow.
        S.SelfPay = Money::parse(edGHF000_2->text());
        return true;  // no charge rows: the registration alone, committed by the caller
    }
    // The charge: its own pending row, the wait, the hospital's settlement record and the commit.
    SetDefaultPrinter(P.SF_YBPrinterM);
    TInsuredChargeExchange x;
    // Only staff and resident check-ups are charged as check-ups. 公务员体检 registers as a check-up
    // but is charged as an outpatient visit, and BuildRegistrationChargeRequest makes the same
    // split, so the two tests have to change together.
    x.operation = S.InsuredChargeDepartment == QStringLiteral("职工体检") || S.InsuredChargeDepartment == QStringLiteral("居民体检")
                      ? QStringLiteral("体检收费_门诊收费")
                      : QStringLiteral("门诊收费_门诊收费");
    x.patientId = static_cast<double>(State.PatientIdOther);
    x.patientName = edBRXM00_2->text().trimmed();
    x.cardNo = State.InsuranceCardNoOther;
    x.personNo = State.InsuranceIdOther;
    x.amount = Money::parse(S.RequestItemAmount);
    x.rowCount = S.RequestItemCount.toInt();
    x.writeRequest = [this] { return writeChargeRequestFile(); };
    // Turns the scheme's charge reply into the hospital's settlement. The reply amounts go into
    // Save, the database function works out what the patient still pays, and SP_SF_YBJSDJ stores
    // the result. False reports that the procedure failed; settlement is then left unset.
    x.hospitalStep = [&](qint64& settlement) {
        const TInsuranceExchangeState& R = InsuranceExchangeState;
        S.InsuranceDocSerial = R.value(QStringLiteral("djlsh0")).trimmed();
        S.FundPay = R.amount(QStringLiteral("jjzfe0"));
        S.AccountPay = R.amount(QStringLiteral("zhzfe0"));
        S.SupplementFundPay = R.amount(QStringLiteral("bjjjzf"));
        S.InsuranceAccountBalance = Money::parse(R.value(QStringLiteral("grzhye")));
        DbQuery& q = dm().QueryTEMP;
        q.Close();
        // The call has 26 arguments: nine amounts, the patient, thirteen extra amounts, one more
        // amount and two literals. Arguments are matched by position, so the text built here and
        // the bindings below must keep the same counts.
        QString sql = QStringLiteral("select SF_SF_YBFYJS(:a1, :a2, :a3, :a4, :a5, :a6, :a7, :a8, :a9, :brid");
        for (int i = 1; i <= 13; ++i) sql += QStringLiteral(", :y%1").arg(i);
        sql += QStringLiteral(", :sy, '1', '1')");
        q.SetSql(sql);
        // The order is the meaning: keys[0] is bound to :a1 and keys[8] to :a9. Moving an entry
        // would pass an amount to the wrong argument without any error.
        const char* keys[] = {"bcbxf0", "jjzfe0", "zhzfe0", "dbzhzf", "dbjjzf", "bjjjzf", "gwybz0", "dbgrzf", "grzfe0"};
        for (int i = 0; i < 9; ++i) q.Bind(QStringLiteral("a%1").arg(i + 1), R.amount(QLatin1String(keys[i])).toDbText());
        q.Bind("brid", State.PatientIdOther);
        for (int i = 1; i <= 13; ++i) q.Bind(QStringLiteral("y%1").arg(i), R.extraAmount(i).toDbText());
        q.Bind("sy", R.amount(QStringLiteral("sybxzf")).toDbText());
        q.Open();
        // The result replaces the registration fee that SelfPay held so far, and it is read before
        // the settlement procedure is filled, which passes it on as ad_ZFJE00.
        S.SelfPay = Money::fromDbText(q.Field(0).AsString());
        q.Close();
        StoredProc js(QStringLiteral("SP_SF_YBJSDJ"));
        js.In("as_YBDJH0", S.InsuranceDocSerial)
            .In("ad_JZDH00", S.SettlementNo)
            .In("as_YBLB00", State.InsuranceClassOther)
            .In("ad_ZFDJH0", S.SelfPayDocNo)
            .In("ad_TJDJH0", reg.Value("ad_TJDJH0").toLongLong())
            .In("ad_GZDJH0", reg.Value("ad_GRDJH0").toLongLong())
            .In("ad_ZFJE00", S.SelfPay.toDbText())
            .In("ad_TCJJZF", S.FundPay.toDbText())
            .In("ad_GRZHZF", S.AccountPay.toDbText())
            .In("ad_YBXJZF", R.amount(QStringLiteral("grzfe0")).toDbText())
            .In("ad_SBTJDH", reg.Value("ad_SBTJDH").toLongLong())
            .In("ad_SBZHDH", reg.Value("ad_SBZHDH").toLongLong())
            .In("ad_SBZFJE", 0)
            .In("ad_SBTJJE", R.amount(QStringLiteral("dbjjzf")).toDbText())
            .In("ad_SBZHJE", R.amount(QStringLiteral("dbzhzf")).toDbText())
            .In("as_YBJZRQ", R.value(QStringLiteral("sfrq00")))
            .In("as_YBJZSJ", R.value(QStringLiteral("sfsj00")))
            .In("AS_YBZHYE", S.InsuranceAccountBalance.toDbText())
            .In("as_TSBZBH", S.RegSpecialDiseaseCode)
            .In("ad_jjzfe0", S.SupplementFundPay.toDbText())
            .In("ad_jjdjh0", S.SelfPayDocNo)
            .In("ad_bckbcs", R.amount(QStringLiteral("bckbcs")).toDbText())
            .In("ad_GWYBZ0", R.amount(QStringLiteral("gwybz0")).toDbText())
            .In("ad_FYBJE0", R.amount(QStringLiteral("fybfy0")).toDbText())
            .In("ad_YLZFJE", R.amount(QStringLiteral("ylzfje")).toDbText())
            .In("ad_CFDXJE", R.amount(QStringLiteral("cfdxje")).toDbText());
        // The index is padded to two digits with a zero, which gives ad_YBYL01 to ad_YBYL13. The
        // query above uses the unpadded y1 to y13 for the same thirteen amounts.
        for (int i = 1; i <= 13; ++i) js.In(QStringLiteral("ad_YBYL%1").arg(i, 2, 10, QLatin1Char('0')), R.extraAmount(i).toDbText());
        js.Out("AD_XJYE00").Out("AD_ZZYE00").Messages();
        dm().ExecProc(js);
        if (js.Failed()) {
            ShowDetailMessage(QStringLiteral("操作失败"), js.YHMSG0(), js.SYSMSG());
            return false;
        }
        // The charge's rows are every fee line of the registration, its own fee among them: what
        // the scheme leaves to the patient is the whole self-pay.
        settlement = S.SettlementNo;
        return true;
    };
    x.commit = [this] {
        // The commit callback returns nothing, so a refused last step is reported by throwing.
        // That keeps RegistrationCommitUnit from being reached when finishUnitBeforeCommit returns
        // false.
        if (!finishUnitBeforeCommit()) throw std::runtime_error("电子钱包支付失败");
        RegistrationCommitUnit();
    };
    const InsuredChargeOutcome outcome = RunInsuredChargeExchange(x);
    // The printer is put back before the outcome is looked at, so the refused path and the charged
    // path both leave the startup printer as the default.
    SetDefaultPrinter(StartupDefaultPrinter);
    // The registration went through but its charge did not. A registration without its charge must
    // not stay with the scheme, so it is reversed and the unit undone.
    if (outcome != InsuredChargeOutcome::Charged) {
        reverseRegistration();
        return false;
    }
    closePending(QStringLiteral("1"));
    S.InsuredCommitted = true;
    return true;
}

// Builds the text of the charge request in S.RequestLines without touching the disk;
// writeChargeRequestFile writes it later. False means there are no charge lines: the count and
// amount are then "0" and the lines hold only the head of a request, which must not be sent.
bool TfrmMZSF_BRGH00::BuildRegistrationChargeRequest() {
    TRegistrationSave& S = Save;
    const TLoadedParameters& P = LoadedParameters;
    const TInsuranceExchangeState& X = InsuranceExchangeState;
    S.RequestItemCount = QStringLiteral("0");
    S.RequestItemAmount = QStringLiteral("0");
    DbQuery& q = dm().QueryTEMP;
    q.Close();
    // Takes the newest row of this registration number. Its insurance kind decides the section
    // names below; without a row the kind is empty and the visit is treated as an ordinary one.
    q.SetSql(QStringLiteral("select BXLB00 from SF_BRXXB0 where GHH000 = :ghh order by GHID00 desc limit 1"));
    q.Bind("ghh", PadRight(S.LastRegistrationNo.trimmed(), 12));
    q.Open();
    const QString kind = q.IsEmpty() ? QString() : q.Field(0).AsString().trimmed();
    q.Close();
    S.RequestLines.clear();
    const bool checkUp = S.InsuredChargeDepartment == QStringLiteral("职工体检") || S.InsuredChargeDepartment == QStringLiteral("居民体检");
    const QString cardNo = X.value(QStringLiteral("cardno")), personNo = X.value(QStringLiteral("id0000"));
    QStringList& L = S.RequestLines;
    const QString today = AppClock::now().toString(QStringLiteral("yyyyMMdd"));
    // Work injury (工伤) and maternity (生育) use the section names [symzsf] and [symzsfmx] in place
    // of [mzsf] and [mzsfmx]. The head and the detail section are both chosen from this one flag
    // so that they match.
    const bool special = kind == QStringLiteral("工伤") || kind == QStringLiteral("生育");
    if (!checkUp) {
        L << (special ? QStringLiteral("[symzsf]") : QStringLiteral("[mzsf]")) << QStringLiteral("request=TRUE")
          << QStringLiteral("id0000=") + personNo << QStringLiteral("cardno=") + cardNo << QStringLiteral("mzlsh0=") + S.InsuranceRegSerial;
        QString disease;
        // The disease is asked for when the parameter is "Y". If the dialog is cancelled or the
        // parameter is off, the bqbm00 line is still written with nothing after the equals sign.
        if (P.SF_YBJSSAZTSBZ == QLatin1String("Y")) {
            TfrmMZSF_InputBox dlg(this);
            dlg.setWindowTitle(QStringLiteral("请输入病种名称"));
            dlg.SetRegistration(S.LastRegistrationNo);
            dlg.LoadDiseases(State.InsuranceClassOther);
            if (RunModal(dlg) == QDialog::Accepted) disease = ChosenSpecialDisease;
        }
        L << QStringLiteral("bqbm00=") + disease;
        S.RegSpecialDiseaseCode = disease;
    } else {
        const bool resident = S.InsuredChargeDepartment == QStringLiteral("居民体检");
        L << QStringLiteral("[tjsf]") << QStringLiteral("request=TRUE") << QStringLiteral("success=TRUE") << QStringLiteral("error=")
          << QStringLiteral("cardno=") + cardNo << QStringLiteral("tjlsh0=") + S.InsuranceRegSerial
          << QStringLiteral("bqbm00=") + (resident ? QStringLiteral("000003000007") : QStringLiteral("000003000006"))
          << QStringLiteral("bqbmmc=") + (resident ? QStringLiteral("居民体检") : QStringLiteral("职工体检")) << QStringLiteral("sfrq00=") + today
          << QStringLiteral("sfyhzc=") + today << QStringLiteral("ndtjxe=");
        S.RegSpecialDiseaseCode = QStringLiteral("000003000006");
    }
    if (P.SF_YBSFFSGHKSBM == QLatin1String("Y"))
        L << QStringLiteral("Yyksbm=") + InsuranceDeptCode << QStringLiteral("yszjhm=") + InsuranceDoctorCertNo;
    // The coalesce makes the sum 0 instead of null when there are no lines, so the total can be
    // read before the count is tested.
    q.SetSql(QStringLiteral("select count(*), coalesce(sum(XMJE00), 0) from BM_SFCFMX_TEMP00 where ID0000 = :id"));
    q.Bind("id", S.InsuranceChargeId);
    q.Open();
    const qint64 count = q.Field(0).AsInt64();
    const Money total = Money::fromDbText(q.Field(1).AsString());
    q.Close();
    if (count < 1) return false;
    S.RequestItemCount = QString::number(count);
    S.RequestItemAmount = total.toString(2);
    L << QStringLiteral("cfxms0=") + S.RequestItemCount << QStringLiteral("bcsfcs=1");
    // Equal card and person numbers also mark a rural patient: card 1234 with person number 1234
    // is rural even when the flag is empty. The result picks the section names just below and,
    // through RequestToRural, the folder the request is written to.
    const bool rural = cardNo == personNo || State.RuralCoopFlagOther == QLatin1String("1");
    // Two passes over the same table, "Y" first and then "N", each under its own heading. A
    // heading is left out when its pass finds no rows.
    for (const QString& flag : {QStringLiteral("Y"), QStringLiteral("N")}) {
        q.SetSql(QStringLiteral("select NAME00, VALUE0 from BM_SFCF00_TEMP00 where ID0000 = :id and BZ0000 = :bz order by NAME00"));
        q.Bind("id", S.InsuranceChargeId);
        q.Bind("bz", flag);
        q.Open();
        if (!q.IsEmpty()) {
            L << (flag == QLatin1String("Y") ? (rural ? QStringLiteral("[nh0000]") : QStringLiteral("[yb0000]"))
                                             : (rural ? QStringLiteral("[fnh000]") : QStringLiteral("[fyb000]")));
            for (; !q.Eof(); q.Next()) L << q.Field(0).AsString().trimmed() + QStringLiteral("=") + q.Field(1).AsString();
        }
        q.Close();
    }
    // Each charge line becomes ten lines of text without names, so the reader can tell the values
    // apart only by their position. Three charge lines give cfxms0=3 and thirty lines. The column
    // order here must match the v() indexes below.
    q.SetSql(QStringLiteral("select XMBH00, SFYB00, FPXMMC, XMMC00, XMGG00, XMDW00, XMDJ00, XMSL00, XMJE00, YSXM00 "
                            "from BM_SFCFMX_TEMP00 where ID0000 = :id order by XH0000"));
    q.Bind("id", S.InsuranceChargeId);
    q.Open();
    if (!q.IsEmpty()) {
        L << (checkUp ? QStringLiteral("[tjsfmx]") : special ? QStringLiteral("[symzsfmx]") : QStringLiteral("[mzsfmx]"));
        for (; !q.Eof(); q.Next()) {
            // One value per line: a line break inside a value would shift every line after it.
            const auto v = [&](int i) { return q.Field(i).AsString().trimmed().remove(u'\r').remove(u'\n'); };
            QString name = v(3);
            // The limit is in GBK bytes, not characters. A Chinese character takes two, so a name
            // of 30 of them is 60 bytes and is cut to the first 25.
            if (gbk::byteLength(name) > 50) name = gbk::leftBytes(name, 50);
            // An empty specification or unit is written as 次.
            L << v(0) << v(1) << v(2) << name << (v(4).isEmpty() ? QStringLiteral("次") : v(4))
              << (v(5).isEmpty() ? QStringLiteral("次") : v(5)) << v(6) << v(7) << v(8) << v(9);
        }
    }
    q.Close();
    if (P.SF_DYYBFP == QLatin1String("1")) L << QStringLiteral("[sfdyfp]") << QStringLiteral("fpsfdy=N");
    S.RequestToRural = rural;
    return true;
}

// Sends the lines prepared by BuildRegistrationChargeRequest, which must have returned true before
// this runs. It is called back from the charge exchange through x.writeRequest.
bool TfrmMZSF_BRGH00::writeChargeRequestFile() {
    const TRegistrationSave& S = Save;
    const QString dir = S.RequestToRural ? LoginIniSettings.RuralCoopDir : CurrentExchangeDir;
    // Old files are removed from both folders, not just the target one, and before the new request
    // is written. A reply left from an earlier exchange could otherwise be taken for the answer to
    // this one.
    for (const QString& d : {LoginIniSettings.RuralCoopDir, CurrentExchangeDir}) {
        // An empty path would make QDir mean the program's working folder, and files there would
        // be deleted.
        if (d.isEmpty()) continue;
        QFile::remove(QDir(d).filePath(QStringLiteral("reply.txt")));
        QFile::remove(QDir(d).filePath(QStringLiteral("request.txt")));
    }
    LoginIniSettings.ReaderInInterface = QStringLiteral("1");
    // Writes the lines in GBK with CR LF between them and one more at the end, so the last value
    // is a complete line too.
    const auto write = [&](const QString& path) {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
        f.write(gbk::encode(S.RequestLines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
        return f.error() == QFile::NoError;
    };
    // The order of the tests matters: an empty folder name stops before mkpath, and the file is
    // opened only once the folder exists.
    if (dir.isEmpty() || !QDir().mkpath(dir) || !write(QDir(dir).filePath(QStringLiteral("request.txt")))) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("医保接口文件生成失败,医保操作失败!"), 2);
        return false;
    }
    // An additional copy in the current exchange folder, when the parameter asks for it. The
    // result of the method rests on request.txt alone.
    if (LoadedParameters.SF_SFCLYBJKDFS == QLatin1String("Y")) write(QDir(CurrentExchangeDir).filePath(QStringLiteral("request_ycjl.txt")));
    return true;
}

// Runs for the other-patient tab. Without the insured option it just empties the tab for a
// self-paying patient. With it, the card is read through the exchange folder and the reply fills
// State and the form, which saveInsuredSteps later relies on.
void TfrmMZSF_BRGH00::SwipeInsuranceCardOther() {
    TRegistrationSave& S = Save;
    const TLoadedParameters& P = LoadedParameters;
    TInsuranceExchangeState& X = InsuranceExchangeState;
    const QString base = State.Mode == QLatin1String("1") ? QStringLiteral("门诊病人特殊挂号") : QStringLiteral("门诊病人挂号登记");
    setWindowTitle(base);
    X.setValue(QStringLiteral("grzhye"), QStringLiteral("0"));
    // Shared by the self-paying path and by a swipe that was not accepted. The numbers go back to
    // "0", the value that stands for "not set" here, and the birth date goes to today instead of
    // empty.
    const auto clearOther = [&] {
        State.PatientIdOther = 0;
        S.InsuranceRegSerial = QStringLiteral("0");
        State.InsuranceCardNoOther = State.InsuranceIdOther = State.InsuranceClassOther = QStringLiteral("0");
        State.RuralCoopFlagOther.clear();
        State.InsuranceName.clear();
        for (QLineEdit* e : {edBRBLH0_2, edBRXM00_2, edBRZJBH_2, edBRZJLX_2, edTYDWMC_2, edBRJTDZ_2, edBRDH00_2,
                             static_cast<QLineEdit*>(edBRFBMC_2)})
            e->clear();
        for (QComboBox* c : {edBRXB00_2, edBRZY00_2, edBRMZ00_2, edBRHYZK_2, edSFCZ00_2, edYBZXMC_2}) {
            // Index -1 takes away the selection, and the text of an editable box is emptied as
            // well, so nothing typed earlier stays behind.
            c->setCurrentIndex(-1);
            if (c->isEditable()) c->setEditText(QString());
        }
        edBRCSRQ_2->setText(AppClock::now().toString(QStringLiteral("yyyy.MM.dd")));
    };
    if (!rbYBBRGH->isChecked()) {
        clearOther();
        SetRegistrationFieldEditable(edBRXM00_2, true);
        edGHCS00->setReadOnly(false);
        edBRXB00_2->setEnabled(true);
        edBRCSRQ_2->setEnabled(true);
        edBRFBMC_2->setEnabled(true);
        edLNYD00_2->setCurrentIndex(0);
        ApplyRegistrationPresets();
        edBRBLH0_2->setFocus();
        return;
    }
    ShowCaptionedBox(QStringLiteral("医保挂号"), QStringLiteral("<<医保病人挂号登记>>:请在医保读卡器内放入医保卡!"), 2);
    // The question comes before the request, because its answer decides the folder the request is
    // written to. It is asked only when a railway category exists.
    if (RailwayInsuredCategoryExists)
        insuredExchangeFolder(AskYesNo(QStringLiteral("是否铁路医保病人,确认吗?"), QStringLiteral("医保类别")) ? QStringLiteral("Z") : QString());
    else
        insuredExchangeFolder(QString());
    // The previous patient's identity is dropped before anything can fail, so a request that
    // cannot be written does not leave the old numbers in State.
    State.PatientIdOther = 0;
    State.InsuranceCardNoOther = State.InsuranceIdOther = State.InsuranceClassOther = QStringLiteral("0");
    State.RuralCoopFlagOther.clear();
    for (QComboBox* c : {edBRXB00_2, edBRFBMC_21, edSFCZ00_2})
        if (c->count() > 0) c->setCurrentIndex(0);
    const bool checkUp = insuredCheckUpDept(edGHKSMC_2->text().trimmed());
    if (!WriteInsuranceRequest(checkUp ? QStringLiteral("体检挂号_刷卡") : QStringLiteral("门诊挂号_刷卡"), QString())) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("医保接口文件生成失败,医保操作失败!"), 2);
        return;
    }
    // After a swipe that was not accepted the tab is emptied, but the visit count is unlocked and
    // set to 1 so the clerk can go on.
    if (RunInsuranceExchangeWait(checkUp ? QStringLiteral("Timer_TJGHSK") : QStringLiteral("Timer_YBGH")) != QDialog::Accepted) {
        edGHCS00->setReadOnly(false);
        edGHCS00->setText(QStringLiteral("1"));
        clearOther();
        edLNYD00_2->setCurrentIndex(-1);
        ApplyRegistrationPresets();
        edBRBLH0_2->setFocus();
        return;
    }
    setWindowTitle(base + QStringLiteral(" -- 医保账户余额:") + X.value(QStringLiteral("grzhye")) + QStringLiteral("元"));
    S.InsuranceAccountBalance = Money::parse(X.value(QStringLiteral("grzhye")));
    edGHCS00->setText(QStringLiteral("1"));
    edGHCS00->setReadOnly(true);
    // A name is one line: line breaks of the reply would split the slip and the exchange files.
    QString name = X.value(QStringLiteral("xming0"));
    name.replace(QRegularExpression(QStringLiteral("[\\r\\n\\t]+")), QString());
    edBRXM00_2->setText(name.trimmed());
    SetRegistrationFieldEditable(edBRXM00_2, false);
    State.InsuranceCardNoOther = X.value(QStringLiteral("cardno")).trimmed();
    State.InsuranceIdOther = X.value(QStringLiteral("id0000")).trimmed();
    State.InsuranceName = X.value(QStringLiteral("fzxmc0")).trimmed();
    State.InsuranceClassOther = GetInsuranceClassCode(State.InsuranceName);
    State.RuralCoopFlagOther = GetRuralCoopFlag(State.InsuranceName);
    edYBZXMC_2->setEditText(State.InsuranceName);
    edYBZXMC_2->setEnabled(false);
    // The class is looked up from the centre name in the reply, and an empty one means the
    // dictionary lacks that centre. The method stops here with name and card numbers already
    // filled in, while category, sex and birth date are not yet taken from the reply.
    if (State.InsuranceClassOther.trimmed().isEmpty()) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("系统字典不完整,病人所属的医保中心不存在!医保中心:") + X.value(QStringLiteral("fzxmc0")), 2);
        return;
    }
    {
        DbQuery& q = dm().QueryTEMP;
        q.Close();
        q.SetSql(QStringLiteral("select YBBRLB from BM_YBBRLB where YBZXLB = :zx and BRLBMC = :mc"));
        q.Bind("zx", State.InsuranceClassOther);
        q.Bind("mc", X.value(QStringLiteral("gzztmc")));
        q.Open();
        S.InsuredCategoryOther = q.IsEmpty() ? QString() : q.Field(0).AsString();
        q.Close();
    }
    const QString sex = X.value(QStringLiteral("xbie00"));
    // A railway reply is female for "2" and male for anything else. Otherwise the male code is a
    // parameter, "0" when it is empty: with the parameter at "1", a reply of "1" is male and "2"
    // is female.
    const bool male = RailwayPatientFlag ? sex != QLatin1String("2") : sex == (P.SF_YBBRXB.isEmpty() ? QStringLiteral("0") : P.SF_YBBRXB);
    edBRXB00_2->setCurrentText(male ? QStringLiteral("男") : QStringLiteral("女"));
    const QDate today = AppClock::now().date();
    const QString birth = InsuredBirthDate(X.value(QStringLiteral("csrq00")), State.InsuranceIdOther, X.value(QStringLiteral("brnl00")), today);
    edBRCSRQ_2->setText(birth);
    // The age is a difference of calendar years: a patient born in December 1990 shows 35 from the
    // first day of 2025.
    edBRLL00_2->setText(QString::number(today.year() - birth.left(4).toInt()));
    for (QLineEdit* e : {edBRZJBH_2, edBRZJLX_2, edBRJTDZ_2}) e->clear();
    for (QComboBox* c : {edBRMZ00_2, edBRZY00_2}) {
        c->setCurrentIndex(-1);
        if (c->isEditable()) c->setEditText(QString());
    }
    edTYDWMC_2->setText(X.value(QStringLiteral("dwmc00")));
    edBRFBMC_2->setText(QStringLiteral("医保"));
    edSFCZ00_2->setCurrentText(QStringLiteral("初诊"));
    // The box is read back rather than assumed to be 初诊, since a combo box that is not editable
    // ignores a text missing from its list.
    ckGetBLF000->setChecked(edSFCZ00_2->currentText() == QStringLiteral("初诊") && P.SF_GHCZSBBGBF == QLatin1String("Y"));
    edBRBLH0_2->setFocus();
}
