// The fee-entry window's visit: loading it, importing its documents, the pickers' hand-over, the
// prescription lock, the card and name fields and the grid's key-up check. The rules live in
// VisitLoad, DocumentImporter, PrescriptionLock and CheckCurrentLine; this file wires them to the
// window's controls.
#include "cards/cardcheck.h"
#include "cards/cardinput.h"
#include "cards/ewallet.h"
#include "charging/documentimport.h"
#include "charging/feeentrywindow.h"
#include "charging/linecheck.h"
#include "charging/orderpickers.h"
#include "charging/prescriptionlock.h"
#include "charging/visitload.h"
#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/loadedparameters.h"
#include "foundation/parametercache.h"
#include "foundation/session.h"
#include "foundation/text/dates.h"
#include "foundation/text/numbers.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The value is trimmed first, so a padded "Y " counts as on. Anything else, an empty value or a
// lower-case "y" included, is off.
bool isOn(const QString& v) { return v.trimmed() == QLatin1String("Y"); }

// Key-up of the grid and activation of the window: the two events the window itself does not route.
class FeeEntryVisitEvents : public QObject {
public:
    // The window is the QObject parent and so deletes this filter. Both pointers are borrowed.
    FeeEntryVisitEvents(TfrmMZSF_FYXX00_REG000* w, QWidget* grid) : QObject(w), w_(w), grid_(grid) {}
    // Installed on the window and on the grid, hence the tests on watched. It returns false so
    // that both widgets still get their events and this class only listens in.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyRelease && watched == grid_) {
            auto* ke = static_cast<QKeyEvent*>(event);
            // A key held down sends repeated release events. Skipping them runs the line check
            // once, when the key is really let go.
            if (!ke->isAutoRepeat()) w_->SGridSFXM00KeyUp();
        } else if (event->type() == QEvent::WindowActivate && watched == w_) {
            w_->FormActivate();
        }
        return false;
    }

private:
    TfrmMZSF_FYXX00_REG000* w_;
    QWidget* grid_;
};

// A line edit is switched twice, by enabled state and by read-only state, so later code can change
// one without the other. The base colour follows the state: a locked field takes the button
// colour, which makes it look like part of the form.
void setEditable(QWidget* w, bool on) {
    w->setEnabled(on);
    if (auto* e = qobject_cast<QLineEdit*>(w)) e->setReadOnly(!on);
    QPalette p = w->palette();
    p.setColor(QPalette::Base, on ? QApplication::palette().color(QPalette::Base) : QApplication::palette().color(QPalette::Button));
    w->setPalette(p);
}

}  // namespace

// Must run after the window has built its layout, the grid and the name edits, and before
// LoadVisit(), which looks up the widgets made here by their object names. It also creates locks_,
// which ImportDocument() dereferences without a test.
void TfrmMZSF_FYXX00_REG000::SetupVisitParts() {
    locks_ = std::make_unique<PrescriptionLock>();
    // The parts are placed by position: item 0 of the window's layout has to be the header grid
    // and item 1 the tool row. If either has another layout type the cast gives null and the
    // widgets meant for it are left out or unplaced.
    auto* head = qobject_cast<QGridLayout*>(layout()->itemAt(0)->layout());
    auto* tools = qobject_cast<QHBoxLayout*>(layout()->itemAt(1)->layout());
    // The read-card button beside the registration/card number.
    QLineEdit* card = Edit(QStringLiteral("edMZH000"));
    BitBtn1_ = new QPushButton(QStringLiteral("读卡(&R)"), this);
    BitBtn1_->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1_->setAutoDefault(false);
    BitBtn1_->setFocusPolicy(Qt::NoFocus);
    if (head) {
        // The card edit gives up its grid cell to a row that holds the edit and the button. Its
        // position has to be read before removeWidget(), because the index means nothing once the
        // edit has left the layout.
        int idx = head->indexOf(card), row = 0, col = 0, rs = 0, cs = 0;
        if (idx >= 0) {
            head->getItemPosition(idx, &row, &col, &rs, &cs);
            head->removeWidget(card);
            auto* box = new QHBoxLayout;
            box->setContentsMargins(0, 0, 0, 0);
            box->addWidget(card, 1);
            box->addWidget(BitBtn1_);
            head->addLayout(box, row, col);
        }
        // The read-only copy of the insurance class, in the same place.
        auto* copy = new QLineEdit(this);
        copy->setObjectName(QStringLiteral("edYBMC00_1"));
        copy->setReadOnly(true);
        copy->hide();
        // The copy shares one cell with edYBMC00. They don't overlap on screen because LoadVisit()
        // shows one and hides the other, depending on SF_GFBRXJJSSFKXFB.
        idx = head->indexOf(findChild<QWidget*>(QStringLiteral("edYBMC00")));
        if (idx >= 0) {
            head->getItemPosition(idx, &row, &col, &rs, &cs);
            head->addWidget(copy, row, col);
        }
    }
    SetupCardEdit(BitBtn1_, card);
    if (tools) {
        auto* special = new QPushButton(QStringLiteral("特困特殊处理"), this);
        special->setObjectName(QStringLiteral("btnTKTSCL"));
        special->setAutoDefault(false);
        special->setFocusPolicy(Qt::NoFocus);
        special->hide();
        // Inserting at count() - 1 keeps the row's last item last. With items A, B, C the button
        // gives A, B, button, C, and the check box then gives A, B, button, box, C.
        tools->insertWidget(tools->count() - 1, special);
        auto* noSend = new QCheckBox(QStringLiteral("不发送医保"), this);
        noSend->setObjectName(QStringLiteral("chkBFSYB"));
        noSend->hide();
        tools->insertWidget(tools->count() - 1, noSend);
    }
    connect(BitBtn1_, &QPushButton::clicked, this, &TfrmMZSF_FYXX00_REG000::BitBtn1Click);
    connect(card, &QLineEdit::textChanged, this, &TfrmMZSF_FYXX00_REG000::edMZH000Change);
    // The two name edits mirror each other. The comparison ends the exchange after one step and
    // spares the edit being typed in a setText(), which would move its cursor to the end.
    connect(edBRXM00_, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (edBRXM001_->text() != t) edBRXM001_->setText(t);
    });
    connect(edBRXM001_, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (edBRXM00_->text() != t) edBRXM00_->setText(t);
    });
    auto* events = new FeeEntryVisitEvents(this, grid_);
    grid_->installEventFilter(events);
    installEventFilter(events);
}

// A snapshot of the window's state, built anew for each import. The loaded fee class and centre
// kind travel beside the current ones, because the current ones can change after the visit was
// read.
DocumentImportContext TfrmMZSF_FYXX00_REG000::ImportContext() const {
    DocumentImportContext c;
    c.feeClassNo = Edit(QStringLiteral("edFBBH00"))->text();
    c.feeClassName = Edit(QStringLiteral("edFBMC00"))->text();
    c.registrationNo = Edit(QStringLiteral("edMZH000"))->text().trimmed();
    c.patientId = PatientId;
    // The cash account is category 0 whatever the site calls it ("现金结算", "门诊费用").
    c.cashAccount = AccountCategory == 0;
    c.insuranceId = InsuranceId;
    c.centreKind = InsuranceCentreKind;
    c.patientKind = InsurancePatientKind;
    c.loadedFeeClassNo = LoadedFeeClassNo;
    c.loadedCentreKind = LoadedCentreKind;
    c.letterCodedSite = model_.settings.letterCodedSite;
    c.schemeFeeClassName = SchemeFeeClassName;
    c.fullSelfPayLines = SchemeFullSelfPay;
    c.hospitalCodes = SchemeHospitalCodes;
    c.insuredOnlyByScheme = SchemeInsuredByName;
    c.schemeRows = model_.settings.schemeRows;
    return c;
}

// It can be const because it writes the global FeeEntryShared and not the window. The global
// doesn't follow later changes, so call this again after changing one of the four values.
// LoadVisit() does so before it opens a special-disease dialog and again after the choice.
void TfrmMZSF_FYXX00_REG000::PublishSharedValues() const {
    FeeEntryShared.InsuranceKind = InsuranceKind;
    FeeEntryShared.InsuranceClassName = InsuranceClassName;
    FeeEntryShared.SpecialDiseaseCode = SpecialDiseaseCode;
    FeeEntryShared.VisitSpecialDiseaseCode = VisitSpecialDiseaseCode;
}

bool TfrmMZSF_FYXX00_REG000::IsPrescriptionListed(const QString& docNo) const {
    return DocumentImporter::IsPrescriptionListed(model_, docNo);
}
bool TfrmMZSF_FYXX00_REG000::IsOrderListed(const QString& docNo) const { return DocumentImporter::IsOrderListed(model_, docNo); }

// The callers pass kind "0" for a prescription, "1" for an order and "2" for the registration-fee
// document. The importer works on the model, not on the edits, so the header is copied first.
// Database errors are shown here and don't reach the caller, which lets a loop over several
// documents go on after one fails.
void TfrmMZSF_FYXX00_REG000::ImportDocument(const QString& docNo, const QString& kind) {
    LastImportedDocNo = docNo;
    LastImportedDocMarker = QStringLiteral("0");
    CopyHeaderToModel();
    DocumentImporter importer(model_, *locks_);
    importer.message = [this](const QString& caption, const QString& text) { ShowBox(caption, text); };
    // A full copy of the rows, taken before the importer touches them. Together with the cursor
    // position it is what the error branch below puts back.
    const FeeGridRows before = model_.rows;
    const int row = model_.CurrentRow, col = model_.CurrentCol;
    // Starting at Refused means that a database error counts as not imported, so the lock release
    // further down applies to it too.
    DocumentImporter::Outcome o = DocumentImporter::Outcome::Refused;
    try {
        o = importer.Import(ImportContext(), docNo, kind);
    } catch (const EDatabaseError& e) {
        model_.rows = before;  // a document comes in whole or not at all
        model_.CurrentRow = row;
        model_.CurrentCol = col;
        ShowDbError(QStringLiteral("错误"), QStringLiteral("导入单据失败"), e.message());
    }
    // Numbers are collected over all imports of this window, each of them once.
    for (const QString& n : importer.DecoctionDosesToClear)
        if (!DecoctionDosesToClear.contains(n)) DecoctionDosesToClear << n;
    if (o == DocumentImporter::Outcome::BadParameter) {
        DecoctionCodeBad = true;
        btnOK_->hide();
    }
    // A prescription that did not come in is not held (the load locks the visit's at once).
    if (o != DocumentImporter::Outcome::Imported && kind == QLatin1String("0") && locks_->Holds(docNo) &&
        !IsPrescriptionListed(docNo)) {
        // The listed test above matters for a prescription that was already in the grid: it was
        // not imported now, but its rows are still there and must keep their lock. A failed
        // release is reported and the import ends normally.
        try {
            locks_->Release({docNo});
        } catch (const EDatabaseError& e) {
            ShowDbError(QStringLiteral("错误"), QStringLiteral("处方解锁失败"), e.message());
        }
    }
    // LoadVisit() may import many documents and redraws once when it ends. Outside a load each
    // import has to redraw by itself.
    if (!loadingVisit_) RefreshGrid();
    if (o == DocumentImporter::Outcome::AlreadyListed) grid_->setFocus();
}

namespace {

// A new empty input row when the current row is the last and in use; the cursor to column 1.
void inputRow(FeeEntryModel& m) {
    // With 5 rows, the cursor on row 5 and row 5 in use, row 6 is added and the cursor goes to row
    // 6, column 1. On an unused row only the column changes. On a used row above the last one
    // nothing moves.
    const int last = m.rows.LastRow();
    if (m.CurrentRow >= last && m.rows.InUse(last)) {
        m.rows.AppendRow();
        m.CurrentRow = m.rows.LastRow();
        m.CurrentCol = 1;
    } else if (!m.rows.InUse(m.CurrentRow)) {
        m.CurrentCol = 1;
    }
}

}  // namespace

// The header edits must hold the walk-in values before LoadVisit() runs, because the load keeps
// copies of the fee class and insurance class texts and imports with them.
void TfrmMZSF_FYXX00_REG000::PrepareWalkIn() {
    // the visit-number edit takes the visit card of a walk-in
    const bool cards = LoadedParameters.SF_SFSYICK.trimmed() != QLatin1String("N");
    QLineEdit* card = Edit(QStringLiteral("edMZH000"));
    card->setReadOnly(cards);
    BitBtn1_->setVisible(cards);
    if (auto* label = findChild<QLabel*>(QStringLiteral("Label7"))) label->setText(QStringLiteral("就诊卡"));
    // LoadVisit() reads the patient by PatientId and unlocks the number edit by VisitId, so ids
    // left from another visit would load that visit's data.
    PatientId = 0;
    VisitId = 0;
    for (const char* name : {"edMZH000", "edBRXM00", "edBRBLH0", "edGHKS00", "edJZKS00", "edJZYS00"})
        Edit(QString::fromLatin1(name))->clear();
    edXB0000_->setCurrentIndex(-1);
    edXB0000_->setEditText(QString());
    Edit(QStringLiteral("edFBBH00"))->setText(QStringLiteral("1"));
    Edit(QStringLiteral("edFBMC00"))->setText(QStringLiteral("自费"));
    Edit(QStringLiteral("edYBMC00"))->setText(QStringLiteral("自费"));
    Edit(QStringLiteral("edGHLB00"))->setText(QStringLiteral("未挂号"));
    Edit(QStringLiteral("edBRLB00"))->setText(QStringLiteral("现金结算"));
    Edit(QStringLiteral("edCSRQ00"))->setText(QStringLiteral("2000年01月01日"));
    walkIn_ = true;
    LoadVisit(0);
    // Set a second time because LoadVisit() makes this edit writable when VisitId is 0. Without it
    // the number could be typed at a site that takes it from the card.
    card->setReadOnly(cards);
}

// The argument is the account category to load under, 0 being cash. Patient, insurance class,
// limits and special disease come first, since the imports read them through ImportContext(). Then
// come the unbilled documents, and last the balances, with a cash visit leaving early. Later steps
// may still move an account visit to cash and reprice what was imported.
void TfrmMZSF_FYXX00_REG000::LoadVisit(int c) {
    loadingVisit_ = true;
    // A scope guard: the load has several returns and may also be left by an exception. However it
    // ends, the destructor clears loadingVisit_ and draws the grid. If the flag stayed set, later
    // imports would no longer refresh the grid.
    struct Drawn {
        TfrmMZSF_FYXX00_REG000* w;
        ~Drawn() {
            w->loadingVisit_ = false;
            w->RefreshGrid();
        }
    } drawn{this};
    auto* wallet = Edit(QStringLiteral("edDZQB"));
    wallet->setText(QStringLiteral("0"));
    // Both start at the argument, but steps below set AccountCategory to 0 on their own. Those
    // assignments leave VisitAccountCategory at the category the visit was opened with.
    VisitAccountCategory = AccountCategory = c;
    // This value and the ones below are defaults. The rule code and the catalogue limit are
    // replaced further down only when a patient kind is found, so they hold for a visit without
    // one.
    InsurancePatientKind = QStringLiteral("0");
    CategoryRuleCode = QStringLiteral("990000000000");
    CatalogueLimit = 1;
    IsCategoryC = QStringLiteral("N");
    const TLoadedParameters& P = LoadedParameters;
    const QString site = SiteHospitalId.isEmpty() ? LoginSession.HospitalId : SiteHospitalId;
    // The comparison goes by character code and digits come before letters: "A01" gives true,
    // "3501" gives false. An empty id gives false.
    model_.settings.letterCodedSite = !site.isEmpty() && site >= QStringLiteral("A");
    Edit(QStringLiteral("edMZH000"))->setReadOnly(VisitId != 0);
    // A plain return is enough here, since the guard above still clears the loading flag and draws
    // the grid.
    if (!VisitFieldsReset()) return;

    // The patient, the insurance class and the patient kind.
    const VisitLoad::Patient pat = VisitLoad::ReadPatient(PatientId);
    model_.FeeClass = pat.feeClass;
    InsuranceCardNo = pat.insuranceCardNo;
    InsuranceId = pat.insuranceId;
    InsuranceKind = pat.insuranceKind;
    InsurancePatientKind = pat.found ? pat.patientKind : QStringLiteral("0");
    PatientStateText = pat.stateText;
    ContractUnitName = pat.contractUnit;
    PatientFeeClass = pat.feeClass;
    PatientAddress = pat.address;
    PatientPhone = pat.phone;
    PatientIdDocumentNo = pat.idDocumentNo;
    // The reads depend on each other in this order: the patient gives the insurance kind, the kind
    // gives the insurance class with its centre, and the centre together with the patient kind
    // gives the rule code and the catalogue limit.
    const VisitLoad::InsuranceClass cls = VisitLoad::ReadInsuranceClass(InsuranceKind, pat.feeClass);
    InsuranceClassName = cls.name;
    InsuranceCentreKind = cls.centreKind;
    IsNewRuralScheme = cls.newRural;
    const VisitLoad::PatientKind kind = VisitLoad::ReadPatientKind(InsuranceCentreKind, InsurancePatientKind);
    if (kind.found) {
        CategoryRuleCode = kind.ruleCode;
        CatalogueLimit = kind.catalogueLimit;
    }
    IsCategoryC = InsurancePatientKind == QLatin1String("C") ? QStringLiteral("Y") : QStringLiteral("N");
    PublishSharedValues();
    PatientRead();

    // The state the visit came with. ImportContext() hands two of these values on next to the
    // current ones, so they must be taken before anything changes the class.
    LoadedInsuranceClassText = edYBMC00_->text();
    LoadedFeeClassNo = Edit(QStringLiteral("edFBBH00"))->text();
    LoadedFeeClassName = Edit(QStringLiteral("edFBMC00"))->text();
    LoadedCentreKind = InsuranceCentreKind;
    LoadedInsuranceKind = InsuranceKind;
    LoadedPatientKind = InsurancePatientKind;
    auto* classCopy = Edit(QStringLiteral("edYBMC00_1"));
    classCopy->setText(LoadedInsuranceClassText);

    findChild<QWidget*>(QStringLiteral("btnTKTSCL"))
        ->setVisible(model_.settings.letterCodedSite && LoadedInsuranceClassText.contains(QStringLiteral("特困")));
    const bool classEditable = isOn(P.SF_GFBRXJJSSFKXFB);
    findChild<QWidget*>(QStringLiteral("edYBMC00"))->setVisible(classEditable);
    classCopy->setVisible(!classEditable);

    // The credit ceiling.
    auto* ceiling = Edit(QStringLiteral("edJZSX"));
    // A ceiling can be typed when the parameter is on and the fee class is neither 1 nor 3. The
    // model is told through breakdownVisible whether the panel shows, because it has no access to
    // the widgets.
    if (isOn(P.SF_SFSYJZSX) && pat.feeClass != 1 && pat.feeClass != 3) {
        Panel10_->show();
        setEditable(ceiling, true);
        model_.DrugDefaultRatio = cls.drugDefaultRatio;
        model_.settings.breakdownVisible = true;
    } else {
        ceiling->setReadOnly(true);
        setEditable(ceiling, false);
        // setEditable() has just disabled the edit as well as greyed it. Enabling it again leaves
        // a read-only field whose text can still be selected.
        ceiling->setEnabled(true);
        Panel10_->hide();
        model_.settings.breakdownVisible = false;
    }

    const bool insured = !InsuranceId.isEmpty() && InsuranceId != QLatin1String("0");
    auto* noSend = findChild<QCheckBox*>(QStringLiteral("chkBFSYB"));
    if (insured) {
        btnYJS000_->show();
        const bool sameCard = InsuranceCardNo == InsuranceId;
        const bool rural = IsNewRuralScheme == QLatin1String("1");
        noSend->setVisible(isOn(P.SF_MZJSSFXSBFSYB) || IsCategoryC == QLatin1String("Y") || sameCard || rural);
        // For these two kinds of patient the box starts ticked when the parameter reads "N" and
        // unticked otherwise.
        if (sameCard || rural)
            noSend->setChecked(GetCS(QStringLiteral("SF_SFXNHBFSYBBDG"), QStringLiteral("N")).trimmed() == QLatin1String("N"));
        // Comes after the parameter so that category C ends ticked whatever the parameter says. A
        // special disease chosen further down unticks the box again.
        if (IsCategoryC == QLatin1String("Y")) noSend->setChecked(true);
    }

    // Caption and account list.
    const QString name = edBRXM00_->text().trimmed().isEmpty() ? edBRXM001_->text().trimmed() : edBRXM00_->text().trimmed();
    if (Mode == QStringLiteral("收费登记")) {
        if (model_.settings.letterCodedSite && pat.feeClass == 3 && InsuranceKind == QLatin1String("1")) {
            DbQuery q(&dm().DBHis);
            q.SetSql(QStringLiteral("select SP_SF_PTYBBRZFJE(cast(:id as numeric)) as Result"));
            q.Bind(QStringLiteral("id"), PatientId);
            q.Open();
            // An empty result leaves InsuredSelfPayText as it was, and the caption shows that
            // text.
            if (!q.IsEmpty() && !q.Field(0).AsString().isEmpty()) InsuredSelfPayText = q.Field(0).AsString();
            setWindowTitle(QStringLiteral("费用登记 -- [") + InsuredSelfPayText + QStringLiteral(" 、姓名:") + name +
                           QStringLiteral("、类别:医保]"));
        } else {
            setWindowTitle(QStringLiteral("门诊病人费用登记 -- [医保账户余额:") + Edit(QStringLiteral("edGRZHYE"))->text().trimmed() +
                           QStringLiteral(" 、姓名:") + name + QStringLiteral("、类别:") + PatientStateText +
                           QStringLiteral("、单位:") + ContractUnitName + QStringLiteral("]"));
        }
        // Choosing the entry here only reflects the loaded visit. Without the blocker the list
        // would signal a change as if the user had switched accounts in the middle of the load.
        const QSignalBlocker block(edYJJZH0_);
        // With a card number, or with XT_BRBYKFB not 0, the list follows the category text in
        // edBRLB00, and a text that is not in the list leaves the selection alone. Otherwise it
        // works the other way round: the visit goes to cash and edBRLB00 takes the list's text.
        if (!Edit(QStringLiteral("edBRICKH"))->text().trimmed().isEmpty() || P.XT_BRBYKFB != 0) {
            const int i = edYJJZH0_->findText(Edit(QStringLiteral("edBRLB00"))->text().trimmed());
            if (i >= 0) edYJJZH0_->setCurrentIndex(i);
        } else {
            AccountCategory = 0;
            Edit(QStringLiteral("edBRLB00"))->setText(edYJJZH0_->currentText());
        }
        sptZHLBMC_->setText(QStringLiteral("账户类别"));
        // FeeEntryInvoicingStatus is a hook that may be unset, so it is tested before the call.
        if (isOn(P.SF_SFQYCZPJKPJK) && isOn(P.SF_QYKPXT) && FeeEntryInvoicingStatus)
            setWindowTitle(windowTitle() + FeeEntryInvoicingStatus(1));
    } else {
        sptZHLBMC_->setText(QStringLiteral("账 户(&Z)"));
    }
    AccountCategoryLabelled();

    // The special disease of an insured visit.
    SpecialDiseaseCode.clear();
    // The codes are emptied first so that a skipped or cancelled question leaves nothing behind
    // from an earlier visit. The reads of unbilled documents below receive them as arguments.
    VisitSpecialDiseaseCode.clear();
    VisitSpecialDiseaseNo.clear();
    VisitSpecialDiseaseOnRecord.clear();
    const QString regNo = Edit(QStringLiteral("edMZH000"))->text().trimmed();
    if (AsksSpecialDisease && pat.feeClass == 3 && isOn(P.SF_YBJSSAZTSBZ) && isOn(P.SF_FYJSSFXXZTSBZ) &&
        !model_.settings.letterCodedSite) {
        const auto listed = VisitLoad::ReadVisitSpecialDiseases(PatientId, regNo);
        const QString first = listed.isEmpty() ? QString() : listed.first().code;
        PublishSharedValues();
        // With no disease or one on record the input box opens with that code, or empty. From two
        // on, the user picks from a list.
        if (listed.size() < 2) {
            std::optional<QString> chosen;
            // An unset hook counts as a cancelled dialog: chosen stays empty and no code is set.
            if (FeeEntrySpecialDiseaseDialogs.inputBox)
                chosen = FeeEntrySpecialDiseaseDialogs.inputBox(first, regNo, InsuranceKind);
            if (chosen) {
                SpecialDiseaseCode = VisitSpecialDiseaseCode = *chosen;
                // The code entered stays in SpecialDiseaseCode; the two visit values are decided
                // here. Say "A1" is on record and "B2" was entered. With the parameter on,
                // SpecialDiseaseCode is "B2" and both visit values are "A1". With it off,
                // SpecialDiseaseCode is "B2" and both visit values are empty.
                if (isOn(P.SF_TSBZ_SFZJSBTSBZFY)) VisitSpecialDiseaseNo = VisitSpecialDiseaseCode = first;
                else VisitSpecialDiseaseNo = VisitSpecialDiseaseCode = QString();
            }
            // Kept even when the dialog was cancelled. The decision about importing orders
            // compares it with SpecialDiseaseCode.
            VisitSpecialDiseaseOnRecord = first;
        } else {
            std::optional<std::pair<QString, QString>> chosen;
            if (FeeEntrySpecialDiseaseDialogs.picker) chosen = FeeEntrySpecialDiseaseDialogs.picker(PatientId, regNo, InsuranceKind);
            if (chosen) {
                SpecialDiseaseCode = chosen->first;
                VisitSpecialDiseaseNo = VisitSpecialDiseaseCode = chosen->second;
            }
        }
        // A visit with a special disease is sent to the insurance unless the user ticks the box
        // again. This also undoes a tick set earlier in the load, and the switch to cash further
        // down reads the box.
        if (!SpecialDiseaseCode.trimmed().isEmpty()) noSend->setChecked(false);
        PublishSharedValues();
    }

    // The visit's unbilled prescriptions and orders.
    const QString normalText = QApplication::palette().color(QPalette::WindowText).name();
    // Red on a picker button tells the user that unbilled documents are waiting which were not
    // imported by themselves. The normal colour has to be written out, since the style sheet would
    // otherwise keep the red of an earlier visit.
    auto paint = [](QPushButton* b, bool red, const QString& normal) {
        b->setStyleSheet(red ? QStringLiteral("color: red;") : QStringLiteral("color: %1;").arg(normal));
    };
    const auto prescriptions = VisitLoad::ReadUnbilled(PatientId, regNo, QStringLiteral("0"), VisitSpecialDiseaseNo,
                                                       SpecialDiseaseCode, VisitSpecialDiseaseCode);
    // With this parameter on, prescriptions are not brought in by the load. The user fetches them
    // through the button.
    if (isOn(P.SF_FYDJXZCFD)) {
        paint(SpeedButton1_, !prescriptions.isEmpty(), normalText);
    } else {
        // Locks go with charging in cash; SetPrescriptionLock() releases them for other
        // categories. A single prescription gains nothing from a combined statement and is left to
        // its import.
        if (AccountCategory == 0 && prescriptions.size() > 1) {
            // The visit's locks in one statement; the imports then check the skin test and let go
            // of what they refuse.
            QStringList numbers;
            for (const auto& d : prescriptions) numbers << d.number;
            // A failure here is shown but doesn't end the load: each prescription below still goes
            // through its own import.
            try {
                locks_->Take(numbers);
            } catch (const EDatabaseError& e) {
                ShowDbError(QStringLiteral("错误"), QStringLiteral("处方锁定失败"), e.message());
            }
        }
        for (const auto& d : prescriptions) ImportDocument(d.number, QStringLiteral("0"));
    }
    const auto orders = VisitLoad::ReadUnbilled(PatientId, regNo, QStringLiteral("1"), VisitSpecialDiseaseNo,
                                                SpecialDiseaseCode, VisitSpecialDiseaseCode);
    // Orders come in by themselves when the general parameter is on, or for fee class 3 with the
    // second parameter when the visit has a special disease number or the code on record equals
    // the chosen one. Both sides being empty doesn't count as equal.
    const bool ordersIn = isOn(P.SF_SFZDTJYJD) ||
                          (pat.feeClass == 3 && isOn(P.SF_YBBRTSBZSFXSYJXM) &&
                           (!VisitSpecialDiseaseNo.isEmpty() ||
                            (!VisitSpecialDiseaseOnRecord.isEmpty() && VisitSpecialDiseaseOnRecord == SpecialDiseaseCode)));
    if (ordersIn) {
        for (const auto& d : orders) {
            ImportDocument(d.number, QStringLiteral("1"));
            // An order may have a treatment prescription of its own. It is brought in directly
            // after the order, so that the two stand together.
            if (!d.treatmentPrescription.isEmpty()) ImportDocument(d.treatmentPrescription, QStringLiteral("0"));
        }
    } else {
        paint(SpeedButton2_, !orders.isEmpty(), normalText);
    }

    if (model_.settings.letterCodedSite && LoadedFeeClassName.contains(QStringLiteral("市公医"))) PublicMedicalListSequence(PatientId);
    // Gives the steps below and the user a row to write in, since the imports may have filled the
    // last one.
    inputRow(model_);

    // The test is on the argument and not on AccountCategory, which may have been set to 0 above.
    // A visit opened under an account therefore still reads its balances below.
    if (c == 0) {
        Edit(QStringLiteral("edZHYE00"))->setText(QStringLiteral("0.00"));
        Edit(QStringLiteral("edYXQF00"))->setText(QStringLiteral("0.00"));
        InsuranceAccountBalance = Money();
        FeeGridRows& rows = model_.rows;
        for (const VisitLoad::AccountFeeLine& l : VisitLoad::ReadRegFeeOnAccount(regNo)) {
            // The first line goes into the empty input row; each further line appends a row of its
            // own. Without the test a line would overwrite the one before it.
            if (rows.InUse(model_.CurrentRow)) {
                rows.AppendRow();
                model_.CurrentRow = rows.LastRow();
            }
            const int r = model_.CurrentRow;
            // The position in this list is the column number, 0 to 13, so an entry can't be added
            // or moved without shifting the columns after it. The ratio stands in column 13.
            const QStringList cells = {kRegFeeOnAccount, l.name, l.spec, l.unit, l.price, l.qty, l.amount, l.cash,
                                       l.account, l.other, QStringLiteral("0.00"), l.dept, l.doctor, l.ratio};
            for (int col = 0; col < cells.size(); ++col) rows.SetCell(col, r, cells[col]);
            rows.SetHidden(FeeHid::ItemId, r, l.docNo);
            rows.SetHidden(FeeHid::PriceEditable, r, QStringLiteral("0"));
            const Money amount = Money::fromDbText(l.amount);
            // a line of amount 0 is nobody's to pay: the patient's ratio 1, the other party's 0
            auto share = [&](const QString& part, const char* whenZero) {
                // The ratio is the part divided by the amount, with up to six significant digits:
                // 5.00 of 20.00 gives "0.25" and 10.00 of 30.00 gives "0.333333". The zero test
                // also keeps the division from running on an amount of 0.
                return amount.isZero() ? QString::fromLatin1(whenZero)
                                       : QString::number(Money::fromDbText(part).toDouble() / amount.toDouble(), 'g', 6);
            };
            rows.SetHidden(FeeHid::Ratio, r, share(l.cash, "1"));
            rows.SetHidden(FeeHid::OtherRatio, r, share(l.other, "0"));
            rows.SetHidden(FeeHid::InvoiceItemName, r, l.invoiceItem);
            rows.SetHidden(FeeHid::ItemCode, r, l.itemId);
        }
        inputRow(model_);  // the grid keeps its empty input row after them
        // A site can have the balance shown on a cash visit too. It is read from account category
        // 1 and replaces the 0.00 set above.
        if (GetCS(QStringLiteral("SF_XJJZSFSYYJJ"), QStringLiteral("N")).trimmed() == QLatin1String("Y")) {
            const VisitLoad::Account a = VisitLoad::ReadAccount(PatientId, 1);
            Edit(QStringLiteral("edZHYE00"))->setText((a.cash + a.transfer).toString(2));
        }
        RefreshGrid();
        return;
    }

    // An account visit.
    Edit(QStringLiteral("edFPXH00"))->setEnabled(false);
    findChild<QWidget*>(QStringLiteral("sptFPXH00"))->setEnabled(false);
    const bool insuranceItems = isOn(P.SF_SFXMYBJK);
    // Selects by the visible text. Like selectCash, it only moves the list, with signals blocked;
    // the caller has to set AccountCategory and start any repricing itself.
    auto selectAccount = [this](const QString& text) {
        const QSignalBlocker block(edYJJZH0_);
        const int i = edYJJZH0_->findText(text);
        if (i >= 0) edYJJZH0_->setCurrentIndex(i);
    };
    // Cash is found by the entry's data value 0, because its text differs between sites.
    auto selectCash = [this] {
        const QSignalBlocker block(edYJJZH0_);
        const int i = edYJJZH0_->findData(0);
        if (i >= 0) edYJJZH0_->setCurrentIndex(i);
    };
    // Insured patients are charged in cash from the start at sites with this pair of settings. The
    // entry's text comes from the category table's row 0.
    if (insuranceItems && P.SF_XMYBFYDJSFKXZHLX.trimmed() == QLatin1String("N") && insured) {
        DbQuery q(&dm().DBHis);
        q.SetSql(QStringLiteral("select JFLBMC from BM_BRJFLB where JFLBID = 0"));
        q.Open();
        if (!q.IsEmpty()) selectAccount(q.Field(0).AsString().trimmed());
        AccountCategory = 0;
    }
    // Decides whose account is read: the visit's own category, or AgentAccountCategory when the
    // window is in another mode or there is neither a card nor the parameter that replaces it.
    const bool ownCategory = Mode == QStringLiteral("特约病人费用登记") ||
                             (Mode == QStringLiteral("收费登记") &&
                              (!Edit(QStringLiteral("edBRICKH"))->text().trimmed().isEmpty() || P.XT_BRBYKFB != 0));
    const VisitLoad::Account a = VisitLoad::ReadAccount(PatientId, ownCategory ? c : AgentAccountCategory);
    // The account's name is not selected for an insured patient under these settings unless the
    // second one is "Y". Otherwise it would undo the cash selection made above.
    if (!(insuranceItems && P.SF_XMYBFYDJSFKXZHLX.trimmed() != QLatin1String("Y") && insured) && a.found) selectAccount(a.name);
    const bool withInsurance = isOn(P.SF_YBGRZHZWYXQFJE);
    Edit(QStringLiteral("edZHYE00"))->setText((a.cash + a.transfer).toString(2));
    // Arrears of 50.00 and an insurance balance of 30.00 show as 80.00 when the parameter adds the
    // two, and as 50.00 when it doesn't.
    Edit(QStringLiteral("edYXQF00"))->setText((withInsurance ? a.arrears + a.insuranceBalance : a.arrears).toString(2));
    // The insurance balance is kept apart only when it was not already added to the figure above,
    // so it can't be counted twice. In the example it is 30.00 when not added and its own
    // parameter is on, and otherwise 0.
    InsuranceAccountBalance =
        GetCS(QStringLiteral("SF_MZBRFYDJSFSYYBZHYE"), QStringLiteral("N")).trimmed() == QLatin1String("Y") && !withInsurance
            ? a.insuranceBalance
            : Money();
    const bool regFeeCash = isOn(P.SF_YJJGHZXJ);
    const bool sameCard = InsuranceCardNo == InsuranceId;
    const bool rural = IsNewRuralScheme == QLatin1String("1");
    // The category has to be 0 before SetPrescriptionLock() is called, because that method reads
    // it to choose between taking and releasing the locks.
    if (pat.feeClass == 3 && !sameCard && !rural && IsCategoryC == QLatin1String("N") && regFeeCash) {
        AccountCategory = 0;
        selectCash();
        SetPrescriptionLock();  // the documents already in the grid are now charged in cash
    }
    // The counterpart of the case above for the patients it leaves out: same card number, category
    // C or rural scheme. They go to cash when a special disease was chosen and the visit is not
    // held back from the insurance. The two conditions exclude each other.
    if (!SpecialDiseaseCode.trimmed().isEmpty() && pat.feeClass == 3 && !noSend->isChecked() &&
        (sameCard || IsCategoryC == QLatin1String("Y") || rural) && regFeeCash) {
        AccountCategory = 0;
        selectCash();
        ChangeAccountCategory();
    }
    // RegFeeImported is 1 once SwitchRegistrationFeeDocument() has run for a switch to cash, so
    // the document is not asked for again. When the call fails its message has already been shown,
    // and the load stops without the wallet and the ceiling reminder.
    if (pat.feeClass == 3 && regFeeCash && AccountCategory == 0 && RegFeeImported != 1) {
        if (!SwitchRegistrationFeeDocument(false)) {
            RefreshGrid();
            return;
        }
    }
    InsuranceCardKind = QStringLiteral("0");
    const bool walletOn = P.SF_SFQYDZQB.trimmed() == QLatin1String("1");
    if (walletOn) InsuranceCardKind = VisitLoad::ReadInsuranceCardKind(PatientId);
    if (walletOn && InsuranceCardKind == QLatin1String("1")) {
        // The balance is read once at most. With the parameter on, a successful read moves the
        // visit to cash, and a failed one leaves the account as it is. With it off, the second
        // branch reads the balance just to show it.
        if (isOn(P.SF_YXSYDZQB) && ReadEWalletBalance()) {
            selectCash();
            AccountCategory = 0;
            Edit(QStringLiteral("edBRLB00"))->setText(edYJJZH0_->currentText());
            ChangeAccountCategory();
        } else if (!isOn(P.SF_YXSYDZQB)) {
            ReadEWalletBalance();
        }
    }
    if (!P.SF_SFTSJZSX.trimmed().isEmpty()) {
        const QString reminder = VisitLoad::CeilingReminder(VisitId, P.SF_SFTSJZSX);
        if (!reminder.isEmpty()) ShowInfoBox(reminder);
    }
    RefreshGrid();
}

// Returns false when the document could not be obtained, and true when it is in the grid or none
// is due. With fromSwitch the rows of the earlier document are removed first, because the account
// category has changed under them.
bool TfrmMZSF_FYXX00_REG000::SwitchRegistrationFeeDocument(bool fromSwitch) {
    if (fromSwitch) {
        // Every registration-fee-document row goes; the document is asked for again below.
        for (int pass = 0; pass < 500; ++pass) {
            int found = 0;
            for (int r = model_.rows.LastRow(); r >= 1; --r)
                if (model_.rows.Hidden(FeeHid::DocKind, r).trimmed() == QLatin1String("2")) {
                    model_.DeleteGridRow(r);
                    ++found;
                }
            if (!found) break;
        }
        // The document belongs to a cash visit. After a switch to an account, removing its rows is
        // all there is to do.
        if (AccountCategory != 0) {
            RefreshGrid();
            return true;
        }
    }
    // Declared outside the try block because the catch branch needs what the procedure reported
    // before the exception was thrown.
    QString message, detail;
    qint64 doc = 0;
    try {
        // A short unit of its own: the document is the visit's, whichever window asks.
        dm().RunShortTransaction([&](DbQuery& q) {
            q.SetSql(QStringLiteral("call SP_SF_YJJGHZXJ_EDIT00(cast(:ghid as numeric), 0, null, null, null)"));
            q.Bind(QStringLiteral("ghid"), VisitId);
            q.Open();
            doc = q.FieldByName(QStringLiteral("ad_djh000")).AsString().toLongLong();
            message = q.FieldByName(QStringLiteral("as_yhmsg0")).AsString().trimmed();
            detail = q.FieldByName(QStringLiteral("as_sysmsg")).AsString();
            // The procedure reports a refusal as text in its result. Throwing turns that into a
            // failure of the whole unit and leads to the catch branch, where the text is shown.
            if (!message.isEmpty()) throw EDatabaseError(message, QString());
        });
    } catch (const EDatabaseError& e) {
        MessageText = message.isEmpty() ? e.message() : message;
        DetailText = detail;
        ShowDetailMessage(QStringLiteral("操作失败"), MessageText, DetailText);
        return false;
    }
    RegFeeDocNo = doc;
    // A number of 0 means that there is nothing to charge. That counts as success, and the input
    // row and the redraw follow all the same.
    if (RegFeeDocNo > 0) ImportDocument(QString::number(RegFeeDocNo), QStringLiteral("2"));
    inputRow(model_);
    if (fromSwitch) RegFeeImported = 1;
    RefreshGrid();
    return true;
}

// GetWalletCardInfo() answers 0 on success and gives the balance in fen: 1250 is shown as "12.50".
// On failure the field goes back to "0", so no balance of an earlier patient stays on screen.
bool TfrmMZSF_FYXX00_REG000::ReadEWalletBalance() {
    QString text;
    int fen = 0;
    if (GetWalletCardInfo(LoginSession.HospitalId, 2, text, fen) != 0) {
        Edit(QStringLiteral("edDZQB"))->setText(QStringLiteral("0"));
        return false;
    }
    Edit(QStringLiteral("edDZQB"))->setText(Money::fromFen(fen).toString(2));
    return true;
}

// The sequence is also written to the model's header, since pricing reads it there and not from
// the window. At other sites only the new-list mark is reset.
void TfrmMZSF_FYXX00_REG000::PublicMedicalListSequence(qint64 patientId) {
    PublicMedicalNewList = QStringLiteral("0");
    if (!model_.settings.letterCodedSite) return;
    const VisitLoad::PublicMedicalList l = VisitLoad::NextPublicMedicalList(patientId, AppClock::now().toString(QStringLiteral("yyyyMMdd")));
    PublicMedicalListSeq = l.sequence;
    PublicMedicalNewList = l.newList;
    model_.header.publicMedicalSeq = PublicMedicalListSeq;
}

// Tells SetPrescriptionLock() to put the whole amount of a line on cash. An id of "0" means no
// insurance, as in LoadVisit().
bool TfrmMZSF_FYXX00_REG000::LockRereadsAllCash() const {
    return !InsuranceId.trimmed().isEmpty() && InsuranceId.trimmed() != QLatin1String("0");
}

// Brings the locks and the prices of the listed prescriptions in line with AccountCategory, which
// must already hold its new value. Cash takes the locks, another category releases them, and the
// lines are then read again. Without prescriptions nothing is done, not even repricing.
void TfrmMZSF_FYXX00_REG000::SetPrescriptionLock() {
    const QStringList prescriptions = DocumentImporter::PrescriptionsInGrid(model_);
    if (prescriptions.isEmpty()) return;
    try {
        if (AccountCategory != 0) {
            locks_->Release(prescriptions);
        } else {
            const auto refused = locks_->Take(prescriptions);
            for (const PrescriptionLock::Refusal& r : refused) {
                ShowBox(QStringLiteral("系统提示"), PrescriptionLock::RefusalText(r));
                // Rows of a refused prescription are removed from the bottom up so that deleting
                // doesn't skip any. The kind is tested along with the number, since an order or a
                // registration-fee document could carry the same number and must stay. The list
                // taken at the top still names the refused prescription, but its lines then match
                // no row.
                for (int row = model_.rows.LastRow(); row >= 1; --row)
                    if (model_.rows.Cell(FeeCol::DocNo, row).trimmed() == r.prescription &&
                        model_.rows.Hidden(FeeHid::DocKind, row).trimmed() == QLatin1String("0"))
                        model_.DeleteGridRow(row);
            }
        }
        // The lines again at the prices of the new account.
        DbQuery q(&dm().DBHis);
        q.SetSql(QStringLiteral("select cfid00, LSDJ00, AMOUNT, ZFBL00, ZFJE00, JZJE00, GFJE00, QZFJE0 from VW_SF_CFMX00 "
                                "where CFLSH0 = any(string_to_array(:list, ',')::numeric[])"));
        // The numbers are bound as one comma-separated text that the database splits, so the
        // statement stays the same for any count. The columns are read below by position and must
        // keep their order.
        q.Bind(QStringLiteral("list"), prescriptions.join(u','));
        const bool insured = LockRereadsAllCash();
        FeeGridRows& rows = model_.rows;
        for (q.Open(); !q.Eof(); q.Next()) {
            const QString id = q.Field(0).AsString();
            for (int r = 1; r <= rows.LastRow(); ++r) {
                // A row is matched by its line id. The kind is tested because ids of other
                // documents may coincide.
                if (rows.Hidden(FeeHid::DocKind, r).trimmed() != QLatin1String("0") ||
                    rows.Hidden(FeeHid::DocLineId, r).trimmed() != id || rows.Cell(FeeCol::DocNo, r).trimmed().isEmpty())
                    continue;
                const QString amount = q.Field(2).AsString();
                rows.SetHidden(FeeHid::ImportedSelfPay, r, q.Field(7).AsString());
                rows.SetHidden(FeeHid::OtherAmount, r, q.Field(6).AsString());
                rows.SetCell(FeeCol::Price, r, q.Field(1).AsString());
                rows.SetCell(FeeCol::Amount, r, amount);
                rows.SetCell(FeeCol::RatioCopy, r, q.Field(3).AsString());
                rows.SetHidden(FeeHid::Ratio, r, q.Field(3).AsString());
                // For an amount of 30.00 split into 6.00 cash and 24.00 account, an insured
                // patient gets 30.00 cash, 30.00 self-pay and 0 in the other two cells. Other
                // patients get the split as read. The hidden fields above keep the figures from
                // the database in both cases.
                rows.SetCell(FeeCol::Cash, r, insured ? amount : q.Field(4).AsString());
                rows.SetCell(FeeCol::Account, r, insured ? QStringLiteral("0") : q.Field(5).AsString());
                rows.SetCell(FeeCol::Other, r, insured ? QStringLiteral("0") : q.Field(6).AsString());
                rows.SetCell(FeeCol::SelfPay, r, insured ? amount : q.Field(7).AsString());
            }
        }
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("处方锁定失败"), e.message());
    }
    // Also runs after a database error, because rows may have been deleted before it and the
    // totals have to fit what is left.
    CopyHeaderToModel();
    model_.PriceRow();
    RefreshGrid();
}

void TfrmMZSF_FYXX00_REG000::ReleasePrescriptionLocks() {
    // There are no locks yet when the window goes away before SetupVisitParts() has run.
    if (!locks_) return;
    try {
        locks_->ReleaseAll();
    } catch (const EDatabaseError&) {
        // The server frees a lock whose desk is gone; nothing to show on the way out.
    }
}

// To be called after rows were deleted. With 101 and 102 held and only 102 still in the grid, 101
// is released. A prescription keeps its lock as long as it is listed with at least one row.
void TfrmMZSF_FYXX00_REG000::ReleaseRemovedPrescriptions() {
    const QStringList inGrid = DocumentImporter::PrescriptionsInGrid(model_);
    QStringList gone;
    for (const QString& n : locks_->Held())
        if (!inGrid.contains(n)) gone << n;
    if (gone.isEmpty()) return;
    try {
        locks_->Release(gone);
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("处方解锁失败"), e.message());
    }
}

// Restriction 2 bars orders, 1 bars prescriptions in AddPrescriptions(), and 3 bars both. Of the
// document slots, 301 to 600 name the orders to leave out of the picker, 601 to 900 take the
// chosen orders and 901 to 1200 the prescription belonging to each.
void TfrmMZSF_FYXX00_REG000::AddMedtechOrders() {
    if (RegistrationRestriction == 2 || RegistrationRestriction == 3) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("该号别不能开医技单！"), IconInformation);
        return;
    }
    try {
        // Starting with "0" keeps the list from being empty: without orders it is "0", with 55 and
        // 60 it is "0 , 55 , 60".
        QString excluded = QStringLiteral("0");
        for (int i = 301; i <= 600; ++i)
            if (!model_.DocumentSlots[i].trimmed().isEmpty()) excluded += QStringLiteral(" , ") + model_.DocumentSlots[i].trimmed();
        TfrmZYSF_YJDJXX_ADD000 picker(this);
        picker.PatientCategory = InsurancePatientKind;
        picker.edGHH000->setText(Edit(QStringLiteral("edMZH000"))->text().trimmed());
        picker.InsuranceKind = InsuranceKind;
        picker.CentreKind = InsuranceCentreKind;
        picker.FeeClass = Edit(QStringLiteral("edFBBH00"))->text().trimmed();
        picker.ExcludedOrders = excluded;
        picker.LoadOrders(PatientId);
        if (RunModal(picker) != QDialog::Accepted) return;
        // All 300 pairs are written. value() gives an empty text past the end of the choice, which
        // clears what an earlier pick left in the slots. Order 600 + i and prescription 900 + i
        // belong together.
        for (int i = 1; i <= 300; ++i) {
            model_.DocumentSlots[600 + i] = picker.ChosenOrders.value(i - 1);
            model_.DocumentSlots[900 + i] = picker.ChosenOrderPrescriptions.value(i - 1);
        }
        if (!picker.CurrentOrder.isEmpty()) {
            ImportDocument(picker.CurrentOrder, QStringLiteral("1"));
            if (!picker.CurrentOrderPrescription.isEmpty()) ImportDocument(picker.CurrentOrderPrescription, QStringLiteral("0"));
        }
        for (int i = 1; i <= 300; ++i) {
            const QString order = model_.DocumentSlots[600 + i].trimmed();
            // An empty order slot skips its prescription slot as well.
            if (order.isEmpty()) continue;
            ImportDocument(order, QStringLiteral("1"));
            const QString rx = model_.DocumentSlots[900 + i].trimmed();
            if (!rx.isEmpty()) ImportDocument(rx, QStringLiteral("0"));
        }
    } catch (...) {
        // A failing hand-over adds nothing more; what came in stays.
    }
    RefreshGrid();
}

// Slots 1 to 300 hold the prescriptions already listed, which the picker leaves out, and 1201 to
// 1500 take the new choice. A slot counts as empty when it is blank or "0".
void TfrmMZSF_FYXX00_REG000::AddPrescriptions() {
    if (RegistrationRestriction == 1 || RegistrationRestriction == 3) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("该号别不能开处方单！"), IconInformation);
        return;
    }
    try {
        QStringList excluded;
        for (int i = 1; i <= 300; ++i) {
            const QString s = model_.DocumentSlots[i].trimmed();
            if (!s.isEmpty() && s != QLatin1String("0")) excluded << s;
        }
        TfrmZYSF_YFCFXX_ADD000 picker(this);
        picker.edGHH000->setText(Edit(QStringLiteral("edMZH000"))->text().trimmed());
        picker.ExcludedPrescriptions = excluded.join(QStringLiteral(" , "));
        // The picker borrows the window's lock holder, so a lock it takes is known to the window
        // and can be released by it. The pointer stays valid because the picker ends with this
        // method.
        picker.Holder = locks_.get();
        picker.LoadPrescriptions(PatientId);
        if (RunModal(picker) != QDialog::Accepted) return;
        for (int i = 1; i <= 300; ++i) model_.DocumentSlots[1200 + i] = picker.ChosenPrescriptions.value(i - 1);
        if (!picker.CurrentPrescription.isEmpty()) ImportDocument(picker.CurrentPrescription, QStringLiteral("0"));
        for (int i = 1201; i <= 1500; ++i) {
            const QString s = model_.DocumentSlots[i].trimmed();
            if (!s.isEmpty() && s != QLatin1String("0")) ImportDocument(s, QStringLiteral("0"));
        }
    } catch (...) {
    }
    RefreshGrid();
}

QString TfrmMZSF_FYXX00_REG000::NewRecordNumber() { return VisitLoad::NewRecordNumber(); }

void TfrmMZSF_FYXX00_REG000::edMZH000Change() {
    const QString text = Edit(QStringLiteral("edMZH000"))->text();
    // The change is passed on only where the read-card button shows, that is, where cards are in
    // use.
    if (BitBtn1_ && BitBtn1_->isVisible()) CardInput::NoteChange(text, AppClock::now());
}

// Each key is noted, not just Enter. On Enter in a filled field the patient is looked up, and key
// becomes 0 as the sign to VisitFieldKeyDown() that it was used up. In an empty field Enter keeps
// its usual effect.
void TfrmMZSF_FYXX00_REG000::edMZH000KeyDown(int& key) {
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    CardInput::NoteKeyDown(enter, AppClock::now());
    if (!enter || Edit(QStringLiteral("edMZH000"))->text().trimmed().isEmpty()) return;
    FindPatientByCard();
    if (edBRXM00_->isEnabled() && edBRXM00_->isVisible()) edBRXM00_->setFocus();
    key = 0;
}

// An unknown card empties name, sex and record number and sets the default birth date, so no data
// of the previous patient stays beside the new number. After a database error the fields are left
// as they are.
void TfrmMZSF_FYXX00_REG000::FindPatientByCard() {
    const QString card = Edit(QStringLiteral("edMZH000"))->text().trimmed();
    QString name, sex, birth, record;
    try {
        DbQuery q(&dm().DBHis);
        q.SetSql(QStringLiteral("select p.BRXM00, p.BRXB00, p.BRCSRQ, p.BRBLH0 from BM_BRXXB0 p "
                                "join ic_yhxx00 c on c.BRID00 = p.BRID00 where c.ickh00 = :card limit 1"));
        q.Bind(QStringLiteral("card"), card);
        q.Open();
        if (!q.IsEmpty()) {
            name = q.Field(0).AsString().trimmed();
            sex = q.Field(1).AsString().trimmed();
            birth = q.Field(2).AsString().trimmed();
            record = q.Field(3).AsString().trimmed();
        }
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("查询失败"), e.message());
        return;
    }
    edBRXM00_->setText(name);
    edXB0000_->setCurrentText(sex);
    Edit(QStringLiteral("edCSRQ00"))->setText(birth.isEmpty() ? QStringLiteral("2000年01月01日") : FormatChineseDate(birth));
    Edit(QStringLiteral("edBRBLH0"))->setText(record);
}

void TfrmMZSF_FYXX00_REG000::BitBtn1Click() {
    PromptInsertCard(1);
    QString card;
    ReadCardChecked(QStringLiteral("1"), card);
    Edit(QStringLiteral("edMZH000"))->setText(card);
    // A card that reads as blank still blanks the field above, but starts no search.
    if (!card.trimmed().isEmpty()) FindPatientByCard();
}

// Returns true when the key was used up here and false to let the widget handle it. The tests go
// by sender, and most branches treat Enter as a step to the next field.
bool TfrmMZSF_FYXX00_REG000::VisitFieldKeyDown(QObject* sender, int& key) {
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (sender == Edit(QStringLiteral("edMZH000"))) {
        edMZH000KeyDown(key);
        return key == 0;
    }
    if (sender == edYBMC00_ && enter) {
        edYBMC00KeyDown(key);
        return true;
    }
    if (sender == Edit(QStringLiteral("edBRBLH0")) && enter) {
        if (edBRXM00_->isEnabled()) {
            // The focus moves before the number is fetched, so the user can go on with the name
            // even when fetching fails.
            edBRXM00_->setFocus();
            try {
                Edit(QStringLiteral("edBRBLH0"))->setText(NewRecordNumber());
            } catch (const EDatabaseError& e) {
                ShowDbError(QStringLiteral("错误"), QStringLiteral("取病历号失败"), e.message());
            }
        }
        key = 0;
        return true;
    }
    if (sender == edBRXM00_ && enter) {
        // The warning doesn't hold the user back; the focus goes on to the sex all the same.
        if (edBRXM00_->text().trimmed().isEmpty()) ShowCaptionedBox(QStringLiteral("警告"), QStringLiteral("请选择病人姓名"), IconWarning);
        edXB0000_->setFocus();
        key = 0;
        return true;
    }
    if (sender == edBRXM001_ && enter) {
        if (!edBRXM001_->text().trimmed().isEmpty() && edXB0000_->isEnabled()) edXB0000_->setFocus();
        key = 0;
        return true;
    }
    // The list is editable, so its keys may arrive at the inner line edit. Both senders have to be
    // accepted.
    if (sender == edXB0000_ || sender == edXB0000_->lineEdit()) {
        if (key == Qt::Key_Down && edXB0000_->isEnabled() && !edXB0000_->view()->isVisible()) {
            edXB0000_->showPopup();
            key = 0;
            return true;
        }
        if (enter || key == Qt::Key_Tab) {
            // Only "男" or "女" leaves the sex; a valid one goes on to the grid.
            const bool valid = edXB0000_->findText(edXB0000_->currentText().trimmed()) >= 0;
            if (valid && enter) grid_->setFocus();
            // A valid sex with Enter goes to the grid, and with Tab it takes the normal tab order.
            // An invalid one uses up either key, which keeps the focus in the field.
            if (!valid || enter) {
                key = 0;
                return true;
            }
        }
    }
    if (sender == Edit(QStringLiteral("edFPXH00")) && enter) {
        if (!Edit(QStringLiteral("edFPXH00"))->text().trimmed().isEmpty() && btnOK_->isEnabled()) btnOK_->setFocus();
        key = 0;
        return true;
    }
    if (sender == Edit(QStringLiteral("edJZSX"))) {
        // The OK button can be hidden or disabled, for instance after a bad decoction parameter,
        // and then the focus goes to BitBtn2_.
        if (enter) {
            (btnOK_->isEnabled() && btnOK_->isVisible() ? static_cast<QWidget*>(btnOK_) : BitBtn2_)->setFocus();
            key = 0;
            return true;
        }
        // Only digits, "." and Backspace are typed into the ceiling.
        const bool character = key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde;
        // The range covers the printable ASCII keys. Backspace, Delete and the arrows have key
        // codes above it and pass through to the edit.
        if (character && !(key >= Qt::Key_0 && key <= Qt::Key_9) && key != Qt::Key_Period) {
            key = 0;
            return true;
        }
    }
    return false;
}

void TfrmMZSF_FYXX00_REG000::SGridSFXM00KeyUp() {
    if (grid_->Editing()) return;  // an open cell editor reports its own keys
    CheckLineOnKeyUp();
}

void TfrmMZSF_FYXX00_REG000::GridEditorKeyUp(QObject* editor, const QKeyEvent* key) {
    // The editor counts only while the grid is editing and the line edit sits inside it. Other
    // line edits and repeated keys are ignored.
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (!line || key->isAutoRepeat() || !grid_->Editing() || !grid_->isAncestorOf(line)) return;
    // The cell takes what is typed only when the editor closes; the totals follow a quantity
    // while it is typed, once it reads as a number.
    const QString typed = line->text().trimmed();
    if (model_.CurrentCol != FeeCol::Qty || !FeeEntryModel::IsPlainDecimal(typed)) return;
    // Written to the model ahead of the editor closing, because the check and the pricing below
    // read the cell and not the editor.
    model_.rows.SetCell(FeeCol::Qty, model_.CurrentRow, typed);
    CheckLineOnKeyUp();
}

void TfrmMZSF_FYXX00_REG000::CheckLineOnKeyUp() {
    // The check and the pricing read the model's header, so edits made since the last copy have to
    // be brought over first.
    CopyHeaderToModel();
    const FeeLineCheck c = CheckCurrentLine(model_, LoadedParameters.TJ_ZEJMXMID);
    if (!c.ok) {
        ShowCaptionedBox(QStringLiteral("非法操作"), c.message, IconWarning);
        // The cursor is sent to the column that needs correcting. Pricing is skipped until the
        // line passes the check.
        model_.CurrentCol = c.focusCol;
    } else if (model_.CurrentCol == FeeCol::Qty) {
        // a quantity changes the totals at once
        model_.SplitRowAmount();
        // The result isn't needed: when PriceRow() refuses a quantity it shows the message and
        // resets the cell itself, and the refresh below displays that.
        model_.PriceRow();
    }
    RefreshGrid();
}

// The two flags add up over calls and are not cleared here, so asking for the sex later leaves the
// name open. FormActivate() reads them too; without them the next activation would lock the fields
// again.
void TfrmMZSF_FYXX00_REG000::OpenNameAndSexEntry(bool name, bool sex) {
    nameEntryOpen_ = nameEntryOpen_ || name;
    sexEntryOpen_ = sexEntryOpen_ || sex;
    if (nameEntryOpen_) {
        for (QLineEdit* e : {edBRXM00_, edBRXM001_}) {
            setEditable(e, true);
            e->setFocusPolicy(Qt::StrongFocus);
        }
    }
    if (sexEntryOpen_) {
        setEditable(edXB0000_, true);
        edXB0000_->setFocusPolicy(Qt::StrongFocus);
        // Preset to "男", or to the first entry if that is missing, and only when this call asks
        // for the sex. A later call for the name alone keeps what the user has chosen.
        if (sex) edXB0000_->setCurrentIndex(std::max(0, edXB0000_->findText(QStringLiteral("男"))));
    }
}

// Runs each time the window becomes active, also on the return from a dialog, so it must give the
// same result when repeated. Name and sex are open for an entry without a visit where the
// parameter allows it, or once OpenNameAndSexEntry() has opened them. The record number depends on
// the first condition alone.
void TfrmMZSF_FYXX00_REG000::FormActivate() {
    const bool free = VisitId == 0 && LoadedParameters.SF_LSCFSFNFSRBRXM.trimmed() == QLatin1String("Y");
    setEditable(edBRXM00_, free || nameEntryOpen_);
    edBRXM001_->setEnabled(free || nameEntryOpen_);
    setEditable(edXB0000_, free || sexEntryOpen_);
    auto* record = Edit(QStringLiteral("edBRBLH0"));
    record->setReadOnly(!free);
}
