#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <stdexcept>

/// A small registry of named values under keys, with the meaning of the three calls that the
/// About box uses to find the System Information tool. This platform has no such registry: the
/// program's source holds no values, so every lookup fails; tests fill it.
namespace Registry {

using Handle = quint32;
constexpr Handle HKEY_LOCAL_MACHINE = 0x80000002;
constexpr quint32 KEY_QUERY_VALUE = 0x0001;
constexpr long ERROR_SUCCESS = 0;
constexpr long ERROR_FILE_NOT_FOUND = 2;
constexpr long ERROR_ACCESS_DENIED = 5;
constexpr long ERROR_MORE_DATA = 234;
constexpr quint32 REG_SZ = 1;
constexpr quint32 REG_DWORD = 4;

/// One stored value: its type and its bytes as stored (a text value ends in a zero byte).
struct Value {
    quint32 type = REG_SZ;
    QByteArray data;
    /// A size the query reports instead of the data's (a value that claims a size of 0).
    int reportedSize = -1;
};

/// The values of the registry: key path (under HKEY_LOCAL_MACHINE) to value name to value.
using Values = QHash<QString, QHash<QString, Value>>;

/// Replaces every value (tests); an empty set is what the program has.
void setValues(const Values& values);
/// A text value as the registry stores it, with its terminating zero.
Value textValue(const QString& text);

long RegOpenKeyExA(Handle root, const QString& keyPath, quint32 options, quint32 access,
                   Handle* key);
long RegQueryValueExA(Handle key, const QString& valueName, quint32* reserved, quint32* type,
                      char* buffer, quint32* size);
long RegCloseKey(Handle key);

} // namespace Registry

/// Raised by GetKeyValue when a value cannot be trimmed (a returned size of 0).
class RegistryValueError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Reads the value `SubKeyRef` of the key `KeyName` under `KeyRoot` into `KeyVal`: a text value
/// as its text, a 32-bit number as "&h" and hexadecimal digits; any other type leaves `KeyVal`
/// as it was. Returns false, with `KeyVal` empty, when the key or value cannot be read. Throws
/// RegistryValueError for a value whose returned size is 0.
bool GetKeyValue(Registry::Handle KeyRoot, const QString& KeyName, const QString& SubKeyRef,
                 QString& KeyVal);

/// Finds the System Information tool through the registry and starts it; when it cannot be
/// found or started, says "System Information Is Unavailable At This Time".
void StartSysInfo();
