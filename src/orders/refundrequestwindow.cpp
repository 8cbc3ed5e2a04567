/*
 * Finds a patient's refundable prescriptions, shows them with their lines and sends the current
 * one off as a refund request. A typed number or a card read yields a patient id; typed searches
 * then pass cardHolderRule, and both ways meet in LoadPatient, which fills the header, the
 * prescription grid and, through currentPrescriptionChanged, the line grid. Grid rows and the
 * lists prescriptions_ and lines_ share their indexes, so sorting a grid alone would break the
 * link. SubmitClick relies on lines_ belonging to the current prescription, since the ids it sends
 * come from that list.
 */
#include "orders/refundrequestwindow.h"

#include "cards/cardcheck.h"
#include "cards/cardreading.h"
#include "foundation/db/dberror.h"
#include "foundation/text/dates.h"
#include "foundation/ui/gridhelpers.h"
#include "foundation/ui/messages.h"
#include "foundation/ui/usermaskedit.h"
#include "shell/windowregistry.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

// Set by a successful search or card read before anything is loaded. ClearAll doesn't reset it,
// but tests it to decide whether the typed prescription number is erased.
QString RefundPatientId;
// True after a successful card read, false again as soon as a typed search starts.
// LoadPrescriptions passes it on, and SubmitClick asks for the card once more while it is true.
bool RefundFoundByCard = false;

namespace {

// One grid column: the key in the row map, the UTF-8 heading and the width in pixels. The same
// array builds a grid and later fills it, so its order must serve both steps.
struct TRrqColumn {
    const char* field;
    const char* caption;
    int width;
};

const TRrqColumn kRrqCfColumns[] = {
    {"CFLSH0", "处方号", 90},   {"YSXM00", "医生", 70},       {"ZYTS00", "中药贴数", 60}, {"ZYDJS0", "代煎数", 60},
    {"SRRQ00", "开方日期", 80}, {"JZRQ00", "记账日期", 80},   {"CFZJE0", "处方金额", 80}, {"CFZT00", "处方状态", 70},
    {"LRY000", "录入员", 70},
};
const TRrqColumn kRrqMxColumns[] = {
    {"THBZ00", "状态", 50},   {"YPMC00", "药品名称", 150}, {"YPGG00", "规格", 90},  {"CSL000", "次数量", 60},
    {"JLDW00", "单位", 40},   {"PCMC00", "频次", 70},      {"YYTS00", "天数", 50},  {"YYFF00", "用法", 90},
    {"YPZSL0", "数量", 60},   {"CFDW00", "单位", 40},      {"LSDJ00", "单价", 70},  {"C_YPJE", "金额", 70},
    {"ZB0000", "组别", 40},   {"YBLB00", "医保", 50},      {"ZFBL00", "自付", 50},
};

// A key missing from the map gives an empty text, just like an empty value, so callers need one
// test for both.
QString rrqText(const QVariantMap& m, const char* f) { return m.value(QString::fromLatin1(f)).toString().trimmed(); }

// A cell as the grid shows it: states and classes by their names, prices to four decimals.
QString rrqCell(const char* field, const QString& v) {
    const QString f = QString::fromLatin1(field);
    // A code without a name here is shown as it came, so an unknown state stays visible.
    if (f == u"CFZT00") return v == u"0" ? QStringLiteral("未记账") : v == u"1" ? QStringLiteral("已记账") : v == u"4" ? QStringLiteral("未审核") : v;
    if (f == u"THBZ00") {
        // The code is the index into the names: "2" shows 缺药, while "7" is past the end and shown
        // unchanged. The length test matters for empty text, which toInt would turn into 0 and so
        // into 正常.
        static const QStringList names{"正常", "错误", "缺药", "缺钱", "其他"};
        const int i = v.toInt();
        return v.size() == 1 && i >= 0 && i < names.size() ? names[i] : v;
    }
    if (f == u"YBLB00") return v == u"4" ? QStringLiteral("甲类") : v == u"5" ? QStringLiteral("乙类") : v == u"6" ? QStringLiteral("民族") : v == u"7" ? QStringLiteral("非医保") : v;
    // An empty price stays empty instead of becoming 0.0000; "12.5" is shown as 12.5000.
    if (f == u"LSDJ00" && !v.isEmpty()) return QString::number(v.toDouble(), 'f', 4);
    return v;
}

// N is deduced from the array, so column count, headings and widths can't disagree. The parent
// widget owns the grid.
template <size_t N>
QTableWidget* rrqGrid(QWidget* parent, const char* name, const TRrqColumn (&cols)[N]) {
    auto* g = new QTableWidget(0, int(N), parent);
    g->setObjectName(QLatin1String(name));
    QStringList captions;
    for (const TRrqColumn& c : cols) captions << QString::fromUtf8(c.caption);
    g->setHorizontalHeaderLabels(captions);
    for (int i = 0; i < int(N); ++i) g->setColumnWidth(i, cols[i].width);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->verticalHeader()->setDefaultSectionSize(22);
    g->verticalHeader()->hide();
    return g;
}

// Replaces the grid's contents with the rows, which must be the list the change handlers index.
// Used with an empty list, it empties the grid.
template <size_t N>
void rrqFill(QTableWidget* g, const TRrqColumn (&cols)[N], const QList<QVariantMap>& rows, bool greenInsured) {
    // Changing the row count can move the current cell, which would start the change handlers on a
    // half-filled grid. With signals blocked until the return, callers have to run those handlers
    // themselves.
    const QSignalBlocker block(g);
    // The rows must exist before setItem, which ignores a position outside the table. The table
    // owns the items and deletes the ones it replaces.
    g->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < int(N); ++c) {
            auto* item = new QTableWidgetItem(rrqCell(cols[c].field, rrqText(rows[r], cols[c].field)));
            // Just "7" keeps the normal colour; any other class, an empty one included, is green.
            if (greenInsured && rrqText(rows[r], "YBLB00") != QLatin1String("7")) item->setForeground(Qt::darkGreen);
            g->setItem(r, c, item);
        }
}

QLineEdit* rrqShown(QWidget* parent, const char* name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setReadOnly(true);
    return e;
}

TUserMaskEdit* rrqDigits(QWidget* parent, const char* name) {
    auto* e = new TUserMaskEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setUserMaskType(TUserMaskEdit::uvInt);
    return e;
}

}  // namespace

// build has to run before the last two statements, because it creates the grid and the edit they
// use.
TfrmYF_MZCFTYSQ::TfrmYF_MZCFTYSQ(QMdiArea* area) : TfrmOperateModel(area) {
    setObjectName(QStringLiteral("frmYF_MZCFTYSQ"));
    setWindowTitle(QStringLiteral("门诊处方退费申请"));
    OpenAtNormalSize();
    build();
    gridMX->setEditTriggers(QAbstractItemView::NoEditTriggers);
    edGHH000->setFocus();
}

void TfrmYF_MZCFTYSQ::build() {
    auto* v = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    auto button = [&](const char* name, const char* caption) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QLatin1String(name));
        bar->addWidget(b);
        return b;
    };
    btnReadCard = button("btnReadCard", "读卡(&R)");
    btnSubmit = button("btnSubmit", "退费申请(&S)");
    btnClose = button("btnClose", "退出(&X)");
    btnHelp = button("btnHelp", "帮助(&H)");
    // Created and named like the other buttons but never shown, so the member pointer is still
    // valid.
    btnHelp->hide();
    btnFirst = button("btnFirst", "|<");
    btnFirst->setToolTip(QStringLiteral("首记录"));
    btnPrior = button("btnPrior", "<");
    btnPrior->setToolTip(QStringLiteral("上一记录"));
    btnNext = button("btnNext", ">");
    btnNext->setToolTip(QStringLiteral("下一记录"));
    btnLast = button("btnLast", ">|");
    btnLast->setToolTip(QStringLiteral("末记录"));
    bar->addStretch();
    v->addLayout(bar);

    auto* row = new QGridLayout;
    // The member pointers are assigned while this list is being filled, so label and edit stay
    // together and the order here is the order on screen.
    const struct {
        const char* caption;
        QWidget* edit;
    } fields[] = {
        {"挂号号", edGHH000 = rrqDigits(this, "edGHH000")}, {"处方号", edCFLSH0 = rrqDigits(this, "edCFLSH0")},
        {"发票号", edFPH000 = rrqDigits(this, "edFPH000")}, {"姓名", edBRXM00 = rrqShown(this, "edBRXM00")},
        {"性别", edXB0000 = rrqShown(this, "edXB0000")},     {"年龄", edNL0000 = rrqShown(this, "edNL0000")},
        {"科室", edKS0000 = rrqShown(this, "edKS0000")},     {"费别", edFB0000 = rrqShown(this, "edFB0000")},
    };
    // Counts grid cells, two per field and eight per row. The sixth field, 年龄, has col 10, so its
    // label lands in row 1, column 2 and its edit in column 3.
    int col = 0;
    for (const auto& f : fields) {
        row->addWidget(new QLabel(QString::fromUtf8(f.caption), this), col / 8, col % 8);
        row->addWidget(f.edit, col / 8, col % 8 + 1);
        col += 2;
    }
    v->addLayout(row);

    auto* split = new QSplitter(Qt::Vertical, this);
    auto* top = new QWidget(split);
    auto* tl = new QVBoxLayout(top);
    tl->setContentsMargins(0, 0, 0, 0);
    gridCF = rrqGrid(top, "gridCF", kRrqCfColumns);
    tl->addWidget(gridCF);
    lblCFSum = new QLabel(top);
    lblCFSum->setObjectName(QStringLiteral("lblCFSum"));
    tl->addWidget(lblCFSum);
    auto* bottom = new QWidget(split);
    auto* bl = new QVBoxLayout(bottom);
    bl->setContentsMargins(0, 0, 0, 0);
    gridMX = rrqGrid(bottom, "gridMX", kRrqMxColumns);
    bl->addWidget(gridMX);
    lblMXSum = new QLabel(bottom);
    lblMXSum->setObjectName(QStringLiteral("lblMXSum"));
    bl->addWidget(lblMXSum);
    v->addWidget(split, 1);
    resize(960, 600);

    // A search starts on Enter, not while typing, so a partly typed number never reaches the
    // database.
    connect(edGHH000, &QLineEdit::returnPressed, this, &TfrmYF_MZCFTYSQ::SearchByRegistration);
    connect(edCFLSH0, &QLineEdit::returnPressed, this, &TfrmYF_MZCFTYSQ::SearchByPrescription);
    connect(edFPH000, &QLineEdit::returnPressed, this, &TfrmYF_MZCFTYSQ::SearchByInvoice);
    connect(btnReadCard, &QPushButton::clicked, this, &TfrmYF_MZCFTYSQ::ReadCardClick);
    connect(btnSubmit, &QPushButton::clicked, this, &TfrmYF_MZCFTYSQ::SubmitClick);
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    // This signal also fires when the current cell moves to another column of the same row; the
    // lines are then read again.
    connect(gridCF, &QTableWidget::currentCellChanged, this, &TfrmYF_MZCFTYSQ::currentPrescriptionChanged);
    connect(gridMX, &QTableWidget::currentCellChanged, this, &TfrmYF_MZCFTYSQ::currentLineChanged);
    // which is 0 for first, 1 for prior, 2 for next and 3 for last, clamped to the grid. With 5
    // rows, next on row 4 stays on 4; with no current row (-1), prior and next both go to row 0.
    const auto moveTo = [this](int which) {
        const int n = gridCF->rowCount();
        if (n == 0) return;
        const int r = gridCF->currentRow();
        gridCF->setCurrentCell(which == 0 ? 0 : which == 1 ? qMax(0, r - 1) : which == 2 ? qMin(n - 1, r + 1) : n - 1, 0);
    };
    connect(btnFirst, &QPushButton::clicked, this, [moveTo] { moveTo(0); });
    connect(btnPrior, &QPushButton::clicked, this, [moveTo] { moveTo(1); });
    connect(btnNext, &QPushButton::clicked, this, [moveTo] { moveTo(2); });
    connect(btnLast, &QPushButton::clicked, this, [moveTo] { moveTo(3); });
}

// Alt+1, Alt+2 and Alt+3 jump to the registration edit, the prescriptions and the lines. Those
// keys end here; the rest go to the base window.
void TfrmYF_MZCFTYSQ::keyPressEvent(QKeyEvent* e) {
    if (e->modifiers() & Qt::AltModifier) {
        if (e->key() == Qt::Key_1) {
            edGHH000->setFocus();
            edGHH000->selectAll();
            return;
        }
        if (e->key() == Qt::Key_2) {
            gridCF->setFocus();
            return;
        }
        if (e->key() == Qt::Key_3) {
            gridMX->setFocus();
            return;
        }
    }
    TfrmOperateModel::keyPressEvent(e);
}

// Empties the screen and both lists together, so no grid row is left without its data. The invoice
// number stays, as do the shared patient id and card flag.
void TfrmYF_MZCFTYSQ::ClearAll() {
    edGHH000->clear();
    // For a prescription without a patient ("0") the typed number is the remaining search key:
    // LoadPatientHeader may call ClearAll just before LoadPrescriptions reads this edit.
    if (!RefundPatientId.trimmed().isEmpty() && RefundPatientId.trimmed() != QLatin1String("0")) edCFLSH0->clear();
    for (QLineEdit* e : {edBRXM00, edXB0000, edNL0000, edKS0000, edFB0000}) e->clear();
    prescriptions_.clear();
    lines_.clear();
    rrqFill(gridCF, kRrqCfColumns, prescriptions_, false);
    rrqFill(gridMX, kRrqMxColumns, lines_, true);
    lblCFSum->clear();
    lblMXSum->clear();
}

// ClearAll comes before the selection. It empties the registration edit but not the invoice edit,
// so a wrong invoice number stays selected, ready to be typed over.
void TfrmYF_MZCFTYSQ::notFound(const QString& text, QWidget* focus) {
    ShowInfoBox(text);
    ClearAll();
    focus->setFocus();
    if (auto* e = qobject_cast<QLineEdit*>(focus)) e->selectAll();
}

// With no header row the screen is cleared, yet LoadPatient still goes on to the prescriptions.
// Their name, sex and department can then fill the fields through currentPrescriptionChanged.
void TfrmYF_MZCFTYSQ::LoadPatientHeader(const QString& patientId) {
    const QVariantMap h = TRefundRequestDesk::PatientHeader(patientId);
    if (h.isEmpty()) {
        ClearAll();
        edGHH000->setFocus();
        edGHH000->selectAll();
        return;
    }
    edBRXM00->setText(rrqText(h, "XM0000"));
    edXB0000->setText(rrqText(h, "XB0000"));
    edNL0000->setText(FormatAgeShort(rrqText(h, "CSRQ00")));
    edFB0000->setText(rrqText(h, "FBMC00"));
    edKS0000->setText(rrqText(h, "BMMC00"));
}

// Reads the typed numbers at call time, so anything that changes those edits has to happen before
// this call.
void TfrmYF_MZCFTYSQ::LoadPrescriptions(const QString& patientId) {
    prescriptions_ = TRefundRequestDesk::Prescriptions(patientId, RefundFoundByCard, edGHH000->text(), edCFLSH0->text());
    rrqFill(gridCF, kRrqCfColumns, prescriptions_, false);
    // The footer counts different doctors, not prescriptions: A, B, A with 10.00, 5.50 and 4.50
    // gives 医生 2 and 20.00.
    Money total;
    QStringList doctors;
    for (const QVariantMap& p : prescriptions_) {
        total = total + Money::parse(rrqText(p, "CFZJE0"));
        if (!doctors.contains(rrqText(p, "YSXM00"))) doctors << rrqText(p, "YSXM00");
    }
    lblCFSum->setText(QStringLiteral("合  计    医生 %1    %2").arg(doctors.size()).arg(total.toString(2)));
}

// The shared end of the card and number searches. The header goes first because the prescription's
// own data, set later, takes precedence over it.
void TfrmYF_MZCFTYSQ::LoadPatient(const QString& patientId) {
    LoadPatientHeader(patientId);
    LoadPrescriptions(patientId);
    if (prescriptions_.isEmpty()) {
        ShowInfoBox(QStringLiteral("该病人没有可退费的处方！"));
        ClearAll();
        edGHH000->setFocus();
        edGHH000->selectAll();
        return;
    }
    gridCF->setCurrentCell(0, 0);
    // Called directly because setCurrentCell emits nothing when the cell was already 0,0, as can
    // happen on a second search; the lines would then still be the previous prescription's.
    currentPrescriptionChanged();
    edGHH000->setText(rrqText(prescriptions_[0], "GHH000"));
}

// Brings the header and the line grid into step with the current row. An empty grid has row -1,
// and the guard then leaves everything as it is.
void TfrmYF_MZCFTYSQ::currentPrescriptionChanged() {
    const int r = gridCF->currentRow();
    if (r < 0 || r >= prescriptions_.size()) return;
    const QVariantMap& p = prescriptions_[r];
    edKS0000->setText(rrqText(p, "GHKS00"));
    edGHH000->setText(rrqText(p, "GHH000"));
    // Name and sex replace the patient header's values just when the prescription has them;
    // department and registration number are replaced even by empty text.
    if (!rrqText(p, "BRXM00").isEmpty()) edBRXM00->setText(rrqText(p, "BRXM00"));
    if (!rrqText(p, "XB0000").isEmpty()) edXB0000->setText(rrqText(p, "XB0000"));
    lines_ = TRefundRequestDesk::Lines(rrqText(p, "CFLSH0"));
    rrqFill(gridMX, kRrqMxColumns, lines_, true);
    Money total;
    for (const QVariantMap& l : lines_) total = total + Money::parse(rrqText(l, "C_YPJE"));
    lblMXSum->setText(QStringLiteral("合  计    %1    %2").arg(lines_.size()).arg(total.toString(2)));
    if (!lines_.isEmpty()) gridMX->setCurrentCell(0, 0);
    // rrqFill blocks signals and the cell may already be 0,0, so the alias text is refreshed by a
    // direct call.
    currentLineChanged();
}

// Shows the current drug's aliases after the fixed prompt. Without a valid row or a drug id the
// status text stays as it was.
void TfrmYF_MZCFTYSQ::currentLineChanged() {
    const int r = gridMX->currentRow();
    if (r < 0 || r >= lines_.size()) return;
    const QString drug = rrqText(lines_[r], "YPNM00");
    if (drug.isEmpty()) return;
    const QString aliases = TRefundRequestDesk::Aliases(drug);
    SetMainStatusText(QStringLiteral("请输入挂号号然后回车") +
                      (aliases.isEmpty() ? QString() : QStringLiteral("     药品别名:") + aliases));
}

// A patient with an active card has to use it, unless the registration is of category zero or, if
// walkInPasses is set, the number shown is exactly "0". RefundPatientId and the registration edit
// must be up to date before the call, as both are read here.
void TfrmYF_MZCFTYSQ::cardHolderRule(bool walkInPasses) {
    const QString reg = edGHH000->text().trimmed();
    if (PatientHasActiveCard(RefundPatientId) && !(walkInPasses && reg == QLatin1String("0")) &&
        !IsRegistrationCategoryZero(reg)) {
        ShowWarningBox(QStringLiteral("该病人是持卡病人,只能读卡操作!"));
        return;
    }
    LoadPatient(RefundPatientId);
}

// The registration edit keeps what was typed until a prescription supplies its own number. A
// failed search returns before RefundPatientId changes.
void TfrmYF_MZCFTYSQ::SearchByRegistration() {
    RefundFoundByCard = false;
    if (edGHH000->text().trimmed().isEmpty()) return;
    const TRefundRequestFind f = TRefundRequestDesk::ByRegistration(edGHH000->text());
    if (!f.Found) return notFound(QStringLiteral("该挂号号不存在！"), edGHH000);
    RefundPatientId = f.PatientId;
    cardHolderRule(false);
}

void TfrmYF_MZCFTYSQ::SearchByPrescription() {
    RefundFoundByCard = false;
    if (edCFLSH0->text().trimmed().isEmpty()) return;
    const TRefundRequestFind f = TRefundRequestDesk::ByPrescription(edCFLSH0->text());
    if (!f.Found) return notFound(QStringLiteral("该处方号不存在！"), edGHH000);
    RefundPatientId = f.PatientId;
    // Has to precede cardHolderRule, which judges the number shown in this edit.
    edGHH000->setText(f.RegistrationNo);
    cardHolderRule(false);
}

// Differs from the prescription search in passing true to cardHolderRule, so an invoice with
// registration "0" can load even for a card holder.
void TfrmYF_MZCFTYSQ::SearchByInvoice() {
    RefundFoundByCard = false;
    if (edFPH000->text().trimmed().isEmpty()) return;
    const TRefundRequestFind f = TRefundRequestDesk::ByInvoice(edFPH000->text());
    if (!f.Found) return notFound(QStringLiteral("该发票号不存在！"), edFPH000);
    RefundPatientId = f.PatientId;
    edGHH000->setText(f.RegistrationNo);
    cardHolderRule(true);
}

// Needs no cardHolderRule, since the card itself was presented. A failed read leaves the patient
// and the screen unchanged.
void TfrmYF_MZCFTYSQ::ReadCardClick() {
    QString cardNo, faceNo, patient;
    int staff = 0;
    if (!ReadValidCard(QStringLiteral("1"), cardNo, staff, faceNo, patient)) return;
    RefundPatientId = patient;
    // Set before LoadPatient, because the flag decides whether the typed numbers narrow the list.
    RefundFoundByCard = true;
    LoadPatient(RefundPatientId);
}

void TfrmYF_MZCFTYSQ::SubmitClick() {
    const int r = gridCF->currentRow();
    // A patient found by card must present it again, and its patient must match BRID00 of the
    // current row. With no current row, shown is empty and a card with a patient id is refused.
    if (RefundFoundByCard) {
        QString cardNo, faceNo, patient;
        int staff = 0;
        if (!ReadValidCard(QStringLiteral("1"), cardNo, staff, faceNo, patient)) return;
        RefundPatientId = patient;
        const QString shown = r >= 0 && r < prescriptions_.size() ? rrqText(prescriptions_[r], "BRID00") : QString();
        if (patient.trimmed() != shown) {
            ShowWarningBox(QStringLiteral("发药病人与卡病人不一致,请重新读卡!"));
            return;
        }
    }
    if (prescriptions_.isEmpty() || r < 0 || r >= prescriptions_.size()) return;
    const QString no = rrqText(prescriptions_[r], "CFLSH0");
    // The list may be old by now: another workstation can have changed the prescription since it
    // was loaded, so its state is asked for again just before the request.
    if (!TRefundRequestDesk::StillRefundable(no)) {
        ShowWarningBox(QStringLiteral("该处方状态发生变化,请重新读卡或输入挂号号!"));
        edGHH000->setFocus();
        return;
    }
    // The ids cover the whole line list, not the selected line, so the prescription goes back
    // complete.
    const QString ids = TRefundRequestDesk::LineIds(lines_);
    if (no.isEmpty() || ids.isEmpty()) {
        ShowWarningBox(QStringLiteral("请选择退费处方!"));
        gridCF->setFocus();
        edGHH000->setFocus();
        return;
    }
    // Submit has already rolled back when the error arrives here. The screen is kept, so the user
    // can try again.
    try {
        TRefundRequestDesk::Submit(no, ids);
    } catch (const EDatabaseError& e) {
        ShowDetailMessage(QStringLiteral("错误"), e.message(), e.message());
        return;
    }
    ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("退费申请,保存成功"), IconQuestion);
    // Cleared here as well, because ClearAll keeps this number when the patient is "0".
    edCFLSH0->clear();
    ClearAll();
    gridCF->setFocus();
    edGHH000->setFocus();
}

KAVREL_REGISTER_WINDOW(TfrmYF_MZCFTYSQ, [](const TWindowRequest&) { return new TfrmYF_MZCFTYSQ; });
