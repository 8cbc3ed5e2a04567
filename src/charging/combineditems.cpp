/*
 * Lets the user pick a package of charge items together with an executing department and a doctor,
 * and hands the package's member rows to the caller. LoadCombinedItems and SearchCombinedItems
 * both build a statement for ListItems, which fills items_ and the upper list and then calls
 * MoveToItem for the first row. MoveToItem reads the members, total and department of the current
 * package and decides whether OK is enabled. FeeClass and PatientCategory have to be set before
 * loading, because the first package is priced at once. TryAccept is the way out with OK from
 * button, double click and keyboard.
 */
#include "charging/combineditems.h"

#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// MoveToItem reads its view with "select *" but copies just these columns, under these names. A
// caller of Members() finds no other key, so a column it needs has to be added here.
const char* const kCombinedMemberFields[] = {"ZHXMID", "YBZXLB", "FBBH00", "YBBRLB", "SFXMID", "XMMC00", "GG0000",
                                             "DW0000", "SFJE00", "SFCS00", "YBXMBH", "YBSFSX", "YBFPMC", "YBFPXM",
                                             "SFYBXM", "ZFBL00", "JMBL00", "WBSM00"};

// Makes an empty read-only list that selects one whole row; its rows are set later by ListItems or
// MoveToItem. The parent owns it.
QTableWidget* combinedList(QWidget* parent, const QString& name, const QStringList& titles) {
    auto* t = new QTableWidget(0, static_cast<int>(titles.size()), parent);
    t->setObjectName(name);
    t->setHorizontalHeaderLabels(titles);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->verticalHeader()->setDefaultSectionSize(20);
    t->verticalHeader()->hide();
    return t;
}

}  // namespace

TfrmMZSF_ZHXMMCInput::TfrmMZSF_ZHXMMCInput(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmMZSF_ZHXMMCInput"));
    setWindowTitle(QStringLiteral("组合项目输入"));
    auto* v = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    auto* btnSRM = new QPushButton(QStringLiteral("输入码(&S)"), this);
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter could then click
    // them. Here Enter belongs to the event filter.
    btnSRM->setAutoDefault(false);
    edSRM_ = new QLineEdit(this);
    edSRM_->setObjectName(QStringLiteral("edSRM"));
    ckBM_ = new QRadioButton(QStringLiteral("按编码(&B)"), this);
    ckBM_->setObjectName(QStringLiteral("CKBM"));
    ckPYM_ = new QRadioButton(QStringLiteral("按拼音码(&P)"), this);
    ckPYM_->setObjectName(QStringLiteral("CKPYM"));
    ckWBM_ = new QRadioButton(QStringLiteral("按五笔码(&N)"), this);
    ckWBM_->setObjectName(QStringLiteral("CKWBM"));
    // Starting choice; LoadCombinedItems replaces it when FZSRF0 names one of the three codes.
    ckPYM_->setChecked(true);
    top->addWidget(btnSRM);
    top->addWidget(edSRM_, 1);
    for (QRadioButton* r : {ckBM_, ckPYM_, ckWBM_}) {
        // Without focus of their own, the radio buttons can be clicked while the keyboard stays
        // with the edit or list in use.
        r->setFocusPolicy(Qt::NoFocus);
        top->addWidget(r);
        // The clicked signal comes from the user and not from setChecked, so LoadCombinedItems can
        // preset a button without starting a second query.
        connect(r, &QRadioButton::clicked, this, &TfrmMZSF_ZHXMMCInput::SearchCombinedItems);
    }
    v->addLayout(top);
    connect(btnSRM, &QPushButton::clicked, edSRM_, qOverload<>(&QWidget::setFocus));
    // Each change of the text runs a new query; there is no delay or minimum length.
    connect(edSRM_, &QLineEdit::textChanged, this, &TfrmMZSF_ZHXMMCInput::SearchCombinedItems);

    auto* who = new QHBoxLayout;
    who->addWidget(new QLabel(QStringLiteral("科室(1)"), this));
    edZXKSMC_ = new TInputEditBDE(this);
    edZXKSMC_->setObjectName(QStringLiteral("edZXKSMC"));
    {
        // The order of the columns matters: the textChanged handler below reads the picked name at
        // position 0 and the department number at position 1.
        TQueryOption o;
        o.TableName = QStringLiteral("vw_sf_mzghks");
        o.AddField(QStringLiteral("BMMC00"), QStringLiteral("名称"), 100);
        o.AddField(QStringLiteral("BMBH00"), QStringLiteral("编码"), 50);
        o.AddField(QStringLiteral("PYSM00"), QStringLiteral("拼音码"), 60);
        o.AddField(QStringLiteral("WBSM00"), QStringLiteral("五笔码"), 60);
        o.InputFieldBM = QStringLiteral("BH0000");
        o.InputFieldMC = QStringLiteral("BMMC00");
        o.InputFieldPYM = QStringLiteral("PYSM00");
        o.InputFieldWBM = QStringLiteral("WBSM00");
        o.FilterStr = QStringLiteral("   BMXZ00 in ('1','5') ");
        o.RecordNumber = 30;
        edZXKSMC_->setQueryOption(o);
    }
    // A hidden edit serves as storage for the department number. It is written by a popup pick and
    // by MoveToItem, and read by DeptNo.
    edZHKSID_ = new QLineEdit(this);
    edZHKSID_->setObjectName(QStringLiteral("edZHKSID"));
    edZHKSID_->hide();
    who->addWidget(edZXKSMC_, 1);
    who->addWidget(new QLabel(QStringLiteral("医生(2)"), this));
    edZXYS00_ = new TInputEditBDE(this);
    edZXYS00_->setObjectName(QStringLiteral("edZXYS00"));
    {
        TQueryOption o;
        o.TableName = QStringLiteral("VW_SF_YSXX00");
        o.AddField(QStringLiteral("ZWXM00"), QStringLiteral("名称"), 70);
        o.AddField(QStringLiteral("XKH000"), QStringLiteral("编码"), 50);
        o.AddField(QStringLiteral("PYSM00"), QStringLiteral("拼音码"), 60);
        o.AddField(QStringLiteral("WBSM00"), QStringLiteral("五笔码"), 60);
        // Must stay the fifth column, since the handler below takes the doctor number from
        // position 4.
        o.AddField(QStringLiteral("YGBH00"), QStringLiteral("编号"), 40, false);
        o.InputFieldBM = QStringLiteral("XKH000");
        o.InputFieldMC = QStringLiteral("ZWXM00");
        o.InputFieldPYM = QStringLiteral("PYSM00");
        o.InputFieldWBM = QStringLiteral("WBSM00");
        o.RecordNumber = 30;
        edZXYS00_->setQueryOption(o);
    }
    who->addWidget(edZXYS00_, 1);
    v->addLayout(who);
    // A department or doctor counts once the popup picked it; typing after that keeps the number.
    connect(edZXKSMC_, &QLineEdit::textChanged, this, [this](const QString& t) {
        const QStringList& s = edZXKSMC_->SelectedValues();
        if (s.size() > 1 && s.value(0) == t) edZHKSID_->setText(s.value(1));
    });
    connect(edZXYS00_, &QLineEdit::textChanged, this, [this](const QString& t) {
        const QStringList& s = edZXYS00_->SelectedValues();
        // Recomputed on every change, unlike the department number: as soon as the text differs
        // from the picked name, the doctor number becomes blank. The size test covers the fifth
        // value being read.
        doctorNo_ = (s.size() > 4 && s.value(0) == t) ? s.value(4) : QString();
    });

    v->addWidget(new QLabel(QStringLiteral("组合项目名称列表:"), this));
    lstItems_ = combinedList(this, QStringLiteral("lstZHXM"),
                             {QStringLiteral("名称"), QStringLiteral("编码"), QStringLiteral("拼音码"), QStringLiteral("五笔码")});
    lstItems_->setColumnWidth(0, 200);
    v->addWidget(lstItems_, 1);
    // The signal also fires when just the column changes, in which case the same package is read
    // again.
    connect(lstItems_, &QTableWidget::currentCellChanged, this, [this](int row) { MoveToItem(row); });
    connect(lstItems_, &QTableWidget::cellDoubleClicked, this, [this] { TryAccept(false); });
    v->addWidget(new QLabel(QStringLiteral("备注"), this));
    memo_ = new QPlainTextEdit(this);
    memo_->setObjectName(QStringLiteral("memoBZ"));
    memo_->setReadOnly(true);
    memo_->setMaximumHeight(40);
    v->addWidget(memo_);
    v->addWidget(new QLabel(QStringLiteral("组合项目对应的明细项目名称:"), this));
    lstMembers_ = combinedList(this, QStringLiteral("lstMX"),
                               {QStringLiteral("项目名称"), QStringLiteral("收费金额"), QStringLiteral("次数")});
    lstMembers_->setColumnWidth(0, 200);
    lstMembers_->setFocusPolicy(Qt::NoFocus);
    v->addWidget(lstMembers_, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("项目金额合计："), this));
    lbTotal_ = new QLabel(QStringLiteral("0.00元"), this);
    lbTotal_->setObjectName(QStringLiteral("lbXMJEHJ"));
    bottom->addWidget(lbTotal_);
    bottom->addStretch(1);
    btnOK_ = new QPushButton(QStringLiteral("确定(&D)"), this);
    btnOK_->setObjectName(QStringLiteral("btnOK"));
    // Stays disabled until MoveToItem finds at least one member row.
    btnOK_->setEnabled(false);
    btnOK_->setAutoDefault(false);
    btnCancel_ = new QPushButton(QStringLiteral("取消(&X)"), this);
    btnCancel_->setObjectName(QStringLiteral("btnCancel"));
    btnCancel_->setAutoDefault(false);
    bottom->addWidget(btnOK_);
    bottom->addWidget(btnCancel_);
    v->addLayout(bottom);
    connect(btnOK_, &QPushButton::clicked, this, [this] { TryAccept(false); });
    connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);

    // These four widgets form the keyboard path; eventFilter gives Enter a different meaning in
    // each.
    for (QWidget* w : {static_cast<QWidget*>(edSRM_), static_cast<QWidget*>(lstItems_),
                       static_cast<QWidget*>(edZXKSMC_), static_cast<QWidget*>(edZXYS00_)})
        w->installEventFilter(this);
    resize(560, 460);
}

QString TfrmMZSF_ZHXMMCInput::DeptName() const { return edZXKSMC_->text(); }
QString TfrmMZSF_ZHXMMCInput::DeptNo() const { return edZHKSID_->text(); }
QString TfrmMZSF_ZHXMMCInput::DoctorName() const { return edZXYS00_->text(); }
QString TfrmMZSF_ZHXMMCInput::DoctorNo() const { return doctorNo_; }

// Maps the checked button to the column searched. Pinyin is the fallback, so a column comes back
// whatever the buttons' state.
QString TfrmMZSF_ZHXMMCInput::SearchColumn() const {
    if (ckBM_->isChecked()) return QStringLiteral("ZHXMBH");
    if (ckWBM_->isChecked()) return QStringLiteral("WBSM00");
    return QStringLiteral("PYSM00");
}

// Opens the list unfiltered, whatever stands in the search box. An FZSRF0 value other than the
// three named here leaves the current button as it is.
void TfrmMZSF_ZHXMMCInput::LoadCombinedItems(const QString& insuranceCategory) {
    const QString c = insuranceCategory.trimmed();
    // Blank and "0" both become "0", with surrounding blanks ignored for the test: " 0 " gives
    // "0". Any other category is kept exactly as passed, blanks included.
    insuranceCategory_ = (c.isEmpty() || c == QLatin1String("0")) ? QStringLiteral("0") : insuranceCategory;
    if (LoadedParameters.FZSRF0 == QStringLiteral("编码")) ckBM_->setChecked(true);
    else if (LoadedParameters.FZSRF0 == QStringLiteral("拼音码")) ckPYM_->setChecked(true);
    else if (LoadedParameters.FZSRF0 == QStringLiteral("五笔码")) ckWBM_->setChecked(true);
    ListItems(QStringLiteral("select ZHXMID, ZHXMMC, ZHXMBH, PYSM00, WBSM00, BZ0000 from VW_SF_ZHSFXM order by ZHXMBH, ZHXMID"), {});
}

// Lists the packages whose chosen code matches the text typed. Empty text drops the condition, so
// clearing the box brings the full list back.
void TfrmMZSF_ZHXMMCInput::SearchCombinedItems() {
    if (insuranceCategory_.trimmed().isEmpty()) insuranceCategory_ = QStringLiteral("0");
    const QString typed = FoldLookupText(edSRM_->text());
    QString sql = QStringLiteral("select ZHXMID, ZHXMMC, ZHXMBH, PYSM00, WBSM00, BZ0000 from VW_SF_ZHSFXM");
    DbBinds binds;
    if (!typed.isEmpty()) {
        sql += QStringLiteral(" where ") + LookupLikeCondition(SearchColumn(), QStringLiteral("SRM000"));
        // Added together with the condition, because the statement without it has no SRM000
        // placeholder. IPTDRT selects which of the two match patterns is built.
        binds.append({QStringLiteral("SRM000"),
                      LookupLikePattern(typed, LoadedParameters.IPTDRT == QLatin1String("Y") ? pvXHPP : pvQHPP)});
    }
    ListItems(sql + QStringLiteral(" order by ZHXMBH, ZHXMID"), binds);
    edSRM_->setFocus();
}

// Runs the statement and rebuilds the list from items_, keeping list row r equal to items_[r].
// MoveToItem relies on that equality. After a database error the message is shown and the list is
// still rebuilt, from the rows read until then.
void TfrmMZSF_ZHXMMCInput::ListItems(const QString& sql, const DbBinds& binds) {
    items_.clear();
    try {
        DbQuery q(&dm().DBHis);
        q.SetSql(sql);
        for (const auto& b : binds) q.Bind(b.first, b.second);
        for (q.Open(); !q.Eof(); q.Next()) {
            FeeItemValues v;
            for (int i = 0; i < q.FieldCount(); ++i) v.insert(q.FieldName(i), q.Field(i).AsString());
            items_.append(v);
        }
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("查询失败"), e.message());
    }
    // Changing the row count and current cell would otherwise call MoveToItem through
    // currentCellChanged. The signal would also be missing when the current cell does not change,
    // so the call is made once, explicitly, at the end.
    const QSignalBlocker block(lstItems_);
    lstItems_->setRowCount(static_cast<int>(items_.size()));
    for (int r = 0; r < items_.size(); ++r) {
        const char* cols[] = {"ZHXMMC", "ZHXMBH", "PYSM00", "WBSM00"};
        for (int c = 0; c < 4; ++c)
            lstItems_->setItem(r, c, new QTableWidgetItem(items_[r].value(QString::fromLatin1(cols[c]))));
    }
    // An empty list has no current row; MoveToItem(-1) then clears the details of the package
    // shown before.
    lstItems_->setCurrentCell(items_.isEmpty() ? -1 : 0, 0);
    MoveToItem(items_.isEmpty() ? -1 : 0);
}

// Shows the package at the given row and reloads members_. Row -1 yields an empty item: note,
// members and total are cleared and OK is disabled, while department and doctor stay as they are.
void TfrmMZSF_ZHXMMCInput::MoveToItem(int row) {
    members_.clear();
    // Writes the default back into the public field, so a blank patient category reads "0" from
    // here on.
    if (PatientCategory.trimmed().isEmpty()) PatientCategory = QStringLiteral("0");
    const FeeItemValues item = items_.value(row);
    memo_->setPlainText(item.value(QStringLiteral("BZ0000")));
    Money total;
    if (row >= 0) {
        try {
            DbQuery q(&dm().DBHis);
            // Members are stored per insurance category, fee class and patient category, so all
            // three narrow the rows besides the package itself. A blank fee class is looked up as
            // "0".
            q.SetSql(QStringLiteral(
                "select * from VW_SF_ZHXMMX where ZHXMID = cast(:ZHXMID as integer) and YBZXLB = :YBZXLB and "
                "FBBH00 = cast(:FBBH00 as integer) and YBBRLB = :YBBRLB order by SFXMID"));
            q.Bind(QStringLiteral("ZHXMID"), item.value(QStringLiteral("ZHXMID")));
            q.Bind(QStringLiteral("YBZXLB"), insuranceCategory_);
            q.Bind(QStringLiteral("FBBH00"), FeeClass.trimmed().isEmpty() ? QStringLiteral("0") : FeeClass.trimmed());
            q.Bind(QStringLiteral("YBBRLB"), PatientCategory.trimmed());
            for (q.Open(); !q.Eof(); q.Next()) {
                FeeItemValues v;
                for (const char* f : kCombinedMemberFields)
                    v.insert(QString::fromLatin1(f), q.FieldByName(QString::fromLatin1(f)).AsString());
                // The price is multiplied by the count and rounded row by row before it is added.
                // Members of 12.50 with count 2 and 3.00 with count 1 give 25.00 + 3.00 = 28.00.
                total += Money::parse(v.value(QStringLiteral("SFJE00")))
                             .times(Quantity::parse(v.value(QStringLiteral("SFCS00"))), 4, RoundMode::HalfAway);
                members_.append(v);
            }
            // The department that carries the item out, when one is set up.
            DbQuery d(&dm().DBHis);
            // A package can have several departments set up; the one with the lowest number is
            // taken.
            d.SetSql(QStringLiteral("select b.BMMC00, b.BMBH00 from XT_KSZXXM x join BM_BMBM00 b on b.BMBH00 = x.ZXKSBH "
                                    "where x.ZLXMID = cast(:ZHXMID as integer) order by x.ZXKSBH limit 1"));
            d.Bind(QStringLiteral("ZHXMID"), item.value(QStringLiteral("ZHXMID")));
            d.Open();
            // The name is set by code here, so textChanged must not run the popup handler, which
            // would compare it with an earlier pick. The number follows from the same row.
            edZXKSMC_->blockSignals(true);
            edZXKSMC_->setText(d.Field(0).AsString());
            edZXKSMC_->blockSignals(false);
            edZHKSID_->setText(d.Field(1).AsString());
        } catch (const EDatabaseError& e) {
            ShowDbError(QStringLiteral("错误"), QStringLiteral("查询失败"), e.message());
        }
    }
    // The row count is set first because setItem ignores rows outside the table.
    lstMembers_->setRowCount(static_cast<int>(members_.size()));
    for (int r = 0; r < members_.size(); ++r) {
        lstMembers_->setItem(r, 0, new QTableWidgetItem(members_[r].value(QStringLiteral("XMMC00"))));
        lstMembers_->setItem(r, 1, new QTableWidgetItem(FeeEntryModel::GeneralText(Money::parse(members_[r].value(QStringLiteral("SFJE00"))))));
        lstMembers_->setItem(r, 2, new QTableWidgetItem(Quantity::parse(members_[r].value(QStringLiteral("SFCS00"))).toString()));
    }
    lbTotal_->setText(FeeEntryModel::GeneralText(total) + QStringLiteral("元"));
    // A package without members at this price combination cannot be confirmed through the button.
    btnOK_->setEnabled(!members_.isEmpty());
}

// Asks for a department first and a doctor second, moving the focus to the missing one without a
// message. The texts are tested, not the numbers, so DoctorNo() can be blank after OK. With
// closeAnyway set, the state of OK is ignored, and the caller can then find Members() empty.
void TfrmMZSF_ZHXMMCInput::TryAccept(bool closeAnyway) {
    if (edZXKSMC_->text().trimmed().isEmpty()) {
        edZXKSMC_->setFocus();
        return;
    }
    if (edZXYS00_->text().trimmed().isEmpty()) {
        edZXYS00_->setFocus();
        return;
    }
    if (closeAnyway || btnOK_->isEnabled()) accept();
}

// Handles key presses of the watched widgets; returning true keeps a key from the widget,
// returning through the base class lets it pass.
bool TfrmMZSF_ZHXMMCInput::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    auto* e = static_cast<QKeyEvent*>(event);
    const int key = e->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (watched == edSRM_) {
        // Space confirms as Enter does and does not reach the edit, so it cannot be typed into the
        // code.
        if (enter || key == Qt::Key_Space) {
            TryAccept(true);
            return true;
        }
        if (key == Qt::Key_Down || key == Qt::Key_Up) {
            // Moves the list while the focus stays in the search box. At either end the key is
            // swallowed: on row 0, Up gives -1 and nothing moves. A real move reloads the members
            // through currentCellChanged.
            const int r = lstItems_->currentRow() + (key == Qt::Key_Down ? 1 : -1);
            if (r >= 0 && r < lstItems_->rowCount()) lstItems_->setCurrentCell(r, 0);
            return true;
        }
    } else if (watched == lstItems_ && (enter || key == Qt::Key_Space)) {
        // From the list, unlike from the search box, closing requires OK to be enabled.
        TryAccept(false);
        return true;
    } else if (watched == edZXKSMC_ && enter && !edZXKSMC_->Popup()->isVisible()) {
        // Reached with the popup closed; while it is open, Enter passes on instead of being taken
        // here. An empty department keeps the focus where it is.
        if (!edZXKSMC_->text().trimmed().isEmpty()) edZXYS00_->setFocus();
        return true;
    } else if (watched == edZXYS00_ && enter && !edZXYS00_->Popup()->isVisible()) {
        // Leads to the first thing still lacking: the department, then a package with members, and
        // otherwise on to OK.
        if (edZXKSMC_->text().trimmed().isEmpty()) edZXKSMC_->setFocus();
        else if (btnOK_->isEnabled()) btnOK_->setFocus();
        else edSRM_->setFocus();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Alt+1 and Alt+2 match the numbers in the two captions. Selecting all lets the next typing
// replace the old name.
void TfrmMZSF_ZHXMMCInput::keyPressEvent(QKeyEvent* event) {
    if (event->modifiers() & Qt::AltModifier) {
        if (event->key() == Qt::Key_1) {
            edZXKSMC_->setFocus();
            edZXKSMC_->selectAll();
            return;
        }
        if (event->key() == Qt::Key_2) {
            edZXYS00_->setFocus();
            edZXYS00_->selectAll();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

// Runs on each show, not just the first. The focus is set last so that input starts in the search
// box.
void TfrmMZSF_ZHXMMCInput::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    edZXKSMC_->TakeOperatorDefaults(LoadedParameters.RTNRUM);
    edZXYS00_->TakeOperatorDefaults(LoadedParameters.RTNRUM);
    edSRM_->setFocus();
}
