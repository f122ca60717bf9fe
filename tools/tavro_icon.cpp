// tavro_icon: draws the program's icon as PNG files of the given sizes (for the packages).
#include "shell/Controls.h"

#include <QGuiApplication>
#include <QPixmap>

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() < 2)
        return 2;
    // tavro_icon OUTPUT_PREFIX SIZE...: writes OUTPUT_PREFIX-SIZE.png for each size.
    for (int i = 1; i < args.size(); ++i) {
        const int size = args[i].toInt();
        const QPixmap icon = logoPicture(QSize(size, size), QStringLiteral("C"), size * 55 / 100);
        if (!icon.save(QStringLiteral("%1-%2.png").arg(args[0]).arg(size), "PNG"))
            return 1;
    }
    return 0;
}
