/*
 * Takes a payment or refund split over several methods, currencies and cards, and books it. The
 * grid text is the working copy: readGrid loads it into rules_, the rules calculate, and writeGrid
 * puts the result back. The caller fills the amount due and calls StartPayment; the first show
 * then loads the choice lists. Confirm checks the rows, books the lines, debits the electronic
 * wallet if one is used, and commits, in that order. The shared qryGeneral query serves the
 * look-ups, and CanCloseFlag keeps the window open until Confirm or Cancel has finished.
 */
#include "charging/cashzf.h"

#include "foundation/appclock.h"
#include "foundation/db/dberror.h"
#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "foundation/text/gbk.h"
#include "foundation/ui/messages.h"
#include "platform/leddisp/leddisp.h"
#include "platform/voicecaller/voicecaller.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

// Sent to the booking procedure as AD_TKBZ00, cut to an integer.
double PayRefundFlag = 0;
// The constructor resets this to 0, so a value set before the dialog is created is lost. Set it
// between construction and the first calculation.
double PayOriginalBankCardAmount = 0;
// Copied into the rules on each readGrid. Locked rows refuse the lists and typing, and their cells
// are not editable.
int PayLockedRows = 1;

namespace {

// These numbers are the grid's column positions, and the code compares them by order: cAmount to
// cYuan are right-aligned, for example. Reordering them affects the widths, headers, key handling
// and the column in a PaymentProblem.
enum Col { cNo = 0, cMethod, cKind, cAmount, cRate, cYuan, cCard, cCount };

// Column 3 takes what PaymentRules::AcceptsAmountText takes, typed or pasted.
class PayAmountValidator : public QValidator {
public:
    using QValidator::QValidator;
    // There is no Intermediate answer, so a keystroke that would make the text unacceptable is
    // refused at once instead of when the editor closes.
    State validate(QString& input, int&) const override {
        return PaymentRules::AcceptsAmountText(input) ? Acceptable : Invalid;
    }
};

class PayGridDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The validator is a child of the editor and is destroyed with it, so each edit gets a fresh
    // one. Other columns keep the plain editor.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& o, const QModelIndex& i) const override {
        QWidget* w = QStyledItemDelegate::createEditor(parent, o, i);
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
            if (i.column() == cAmount) e->setValidator(new PayAmountValidator(e));
            if (i.column() == cCard) e->setMaxLength(PaymentRules::kMaxCardNoLength);
        }
        return w;
    }
};

// Pads a rate to at least two decimals for display: 1 becomes 1.00 and 7.2 becomes 7.20, while
// 6.8345 keeps its four. Blank or unreadable text is returned trimmed but otherwise unchanged.
QString rateShown(const QString& stored) {
    QString t = stored.trimmed();
    if (t.isEmpty()) return t;
    const std::optional<Quantity> q = Quantity::tryParse(t);
    if (!q) return t;
    QString s = q->toString();
    if (!s.contains(u'.')) s += QStringLiteral(".00");
    else if (s.section(u'.', 1).size() == 1) s += u'0';
    return s;
}

QString payBox(const QString& text) {
    ShowCaptionedBox(QStringLiteral("提示"), text, IconWarning);
    return text;
}

// Uses the shared qryGeneral, closing whatever was open on it. It must not be called while a
// caller is still reading from that query.
QStringList payReadList(const QString& sql) {
    QStringList out;
    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(sql);
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) out << q.Field(0).AsString().trimmed();
    q.Close();
    return out;
}

// Cuts the holder text of the card library at GBK byte positions (from 1, inclusive).
QString payHolderField(const QByteArray& bytes, int from, int to) {
    // The positions count bytes because a Chinese character takes two of them in GBK. Positions 35
    // to 42 become mid(34, 8); a range past the end gives a shorter or empty text.
    return gbk::decode(bytes.mid(from - 1, to - from + 1)).trimmed();
}

}  // namespace

TfrmMZSF_CASHZF::TfrmMZSF_CASHZF(QWidget* parent) : TfrmRootModel(parent) {
    setObjectName(QStringLiteral("frmMZSF_CASHZF"));
    setWindowTitle(QStringLiteral("病人支付方式"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // The object outlives its closing, so a caller can still read results such as ChangeAmount.
    setAttribute(Qt::WA_DeleteOnClose, false);
    PayOriginalBankCardAmount = 0;
    flow_ = std::make_unique<TfrmDB::ModalFlow>();

    auto edit = [this](const char* name, bool readOnly = true) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setReadOnly(readOnly);
        e->setAlignment(Qt::AlignRight);
        return e;
    };
    edZJE000 = edit("edZJE000");
    edYFJE00 = edit("edYFJE00");
    edJZJE00 = edit("edJZJE00");
    edHJSSJE = edit("edHJSSJE");
    edHJXJJE = edit("edHJXJJE");
    edHL0000 = edit("edHL0000");
    edZHJE00 = edit("edZHJE00");
    // A hidden switch rather than an amount: the text Y makes prepareShow offer the prepayment
    // method. It has to be set before the first show, as the lists are loaded once.
    edYJJZF0 = edit("edYJJZF0", false);
    edYJJZF0->hide();
    edDZQBYE = edit("edDZQBYE");
    edHBLX00 = new QComboBox(this);
    edHBLX00->setObjectName(QStringLiteral("edHBLX00"));
    edHBLX00->setEditable(true);

    SGrid = new QTableWidget(1, cCount, this);
    SGrid->setObjectName(QStringLiteral("SGrid"));
    SGrid->setHorizontalHeaderLabels({QString(), QStringLiteral("支付方式"), QStringLiteral("类别"),
                                      QStringLiteral("支付金额"), QStringLiteral("汇率"), QStringLiteral("人民币"),
                                      QStringLiteral("银行卡号")});
    SGrid->verticalHeader()->hide();
    SGrid->setItemDelegate(new PayGridDelegate(SGrid));
    SGrid->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                           QAbstractItemView::EditKeyPressed);
    SGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    const int widths[cCount] = {28, 90, 90, 90, 60, 90, 150};
    for (int c = 0; c < cCount; ++c) SGrid->setColumnWidth(c, widths[c]);
    SGrid->installEventFilter(this);

    // Both lists are children of the viewport, so openList can place them directly with cell
    // coordinates. They float over a cell and are not cell editors.
    edZFFSMC = new QComboBox(SGrid->viewport());
    edZFFSMC->setObjectName(QStringLiteral("edZFFSMC"));
    edZFFSMC->setEditable(true);
    edZFFSMC->hide();
    edLBMC00 = new QComboBox(SGrid->viewport());
    edLBMC00->setObjectName(QStringLiteral("edLBMC00"));
    edLBMC00->setEditable(true);
    edLBMC00->hide();
    for (QComboBox* list : {edZFFSMC, edLBMC00}) {
        list->installEventFilter(this);
        connect(list, &QComboBox::activated, this, [this, list] { listClosed(list); });
    }

    BtnDzqbzf = new QPushButton(QStringLiteral("钱包支付(&A)"), this);
    BtnDzqbzf->setObjectName(QStringLiteral("BtnDzqbzf"));
    BtnConfirm = new QPushButton(QStringLiteral("确定(&Q)"), this);
    BtnConfirm->setObjectName(QStringLiteral("BtnConfirm"));
    BtnCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    BtnCancel->hide();
    BtnDzqbzf->hide();
    edDZQBYE->hide();
    Label6 = new QLabel(QStringLiteral("[提示: Ins 键定位网格,Del 键删除, 空格键显示输入法]"), this);
    Label6->setObjectName(QStringLiteral("Label6"));
    lbYFJE00 = new QLabel(QStringLiteral("应付(元)"), this);
    lbHJSSJE = new QLabel(QStringLiteral("合计实收(￥)"), this);

    auto* top = new QGridLayout;
    top->addWidget(new QLabel(QStringLiteral("合计(元)"), this), 0, 0);
    top->addWidget(edZJE000, 0, 1);
    top->addWidget(lbYFJE00, 0, 2);
    top->addWidget(edYFJE00, 0, 3);
    top->addWidget(new QLabel(QStringLiteral("记账(元)"), this), 0, 4);
    top->addWidget(edJZJE00, 0, 5);
    auto* bottom = new QGridLayout;
    bottom->addWidget(lbHJSSJE, 0, 0);
    bottom->addWidget(edHJSSJE, 0, 1);
    lbHJXJJE = new QLabel(QStringLiteral("现金部分"), this);
    lbHJXJJE->hide();
    edHJXJJE->hide();
    bottom->addWidget(lbHJXJJE, 0, 2);
    bottom->addWidget(edHJXJJE, 0, 3);
    bottom->addWidget(new QLabel(QStringLiteral("找回货币类型"), this), 1, 0);
    bottom->addWidget(edHBLX00, 1, 1);
    bottom->addWidget(new QLabel(QStringLiteral("汇率"), this), 1, 2);
    bottom->addWidget(edHL0000, 1, 3);
    bottom->addWidget(new QLabel(QStringLiteral("找回金额"), this), 2, 0);
    bottom->addWidget(edZHJE00, 2, 1);
    lbDZQBYE = new QLabel(QStringLiteral("钱包余额"), this);
    lbDZQBYE->hide();
    bottom->addWidget(lbDZQBYE, 2, 2);
    bottom->addWidget(edDZQBYE, 2, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Label6, 1);
    buttons->addWidget(BtnDzqbzf);
    buttons->addWidget(BtnConfirm);
    buttons->addWidget(BtnCancel);
    auto* all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addWidget(SGrid, 1);
    all->addLayout(bottom);
    all->addLayout(buttons);
    QFont big = edZHJE00->font();
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    for (QLineEdit* e : {edYFJE00, edHJSSJE, edZHJE00}) e->setFont(big);
    edZHJE00->setStyleSheet(QStringLiteral("color: red"));
    resize(640, 420);

    // Enter walks the totals to Confirm; Insert brings the grid back from anywhere.
    for (QWidget* w : {static_cast<QWidget*>(edHJSSJE), static_cast<QWidget*>(edHBLX00),
                       static_cast<QWidget*>(edHL0000), static_cast<QWidget*>(edZHJE00)})
        w->installEventFilter(this);
    edHBLX00->lineEdit()->installEventFilter(this);
    // A stray Enter in an edit must never confirm a payment.
    for (QPushButton* b : {BtnDzqbzf, BtnConfirm, BtnCancel}) b->setAutoDefault(false);
    connect(new QShortcut(QKeySequence(Qt::Key_Insert), this), &QShortcut::activated, this,
            [this] { SGrid->setFocus(); });
    connect(BtnConfirm, &QPushButton::clicked, this, &TfrmMZSF_CASHZF::BtnConfirmClick);
    connect(BtnCancel, &QPushButton::clicked, this, &TfrmMZSF_CASHZF::BtnCancelClick);
    connect(BtnDzqbzf, &QPushButton::clicked, this, &TfrmMZSF_CASHZF::BtnDzqbzfClick);
    // The row number and the yuan column do not start a recalculation. Code that calls setCell
    // without blocking signals does start one, whereas writeGrid blocks them.
    connect(SGrid, &QTableWidget::cellChanged, this, [this](int, int c) {
        if (c != cNo && c != cYuan && !SGrid->signalsBlocked()) RecalcTotals();
    });
    connect(edHBLX00, &QComboBox::activated, this, [this] { changeCurrencyChosen(); });
    // The property "chosen" holds the last name accepted. Leaving the field unchanged, or after
    // picking from the list, therefore causes no second look-up or message.
    connect(edHBLX00->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        if (edHBLX00->currentText().trimmed() != edHBLX00->property("chosen").toString()) changeCurrencyChosen();
    });
}

TfrmMZSF_CASHZF::~TfrmMZSF_CASHZF() = default;

// Refreshes the rules from the widgets first, so the caller sees the current grid and not the
// state of the last calculation.
PaymentRules& TfrmMZSF_CASHZF::Rules() {
    readGrid();
    return rules_;
}

QString TfrmMZSF_CASHZF::cell(int row, int col) const {
    const QTableWidgetItem* it = SGrid->item(row, col);
    return it ? it->text() : QString();
}

void TfrmMZSF_CASHZF::setCell(int row, int col, const QString& text) {
    QTableWidgetItem* it = SGrid->item(row, col);
    if (!it) {
        it = new QTableWidgetItem;
        SGrid->setItem(row, col, it);
    }
    // Writing an equal text is skipped, which avoids a needless change signal and the
    // recalculation that would follow it.
    if (it->text() != text) it->setText(text);
    if (col >= cAmount && col <= cYuan) it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

// Rebuilds the whole input of the rules: amount due, parameters, globals and rows. Any change made
// to rules_.rows and not yet written to the grid is lost here, so writeGrid must come first.
void TfrmMZSF_CASHZF::readGrid() {
    rules_.amountDue = PaymentRules::ReadMoney(edYFJE00->text());
    rules_.jiaoRounding = LoadedParameters.SF_SSWUTSCL == QLatin1String("Y");
    rules_.jiaoUpward = LoadedParameters.SF_ZY_FFJJ == QLatin1String("Y");
    rules_.originalBankCardAmount = Money::fromDouble(PayOriginalBankCardAmount);
    rules_.lockedRows = PayLockedRows;
    rules_.rows.clear();
    for (int r = 0; r < SGrid->rowCount(); ++r)
        rules_.rows.append({cell(r, cMethod), cell(r, cKind), cell(r, cAmount), cell(r, cRate), cell(r, cYuan),
                            cell(r, cCard)});
}

void TfrmMZSF_CASHZF::writeGrid() {
    // Without the block each cell written would fire cellChanged, and RecalcTotals would call this
    // method again.
    const QSignalBlocker block(SGrid);
    // An empty row list still leaves one blank row to type in.
    SGrid->setRowCount(qMax<qsizetype>(1, rules_.rows.size()));
    for (int r = 0; r < SGrid->rowCount(); ++r) {
        const PaymentRow row = r < rules_.rows.size() ? rules_.rows[r] : PaymentRow{};
        setCell(r, cNo, QString::number(r + 1));
        setCell(r, cMethod, row.method);
        setCell(r, cKind, row.kind);
        setCell(r, cAmount, row.amount);
        setCell(r, cRate, row.rate);
        setCell(r, cYuan, row.yuan);
        setCell(r, cCard, row.cardNo);
        const bool locked = rules_.Locked(r);
        const bool free = row.method.trimmed().isEmpty();
        for (int c = 0; c < cCount; ++c) {
            QTableWidgetItem* it = SGrid->item(r, c);
            // Method and kind are chosen through the lists, so their cells are not editable. Rate
            // and yuan can be typed only while the method is blank; once it is set they are closed
            // to typing.
            bool editable = !locked && c != cNo && c != cMethod && c != cKind;
            if (!free && (c == cRate || c == cYuan)) editable = false;
            it->setFlags(editable ? (it->flags() | Qt::ItemIsEditable) : (it->flags() & ~Qt::ItemIsEditable));
        }
    }
}

bool TfrmMZSF_CASHZF::AddGridRow() {
    if (SGrid->rowCount() >= PaymentRules::kMaxRows) return false;
    const QSignalBlocker block(SGrid);
    SGrid->insertRow(SGrid->rowCount());
    return true;
}

// Call this after edYFJE00 is filled, since its sign picks the captions: above zero is a payment,
// zero or less a refund. The document number kept here is the one that booking, undo and the
// wallet look-ups use.
void TfrmMZSF_CASHZF::StartPayment(double documentNo) {
    PaymentDocumentNo = documentNo;
    const bool payment = PaymentRules::ReadMoney(edYFJE00->text()) > Money();
    lbYFJE00->setText(payment ? QStringLiteral("应付(元)") : QStringLiteral("应退(元)"));
    lbHJSSJE->setText(payment ? QStringLiteral("合计实收(￥)") : QStringLiteral("合计实退(￥)"));
    RecalcTotals();
    // Follows RecalcTotals because the display shows the received total which that call has just
    // written.
    ShowAmountOnLedDisplay(edHJSSJE->text().trimmed());
}

void TfrmMZSF_CASHZF::RecalcTotals() {
    readGrid();
    // An empty result means no row was stopped. Otherwise it is the row whose bank card amount
    // exceeds the amount due; the user is told and put back on that cell, and the totals are still
    // refreshed.
    const std::optional<int> stopped = rules_.Recalc();
    writeGrid();
    edHJSSJE->setText(rules_.received.toString(2));
    if (stopped) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("系统要求银行卡金额不能大于应付金额,请重新输入!"), IconWarning);
        SGrid->setCurrentCell(*stopped, cAmount);
    }
    edHJXJJE->setText(rules_.cashPart.toString(2));
    edHJXJJE->setVisible(rules_.cashPartShown);
    lbHJXJJE->setVisible(rules_.cashPartShown);
    computeChange(false);
}

// Leaves the change alone while no received total is shown. A blank rate becomes 1.00 and a zero
// rate 1 before ChangeText uses it. The change and the rounding difference are kept in members
// because bookLines sends both.
void TfrmMZSF_CASHZF::computeChange(bool currencyChosen) {
    if (edHJSSJE->text().trimmed().isEmpty()) return;
    if (edHL0000->text().trimmed().isEmpty()) edHL0000->setText(QStringLiteral("1.00"));
    const std::optional<Quantity> rate = PaymentRules::ReadRate(edHL0000->text());
    if (rate && rate->units() == 0) edHL0000->setText(QStringLiteral("1"));
    rules_.ComputeChange(currencyChosen);
    ChangeAmount = rules_.change;
    RoundingDifference = rules_.roundingDifference;
    edZHJE00->setText(rules_.ChangeText(edHL0000->text()));
}

void TfrmMZSF_CASHZF::changeCurrencyChosen() {
    const QString name = edHBLX00->currentText().trimmed();
    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(QStringLiteral("select WBHLBL from BM_WBHLB0 where WBHLMC = :mc"));
    q.Bind(QStringLiteral("mc"), name);
    q.Open();
    const bool found = !q.IsEmpty();
    const QString rate = found ? q.Field(0).AsString() : QString();
    q.Close();
    // An unknown name is cleared together with "chosen". Both are then empty, so leaving the field
    // does not repeat the message, while Confirm still refuses a blank currency.
    if (!found) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("请选择系统所设置的货币类型！"), IconWarning);
        edHBLX00->setEditText(QString());
        edHBLX00->setProperty("chosen", QString());
        edHBLX00->setFocus();
        return;
    }
    edHBLX00->setProperty("chosen", name);
    edHL0000->setText(rateShown(rate));
    readGrid();
    rules_.Recalc();
    computeChange(true);
}

// For a bank card the kind is a card name; for other methods it is a currency. This split is why
// bank card rows get rate 1 in listClosed.
QStringList TfrmMZSF_CASHZF::kindsFor(const QString& method) const {
    return method.trimmed() == PayMethod::BankCard ? cardKinds_ : currencies_;
}

void TfrmMZSF_CASHZF::prepareShow() {
    // Showing the window again must not reload the lists, which would add the methods to edZFFSMC
    // a second time.
    if (prepared_) return;
    prepared_ = true;
    const TLoadedParameters& p = LoadedParameters;
    edHJXJJE->setText(QStringLiteral("0.00"));
    CanCloseFlag = false;
    methods_ = payReadList(QStringLiteral("select ZFFSMC from vw_bm_brzffs order by XSXH00, ZFFS00"));
    // The anchors keep only the exact word 现金. The prepayment method is appended after this filter
    // and so survives it.
    if (p.SF_GHJFYCLXJBRZYXYXJZFFS == QLatin1String("Y")) methods_ = methods_.filter(QRegularExpression(QStringLiteral("^现金$")));
    if (edYJJZF0->text().trimmed() == QLatin1String("Y")) methods_ << PayMethod::Prepay;
    if (p.SF_GHJFYCLXJBRZYXYXJZFFS == QLatin1String("N")) {
        const int a = methods_.indexOf(PayMethod::Transfer), b = methods_.indexOf(PayMethod::BankCard);
        // Swaps the two positions in the list when both methods are present; the others keep the
        // database order.
        if (a >= 0 && b >= 0) methods_.swapItemsAt(a, b);
    }
    edZFFSMC->addItems(methods_);
    cardKinds_ = p.SF_YHKLB == QLatin1String("N")
                     ? payReadList(QStringLiteral("select YHKMC0 from BM_YHKDM0 order by YHKDM0"))
                     : QStringList{QStringLiteral("信用卡"), QStringLiteral("医保卡")};
    currencyRates_.clear();
    {
        DbQuery& q = dm().qryGeneral;
        q.Close();
        q.SetSql(QStringLiteral("select WBHLMC, WBHLBL from BM_WBHLB0 order by XSXH00, WBHLMC"));
        q.Open();
        for (q.First(); !q.Eof(); q.Next())
            currencyRates_.append({q.Field(0).AsString().trimmed(), rateShown(q.Field(1).AsString())});
        q.Close();
    }
    currencies_.clear();
    for (const auto& [name, rate] : currencyRates_) currencies_ << name;
    edHBLX00->clear();
    edHBLX00->addItems(currencies_);
    if (!currencyRates_.isEmpty()) {
        // The first currency in display order is preselected. Its name goes into "chosen" as well,
        // so leaving the field untouched does not query the rate again.
        edHBLX00->setCurrentIndex(0);
        edHBLX00->setProperty("chosen", currencyRates_[0].first);
        edHL0000->setText(currencyRates_[0].second);
    }
    int filled = 0;
    for (int r = 0; r < SGrid->rowCount(); ++r)
        if (!cell(r, cMethod).trimmed().isEmpty()) ++filled;
    // Puts the cursor on the first row after the filled ones, held to the last row. One filled row
    // out of three gives row index 1; one out of one stays on index 0.
    SGrid->setCurrentCell(qMin(filled, SGrid->rowCount() - 1), cMethod);
    RecalcTotals();
    // Depends on the RecalcTotals call just above, which sets received. For a refund or a zero
    // total the wallet controls stay hidden.
    if (p.SF_SFQYDZQB == QLatin1String("1") && rules_.received > Money()) {
        edDZQBYE->clear();
        edDZQBYE->show();
        lbDZQBYE->show();
        BtnDzqbzf->show();
    }
    focusByStartColumn();
    // The zero timer opens the list once the show event is over and control is back in the event
    // loop. The grid must still hold the focus by then, or nothing opens.
    if (p.SF_SFCKJDDW == 1 && p.SF_GHDLX0.trimmed() != QLatin1String("9"))
        QTimer::singleShot(0, this, [this] {
            if (SGrid->hasFocus()) openList(edZFFSMC, SGrid->currentRow(), cMethod);
        });
}

void TfrmMZSF_CASHZF::focusByStartColumn() {
    const int col = LoadedParameters.SF_SFCKJDDW;
    // Values 1 to 6 are the grid columns from method to card number. Anything else sends the focus
    // to Confirm.
    if (col >= 1 && col <= 6) {
        SGrid->setCurrentCell(qMax(0, SGrid->currentRow()), col);
        SGrid->setFocus();
    } else {
        BtnConfirm->setFocus();
    }
}

void TfrmMZSF_CASHZF::showEvent(QShowEvent* e) {
    TfrmRootModel::showEvent(e);
    prepareShow();
}

void TfrmMZSF_CASHZF::closeEvent(QCloseEvent* e) {
    if (CanCloseFlag) e->accept();
    else e->ignore();
}

void TfrmMZSF_CASHZF::done(int r) {
    // Guards the common exit of a dialog: accept and reject end here too. Confirm and Cancel must
    // set CanCloseFlag before calling it, or the call does nothing. The flow object is released
    // before the base class ends the dialog.
    if (!CanCloseFlag) return;
    flow_.reset();
    TfrmRootModel::done(r);
}

void TfrmMZSF_CASHZF::reject() {
    // Only Cancel ends without booking: Esc and the window frame do nothing.
}

void TfrmMZSF_CASHZF::openList(QComboBox* list, int row, int col) {
    if (row < 0 || rules_.Locked(row)) return;
    // Remembered for listClosed, which writes the choice to this row even if the grid's current
    // cell has moved since.
    listRow_ = row;
    listCol_ = col;
    if (list == edLBMC00) {
        edLBMC00->clear();
        edLBMC00->addItems(kindsFor(cell(row, cMethod)));
    }
    // A cell without an item yields an invalid rectangle, and the position is then worked out from
    // the row and column geometry.
    const QRect r = SGrid->visualItemRect(SGrid->item(row, col) ? SGrid->item(row, col) : nullptr);
    QRect at = r.isValid() ? r : QRect(SGrid->columnViewportPosition(col), SGrid->rowViewportPosition(row),
                                        SGrid->columnWidth(col), SGrid->rowHeight(row));
    at.setWidth(at.width() + 3);
    list->setGeometry(at);
    const QString current = cell(row, col).trimmed();
    // A known value is selected, a blank cell proposes the first entry, and an unknown text is
    // left in the edit part for the user to change.
    const int idx = list->findText(current);
    if (idx >= 0) list->setCurrentIndex(idx);
    else if (current.isEmpty() && list->count() > 0) list->setCurrentIndex(0);
    else list->setEditText(current);
    list->show();
    list->raise();
    list->setFocus();
    const bool opens = list == edLBMC00 || LoadedParameters.SF_GHJFYCLXJBRZYXYXJZFFS == QLatin1String("N");
    if (opens && isVisible()) list->showPopup();
}

void TfrmMZSF_CASHZF::listClosed(QComboBox* list) {
    const int row = listRow_;
    list->hidePopup();
    list->hide();
    // listRow_ is set to -1 once a choice has been handled, so a further call just hides the list.
    if (row < 0 || row >= SGrid->rowCount()) return;
    QString choice = list->currentText().trimmed();
    if (choice.isEmpty() && list->count() > 0) choice = list->itemText(0);
    if (list == edZFFSMC) {
        setCell(row, cMethod, choice);
        if (choice.isEmpty()) {
            setCell(row, cKind, QString());
        } else {
            const QStringList kinds = kindsFor(choice);
            QString kind = cell(row, cKind).trimmed();
            // The old kind is kept if it also suits the new method. Changing from cash to bank
            // card, say, replaces a currency with the first card kind.
            if (!kinds.contains(kind)) kind = kinds.value(0);
            setCell(row, cKind, kind);
            QString rate = QStringLiteral("1");
            for (const auto& [n, r] : currencyRates_)
                if (n == kind && choice != PayMethod::BankCard) rate = r;
            setCell(row, cRate, rate);
            // With jiao rounding on, an amount already typed is rewritten with one decimal as soon
            // as the row becomes cash.
            if (choice == PayMethod::Cash && LoadedParameters.SF_SSWUTSCL == QLatin1String("Y") &&
                !cell(row, cAmount).trimmed().isEmpty())
                setCell(row, cAmount, PaymentRules::ReadMoney(cell(row, cAmount)).toString(1));
        }
    } else {
        if (cell(row, cMethod).trimmed() == PayMethod::BankCard) {
            setCell(row, cKind, cardKinds_.contains(choice) ? choice : cardKinds_.value(0));
            setCell(row, cRate, QStringLiteral("1"));
        } else {
            QString rate;
            bool known = false;
            for (const auto& [n, r] : currencyRates_)
                if (n == choice) {
                    known = true;
                    rate = r;
                }
            const std::optional<Quantity> q = PaymentRules::ReadRate(rate);
            // A currency whose rate is blank, unreadable, zero or negative is refused. The kind is
            // then left empty with rate 1, and so is the kind for a name not in the list.
            if (known && (rate.isEmpty() || !q || q->units() <= 0)) {
                payBox(QStringLiteral("货币类型") + choice + QStringLiteral("的汇率未设置,请选择其它货币类型!"));
                known = false;
            }
            setCell(row, cKind, known ? choice : QString());
            setCell(row, cRate, known ? rate : QStringLiteral("1"));
        }
    }
    // Runs after method, kind, rate and amount are settled. The cursor then moves one column on,
    // from method to kind or from kind to amount.
    RecalcTotals();
    SGrid->setFocus();
    SGrid->setCurrentCell(row, qMin(listCol_ + 1, int(cCard)));
    listRow_ = -1;
}

bool TfrmMZSF_CASHZF::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (watched == SGrid) return gridKey(k);
        // Keys typed in the editable combo box arrive at its inner line edit; both are treated as
        // the combo box.
        if (watched == edHBLX00->lineEdit()) watched = edHBLX00;
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        if (enter && (watched == edHJSSJE || watched == edHBLX00 || watched == edHL0000 || watched == edZHJE00)) {
            QWidget* next = watched == edHJSSJE ? (edHBLX00->isEnabled() ? static_cast<QWidget*>(edHBLX00) : edHL0000)
                            : watched == edHBLX00 ? static_cast<QWidget*>(edHL0000)
                            : watched == edHL0000 ? static_cast<QWidget*>(edZHJE00)
                                                  : static_cast<QWidget*>(BtnConfirm);
            // Enter moves the focus to Confirm without pressing it. The key is consumed even when
            // Confirm is disabled and the focus stays where it is.
            if (next != BtnConfirm || BtnConfirm->isEnabled()) next->setFocus();
            return true;
        }
        if (watched == edZFFSMC || watched == edLBMC00) {
            auto* list = static_cast<QComboBox*>(watched);
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                listClosed(list);
                return true;
            }
            // Closes the list without writing to the cell, so the row keeps its former method or
            // kind.
            if (k->key() == Qt::Key_Escape) {
                list->hide();
                SGrid->setFocus();
                return true;
            }
        }
    }
    return TfrmRootModel::eventFilter(watched, event);
}

bool TfrmMZSF_CASHZF::gridKey(QKeyEvent* e) {
    const int row = SGrid->currentRow(), col = SGrid->currentColumn();
    if (row < 0) return false;
    // Enter typed in a cell's editor reaches the grid before the editor's text is taken (later, by
    // the delegate): take it now, or the row handling below writes the cell back empty
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        auto* editing = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        if (editing && editing->parentWidget() == SGrid->viewport()) emit SGrid->itemDelegate()->commitData(editing);
    }
    readGrid();
    const bool locked = rules_.Locked(row);
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    const QString typed = e->text();
    const bool printable = !typed.isEmpty() && typed[0].isPrint();
    if (e->key() == Qt::Key_Delete) {
        if (rules_.DeleteRow(row)) {
            // The shortened rows go to the grid first: RecalcTotals begins by reading the grid and
            // would otherwise bring the deleted row back.
            writeGrid();
            RecalcTotals();
        }
        return true;
    }
    // Enter, a letter, a digit or a space opens the list. The typed character is consumed and does
    // not appear in it.
    if (!locked && (col == cMethod || col == cKind) &&
        (enter || (printable && (typed[0].isLetterOrNumber() || typed[0] == u' ')))) {
        openList(col == cMethod ? edZFFSMC : edLBMC00, row, col);
        return true;
    }
    // On a locked row typed characters are swallowed, while navigation keys still reach the table.
    if (locked && printable) return true;
    if (!enter) return false;
    if (col == cCard) {
        if (row == SGrid->rowCount() - 1) {
            if (!AddGridRow()) {
                payBox(QStringLiteral("您所输入的网格的行数已超出!"));
                return true;
            }
            readGrid();  // with the new row, which writeGrid() numbers
            writeGrid();
        }
        SGrid->setCurrentCell(row + 1, cMethod);
        return true;
    }
    // Enter on an empty cell stays put. From the amount it jumps straight to the card number, past
    // the calculated rate and yuan; from the rate it goes one column on.
    if (col >= cAmount || (locked && col >= cMethod)) {
        if (!cell(row, col).trimmed().isEmpty()) SGrid->setCurrentCell(row, col == cAmount ? int(cCard) : col + 1);
        return true;
    }
    return false;
}

// The info kind selects what is read: 2 gives the balance, 1 the holder, 0 both. With the holder,
// the result also depends on finding the patient of the current document. The balance field is
// cleared first, so after a failed read the wallet button reads the card again.
bool TfrmMZSF_CASHZF::ReadWalletBalance(int infoKind) {
    edDZQBYE->clear();
    QString info;
    int fen = 0;
    const int rc = GetWalletCardInfo(LoginSession.HospitalId, infoKind, info, fen);
    if (rc != 0) {
        ShowWalletCardError(rc);
        return false;
    }
    if (infoKind == 0 || infoKind == 2) edDZQBYE->setText(Money::fromFen(fen).toString(2));
    if (infoKind != 0 && infoKind != 1) return true;
    const QByteArray b = gbk::encode(info);
    WalletData.name = payHolderField(b, 1, 32);
    WalletData.sex = payHolderField(b, 33, 34);
    WalletData.birthDate = payHolderField(b, 35, 42);
    WalletData.idNumber = payHolderField(b, 45, 76);
    WalletData.socialCardNo = payHolderField(b, 97, 105);
    return LoadWalletPatient(PaymentDocumentNo);
}

// Goes from the document to its first payment row, then to the patient and to the card with ZT0000
// = '1'. Either step finding nothing ends with a message and false. The patient record is
// optional: if it exists, its name, sex and birth date replace those read from the card.
// WalletDataRead is set only at the end, so an incomplete load does not count as read.
bool TfrmMZSF_CASHZF::LoadWalletPatient(double documentNo) {
    const QString doc = QString::number(static_cast<qint64>(documentNo));
    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(QStringLiteral("select BRID00, JZDH00 from SF_BRJFB0 where DJH000 = :djh order by XH0000 limit 1"));
    q.Bind(QStringLiteral("djh"), static_cast<qint64>(documentNo));
    q.Open();
    if (q.IsEmpty()) {
        q.Close();
        ShowErrorBox(QStringLiteral("找不到有效记录,SF_BRJFB0.DJH000=") + doc);
        return false;
    }
    WalletData.patientId = q.Field(0).AsString();
    WalletSettlementNo = q.Field(1).AsString().toDouble();
    q.Close();
    q.SetSql(QStringLiteral("select ICKH00 from IC_YHXX00 where BRID00 = :brid and ZT0000 = '1' limit 1"));
    q.Bind(QStringLiteral("brid"), WalletData.patientId.toLongLong());
    q.Open();
    if (q.IsEmpty()) {
        q.Close();
        ShowErrorBox(QStringLiteral("找不到有效记录,IC_YHXX00.BRID00=") + WalletData.patientId);
        return false;
    }
    WalletData.cardNo = q.Field(0).AsString().trimmed();
    q.Close();
    q.SetSql(QStringLiteral("select BRXM00, BRXB00, BRCSRQ from BM_BRXXB0 where BRID00 = :brid"));
    q.Bind(QStringLiteral("brid"), WalletData.patientId.toLongLong());
    q.Open();
    if (!q.IsEmpty()) {
        WalletData.name = q.Field(0).AsString().trimmed();
        WalletData.sex = q.Field(1).AsString().trimmed();
        WalletData.birthDate = q.Field(2).AsString().trimmed();
    }
    q.Close();
    WalletDataRead = true;
    return true;
}

bool TfrmMZSF_CASHZF::FindWalletPaymentRecord(double settlementNo, QString& documentNo, QString& dateTime) {
    DbQuery& q = dm().qryGeneral;
    q.Close();
    // A settlement number of 0 does not identify one settlement, so the search is then limited to
    // the current document. With any other number the first matching row of that settlement is
    // taken, whichever document it belongs to.
    q.SetSql(QStringLiteral(
        "select DJH000, concat(JFRQ00, JFSJ00) from SF_BRJFB0 where JZDH00 = :jzdh and ZFFS00 = 18 and JFJE00 > 0"
        " and coalesce(JFYY00, '0') <> '不上传' and (:jzdh <> 0 or DJH000 = :djh) order by DJH000, XH0000 limit 1"));
    q.Bind(QStringLiteral("jzdh"), static_cast<qint64>(settlementNo));
    q.Bind(QStringLiteral("djh"), static_cast<qint64>(PaymentDocumentNo));
    q.Open();
    const bool found = !q.IsEmpty();
    if (found) {
        documentNo = q.Field(0).AsString();
        dateTime = q.Field(1).AsString();
    }
    q.Close();
    if (!found)
        ShowErrorBox(QStringLiteral("找不到电子钱包缴费记录,SF_BRJFB0.JZDH00=") +
                     QString::number(static_cast<qint64>(settlementNo)));
    return found;
}

void TfrmMZSF_CASHZF::WriteWalletJournal(const QString& operation, const QString& result, const QString& file) {
    const QString written = WriteWalletDayFile(EWalletDir, operation, result, WalletData, QStringLiteral("现金结算"));
    // If the day file was written under another name, its content is put under the expected one.
    // The old file is removed first because QFile::copy does not overwrite.
    if (operation == QLatin1String("0") && !file.isEmpty() && written != file && QFile::exists(written)) {
        QFile::remove(file);
        QFile::copy(written, file);
    }
}

bool TfrmMZSF_CASHZF::DebitWallet(Money amount) {
    if (!WalletDataRead) {
        // Reading the holder also rewrites the balance field, so the text shown before is put
        // back.
        const QString shown = edDZQBYE->text();
        const bool read = ReadWalletBalance(0);
        edDZQBYE->setText(shown);
        if (!read || !WalletDataRead) return false;
    }
    // The nearest fen: 0.29 is 29 fen, whatever a binary product would say.
    const qint64 fen = amount.rounded(2, RoundMode::HalfAway).toFen();
    QString doc, when;
    if (!FindWalletPaymentRecord(WalletSettlementNo, doc, when)) return false;
    // The date and time are stored joined together. With the colons removed, the first eight
    // characters are the date and the rest is the time.
    const QString stamp = QString(when).remove(u':');
    EWalletPayment& p = WalletData;
    p.documentNo = doc;
    p.amountFen = fen;
    p.date = stamp.left(8);
    p.time = stamp.mid(8);
    p.operatorNo = QString::number(LoginSession.OperatorId);
    p.operatorName = LoginSession.OperatorName;
    p.balanceBefore = 0;
    QString journal;
    // Asks for the state of any earlier debit for this document before touching the card. An
    // unconfirmed or differing one stops here; only New leads to a purchase. Any other state skips
    // it and just inserts the log row, so money already taken is not taken twice.
    const EWalletPendingState state = BeginEWalletDebit(p, journal);
    if (state == EWalletPendingState::Unknown) {
        ShowWarningBox(QStringLiteral("该单据上次的电子钱包扣款结果未能确认,请先核对该笔扣款!"));
        return false;
    }
    if (state == EWalletPendingState::Mismatch) {
        ShowWarningBox(QStringLiteral("该单据已从电子钱包扣款,金额或卡号与本次不符,请核对!"));
        return false;
    }
    if (state == EWalletPendingState::New) {
        QString info;
        int before = 0;
        // The purchase gets the real balance, or -1 if it cannot be read.
        p.balanceBefore = GetWalletCardInfo(LoginSession.HospitalId, 2, info, before) == 0 ? before : -1;
        bool untouched = false;
        const int rc = PurchaseFromWallet(p, stamp, untouched);
        p.balanceBefore = 0;  // what the journal and the log row say
        if (rc != 0) {
            // The pending record is dropped only when the card is known to be untouched. Otherwise
            // it stays, so that the next attempt can find the doubtful debit.
            if (untouched) DropEWalletDebit(doc);
            ShowWalletCardError(rc);
            if (!untouched)
                ShowWarningBox(QStringLiteral("电子钱包扣款结果未能确认，请保留社保卡，下次收费前将核对该笔扣款！"));
            return false;
        }
        journal = QDir(EWalletDir).filePath(QStringLiteral("DZQBRC_") + AppClock::now().toString(QStringLiteral("yyyyMMdd")) +
                                             QStringLiteral("_") + doc + QStringLiteral("_0.txt"));
        // The debit is recorded before the journal file is written, so the pending record already
        // knows the outcome if writing the file goes wrong.
        RecordEWalletDebit(p, journal);
        WriteWalletJournal(QStringLiteral("0"), QStringLiteral("0"), journal);
    }
    p.terminalNo = p.tradeRecord.mid(30, 12).trimmed();
    WalletJournalFile = journal;
    InsertEWalletRow(p, QStringLiteral("现金结算"));
    return true;
}

void TfrmMZSF_CASHZF::BtnDzqbzfClick() {
    // A balance already shown is used again; the card is read only when the field is blank.
    if (edDZQBYE->text().trimmed().isEmpty() && !ReadWalletBalance(2)) return;
    readGrid();
    rules_.Recalc();
    // ApplyWalletBalance changes the rows inside the rules, so they must reach the grid before
    // RecalcTotals reads it back.
    if (rules_.ApplyWalletBalance(PaymentRules::ReadMoney(edDZQBYE->text()))) writeGrid();
    RecalcTotals();
    focusByStartColumn();
}

void TfrmMZSF_CASHZF::BtnCancelClick() {
    try {
        ExecSql(QStringLiteral("rollback"));
    } catch (const EDatabaseError&) {
        // The session is gone: the server has dropped the work already.
    }
    CanCloseFlag = true;
    done(QDialog::Rejected);
}

// Books the lines in one procedure call, with amounts passed as text. Nothing is committed here.
// On success original receives AS_YSJL00, which undoLines hands back to reverse the booking; on a
// refusal it stays as it was.
bool TfrmMZSF_CASHZF::bookLines(const QList<PaymentLine>& lines, QString& original) {
    QJsonArray rows;
    for (const PaymentLine& l : lines)
        rows.append(QJsonObject{{"zfje", l.booked.toDbText()}, {"wbhlmc", l.kind}, {"wbje", l.amount.toDbText()},
                                {"zffsmc", l.method}, {"yhkh", l.cardNo}});
    StoredProc all(QStringLiteral("SP_SF_BRZFMX_ALL"));
    all.In("AD_DJH000", static_cast<qint64>(PaymentDocumentNo))
        .In("AD_CZY000", LoginSession.OperatorId)
        .In("AS_CZYXM0", LoginSession.OperatorName)
        .In("AS_ROWS", QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact)))
        .In("AS_ZHHBMC", edHBLX00->currentText().trimmed())
        .In("AS_ZHHBJE", ChangeAmount.toDbText())
        .In("AD_SSWRJE", RoundingDifference.toDbText())
        .In("AD_TKBZ00", static_cast<int>(PayRefundFlag))
        .Messages()
        .Out("AS_YSJL00");
    dm().ExecProc(all);
    if (all.Failed()) {
        ShowDetailMessage(QStringLiteral("操作失败"), all.YHMSG0(), all.SYSMSG());
        return false;
    }
    original = all.Text(QStringLiteral("AS_YSJL00"));
    return true;
}

// Reverses the booked lines with a second procedure instead of a rollback, which would also drop
// other uncommitted work on the connection. The dialog can then stay open for another attempt.
void TfrmMZSF_CASHZF::undoLines(const QString& original) {
    try {
        StoredProc undo(QStringLiteral("SP_SF_BRZFMX_CX"));
        undo.In("AD_DJH000", static_cast<qint64>(PaymentDocumentNo)).In("AS_YSJL00", original).Messages();
        dm().ExecProc(undo);
    } catch (const EDatabaseError&) {
        // The session is gone: nothing of the payment was committed.
    }
}

void TfrmMZSF_CASHZF::BtnConfirmClick() {
    // Message boxes below run their own event loop, so a second click could arrive before the
    // first has finished. The local struct clears the flag on whichever return is taken.
    if (confirming_ || CanCloseFlag) return;
    confirming_ = true;
    struct Done {
        bool& f;
        ~Done() { f = false; }
    } done_{confirming_};

    RecalcTotals();
    readGrid();
    if (const std::optional<PaymentProblem> pr = rules_.Check([this](const QString& m) { return kindsFor(m); })) {
        payBox(pr->text);
        if (pr->row >= 0) {
            // Values up to the amount column are cleared so they can be entered again; a faulty
            // card number stays for editing. A negative row means the problem belongs to no single
            // row.
            if (pr->column <= cAmount) setCell(pr->row, pr->column, QString());
            SGrid->setCurrentCell(pr->row, pr->column);
        }
        SGrid->setFocus();
        return;
    }
    if (edHBLX00->currentText().trimmed().isEmpty()) {
        payBox(QStringLiteral("请选择系统所设置的找回货币类型的名称！"));
        edHBLX00->setFocus();
        return;
    }
    if (edZHJE00->text().trimmed().isEmpty()) {
        SGrid->setFocus();
        return;
    }
    // Negative change means too little received on a payment, or too much given back on a refund.
    if (PaymentRules::ReadMoney(edZHJE00->text()) < Money()) {
        payBox(rules_.amountDue > Money() ? QStringLiteral("病人交费金额不足，请提示病人补交不足部分的金额！")
                                          : QStringLiteral("多退病人退款金额，请修改退款金额!"));
        SGrid->setFocus();
        return;
    }
    // Takes the caption up to the bracket, so the question says 合计实收 or 合计实退 as StartPayment set
    // it. The amount asked about is the cash part when that is shown, otherwise the full total.
    const QString label = lbHJSSJE->text().section(u'(', 0, 0);
    const QString cash = edHJXJJE->isVisible() || rules_.cashPartShown ? edHJXJJE->text() : edHJSSJE->text();
    if (!AskYesNo(QStringLiteral("确认") + label + QStringLiteral("[折合人民币]为：") + cash + QStringLiteral(" 元！"),
                  QStringLiteral("确认"))) {
        SGrid->setFocus();
        return;
    }
    const QList<PaymentLine> lines = rules_.Lines();
    Money wallet;
    for (const PaymentLine& l : lines)
        if (l.method == PayMethod::Wallet && l.booked > Money()) wallet += l.booked;  // the card pays what is booked

    QString original;
    bool debitTried = false, committing = false;
    try {
        // Booking precedes the debit because DebitWallet looks for the payment row. The card
        // cannot be rolled back like the database, so it is charged last, just before the commit.
        if (!bookLines(lines, original)) return;
        if (wallet > Money()) {
            debitTried = true;
            if (!DebitWallet(wallet)) {
                undoLines(original);
                ShowDetailMessage(QStringLiteral("提示"), QStringLiteral("电子钱包扣费不成功!操作失败"), QString());
                return;
            }
        }
        // Marks that a later error came from the commit itself. The booked lines are then dealt
        // with by a rollback and not by undoLines.
        committing = true;
        ExecSql(QStringLiteral("commit"));
    } catch (const EDatabaseError& e) {
        // Nothing of the payment is committed; a debit made stays in its pending record and file
        // and is booked by the next attempt instead of being taken again.
        if (committing || IsConnectionLoss(e)) {
            // The unit went with the connection: end it, so the next attempt starts clean.
            try {
                ExecSql(QStringLiteral("rollback"));
            } catch (const EDatabaseError&) {
            }
        } else if (!original.isEmpty()) {
            undoLines(original);
        }
        if (debitTried)
            ShowDetailMessage(QStringLiteral("提示"), QStringLiteral("电子钱包扣费不成功!操作失败"), e.message());
        else
            ShowDbError(QStringLiteral("操作失败"), QStringLiteral("系统操作失败!"), e.message());
        return;
    }
    // The pending record and the journal file exist to recover an unfinished debit. They are
    // removed only after the commit, when the payment itself holds the debit.
    if (wallet > Money()) {
        try {
            CloseEWalletDebit(WalletData.documentNo);
        } catch (const EDatabaseError&) {
            // The payment is committed with its SF_DZQBLS row, which is what counts.
        }
        if (!WalletJournalFile.isEmpty()) QFile::remove(WalletJournalFile);
    }
    SendVoiceShowRequest(VoiceAct::CashTaken, edHJSSJE->text() + QStringLiteral("-") + edZHJE00->text());
    // Must be set before done, which otherwise returns without closing the window.
    CanCloseFlag = true;
    done(QDialog::Accepted);
}
