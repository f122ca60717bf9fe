/*
 * Keeps an in-memory table of keys and values and answers the three registry calls from it, then
 * builds GetKeyValue and StartSysInfo on those calls. setValues replaces the table. RegOpenKeyExA
 * hands out a handle mapped to a key path, RegQueryValueExA reads through that handle, and
 * RegCloseKey forgets it. GetKeyValue opens, queries and closes the key on every path, and turns
 * the stored bytes into text. StartSysInfo tries two key locations and falls back to a message.
 */
#include "shell/Registry.h"

#include "shell/Ops.h"

#include <QFileInfo>
#include <QProcess>

namespace Registry {

namespace {

Values& store()
{
    static Values values;
    return values;
}

// Open keys by handle; handles count up from a value no root uses.
QHash<Handle, QString>& openKeys()
{
    static QHash<Handle, QString> keys;
    return keys;
}

// Handles are never reused: each successful open takes the next number, even for a path that is
// already open.
Handle nextHandle = 0x100;

} // namespace

void setValues(const Values& values)
{
    store() = values;
}

Value textValue(const QString& text)
{
    Value v;
    v.type = REG_SZ;
    v.data = text.toLocal8Bit() + '\0';
    return v;
}

long RegOpenKeyExA(Handle root, const QString& keyPath, quint32, quint32 access, Handle* key)
{
    *key = 0;
    // Only this one root is served; any other root fails as if the key were absent.
    if (root != HKEY_LOCAL_MACHINE)
        return ERROR_FILE_NOT_FOUND;
    // Only reading is ever granted here.
    if (access & ~quint32(KEY_QUERY_VALUE | 0x00020000))
        return ERROR_ACCESS_DENIED;
    // The path must match a stored key string exactly, separators and case included.
    if (!store().contains(keyPath))
        return ERROR_FILE_NOT_FOUND;
    *key = nextHandle++;
    openKeys().insert(*key, keyPath);
    return ERROR_SUCCESS;
}

long RegQueryValueExA(Handle key, const QString& valueName, quint32*, quint32* type, char* buffer,
                      quint32* size)
{
    const auto path = openKeys().constFind(key);
    if (path == openKeys().constEnd())
        return ERROR_FILE_NOT_FOUND;
    // The values are looked up again by path. If setValues has replaced the table since the open,
    // the handle finds an empty set and the query fails.
    const auto values = store().value(*path);
    const auto value = values.constFind(valueName);
    if (value == values.constEnd())
        return ERROR_FILE_NOT_FOUND;
    // The stored bytes must fit the caller's buffer. On ERROR_MORE_DATA nothing is copied and
    // *size keeps the caller's value.
    if (quint32(value->data.size()) > *size)
        return ERROR_MORE_DATA;
    std::copy(value->data.begin(), value->data.end(), buffer);
    *type = value->type;
    *size = value->reportedSize >= 0 ? quint32(value->reportedSize) : quint32(value->data.size());
    return ERROR_SUCCESS;
}

long RegCloseKey(Handle key)
{
    // An unknown handle gives ERROR_FILE_NOT_FOUND, and so does the 0 left by a failed open.
    return openKeys().remove(key) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

} // namespace Registry

bool GetKeyValue(Registry::Handle KeyRoot, const QString& KeyName, const QString& SubKeyRef,
                 QString& KeyVal)
{
    using namespace Registry;
    Handle key = 0;
    // The key is opened for reading only: asking for more would fail for any ordinary account.
    if (RegOpenKeyExA(KeyRoot, KeyName, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
        KeyVal.clear();
        // key is still 0 after a failed open, so this close only reports not found, and that
        // result is ignored.
        RegCloseKey(key);
        return false;
    }
    // A value longer than 1024 bytes gets ERROR_MORE_DATA, so the call returns false.
    char buffer[1024] = {};
    quint32 size = sizeof buffer;
    quint32 type = 0;
    if (RegQueryValueExA(key, SubKeyRef, nullptr, &type, buffer, &size) != ERROR_SUCCESS) {
        KeyVal.clear();
        RegCloseKey(key);
        return false;
    }
    if (size == 0) {
        RegCloseKey(key);
        throw RegistryValueError("the registry value has no data");
    }
    // Drop the terminating zero of a text value.
    const int kept = buffer[size - 1] != '\0' ? int(size) : int(size) - 1;
    // The trailing zero is dropped whatever the type: a text value stored as 'a','b',0 with size 3
    // keeps 2 bytes.
    const QByteArray data(buffer, kept);
    if (type == REG_SZ) {
        KeyVal = QString::fromLocal8Bit(data);
    } else if (type == REG_DWORD) {
        QString digits;
        // Bytes are read last to first, each as upper-case hexadecimal without padding, so data
        // 0x34 0x12 gives "1234".
        for (int i = kept - 1; i >= 0; --i)
            digits += QString::number(uchar(data[i]), 16).toUpper();
        KeyVal += digits;
        KeyVal = QStringLiteral("&h") + KeyVal;
    }
    RegCloseKey(key);
    return true;
}

void StartSysInfo()
{
    const QString unavailable = QStringLiteral("System Information Is Unavailable At This Time");
    try {
        QString path;
        bool found = GetKeyValue(Registry::HKEY_LOCAL_MACHINE,
                                 QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO"),
                                 QStringLiteral("PATH"), path);
        // The second location is read only when the first found nothing. Its value is a folder,
        // and the program path built inside it is used only when that file exists.
        if (!found && GetKeyValue(Registry::HKEY_LOCAL_MACHINE,
                                  QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location"),
                                  QStringLiteral("MSINFO"), path)) {
            // The folder and the program's name, with this platform's separator.
            const QString program =
                QString(path + QStringLiteral("\\MSINFO32.EXE")).replace(u'\\', u'/');
            if (QFileInfo::exists(program)) {
                path = program;
                found = true;
            }
        }
        // An empty path, a value not found, or a start that fails all fall through to the message,
        // as does a RegistryValueError, which is caught and dropped.
        if (found && !path.isEmpty() && QProcess::startDetached(path, {}))
            return;
    } catch (const RegistryValueError&) {
    }
    Ops::messageBox(unavailable);
}
