-- The write-off's open list reads charged orders and their reversals by day, by registration and
-- by name, as it reads prescriptions.
create index if not exists YJ_YW0000_KDRQ00_CX on YJ_YW0000 (KDRQ00) where SFDJH0 <> 0 or CXDJH0 is not null;
create index if not exists YJ_YW0000_TG_GHH on YJ_YW0000 using gin (ZYHGHH gin_trgm_ops);
create index if not exists YJ_YW0000_TG_XM on YJ_YW0000 using gin (BRXM00 gin_trgm_ops);
