#include "shell/Window.h"

#include "shell/WindowRegistry.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QScreen>
#include <QTimer>

namespace {

// The smallest size a window is ever shown at: room for a caption and a row of buttons.
constexpr QSize smallestWindow(240, 120);

// How long after a window becomes active its focused control is reported again (see
// changeEvent).
constexpr int focusRepeatMs = 150;

// A screen is a frame (or a dialog) to a screen reader, named by its title. A plain widget
// would be a "filler", whose title a screen reader neither reads nor announces.
class WindowAccessible : public QAccessibleWidget {
public:
    explicit WindowAccessible(Window* window) : QAccessibleWidget(window, QAccessible::Window) {}
    QAccessible::Role role() const override
    {
        return static_cast<const Window*>(widget())->isDialog() ? QAccessible::Dialog
                                                                : QAccessible::Window;
    }
};

// Asked for by each class name from the screen's own up: "Window" answers for every screen.
QAccessibleInterface* windowAccessibleFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("Window"))
        return new WindowAccessible(static_cast<Window*>(object));
    return nullptr;
}

const bool windowAccessibilityInstalled = [] {
    QAccessible::installFactory(windowAccessibleFactory);
    return true;
}();

} // namespace

Window::Window(const QString& name, QWidget* parent) : QWidget(parent)
{
    setObjectName(name);
    setAttribute(Qt::WA_DeleteOnClose, false);
    // The control that had the focus last, to give it back when the window comes back.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && now != this && now->window() == this)
            m_lastFocus = now;
    });
}

bool Window::ensureLoaded()
{
    if (!m_loaded)
        m_loaded = load();
    return m_loaded;
}

void Window::unload()
{
    unloadSteps();
    hide();
    m_loaded = false;
}

QSize Window::firstSize() const
{
    QSize size = sizeHint().expandedTo(minimumSizeHint()).expandedTo(minimumSize());
    size = size.expandedTo(smallestWindow).boundedTo(maximumSize());
    // A window that is not maximised leaves room for a window manager's frame (its title bar
    // above all), which is not known before the first show: a window as tall as the screen would
    // have its bottom pushed off. A maximised one takes the whole area from the start.
    if (const QScreen* where = screen())
        size = size.boundedTo(where->availableGeometry().size() -
                              (m_maximized ? QSize() : QSize(16, 64)));
    return size;
}

void Window::showOnScreen()
{
    // Qt gives a never-sized window its layout's size hint, which is 0 pixels wide for a menu bar
    // over a stretch: such a window counts as shown yet is never mapped by the display server.
    if (!testAttribute(Qt::WA_Resized))
        resize(firstSize());
    if (!m_maximized) {
        // A window that was never placed opens in the middle of the screen, where a candidate
        // looks, rather than wherever the window manager (or, without one, the corner) puts it.
        if (const QScreen* where = screen(); where && !testAttribute(Qt::WA_Moved)) {
            QRect placed(QPoint(), frameGeometry().size().expandedTo(size()));
            placed.moveCenter(where->availableGeometry().center());
            move(placed.topLeft());
        }
        show();
        return;
    }
    // Without a window manager nothing acts on the maximised state, so the window takes the
    // available area itself; a window manager then maximises it within its own frame.
    if (const QScreen* where = screen(); where && !isMaximized())
        setGeometry(where->availableGeometry());
    showMaximized();
}

void Window::closeRequested()
{
    WindowRegistry& windows = WindowRegistry::instance();
    windows.hide(objectName());
    windows.show(QStringLiteral("Form1"));
}

void Window::closeEvent(QCloseEvent* event)
{
    // The frame's close control never destroys a window: what it does is the window's choice.
    event->ignore();
    closeRequested();
}

void Window::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::ActivationChange || !isActiveWindow())
        return;
    // Qt reports the focused control as the window comes back, before a screen reader has taken
    // in the window's activation, so the reader announces the window and not the control. A
    // moment later the focus is reported again; a reader that heard it already stays silent.
    // A window shown again after being hidden (for an exhibit, say) may come back with the
    // focus on itself rather than on a control: the control that had it gets it back then.
    QTimer::singleShot(focusRepeatMs, this, [this] {
        if (!isActiveWindow())
            return;
        QWidget* focused = QApplication::focusWidget();
        if ((!focused || focused == this) && m_lastFocus && m_lastFocus->isVisibleTo(this) &&
            m_lastFocus->isEnabled()) {
            m_lastFocus->setFocus(Qt::ActiveWindowFocusReason);
            return;
        }
        if (!focused || focused->window() != this)
            return;
        QAccessibleEvent focus(focused, QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
    });
}
