// Fifty cashiers save charges at once against one database, each in a process of his own with his
// own data module and connections: ten cashiers work at two desks on one invoice book, every desk
// charges the shared prepayment accounts (cash paid partly from the account, charges on account),
// two deposit desks pay into those accounts meanwhile, and every prescription of a pool is charged
// by two desks at once, which list its lines in opposite orders. Then every desk registers its
// patient (a slip and an invoice from its books) while the second desks of the ten void their
// current invoice serial. Afterwards: no invoice number twice or skipped, every serial of every
// book on one paper or a recorded void, no deadlock or other failure (nothing retries), every
// refusal one of the clear ones, each document charged once, every settlement's lines, detail and
// payment lines adding up to its total, every invoice's four amounts adding up to what it was paid,
// what was paid from an account equal to what the account gave, and every account's balance its
// opening plus its movements, covering what still waits on it.
#include "charging/feecharge.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/session.h"
#include "deskcalls.h"
#include "testdb.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <cstdio>
#include <memory>
#include <vector>

namespace test_chargeload {

constexpr int kCashiers = 50;
constexpr int kOperators = 40;  // desks 40..49 are the second desks of the cashiers of desks 0..9
constexpr int kCharges = 8;     // per desk
constexpr int kAccounts = 5;    // shared prepayment accounts
constexpr int kPrescriptions = kCashiers / 2;  // each charged by desks p and p + 25
constexpr int kDepositDesks = 2;
constexpr int kDeposits = 20;  // per deposit desk
constexpr const char* kOpening = "1000.00";
constexpr const char* kDeposit = "20.00";

int operatorOf(int desk) { return 8100 + desk % kOperators; }
qint64 ownPatient(int desk) { return 8200 + desk; }
qint64 accountPatient(int k) { return 8300 + k % kAccounts; }
qint64 prescription(int p) { return 8400000 + p; }
QString lineId(int p, int j) { return QString::number(84000000 + p * 10 + j); }

DbParams childParams() {
    return testdb::clusterParams(qEnvironmentVariable("KAVREL_LOAD_DB"), QStringLiteral("kavrel-load"));
}

// Every desk starts when all have connected: the parent's go file.
void waitForGo() {
    const QString dir = qEnvironmentVariable("KAVREL_LOAD_DIR");
    QFile ready(dir + QStringLiteral("/ready-") + qEnvironmentVariable("KAVREL_LOAD_DESK"));
    ready.open(QIODevice::WriteOnly);
    ready.close();
    QElapsedTimer t;
    t.start();
    while (!QFile::exists(dir + QStringLiteral("/go")) && t.elapsed() < 300000) QThread::msleep(2);
}

TChargeRow typedRow(const QString& price, int quantity) { return testdb::TypedChargeRow(price, quantity); }

TChargeRequest request(int desk, qint64 patient, const QString& name, int account) {
    TChargeRequest r;
    r.patientId = patient;
    r.name = name;
    r.sex = QStringLiteral("男");
    r.recordNo = QStringLiteral("LOAD%1").arg(patient);
    r.registrationNo = QStringLiteral("0");
    r.accountCategory = account;
    r.accountName = account == 0 ? QStringLiteral("门诊费用") : QStringLiteral("门诊预交金");
    r.feeClass = 1;
    r.invoiceSerial = QStringLiteral("1");
    r.operatorId = operatorOf(desk);
    r.operatorName = QStringLiteral("收费员%1").arg(operatorOf(desk));
    r.windowNo = desk;
    return r;
}

void total(TChargeRequest& r) {
    Money cash;
    for (const TChargeRow& x : r.rows) cash += x.cash;
    for (const TChargeDocument& d : r.documents)
        for (const TChargeDocLine& l : d.lines) cash += l.cash;
    r.cashTotal = r.cashDue = r.cashRounded = cash;
}

// The payment dialog's confirmation: the cash, and what the prepayment account pays.
TChargeResult pay(const TChargeResult& charge, Money cash, Money fromAccount, const QString& operatorName, int operatorId) {
    QList<testdb::PaymentLine> lines;
    if (cash > Money()) lines.append({QStringLiteral("现金"), cash, QString()});
    if (fromAccount > Money()) lines.append({QStringLiteral("预交金"), fromAccount, QString()});
    StoredProc p = testdb::PaymentConfirmCall(charge.paymentDocNo, operatorId, operatorName, lines);
    dm().ExecProc(p);
    TChargeResult r = charge;
    r.ok = !p.Failed();
    r.step = QStringLiteral("SP_SF_BRZFMX_ALL");
    r.userMessage = p.YHMSG0();
    return r;
}

void runCharges(int desk);

// One cashier's desk. Prints what it did: "ok KIND", "refused KIND: message", "error KIND: message",
// "rx P won|refused".
void cashierDesk(int desk) {
    TfrmDB db;
    db.ConnectMain(childParams());
    LoginSession.OperatorId = operatorOf(desk);
    LoginSession.OperatorName = QStringLiteral("收费员%1").arg(operatorOf(desk));
    waitForGo();
    runCharges(desk);
    // the desk's patient registered, slip and invoice from the desk's books
    try {
        DbQuery q(&db.DBHis);
        q.SetSql(QStringLiteral("select kvload_register(%1, %2) as msg").arg(ownPatient(desk)).arg(operatorOf(desk)));
        q.Open();
        const QString msg = q.FieldByName(QStringLiteral("msg")).AsString().trimmed();
        q.Close();
        ExecSql(msg.isEmpty() ? QStringLiteral("Commit") : QStringLiteral("RollBack"));
        std::printf(msg.isEmpty() ? "ok register\n" : "refused register: %s\n", qPrintable(msg.simplified()));
    } catch (const EDatabaseError& e) {
        RollBackQuietly();
        std::printf("error register: %s\n", qPrintable(e.message().simplified()));
    }
    if (desk < kOperators) return;
    // the second desk voids the current invoice serial of the book the first desk charges from
    try {
        StoredProc p(QStringLiteral("SP_SF_PJZF00_REG000"));
        p.In("AD_CZY000", operatorOf(desk))
            .In("AS_CZYXM0", LoginSession.OperatorName)
            .In("AD_PJBH00", 1)
            .In("as_PJMC00", QStringLiteral("门诊发票"))
            .In("as_ZFDQXH", QStringLiteral("Y"))
            .In("ad_FPXH00", QString())
            .Messages();
        dm().ExecProc(p);
        ExecSql(p.Failed() ? QStringLiteral("RollBack") : QStringLiteral("Commit"));
        std::printf(p.Failed() ? "refused void: %s\n" : "ok void\n", qPrintable(p.YHMSG0().simplified()));
    } catch (const EDatabaseError& e) {
        RollBackQuietly();
        std::printf("error void: %s\n", qPrintable(e.message().simplified()));
    }
}

void runCharges(int desk) {
    for (int i = 0; i < kCharges; ++i) {
        QString kind;
        Money fromAccount;
        TChargeRequest r;
        int rx = -1;
        switch (i) {
            case 1:
            case 5:  // a cash charge of 80.00, 60.00 of it paid from a shared account
                kind = QStringLiteral("prepaid");
                r = request(desk, accountPatient(desk + i), QStringLiteral("共用%1").arg(accountPatient(desk + i)), 0);
                r.rows << typedRow(QStringLiteral("40"), 2);
                fromAccount = Money::parse("60");
                break;
            case 2:
            case 6:  // 30.00 on a shared account, settled later
                kind = QStringLiteral("account");
                r = request(desk, accountPatient(desk + i), QStringLiteral("共用%1").arg(accountPatient(desk + i)), 1);
                r.rows << typedRow(QStringLiteral("30"), 1);
                break;
            case 3: {  // the pool's prescription this desk shares with another, its lines as this grid lists them
                kind = QStringLiteral("prescription");
                rx = desk % kPrescriptions;
                r = request(desk, ownPatient(rx), QStringLiteral("本人%1").arg(ownPatient(rx)), 0);
                TChargeDocument d{QStringLiteral("0"), QString::number(prescription(rx)), QStringLiteral("7101"),
                                  QStringLiteral("201"), {}};
                const TChargeDocLine a{lineId(rx, 0), QStringLiteral("50001"), Money::parse("25"), Money::parse("25"), {},
                                       {}, Money::parse("5"), {}, QStringLiteral("1")};
                const TChargeDocLine b{lineId(rx, 1), QStringLiteral("50002"), Money::parse("18.6"), Money::parse("18.6"), {},
                                       {}, Money::parse("5"), {}, QStringLiteral("1")};
                d.lines << (desk < kPrescriptions ? a : b) << (desk < kPrescriptions ? b : a);
                r.documents << d;
                r.rows << typedRow(QStringLiteral("45"), 1);
                break;
            }
            default:  // the desk's own patient, a few typed lines
                kind = QStringLiteral("cash");
                r = request(desk, ownPatient(desk), QStringLiteral("本人%1").arg(ownPatient(desk)), 0);
                for (int n = 0; n <= i % 3; ++n) r.rows << typedRow(QStringLiteral("45"), n + 1);
                break;
        }
        total(r);
        try {
            TChargeResult c = SaveChargeOnServer(r);
            if (c.ok && r.accountCategory == 0) c = pay(c, r.cashDue - fromAccount, fromAccount, r.operatorName, r.operatorId);
            if (c.ok) {
                ExecSql(QStringLiteral("Commit"));
                std::printf("ok %s\n", qPrintable(kind));
            } else {
                RollBackQuietly();
                std::printf("refused %s: %s\n", qPrintable(kind), qPrintable(c.userMessage.simplified()));
            }
            if (rx >= 0) std::printf("rx %d %s\n", rx, c.ok ? "won" : "refused");
        } catch (const EDatabaseError& e) {
            RollBackQuietly();
            std::printf("error %s: %s\n", qPrintable(kind), qPrintable(e.message().simplified()));
        }
    }
}

// A deposit desk paying into the shared accounts meanwhile, through the deposit window's procedure.
void depositDesk(int desk) {
    TfrmDB db;
    db.ConnectMain(childParams());
    waitForGo();
    for (int i = 0; i < kDeposits; ++i) {
        try {
            StoredProc p(QStringLiteral("SP_SF_MZYJJ0_SAVE"));
            p.In("AD_BRID00", accountPatient(desk + i))
                .In("AD_CZY000", 8190 + desk)
                .In("AS_CZYXM0", QStringLiteral("预交金员"))
                .In("AS_JFLBMC", QStringLiteral("门诊预交金"))
                .In("AD_XJYE00", QString::fromLatin1(kDeposit))
                .In("AD_ZZYE00", "0").In("AD_BJJE00", "0").In("AD_TYJE00", "0").In("AD_YXQFJE", "0")
                .In("AS_ZFFSMC", QStringLiteral("现金"))
                .In("AS_ZPH000", "").In("AS_ZPKHYH", "").In("AS_ZPDWMC", "")
                .In("AS_YJJXH0", "1").In("AS_CZBZ00", "0").In("AD_KYJ000", "0").In("AS_YBBJ00", "N")
                .Out("AD_PJH000").Out("AS_PJXH00").Out("AD_JFJE00").Out("AD_XJYEQ0").Out("AD_ZZYEQ0");
            dm().ExecProc(p);
            ExecSql(QStringLiteral("Commit"));
            std::printf("ok deposit\n");
        } catch (const EDatabaseError& e) {
            RollBackQuietly();
            std::printf("error deposit: %s\n", qPrintable(e.message().simplified()));
        }
    }
}

TEST(ChargeLoadDesk, Child) {
    const QString desk = qEnvironmentVariable("KAVREL_LOAD_DESK");
    if (desk.isEmpty()) GTEST_SKIP() << "runs as a desk of the load test only";
    if (desk.startsWith(u'D')) depositDesk(desk.mid(1).toInt());
    else cashierDesk(desk.toInt());
    std::fflush(stdout);
}

class ChargeLoad : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // the cashiers' books, their patients, the shared accounts, the prescriptions of the pool
        testdb::exec(QStringLiteral(
            "update XT_XTCS00 set VALUE0 = '1' where NAME00 = 'SF_PJHSC0';"
            "insert into BM_PJLYQK (PJLYID, PJLXBM, PJSYR0, SYBZ00, PJDQH0, PJQSH0, PJZZH0)"
            " select 8100 + g, 1, 8100 + g, 'Y', (81000001 + g * 1000)::text, (81000001 + g * 1000)::text,"
            "        (81000999 + g * 1000)::text from generate_series(0, %1) g;"
            "insert into BM_PJLYQK (PJLYID, PJLXBM, PJSYR0, SYBZ00, PJDQH0, PJQSH0, PJZZH0)"
            " select 8190 + g, 7, 8190 + g, 'Y', (89000001 + g * 1000)::text, (89000001 + g * 1000)::text,"
            "        (89000999 + g * 1000)::text from generate_series(0, %2) g;"
            "insert into BM_PJLYQK (PJLYID, PJLXBM, PJSYR0, SYBZ00, PJDQH0, PJQSH0, PJZZH0)"
            " select 8300 + g, 0, 8100 + g, 'Y', (83000001 + g * 1000)::text, (83000001 + g * 1000)::text,"
            "        (83000999 + g * 1000)::text from generate_series(0, %1) g;"
            "insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, FBBH00, YBLB00)"
            " select 8200 + g, concat('LOAD', 8200 + g), concat('本人', 8200 + g), '男', 1, '0' from generate_series(0, %3) g"
            " union all select 8300 + g, concat('LOAD', 8300 + g), concat('共用', 8300 + g), '男', 1, '0'"
            " from generate_series(0, %4) g;"
            "insert into SF_BRZHXX (BRID00, JFLBID, ZYE000, XJYE00, ZZYE00, TYJE00, YXQFJE, SFDJ00)"
            " select 8300 + g, 1, %5, %5, 0, 0, 0, '0' from generate_series(0, %4) g;"
            "insert into YF_MZCF00 (CFLSH0, DJH000, BRID00, GHH000, YFBMBH, CFLX00)"
            " select 8400000 + g, 0, 8200 + g, '0', 7101, '西药' from generate_series(0, %6) g;"
            "insert into YF_MZCFMX (CFID00, CFLSH0, YPNM00, YPMC00, CFDW00, LSDJ00, ypzsl0, FPXMID)"
            " select 84000000 + g * 10, 8400000 + g, 50001, '阿莫西林胶囊', '盒', 12.5, 2, 11 from generate_series(0, %6) g"
            " union all select 84000000 + g * 10 + 1, 8400000 + g, 50002, '布洛芬缓释胶囊', '盒', 18.6, 1, 11"
            " from generate_series(0, %6) g;")
                         .arg(kOperators - 1)
                         .arg(kDepositDesks - 1)
                         .arg(kCashiers - 1)
                         .arg(kAccounts - 1)
                         .arg(QString::fromLatin1(kOpening))
                         .arg(kPrescriptions - 1));
        // a clinic's table with room for every desk, and the registration window's save of a cash
        // registration of 1.00 on it, the slip and invoice numbers from the books (the message back)
        testdb::exec(QStringLiteral(
            "insert into SF_YSGHHB (GHHBID, GHMZSJ, GHQSSJ, GHJSSJ, GHKSBH, GHYSBH, GHLBBH, GHXHS0, YYXHS0, GHYGHS, GHYYHS,"
            " TZBZ00) values (960901, '20300101', '08:00:00', '12:00:00', 2101, 202, 1, 1000, 0, 0, 0, '0');"
            "create or replace function kvload_register(p_brid numeric, p_operator numeric) returns varchar"
            " language plpgsql as $f$"
            " declare j numeric := nextval('SQ_SF_BRJFB0_DJH000'); ghh varchar; jz numeric; zf numeric; tj numeric;"
            "   gr numeric; sz numeric; st numeric; msg varchar; sm varchar;"
            " begin"
            "   call SP_SF_BRGHXX('0', '0', '0', '0', concat('LOAD', p_brid), '普通门诊', p_brid, '1', '演示', '男',"
            "     '19800101', '自费', '', '', '', p_operator, concat('收费员', p_operator), 1002, 2101, 202, '医生', 960901,"
            "     '1', 1.00, '1', 0, 0, 1.00, '20261217', 'N', 'N', 'N', '', '', '身份证', '', '', '', 'N', '普通', '0', '1',"
            "     '', ghh, 0, j, 0, jz, zf, tj, gr, sz, st, msg, sm);"
            "   return coalesce(msg, '');"
            " end $f$;"));
    }
    QString one(const QString& sql) { return testdb::scalar(sql); }
};

TEST_F(ChargeLoad, FiftyCashiersSaveAtOnceAndEveryInvariantHolds) {
    QTemporaryDir dir;
    std::vector<std::unique_ptr<QProcess>> desks;
    QStringList names;
    for (int d = 0; d < kCashiers; ++d) names << QString::number(d);
    for (int d = 0; d < kDepositDesks; ++d) names << QStringLiteral("D%1").arg(d);
    for (const QString& name : names) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("KAVREL_LOAD_DESK", name);
        env.insert("KAVREL_LOAD_DB", testdb::params().database);
        env.insert("KAVREL_LOAD_DIR", dir.path());
        p->setProcessEnvironment(env);
        p->start(QCoreApplication::applicationFilePath(), {"--gtest_filter=ChargeLoadDesk.Child"});
        desks.push_back(std::move(p));
    }
    // all connected, then all at once
    QElapsedTimer t;
    t.start();
    while (QDir(dir.path()).entryList({"ready-*"}, QDir::Files).size() < names.size() && t.elapsed() < 300000)
        QThread::msleep(10);
    ASSERT_EQ(QDir(dir.path()).entryList({"ready-*"}, QDir::Files).size(), names.size()) << "desks that never connected";
    QFile go(dir.path() + "/go");
    ASSERT_TRUE(go.open(QIODevice::WriteOnly));
    go.close();

    QMap<QString, int> ok, refusals, wins;
    QStringList errors, unclear;
    for (size_t i = 0; i < desks.size(); ++i) {
        QProcess& p = *desks[i];
        ASSERT_TRUE(p.waitForFinished(240000)) << "desk " << names[int(i)].toStdString();
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        EXPECT_EQ(p.exitCode(), 0) << names[int(i)].toStdString() << ": " << out.toStdString()
                                   << p.readAllStandardError().toStdString();
        for (const QString& line : out.split(u'\n')) {
            if (line.startsWith("ok ")) ++ok[line.mid(3)];
            if (line.startsWith("error ")) errors << names[int(i)] + ": " + line;
            if (line.startsWith("rx ") && line.endsWith(" won")) ++wins[line.section(u' ', 1, 1)];
            if (!line.startsWith("refused ")) continue;
            const QString kind = line.section(u':', 0, 0).mid(8);
            const QString message = line.section(u':', 1).trimmed();
            // each refusal names its cause: the document charged, the account or the prepayment short
            const bool clear = (kind == "prescription" && message.contains("已经收费,不能重复收费")) ||
                               (kind == "account" && message == "账户金额不够") ||
                               (kind == "prepaid" && message.contains("病人预交金余额不足,不能用预交金支付60.00元"));
            if (clear) ++refusals[kind];
            else unclear << names[int(i)] + ": " + line;
        }
    }
    EXPECT_TRUE(errors.isEmpty()) << "failures (deadlocks among them) with nothing retried:\n"
                                  << errors.join('\n').toStdString();
    EXPECT_TRUE(unclear.isEmpty()) << unclear.join('\n').toStdString();
    EXPECT_EQ(ok["register"], kCashiers);
    EXPECT_EQ(ok["void"], kCashiers - kOperators);
    EXPECT_EQ(ok["deposit"], kDepositDesks * kDeposits);
    EXPECT_EQ(ok["cash"], kCashiers * 3) << "nothing stands in the way of a desk's own patient";
    // the pool: one desk of the two wins each prescription, the other is refused
    EXPECT_EQ(ok["prescription"], kPrescriptions);
    EXPECT_EQ(refusals["prescription"], kPrescriptions);
    for (int p = 0; p < kPrescriptions; ++p) EXPECT_EQ(wins[QString::number(p)], 1) << "prescription " << p;
    // the shared accounts ran out: some payments and charges were refused, some went through
    EXPECT_GT(ok["prepaid"], 0);
    EXPECT_GT(ok["account"], 0);
    EXPECT_EQ(ok["prepaid"] + refusals["prepaid"], kCashiers * 2);
    EXPECT_EQ(ok["account"] + refusals["account"], kCashiers * 2);
    std::printf("charges: %d cash, %d prescription, %d prepaid (%d refused), %d account (%d refused); %d deposits;"
                " %d registrations; %d voids\n",
                ok["cash"], ok["prescription"], ok["prepaid"], refusals["prepaid"], ok["account"], refusals["account"],
                ok["deposit"], ok["register"], ok["void"]);

    const QString patients = QStringLiteral("BRID00 between 8200 and 8399");
    // every settlement made is one of the charges reported, each with its invoice number, none twice,
    // and every book used without a gap up to its next number
    const int cashCharges = ok["cash"] + ok["prescription"] + ok["prepaid"] + ok["register"];
    EXPECT_EQ(one("select count(*) from SF_JZB000 where " + patients), QString::number(cashCharges));
    EXPECT_EQ(one("select count(distinct q.PJXH00) from SF_JZB000 j join SF_PJSYQK q on q.PJH000 = j.PJH000 where j." + patients),
              QString::number(cashCharges));
    EXPECT_EQ(one("select count(*) from (select PJXH00 from SF_PJSYQK where PJXH00 is not null group by PJXH00"
                  " having count(*) > 1) d"),
              "0");
    EXPECT_EQ(one("select count(*) from BM_PJLYQK b where b.PJLYID between 8100 and 8139 and b.PJDQH0::numeric <> "
                  "b.PJQSH0::numeric + (select count(*) from SF_PJSYQK q where q.PJLYID = b.PJLYID)"
                  " or b.PJLYID between 8100 and 8139 and exists (select 1 from SF_PJSYQK q where q.PJLYID = b.PJLYID"
                  " and q.PJXH00::numeric >= b.PJDQH0::numeric)"),
              "0")
        << "a book skipped a number or handed one out past its next";
    // every serial of the desks' books before its next one on one paper or a recorded void, none outside
    EXPECT_EQ(one("select coalesce(string_agg(concat(c.PJLYID, ':', c.PJXH00, c.FAULT), ','), '') from BM_PJLYQK k"
                  " cross join lateral kv_pj_check_books(k.PJLYID) c where k.PJLYID between 8100 and 8339"),
              "");
    // each registration's slip is a paper of its own, of the slip the registration carries
    EXPECT_EQ(one("select count(*) from SF_BRXXB0 r join SF_PJSYQK q on q.PLBH00 = 0 and q.GHH000 = r.GHH000"
                  " and q.PJXH00 = r.GHDXH0 and q.PJLYID between 8300 and 8339 where r.GHHBID = 960901"),
              QString::number(ok["register"]));
    // each invoice is worth what was paid for it: cash, and the account's part apart
    EXPECT_EQ(one("select count(*) from SF_JZB000 j join SF_PJSYQK q on q.PJH000 = j.PJH000 where j." + patients +
                  " and SF_PJ_PJJE00(q) <> q.ZFJE00"),
              "0");
    EXPECT_EQ(Money::parse(one("select sum(q.ZZJE00) from SF_JZB000 j join SF_PJSYQK q on q.PJH000 = j.PJH000 where j." +
                               patients)),
              Money::parse("60") * ok["prepaid"]);
    // each settlement: fee lines, detail by invoice item and payment lines add up to its total
    EXPECT_EQ(one("select count(*) from SF_JZB000 j where j." + patients +
                  " and (j.HJJE00 <> (select sum(m.HJJE00) from SF_FYMX00 m join SF_BRFY00 f on f.DJH000 = m.DJH000"
                  "                   where f.JZDH00 = j.JZDH00)"
                  "   or j.HJJE00 <> (select sum(x.XMJE00) from SF_JZMX00 x where x.JZDH00 = j.JZDH00)"
                  "   or j.HJJE00 <> j.ZFJE00 + j.JZJE00 + j.GFJE00"
                  "   or j.ZFJE00 <> (select sum(p.JFJE00) from SF_BRJFB0 p where p.DJH000 = j.JFDJH0))"),
              "0");
    // what each settlement's payment lines took from an account is what that account gave it
    EXPECT_EQ(one("select count(*) from SF_JZB000 j where j." + patients +
                  " and (select coalesce(sum(p.JFJE00), 0) from SF_BRJFB0 p where p.DJH000 = j.JFDJH0 and p.ZFFS00 = 19)"
                  " <> (select coalesce(-sum(m.JFJE00), 0) from SF_BRJFB0 m where m.JZDH00 = j.JZDH00 and m.JFLBID = 1"
                  "     and m.JFBZ00 = '5')"),
              "0");
    EXPECT_EQ(Money::parse(one("select sum(JFJE00) from SF_BRJFB0 where ZFFS00 = 19 and JFLBID = 0 and " + patients)),
              Money::parse("60") * ok["prepaid"]);
    // nothing half-written: every cash document settled, every account document one of the charges
    EXPECT_EQ(one("select count(*) from SF_BRFY00 where JFLBID = 0 and JZDH00 = 0 and " + patients), "0");
    EXPECT_EQ(one("select count(*) from SF_BRFY00 where JFLBID = 1 and JZDH00 = 0 and " + patients),
              QString::number(ok["account"]));
    // each prescription charged once: its row names the one fee document that holds its two lines
    EXPECT_EQ(one("select count(*) from YF_MZCF00 c where c.CFLSH0 between 8400000 and 8400024 and (c.DJH000 = 0"
                  " or (select count(*) from SF_FYMX00 m where m.YDJH00 = c.CFLSH0) <> 2"
                  " or (select count(distinct m.DJH000) from SF_FYMX00 m where m.YDJH00 = c.CFLSH0) <> 1"
                  " or not exists (select 1 from SF_FYMX00 m where m.YDJH00 = c.CFLSH0 and m.DJH000 = c.DJH000))"),
              "0");
    EXPECT_EQ(one("select count(*) from YF_MZCFMX where CFLSH0 between 8400000 and 8400024 and QZFJE0 = 5"),
              QString::number(2 * kPrescriptions));
    // every account: the opening plus its movements, cash and transfer adding up, and room for what waits
    EXPECT_EQ(one(QStringLiteral("select count(*) from SF_BRZHXX a where a.BRID00 between 8300 and 8304 and a.JFLBID = 1"
                                 " and (a.ZYE000 <> %1 + (select coalesce(sum(m.JFJE00), 0) from SF_BRJFB0 m"
                                 "                       where m.BRID00 = a.BRID00 and m.JFLBID = 1)"
                                 "   or a.XJYE00 + a.ZZYE00 <> a.ZYE000"
                                 "   or a.ZYE000 - a.TYJE00 + a.YXQFJE < (select coalesce(sum(m.ZFJE00), 0) from SF_FYMX00 m"
                                 "       join SF_BRFY00 f on f.DJH000 = m.DJH000 where f.BRID00 = a.BRID00 and f.JFLBID = 1"
                                 "       and f.JZDH00 = 0))")
                      .arg(QString::fromLatin1(kOpening))),
              "0");
    EXPECT_EQ(Money::parse(one("select sum(ZYE000) from SF_BRZHXX where BRID00 between 8300 and 8304 and JFLBID = 1")),
              Money::parse(kOpening) * kAccounts + Money::parse(kDeposit) * (kDepositDesks * kDeposits) -
                  Money::parse("60") * ok["prepaid"]);
    // the deposits' receipts: one number each, none twice
    EXPECT_EQ(one("select count(distinct PJXH00) from SF_BRJFB0 where JFLBID = 1 and JFBZ00 = '0' and " + patients),
              QString::number(kDepositDesks * kDeposits));

    // the day handed in: each cashier of the load on one sheet, every record of the load on exactly
    // one, each sheet per method equal to its records to the cent
    {
        const testdb::KeptParameters kept({QStringLiteral("XT_JKTQSJ"), QStringLiteral("SF_PJHSC0")});
        testdb::exec("update XT_XTCS00 set VALUE0 = '0' where NAME00 in ('XT_JKTQSJ', 'SF_PJHSC0')");
        // the load's desks are operators without a row of their own: each gets one (no login)
        testdb::exec("insert into BM_YGBM00 (YGBH00, ZWXM00, XKH000, BMBH00, CZBZ00)"
                     " select distinct a.JFCZY0, concat('收费员', a.JFCZY0), concat('LOAD', a.JFCZY0), 1001, '0' from SF_BRJFB0 a"
                     " where a." + patients + " and not exists (select 1 from BM_YGBM00 y where y.YGBH00 = a.JFCZY0)");
        testdb::exec(
            QStringLiteral("do $$ declare c record; m varchar; s varchar; n varchar; e timestamp := kv_sf_jk_latest_end(); begin"
                           " for c in select distinct concat(trim(y.ZWXM00), '_', trim(y.XKH000)) as k from SF_BRJFB0 a"
                           "   join BM_YGBM00 y on y.YGBH00 = a.JFCZY0 where a.") +
            patients +
            QStringLiteral(" and a.JKBID0 = 0 loop"
                           "   m := null; call SP_SF_JKB000_REG000_YJ(to_char(e, 'YYYYMMDD'), to_char(e, 'HH24:MI:SS'), 0, '',"
                           "     c.k, '0', m, s, n);"
                           "   if m is not null then raise exception 'hand-in of %: %', c.k, m; end if;"
                           " end loop; end $$"));
    }
    EXPECT_EQ(one("select count(*) from SF_BRJFB0 where JKBID0 = 0 and " + patients), "0");
    EXPECT_EQ(one("select count(*) from (select JFCZY0 from SF_BRJFB0 a join BM_JKB000 h on h.JKDH00 = a.JKBID0"
                  " where a." + patients + " group by JFCZY0 having count(distinct a.JKBID0) <> 1) c"),
              "0");
    EXPECT_EQ(one("select count(*) from BM_JKB000 h where h.JKDH00 in (select JKBID0 from SF_BRJFB0 where " + patients + ")"
                  " and exists (select 1 from (values (1), (2), (8), (18), (19)) w(m) where"
                  "  (select coalesce(sum(JFJE00), 0) from SF_BRJFB0 a where a.JKBID0 = h.JKDH00 and a.ZFFS00 = w.m"
                  "    and a.JFBZ00 not in ('4', '5'))"
                  "  <> (select coalesce(sum(case w.m when 1 then JKJE00 when 8 then YHKJE0 + HSYHK0 when 2 then ZZJE00"
                  "      when 19 then JZJE00 else 0 end), 0) from BM_JKBPJ0 k where k.JKDH00 = h.JKDH00)"
                  "  and w.m <> 18)"),
              "0");
}

}  // namespace test_chargeload
