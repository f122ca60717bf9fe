#include "shell/Window.h"

#include "shell/WindowRegistry.h"

#include <QCloseEvent>

Window::Window(const QString& name, QWidget* parent) : QWidget(parent)
{
    setObjectName(name);
    setAttribute(Qt::WA_DeleteOnClose, false);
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
