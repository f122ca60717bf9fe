#pragma once

#include <QString>
#include <QVariant>

class QWidget;

/// The action of every exhibit button: ExhibitPath takes the current record's `diagram1`; when
/// it names a picture, the exhibit window opens (over the calling screen, or in its place where
/// the edition says so). A picture file that is missing or unreadable is reported by name by the
/// exhibit window, which then does not open, and the calling screen stays as it is. Returns true
/// when the exhibit window opened.
bool OpenExhibit(const QVariant& diagram, const QString& callingWindow);

/// Whether a question's `diagram1` names an exhibit (an absent value counts as empty).
inline bool hasExhibit(const QVariant& diagram)
{
    return !diagram.toString().isEmpty();
}

/// After a move: ExhibitPath takes the new question's `diagram1`, and the screen's exhibit
/// control shows exactly when it names a picture.
void FollowExhibit(const QVariant& diagram, QWidget* exhibitControl);
