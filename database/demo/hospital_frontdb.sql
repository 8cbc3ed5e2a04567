-- The front-server scheme's demo: an insured patient of fee class 3 registered today, whose visit
-- the scheme's settlement client has registered in the front database (database/front/demo: the
-- same name, visit number GZ2026000001, not linked yet).
insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, YBLB00, YBID00, YBKH00, YBBRLB) values
    (45001, 'MZ0000045001', '前置演示', '女', '19750312', 3, 'A', '440100000045', 'GZ0045001', '1')
    on conflict (BRID00) do nothing;
insert into SF_BRZHXX (BRID00, JFLBID, ZYE000, XJYE00, SFDJ00) values (45001, 1, 0, 0, '0') on conflict do nothing;
insert into SF_BRXXB0 (GHID00, GHH000, BRID00, LBBH00, GHRQ00, GHKS00, BXLB00, YBGHH0) values
    (45001, 'GZ0000045001', 45001, '1', to_char(sysdate(), 'YYYYMMDD'), 2001, '普通', null)
    on conflict do nothing;
-- Her visit of yesterday, linked to scheme visit GZ2026000000, whose two items the desk uploaded
-- and the settlement client has not taken yet.
insert into SF_BRXXB0 (GHID00, GHH000, BRID00, LBBH00, GHRQ00, GHKS00, BXLB00, YBGHH0) values
    (45002, 'GZ0000045002', 45001, '1', to_char(sysdate() - interval '1 day', 'YYYYMMDD'), 2001, '普通', 'GZ2026000000')
    on conflict do nothing;
