/*
 * Fills the data module's shared procedure components for card stock and the visit look-up, runs
 * them and hands the same component back. Since the result is a reference to a shared object, a
 * caller must read the outputs before the next call of the same function. Neither function ends
 * the transaction or catches an error.
 */
#include "cards/cardprocs.h"

#include "foundation/db/datamodule.h"

StoredProc& RunSProcICKXK(const QString& innerNo, const QString& cardNo, const QString& operation,
                          const QString& password, const QString& kind, const QString& faceNo,
                          const QString& feeCode, int operatorId) {
    StoredProc& p = dm().SProcICKXK;
    p.In(QStringLiteral("P_ICKNBH"), innerNo)
        .In(QStringLiteral("P_ICKH00"), cardNo)
        .In(QStringLiteral("P_YWCZ00"), operation)
        .In(QStringLiteral("P_ICKMM0"), password)
        .In(QStringLiteral("P_KLDH00"), kind)
        .In(QStringLiteral("P_KMH000"), faceNo)
        .In(QStringLiteral("P_SFDM00"), feeCode)
        .In(QStringLiteral("P_YGBH00"), operatorId)
        .Out(QStringLiteral("AS_YHMSG0"))
        .Out(QStringLiteral("AS_SYSMSG"));
    dm().ExecProc(p);
    return p;
}

StoredProc& RunSProcGetBrxx(const QVariant& patientId, const QString& kind, const QString& number) {
    StoredProc& p = dm().SProcGetBrxx;
    // An invalid, null or zero id is passed as a null PBRID00, so 0 is never sent as if it were a
    // patient.
    const bool hasId = patientId.isValid() && !patientId.isNull() && patientId.toLongLong() != 0;
    p.InOut(QStringLiteral("PBRID00"), hasId ? QVariant(patientId.toLongLong()) : QVariant())
        .InOut(QStringLiteral("PMZZYBZ"), kind)
        .InOut(QStringLiteral("PZYHGHH"), number);
    for (const char* out : {"PZYGHID", "PXM0000", "PXB0000", "PCH0000", "PYBLB00", "PFBBH00", "PFBMC00", "PYBBRLB",
                            "PYBMC00", "PKSMC00", "PCSRQ00", "PMZYE00", "PZYYE00", "PBRNL00"})
        p.Out(QString::fromLatin1(out));
    dm().ExecProc(p);
    return p;
}
