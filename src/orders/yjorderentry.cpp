/*
 * Fills a shared visit record from a stored procedure, then answers the order entry's questions
 * about it with SQL whose values are mostly bound. LookUp has to run first, since the registration
 * check, the visit's doctor, wards, newborns, picker conditions and today's orders all read Visit.
 * Department choices and today's orders also depend on VisitDeptNo, and the check marks of
 * sub-items on SubItemRule, so both must be set before those lists are built. Saving stores an
 * order and then prices it in a second transaction. Grid lists leave here as rows of text whose
 * positions follow the select lists.
 */
#include "orders/yjorderentry.h"

#include "cards/cardcheck.h"
#include "cards/cardprocs.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/db/dbquery.h"
#include "foundation/db/storedproc.h"
#include "foundation/session.h"

#include <QRegularExpression>

namespace {

// A code the program puts into a picker's condition itself: letters and digits only, else `def`.
QString yjEntryCode(const QString& text, const QString& def) {
    // The result is pasted between quotes in SQL text instead of being bound, so a quote, a blank
    // or an overlong text must give way to the default.
    static const QRegularExpression plain(QStringLiteral("^[0-9A-Za-z]{1,10}$"));
    const QString t = text.trimmed();
    return plain.match(t).hasMatch() ? t : def;
}

// A text that does not parse as a quantity is shown as the database gave it, so an odd value stays
// visible in the grid.
QString yjEntryQuantityText(const QString& dbText) {
    const auto q = Quantity::tryParse(dbText);
    return q ? q->toString() : dbText;
}

// Everything except "Y", an empty flag included, reads as 否.
QString yjEntryFlagText(const QString& flag) {
    return flag.trimmed() == QLatin1String("Y") ? QStringLiteral("是") : QStringLiteral("否");
}

// Runs a query whose parameters are already bound. Each row gets one trimmed text per selected
// column, in select order; callers reformat cells by index, so a change to a select list must be
// followed there.
QList<QStringList> yjEntryRows(DbQuery& q) {
    QList<QStringList> rows;
    for (q.Open(); !q.Eof(); q.Next()) {
        QStringList r;
        for (int i = 0; i < q.FieldCount(); ++i) r << q.Field(i).AsString().trimmed();
        rows << r;
    }
    q.Close();
    return rows;
}

// Runs parallel to the select list in TodayOrders: 18 captions for 18 columns, the order number at
// index 17. Adding or moving one means doing the same in the other.
const char* const kYjEntryGridCaptions[] = {"分组号", "门诊/住院", "门诊/住院号", "姓名", "性别", "婴儿", "项目名称",
                                            "数量", "总金额", "录入人", "医生", "开单科室", "开单时间", "急诊",
                                            "部位", "备注", "诊断", "医技单号"};

}  // namespace

// The old visit is dropped before the procedure runs and the new one is built in a local copy, so
// an exception on the way leaves a blank visit, never a half-filled one or the previous patient's.
void TOrderEntry::LookUp(const QVariant& patientId, const QString& kind, const QString& number, bool byNumberOnRegistration) {
    Visit = TOrderVisit();
    StoredProc& p = RunSProcGetBrxx(patientId, kind, number);
    TOrderVisit v;
    v.patientId = p.Text(QStringLiteral("PBRID00")).toLongLong();
    // Only "1" is taken as inpatient; an empty or unexpected value becomes "0", so later code can
    // rely on one of two kinds.
    v.kind = p.Text(QStringLiteral("PMZZYBZ")).trimmed() == QLatin1String("1") ? QStringLiteral("1") : QStringLiteral("0");
    v.number = p.Text(QStringLiteral("PZYHGHH")).trimmed();
    v.visitId = p.Text(QStringLiteral("PZYGHID")).toLongLong();
    v.name = p.Text(QStringLiteral("PXM0000")).trimmed();
    v.sex = p.Text(QStringLiteral("PXB0000")).trimmed();
    v.birthDate = p.Text(QStringLiteral("PCSRQ00")).trimmed();
    v.dept = p.Text(QStringLiteral("PKSMC00")).trimmed();
    v.feeName = p.Text(QStringLiteral("PYBMC00")).trimmed();
    v.insuranceClass = p.Text(QStringLiteral("PYBLB00")).trimmed();
    v.insuredClass = p.Text(QStringLiteral("PYBBRLB")).trimmed();
    v.feeClass = p.Text(QStringLiteral("PFBBH00")).trimmed();
    // The procedure returns two balances; the kind settled above decides which one counts, so it
    // must be set before this line.
    v.balance = Money::fromDbText(p.Text(v.kind == QLatin1String("1") ? QStringLiteral("PZYYE00") : QStringLiteral("PMZYE00")));
    // Empty classes get the same defaults as a fresh TOrderVisit. The picker methods compare
    // insuranceClass with "0", and an empty text would send them down the insured branch.
    if (v.insuranceClass.isEmpty()) v.insuranceClass = QStringLiteral("0");
    if (v.insuredClass.isEmpty() || v.patientId == 0) v.insuredClass = QStringLiteral("0");
    if (v.feeClass.isEmpty()) v.feeClass = QStringLiteral("1");
    // a card holder whose visit is on account identifies himself by his card
    if (byNumberOnRegistration && PatientHasActiveCard(QString::number(v.patientId)) && !IsRegistrationCategoryZero(v.number))
        throw TOrderEntryRefusal(QStringLiteral("持卡门诊病人必须读卡！"));
    // Stored last, after the card rule above had its chance to throw.
    Visit = v;
}

// A missing parameter leaves the rule empty, which SubItems treats as "check nothing".
void TOrderEntry::LoadSubItemRule() {
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral("select VALUE0 from XT_XTCS00 where NAME00 = 'YJ_MXXMSFQX'"));
    q.Open();
    SubItemRule = q.Eof() ? QString() : q.Field(0).AsString().trimmed();
    q.Close();
}

// Needs the visit from LookUp. A refusal clears that visit and sets SaveDisabled, which nothing in
// this class sets back; the caller gets the text to show.
QString TOrderEntry::CheckRegistration() {
    if (Visit.kind != QLatin1String("0")) return {};
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral("select count(*) from VW_YS_YXGH00 where GHH000 = :g"));
    q.Bind(QStringLiteral("g"), Visit.number);
    q.Open();
    QString refusal;
    if (q.Field(0).AsInteger() == 0) {
        refusal = QStringLiteral("没有有效挂号！");
    } else if (Visit.patientId > 0) {
        // Only states "0" and "1" pass; a patient in state "2", for example, is refused. Without a
        // patient number this second check is left out.
        q.SetSql(QStringLiteral("select coalesce(ZYZT00, '0') from BM_BRXXB0 where BRID00 = :b"));
        q.Bind(QStringLiteral("b"), Visit.patientId);
        q.Open();
        const QString state = q.Field(0).AsString().trimmed();
        if (state != QLatin1String("0") && state != QLatin1String("1")) refusal = QStringLiteral("挂号已经失效！");
    }
    q.Close();
    if (!refusal.isEmpty()) {
        ClearVisit();
        SaveDisabled = true;
    }
    return refusal;
}

// Both selects give department, doctor number and doctor name in the same order, so the reading
// below serves either kind. For outpatients an empty name on the registration is replaced by the
// one in the staff table.
void TOrderEntry::LoadVisitDoctor() {
    DbQuery q(&dm().DBHis);
    if (Visit.kind == QLatin1String("1"))
        q.SetSql(QStringLiteral("select DQKS00, SXYS00, SXYSXM from zy_brxxb0 where zyid00 = :id"));
    else
        q.SetSql(QStringLiteral("select r.GHKS00, r.JZYS00, coalesce(nullif(r.JZYSXM, ''), y.ZWXM00) from sf_brxxb0 r"
                                " left join BM_YGBM00 y on y.YGBH00 = r.JZYS00 where r.ghid00 = :id"));
    q.Bind(QStringLiteral("id"), Visit.visitId);
    q.Open();
    Visit.orderDept = q.Field(0).AsInteger();
    Visit.doctor = q.Field(1).AsInteger();
    Visit.doctorName = q.Field(2).AsString().trimmed();
    q.Close();
}

// The stay number is looked up only when the caller passes stayNo and the state is "1"; otherwise
// stayNo is left empty. Passing null saves the second query.
QString TOrderEntry::PatientStayState(qint64 patientId, QString* stayNo) const {
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral("select coalesce(ZYZT00, '0') from bm_brxxb0 where BRID00 = :b"));
    q.Bind(QStringLiteral("b"), patientId);
    q.Open();
    const QString state = q.Field(0).AsString().trimmed();
    if (stayNo) {
        stayNo->clear();
        if (state == QLatin1String("1")) {
            // Of several stays without a CYRQ00, the one with the highest ZYID00 is taken.
            q.SetSql(QStringLiteral("select ZYH000 from zy_brxxb0 where brid00 = :b and CYRQ00 is null order by ZYID00 desc limit 1"));
            q.Bind(QStringLiteral("b"), patientId);
            q.Open();
            *stayNo = q.Field(0).AsString().trimmed();
        }
    }
    q.Close();
    return state;
}

// Visit.visitId is a ZYID00 only for kind "1", so the list has meaning only for an inpatient
// visit. The same holds for Wards.
QStringList TOrderEntry::Newborns() const {
    QStringList r{QString()};
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral("select yexm00 from bq_jsxx00 where ZYID00 = :id order by yexm00"));
    q.Bind(QStringLiteral("id"), Visit.visitId);
    for (q.Open(); !q.Eof(); q.Next()) r << q.Field(0).AsString().trimmed();
    return r;
}

QList<TOrderChoice> TOrderEntry::Wards() const {
    QList<TOrderChoice> r;
    DbQuery q(&dm().DBHis);
    // Grouping lists a ward once however often the patient was there, placed by its latest start.
    // Ward A from the 1st, B from the 3rd and A again from the 5th gives A, B.
    q.SetSql(QStringLiteral("select w.bqh000, b.bmmc00 from bq_brldxx w join bm_bmbm00 b on b.bmbh00 = w.bqh000"
                            " where w.ZYID00 = :id group by w.bqh000, b.bmmc00 order by max(w.qsrq00 || w.qssj00) desc"));
    q.Bind(QStringLiteral("id"), Visit.visitId);
    for (q.Open(); !q.Eof(); q.Next()) r.append({q.Field(1).AsString().trimmed(), q.Field(0).AsInteger(), {}, false});
    return r;
}

QList<TOrderChoice> TOrderEntry::SubItems(qint64 itemId, const QString& itemName, const QString& itemCode) const {
    QList<TOrderChoice> r;
    const QString rule = SubItemRule.trimmed();
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral("select zxmid0, zlxmjc, zxmbh0, gdxmbz from VW_YS_YWMXXM where SJXMID = :id order by zxmbh0, zxmid0"));
    q.Bind(QStringLiteral("id"), itemId);
    for (q.Open(); !q.Eof(); q.Next()) {
        // Rule "Y" checks every sub-item, rule "1" only those with gdxmbz "Y", and other rules
        // none. With two sub-items flagged Y and N, rule "1" checks just the first.
        const bool fixed = q.Field(3).AsString().trimmed() == QLatin1String("Y");
        r.append({q.Field(1).AsString().trimmed(), q.Field(0).AsInteger(), q.Field(2).AsString().trimmed(),
                  rule == QLatin1String("Y") || (rule == QLatin1String("1") && fixed)});
    }
    // without sub-items the item itself; under rule "1" it is left for the clerk to check
    if (r.isEmpty()) r.append({itemName, itemId, itemCode, rule == QLatin1String("Y")});
    return r;
}

// Tries sources from the most specific to the most general and stops at the first that yields a
// department: the user's own, the item's fixed one, those for the requesting department and item,
// those for the item alone, and last the requesting department itself. The list is therefore never
// empty.
QList<TOrderChoice> TOrderEntry::ExecDepts(qint64 itemId, const QString& shownDept) const {
    QList<TOrderChoice> r;
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral("select z.DLKSZX, b.BMBH00, b.bmmc00 from BM_ZLZD00 z left join bm_bmbm00 b on b.BMBH00 = z.ZXKS00"
                            " where z.ZLXMID = :id"));
    q.Bind(QStringLiteral("id"), itemId);
    q.Open();
    const bool ownDept = q.Field(0).AsString().trimmed() == QLatin1String("Y");
    // Read from the joined department row, not from ZXKS00, so a number without a department
    // behind it is not offered.
    const qint64 fixedDept = q.Field(1).AsInteger();
    const QString fixedName = q.Field(2).AsString().trimmed();
    if (ownDept) return {{LoginSession.DeptName, LoginSession.DeptId, {}, false}};
    if (fixedDept > 0) return {{fixedName, fixedDept, {}, false}};
    // A VisitDeptNo that is not a number turns into 0 here.
    const qint64 requesting = VisitDeptNo.trimmed().toLongLong();
    q.SetSql(QStringLiteral("select BMBH00, BMMC00 from VW_YS_YJJSKS where SQXMKS = :d and ZLXMID = :id order by BMBH00"));
    q.Bind(QStringLiteral("d"), requesting);
    q.Bind(QStringLiteral("id"), itemId);
    for (q.Open(); !q.Eof(); q.Next()) r.append({q.Field(1).AsString().trimmed(), q.Field(0).AsInteger(), {}, false});
    if (r.isEmpty()) {
        q.SetSql(QStringLiteral("select BMBH00, BMMC00 from VW_YS_YJZXKS where ZLXMID = :id order by BMBH00"));
        q.Bind(QStringLiteral("id"), itemId);
        for (q.Open(); !q.Eof(); q.Next()) r.append({q.Field(1).AsString().trimmed(), q.Field(0).AsInteger(), {}, false});
    }
    q.Close();
    if (r.isEmpty()) r.append({shownDept, requesting, {}, false});
    return r;
}

// Both a registration that is not found and an empty GHQXBZ count as 0.
int TOrderEntry::RegistrationRestriction(const QString& number) const {
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral("select coalesce(l.GHQXBZ, 0) from SF_BRXXB0 r join bm_ghlbb0 l on r.GHLB00 = l.LBBH00::text"
                            " where r.GHH000 = :g"));
    q.Bind(QStringLiteral("g"), number.trimmed());
    q.Open();
    const int restriction = q.Eof() ? 0 : static_cast<int>(q.Field(0).AsInteger());
    q.Close();
    return restriction;
}

// Uses the same test on insuranceClass as ItemPickerFilter; the view and the condition belong
// together, so change them as a pair.
QString TOrderEntry::ItemPickerView() const {
    return Visit.insuranceClass != QLatin1String("0") ? QStringLiteral("VW_YJ_YBFYYZ") : QStringLiteral("VW_YJ_FBFYYZ");
}

QString TOrderEntry::ItemPickerFilter() const {
    if (Visit.insuranceClass == QLatin1String("0"))
        return QStringLiteral("((ybbrlb = '0' and ybzxlb = '0' and fbbh00 = '1' and sfsfxm = 'Y') or sfsfxm = 'N')");
    // Items with sfsfxm 'N' pass whatever the classes are; the others must match all three.
    // Insured class "2", insurance class "3" and fee class "1" give ybbrlb = '2', YBZXLB = '3' and
    // fbbh00 = '1'.
    return QStringLiteral("((ybbrlb = '%1' and YBZXLB = '%2' and fbbh00 = '%3' and sfsfxm = 'Y') or sfsfxm = 'N')")
        .arg(yjEntryCode(Visit.patientId == 0 ? QStringLiteral("0") : Visit.insuredClass, QStringLiteral("0")),
             yjEntryCode(Visit.insuranceClass, QStringLiteral("0")), yjEntryCode(Visit.feeClass, QStringLiteral("1")));
}

// A name can belong to several departments, and all their numbers go into the condition: 12 and 15
// give "in (12,15)". When none matches, "1 = 0" keeps the picker empty, because "in ()" is not
// valid SQL.
QString TOrderEntry::DoctorPickerFilter(const QString& deptName) const {
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral("select distinct BMBH00 from VW_XT_YHBMQX where bmmc00 = :n order by 1"));
    q.Bind(QStringLiteral("n"), deptName.trimmed());
    QStringList depts;
    for (q.Open(); !q.Eof(); q.Next()) depts << QString::number(q.Field(0).AsInteger());
    q.Close();
    if (depts.isEmpty()) return QStringLiteral("1 = 0");
    return QStringLiteral("ygbh00 in (select YGBH00 from VW_XT_YHBMQX where BMBH00 in (%1))").arg(depts.join(u','));
}

// The first commit stands between storing and pricing, so a pricing failure cannot take the order
// with it. A failure while storing is raised again and no order number is returned.
TOrderEntry::Saved TOrderEntry::Save(const YjOrderFields& fields) {
    Saved s;
    try {
        s.order = YjAddOrder(fields);
        ExecSql(QStringLiteral("Commit"));
    } catch (...) {
        RollBackQuietly();  // the header never outlives its sub-items
        throw;
    }
    try {
        YjPriceOrder(s.order);
        ExecSql(QStringLiteral("Commit"));
    } catch (const EDatabaseError& e) {
        // Undoes only the pricing, since the order was committed above. The caller must look at
        // pricingError, as a returned order number alone does not mean the order was priced.
        RollBackQuietly();
        s.pricingError = e.message();
    }
    return s;
}

// Blanks, texts that are not numbers and zero are skipped, so the default "0" means no held
// orders. "0, 812,x,,907" gives 812 and 907.
QList<qint64> TOrderEntry::HeldOrderNumbers() const {
    QList<qint64> r;
    for (const QString& part : HeldOrders.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint64 n = part.trimmed().toLongLong(&ok);
        if (ok && n != 0) r << n;
    }
    return r;
}

QList<QStringList> TOrderEntry::TodayOrders(const QString& typedName) const {
    QString who;
    DbQuery q(&dm().DBHis);
    // Either a real visit number or a patient number selects by patient; a number of "0" does not
    // count as a visit. Failing that, the typed name finds only orders stored with number '0', and
    // without a name nothing is queried.
    const bool byPatient = (!Visit.number.isEmpty() && Visit.number != QLatin1String("0")) || Visit.patientId != 0;
    if (byPatient) who = QStringLiteral("o.brid00 = :brid");
    else if (!typedName.trimmed().isEmpty()) who = QStringLiteral("o.Zyhghh = '0' and o.Brxm00 = :name");
    else return {};
    // Held orders are left out of the list. They travel as one array text, such as {812,907}, so a
    // single parameter serves any count, and {} excludes nothing.
    QStringList held;
    for (qint64 n : HeldOrderNumbers()) held << QString::number(n);
    q.SetSql(QStringLiteral(
                 "select coalesce(o.YJFZH0::text, ''), o.MZZYMC, o.ZYHGHH, o.BRXM00, o.XB0000, o.YEXM00, o.ZLXMJC, o.SL0000,"
                 " o.ZJE000, o.LRXM00, o.KDYSXM, o.KDKSMC, o.KDRQ00 || ' ' || o.KDSJ00, case when o.JZBZ00 = 'Y' then '是' else '否' end,"
                 " o.BWMC00, o.BZ0000, o.ZDMC00, o.YJDJH0"
                 "  from vw_yj_yw0000_wzx o"
                 " where o.xmzt00 in ('0', '1') and %1"
                 "   and (o.YJKSBH = :dept or o.KDKSBH = :dept"
                 "        or exists (select 1 from vw_XT_xmfwfx f where f.jsxmks = :dept and f.ZLXMID = o.ZLXMID"
                 "                     and f.SQXMKS = o.KDKSBH))"
                 "   and coalesce(o.CXDJH0, 0) = 0 and o.YCX000 = 'N'"
                 "   and o.kdrq00 = to_char(sysdate(), 'YYYYMMDD')"
                 "   and not (o.YJDJH0 = any (cast(:held as numeric[])))"
                 " order by o.YJdjh0")
                 .arg(who));
    // Must follow the same choice as the condition built above, because each form has its own
    // parameter.
    if (byPatient) q.Bind(QStringLiteral("brid"), Visit.patientId);
    else q.Bind(QStringLiteral("name"), typedName.trimmed());
    q.Bind(QStringLiteral("dept"), VisitDeptNo.trimmed().toLongLong());
    q.Bind(QStringLiteral("held"), u'{' + held.join(u',') + u'}');
    QList<QStringList> rows = yjEntryRows(q);
    for (QStringList& r : rows) {
        // Index 7 is SL0000 and index 8 is ZJE000 in the select list above.
        r[7] = yjEntryQuantityText(r[7]);
        r[8] = Money::fromDbText(r[8]).toString(2);
    }
    return rows;
}

QList<QStringList> TOrderEntry::DetailRows(qint64 order) const {
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral("select XMMC00, JGDW00, SL0000, CKZ000, BZ0000 from YJ_YWXMMX where yjdjh0 = :o order by ID0000"));
    q.Bind(QStringLiteral("o"), order);
    QList<QStringList> rows = yjEntryRows(q);
    for (QStringList& r : rows) r[2] = yjEntryQuantityText(r[2]);
    return rows;
}

// A group number of 1 or more shows the priced items of the whole group, and order is then
// ignored; with group 0 only the single order's items appear.
QList<QStringList> TOrderEntry::PricedItems(qint64 order, qint64 group) const {
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral("select coalesce(j.YJFZH0::text, ''), x.XMMC00, j.JJJE00, j.SFCS00, j.SFXX00, j.SFSX00, j.GFJE00,"
                            " j.ZFJE00, j.JZJE00, j.YBBZ00, j.GDBZ00, j.FJFYBZ"
                            "  from YJ_YWJJ00 j left join BM_YYSFXM x on x.SFXMID = j.SFXMID"
                            " where %1 order by j.YJDJH0, j.XH0000")
                 .arg(group >= 1 ? QStringLiteral("j.YjFzh0 = :k") : QStringLiteral("j.Yjdjh0 = :k")));
    // Repeats the test that chose the column, so that :k always holds the matching kind of number.
    q.Bind(QStringLiteral("k"), group >= 1 ? group : order);
    QList<QStringList> rows = yjEntryRows(q);
    for (QStringList& r : rows) {
        // The amounts are columns 2 and 4 to 8. An empty one stays empty, so the grid can tell "no
        // value" from 0.00.
        for (int c : {2, 4, 5, 6, 7, 8})
            if (!r[c].isEmpty()) r[c] = Money::fromDbText(r[c]).toString(2);
        r[3] = yjEntryQuantityText(r[3]);
        for (int c : {9, 10, 11}) r[c] = yjEntryFlagText(r[c]);
    }
    return rows;
}

// The result has exactly kReturnedSlots entries: three listed orders give three numbers and 197
// empty texts, and entries past the 200th are not carried over.
QStringList TOrderEntry::ReturnedOrders(const QStringList& listed) {
    QStringList result;
    for (int i = 0; i < kReturnedSlots; ++i) result << (i < listed.size() ? listed.at(i).trimmed() : QString());
    return result;
}

// The column is not range-checked; callers must stay between 0 and OrderGridColumns() - 1.
QString TOrderEntry::OrderGridCaption(int column) { return QString::fromUtf8(kYjEntryGridCaptions[column]); }
int TOrderEntry::OrderGridColumns() { return int(std::size(kYjEntryGridCaptions)); }
