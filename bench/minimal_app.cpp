// The yardstick for start-up: a Qt Widgets program with one window and a menu bar, ending as
// soon as the window has been shown, as the programs do under the start-up measurement.
#include <QApplication>
#include <QMenuBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* bar = new QMenuBar(&window);
    bar->addMenu(QStringLiteral("&File"))->addAction(QStringLiteral("E&xit"));
    bar->addMenu(QStringLiteral("&Help"))->addAction(QStringLiteral("&About"));
    layout->setMenuBar(bar);
    window.setWindowTitle(QStringLiteral("Minimal"));
    window.showMaximized();
    QTimer::singleShot(0, &app, [] { QCoreApplication::exit(0); });
    return QApplication::exec();
}
