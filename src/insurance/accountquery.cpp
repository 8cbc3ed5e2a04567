/*
 * Fetches a patient's registration and balance from the insurance centre by card, shows them in
 * read-only edits, prints them, and can copy card and class data into the hospital's own patient
 * row. The edits are the store between these steps: a query fills them, and printing and syncing
 * read them back through Fields(). Syncing is split into a reading part that prepares old and new
 * values and a writing part that commits them, with the operator's question in between. Reads are
 * rolled back before the program waits for the card exchange or for that answer.
 */
#include "insurance/accountquery.h"

#include "cards/cardcheck.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/loadedparameters.h"
#include "foundation/loginini.h"
#include "foundation/text/dates.h"
#include "foundation/ui/messages.h"
#include "insurance/exchange.h"
#include "insurance/feeclasschange.h"
#include "printing/reportform.h"
#include "printing/reportpreview.h"
#include "shell/windowregistry.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Reads the shared InsuranceExchangeState, so it has to run after an exchange has been accepted.
// `today` is the server's date as yyyymmdd, against which the age is counted.
TInsuranceAccountFields AccountFieldsFromReply(bool railway, const QString& today) {
    const TInsuranceExchangeState& x = InsuranceExchangeState;
    const auto v = [&](const char* key) { return x.value(QLatin1String(key)).trimmed(); };
    TInsuranceAccountFields f;
    f.cardNo = v("cardno");
    f.id = v("id0000");
    f.centre = v("fzxmc0");
    f.name = v("xming0");
    const QString sex = v("xbie00");
    if (railway) {
        // Only "2" means female here; any other code, an empty one included, gives male.
        f.sex = sex == QLatin1String("2") ? QStringLiteral("女") : QStringLiteral("男");
    } else {
        // Outside the railway scheme the parameter names the code for male and every other code
        // gives female. With the parameter blank, "0" is male and "1" female; with it set to "1",
        // "1" is male.
        const QString male = LoadedParameters.SF_YBBRXB.trimmed().isEmpty() ? QStringLiteral("0") : LoadedParameters.SF_YBBRXB.trimmed();
        f.sex = sex == male ? QStringLiteral("男") : QStringLiteral("女");
    }
    const QString birth = v("csrq00");
    // The centre's own age text is the fallback; an age worked out from the birth date replaces it
    // when that calculation gives a text.
    f.age = v("brnl00");
    if (!birth.isEmpty()) {
        try {
            const QString age = FormatAgeShortAt(birth, today);
            if (!age.isEmpty()) f.age = age;
        } catch (const std::invalid_argument&) {
            // a birth date the centre sends garbled: its own age text stands
        }
    }
    f.employer = v("dwmc00");
    f.workState = v("gzztmc");
    f.area = v("dqmc00");
    f.allowed = v("valid0");
    f.cardState = v("icztmc");
    f.balance = v("grzhye");
    return f;
}

// Fills an empty form with one title band: the heading, then twelve caption and value pairs drawn
// as framed boxes. Lengths are in millimetres on an upright page of 210 × 297.
void BuildInsuranceAccountSheet(ReportForm& form, const TInsuranceAccountFields& f) {
    form.title = QStringLiteral("医保病人账户信息");
    form.pageWidthMm = 210;
    form.pageHeightMm = 297;
    form.landscape = false;
    form.marginLeftMm = form.marginRightMm = 20;
    form.marginTopMm = form.marginBottomMm = 20;
    form.printIfEmpty = true;
    ReportFontSpec titleFont;
    titleFont.pointSize = 16;
    titleFont.bold = true;
    ReportBand& band = form.addBand(ReportBand::Title, 150, QStringLiteral("MasterBand"));
    band.add(ReportItem::MakeLabel(QStringLiteral("lbTitle"), QRectF(0, 0, form.printableWidth(), 12),
                                   QStringLiteral("医保病人账户信息"), titleFont, Qt::AlignCenter));
    ReportFontSpec font;
    font.pointSize = 11;
    const struct {
        const char* caption;
        const char* box;
        QString value;
    } rows[] = {{"医保卡号:", "YBKH00", f.cardNo},          {"卡状态:", "KZT000", f.cardState},
                {"ID号:", "IDKH00", f.id},                  {"姓名:", "XM0000", f.name},
                {"性别:", "XB0000", f.sex},                 {"年龄:", "NL0000", f.age},
                {"单位名称:", "DWMC00", f.employer},        {"允许就诊:", "YXJZ00", f.allowed},
                {"工作状态名称:", "GZZTMC", f.workState},   {"地区名称:", "DQMC00", f.area},
                {"医保个人账户余额:", "YBZHYE", f.balance.trimmed() + QStringLiteral("元")},
                {"医保中心名称:", "YBZXMC", f.centre}};
    // Two columns of caption and box, six rows.
    const double half = form.printableWidth() / 2, captionW = 36, rowH = 10, top = 20;
    int i = 0;
    for (const auto& r : rows) {
        // Integer division fills the rows from left to right, then down: entry 5 goes in the right
        // column at y = 20 + 2 * 10 = 40. An odd number of entries would leave the last right-hand
        // cell blank.
        const double x = (i % 2) * half, y = top + (i / 2) * rowH;
        // Each box is a frame with its text set in from the lines.
        band.add(ReportItem::MakeFrame(QStringLiteral("frl") + QLatin1String(r.box), QRectF(x, y, captionW, rowH)));
        // The caption is right-aligned, so its label is 1.5 narrower than the frame to keep the
        // text off the line.
        band.add(ReportItem::MakeLabel(QStringLiteral("lb") + QLatin1String(r.box), QRectF(x, y, captionW - 1.5, rowH),
                                       QString::fromUtf8(r.caption), font, Qt::AlignRight | Qt::AlignVCenter));
        // One box name yields four items: XM0000 gives frlXM0000 and lbXM0000 for the caption,
        // frXM0000 and XM0000 for the value. The names stay distinct as long as the box names do.
        band.add(ReportItem::MakeFrame(QStringLiteral("fr") + QLatin1String(r.box), QRectF(x + captionW, y, half - captionW, rowH)));
        band.add(ReportItem::MakeLabel(QLatin1String(r.box), QRectF(x + captionW + 1.5, y, half - captionW - 3, rowH),
                                       r.value.trimmed(), font));
        ++i;
    }
}

TFrmMZSF_YbbrcxPrint::TFrmMZSF_YbbrcxPrint(const TInsuranceAccountFields& f) : form_(std::make_unique<ReportForm>()) {
    BuildInsuranceAccountSheet(*form_, f);
}

// Defined in this file, where ReportForm is a complete type, as the unique_ptr needs that to
// delete it.
TFrmMZSF_YbbrcxPrint::~TFrmMZSF_YbbrcxPrint() = default;

// Modal: the sheet lives until the operator closes the preview.
void TFrmMZSF_YbbrcxPrint::Preview() { PreviewReport(*form_, QStringLiteral("9")); }

// The name is not compared, since PrepareMasterSync reports Ready only when the names already
// match. Trimming keeps padding in stored values from counting as a change.
bool TMasterSync::Differs() const {
    return card.trimmed() != newCard.trimmed() || category.trimmed() != newCategory.trimmed() ||
           insuranceClass.trimmed() != newInsuranceClass.trimmed() || status.trimmed() != newStatus.trimmed();
}

// Shows the values now in the hospital's row, not the ones that would replace them.
QString TMasterSync::Question() const {
    const QString br = QStringLiteral("\n\r\n\r");
    return QStringLiteral("该病人本院卡信息为: ") + br + QStringLiteral("姓名:") + name + QStringLiteral("  医保卡号:") + card +
           QStringLiteral(" 医保病人类别:") + category + br + QStringLiteral(" 与医保返回卡号信息不一致,确定要改为一致吗？");
}

// Reads the patient's current row into `sync`, then looks up what the centre's reply would change
// it to. The new values are filled in just before Ready is returned, so with any other result
// `sync` must not be applied. It writes nothing and leaves ending the transaction to the caller.
SyncCheck PrepareMasterSync(qint64 patientId, const TInsuranceAccountFields& f, TMasterSync& sync) {
    sync = TMasterSync();
    sync.patientId = patientId;
    DbQuery q(&dm().DBHis);
    // Left joins keep the patient's row even when no insurance class matches, so an empty result
    // means that the patient id is unknown.
    q.SetSql(QStringLiteral("select b.YBKH00, b.BRXM00, i.YBZXLB, b.YBBRLB, b.YBLB00, b.BRZTQK, b.FBBH00"
                            "  from BM_BRXXB0 b left join IC_YBBRLB i on i.YBLB00 = b.YBLB00 and i.FBBH00 = b.FBBH00"
                            "  left join BM_YBBRLB y on y.YBZXLB = i.YBZXLB and y.YBBRLB = b.YBBRLB"
                            " where b.BRID00 = :id"));
    q.Bind(QStringLiteral("id"), patientId);
    q.Open();
    if (q.IsEmpty()) {
        q.Close();
        return SyncCheck::NoPatient;
    }
    sync.card = q.Field(0).AsString().trimmed();
    sync.name = q.Field(1).AsString().trimmed();
    sync.category = q.Field(3).AsString().trimmed();
    sync.insuranceClass = q.Field(4).AsString().trimmed();
    sync.status = q.Field(5).AsString().trimmed();
    const qint64 feeClass = q.Field(6).AsInt64();
    q.Close();
    // The card in the reader and the account on screen come from separate reads; matching names
    // are required before one is written to the other. The comparison is exact apart from outer
    // spaces.
    if (sync.name != f.name.trimmed()) return SyncCheck::NameMismatch;
    // The centre's name is looked up within the patient's own fee class. If several classes match,
    // the order and limit make the lowest code the steady choice.
    q.SetSql(QStringLiteral("select YBLB00, YBZXLB from IC_YBBRLB where YBMC00 = :centre and FBBH00 = :fb order by YBLB00 limit 1"));
    q.Bind(QStringLiteral("centre"), f.centre.trimmed());
    q.Bind(QStringLiteral("fb"), feeClass);
    q.Open();
    const QString cls = q.IsEmpty() ? QString() : q.Field(0).AsString().trimmed();
    const QString group = q.IsEmpty() ? QString() : q.Field(1).AsString().trimmed();
    q.Close();
    // Both are needed: the class is written to the patient, and the group narrows the category
    // search below.
    if (cls.isEmpty() || group.isEmpty()) return SyncCheck::NoCentreClass;
    q.SetSql(QStringLiteral("select YBBRLB from BM_YBBRLB where BRLBMC = :state and YBZXLB = :grp order by YBBRLB limit 1"));
    q.Bind(QStringLiteral("state"), f.workState.trimmed());
    q.Bind(QStringLiteral("grp"), group);
    q.Open();
    // With no category for this work state the patient keeps the present one, which then does not
    // count as a difference.
    sync.newCategory = q.IsEmpty() ? sync.category : q.Field(0).AsString().trimmed();
    q.Close();
    sync.newCard = f.cardNo.trimmed();
    sync.newInsuranceClass = cls;
    sync.newStatus = f.workState.trimmed();
    return SyncCheck::Ready;
}

// Writes the four values in one statement and commits at once. On a database error it rolls back
// and rethrows, so the caller can show the message and never reports success.
void ApplyMasterSync(const TMasterSync& s) {
    try {
        DbQuery q(&dm().DBHis);
        q.SetSql(QStringLiteral("update BM_BRXXB0 set YBKH00 = :card, YBBRLB = :cat, YBLB00 = :cls, BRZTQK = :state"
                                " where BRID00 = :id"));
        q.Bind(QStringLiteral("card"), s.newCard);
        q.Bind(QStringLiteral("cat"), s.newCategory);
        q.Bind(QStringLiteral("cls"), s.newInsuranceClass);
        q.Bind(QStringLiteral("state"), s.newStatus);
        q.Bind(QStringLiteral("id"), s.patientId);
        q.ExecSQL();
        ExecSql(QStringLiteral("commit"));
    } catch (const EDatabaseError&) {
        RollBackQuietly();
        throw;
    }
}

// ---- the window --------------------------------------------------------------------------------

TfrmMZSF_YBBRZH_CIR000::TfrmMZSF_YBBRZH_CIR000(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmMZSF_YBBRZH_CIR000"));
    setWindowTitle(QStringLiteral("医保病人账户查询"));
    // The window deletes itself when closed, so a pointer kept elsewhere does not outlive it.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* root = new QVBoxLayout(this);
    auto* hint = new QLabel(QStringLiteral("说明：医保刷卡查询显示该病人在医保中心的登记信息和账户信息。"), this);
    hint->setObjectName(QStringLiteral("lbHint"));
    hint->setStyleSheet(QStringLiteral("color: #00309c"));
    root->addWidget(hint);
    auto* box = new QGroupBox(QStringLiteral("医保中心信息"), this);
    auto* g = new QGridLayout(box);
    int n = 0;
    // Adds a read-only edit with its caption, two pairs to a row. The fourth call has n = 3, which
    // gives row 1, caption in column 2 and edit in column 3.
    const auto field = [&](const char* name, const char* caption) {
        auto* e = new QLineEdit(box);
        e->setObjectName(QLatin1String(name));
        e->setReadOnly(true);
        auto* l = new QLabel(QString::fromUtf8(caption), box);
        l->setBuddy(e);
        const int row = n / 2, col = (n % 2) * 2;
        g->addWidget(l, row, col, Qt::AlignRight);
        g->addWidget(e, row, col + 1);
        ++n;
        return e;
    };
    edYBKH00 = field("edYBKH00", "医保卡号");
    edIDKH00 = field("edIDKH00", "ID号");
    edYBZXMC = field("edYBZXMC", "医保中心名称");
    edXM0000 = field("edXM0000", "姓 名");
    edXB0000 = field("edXB0000", "性别");
    edNL0000 = field("edNL0000", "年龄");
    edDWMC00 = field("edDWMC00", "单位名称");
    edGZZTMC = field("edGZZTMC", "工作状态名称");
    edDQMC00 = field("edDQMC00", "地区名称");
    edYXJZ00 = field("edYXJZ00", "允许就诊");
    edKZT000 = field("edKZT000", "卡 状 态");
    // The balance with its unit after it.
    auto* balanceLabel = new QLabel(QStringLiteral("医保个人账户余额"), box);
    edYBZHYE = new QLineEdit(box);
    edYBZHYE->setObjectName(QStringLiteral("edYBZHYE"));
    edYBZHYE->setReadOnly(true);
    edYBZHYE->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    balanceLabel->setBuddy(edYBZHYE);
    auto* balanceRow = new QHBoxLayout;
    balanceRow->addWidget(edYBZHYE, 1);
    balanceRow->addWidget(new QLabel(QStringLiteral("元"), box));
    // The first free row, rounded up: eleven fields fill rows 0 to 5, and 11 / 2 + 1 = 6 puts the
    // balance below them.
    const int row = n / 2 + (n % 2);
    g->addWidget(balanceLabel, row, 0, Qt::AlignRight);
    g->addLayout(balanceRow, row, 1);
    // Columns 1 and 3 hold the edits and share the spare width, while the caption columns stay as
    // wide as their text.
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    root->addWidget(box);
    root->addStretch(1);
    auto* buttons = new QHBoxLayout;
    btnQuery = new QPushButton(QStringLiteral("医保刷卡查询(&R)"), this);
    btnQuery->setObjectName(QStringLiteral("btnQuery"));
    btnPrint = new QPushButton(QStringLiteral("打印(&P)"), this);
    btnPrint->setObjectName(QStringLiteral("btnPrint"));
    btnSync = new QPushButton(QStringLiteral("医保信息同步"), this);
    btnSync->setObjectName(QStringLiteral("btnSync"));
    btnExit = new QPushButton(QStringLiteral("退出(&X)"), this);
    btnExit->setObjectName(QStringLiteral("btnExit"));
    buttons->addStretch(1);
    for (QPushButton* b : {btnQuery, btnPrint, btnSync, btnExit}) buttons->addWidget(b);
    root->addLayout(buttons);
    connect(btnQuery, &QPushButton::clicked, this, &TfrmMZSF_YBBRZH_CIR000::QueryByCard);
    connect(btnPrint, &QPushButton::clicked, this, &TfrmMZSF_YBBRZH_CIR000::PrintSheet);
    connect(btnSync, &QPushButton::clicked, this, &TfrmMZSF_YBBRZH_CIR000::SyncWithMaster);
    connect(btnExit, &QPushButton::clicked, this, &QWidget::close);
    resize(720, 360);
}

// A new field has to be added both here and in SetFields, or it is lost between the query and the
// printing or syncing.
TInsuranceAccountFields TfrmMZSF_YBBRZH_CIR000::Fields() const {
    TInsuranceAccountFields f;
    f.cardNo = edYBKH00->text();
    f.id = edIDKH00->text();
    f.centre = edYBZXMC->text();
    f.name = edXM0000->text();
    f.sex = edXB0000->text();
    f.age = edNL0000->text();
    f.employer = edDWMC00->text();
    f.workState = edGZZTMC->text();
    f.area = edDQMC00->text();
    f.allowed = edYXJZ00->text();
    f.cardState = edKZT000->text();
    f.balance = edYBZHYE->text();
    return f;
}

void TfrmMZSF_YBBRZH_CIR000::SetFields(const TInsuranceAccountFields& f) {
    edYBKH00->setText(f.cardNo);
    edIDKH00->setText(f.id);
    edYBZXMC->setText(f.centre);
    edXM0000->setText(f.name);
    edXB0000->setText(f.sex);
    edNL0000->setText(f.age);
    edDWMC00->setText(f.employer);
    edGZZTMC->setText(f.workState);
    edDQMC00->setText(f.area);
    edYXJZ00->setText(f.allowed);
    edKZT000->setText(f.cardState);
    edYBZHYE->setText(f.balance);
}

// Runs the card query in a fixed order: check that the centre may be used, ask for the card, read
// what the database must supply, write the request, wait for the reply, fill the edits. Each step
// that fails or is declined returns early, so the edits keep their earlier contents.
void TfrmMZSF_YBBRZH_CIR000::QueryByCard() {
    if (LoadedParameters.XT_YBFSJK != QLatin1String("Y")) {
        ShowCaptionedBox(QStringLiteral("系统提示"),
                         QStringLiteral("对不起,由于本系统设置的原因,无法连接到医保中心的数据库!请与系统管理员联系!"), IconWarning);
        return;
    }
    if (!AskYesNo(QStringLiteral("确认已将医保病人的医保卡放入医保读卡器中,确认吗?"), QStringLiteral("读卡确认"))) return;
    QString today;
    try {
        const bool railwayClass = HasRailwayInsuranceClass();
        // Taken from the server before the exchange, so the age does not depend on the
        // workstation's clock.
        today = GetServerDateText(QStringLiteral("yyyymmdd"));
        // Ends the transaction the reads opened, so none stays open while the exchange waits for
        // its reply.
        ExecSql(QStringLiteral("RollBack"));
        ChooseSwipeExchangeFolder(railwayClass, QStringLiteral("医保确认"));
    } catch (const EDatabaseError& e) {
        RollBackQuietly();
        ShowDbError(QStringLiteral("错误"), QStringLiteral("读取医保类别失败"), e.message());
        return;
    }
    // The request has to be written before the wait starts, because the reply answers it.
    if (!WriteInsuranceRequest(QStringLiteral("门诊挂号_刷卡"), QString())) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("医保接口文件生成失败,医保操作失败!"), IconWarning);
        return;
    }
    if (RunInsuranceExchangeWait(QStringLiteral("Timer_GouKa")) != QDialog::Accepted) return;
    // The railway flag is read after the exchange has finished; the value looked up earlier served
    // for choosing the folder.
    SetFields(AccountFieldsFromReply(RailwayPatientFlag, today));
}

// Prints what the edits show, so nothing is read again from the card or the database.
void TfrmMZSF_YBBRZH_CIR000::PrintSheet() {
    TFrmMZSF_YbbrcxPrint sheet(Fields());
    sheet.Preview();
}

// Compares the account on screen with the patient whose hospital card is read now, and updates
// that patient after a confirmation. Nothing is written before the operator agrees.
void TfrmMZSF_YBBRZH_CIR000::SyncWithMaster() {
    const TInsuranceAccountFields f = Fields();
    // An empty card number is taken as the sign that no query has filled the window yet.
    if (f.cardNo.trimmed().isEmpty()) {
        ShowCaptionedBox(QStringLiteral("错误"), QStringLiteral("请先点'医保刷卡查询'按纽读取医保信息!"), IconError);
        return;
    }
    QString card;
    if (ReadCardChecked(QStringLiteral("1"), card).isEmpty()) return;
    // CheckedCard is shared state, read right after the card check and before anything else can
    // replace it. Text that is not a number converts to 0.
    const qint64 patientId = CheckedCard.PatientId.trimmed().toLongLong();
    try {
        TMasterSync sync;
        const SyncCheck check = PrepareMasterSync(patientId, f, sync);
        ExecSql(QStringLiteral("RollBack"));  // only read so far; the question waits on no open unit
        switch (check) {
        case SyncCheck::NoPatient:
            return;
        case SyncCheck::NameMismatch:
            ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("该病人本院卡姓名与医保返回姓名不一致，不能同步！"), IconWarning);
            return;
        case SyncCheck::NoCentreClass:
            ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("根据医保返回的信息,在表中没有找到对应的医保中心类别"), IconWarning);
            return;
        case SyncCheck::Ready:
            break;
        }
        // Stops before the question when all four values already agree, so no needless update is
        // written.
        if (!sync.Differs()) {
            ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("该病人本院卡信息与医保返回信息一致，无需同步！"), IconInformation);
            return;
        }
        if (!AskYesNo(sync.Question(), QStringLiteral("确认"))) return;
        // Commits by itself, so the success message below appears only once the change is stored.
        ApplyMasterSync(sync);
        ShowInfoBox(QStringLiteral("数据同步成功！"));
    } catch (const EDatabaseError& e) {
        // A failed update has already been rolled back by ApplyMasterSync; this also covers errors
        // from the reads in PrepareMasterSync.
        RollBackQuietly();
        ShowDbError(QStringLiteral("错误"), QStringLiteral("医保信息同步失败!"), e.message());
    }
}

// The owner from the request becomes the parent, so the window is destroyed with it if it has not
// been closed before.
KAVREL_REGISTER_WINDOW(TfrmMZSF_YBBRZH_CIR000, [](const TWindowRequest& r) { return new TfrmMZSF_YBBRZH_CIR000(r.owner); });
