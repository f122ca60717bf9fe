// The zip library, loaded when a zip is first read or written rather than as the program starts.
//
// Question files that are zips (QTI content packages, spreadsheet workbooks) are read with
// libzip, which brings the crypto and bzip2 libraries with it: about 2 MiB of the program's
// memory from its start, for files most runs never open. The programs are linked against these
// definitions of the libzip functions the question formats call, and --as-needed leaves libzip
// out of their start; each definition loads the library on its first call and hands the call
// on to the library's own function. When the library cannot be loaded, each call fails as
// libzip fails (no archive, no entry, an error), and the message says why, so an import names
// the missing library instead of ending the program.
#include "app/LazyLibrary.h"

#include <zip.h>

#include <cstring>

namespace {

LazyLibrary libzip(TAVRO_LIBZIP_SONAME);

const char* missing()
{
    return libzip.whyMissing();
}

} // namespace

// Each function calls the library's own; without it, it fails as the library fails.
#define TAVRO_REAL(name) TAVRO_CALL_LOADED(libzip, name)

extern "C" {

zip_t* zip_open_from_source(zip_source_t* source, int flags, zip_error_t* error)
{
    TAVRO_REAL(zip_open_from_source)(source, flags, error);
    return nullptr;
}

int zip_close(zip_t* archive)
{
    TAVRO_REAL(zip_close)(archive);
    return -1;
}

void zip_discard(zip_t* archive)
{
    TAVRO_REAL(zip_discard)(archive);
}

void zip_error_init(zip_error_t* error)
{
    TAVRO_REAL(zip_error_init)(error);
    std::memset(error, 0, sizeof *error);
}

void zip_error_fini(zip_error_t* error)
{
    TAVRO_REAL(zip_error_fini)(error);
}

const char* zip_error_strerror(zip_error_t* error)
{
    TAVRO_REAL(zip_error_strerror)(error);
    return missing();
}

const char* zip_strerror(zip_t* archive)
{
    TAVRO_REAL(zip_strerror)(archive);
    return missing();
}

const char* zip_file_strerror(zip_file_t* file)
{
    TAVRO_REAL(zip_file_strerror)(file);
    return missing();
}

zip_int64_t zip_get_num_entries(zip_t* archive, zip_flags_t flags)
{
    TAVRO_REAL(zip_get_num_entries)(archive, flags);
    return -1;
}

const char* zip_get_name(zip_t* archive, zip_uint64_t index, zip_flags_t flags)
{
    TAVRO_REAL(zip_get_name)(archive, index, flags);
    return nullptr;
}

zip_int64_t zip_name_locate(zip_t* archive, const char* name, zip_flags_t flags)
{
    TAVRO_REAL(zip_name_locate)(archive, name, flags);
    return -1;
}

void zip_stat_init(zip_stat_t* stat)
{
    TAVRO_REAL(zip_stat_init)(stat);
    std::memset(stat, 0, sizeof *stat);
}

int zip_stat_index(zip_t* archive, zip_uint64_t index, zip_flags_t flags, zip_stat_t* stat)
{
    TAVRO_REAL(zip_stat_index)(archive, index, flags, stat);
    return -1;
}

zip_file_t* zip_fopen_index(zip_t* archive, zip_uint64_t index, zip_flags_t flags)
{
    TAVRO_REAL(zip_fopen_index)(archive, index, flags);
    return nullptr;
}

zip_int64_t zip_fread(zip_file_t* file, void* buffer, zip_uint64_t length)
{
    TAVRO_REAL(zip_fread)(file, buffer, length);
    return -1;
}

int zip_fclose(zip_file_t* file)
{
    TAVRO_REAL(zip_fclose)(file);
    return -1;
}

zip_int64_t zip_file_add(zip_t* archive, const char* name, zip_source_t* source, zip_flags_t flags)
{
    TAVRO_REAL(zip_file_add)(archive, name, source, flags);
    return -1;
}

zip_source_t* zip_source_buffer(zip_t* archive, const void* data, zip_uint64_t length, int freeData)
{
    TAVRO_REAL(zip_source_buffer)(archive, data, length, freeData);
    return nullptr;
}

zip_source_t* zip_source_buffer_create(const void* data, zip_uint64_t length, int freeData,
                                       zip_error_t* error)
{
    TAVRO_REAL(zip_source_buffer_create)(data, length, freeData, error);
    return nullptr;
}

void zip_source_free(zip_source_t* source)
{
    TAVRO_REAL(zip_source_free)(source);
}

void zip_source_keep(zip_source_t* source)
{
    TAVRO_REAL(zip_source_keep)(source);
}

int zip_source_open(zip_source_t* source)
{
    TAVRO_REAL(zip_source_open)(source);
    return -1;
}

zip_int64_t zip_source_read(zip_source_t* source, void* buffer, zip_uint64_t length)
{
    TAVRO_REAL(zip_source_read)(source, buffer, length);
    return -1;
}

int zip_source_close(zip_source_t* source)
{
    TAVRO_REAL(zip_source_close)(source);
    return -1;
}

} // extern "C"
