/*
 * Runs one typed SQL statement for an operator who holds the tool's module and shows the rows in a
 * grid that can be printed. The text goes from the input dialog through RunSqlToolText, which
 * refuses to start over unsaved work, to runOnce, which checks the right and executes; the
 * connection is rolled back before the rows move into the result window. The same dialog carries
 * side jobs that do not take this path: a stored procedure whose work is committed, the
 * registration of a report control, and a card read that fills the memo.
 */
#include "shell/sqltool.h"

#include "cards/cardreader.h"
#include "foundation/db/datamodule.h"
#include "foundation/paths.h"
#include "foundation/session.h"
#include "foundation/ui/inputdialogs.h"
#include "foundation/ui/messages.h"
#include "platform/ickdll/ickdll.h"
#include "platform/reportcontrol/reportcontrol.h"
#include "printing/printgrid.h"
#include "shell/menurights.h"
#include "shell/windowregistry.h"

#include <QDate>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

// The key is folded to "ACTION_HELP_TOOL" before the lookup, so it matches only names held in
// upper case.
bool OperatorHoldsSqlTool() {
    try {
        return LoadOperatorModules(LoginSession.SystemCode, LoginSession.OperatorId)
            .names.contains(QString::fromLatin1(kSqlToolModule).toUpper());
    } catch (const std::exception&) {
        // A failed rights lookup counts as not holding the module, so a database error keeps the
        // tool shut.
        return false;
    }
}

namespace {
// Sets ok in one place only, after a result set has arrived, and fills error on the other paths.
// It does not end the transaction; its caller RunSqlToolText does that.
TSqlToolRun runOnce(const QString& text) {
    TSqlToolRun run;
    if (!OperatorHoldsSqlTool()) {
        run.error = QStringLiteral("您没有使用辅助工具的权限!");
        return run;
    }
    // Each run has to end in the caller's rollback. A typed commit would make changes permanent
    // before that rollback could undo them.
    if (IsCommitText(text) || IsRollbackText(text)) {
        run.error = QStringLiteral("辅助工具不执行事务控制语句：") + text.trimmed();
        return run;
    }
    try {
        // One prepared statement without parameters: a second statement in the text is refused by
        // the server, and ":" or "$" in the text is taken as it stands.
        run.result = dm().DBHis.executePositional(text, {});
        // Columns decide, not rows: a query that finds nothing still has its columns and succeeds
        // with 0 rows, while a plain update has none and is reported as an error. The rollback
        // this message speaks of is done by RunSqlToolText right afterwards.
        if (run.result.columns.isEmpty())
            run.error = QStringLiteral("该语句没有返回结果集，已撤销，数据没有改变。");
        else
            run.ok = true;
    } catch (const EDatabaseError& e) {
        run.error = e.message();
    } catch (const std::exception& e) {
        run.error = QString::fromUtf8(e.what());
    }
    // Callers can rely on a failed run carrying neither rows nor columns.
    if (!run.ok) run.result = DbResult();
    return run;
}
}  // namespace

TSqlToolRun RunSqlToolText(const QString& text) {
    DbConnection& his = dm().DBHis;
    // The tool's run is a unit of its own; another window's unsaved work is never mixed into it.
    if (his.inTransaction() && his.unitWroteByClient()) {
        TSqlToolRun run;
        run.error = QStringLiteral("还有未完成的操作，请先完成或取消后再执行SQL语句!");
        return run;
    }
    TSqlToolRun run = runOnce(text);
    // Reached after success and after each error that runOnce reports, so no write and no failed
    // transaction is left on the connection. The rows are already in run.result by now.
    RollBackQuietly();
    return run;
}

void TSqlResultModel::SetResult(DbResult result) {
    // The reset pair tells attached views to drop their indexes and counts; swapping the data
    // outside it would leave the grid asking for rows that are gone.
    beginResetModel();
    result_ = std::move(result);
    endResetModel();
}
int TSqlResultModel::rowCount(const QModelIndex& parent) const {
    // A valid parent means a cell, and cells of a flat table have no children.
    return parent.isValid() ? 0 : static_cast<int>(result_.rows.size());
}
int TSqlResultModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(result_.columns.size());
}
QVariant TSqlResultModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid()) return {};
    const QVariant& v = result_.rows.at(index.row()).value(index.column());
    // NULL is shown as an empty cell, so the grid does not tell it from an empty string.
    return v.isNull() ? QString() : v.toString();
}
QVariant TSqlResultModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal) return result_.columns.value(section);
    // Sections count from 0, the row labels from 1.
    return section + 1;
}

TfrmMZSF_QueryResult::TfrmMZSF_QueryResult(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmMZSF_QueryResult"));
    setWindowTitle(QStringLiteral("查询结果"));
    resize(900, 560);
    auto* top = new QVBoxLayout(this);
    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    Model = new TSqlResultModel(this);
    DBGrid1->setModel(Model);
    DBGrid1->verticalHeader()->setDefaultSectionSize(22);
    top->addWidget(DBGrid1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* print = new QPushButton(QStringLiteral("打印(&P)"), this);
    print->setObjectName(QStringLiteral("btnPrint"));
    auto* quit = new QPushButton(QStringLiteral("退出(&X)"), this);
    quit->setObjectName(QStringLiteral("btnExit"));
    buttons->addWidget(print);
    buttons->addWidget(quit);
    top->addLayout(buttons);
    connect(print, &QPushButton::clicked, this, &TfrmMZSF_QueryResult::Print);
    connect(quit, &QPushButton::clicked, this, &QDialog::accept);
}

void TfrmMZSF_QueryResult::ShowResult(DbResult result) {
    Model->SetResult(std::move(result));
    // Counted after the model has taken the rows: 37 rows end the title in "记录数:37".
    setWindowTitle(QStringLiteral("查询结果 -- 记录数:") + QString::number(Model->rowCount()));
}

void TfrmMZSF_QueryResult::Print() {
    // The text names the logged-in operator as the preparer and takes its date from this
    // computer's clock, not from the server.
    PrintGrid(DBGrid1, QStringLiteral("查询结果打印"), QStringLiteral(" "),
              QStringLiteral("审核人:_________    制表人: ") + LoginSession.OperatorName + QStringLiteral("   制表时间:") +
                  QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")),
              QString());
}

TfrmMZSF_SqlInput::TfrmMZSF_SqlInput(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmMZSF_SqlInput"));
    setWindowTitle(QStringLiteral("查询条件"));
    resize(640, 400);
    auto* top = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* title = new QLabel(QStringLiteral("SQL语句 (&T)"), this);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    title->setBuddy(Memo1);
    left->addWidget(title);
    left->addWidget(Memo1);
    top->addLayout(left, 1);
    auto* right = new QVBoxLayout;
    // Each call appends its button to the right-hand column, so the order of the calls below is
    // the order on screen.
    auto button = [&](const char* caption, const char* name) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        // Push buttons in a QDialog are auto-default from the start, and a focused one would take
        // over the Enter key; switched off, Enter on a button row goes to the default button
        // btnQuery.
        b->setAutoDefault(false);
        right->addWidget(b);
        return b;
    };
    btnQuery = button("查询(&Q)", "btnQuery");
    btnQuery->setDefault(true);
    QPushButton* quit = button("退出(&X)", "btnExit");
    button("帮助(&H)", "btnHelp")->setEnabled(false);
    button("装入(&L)...", "btnLoad")->setEnabled(false);
    btnCheckHandIn = button("缴款数据校验", "btnCheckHandIn");
    QPushButton* clear = button("清除(&C)", "btnClear");
    QPushButton* reg = button("报表控件注册", "btnRegister");
    button("程序版本升级", "btnUpgrade");
    QPushButton* card = button("医保卡读卡", "btnReadCard");
    right->addStretch();
    top->addLayout(right);
    connect(btnQuery, &QPushButton::clicked, this, &TfrmMZSF_SqlInput::Query);
    connect(quit, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnCheckHandIn, &QPushButton::clicked, this, &TfrmMZSF_SqlInput::CheckHandIn);
    connect(clear, &QPushButton::clicked, Memo1, &QPlainTextEdit::clear);
    connect(reg, &QPushButton::clicked, this, &TfrmMZSF_SqlInput::RegisterReportControl);
    connect(card, &QPushButton::clicked, this, &TfrmMZSF_SqlInput::ReadInsuranceCard);
}

void TfrmMZSF_SqlInput::Query() {
    // The text is passed on as typed; trimming serves only the test for blank input.
    const QString text = Memo1->toPlainText();
    if (text.trimmed().isEmpty()) {
        ShowCaptionedBox(QStringLiteral("系统提示"), QStringLiteral("请先输入SQL语句!"), IconInformation);
        return;
    }
    TSqlToolRun run = RunSqlToolText(text);
    if (!run.ok) {
        ShowCaptionedBox(QStringLiteral("系统提示"), QStringLiteral("SQL 执行错误!\n\n") + run.error, IconWarning);
        return;
    }
    // The window lives on the stack while RunModal shows it. The rows are moved into it, so
    // run.result is not to be read afterwards.
    TfrmMZSF_QueryResult result(this);
    result.ShowResult(std::move(run.result));
    RunModal(result);
}

// Unlike a typed statement, this work is kept: Commit on success, a rollback on failure. The
// number is trimmed before the test and before the call, so blanks alone count as no input.
void TfrmMZSF_SqlInput::CheckHandIn() {
    QString sheet;
    ShowInputDialog(QStringLiteral("请输入要校验的缴款单号:"), sheet);
    if (sheet.trimmed().isEmpty()) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("您未输入缴款单号,系统无法进行缴款校验!"), IconInformation);
        return;
    }
    try {
        StoredProc proc(QStringLiteral("SP_SF_JKMXB0_UPDATE_ADD"));
        proc.In(QStringLiteral("AS_JKDH00"), sheet.trimmed()).Messages();
        dm().ExecProc(proc);
        // A refusal by the procedure shows as this flag and not as an exception. The rollback
        // comes before the message box, so the transaction is not held open while the operator
        // reads.
        if (proc.Failed()) {
            ExecSql(QStringLiteral("RollBack"));
            ShowDetailMessage(QStringLiteral("缴款校验操作失败"), proc.YHMSG0(), proc.SYSMSG());
            return;
        }
        ExecSql(QStringLiteral("Commit"));
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("恭喜,缴款信息已重新校验,请核对!"), IconInformation);
    } catch (const EDatabaseError& e) {
        RollBackQuietly();
        ShowDbError(QStringLiteral("缴款校验操作失败"), QStringLiteral("缴款校验操作失败!"), e.message());
    }
}

// Returns false silently for a missing file or one without an extension, and with a message for an
// extension other than OCX or DLL. The comparison is made in upper case: "TTF16.ocx" gives "OCX"
// and goes on to RegisterControlLibrary.
bool TfrmMZSF_SqlInput::RegisterControl(const QString& fileName) {
    const QFileInfo file(fileName);
    if (!file.exists() || file.suffix().isEmpty()) return false;
    const QString ext = file.suffix().toUpper();
    if (ext == QLatin1String("OCX") || ext == QLatin1String("DLL")) return RegisterControlLibrary(file.absoluteFilePath());
    ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("系统注册不成功!"), IconInformation);
    return false;
}

void TfrmMZSF_SqlInput::RegisterReportControl() {
    const QString folder = ProgramFolder();
    const QString file = FindFileNoCase(folder, QStringLiteral("TTF16.ocx"));
    // RegisterControl would also turn a missing file away, but with a bare false; testing here
    // lets the message name the folder.
    if (!QFileInfo::exists(file)) {
        ShowCaptionedBox(QStringLiteral("注册失败"),
                         QStringLiteral("在路径") + folder + QStringLiteral(",\n\r未找到要注册文件TTF16.ocx!"), IconWarning);
        return;
    }
    if (RegisterControl(file))
        ShowCaptionedBox(QStringLiteral("恭喜"), QStringLiteral("恭喜,注册成功!"), IconInformation);
    else
        ShowCaptionedBox(QStringLiteral("操作失败"), QStringLiteral("操作失败,请稍候再试!"), IconWarning);
}

void TfrmMZSF_SqlInput::ReadInsuranceCard() {
    QString cardNo, innerNo;
    try {
        // Only a return of 0 replaces the memo's text, with at most the first 24 characters of the
        // card number. Other codes leave the memo as it was.
        if (ickdll::ICK_DKH(QStringLiteral("0"), CardReaderState.CurrentPort, CardReaderState.CurrentModel, QString(), cardNo,
                    innerNo) == 0)
            Memo1->setPlainText(cardNo.left(24));
    } catch (const EIckLibraryError& e) {
        ShowErrorBox(e.message());
    }
}

// Started by its action only (no menu entry, shortcut or button carries it); the action is enabled
// for operators holding the module, and each run checks the right again.
KAVREL_REGISTER_WINDOW(TfrmMZSF_SqlInput, [](const TWindowRequest& r) { return new TfrmMZSF_SqlInput(r.owner); });
