/*
 * Shows a patient's fee lines and lets the user reduce or discount them line by line or as one
 * total. The card number drives everything: it loads list_, the grid mirrors list_.Lines row for
 * row, and the current row or the selection goes to one of two dialogs. The per-item dialog only
 * checks and hands back a plan, which the list window books; the by-total dialog books by itself
 * before it closes. Both dialogs must get their mode and lines before they are run. After a
 * completed booking the list is read again, as marks and amounts have changed in the database.
 */
#include "charging/reductions/reductionwindows.h"

#include "charging/reductions/reductionwidgets.h"

#include "cards/cardcheck.h"
#include "cards/cardinput.h"
#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "foundation/ui/gridhelpers.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "platform/inputmethod/inputmethod.h"
#include "shell/windowregistry.h"

#include <QDateEdit>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

using reduction_ui::named;
using reduction_ui::generalText;

namespace {

QLineEdit* readOnlyField(QWidget* parent, const char* name) {
    auto* e = named(new QLineEdit(parent), name);
    e->setReadOnly(true);
    return e;
}


// The title decides the form: a check with a title has a detail text to show, one without becomes
// a plain box.
void showReductionCheck(const TReductionCheck& c) {
    if (!c.Title.isEmpty()) ShowDetailMessage(c.Title, c.Message, c.Detail);
    else ShowCaptionedBox(c.Caption.isEmpty() ? QStringLiteral("提示") : c.Caption, c.Message, IconInformation);
}

// Column name and label. The column name does double duty: it is the key into the list's Patient
// map and, after "ed", the edit's object name. The order here is the order on the panel.
const char* const kReductionPatientFields[][2] = {{"BRCSRQ", "出生日期"}, {"BRXM00", "姓  名"},  {"BRBLH0", "病 历 号"},
                                         {"BRXB00", "性别"},     {"TYDWMC", "单位名称"}, {"YBMC00", "医保中心"},
                                         {"BRZTQK", "职退情况"}, {"BRZJBH", "证件号"},   {"BRLXDH", "联系电话"}};
}  // namespace

// Shared by both dialogs, so an approver is looked up the same way in each. The dialogs later read
// the edit's text as a name and check it with IsStaffName when the mode is a reduction.
void SetupApproverPicker(TInputEditBDE* edit) {
    TQueryOption& o = edit->QueryOption();
    o.TableName = QStringLiteral("VW_SF_YGBM00");
    o.AddField(QStringLiteral("ZWXM00"), QStringLiteral("姓名"), 80);
    o.AddField(QStringLiteral("XKH000"), QStringLiteral("胸卡号"), 80);
    o.AddField(QStringLiteral("PYSM00"), QStringLiteral("拼音编码"), 70);
    o.AddField(QStringLiteral("BMMC00"), QStringLiteral("所在部门"), 100);
    o.AddField(QStringLiteral("WBSM00"), QStringLiteral("五笔编码"), 70);
    o.InputFieldBM = QStringLiteral("XKH000");
    o.InputFieldMC = QStringLiteral("ZWXM00");
    o.InputFieldPYM = QStringLiteral("PYSM00");
    o.InputFieldWBM = QStringLiteral("WBSM00");
    edit->TakeOperatorDefaults(30);
}

// ---------------------------------------------------------------------------------------------
// The fee list

TfrmZYSF_FYXX00_JianMian::TfrmZYSF_FYXX00_JianMian(QMdiArea* area) : TfrmOperateModel(area) {
    setObjectName(QStringLiteral("frmZYSF_FYXX00_JianMian"));
    // Qt deletes the window when it is closed, so a pointer to it must not be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* top = new QVBoxLayout(this);
    auto* cardRow = new QHBoxLayout;
    BitBtn1 = named(new QPushButton(QStringLiteral("读卡(&R)"), this), "BitBtn1");
    edICKH00 = named(new QLineEdit(this), "edICKH00");
    lblHint = named(new QLabel(this), "lblHint");
    cardRow->addWidget(BitBtn1);
    cardRow->addWidget(new QLabel(QStringLiteral("卡号"), this));
    cardRow->addWidget(edICKH00);
    cardRow->addWidget(lblHint);
    cardRow->addStretch();
    top->addLayout(cardRow);

    auto* panel = named(new QGroupBox(QStringLiteral("病人基本信息"), this), "gbBRXX");
    auto* grid = new QGridLayout(panel);
    int i = 0;
    // Three fields to a row, each taking a label column and an edit column. The fifth entry, with
    // i = 4, lands in row 1 with its label in column 2 and its edit in column 3.
    for (const auto& p : kReductionPatientFields) {
        auto* e = readOnlyField(panel, (QByteArray("ed") + p[0]).constData());
        PatientEdits.insert(QString::fromLatin1(p[0]), e);
        grid->addWidget(new QLabel(QString::fromUtf8(p[1]), panel), i / 3, (i % 3) * 2);
        grid->addWidget(e, i / 3, (i % 3) * 2 + 1);
        ++i;
    }
    top->addWidget(panel);

    dbgFYMX = named(new QTableWidget(this), "dbgFYMX");
    dbgFYMX->setColumnCount(12);
    dbgFYMX->setHorizontalHeaderLabels({QStringLiteral("单据号"), QStringLiteral("挂号号"), QStringLiteral("录入日期"),
                                        QStringLiteral("录入时间"), QStringLiteral("录入员"), QStringLiteral("项目名称"),
                                        QStringLiteral("合计金额"), QStringLiteral("现金自付"), QStringLiteral("累计免收"),
                                        QStringLiteral("审核人"), QStringLiteral("免收原因"), QStringLiteral("MXID00")});
    // The id is kept in the row but not shown. The handlers find a line by its row number in
    // list_.Lines, not through this cell.
    dbgFYMX->setColumnHidden(11, true);
    dbgFYMX->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Several rows may be picked; btnFXMJMClick turns such a selection into one batch.
    dbgFYMX->setSelectionMode(QAbstractItemView::ExtendedSelection);
    dbgFYMX->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgFYMX->verticalHeader()->hide();
    dbgFYMX->horizontalHeader()->setStretchLastSection(true);
    dbgFYMX->resizeColumnsToContents();
    top->addWidget(dbgFYMX, 1);

    auto* buttons = new QHBoxLayout;
    btnFXMJM = named(new QPushButton(this), "btnFXMJM");
    btnZJEJM = named(new QPushButton(this), "btnZJEJM");
    btnExit = named(new QPushButton(QStringLiteral("退出(&X)"), this), "btnExit");
    // Both stay off until showLines finds at least one line to work on.
    btnFXMJM->setEnabled(false);
    btnZJEJM->setEnabled(false);
    buttons->addStretch();
    buttons->addWidget(btnFXMJM);
    buttons->addWidget(btnZJEJM);
    buttons->addWidget(btnExit);
    top->addLayout(buttons);
    lblStatus = named(new QLabel(QStringLiteral("提示：红色是减免费用，蓝色是优惠费用。"), this), "lblStatus");
    top->addWidget(lblStatus);

    // Sends the edit's key presses through eventFilter, where Enter starts the listing.
    edICKH00->installEventFilter(this);
    connect(edICKH00, &QLineEdit::textChanged, this, [](const QString& t) {
        CardInput::NoteChange(t, QDateTime::currentDateTime());
    });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { readCard(); });
    connect(btnFXMJM, &QPushButton::clicked, this, [this] { btnFXMJMClick(); });
    connect(btnZJEJM, &QPushButton::clicked, this, [this] { btnZJEJMClick(); });
    connect(btnExit, &QPushButton::clicked, this, [this] { close(); });
    // Comes last because it writes to the buttons and the hint label created above.
    SetMode(QStringLiteral("减免"));
}

// Any mode other than "优惠" gets the reduction captions, whereas the list's Load and the per-item
// dialog compare the mode text themselves. It does not reload: lines already listed stay as they
// were found under the former mode.
void TfrmZYSF_FYXX00_JianMian::SetMode(const QString& mode) {
    list_.Mode = mode;
    const bool discount = mode == QStringLiteral("优惠");
    setWindowTitle(discount ? QStringLiteral("病人费用优惠处理") : QStringLiteral("病人费用减免处理"));
    btnFXMJM->setText(discount ? QStringLiteral("分项目优惠(&O)") : QStringLiteral("分项目减免(&O)"));
    // btnZJEJMClick compares this caption to choose the mode code, so a change to the reduction
    // text must be made there as well.
    btnZJEJM->setText(discount ? QStringLiteral("按总金额优惠(&T)") : QStringLiteral("按总金额减免(&T)"));
    // The total button is always there for reductions; for discounts it depends on the system
    // parameter.
    btnZJEJM->setVisible(!discount || LoadedParameters.SF_FYYFNFAZEYF.trimmed() == QLatin1String("Y"));
    // Builds on the title, so it has to follow setWindowTitle.
    lblHint->setText(QStringLiteral("提示:请先读卡后,再进行") + windowTitle());
}

// Qt sends a show event again when a hidden window returns. The flag keeps the card setup to the
// first one and leaves the focus alone later.
void TfrmZYSF_FYXX00_JianMian::showEvent(QShowEvent* e) {
    TfrmOperateModel::showEvent(e);
    if (shown_) return;
    shown_ = true;
    SetupCardEdit(BitBtn1, edICKH00);
    edICKH00->setFocus();
}

bool TfrmZYSF_FYXX00_JianMian::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edICKH00 && event->type() == QEvent::KeyPress)
        return reduction_ui::CardEditKey(edICKH00, event, [this] { LoadPatientFees(); });
    return TfrmOperateModel::eventFilter(watched, event);
}

void TfrmZYSF_FYXX00_JianMian::readCard() {
    reduction_ui::ReadCardAndList(edICKH00, [this] { LoadPatientFees(); });
}

// Panel and grid are refreshed before a refusal is shown, so the former patient's data is gone
// while the box is open. When no patient was found the map is empty and value() gives an empty
// text for each field; with NoLines the panel shows the patient above an empty grid.
void TfrmZYSF_FYXX00_JianMian::LoadPatientFees() {
    const TFeeReductionList::Found found = list_.Load(edICKH00->text());
    for (auto it = PatientEdits.begin(); it != PatientEdits.end(); ++it) it.value()->setText(list_.Patient.value(it.key()));
    showLines();
    if (found != TFeeReductionList::Listed) {
        ShowCaptionedBox(QStringLiteral("提示"), list_.FoundMessage(found), IconInformation);
        edICKH00->setFocus();
        return;
    }
    dbgFYMX->setFocus();
}

// Row r must stay list_.Lines[r], since the handlers index the list by row. Call this after each
// change of the list, and do not let the grid sort itself.
void TfrmZYSF_FYXX00_JianMian::showLines() {
    dbgFYMX->clearSelection();
    dbgFYMX->setRowCount(static_cast<int>(list_.Lines.size()));
    for (int r = 0; r < dbgFYMX->rowCount(); ++r) {
        const TReductionLine& l = list_.Lines[r];
        const QStringList cells = {QString::number(l.DocNo), l.RegNo, l.EntryDate, l.EntryTime, l.Operator, l.ItemName,
                                   l.Amount.toString(2), l.Cash.toString(2), l.Reduced.toString(2), l.Approver, l.Reason,
                                   QString::number(l.LineId)};
        // Lines marked "0" or without a mark get an invalid colour, which leaves the item in the
        // grid's own text colour.
        const QColor colour = l.Mark == QLatin1String("1") ? QColor(Qt::red)
                              : l.Mark == QLatin1String("2") ? QColor(Qt::blue)
                                                             : QColor();
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            if (colour.isValid()) item->setForeground(colour);
            dbgFYMX->setItem(r, c, item);
        }
    }
    AlignMoneyColumns(dbgFYMX, {6, 7, 8});
    dbgFYMX->resizeColumnsToContents();
    const bool any = !list_.Lines.isEmpty();
    btnFXMJM->setEnabled(any);
    btnZJEJM->setEnabled(any);
    // Makes the first line current without selecting it. The per-item button then works at once on
    // that line, while the selection stays empty until the user picks rows.
    if (any) dbgFYMX->setCurrentCell(0, 6, QItemSelectionModel::NoUpdate);
}

// The current row is -1 when the grid has no current cell. The upper bound guards the index into
// the list, and callers stop on -1.
int TfrmZYSF_FYXX00_JianMian::currentLine() const {
    const int r = dbgFYMX->currentRow();
    return r >= 0 && r < list_.Lines.size() ? r : -1;
}

// The checks look at the current line first, even when several rows are selected: it must be
// non-negative and untouched before a batch is considered. The dialog then yields a plan, which is
// booked here in one call.
void TfrmZYSF_FYXX00_JianMian::btnFXMJMClick() {
    const int cur = currentLine();
    if (cur < 0) return;
    // Judges the patient as a whole: once the cash left on reduced lines reaches the amount of the
    // untouched ones, nothing more is offered.
    if (OpenAmount() <= Money()) {
        ShowCaptionedBox(QStringLiteral("信息提示"), QStringLiteral("病人没有必要进行免收操作!"), IconInformation);
        dbgFYMX->setFocus();
        return;
    }
    // A copy, not a reference, because Reload replaces the list's contents.
    const TReductionLine current = list_.Lines[cur];
    if (current.Amount < Money()) {
        ShowCaptionedBox(QStringLiteral("信息提示"), QStringLiteral("病人的金额为负的,没有必要进行免收操作!"), IconInformation);
        return;
    }
    // A line that already has a reduction or discount, or no mark, is not offered again; the list
    // is read anew so the grid shows its present state.
    if (!current.Untouched()) {
        list_.Reload();
        showLines();
        return;
    }
    QList<int> rows;
    // Qt does not promise the rows in grid order, so they are sorted. That makes the first line of
    // the batch, whose id the dialog keeps, the topmost one.
    for (const QModelIndex& i : dbgFYMX->selectionModel()->selectedRows()) rows.append(i.row());
    std::sort(rows.begin(), rows.end());
    QList<TReductionLine> lines;
    QStringList skipped;
    // With no row or a single row selected, the current line is the one to reduce.
    if (rows.size() < 2) {
        lines.append(current);
    } else {
        // a line reduced or discounted before keeps what it has
        for (int r : rows) {
            const TReductionLine& l = list_.Lines[r];
            if (l.Untouched()) lines.append(l);
            else skipped.append(l.ItemName.trimmed());
        }
        // The user learns which lines are left out before the dialog opens, since its total covers
        // the remaining ones only.
        if (!skipped.isEmpty())
            ShowCaptionedBox(QStringLiteral("提示"),
                             QStringLiteral("以下费用已经减免或优惠过,本次不再处理:\n") + skipped.join(QLatin1Char('\n')),
                             IconInformation);
        // nothing of the selection is left to reduce
        if (lines.isEmpty()) return;
    }
    auto* dlg = new TfrmZYSF_JianMian_REG000(this);
    dlg->SetMode(list_.Mode);
    // The ceiling is the whole patient's reducible cash, not that of the chosen lines;
    // CheckPerItemEntry holds the sum of their cash shares against it.
    dlg->SetLines(lines, edICKH00->text(), ReducibleAmount());
    // The dialog survives its closing, because its fields are read below. Both ways out delete it.
    if (RunModal(*dlg) != QDialog::Accepted) {
        delete dlg;
        return;
    }
    // Everything needed is copied out before the dialog is deleted; the booking works on these
    // copies.
    const TReductionPlan plan = dlg->Plan();
    const QString approver = dlg->edJMSHR0->text();
    const QString reason = dlg->edJMYY00->text();
    const QDate day = dlg->dtpJMRQ00->date();
    const QString mode = dlg->ModeCode;
    delete dlg;
    QList<TReductionOutcome> outcomes;
    try {
        // A failure of the call has already been rolled back when it arrives here, so there is
        // just the message to show.
        outcomes = BookReductions(plan, approver, reason, day, mode);
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("操作失败"), QStringLiteral("系统操作失败!"), e.message());
        return;
    }
    for (const TReductionOutcome& o : outcomes) {
        if (o.State == QLatin1String("error")) {
            ShowDbError(QStringLiteral("操作失败"), QStringLiteral("系统操作失败!"), o.Detail);
        } else if (o.State == QLatin1String("refused")) {
            ShowDetailMessage(QStringLiteral("操作失败"), o.Message, o.Detail);
            return;
        }
    }
    list_.Reload();
    showLines();
}

// Works for the patient's total, but the booking needs a fee line to refer to, which is the
// current one. The fee item is checked first, since without it no total can be booked.
void TfrmZYSF_FYXX00_JianMian::btnZJEJMClick() {
    const int cur = currentLine();
    if (cur < 0) return;
    if (!HasTotalReductionItem()) {
        ShowDetailMessage(QStringLiteral("收费项目不完整"),
                          QStringLiteral("系统查找不到收费项目名称为:<项目总额减免费>的收费项目,请与系统维护人员联系,添加该收费项目!"),
                          QStringLiteral("收费项目不完整,请与系统维护人员联系!"));
        return;
    }
    // The least total worth reducing is 10 fen: 0.09 is turned away and 0.10 goes on.
    if (ReducibleAmount() < Money::fromFen(10)) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("该病人没有可减少的项目!"), IconInformation);
        return;
    }
    auto* dlg = new TfrmZYSF_FYXX00_ZJEJM0(this);
    // The button's caption stands for the mode here: the reduction text gives "1", anything else
    // "2".
    dlg->Prepare(btnZJEJM->text() == QStringLiteral("按总金额减免(&T)") ? QStringLiteral("1") : QStringLiteral("2"),
                 list_.Lines[cur].LineId, ReducibleAmount(), edICKH00->text());
    RunModalAndDelete(dlg);
    // Runs after a cancel as well, so the grid then shows the database's present state.
    list_.Reload();
    showLines();
}

// ---------------------------------------------------------------------------------------------
// Per item

TfrmZYSF_JianMian_REG000::TfrmZYSF_JianMian_REG000(QWidget* parent) : TfrmRootModel(parent) {
    setObjectName(QStringLiteral("frmZYSF_JianMian_REG000"));
    auto* form = new QFormLayout(this);
    edXMMC00 = readOnlyField(this, "edXMMC00");
    edHJJE00 = readOnlyField(this, "edHJJE00");
    edBCMS00 = named(new QLineEdit(this), "edBCMS00");
    edLJMS00 = readOnlyField(this, "edLJMS00");
    edCZYXM0 = readOnlyField(this, "edCZYXM0");
    edJMSHR0 = named(new TInputEditBDE(this), "edJMSHR0");
    SetupApproverPicker(edJMSHR0);
    edJMYY00 = named(new QLineEdit(this), "edJMYY00");
    edJMYY00->setMaxLength(60);
    // The reason and the approver are typed in Chinese.
    SetImeName(edJMSHR0, LoadedParameters.HZSRF0);
    SetImeName(edJMYY00, LoadedParameters.HZSRF0);
    dtpJMRQ00 = named(new QDateEdit(this), "dtpJMRQ00");
    dtpJMRQ00->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    edICKH00 = named(new QLineEdit(this), "edICKH00");
    // Never shown; it carries the card number from the list window to the check in btnOKClick.
    edICKH00->hide();
    rbJE = named(new QRadioButton(QStringLiteral("按金额免收(&J)"), this), "rbJE");
    rbBL = named(new QRadioButton(QStringLiteral("按比例免收(&B)"), this), "rbBL");
    rbJE->setChecked(true);
    lblBL = named(new QLabel(QStringLiteral("比例"), this), "lblBL");
    seBL = named(new QSpinBox(this), "seBL");
    // The same limits that CheckPerItemEntry applies to the percentage.
    seBL->setRange(1, 100);
    seBL->setValue(100);
    lblBL->hide();
    seBL->hide();
    auto* ways = new QHBoxLayout;
    ways->addWidget(rbJE);
    ways->addWidget(rbBL);
    ways->addWidget(lblBL);
    ways->addWidget(seBL);
    form->addRow(QStringLiteral("项目名称"), edXMMC00);
    form->addRow(QStringLiteral("合计金额"), edHJJE00);
    form->addRow(ways);
    form->addRow(QStringLiteral("本次免收"), edBCMS00);
    form->addRow(QStringLiteral("累计免收"), edLJMS00);
    form->addRow(QStringLiteral("操 作 人"), edCZYXM0);
    form->addRow(QStringLiteral("批 准 人"), edJMSHR0);
    form->addRow(QStringLiteral("批准原因"), edJMYY00);
    form->addRow(QStringLiteral("批准时间"), dtpJMRQ00);
    auto* buttons = new QHBoxLayout;
    btnOK = named(new QPushButton(QStringLiteral("确定(&Q)"), this), "btnOK");
    btnCancel = named(new QPushButton(QStringLiteral("取消(&C)"), this), "btnCancel");
    btnOK->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    form->addRow(buttons);
    // The two radio buttons share a parent and exclude each other, so watching one of them is
    // enough to show or hide the percentage.
    connect(rbBL, &QRadioButton::toggled, this, [this](bool on) {
        lblBL->setVisible(on);
        seBL->setVisible(on);
    });
    // Connected after the spin box got its range and start value, so percentChanged does not run
    // while the dialog is being built.
    connect(seBL, qOverload<int>(&QSpinBox::valueChanged), this, [this] { percentChanged(); });
    connect(edBCMS00, &QLineEdit::textChanged, this, [this] { amountChanged(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });
}

// A mode that is neither word leaves ModeCode empty, and CheckPerItemEntry then refuses the entry.
// The mode word also serves as the first text of the reason, which the user can overwrite.
void TfrmZYSF_JianMian_REG000::SetMode(const QString& mode) {
    setWindowTitle(QStringLiteral("门诊费用处理 - ") + mode);
    ModeCode = mode == QStringLiteral("减免") ? QStringLiteral("1") : mode == QStringLiteral("优惠") ? QStringLiteral("2") : QString();
    edJMYY00->setText(mode);
}

// Sums amounts and earlier reductions over the lines, so a batch is shown like one large line.
// Lines of 30.00 and 20.00 show 50.00 as the total. The lines themselves are kept, because the
// check works on them one by one.
void TfrmZYSF_JianMian_REG000::SetLines(const QList<TReductionLine>& lines, const QString& cardNo, Money reducible) {
    lines_ = lines;
    total_ = {};
    ReducedSoFar = {};
    for (const TReductionLine& l : lines) {
        total_ += l.Amount;
        ReducedSoFar += l.Reduced;
    }
    // a batch keeps its first line as the dialog's line
    LineId = lines.isEmpty() ? 0 : lines.first().LineId;
    edXMMC00->setText(lines.size() > 1 ? QStringLiteral("批量减免") : lines.isEmpty() ? QString() : lines.first().ItemName.trimmed());
    edHJJE00->setText(total_.toString(2));
    ReducibleAmount = reducible;
    edICKH00->setText(cardNo);
    edCZYXM0->setText(LoginSession.OperatorName);
    dtpJMRQ00->setDate(AppClock::now().date());
    // Holds back amountChanged while the start value is set; the accumulated figure is written
    // directly below.
    const QSignalBlocker b(edBCMS00);
    edBCMS00->setText(QStringLiteral("0"));
    edLJMS00->setText(generalText(ReducedSoFar));
}

// Shows the share of the total, cut to 0.0001 yuan: 33 % of 0.05 is 500 x 33 / 100 = 165 units,
// shown as 0.0165. The booked figure comes from RatioReduction per line, here 0.02. Setting the
// text triggers amountChanged, which updates the accumulated field.
void TfrmZYSF_JianMian_REG000::percentChanged() {
    edBCMS00->setText(generalText(Money::fromUnits(total_.units() * seBL->value() / 100)));
}

// Keeps the accumulated field in step with the entry: 5 typed on a line with 3 already off shows
// 8. An unreadable text leaves that field as it was.
void TfrmZYSF_JianMian_REG000::amountChanged() {
    if (edBCMS00->text().trimmed().isEmpty()) {
        // Without the blocker, writing the "0" would call this handler again from inside itself.
        const QSignalBlocker b(edBCMS00);
        edBCMS00->setText(QStringLiteral("0"));
    }
    // Four decimals are allowed here whichever way is chosen, because percentChanged can write
    // figures such as 0.0165. The limit of two for a typed amount is applied on OK.
    const std::optional<Money> entry = ParseTypedAmount(edBCMS00->text(), 4);
    if (!entry) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("您所输入的减免金额不是有效的数值,请重新输入!"), IconInformation);
        return;
    }
    edLJMS00->setText(generalText(*entry + ReducedSoFar));
}

// Books nothing: it fills plan_ and accepts, and the list window books from Plan(). A refusal
// keeps the dialog open with the entries in place and the focus on the field at fault.
void TfrmZYSF_JianMian_REG000::btnOKClick() {
    if (!CheckCardMatchesPatient(edICKH00->text())) return;
    TPerItemEntry e;
    e.AmountText = edBCMS00->text();
    e.ByRatio = rbBL->isChecked();
    e.Percent = seBL->value();
    e.ModeCode = ModeCode;
    e.Approver = edJMSHR0->text();
    e.ReducibleAmount = ReducibleAmount;
    const TReductionCheck c = CheckPerItemEntry(e, lines_, plan_);
    if (!c.Ok) {
        showReductionCheck(c);
        if (c.FocusOn == TReductionCheck::AmountEdit) edBCMS00->setFocus();
        else if (c.FocusOn == TReductionCheck::ApproverEdit) edJMSHR0->setFocus();
        return;
    }
    accept();
}

// ---------------------------------------------------------------------------------------------
// By total

TfrmZYSF_FYXX00_ZJEJM0::TfrmZYSF_FYXX00_ZJEJM0(QWidget* parent) : TfrmRootModel(parent) {
    setObjectName(QStringLiteral("frmZYSF_FYXX00_ZJEJM0"));
    setWindowTitle(QStringLiteral("按总金额减免"));
    setKeyPreview(true);
    auto* form = new QFormLayout(this);
    edKJMZE0 = readOnlyField(this, "edKJMZE0");
    edSJJM00 = named(new QLineEdit(this), "edSJJM00");
    edJMYY00 = named(new QLineEdit(this), "edJMYY00");
    edJMYY00->setMaxLength(60);
    edJMSHR0 = named(new TInputEditBDE(this), "edJMSHR0");
    SetupApproverPicker(edJMSHR0);
    dtpPZSJ00 = named(new QDateTimeEdit(this), "dtpPZSJ00");
    dtpPZSJ00->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    edICKH00 = named(new QLineEdit(this), "edICKH00");
    edICKH00->hide();
    form->addRow(QStringLiteral("可减免总额"), edKJMZE0);
    form->addRow(QStringLiteral("实际减免"), edSJJM00);
    form->addRow(QStringLiteral("免收原因"), edJMYY00);
    form->addRow(QStringLiteral("批 准 人"), edJMSHR0);
    form->addRow(QStringLiteral("批准时间"), dtpPZSJ00);
    auto* buttons = new QHBoxLayout;
    btnOK = named(new QPushButton(QStringLiteral("确定(&Q)"), this), "btnOK");
    btnCancel = named(new QPushButton(QStringLiteral("取消(&C)"), this), "btnCancel");
    // Nothing is typed yet; the textChanged handler below enables the button as soon as the amount
    // holds more than blanks.
    btnOK->setEnabled(false);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    form->addRow(buttons);
    connect(edSJJM00, &QLineEdit::textChanged, this, [this](const QString& t) { btnOK->setEnabled(!t.trimmed().isEmpty()); });
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });
}

// Must run before the dialog is shown, since btnOKClick takes the line, the ceiling and the mode
// from here. The ceiling is kept as Money beside its displayed text, so the check does not depend
// on the two decimals shown.
void TfrmZYSF_FYXX00_ZJEJM0::Prepare(const QString& modeCode, qint64 lineId, Money reducible, const QString& cardNo) {
    ModeCode = modeCode;
    LineId = lineId;
    reducible_ = reducible;
    edKJMZE0->setText(reducible.toString(2));
    edICKH00->setText(cardNo);
    dtpPZSJ00->setDateTime(AppClock::now());
}

void TfrmZYSF_FYXX00_ZJEJM0::showEvent(QShowEvent* e) {
    TfrmRootModel::showEvent(e);
    // the approval moment is the moment the dialog is shown
    dtpPZSJ00->setDateTime(AppClock::now());
    // The ceiling field comes first in the form but is read-only, so the focus is put on the
    // amount to type.
    edSJJM00->setFocus();
}

// Enter walks from field to field. On the two buttons it is left alone, so that it is not turned
// into a move to the next control.
void TfrmZYSF_FYXX00_ZJEJM0::FormKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift) {
    TfrmRootModel::FormKeyDown(sender, key, shift);
    if (sender != btnOK && sender != btnCancel) EnterToNextControl(key);
}

// Checks, asks about the date, books and closes, in that order. Each way out before accept leaves
// the dialog open with its entries, so the user can correct them and try again.
void TfrmZYSF_FYXX00_ZJEJM0::btnOKClick() {
    if (!CheckCardMatchesPatient(edICKH00->text())) return;
    TByTotalEntry e;
    e.LineId = LineId;
    e.AmountText = edSJJM00->text();
    e.Reducible = reducible_;
    e.ModeCode = ModeCode;
    e.Approver = edJMSHR0->text();
    e.Reason = edJMYY00->text();
    Money amount;
    // amount is set only when the check passes and is not used before that.
    const TReductionCheck c = CheckByTotalEntry(e, amount);
    if (!c.Ok) {
        showReductionCheck(c);
        if (c.FocusOn == TReductionCheck::AmountEdit) edSJJM00->setFocus();
        else if (c.FocusOn == TReductionCheck::ApproverEdit) edJMSHR0->setFocus();
        return;
    }
    const QDateTime approvedAt = dtpPZSJ00->dateTime();
    // A time that is not in the past goes through without a question. Answering no returns to the
    // dialog with nothing booked. BookTotalReduction later passes on the date alone, without the
    // time of day.
    if (approvedAt < AppClock::now() &&
        !AskYesNo(QStringLiteral("您所输入的批准时间(既执行时间)比当前时间早,这将影响以前的报表,是否继续吗?"), QStringLiteral("确认")))
        return;
    TReductionCheck booked;
    try {
        // Two kinds of failure come back: an exception from the database, caught below, and a
        // refusal by the procedure, returned as a check. Both are rolled back by then, so no
        // transaction waits behind the message boxes.
        booked = BookTotalReduction(e, amount, approvedAt);
    } catch (const EDatabaseError& err) {
        ShowDbError(QStringLiteral("操作失败"), QStringLiteral("系统操作失败!"), err.message());
        return;
    }
    if (!booked.Ok) {
        showReductionCheck(booked);
        return;
    }
    accept();
}

// Makes the window available to the shell by request. The request's mode replaces the "减免" the
// constructor set, so one class serves both reductions and discounts.
KAVREL_REGISTER_WINDOW(TfrmZYSF_FYXX00_JianMian, [](const TWindowRequest& r) {
    auto* w = new TfrmZYSF_FYXX00_JianMian;
    w->SetMode(r.mode);
    return w;
});
