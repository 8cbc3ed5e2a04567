-- The employee scheme's settlement slip of a charged submission (the check and disease windows,
-- reprinted by the slip window): the record with the patient, the disease, the hospital and the
-- settlement's day and invoice, one row per charged settlement.
create view vw_sf_pyybdj as
    select y.JZDH00, y.BRID00, y.BRXM00, b.BRXB00, b.BRBLH0, y.GMSFZH, y.YBKH00, y.ZGLB00, y.PYWLSH, y.PJZJLH, y.PJSYWH,
           y.PTZSPH, y.PBZDM0, coalesce(d.bzmc00, '') as BZMC00, y.JCXMLB,
           case when y.JCXMLB = '9' then '门特' else '放化疗检查' end as JSDLB0,
           y.PZJE00, y.SBZFJE, y.ZFJE00, y.ZDZFJE, y.ZHZFJE, y.QFJE, y.GRZFJE1, y.GRZFJE2, y.GRZFJE3, y.CXZFJE, y.BCZFJE,
           y.BCYLZF, y.TJRQ00, y.TJSJ00, y.SKR000, y.SKRXM0, y.PYSGH0, y.DYCS00,
           j.JZRQ00, j.JZSJ00, p.PJXH00,
           (select h.YYQC00 from XT_YYXX00 h order by h.FLAG00 desc, h.YYID00 limit 1) as YYQC00
      from SF_PYYBDJ y
      left join BM_BRXXB0 b on b.BRID00 = y.BRID00
      left join bm_pybzbm d on d.bzdm00 = y.PBZDM0
      left join SF_JZB000 j on j.JZDH00 = y.JZDH00
      left join SF_PJSYQK p on p.PJH000 = j.PJH000
     where y.CXZT00 = '1' and y.JZDH00 <> 0 and y.JZLB00 = '22';
CALL kv_grant('vw_sf_pyybdj', 'desk');
