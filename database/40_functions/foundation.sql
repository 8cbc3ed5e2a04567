-- The server's current date and time to the second (not the transaction's start time: a
-- workstation's transaction may stay open for long).
create function sysdate() returns timestamp(0) language sql volatile as
$$ select clock_timestamp()::timestamp(0) $$;

-- userenv('SESSIONID'): this session's id, the key of v$session.audsid.
create function userenv(what text) returns text language sql stable as
$$ select case upper(what) when 'SESSIONID' then pg_backend_pid()::text
                           when 'TERMINAL' then coalesce(inet_client_addr()::text, 'local')
                           else null end $$;

-- The hospital id of this database: the hospital row (highest flag of '0' and '1').
create function SF_SF_GETYYID00() returns varchar language sql stable as
$$ select YYID00 from XT_YYXX00 where FLAG00 in ('0', '1') order by FLAG00 desc, YYID00 limit 1 $$;

-- Raises a message for the user; the marker lets the client show just the message.
create function kv_raise(msg text) returns void language plpgsql as
$$ begin raise exception using message = concat(msg, '!*'), errcode = 'P0001'; end $$;
