/*
 * Finds the citizen cards still marked as waiting for the service and hands them over again, one
 * after the other. Each tab has its own query and list, and the current tab decides which of them,
 * and which mode, the handlers work with. Confirming collects card numbers and names from that
 * tab, passes them to the submission loop with a progress dialog as its callback, then queries
 * again so that accepted cards drop out. A running flag keeps a second run from starting while
 * events are processed between cards.
 */
#include "cards/citizenresubmit.h"

#include "cards/cardcheck.h"
#include "cards/citizencard.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/messages.h"
#include "platform/smkdll/smkdll.h"
#include "shell/windowregistry.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QPushButton* resubmitButton(QWidget* parent, const QString& caption, const char* name) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

}  // namespace

// Only prepares the query and leaves it closed; the caller opens it. The bind values are gathered
// while the text grows and applied after SetSql, once the statement with their names is in place.
void BuildPendingCitizenQuery(int mode, const TCardSearch& search, TGridQuery& q) {
    q.Close();
    QString sql = QStringLiteral(" select  *  from  VW_IC_SMBTDJ A where 1=1 ") +
                  (mode == 1 ? QStringLiteral(" and SCBZ00='3' ") : QStringLiteral(" and SCBZ00='0' "));
    DbBinds binds;
    AppendCardSearch(search, false, sql, binds);
    // The rows come in portions, which is why cardsToSubmit calls FetchAll before it counts them
    // for 全选.
    q.SetIncremental(200, {QStringLiteral("ICKH00")});
    q.SetSql(sql);
    for (const auto& b : binds) q.Bind(b.first, b.second);
}

// Stops at the first card that answers false and leaves the rest untried. With five cards and the
// third refused, submitted is 2, refused is true, and the closing call of `next` does not happen.
TCitizenResubmitRun ResubmitCitizenRecords(const QStringList& cards, int mode,
                                          const std::function<bool(int, int)>& next) {
    TCitizenResubmitRun run;
    const int total = static_cast<int>(cards.size());
    for (int i = 0; i < total; ++i) {
        if (next && !next(i, total)) {
            run.cancelled = true;
            return run;
        }
        if (!ResubmitCitizenRecord(cards[i], mode)) {
            run.refused = true;
            return run;
        }
        ++run.submitted;
    }
    // The answer is ignored here: a cancel after the last card does not turn a complete run into a
    // cancelled one.
    if (next) next(total, total);
    return run;
}

TFrmMZSF_SMKBTDJ::TFrmMZSF_SMKBTDJ(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FrmMZSF_SMKBTDJ"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("市民卡补提登记"));
    auto* top = new QVBoxLayout(this);
    gbSearch = new TCardSearchGroup(this);
    top->addWidget(gbSearch);

    pcPending = new QTabWidget(this);
    pcPending->setObjectName(QStringLiteral("pcPending"));
    // The query comes in as a reference to the member pointer, so the member is set here while the
    // grid is returned.
    auto makeList = [this](const char* gridName, TGridQuery*& query) {
        query = new TGridQuery(this);
        auto* grid = new TDBGridEh(this);
        grid->setObjectName(QString::fromLatin1(gridName));
        grid->SetDataSet(query);
        AddCardListColumns(grid, true);
        grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
        gbSearch->WatchList(grid);
        connect(query, &TGridQuery::DataChanged, this, &TFrmMZSF_SMKBTDJ::updateButtons);
        connect(query, &TGridQuery::RowsAppended, this, &TFrmMZSF_SMKBTDJ::updateButtons);
        return grid;
    };
    grdRegister = makeList("grdRegister", qryRegister);
    grdChange = makeList("grdChange", qryChange);
    pcPending->addTab(grdRegister, QStringLiteral("未登记病人"));
    pcPending->addTab(grdChange, QStringLiteral("病人信息变更"));
    top->addWidget(pcPending, 1);

    auto* buttons = new QHBoxLayout;
    ckAll = new QCheckBox(QStringLiteral("全选"), this);
    ckAll->setObjectName(QStringLiteral("ckAll"));
    buttons->addWidget(ckAll);
    buttons->addStretch();
    btnOK = resubmitButton(this, QStringLiteral("确定(&Q)"), "btnOK");
    btnExit = resubmitButton(this, QStringLiteral("退出(&X)"), "btnExit");
    buttons->addWidget(btnOK);
    buttons->addWidget(btnExit);
    top->addLayout(buttons);
    btnOK->setEnabled(false);

    // Connected only now because addTab on an empty tab widget already emits currentChanged, and
    // updateButtons needs btnOK and both queries to exist.
    connect(gbSearch, &TCardSearchGroup::QueryRequested, this, &TFrmMZSF_SMKBTDJ::QueryPending);
    connect(gbSearch->btnRead, &QPushButton::clicked, this, &TFrmMZSF_SMKBTDJ::ReadCard);
    connect(btnOK, &QPushButton::clicked, this, &TFrmMZSF_SMKBTDJ::btnOKClick);
    connect(btnExit, &QPushButton::clicked, this, &QWidget::close);
    // A change is resubmitted from the second tab while no registration may be pending.
    connect(pcPending, &QTabWidget::currentChanged, this, &TFrmMZSF_SMKBTDJ::updateButtons);
    pcPending->setCurrentIndex(0);
}

// An index other than 1, also Qt's -1 for no tab, counts as registrations.
int TFrmMZSF_SMKBTDJ::Mode() const { return pcPending->currentIndex() == 1 ? 1 : 0; }
TDBGridEh* TFrmMZSF_SMKBTDJ::ActiveList() const { return Mode() == 1 ? grdChange : grdRegister; }
TGridQuery* TFrmMZSF_SMKBTDJ::ActiveQuery() const { return Mode() == 1 ? qryChange : qryRegister; }

void TFrmMZSF_SMKBTDJ::QueryPending() {
    TGridQuery* q = ActiveQuery();
    BuildPendingCitizenQuery(Mode(), gbSearch->Search(), *q);
    try {
        q->Open();
    } catch (const EDatabaseError& e) {
        // Closed before the buttons are updated, so that a failed query leaves btnOK disabled.
        q->Close();
        updateButtons();
        ShowDbError(QStringLiteral("查询失败"), QStringLiteral("系统查询失败!"), e.message());
        return;
    }
    updateButtons();
    if (q->IsEmpty()) {
        ShowCaptionedBox(QStringLiteral("系统提示"), QStringLiteral("系统查找不到满足条件的记录！"), IconQuestion);
        gbSearch->edBRBLH0->setFocus();
        return;
    }
    if (Mode() == 1) grdChange->setFocus();
}

void TFrmMZSF_SMKBTDJ::updateButtons() {
    TGridQuery* q = ActiveQuery();
    btnOK->setEnabled(!running_ && q->Active() && !q->IsEmpty());
}

void TFrmMZSF_SMKBTDJ::ReadCard() {
    QString card;
    ReadCardChecked(QStringLiteral("1"), card);
    // Set before the empty check, so an empty read also clears the number of the previous card.
    gbSearch->edICKH00->setText(card);
    if (card.trimmed().isEmpty()) return;
    // QueryPending may move the focus to a search field or the list; it is put back afterwards.
    QWidget* focus = focusWidget();
    QueryPending();
    if (focus) focus->setFocus();
}

// Appends to `names` in step with the returned cards, so the caller passes it empty and index i
// means the same row in both.
QStringList TFrmMZSF_SMKBTDJ::cardsToSubmit(QStringList& names) {
    TGridQuery* q = ActiveQuery();
    QList<int> rows;
    if (ckAll->isChecked()) {
        q->FetchAll();
        for (int r = 0; r < q->RecordCount(); ++r) rows << r;
    } else {
        TDBGridEh* grid = ActiveList();
        for (const QModelIndex& i : grid->selectionModel()->selectedRows()) rows << grid->VisibleRecord(i.row());
        // The selection model does not promise list order; sorting hands the cards over as they
        // are listed.
        std::sort(rows.begin(), rows.end());
    }
    QStringList cards;
    for (int r : rows) {
        if (r < 0 || r >= q->RecordCount()) continue;
        cards << q->DisplayText(r, QStringLiteral("ICKH00"));
        names << q->DisplayText(r, QStringLiteral("BRXM00"));
    }
    return cards;
}

void TFrmMZSF_SMKBTDJ::btnOKClick() {
    TGridQuery* q = ActiveQuery();
    if (running_ || !q->Active() || q->IsEmpty()) return;
    if (!AskYesNo(QStringLiteral("确定对健康卡进行-补提操作吗?"), QStringLiteral("确认"))) return;
    // Without the library nothing would go over and the rows would stay as they are unexplained.
    if (!CitizenServiceInstalled()) {
        ShowWarningBox(QStringLiteral("本机没有市民卡接口程序") + SmkLibraryName() + QStringLiteral("，不能补提登记！"));
        return;
    }
    try {
        QStringList names;
        const QStringList cards = cardsToSubmit(names);
        runSubmissions(cards, names);
        // Runs after a refusal or a cancel too, since the cards before the stop may already be
        // accepted.
        QueryPending();
    } catch (const std::exception& e) {
        // Ends a unit left open, and with it any row lock, before the message waits for the
        // operator.
        RollBackQuietly();
        const QString text = dynamic_cast<const EDatabaseError*>(&e) ? static_cast<const EDatabaseError&>(e).message()
                                                                      : QString::fromUtf8(e.what());
        ShowDetailMessage(QStringLiteral("提交数据出错！"), text, text);
    }
}

void TFrmMZSF_SMKBTDJ::runSubmissions(const QStringList& cards, const QStringList& names) {
    lastRun_ = TCitizenResubmitRun{};
    if (cards.isEmpty()) return;
    running_ = true;
    updateButtons();
    // Clears the flag on every way out, an exception included; otherwise btnOK would stay disabled
    // for good.
    struct Done {
        TFrmMZSF_SMKBTDJ* w;
        ~Done() {
            w->running_ = false;
            w->updateButtons();
        }
    } done{this};
    QProgressDialog progress(QString(), QStringLiteral("取消"), 0, static_cast<int>(cards.size()), this);
    progress.setObjectName(QStringLiteral("dlgProgress"));
    progress.setWindowTitle(QStringLiteral("市民卡补提登记"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    // By default the dialog resets and hides on reaching its maximum; here it stays until it goes
    // out of scope.
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.show();
    const int mode = Mode();
    lastRun_ = ResubmitCitizenRecords(cards, mode, [&](int i, int total) {
        // With three cards, i = 0 shows number 1 of 3, and the closing call with i = 3 shows the
        // completion text without indexing past the end of cards.
        progress.setLabelText(i < total ? QStringLiteral("正在补提第 %1 条，共 %2 条：%3 %4").arg(i + 1).arg(total).arg(names.value(i), cards[i])
                                        : QStringLiteral("补提完成，共 %1 条").arg(total));
        progress.setValue(i);
        // Between two rows: the progress is drawn and 取消 can be pressed; no unit is open here.
        QCoreApplication::processEvents();
        return !progress.wasCanceled();
    });
}

KAVREL_REGISTER_WINDOW(TFrmMZSF_SMKBTDJ, [](const TWindowRequest& r) { return new TFrmMZSF_SMKBTDJ(r.owner); });
