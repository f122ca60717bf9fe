-- Sets up a PostgreSQL server (version 15 or later) for a classroom's Corvanti seats. Run it once,
-- as a superuser, in the database the seats connect to:
--
--     sudo -u postgres createdb corvanti
--     sudo -u postgres psql -d corvanti -v ON_ERROR_STOP=1 -f classroom.sql
--
-- It makes three roles that nobody logs in as, and the schema "tavro". The tables are made by
-- the program itself, the first time a member of tavro_owner connects (tavro_bank report does);
-- a later version of the program upgrades them the same way. The tables keep row-level security
-- on, for their owner too: a member of tavro_candidate reads and writes only the rows of its own
-- login role, a member of tavro_instructor reads everyone's and writes nothing.
--
-- Then give each person a login role of their own, with a password they keep in their
-- ~/.pgpass on their seat (never in the program's settings):
--
--     CREATE ROLE alice LOGIN IN ROLE tavro_candidate;   -- then, in psql: \password alice
--     CREATE ROLE ms_lee LOGIN IN ROLE tavro_instructor; -- sees the class
--     CREATE ROLE tavro_admin LOGIN IN ROLE tavro_owner; -- makes and upgrades the tables
--
-- and let them in through pg_hba.conf (scram-sha-256, with hostssl where the network is shared).

\set ON_ERROR_STOP 1

DO $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'tavro_owner') THEN
        CREATE ROLE tavro_owner NOLOGIN;
    END IF;
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'tavro_candidate') THEN
        CREATE ROLE tavro_candidate NOLOGIN;
    END IF;
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'tavro_instructor') THEN
        CREATE ROLE tavro_instructor NOLOGIN;
    END IF;
END
$$;

CREATE SCHEMA IF NOT EXISTS tavro AUTHORIZATION tavro_owner;
-- Nobody else makes anything in it.
REVOKE ALL ON SCHEMA tavro FROM PUBLIC;
GRANT USAGE ON SCHEMA tavro TO tavro_candidate, tavro_instructor;
-- Nor in the public schema (PostgreSQL 15 already keeps it so).
REVOKE CREATE ON SCHEMA public FROM PUBLIC;
