/*
 * Records, lists and cancels guarantees and allowed arrears for patients, with one kind code
 * running through both windows: "1" for guarantees, "2" for arrears. The list window opens the
 * entry dialog in the matching mode and reloads when the dialog is accepted. The dialog needs a
 * patient found by card and a chosen approver before it calls the registering procedure, and for
 * guarantees it can then preview a two-copy notice. Both windows take an empty YHMSG0 as success
 * and commit; a filled one, or a database error, is rolled back and shown.
 */
#include "accounts/guaranteewindows.h"

#include "accounts/accountwidgets.h"

#include "cards/cardcheck.h"
#include "cards/cardinput.h"
#include "cards/cardreading.h"
#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/db/dbquery.h"
#include "foundation/db/storedproc.h"
#include "foundation/session.h"
#include "foundation/text/textscramble.h"
#include "foundation/ui/gridhelpers.h"
#include "foundation/ui/messages.h"
#include "printing/printframe.h"
#include "printing/reportform.h"
#include "shell/windowregistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QVBoxLayout>

// The checks run in order and the first failure gives the message. `amount` is written only after
// the text has matched the pattern, so with the first two messages it keeps the caller's value.
QString GuaranteeInputError(const QString& amountText, Money& amount, const QDateTime& deadline, const QDateTime& now) {
    const QString t = amountText.trimmed();
    if (t.isEmpty()) return QStringLiteral("请输入金额!");
    // The pattern lets a minus sign through so that a negative amount gets its own message below.
    // "12.5" and "0" pass, while "12.345" and "123456789" are refused for their form, which also
    // keeps the text within what is parsed next.
    static const QRegularExpression kAmount(QStringLiteral("^-?[0-9]{1,8}(\\.[0-9]{1,2})?$"));
    if (!kAmount.match(t).hasMatch()) return QStringLiteral("请输入正确的担保金额!");
    amount = Money::parse(t);
    if (amount < Money()) return QStringLiteral("金额不能为负的,请重新输入金额!");
    const QString fmt = QStringLiteral("yyyyMMddHH:mm:ss");
    // Both texts have fixed width with the largest unit first, so comparing them as text compares
    // the times. Milliseconds drop out: a deadline of 10:00:05.000 is still accepted at
    // 10:00:05.700.
    if (deadline.toString(fmt) < now.toString(fmt)) return QStringLiteral("请重新输入截止时间,系统要求截止时间不能小于当前时间!");
    return {};
}

namespace {

// A card key through the card reading rules; true when the key was consumed.
constexpr int kBadgeRole = Qt::UserRole + 1;
// These roles sit beside Qt::UserRole, where addItem puts YGBH00, so one approver entry carries
// its key, badge number and department together.
constexpr int kDeptRole = Qt::UserRole + 2;

// Works on a local copy of the key code and judges by that copy after the call: zero means the
// caller must stop the event, anything else lets the edit handle the key as usual.
bool cardKey(QLineEdit* edit, QKeyEvent* k) {
    int key = k->key();
    try {
        ReadPatientCard(QStringLiteral("1"), QStringLiteral("1"), edit, key);
    } catch (const std::exception&) {
        // A failed read empties the edit so that no partial card number stays behind to be
        // searched. The exception ends here because it must not travel through Qt's event
        // delivery.
        edit->clear();
    }
    return key == 0;
}

}  // namespace

// Builds the fields, connects them and ends in guarantee mode. SetMode comes last because it
// writes to the labels, the group box and the combo box, which must exist by then.
TfrmZYSF_DanBao_ADD000::TfrmZYSF_DanBao_ADD000(QWidget* parent) : TfrmRootModel(parent) {
    setObjectName(QStringLiteral("frmZYSF_DanBao_ADD000"));
    auto* top = new QVBoxLayout(this);
    auto* card = new QHBoxLayout;
    edICKH00 = AccountEdit(this, "edICKH00");
    btnRead = AccountButton(this, QStringLiteral("读卡(&R)"), "btnRead");
    card->addWidget(new QLabel(QStringLiteral("就诊卡号"), this));
    card->addWidget(edICKH00);
    card->addWidget(btnRead);
    top->addLayout(card);
    auto* form = new QFormLayout;
    edBRXM00 = AccountEdit(this, "edBRXM00", true);
    edBRBLH0 = AccountEdit(this, "edBRBLH0", true);
    edMRN000 = AccountEdit(this, "edMRN000", true);
    edFBMC00 = AccountEdit(this, "edFBMC00", true);
    edTYDWMC = AccountEdit(this, "edTYDWMC", true);
    edBRXB00 = AccountEdit(this, "edBRXB00", true);
    edXKH000 = AccountEdit(this, "edXKH000", true);
    edBMMC00 = AccountEdit(this, "edBMMC00", true);
    cbApprover = new QComboBox(this);
    cbApprover->setObjectName(QStringLiteral("cbApprover"));
    edKL0000 = AccountEdit(this, "edKL0000");
    edKL0000->setEchoMode(QLineEdit::Password);
    edDBJE00 = AccountEdit(this, "edDBJE00");
    // The proposed deadline is five days ahead by AppClock, the same clock btnOKClick later checks
    // it against.
    edDeadline = new QDateTimeEdit(AppClock::now().addDays(5), this);
    edDeadline->setObjectName(QStringLiteral("edDeadline"));
    edDeadline->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    edDBYY00 = AccountEdit(this, "edDBYY00");
    lbApprover = new QLabel(QStringLiteral("姓    名"), this);
    lbAmount = new QLabel(QStringLiteral("担保金额"), this);
    form->addRow(QStringLiteral("病人姓名"), edBRXM00);
    form->addRow(QStringLiteral("性    别"), edBRXB00);
    form->addRow(QStringLiteral("病 历 号"), edBRBLH0);
    form->addRow(QStringLiteral("病案号"), edMRN000);
    form->addRow(QStringLiteral("费    别"), edFBMC00);
    form->addRow(QStringLiteral("特约单位"), edTYDWMC);
    top->addLayout(form);
    gbApprover = new QGroupBox(this);
    gbApprover->setObjectName(QStringLiteral("gbApprover"));
    auto* approver = new QFormLayout(gbApprover);
    approver->addRow(lbApprover, cbApprover);
    approver->addRow(QStringLiteral("工    号"), edXKH000);
    approver->addRow(QStringLiteral("科    室"), edBMMC00);
    approver->addRow(QStringLiteral("口    令"), edKL0000);
    top->addWidget(gbApprover);
    auto* record = new QFormLayout;
    record->addRow(lbAmount, edDBJE00);
    record->addRow(QStringLiteral("截止时间"), edDeadline);
    record->addRow(QStringLiteral("备    注"), edDBYY00);
    top->addLayout(record);
    auto* buttons = new QHBoxLayout;
    btnOK = AccountButton(this, QStringLiteral("确定(&Q)"), "btnOK");
    btnCancel = AccountButton(this, QStringLiteral("取消(&C)"), "btnCancel");
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    top->addLayout(buttons);
    // The number goes into the edit first because FindPatient reads the card from there and takes
    // no argument.
    connect(btnRead, &QPushButton::clicked, this, [this] {
        QString no;
        ReadCardChecked(QStringLiteral("1"), no);
        edICKH00->setText(no);
        if (!no.trimmed().isEmpty()) FindPatient();
    });
    connect(btnOK, &QPushButton::clicked, this, &TfrmZYSF_DanBao_ADD000::btnOKClick);
    // the chosen approver's badge number and department
    connect(cbApprover, &QComboBox::currentIndexChanged, this, [this](int i) {
        edXKH000->setText(i < 0 ? QString() : cbApprover->itemData(i, kBadgeRole).toString());
        edBMMC00->setText(i < 0 ? QString() : cbApprover->itemData(i, kDeptRole).toString());
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // A text of one character is taken as the start of a new entry. Deleting back to a single
    // character restarts the time as well.
    connect(edICKH00, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (t.size() == 1) CardInputStartTime = QDateTime::currentDateTime();
    });
    edICKH00->installEventFilter(this);
    SetupCardEdit(btnRead, edICKH00);
    SetMode(QStringLiteral("担保"));
}

// Only the exact text "欠费" selects arrears; any other mode gives a guarantee. kind_ has to be set
// before the query, which binds it to fetch the approvers allowed for that kind. Calling this
// again rebuilds the approver list and drops the choice made.
void TfrmZYSF_DanBao_ADD000::SetMode(const QString& mode) {
    const bool arrears = mode == u"欠费";
    kind_ = arrears ? QStringLiteral("2") : QStringLiteral("1");
    setWindowTitle(arrears ? QStringLiteral("添加新的病人欠费信息") : QStringLiteral("添加新的病人担保信息"));
    lbAmount->setText(arrears ? QStringLiteral("欠费金额") : QStringLiteral("担保金额"));
    gbApprover->setTitle(arrears ? QStringLiteral("欠费审核人信息") : QStringLiteral("担保审核人信息"));
    cbApprover->clear();
    try {
        DbQuery q(&dm().DBHis);
        q.SetSql(QStringLiteral("select YGBH00, ZWXM00, XKH000, BMMC00 from VW_ZY_DBQXB0 where BZ0000 = :k order by YGBH00"));
        q.Bind(QStringLiteral("k"), kind_);
        q.Open();
        for (; !q.Eof(); q.Next()) {
            // The entry reads "name (badge department)". btnOKClick cuts the name off at the first
            // " (" for the printed notice, so a change to this layout must be made there too.
            cbApprover->addItem(q.Field(1).AsString() + QStringLiteral(" (") + q.Field(2).AsString() + QStringLiteral(" ") +
                                    q.Field(3).AsString() + QStringLiteral(")"),
                                q.Field(0).AsString());
            cbApprover->setItemData(cbApprover->count() - 1, q.Field(2).AsString(), kBadgeRole);
            cbApprover->setItemData(cbApprover->count() - 1, q.Field(3).AsString(), kDeptRole);
        }
        q.Close();
    } catch (const EDatabaseError& e) {
        RollBackQuietly();
        ShowDbError(QStringLiteral("操作失败"), QStringLiteral("系统操作失败!"), e.message());
    }
    // Adding the first entry to an empty combo box selects it by itself. Going back to -1 forces a
    // deliberate choice, since btnOKClick refuses a negative index; after a failed query it also
    // leaves nothing chosen.
    cbApprover->setCurrentIndex(-1);
}

// Enter in the card edit starts the search and is consumed here. Passed on, it would reach the
// dialog, where Enter can press a default button.
bool TfrmZYSF_DanBao_ADD000::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edICKH00 && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            if (edICKH00->text().trimmed().isEmpty()) edICKH00->setFocus();
            else FindPatient();
            return true;
        }
        if (cardKey(edICKH00, k)) return true;
    }
    return TfrmRootModel::eventFilter(watched, event);
}

void TfrmZYSF_DanBao_ADD000::FindPatient() {
    // Zero doubles as "no patient". Resetting it and the fields before the query keeps a failed
    // search from leaving the previous patient in place for btnOKClick.
    patientId_ = 0;
    for (auto* e : {edBRXM00, edBRBLH0, edMRN000, edFBMC00, edTYDWMC, edBRXB00}) e->clear();
    try {
        DbQuery q(&dm().DBHis);
        // The joins are inner ones: a card whose ZT0000 is not '1', or a patient without a
        // matching BM_BRFBB0 row, counts as not found.
        q.SetSql(QStringLiteral("select p.BRID00, p.BRXM00, p.BRBLH0, p.MRN000, f.FBMC00, p.TYDWMC, p.BRXB00"
                                " from BM_BRXXB0 p join IC_YHXX00 c on c.BRID00 = p.BRID00"
                                " join BM_BRFBB0 f on f.FBBH00 = p.FBBH00"
                                " where c.ICKH00 = :card and c.ZT0000 = '1' limit 1"));
        q.Bind(QStringLiteral("card"), edICKH00->text().trimmed());
        q.Open();
        if (!q.IsEmpty()) {
            patientId_ = q.Field(0).AsString().toLongLong();
            edBRXM00->setText(q.Field(1).AsString());
            edBRBLH0->setText(q.Field(2).AsString().trimmed());
            edMRN000->setText(q.Field(3).AsString().trimmed());
            edFBMC00->setText(q.Field(4).AsString());
            edTYDWMC->setText(q.Field(5).AsString());
            edBRXB00->setText(q.Field(6).AsString());
        }
        q.Close();
    } catch (const EDatabaseError& e) {
        RollBackQuietly();
        ShowDbError(QStringLiteral("操作失败"), QStringLiteral("系统操作失败!"), e.message());
    }
    if (patientId_ == 0) ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("系统查找不到该病人的详细信息!"), IconInformation);
    else cbApprover->setFocus();
}

// Checks the input locally, then lets the server judge the password and register the record. Each
// refusal leaves the dialog open with the focus on the field concerned; accept() is reached only
// after a commit.
void TfrmZYSF_DanBao_ADD000::btnOKClick() {
    auto refuse = [](QWidget* focus, const QString& text, const QString& caption = QStringLiteral("提示")) {
        ShowCaptionedBox(caption, text, IconInformation);
        focus->setFocus();
    };
    if (patientId_ == 0 || edBRBLH0->text().trimmed().isEmpty()) return refuse(edICKH00, QStringLiteral("请先输入病人信息！"));
    if (cbApprover->currentIndex() < 0) return refuse(cbApprover, QStringLiteral("请先输入") + lbApprover->text() + QStringLiteral("信息！"));
    Money amount;
    const QString error = GuaranteeInputError(edDBJE00->text(), amount, edDeadline->dateTime(), AppClock::now());
    if (!error.isEmpty())
        return refuse(error.startsWith(u'请') && error.contains(u"截止") ? static_cast<QWidget*>(edDeadline) : edDBJE00, error,
                      error.contains(u"截止") ? QStringLiteral("输入非法") : QStringLiteral("提示"));
    // Read once, so that the scrambled password and the AB_KLEMPTY flag sent below describe the
    // same text.
    const QString typed = edKL0000->text();
    bool committed = false;
    try {
        // The deadline travels as two texts: 2024-05-06 09:30:00 becomes "20240506" and
        // "09:30:00". The amount comes from the parsed Money, not from the raw edit text.
        StoredProc p(QStringLiteral("SP_SF_BRDB00_REG000"));
        p.In("AD_YGBH00", cbApprover->currentData().toString().toLongLong())
            .In("AD_JFLBID", 1)
            .In("AD_BRID00", patientId_)
            .In("AD_DBJE00", amount.toDbText())
            .In("AD_CZY000", LoginSession.OperatorId)
            .In("AS_CZYXM0", LoginSession.OperatorName)
            .In("AS_SSLB00", kind_)
            .In("AS_DBYY00", edDBYY00->text())
            .In("AS_DBJSRQ", edDeadline->dateTime().toString(QStringLiteral("yyyyMMdd")))
            .In("AS_DBJSSJ", edDeadline->dateTime().toString(QStringLiteral("HH:mm:ss")))
            .Messages()
            .In("AS_DBKL00", ScrambleText(typed))
            .In("AB_KLEMPTY", typed.isEmpty());
        dm().ExecProc(p);
        // The procedure reports a refusal through its message and raises no exception, so the
        // catch block below would not see it. The transaction has to be rolled back here before
        // any box waits for the operator.
        if (!p.YHMSG0().isEmpty()) {
            ExecSql(QStringLiteral("RollBack"));
            // The server's text is matched literally, including its full-width exclamation mark.
            // If the wording changes there, a wrong password falls through to the general detail
            // box and the focus no longer returns to the password edit.
            if (p.YHMSG0() == u"口令不正确！") return refuse(edKL0000, p.YHMSG0());
            ShowDetailMessage(QStringLiteral("操作失败"), p.YHMSG0(), p.SYSMSG());
            return;
        }
        ExecSql(QStringLiteral("commit"));
        // Set only once the commit has gone through. A commit that throws leaves it false, so
        // nothing is printed and the dialog stays open.
        committed = true;
    } catch (const EDatabaseError& e) {
        RollBackQuietly();
        ShowDbError(QStringLiteral("操作失败"), QStringLiteral("系统操作失败!"), e.message());
    }
    if (!committed) return;
    // Only guarantees have a notice. The record is already committed, so declining the print or
    // closing the preview does not undo it.
    if (kind_ == u"1" && AskYesNo(QStringLiteral("恭喜！担保操作成功，是否要打印担保责任通知单吗?"), QStringLiteral("打印确认"))) {
        const QString approver = cbApprover->currentText().section(QStringLiteral(" ("), 0, 0);
        TfrmZYSF_PrintDanBaoTZS notice(approver, edBRXM00->text(), edBRBLH0->text(), edDBJE00->text().trimmed(), AppClock::now().date());
        notice.Preview();
    }
    accept();
}

// Lays out both copies on one 240 x 100 mm page within a single title band. The texts are fixed at
// construction; Preview only shows the finished form.
TfrmZYSF_PrintDanBaoTZS::TfrmZYSF_PrintDanBaoTZS(const QString& approver, const QString& patient, const QString& recordNo,
                                                 const QString& amount, const QDate& today)
    : form_(std::make_unique<ReportForm>()) {
    ReportForm& f = *form_;
    f.title = QStringLiteral("担保责任通知单");
    f.pageWidthMm = 240;
    f.pageHeightMm = 100;
    f.marginLeftMm = f.marginRightMm = f.marginTopMm = f.marginBottomMm = 8;
    f.printIfEmpty = true;
    const double W = f.printableWidth(), half = W / 2;
    ReportBand& b = f.addBand(ReportBand::Title, f.pageHeight() - 16, QStringLiteral("TitleBand1"));
    ReportFontSpec title;
    title.pointSize = 14;
    title.bold = true;
    ReportFontSpec font;
    font.pointSize = 11;
    const QString date = today.toString(QStringLiteral("yyyy-MM-dd"));
    for (int copy = 0; copy < 2; ++copy) {
        // Each copy is inset 4 mm on both sides of its half. With a printable width of 224 mm,
        // half is 112: the first copy starts at 4 and the second at 116, each 104 wide.
        const double x = copy * half + 4, w = half - 8;
        const QString n = QString::number(copy + 1);
        // Adds one 7 mm high label at the current copy's x. The copy number is appended to the
        // name, so "qrTitle" becomes qrTitle1 and qrTitle2 and the labels stay distinct.
        auto line = [&](const char* name, double y, const QString& text, const ReportFontSpec& fs) {
            b.add(ReportItem::MakeLabel(QLatin1String(name) + n, QRectF(x, y, w, 7), text, fs));
        };
        line("qrTitle", 0, QStringLiteral("担保责任通知单") + (copy == 0 ? QStringLiteral("(通知联)") : QStringLiteral("(存根联)")), title);
        line("qrApprover", 12, approver + QStringLiteral("同志："), font);
        line("qrDate", 20, QStringLiteral("你于") + date + QStringLiteral("为姓名为") + patient + QStringLiteral(","), font);
        line("qrRecord", 28, QStringLiteral("病历号为") + recordNo + QStringLiteral("的病人"), font);
        line("qrAmount", 36, QStringLiteral("担保了") + amount + QStringLiteral("元！"), font);
        line("qrNotice", 46, QStringLiteral("特此通知！"), font);
        line("qrDesk", 54, QStringLiteral("门诊收费处"), font);
        line("qrSign", 64, QStringLiteral("签名:                日期:") + date, font);
    }
    // the dotted cut between the copies
    for (double y = 0; y < f.pageHeight() - 18; y += 3)
        b.add(ReportItem::MakeLine(QStringLiteral("qrCut"), {half, y}, {half, y + 1.5}, 0.2));
}

// Defined here because the header only forward-declares ReportForm, and unique_ptr needs the
// complete type to delete it.
TfrmZYSF_PrintDanBaoTZS::~TfrmZYSF_PrintDanBaoTZS() = default;

void TfrmZYSF_PrintDanBaoTZS::Preview() { PreviewFormPages(*form_, QStringLiteral("9"), QString(), QString()); }

// Serves both list windows. `kind` is fixed for the window's life and picks the captions, the
// query order and some key handling. No list is loaded here; the first load waits for the user.
TGuaranteeListWindow::TGuaranteeListWindow(const QString& kind, QMdiArea* area) : TfrmOperateModel(area), kind_(kind) {
    const bool guarantee = kind == u"1";
    setObjectName(guarantee ? QStringLiteral("frmZYSF_DanBaoCir") : QStringLiteral("frmZYSF_QianFeiGL"));
    setWindowTitle(guarantee ? QStringLiteral("门诊预交金担保管理") : QStringLiteral("门诊预交金欠费管理"));
    // Closing destroys the window, so a pointer to it must not be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* top = new QVBoxLayout(this);
    auto* find = new QHBoxLayout;
    edICKH00 = AccountEdit(this, "edICKH00");
    edBRBLH0 = AccountEdit(this, "edBRBLH0");
    btnRead = AccountButton(this, QStringLiteral("读卡(&R)"), "btnRead");
    ckZYD = new QCheckBox(QStringLiteral("在用的(&Y)"), this);
    ckZYD->setObjectName(QStringLiteral("ckZYD"));
    ckZYD->setChecked(true);
    btnQuery = AccountButton(this, QStringLiteral("查询(&U)"), "btnQuery");
    find->addWidget(new QLabel(QStringLiteral("就诊卡号"), this));
    find->addWidget(edICKH00);
    find->addWidget(btnRead);
    find->addWidget(new QLabel(QStringLiteral("病历号"), this));
    find->addWidget(edBRBLH0);
    find->addWidget(ckZYD);
    find->addWidget(btnQuery);
    top->addLayout(find);
    top->addWidget(new QLabel(guarantee ? QStringLiteral("担保病人信息列表:") : QStringLiteral("允许欠费病人列表:"), this));
    grid = MakeListGrid(this, "grid",
                        {QStringLiteral("病历号"), QStringLiteral("姓名"), QStringLiteral("性别"), QStringLiteral("设置金额"),
                         QStringLiteral("操作日期"), QStringLiteral("操作时间"), QStringLiteral("批准人"), QStringLiteral("截止日期"),
                         QStringLiteral("截止时间"), QStringLiteral("取消人"), QStringLiteral("备注"), QStringLiteral("账户名称")});
    top->addWidget(grid);
    auto* buttons = new QHBoxLayout;
    btnAdd = AccountButton(this, guarantee ? QStringLiteral("新担保(&A)") : QStringLiteral("设置欠费金额(&A)"), "btnAdd");
    btnCancelRecord = AccountButton(this, guarantee ? QStringLiteral("取消担保(&D)") : QStringLiteral("取消欠费金额(&D)"), "btnCancelRecord");
    btnRefresh = AccountButton(this, QStringLiteral("刷新(&R)"), "btnRefresh");
    btnClose = AccountButton(this, QStringLiteral("退出(&X)"), "btnClose");
    btnCancelRecord->setEnabled(false);
    for (auto* b : {btnAdd, btnCancelRecord, btnRefresh}) buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(btnClose);
    top->addLayout(buttons);
    connect(btnQuery, &QPushButton::clicked, this, &TGuaranteeListWindow::List);
    connect(btnRefresh, &QPushButton::clicked, this, &TGuaranteeListWindow::List);
    // Connected after the box was ticked above, so building the window does not already run a
    // query.
    connect(ckZYD, &QCheckBox::toggled, this, [this] { List(); });
    connect(btnAdd, &QPushButton::clicked, this, &TGuaranteeListWindow::AddClick);
    connect(btnCancelRecord, &QPushButton::clicked, this, &TGuaranteeListWindow::CancelClick);
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    connect(btnRead, &QPushButton::clicked, this, [this] {
        QString no;
        ReadCardChecked(QStringLiteral("1"), no);
        edICKH00->setText(no);
        edICKH00->setFocus();
        List();
    });
    edICKH00->installEventFilter(this);
    edBRBLH0->installEventFilter(this);
    SetupCardEdit(btnRead, edICKH00);
    if (!guarantee) FocusCardEditForSwipe(edICKH00);
}

// Enter is consumed in both edits but acts by kind. In the card edit it lists only for arrears; in
// the record number edit it lists for both kinds when text is present, and an empty one moves the
// guarantee window's focus to the card edit.
bool TGuaranteeListWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        if (watched == edICKH00) {
            if (enter) {
                if (kind_ == u"2" && !edICKH00->text().trimmed().isEmpty()) List();
                return true;
            }
            if (cardKey(edICKH00, k)) return true;
        } else if (watched == edBRBLH0 && enter) {
            if (!edBRBLH0->text().trimmed().isEmpty()) List();
            else if (kind_ == u"1") edICKH00->setFocus();
            return true;
        }
    }
    return TfrmOperateModel::eventFilter(watched, event);
}

// Fills the grid and rows_ in step: grid row r belongs to rows_[r], which CancelClick relies on.
// Sorting or removing grid rows without changing rows_ would make it cancel a different record.
void TGuaranteeListWindow::List() {
    grid->setRowCount(0);
    rows_.clear();
    try {
        // Runs before the query and is committed on its own, so the rows are read after its
        // changes, and those changes stay even if the query then fails.
        ExecSql(QStringLiteral("call SP_SF_BRDB00_CIR000()"));
        ExecSql(QStringLiteral("commit"));
        // Each filter switches itself off: an empty card or record number matches every row, and
        // an unticked box drops the in-use condition. In-use compares dates only, so a record
        // whose deadline was 09:00 today still passes that comparison for the rest of the day.
        DbQuery q(&dm().DBHis);
        // the record number matches whatever trailing blanks it is stored with
        q.SetSql(QStringLiteral(
            "select BRBLH0, XM0000, XB0000, DBJE00, DBRQ00, DBSJ00, YGXM00, DBJSRQ, DBJSSJ, JSRXM0, DBYY00, JFLBMC,"
            " BRDBID, JFLBID, BRID00, SFYX00 from VW_SF_BRDB00 d where SSLB00 = :k"
            " and (not :inuse or (SFYX00 = 'Y' and DBJSRQ >= to_char(localtimestamp, 'YYYYMMDD')))"
            " and (coalesce(:card, '') = '' or BRID00 in (select c.BRID00 from IC_YHXX00 c where c.ICKH00 = :card and c.ZT0000 = '1'))"
            " and (coalesce(:rec, '') = '' or rtrim(BRBLH0) = rtrim(:rec))"
            " order by ") + (kind_ == u"1" ? QStringLiteral("DBRQ00, BRDBID") : QStringLiteral("BRDBID")));
        q.Bind(QStringLiteral("k"), kind_);
        q.Bind(QStringLiteral("inuse"), ckZYD->isChecked());
        q.Bind(QStringLiteral("card"), edICKH00->text().trimmed());
        q.Bind(QStringLiteral("rec"), kind_ == u"1" ? edBRBLH0->text().trimmed() : edBRBLH0->text());
        q.Open();
        for (; !q.Eof(); q.Next()) {
            const int r = grid->rowCount();
            grid->insertRow(r);
            // Column 15 is SFYX00. Rows without "Y" are painted red and still listed; this is seen
            // mainly with the in-use box unticked, because the query otherwise filters them out.
            const bool valid = q.Field(15).AsString() == u"Y";
            for (int c = 0; c < 12; ++c) {
                auto* cell = MakeListCell(c == 3 ? Money::fromDbText(q.Field(c).AsString()).toString(2) : q.Field(c).AsString().trimmed(), c == 3);
                if (!valid) cell->setForeground(Qt::red);
                grid->setItem(r, c, cell);
            }
            // Keeps the columns the grid does not show, and DBJE00 as the database wrote it. The
            // grid's two-decimal text is for reading only; the raw one goes back to the server on
            // cancelling.
            rows_.append({q.Field(12).AsString(), q.Field(13).AsString(), q.Field(14).AsString(), q.Field(3).AsString(), q.Field(15).AsString()});
        }
        q.Close();
    } catch (const EDatabaseError& e) {
        RollBackQuietly();
        ShowDbError(QStringLiteral("操作失败"), QStringLiteral("系统操作失败!"), e.message());
    }
    // Enabled by row count, not by validity, so an expired record can still be selected;
    // CancelClick turns it down itself.
    btnCancelRecord->setEnabled(!rows_.isEmpty());
    if (rows_.isEmpty())
        ShowCaptionedBox(QStringLiteral("提示"),
                         kind_ == u"1" ? QStringLiteral("系统没有找到门诊病人设置的担保信息！") : QStringLiteral("系统没有找到病人的欠费设置信息！"),
                         IconInformation);
    else grid->setCurrentCell(0, 0);
}

// SetMode must run before the dialog is shown, as its constructor leaves it in guarantee mode.
// RunModalAndDelete disposes of the dialog, so `d` must not be touched afterwards.
void TGuaranteeListWindow::AddClick() {
    auto* d = new TfrmZYSF_DanBao_ADD000(this);
    d->SetMode(kind_ == u"1" ? QStringLiteral("担保") : QStringLiteral("欠费"));
    if (RunModalAndDelete(d) == QDialog::Accepted) List();
}

void TGuaranteeListWindow::CancelClick() {
    const int r = grid->currentRow();
    // With no selected cell currentRow() is -1, which must not reach rows_.at().
    if (r < 0 || r >= rows_.size()) return;
    // A reference into rows_, valid only until List() clears it; that is why the reload comes
    // last.
    const QStringList& row = rows_.at(r);
    // This is the flag from the last List(), not a fresh look at the database.
    if (row.at(4) != u"Y") {
        ShowCaptionedBox(QStringLiteral("系统提示"),
                         kind_ == u"1" ? QStringLiteral("您所选择的设置担保的记录已失效！") : QStringLiteral("您所选择的设置欠费的记录已失效！"),
                         IconWarning);
        return;
    }
    if (!AskYesNo(kind_ == u"1" ? QStringLiteral("确定取消该病人的担保的金额设置吗?") : QStringLiteral("确定取消该病人的欠费的金额设置吗?"),
                  QStringLiteral("取消确认")))
        return;
    try {
        // The indexes follow the order in which List() appended the fields: record, account
        // category, patient, amount. Changing that order there changes what is sent here.
        StoredProc p(QStringLiteral("SP_SF_BRDB00_CANCEL"));
        p.In("AD_BRDBID", row.at(0).toLongLong())
            .In("AD_JFLBID", row.at(1).toInt())
            .In("AD_BRID00", row.at(2).toLongLong())
            .In("AD_DBJE00", row.at(3))
            .In("AS_SSLB00", kind_)
            .In("AD_CZY000", LoginSession.OperatorId)
            .In("AS_CZYXM0", LoginSession.OperatorName)
            .Messages();
        dm().ExecProc(p);
        if (!p.YHMSG0().isEmpty()) {
            ExecSql(QStringLiteral("RollBack"));
            ShowDetailMessage(QStringLiteral("操作失败"), p.YHMSG0(), p.SYSMSG());
            return;
        }
        ExecSql(QStringLiteral("commit"));
    } catch (const EDatabaseError& e) {
        RollBackQuietly();
        ShowDbError(QStringLiteral("操作失败"), QStringLiteral("系统操作失败!"), e.message());
        // Leaves the list as it was, with the same row selected, so the operator can try again.
        return;
    }
    List();
}

// Both factories ignore the request and pass no area. The windows free themselves on closing
// through WA_DeleteOnClose.
KAVREL_REGISTER_WINDOW(TfrmZYSF_DanBaoCir, [](const TWindowRequest&) -> QWidget* { return new TfrmZYSF_DanBaoCir; });
KAVREL_REGISTER_WINDOW(TfrmZYSF_QianFeiGL, [](const TWindowRequest&) -> QWidget* { return new TfrmZYSF_QianFeiGL; });
