/*
 * Loads and maintains the patient kinds, the categories that group them and the card headers
 * allowed for each kind. A kind is identified by its code together with its fee class, and that
 * pair links the three tables. Loads return plain lists in a fixed order, and each write is
 * committed or rolled back before it returns. WriteCategory reports database errors in its result,
 * while the header writes and the loads let EDatabaseError through to the caller.
 */
#include "insurance/gfdictionaries.h"

#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/db/storedproc.h"
#include "foundation/text/gbk.h"

#include <QMap>

namespace {

// A header write is a unit of its own: committed, or rolled back before the error goes on.
void execAndCommit(DbQuery& q) {
    try {
        q.ExecSQL();
        // The commit is inside the try as well, so an error it raises is rolled back and passed on
        // like one from the statement.
        ExecSql(QStringLiteral("Commit"));
    } catch (const EDatabaseError&) {
        RollBackQuietly();
        throw;
    }
}

}  // namespace

QList<TGfPatientKind> TGfDictionaries::LoadKinds() {
    QList<TGfPatientKind> out;
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral("select YBLB00, YBMC00, FBBH00 from IC_YBBRLB order by YBLB00, FBBH00"));
    q.Open();
    for (; !q.Eof(); q.Next()) out << TGfPatientKind{q.Field(0).AsString(), q.Field(1).AsString(), q.Field(2).AsInteger()};
    q.Close();
    return out;
}

QList<TGfCategoryRow> TGfDictionaries::LoadCategories() {
    QList<TGfCategoryRow> out;
    // Maps a category code to its index in the list. An index stays valid when the list grows and
    // moves its elements, which a pointer to a row would not.
    QMap<qint64, qsizetype> at;
    DbQuery q(&dm().DBHis);
    // One row comes back per category and kind. The left join keeps a kind that has no match in
    // IC_YBBRLB, with a NULL name, where an inner join would drop it from the category.
    q.SetSql(QStringLiteral("select c.HZDLB0, c.HZDMC0, c.HZDPY0, c.HZDWB0, c.BRLB00, k.YBMC00, c.FBBH00"
                            " from BM_GYFPHZ c left join IC_YBBRLB k on k.YBLB00 = c.BRLB00 and k.FBBH00 = c.FBBH00"
                            " where c.SFYX00 = 'Y' order by c.HZDLB0, c.BRLB00, c.FBBH00"));
    q.Open();
    for (; !q.Eof(); q.Next()) {
        const qint64 code = q.Field(0).AsInt64();
        // The first row of a code creates the category and the following ones only add their kind:
        // rows with codes 3, 3, 7 give two categories, the first with two kinds.
        if (!at.contains(code)) {
            at.insert(code, out.size());
            out << TGfCategoryRow{code, q.Field(1).AsString(), q.Field(2).AsString(), q.Field(3).AsString(), {}};
        }
        out[at.value(code)].kinds << TGfPatientKind{q.Field(4).AsString(), q.Field(5).AsString(), q.Field(6).AsInteger()};
    }
    q.Close();
    return out;
}

TGfWriteResult TGfDictionaries::WriteCategory(const QString& mode, qint64 code, const QString& name, const QString& pinyin,
                                              const QString& wubi, const QList<TGfPatientKind>& kinds) {
    TGfWriteResult r;
    // Refused before the database is touched, so there is nothing to roll back.
    if (kinds.isEmpty()) {
        r.message = QStringLiteral("该记帐单所包含的病人类别不能为空,请重新选择！");
        return r;
    }
    // The two lists run in parallel and are paired by position: kinds "01" with class 3 and "02"
    // with class 5 are sent as "01,02" and "3,5". A comma inside a code would shift the pairing.
    QStringList codes, classes;
    for (const TGfPatientKind& k : kinds) {
        codes << k.code;
        classes << QString::number(k.feeClass);
    }
    try {
        StoredProc p(QStringLiteral("SP_SF_GYBRJZD_SAVE"));
        p.In("AS_LBMC00", name.trimmed())
            .In("AS_PY0000", pinyin.trimmed())
            .In("AS_WB0000", wubi.trimmed())
            .In("AS_YBBRLB", codes.join(u','))
            .In("AS_FBBH00", classes.join(u','))
            .In("AS_CZBZ00", mode)
            .InOut("AD_LBBH00", code)
            .Messages();
        dm().ExecProc(p);
        // The procedure can report a refusal without raising an error, so this path rolls back
        // separately from the handler below and passes on the procedure's own texts.
        if (p.Failed()) {
            RollBackQuietly();
            r.message = p.YHMSG0();
            r.detail = p.SYSMSG();
            return r;
        }
        // The parameter goes both ways, so the code is read back from the procedure. Should the
        // commit then fail, code is already filled while ok is still false; ok is what tells
        // whether the category was saved.
        r.code = p.Value("AD_LBBH00").toLongLong();
        ExecSql(QStringLiteral("Commit"));
    } catch (const EDatabaseError& e) {
        RollBackQuietly();
        r.message = QStringLiteral("执行出错！");
        r.detail = e.message();
        return r;
    }
    r.ok = true;
    return r;
}

// Gives the P_PY text first and P_WB second, the order in which WriteCategory takes pinyin and
// wubi. Errors are not caught here.
QPair<QString, QString> TGfDictionaries::InputCodes(const QString& name) {
    StoredProc p(QStringLiteral("SP_YK_GETPYWB"));
    p.In("P_HZ", name.trimmed()).Out("P_PY").Out("P_WB");
    dm().ExecProc(p);
    return {p.Text(QStringLiteral("P_PY")), p.Text(QStringLiteral("P_WB"))};
}

QList<TGfHeaderRow> TGfDictionaries::LoadHeaders() {
    QList<TGfHeaderRow> out;
    DbQuery q(&dm().DBHis);
    // An inner join: a kind without headers gives no row, and a kind with three headers gives
    // three.
    q.SetSql(QStringLiteral("select k.YBLB00, k.YBMC00, h.ZTBH00, k.FBBH00 from IC_YBBRLB k"
                            " join BM_GYZTWH h on h.BRLB00 = k.YBLB00 and h.FBBH00 = k.FBBH00"
                            " order by k.YBLB00, k.FBBH00, h.ZTBH00"));
    q.Open();
    for (; !q.Eof(); q.Next())
        out << TGfHeaderRow{q.Field(0).AsString(), q.Field(1).AsString(), q.Field(2).AsString(), q.Field(3).AsInteger()};
    q.Close();
    return out;
}

QString TGfDictionaries::HeaderError(bool kindChosen, const QString& header) {
    if (!kindChosen) return QStringLiteral("请先选择病人类别!");
    if (header.trimmed().isEmpty()) return QStringLiteral("请输入病人的证头号!");
    // The length is counted in GBK bytes, where a Chinese character takes two: "粤A12" is 5 and
    // passes, "粤AB12" is 6 and is refused.
    if (gbk::byteLength(header.trimmed()) > 5) return QStringLiteral("病人的证头号不能超过5位!请重新输入病人的证头号");
    return {};
}

void TGfDictionaries::SaveHeader(const TGfPatientKind& kind, const QString& header, int operatorId) {
    DbQuery q(&dm().DBHis);
    // A header the kind already has is left as it stands, including its recorded operator, and the
    // call still succeeds. HeaderError is not called here, so the caller has to check the input
    // first.
    q.SetSql(QStringLiteral("insert into BM_GYZTWH (BRLB00, ZTBH00, WHR000, SFYX00, FBBH00) values (:lb, :zt, :whr, 'Y', :fb)"
                            " on conflict (BRLB00, FBBH00, ZTBH00) do nothing"));
    q.Bind(QStringLiteral("lb"), kind.code)
        .Bind(QStringLiteral("zt"), header.trimmed())
        .Bind(QStringLiteral("whr"), operatorId)
        .Bind(QStringLiteral("fb"), kind.feeClass);
    execAndCommit(q);
}

void TGfDictionaries::DeleteHeader(const TGfPatientKind& kind, const QString& header) {
    DbQuery q(&dm().DBHis);
    // The header is compared as passed, without trimming, so it should be the stored text, as
    // LoadHeaders returns it. When nothing matches, nothing is deleted and no error is raised.
    q.SetSql(QStringLiteral("delete from BM_GYZTWH where BRLB00 = :lb and FBBH00 = :fb and ZTBH00 = :zt"));
    q.Bind(QStringLiteral("lb"), kind.code).Bind(QStringLiteral("fb"), kind.feeClass).Bind(QStringLiteral("zt"), header);
    execAndCommit(q);
}
