#pragma once

#include "editions/Edition.h"
#include "shell/Window.h"
#include "shell/WindowRegistry.h"
#include "tests/support/TestSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

// The edition this test is built as, and its bank in the working directory.
inline const bool demo = edition().traits.isDemo;
inline const int drawSize = editionSettings().DrawSize;
inline QString bankName()
{
    return QString::fromLatin1(editionSettings().DatabaseFile);
}
inline WindowRegistry& windows()
{
    return WindowRegistry::instance();
}
/// Runs a statement on the edition's bank.
inline void execute(const QString& sql, const QVariantList& values = {})
{
    executeOn(bankName(), sql, values);
}
/// The first column of the first row of a query on the edition's bank, -1 when there is none.
inline int queryInt(const QString& sql, const QVariantList& values = {})
{
    return queryIntOn(bankName(), sql, values);
}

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
