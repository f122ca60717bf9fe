// A C library that the programs load on the first call of one of its functions rather than as
// they start (LazyZip.cpp, LazySqlite.cpp). The programs are linked against definitions of the
// library's functions that the code calls; --as-needed then leaves the library out of their
// start, and each definition hands its call on to the library's own function once loaded.
#pragma once

#include <dlfcn.h>

#include <cstdio>
#include <mutex>

class LazyLibrary {
public:
    explicit constexpr LazyLibrary(const char* soname) : m_soname(soname) {}

    /// The library's own function of that name, loading the library on the first call; null
    /// when the library or the function is missing.
    template <typename Function> Function function(const char* name)
    {
        void* handle = this->handle();
        return handle ? reinterpret_cast<Function>(dlsym(handle, name)) : nullptr;
    }

    /// Why the library or one of its functions is missing, for the messages of calls made
    /// without it.
    const char* whyMissing()
    {
        return handle() ? "the library lacks a function the program calls" : m_why;
    }

private:
    void* handle()
    {
        std::call_once(m_loading, [this] {
            m_handle = dlopen(m_soname, RTLD_NOW | RTLD_LOCAL);
            if (!m_handle) {
                const char* why = dlerror();
                std::snprintf(m_why, sizeof m_why, "the library %s could not be loaded (%s)",
                              m_soname, why ? why : "no reason given");
            }
        });
        return m_handle;
    }

    const char* m_soname;
    std::once_flag m_loading;
    void* m_handle = nullptr;
    char m_why[300] = {};
};

/// In a definition of the library's function `name`: calls the library's own with the
/// arguments that follow and returns what it returns, when it is there; otherwise the
/// statements after it say how the call fails. The type comes from the library's header, so a
/// definition that differs from the declaration does not compile.
#define TAVRO_CALL_LOADED(library, name)                                                           \
    static const auto loaded = (library).function<decltype(&::name)>(#name);                       \
    if (loaded)                                                                                    \
    return loaded
