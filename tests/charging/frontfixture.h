#pragma once
// The rows both front-server charge programs give 前置测试: the residents' class of the city
// centre (class 1), the two items 胸片 45.00 and 心电 20.00 with their scheme codes, and her patient
// row (fee class 3, class 1, her identity document); the window a step opened.
#include <QApplication>
#include <QWidget>

namespace frontfixture {

// The visible window of class W, top-level or inside the main window's area.
template <class W>
W* ShownWindow() {
    W* found = nullptr;
    for (QWidget* t : QApplication::allWidgets())
        if (auto* f = qobject_cast<W*>(t); f && f->isVisible()) found = f;
    return found;
}

inline const char* const kPatientRows =
    "insert into IC_YBBRLB (FBBH00, YBLB00, YBMC00, PYSM00, YBZXLB, SFXNH0, FBMGZ0, SFMLXZ)"
    " select FBBH00, '1', '市居民医保', 'SJMYB', YBZXLB, SFXNH0, FBMGZ0, SFMLXZ from IC_YBBRLB"
    " where FBBH00 = 3 and YBLB00 = 'A' on conflict do nothing;"
    "insert into BM_YYSFXM (SFXMID, BH0000, XH0000, XMMC00, GG0000, DW0000, SFJE00, PYSM00, WBSM00, YBFPXM, YBFPMC, JSXM00) values"
    " (8101, '088101', 8101, '胸片', '', '次', 45, 'XP', 'GZ8101', '01', '检查费', '0'),"
    " (8102, '088102', 8102, '心电', '', '次', 20, 'XD', 'GZ8102', '01', '检查费', '0') on conflict do nothing;"
    "insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, YBLB00, YBID00, YBKH00, YBBRLB, BRZJBH) values"
    " (8101, 'MZ0000008101', '前置测试', '女', '19800101', 3, '1', '440100008101', 'GZ8101', '1', '440100198001018101')"
    " on conflict (BRID00) do update set BRBLH0 = excluded.BRBLH0, BRXM00 = excluded.BRXM00, BRXB00 = excluded.BRXB00,"
    " BRCSRQ = excluded.BRCSRQ, FBBH00 = excluded.FBBH00, YBLB00 = excluded.YBLB00, YBID00 = excluded.YBID00,"
    " YBKH00 = excluded.YBKH00, YBBRLB = excluded.YBBRLB, BRZJBH = excluded.BRZJBH;";

// Her order of 胸片 and 心电 on registration 000000008101.
inline const char* const kOrderRows =
    "insert into YJ_YW0000 (YJDJH0, BRID00, ZYHGHH, ZLXMJC, KDRQ00, KDSJ00, KDYS00, KDKS00, YJKS00) values"
    " (8101301, 8101, '000000008101', '胸片', to_char(current_date, 'YYYYMMDD'), '09:10:00', 701, 2001, 3001);"
    "insert into YJ_YWMX00 (ID0000, YJDJH0, SFDM00, XMDJ00, XMSL00) values (8101401, 8101301, 8101, 45, 1),"
    " (8101402, 8101301, 8102, 20, 1)";

}  // namespace frontfixture
