/*
 * Finds the outpatient visits of a period and prints the summed day list of one of them. The
 * window's fields become a TSpecialVisitSearch, QueryVisits turns that into one grouped row per
 * visit, and the rows are kept in visits_ and shown in the grid in the same order. Printing takes
 * the row of visits_ under the grid's cursor, together with the key of the chosen fee category.
 * The first show sets the dates and loads the categories, and until that is done a category change
 * starts no search.
 */
#include "printing/daylists/daylistbyvisit.h"

#include "cards/cardcheck.h"
#include "cards/cardinput.h"
#include "cards/cardreading.h"
#include "foundation/appclock.h"
#include "foundation/loadedparameters.h"
#include "foundation/ui/expandcombobox.h"
#include "foundation/ui/messages.h"
#include "platform/inputmethod/inputmethod.h"
#include "printing/daylists/daylistwindow.h"
#include "shell/windowregistry.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>

KAVREL_REGISTER_WINDOW(TfrmMZSF_MZRiQingDanTSDY, [](const TWindowRequest& r) { return new TfrmMZSF_MZRiQingDanTSDY(r.owner); });

namespace {

// The field names must be aliases of the select in QueryVisits. BRID00 and MZID00 are selected too
// but not shown; they still reach the print, which gets the whole row.
const DayListGridColumn kVisitColumns[] = {{"MZH000", "门诊号", 100}, {"BRBLH0", "病历号", 110}, {"XM0000", "姓名", 80},
                                           {"XB0000", "性别", 40},    {"CSRQ00", "出生日期", 76}, {"HJJE00", "合计金额", 80},
                                           {"QSRQ00", "起始日期", 76}, {"ZZRQ00", "终止日期", 76}};

}  // namespace

// Each filter that isn't blank adds its condition and its binds together, so the statement never
// names a parameter without a value. Blank filters add nothing, and the period always applies.
QList<QVariantMap> QueryVisits(const TSpecialVisitSearch& s) {
    QString where;
    DbBinds binds;
    // the name and the visit number are patterns as the cashier typed them: "%" and "_" are wildcards
    if (!s.name.trimmed().isEmpty()) {
        where += QStringLiteral(" and v.XM0000 like :xm");
        // Only the blank test trims; the pattern itself is bound as typed, so a blank typed at its
        // end takes part in the match.
        binds.append({QStringLiteral("xm"), s.name});
    }
    if (!s.recordNo.trimmed().isEmpty()) {
        where += QStringLiteral(" and v.BRBLH0 ~>=~ :blhlo and v.BRBLH0 ~<~ :blhhi");
        // A prefix search written as a range in PostgreSQL's character-by-character comparison.
        // "1234" finds "1234" and "12345" but not "1235", since the upper bound is the prefix
        // followed by the highest code point. "%" has no special meaning here.
        binds.append({QStringLiteral("blhlo"), s.recordNo.trimmed()});
        binds.append({QStringLiteral("blhhi"), s.recordNo.trimmed() + QString::fromUcs4(U"\U0010FFFF")});
    }
    if (!s.visitNo.trimmed().isEmpty()) {
        where += QStringLiteral(" and v.MZH000 like :mzh");
        binds.append({QStringLiteral("mzh"), s.visitNo});
    }
    // A card is tested with exists, not joined: several matching card rows would otherwise repeat
    // the fee rows and inflate the sum.
    if (!s.cardNo.trimmed().isEmpty()) {
        where += QStringLiteral(" and exists (select 1 from IC_YHXX00 k where k.BRID00 = v.BRID00 and k.ICKH00 = :ickh and k.ZT0000 = '1')");
        binds.append({QStringLiteral("ickh"), s.cardNo.trimmed()});
    }
    binds.append({QStringLiteral("rq1"), s.from.toString(QStringLiteral("yyyyMMdd"))});
    // The upper bound is exclusive and one day later, so the last day counts in full. With both
    // dates on the 5th, the range runs from the 5th up to but not including the 6th.
    binds.append({QStringLiteral("rq2"), s.to.addDays(1).toString(QStringLiteral("yyyyMMdd"))});
    // The period is applied before grouping, so the total and the first and last day cover only
    // the fees inside it, not the whole visit. max() on name, sex and birth date keeps a visit on
    // one row even if its fee rows differ there.
    return ReadDayListRows(
        QStringLiteral("select v.BRBLH0, v.MZH000, v.BRID00, v.MZID00, max(v.XM0000) as XM0000, max(v.XB0000) as XB0000,"
                       " max(v.CSRQ00) as CSRQ00, min(v.CZRQ00) as QSRQ00, max(v.CZRQ00) as ZZRQ00, sum(v.HJJE00) as HJJE00"
                       " from VW_SF_TQDTS0 v where v.CZRQ00 >= :rq1 and v.CZRQ00 < :rq2") +
            where + QStringLiteral(" group by v.BRBLH0, v.MZH000, v.BRID00, v.MZID00 order by v.MZH000"),
        binds);
}

QList<QPair<QString, QString>> LoadFeeCategories() {
    QList<QPair<QString, QString>> out;
    for (const QVariantMap& r : ReadDayListRows(
             QStringLiteral("select BRLBMC, concat(YBZXLB, '|', YBBRLB) as LBKEY from bm_ybbrlb order by YBZXLB, YBBRLB"), {}))
        out << qMakePair(r.value(QStringLiteral("BRLBMC")).toString(), r.value(QStringLiteral("LBKEY")).toString());
    return out;
}

void LoadFeeCategoryList(TExpandComboBox* box) {
    QStringList keys;
    for (const auto& [name, key] : LoadFeeCategories()) {
        box->addItem(name);
        keys << key;
    }
    // The keys are in the order of the names, so an index picks the matching key. QComboBox
    // already changes its index when the first name goes into an empty box, before the keys are
    // set, so listeners must ignore changes while the list loads.
    box->setValues(keys);
    box->setCurrentIndex(keys.isEmpty() ? -1 : 0);
}

TfrmMZSF_MZRiQingDanTSDY::TfrmMZSF_MZRiQingDanTSDY(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmMZSF_MZRiQingDanTSDY"));
    setWindowTitle(QStringLiteral("门诊日清单特殊打印"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* top = new QVBoxLayout(this);
    // Besides the grid this supplies the two date edits, which the tab order below needs.
    QGridLayout* g = AddDayListSearchBox(top, this, QStringLiteral("查询门诊日清单信息(&S)"), edFromCZRQ, edEndCZRQ);
    QWidget* box = g->parentWidget();
    auto named = [](auto* w, const char* name) { return DayListNamed(w, name); };
    auto label = [&](const char* text, int row, int col) { AddDayListLabel(g, text, row, col); };
    label("门诊号", 0, 4);
    edMZH = named(new QLineEdit(box), "edMZH");
    g->addWidget(edMZH, 0, 5);
    label("就诊卡号", 1, 0);
    edICKH00 = named(new QLineEdit(box), "edICKH00");
    g->addWidget(edICKH00, 1, 1);
    BitBtn1 = named(new QPushButton(QStringLiteral("读卡(&R)"), box), "BitBtn1");
    g->addWidget(BitBtn1, 1, 2);
    label("姓  名", 1, 4);
    edXM = named(new QLineEdit(box), "edXM");
    g->addWidget(edXM, 1, 5);
    label("病历号", 2, 0);
    edBLH = named(new QLineEdit(box), "edBLH");
    g->addWidget(edBLH, 2, 1);
    BtnQuery = named(new QPushButton(QStringLiteral("查询(&U)"), box), "BtnQuery");
    BtnExit = named(new QPushButton(QStringLiteral("退出(&X)"), box), "BtnExit");
    g->addWidget(BtnQuery, 2, 4);
    g->addWidget(BtnExit, 2, 5);
    auto* bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("门诊日清单查询结果列表:"), this));
    bar->addStretch();
    bar->addWidget(new QLabel(QStringLiteral("费  别:"), this));
    EcboxYBLB = named(new TExpandComboBox(this), "EcboxYBLB");
    EcboxYBLB->setMinimumWidth(140);
    bar->addWidget(EcboxYBLB);
    btnPrintMZRQD = named(new QPushButton(QStringLiteral("汇总打印门诊日清单(&V)"), this), "btnPrintMZRQD");
    btnPrintMZRQD->setEnabled(false);
    bar->addWidget(btnPrintMZRQD);
    top->addLayout(bar);
    DBGrid2 = named(new QTableWidget(this), "DBGrid2");
    SetUpDayListGrid(DBGrid2, kVisitColumns, int(std::size(kVisitColumns)));
    DBGrid2->setMinimumSize(700, 260);
    top->addWidget(DBGrid2, 1);
    setTabOrder(edFromCZRQ, edEndCZRQ);
    setTabOrder(edEndCZRQ, edMZH);
    setTabOrder(edMZH, edICKH00);
    setTabOrder(edICKH00, edXM);
    setTabOrder(edXM, edBLH);
    setTabOrder(edBLH, BtnQuery);
    setTabOrder(BtnQuery, BtnExit);
    for (QLineEdit* e : {edXM, edBLH, edMZH, edICKH00}) e->installEventFilter(this);
    // Notes when a card number begins to arrive, at the moment the text is one character long. A
    // whole number put in by code doesn't touch the time.
    connect(edICKH00, &QLineEdit::textChanged, this, [](const QString& t) {
        if (t.size() == 1) CardInputStartTime = QDateTime::currentDateTime();
    });
    connect(BtnQuery, &QPushButton::clicked, this, [this] { BtnQueryClick(); });
    connect(BtnExit, &QPushButton::clicked, this, [this] { close(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(btnPrintMZRQD, &QPushButton::clicked, this, [this] { btnPrintMZRQDClick(); });
    // The category is no search condition; its key is read at printing. shown_ keeps the loading
    // of the list in showEvent from starting a search.
    connect(EcboxYBLB, &QComboBox::currentIndexChanged, this, [this] {
        if (shown_) QueryVisitsNow();
    });
    connect(DBGrid2, &QTableWidget::cellDoubleClicked, this, [this] {
        if (btnPrintMZRQD->isEnabled()) btnPrintMZRQD->click();
    });
}

void TfrmMZSF_MZRiQingDanTSDY::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only the first show sets the fields up, so hiding and showing the window again keeps what
    // was typed. shown_ is set last because loading the categories changes the combo's index.
    if (shown_) return;
    SetupCardEdit(BitBtn1, edICKH00);
    const QDate today = AppClock::now().date();
    edFromCZRQ->setDate(today);
    edEndCZRQ->setDate(today);
    LoadFeeCategoryList(EcboxYBLB);
    SetImeName(edXM, LoadedParameters.HZSRF0);
    shown_ = true;
}

void TfrmMZSF_MZRiQingDanTSDY::QueryVisitsNow() {
    TSpecialVisitSearch s;
    s.name = edXM->text();
    s.recordNo = edBLH->text();
    s.visitNo = edMZH->text();
    s.cardNo = edICKH00->text();
    s.from = edFromCZRQ->date();
    s.to = edEndCZRQ->date();
    // visits_ and the grid are replaced together, and row n of one must stay row n of the other,
    // because printing indexes visits_ with the grid's current row.
    visits_ = QueryVisits(s);
    FillDayListGrid(DBGrid2, kVisitColumns, int(std::size(kVisitColumns)), visits_);
    if (!visits_.isEmpty()) DBGrid2->setCurrentCell(0, 0);
    btnPrintMZRQD->setEnabled(!visits_.isEmpty());
    DBGrid2->setToolTip(visits_.isEmpty() ? QString() : QStringLiteral("双击可打印汇总日清单"));
}

void TfrmMZSF_MZRiQingDanTSDY::BtnQueryClick() {
    // The button searches by the other fields only; a card number takes part through Enter in its
    // box or through the reader.
    edICKH00->clear();
    QueryVisitsNow();
}

void TfrmMZSF_MZRiQingDanTSDY::BitBtn1Click() {
    // Cleared first, so a reading that yields nothing leaves the box empty and the earlier result
    // in the grid.
    edICKH00->clear();
    QString cardNo;
    ReadCardChecked(QStringLiteral("1"), cardNo);
    edICKH00->setText(cardNo);
    if (!cardNo.trimmed().isEmpty()) QueryVisitsNow();
}

void TfrmMZSF_MZRiQingDanTSDY::btnPrintMZRQDClick() {
    const int row = DBGrid2->currentRow();
    if (row < 0 || row >= visits_.size()) return;
    auto print = MakeSpecialVisitPrint(visits_[row], EcboxYBLB->CurrentValue());
    OutputDayListPrint(*print);
}

bool TfrmMZSF_MZRiQingDanTSDY::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    auto* k = static_cast<QKeyEvent*>(event);
    const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
    if (watched == edICKH00) {
        int key = k->key();
        // The swipe reader sees each key, Enter included, before Enter is handled. Other keys
        // return false and so still reach the edit.
        ReadSwipedCardNumber(edICKH00, key);
        if (!enter) return false;
        if (edICKH00->text().trimmed().isEmpty()) edICKH00->setFocus();
        else QueryVisitsNow();
        return true;
    }
    auto* e = qobject_cast<QLineEdit*>(watched);
    if (enter && e) {
        // Enter in an empty field is swallowed without a search.
        if (!e->text().trimmed().isEmpty()) QueryVisitsNow();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
