// The scheme windows' save and scheme codes: fee entry's charge in one server call with the
// scheme's settlement bound after its own, then the payment, the commit, the invoices and the
// follow-on; the codes a submission checks and sends, looked up as the window's profile says.
#include "charging/cashzf.h"
#include "charging/employeescheme.h"
#include "charging/feecharge.h"
#include "charging/feecoverage.h"
#include "charging/prescriptionlock.h"
#include "charging/schemewindow.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "foundation/text/numbers.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "foundation/ui/windowplacement.h"
#include "printing/lists/prescriptionlist.h"
#include "printing/printframe.h"
#include "printing/recorddocs.h"

#include <QComboBox>
#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>

namespace {

bool scOn(const QString& v) { return v.trimmed() == QLatin1String("Y"); }

QString scText(const TfrmMZSF_FYXX00_SchemeBase& w, const char* name) {
    const QLineEdit* e = w.Edit(QString::fromLatin1(name));
    return e ? e->text().trimmed() : QString();
}

// A visit linked to the scheme: its registration number there is neither blank nor "0".
bool scLinked(const QString& regNo) {
    const QString t = regNo.trimmed();
    return !t.isEmpty() && t != QLatin1String("0");
}

}  // namespace

void TfrmMZSF_FYXX00_SchemeBase::SetSchemeSettlement(const TSchemeSettlement& settlement) {
    settlement_ = settlement;
    ApplyState();
}

void TfrmMZSF_FYXX00_SchemeBase::btnOKClick() {
    if (saving_ || !settlement_.active()) return;  // F12 held, or the confirmation and F12 together
    saving_ = true;
    PresettlementFlag = QStringLiteral("N");
    OkButton()->setEnabled(false);
    QPointer<TfrmMZSF_FYXX00_SchemeBase> self(this);
    try {
        ComputeTotals();
        SaveCharge();
    } catch (const EDatabaseError& e) {
        // nothing of the attempt stays, and the same document number saves again
        RollBackQuietly();
        SchemeRolledBack();
        ShowDbError(QStringLiteral("操作失败"), QStringLiteral("系统错误,操作失败!请查看详细信息了解错误原因!"), e.message());
    } catch (const std::exception& e) {
        RollBackQuietly();
        SchemeRolledBack();
        ShowDbError(QStringLiteral("操作失败"), QStringLiteral("系统错误,操作失败!请查看详细信息了解错误原因!"),
                    QString::fromUtf8(e.what()));
    }
    if (!self) return;
    saving_ = false;
    ApplyState();
}

bool TfrmMZSF_FYXX00_SchemeBase::SaveCharge() {
    const TLoadedParameters& P = LoadedParameters;
    FeeEntryModel& m = Model();
    InsuranceDocNo = QStringLiteral("0");
    SettlementNo = 0;
    OkButton()->setEnabled(false);
    PresettlementFlag = QStringLiteral("N");
    if (LoginSession.WindowNo.trimmed().isEmpty()) LoginSession.WindowNo = QStringLiteral("0");

    // an order number that is no number was never the desk's: nothing is written
    for (int i = 301; i <= 600 && i < m.DocumentSlots.size(); ++i) {
        const QString no = m.DocumentSlots[i].trimmed();
        if (no.isEmpty()) continue;
        bool number = false;
        no.toLongLong(&number);
        if (!number) {
            ShowCaptionedBox(QStringLiteral("错误提示"), QStringLiteral("医技的单据号不是合法的数值!请与系统管理员联系!"), IconError);
            RollBackQuietly();
            return false;
        }
    }

    const bool linked = scLinked(InsuranceRegNo);
    auto* sex = findChild<QComboBox*>(QStringLiteral("edXB0000"));
    TChargeRequest r;
    r.patientId = PatientId;
    r.name = scText(*this, "edBRXM00");
    r.sex = sex ? sex->currentText().trimmed() : QString();
    if (r.name.isEmpty()) r.name = QStringLiteral("未知");
    if (r.sex.isEmpty()) r.sex = QStringLiteral("未知");
    r.recordNo = scText(*this, "edBRBLH0");
    r.visitId = VisitId;
    r.registrationNo = scText(*this, "edMZH000");
    r.accountName = AccountCombo()->currentText().trimmed();
    r.accountCategory = AccountCategory;
    r.feeClass = ParseIntOrZero(scText(*this, "edFBBH00"));
    r.insuranceKind = InsuranceKind;
    r.insurancePatientKind = InsurancePatientKind;
    r.insured = !profile_.insuredByLink || linked;
    r.chargeAsTruePrescription =
        !profile_.trueSelfPayName.isEmpty() && Edit(QStringLiteral("edYBMC00"))->text().contains(profile_.trueSelfPayName);
    r.invoiceSerial = scText(*this, "edFPXH00");
    FillChargeRows(m, r);
    const QString regDept = scText(*this, "edJZKS00"), regDoctor = scText(*this, "edJZYS00");
    for (TChargeRow& x : r.rows) {
        x.orderDept = regDept.isEmpty() ? x.dept : regDept;
        x.orderDoctor = regDoctor.isEmpty() || regDoctor == u"0" ? x.doctor : regDoctor;
    }
    // the registration fee kept on account is charged in cash with these lines
    bool regFeeLines = false;
    for (int row = 1; row < m.rows.RowCount() && !regFeeLines; ++row)
        regFeeLines = m.rows.InUse(row) && m.rows.Hidden(FeeHid::DocKind, row).trimmed() == u"2";
    r.regFeeToCash = m.FeeClass == 3 && scOn(P.SF_YJJGHZXJ) && AccountCategory == 0 && regFeeLines;
    if (profile_.classLogs) {
        // the class and ratio changes at this desk are logged under either parameter
        r.ratiosEditable = scOn(P.SF_GFBRXJJSSFKXFB) || scOn(P.SF_GFBRXJJSSFKXGZFBL);
        r.feeClassChanged = r.ratiosEditable;
        r.loadedFeeClass = ParseIntOrZero(LoadedFeeClassNo);
        r.feeClassChangeReason = FeeClassChangeReason;
        r.ratioChangeReason = RatioChangeReason;
        r.ratioOldInsured = LoadedFeeClassNo == u"3" && r.feeClass != 3 ? 1 : 0;
    }
    r.letterCodedSite = m.settings.letterCodedSite;
    r.operatorId = LoginSession.OperatorId;
    r.operatorName = LoginSession.OperatorName;
    r.operatorDept = LoginSession.DeptId;
    r.windowNo = ParseIntOrZero(LoginSession.WindowNo);
    r.lockHolderLog = LoginSession.LoginLogNo;
    r.lockHolderWindow = Locks().WindowId();
    r.cashTotal = Money::parse(scText(*this, "edZFJE00"));
    r.accountTotal = Money::parse(scText(*this, "edJZJE00"));
    r.otherTotal = Money::parse(scText(*this, "edGFJE00"));
    // The settlement's total is the lines' (what the scheme settled, compared before any
    // rounding); the bind books the fund's part, and the mask rounds only the cash the patient pays.
    r.cashDue = r.cashTotal;
    r.cashRounded = r.cashTotal;
    r.schemeDocNo = settlement_.docNo;
    QJsonObject sub;
    sub[QStringLiteral("jzjlh")] = settlement_.visitRecordNo;
    sub[QStringLiteral("jsywh")] = settlement_.settlementBusinessNo;
    sub[QStringLiteral("sbzfje")] = settlement_.fund.toDbText();
    sub[QStringLiteral("zfje")] = settlement_.selfPay.toDbText();
    if (settlement_.hasHospitalShare) {
        sub[QStringLiteral("yyfdje")] = settlement_.hospital.toDbText();
        sub[QStringLiteral("zyzje")] = settlement_.schemeTotal.toDbText();
        sub[QStringLiteral("jsrq")] = settlement_.settledOn;
    }
    r.schemeSubmission = QString::fromUtf8(QJsonDocument(sub).toJson(QJsonDocument::Compact));
    r.schemeBind = profile_.bindProcedure;
    PublishSharedValues();
    PublishExchangeValues();

    const TChargeResult res = SaveChargeOnServer(r);
    if (!res.ok) {
        LastUserMessage = res.userMessage;
        LastSystemMessage = res.systemMessage;
        LastFailedStep = res.step;
        RollBackQuietly();
        if (SchemeSaveRefused(res.step, res.userMessage, res.systemMessage)) return false;
        if (res.step == QStringLiteral("SP_YJ_YWZXGD")) {
            ShowDetailMessage(windowTitle(), res.userMessage, QString());
        } else {
            ShowDetailMessage(QStringLiteral("操作失败"),
                              res.step == QStringLiteral("SP_SF_BRFY00_REG000")
                                  ? QStringLiteral("病人费用登记失败,请核对病人的账户金额是否足够或查看详细信息查找登记失败原因!")
                                  : res.userMessage,
                              res.systemMessage);
        }
        // the registration fee's hand-over is not a line's fault
        if (res.step != QStringLiteral("SP_SF_YJJGHZXJ_EDIT00")) Grid()->setFocus();
        return false;  // the submission stays: F12 saves again with the same document number
    }
    PatientId = res.patientId;
    FeeDocNo = res.feeDocNo;
    SettlementNo = res.settlementNo;
    PaymentDocNo = res.paymentDocNo;
    if (!res.invoiceSerial.isEmpty()) Edit(QStringLiteral("edFPXH00"))->setText(res.invoiceSerial);
    // the cash is what the settlement says after the bind; a linked visit's is rounded by the mask
    CashDue = res.settledCash;
    if (linked) CashDue = Money::parse(CashDue.format(P.XT_YBJEQZ.isEmpty() ? QStringLiteral("0.00") : P.XT_YBJEQZ));
    Edit(QStringLiteral("edHJJE00"))->setText(res.settledTotal.toString(2));
    Edit(QStringLiteral("edZFJE00"))->setText(CashDue.toString(2));
    Edit(QStringLiteral("edJZJE00"))->setText(res.settledAccount.toString(2));
    if (!SchemeStepsInUnit()) {
        RollBackQuietly();
        Grid()->setFocus();
        return false;
    }
    // the payment dialog commits the charge with its payment lines, or its Cancel undoes it
    SetChargeAwaitsPayment(true);
    if (!CollectPayment()) {
        SetChargeAwaitsPayment(false);
        RollbackWork();
        Grid()->setFocus();
        return false;
    }
    SetChargeAwaitsPayment(false);
    CommitWork();  // nothing due opened no dialog to commit it
    settlement_ = TSchemeSettlement();
    ApplyState();
    SchemeCharged();  // the scheme's own window has the last word on its buttons
    try {
        PrintChargeInvoices();
        if (scOn(P.SF_SFDYQD)) PrintPrescriptionFeeList(QString::number(SettlementNo), scText(*this, "edMZH000"));
    } catch (const std::exception& e) {
        // the cashier is told to reprint; why it failed goes to the log
        qWarning() << "invoice of settlement" << SettlementNo << "not printed:" << e.what();
        ShowCaptionedBox(QStringLiteral("打印失败"), QStringLiteral("打印失败，请重新补打本发票!"), IconQuestion);
    } catch (...) {
        ShowCaptionedBox(QStringLiteral("打印失败"), QStringLiteral("打印失败，请重新补打本发票!"), IconQuestion);
    }
    try {
        PrintTreatmentSheets(FeeDocNo, PatientId);
    } catch (...) {
        qWarning() << "treatment sheets of" << FeeDocNo << "not printed";
    }
    if (!SchemeAfterPrinting()) return true;
    OfferNextPatient(QStringLiteral("病人费用登记成功! 是否继续对其它病人进行收费登记吗?"));
    return true;
}

bool TfrmMZSF_FYXX00_SchemeBase::CollectPayment() {
    const TLoadedParameters& P = LoadedParameters;
    if (CashDue <= Money::fromUnits(10)) return true;  // 0.001 or less
    TfrmMZSF_CASHZF dlg(this);
    PreparePayment(dlg);
    // the cash line as the desk rounds what it takes: to the jiao (upwards under SF_ZY_FFJJ) or by the parameter
    QString amount;
    if (!scOn(P.SF_SFCYSSWR)) amount = RoundMoneyByParam(CashDue).toString(2);
    else if (scOn(P.SF_ZY_FFJJ)) amount = (CashDue + Money::fromUnits(490)).format(QStringLiteral("0.0"));
    else amount = CashDue.format(QStringLiteral("0.0"));
    const QStringList line{QString(), QStringLiteral("现金"), QStringLiteral("人民币"), amount, QStringLiteral("1.00"), amount};
    for (int c = 1; c < line.size(); ++c) dlg.SGrid->setItem(0, c, new QTableWidgetItem(line[c]));
    dlg.edHBLX00->setCurrentText(QStringLiteral("人民币"));
    dlg.edHL0000->setText(QStringLiteral("1.00"));
    dlg.edZHJE00->setText(QStringLiteral("0"));
    dlg.StartPayment(static_cast<double>(PaymentDocNo));
    PlaceAtDesignedTop(&dlg, 220, this);
    const QString defer = P.MZSF_FYBXJJZYXQC.trimmed().left(1).toUpper();
    dlg.BtnCancel->setFixedWidth(0);
    dlg.BtnCancel->setVisible(AccountCategory == 0 && defer == u"Y" && PatientFeeClass != 3);
    if (profile_.wideCancel && AccountCategory == 0 && defer == u"G") {
        dlg.BtnCancel->setFixedWidth(80);
        dlg.BtnCancel->setVisible(true);
    }
    return RunModal(dlg) == QDialog::Accepted;
}

// ---- scheme codes ----

namespace {

// A row a code check or the upload reads: its item or drug, and whether the scheme sees a drug
// (a decoction fee under a prescription is a fee item).
struct TCodeRow {
    int row = 0;
    bool drug = false;
    QString id, name;
};

QList<TCodeRow> scCodeRows(const FeeGridRows& g) {
    QList<TCodeRow> out;
    for (int r = 1; r < g.RowCount(); ++r) {
        const QString name = g.Cell(FeeCol::Name, r).trimmed();
        if (!g.InUse(r) || name.isEmpty()) continue;
        TCodeRow c;
        c.row = r;
        c.name = name;
        c.drug = g.Hidden(FeeHid::DocKind, r).trimmed() == u"0" && g.Hidden(FeeHid::LineFlag, r).trimmed() == u"0";
        // a fee kept on account holds its document where other rows hold their item, and an insured
        // order line its insurance code: their charge item is in the item-code column
        const QString own = g.Hidden(FeeHid::ItemCode, r).trimmed();
        const bool coded = g.Cell(FeeCol::DocNo, r).trimmed() == kRegFeeOnAccount ||
                           (g.Hidden(FeeHid::DocKind, r).trimmed() == u"1" && !own.isEmpty());
        c.id = coded ? own : g.Hidden(FeeHid::ItemId, r).trimmed();
        out << c;
    }
    return out;
}

struct TCodeFound {
    QString name, code;
};

// The codes of many items or drugs in one query; an id without a row is not in the answer.
// mappingFeeClass empty: the hospital's own codes (WBSM00, YPBM00); else the first mapping row
// of that fee class (bm_ybsfdy), by centre class.
QHash<QString, TCodeFound> scLookUp(bool drug, const QStringList& ids, const QString& mappingFeeClass) {
    QHash<QString, TCodeFound> found;
    QStringList numbers;
    for (const QString& id : ids) {
        bool ok = false;
        id.toLongLong(&ok);
        if (ok && !numbers.contains(id)) numbers << id;
    }
    if (numbers.isEmpty()) return found;
    DbQuery q(&dm().DBHis);
    const QString any = QStringLiteral(" = any(cast(string_to_array(:ids, ',') as numeric[]))");
    if (mappingFeeClass.isEmpty()) {
        q.SetSql(drug ? QStringLiteral("select YPNM00::text, YPMC00, YPBM00 from BM_YD0000 where YPNM00") + any
                      : QStringLiteral("select SFXMID::text, XMMC00, WBSM00 from BM_YYSFXM where SFXMID") + any);
    } else {
        q.SetSql(drug ? QStringLiteral("select distinct on (b.YPNM00) b.YPNM00::text, b.YPMC00, a.YBXMBH from BM_YD0000 b "
                                       "join bm_ybsfdy a on a.SFXMID = b.YPNM00 and a.SFYP00 = 'Y' "
                                       "join bm_brfbb0 c on c.FBBH00 = a.FBBH00 and c.FBMC00 = :fb where b.YPNM00") +
                            any + QStringLiteral(" order by b.YPNM00, a.YBZXLB")
                      : QStringLiteral("select distinct on (b.SFXMID) b.SFXMID::text, b.XMMC00, a.YBXMBH from BM_YYSFXM b "
                                       "join bm_ybsfdy a on a.SFXMID = b.SFXMID and a.SFYP00 = 'N' "
                                       "join bm_brfbb0 c on c.FBBH00 = a.FBBH00 and c.FBMC00 = :fb where b.SFXMID") +
                            any + QStringLiteral(" order by b.SFXMID, a.YBZXLB"));
        q.Bind(QStringLiteral("fb"), mappingFeeClass);
    }
    q.Bind(QStringLiteral("ids"), numbers.join(u','));
    for (q.Open(); !q.Eof(); q.Next())
        found.insert(q.Field(0).AsString().trimmed(), TCodeFound{q.Field(1).AsString().trimmed(), q.Field(2).AsString().trimmed()});
    q.Close();
    return found;
}

}  // namespace

QStringList SchemeCodeGaps(const FeeGridRows& grid, const QString& mappingFeeClass) {
    const QList<TCodeRow> rows = scCodeRows(grid);
    QStringList drugs, items;
    for (const TCodeRow& c : rows) (c.drug ? drugs : items) << c.id;
    const QHash<QString, TCodeFound> foundDrugs = scLookUp(true, drugs, mappingFeeClass);
    const QHash<QString, TCodeFound> foundItems = scLookUp(false, items, mappingFeeClass);
    QStringList names;
    for (const TCodeRow& c : rows) {
        const QHash<QString, TCodeFound>& found = c.drug ? foundDrugs : foundItems;
        const auto it = found.constFind(c.id);
        // an item without any row would go with an empty code: listed like a blank one
        if (it == found.constEnd()) names << c.name;
        else if (it->code.isEmpty()) names << (it->name.isEmpty() ? c.name : it->name);
    }
    return names;
}

bool TfrmMZSF_FYXX00_SchemeBase::CheckSchemeCodes() {
    if (profile_.codeCheck == TSchemeProfile::CodeCheck::None) return false;
    const QStringList names = SchemeCodeGaps(
        Model().rows, profile_.codeCheck == TSchemeProfile::CodeCheck::FeeClassMapping ? profile_.mappingFeeClass : QString());
    if (names.isEmpty()) return false;
    ShowCaptionedBox(QStringLiteral("错误"), employeescheme::MissingCodesText(names), IconError);
    return true;
}

QString TfrmMZSF_FYXX00_SchemeBase::RowSchemeCode(int row) const {
    for (const TCodeRow& c : scCodeRows(Model().rows))
        if (c.row == row) return c.drug ? DrugSchemeCode(c.id) : ItemSchemeCode(c.id);
    return QString();
}

QString TfrmMZSF_FYXX00_SchemeBase::ItemSchemeCode(const QString& itemId) const {
    return scLookUp(false, {itemId.trimmed()}, QString()).value(itemId.trimmed()).code;
}

QString TfrmMZSF_FYXX00_SchemeBase::DrugSchemeCode(const QString& drugId) const {
    return scLookUp(true, {drugId.trimmed()}, QString()).value(drugId.trimmed()).code;
}

QString TfrmMZSF_FYXX00_SchemeBase::ItemNameIfNoSchemeCode(const QString& itemId) const {
    const QString feeClass = profile_.codeCheck == TSchemeProfile::CodeCheck::FeeClassMapping ? profile_.mappingFeeClass : QString();
    const QHash<QString, TCodeFound> f = scLookUp(false, {itemId.trimmed()}, feeClass);
    const auto it = f.constFind(itemId.trimmed());
    return it != f.constEnd() && it->code.isEmpty() ? it->name : QString();
}

QString TfrmMZSF_FYXX00_SchemeBase::DrugNameIfNoSchemeCode(const QString& drugId) const {
    const QString feeClass = profile_.codeCheck == TSchemeProfile::CodeCheck::FeeClassMapping ? profile_.mappingFeeClass : QString();
    const QHash<QString, TCodeFound> f = scLookUp(true, {drugId.trimmed()}, feeClass);
    const auto it = f.constFind(drugId.trimmed());
    return it != f.constEnd() && it->code.isEmpty() ? it->name : QString();
}

// ---- the insured class ----

void TfrmMZSF_FYXX00_SchemeBase::edYBMC00Exit() {
    if (!profile_.classChangeRerates) {
        TfrmMZSF_FYXX00_REG000::edYBMC00Exit();
        return;
    }
    auto* look = findChild<TInputEditBDE*>(QStringLiteral("edYBMC00"));
    if (!look) return;
    const QStringList values = look->SelectedValues();
    if (!values.isEmpty() && values == classHandled_) return;  // leaving again changes nothing
    ChangeSchemeClass(values, look->text());
}

void TfrmMZSF_FYXX00_SchemeBase::ChangeSchemeClass(const QStringList& values, const QString& typedText) {
    const std::optional<FeeCoverage::CategoryChoice> choice = FeeCoverage::ChoiceFromValues(values);
    bool textDiffered = false;
    if (!choice) {
        textDiffered = typedText.trimmed() != LoadedInsuranceClassText.trimmed();
        RestoreInsuredCategory();
        classHandled_.clear();
    } else {
        if (AccountCategory != 0) {
            ShowCaptionedBox(QStringLiteral("警告"), QStringLiteral("非现金结算，不能进行修改费别操作，应改为现金结算，再操作!"), IconWarning);
            RestoreInsuredCategory();
            classHandled_.clear();
            return;
        }
        int recorded = 0;
        try {
            recorded = FeeCoverage::RecordedChanges(PatientId);
        } catch (const EDatabaseError& e) {
            ShowDbError(QStringLiteral("错误"), QStringLiteral("查询失败"), e.message());
            RestoreInsuredCategory();
            return;
        }
        const FeeCoverage::LimitCheck limit = FeeCoverage::CheckChangeLimit(recorded, LoadedParameters.SF_XZXGTBLBCS);
        if (limit.verdict == FeeCoverage::LimitVerdict::Refuse) {
            ShowCaptionedBox(QStringLiteral("警告"), limit.text, IconWarning);
            RestoreInsuredCategory();
            classHandled_.clear();
            return;
        }
        if (limit.verdict == FeeCoverage::LimitVerdict::Warn) ShowCaptionedBox(QStringLiteral("警告"), limit.text, IconWarning);
        if (!ChooseChangeReason(QStringLiteral("该选择修改病人投保类别的原因!"), FeeClassChangeReason)) {
            FeeClassChangeReason.clear();
            ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("未选择修改病人投保类别的原因！"), IconQuestion);
        }
        TakeInsuredCategory(*choice);
        classHandled_ = values;
    }
    const FeeGridRows& g = Model().rows;
    const bool rows = g.InUse(1) && !g.Cell(FeeCol::Name, 1).trimmed().isEmpty();
    if (rows && (Edit(QStringLiteral("edFBBH00"))->text().trimmed() != LoadedFeeClassNo.trimmed() ||
                 InsuranceCentreKind != LoadedCentreKind || textDiffered))
        RerateRows();
}

void TfrmMZSF_FYXX00_SchemeBase::RerateRows() {
    FeeEntryModel& m = Model();
    FeeGridRows& g = m.rows;
    CopyHeaderToModel();
    // every ratio of the class in one read; an item id that is no number keeps going with "1"
    // an insured order or registration-fee line holds the insurance code where others hold their
    // item: its charge item is the one rated
    auto itemOf = [&g](int r) {
        const QString own = g.Hidden(FeeHid::ItemCode, r).trimmed();
        return g.Hidden(FeeHid::DocKind, r).trimmed() != u"0" && !own.isEmpty() ? own : g.Hidden(FeeHid::ItemId, r).trimmed();
    };
    QStringList ids;
    for (int r = 1; r < g.RowCount(); ++r) {
        bool number = false;
        itemOf(r).toLongLong(&number);
        if (number) ids << itemOf(r);
    }
    QHash<QString, QString> ratios;  // "Y:id" / "N:id"
    if (!ids.isEmpty()) {
        DbQuery q(&dm().DBHis);
        q.SetSql(QStringLiteral("select SFYP00, SFXMID::text, ZFBL00::text from VW_BM_YBSFDY where FBBH00 = cast(:fb as numeric) "
                                "and YBZXLB = :zx and coalesce(YBBRLB, '') = :br and SFXMID = any(cast(string_to_array(:ids, ',') as numeric[]))"));
        q.Bind(QStringLiteral("fb"), ParseIntOrZero(Edit(QStringLiteral("edFBBH00"))->text()));
        q.Bind(QStringLiteral("zx"), InsuranceCentreKind);
        q.Bind(QStringLiteral("br"), InsurancePatientKind.trimmed());
        q.Bind(QStringLiteral("ids"), ids.join(u','));
        for (q.Open(); !q.Eof(); q.Next()) {
            const QString key = q.Field(0).AsString().trimmed() + u':' + q.Field(1).AsString().trimmed();
            if (!ratios.contains(key)) ratios.insert(key, q.Field(2).AsString().trimmed());
        }
        q.Close();
    }
    for (int r = 1; r < g.RowCount(); ++r) {
        if (!g.InUse(r) || g.Cell(FeeCol::Name, r).trimmed().isEmpty() || g.Cell(FeeCol::DocNo, r).trimmed() == kRegFeeOnAccount)
            continue;
        const QString kind = g.Hidden(FeeHid::DocKind, r).trimmed() == u"0" ? QStringLiteral("Y") : QStringLiteral("N");
        g.SetHidden(FeeHid::Ratio, r, ratios.value(kind + u':' + itemOf(r), QStringLiteral("1")));
        m.CurrentRow = r;
        m.SplitRowAmount();
    }
    PriceRow();
}
