# The programs start without the zip library (and the crypto and bzip2 libraries it brings) and
# without SQLite's own: each is loaded on the first call of one of its functions. A function of
# theirs that the code calls and app/LazyZip.cpp or app/LazySqlite.cpp does not define would
# bring the library back into the start.
foreach(program ${PROGRAMS})
    execute_process(COMMAND readelf -d "${program}" OUTPUT_VARIABLE dynamic RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "readelf could not read ${program}")
    endif()
    if(dynamic MATCHES "NEEDED[^\n]*\\[(libzip|libcrypto|libbz2|libsqlite3)")
        set(library ${CMAKE_MATCH_1})
        set(prefix zip_)
        if(library STREQUAL "libsqlite3")
            set(prefix sqlite3_)
        endif()
        # The library's functions the program calls without a definition of its own.
        execute_process(COMMAND nm -D --undefined-only "${program}" OUTPUT_VARIABLE undefined)
        string(REGEX MATCHALL "${prefix}[A-Za-z0-9_]+" calls "${undefined}")
        list(JOIN calls ", " calls)
        message(FATAL_ERROR "${program} loads ${library} as it starts: define ${calls} in "
                            "app/LazyZip.cpp or app/LazySqlite.cpp")
    endif()
endforeach()
message(STATUS "the programs start without the zip library and SQLite's own")
