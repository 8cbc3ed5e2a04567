/*
 * Runs the fee desk for 广铁医保, taking a visit's fee rows through submission, confirmation and
 * saving, with two dialogs beside it. btnPYYBClick sends the rows through SettleWithScheme and
 * ShowResult shows the answer; the cashier's reply leads to btnOKClick, which saves, or
 * btnCXTJClick, which takes the submission back. Sub-scheme "11" is settled finally at submission,
 * while the others get a trial first and their final settlement in btnOKClick. busy_, submitted_
 * and charged_ hold the stage, and ApplyRailState turns them into enabled buttons. settlement_
 * carries the scheme's answer between the steps; closeEvent and ListOpenSettlements deal with
 * settlements whose charge was not saved.
 */
#include "charging/railwayschemewindow.h"

#include "charging/feeentrymodel.h"
#include "charging/schemedialogs.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/loadedparameters.h"
#include "foundation/parametercache.h"
#include "foundation/session.h"
#include "foundation/text/numbers.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "platform/leddisp/leddisp.h"
#include "shell/windowregistry.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QDebug>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace {

// Object names by which text() finds the card's values again. SetSubScheme, VisitFieldsReset and
// Input read them, so a name changed here alone would make those reads come back empty without an
// error.
const char* const kRailEdits[] = {"edcardno", "edGRZHYE", "edGRBXH0", "edGRSFZH", "edCBDWMC", "edTSBZBM", "edTSBZMC"};

}  // namespace

TfrmMZSF_FYXX00_REG000_gtyb::TfrmMZSF_FYXX00_REG000_gtyb(QMdiArea* mdiArea)
    : TfrmMZSF_FYXX00_SchemeBase(RailwayProfile(), mdiArea) {
    setWindowTitle(QStringLiteral("门诊病人费用登记(广铁医保)"));
    // the card read's values travel unseen
    for (const char* name : kRailEdits) {
        // An edit that already exists under this name is used as it is; a second one would leave
        // two widgets answering to the same name.
        if (Edit(QString::fromLatin1(name))) continue;
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->hide();
    }
    QPushButton* ok = OkButton();
    // The connections already made to this window go first; otherwise one click would run the
    // earlier handler as well as the railway one, and the charge would be saved without its
    // settlement step.
    disconnect(ok, &QPushButton::clicked, this, nullptr);
    connect(ok, &QPushButton::clicked, this, [this] { btnOKClick(); });
    for (QPushButton* b : {SubmitButton(), WithdrawButton()}) disconnect(b, &QPushButton::clicked, this, nullptr);
    connect(SubmitButton(), &QPushButton::clicked, this, &TfrmMZSF_FYXX00_REG000_gtyb::btnPYYBClick);
    connect(WithdrawButton(), &QPushButton::clicked, this, &TfrmMZSF_FYXX00_REG000_gtyb::btnCXTJClick);
    // the diagnosis under the scheme's disease codes, beside the submission
    jbzd_ = new TInputEditBDE(this);
    jbzd_->setObjectName(QStringLiteral("InpEdtJbzd"));
    TQueryOption o;
    o.TableName = QStringLiteral("SF_GTICD9");
    o.RecordNumber = 30;
    // The order of the fields matters: InpEdtJbzdExit takes the code from position 1 of the
    // selected values, which is GTICD9 after JBMC00 at 0.
    o.AddField(QStringLiteral("JBMC00"), QStringLiteral("疾病名称"), 150);
    o.AddField(QStringLiteral("GTICD9"), QStringLiteral("诊断码"), 90);
    o.AddField(QStringLiteral("PYSM00"), QStringLiteral("拼音首码"), 80);
    o.AddField(QStringLiteral("WBSM00"), QStringLiteral("五笔首码"), 80);
    o.InputFieldBM = QStringLiteral("GTICD9");
    o.InputFieldMC = QStringLiteral("JBMC00");
    o.InputFieldPYM = QStringLiteral("PYSM00");
    o.InputFieldWBM = QStringLiteral("WBSM00");
    jbzd_->setQueryOption(o);
    jbzd_->setMinimumWidth(180);
    connect(jbzd_, &QLineEdit::editingFinished, this, &TfrmMZSF_FYXX00_REG000_gtyb::InpEdtJbzdExit);
    // the diagnosis stands on the item list's line, beside its document buttons: the footer keeps
    // its room for the amounts
    auto* documents = findChild<QPushButton*>(QStringLiteral("SpeedButton2"));
    if (auto* top = layout(); top && documents) {
        // The button's line is found by searching the nested layouts for the box that holds it.
        // With the button at index 3 the label goes in at 3 and the edit at 4, which pushes the
        // button to 5.
        for (QLayout* l : top->findChildren<QLayout*>()) {
            auto* box = qobject_cast<QBoxLayout*>(l);
            if (!box || box->indexOf(documents) < 0) continue;
            const int at = box->indexOf(documents);
            auto* label = new QLabel(QStringLiteral("疾病诊断"), this);
            label->setBuddy(jbzd_);
            box->insertWidget(at, label);
            box->insertWidget(at + 1, jbzd_);
            break;
        }
    }
    // The submission depends on the total and the invoice number being filled, so a change of text
    // has to work out the buttons again; nothing else would enable 提交 once the last of them
    // arrives.
    for (const char* name : {"edHJJE00", "edZFJE00", "edJZJE00", "edGFJE00", "edFPXH00"})
        if (QLineEdit* e = Edit(QString::fromLatin1(name))) connect(e, &QLineEdit::textChanged, this, [this] { ApplyRailState(); });
    // the amounts keep room for a full figure
    for (const char* name : {"edHJJE00", "edZFJE00", "edJZJE00", "edGFJE00", "EdYBZF00", "edFPXH00"})
        if (QLineEdit* e = Edit(QString::fromLatin1(name))) {
            // The width is measured in the edit's own font and its text margins are added, so the
            // room follows the font size instead of a fixed pixel count.
            const QMargins m = e->textMargins();
            e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("99999.99")) + m.left() + m.right() + 12);
        }
    ApplyRailState();
}

// Trimmed text of the named edit. A missing edit reads as empty, so callers cannot tell it from a
// blank one.
QString TfrmMZSF_FYXX00_REG000_gtyb::text(const char* name) const {
    QLineEdit* e = Edit(QString::fromLatin1(name));
    return e ? e->text().trimmed() : QString();
}

// Derives the buttons and the grid from the stage flags, so whoever changes busy_, submitted_ or
// charged_ calls it afterwards. Before submission only 提交 can be enabled, after it only withdrawal
// and save; while busy_ or once charged_ is set, none of the three.
void TfrmMZSF_FYXX00_REG000_gtyb::ApplyRailState() {
    if (!SubmitButton()) return;
    const bool filled = !text("edHJJE00").isEmpty() && !text("edFPXH00").isEmpty();
    SubmitButton()->setEnabled(!submitted_ && filled && !busy_ && !charged_);
    WithdrawButton()->setEnabled(submitted_ && !busy_ && !charged_);
    OkButton()->setEnabled(submitted_ && !busy_ && !charged_);
    // the rows the scheme settled stay as they were sent
    Grid()->setEnabled(!submitted_);
}

void TfrmMZSF_FYXX00_REG000_gtyb::SetMode(const QString& mode) {
    // no agent fees here: any other mode only names itself
    if (mode == QStringLiteral("收费登记") || mode == QStringLiteral("特约病人费用登记")) {
        TfrmMZSF_FYXX00_SchemeBase::SetMode(mode);
        return;
    }
    Mode = mode;
    // 0 is the value btnPYYBClick asks for before it submits, so a window opened in another mode
    // still passes the cash check.
    AccountCategory = 0;
}

// Takes the sub-scheme chosen for the visit and builds the caption from the card's edits, so these
// must be filled before the call. A name without a code leaves SubSchemeCode and the caption as
// they were.
void TfrmMZSF_FYXX00_REG000_gtyb::SetSubScheme(const QString& subScheme) {
    const QString code = railwayscheme::SubSchemeCode(subScheme);
    SubSchemeName = subScheme;
    if (code.isEmpty()) return;
    SubSchemeCode = code;
    const QString tail = QStringLiteral(" 、保险号:") + text("edGRBXH0") + QStringLiteral("、身份证号码:") + text("edGRSFZH") +
                         QStringLiteral("、单位:") + text("edCBDWMC") + QStringLiteral("]");
    if (code == u"13")
        setWindowTitle(QStringLiteral("广铁门慢 -- [特殊病:") + text("edTSBZMC") + QStringLiteral("、个人账户余额:") + text("edGRZHYE") + tail);
    else
        setWindowTitle(subScheme.trimmed() + QStringLiteral(" -- [账户余额:") + text("edGRZHYE") + tail);
}

// Lets the base load the visit and then puts the caption back. loadStopped_ is cleared first
// because VisitFieldsReset sets it to report a refused load; after a refusal the document numbers
// and the buttons are left alone.
void TfrmMZSF_FYXX00_REG000_gtyb::LoadVisit(int accountCategory) {
    const QString caption = windowTitle();
    loadStopped_ = false;
    TfrmMZSF_FYXX00_SchemeBase::LoadVisit(accountCategory);
    setWindowTitle(caption);  // the sub-scheme's caption stands
    if (loadStopped_) return;
    PatientIdDocumentNo.clear();
    ApplyRailState();
}

// Returns false to refuse the load. Only "13" needs the particular disease; the submission relies
// on this check, since btnPYYBClick lets "13" through without a diagnosis.
bool TfrmMZSF_FYXX00_REG000_gtyb::VisitFieldsReset() {
    // the chronic visit's disease is this window's copy of what its search chose
    loadStopped_ = SubSchemeCode == u"13" && text("edTSBZBM").isEmpty();
    if (loadStopped_) ShowErrorBox(QStringLiteral("没有选择特殊病种，不能进行广铁医保\"门慢\"费用登记!"));
    return !loadStopped_;
}

void TfrmMZSF_FYXX00_REG000_gtyb::AccountCategoryLabelled() {
    // the doctor and the diagnosis the scheme is sent, before the visit's documents come in
    const QString placeholder = SchemeSites.PlaceholderLicenceNo;
    // The placeholder goes in first and each part is replaced on its own, so a doctor with a name
    // but no licence number is sent as the real name with the placeholder number.
    DoctorBadgeNo = placeholder;
    DoctorName = placeholder;
    const QString doctor = text("edJZYS00");
    if (!doctor.isEmpty() && doctor != u"0") {
        DbQuery q(&dm().DBHis);
        q.SetSql(QStringLiteral("select trim(coalesce(XKH000, '')), trim(coalesce(ZWXM00, '')) from BM_YGBM00 where YGBH00 = cast(:y as numeric)"));
        q.Bind(QStringLiteral("y"), doctor.toLongLong());
        q.Open();
        if (!q.IsEmpty()) {
            if (!q.Field(0).AsString().isEmpty()) DoctorBadgeNo = q.Field(0).AsString();
            if (!q.Field(1).AsString().isEmpty()) DoctorName = q.Field(1).AsString();
        }
    }
    // the visit's diagnosis under the scheme's code
    DbQuery q(&dm().DBHis);
    // The left join keeps a diagnosis that has no entry in XT_ICD900; its scheme code then comes
    // back as an empty string, and btnPYYBClick asks for a diagnosis unless the sub-scheme is
    // "13".
    q.SetSql(QStringLiteral("select z.ICD900, trim(coalesce(i.GTICD9, '')), trim(coalesce(i.JBMC00, '')), i.ICD900 is not null"
                            " from YS_BRZDXX z left join XT_ICD900 i on i.ICD900 = z.ICD900"
                            " where z.GHH000 = :g order by z.ctid limit 1"));
    // The key is brought to exactly 12 characters: a number of 8 gets 4 trailing blanks, a longer
    // one is cut.
    q.Bind(QStringLiteral("g"), PadRight(text("edMZH000"), 12, u' ').left(12));
    q.Open();
    if (!q.IsEmpty()) {
        DiagnosisCode = q.Field(1).AsString();
        jbzd_->setText(q.Field(2).AsString());
        // InpEdtJbzdExit reads the selected values whenever editing ends, so values left from an
        // earlier pick would overwrite the code just loaded.
        jbzd_->ForgetChoice();
    }
}

// Takes the code of a picked diagnosis. Without a pick the code loaded with the visit stays, even
// if the text was edited.
void TfrmMZSF_FYXX00_REG000_gtyb::InpEdtJbzdExit() {
    const QStringList& v = jbzd_->SelectedValues();
    if (v.size() >= 2) DiagnosisCode = v.at(1).trimmed();
}

void TfrmMZSF_FYXX00_REG000_gtyb::RemoveEmptyRows() {
    FeeGridRows& g = Model().rows;
    // Runs from the bottom up because deleting a row moves the later ones down by one index; going
    // upwards in number would skip the row after each deletion. The last row and row 0 are not
    // touched.
    for (int r = g.LastRow() - 1; r >= 1; --r)
        if (!g.InUse(r)) g.DeleteRow(r);
    PriceRow();
}

int TfrmMZSF_FYXX00_REG000_gtyb::CountSplitExtraRows() const { return RailwaySchemeExchange::CountSplitExtraRows(Model().rows); }

// Gathers the exchange's input afresh from the edits at each call, so a withdrawal sends what the
// window shows at that moment, not a copy from the submission.
TRailwayInput TfrmMZSF_FYXX00_REG000_gtyb::Input() const {
    TRailwayInput in;
    in.patientId = PatientId;
    in.visitId = VisitId;
    in.subSchemeCode = SubSchemeCode;
    in.name = text("edBRXM00");
    in.cardNo = text("edcardno");
    in.idNumber = text("edGRSFZH");
    in.insuranceNo = text("edGRBXH0");
    in.balanceText = text("edGRZHYE");
    in.diagnosisCode = DiagnosisCode;
    in.diseaseCode = text("edTSBZBM");
    in.centreClass = InsuranceCentreKind;
    in.doctorBadgeNo = DoctorBadgeNo;
    in.doctorName = DoctorName;
    in.doctorNo = text("edJZYS00").toLongLong();
    in.windowTotalText = text("edHJJE00");
    // A total that is no plain decimal becomes zero here, while the text travels beside it
    // unchanged.
    in.windowTotal = railwayscheme::SchemeAmount(in.windowTotalText).value_or(Money());
    return in;
}

// Makes one exchange with the scheme and returns true only for a matched answer. With buildRows
// the rows come from the grid; without it the rows of the last submission go out again, so the
// final settlement covers exactly what the trial did. Database errors pass through to the caller,
// which must catch them and clear busy_.
bool TfrmMZSF_FYXX00_REG000_gtyb::SettleWithScheme(const QString& flag, bool buildRows) {
    const TRailwayInput in = Input();
    QList<TBridgeItemRow> rows = exchange_.SubmittedRows;
    if (buildRows) {
        QString error;
        // The date comes from the server, so a wrong clock at the desk does not reach the item
        // rows.
        const QString today = GetServerDateText(QStringLiteral("YYYY-MM-DD"));
        if (!RailwaySchemeExchange::BuildItemRows(Model().rows, ChargeDocumentNo, today, in.centreClass, rows, error)) {
            ShowCaptionedBox(QStringLiteral("错误"), error, IconError);
            return false;
        }
    }
    settlement_.docNo = ChargeDocumentNo;
    const RailwaySchemeExchange::Outcome o = exchange_.Settle(flag, rows, in, settlement_);
    if (o == RailwaySchemeExchange::Outcome::Unkept && settlement_.mismatch) {
        // totals apart: the submitted fees are withdrawn at once, as 撤消提交 does (the exchange has
        // already taken a final settlement back)
        WithdrawButton()->setEnabled(true);
        // For a settlement that is not recorded, FinishWithdrawal clears the window whatever the
        // result, so a mismatch never leaves a half-kept answer in settlement_.
        FinishWithdrawal(exchange_.Withdraw(settlement_, in));
    }
    return o == RailwaySchemeExchange::Outcome::Matched;
}

// Checks the entries, sends the rows and shows the answer. submitted_ is set only after a match,
// so a refusal, a mismatch or a database error leaves the rows open for correction and another
// submission.
void TfrmMZSF_FYXX00_REG000_gtyb::btnPYYBClick() {
    if (busy_ || submitted_ || charged_) return;  // a second press while the first runs sends nothing
    busy_ = true;
    ApplyRailState();
    bool matched = false;
    try {
        RemoveEmptyRows();
        const bool stop = [&] {
            // Both calls return true to stop. The orders are asked about only once the entries
            // have passed.
            if (CheckEntries() || AskUnbilledOrders()) return true;
            if (DiagnosisCode.isEmpty() && SubSchemeCode != u"13") {
                ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("疾病诊断不能为空，请选择疾病诊断！"), IconInformation);
                jbzd_->setFocus();
                return true;
            }
            // the scheme settles cash charges only: refused before anything goes out
            if (AccountCategory != 0) {
                ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("非现金结算，不能提交医保结算，应改为现金结算，再操作!"),
                                 IconWarning);
                return true;
            }
            if (SubSchemeCode.isEmpty()) {
                ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("没有选择广铁医保的类别,不能提交!"), IconWarning);
                return true;
            }
            return false;
        }();
        if (stop) {
            busy_ = false;
            ApplyRailState();
            return;
        }
        // Each submission draws a new document number. btnOKClick does not draw another, so the
        // trial, the final settlement and the saved charge share it.
        ChargeDocumentNo = GetSequenceValue(QStringLiteral("SQ_SF_BRJFB0_DJH000"));
        finalDone_ = false;
        // "1" asks for a final settlement, "0" for a trial. From here on "11" has a settlement at
        // the scheme, which is why finalDone_ is set for it below.
        matched = SettleWithScheme(SubSchemeCode == u"11" ? QStringLiteral("1") : QStringLiteral("0"), true);
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("操作失败"), QStringLiteral("系统错误,操作失败!请查看详细信息了解错误原因!"), e.message());
    }
    // Reached after a database error too, with matched still false. busy_ must be down before the
    // dialog, or btnOKClick and btnCXTJClick would return at their first line.
    busy_ = false;
    if (!matched) {
        ApplyRailState();
        return;
    }
    submitted_ = true;
    finalDone_ = SubSchemeCode == u"11";
    CashDue = Money::parse(text("edZFJE00"));
    ApplyRailState();
    if (GetCS(QStringLiteral("SF_LEDDISPJK"), QStringLiteral("N")).trimmed() == u"Y")
        ShowAmountOnLedDisplay(settlement_.cash().toString(2));
    // The modal dialog runs its own event loop, in which this window can be destroyed; the guarded
    // pointer tells before a member is touched.
    QPointer<TfrmMZSF_FYXX00_REG000_gtyb> self(this);
    const bool confirmed = ShowResult();
    if (!self) return;
    if (confirmed) btnOKClick();
    else btnCXTJClick();
}

// Shows the settlement and returns true when the cashier confirms. Anything else counts as no, a
// dialog that could not be created included, and the caller then withdraws the submission.
bool TfrmMZSF_FYXX00_REG000_gtyb::ShowResult() {
    TWindowRequest r;
    r.className = QStringLiteral("TfrmMZSF_GTYBSFXX");
    auto* d = qobject_cast<TfrmMZSF_GTYBSFXX*>(CreateRegisteredWindow(r));
    if (!d) return false;
    d->SerialNo = settlement_.serial;
    d->TotalAmount = settlement_.total;
    // The fund's part is the total less account and cash: 100.00 with 30.00 from the account and
    // 20.00 in cash shows 50.00.
    d->FundAmount = settlement_.fund();
    d->AccountAmount = settlement_.account();
    d->SelfPaidAmount = settlement_.cash();
    return RunModalAndDelete(d) == QDialog::Accepted;
}

// Takes the submission back, by the button or after a declined result. A trial passes through here
// as well; it has no recorded settlement to give back.
void TfrmMZSF_FYXX00_REG000_gtyb::btnCXTJClick() {
    if (busy_ || !submitted_ || charged_) return;
    busy_ = true;
    ApplyRailState();
    const TRailwayWithdrawal w = exchange_.Withdraw(settlement_, Input());
    busy_ = false;
    FinishWithdrawal(w);
}

// Brings the window in line with a withdrawal's result. Only a recorded settlement that the scheme
// still holds keeps the window in its submitted state; otherwise the submission is forgotten, the
// base's copy of the settlement is emptied, and the rows can be edited and sent again.
void TfrmMZSF_FYXX00_REG000_gtyb::FinishWithdrawal(TRailwayWithdrawal w) {
    if (w == TRailwayWithdrawal::Kept && settlement_.recorded) {
        // the scheme still holds it: the window keeps it, F12 may still save it
        ApplyRailState();
        return;
    }
    // a record that could not be written said so itself; nothing is left to save either way
    if (w == TRailwayWithdrawal::Done) ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("撤消提交成功！"), IconInformation);
    submitted_ = false;
    finalDone_ = false;
    settlement_ = TRailwaySettlement();
    SetSchemeSettlement(TSchemeSettlement());
    ApplyRailState();
}

// Makes the final settlement if it is still due, hands the amounts to the base and lets the base
// save. If the save fails, submitted_ and finalDone_ stay set, so another press goes straight to
// saving and does not settle a second time.
void TfrmMZSF_FYXX00_REG000_gtyb::btnOKClick() {
    if (busy_ || charged_ || !submitted_) return;  // the confirmation and F12 save once
    busy_ = true;
    OkButton()->setEnabled(false);
    ApplyRailState();
    QPointer<TfrmMZSF_FYXX00_REG000_gtyb> self(this);
    if (!finalDone_) {
        // one final settlement per submission; a retry saves against the kept record
        bool matched = false;
        try {
            matched = SettleWithScheme(QStringLiteral("1"), false);
        } catch (const EDatabaseError& e) {
            ShowDbError(QStringLiteral("操作失败"), QStringLiteral("系统错误,操作失败!请查看详细信息了解错误原因!"), e.message());
        }
        // Message boxes on the way run event loops, so the window may be gone by now; the members
        // below must not be touched then.
        if (!self) return;
        if (!matched) {
            // not kept (reversed or listed): the cashier submits again
            busy_ = false;
            submitted_ = false;
            settlement_ = TRailwaySettlement();
            ApplyRailState();
            return;
        }
        finalDone_ = true;
    }
    TSchemeSettlement s;
    s.docNo = ChargeDocumentNo;
    s.settlementBusinessNo = settlement_.serial;
    s.total = settlement_.total;
    // the bind books fund and account from the record; the save checks the lines against both parts
    s.fund = settlement_.total - settlement_.cash();
    s.selfPay = settlement_.cash();
    SetSchemeSettlement(s);
    // SchemeCharged has to run before this returns for the charge to count as saved; it sets
    // charged_, which keeps all three buttons off afterwards.
    TfrmMZSF_FYXX00_SchemeBase::btnOKClick();
    if (!self) return;
    busy_ = false;
    ApplyRailState();
}

void TfrmMZSF_FYXX00_REG000_gtyb::SchemeCharged() {
    // The journal row is let go before settlement_ is emptied, since its id is kept only there.
    RailwaySchemeExchange::Leave(settlement_.journalId);
    charged_ = true;
    submitted_ = false;
    settlement_ = TRailwaySettlement();
    ApplyRailState();
}

// Shows the settlements left open by any desk and offers to take them back, with one answer for
// the whole list. A journal that cannot be read is only logged, so the desk can still open and
// charge.
void TfrmMZSF_FYXX00_REG000_gtyb::ListOpenSettlements() {
    QList<TRailwayOpenRow> open;
    try {
        open = RailwaySchemeExchange::OpenRows();
    } catch (const EDatabaseError& e) {
        qWarning() << "railway journal not read:" << e.message();
        return;
    }
    if (open.isEmpty()) return;
    QStringList lines;
    for (const TRailwayOpenRow& r : open)
        lines << QStringLiteral("%1 病人ID:%2 类别:%3 业务序列号:%4 金额:%5 %6")
                     .arg(r.started, QString::number(r.patientId), r.subScheme, r.serial.isEmpty() ? QStringLiteral("(未知)") : r.serial,
                          r.total.toString(2), r.note);
    ShowDetailMessage(QStringLiteral("提示"), QStringLiteral("以下广铁医保结算尚未完成(医保可能已结算),请与广铁医保核对后处理!"),
                      lines.join(u'\n'));
    bool any = false;
    // A row without a serial, or in state "0", is listed for the operator but not withdrawn from
    // here; if there are no others, the question is not asked.
    for (const TRailwayOpenRow& r : open) any = any || (!r.serial.isEmpty() && r.state != u"0");
    if (!any || !AskYesNo(QStringLiteral("是否现在撤消以上有业务序列号的广铁医保结算?"), QStringLiteral("提示"))) return;
    for (const TRailwayOpenRow& r : open)
        if (!r.serial.isEmpty() && r.state != u"0") exchange_.WithdrawOpen(r);
}

void TfrmMZSF_FYXX00_REG000_gtyb::showEvent(QShowEvent* event) {
    TfrmMZSF_FYXX00_SchemeBase::showEvent(event);
    // the operator's look-up defaults go to the diagnosis (the other windows give them their class)
    jbzd_->TakeOperatorDefaults(30);
    ApplyRailState();
    if (listed_) return;
    // Set before the list is shown: its boxes run an event loop that can deliver another show
    // event, and the list would come up twice.
    listed_ = true;
    ListOpenSettlements();
}

// Asks about a recorded settlement before the window closes. A trial is not recorded, so closing
// after one asks nothing.
void TfrmMZSF_FYXX00_REG000_gtyb::closeEvent(QCloseEvent* event) {
    // a settlement the scheme holds for an unsaved charge is withdrawn before the window goes; one
    // the operator keeps, or that cannot be withdrawn now, stays journalled and is listed at the
    // next railway opening (the window never stays for a bridge that does not answer)
    if (submitted_ && !charged_ && settlement_.recorded) {
        // An exchange is still running and will write into this window's members when it returns,
        // so the close is turned down.
        if (busy_) {
            event->ignore();
            return;
        }
        const bool withdraw = AskYesNo(QStringLiteral("广铁医保已结算,本次费用尚未登记!是否撤消该医保结算?"
                                                      "(选“否”则保留该结算,下次打开广铁医保收费窗口时再处理)"),
                                       QStringLiteral("提示"));
        // Declining skips the call to the scheme altogether. In both cases that leave the
        // settlement standing, the journal row is released below so that OpenRows can list it
        // again.
        if (!withdraw || exchange_.Withdraw(settlement_, Input()) == TRailwayWithdrawal::Kept) {
            if (withdraw)
                ShowCaptionedBox(QStringLiteral("错误"),
                                 QStringLiteral("撤消广铁医保结算失败!该结算已记录,下次打开广铁医保收费窗口时将提示撤消。"), IconError);
            RailwaySchemeExchange::Leave(settlement_.journalId);
        }
        // Cleared so that a further close event does not ask the same question again.
        submitted_ = false;
    }
    TfrmMZSF_FYXX00_SchemeBase::closeEvent(event);
}

// Setting key to 0 marks it as used. F12 goes by the save button's state and so follows the same
// conditions as a click; once submitted, the four editing keys are swallowed so the rows stay as
// they were sent.
void TfrmMZSF_FYXX00_REG000_gtyb::FormKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift) {
    if (key == Qt::Key_F12) {
        key = 0;
        if (OkButton()->isEnabled()) btnOKClick();
        return;
    }
    if (submitted_ && (key == Qt::Key_Home || key == Qt::Key_End || key == Qt::Key_Insert || key == Qt::Key_Delete)) {
        key = 0;
        return;
    }
    TfrmMZSF_FYXX00_SchemeBase::FormKeyDown(sender, key, shift);
}

// Qt offers a key as ShortcutOverride before it looks for shortcuts; accepting that makes it
// arrive as an ordinary KeyPress instead of opening the menu. The click happens on the KeyPress
// alone, so one stroke submits once. While 提交 is disabled the key is still swallowed.
bool TfrmMZSF_FYXX00_REG000_gtyb::eventFilter(QObject* watched, QEvent* event) {
    // Alt+W is also the main menu's 窗口(&W): inside this window it is the submission's
    const QEvent::Type t = event->type();
    if ((t == QEvent::ShortcutOverride || t == QEvent::KeyPress) && OwnKey(watched)) {
        const auto* ke = static_cast<QKeyEvent*>(event);
        if (ke->key() == Qt::Key_W && ke->modifiers() == Qt::AltModifier && SubmitButton()->isVisible()) {
            event->accept();
            if (t == QEvent::KeyPress && SubmitButton()->isEnabled()) SubmitButton()->click();
            return true;
        }
    }
    return TfrmMZSF_FYXX00_SchemeBase::eventFilter(watched, event);
}

// Read-only view of a settlement's answer, filled by ShowResult. The edits are taken from the body
// by position, so the order of the list below and the indexes must change together.
TfrmMZSF_GTYBSFXX::TfrmMZSF_GTYBSFXX(QWidget* parent) : TfrmRootModel(parent) {
    setObjectName(QStringLiteral("frmMZSF_GTYBSFXX"));
    const TSettlementDialogBody b = BuildSettlementDialogBody(
        this, {{"edtJZJLH", QStringLiteral("业务序列号")}, {"edtZFY", QStringLiteral("总金额")},
               {"edtSBZFJE", QStringLiteral("基本统筹金额")}, {"edtgrzhzf", QStringLiteral("个人帐户支付")},
               {"edtZFJE00", QStringLiteral("自付金额")}});
    edtJZJLH = b.edits[0];
    edtZFY = b.edits[1];
    edtSBZFJE = b.edits[2];
    edtgrzhzf = b.edits[3];
    edtZFJE00 = b.edits[4];
    btnOK = b.ok;
    btnOK->setDefault(true);
    btnCancel = b.cancel;
    resize(380, 230);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The fields are filled at show time because the caller sets the amounts after construction.
void TfrmMZSF_GTYBSFXX::showEvent(QShowEvent* event) {
    FormShow();
    TfrmRootModel::showEvent(event);
}

void TfrmMZSF_GTYBSFXX::FormShow() {
    setWindowTitle(QStringLiteral("业务序列号:") + SerialNo);
    edtJZJLH->setText(SerialNo);
    edtZFY->setText(FeeEntryModel::GeneralText(TotalAmount));
    edtSBZFJE->setText(FeeEntryModel::GeneralText(FundAmount));
    edtgrzhzf->setText(FeeEntryModel::GeneralText(AccountAmount));
    edtZFJE00->setText(FeeEntryModel::GeneralText(SelfPaidAmount));
}

namespace {

// The dialog's edits: object name, caption, the bridge's column.
struct TRailPersonField {
    const char* name;
    const char* caption;
    const char* column;
};
// Ties each edit to its caption and to the bridge's column. The constructor lays the edits out in
// this order and FormShow looks the columns up here, so a new field needs just one more entry.
const TRailPersonField kRailPersonFields[] = {
    {"edtbrxm", "姓名", "name"},          {"edtXB", "性别", "sex"},
    {"edtMZ", "民族", "folk_name"},       {"edtRYLB", "人员类别", "pers_name"},
    {"edtGMSFZH", "身份证号", "idcard"},  {"edtYBKH", "医疗保险卡号", "insr_code"},
    {"edtGZDW", "参保人单位", "corp_name"}, {"edtGWYJB", "公务员级别", "official_name"},
    {"edtZW", "职务", "position_name"},   {"edtTSZGRQ", "特殊照顾人群", "special_name"},
    {"edtTSGZ", "特殊工种", "work_type"}, {"edtYDAZ", "异地安置城市", "city_name"},
    {"edtTSBZ", "特殊病种", "disease"},   {"edtGRZHYE", "个人帐户余额", "last_balance"},
};

}  // namespace

TfrmMZSF_gtyb_brxx::TfrmMZSF_gtyb_brxx(QWidget* parent) : TfrmRootModel(parent) {
    setObjectName(QStringLiteral("frmMZSF_gtyb_brxx"));
    setWindowTitle(QStringLiteral("病人基本信息"));
    // The dialog must outlive its closing, so that whoever ran it can still read the edits.
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto* group = new QGroupBox(QStringLiteral(" 参保病人基本资料"), this);
    auto* grid = new QGridLayout(group);
    int i = 0;
    for (const TRailPersonField& f : kRailPersonFields) {
        auto* e = new QLineEdit(group);
        e->setObjectName(QString::fromLatin1(f.name));
        e->setReadOnly(true);
        auto* l = new QLabel(QString::fromUtf8(f.caption), group);
        l->setBuddy(e);
        grid->addWidget(l, i / 2, (i % 2) * 2);
        grid->addWidget(e, i / 2, (i % 2) * 2 + 1);
        ++i;
    }
    btnSelect = new QPushButton(QStringLiteral("确定(&Q)"), this);
    btnSelect->setObjectName(QStringLiteral("btnSelect"));
    btnSelect->setDefault(true);
    BtnClock = new QPushButton(QStringLiteral("取消(&X)"), this);
    BtnClock->setObjectName(QStringLiteral("BtnClock"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSelect);
    buttons->addWidget(BtnClock);
    auto* box = new QVBoxLayout(this);
    box->addWidget(group);
    box->addLayout(buttons);
    resize(560, 300);
    connect(btnSelect, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnClock, &QPushButton::clicked, this, &QDialog::reject);
}

QLineEdit* TfrmMZSF_gtyb_brxx::Field(const char* name) const { return findChild<QLineEdit*>(QString::fromLatin1(name)); }

void TfrmMZSF_gtyb_brxx::showEvent(QShowEvent* event) {
    FormShow();
    TfrmRootModel::showEvent(event);
}

// Copies the first row of the bridge's result table into the edits, so the bridge must have been
// asked before the dialog is shown. Columns match without regard to case, unknown ones are passed
// over, and an empty table changes nothing.
void TfrmMZSF_gtyb_brxx::FormShow() {
    const QList<TBridgeRow>& table = SchemeBridges().BridgeResultTable;
    if (table.isEmpty()) return;
    for (const auto& [column, value] : table.first()) {
        for (const TRailPersonField& f : kRailPersonFields) {
            if (column.compare(QString::fromLatin1(f.column), Qt::CaseInsensitive) != 0) continue;
            QString v = value.trimmed();
            if (qstrcmp(f.column, "sex") == 0) v = v == u"0" ? QStringLiteral("女") : QStringLiteral("男");
            if (QLineEdit* e = Field(f.name)) e->setText(v);
        }
    }
}

KAVREL_REGISTER_WINDOW(TfrmMZSF_FYXX00_REG000_gtyb, [](const TWindowRequest& r) {
    auto* w = new TfrmMZSF_FYXX00_REG000_gtyb;
    // An empty mode leaves the window as its constructor set it up, without a call to SetMode.
    if (!r.mode.isEmpty()) w->SetMode(r.mode);
    return w;
});
// ShowResult asks for the dialog by this name and casts it to this class; if the two differed, it
// would get no dialog and report a refusal.
KAVREL_REGISTER_WINDOW(TfrmMZSF_GTYBSFXX, [](const TWindowRequest&) { return new TfrmMZSF_GTYBSFXX; });
KAVREL_REGISTER_WINDOW(TfrmMZSF_gtyb_brxx, [](const TWindowRequest&) { return new TfrmMZSF_gtyb_brxx; });
