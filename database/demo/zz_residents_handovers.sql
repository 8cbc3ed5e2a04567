-- The residents' monthly hand-overs and the residents' settlement query: the demo cashier may run
-- them; the scheme's side of the hand-overs is the bridge simulator's (hnbridge-sim.ini).
insert into XT_ZBQX00 (ZBDM00, XTDM00, MKDM00)
select 'SFY', '4', m.MKDM00 from XT_XTMK00 m
 where m.XTDM00 = '4' and m.MKNBMC in ('Action_BB_PYJMMMXMFYHZXX', 'Action_BB_PYJMMTXMFYHZXX', 'Action_CX_PYJMYBJKXXCX')
   and not exists (select 1 from XT_ZBQX00 z where z.ZBDM00 = 'SFY' and z.XTDM00 = '4' and z.MKDM00 = m.MKDM00);
