/*
 * Takes the visit chosen in the search list to its window: fee entry, fee correction or refund, as
 * the search window's mode says. For charging, the visit may first pass an insurance account read
 * and then one scheme, whose bridge must accept the person before that scheme's copy of the
 * fee-entry window is made. FillFeeEntryWindow then sets mode, ids and edits, and loads the visit
 * last. The scheme results stay in globals and in the bridges' result table, which the next
 * patient's run overwrites, so stale values are cleared before they are read. A step that returns
 * false or null ends the opening.
 */
#include "charging/openvisit.h"

#include "cards/cardcheck.h"
#include "charging/feeentrywindow.h"
#include "charging/visitsearch.h"
#include "foundation/db/datamodule.h"
#include "foundation/loginini.h"
#include "foundation/parametercache.h"
#include "foundation/session.h"
#include "foundation/text/dates.h"
#include "foundation/text/money.h"
#include "foundation/ui/inputdialogs.h"
#include "foundation/ui/messages.h"
#include "insurance/exchange.h"
#include "insurance/hginterface.h"
#include "insurance/schemebridges.h"
#include "platform/voicecaller/voicecaller.h"
#include "registration/registrationresult.h"
#include "shell/menurights.h"
#include "shell/windowregistry.h"

#include <QComboBox>
#include <QDate>
#include <QDialog>
#include <QLineEdit>
#include <QMetaObject>
#include <QSettings>

// Shows its own message when the class is not registered or is some other kind of window, so
// callers just test for null and stay silent. A widget of the wrong type is deleted here; deleting
// null does nothing.
TfrmMZSF_FYXX00_REG000* CreateSchemeFeeEntryWindow(const QString& className) {
    TWindowRequest r;
    r.className = className;
    QWidget* w = CreateRegisteredWindow(r);
    auto* f = qobject_cast<TfrmMZSF_FYXX00_REG000*>(w);
    if (!f) {
        delete w;
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("该医保接口的费用登记窗口尚未安装!"), IconWarning);
    }
    return f;
}

// One record per scheme, overwritten by each run of RunDistrictScheme. A run that fails halfway
// leaves it partly filled, so it is valid only after that function returned true.
TSchemeVisit EmployeeSchemeVisit;
TSchemeVisit ResidentSchemeVisit;
// The person row of the last employees' reply; the residents' row goes to InsuredPersonData below.
// When a reply has several rows, the last one stays.
TBridgeRow InsuredPersonFields;
TBridgeRow InsuredPersonData;

namespace {

// A missing key gives an empty text, which the id conversions in this code turn into 0.
QString field(const QVariantMap& m, const char* name) { return m.value(QString::fromLatin1(name)).toString(); }

void setText(QWidget* w, const QString& name, const QString& text) { SetFeeEntryField(w, name, text); }
// Looks for a line edit first and a combo box second; a name found as neither reads as empty.
QString textOf(QWidget* w, const QString& name) {
    if (auto* e = w->findChild<QLineEdit*>(name)) return e->text();
    if (auto* c = w->findChild<QComboBox*>(name)) return c->currentText();
    return {};
}

TfrmMZSF_FYXX00_REG000* createSchemeCopy(const QString& className) { return CreateSchemeFeeEntryWindow(className); }

// The disease dialog of a district scheme; cancelled (blank choice) when none is installed.
void chooseDisease(const QString& dialogClass, const QString& personText, TSchemeVisit& visit) {
    // Cleared before anything can return, so a missing or cancelled dialog leaves a blank choice
    // and not the last patient's disease and approval.
    visit.DiseaseCode.clear();
    visit.ApprovalNo.clear();
    TWindowRequest r;
    r.className = dialogClass;
    auto* d = qobject_cast<QDialog*>(CreateRegisteredWindow(r));
    if (!d) return;
    // Called by name because the dialog is known here only as a QDialog; the method has to be a
    // slot or invokable with one QString.
    QMetaObject::invokeMethod(d, "ShowPersonAndApprovals", Q_ARG(QString, personText));
    if (RunModal(*d) == QDialog::Accepted) {
        // the residents' dialog names its results Selected...
        const bool selected = d->property("SelectedDiseaseCode").isValid();
        visit.DiseaseCode = d->property(selected ? "SelectedDiseaseCode" : "DiseaseCode").toString();
        visit.ApprovalNo = d->property(selected ? "SelectedApprovalNo" : "ApprovalNo").toString();
        // the employees' dialog gives the chosen disease's check class back
        const QVariant checkClass = d->property("CheckClass");
        // A dialog without this property leaves the class "0" that RunDistrictScheme set just
        // before.
        if (checkClass.isValid()) visit.CheckItemClass = checkClass.toString();
    }
    delete d;
}

// The first pair of that name wins, whatever its case. A field the reply lacks reads as empty,
// like one sent empty.
QString pairValue(const TBridgeRow& row, const QString& name) {
    for (const auto& p : row)
        if (p.first.compare(name, Qt::CaseInsensitive) == 0) return p.second;
    return {};
}

}  // namespace

// Starts a bridge once: function table, then initialisation, then disease codes. The ready flag is
// a reference into the bridges object and is set only at the end, so after a failed step the next
// call tries everything again.
bool StartDistrictBridge(bool residents) {
    ISchemeBridges& b = SchemeBridges();
    bool& ready = residents ? b.HnBridgeReady : b.HnHisBridgeReady;
    if (ready) return true;
    const bool table = residents ? b.LoadHnBridgeFunctionTable() : b.LoadHnHisFunctionTable();
    if (!table) return false;
    if (!(residents ? b.InitHnBridge() : b.InitHnHisBridge())) return false;
    residents ? b.LoadHnBridgeDiseaseCodes() : b.LoadHnHisDiseaseCodes();
    ready = true;
    return true;
}

// Asks the scheme for the person, then for the approvals, then lets the operator choose a disease.
// Cancelling that choice does not fail the run: the result is still true, with disease code and
// approval number blank.
bool RunDistrictScheme(bool residents, const QVariantMap& visit, QString& personText, const QString& kind,
                       const QString& subScheme) {
    ISchemeBridges& b = SchemeBridges();
    TSchemeVisit& sv = residents ? ResidentSchemeVisit : EmployeeSchemeVisit;
    if (!StartDistrictBridge(residents)) return false;
    sv.IdNumber = field(visit, "BRZJBH").trimmed();
    // A visit without an identity number can still go on with a typed one; blank input ends the
    // run before the bridge is called.
    if (sv.IdNumber.isEmpty()) {
        QString typed;
        ShowInputDialog(QStringLiteral("请输入该病人的身份证号"), typed);
        sv.IdNumber = typed.trimmed();
        if (sv.IdNumber.isEmpty()) return false;
    }
    // Fills the parameters by position: the function number in slot 0, the identity number in slot
    // 1 and `rest` in every slot after that. A shorter list is padded to two so both slots exist.
    // The count handed over is one less than the list, so three parameters pass 2.
    auto call = [&](int index, const QString& function, const QString& rest) {
        TBridgeParams params;
        residents ? b.LoadHnBridgeParamNames(index, params) : b.LoadHnHisParamNames(index, params);
        if (params.isEmpty()) params.append({QString(), QString()});
        params[0].second = function;
        if (params.size() < 2) params.append({QString(), QString()});
        params[1].second = sv.IdNumber;
        for (int i = 2; i < params.size(); ++i) params[i].second = rest;
        QString result;
        if (residents) b.CallHnBridgeFunction(index, params, int(params.size()) - 1, result);
        else b.CallHnHisFunction(index, params, int(params.size()) - 1, result);
        // A bridge's result is a number: "01" or " 1" succeed as 1 does, "1x" does not.
        bool number = false;
        return result.trimmed().toInt(&number) == 1 && number;
    };
    // The reply's rows are read from this shared table, so rows left by an earlier query would be
    // taken for this person's.
    b.BridgeResultTable.clear();
    if (!call(5, QStringLiteral("4002"), QString())) return false;
    personText.clear();
    // the last patient's card and category go before this one's state is looked at
    sv.CardNo.clear();
    sv.PersonCategory.clear();
    // Returns false itself, so a caller can show the message and leave in one statement.
    auto refuse = [] {
        ShowCaptionedBox(QStringLiteral("错误"), QStringLiteral("该病人不是正常的“参保缴费”状态，不能进行医保收费!"), IconError);
        return false;
    };
    // A reply without the person carries no insured state either.
    if (b.BridgeResultTable.isEmpty()) return refuse();
    // Each row must show a normal state; a single other one refuses the person, even after good
    // rows. The text grows row by row, while card number and category end up as the last row's.
    for (const TBridgeRow& row : b.BridgeResultTable) {
        const QString status = pairValue(row, residents ? QStringLiteral("ZYYILCBZT") : QStringLiteral("JBYILCBZT")).trimmed();
        // The two schemes number their states differently: "3" is accepted for an employee but
        // refused for a resident, who needs "1" or "2". An empty or missing status is refused in
        // both.
        const bool normal = residents ? (status == QLatin1String("1") || status == QLatin1String("2")) : status == QLatin1String("3");
        if (!normal) return refuse();
        auto v = [&](const char* k) { return pairValue(row, QString::fromLatin1(k)); };
        // a code that is no whole number is an unknown code: its text stays empty
        auto code = [&](const char* k) {
            bool number = false;
            const int c = v(k).trimmed().toInt(&number);
            // For example " 2" gives 2, while "2x" or an empty text gives -1.
            return number ? c : -1;
        };
        if (residents) {
            personText += QStringLiteral("身份号码：") + v("GMSFHM") + QStringLiteral(",姓名：") + v("XM") + QStringLiteral(",性别：") +
                          GetResidentSexText(code("XB")) + QStringLiteral(",人员类别：") + GetResidentCategoryText(code("RYLB")) +
                          QStringLiteral(",参保日期：") + v("ZYYILCBRQ") + QStringLiteral(",参保状态：") +
                          GetInsuredStatusText(code("ZYYILCBZT")) + QStringLiteral(",医疗记帐金额：") + v("ZYYLKBJE") +
                          QStringLiteral(",结算方式：") + GetBillingModeText(code("JISFS"));
        } else {
            personText += QStringLiteral("身份号码：") + v("GMSFHM") + QStringLiteral(",医疗保险卡号：") + v("ZKBH") + QStringLiteral(",姓名：") +
                          v("XM") + QStringLiteral(",单位：") + v("DWMC") + QStringLiteral(",性别：") + v("XB") +
                          QStringLiteral(",出生日期：") + v("CSRQ") + QStringLiteral(",参保日期：") + v("JBYILCBRQ") +
                          QStringLiteral(",基本医疗记帐金额：") + v("JBYILKBJE") + QStringLiteral(",重大疾病补助可记帐金额：") + v("BCYLKBJE");
        }
        // Kept whole, since the text built above carries only some of the fields.
        if (residents) InsuredPersonData = row;
        else InsuredPersonFields = row;
        sv.CardNo = v("ZKBH").trimmed();
        sv.PersonCategory = v("RYLB").trimmed();
    }
    // The person's rows are copied by now; emptying the table keeps them from mixing with the
    // approvals that the next call brings.
    b.BridgeResultTable.clear();
    // the scheme's day is the server's, not the workstation's
    if (!call(2, QStringLiteral("1001"), GetServerDateText(QStringLiteral("YYYYMMDD")))) return false;
    // A kind given by the caller wins; without one, residents get "12" and employees "13".
    sv.VisitCategory = !kind.isEmpty() ? kind : residents ? QStringLiteral("12") : QStringLiteral("13");
    // Must come before the disease dialog, which may replace it with the check class of the chosen
    // disease.
    sv.CheckItemClass = QStringLiteral("0");
    // A sub-scheme text takes the place of the person text in the dialog only; the caller still
    // gets the person text back.
    chooseDisease(residents ? QStringLiteral("TfrmMZSF_pyjmyb_tsbz") : QStringLiteral("TfrmMZSF_pyyb_tsbz"),
                  subScheme.isEmpty() ? personText : subScheme, sv);
    return true;
}

namespace {

// What the railway replies tell about the person. Only indi_id is required; the others may stay
// empty.
struct TRailwayValues {
    QString indi_id, last_balance, idcard, insr_code, corp_name;
};

// Reads the card, looks the person up with function 1 and collects the values from the rows that
// follow. True only when a person number came back and the operator accepted the information
// dialog.
bool runRailwayScheme(TRailwayValues& out) {
    ISchemeBridges& b = SchemeBridges();
    if (!EnsureHgInterfaceReady()) return false;
    QString card;
    if (!b.ReadHgInsuranceCard(card)) return false;
    TBridgeParams params;
    b.LoadHgParamNames(1, params);
    while (params.size() < 4) params.append({QString(), QString()});
    // The list was padded to four, so slots 1 to 3 exist even when fewer names were loaded. Slot 0
    // stays as loaded.
    params[1].second = card;
    params[2].second = b.HgHospitalNo();
    params[3].second = QStringLiteral("11");
    QString result;
    b.CallHgFunction(1, params, 3, result);
    // Results are numbers: "10" is not below "9", and a text that is none stops the flow.
    if (!HgResultAtLeast(result, 1)) return false;
    // The first result picks the set to read next: exactly 1 reads set 2, and a larger one, such
    // as 2, reads set 3.
    const int index = result.trimmed().toInt() == 1 ? 2 : 3;
    TBridgeParams names;
    b.LoadHgParamNames(index, names);
    QString second;
    b.ReadHgResults(index, second);
    if (!HgResultAtLeast(second, 1)) return false;
    // The values may be spread over several rows. A later non-empty value replaces an earlier one,
    // but an empty or missing field does not: if row one has idcard and row two only last_balance,
    // both are kept.
    for (const TBridgeRow& row : b.BridgeResultTable) {
        auto take = [&](const char* k, QString& v) {
            const QString x = pairValue(row, QString::fromLatin1(k));
            if (!x.isEmpty()) v = x;
        };
        take("indi_id", out.indi_id);
        take("last_balance", out.last_balance);
        take("idcard", out.idcard);
        take("insr_code", out.insr_code);
        take("corp_name", out.corp_name);
    }
    // The fee-entry window takes this number as its card number, so without it there is nobody to
    // charge.
    if (out.indi_id.trimmed().isEmpty()) return false;
    TWindowRequest r;
    r.className = QStringLiteral("TfrmMZSF_gtyb_brxx");
    auto* d = qobject_cast<QDialog*>(CreateRegisteredWindow(r));
    if (!d) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("广铁医保的病人基本信息窗口尚未安装!"), IconWarning);
        return false;
    }
    return RunModalAndDelete(d) == QDialog::Accepted;
}

// The account read of step 2: false when the visit must not open.
bool ReadInsuranceAccount(const QVariantMap& visit, TAccountReadValues& reply) {
    // True means the visit may open, whether or not an account was read; the reply is filled only
    // after a completed exchange. False comes from a request that could not be written or an
    // exchange that was not accepted.
    const qint64 patient = field(visit, "BRID00").toLongLong();
    QString ybid, ybkh, yblb, rural;
    {
        // The inner block ends the query before the questions and the exchange dialog wait for the
        // operator. The left join keeps a patient whose insurance category has no row in
        // ic_ybbrlb.
        DbQuery q(&dm().DBHis);
        q.SetSql(QStringLiteral(
            "select b.YBID00, b.YBKH00, b.yblb00, i.sfxnh0 from bm_brxxb0 b"
            " left join ic_ybbrlb i on i.fbbh00 = b.fbbh00 and i.yblb00 = b.yblb00 where b.BRID00 = :b"));
        q.Bind(QStringLiteral("b"), patient);
        q.Open();
        ybid = q.Field(0).AsString().trimmed();
        ybkh = q.Field(1).AsString().trimmed();
        yblb = q.Field(2).AsString().trimmed().toUpper();
        rural = q.Field(3).AsString().trimmed();
    }
    const QString regInsurance = field(visit, "YBGHH0").trimmed();
    // Either number marks the patient as insured, with "0" counting as none. A patient with YBID00
    // "0" but a visit with YBGHH0 "123" is insured.
    const bool insured = !ybid.isEmpty() && ybid != QLatin1String("0")
                             ? true
                             : (!regInsurance.isEmpty() && regInsurance != QLatin1String("0"));
    // Uninsured patients, and those whose category has sfxnh0 "1", open without an account read.
    if (!insured || rural == QLatin1String("1")) return true;
    // A text comparison: an id starting with a digit sorts before "A", so "01" is no letter site
    // and "B1" is one.
    const bool letterSite = LoginSession.ServerHospitalId >= QLatin1String("A");
    bool offer;
    // With LBBH00 "0" at a site that is not a letter site, the read is offered whatever the
    // parameter says. Otherwise the parameter must start with Y and the patient needs an insurance
    // id of their own; the visit's registration number alone is not enough.
    if (field(visit, "LBBH00") == QLatin1String("0") && !letterSite)
        offer = true;
    else
        offer = GetCS(QStringLiteral("SF_YJJGHFYDJQDQYBZH"), QStringLiteral("N")).startsWith(u'Y') && !ybid.isEmpty() &&
                ybid != QLatin1String("0");
    if (!offer) return true;
    // Answering no still opens the visit, just with an empty reply.
    if (!AskYesNo(QStringLiteral("该病人是医保病人,是否要先读取该病人医保账户信息?"), QStringLiteral("确认"))) return true;
    PromptInsertCard(2);
    // Directory and flag are global, so both branches set both; otherwise the previous patient's
    // choice would carry over into this exchange.
    if (yblb == QLatin1String("Z")) {
        CurrentExchangeDir = LoginIniSettings.RailwayDir;
        RailwayPatientFlag = true;
    } else {
        CurrentExchangeDir = LoginIniSettings.InsuranceDir;
        RailwayPatientFlag = false;
    }
    if (!WriteInsuranceRequest(QStringLiteral("门诊挂号_刷卡"), QString())) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("医保接口文件生成失败,医保操作失败!"), IconWarning);
        return false;
    }
    // Once the operator has agreed to the read, giving up the exchange stops the opening, unlike
    // answering no above.
    if (RunInsuranceExchangeWait(QStringLiteral("Timer_GouKa")) != QDialog::Accepted) return false;
    reply.cardno = InsuranceExchangeState.value(QStringLiteral("cardno"));
    reply.xming0 = InsuranceExchangeState.value(QStringLiteral("xming0"));
    reply.mzlsh0 = InsuranceExchangeState.value(QStringLiteral("mzlsh0"));
    reply.ghksmc = InsuranceExchangeState.value(QStringLiteral("ghksmc"));
    reply.grzhye = InsuranceExchangeState.rawValue(QStringLiteral("grzhye"));
    if (reply.grzhye.isEmpty()) reply.grzhye = InsuranceExchangeState.value(QStringLiteral("grzhye"));
    // A failed save is reported but does not stop the visit: the values read are already in the
    // reply and still reach the window.
    try {
        StoreInsuranceAccountRead(patient, reply.cardno, reply.grzhye);
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("保存医保账户信息失败"), e.message());
    }
    return true;
}

// Opens the ordinary fee-entry window without a scheme. Null means the window was closed again
// because the visit has no proper registration yet.
QWidget* openFeeEntry(const QVariantMap& visit, const QString& mode, int restriction, const QString& typedCard,
                      const TAccountReadValues& reply) {
    auto* w = new TfrmMZSF_FYXX00_REG000;
    FillFeeEntryWindow(w, visit, mode, restriction, typedCard, reply, QString());
    w->show();
    // The check reads the filled edit, so it has to follow the fill. This department name stands
    // for a visit registered without department and type.
    if (textOf(w, QStringLiteral("edGHKS00")) != QStringLiteral("挂号科")) return w;
    if (AskYesNo(QStringLiteral("你之前挂的号没有挂号科室和挂号类别，是否进行挂号！"), QStringLiteral("提示"))) {
        // The registration window gets the visit id and belongs to the fee-entry window, which
        // stays open beneath it.
        auto* g = new TFRMMZSF_BRZSGH(w);
        g->Edit1->setText(field(visit, "GHID00"));
        g->show();
        return w;
    }
    ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("在没有进行正式挂号前不能进行费用登记!"), IconInformation);
    w->close();
    // The caller enters this null under the visit id too, so a reader of opened_ has to expect
    // entries without a window.
    return nullptr;
}

// Opens the correction or refund window through the registry, passing the visit as named
// arguments. Null when the operator lacks the right or the window is not installed.
QWidget* openCorrectionOrRefund(const QString& className, const QVariantMap& visit, const QString& typedCard,
                                const QString& specialRefund) {
    const bool refund = className.endsWith(QLatin1String("TuiKuan"));
    // The right is checked before a window exists. A refund's right depends on the special refund
    // flag; a correction has one fixed right.
    if (!OperatorMayOpen(refund ? RefundRightOf(specialRefund) : QStringLiteral("Action_FY_TF"))) return nullptr;
    TWindowRequest r;
    r.className = className;
    if (refund) r.args.append({QStringLiteral("SetTKSFBXZBR_Tuikuan"), specialRefund});
    r.args.append({QStringLiteral("PatientId"), field(visit, "BRID00")});
    r.args.append({QStringLiteral("InsuranceRegNo"), field(visit, "YBGHH0")});
    r.args.append({QStringLiteral("edICKH01"), typedCard});
    r.args.append({QStringLiteral("edMZH000"), field(visit, "GHH000")});
    r.args.append({QStringLiteral("edBRXM00"), field(visit, "XM0000")});
    r.args.append({QStringLiteral("edXB0000"), field(visit, "XB0000")});
    r.args.append({QStringLiteral("edCSRQ00"), FormatChineseDate(field(visit, "CSRQ00"))});
    r.args.append({QStringLiteral("edFBBH00"), field(visit, "FBBH00")});
    r.args.append({QStringLiteral("edFBMC00"), field(visit, "FBMC00")});
    r.args.append({QStringLiteral("edBRBLH0"), field(visit, "BRBLH0")});
    r.args.append({QStringLiteral("edGHKS00"), field(visit, "GHKSMC")});
    // The department number here and the fee category id below go to the refund window only.
    if (refund) r.args.append({QStringLiteral("edGHKSBH"), field(visit, "GHKS00")});
    r.args.append({QStringLiteral("edGHLB00"), field(visit, "GHLBMC")});
    if (refund) r.args.append({QStringLiteral("edJFLBID"), field(visit, "LBBH00")});
    r.args.append({QStringLiteral("edBRLB00"), field(visit, "JFLBMC")});
    r.args.append({QStringLiteral("LoadPatient"), field(visit, "BRID00")});
    QWidget* w = CreateRegisteredWindow(r);
    if (!w) {
        ShowCaptionedBox(QStringLiteral("提示"),
                         refund ? QStringLiteral("门诊费用退款处理窗口尚未安装,不能退款!")
                                : QStringLiteral("门诊费用更正处理窗口尚未安装,不能更正!"),
                         IconWarning);
        return nullptr;
    }
    w->show();
    return w;
}

}  // namespace

// Fills an edit or combo box by object name. An unknown name is ignored without notice, so one
// list of fields can serve windows that lack some of them; a mistyped name goes unnoticed too.
void SetFeeEntryField(QWidget* w, const QString& name, const QString& text) {
    if (auto* e = w->findChild<QLineEdit*>(name)) {
        e->setText(text);
        return;
    }
    if (auto* c = w->findChild<QComboBox*>(name)) {
        // A fixed list takes only its own entries: a text it lacks gives -1 from findText, which
        // is raised to 0 and selects the first entry.
        if (c->isEditable()) c->setEditText(text);
        else c->setCurrentIndex(std::max(0, c->findText(text)));
    }
}

// Finds the GHQXBZ value of the visit's registration type. A null value, an unknown registration
// number or an unmatched type all give 0; OpenSelectedVisit refuses charging on 3.
int RegistrationRestrictionOf(const QString& registrationNo) {
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral(
        "select coalesce(l.GHQXBZ, 0) from sf_brxxb0 r join BM_GHLBB0 l on r.GHLB00 = l.LBBH00::text where r.GHH000 = :g"));
    q.Bind(QStringLiteral("g"), registrationNo);
    q.Open();
    return q.IsEmpty() ? 0 : q.Field(0).AsInteger();
}

// Balance and card number are saved independently: a balance that is no amount is skipped while
// the card is still stored, and the other way round. With neither usable, no transaction is
// started.
void StoreInsuranceAccountRead(qint64 patientId, const QString& cardNo, const QString& balance) {
    const std::optional<Money> amount = Money::tryParse(balance.trimmed());
    const QString card = cardNo.trimmed();
    if (!amount && card.isEmpty()) return;
    // Both writes share this one transaction.
    dm().RunShortTransaction([&](DbQuery& q) {
        if (amount) {
            q.SetSql(QStringLiteral("call SP_SF_BRZHXX_YBZHYE(cast(:b as numeric), cast(:ye as numeric))"));
            q.Bind(QStringLiteral("ye"), amount->toDbText());
            q.Bind(QStringLiteral("b"), patientId);
            q.ExecSQL();
        }
        if (!card.isEmpty()) {
            // An unchanged number updates no row. The coalesce is needed for patients without a
            // card: a null compared with <> is never true, so their first card would not be
            // stored.
            q.SetSql(QStringLiteral(
                "update bm_brxxb0 set YBKH00 = :k where BRID00 = :b and coalesce(trim(YBKH00), '') <> :k"));
            q.Bind(QStringLiteral("k"), card);
            q.Bind(QStringLiteral("b"), patientId);
            q.ExecSQL();
        }
    });
}

// Fills an ordinary or scheme window from the visit. The order matters: mode and ids first, then
// the edits, then the announcement that reads them back, and LoadVisit at the end.
void FillFeeEntryWindow(TfrmMZSF_FYXX00_REG000* w, const QVariantMap& visit, const QString& mode, int restriction,
                        const QString& typedCardNo, const TAccountReadValues& reply, const QString& scheme,
                        bool announce, const QString& railwaySubScheme) {
    w->RegistrationRestriction = restriction;
    // The railway window already has its person number and balance from the scheme, and the
    // account reply would overwrite them.
    if (scheme != QLatin1String("gtyb")) {
        setText(w, QStringLiteral("edcardno"), reply.cardno);
        setText(w, QStringLiteral("edGRZHYE"), reply.grzhye);
    }
    setText(w, QStringLiteral("edXMING0"), reply.xming0);
    setText(w, QStringLiteral("edMZLSH0"), reply.mzlsh0);
    setText(w, QStringLiteral("edGHKSMC"), reply.ghksmc);
    setText(w, QStringLiteral("edBRICKH"), typedCardNo);
    setText(w, QStringLiteral("edFBBH00"), field(visit, "FBBH00"));
    // A lambda because the ordinary window takes the ids before its mode and the scheme copies
    // after it.
    auto ids = [&] {
        w->VisitId = field(visit, "GHID00").toLongLong();
        w->PatientId = field(visit, "BRID00").toLongLong();
        w->InsuranceRegNo = field(visit, "YBGHH0");
    };
    if (scheme.isEmpty()) {
        ids();
        w->SetMode(mode);
    } else {
        // The scheme copies take their mode before the visit ids.
        w->SetMode(mode);
        if (scheme == QLatin1String("gtyb")) QMetaObject::invokeMethod(w, "SetSubScheme", Q_ARG(QString, railwaySubScheme));
        ids();
    }
    setText(w, QStringLiteral("edYBMC00"), field(visit, "YBMC00"));
    setText(w, QStringLiteral("edMZH000"), field(visit, "GHH000"));
    setText(w, QStringLiteral("edBRXM00"), field(visit, "XM0000"));
    setText(w, QStringLiteral("edXB0000"), field(visit, "XB0000"));
    setText(w, QStringLiteral("edCSRQ00"), FormatChineseDate(field(visit, "CSRQ00")));
    setText(w, QStringLiteral("edFBMC00"), field(visit, "FBMC00"));
    setText(w, QStringLiteral("edBRBLH0"), field(visit, "BRBLH0"));
    setText(w, QStringLiteral("edGHKS00"), field(visit, "GHKSMC"));
    setText(w, QStringLiteral("edGHKS01"), field(visit, "GHKS00"));
    setText(w, QStringLiteral("edGHLB00"), field(visit, "GHLBMC"));
    setText(w, QStringLiteral("edBRLB00"), field(visit, "JFLBMC"));
    setText(w, QStringLiteral("edJZKS00"), field(visit, "JZKS00"));
    setText(w, QStringLiteral("edJZYS00"), field(visit, "JZYS00"));
    setText(w, QStringLiteral("edJZYSxm"), field(visit, "JZYSXM"));
    w->RegFeeDocNo = field(visit, "DJH000").toLongLong();
    // The texts come from the window's edits, so name, sex and fee type must be filled by now.
    // They are joined by single spaces.
    if (announce)
        SendVoiceShowRequest(QStringLiteral("1"), textOf(w, QStringLiteral("edBRXM00")) + QLatin1Char(' ') +
                                                  textOf(w, QStringLiteral("edXB0000")) + QLatin1Char(' ') +
                                                  textOf(w, QStringLiteral("edFBMC00")));
    // Last, because the load should find mode, ids and edits in place. A missing LBBH00 is passed
    // as 0.
    w->LoadVisit(field(visit, "LBBH00").toInt());
}

// Re-reads the chosen visit and branches on the mode. For charging, the schemes are tried in the
// order residents, employees, railway; a visit that matches none, or whose question is answered
// no, gets the ordinary window. An opened window is recorded under its visit id.
void TfrmMZSF_FYXX00_Search::OpenSelectedVisit() {
    const int row = CurrentRow();
    if (row < 0 || row >= Rows().size()) return;
    // A copy, so merging the current values below leaves the list's own row alone.
    QVariantMap visit = Rows().at(row);
    const qint64 visitId = field(visit, "GHID00").toLongLong();
    try {
        // The registration desk may have given the registration back since the list was read.
        const QVariantMap current = ReadActiveVisit(visitId);
        // Nothing found means the registration was given back, so the outdated list is closed and
        // the operator has to search again.
        if (current.isEmpty()) {
            CloseList();
            ShowCaptionedBox(QStringLiteral("提示"),
                             QStringLiteral("挂号号") + field(visit, "GHH000").trimmed() +
                                 QStringLiteral("已退号,请重新查找!"),
                             IconWarning);
            return;
        }
        // Current values replace those of the list; columns only the list has are kept.
        for (auto it = current.begin(); it != current.end(); ++it) visit.insert(it.key(), it.value());
        if (Mode == QStringLiteral("收费登记") || Mode == QStringLiteral("代办费录入")) {
            RegistrationRestriction = RegistrationRestrictionOf(field(visit, "GHH000"));
            if (RegistrationRestriction == 3) {
                ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("挂的号别，不能进行收费！"), IconInformation);
                return;
            }
            TAccountReadValues reply;
            // Only the normal charging mode reads the account; the other mode goes on with an
            // empty reply.
            if (Mode == QStringLiteral("收费登记") && !ReadInsuranceAccount(visit, reply)) return;
            const QString fbmc = field(visit, "FBMC00").trimmed();
            // The question comes last in the condition, so it is asked only when the parameter is
            // on and the insurance name matches. This scheme is matched by part of YBMC00, the two
            // below by the whole of FBMC00.
            if (GetCS(QStringLiteral("SF_SFQYPYJMYBJK"), QStringLiteral("N")) == QLatin1String("Y") &&
                field(visit, "YBMC00").contains(QStringLiteral("番禺居民医保")) &&
                AskYesNo(QStringLiteral("该病人为番禺居民医保病人,是否连番禺居民医保接口？"), QStringLiteral("提示"))) {
                QString person;
                // After a yes, a failed scheme ends the opening; it does not fall back to the
                // ordinary window.
                if (!RunDistrictScheme(true, visit, person)) return;
                if (auto* w = createSchemeCopy(QStringLiteral("TfrmMZSF_FYXX00_REG000_pyjmyb"))) {
                    // the window's load writes its caption
                    FillFeeEntryWindow(w, visit, Mode, RegistrationRestriction, TypedCardNo, reply, QStringLiteral("pyjmyb"));
                    w->show();
                    opened_.insert(visitId, w);
                }
                return;
            }
            if (GetCS(QStringLiteral("SF_SFQYPYYBJK"), QStringLiteral("N")) == QLatin1String("Y") && fbmc == QStringLiteral("番禺医保") &&
                AskYesNo(QStringLiteral("该病人为番禺医保病人,是否连番禺医保接口？"), QStringLiteral("提示"))) {
                QString person;
                if (!RunDistrictScheme(false, visit, person)) return;
                if (auto* w = createSchemeCopy(QStringLiteral("TfrmMZSF_FYXX00_REG000_pyyb"))) {
                    FillFeeEntryWindow(w, visit, Mode, RegistrationRestriction, TypedCardNo, reply, QStringLiteral("pyyb"));
                    // Must follow the fill, since the load inside it writes a caption of its own
                    // that would replace this one.
                    w->setWindowTitle(QStringLiteral("门诊病人费用登记(番禺限额项目登记)"));
                    w->show();
                    opened_.insert(visitId, w);
                }
                return;
            }
            if (GetCS(QStringLiteral("SF_SFQYGTYBJK"), QStringLiteral("N")) == QLatin1String("Y") && fbmc == QStringLiteral("广铁医保") &&
                AskYesNo(QStringLiteral("该病人为广铁医保病人,是否连广铁医保接口？"), QStringLiteral("提示"))) {
                TRailwayValues rail;
                if (!runRailwayScheme(rail)) return;
                if (auto* w = createSchemeCopy(QStringLiteral("TfrmMZSF_FYXX00_REG000_gtyb"))) {
                    // These edits are set before the fill, which leaves card number and balance
                    // alone for "gtyb", so the values are in place when the visit loads.
                    setText(w, QStringLiteral("edcardno"), rail.indi_id);
                    setText(w, QStringLiteral("edGRZHYE"), rail.last_balance);
                    setText(w, QStringLiteral("edGRSFZH"), rail.idcard);
                    setText(w, QStringLiteral("edGRBXH0"), rail.insr_code);
                    setText(w, QStringLiteral("edCBDWMC"), rail.corp_name);
                    // the sub-scheme's caption (balance, insurance number, employer) stands
                    FillFeeEntryWindow(w, visit, Mode, RegistrationRestriction, TypedCardNo, reply, QStringLiteral("gtyb"));
                    w->show();
                    opened_.insert(visitId, w);
                }
                return;
            }
            opened_.insert(visitId, openFeeEntry(visit, Mode, RegistrationRestriction, TypedCardNo, reply));
            return;
        }
        if (Mode == QStringLiteral("退费")) {
            opened_.insert(visitId, openCorrectionOrRefund(QStringLiteral("TfrmMZSF_FYXX00_TuiFei"), visit, TypedCardNo, SpecialRefundFlag));
            return;
        }
        if (Mode == QStringLiteral("退款")) {
            DbQuery q(&dm().DBHis);
            // An aggregate without grouping returns one row even when no fee matches, and the
            // coalesce makes that case 0.
            q.SetSql(QStringLiteral("select coalesce(max(JFLBID), 0) from sf_brfy00 where BRID00 = :b and mzh000 = :g"));
            q.Bind(QStringLiteral("b"), field(visit, "BRID00").toLongLong());
            q.Bind(QStringLiteral("g"), field(visit, "GHH000"));
            q.Open();
            const int category = q.Field(0).AsInteger();
            q.Close();
            const QString card = GetPatientCardNo(field(visit, "BRID00").toLongLong());
            // A patient with a card must have it read first, if the visit has fees with a
            // category. With category 2 and card "123", an empty entry is refused; with category 0
            // the card is not asked for.
            if (category != 0 && !card.isEmpty() && TypedCardNo.trimmed() != card) {
                ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("非法操作,该病人是持卡病人,请先读卡后再进行本操作!"), IconInformation);
                return;
            }
            if (field(visit, "FBBH00").trimmed() == QLatin1String("99")) {
                ShowCaptionedBox(QStringLiteral("非法操作提示"), QStringLiteral("该病人是体检病人,不能进行退款操作!"), IconWarning);
                return;
            }
            opened_.insert(visitId, openCorrectionOrRefund(QStringLiteral("TfrmMZSF_FYXX00_TuiKuan"), visit, TypedCardNo, SpecialRefundFlag));
        }
    } catch (const EDatabaseError& e) {
        // Database errors of the steps above end here with a message; only a failed save of the
        // account read is handled earlier, and that one lets the visit open.
        ShowDbError(QStringLiteral("错误"), QStringLiteral("打开病人信息失败"), e.message());
    }
}
