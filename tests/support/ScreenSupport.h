#pragma once

#include "shell/Window.h"
#include "shell/WindowRegistry.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

/// A control of a live window by its name; nullptr when the window or control does not exist.
template <typename T> T* control(const QString& window, const QString& name)
{
    Window* w = WindowRegistry::instance().find(window);
    return w ? w->findChild<T*>(name) : nullptr;
}

/// What a label or text box of a live window shows.
inline QString shownText(const QString& window, const QString& name)
{
    if (auto* l = control<QLabel>(window, name))
        return l->text();
    if (auto* e = control<QLineEdit>(window, name))
        return e->text();
    if (auto* t = control<QPlainTextEdit>(window, name))
        return t->toPlainText();
    return QStringLiteral("<no control %1>").arg(name);
}
