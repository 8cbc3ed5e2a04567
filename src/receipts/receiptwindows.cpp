/*
 * Builds and runs the dialogs that maintain receipt books, confirm a holder by password, swap two
 * printed serials, void a serial and compare the operator's numbers, and also the requisition
 * window. They check the entries first and then write inside RunUnit, which commits or rolls back;
 * a flag set inside the unit mostly tells the dialog whether it may close. Reads go through the
 * shared queries dm().qryGeneral and dm().qryCmd, so a method must finish with one of them before
 * it calls another method that uses the same one. The book dialog needs SetMode before it is
 * shown, because the mode decides the operation flag sent to the database. The registrations at
 * the end let the window registry create four of the windows by name.
 */
#include "receipts/receiptwindows.h"

#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "foundation/text/numbers.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "foundation/userpassword.h"
#include "receipts/receiptbooks.h"
#include "registration/schedulewidgets.h"
#include "shell/windowregistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The validator is a child of the edit and is deleted with it. It limits what the user types,
// while setText from code bypasses it. The patterns used here also match an empty text, so each
// confirm step has to test for emptiness itself.
void AcceptOnly(QLineEdit* e, const char* pattern) {
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QString::fromLatin1(pattern)), e));
}

QPushButton* Button(QWidget* parent, const char* name, const QString& caption) {
    return Named(new QPushButton(caption, parent), name);
}

// The leading stretch pushes the buttons to the right. The row has no parent until the caller adds
// it to a layout, which then owns it.
QHBoxLayout* ButtonRow(std::initializer_list<QPushButton*> buttons) {
    auto* row = new QHBoxLayout;
    row->addStretch();
    for (QPushButton* b : buttons) row->addWidget(b);
    return row;
}

// The receipt types of the given codes into a list, each with its code as value.
void FillTypeList(QComboBox* box, const QList<int>& codes, bool blankFirst) {
    // Clearing the box and adding its first entry both change the current index, so a connected
    // handler can run while the list is only half filled. The void dialog guards against this with
    // filled_.
    box->clear();
    // The blank entry becomes the current one, so the user has to choose a type deliberately; the
    // swap dialog refuses a blank type.
    if (blankFirst) box->addItem(QString(), QVariant());
    for (const auto& t : ReceiptBooks::TypesOf(codes)) box->addItem(t.name, t.code);
}

// Runs one unit of the window: committed when `unit` says so, rolled back when it fails or throws.
template <class F>
void RunUnit(F&& unit) {
    // The unit returns false for a failure it has already reported to the user, and throws for a
    // database error. The commit lies inside the try as well, so a commit that fails is also
    // followed by a rollback.
    try {
        if (unit())
            ExecSql(QStringLiteral("Commit"));
        else
            RollBackQuietly();
    } catch (...) {
        // The rollback comes before the rethrow, so the caller handles the original exception with
        // the transaction already ended.
        RollBackQuietly();
        throw;
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The receipt-book dialog

TfrmZYSF_PJGL00_Edit00::TfrmZYSF_PJGL00_Edit00(QWidget* parent) : TfrmRootModel(parent) {
    setObjectName(QStringLiteral("frmZYSF_PJGL00_Edit00"));
    setWindowTitle(QStringLiteral("票据领用情况维护"));
    setKeyPreview(true);
    Edt_YYID00 = Named(new QLineEdit(this), "Edt_YYID00");
    Edt_YYID00->setReadOnly(true);
    Edt_YYID00->setMaximumWidth(60);
    edPJSSFY = Named(new TInputEditBDE(this), "edPJSSFY");
    // The order of the fields matters: leaveBranch takes the branch id from position 1 of the
    // selected values, which is the second field added here.
    TQueryOption branches;
    branches.TableName = QStringLiteral("xt_yyxx00");
    branches.AddField(QStringLiteral("YYQC00"), QStringLiteral("分院全称"), 200);
    branches.AddField(QStringLiteral("YYID00"), QStringLiteral("分院id"), 60);
    branches.InputFieldBM = QStringLiteral("YYID00");
    branches.InputFieldMC = QStringLiteral("YYQC00");
    branches.InputFieldPYM = QStringLiteral("YYQC00");
    branches.InputFieldWBM = QStringLiteral("YYQC00");
    edPJSSFY->setQueryOption(branches);
    edPJSSFY->setReadOnly(true);
    edPJLXMC = Named(new QComboBox(this), "edPJLXMC");
    edPJQZMC = Named(new QLineEdit(this), "edPJQZMC");
    edPJQZMC->setMaxLength(30);
    edPJQSH0 = Named(new QLineEdit(this), "edPJQSH0");
    edPJZZH0 = Named(new QLineEdit(this), "edPJZZH0");
    edPJDQH0 = Named(new QLineEdit(this), "edPJDQH0");
    for (QLineEdit* e : {edPJQSH0, edPJZZH0, edPJDQH0}) {
        AcceptOnly(e, "[0-9.]*");
        e->setMaxLength(30);
    }
    edPJSYR0 = Named(new TInputEditBDE(this), "edPJSYR0");
    // YGBH00 is added to the common operator lookup without being displayed. leaveHolder and
    // btnOKClick read it at position 5 of the selected values, so a field placed before it would
    // make them store the wrong value.
    TQueryOption holders = OperatorLookupOption();
    holders.AddField(QStringLiteral("YGBH00"), QString(), 0, false);
    edPJSYR0->setQueryOption(holders);
    edPJSYR0->setReadOnly(true);
    // Hidden carrier of the chosen holder's number. edPJSYR0 shows only the name, while the save
    // and the password check need the number kept here.
    edZWXM00 = Named(new QLineEdit(this), "edZWXM00");
    edZWXM00->setVisible(false);
    btnOK = Button(this, "btnOK", QString());
    btnOK->setEnabled(false);
    BitBtn2 = Button(this, "BitBtn2", QStringLiteral("退出(&X)"));

    auto* form = new QFormLayout;
    auto* branchRow = new QHBoxLayout;
    branchRow->addWidget(Edt_YYID00);
    branchRow->addWidget(edPJSSFY, 1);
    form->addRow(QStringLiteral("所属分院"), branchRow);
    form->addRow(QStringLiteral("票据类别"), edPJLXMC);
    form->addRow(QStringLiteral("票据前缀"), edPJQZMC);
    form->addRow(QStringLiteral("起 始 号"), edPJQSH0);
    form->addRow(QStringLiteral("终 止 号"), edPJZZH0);
    form->addRow(QStringLiteral("当 前 号"), edPJDQH0);
    form->addRow(QStringLiteral("收 费 员"), edPJSYR0);
    auto* top = new QVBoxLayout(this);
    top->addLayout(form);
    top->addWidget(edZWXM00);
    top->addLayout(ButtonRow({btnOK, BitBtn2}));

    // The OK button is worked out again on every change of an entry. The hidden holder number is
    // among the watched fields because code fills it after the visible name has already changed.
    connect(edPJLXMC, &QComboBox::currentTextChanged, this, [this] { updateOk(); });
    for (QLineEdit* e : {edPJQZMC, edPJQSH0, edPJZZH0, edPJDQH0, static_cast<QLineEdit*>(edPJSYR0), edZWXM00})
        connect(e, &QLineEdit::textChanged, this, [this] { updateOk(); });
    // Only these three fields have work to do when the focus leaves them; eventFilter passes each
    // one to its own leave method.
    for (QWidget* w : {static_cast<QWidget*>(edPJQSH0), static_cast<QWidget*>(edPJSYR0), static_cast<QWidget*>(edPJSSFY)})
        w->installEventFilter(this);
    connect(btnOK, &QPushButton::clicked, this, &TfrmZYSF_PJGL00_Edit00::btnOKClick);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    // Qt deletes the dialog once it has closed, so a caller must not read BookId or HolderId
    // through a pointer it kept.
    setAttribute(Qt::WA_DeleteOnClose);
}

// Refills the list and thereby selects its first type, discarding any earlier choice. A caller
// that edits a book must therefore set the type after SetMode, not before.
void TfrmZYSF_PJGL00_Edit00::fillTypes() {
    edPJLXMC->clear();
    for (const auto& t : ReceiptBooks::TypesOf({0, 1, 2, 5, 7})) edPJLXMC->addItem(t.name, t.code);
}

// Turns the mode text into the flag that btnOKClick passes to the procedure: 1 adds, 2 edits and 3
// deletes. Any other text leaves the flag and the button caption as they were. Adding also resets
// the ids; for the other modes the caller supplies the book's id and field values.
void TfrmZYSF_PJGL00_Edit00::SetMode(const QString& mode) {
    ModeText = mode;
    if (mode == QStringLiteral("添加")) {
        btnOK->setText(QStringLiteral("添加(&A)"));
        OperationFlag = QStringLiteral("1");
        BookId = 0;
        HolderId = 0;
        DbQuery& q = dm().qryGeneral;
        q.Close();
        q.SetSql(QStringLiteral("select YYQC00, YYID00 from xt_yyxx00 where YYID00 = :id"));
        // A new book belongs to the branch of the login department. The branch field is locked
        // below, so it cannot be changed while adding.
        q.Bind(QStringLiteral("id"), LoginSession.DeptHospitalId);
        q.Open();
        edPJSSFY->setText(q.FieldByName(QStringLiteral("YYQC00")).AsString());
        Edt_YYID00->setText(q.FieldByName(QStringLiteral("YYID00")).AsString());
        q.Close();
        edPJSSFY->setEnabled(false);
        fillTypes();
    } else if (mode == QStringLiteral("修改")) {
        btnOK->setText(QStringLiteral("修改(&E)"));
        OperationFlag = QStringLiteral("2");
        fillTypes();
    } else if (mode == QStringLiteral("删除")) {
        btnOK->setText(QStringLiteral("删除(&D)"));
        OperationFlag = QStringLiteral("3");
        // A deletion only displays the book, so the entry fields are locked. updateOk still needs
        // them filled before the button is enabled.
        for (QWidget* w : {static_cast<QWidget*>(edPJLXMC), static_cast<QWidget*>(edPJQZMC), static_cast<QWidget*>(edPJQSH0),
                           static_cast<QWidget*>(edPJZZH0), static_cast<QWidget*>(edPJDQH0), static_cast<QWidget*>(edPJSYR0),
                           static_cast<QWidget*>(edZWXM00)})
            w->setEnabled(false);
        // The type list stays empty in this mode, and a combo box that is not editable can show
        // only texts from its list.
        edPJLXMC->setEditable(true);  // the caller sets the type text
    }
}

void TfrmZYSF_PJGL00_Edit00::showEvent(QShowEvent* e) {
    edPJSYR0->TakeOperatorDefaults(30);
    TfrmRootModel::showEvent(e);
}

void TfrmZYSF_PJGL00_Edit00::FormKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift) {
    TfrmRootModel::FormKeyDown(sender, key, shift);
    EnterToNextControl(key);
}

// The filter only watches the focus leaving. The event still goes on to the base class, because
// returning true here would keep the edit from handling its own loss of focus.
bool TfrmZYSF_PJGL00_Edit00::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        if (watched == edPJQSH0) leaveFirst();
        else if (watched == edPJSYR0) leaveHolder();
        else if (watched == edPJSSFY) leaveBranch();
    }
    return TfrmRootModel::eventFilter(watched, event);
}

// Every entry except the prefix is required. The hidden holder number counts too, so a visible
// name alone does not enable the button.
void TfrmZYSF_PJGL00_Edit00::updateOk() {
    btnOK->setEnabled(!edPJLXMC->currentText().isEmpty() && !edPJQSH0->text().isEmpty() && !edPJZZH0->text().isEmpty() &&
                      !edPJDQH0->text().isEmpty() && !edPJSYR0->text().isEmpty() && !edZWXM00->text().isEmpty());
}

// When adding, the current number follows the first number each time that field is left: entering
// 1001 sets both to 1001. In the other modes only a blank current number is filled, so a book from
// 1001 that has reached 1050 keeps 1050.
void TfrmZYSF_PJGL00_Edit00::leaveFirst() {
    if (OperationFlag == QLatin1String("1"))
        edPJDQH0->setText(edPJQSH0->text());
    else if (!edPJQSH0->text().isEmpty() && edPJDQH0->text().trimmed().isEmpty())
        edPJDQH0->setText(edPJQSH0->text());
}

// Without a selection the list of values is too short, and the number set earlier stays. That
// keeps the holder of an existing book when the user merely passes through the field.
void TfrmZYSF_PJGL00_Edit00::leaveHolder() {
    if (edPJSYR0->SelectedValues().size() > 5 && !edPJSYR0->text().isEmpty())
        edZWXM00->setText(edPJSYR0->SelectedValues().value(5));
}

// As with the holder, nothing changes unless a branch was picked from the lookup.
void TfrmZYSF_PJGL00_Edit00::leaveBranch() {
    if (edPJSSFY->SelectedValues().size() > 1) Edt_YYID00->setText(edPJSSFY->SelectedValues().value(1));
}

void TfrmZYSF_PJGL00_Edit00::btnOKClick() {
    // The number is taken from the selection again, because the button can be triggered by its
    // shortcut without the focus having left the holder field.
    if (edPJSYR0->SelectedValues().size() > 5) edZWXM00->setText(edPJSYR0->SelectedValues().value(5));
    if (edZWXM00->text().trimmed().isEmpty()) {
        ShowCaptionedBox(QStringLiteral("信息提示"), QStringLiteral("请重新输入收费员!"), IconInformation);
        edPJSYR0->setFocus();
        return;
    }
    const QString badParameter = QStringLiteral("系统参数(SF_PJGDZS)设置有误,请重新设置!");
    bool perBookOk = false;
    // SF_PJGDZS is kept as text and gives the number of receipts per book. Text that is not a
    // number, including an empty one, is reported with a detail line; zero and negative values are
    // refused separately below. Either way nothing has been written yet.
    const qint64 perBook = LoadedParameters.SF_PJGDZS.trimmed().toLongLong(&perBookOk);
    if (!perBookOk) {
        ShowDbError(QStringLiteral("操作失败"), badParameter,
                    QStringLiteral("'%1' is not a valid integer value").arg(LoadedParameters.SF_PJGDZS));
        return;
    }
    if (perBook <= 0) {
        ShowCaptionedBox(QStringLiteral("操作失败"), badParameter, IconError);
        return;
    }
    QString countText, error;
    // Works out the message about the number of books from the type, the two ends of the range and
    // the book size. If it fails, its error text is shown and the save stops; if it succeeds, the
    // user sees the message before anything is saved.
    if (!ReceiptBooks::BookCountText(edPJLXMC->currentText(), edPJQSH0->text(), edPJZZH0->text(), perBook, &countText, &error)) {
        ShowDbError(QStringLiteral("操作失败"), QStringLiteral("系统操作失败!"), error);
        return;
    }
    ShowCaptionedBox(QStringLiteral("提示"), countText, IconInformation);
    HolderId = edZWXM00->text().trimmed().toLongLong();
    // With this parameter set to Y the holder must enter their own password, whatever the
    // operation. Cancelling returns to the dialog with the entries intact and without any write.
    if (LoadedParameters.ZY_PJLYXYLYQR == QLatin1String("Y")) {
        if (RunModalAndDelete(new TfrmZYSF_CZYQR0(HolderId, edPJSYR0->text(), this)) != QDialog::Accepted) return;
    }
    // A missing prefix is sent as a single space, not as an empty text.
    const QString prefix = edPJQZMC->text().trimmed().isEmpty() ? QStringLiteral(" ") : edPJQZMC->text().trimmed();
    bool saved = false;
    try {
        // The book and its branch are written in one unit, so if the branch cannot be set the
        // change to the book is rolled back as well.
        RunUnit([&] {
            StoredProc p(QStringLiteral("SP_SF_PJLYQK_EDIT00"));
            // BookId goes in and comes back: it is 0 when adding, and the procedure returns the id
            // of the book it worked on. That id has to be read before the branch procedure is
            // called with it.
            p.InOut(QStringLiteral("AD_PJSYID"), BookId)
                .In(QStringLiteral("AS_PJLXMC"), edPJLXMC->currentText())
                .In(QStringLiteral("AD_PJSYR0"), HolderId)
                .In(QStringLiteral("AS_PJQZMC"), prefix)
                .In(QStringLiteral("AD_PJQSH0"), edPJQSH0->text().trimmed())
                .In(QStringLiteral("AD_PJZZH0"), edPJZZH0->text().trimmed())
                .In(QStringLiteral("AD_PJDQH0"), edPJDQH0->text().trimmed())
                .In(QStringLiteral("AD_CZY000"), LoginSession.OperatorId)
                .In(QStringLiteral("AS_CZBZ00"), OperationFlag)
                .Messages();
            dm().ExecProc(p);
            if (p.Failed()) {
                ShowDetailMessage(QStringLiteral("操作失败"), p.YHMSG0(), p.SYSMSG());
                return false;
            }
            BookId = p.Value(QStringLiteral("AD_PJSYID")).toLongLong();
            // After a deletion there is no book left to assign a branch to.
            if (OperationFlag != QLatin1String("3")) {
                StoredProc branch(QStringLiteral("SP_SF_PJLYQK_YYID00"));
                branch.In(QStringLiteral("AD_PJLYID"), BookId).In(QStringLiteral("AS_YYID00"), Edt_YYID00->text().trimmed()).Messages();
                dm().ExecProc(branch);
                if (branch.Failed()) {
                    ShowWarningBox(QStringLiteral("操作失败！"));
                    return false;
                }
            }
            // Set before RunUnit commits. If the commit throws, the handler below returns first,
            // so the dialog does not close on an unsaved book.
            saved = true;
            return true;
        });
    } catch (const EDatabaseError& e) {
        // Database errors are shown here and the dialog stays open, so the user can correct the
        // entries and try again. RunUnit has already rolled back by then.
        ShowDbError(QStringLiteral("操作失败"), QStringLiteral("系统操作失败!"), e.message());
        return;
    }
    if (saved) accept();
}

// ---------------------------------------------------------------------------------------------
// The holder's confirmation

TfrmZYSF_CZYQR0::TfrmZYSF_CZYQR0(qint64 holderId, const QString& holderName, QWidget* parent) : TfrmRootModel(parent) {
    setObjectName(QStringLiteral("frmZYSF_CZYQR0"));
    setWindowTitle(QStringLiteral("操作员确认"));
    edUserName = Named(new QLineEdit(holderName, this), "edUserName");
    edUserName->setReadOnly(true);
    edPassword = Named(new QLineEdit(this), "edPassword");
    UsePasswordEcho(edPassword);
    // Hidden copy of the holder's number, from which the confirm step looks up the login id. The
    // visible name is only for the user.
    edYGBH00 = Named(new QLineEdit(QString::number(holderId), this), "edYGBH00");
    edYGBH00->setVisible(false);
    BtnConfirm = Button(this, "BtnConfirm", QStringLiteral("确定(&Q)"));
    BtnCancel = Button(this, "BtnCancel", QStringLiteral("取消(&C)"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("收费员"), edUserName);
    form->addRow(QStringLiteral("口  令"), edPassword);
    auto* top = new QVBoxLayout(this);
    top->addLayout(form);
    top->addWidget(edYGBH00);
    top->addLayout(ButtonRow({BtnConfirm, BtnCancel}));
    connect(BtnConfirm, &QPushButton::clicked, this, &TfrmZYSF_CZYQR0::BtnConfirmClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Accepts only when the password belongs to the receiving holder, not to the operator who is
// logged in. The holder's number is first turned into the login id XKH000, which the password
// check expects. A wrong password keeps the dialog open for another attempt.
void TfrmZYSF_CZYQR0::BtnConfirmClick() {
    DbQuery& q = dm().qryCmd;
    q.Close();
    q.SetSql(QStringLiteral("select XKH000 from BM_YGBM00 where YGBH00 = :id"));
    q.Bind(QStringLiteral("id"), edYGBH00->text().trimmed().toLongLong());
    q.Open();
    // The value is copied out before the query is closed, since the password check below is handed
    // the same query object.
    const QString loginId = q.FieldByName(QStringLiteral("XKH000")).AsString().trimmed();
    q.Close();
    // A negative result means the check failed; zero and above are accepted.
    if (VerifyUserPassword(dm().qryCmd, LoginSession.SystemCode, loginId, edPassword->text().trimmed()) < 0) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("您所输入的口令不对,请重新输入!"), IconInformation);
        edPassword->setFocus();
        return;
    }
    accept();
}

// ---------------------------------------------------------------------------------------------
// The serial swap

TfrmZYSF_PJXHZH_REG000::TfrmZYSF_PJXHZH_REG000(QWidget* parent) : TfrmRootModel(parent) {
    setObjectName(QStringLiteral("frmZYSF_PJXHZH_REG000"));
    setWindowTitle(QStringLiteral("票据序号互换"));
    edHHPJLX = Named(new QComboBox(this), "edHHPJLX");
    edPJXH00_1 = Named(new QLineEdit(this), "edPJXH00_1");
    edXM0000_1 = Named(new QLineEdit(this), "edXM0000_1");
    edPJXH00_2 = Named(new QLineEdit(this), "edPJXH00_2");
    edXM0000_2 = Named(new QLineEdit(this), "edXM0000_2");
    // The patient names are filled in by the confirm step, so the user can compare them with the
    // papers before agreeing to the swap.
    for (QLineEdit* e : {edXM0000_1, edXM0000_2}) e->setReadOnly(true);
    for (QLineEdit* e : {edPJXH00_1, edPJXH00_2}) e->setMaxLength(30);
    Label1 = Named(new QLabel(this), "Label1");
    Label1->setStyleSheet(QStringLiteral("color: red"));
    BtnConfirm = Button(this, "BtnConfirm", QStringLiteral("确定(&Q)"));
    BtnCancel = Button(this, "BtnCancel", QStringLiteral("取消(&C)"));
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("互换的票据类型:"), this), 0, 0);
    grid->addWidget(edHHPJLX, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("互换的票据序号a:"), this), 1, 0);
    grid->addWidget(edPJXH00_1, 1, 1);
    grid->addWidget(edXM0000_1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("互换的票据序号b:"), this), 2, 0);
    grid->addWidget(edPJXH00_2, 2, 1);
    grid->addWidget(edXM0000_2, 2, 2);
    auto* top = new QVBoxLayout(this);
    top->addLayout(grid);
    top->addWidget(Label1);
    top->addLayout(ButtonRow({BtnConfirm, BtnCancel}));
    connect(BtnConfirm, &QPushButton::clicked, this, &TfrmZYSF_PJXHZH_REG000::BtnConfirmClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    FillTypeList(edHHPJLX, {0, 1, 2, 5, 7}, true);
}

void TfrmZYSF_PJXHZH_REG000::showEvent(QShowEvent* e) {
    Label1->setText(QStringLiteral("注意:互换的票据序号应属于同一个操作员( ") + LoginSession.OperatorName + QStringLiteral(" )!"));
    TfrmRootModel::showEvent(e);
}

// Checks the entries, looks up both papers, compares their hand-in numbers, asks the user and only
// then calls the swap procedure. Each refusal names the problem and leaves the dialog open.
void TfrmZYSF_PJXHZH_REG000::BtnConfirmClick() {
    const QString caption = QStringLiteral("提示");
    // Returns nothing, so that "return refuse(...)" can show the message, set the focus and leave
    // the method in one statement.
    const auto refuse = [&](const QString& text, QWidget* focus) {
        ShowCaptionedBox(caption, text, IconInformation);
        focus->setFocus();
    };
    if (edHHPJLX->currentText().trimmed().isEmpty()) return refuse(QStringLiteral("请输入要互换的票据类型!"), edHHPJLX);
    if (edPJXH00_1->text().trimmed().isEmpty()) return refuse(QStringLiteral("请输入要互换的票据序号a!"), edPJXH00_1);
    if (edPJXH00_2->text().trimmed().isEmpty()) return refuse(QStringLiteral("请输入要互换的票据序号b!"), edPJXH00_2);
    const QString type = edHHPJLX->currentText();
    const QString a = edPJXH00_1->text(), b = edPJXH00_2->text();
    // The search is limited to the chosen type and the current operator. Exactly one match is
    // needed: with none there is nothing to swap, and with two or more the serial does not tell
    // which paper is meant.
    const ReceiptBooks::PrintedPaper pa = ReceiptBooks::FindPrintedPaper(type, a, LoginSession.OperatorId);
    if (pa.count >= 2)
        return refuse(QStringLiteral("系统找到重复的互换的票据序号a(") + a + QStringLiteral(")的信息，系统无法操作！"), edPJXH00_1);
    if (pa.count == 0)
        return refuse(QStringLiteral("未找到您输入的互换的票据序号a(") + a + QStringLiteral(")对应的信息，请重新输入！"), edPJXH00_1);
    // Shown at once, so the name for serial a stays visible even if serial b is then refused.
    edXM0000_1->setText(pa.patient);
    const ReceiptBooks::PrintedPaper pb = ReceiptBooks::FindPrintedPaper(type, b, LoginSession.OperatorId);
    if (pb.count >= 2)
        return refuse(QStringLiteral("系统找到重复的互换的票据序号b(") + b + QStringLiteral(")的信息，系统无法操作！"), edPJXH00_1);
    if (pb.count == 0)
        return refuse(QStringLiteral("未找到您输入的互换的票据序号b(") + b + QStringLiteral(")对应的信息，请重新输入！"), edPJXH00_2);
    edXM0000_2->setText(pb.patient);
    // Only papers with the same hand-in number may be swapped. The values are compared as they
    // are, so two equal ones, including two empty ones, pass.
    if (pa.handIn != pb.handIn)
        return refuse(QStringLiteral("要互换的票据不属于同一批上缴的票据，请重新输入票据序号！") + QStringLiteral("\n\r") +
                          QStringLiteral("互换的票据序号a的上缴号:") + pa.handIn + QStringLiteral("互换的票据序号b的上缴号:") + pb.handIn,
                      edPJXH00_2);
    if (!AskYesNo(QStringLiteral("确定要将票据序号: ") + a.trimmed() + QStringLiteral(" 与 ") + b.trimmed() + QStringLiteral(" 进行互换吗?"),
                  QStringLiteral("互换确认")))
        return;
    bool swapped = false;
    // There is no handler for database errors here: RunUnit rolls back and the exception travels
    // on to the caller, so the success message is skipped. A failure reported by the procedure
    // itself leaves swapped false and the dialog open.
    RunUnit([&] {
        StoredProc p(QStringLiteral("SP_SF_PJXHZH_REG000"));
        // The procedure receives the id of each paper found above together with the serial as the
        // user typed it.
        p.In(QStringLiteral("AD_CZY000"), LoginSession.OperatorId)
            .In(QStringLiteral("AS_PLMC00"), type)
            .In(QStringLiteral("AD_PJH_A"), pa.id)
            .In(QStringLiteral("AS_PJXH_A"), a)
            .In(QStringLiteral("AD_PJH_B"), pb.id)
            .In(QStringLiteral("AS_PJXH_B"), b)
            .Messages();
        dm().ExecProc(p);
        if (p.Failed()) {
            ShowDetailMessage(QStringLiteral("互换失败"), p.YHMSG0(), p.SYSMSG());
            return false;
        }
        swapped = true;
        return true;
    });
    if (!swapped) return;
    ShowCaptionedBox(QStringLiteral("恭喜"), QStringLiteral("恭喜，您已成功互换了票据序号！"), IconInformation);
    accept();
}

// ---------------------------------------------------------------------------------------------
// The void of the current or a later serial

TfrmZYSF_PJZF00_REG000::TfrmZYSF_PJZF00_REG000(QWidget* parent) : TfrmRootModel(parent) {
    setObjectName(QStringLiteral("frmZYSF_PJZF00_REG000"));
    setWindowTitle(QStringLiteral("当前票据序号作废"));
    edHHPJLX = Named(new QComboBox(this), "edHHPJLX");
    edPJXH00_1 = Named(new QLineEdit(this), "edPJXH00_1");
    AcceptOnly(edPJXH00_1, "[0-9]*");
    edPJXH00_1->setMaxLength(30);
    CBZFDQPJ = Named(new QCheckBox(QStringLiteral("是否作废当前票据序号"), this), "CBZFDQPJ");
    // The box is ticked before its signal is connected, so the handler below does not run and the
    // serial field has to be made read-only separately.
    CBZFDQPJ->setChecked(true);
    edPJXH00_1->setReadOnly(true);
    BtnConfirm = Button(this, "BtnConfirm", QStringLiteral("确定(&Q)"));
    BtnCancel = Button(this, "BtnCancel", QStringLiteral("取消(&C)"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("作废票据类型:"), edHHPJLX);
    form->addRow(QStringLiteral("作废票据序号:"), edPJXH00_1);
    form->addRow(QString(), CBZFDQPJ);
    auto* top = new QVBoxLayout(this);
    top->addLayout(form);
    top->addLayout(ButtonRow({BtnConfirm, BtnCancel}));
    // While showEvent fills the list the index changes too; filled_ keeps those changes from
    // querying a serial for each.
    connect(edHHPJLX, &QComboBox::currentIndexChanged, this, [this] {
        if (filled_) RefreshSerial();
    });
    // Ticking the box locks the field and restores the current serial. Unticking it leaves that
    // serial in place as a starting point for entering a later one.
    connect(CBZFDQPJ, &QCheckBox::toggled, this, [this](bool on) {
        edPJXH00_1->setReadOnly(on);
        if (on) RefreshSerial();
    });
    connect(BtnConfirm, &QPushButton::clicked, this, &TfrmZYSF_PJZF00_REG000::BtnConfirmClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QWidget::close);
    setAttribute(Qt::WA_DeleteOnClose);
}

int TfrmZYSF_PJZF00_REG000::typeCode() const { return edHHPJLX->currentData().toInt(); }

void TfrmZYSF_PJZF00_REG000::RefreshSerial() {
    edPJXH00_1->setText(GetCurrentReceiptSerial(LoginSession.OperatorId, typeCode()).trimmed());
}

// The types are loaded on the first showing only, so a later showing keeps the chosen type and
// serial. The explicit refresh is needed because filled_ was still false when the first type
// became current.
void TfrmZYSF_PJZF00_REG000::showEvent(QShowEvent* e) {
    if (!filled_) {
        FillTypeList(edHHPJLX, {0, 1, 2, 5, 7, 9}, false);
        edHHPJLX->setCurrentIndex(0);
        filled_ = true;
        RefreshSerial();
    }
    TfrmRootModel::showEvent(e);
}

// Voids either the current serial, when the box is ticked, or one the user entered. Suppose the
// current serial is 00000105: 104 is refused, 107 is sent as 00000107 with the flag N, and 105 is
// sent as 00000105 with the flag Y.
void TfrmZYSF_PJZF00_REG000::BtnConfirmClick() {
    bool current = CBZFDQPJ->isChecked();
    QString serial;
    if (!current) {
        // An empty entry counts as 0, so it is treated as an earlier serial and refused whenever
        // the current one is above zero.
        const QString entered = edPJXH00_1->text().trimmed().isEmpty() ? QStringLiteral("0") : edPJXH00_1->text().trimmed();
        const QString now = GetCurrentReceiptSerial(LoginSession.OperatorId, typeCode()).trimmed();
        // serials compare as whole numbers of any length: 30 digits are as good as 3
        if (ReceiptBooks::CompareSerials(entered, now) < 0) {
            ShowInfoBox(QStringLiteral("发票序号不能小于当前序号,请重新输入要作废的发票序号!"));
            edPJXH00_1->setText(now);
            return;
        }
        // Leading zeros bring the entry to the width of the current serial before the search for
        // an earlier void, so 107 is looked up as 00000107.
        serial = PadLeft(entered, int(now.size()), u'0');
        if (ReceiptBooks::SerialVoided(typeCode(), LoginSession.OperatorId, serial)) {
            ShowInfoBox(QStringLiteral("该发票序号已经作废,请重新输入要作废的发票序号!"));
            edPJXH00_1->setText(now);
            return;
        }
        // A typed serial equal to the current one is voided as the current one, just as if the box
        // had been ticked.
        current = ReceiptBooks::CompareSerials(entered, now) == 0;
    }
    if (!AskYesNo(QStringLiteral("确定要将") + edHHPJLX->currentText() + QStringLiteral("当前序号: ") + edPJXH00_1->text().trimmed() +
                      QStringLiteral(" 进行作废吗?"),
                  QStringLiteral("确认")))
        return;
    bool voided = false;
    RunUnit([&] {
        StoredProc p(QStringLiteral("SP_SF_PJZF00_REG000"));
        // With the box ticked the serial is sent empty and the flag Y alone selects the current
        // number. Otherwise the padded serial goes along, even when it equals the current one.
        p.In(QStringLiteral("AD_CZY000"), LoginSession.OperatorId)
            .In(QStringLiteral("AS_CZYXM0"), LoginSession.OperatorName)
            .In(QStringLiteral("AD_PJBH00"), typeCode())
            .In(QStringLiteral("as_PJMC00"), edHHPJLX->currentText().trimmed())
            .In(QStringLiteral("as_ZFDQXH"), current ? QStringLiteral("Y") : QStringLiteral("N"))
            .In(QStringLiteral("ad_FPXH00"), CBZFDQPJ->isChecked() ? QString() : serial)
            .Messages();
        dm().ExecProc(p);
        if (p.Failed()) {
            ShowDetailMessage(QStringLiteral("票据作废失败!"), p.YHMSG0(), p.SYSMSG());
            return false;
        }
        voided = true;
        return true;
    });
    if (!voided) return;
    // No is the default answer, so a quick Enter does not begin another void.
    if (AskYesNoDefaultNo(QStringLiteral("恭喜，您已成功作废票据序号！! 是否同时作废其他票据？"), QStringLiteral("提示"))) {
        // Setting the index sends no signal when the first type is already chosen, so the refresh
        // is called explicitly to replace the serial that was just voided.
        edHHPJLX->setCurrentIndex(0);
        RefreshSerial();
    } else {
        close();
    }
}

// ---------------------------------------------------------------------------------------------
// The start-up check of the current numbers

TfrmMZSF_PJSYHD::TfrmMZSF_PJSYHD(QWidget* parent) : TfrmRootModel(parent) {
    setObjectName(QStringLiteral("frmMZSF_PJSYHD"));
    setWindowTitle(QStringLiteral("当前票据核对"));
    // Gives the window a title bar without a close button, which steers the user to the three
    // buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    SGrid1 = Named(new QTableWidget(0, 4, this), "SGrid1");
    SGrid1->verticalHeader()->setVisible(false);
    Button1 = Button(this, "Button1", QStringLiteral("确定"));
    Button2 = Button(this, "Button2", QStringLiteral("取消"));
    Button3 = Button(this, "Button3", QStringLiteral("查看"));
    auto* top = new QVBoxLayout(this);
    top->addWidget(new QLabel(QStringLiteral("请把您使用的票据当前这张号码填入空格处"), this));
    top->addWidget(new QLabel(QStringLiteral("然后点击确定进行核对"), this));
    top->addWidget(SGrid1);
    top->addLayout(ButtonRow({Button1, Button2, Button3}));
    connect(Button1, &QPushButton::clicked, this, &TfrmMZSF_PJSYHD::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TfrmMZSF_PJSYHD::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TfrmMZSF_PJSYHD::Button3Click);
    resize(460, 300);
}

// Reloads the operator's books in use at every showing and leaves the last column blank for the
// numbers on the paper. Earlier entries are dropped with the rows.
void TfrmMZSF_PJSYHD::showEvent(QShowEvent* e) {
    CentreOnScreen(this);
    SGrid1->setHorizontalHeaderLabels({QString(), QStringLiteral("票据名称"), QStringLiteral("电脑当前票据号"), QStringLiteral("当前票据号")});
    SGrid1->setColumnWidth(0, 12);
    SGrid1->setColumnWidth(1, 140);
    SGrid1->setColumnWidth(3, 140);
    // The number known to the computer stays hidden, so the user reads it from the paper instead
    // of copying it. Button3Click reveals the column.
    SGrid1->setColumnHidden(2, true);
    DbQuery& q = dm().qryGeneral;
    q.Close();
    // Only books in use by this operator in the login branch are listed. The login branch id loses
    // its leading zeros before the comparison, so 0012 matches a book whose branch is stored as
    // 12.
    q.SetSql(QStringLiteral("select b.plmc00 as pjlxmc, a.pjdqh0 from bm_pjlyqk a, bm_pjlxb0 b where a.pjlxbm = b.plbh00"
                            " and a.pjsyr0 = :op and a.sybz00 = 'Y' and b.pjsftd = 'Y' and b.xtdm00 = '4'"
                            " and cast(a.yyid00 as text) = ltrim(:yy, '0') order by a.pjlxbm"));
    q.Bind(QStringLiteral("op"), LoginSession.OperatorId).Bind(QStringLiteral("yy"), LoginSession.DeptHospitalId);
    q.Open();
    SGrid1->setRowCount(0);
    for (; !q.Eof(); q.Next()) {
        const int r = SGrid1->rowCount();
        SGrid1->insertRow(r);
        auto* fixed = new QTableWidgetItem;
        fixed->setFlags(Qt::NoItemFlags);
        SGrid1->setItem(r, 0, fixed);
        // The name and the computer's number can be read but not edited; only the last column
        // takes input.
        for (int c : {1, 2}) {
            auto* item = new QTableWidgetItem(q.FieldByName(c == 1 ? QStringLiteral("pjlxmc") : QStringLiteral("pjdqh0")).AsString());
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            SGrid1->setItem(r, c, item);
        }
        SGrid1->setItem(r, 3, new QTableWidgetItem(QString()));
    }
    q.Close();
    TfrmRootModel::showEvent(e);
}

// Compares the two numbers of each row as plain text, so 105 does not match 00105. It stops at the
// first difference and clears that entry, and the next click starts again from the top row. With
// no rows there is nothing to compare and the check passes.
void TfrmMZSF_PJSYHD::Button1Click() {
    for (int r = 0; r < SGrid1->rowCount(); ++r) {
        const QString computer = SGrid1->item(r, 2) ? SGrid1->item(r, 2)->text() : QString();
        const QString typed = SGrid1->item(r, 3) ? SGrid1->item(r, 3)->text() : QString();
        if (computer != typed) {
            ShowInfoBox(QStringLiteral("输入单据号与电脑当前单据号有出入，请重新核对!"));
            SGrid1->setItem(r, 3, new QTableWidgetItem(QString()));
            return;
        }
    }
    accept();
}

// Declining the check ends the session: the logout is logged before termination is requested, and
// the dialog then returns as rejected.
void TfrmMZSF_PJSYHD::Button2Click() {
    WriteLogoutLog();
    RequestTermination();
    reject();
}

void TfrmMZSF_PJSYHD::Button3Click() {
    SGrid1->setColumnHidden(2, false);
    SGrid1->setColumnWidth(2, 90);
}

// ---------------------------------------------------------------------------------------------
// Requisitions

TfrmMZSF_PJSQ::TfrmMZSF_PJSQ(QMdiArea* area) : TfrmOperateModel(area) {
    setObjectName(QStringLiteral("frmMZSF_PJSQ"));
    setWindowTitle(QStringLiteral("门诊票据领用申请"));
    setKeyPreview(true);
    AdvCmbPJLX = Named(new QComboBox(this), "AdvCmbPJLX");
    AdvCmbPJDW = Named(new QComboBox(this), "AdvCmbPJDW");
    AdvEdtSL = Named(new QLineEdit(this), "AdvEdtSL");
    AcceptOnly(AdvEdtSL, "[0-9]*");
    AdvEdtPJK = Named(new QLineEdit(this), "AdvEdtPJK");
    AdvEdtPJK->setEnabled(false);
    BtnConfirm = Button(this, "BtnConfirm", QStringLiteral("增加(&A)"));
    BtnCancel = Button(this, "BtnCancel", QStringLiteral("删除(&D)"));
    const QStringList headers = {QStringLiteral("申领单号"), QStringLiteral("票据类型"), QStringLiteral("数量"), QStringLiteral("单位"),
                                 QStringLiteral("申领日期"), QStringLiteral("申领时间"), QStringLiteral("状态"), QStringLiteral("申领人"),
                                 QStringLiteral("摘要"),     QStringLiteral("院部")};
    // The ten headers must stay in the order of the columns selected in QueryRequisitions, which
    // fills the cells by position.
    AdvGrdPJSQ = Named(new QTableWidget(1, int(headers.size()), this), "AdvGrdPJSQ");
    AdvGrdPJSQ->setHorizontalHeaderLabels(headers);
    AdvGrdPJSQ->setEditTriggers(QAbstractItemView::NoEditTriggers);
    AdvGrdPJSQ->setSelectionBehavior(QAbstractItemView::SelectRows);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("票据类型:"), this));
    row->addWidget(AdvCmbPJLX);
    row->addWidget(AdvCmbPJDW);
    row->addWidget(new QLabel(QStringLiteral("份  数："), this));
    row->addWidget(AdvEdtSL);
    row->addWidget(new QLabel(QStringLiteral("票据库："), this));
    row->addWidget(AdvEdtPJK);
    row->addWidget(BtnConfirm);
    row->addWidget(BtnCancel);
    row->addStretch();
    auto* top = new QVBoxLayout(this);
    top->addLayout(row);
    top->addWidget(AdvGrdPJSQ);
    connect(BtnConfirm, &QPushButton::clicked, this, &TfrmMZSF_PJSQ::BtnConfirmClick);
    connect(BtnCancel, &QPushButton::clicked, this, &TfrmMZSF_PJSQ::BtnCancelClick);
    connect(AdvCmbPJLX, &QComboBox::currentIndexChanged, this, [this] { fillUnits(); });

    // The login department's hospital is preferred; the general hospital name stands in when that
    // one is empty.
    AdvEdtPJK->setText(LoginSession.DeptHospitalShortName.isEmpty() ? LoginSession.HospitalShortName
                                                                    : LoginSession.DeptHospitalShortName);
    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(QStringLiteral("select PLBH00, PLMC00 from BM_PJLXB0 where XTDM00 like '%4%' and PJSFTD = 'Y' order by PLBH00"));
    q.Open();
    {
        // The first item added becomes current and would call fillUnits, which runs on the same
        // qryGeneral and would replace the result this loop is still reading. The signals
        // therefore stay blocked until the loop has ended.
        const QSignalBlocker quiet(AdvCmbPJLX);
        for (; !q.Eof(); q.Next())
            AdvCmbPJLX->addItem(q.FieldByName(QStringLiteral("PLMC00")).AsString(), q.FieldByName(QStringLiteral("PLBH00")).AsInteger());
    }
    q.Close();
    if (AdvCmbPJLX->count() > 0) {
        AdvCmbPJLX->setCurrentIndex(0);
        // The first type is already current at this point, so setting the index sends no signal
        // and the units have to be loaded by a direct call.
        fillUnits();
    }
    QueryRequisitions();
}

void TfrmMZSF_PJSQ::FormKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift) {
    TfrmOperateModel::FormKeyDown(sender, key, shift);
    EnterToNextControl(key);
}

// Offers the three units of the chosen type. The old units are cleared first, so none of another
// type can remain when no type is chosen or its row is not found.
void TfrmMZSF_PJSQ::fillUnits() {
    AdvCmbPJDW->clear();
    if (AdvCmbPJLX->currentIndex() < 0) return;
    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(QStringLiteral("select KCDW00, JLDW00, ZXDW00 from BM_PJLXB0 where PLBH00 = :code"));
    q.Bind(QStringLiteral("code"), AdvCmbPJLX->currentData());
    q.Open();
    if (!q.IsEmpty()) {
        for (const char* f : {"KCDW00", "JLDW00", "ZXDW00"}) AdvCmbPJDW->addItem(q.FieldByName(QString::fromLatin1(f)).AsString());
        // Preselects the second unit, JLDW00, so the order of the fields in the loop above decides
        // the default.
        AdvCmbPJDW->setCurrentIndex(1);
    }
    q.Close();
}

// Rebuilds the list of the operator's own requisitions, newest first. One blank row always remains
// when there are none, and BtnCancelClick has to allow for it.
void TfrmMZSF_PJSQ::QueryRequisitions() {
    AdvGrdPJSQ->clearContents();
    AdvGrdPJSQ->setRowCount(1);
    DbQuery& q = dm().qryGeneral;
    q.Close();
    // Each requisition line gives one row, so the data of a head with several lines is repeated.
    // The left joins keep a requisition whose branch or employee is not found, and a status
    // without a translation is shown as its code.
    q.SetSql(QStringLiteral(
        "select h.SLPJID, m.PLMC00, m.SL0000, m.DW0000, h.SLRQ00, h.SLSJ00,"
        " case h.SQZT00 when '0' then '申领' when '3' then '作废' when '1' then '出库' else h.SQZT00 end as ZTMC00,"
        " y.ZWXM00, h.SLZY00, x.YYJC00"
        " from PJ_SLB000 h join PJ_SLMXB0 m on m.SLPJID = h.SLPJID"
        " left join XT_YYXX00 x on x.YYID00 = h.QLYYID left join BM_YGBM00 y on y.YGBH00 = h.SLR000"
        " where h.SLR000 = :op and h.SLRBZ0 = '0' order by h.SLPJID desc, m.SLMXID"));
    q.Bind(QStringLiteral("op"), LoginSession.OperatorId);
    q.Open();
    int r = 0;
    for (; !q.Eof(); q.Next(), ++r) {
        // The grid starts with one row, so it grows only from the second record on.
        if (r >= AdvGrdPJSQ->rowCount()) AdvGrdPJSQ->setRowCount(r + 1);
        for (int c = 0; c < 10; ++c) AdvGrdPJSQ->setItem(r, c, new QTableWidgetItem(q.Field(c).AsString().trimmed()));
    }
    q.Close();
}

// Writes one head and one line for the chosen type and then reloads the list. A missing type or
// quantity ends the method without a message.
void TfrmMZSF_PJSQ::BtnConfirmClick() {
    if (AdvCmbPJLX->currentIndex() < 0 || AdvEdtSL->text().isEmpty()) return;
    bool ok = false;
    const qlonglong quantity = AdvEdtSL->text().toLongLong(&ok);
    // The limit is nine characters, leading zeros included: 999999999 is accepted and 1000000000
    // is refused, although both would fit the number type.
    if (!ok || AdvEdtSL->text().size() > 9) {
        ShowWarningBox(QStringLiteral("份数超出范围,请重新输入!"));
        AdvEdtSL->setFocus();
        return;
    }
    RunUnit([&] {
        // The id is drawn before the inserts because the head and its line both carry it. They
        // share one unit, so a failing line leaves no head behind.
        const qint64 head = GetSequenceValue(QStringLiteral("SQ_PJ_SLB000_SLPJID"));
        const QVariant code = AdvCmbPJLX->currentData();
        DbQuery& q = dm().qryCmd;
        q.Close();
        // one head for the chosen type, found by its code
        q.SetSql(QStringLiteral("insert into PJ_SLB000 (SLPJID, SLRQ00, SLSJ00, SLR000, SLZY00, SQZT00, QLYYID, SLRBZ0)"
                                " select :id, to_char(sysdate(), 'YYYYMMDD'), to_char(sysdate(), 'HH24:MI:SS'),"
                                " kv_operator_or(:op), concat(t.PLMC00, '领用申请'), '0', :yy, '0'"
                                " from BM_PJLXB0 t where t.PLBH00 = :code"));
        q.Bind(QStringLiteral("id"), head).Bind(QStringLiteral("op"), LoginSession.OperatorId)
            .Bind(QStringLiteral("yy"), LoginSession.DeptHospitalId).Bind(QStringLiteral("code"), code);
        q.ExecSQL();
        // Stores the quantity as entered and also converted by the factor of its unit. With a
        // KCDWZH of 100, 5 in the unit KCDW00 gives SL0000 5 and FS0000 500. A missing factor or
        // any other unit counts as 1, and JLDW00 is tested first if both units have the same name.
        q.SetSql(QStringLiteral("insert into PJ_SLMXB0 (SLMXID, SLPJID, SL0000, DW0000, FS0000, PLMC00, PLBH00)"
                                " select nextval('SQ_PJ_SLMXB0_SLMXID'), :id, u.qty, u.unit, u.qty * case u.unit"
                                " when t.JLDW00 then coalesce(t.JLDWZH, 1) when t.KCDW00 then coalesce(t.KCDWZH, 1) else 1 end,"
                                " t.PLMC00, t.PLBH00 from BM_PJLXB0 t,"
                                " (select cast(:qty as numeric) as qty, cast(:unit as varchar) as unit) u where t.PLBH00 = :code"));
        q.Bind(QStringLiteral("id"), head).Bind(QStringLiteral("qty"), quantity)
            .Bind(QStringLiteral("unit"), AdvCmbPJDW->currentText()).Bind(QStringLiteral("code"), code);
        q.ExecSQL();
        return true;
    });
    QueryRequisitions();
}

void TfrmMZSF_PJSQ::BtnCancelClick() {
    const auto selected = AdvGrdPJSQ->selectedRanges();
    // Only one requisition is deleted per click: the bottom row of the last selected range, or the
    // current row when nothing is selected.
    const int row = selected.isEmpty() ? AdvGrdPJSQ->currentRow() : selected.last().bottomRow();
    const QTableWidgetItem* id = row >= 0 ? AdvGrdPJSQ->item(row, 0) : nullptr;
    // The blank row of an empty list has no item in its first column, and the click then does
    // nothing.
    if (!id || id->text().trimmed().isEmpty()) return;
    if (!AskYesNo(QStringLiteral("确定要删除票据领用申请？"), QStringLiteral("提示框"))) return;
    int deleted = 0;
    RunUnit([&] {
        DbQuery& q = dm().qryCmd;
        q.Close();
        // only a requisition still asked for, and only the operator's own; its lines go with it
        q.SetSql(QStringLiteral("delete from PJ_SLB000 where SLPJID = :id and SQZT00 = '0' and SLR000 = kv_operator_or(:op)"));
        q.Bind(QStringLiteral("id"), id->text().trimmed().toLongLong()).Bind(QStringLiteral("op"), LoginSession.OperatorId);
        q.ExecSQL();
        // The list may be out of date, so the statement's own conditions decide. The number of
        // affected rows is 0 if the requisition has meanwhile left the status 0; that is no
        // database error, so it is reported separately after the unit.
        deleted = q.RowsAffected();
        return true;
    });
    if (deleted == 0) ShowWarningBox(QStringLiteral("只能删除申领状态的票据领用申请!"));
    // Reloads the list in both cases, so that after a refusal the user sees the current status.
    QueryRequisitions();
}

// The three dialogs take the request's owner as their parent, while the requisition window ignores
// the request and is created without an explicit area. The book dialog and the password
// confirmation are not registered here.
KAVREL_REGISTER_WINDOW(TfrmZYSF_PJXHZH_REG000, [](const TWindowRequest& r) { return new TfrmZYSF_PJXHZH_REG000(r.owner); });
KAVREL_REGISTER_WINDOW(TfrmZYSF_PJZF00_REG000, [](const TWindowRequest& r) { return new TfrmZYSF_PJZF00_REG000(r.owner); });
KAVREL_REGISTER_WINDOW(TfrmMZSF_PJSYHD, [](const TWindowRequest& r) { return new TfrmMZSF_PJSYHD(r.owner); });
KAVREL_REGISTER_WINDOW(TfrmMZSF_PJSQ, [](const TWindowRequest&) { return new TfrmMZSF_PJSQ; });
