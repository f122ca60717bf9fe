/*
 * Turns a question's diagram value into the shared exhibit path, then either opens the exhibit
 * window for it or updates a screen's exhibit control to match. The control's accessible
 * description comes from the picture's text file in the working folder, cleaned and cut to one
 * short line.
 */
#include "shell/Exhibit.h"

#include "editions/Edition.h"
#include "shell/SharedState.h"
#include "shell/WindowRegistry.h"
#include "store/Limits.h"
#include "store/SafeFile.h"

#include <QDir>
#include <QWidget>

bool OpenExhibit(const QVariant& diagram, const QString& callingWindow)
{
    SharedState& state = sharedState();
    // The path is stored before the empty check, so a question without an exhibit clears the
    // previous path.
    state.ExhibitPath = diagram.toString();
    if (state.ExhibitPath.isEmpty())
        return false;
    WindowRegistry& windows = WindowRegistry::instance();
    // Every opening loads the picture of the question it was opened from.
    windows.unload(QStringLiteral("Form2C"));
    if (!windows.show(QStringLiteral("Form2C")))
        return false;
    // The caller is hidden only after the exhibit window opened, so a failed opening leaves the
    // caller on screen.
    if (!edition().traits.exhibitOverScreen)
        windows.hide(callingWindow);
    return true;
}

void FollowExhibit(const QVariant& diagram, QWidget* exhibitControl)
{
    sharedState().ExhibitPath = diagram.toString();
    const bool shown = hasExhibit(diagram);
    exhibitControl->setVisible(shown);
    QString description;
    if (shown) {
        description = exhibitSummary(exhibitText(sharedState().ExhibitPath));
        if (description.isEmpty())
            description = QStringLiteral("No text description");
    }
    exhibitControl->setAccessibleDescription(description);
}

QString exhibitText(const QString& picture)
{
    const QString name = exhibitTextName(picture);
    if (name.isEmpty())
        return {};
    const SafeFile::ReadResult file =
        SafeFile::readInFolder(QDir::current(), name, Limits::exhibitTextBytes);
    // A missing or unreadable file gives empty text, which FollowExhibit turns into the
    // no-description wording.
    if (!file.ok())
        return {};
    return plainExhibitText(QString::fromUtf8(file.bytes));
}

QString exhibitSummary(const QString& text)
{
    constexpr int longest = 200;
    // Only the first line counts, and simplified() collapses its runs of white space.
    const QString line = text.section(u'\n', 0, 0).simplified();
    if (line.size() <= longest)
        return line;
    // Cut at a word boundary where there is one near the end.
    qsizetype cut = line.lastIndexOf(u' ', longest);
    // A space found before index 100, or no space at all (-1), falls back to a hard cut at 200.
    // For example, a 300-character line whose last space at or before 200 is at index 80 is cut at
    // 200.
    if (cut < longest / 2)
        cut = longest;
    // The result is at most 200 characters plus one ellipsis character, and any space at the cut
    // is left out.
    return line.left(cut) + QChar(0x2026);
}
