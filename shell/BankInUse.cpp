#include "shell/BankInUse.h"

#include "editions/Edition.h"

#include <QDir>
#include <QFileInfo>

namespace {

struct InUse {
    QString startFolder = QDir::currentPath();
    QString name; ///< empty for the edition's bank in the start folder
};

InUse& inUse()
{
    static InUse state;
    return state;
}

} // namespace

namespace BankInUse {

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
    const QFileInfo bank(QDir(state.startFolder), path);
    const QString folder = bank.absolutePath();
    if (!QDir::setCurrent(folder)) {
        if (why)
            *why = QStringLiteral("The folder %1 cannot be opened.")
                       .arg(QDir::toNativeSeparators(folder));
        return false;
    }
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
