// The registration window's field handlers beyond the choice of a table: account type, fee and
// insurance categories, the department's categories, address and contract-unit pickers, the card
// issue at the desk, the swipe timing of the card edits and the Enter moves.
#include "cards/cardinput.h"
#include "cards/cardissuegz.h"
#include "cards/cardissuewindow.h"
#include "cards/cardreading.h"
#include "cards/ewallet.h"
#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "foundation/text/money.h"
#include "foundation/ui/basewindows.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "foundation/ui/pickers.h"
#include "platform/voicecaller/voicecaller.h"
#include "registration/registrationwindow.h"
#include "shell/menurights.h"
#include "shell/windowregistry.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <QToolButton>
#include <functional>

namespace {
// Focus and key events of a few widgets, handed to the window's handlers.
class FieldEvents : public QObject {
public:
    // The parent owns the filter, so it goes with the window. The handler's result is passed on to
    // Qt: true would keep the event from the watched widget.
    FieldEvents(QObject* parent, std::function<bool(QObject*, QEvent*)> f) : QObject(parent), f_(std::move(f)) {}
    bool eventFilter(QObject* watched, QEvent* event) override { return f_(watched, event); }

private:
    std::function<bool(QObject*, QEvent*)> f_;
};

// A picked look-up row brings several columns; one value or none means that no row was picked,
// whatever text the edit shows.
bool chosen(const TInputEditBDE* e) { return e->SelectedValues().size() > 1; }
// Every value but "-100000" counts as configured, a blank one too; FieldKeyDown then lets
// department and category be left empty.
bool categoryConfigured() { return LoadedParameters.SF_GHLBBH.trimmed() != QLatin1String("-100000"); }

// The insurance categories of a fee-category name, in their order.
QStringList insuranceCategories(const QString& feeCategory) {
    QStringList out;
    DbQuery& q = dm().QueryTEMP;
    q.Close();
    q.SetSql(QStringLiteral("select i.YBMC00 from IC_YBBRLB i join BM_BRFBB0 f on f.FBBH00 = i.FBBH00 "
                            "where f.FBMC00 = :fb order by i.YBLB00"));
    q.Bind("fb", feeCategory);
    for (q.Open(); !q.Eof(); q.Next()) out << q.Field(0).AsString().trimmed();
    q.Close();
    return out;
}

}  // namespace

void TfrmMZSF_BRGH00::connectFieldHandlers() {
    // The activated signal comes from the user's choice only, so the setCurrentIndex(-1) in
    // edYJJZH0Change does not call the handler again.
    connect(edYJJZH0, &QComboBox::activated, this, &TfrmMZSF_BRGH00::edYJJZH0Change);
    // The card edits stamp the first character's time; their keys judge the swipe.
    connect(edICKH00, &QLineEdit::textChanged, this, [](const QString& t) { CardInput::NoteChange(t, AppClock::now()); });
    connect(edICKH00_2, &QLineEdit::textChanged, this, [](const QString& t) { CardInput::NoteChange(t, AppClock::now()); });
    connect(SpeedButton8, &QToolButton::clicked, this, &TfrmMZSF_BRGH00::SpeedButton8Click);
    connect(SpeedButton5, &QToolButton::clicked, this, [this] {
        if (!edGHCS00->isEnabled()) return;
        edGHCS00->selectAll();
        edGHCS00->setFocus();
    });
    connect(BtnIKYYGH, &QPushButton::clicked, this, [this] {
        PickOnlineAppointment(edICKH00->text().trimmed(), edBRXM00->text().trimmed(), true);
    });
    // One filter serves all the widgets listed below. It returns false on every path, so they
    // still handle their focus events themselves.
    auto* events = new FieldEvents(this, [this](QObject* w, QEvent* e) {
        if (e->type() == QEvent::FocusIn) {
            if (w == edGHLBMC || w == edGHLBMC_2) edGHLBMCEnter(w == edGHLBMC);
            if (w == edGHKSMC || w == edGHKSMC_2) edGHKSMCEnter(w == edGHKSMC);
            if (w == edYBZXMC_2) edYBZXMC_2Enter();
        } else if (e->type() == QEvent::FocusOut) {
            // A look-up's own list taking the focus is no leaving.
            const Qt::FocusReason why = static_cast<QFocusEvent*>(e)->reason();
            auto* lookup = qobject_cast<TInputEditBDE*>(w);
            // Leaving here would come too early: AddressPickerExit, for one, would clear and hide
            // the picker while its list is still open.
            if (why == Qt::ActiveWindowFocusReason || why == Qt::PopupFocusReason ||
                (lookup && lookup->Popup() && lookup->Popup()->isVisible()))
                return false;
            if (w == edGHKSMC || w == edGHKSMC_2) edGHKSMCExit(w == edGHKSMC);
            if (w == edBRFBMC_2) edBRFBMC_2Exit();
            if (w == edBRFBMC) edBRFBMCExit();
            if (w == EditZCMC || w == Edit_DZMC) AddressPickerExit(w == EditZCMC);
        }
        return false;
    });
    // A widget named in the filter gets its handler called only when it is in this list too.
    for (QWidget* w : std::initializer_list<QWidget*>{edGHLBMC, edGHLBMC_2, edGHKSMC, edGHKSMC_2, edYBZXMC_2, edBRFBMC_2, edBRFBMC,
                                                      EditZCMC, Edit_DZMC})
        w->installEventFilter(events);
}

bool TfrmMZSF_BRGH00::ReadEWalletBalance() {
    QString info;
    int fen = 0;
    // A result other than 0 shows "0" and returns false, so an old balance does not stay on
    // screen. The amount arrives in fen: 1250 is 12.5 yuan.
    if (GetWalletCardInfo(LoginSession.HospitalId, 2, info, fen) != 0) {
        edDZQB->setText(QStringLiteral("0"));
        return false;
    }
    edDZQB->setText(PlainNumberText(Money::fromFen(fen)));
    return true;
}

void TfrmMZSF_BRGH00::SpeedButton8Click() {
    if (LoadedParameters.SF_FPLXBZ0 != QLatin1String("2") || !OnCardTab()) return;
    // the card issue is the card desk's module: an operator without its right is refused here too
    if (!OperatorHoldsAction(QStringLiteral("Action_BR_dj0000"))) {
        ShowNoRightMessage(QStringLiteral("门诊病人建卡登记"));
        return;
    }
    // The identity-card issue window hands the new card back into edICKH00 itself (return flag 1).
    TfrmMZSF_BuyCardInfo_GZ* issue = nullptr;
    for (QWidget* w : QApplication::allWidgets())
        if (auto* c = qobject_cast<TfrmMZSF_BuyCardInfo_GZ*>(w)) {
            issue = c;
            break;
        }
    if (!issue) {
        TWindowRequest r;
        r.className = QStringLiteral("TfrmMZSF_BuyCardInfo_GZ");
        r.mode = QStringLiteral("门诊病人购卡");
        r.args = {{QStringLiteral("ReturnFlag"), QStringLiteral("1")}};
        issue = qobject_cast<TfrmMZSF_BuyCardInfo_GZ*>(CreateRegisteredWindow(r));
        if (!issue) return;
        issue->setAttribute(Qt::WA_DeleteOnClose);
        if (QMdiArea* mdi = MainMdiArea()) AddMdiChild(mdi, issue);
    } else {
        issue->ReturnFlag = 1;
        issue->SetMode(QStringLiteral("门诊病人购卡"));
    }
    // Inside the MDI area the window's parent is its QMdiSubWindow, which must be shown and made
    // active as well; standing alone it has none, and the calls after this suffice.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(issue->parentWidget())) {
        sub->show();
        if (sub->mdiArea()) sub->mdiArea()->setActiveSubWindow(sub);
    }
    issue->show();
    issue->raise();
    issue->activateWindow();
}

// Finds a registration window whose mode is not "1", or opens one in mode "0", brings it to the
// front and puts the card number into edICKH00. The caller gets the window that took the card.
TfrmMZSF_BRGH00* TfrmMZSF_BRGH00::HandCardBack(const QString& cardNo) {
    TfrmMZSF_BRGH00* w = nullptr;
    for (QWidget* x : QApplication::allWidgets())
        if (auto* r = qobject_cast<TfrmMZSF_BRGH00*>(x); r && r->State.Mode != QLatin1String("1")) {
            w = r;
            break;
        }
    if (!w) {
        // Set before the constructor and SetMode run, so both already find "N".
        AppointmentTakeOverFlag = QStringLiteral("N");
        w = new TfrmMZSF_BRGH00;
        w->SetMode(QStringLiteral("0"));
    }
    if (QMdiSubWindow* sub = w->SubWindow()) {
        sub->show();
        if (sub->mdiArea()) sub->mdiArea()->setActiveSubWindow(sub);
    }
    w->show();
    w->raise();
    w->activateWindow();
    // The tab comes first, since an edit on a hidden page cannot take the focus.
    w->ShowCardTab();
    w->edICKH00->setText(cardNo);
    w->edICKH00->setFocus();
    return w;
}

// Checks the account kind by its name, then loads the patient's account of that kind. An unknown
// name empties the choice and the id and returns the focus; a blank one changes nothing.
void TfrmMZSF_BRGH00::edYJJZH0Change() {
    const QString name = edYJJZH0->currentText().trimmed();
    if (name.isEmpty()) return;
    DbQuery& q = dm().QueryTEMP;
    q.Close();
    q.SetSql(QStringLiteral("select JFLBID from BM_BRJFLB where JFLBMC = :mc"));
    q.Bind("mc", name);
    q.Open();
    if (q.IsEmpty()) {
        q.Close();
        ShowCaptionedBox(QStringLiteral("系统提示"), QStringLiteral("您所输入的账户类别不存在,请重新输入!"), 2);
        edYJJZH0->setCurrentIndex(-1);
        edJFLBID->clear();
        edYJJZH0->setFocus();
        return;
    }
    const qint64 kind = q.Field(0).AsInt64();
    q.Close();
    // Set before the account is looked up, so the kind's id stands also for a patient who has no
    // such account; the balance then shows 0.00.
    edJFLBID->setText(QString::number(kind));
    q.SetSql(QStringLiteral("select JFLBID, ZYE000 from SF_BRZHXX where JFLBID = :kind and BRID00 = :brid"));
    q.Bind("kind", kind);
    // Each tab keeps its own patient, so the tab in front decides whose account is read.
    q.Bind("brid", OnCardTab() ? State.PatientIdCard : State.PatientIdOther);
    q.Open();
    if (q.IsEmpty()) {
        edZHYE00->setText(QStringLiteral("0.00"));
    } else {
        edJFLBID->setText(q.Field(0).AsString());
        edZHYE00->setText(Money::fromDbText(q.Field(1).AsString()).toString(2));
    }
    q.Close();
}

// Refills the insurance categories for the fee category. With rbFYBGH0 the whole list is offered
// and the first entry chosen; with rbYBBRGH the only entry is State.InsuranceName; with neither
// the list stays empty. A blank fee category leaves everything as it was.
void TfrmMZSF_BRGH00::edBRFBMC_2Change() {
    const QString fee = edBRFBMC_2->text().trimmed();
    if (fee.isEmpty()) return;
    const QStringList names = insuranceCategories(fee);
    const QSignalBlocker block(edYBZXMC_2);
    edYBZXMC_2->clear();
    if (rbFYBGH0->isChecked()) {
        edYBZXMC_2->addItems(names);
        edYBZXMC_2->setCurrentIndex(names.isEmpty() ? -1 : 0);
    } else if (rbYBBRGH->isChecked()) {
        edYBZXMC_2->addItem(State.InsuranceName);
        edYBZXMC_2->setCurrentIndex(0);
    }
}

// Fills only a blank category, so a choice made by the operator survives passing through the
// field.
void TfrmMZSF_BRGH00::edBRFBMC_2Exit() {
    if (edYBZXMC_2->currentText().trimmed().isEmpty()) edBRFBMC_2Change();
}

void TfrmMZSF_BRGH00::edYBZXMC_2Enter() {
    const QString fee = edBRFBMC_2->text().trimmed();
    if (fee.isEmpty()) return;
    const QString keep = edYBZXMC_2->currentText();
    const QSignalBlocker block(edYBZXMC_2);
    edYBZXMC_2->clear();
    edYBZXMC_2->addItems(insuranceCategories(fee));
    // If the list is now B and C and the text was A, A goes in at the top and is chosen, giving A,
    // B, C.
    const int i = edYBZXMC_2->findText(keep);
    if (i >= 0) {
        edYBZXMC_2->setCurrentIndex(i);
    } else if (!keep.isEmpty()) {
        // The text stays, also when the list no longer holds it.
        edYBZXMC_2->insertItem(0, keep);
        edYBZXMC_2->setCurrentIndex(0);
    }
}

void TfrmMZSF_BRGH00::edBRFBMCExit() {
    // The look-up's columns: short name, insurance category, fee category, its number, centre
    // kind, insurance class, insured category.
    const QStringList& v = edBRFBMC->SelectedValues();
    const QSignalBlocker block(edBRFBMC);
    // Without a picked row the field goes back to edBRFBMC_0 and the three State values go back to
    // their loaded ones, so that name and codes stay together.
    if (v.size() <= 1) {
        edBRFBMC->setText(edBRFBMC_0->text());
        edYBZXMC->setText(State.LoadedInsuranceCategoryName);
        State.FeeClassCode = State.LoadedFeeClassCode;
        State.InsuranceClass = State.LoadedInsuranceClass;
        State.InsuredCategory = State.LoadedInsuredCategory;
        return;
    }
    // The edit shows column 2, the fee category. value() yields an empty string past the end, so a
    // short row blanks a field and does not fail.
    edBRFBMC->setText(v.value(2));
    edYBZXMC->setText(v.value(1));
    State.FeeClassCode = v.value(3);
    State.InsuranceClass = v.value(5);
    State.InsuredCategory = v.value(6);
}

void TfrmMZSF_BRGH00::edGHLBMCEnter(bool cardTab) {
    TInputEditBDE* dept = cardTab ? edGHKSMC : edGHKSMC_2;
    TInputEditBDE* category = cardTab ? edGHLBMC : edGHLBMC_2;
    TQueryOption o = category->QueryOption();
    o.FilterStr.clear();
    const QStringList& row = dept->SelectedValues();
    bool ok = false;
    const qint64 deptNo = row.value(1).toLongLong(&ok);
    // Narrowing needs a picked department with "1" in column 4 and a numeric id in column 1;
    // department 12 then gives "BMBH00 = 12". In other cases the filter stays empty, and one left
    // by an earlier department is gone.
    if (chosen(dept) && !dept->text().trimmed().isEmpty() && row.value(4) == QLatin1String("1") && ok)
        o.FilterStr = QStringLiteral("LBBH00 in (select LBBH00 from BM_KSGHDY where BMBH00 = %1)").arg(deptNo);
    category->setQueryOption(o);
}

void TfrmMZSF_BRGH00::edGHKSMCEnter(bool cardTab) {
    const QString text = cardTab ? edBRXM00->text() + u' ' + edBRXB00->text() + u' ' + edBRFBMC_0->text()
                                 : edBRXM00_2->text() + u' ' + edBRXB00_2->currentText() + u' ' + edBRFBMC_2->text();
    SendVoiceShowRequest(QStringLiteral("1"), text);
}

// Acts only on a picked row. The number is stored ahead of the refresh, so that the fees can be
// worked out for the new department.
void TfrmMZSF_BRGH00::edGHKSMCExit(bool cardTab) {
    TInputEditBDE* dept = cardTab ? edGHKSMC : edGHKSMC_2;
    if (!chosen(dept)) return;
    (cardTab ? edGHKSBH : edGHKSBH_2)->setText(dept->SelectedValues().value(1));
    if (cardTab)
        RefreshFeesCard();
    else
        RefreshFeesOther();
}

// Order matters: setParent hides the widget and geometry counts in the parent's coordinates, so
// the parent is changed first, then place, show and raise; the focus comes last because a hidden
// widget cannot hold it.
void TfrmMZSF_BRGH00::ShowPickerOver(TInputEditBDE* picker, QWidget* field) {
    picker->clear();
    picker->setParent(field->parentWidget());
    picker->setGeometry(field->geometry());
    picker->show();
    picker->raise();
    picker->setFocus();
}

void TfrmMZSF_BRGH00::OpenAddressPicker(bool cardTab) {
    ShowPickerOver(cardTab ? EditZCMC : Edit_DZMC, cardTab ? edBRJTDZ : edBRJTDZ_2);
}

void TfrmMZSF_BRGH00::AddressPickerExit(bool cardTab) {
    TInputEditBDE* picker = cardTab ? EditZCMC : Edit_DZMC;
    if (!picker->isVisible()) return;
    // An empty picker leaves the address alone. A picked row gives its first column; typed text
    // goes over as typed.
    if (!picker->text().trimmed().isEmpty())
        (cardTab ? edBRJTDZ : edBRJTDZ_2)->setText(picker->SelectedValues().isEmpty() ? picker->text() : picker->SelectedValues().value(0));
    // Cleared before hiding: should hiding move the focus and call this again, there is no text
    // left to hand over.
    picker->clear();
    picker->hide();
}

void TfrmMZSF_BRGH00::PickContractUnit() {
    TfrmMZSF_ShowTYDWMC picker(this);
    if (RunModal(picker) == QDialog::Accepted) edTYDWMC_2->setText(picker.FieldText(QStringLiteral("DWMC00")));
}

// Handles Space, Down and Enter for the window's fields and filters the keys of the age. True
// means the key is used up and set to 0; false leaves it untouched for the normal handling.
bool TfrmMZSF_BRGH00::FieldKeyDown(QObject* sender, int& key) {
    // An editable combo's or a time edit's keys arrive at its inner line edit.
    if (QObject* up = sender ? sender->parent() : nullptr; up && (qobject_cast<QComboBox*>(up) || qobject_cast<QAbstractSpinBox*>(up)))
        sender = up;
    const bool enter = IsEnterKey(key);
    const auto to = [&](QWidget* next) {
        key = 0;
        if (next) next->setFocus();
        return true;
    };
    const auto stay = [&] {
        key = 0;
        return true;
    };
    const auto openList = [&](QComboBox* c) {
        // With the list already open, Down belongs to the list and moves within it.
        if (key != Qt::Key_Down || c->view()->isVisible()) return false;
        c->showPopup();
        key = 0;
        return true;
    };
    // Space opens the pickers.
    if (key == Qt::Key_Space) {
        if (sender == edBRJTDZ || sender == edBRJTDZ_2) {
            // The key is spent before the picker opens, so no blank gets into the field.
            key = 0;
            OpenAddressPicker(sender == edBRJTDZ);
            return true;
        }
        if (sender == edTYDWMC_2) {
            key = 0;
            PickContractUnit();
            return true;
        }
    }
    for (QComboBox* c : {edBRXB00_2, edLNYD00, edLNYD00_2, edYXJB00, edYXJB00_2, edSFCZ00_2})
        if (sender == c && openList(c)) return true;
    // Only digits of the printable keys reach the age.
    if (sender == edBRLL00_2 && key >= 0x20 && key < Qt::Key_Escape && (key < Qt::Key_0 || key > Qt::Key_9)) return stay();
    if (!enter) return false;

    // Widgets other than line edits and combos count as filled, so a required check never holds
    // the focus on them.
    const auto blank = [](QWidget* w) {
        if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text().trimmed().isEmpty();
        if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText().trimmed().isEmpty();
        return false;
    };
    // Required fields keep the focus while blank.
    const auto required = [&](QWidget* field, QWidget* next) { return blank(field) ? stay() : to(next); };
    const bool card = OnCardTab();
    if (sender == edBRXM00_2) return required(edBRXM00_2, edBRXB00_2);
    if (sender == edBRXB00_2) return required(edBRXB00_2, edBRLL00_2);
    if (sender == edBRCSRQ_2) return to(edBRLL00_2);
    // The cast gives both sides of the conditional one type, as pointers to two different widget
    // classes have no common one by themselves.
    if (sender == edBRLL00_2)
        return to(LoadedParameters.SF_GHCKNLDYS == QLatin1String("Y") ? static_cast<QWidget*>(edYSXM00_2) : edBRZJBH_2);
    if (sender == edBRFBMC_2) return required(edBRFBMC_2, edBRZY00_2);
    if (sender == edYBZXMC_2) return required(edYBZXMC_2, edBRJTDZ_2);
    if (sender == edBRDH00_2) return to(edGFZH00_2);
    if (sender == edBRHYZK_2) return to(edSFCZ00_2);
    if (sender == edSFCZ00_2) return required(edSFCZ00_2, edLNYD00_2);
    if (sender == edLNYD00) return required(edLNYD00, edYXJB00);
    if (sender == edLNYD00_2) return required(edLNYD00_2, edYXJB00_2);
    if (sender == edYXJB00) return required(edYXJB00, CheckBox1);
    if (sender == edYXJB00_2) return required(edYXJB00_2, CheckBox2);
    if (sender == CheckBox1) return to(CheckBox1->isChecked() ? static_cast<QWidget*>(JZSJ01) : edYSXM00);
    if (sender == CheckBox2) return to(CheckBox2->isChecked() ? static_cast<QWidget*>(JZSJ02) : edYSXM00_2);
    if (sender == JZSJ01) return to(edYSXM00);
    if (sender == JZSJ02) return to(edYSXM00_2);
    if (sender == edYSXM00 || sender == edYSXM00_2) {
        // With SF_GHSYSXMSFYXWK at "Y" the doctor may stay blank; otherwise the box appears and
        // the focus stays.
        if (blank(static_cast<QWidget*>(sender)) && LoadedParameters.SF_GHSYSXMSFYXWK != QLatin1String("Y")) {
            ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("请先选择医生！"), 2);
            return stay();
        }
        return to(sender == edYSXM00 ? edGHKSMC : edGHKSMC_2);
    }
    if (sender == edGHKSMC || sender == edGHKSMC_2) {
        // A blank department passes only when SF_GHLBBH holds something other than "-100000"; the
        // category below follows the same rule.
        if (blank(static_cast<QWidget*>(sender)) && !categoryConfigured()) {
            ShowCaptionedBox(QStringLiteral("警告"), QStringLiteral("请选择挂号科室！"), IconWarning);
            return stay();
        }
        return to(sender == edGHKSMC ? edGHLBMC : edGHLBMC_2);
    }
    if (sender == edGHLBMC || sender == edGHLBMC_2) {
        if (blank(static_cast<QWidget*>(sender)) && !categoryConfigured()) {
            ShowCaptionedBox(QStringLiteral("警告"), QStringLiteral("请选择挂号类别！"), IconWarning);
            return stay();
        }
        // On the card tab Enter ends here and is used up. On the other tab it goes to the card
        // edit when ckBRBGK0 is ticked and the edit is enabled, else to BitBtn2.
        if (sender == edGHLBMC) return stay();
        return to(ckBRBGK0->isChecked() && edICKH00_2->isEnabled() ? static_cast<QWidget*>(edICKH00_2) : BitBtn2);
    }
    if (sender == edBRFBMC) return to(edLNYD00);
    if (sender == EditZCMC) return to(edBRDH00);
    if (sender == Edit_DZMC) return to(edBRDH00_2);
    // edGHDXH0 serves both tabs, so the tab in front decides. On the card tab it leads to the card
    // edit while edICKMM0 is visible and enabled, otherwise to the category.
    if (sender == edGHDXH0) {
        if (!card) return to(edBRBLH0_2);
        return to(edICKMM0->isVisible() && edICKMM0->isEnabled() ? static_cast<QWidget*>(edICKH00) : edGHLBMC);
    }
    if (sender == rbFYBGH0) return to(edBRBLH0_2);
    if (sender == edBRZJLX_2 || sender == edBRZY00_2) return to(edBRMZ00_2);
    // A disabled category field is passed over, as it could not take the focus.
    if (sender == edBRMZ00_2) return to(edYBZXMC_2->isEnabled() ? static_cast<QWidget*>(edYBZXMC_2) : edBRJTDZ_2);
    if (sender == edTYDWMC_2) return to(edBRHYZK_2);
    if (sender == edBRJTDZ_2) return to(edBRDH00_2);
    return false;
}
