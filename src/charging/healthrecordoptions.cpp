/*
 * Shows what a settled charge could send to the patient's health record and passes the cashier's
 * choice to the database. HealthRecordChoice does the database work: Load reads the visit, its
 * diagnoses and the settlement's lines, and Send makes the procedure calls without committing. The
 * dialog keeps one such choice, loads it on the first show, draws it in two grids and reads the
 * tick marks back before sending. Row r of the detail grid stands for line r of the choice, so the
 * two must stay in the same order. btnOKClick owns the commit and the rollback.
 */
#include "charging/healthrecordoptions.h"

#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/text/money.h"
#include "foundation/ui/messages.h"
#include "shell/windowregistry.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

// The visit is read first because the diagnoses are looked up by it. Each list is cleared just
// before its own query, so an error in the lines query leaves the visit and diagnoses already
// read. A blank settlement number returns before anything is changed.
void HealthRecordChoice::Load() {
    const QString no = settlementNo.trimmed();
    if (no.isEmpty()) return;
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral("select MZID00 from SF_JZB000 where JZDH00 = cast(:j as numeric) limit 1"));
    q.Bind(QStringLiteral("j"), no);
    q.Open();
    // An unknown settlement gives visit 0, and the diagnosis query then runs with 0.
    visitId = q.IsEmpty() ? 0 : q.Field(0).AsString().toDouble();
    q.Close();
    diagnoses.clear();
    // The select list is built from DiagnosisColumns(), so field i of a row is column i of that
    // list and later of the grid.
    q.SetSql(QStringLiteral("select %1 from VW_YS_BRZDXX_JKJK where GHID00 = cast(:g as numeric) order by ZDXXID")
                 .arg(DiagnosisColumns().join(QStringLiteral(", "))));
    q.Bind(QStringLiteral("g"), static_cast<qint64>(visitId));
    for (q.Open(); !q.Eof(); q.Next()) {
        QStringList d;
        for (int i = 0; i < DiagnosisColumns().size(); ++i) d << q.Field(i).AsString().trimmed();
        diagnoses << d;
    }
    q.Close();
    lines.clear();
    q.SetSql(QStringLiteral("select JZDH00, XMBH00, XMMC00, XMJE00, JKJKBZ, JMJE00, JMSHR0, JMYY00, ZFBL00, QZFJE0 "
                            "from VW_SF_JZMX00_JKJK "
                            "where JZDH00 = cast(:j as numeric) and BRID00 = cast(:b as numeric) order by XH0000"));
    // Both the settlement and the patient must match, so an entry of this settlement under another
    // patient is not listed.
    q.Bind(QStringLiteral("j"), no);
    q.Bind(QStringLiteral("b"), static_cast<qint64>(patientId));
    for (q.Open(); !q.Eof(); q.Next()) {
        Line l;
        l.settlementNo = q.Field(0).AsString().trimmed();
        l.itemNo = q.Field(1).AsString().trimmed();
        l.name = q.Field(2).AsString().trimmed();
        l.amount = Money::fromDbText(q.Field(3).AsString()).toString(2);
        // Just "0" holds a line back; a blank or any other value counts as "1", so a line goes
        // unless it is marked otherwise.
        l.upload = q.Field(4).AsString().trimmed() == u"0" ? QStringLiteral("0") : QStringLiteral("1");
        l.reduction = Money::fromDbText(q.Field(5).AsString()).toString(2);
        l.reductionBy = q.Field(6).AsString().trimmed();
        l.reductionWhy = q.Field(7).AsString().trimmed();
        l.ratio = q.Field(8).AsString().trimmed();
        l.fullSelfPay = Money::fromDbText(q.Field(9).AsString()).toString(2);
        lines << l;
    }
    q.Close();
}

// One order serves the query, the grid headers and the grid cells. The dialog has Chinese headers
// for the first five and hides the rest, so a column moved across that border changes what is
// shown.
const QStringList& HealthRecordChoice::DiagnosisColumns() {
    static const QStringList columns = {
        QStringLiteral("GHH000"), QStringLiteral("ZDLBMC"), QStringLiteral("ZDMC00"), QStringLiteral("ZDRQ00"),
        QStringLiteral("ZDSJ00"), QStringLiteral("ZDXXID"), QStringLiteral("GHID00"), QStringLiteral("ZZDBZ0"),
        QStringLiteral("ICD900"), QStringLiteral("ZDMSMC"), QStringLiteral("JZYS00"), QStringLiteral("JZYSXM"),
        QStringLiteral("JZKS00"), QStringLiteral("SFXYZD"), QStringLiteral("SFYZ00"), QStringLiteral("YQBGBZ")};
    return columns;
}

// Overwrites the single choices of the lines in memory; the grid follows when fillGrids runs.
void HealthRecordChoice::SetAllLines(bool upload) {
    for (Line& l : lines) l.upload = upload ? QStringLiteral("1") : QStringLiteral("0");
}

// Makes one call per line and then a closing one: three lines give four calls. The line calls
// carry flag "0", the item number and that line's own upload mark, with the settlement and patient
// marks fixed at "1". The closing call carries flag "1", item 0 and the two choices passed in. An
// error from a call ends the sequence, and the caller has to roll back.
void HealthRecordChoice::Send(bool settlementGoes, bool patientGoes) const {
    auto call = [this](const QString& item, const QString& lineGoes, bool settlement, const QString& flag, bool patient) {
        StoredProc p(QStringLiteral("SP_JK_MZZYSC"));
        p.In("AD_MZZYID", static_cast<qint64>(visitId))
            .In("AD_BRID00", static_cast<qint64>(patientId))
            .In("AD_XMBH00", item.toLongLong())
            .In("AD_JZDH00", settlementNo.trimmed().toLongLong())
            .In("AS_JZSCBZ", settlement ? QStringLiteral("1") : QStringLiteral("0"))
            .In("AS_MXSCBZ", lineGoes)
            .In("AS_BRSCBZ", patient ? QStringLiteral("1") : QStringLiteral("0"))
            .In("AS_MZZYBZ", QStringLiteral("0"))
            .In("AS_FLAG00", flag);
        dm().ExecProc(p);
    };
    for (const Line& l : lines) call(l.itemNo, l.upload, true, QStringLiteral("0"), true);
    call(QStringLiteral("0"), QStringLiteral("1"), settlementGoes, QStringLiteral("1"), patientGoes);
}

TFrmMZSF_JMJKDAOP::TFrmMZSF_JMJKDAOP(QWidget* parent) : TfrmRootModel(parent) {
    setObjectName(QStringLiteral("FrmMZSF_JMJKDAOP"));
    setWindowTitle(QStringLiteral("居民健康档案选项"));
    // a minimise button only: the window is left through its confirmation
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint);
    chkBRXX = new QCheckBox(QStringLiteral("病人所有信息"), this);
    chkBRXX->setObjectName(QStringLiteral("chkBRXX"));
    chkJZXX = new QCheckBox(QStringLiteral("本次结账信息"), this);
    chkJZXX->setObjectName(QStringLiteral("chkJZXX"));
    chkBRXX->setChecked(true);
    chkJZXX->setChecked(true);
    auto* choose = new QGroupBox(QStringLiteral("选择上传"), this);
    auto* chooseRow = new QHBoxLayout(choose);
    chooseRow->addWidget(chkBRXX);
    chooseRow->addWidget(chkJZXX);
    chooseRow->addStretch(1);

    // Both grids refuse typing; a tick box still works there because it depends on the item's
    // flags and not on the edit triggers.
    auto grid = [this](const char* name, const QStringList& headers) {
        auto* g = new QTableWidget(0, static_cast<int>(headers.size()), this);
        g->setObjectName(QString::fromLatin1(name));
        g->setHorizontalHeaderLabels(headers);
        g->verticalHeader()->hide();
        g->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
        g->setSelectionBehavior(QAbstractItemView::SelectRows);
        g->setEditTriggers(QAbstractItemView::NoEditTriggers);
        return g;
    };
    // the view's further columns travel with each row, hidden
    QStringList zdHeaders = {QStringLiteral("挂号号"), QStringLiteral("诊断类别"), QStringLiteral("诊断名称"),
                             QStringLiteral("诊断日期"), QStringLiteral("诊断时间")};
    const QStringList& zdColumns = HealthRecordChoice::DiagnosisColumns();
    // Columns past the fifth take their database name as header, which keeps the header count
    // equal to the column count.
    for (int c = static_cast<int>(zdHeaders.size()); c < zdColumns.size(); ++c) zdHeaders << zdColumns[c];
    gridZD = grid("gridZD", zdHeaders);
    for (int c = 5; c < gridZD->columnCount(); ++c) gridZD->setColumnHidden(c, true);
    gridJZMX = grid("gridJZMX", {QStringLiteral("是否上传"), QStringLiteral("结账单号"), QStringLiteral("项目编号"),
                                 QStringLiteral("项目名称"), QStringLiteral("项目金额"), QStringLiteral("减免金额"),
                                 QStringLiteral("JMSHR0"), QStringLiteral("JMYY00"), QStringLiteral("自付比例"),
                                 QStringLiteral("全自付金额")});
    // Columns 5 to 9, from the reduction amount to the full self-pay, are filled but not shown.
    for (int c = 5; c < gridJZMX->columnCount(); ++c) gridJZMX->setColumnHidden(c, true);
    auto* diag = new QGroupBox(QStringLiteral("诊断信息"), this);
    (new QVBoxLayout(diag))->addWidget(gridZD);
    auto* detail = new QGroupBox(QStringLiteral("结账明细"), this);
    (new QVBoxLayout(detail))->addWidget(gridJZMX);

    auto* note = new QLabel(QStringLiteral("设置结账明细是否上传时需勾选病人信息及本次结账其信息"), this);
    note->setStyleSheet(QStringLiteral("color: blue"));
    btnOK = new QPushButton(QStringLiteral("确认(&Q)"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnExit = new QPushButton(QStringLiteral("退出(&X)"), this);
    btnExit->setObjectName(QStringLiteral("btnExit"));
    btnExit->hide();
    auto* foot = new QHBoxLayout;
    foot->addWidget(note, 1);
    foot->addWidget(btnOK);
    foot->addWidget(btnExit);
    auto* all = new QVBoxLayout(this);
    all->addWidget(choose);
    all->addWidget(diag, 1);
    all->addWidget(detail, 2);
    all->addLayout(foot);
    resize(640, 480);

    // Gives all lines the state of the settlement box and redraws them. Updates are switched on
    // again on both paths, since a grid left without them would stop painting.
    auto allLines = [this] {
        try {
            readTicks();
            choice_.SetAllLines(chkJZXX->isChecked());
            gridJZMX->setUpdatesEnabled(false);
            fillGrids();
            gridJZMX->setUpdatesEnabled(true);
        } catch (...) {
            gridJZMX->setUpdatesEnabled(true);
        }
    };
    connect(chkJZXX, &QCheckBox::clicked, this, allLines);
    // setChecked does not emit clicked, so the handler of the settlement box does not run by
    // itself and allLines is called here. The patient box thus sets the settlement box and the
    // lines, while the settlement box leaves the patient box alone.
    connect(chkBRXX, &QCheckBox::clicked, this, [this, allLines](bool on) {
        chkJZXX->setChecked(on);
        allLines();
    });
    connect(btnOK, &QPushButton::clicked, this, &TFrmMZSF_JMJKDAOP::btnOKClick);
}

void TFrmMZSF_JMJKDAOP::showEvent(QShowEvent* e) {
    TfrmRootModel::showEvent(e);
    // Centres the dialog on the parent's window: that window's centre minus half of the dialog's
    // own size.
    if (parentWidget()) move(parentWidget()->window()->geometry().center() - rect().center());
    // Loading waits for the first show because the patient and settlement are set after
    // construction. Later shows keep the cashier's ticks.
    if (!loaded_) {
        loaded_ = true;
        LoadSettlement();
    }
}

// Close requests are refused until btnOKClick sets canClose_.
void TFrmMZSF_JMJKDAOP::closeEvent(QCloseEvent* e) {
    if (!canClose_) e->ignore();
}

void TFrmMZSF_JMJKDAOP::LoadSettlement() {
    choice_.patientId = PatientId;
    choice_.settlementNo = SettlementNo;
    try {
        choice_.Load();
    } catch (const EDatabaseError&) {
        // the window shows what it has
    }
    VisitId = choice_.visitId;
    fillGrids();
}

// Draws the choice over whatever the grids held; setItem deletes the cell it replaces. Ticks not
// yet taken over by readTicks are lost here.
void TFrmMZSF_JMJKDAOP::fillGrids() {
    gridZD->setRowCount(static_cast<int>(choice_.diagnoses.size()));
    for (int r = 0; r < choice_.diagnoses.size(); ++r)
        for (int c = 0; c < gridZD->columnCount(); ++c) gridZD->setItem(r, c, new QTableWidgetItem(choice_.diagnoses[r].value(c)));
    gridJZMX->setRowCount(static_cast<int>(choice_.lines.size()));
    for (int r = 0; r < choice_.lines.size(); ++r) {
        const HealthRecordChoice::Line& l = choice_.lines[r];
        auto* tick = new QTableWidgetItem;
        tick->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        tick->setCheckState(l.upload == u"1" ? Qt::Checked : Qt::Unchecked);
        gridJZMX->setItem(r, 0, tick);
        const QString cells[] = {l.settlementNo, l.itemNo,  l.name,         l.amount, l.reduction,
                                 l.reductionBy,  l.reductionWhy, l.ratio, l.fullSelfPay};
        // Column 0 is the tick, so cells[c] goes to column c + 1: the amount, cells[3], lands in
        // column 4, the one aligned right below.
        for (int c = 0; c < 9; ++c) gridJZMX->setItem(r, c + 1, new QTableWidgetItem(cells[c]));
        gridJZMX->item(r, 4)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
}

// Copies the ticks into the lines by row number, which holds as long as the grid is not sorted.
// The double bound covers a grid with fewer rows than there are lines.
void TFrmMZSF_JMJKDAOP::readTicks() {
    for (int r = 0; r < choice_.lines.size() && r < gridJZMX->rowCount(); ++r)
        if (QTableWidgetItem* t = gridJZMX->item(r, 0))
            choice_.lines[r].upload = t->checkState() == Qt::Checked ? QStringLiteral("1") : QStringLiteral("0");
}

// Sends and commits as one unit: an error in a call or in the commit rolls the whole choice back
// and keeps the window open for another try.
void TFrmMZSF_JMJKDAOP::btnOKClick() {
    if (choice_.lines.isEmpty()) {
        // nothing to choose: the window has no other way out
        canClose_ = true;
        accept();
        return;
    }
    if (!AskYesNo(QStringLiteral("是否确认所选上传内容？"), QStringLiteral("确认信息"))) return;
    // The ticks live in the grid until now; Send reads just the choice.
    readTicks();
    try {
        choice_.Send(chkJZXX->isChecked(), chkBRXX->isChecked());
        ExecSql(QStringLiteral("Commit"));
    } catch (const EDatabaseError& e) {
        RollBackQuietly();
        gridJZMX->setUpdatesEnabled(true);
        ShowDetailMessage(QStringLiteral("保存数据出错！"), e.message(), e.message());
        return;
    }
    // Set before accept(), so a close event that comes with it is let through.
    canClose_ = true;
    accept();
}

// The arguments are set before the window is shown, as the first show loads by them. A patient id
// that is not a number becomes 0.
KAVREL_REGISTER_WINDOW(TFrmMZSF_JMJKDAOP, [](const TWindowRequest& r) {
    auto* w = new TFrmMZSF_JMJKDAOP(r.owner);
    w->RegistrationNo = r.arg(QStringLiteral("GHH000"));
    w->PatientId = r.arg(QStringLiteral("BRID00")).toDouble();
    w->SettlementNo = r.arg(QStringLiteral("JZDH00"));
    return w;
});
