// The fee desk's special-disease choice at loading, joined to the insurance interface's dialogs.
#include "charging/visitload.h"
#include "foundation/db/datamodule.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/messages.h"
#include "insurance/diseasechoice.h"
#include "insurance/exchange.h"

#include <QApplication>

namespace {

// The picker shows the visit's own diseases in its grid; the fee desk has no registration to choose.
class VisitDiseaseHost : public ISettlementChoiceHost {
public:
    TGridQuery query;
    TGridQuery* ChoiceQuery() override { return &query; }
    void SetRegistrationNo(const QString&) override {}
};

}  // namespace

SpecialDiseaseDialogs StandardSpecialDiseaseDialogs() {
    SpecialDiseaseDialogs d;
    d.inputBox = [](const QString& presetCode, const QString& registrationNo,
                    const QString& insuranceClass) -> std::optional<QString> {
        TfrmMZSF_InputBox box(QApplication::activeWindow());
        ChosenSpecialDisease.clear();
        box.rules.PresetDisease = presetCode;
        box.SetRegistration(registrationNo);
        box.LoadDiseases(insuranceClass);
        if (RunModal(box) != QDialog::Accepted) {
            RollBackQuietly();
            return std::nullopt;
        }
        // The box records the choice against the visit in the open unit; at loading that unit holds
        // nothing else, and the cashier's choice must not wait for a later save.
        ExecSql(QStringLiteral("Commit"));
        InsuranceExchangeState.setValue(QStringLiteral("bqbm00"), ChosenSpecialDisease);
        return ChosenSpecialDisease;
    };
    d.picker = [](qint64 patientId, const QString& registrationNo,
                  const QString& insuranceClass) -> std::optional<std::pair<QString, QString>> {
        VisitDiseaseHost host;
        DbBinds binds;
        host.query.SetSql(VisitLoad::VisitSpecialDiseaseSql(patientId, registrationNo, binds));
        host.query.SetParams(binds);
        host.query.Open();
        TfrmMZSF_FYJS00_tsbz picker(&host, QApplication::activeWindow());
        picker.LoadDiseases(insuranceClass);
        if (RunModal(picker) != QDialog::Accepted) return std::nullopt;
        const int row = std::max(picker.DBGrid1->Row(), 0);
        const QString current = row < host.query.RecordCount() ? host.query.DisplayText(row, QStringLiteral("BH0000")).trimmed()
                                                               : QString();
        return std::make_pair(picker.ChosenDisease, current);
    };
    return d;
}
