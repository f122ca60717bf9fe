#pragma once

// What a screen reader finds in a window, read through Qt's accessibility interfaces: the
// same interfaces the AT-SPI bridge serves on a desktop.

#include "tests/support/ScreenSupport.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCheckBox>
#include <QLabel>
#include <QStringList>
#include <QTest>
#include <QTextDocument>
#include <QWidget>

/// The name a screen reader reads for a control.
inline QString accessibleName(QWidget* w)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    return iface ? iface->text(QAccessible::Name) : QString();
}

/// The actions a screen reader offers on a control ("Press", "Toggle", "SetFocus").
inline QStringList accessibleActions(QWidget* w)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    QAccessibleActionInterface* actions = iface ? iface->actionInterface() : nullptr;
    return actions ? actions->actionNames() : QStringList();
}

/// Runs a screen reader's action on a control, as AT-SPI's DoAction does.
inline bool doAccessibleAction(QWidget* w, const QString& action)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    QAccessibleActionInterface* actions = iface ? iface->actionInterface() : nullptr;
    if (!actions || !actions->actionNames().contains(action))
        return false;
    actions->doAction(action);
    return true;
}

/// The control that labels `w` for a screen reader (a caption label tied to it), if any.
inline QObject* accessibleLabel(QWidget* w)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    if (!iface)
        return nullptr;
    const auto relations = iface->relations(QAccessible::Label);
    return relations.isEmpty() ? nullptr : relations.first().first->object();
}

/// What a screen reader would stumble on in a window, one line per finding: a control a person
/// can click or type in without a name; a button without a "Press" action, a check box or option
/// button without "Toggle"; a label whose shown text the reader cannot read (an accessible name
/// that hides it); a window without a title. Only controls shown on the window count.
inline QStringList accessibilityFindings(QWidget* window)
{
    QStringList findings;
    if (window->windowTitle().isEmpty() && window->accessibleName().isEmpty())
        findings << QStringLiteral("%1: no title").arg(window->objectName());
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window) || w->objectName().startsWith(QLatin1String("qt_")))
            continue;
        const QString where = window->objectName() + u'.' + w->objectName();
        const QString name = accessibleName(w);
        const QStringList actions = accessibleActions(w);
        if (auto* label = qobject_cast<QLabel*>(w)) {
            QString shown = label->text();
            if (label->textFormat() != Qt::PlainText && Qt::mightBeRichText(shown)) {
                QTextDocument document;
                document.setHtml(shown);
                shown = document.toPlainText();
            }
            shown.remove(u'&');
            auto squeezed = [](QString s) { return s.remove(u' ').toCaseFolded(); };
            if (!shown.isEmpty() && !squeezed(name).contains(squeezed(shown)))
                findings
                    << QStringLiteral("%1: shows \"%2\", read as \"%3\"").arg(where, shown, name);
        }
        const bool takesInput = w->focusPolicy() != Qt::NoFocus && w->isEnabled();
        if (takesInput && name.isEmpty() && !qobject_cast<QLabel*>(w))
            findings << QStringLiteral("%1: no name").arg(where);
        if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
            if (!takesInput || (iface && iface->state().readOnly))
                continue; // shows a value only
            const QString needed = button->isCheckable()
                                       ? QAccessibleActionInterface::toggleAction()
                                       : QAccessibleActionInterface::pressAction();
            if (!actions.contains(needed))
                findings << QStringLiteral("%1: no %2 action").arg(where, needed);
        } else if (takesInput && w->cursor().shape() == Qt::PointingHandCursor &&
                   !actions.contains(QAccessibleActionInterface::pressAction())) {
            findings << QStringLiteral("%1: takes clicks without a Press action").arg(where);
        }
    }
    return findings;
}

/// A value label of a live window (a counter, a clock, a score): a screen reader reads what it
/// shows, and the caption named `caption`, when given, is tied to it.
inline void expectReadAsShown(const QString& window, const QString& value,
                              const QString& caption = {})
{
    auto* label = control<QLabel>(window, value);
    QVERIFY2(label, qPrintable(value));
    QVERIFY2(!label->text().isEmpty(), qPrintable(value));
    QCOMPARE(accessibleName(label), label->text());
    if (caption.isEmpty())
        return;
    QObject* tied = accessibleLabel(label);
    QVERIFY2(tied, qPrintable(value + QStringLiteral(" has no caption")));
    QCOMPARE(tied->objectName(), caption);
}
