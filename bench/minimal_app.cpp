// The yardstick for start-up: a Qt Widgets program with one window and a menu bar, ending once
// the window, shown, has painted itself, as the programs do under the start-up measurement.
#include <QApplication>
#include <QEvent>
#include <QMenuBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// Ends the program at the event loop's turn after the window's first paint, which on a display
// server comes once the server has mapped and exposed it.
class QuitAtFirstPaint : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && static_cast<QWidget*>(watched)->isVisible() &&
            !m_quitting) {
            m_quitting = true;
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        }
        return false;
    }

private:
    bool m_quitting = false;
};

} // namespace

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
    // A size of its own, as the programs' windows have before they are first shown.
    window.resize(640, 480);
    window.showMaximized();
    window.installEventFilter(new QuitAtFirstPaint(&app));
    return QApplication::exec();
}
