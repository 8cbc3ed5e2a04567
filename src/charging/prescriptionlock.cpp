/*
 * Takes and frees prescription locks through a database function and keeps in `held_` the numbers
 * this window got. Take, Release and ReleaseAll go through `change`, which sends the whole list in
 * one call and updates `held_` once the transaction has returned. HolderElsewhere asks the
 * database without changing anything. The login number and window id sent with each call tell one
 * holder from another.
 */
#include "charging/prescriptionlock.h"

#include "foundation/db/datamodule.h"
#include "foundation/session.h"

#include <atomic>

QString DeskWorkstationText() {
    QString ws = LoginSession.MachineName.trimmed();
    if (!LoginSession.WindowName.trimmed().isEmpty()) ws += QStringLiteral(" ") + LoginSession.WindowName.trimmed();
    if (ws.isEmpty()) ws = QStringLiteral("未知工作站");
    return ws;
}

namespace {

// Shared by the windows of this process, so two of them under the same login still count as
// different holders.
std::atomic<int> g_nextWindow{1};

QString workstationText() { return DeskWorkstationText(); }

// Drops text that is no whole number, the filler "0" and repeats: "0", " 12 ", "12", "x" leaves
// "12". This also keeps the joined list castable to numeric[].
QStringList cleaned(const QStringList& numbers) {
    QStringList r;
    for (const QString& n : numbers) {
        const QString t = n.trimmed();
        bool ok = false;
        t.toLongLong(&ok);
        if (ok && t != QLatin1String("0") && !r.contains(t)) r << t;
    }
    return r;
}

}  // namespace

PrescriptionLock::PrescriptionLock() : windowId_(g_nextWindow++) {}

// The set has no fixed order, so the numbers are sorted, as text: "10" comes before "9".
QStringList PrescriptionLock::Held() const {
    QStringList r(held_.begin(), held_.end());
    r.sort();
    return r;
}

QString PrescriptionLock::RefusalText(const Refusal& r) {
    return QStringLiteral("处方流水号:") + r.prescription + QStringLiteral("正在其他收费窗口(") + r.workstation +
           QStringLiteral(")收费,不可收费!");
}

void PrescriptionLock::change(const QStringList& prescriptions, bool take, QVector<Refusal>* refused) {
    const QStringList numbers = cleaned(prescriptions);
    // With nothing to lock or free the database is not asked, and Take returns an empty list.
    if (numbers.isEmpty()) return;
    QVector<Refusal> out;
    dm().RunShortTransaction([&](DbQuery& q) {
        q.SetSql(QStringLiteral("select CFLSH0, SDGZZ0 from SF_YF_MZCF00_SD(string_to_array(:list, ',')::numeric[], "
                                ":sd, cast(:rzh as numeric), cast(:ck as integer), :ws)"));
        q.Bind(QStringLiteral("list"), numbers.join(u','));
        q.Bind(QStringLiteral("sd"), take ? QStringLiteral("1") : QStringLiteral("0"));
        q.Bind(QStringLiteral("rzh"), LoginSession.LoginLogNo);
        q.Bind(QStringLiteral("ck"), windowId_);
        q.Bind(QStringLiteral("ws"), workstationText());
        q.Open();
        for (; !q.Eof(); q.Next()) out.append({q.Field(0).AsString().trimmed(), q.Field(1).AsString().trimmed()});
    });
    // Runs after the transaction, so an exception above leaves `held_` as it was.
    for (const QString& n : numbers) {
        if (!take) {
            held_.remove(n);
            continue;
        }
        // A number counts as taken unless the database returned it as refused.
        const bool lost = std::any_of(out.begin(), out.end(), [&](const Refusal& r) { return r.prescription == n; });
        if (!lost) held_.insert(n);
    }
    if (refused) *refused = out;
}

QVector<PrescriptionLock::Refusal> PrescriptionLock::Take(const QStringList& prescriptions) {
    QVector<Refusal> refused;
    change(prescriptions, true, &refused);
    return refused;
}

void PrescriptionLock::Release(const QStringList& prescriptions) { change(prescriptions, false, nullptr); }

void PrescriptionLock::ReleaseAll() { Release(Held()); }

QString PrescriptionLock::HolderElsewhere(const QString& prescription) const {
    QString holder;
    dm().RunShortTransaction([&](DbQuery& q) {
        q.SetSql(QStringLiteral("select SF_YF_CFSD_QT(cast(:no as numeric), cast(:rzh as numeric), cast(:ck as integer))"));
        q.Bind(QStringLiteral("no"), prescription.trimmed());
        q.Bind(QStringLiteral("rzh"), LoginSession.LoginLogNo);
        q.Bind(QStringLiteral("ck"), windowId_);
        q.Open();
        if (!q.IsEmpty() && !q.Field(0).IsNull()) holder = q.Field(0).AsString().trimmed();
        // An empty result means free, so a holder with a blank name needs a substitute text.
        if (!q.IsEmpty() && !q.Field(0).IsNull() && holder.isEmpty()) holder = QStringLiteral("未知工作站");
    });
    return holder;
}
