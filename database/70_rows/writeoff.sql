-- The write-off's two module codes that no menu action carries: '4YJCX0' narrows the open list of
-- the holders without staff kind '5' to orders not yet executed; '4XMCY' is the right to approve a
-- write-off or its undo.
insert into XT_XTMK00 (XTDM00, MKDM00, MKNBMC, MKWBMC, BZ0000) values
    ('4', '4YJCX0', '4YJCX0', '医技冲销只列未执行项目', '1'),
    ('4', '4XMCY', '4XMCY', '医技项目冲销核对', '1')
    on conflict do nothing;
