#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

class Window;

/// Owns one instance per window, created on first use, and gives screens the window operations:
/// Show, Hide, Unload and Release, by window name. Each subsystem registers its windows at
/// start-up, or has them registered when one of them is first asked for; a screen opens another
/// by name, so screens never include each other.
class WindowRegistry {
public:
    using Factory = std::function<Window*()>;

    static WindowRegistry& instance();

    /// Makes a window known by its name; creation waits for first use.
    void add(const QString& name, Factory factory);
    /// Leaves a subsystem's registration of its windows until a window that is not known yet is
    /// first asked for, when every registration left is done: the start of a program runs none
    /// of the code of windows it does not show.
    void addLater(std::function<void()> registerWindows);
    bool isRegistered(const QString& name);
    /// The live instance, or nullptr when none exists. Creates nothing.
    Window* find(const QString& name) const;
    /// The instance, created and loaded if need be (what touching a control of it does).
    /// Returns nullptr for a name that is not registered.
    Window* window(const QString& name);

    /// Creates and loads the window if need be, makes it visible and brings it to the front.
    /// Returns false for a name that is not registered, or when the load steps failed.
    bool show(const QString& name);
    /// Hides the window; it stays loaded with its controls, values and record position.
    void hide(const QString& name);
    /// Closes the window's data sources and timers and hides it; the next Show loads it again.
    void unload(const QString& name);
    /// Destroys the window; the next use creates a new one, so its counters start at 0.
    void release(const QString& name);
    /// The names of the windows that exist now.
    QStringList liveNames() const;
    /// Destroys every window (end of the program, tests).
    void releaseAll();

private:
    /// Does every registration left for later; returns false when there was none.
    bool registerLeftWindows();

    QList<std::function<void()>> m_later;
    QHash<QString, Factory> m_factories;
    QHash<QString, QPointer<Window>> m_windows;
};

/// Registers the shell's own windows (the main window).
void registerShellWindows();
