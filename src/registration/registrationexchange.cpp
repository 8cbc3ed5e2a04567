/*
 * Tracks insured registrations in BM_YBJS00 rows, so that an exchange cut off halfway can be
 * settled later. A row starts in state '0', gets the scheme's serial together with state '1', and
 * counts as open while CLZT00 is '0'. The id returned on opening goes to the later steps, where 0
 * means there is no row. SettlePendingRegistrationExchanges takes this workstation's open rows one
 * by one: it looks for the committed visit, else asks the scheme for a reversal, else asks the
 * operator. Database steps run in separate short transactions, so none is held while the scheme or
 * the operator answers.
 */
#include "registration/registrationexchange.h"

#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/session.h"
#include "foundation/ui/messages.h"
#include "insurance/chargeexchange.h"
#include "insurance/exchange.h"

#include <QDialog>
#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcRegExchange, "kavrel.registration.exchange")

// Apart from the charges' rows, which the fee desk settles by their documents.
QString exchangeKey() { return InsuranceWorkstationKey() + QStringLiteral("|挂号"); }

QString valueOf(const QString& text, const QString& key) { return ExchangeRowValue(text, key); }

bool checkUpOperation(const QString& operation) { return operation.startsWith(QStringLiteral("体检")); }

}  // namespace

// The row's own values, one per line: the serial repeats across days at some schemes, so it is no key.
QString ExchangeRowValue(const QString& text, const QString& key) {
    // The first line with the key wins, and only its first '=' divides, so "brxm00=A=B" gives
    // "A=B". Lines without '=' or with nothing before it are skipped.
    for (const QString& line : text.split(u'\n')) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0 && line.left(eq).trimmed() == key) return line.mid(eq + 1).trimmed();
    }
    return {};
}

qint64 OpenRegistrationExchange(const TRegistrationExchange& x) {
    qint64 id = 0;
    dm().RunShortTransaction([&](DbQuery& q) {
        q.SetSql(QStringLiteral(
            "insert into BM_YBJS00 (ID0000, MZZYBZ, BRID00, CZLBMC, CZY000, CZBZ00, YBXX00, JSZT00, CLZT00, GZZH00, YBKH00, HJJE00)"
            " values (nextval('SQ_BM_YBJS00_ID0000'), '0', :brid, :op, :czy, '1', :xx, '0', '0', :gz, :kh, cast(:je as numeric))"
            " returning ID0000"));
        q.Bind("brid", x.patientId);
        q.Bind("op", x.operation);
        q.Bind("czy", LoginSession.OperatorId);
        // The two-argument arg fills both places in one pass, so a "%2" inside the name stays as
        // it is. SettlePendingRegistrationExchanges reads the values back by these same keys.
        q.Bind("xx", QStringLiteral("brxm00=%1\nid0000=%2").arg(x.name, x.personNo));
        q.Bind("gz", exchangeKey());
        q.Bind("kh", x.cardNo.trimmed());
        q.Bind("je", x.amount.toDbText());
        q.Open();
        id = q.Field(0).AsInt64();
        q.Close();
    });
    return id;
}

void NoteRegistrationSerial(qint64 id, const QString& serial) {
    if (id == 0) return;
    dm().RunShortTransaction([&](DbQuery& q) {
        // Serial and state change in one statement, because the settling step needs both before it
        // turns to the scheme. C++ makes \n a real line break, so the serial becomes a line of its
        // own for ExchangeRowValue; the cast gives the parameter a definite type, as concat
        // accepts any.
        q.SetSql(QStringLiteral("update BM_YBJS00 set JSZT00 = '1', YBXX00 = concat(YBXX00, '\nghlsh0=', cast(:lsh as text))"
                                " where ID0000 = :id"));
        q.Bind("lsh", serial.trimmed());
        q.Bind("id", id);
        q.ExecSQL();
    });
}

// Takes the row out of the open set. A database error ends here as a warning, so the caller goes
// on and the row turns up again at the next settling.
void CloseRegistrationExchange(qint64 id, const QString& state) {
    if (id == 0) return;
    try {
        dm().RunShortTransaction([&](DbQuery& q) {
            q.SetSql(QStringLiteral("update BM_YBJS00 set CLZT00 = '1', JSZT00 = :zt where ID0000 = :id"));
            q.Bind("zt", state);
            q.Bind("id", id);
            q.ExecSQL();
        });
    } catch (const EDatabaseError& e) {
        // A committed visit is recognised by its serial at the next F4, which closes the row then.
        qCWarning(lcRegExchange) << "registration exchange" << id << "not closed:" << e.message();
    }
}

bool ReverseRegistrationWithScheme(const QString& cardNo, const QString& personNo, const QString& serial, bool checkUp) {
    TInsuranceExchangeState& R = InsuranceExchangeState;
    // The state object is shared between exchanges: emptying it first keeps an earlier "success"
    // from being taken for this answer.
    R.clear();
    R.setValue(QStringLiteral("cardno"), cardNo);
    R.setValue(QStringLiteral("id0000"), personNo);
    R.setValue(checkUp ? QStringLiteral("tjlsh0") : QStringLiteral("ghlsh0"), serial);
    const QString op = checkUp ? QStringLiteral("体检挂号_冲销") : QStringLiteral("门诊挂号_冲销");
    // Evaluated left to right: without a written request there is no wait, and unless the wait
    // ends accepted the answer is not read.
    return WriteInsuranceRequest(op, QStringLiteral("-1")) &&
           RunInsuranceExchangeWait(checkUp ? QStringLiteral("Timer_TJGHCX") : QStringLiteral("Timer_GHCX")) == QDialog::Accepted &&
           R.value(QStringLiteral("success")).compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0;
}

namespace {

struct OpenRow {
    qint64 id = 0, patientId = 0;
    QString operation, state, card, text, when;
    Money amount;
};

// Copies the rows out before any is settled, so this transaction is over when the loop opens
// further ones or shows a question.
QList<OpenRow> openRows() {
    QList<OpenRow> rows;
    dm().RunShortTransaction([&](DbQuery& q) {
        q.SetSql(QStringLiteral("select ID0000, BRID00, CZLBMC, JSZT00, YBKH00, YBXX00, HJJE00, to_char(JLSJ00, 'YYYYMMDD HH24:MI:SS')"
                                " from BM_YBJS00 where GZZH00 = :gz and CLZT00 = '0' order by ID0000"));
        q.Bind("gz", exchangeKey());
        for (q.Open(); !q.Eof(); q.Next()) {
            OpenRow r;
            r.id = q.Field(0).AsInt64();
            r.patientId = q.Field(1).AsInt64();
            r.operation = q.Field(2).AsString().trimmed();
            r.state = q.Field(3).AsString().trimmed();
            r.card = q.Field(4).AsString().trimmed();
            r.text = q.Field(5).AsString();
            r.amount = Money::fromDbText(q.Field(6).AsString());
            r.when = q.Field(7).AsString();
            rows << r;
        }
        q.Close();
    });
    return rows;
}

// The visit went in with the scheme's serial: the hospital holds the registration.
bool committedHere(const OpenRow& r, const QString& serial) {
    bool found = false;
    dm().RunShortTransaction([&](DbQuery& q) {
        q.SetSql(QStringLiteral("select 1 from SF_BRXXB0 where BRID00 = :brid and YBGHH0 = :lsh and THBZ00 <> '0' limit 1"));
        q.Bind("brid", r.patientId);
        q.Bind("lsh", serial);
        q.Open();
        found = !q.IsEmpty();
        q.Close();
    });
    return found;
}

void leaveToScheme(qint64 id) {
    dm().RunShortTransaction([&](DbQuery& q) {
        q.SetSql(QStringLiteral("update BM_YBJS00 set CLZT00 = '2' where ID0000 = :id"));
        q.Bind("id", id);
        q.ExecSQL();
    });
}

}  // namespace

// Stops at the first row the operator declines: rows handled before it keep their result, while it
// and the later ones are met again at the next call.
bool SettlePendingRegistrationExchanges() {
    try {
        for (const OpenRow& r : openRows()) {
            const QString serial = valueOf(r.text, QStringLiteral("ghlsh0"));
            // Only an answered row has a serial to look up or reverse. A row in state '0' goes
            // straight to the question below.
            if (r.state == u"1" && !serial.isEmpty()) {
                // The hospital's own record is checked first, because a reversal would cancel a
                // registration it holds.
                if (committedHere(r, serial)) {
                    CloseRegistrationExchange(r.id, QStringLiteral("1"));
                    continue;
                }
                if (ReverseRegistrationWithScheme(r.card, valueOf(r.text, QStringLiteral("id0000")), serial,
                                                  checkUpOperation(r.operation))) {
                    CloseRegistrationExchange(r.id, QStringLiteral("3"));
                    continue;
                }
            }
            // Nothing known of the scheme's side, or its reversal unconfirmed: the operator decides.
            const QString name = valueOf(r.text, QStringLiteral("brxm00"));
            if (!AskYesNo(QStringLiteral("病人“") + name + QStringLiteral("”(医保卡号:") + r.card + QStringLiteral(")在") + r.when +
                              QStringLiteral("发给医保的挂号记录,本院未完成该挂号,请确认医保端已退该挂号！要继续吗？"),
                          QStringLiteral("提示")))
                return false;
            leaveToScheme(r.id);
        }
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("操作失败"), QStringLiteral("医保挂号记录读取失败!"), e.message());
        return false;
    }
    return true;
}
