#include "insurance/cataloguequery.h"

#include "foundation/db/datamodule.h"

QString TCatalogueFeeClass::entry() const { return QString::number(code) + QStringLiteral("  ") + name; }

QList<TCatalogueFeeClass> CatalogueFeeClasses() {
    QList<TCatalogueFeeClass> out;
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral("select FBBH00, FBMC00 from vw_BM_BRFBB0 where FBBH00 <> 1 order by FBBH00"));
    q.Open();
    for (; !q.Eof(); q.Next()) out.append({q.Field(0).AsString().toLongLong(), q.Field(1).AsString().trimmed()});
    return out;
}

QStringList CatalogueInsuranceClasses(qint64 feeClass) {
    QStringList out;
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral("select i.YBMC00 from IC_YBBRLB i join BM_BRFBB0 f on f.FBBH00 = i.FBBH00"
                            " where f.FBBH00 <> 1 and i.FBBH00 = :f order by i.YBLB00 desc"));
    q.Bind(QStringLiteral("f"), feeClass);
    q.Open();
    for (; !q.Eof(); q.Next()) out << q.Field(0).AsString().trimmed();
    return out;
}

TCatalogueQuery BuildCatalogueQuery(bool drugs, const QString& feeClassName, const QString& insuranceClassName) {
    TCatalogueQuery r;
    // The rows are unique on the mapping's key and the insurance class, so the list needs no
    // DISTINCT; it is read in pages by that key.
    // The drug master or the item master, under the same column names.
    const QString master =
        drugs ? QStringLiteral("(select YPNM00 as SFXMID, YPMC00 as XMMC00, PYSM00, WBSM00 from BM_YD0000)")
              : QStringLiteral("(select SFXMID, XMMC00, PYSM00, WBSM00 from BM_YYSFXM)");
    r.sql = QStringLiteral(
                "select m.XMMC00, b.FBMC00, c.YBMC00, a.XMJE00, a.ZFBL00, m.PYSM00, m.WBSM00,"
                " a.SFYP00, a.SFXMID, a.FBBH00, a.YBZXLB, a.YBBRLB, c.YBLB00"
                " from VW_BM_YBSFDY a"
                " join vw_bm_brfbb0 b on b.FBBH00 = a.FBBH00"
                " join IC_YBBRLB c on c.YBZXLB = a.YBZXLB and c.FBBH00 = a.FBBH00"
                " join %1 m on m.SFXMID = a.SFXMID"
                " where a.FBBH00 <> 1 and a.SFYP00 = :yp")
                .arg(master);
    r.binds.append({QStringLiteral("yp"), drugs ? QStringLiteral("Y") : QStringLiteral("N")});
    // A chosen class also fixes the mapping's own key columns (by its code, looked up once), so the
    // pages run along the mapping's index instead of sorting every row after the last page read.
    r.keys = {QStringLiteral("FBBH00"), QStringLiteral("YBZXLB"), QStringLiteral("SFXMID"), QStringLiteral("YBBRLB"),
              QStringLiteral("YBLB00")};
    if (!feeClassName.trimmed().isEmpty()) {
        r.sql += QStringLiteral(" and b.FBMC00 = :fb and a.FBBH00 = (select min(FBBH00) from vw_bm_brfbb0 where FBMC00 = :fb)");
        r.binds.append({QStringLiteral("fb"), feeClassName.trimmed()});
        r.keys.removeFirst();
        if (!insuranceClassName.trimmed().isEmpty()) {
            r.sql += QStringLiteral(
                " and c.YBMC00 = :yb and a.YBZXLB = (select min(i.YBZXLB) from IC_YBBRLB i join vw_bm_brfbb0 f"
                " on f.FBBH00 = i.FBBH00 where f.FBMC00 = :fb and i.YBMC00 = :yb)");
            r.binds.append({QStringLiteral("yb"), insuranceClassName.trimmed()});
            r.keys.removeFirst();
        }
    } else {
        // Every fee class: by item first, which the mapping's primary key serves.
        r.keys = {QStringLiteral("SFXMID"), QStringLiteral("FBBH00"), QStringLiteral("YBZXLB"), QStringLiteral("YBBRLB"),
                  QStringLiteral("YBLB00")};
        if (!insuranceClassName.trimmed().isEmpty()) {
            r.sql += QStringLiteral(" and c.YBMC00 = :yb");
            r.binds.append({QStringLiteral("yb"), insuranceClassName.trimmed()});
        }
    }
    return r;
}
