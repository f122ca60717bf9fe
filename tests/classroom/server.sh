#!/usr/bin/env bash
# A PostgreSQL 15 server of the tests' own: `server.sh start STATE` makes one in a new temporary
# folder (its own initdb, a free port on 127.0.0.1 and a socket in that folder, run as "nobody"
# when the tests run as root), sets it up with the classroom's setup script and gives it login
# roles, and writes how to reach it to the file STATE. `server.sh stop STATE` stops it by its PID
# and removes the folder. Nothing of it listens beyond the loopback address.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
bin=/usr/lib/postgresql/15/bin
action="${1:?start or stop}"
state="${2:?the state file}"
fast="${3:-fast}" # "durable" keeps fsync on (the load test)

as_owner() {
    if [ "$(id -u)" -eq 0 ]; then
        runuser -u nobody -- "$@"
    else
        "$@"
    fi
}

stop() {
    [ -f "$state" ] || return 0
    # shellcheck disable=SC1090
    . "$state"
    if [ -f "$TAVRO_PG_DIR/data/postmaster.pid" ]; then
        pid="$(head -1 "$TAVRO_PG_DIR/data/postmaster.pid")"
        kill -TERM "$pid" 2>/dev/null || true
        for _ in $(seq 1 100); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -KILL "$pid" 2>/dev/null || true
    fi
    rm -rf "$TAVRO_PG_DIR"
    rm -f "$state"
}

if [ "$action" = stop ]; then
    stop
    exit 0
fi

stop
dir="$(mktemp -d /tmp/tavro-pg.XXXXXX)"
chmod 755 "$dir"
mkdir -p "$dir/socket" "$dir/data"
if [ "$(id -u)" -eq 0 ]; then
    chown nobody "$dir/socket" "$dir/data"
    touch "$dir/server.log" && chown nobody "$dir/server.log"
fi
port="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
as_owner "$bin/initdb" -D "$dir/data" -U tavro_super --auth-local=trust \
    --auth-host=scram-sha-256 -E UTF8 --locale=C.UTF-8 --no-sync >"$dir/initdb.log" 2>&1
sync_opts=(-c fsync=off -c synchronous_commit=off -c full_page_writes=off)
[ "$fast" = durable ] && sync_opts=()
as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
    -o "-c listen_addresses=127.0.0.1 -p $port -k $dir/socket -c max_connections=300 ${sync_opts[*]}" \
    start >/dev/null

psql_super=(psql -X -q -v ON_ERROR_STOP=1 -h "$dir/socket" -p "$port" -U tavro_super)
"${psql_super[@]}" -d postgres -c "CREATE DATABASE classroom"
"${psql_super[@]}" -d classroom -f "$root/server/classroom.sql"

# Login roles, each with a password of its own, kept only in the tests' password file.
passfile="$dir/pgpass"
: >"$passfile"
chmod 600 "$passfile"
add_login() { # name group
    local password
    password="$(head -c 18 /dev/urandom | base64 | tr -d '/+=')"
    "${psql_super[@]}" -d classroom \
        -c "CREATE ROLE $1 LOGIN PASSWORD '$password' IN ROLE $2"
    echo "127.0.0.1:$port:*:$1:$password" >>"$passfile"
}
add_login alice tavro_candidate
add_login bob tavro_candidate
add_login ms_lee tavro_instructor
add_login tavro_admin tavro_owner

cat >"$state" <<STATE
TAVRO_PG_DIR=$dir
TAVRO_PG_PORT=$port
TAVRO_PG_SOCKET=$dir/socket
TAVRO_PG_PASSFILE=$passfile
STATE
echo "test server on 127.0.0.1:$port ($dir)"
