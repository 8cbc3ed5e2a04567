#pragma once
// What the report benchmarks share: the fill's statements on the bare connection (a failure is
// printed and the fill goes on, so a figure still comes out), and the data module working as the
// test hospital's operator 1 with previews hidden and dialogs answered.
#include "benchcluster.h"
#include "foundation/db/datamodule.h"
#include "foundation/session.h"
#include "foundation/ui/messages.h"
#include "printing/printframe.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>

class BenchFill {
public:
    explicit BenchFill(QSqlDatabase db) : q_(db) {}
    void operator()(const QString& sql) {
        if (!q_.exec(sql)) std::fprintf(stderr, "fill: %s\n", qPrintable(q_.lastError().text()));
    }

private:
    QSqlQuery q_;
};

class ReportBenchDesk {
public:
    explicit ReportBenchDesk(const BenchCluster& cluster) {
        dataModule_.ConnectMain(cluster.params());
        LoginSession.OperatorId = 1;
        LoginSession.HospitalShortName = QStringLiteral("压测");
        SetPreviewsHidden(true);
        DialogHook::activate();
    }

private:
    TfrmDB dataModule_;
};
