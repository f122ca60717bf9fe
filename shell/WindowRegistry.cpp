/*
 * Keeps, per window name, a factory and at most one live instance, and hands screens the window by
 * name. Registrations left for later run only when a name is looked up and not found. window()
 * creates and loads on demand, and show, hide, unload and release build on it or on find().
 * Instances are held through QPointer, so a window destroyed elsewhere reads as absent and is
 * created again on next use.
 */
#include "shell/WindowRegistry.h"

#include "shell/Window.h"

#include <utility>

WindowRegistry& WindowRegistry::instance()
{
    // A function-local static: built on the first call and shared by every later one.
    static WindowRegistry registry;
    return registry;
}

void WindowRegistry::add(const QString& name, Factory factory)
{
    // A second add under the same name replaces the earlier factory.
    m_factories.insert(name, std::move(factory));
}

void WindowRegistry::addLater(std::function<void()> registerWindows)
{
    m_later.append(std::move(registerWindows));
}

bool WindowRegistry::registerLeftWindows()
{
    // Taken out first: each registration adds to this registry.
    const auto later = std::exchange(m_later, {});
    for (const auto& registerWindows : later)
        registerWindows();
    return !later.isEmpty();
}

bool WindowRegistry::isRegistered(const QString& name)
{
    // Deferred registrations run only when the name is not yet known.
    return m_factories.contains(name) || (registerLeftWindows() && m_factories.contains(name));
}

Window* WindowRegistry::find(const QString& name) const
{
    // A missing name and a destroyed window both give nullptr.
    return m_windows.value(name).data();
}

QStringList WindowRegistry::liveNames() const
{
    QStringList names;
    // Entries whose window was destroyed elsewhere are still in the hash with a null pointer; they
    // are skipped.
    for (auto it = m_windows.cbegin(); it != m_windows.cend(); ++it)
        if (it.value())
            names.append(it.key());
    return names;
}

Window* WindowRegistry::window(const QString& name)
{
    Window* w = find(name);
    if (!w) {
        auto factory = m_factories.constFind(name);
        if (factory == m_factories.constEnd() && registerLeftWindows())
            factory = m_factories.constFind(name);
        if (factory == m_factories.constEnd())
            return nullptr;
        w = (*factory)();
        m_windows.insert(name, w);
    }
    // Runs on every call, including for an instance that already exists.
    w->ensureLoaded();
    return w;
}

bool WindowRegistry::show(const QString& name)
{
    Window* w = window(name);
    // A window that ensureLoaded left unloaded is not shown.
    if (!w || !w->isLoaded())
        return false;
    w->showOnScreen();
    w->raise();
    w->activateWindow();
    return true;
}

void WindowRegistry::hide(const QString& name)
{
    if (Window* w = find(name))
        w->hide();
}

void WindowRegistry::unload(const QString& name)
{
    if (Window* w = find(name))
        w->unload();
}

void WindowRegistry::release(const QString& name)
{
    Window* w = find(name);
    // Removed before unload and hide, so a lookup from inside them finds no instance under the
    // name.
    m_windows.remove(name);
    if (w) {
        if (w->isLoaded())
            w->unload();
        w->hide();
        // A window may release itself from its own handler, so it is destroyed once the handler
        // has returned; from now on the name refers to a new instance.
        w->deleteLater();
    }
}

void WindowRegistry::releaseAll()
{
    // Emptied first, so lookups made while the windows are deleted find nothing.
    const auto windows = std::exchange(m_windows, {});
    for (const QPointer<Window>& w : windows)
        delete w.data();
}
