// The Guangzhou windows: the upload of the grid's items to the front database, its withdrawal, and
// the charge saved against the newest open settlement the scheme's client wrote there. The front
// database keeps no transaction with ours: the upload is recorded on the short connection before
// its first item, the charge's unit books the batch once and closes the upload, and the batch is
// marked taken only after the commit (an unmarked booking is marked at the next chance).
#include "charging/prescriptionlock.h"
#include "charging/schemewindow.h"
#include "charging/shelfpackages.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/db/storedproc.h"
#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "foundation/text/numbers.h"
#include "foundation/ui/messages.h"
#include "insurance/frontserver.h"

#include <QCloseEvent>
#include <QDebug>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace {

// Shown both when the upload's preparation fails and when sending its items fails, with the
// database's or the program's own text as the detail.
const QString kUploadFailed = QStringLiteral("系统错误,提交医保操作失败!请查看详细信息了解错误原因!");
const QString kSaveFailed = QStringLiteral("系统错误,操作失败!请查看详细信息了解错误原因!");
// SchemeSaveRefused compares the bind procedure's message with this text character for character,
// so the wording has to change on both sides together.
const QString kMismatchRefusal = QStringLiteral("本次收费金额与医保结算的总金额不符,不能收费!");

// A window without the named field gives an empty string, the same as a blank field, so callers
// need no null check.
QString fcText(const TfrmMZSF_FYXX00_SchemeBase& w, const char* name) {
    const QLineEdit* e = w.Edit(QString::fromLatin1(name));
    return e ? e->text().trimmed() : QString();
}

// A number in its shortest decimal form ("100", "100.5"), as the messages write amounts.
QString fcNumber(Money m) {
    QString t = m.toDbText();
    // Zeros are cut only behind a decimal point, so "100" keeps its own. "100.50" becomes "100.5",
    // and "100.00" first becomes "100." and then loses the bare point.
    if (t.contains(u'.')) {
        while (t.endsWith(u'0')) t.chop(1);
        if (t.endsWith(u'.')) t.chop(1);
    }
    return t;
}

// An upload withdrawn: closed '2' in a short unit of its own.
void fcCloseUpload(qint64 id) {
    // The function's answer is not read here: only the charge in SchemeStepsInUnit cares whether
    // the upload was still open.
    dm().RunShortTransaction([&](DbQuery& q) {
        q.SetSql(QStringLiteral("select SF_GDYBSC_JS(:id, '2')"));
        q.Bind(QStringLiteral("id"), id);
        q.Open();
        q.Close();
    });
}

// The rows one upload sends, numbered from `first`; all look-ups are made before anything is sent.
QList<TFrontItem> fcUploadItems(const TfrmMZSF_FYXX00_SchemeBase& w, int first) {
    // The same parameter picks the rounding of quantities and amounts and is handed to the package
    // look-up, so both parts of one upload follow one rule.
    const int mode = LoadedParameters.YF_CFMXJE_CZFS;
    const FeeGridRows& g = w.Model().rows;
    QList<TFrontItem> items;
    int x = first;
    for (int r = 1; r < g.RowCount(); ++r) {
        // Rows not in use or without a name are passed over and use up no number.
        if (!g.InUse(r) || g.Cell(FeeCol::Name, r).trimmed().isEmpty()) continue;
        const QString kind = g.Hidden(FeeHid::DocKind, r).trimmed();
        const QString dept = g.Hidden(FeeHid::DeptNo, r).trimmed();
        const QString drug = g.Hidden(FeeHid::ItemId, r).trimmed();
        TShelfPackage pack;
        // When no package is read for the row, the row itself goes as one item; otherwise its
        // components go in its place.
        if (!shelfpackages::Read(kind, drug, dept, g.Hidden(FeeHid::DocLineId, r), g.Cell(FeeCol::Qty, r), mode, pack)) {
            TFrontItem it;
            it.XMXH = x++;
            it.XMBH = w.RowSchemeCode(r);
            it.XMMC = g.Cell(FeeCol::Name, r).trimmed();
            it.YPGG = g.Cell(FeeCol::Spec, r).trimmed();
            // The price goes as the grid shows it; only quantity and amount are rounded, to two
            // digits by the mode.
            it.JG = Money::fromDouble(ParseFloatOrZero(g.Cell(FeeCol::Price, r))).toDbText();
            it.MCYL = RoundToDigits(mode, 2, Money::fromDouble(ParseFloatOrZero(g.Cell(FeeCol::Qty, r)))).toDbText();
            it.JE = RoundToDigits(mode, 2, Money::fromDouble(ParseFloatOrZero(g.Cell(FeeCol::Amount, r))));
            items << it;
            continue;
        }
        // a prepared recipe goes as its components, in the quantity the line prescribes
        for (const TShelfComponent& c : pack.components) {
            TFrontItem it;
            it.XMXH = x++;
            it.XMBH = c.code.trimmed();
            it.XMMC = c.name.trimmed();
            it.YPGG = c.spec.trimmed();
            it.JG = c.price.toDbText();
            it.MCYL = RoundToDigits(mode, 2, c.quantity).toDbText();
            it.JE = c.amount;
            items << it;
        }
        // With first = 11, a plain row takes 11, a recipe of three components takes 12 to 14, 15
        // stays free and the next row gets 16. After a last recipe the free number lies outside
        // the recorded range, which ends at the last item sent.
        ++x;  // one number stays unused after a recipe
    }
    return items;
}

}  // namespace

TfrmMZSF_FYXX00_FrontServerBase::TfrmMZSF_FYXX00_FrontServerBase(const TSchemeProfile& profile,
                                                                 const TFrontServerTableSet& tables, bool outpatient,
                                                                 QMdiArea* mdiArea)
    : TfrmMZSF_FYXX00_SchemeBase(profile, mdiArea), tables_(tables), outpatient_(outpatient) {
    if (QPushButton* b = SubmitButton()) {
        // Removes the handlers already on the button's click, so that one click runs this class's
        // upload and nothing besides.
        disconnect(b, &QPushButton::clicked, nullptr, nullptr);
        connect(b, &QPushButton::clicked, this, [this] { btnTJYBClick(); });
    }
    if (QPushButton* b = WithdrawButton()) {
        disconnect(b, &QPushButton::clicked, nullptr, nullptr);
        connect(b, &QPushButton::clicked, this, [this] { btnCXTJClick(); });
    }
}

// This and NextPatientSearchRight switch on the same flag and must stay in step, or the window
// would ask for the right of one search and open the other.
TfrmMZSF_FYXX00_REG000::NextSearch TfrmMZSF_FYXX00_FrontServerBase::NextPatientSearch() const {
    return outpatient_ ? NextSearch::Guangzhou : NextSearch::GuangzhouSpecial;
}

QString TfrmMZSF_FYXX00_FrontServerBase::NextPatientSearchRight() const {
    return outpatient_ ? QStringLiteral("Aciton_FY_SFDJ_gdyb") : QStringLiteral("Aciton_FY_GDYBMT");
}

void TfrmMZSF_FYXX00_FrontServerBase::LoadVisit(int accountCategory) {
    TfrmMZSF_FYXX00_SchemeBase::LoadVisit(accountCategory);
    // A failure here is only logged, so the visit still opens. btnTJYBClick makes the same attempt
    // again before it sends anything.
    try {
        WithdrawDeadUploads();
    } catch (const EDatabaseError& e) {
        qWarning() << "open uploads of" << InsuranceRegNo << "not withdrawn:" << e.message();
    }
}

// An upload whose desk is gone (its program ended without closing it): its rows come back, and the
// cashier is told when the client took some of them meanwhile.
void TfrmMZSF_FYXX00_FrontServerBase::WithdrawDeadUploads() {
    const QString n = InsuranceRegNo.trimmed();
    // Without a scheme number, or with "0" for an unlinked visit, there are no front rows to look
    // for.
    if (n.isEmpty() || n == u"0") return;
    struct Dead {
        qint64 id;
        int from, to;
        QString desk;
    };
    QList<Dead> dead;
    // The list is read to its end and the query closed before any front server work, because
    // fcCloseUpload opens a short unit for each upload in the loop below.
    dm().RunShortTransaction([&](DbQuery& q) {
        q.SetSql(QStringLiteral("select SCID00, QSXH00, ZZXH00, GZZ000 from SF_GDYBSC_DEAD(:s, :n)"));
        q.Bind(QStringLiteral("s"), tables_.code);
        q.Bind(QStringLiteral("n"), n);
        q.Open();
        for (; !q.Eof(); q.Next())
            dead.append({q.Field(0).AsString().toLongLong(), q.Field(1).AsInteger(), q.Field(2).AsInteger(), q.Field(3).AsString().trimmed()});
        q.Close();
    });
    // Without a connection the uploads stay recorded as they are, for a later attempt.
    if (dead.isEmpty() || !ConnectFrontServer()) return;
    for (const Dead& d : dead) {
        // Counted before WithdrawItems touches the rows, since the count concerns what the client
        // took while they still stood.
        const int taken = frontdb::TakenItems(tables_, n, d.from, d.to);
        // The front rows go first and our record is closed after them. If the withdrawal throws,
        // the record is still open and a later attempt finds the same range again.
        frontdb::WithdrawItems(tables_, n, d.from, d.to);
        fcCloseUpload(d.id);
        if (taken > 0)
            ShowCaptionedBox(QStringLiteral("提示"),
                             QStringLiteral("%1未完成的医保费用提交已撤消,其中%2项费用医保客户端已接收,请在医保客户端核对!")
                                 .arg(d.desk, QString::number(taken)),
                             IconWarning);
    }
}

// Returns true once a limit is broken and its message shown; the first broken limit ends the
// check. An empty day reaches the database as null.
bool TfrmMZSF_FYXX00_FrontServerBase::ResidentLimitsRefuse(const QString& day) {
    const TLoadedParameters& P = LoadedParameters;
    // The parameter holds two numbers in one text: "30-5" gives 30 and 5, and a text without a
    // dash gives 0 for the second.
    const QStringList days = P.SF_JMYBYFCS.split(u'-');
    const int d1 = ParseIntOrZero(days.value(0)), d2 = ParseIntOrZero(days.value(1));
    DbQuery& q = dm().qryCmd;
    q.Close();
    q.SetSql(QStringLiteral("select o_days, o_count, o_sum from SF_JMYB_XZ(:p, cast(:d1 as integer), cast(:d2 as integer),"
                            " cast(nullif(:t, '') as date))"));
    q.Bind(QStringLiteral("p"), PatientIdDocumentNo.trimmed());
    q.Bind(QStringLiteral("d1"), d1);
    q.Bind(QStringLiteral("d2"), d2);
    q.Bind(QStringLiteral("t"), day);
    q.Open();
    // With no earlier upload the days field is empty and would read as 0, which is below any
    // positive minimum. The flag keeps a first upload from being refused for that.
    const bool hasLatest = !q.Field(0).AsString().isEmpty();
    const int since = q.Field(0).AsInteger(), count = q.Field(1).AsInteger();
    const Money sum = Money::fromDbText(q.Field(2).AsString());
    q.Close();
    auto refuse = [](const QString& text) {
        ShowCaptionedBox(QStringLiteral("错误"), text, IconError);
        return true;
    };
    // The minimum itself passes: with a minimum of 3 days, 2 days since the last upload refuse and
    // 3 do not.
    if (hasLatest && since < P.SF_JMYBSCJG) return refuse(QStringLiteral("居民医保上传时间间隔不能小于") + QString::number(P.SF_JMYBSCJG));
    // The three upper limits are inclusive in the same way: a value equal to the limit goes
    // through.
    if (Money::parse(fcText(*this, "edHJJE00")) > P.SF_JMYBSCJEXZ)
        return refuse(QStringLiteral("居民医保上传金额不能大于") + fcNumber(P.SF_JMYBSCJEXZ));
    if (count > P.SF_JMYBMYYSCCSXZ) return refuse(QStringLiteral("居民医保上传次数不能大于") + QString::number(P.SF_JMYBMYYSCCSXZ));
    if (sum > P.SF_JMYBMNJEXZ) return refuse(QStringLiteral("居民医保年份上传金额不能大于") + fcNumber(P.SF_JMYBMNJEXZ));
    return false;
}

// Runs in a fixed order: entry checks, connection, clean-up of older uploads, numbering, our own
// record of the range, then the items. Up to the record a failure leaves nothing new on the front
// server; from the first item on, UploadFailed has to clear up.
void TfrmMZSF_FYXX00_FrontServerBase::btnTJYBClick() {
    const TLoadedParameters& P = LoadedParameters;
    // Emptied first and filled again from the linked visit below, so an attempt that stops in
    // between leaves no type from an earlier visit.
    if (outpatient_) SchemeVisitType.clear();
    const QString feeClass = fcText(*this, "edFBBH00");
    // The insured class is enforced only where the window shows the field; any class but "3" then
    // stops here.
    if (QLineEdit* yb = Edit(QStringLiteral("edYBMC00")); yb && yb->isVisibleTo(this) && feeClass != u"3") {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("该病人不是医保病人,不能进行收费,请修改投保类别!"), IconQuestion);
        yb->setFocus();
        return;
    }
    if (CheckEntries() || CheckSchemeCodes()) return;
    // The limits are looked up only when the switch reads "Y", the insurance kind is "2" and the
    // class is "3". The other conditions come first, so other patients cost no query.
    if (outpatient_ && P.SF_JMYBCXESFSF.trimmed() == u"Y" && InsuranceKind.trimmed() == u"2" && feeClass == u"3" &&
        ResidentLimitsRefuse())
        return;
    if (!ConnectFrontServer()) return;
    const QString n = InsuranceRegNo.trimmed();
    QList<TFrontItem> items;
    try {
        // Settlements our side has booked already are marked on the front server before anything
        // new is sent for the same number.
        MarkBookedSettlements(tables_, n);
        WithdrawDeadUploads();
        // an upload of this window not yet withdrawn is replaced, never doubled
        WithdrawSubmittedItems();
        TFrontVisit v;
        if (!frontdb::LinkedVisit(tables_, n, v)) {
            ShowCaptionedBox(QStringLiteral("错误"), QStringLiteral("找不到对应的医保登记信息！"), IconError);
            return;
        }
        if (outpatient_) SchemeVisitType = v.JZLB.trimmed();
        // Numbering goes on after the highest number the front server holds for this visit: with
        // 40 there, the first item gets 41. The upload's range then covers its own rows and no
        // older ones.
        items = fcUploadItems(*this, frontdb::HighestItemNo(tables_, n) + 1);
        if (items.isEmpty()) return;
        QString refusal;
        // The whole range is committed on our side before the first item leaves. If the program
        // ends after item 3 of 10, WithdrawDeadUploads still knows the first and last number to
        // take back.
        dm().RunShortTransaction([&](DbQuery& q) {
            q.SetSql(QStringLiteral("select o_scid, o_msg from SF_GDYBSC_KS(:s, :n, cast(:gh as numeric), cast(:a as integer),"
                                    " cast(:b as integer), cast(:rzh as numeric), cast(:ck as integer), :ws)"));
            q.Bind(QStringLiteral("s"), tables_.code);
            q.Bind(QStringLiteral("n"), n);
            q.Bind(QStringLiteral("gh"), VisitId);
            q.Bind(QStringLiteral("a"), items.first().XMXH);
            q.Bind(QStringLiteral("b"), items.last().XMXH);
            q.Bind(QStringLiteral("rzh"), LoginSession.LoginLogNo);
            q.Bind(QStringLiteral("ck"), Locks().WindowId());
            q.Bind(QStringLiteral("ws"), DeskWorkstationText());
            q.Open();
            // The id is stored before the refusal has been looked at, so the refusal branch below
            // has to reset upload_, or a later withdrawal would act on it.
            upload_.id = q.Field(0).AsString().toLongLong();
            refusal = q.Field(1).AsString().trimmed();
            q.Close();
        });
        if (!refusal.isEmpty()) {
            upload_ = {};
            ShowCaptionedBox(QStringLiteral("错误"), refusal, IconError);
            return;
        }
        // These two bounds are what WithdrawSubmittedItems and UploadFailed work with, so they are
        // set before any item is sent.
        upload_.from = items.first().XMXH;
        upload_.to = items.last().XMXH;
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("操作失败"), kUploadFailed, e.message());
        return;
    }
    try {
        // The last argument counts from 1 within this upload, while XMXH runs on across all
        // uploads of the visit.
        for (int i = 0; i < items.size(); ++i) frontdb::AddItem(tables_, n, items[i], i + 1);
    } catch (const EDatabaseError& e) {
        UploadFailed(e.message());
        return;
    } catch (const std::exception& e) {
        UploadFailed(QString::fromUtf8(e.what()));
        return;
    }
    SetItemsSubmitted(true);
    // The placeholder stands in the settlement until btnOKClick puts the number of the batch it
    // read in its place.
    TSchemeSettlement s;
    s.settlementBusinessNo = QStringLiteral("待结算");  // the batch is read at the charge
    // The items are already sent at this point, so a failed draw is only logged and the upload
    // stands.
    try {
        // the charge's document number, kept for every retry of this upload's save
        dm().RunShortTransaction([&](DbQuery& q) {
            q.SetSql(QStringLiteral("select nextval('SQ_SF_BRJFB0_DJH000')"));
            q.Open();
            s.docNo = q.Field(0).AsString().toLongLong();
            q.Close();
        });
    } catch (const EDatabaseError& e) {
        qWarning() << "no document number drawn for the upload of" << n << e.message();
    }
    SetSchemeSettlement(s);
    if (QPushButton* b = WithdrawButton()) b->setEnabled(true);
    ShowInfoBox(QStringLiteral("医保费用提交成功！\n\r\n请切换到医保客户端进行费用结算。"));
}

// Whatever failed, this upload's rows still in 0 are marked 2 and the upload is closed; when even
// the mark fails the upload stays open and the close or the next opening takes its rows back.
void TfrmMZSF_FYXX00_FrontServerBase::UploadFailed(const QString& error) {
    const QString n = InsuranceRegNo.trimmed();
    try {
        frontdb::MarkUploadFailed(tables_, n, upload_.from, upload_.to);
        fcCloseUpload(upload_.id);
        // Forgotten only after both steps went through. If one throws, upload_ keeps its id and
        // range, and closeEvent or the next submit can try again.
        upload_ = {};
    } catch (const EDatabaseError& e) {
        qWarning() << "upload of" << n << "not marked failed:" << e.message();
    }
    // The window goes back to its state before the upload whether or not the mark succeeded, and
    // the cashier sees the upload's own error, not that of the mark.
    SetItemsSubmitted(false);
    SetSchemeSettlement(TSchemeSettlement());
    if (QPushButton* b = WithdrawButton()) b->setEnabled(false);
    if (QPushButton* b = SubmitButton()) b->setEnabled(true);
    ShowDbError(QStringLiteral("操作失败"), kUploadFailed, error);
}

// Can be called at any time, as without an open upload it does nothing. The caller must have
// connected to the front server and must catch EDatabaseError. After a throw upload_ is unchanged,
// so the call can be repeated.
void TfrmMZSF_FYXX00_FrontServerBase::WithdrawSubmittedItems() {
    if (upload_.id == 0) return;
    frontdb::WithdrawItems(tables_, InsuranceRegNo.trimmed(), upload_.from, upload_.to);
    fcCloseUpload(upload_.id);
    upload_ = {};
}

void TfrmMZSF_FYXX00_FrontServerBase::btnCXTJClick() {
    if (!ConnectFrontServer()) return;
    try {
        // If this throws, the buttons and the settlement stay as they were and the cashier can
        // press the button again.
        WithdrawSubmittedItems();
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("操作失败"), QStringLiteral("费用撤消失败，请查看原因"), e.message());
        return;
    }
    if (QPushButton* b = WithdrawButton()) b->setEnabled(false);
    SetSchemeSettlement(TSchemeSettlement());
    if (QPushButton* b = SubmitButton()) b->setEnabled(true);
    // The settlement has just been emptied, so there is nothing to charge until the items are
    // submitted again.
    OkButton()->setEnabled(false);
    ShowInfoBox(QStringLiteral("费用已撤消提交"));
}

// Reads the settlement twice, once to compare its total with the window and once right before the
// save, because the question in between may stay open for long. The base class does the save
// itself and calls back into the Scheme methods below.
void TfrmMZSF_FYXX00_FrontServerBase::btnOKClick() {
    if (!SchemeSettlement().active()) return;
    if (upload_.id == 0) {
        // a settlement handed over to the window, not read from the front server by an upload
        TfrmMZSF_FYXX00_SchemeBase::btnOKClick();
        return;
    }
    if (CheckEntries()) return;
    const QString n = InsuranceRegNo.trimmed();
    TFrontSettlement s;
    try {
        // A batch that is booked but not yet marked would otherwise still count as open and could
        // be taken for this charge.
        MarkBookedSettlements(tables_, n);
        if (frontdb::OpenSettlements(tables_, n) == 0) {
            ShowCaptionedBox(QStringLiteral("错误"), QStringLiteral("医保没有对应费用结算信息\n\r请先在医保客户端进行费用结算！"), IconError);
            return;
        }
        s = frontdb::NewestOpenSettlement(tables_, n);
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("操作失败"), kSaveFailed, e.message());
        return;
    }
    const Money total = Money::parse(fcText(*this, "edHJJE00"));
    // equal to the fen: four fen of difference pass, five refuse
    if (!s.found || (s.ZYZJE - total).abs() >= Money::fromFen(5)) {
        // A positive total is quoted beside the window's amount; anything else gets the message
        // about a zero total.
        if (s.ZYZJE > Money())
            ShowCaptionedBox(QStringLiteral("错误"),
                             QStringLiteral("广州医保返回的总费用：") + fcNumber(s.ZYZJE) + QStringLiteral(" 与本次收费金额：") +
                                 Edit(QStringLiteral("edHJJE00"))->text() +
                                 QStringLiteral(" 不一致，系统操作终止！具体情况请与系统管理员联系"),
                             IconError);
        else
            ShowCaptionedBox(QStringLiteral("错误"), QStringLiteral("广州医保返回总金额为0,操作终止！具体情况请与系统管理员联系"), IconError);
        return;
    }
    // Off while the checks and the save run, so a second click cannot start another save. The
    // returns ahead of the base's save switch it on again.
    OkButton()->setEnabled(false);
    const QString regNo = fcText(*this, "edMZH000");
    if (!regNo.isEmpty()) {
        // The document numbers already in the window are collected so that the query below does
        // not report them as left behind.
        QStringList inWindow;
        for (int i = 301; i <= 600 && i < Model().DocumentSlots.size(); ++i)
            if (!Model().DocumentSlots[i].trimmed().isEmpty()) inWindow << Model().DocumentSlots[i].trimmed();
        DbQuery& q = dm().qryCmd;
        q.Close();
        // The list travels as one text, "12,15", which the database splits again. An empty text
        // becomes an empty array and excludes nothing.
        q.SetSql(QStringLiteral("select count(*) from VW_SF_YJYW00 where coalesce(trim(CXDJH0::text), '') = '' and SFDJH0 = 0"
                                " and XMZT00 = '1' and BRID00 = cast(:br as numeric) and GHH000 = :gh"
                                " and not (YJDJH0::text = any(string_to_array(:in, ',')))"));
        q.Bind(QStringLiteral("br"), PatientId);
        // The column is compared at its padded width of 12: "12345" is sent with seven blanks
        // behind it.
        q.Bind(QStringLiteral("gh"), regNo.leftJustified(12, u' '));
        q.Bind(QStringLiteral("in"), inWindow.join(u','));
        q.Open();
        const int left = q.Field(0).AsInteger();
        q.Close();
        // Yes stops the save so that the documents can be added first; No goes on without them.
        if (left > 0 && AskYesNo(QStringLiteral("该病人还有医技单未记账,是否先添加医技单后,再继续?"), QStringLiteral("还有未记账的医技单"))) {
            OkButton()->setEnabled(true);
            return;
        }
    }
    // the save's own read of the newest open settlement: the client may have settled or refunded
    // meanwhile, and the server's compare of the lines with it then takes the mismatch path
    try {
        s = frontdb::NewestOpenSettlement(tables_, n);
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("操作失败"), kSaveFailed, e.message());
        OkButton()->setEnabled(true);
        return;
    }
    if (!s.found) {
        ShowCaptionedBox(QStringLiteral("错误"), QStringLiteral("医保没有对应费用结算信息\n\r请先在医保客户端进行费用结算！"), IconError);
        OkButton()->setEnabled(true);
        return;
    }
    // Kept so that SchemeRolledBack knows which batch to release if the save does not go through.
    SchemeSettlementBatch = s.FYPC;
    // SchemeStepsInUnit takes the fund's amount from this copy and SchemeSaveRefused the total for
    // its message, so both use the figures this save started with.
    read_ = s;
    // Starts from the settlement in the window and not from an empty one, so the document number
    // drawn at the upload survives each retry of the save.
    TSchemeSettlement st = SchemeSettlement();
    st.settlementBusinessNo = QString::number(s.FYPC);
    st.total = s.ZYZJE;
    st.fund = s.SBZFJE;
    st.selfPay = s.GRZFJE3;
    st.hasHospitalShare = true;
    st.hospital = s.YYFDJE;
    st.schemeTotal = s.ZYZJE;
    st.settledOn = s.JSRQ;
    SetSchemeSettlement(st);
    // The save can end in WithdrawAfterMismatch, which closes the window, so the object may be
    // gone when the base returns. The guarded pointer is tested before any member is read.
    QPointer<TfrmMZSF_FYXX00_FrontServerBase> self(this);
    TfrmMZSF_FYXX00_SchemeBase::btnOKClick();
    // An upload that was charged or withdrawn has id 0; only one that is still open may be
    // withdrawn by hand.
    if (!self || upload_.id == 0) return;
    if (QPushButton* b = WithdrawButton()) b->setEnabled(true);
}

// Adds this scheme's own steps to the charge's unit; false refuses the charge, after the reason
// has been shown. Without an upload there is nothing to add.
bool TfrmMZSF_FYXX00_FrontServerBase::SchemeStepsInUnit() {
    if (upload_.id == 0) return true;
    // the insured class as the window holds it (a class changed in the look-up counts)
    const QString fb = fcText(*this, "edFBBH00");
    const QString kind = InsuranceKind.trimmed();
    // Only outpatients of insurance kind "1" or "2" with class "3" have this procedure run; all
    // others go straight to closing the upload.
    if (outpatient_ && (kind == u"2" || kind == u"1") && fb == u"3") {
        StoredProc p(QStringLiteral("SP_SF_JMYBFY00_REG000"));
        p.In("AD_BRID00", PatientId)
            .In("AD_BRXM00", fcText(*this, "edBRXM00").isEmpty() ? QStringLiteral("未知") : fcText(*this, "edBRXM00"))
            .In("AD_YBGHH0", InsuranceRegNo.trimmed())
            .In("AD_YBKH00", InsuranceCardNo.trimmed())
            .In("AD_CZY000", LoginSession.OperatorId)
            .In("AD_CZYXM0", LoginSession.OperatorName)
            .In("AD_BRZJE0", Money::parse(fcText(*this, "edHJJE00")).toDbText())
            .In("AD_YBZFJE", read_.found ? read_.SBZFJE.toDbText() : QStringLiteral("0"))
            .In("AD_JZDH00", SettlementNo)
            .In("AD_JZLB00", SchemeVisitType)
            .Messages();
        dm().ExecProc(p);
        if (p.Failed()) {
            ShowDetailMessage(QStringLiteral("操作失败"), p.YHMSG0(), p.SYSMSG());
            return false;
        }
    }
    // the upload ends with the charge: a close after it withdraws nothing
    DbQuery& q = dm().qryCmd;
    q.Close();
    q.SetSql(QStringLiteral("select case when SF_GDYBSC_JS(:id, '1') then 1 else 0 end"));
    q.Bind(QStringLiteral("id"), upload_.id);
    q.Open();
    const bool open = q.Field(0).AsInteger() == 1;
    q.Close();
    // The upload was closed in the meantime, for instance withdrawn as dead from another desk. Its
    // items may no longer be on the front server, so the charge must not go on.
    if (!open) {
        ShowCaptionedBox(QStringLiteral("错误"), QStringLiteral("医保费用提交记录已失效,请重新提交医保后再进行费用登记!"), IconError);
        return false;
    }
    return true;
}

// Returns true only for the refusal this class deals with itself: an open upload, an outpatient,
// the profile's bind step and the exact mismatch text. False leaves any other refusal to the
// caller.
bool TfrmMZSF_FYXX00_FrontServerBase::SchemeSaveRefused(const QString& step, const QString& userMessage, const QString&) {
    if (upload_.id == 0 || !outpatient_ || step != Profile().bindProcedure || userMessage.trimmed() != kMismatchRefusal)
        return false;
    WithdrawAfterMismatch(read_.ZYZJE, Money::parse(fcText(*this, "edHJJE00")));
    return true;
}

// The scheme settled other items than the window holds: its upload goes back, the window closes.
void TfrmMZSF_FYXX00_FrontServerBase::WithdrawAfterMismatch(Money schemeTotal, Money chargeTotal) {
    try {
        if (!ConnectFrontServer()) return;
        WithdrawSubmittedItems();
    } catch (const EDatabaseError& e) {
        // The window stays open with its upload still recorded, so the withdrawal can be tried
        // again by button or at the close.
        ShowDbError(QStringLiteral("操作失败"), QStringLiteral("病人费用已变动，医保费用撤消提交失败，请查看原因！"), e.message());
        return;
    }
    ShowCaptionedBox(QStringLiteral("错误"),
                     QStringLiteral("广州医保返回的总费用：") + fcNumber(schemeTotal) + QStringLiteral(" 与本次收费金额：") +
                         fcNumber(chargeTotal) + QStringLiteral(" 不一致，系统操作终止！") + u'\r' +
                         QStringLiteral("医保费用已撤消提交,请重新“提交医保”后再进行“费用登记”！"),
                     IconError);
    SetSchemeSettlement(TSchemeSettlement());
    // The withdrawal above has emptied upload_, so closeEvent finds nothing more to take back.
    close();
}

// Only a batch no charge booked is released: a committed charge's stays taken.
void TfrmMZSF_FYXX00_FrontServerBase::SchemeRolledBack() {
    // No batch was read for a save, so there is none to release.
    if (SchemeSettlementBatch == 0) return;
    const QString n = InsuranceRegNo.trimmed();
    try {
        DbQuery& q = dm().qryCmd;
        q.Close();
        // The question goes to our own database, since the front server cannot know whether a
        // charge was committed here.
        q.SetSql(QStringLiteral("select case when SF_GDYBJS_YDJ(:n, cast(:b as integer)) then 1 else 0 end"));
        q.Bind(QStringLiteral("n"), n);
        q.Bind(QStringLiteral("b"), SchemeSettlementBatch);
        q.Open();
        const bool booked = q.Field(0).AsInteger() == 1;
        q.Close();
        // Ends the transaction the query opened before the front server is called, so nothing on
        // our side is held during that call.
        RollBackQuietly();
        if (!booked) frontdb::ReleaseSettlement(tables_, n, SchemeSettlementBatch);
    } catch (const EDatabaseError& e) {
        RollBackQuietly();
        qWarning() << "settlement" << n << SchemeSettlementBatch << "not released:" << e.message();
    }
}

void TfrmMZSF_FYXX00_FrontServerBase::SchemeCharged() {
    // The charge's unit has closed the upload with '1' already; only the window's copy is left to
    // forget. The withdraw button and closeEvent then have nothing to act on.
    upload_ = {};
    if (QPushButton* b = WithdrawButton()) b->setEnabled(false);
    // marked now, or at the next upload, save or search
    try {
        MarkBookedSettlements(tables_, InsuranceRegNo.trimmed());
    } catch (const EDatabaseError& e) {
        qWarning() << "booked settlement of" << InsuranceRegNo << "not marked yet:" << e.message();
    }
}

void TfrmMZSF_FYXX00_FrontServerBase::closeEvent(QCloseEvent* event) {
    TfrmMZSF_FYXX00_SchemeBase::closeEvent(event);
    // A close the base refused leaves the window in use, so its upload must stay as well.
    if (!event->isAccepted() || upload_.id == 0) return;
    try {
        if (ConnectFrontServer()) WithdrawSubmittedItems();
    } catch (const EDatabaseError& e) {
        // the upload stays open: the visit's next opening takes it back
        qWarning() << "upload of" << InsuranceRegNo << "not withdrawn at close:" << e.message();
    }
}
