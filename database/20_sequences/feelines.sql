-- Each session takes its fee-line ids a hundred at a time: fifty desks appending ten lines a
-- charge otherwise all write the same right-most page of the line-id index. The ids stay unique
-- and rise within a session, so one document's lines keep their order; across documents saved by
-- different sessions they need not follow the order of saving, and what reads lines in order
-- names the document first.
alter sequence SQ_SF_FYMX00_MXID00 cache 100;
