// What an operator's own login role may do at the server, tried as a curious clerk would with a
// database client of his own: nothing of money, rights or stored passwords but through the server
// entries, which check the module right of the session's operator.
#include "testdb.h"

#include "foundation/db/dbconnection.h"
#include "foundation/db/dberror.h"

namespace {

struct Refusal {
    const char* what;
    const char* sql;
};

// Runs a statement as the role; the server's message, empty when it ran.
QString tryAs(DbConnection& c, const QString& sql) {
    try {
        c.execute(sql, {}, sql.startsWith(QLatin1String("select")));
        return QString();
    } catch (const EDatabaseError& e) {
        return e.message();
    }
}

std::unique_ptr<DbConnection> connectAs(int employeeNo, const QString& password) {
    auto c = std::make_unique<DbConnection>(QStringLiteral("rights-%1").arg(employeeNo), DbConnection::Mode::AutoCommit);
    c->open(testdb::operatorParams(employeeNo, password));
    return c;
}

const char* const kDeposit =
    "call SP_SF_MZYJJ0_SAVE(41191, %1, '演示', '门诊预交金', 100, 0, 0, 0, 0, '现金', '', '', '', '', '0', 0, 'N',"
    " null, null, null, null, null)";

}  // namespace

TEST(ServerRights, AnOperatorsOwnRoleWritesNoMoneyAndReadsNoPassword) {
    // the registration clerk, who holds the deposit right too (the tests' cashier role also writes
    // the tests' fixture rows)
    auto cashier = connectAs(3, QStringLiteral("guahao1234"));
    const Refusal refused[] = {
        {"an account balance", "update SF_BRZHXX set XJYE00 = XJYE00 + 100000 where BRID00 = 41191"},
        {"a fee line", "insert into SF_BRFY00 (DJH000, BRID00) values (99999901, 41191)"},
        {"a payment line", "delete from SF_BRJFB0"},
        {"a settlement", "update SF_JZB000 set JZDH00 = JZDH00"},
        {"the rights", "insert into XT_YHZB00 (YGBH00, ZBDM00) select 1, ZBDM00 from XT_YHZB00 limit 1"},
        {"the operators' password hashes", "select YHKL00 from BM_YGBM00"},
        {"the second password", "select YHKL01 from BM_YGBM00 where YGBH00 = 1"},
        {"the old-form passwords", "select DLMM00 from BM_YGBM00"},
        {"the role secret setter", "call kv_operator_secret(2, 'x')"},
        // the money steps the entries call, past the entries' checks and in another operator's name
        {"an account charge step", "select kv_account_charge(41191, 1, -100000, 1, 'x', 'x')"},
        {"a cash line step", "select kv_sf_cash_line(99999901, 41191, 100000, 1, 'x', 0, 0, '')"},
        {"a deposit step", "call kv_brxx00_deposit(41191, 1, 'x', '现金', 100000, 0, 0, 0, 0, '', '', '', '', '', 0, '')"},
        {"a reduction line step", "select * from kv_sf_jm_line(1, 1, 1, 'x', 'x', '20260101', '0')"},
        {"a refund document step", "select kv_sf_refund_document(99999901, 1, 'x', 1, 'x', 0)"},
        {"a refund record step", "select kv_sf_refund_record('5', 1, 1, 99999901, -1, 1, 'x', 0, 'x', 'x')"},
        {"a payment line step", "call SP_SF_BRZFMX(99999901, 1, 'x', 0, 100000, '', 0, '现金', '', 0, '', 1, null, null, '', 0, 0)"},
        {"a receipt number step", "select * from SF_PJ_TAKERECEIPTNO(1, 9, 'x', 'x')"},
        {"a typed number step", "select * from SF_PJ_TAKETYPEDNO(1, 1, '1', true, 'x')"},
        {"an invoice number step", "select * from SF_PJ_NEXTINVOICENO(1)"},
    };
    for (const Refusal& r : refused)
        EXPECT_TRUE(tryAs(*cashier, QString::fromUtf8(r.sql)).contains(QLatin1String("permission denied"))) << r.what;
    // nor through the operators' look-up view
    EXPECT_FALSE(tryAs(*cashier, QStringLiteral("select DLMM00 from VW_SF_SFY000")).isEmpty());
    // what the windows read stays readable
    EXPECT_EQ(tryAs(*cashier, QStringLiteral("select ZWXM00, XKH000, PYSM00, WBSM00, BMMC00 from VW_SF_SFY000")), QString());
    EXPECT_EQ(tryAs(*cashier, QStringLiteral("select XKH000, ZWXM00, MMQRRQ from BM_YGBM00 where YGBH00 = 3")), QString());
    EXPECT_EQ(tryAs(*cashier, QStringLiteral("select XJYE00 from SF_BRZHXX where BRID00 = 41191")), QString());
    EXPECT_EQ(testdb::scalar("select XJYE00 from SF_BRZHXX where BRID00 = 41191"), "50");
}

TEST(ServerRights, ADepositWithoutTheDepositRightIsRefusedAndWritesNothing) {
    const QString before = testdb::scalar("select count(*) from SF_BRJFB0 where BRID00 = 41191");
    // the approver holds no deposit right; the operator named in the call is not asked
    auto approver = connectAs(2, QStringLiteral("shenhe1234"));
    const QString message = tryAs(*approver, QString::fromUtf8(kDeposit).arg(1));
    EXPECT_TRUE(message.contains(QStringLiteral("您没有使用门诊预交金收款处理的权限"))) << message.toStdString();
    EXPECT_EQ(testdb::scalar("select count(*) from SF_BRJFB0 where BRID00 = 41191"), before);
    EXPECT_EQ(testdb::scalar("select XJYE00 from SF_BRZHXX where BRID00 = 41191"), "50");

    // the cashier may, and the movement is his own whatever operator the call names
    auto cashier = connectAs(1, QStringLiteral("demo1234"));
    EXPECT_EQ(tryAs(*cashier, QString::fromUtf8(kDeposit).arg(9)), QString());
    EXPECT_EQ(testdb::scalar("select XJYE00 from SF_BRZHXX where BRID00 = 41191"), "150");
    EXPECT_EQ(testdb::scalar("select JFCZY0 from SF_BRJFB0 where BRID00 = 41191 order by DJH000 desc limit 1"), "1");
    testdb::exec("update SF_BRZHXX set XJYE00 = 50 where BRID00 = 41191");
}

TEST(ServerRights, TheBootstrapRoleReadsOnlyWhatTheLoginWindowShows) {
    // the pre-login role, as the bootstrap account holds it
    auto c = std::make_unique<DbConnection>(QStringLiteral("prelogin"), DbConnection::Mode::AutoCommit);
    c->open(testdb::clusterParams(testdb::params().database));
    c->execute(QStringLiteral("set role kavrel_prelogin"), {}, false);
    EXPECT_EQ(tryAs(*c, QStringLiteral("select DBBB00 from XT_DBMS00")), QString());
    EXPECT_EQ(tryAs(*c, QStringLiteral("select DLFS00 from XT_YYXT00")), QString());
    for (const char* sql : {"select * from SF_BRZHXX", "select XKH000 from BM_YGBM00", "select * from XT_XTCS00",
                            "select * from IC_YHXX00", "update XT_YYXT00 set DLFS00 = '0'"})
        EXPECT_TRUE(tryAs(*c, QString::fromLatin1(sql)).contains(QLatin1String("permission denied"))) << sql;
}

TEST(ServerRights, AStoppedOperatorsRoleCannotConnectAndAWrongPasswordIsRefused) {
    EXPECT_THROW(connectAs(1, QStringLiteral("wrong")), EDatabaseError);
    testdb::exec("update BM_YGBM00 set CZBZ00 = '0' where YGBH00 = 3");
    EXPECT_THROW(connectAs(3, QStringLiteral("guahao1234")), EDatabaseError);
    testdb::exec("update BM_YGBM00 set CZBZ00 = '1' where YGBH00 = 3");
    EXPECT_NO_THROW(connectAs(3, QStringLiteral("guahao1234")));
}

TEST(ServerRights, ARefundWithoutTheRefundRightIsRefusedAndWritesNothing) {
    const QString before = testdb::scalar("select count(*) || '/' || (select count(*) from SF_FYGZJL) from SF_BRFY00");
    // the approver holds no refund right; each writing entry of the refund asks
    auto approver = connectAs(2, QStringLiteral("shenhe1234"));
    const char* const calls[] = {
        "call SP_SF_TKJZ00_MX0000('x', '男', 9791, 97911, 2, 'x', 1, '审核', '退款', 0, '', '', '9791011', 0, -30, 'N', '',"
        " 'N', 1, '', null, null, null)",
        "call SP_SF_TKJZ00_REG000_ADD000(99999901, 9791011, '审核', '退款', null, null)",
        "call SP_SF_TKJZ00_JS0000('x', '男', 97911, 99999901, 2, 'x', 1, '0', 'N', '0', 1, '0', '0', 'N', -30, 9791,"
        " null, null, null, null, null, null, null, null, null, null, null, null, null)",
    };
    for (const char* sql : calls) {
        const DbResult r = approver->execute(QString::fromUtf8(sql));
        const int at = r.columns.indexOf(QStringLiteral("AS_YHMSG0"));
        ASSERT_GE(at, 0) << sql;
        EXPECT_EQ(r.rows.value(0).value(at).toString(), QStringLiteral("您没有使用费用退款处理的权限!")) << sql;
    }
    EXPECT_EQ(testdb::scalar("select count(*) || '/' || (select count(*) from SF_FYGZJL) from SF_BRFY00"), before);
}

TEST(ServerRights, AReductionOrAnApprovalsCancelWithoutTheRightIsRefused) {
    // the card desk's clerk holds neither the reduction nor the approval rights
    auto clerk = connectAs(4, QStringLiteral("card1234"));
    const Refusal calls[] = {
        {"您没有使用费用优惠处理的权限", "call SP_SF_FYMX00_JM0000(4, 'x', 0, 1, 1, '审核', '减免', '20260101', '0', null, null)"},
        {"您没有使用已记账费用减免审批的权限", "call SP_SF_FYJMCX_REG000(1, 1, 1, 1, 4, 'x', 0, null, null)"},
        {"您没有使用未记账费用减免审批的权限", "call SP_SF_WJZFYJMCX(1, 1, 4, 'x', 0, null, null)"},
        {"您没有使用未记账费用减免审批的权限", "call SP_SF_WJZFYJMTZ(1, 0, 4, 'x', 0, null, null)"},
    };
    for (const Refusal& c : calls) {
        const QString message = tryAs(*clerk, QString::fromUtf8(c.sql));
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.what))) << c.sql << ": " << message.toStdString();
    }
}

TEST(ServerRights, AnEWalletRefundClosesOnlyThroughItsEntryOnceTheJournalHoldsIt) {
    testdb::exec("delete from SF_DZQBLS where DJH000 = 99999911; delete from SF_DZQBTK where DJH000 = 99999911;"
                 " insert into SF_DZQBTK (DJH000, JZDH00, BRID00, JFJE00) values (99999911, 99999912, 41191, -5)");
    auto clerk = connectAs(3, QStringLiteral("guahao1234"));
    EXPECT_TRUE(tryAs(*clerk, QStringLiteral("update SF_DZQBTK set ZT0000 = '1' where DJH000 = 99999911"))
                    .contains(QLatin1String("permission denied")));
    // no journal row yet: the wallet never got it
    EXPECT_TRUE(tryAs(*clerk, QStringLiteral("call SP_SF_DZQBTK_ZT0000(99999911)")).contains(QStringLiteral("电子钱包流水中没有单据")));
    EXPECT_EQ(testdb::scalar("select ZT0000 from SF_DZQBTK where DJH000 = 99999911"), "0");
    testdb::exec("insert into SF_DZQBLS (BRID00, DJH000) values (41191, 99999911)");
    EXPECT_EQ(tryAs(*clerk, QStringLiteral("call SP_SF_DZQBTK_ZT0000(99999911)")), QString());
    EXPECT_EQ(testdb::scalar("select ZT0000 from SF_DZQBTK where DJH000 = 99999911"), "1");
    testdb::exec("delete from SF_DZQBLS where DJH000 = 99999911; delete from SF_DZQBTK where DJH000 = 99999911");
}

namespace {

// A call of a server entry with every argument null: a refusal for the right comes before
// anything the arguments would decide.
QString nullCallOf(const QString& entry) {
    const QString args = testdb::scalar(
        QStringLiteral("select string_agg(concat('null::', format_type(a.t, null)), ', ' order by a.o)"
                       " from pg_proc p, unnest(p.proargtypes) with ordinality a(t, o)"
                       " where p.proname = lower('%1') group by p.oid order by p.oid limit 1")
            .arg(entry));
    const bool isProcedure = testdb::scalar(QStringLiteral("select prokind from pg_proc where proname = lower('%1') limit 1").arg(entry)) == u"p";
    return QStringLiteral("%1 %2(%3)").arg(isProcedure ? QStringLiteral("call") : QStringLiteral("select"), entry, args);
}

// The server's refusal of a call: its raised message, or the message output an entry that
// catches its failures answers with.
QString refusalOf(DbConnection& c, const QString& sql) {
    try {
        const DbResult r = c.execute(sql);
        const int at = r.columns.indexOf(QStringLiteral("AS_YHMSG0"));
        return at < 0 ? QString() : r.rows.value(0).value(at).toString();
    } catch (const EDatabaseError& e) {
        return e.message();
    }
}

// What any of the entries below could write.
QString writtenRows() {
    return testdb::scalar(
        "select concat_ws('/', (select count(*) from SF_BRFY00), (select count(*) from SF_FYMX00), (select count(*) from SF_JZB000),"
        " (select count(*) from SF_BRJFB0), (select count(*) from SF_BRXXB0), (select count(*) from IC_YHXX00),"
        " (select count(*) from BM_BRXXB0), (select count(*) from SF_PJSYQK), (select count(*) from SF_FBXGJL),"
        " (select count(*) from SF_GYJZDH), (select count(*) from SF_TYJEDJ), (select count(*) from IC_ICYE00),"
        " (select count(*) from SF_YSGHHB), (select count(*) from SF_YSPBB0), (select count(*) from SF_FJGHF0),"
        " (select count(*) from XT_YBTSBZ), (select count(*) from SF_DZQBTK where ZT0000 = '1'),"
        " (select sum(coalesce(XJYE00, 0) + coalesce(ZZYE00, 0) + coalesce(TYJE00, 0)) from SF_BRZHXX),"
        " (select string_agg(PJDQH0, ',' order by PJLYID) from BM_PJLYQK))");
}

}  // namespace

TEST(ServerRights, EachEntryFamilyRefusesAnOperatorWithoutItsWindowsRight) {
    // the approver holds the reduction approvals only
    auto approver = connectAs(2, QStringLiteral("shenhe1234"));
    const Refusal calls[] = {
        {"您没有使用门诊病人费用登记的权限", "SP_SF_MZSF00_SAVE"},
        {"您没有使用门诊病人费用登记的权限", "kv_sf_charge_save"},
        {"您没有使用门诊病人费用登记的权限", "SP_SF_MZSF00_YBSAVE"},
        {"您没有使用门诊病人费用结算的权限", "SP_SF_BRFY00_JS0000"},
        {"您没有使用门诊病人费用结算的权限", "SP_SF_BRFY00_YBJSDJ"},
        {"您没有使用门诊病人挂号登记的权限", "SP_SF_BRGHXX"},
        {"您没有使用门诊病人挂号修改的权限", "SP_SF_BRGHXX_EDIT00"},
        {"您没有使用门诊病人建卡登记的权限", "SP_SF_BRXX00_REG000"},
        {"您没有使用门诊病人建卡登记的权限", "SP_SF_ICK000_CHANGE"},
        {"您没有使用门诊病人建卡登记的权限", "SP_SF_BRGBF0_BUSHOU"},
        {"您没有使用院内卡入库登记的权限", "SP_SF_SXKHS0_HSREG0"},
        {"您没有使用门诊病人费别修改(全部)的权限", "SP_SF_BRFB00_EDIT00"},
        {"您没有使用门诊病人费用登记的权限", "SP_SF_YJD000_TKTSCL"},
        {"您没有使用门诊病人票据补打的权限", "SP_SF_FPBD00_REG000"},
        {"您没有使用体检单位票据打印的权限", "SP_SF_TJDWPJDY"},
        {"您没有使用体检单位票据补打的权限", "SP_SF_TJDWPJBD"},
        {"您没有使用门诊记账单管理的权限", "SP_SF_GYJZD_SAVE"},
        {"您没有使用门诊记账单管理的权限", "SP_SF_GYJZDHZ"},
        {"您没有使用公医病人记帐单维护的权限", "SP_SF_GYBRJZD_SAVE"},
        {"您没有使用门诊公费病人汇总结算的权限", "SP_SF_TYBRJZ"},
        // the account figures the charge, the settlement and the registration write beside them
        {"您没有使用门诊病人费用登记的权限", "SP_SF_BRZHXX_YBZHYE"},
        {"您没有使用门诊病人费用登记的权限", "SP_SF_BRZHXX_YBYJS"},
        {"您没有使用门诊病人费用结算的权限", "SP_SF_BRZHXX_YXQFJE"},
        {"您没有使用门诊病人挂号登记的权限", "SP_SF_BRZHXX_TYJE"},
        {"您没有使用门诊病人费用结算的权限", "SP_SF_JZB000_JZSJ"},
        {"您没有使用门诊病人费用结算的权限", "SP_SF_BRJFB0_JZDH"},
        // the registration fee handed to cash, the payment split, the stop limit, the e-wallet top-up
        {"您没有使用门诊病人费用登记的权限", "SP_SF_YJJGHZXJ_EDIT00"},
        {"您没有使用门诊病人费用登记的权限", "SP_SF_BRZFMX_ALL"},
        {"您没有使用门诊病人费用登记的权限", "SP_SF_BRZFMX_CX"},
        {"您没有使用门诊病人费用登记的权限", "kv_sf_stop_limit_hold"},
        {"您没有使用门诊病人费用登记的权限", "kv_sf_stop_limit_give_back"},
        {"您没有使用门诊病人费用登记的权限", "SP_SF_PYYBJL_EDIT"},
        {"您没有使用门诊预交金收款处理的权限", "SP_SF_BRZHXX"},
        // refunds, the insured cancellation, the special disease of a visit
        {"您没有使用费用退款处理的权限", "SP_SF_DZQBTK_ZT0000"},
        {"您没有使用门诊病人取消结算的权限", "SP_SF_YBCXDJ_USE"},
        {"您没有使用门诊病人挂号登记的权限", "SP_SF_TSBZ00_REG000"},
        // invoices: the split, the self-service statement, the invoicing system's serial, a book's number
        {"您没有使用门诊病人费用登记的权限", "SP_SF_FPCF00_SAVE"},
        {"您没有使用自助结算发票打印的权限", "SP_SF_JSDBD_REG000"},
        {"您没有使用门诊病人费用登记的权限", "SP_SF_PJSYQK_PJXH"},
        {"您没有使用门诊病人费用登记的权限", "SF_PJ_TAKEINVOICENO"},
        {"您没有使用门诊零散处方划价的权限", "SP_SF_MZCFHJGMFH"},
        // the card desk's insurance card, the cashiers' card balances
        {"您没有使用门诊病人建卡登记的权限", "SP_SF_YBXX00_REG000"},
        {"您没有使用院内卡入库登记的权限", "SP_IC_ICYE00"},
        // schedules, number tables and the registration add-on fees
        {"您没有使用门诊医师排班管理的权限", "SP_SF_YSPBB0"},
        {"您没有使用门诊医师排班管理的权限", "SP_IK_GETYYS"},
        {"您没有使用门诊医师号表管理的权限", "SP_SF_YSGHHB"},
        {"您没有使用门诊医师号表管理的权限", "SP_SF_YSGHHB_EDIT00"},
        {"您没有使用门诊挂号附加费的权限", "SP_SF_FJGHF0_EDIT00"},
        // the code tables' windows and the registration fees
        {"您没有使用病人费别字典表的权限", "SP_SF_BRFBB0_EDIT00"},
        {"您没有使用挂号类别字典表的权限", "SP_SF_GHLBB0_EDIT00"},
        {"您没有使用病人职退字典表的权限", "SP_SF_BRZTB0_EDIT00"},
        {"您没有使用门诊排班时间表的权限", "SP_SF_MZSJB0_EDIT00"},
        {"您没有使用专科名称字典表的权限", "SP_SF_ZKMC00_EDIT00"},
        {"您没有使用门诊挂号费维护的权限", "SP_SF_GHF000_EDIT00"},
    };
    const QString before = writtenRows();
    for (const Refusal& c : calls) {
        const QString sql = nullCallOf(QString::fromLatin1(c.sql));
        const QString message = refusalOf(*approver, sql);
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.what))) << sql.toStdString() << ": " << message.toStdString();
    }
    EXPECT_EQ(writtenRows(), before);

    // the card desk's clerk holds the card rights, not the charge: the same entries ask each his own
    auto clerk = connectAs(4, QStringLiteral("card1234"));
    EXPECT_TRUE(refusalOf(*clerk, nullCallOf(QStringLiteral("SP_SF_MZSF00_SAVE"))).contains(QStringLiteral("您没有使用门诊病人费用登记的权限")));
    EXPECT_FALSE(refusalOf(*clerk, nullCallOf(QStringLiteral("SP_SF_ICK000_CHANGE"))).contains(QStringLiteral("的权限")));
    EXPECT_FALSE(refusalOf(*clerk, nullCallOf(QStringLiteral("SP_SF_BRFB00_EDIT00"))).contains(QStringLiteral("的权限")));
    EXPECT_EQ(writtenRows(), before);

    // the charge's steps run only inside its entries: not even the cashier, who holds the charge, calls one
    auto cashier = connectAs(1, QStringLiteral("demo1234"));
    for (const char* step : {"SP_SF_BRXXB0_ADD000", "SP_SF_FYMX00_REG000", "SP_SF_YJCF00_QZFJE0", "SP_SF_YJCF00_XGZFBL",
                             "SP_SF_YJCF00_XGZXKS", "SP_SF_YJCF00_XGZFBL_ADD", "SP_SF_YFCF00", "SP_SF_YJDJ00",
                             "SP_SF_JFJZB0_REG000", "SP_SF_BRGHXX_ADD000", "SP_SF_YBSF00_BCREG0"}) {
        const QString sql = nullCallOf(QString::fromLatin1(step));
        EXPECT_TRUE(refusalOf(*cashier, sql).contains(QLatin1String("permission denied"))) << sql.toStdString();
    }
    EXPECT_EQ(writtenRows(), before);
}

namespace {

// Whether the operator's role is a member of the module role of the action's module, as the
// connection sees the catalogue (in its own unit, if it has one open).
QString memberOf(DbConnection& c, int employeeNo, const char* action) {
    const DbResult r = c.execute(
        QStringLiteral("select count(*)::text from pg_auth_members a join pg_roles g on g.oid = a.roleid"
                       " join pg_roles m on m.oid = a.member"
                       " where m.rolname = kv_operator_role(%1) and g.rolname = (select kv_module_role(XTDM00, MKDM00)"
                       " from XT_XTMK00 where XTDM00 = '4' and MKNBMC = '%2')")
            .arg(employeeNo)
            .arg(QLatin1String(action)),
        {}, true);
    return r.rows.value(0).value(0).toString();
}

// Memberships of this database's module roles that the rights rows do not give, and the reverse.
const char* const kOutOfStep =
    "with held as (select g.rolname::text grp, m.rolname::text mem from pg_auth_members a"
    "  join pg_roles g on g.oid = a.roleid join pg_roles m on m.oid = a.member"
    "  where left(g.rolname, length(kv_module_role_prefix())) = kv_module_role_prefix()),"
    " wanted as (select distinct kv_module_role(v.XTDM00, v.MKDM00) grp, kv_operator_role(v.YGBH00) mem"
    "  from VW_XT_YHMKQX v join XT_XTMK00 k on k.XTDM00 = v.XTDM00 and k.MKDM00 = v.MKDM00"
    "  where exists (select 1 from pg_roles where rolname = kv_operator_role(v.YGBH00)))"
    " select (select count(*) from (select * from held except select * from wanted) x) || '/'"
    "     || (select count(*) from (select * from wanted except select * from held) y)"
    "     || '/' || (select count(*) from held)";

}  // namespace

TEST(ServerRights, EachModuleRightIsAGroupRoleItsHoldersBelongToInTheSameUnit) {
    // the demo's rights stand as memberships: none missing, none extra, and there are some
    const QStringList start = testdb::scalar(kOutOfStep).split(u'/');
    EXPECT_EQ(start.value(0), "0");
    EXPECT_EQ(start.value(1), "0");
    EXPECT_GT(start.value(2).toInt(), 100);
    EXPECT_EQ(testdb::scalar("select count(*) from XT_XTMK00 m where not exists"
                             " (select 1 from pg_roles where rolname = kv_module_role(m.XTDM00, m.MKDM00))"),
              "0");

    DbConnection unit(QStringLiteral("rights-admin"), DbConnection::Mode::Transactional);
    unit.open(testdb::params());
    auto other = std::make_unique<DbConnection>(QStringLiteral("rights-other"), DbConnection::Mode::AutoCommit);
    other->open(testdb::params());
    // the approver (group SHY) holds no fee entry; putting him into the cashiers' group gives it
    ASSERT_EQ(memberOf(unit, 2, "Action_FY_SFDJ"), "0");
    unit.execute(QStringLiteral("insert into XT_YHZB00 (YGBH00, ZBDM00) values (2, 'SFY')"), {}, false);
    EXPECT_EQ(memberOf(unit, 2, "Action_FY_SFDJ"), "1");
    EXPECT_EQ(memberOf(*other, 2, "Action_FY_SFDJ"), "0");  // not before the unit commits
    unit.execute(QStringLiteral("delete from XT_YHZB00 where YGBH00 = 2 and ZBDM00 = 'SFY'"), {}, false);
    EXPECT_EQ(memberOf(unit, 2, "Action_FY_SFDJ"), "0");
    // a right given to his own group and taken back, by the module rows of the rights
    unit.execute(QStringLiteral("insert into XT_ZBQX00 (ZBDM00, XTDM00, MKDM00) select 'SHY', XTDM00, MKDM00"
                                " from XT_XTMK00 where XTDM00 = '4' and MKNBMC = 'Action_FY_SFDJ'"),
                 {}, false);
    EXPECT_EQ(memberOf(unit, 2, "Action_FY_SFDJ"), "1");
    unit.rollback();
    // the rolled-back grant left no membership
    EXPECT_EQ(memberOf(*other, 2, "Action_FY_SFDJ"), "0");
    EXPECT_EQ(memberOf(unit, 2, "Action_FY_SFDJ"), "0");
    unit.rollback();

    // a right taken from the cashiers' group and committed leaves the cashier's role; put back, it returns
    ASSERT_EQ(memberOf(*other, 1, "Action_FY_SFDJ"), "1");
    {
        testdb::KeptTables rights({QStringLiteral("XT_ZBQX00")});
        testdb::exec("delete from XT_ZBQX00 q using XT_XTMK00 m where m.XTDM00 = q.XTDM00 and m.MKDM00 = q.MKDM00"
                     " and q.ZBDM00 = 'SFY' and m.MKNBMC = 'Action_FY_SFDJ'");
        EXPECT_EQ(memberOf(*other, 1, "Action_FY_SFDJ"), "0");
    }
    // the restore, which keeps the triggers quiet, brings the memberships back in step
    EXPECT_EQ(memberOf(*other, 1, "Action_FY_SFDJ"), "1");
    EXPECT_TRUE(testdb::scalar(kOutOfStep).startsWith(QLatin1String("0/0/")));

    // a module made has its role, a module removed takes its role and memberships with it
    testdb::exec("insert into XT_XTMK00 (XTDM00, MKDM00, MKNBMC, MKWBMC, BZ0000) values ('4', '4RSEC', 'Action_RSEC', '试', '1');"
                 "insert into XT_ZBQX00 (ZBDM00, XTDM00, MKDM00) values ('SHY', '4', '4RSEC')");
    EXPECT_EQ(memberOf(*other, 2, "Action_RSEC"), "1");
    testdb::exec("delete from XT_ZBQX00 where MKDM00 = '4RSEC'; delete from XT_XTMK00 where MKDM00 = '4RSEC'");
    EXPECT_EQ(testdb::scalar("select count(*) from pg_roles where rolname = kv_module_role('4', '4RSEC')"), "0");
    EXPECT_TRUE(testdb::scalar(kOutOfStep).startsWith(QLatin1String("0/0/")));
}
