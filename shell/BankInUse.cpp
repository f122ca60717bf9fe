/*
 * Tracks the question bank file in use and the settings that remember recent banks. Switching
 * banks makes the bank's folder the process's current folder, so file() can return a bare file
 * name. An empty name marks the edition's own bank. The start folder is captured the first time
 * the state is read, and it anchors both relative paths and the default bank.
 */
#include "shell/BankInUse.h"

#include "editions/Edition.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {

struct InUse {
    QString startFolder = QDir::currentPath();
    QString name; ///< empty for the edition's bank in the start folder
};

/// The program's settings, one file per edition in the user's configuration folder.
QSettings settings()
{
    return QSettings(QStringLiteral("Corvanti"), BankInUse::settingsName());
}

const QString recentKey = QStringLiteral("banks/recent");
const QString rememberedKey = QStringLiteral("banks/inUse");

/// The text values of a list setting; anything else a hand-edited file holds is ignored.
QStringList textList(const QVariant& value)
{
    QStringList texts;
    for (const QVariant& item : value.toList())
        if (item.typeId() == QMetaType::QString && !item.toString().isEmpty())
            texts.append(item.toString());
    // A single string stored in place of a list is accepted as a one-item list.
    if (value.typeId() == QMetaType::QString && !value.toString().isEmpty())
        texts.append(value.toString());
    return texts;
}

InUse& inUse()
{
    // A function-local static, so startFolder is fixed to the current folder at the first call and
    // never changes afterwards.
    static InUse state;
    return state;
}

} // namespace

namespace BankInUse {

QString settingsName()
{
    return edition().traits.isDemo ? QStringLiteral("tavro_demo") : QStringLiteral("tavro_pro");
}

QString file()
{
    const InUse& state = inUse();
    return state.name.isEmpty() ? QString::fromLatin1(editionSettings().DatabaseFile) : state.name;
}

QString path()
{
    return QDir::current().absoluteFilePath(file());
}

bool isDefault()
{
    return inUse().name.isEmpty();
}

QString defaultPath()
{
    return QDir(inUse().startFolder)
        .absoluteFilePath(QString::fromLatin1(editionSettings().DatabaseFile));
}

bool use(const QString& path, QString* why)
{
    InUse& state = inUse();
    // Relative paths resolve against the start folder, not the current one. If the folder cannot
    // be entered, both the state and the current folder stay as they were.
    const QFileInfo bank(QDir(state.startFolder), path);
    const QString folder = bank.absolutePath();
    if (!QDir::setCurrent(folder)) {
        if (why)
            *why = QStringLiteral("The folder %1 cannot be opened.")
                       .arg(QDir::toNativeSeparators(folder));
        return false;
    }
    // With start folder /a and edition file bank.mdb, use("/a/bank.mdb") clears the name so
    // isDefault() holds, while use("/b/x.mdb") enters /b and keeps x.mdb.
    const bool isEditionBank =
        QDir::cleanPath(bank.absoluteFilePath()) == QDir::cleanPath(defaultPath());
    state.name = isEditionBank ? QString() : bank.fileName();
    return true;
}

void useDefault()
{
    InUse& state = inUse();
    QDir::setCurrent(state.startFolder);
    state.name.clear();
}

} // namespace BankInUse

namespace BankInUse {

QStringList recent()
{
    QStringList banks = textList(settings().value(recentKey));
    banks.removeDuplicates();
    // Duplicates are removed before the list is cut to recentCount.
    return banks.mid(0, recentCount);
}

QString remembered()
{
    const QVariant value = settings().value(rememberedKey);
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

void rememberInUse()
{
    QSettings kept = settings();
    const QString bank = QDir::cleanPath(path());
    QStringList banks = recent();
    // Moves the bank in use to the front of the list. The remembered entry is stored as an empty
    // text for the edition's own bank.
    banks.removeAll(bank);
    banks.prepend(bank);
    kept.setValue(recentKey, QVariant(banks.mid(0, recentCount)));
    kept.setValue(rememberedKey, isDefault() ? QString() : bank);
}

void forget(const QString& path)
{
    QSettings kept = settings();
    const QString bank = QDir::cleanPath(path);
    QStringList banks = recent();
    banks.removeAll(bank);
    kept.setValue(recentKey, QVariant(banks));
    // The remembered bank is dropped only when it matches the forgotten path.
    if (QDir::cleanPath(remembered()) == bank)
        kept.remove(rememberedKey);
}

} // namespace BankInUse
