/*
 * Finds a patient's visit, ties it to the visit number of the insurance scheme and opens the
 * matching fee window. One class serves both kinds of patient, told apart by a flag and a set of
 * front tables. After each listing the buttons follow the current row: an unlinked visit can only
 * be linked, a linked one opened or linked anew. The number is typed or chosen in a modal picker,
 * which takes its search terms from fields set before it is shown. The link is then stored in our
 * database and marked on the front server within one short unit, and the list is read again.
 */
#include "charging/frontsearch.h"

#include "charging/feeentrywindow.h"
#include "charging/openvisit.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/session.h"
#include "foundation/ui/inputdialogs.h"
#include "foundation/ui/messages.h"
#include "insurance/frontserver.h"
#include "shell/windowregistry.h"

#include <QBoxLayout>
#include <QDateEdit>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

namespace {

QString fsField(const QVariantMap& m, const char* name) { return m.value(QString::fromLatin1(name)).toString(); }

// A listed visit counts as linked unless its number reads "0" (the view's unlinked visit).
bool fsUnlinked(const QVariantMap& row) { return fsField(row, "YBGHH0").trimmed() == u"0"; }

}  // namespace

TfrmMZSF_FYXX00_Search_front::TfrmMZSF_FYXX00_Search_front(const TFrontServerTableSet& tables, bool outpatient, QWidget* parent)
    : TfrmMZSF_FYXX00_Search(parent), tables_(tables), outpatient_(outpatient) {
    btnYBDY = new QPushButton(QStringLiteral("医保挂号对应"), this);
    btnYBDY->setObjectName(QStringLiteral("btnYBDY"));
    btnXGDY = new QPushButton(QStringLiteral("修改挂号对应"), this);
    btnXGDY->setObjectName(QStringLiteral("btnXGDY"));
    // Both buttons run the same handler, because linking anew differs only in the old number,
    // which LinkCurrentVisit frees. Auto-default is off so that Enter in a search field does not
    // press them.
    for (QPushButton* b : {btnYBDY, btnXGDY}) {
        b->setEnabled(false);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this] { btnYBDYClick(); });
    }
    if (auto* row = btnSelect->parentWidget()->layout()) {
        // The select button may sit in a nested layout, so the box that holds it is searched for
        // among all layouts below the parent's.
        for (QLayout* l : row->findChildren<QLayout*>()) {
            auto* box = qobject_cast<QBoxLayout*>(l);
            if (!box || box->indexOf(btnSelect) < 0) continue;
            // Each button goes in front of the one placed before it, which gives the order
            // btnYBDY, btnXGDY, btnSelect.
            box->insertWidget(box->indexOf(btnSelect), btnXGDY);
            box->insertWidget(box->indexOf(btnXGDY), btnYBDY);
        }
    }
    connect(DBGrid1, &QTableWidget::currentCellChanged, this, [this] { UpdateLinkButtons(); });
    // the front searches' own names of the search's controls
    const std::pair<QWidget*, const char*> names[] = {
        {PageControl1->widget(0), "TabSheetICKH"}, {PageControl1->widget(1), "TabSheet2"}, {BitBtn1, "SpeedButton1"},
        {btnFindCard, "btnFindByICKH"},           {btnFindVisit, "btnFidnByTwo"},          {btnByDocument, "btnCFYJD0"},
        {btnExit, "BitBtn4"},                     {dtpFrom, "edFromDate"},                 {dtpTo, "edToDate"}};
    // A control the base does not have comes as null and is passed over.
    for (const auto& [w, name] : names)
        if (w) w->setObjectName(QString::fromLatin1(name));
}

// The table set and the flag are fixed together here and in the class below. They must agree,
// since the flag picks the fee window and the picker while the tables pick the rows.
TfrmMZSF_FYXX00_Search_gdyb::TfrmMZSF_FYXX00_Search_gdyb(QWidget* parent)
    : TfrmMZSF_FYXX00_Search_front(TFrontServerTableSet::Outpatient(), true, parent) {
    setObjectName(QStringLiteral("frmMZSF_FYXX00_Search_gdyb"));
}

TfrmMZSF_FYXX00_Search_gdmt::TfrmMZSF_FYXX00_Search_gdmt(QWidget* parent)
    : TfrmMZSF_FYXX00_Search_front(TFrontServerTableSet::SpecialOutpatient(), false, parent) {
    setObjectName(QStringLiteral("frmMZSF_FYXX00_Search_gdmt"));
}

void TfrmMZSF_FYXX00_Search_front::showEvent(QShowEvent* event) {
    TfrmMZSF_FYXX00_Search::showEvent(event);
    // a charge whose front mark failed is marked now, before its batch could be offered again
    MarkPendingSettlements({tables_});
}

void TfrmMZSF_FYXX00_Search_front::ShowLinkColumn() {
    // The flag records that the extra column stands at position 1, so a second call fills it again
    // and does not insert another.
    if (!linkColumn_) {
        DBGrid1->insertColumn(1);
        DBGrid1->setHorizontalHeaderItem(1, new QTableWidgetItem(QStringLiteral("医保就医号")));
        DBGrid1->setColumnWidth(1, 110);
        linkColumn_ = true;
    }
    // Linked visits are red only where there is a choice: a single row keeps its normal colour
    // even when linked.
    const bool several = Rows().size() >= 2;
    for (int r = 0; r < Rows().size(); ++r) {
        DBGrid1->setItem(r, 1, new QTableWidgetItem(fsField(Rows()[r], "YBGHH0")));
        const bool red = several && !fsUnlinked(Rows()[r]);
        // Rows that are not red get an empty brush, which clears whatever colour the cell had
        // before.
        for (int c = 0; c < DBGrid1->columnCount(); ++c)
            if (QTableWidgetItem* it = DBGrid1->item(r, c)) it->setForeground(red ? QBrush(Qt::red) : QBrush());
    }
    // a registration number with letters is wider than the list's column gives it
    const int width = DBGrid1->columnWidth(0);
    // The column may grow but not shrink: if the contents need less than before, the old width is
    // put back.
    DBGrid1->resizeColumnToContents(0);
    if (DBGrid1->columnWidth(0) < width) DBGrid1->setColumnWidth(0, width);
    if (CurrentRow() >= 0) DBGrid1->selectRow(CurrentRow());
}

void TfrmMZSF_FYXX00_Search_front::ListVisits() {
    // The extra column goes before the base lists again, so that the base meets the grid with its
    // own column positions; ShowLinkColumn puts it back afterwards.
    if (linkColumn_) {
        DBGrid1->removeColumn(1);
        linkColumn_ = false;
    }
    TfrmMZSF_FYXX00_Search::ListVisits();
    if (ListOpen()) {
        ShowLinkColumn();
        const int row = CurrentRow();
        // Any class but "3" is asked about, for outpatients only. A No closes the list, and
        // UpdateLinkButtons below then turns all three buttons off.
        if (outpatient_ && row >= 0 && fsField(Rows()[row], "FBBH00").trimmed() != u"3" &&
            !AskYesNo(QStringLiteral("该病人不是医保病人，是否继续进行费用处理？"), QStringLiteral("确认"))) {
            CloseList();
        }
    }
    UpdateLinkButtons();
}

void TfrmMZSF_FYXX00_Search_front::UpdateLinkButtons() {
    const int row = CurrentRow();
    // The grid reports cell changes while it is being filled or emptied too, so the row is checked
    // against the list before it is used.
    if (!ListOpen() || row < 0 || row >= Rows().size()) {
        btnSelect->setEnabled(false);
        btnYBDY->setEnabled(false);
        btnXGDY->setEnabled(false);
        return;
    }
    const bool unlinked = fsUnlinked(Rows()[row]);
    btnYBDY->setEnabled(unlinked);
    btnSelect->setEnabled(!unlinked);
    btnXGDY->setEnabled(!unlinked);
}

void TfrmMZSF_FYXX00_Search_front::OpenSelectedVisit() {
    // In any other mode the call does nothing.
    if (Mode != QStringLiteral("收费登记") && Mode != QStringLiteral("代办费录入")) return;
    const int row = CurrentRow();
    if (row < 0 || row >= Rows().size()) return;
    QVariantMap visit = Rows().at(row);
    try {
        // The visit is read anew because it may have been cancelled since it was listed; an empty
        // answer means it is no longer active.
        const QVariantMap current = ReadActiveVisit(fsField(visit, "GHID00").toLongLong());
        if (current.isEmpty()) {
            CloseList();
            ShowCaptionedBox(QStringLiteral("系统提示"), QStringLiteral("该挂号号已退号,不能再对该挂号号进行操作!"), IconQuestion);
            return;
        }
        // Fresh values replace the listed ones under the same key, and fields that only the list
        // has, stay.
        for (auto it = current.begin(); it != current.end(); ++it) visit.insert(it.key(), it.value());
        RegistrationRestriction = RegistrationRestrictionOf(fsField(visit, "GHH000"));
        // Only the value 3 bars the charge here; the others are handed on to the fee window.
        if (RegistrationRestriction == 3) {
            ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("挂的号别，不能进行收费！"), IconQuestion);
            return;
        }
        TfrmMZSF_FYXX00_REG000* w = CreateSchemeFeeEntryWindow(
            outpatient_ ? QStringLiteral("TfrmMZSF_FYXX00_REG000_gdyb") : QStringLiteral("TfrmMZSF_FYXX00_REG000_gdmt"));
        if (!w) return;
        // The window is filled before it is shown, and the last argument must name the same scheme
        // as the window class chosen above.
        FillFeeEntryWindow(w, visit, Mode, RegistrationRestriction, TypedCardNo, TAccountReadValues(),
                           outpatient_ ? QStringLiteral("gdyb") : QStringLiteral("gdmt"));
        w->show();
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("查询失败"), e.message());
    }
}

// Gets a scheme number in one of two ways and hands it to LinkCurrentVisit. A typed number is
// checked for existence and name, while without one the picker offers the visits found under the
// patient's name.
void TfrmMZSF_FYXX00_Search_front::btnYBDYClick() {
    const int row = CurrentRow();
    if (row < 0 || row >= Rows().size()) return;
    if (!ConnectFrontServer()) return;
    const QVariantMap visit = Rows().at(row);
    SelJYHChoice.clear();
    QString typed;
    // Cancelling the dialog counts as typing nothing, so it leads to the search by name and does
    // not end the linking.
    if (!ShowInputDialog(QStringLiteral("请输入医保就医登记号(如果不输,系统自动通过姓名查询):"), typed)) typed.clear();
    typed = typed.trimmed();
    const QString name = fsField(visit, "XM0000");
    try {
        if (!typed.isEmpty()) {
            TFrontVisit v;
            if (!frontdb::ReadVisit(tables_, typed, v)) {
                ShowCaptionedBox(QStringLiteral("错误！"), QStringLiteral("医保未找到对应信息，请检查输入的就医登记号"), IconError);
                return;
            }
            if (v.XM.trimmed() != name.trimmed()) {
                const QString text = QStringLiteral("  该就诊登记号所对应的病人姓名与门诊系统") + u'\r' +
                                     QStringLiteral("中的病人姓名不一致，是否继续？ ") + u'\r' + u'\r' +
                                     QStringLiteral("      门诊系统: ") + name + u'\r' + u'\r' +
                                     QStringLiteral("      医保系统: ") + v.XM;
                // A different name does not forbid the link, but the cashier has to confirm it and
                // the dialog's preset answer is No.
                if (!AskYesNoDefaultNo(text, QStringLiteral("姓名校验"), false)) return;
            }
            SelJYHChoice = typed;
        } else {
            SelJYHName = name;
            SelJYHFromDate = dtpFrom->date().toString(QStringLiteral("yyyy.MM.dd"));
            SelJYHToDate = dtpTo->date().toString(QStringLiteral("yyyy.MM.dd"));
            // A search without a hit ends here with a hint to register first, before a picker is
            // opened.
            if (frontdb::VisitsByName(tables_, SelJYHName, SelJYHFromDate, SelJYHToDate, false).isEmpty()) {
                ShowCaptionedBox(QStringLiteral("错误！"), QStringLiteral("医保未找到对应信息，请先进行医保登记"), IconError);
                return;
            }
            // The casts give both branches the common base type, which the conditional operator
            // needs.
            auto* picker = outpatient_ ? static_cast<TfrmMZSF_FYXX00_SelJYH*>(new TfrmMZSF_FYXX00_SelJYH_gdyb(this))
                                       : static_cast<TfrmMZSF_FYXX00_SelJYH*>(new TfrmMZSF_FYXX00_SelJYH_gdmt(this));
            // These have to be set before RunModal, because the picker runs its search as soon as
            // it is shown.
            picker->SelJYHName = SelJYHName;
            picker->SelJYHFromDate = SelJYHFromDate;
            picker->SelJYHToDate = SelJYHToDate;
            RunModal(*picker);
            // Empty when the picker was left without a confirmed number, which the check below
            // turns into a message.
            SelJYHChoice = picker->SelJYHChoice;
            delete picker;
        }
    } catch (const EDatabaseError& e) {
        ShowErrorBox(QStringLiteral("医保挂号对应操作失败！") + e.message());
        return;
    }
    if (SelJYHChoice.trimmed().isEmpty()) {
        ShowCaptionedBox(QStringLiteral("错误！"), QStringLiteral("没有选择对应就医登记号！"), IconError);
        return;
    }
    LinkCurrentVisit(SelJYHChoice);
}

// Returns true only when the link is committed. The front mark is 1 for a linked number and 2 for
// one that is free or whose link failed.
bool TfrmMZSF_FYXX00_Search_front::LinkCurrentVisit(const QString& jydjh) {
    const int row = CurrentRow();
    if (row < 0 || row >= Rows().size()) return false;
    const qint64 visitId = fsField(Rows()[row], "GHID00").toLongLong();
    const QString number = jydjh.trimmed();
    QString refusal, old;
    bool oldHeld = false, frontMarked = false;
    try {
        // one short unit: the registration and the number locked, the link, the front mark, the commit
        dm().RunShortTransaction([&](DbQuery& q) {
            q.SetSql(QStringLiteral("select o_msg, o_old, case when o_oldheld then 1 else 0 end"
                                    " from SF_GDYB_GHDY(cast(:gh as numeric), :n)"));
            q.Bind(QStringLiteral("gh"), visitId);
            q.Bind(QStringLiteral("n"), number);
            q.Open();
            refusal = q.Field(0).AsString().trimmed();
            old = q.Field(1).AsString().trimmed();
            oldHeld = q.Field(2).AsInteger() == 1;
            q.Close();
            // A refused link leaves before the front server is touched, so the front row keeps its
            // mark.
            if (!refusal.isEmpty()) return;
            // Inside the unit on purpose: when this call throws, the link just made in our
            // database is undone with it.
            frontdb::MarkVisit(tables_, number, 1, LoginSession.OperatorName);
            frontMarked = true;
        });
    } catch (const EDatabaseError& e) {
        // the hospital's side is undone; the front row says the link failed
        try {
            frontdb::MarkVisit(tables_, number, 2, LoginSession.OperatorName);
        } catch (const EDatabaseError&) {
        }
        Q_UNUSED(frontMarked)
        ShowErrorBox(QStringLiteral("医保挂号对应操作失败！") + e.message());
        return false;
    }
    if (!refusal.isEmpty()) {
        ShowCaptionedBox(QStringLiteral("错误！"), refusal, IconError);
        return false;
    }
    // the number this visit held before is free again when no other visit holds it
    if (!old.isEmpty() && old != u"0" && old != number && !oldHeld) {
        // The new link is committed by now, so a failure to free the old number does not turn the
        // success into an error.
        try {
            frontdb::MarkVisit(tables_, old, 2, LoginSession.OperatorName);
        } catch (const EDatabaseError&) {
        }
    }
    ShowCaptionedBox(QStringLiteral("成功"), QStringLiteral("医保挂号对应操作成功！"), IconQuestion);
    // Lists again so that the new number and the buttons' state come from the database.
    ListVisits();
    return true;
}

// ---- the picker ----

TfrmMZSF_FYXX00_SelJYH::TfrmMZSF_FYXX00_SelJYH(const TFrontServerTableSet& tables, QWidget* parent)
    : QDialog(parent), tables_(tables) {
    setWindowTitle(QStringLiteral("医保对应---选择就医登记号"));
    auto* top = new QVBoxLayout(this);
    auto* line = new QHBoxLayout;
    line->addWidget(new QLabel(QStringLiteral("就医登记号"), this));
    ed_JYDJH = new QLineEdit(this);
    ed_JYDJH->setObjectName(QStringLiteral("ed_JYDJH"));
    line->addWidget(ed_JYDJH);
    btnOK = new QPushButton(QStringLiteral("确 定"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    // Enter in the number field already confirms through returnPressed; as an auto-default button
    // this one would be pressed by the same key and confirm a second time.
    btnOK->setAutoDefault(false);
    line->addWidget(btnOK);
    top->addLayout(line);
    DBGrid1 = new QTableWidget(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    const QStringList titles{QStringLiteral("就医登记号"), QStringLiteral("姓名"),     QStringLiteral("性别"),
                             QStringLiteral("人员类别"),   QStringLiteral("科室名称"), QStringLiteral("就诊日期"),
                             QStringLiteral("身份证号"),   QStringLiteral("单位名称")};
    DBGrid1->setColumnCount(int(titles.size()));
    DBGrid1->setHorizontalHeaderLabels(titles);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->verticalHeader()->setVisible(false);
    top->addWidget(DBGrid1);
    resize(720, 320);
    connect(btnOK, &QPushButton::clicked, this, [this] { ConfirmChoice(); });
    connect(ed_JYDJH, &QLineEdit::returnPressed, this, [this] { ConfirmChoice(); });
    connect(DBGrid1, &QTableWidget::cellDoubleClicked, this, [this] { ConfirmChoice(); });
    // Moving to a row copies its number into the field, so ConfirmChoice needs to look only at the
    // field, also after a double click.
    connect(DBGrid1, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (row >= 0 && row < rows_.size()) ed_JYDJH->setText(rows_[row].JYDJH);
    });
}

void TfrmMZSF_FYXX00_SelJYH::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Cleared at every showing, so leaving the picker without confirming gives the caller an empty
    // choice.
    SelJYHChoice.clear();
    try {
        rows_ = frontdb::VisitsByName(tables_, SelJYHName, SelJYHFromDate, SelJYHToDate, true);
    } catch (const EDatabaseError& e) {
        // After a failed search the picker stays open with an empty grid, and ConfirmChoice then
        // accepts no number.
        rows_.clear();
        ShowDbError(QStringLiteral("错误"), QStringLiteral("查询失败"), e.message());
    }
    DBGrid1->setRowCount(int(rows_.size()));
    for (int r = 0; r < rows_.size(); ++r) {
        const TFrontVisit& v = rows_[r];
        // The order has to match the titles set in the constructor, column by column.
        const QStringList cells{v.JYDJH, v.XM, v.XB, v.RYLB, v.BQDM, v.RYRQ, v.GMSFHM, v.DWMC};
        for (int c = 0; c < cells.size(); ++c) DBGrid1->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    // Choosing the first cell triggers the handler that fills the field, so confirming at once
    // takes the first visit.
    if (!rows_.isEmpty()) DBGrid1->setCurrentCell(0, 0);
    ed_JYDJH->setFocus();
}

// Only a number from the list is accepted, compared exactly and without trimming, so "A100 " does
// not match "A100". A miss clears the choice and leaves the dialog open.
void TfrmMZSF_FYXX00_SelJYH::ConfirmChoice() {
    const QString typed = ed_JYDJH->text();
    for (const TFrontVisit& v : rows_) {
        if (v.JYDJH == typed) {
            SelJYHChoice = typed;
            accept();
            return;
        }
    }
    SelJYHChoice.clear();
    ShowCaptionedBox(QStringLiteral("错误"), QStringLiteral("请输正确的就医登记号！"), IconError);
}

// A request without a mode gets the charging mode, since OpenSelectedVisit does nothing in a mode
// it does not know. The same holds for the registration below.
KAVREL_REGISTER_WINDOW(TfrmMZSF_FYXX00_Search_gdyb, [](const TWindowRequest& r) {
    auto* w = new TfrmMZSF_FYXX00_Search_gdyb(r.owner);
    w->SetMode(r.mode.isEmpty() ? QStringLiteral("收费登记") : r.mode);
    return w;
});
KAVREL_REGISTER_WINDOW(TfrmMZSF_FYXX00_Search_gdmt, [](const TWindowRequest& r) {
    auto* w = new TfrmMZSF_FYXX00_Search_gdmt(r.owner);
    w->SetMode(r.mode.isEmpty() ? QStringLiteral("收费登记") : r.mode);
    return w;
});
