#pragma once
// The set-up the desk benchmarks share: their data module connected to the benchmark's cluster,
// their rows made, the statistics taken and committed; and contract-unit patients in bulk.
#include "benchcluster.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"

#include <cstdio>
#include <functional>

// Connects `module` to the cluster and runs `make` (ExecSql statements), then ANALYZE and COMMIT.
// False (with the error printed) when any of it failed.
inline bool BenchPrepare(TfrmDB& module, const BenchCluster& cluster, const std::function<void()>& make) {
    try {
        module.ConnectMain(cluster.params());
        make();
        ExecSql(QStringLiteral("ANALYZE"));
        ExecSql(QStringLiteral("COMMIT"));
        return true;
    } catch (const EDatabaseError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return false;
    }
}

// `count` patients from id `first`, of units 1 and 2 in turn: record number `recordPrefix` + id,
// name `namePrefix` + running number, fee class `feeClass`; with `accounts` each has the account
// number "TY" + running number at its unit.
inline void BenchUnitPatients(int first, int count, const char* recordPrefix, const char* namePrefix, int feeClass,
                              bool accounts) {
    ExecSql(QStringLiteral("insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, FBBH00, YBLB00, TYDWID, BRGFZH)"
                           " select %1 + g, concat('%3', %1 + g), concat('%4', g), %5, '0', 1 + g % 2, %6"
                           " from generate_series(0, %2) g")
                .arg(first)
                .arg(count - 1)
                .arg(QString::fromUtf8(recordPrefix), QString::fromUtf8(namePrefix))
                .arg(feeClass)
                .arg(accounts ? QStringLiteral("concat('TY', g)") : QStringLiteral("null")));
}
