// What the settlement's insurance request costs over 300 prepared rows (the rows' count, total and
// doctor, the charge count, the amount sections and the detail lines, every line of the request)
// against the bare SELECT of those rows on the same connection, with the round trips of each.
//   settlementrequest_bench [--rounds N] [--rows N]
// Makes a cluster and a database of its own (benchcluster.h).
#include "benchcluster.h"
#include "benchtiming.h"
#include "foundation/db/datamodule.h"
#include "foundation/loginini.h"
#include "insurance/exchange.h"
#include "insurance/settlementrequest.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// Stands in for the settlement window, so a request can be built without showing one. The getters
// answer with fixed values that match the rows main inserts: registration B0001, patient 1 and
// settlement 700001 have to stay equal to those in the insert statements. The setters are empty,
// so nothing a request hands back changes the next round. Only temp, total and lines vary.
struct BenchWindow : ISettlementRequestWindow {
    // Key of the prepared rows in BM_SFCFMX_TEMP00. It stays 0 until main has connected and drawn
    // a sequence value, so no request may be built before that.
    qint64 temp = 0;
    QStringList lines;
    QString RegistrationNo() const override { return QStringLiteral("B0001"); }
    double PatientId() const override { return 1; }
    QString RegistrationDeptName() const override { return QStringLiteral("内科"); }
    QString RegistrationKind() const override { return QStringLiteral("普通号"); }
    QString SettleMode() const override { return QStringLiteral("0"); }
    qint64 SettlementNo() const override { return 700001; }
    QString InsuranceRegSerial() const override { return QStringLiteral("MZ0001"); }
    void SetInsuranceRegSerial(const QString&) override {}
    QString SpecialDisease() const override { return {}; }
    void SetSpecialDisease(const QString&) override {}
    QString CardNo() const override { return QStringLiteral("YB0001"); }
    QString PersonNo() const override { return QStringLiteral("P0001"); }
    QString RuralCoopFlag() const override { return QStringLiteral("0"); }
    QString InsuranceClass() const override { return QStringLiteral("A"); }
    QString InsuredCategory() const override { return QStringLiteral("B"); }
    QString SubCentreName() const override { return {}; }
    QString SubCentreState() const override { return {}; }
    void SetInsuranceClassData(const TInsuredClassData&) override {}
    qint64 TempId() const override { return temp; }
    Money FeeTotal() const override { return total; }
    QDate FromDate() const override { return QDate::currentDate().addDays(-7); }
    QDate ToDate() const override { return QDate::currentDate(); }
    bool OverLimit() const override { return false; }
    bool WithoutInsurance() const override { return false; }
    void SetWithoutInsurance(bool) override {}
    void EnableConfirm() override {}
    // Hands out the list itself, not a copy, so main can count the lines after a request through
    // w.lines.
    QStringList& RequestLines() override { return lines; }
    void SetRowCount(int) override {}
    void SetDoctorName(const QString&) override {}
    // Has to equal the sum of the prepared rows' amounts; main sets it from the row count.
    Money total;
};

}  // namespace

int main(int argc, char** argv) {
    // Qt reads the platform name when the QApplication is constructed, so this comes first. It
    // replaces any value the caller has set.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int rounds = BenchArg(args, "--rounds", 200);
    const int rowCount = BenchArg(args, "--rows", 300);

    BenchCluster cluster(QStringLiteral("kv_ybsettle"), 54391, false);
    if (!cluster.ok()) return 1;
    DbParams p = DbParams::fromServerName(cluster.serverName());
    p.user = QStringLiteral("postgres");
    TfrmDB dm;
    QTemporaryDir folder;
    // All three exchange folders are one temporary folder, which QTemporaryDir removes when main
    // ends.
    LoginIniSettings.InsuranceDir = LoginIniSettings.RuralCoopDir = CurrentExchangeDir = folder.path();
    // The card and person numbers in the exchange state are the same as those BenchWindow returns.
    InsuranceExchangeState.setValue(QStringLiteral("cardno"), QStringLiteral("YB0001"));
    InsuranceExchangeState.setValue(QStringLiteral("id0000"), QStringLiteral("P0001"));
    BenchWindow w;
    QJsonArray rows;
    // Every third row has sfyb N and the others Y, while fpxm alternates between two invoice
    // items. With 300 rows that makes 200 Y and 100 N, and 150 rows of each item. Each amount is
    // 12.5 times 2, which is 25.
    for (int i = 1; i <= rowCount; ++i)
        rows.append(QJsonObject{{"xh", i}, {"xmbh", QStringLiteral("YB%1").arg(i)}, {"sfyb", i % 3 ? "Y" : "N"},
                                {"fpxm", i % 2 ? "西药费" : "检查费"}, {"xmmc", QStringLiteral("项目名称较长的收费项目%1").arg(i)},
                                {"xmgg", "0.25g*12"}, {"xmdw", "盒"}, {"xmdj", "12.5"}, {"xmsl", "2"}, {"xmje", "25"},
                                {"ysxm", "张伟"}, {"sfxmid", QString::number(1000 + i)}});
    // 25 for each row, so 300 rows give 7500. A change to the price or quantity above has to be
    // made here too.
    w.total = Money::parse(QString::number(25 * rowCount));
    // Both SELECT measurements run this text, so they differ only in the path the rows take. Its
    // ten columns are the ten fields the data module loop reads.
    const QString sql = QStringLiteral("select XMBH00, SFYB00, FPXMMC, XMMC00, XMGG00, XMDW00, XMDJ00, XMSL00, XMJE00, YSXM00"
                                       " from BM_SFCFMX_TEMP00 where ID0000 = :id order by XH0000");
    // Declared outside the try block because the report after it prints them.
    int trips = 0, lineCount = 0;
    double ms = 0, bareMs = 0, moduleMs = 0;
    try {
        dm.ConnectMain(p);
        // The request finds its rows through TempId, so the key is drawn before the procedure
        // stores the rows under it.
        w.temp = GetSequenceValue(QStringLiteral("SQ_SF_TEMP00_ID0000"));
        // Patient, registration and fee document tie together the identifiers BenchWindow reports:
        // patient 1, registration B0001 and settlement 700001.
        ExecSql(QStringLiteral("insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, FBBH00, YBLB00) values (1, 'L1', '甲', 3, 'A')"));
        ExecSql(QStringLiteral("insert into SF_BRXXB0 (GHID00, GHH000, BRID00, GHRQ00, BXLB00) values"
                               " (1, 'B0001', 1, to_char(current_date, 'YYYYMMDD'), '普通')"));
        ExecSql(QStringLiteral("insert into SF_BRFY00 (DJH000, BRID00, JZDH00, MZID00, MZH000) values (1, 1, 700001, 1, 'B0001')"));
        // A year of the patient's insured settlements, for the charge count's read.
        ExecSql(QStringLiteral("insert into SF_JZB000 (JZDH00, MZID00, BRID00, JZRQ00, YBDJH0, HJJE00)"
                               " select 800000 + g, 1 + g % 40, 1, to_char(current_date - g, 'YYYYMMDD'), 'D' || g, 10"
                               " from generate_series(0, 365) g"));
        // All rows travel as one compact JSON text in a single call, whatever the row count.
        StoredProc sp(QStringLiteral("SP_SF_SFCFMX_TEMP00"));
        sp.In("AD_ID0000", w.temp).In("AS_ROWS", QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact))).Messages();
        dm.ExecProc(sp);
        // Gives the planner statistics for the tables just filled, so the timed queries are not
        // planned on empty-table estimates.
        ExecSql(QStringLiteral("analyze"));
        // Each request below ends in a rollback, which would take the prepared rows with it if
        // they were not committed here.
        ExecSql(QStringLiteral("Commit"));
        // One round builds a new request, sends it and rolls back, so every round starts from the
        // same committed rows. A refusal is only printed and the round still counts. The rollback
        // is part of the measured time and of the round trips.
        auto request = [&] {
            TSettlementRequest r(w);
            if (!r.SendSettlementRequest()) std::fprintf(stderr, "the request was refused\n");
            lineCount = static_cast<int>(w.lines.size());
            ExecSql(QStringLiteral("RollBack"));
        };
        // Counted in a run of its own, ahead of the timed rounds.
        trips = roundTripsOf(request);
        ms = perRoundMs(rounds, request);
        // The raw handle of the data module's own connection, so both sides share one server
        // session.
        QSqlDatabase raw = dm.DBHis.raw();
        bareMs = perRoundMs(rounds, [&] { bareSelect(raw, sql, {{QStringLiteral("id"), w.temp}}); });
        // The same SELECT through the data module, every value read as text: what the detail read
        // of the request costs before any line is made.
        moduleMs = perRoundMs(rounds, [&] {
            // The shared general query is closed before it gets new text and again before the
            // rollback, so no result is open when the transaction ends.
            DbQuery& q = dm.qryGeneral;
            q.Close();
            q.SetSql(sql);
            q.Bind(QStringLiteral("id"), w.temp);
            q.Open();
            for (; !q.Eof(); q.Next())
                for (int i = 0; i < 10; ++i) (void)q.Field(i).AsString();
            q.Close();
            ExecSql(QStringLiteral("RollBack"));
        });
    } catch (const EDatabaseError& e) {
        // A database error in the preparation or in a round ends the run with exit code 1 before
        // any figure is printed.
        std::fprintf(stderr, "database: %s\n", qPrintable(e.message()));
        return 1;
    }
    std::printf("%d-row settlement request (%d lines), %d rounds\n", rowCount, lineCount, rounds);
    reportRatio("settlement request against the bare SELECT", ms, bareMs);
    reportRatio("the SELECT alone through the data module", moduleMs, bareMs);
    std::printf("round trips: %d (the section prefix, the rows' figures, the charge count, the amounts, the detail"
                " and the rollback)\n", trips);
    tableRow(QStringLiteral("settlement request: round trips"), trips, -1, "round trips");
    return benchExit();
}
