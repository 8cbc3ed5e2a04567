#pragma once
// Copying one document into the fee-entry grid: a prescription ("0"), a medical-technology order
// with its group ("1") or the visit's registration-fee document ("2"). One joined query per
// document brings the lines with their insurance mapping and self-pay ratio. A document comes in
// whole or not at all: every check runs before the first line is written.
#include "charging/feeentrymodel.h"

#include <QString>
#include <QStringList>
#include <functional>

class PrescriptionLock;

// What the import reads of the window.
struct DocumentImportContext {
    QString feeClassNo;        // edFBBH00
    QString feeClassName;      // edFBMC00
    QString registrationNo;    // edMZH000
    qint64 patientId = 0;      // the visit's patient; 0 a walk-in without one
    bool cashAccount = false;  // edYJJZH0 reads "现金结算"
    QString insuranceId;
    QString centreKind;        // InsuranceCentreKind
    QString patientKind;       // InsurancePatientKind
    QString loadedFeeClassNo;
    QString loadedCentreKind;
    bool letterCodedSite = false;
    bool pharmacyDecoctionSite = false;  // SitePharmacyDecoctionCode
    // A district scheme's window ("番禺医保"): items map through that fee class's rows, every row
    // is all cash and all full self-pay, and a drug without a mapping row keeps no scheme code.
    QString schemeFeeClassName;

    // A scheme window's patient who pays every line in full, whatever the mapping.
    bool fullSelfPayLines = false;
    // The railway window: the scheme knows a row by the hospital's own code (a drug's YPBM00, an
    // item's WBSM00), not by the mapping's insurance code.
    bool hospitalCodes = false;
    // The residents' and railway windows: a patient outside the scheme takes no insurance mapping,
    // whatever his insurance id.
    bool insuredOnlyByScheme = false;
    // A scheme's window: every line but a drug is category "4", one dose.
    bool schemeRows = false;

    bool scheme() const { return !schemeFeeClassName.isEmpty(); }
    bool insured() const {
        if (scheme()) return true;
        if (insuredOnlyByScheme) return false;
        const QString id = insuranceId.trimmed();
        return !id.isEmpty() && id != QLatin1String("0");
    }
};

class DocumentImporter {
public:
    enum class Outcome { Imported, AlreadyListed, Refused, BadParameter };

    DocumentImporter(FeeEntryModel& model, PrescriptionLock& lock) : model_(model), lock_(lock) {}

    // Where refusals go (caption, text).
    std::function<void(const QString& caption, const QString& text)> message;

    // Imports the document; the grid is repriced after it. Database errors propagate and leave the
    // grid as it was.
    Outcome Import(const DocumentImportContext& ctx, const QString& docNo, const QString& kind);

    // Prescriptions whose decoction doses the charge must clear (insured, no decoction fee).
    QStringList DecoctionDosesToClear;

    static bool IsPrescriptionListed(const FeeEntryModel& model, const QString& docNo);
    static bool IsOrderListed(const FeeEntryModel& model, const QString& docNo);
    // The prescriptions in the grid (column 0 of rows of kind "0").
    static QStringList PrescriptionsInGrid(const FeeEntryModel& model);

    static constexpr int kMaxDocuments = 300;

private:
    using Line = QMap<QString, QString>;
    Outcome importPrescription(const DocumentImportContext& ctx, const QString& no);
    Outcome importOrder(const DocumentImportContext& ctx, const QString& no);
    Outcome importRegFeeDocument(const DocumentImportContext& ctx, const QString& no);
    int targetRow();
    // False (and the row limit's message) when the lines would pass the grid's 300 rows.
    bool roomFor(int lines);
    void fillAmounts(int row, const DocumentImportContext& ctx, const Line& l, bool order);
    void ratioRule(int row, const DocumentImportContext& ctx, const Line& l);
    bool documentCountFull(const QString& kind) const;
    void say(const QString& caption, const QString& text) const {
        if (message) message(caption, text);
    }

    FeeEntryModel& model_;
    PrescriptionLock& lock_;
};
