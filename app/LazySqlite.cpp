// SQLite's own library, loaded when the progress history or the bank is first used rather than
// as the program starts.
//
// The progress history and the bank's guards call SQLite directly; the bank itself is read
// through Qt's SQLite driver, which loads the same library when the bank is first opened. The
// programs are linked against these definitions of the SQLite functions that code calls (see
// LazyLibrary.h), so the start loads no SQLite. When the library cannot be loaded, each call
// fails as SQLite fails (SQLITE_ERROR, no row), and the error message says why.
#include "app/LazyLibrary.h"

#include <sqlite3.h>

#include <cstdarg>

namespace {

LazyLibrary libsqlite(TAVRO_LIBSQLITE_SONAME);

} // namespace

#define TAVRO_REAL(name) TAVRO_CALL_LOADED(libsqlite, name)

extern "C" {

int sqlite3_open_v2(const char* filename, sqlite3** db, int flags, const char* vfs)
{
    TAVRO_REAL(sqlite3_open_v2)(filename, db, flags, vfs);
    *db = nullptr;
    return SQLITE_ERROR;
}

int sqlite3_close(sqlite3* db)
{
    TAVRO_REAL(sqlite3_close)(db);
    return SQLITE_OK;
}

const char* sqlite3_errmsg(sqlite3* db)
{
    TAVRO_REAL(sqlite3_errmsg)(db);
    return libsqlite.whyMissing();
}

int sqlite3_busy_timeout(sqlite3* db, int ms)
{
    TAVRO_REAL(sqlite3_busy_timeout)(db, ms);
    return SQLITE_ERROR;
}

// Every option the programs set takes an int and a pointer to an int; the two that take other
// arguments (the main database's name and the lookaside memory) are refused.
int sqlite3_db_config(sqlite3* db, int op, ...)
{
    static const auto loaded =
        libsqlite.function<decltype(&::sqlite3_db_config)>("sqlite3_db_config");
    if (!loaded || op == SQLITE_DBCONFIG_MAINDBNAME || op == SQLITE_DBCONFIG_LOOKASIDE)
        return SQLITE_ERROR;
    va_list arguments;
    va_start(arguments, op);
    const int value = va_arg(arguments, int);
    int* const result = va_arg(arguments, int*);
    va_end(arguments);
    return loaded(db, op, value, result);
}

int sqlite3_deserialize(sqlite3* db, const char* schema, unsigned char* data, sqlite3_int64 size,
                        sqlite3_int64 bufferSize, unsigned flags)
{
    TAVRO_REAL(sqlite3_deserialize)(db, schema, data, size, bufferSize, flags);
    return SQLITE_ERROR;
}

int sqlite3_exec(sqlite3* db, const char* sql, int (*callback)(void*, int, char**, char**),
                 void* context, char** error)
{
    TAVRO_REAL(sqlite3_exec)(db, sql, callback, context, error);
    if (error)
        *error = nullptr;
    return SQLITE_ERROR;
}

int sqlite3_get_autocommit(sqlite3* db)
{
    TAVRO_REAL(sqlite3_get_autocommit)(db);
    return 1;
}

int sqlite3_limit(sqlite3* db, int id, int value)
{
    TAVRO_REAL(sqlite3_limit)(db, id, value);
    return -1;
}

void* sqlite3_malloc64(sqlite3_uint64 size)
{
    TAVRO_REAL(sqlite3_malloc64)(size);
    return nullptr;
}

void sqlite3_progress_handler(sqlite3* db, int steps, int (*handler)(void*), void* context)
{
    TAVRO_REAL(sqlite3_progress_handler)(db, steps, handler, context);
}

int sqlite3_trace_v2(sqlite3* db, unsigned mask, int (*callback)(unsigned, void*, void*, void*),
                     void* context)
{
    TAVRO_REAL(sqlite3_trace_v2)(db, mask, callback, context);
    return SQLITE_ERROR;
}

sqlite3_int64 sqlite3_total_changes64(sqlite3* db)
{
    TAVRO_REAL(sqlite3_total_changes64)(db);
    return 0;
}

int sqlite3_wal_checkpoint_v2(sqlite3* db, const char* schema, int mode, int* logFrames,
                              int* checkpointed)
{
    TAVRO_REAL(sqlite3_wal_checkpoint_v2)(db, schema, mode, logFrames, checkpointed);
    return SQLITE_ERROR;
}

int sqlite3_prepare_v2(sqlite3* db, const char* sql, int bytes, sqlite3_stmt** statement,
                       const char** tail)
{
    TAVRO_REAL(sqlite3_prepare_v2)(db, sql, bytes, statement, tail);
    *statement = nullptr;
    return SQLITE_ERROR;
}

int sqlite3_prepare_v3(sqlite3* db, const char* sql, int bytes, unsigned int flags,
                       sqlite3_stmt** statement, const char** tail)
{
    TAVRO_REAL(sqlite3_prepare_v3)(db, sql, bytes, flags, statement, tail);
    *statement = nullptr;
    return SQLITE_ERROR;
}

sqlite3* sqlite3_db_handle(sqlite3_stmt* statement)
{
    TAVRO_REAL(sqlite3_db_handle)(statement);
    return nullptr;
}

int sqlite3_reset(sqlite3_stmt* statement)
{
    TAVRO_REAL(sqlite3_reset)(statement);
    return SQLITE_ERROR;
}

int sqlite3_clear_bindings(sqlite3_stmt* statement)
{
    TAVRO_REAL(sqlite3_clear_bindings)(statement);
    return SQLITE_ERROR;
}

int sqlite3_bind_null(sqlite3_stmt* statement, int index)
{
    TAVRO_REAL(sqlite3_bind_null)(statement, index);
    return SQLITE_ERROR;
}

int sqlite3_bind_int64(sqlite3_stmt* statement, int index, sqlite3_int64 value)
{
    TAVRO_REAL(sqlite3_bind_int64)(statement, index, value);
    return SQLITE_ERROR;
}

int sqlite3_bind_double(sqlite3_stmt* statement, int index, double value)
{
    TAVRO_REAL(sqlite3_bind_double)(statement, index, value);
    return SQLITE_ERROR;
}

int sqlite3_bind_text64(sqlite3_stmt* statement, int index, const char* text, sqlite3_uint64 bytes,
                        void (*destructor)(void*), unsigned char encoding)
{
    TAVRO_REAL(sqlite3_bind_text64)(statement, index, text, bytes, destructor, encoding);
    return SQLITE_ERROR;
}

int sqlite3_bind_blob64(sqlite3_stmt* statement, int index, const void* data, sqlite3_uint64 bytes,
                        void (*destructor)(void*))
{
    TAVRO_REAL(sqlite3_bind_blob64)(statement, index, data, bytes, destructor);
    return SQLITE_ERROR;
}

sqlite3_stmt* sqlite3_next_stmt(sqlite3* db, sqlite3_stmt* statement)
{
    TAVRO_REAL(sqlite3_next_stmt)(db, statement);
    return nullptr;
}

int sqlite3_step(sqlite3_stmt* statement)
{
    TAVRO_REAL(sqlite3_step)(statement);
    return SQLITE_ERROR;
}

int sqlite3_stmt_busy(sqlite3_stmt* statement)
{
    TAVRO_REAL(sqlite3_stmt_busy)(statement);
    return 0;
}

int sqlite3_finalize(sqlite3_stmt* statement)
{
    TAVRO_REAL(sqlite3_finalize)(statement);
    return SQLITE_OK;
}

int sqlite3_bind_text(sqlite3_stmt* statement, int index, const char* text, int bytes,
                      void (*destructor)(void*))
{
    TAVRO_REAL(sqlite3_bind_text)(statement, index, text, bytes, destructor);
    return SQLITE_ERROR;
}

int sqlite3_column_bytes(sqlite3_stmt* statement, int column)
{
    TAVRO_REAL(sqlite3_column_bytes)(statement, column);
    return 0;
}

int sqlite3_column_int(sqlite3_stmt* statement, int column)
{
    TAVRO_REAL(sqlite3_column_int)(statement, column);
    return 0;
}

sqlite3_int64 sqlite3_column_int64(sqlite3_stmt* statement, int column)
{
    TAVRO_REAL(sqlite3_column_int64)(statement, column);
    return 0;
}

const unsigned char* sqlite3_column_text(sqlite3_stmt* statement, int column)
{
    TAVRO_REAL(sqlite3_column_text)(statement, column);
    return nullptr;
}

int sqlite3_column_type(sqlite3_stmt* statement, int column)
{
    TAVRO_REAL(sqlite3_column_type)(statement, column);
    return SQLITE_NULL;
}

} // extern "C"
