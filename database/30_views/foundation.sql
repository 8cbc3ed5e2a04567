-- The server's own session and instance, under the names the client's statements use.
create view v$session as
    select pid::text                                   as audsid,
           pid::text                                   as sid,
           extract(epoch from backend_start)::bigint::text as serial,
           application_name                            as program,
           usename                                     as username,
           client_addr::text                           as machine
      from pg_stat_activity
     where backend_type = 'client backend';
CALL kv_grant('v$session', 'prelogin');

create view v$instance as
    select coalesce(host(inet_server_addr()), 'localhost') as host_name,
           current_database()                            as instance_name;
CALL kv_grant('v$instance', 'prelogin');

-- Triggers as the integrity check at set-up asks for them.
create view user_triggers as
    select upper(t.tgname)                                           as trigger_name,
           upper(c.relname)                                          as table_name,
           case when t.tgenabled = 'D' then 'DISABLED' else 'ENABLED' end as status
      from pg_trigger t join pg_class c on c.oid = t.tgrelid
     where not t.tgisinternal;
CALL kv_grant('user_triggers', 'desk');
