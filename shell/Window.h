#pragma once

#include <QPointer>
#include <QWidget>

/// A screen of the program. Its constructor holds the creation steps (controls, connections);
/// load() holds the load steps, run at the first show and at the first show after an unload.
/// Screens open one another through the WindowRegistry by window name, never directly.
class Window : public QWidget {
    Q_OBJECT
public:
    explicit Window(const QString& name, QWidget* parent = nullptr);

    bool isLoaded() const { return m_loaded; }
    /// Runs the load steps unless they have run since the last unload. Returns whether the
    /// window is loaded: load steps that fail leave it unloaded, and Show does not show it.
    bool ensureLoaded();
    /// Closes the data sources and stops the timers (unloadSteps()), hides the window and marks
    /// it unloaded; the object and its own counters stay.
    void unload();
    /// Whether Show opens the window maximised.
    bool opensMaximized() const { return m_maximized; }
    /// The size a window gets when it is first shown without having been sized: what its layout
    /// asks for, never less than its minimum or a usable smallest size, never more than the
    /// screen's available area.
    QSize firstSize() const;
    /// Shows the window. One that was never sized gets its first size first, and a maximised one
    /// covers the screen's available area even where no window manager maximises it; so no
    /// window is ever shown with an empty geometry, which a real display would never map.
    void showOnScreen();
    /// Whether a screen reader is told this window is a dialog (one that waits for an answer)
    /// rather than a window; either way its title is its name.
    bool isDialog() const { return m_dialog; }

protected:
    void setDialog(bool on) { m_dialog = on; }
    void setOpensMaximized(bool on) { m_maximized = on; }
    /// The load steps; false when they failed (and reported it), so the window is not shown.
    virtual bool load() { return true; }
    /// What an unload does besides hiding: close data sources, stop timers.
    virtual void unloadSteps() {}
    /// The window frame's close control. By default the window hides and the main window shows,
    /// so the candidate is never left without a visible window.
    virtual void closeRequested();
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QPointer<QWidget> m_lastFocus;
    bool m_loaded = false;
    bool m_maximized = false;
    bool m_dialog = false;
};
