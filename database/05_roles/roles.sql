-- The server's roles and the grant decision every object of the schema gets next to its CREATE.
--   kavrel_desk      every operator's login role belongs to it: what the windows read and run
--   kavrel_prelogin  the bootstrap account belongs to it: what the login window shows before a
--                    password is checked, and the connection log
-- Roles belong to the cluster: a second database of the same cluster finds them made.
DO $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'kavrel_desk') THEN
        CREATE ROLE kavrel_desk NOLOGIN;
    END IF;
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'kavrel_prelogin') THEN
        CREATE ROLE kavrel_prelogin NOLOGIN;
    END IF;
END $$;

-- What was decided for each object; the grant test fails on an object without a row here.
CREATE TABLE KV_GRANTS (
    OBJNAME  varchar(128) primary key,  -- lower-case name as the catalogue holds it
    DECISION varchar(16) not null       -- desk, read, prelogin, definer, owner
);

-- kv_grant(object, decision): the rights of one table, view, sequence or routine (every overload).
--   desk      tables: read and write; views: read; sequences: use; routines: run
--   read      tables and views: read only (money, rights and operators: written by definer routines)
--   prelogin  as desk, and the bootstrap account may read it (or run it)
--   definer   a routine that runs as the owner with a fixed search path; the desk may run it
--   owner     nobody but the owner (also a money step only definer entries call: no desk runs it
--             without the entry's checks)
-- Column grants beyond these are written as plain GRANT statements beside the call.
CREATE PROCEDURE kv_grant(a_object text, a_decision text)
LANGUAGE plpgsql AS $$
DECLARE
    v_name text := lower(a_object);
    v_kind "char";
    v_proc regprocedure;
    v_found boolean := false;
    v_seq name;
BEGIN
    IF a_decision NOT IN ('desk', 'read', 'prelogin', 'definer', 'owner') THEN
        RAISE EXCEPTION 'kv_grant: unknown decision % for %', a_decision, a_object;
    END IF;
    SELECT c.relkind INTO v_kind FROM pg_class c
     WHERE c.relname = v_name AND c.relnamespace = 'public'::regnamespace AND c.relkind IN ('r', 'v', 'S', 'm', 'p');
    IF FOUND THEN
        v_found := true;
        IF a_decision = 'definer' THEN
            RAISE EXCEPTION 'kv_grant: % is no routine', a_object;
        END IF;
        EXECUTE format('REVOKE ALL ON %I FROM PUBLIC, kavrel_desk, kavrel_prelogin', v_name);
        IF v_kind = 'S' THEN
            IF a_decision IN ('desk', 'prelogin') THEN
                EXECUTE format('GRANT USAGE, SELECT ON SEQUENCE %I TO kavrel_desk', v_name);
            ELSIF a_decision = 'read' THEN
                EXECUTE format('GRANT SELECT ON SEQUENCE %I TO kavrel_desk', v_name);
            END IF;
        ELSIF a_decision IN ('desk', 'prelogin') AND v_kind IN ('r', 'p') THEN
            EXECUTE format('GRANT SELECT, INSERT, UPDATE, DELETE ON %I TO kavrel_desk', v_name);
        ELSIF a_decision <> 'owner' THEN
            EXECUTE format('GRANT SELECT ON %I TO kavrel_desk', v_name);
        END IF;
        IF a_decision = 'prelogin' THEN
            EXECUTE format('GRANT SELECT ON %I TO kavrel_prelogin', v_name);
        END IF;
        -- a serial column's sequence goes with its table: the desk that inserts takes numbers
        IF a_decision IN ('desk', 'prelogin') AND v_kind IN ('r', 'p') THEN
            FOR v_seq IN SELECT s.relname FROM pg_depend d JOIN pg_class s ON s.oid = d.objid AND s.relkind = 'S'
                          WHERE d.refobjid = v_name::regclass AND d.deptype IN ('a', 'i') LOOP
                EXECUTE format('GRANT USAGE, SELECT ON SEQUENCE %I TO kavrel_desk', v_seq);
            END LOOP;
        END IF;
    END IF;
    FOR v_proc IN SELECT p.oid::regprocedure FROM pg_proc p
                   WHERE p.proname = v_name AND p.pronamespace = 'public'::regnamespace LOOP
        v_found := true;
        EXECUTE format('REVOKE ALL ON ROUTINE %s FROM PUBLIC', v_proc);
        IF a_decision = 'definer' THEN
            EXECUTE format('ALTER ROUTINE %s SECURITY DEFINER SET search_path = public, pg_temp', v_proc);
        END IF;
        IF a_decision IN ('desk', 'prelogin', 'definer', 'read') THEN
            EXECUTE format('GRANT EXECUTE ON ROUTINE %s TO kavrel_desk', v_proc);
        END IF;
        IF a_decision = 'prelogin' THEN
            EXECUTE format('GRANT EXECUTE ON ROUTINE %s TO kavrel_prelogin', v_proc);
        END IF;
    END LOOP;
    IF NOT v_found THEN
        RAISE EXCEPTION 'kv_grant: no table, view, sequence or routine %', a_object;
    END IF;
    INSERT INTO KV_GRANTS (OBJNAME, DECISION) VALUES (v_name, a_decision)
        ON CONFLICT (OBJNAME) DO UPDATE SET DECISION = excluded.DECISION;
END $$;
CALL kv_grant('kv_grants', 'owner');
CALL kv_grant('kv_grant', 'owner');

-- The login role of an operator: a fixed name from the database and the employee number (roles
-- belong to the cluster; each database of it has operators of its own).
CREATE FUNCTION kv_operator_role(a_ygbh00 numeric) RETURNS text
LANGUAGE sql STABLE AS $$ SELECT current_database() || '_op' || trim(to_char(a_ygbh00, 'FM99999999999999')) $$;
CALL kv_grant('kv_operator_role', 'prelogin');

-- The operator this session works as: the employee number of its login role, NULL for any other
-- account (the owner, the administrator, the bootstrap account).
CREATE FUNCTION kv_session_operator() RETURNS numeric
LANGUAGE sql STABLE AS $$
    SELECT CASE WHEN left(session_user, length(current_database()) + 3) = current_database() || '_op'
                 AND substr(session_user, length(current_database()) + 4) ~ '^[0-9]{1,14}$'
                THEN substr(session_user, length(current_database()) + 4)::numeric END
$$;
CALL kv_grant('kv_session_operator', 'desk');

-- The desk may read every column of a table but the named ones (stored secrets); run once every
-- file has added its columns, so a later column is readable unless it is named.
CREATE PROCEDURE kv_grant_all_columns_but(a_table text, a_secret text[])
LANGUAGE plpgsql AS $$
DECLARE
    v_cols text;
BEGIN
    SELECT string_agg(quote_ident(attname), ', ' ORDER BY attnum) INTO v_cols FROM pg_attribute
     WHERE attrelid = lower(a_table)::regclass AND attnum > 0 AND NOT attisdropped
       AND attname <> ALL (SELECT lower(x) FROM unnest(a_secret) x);
    EXECUTE format('REVOKE SELECT ON %I FROM kavrel_desk', lower(a_table));
    EXECUTE format('GRANT SELECT (%s) ON %I TO kavrel_desk', v_cols, lower(a_table));
END $$;
CALL kv_grant('kv_grant_all_columns_but', 'owner');
