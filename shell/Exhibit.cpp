#include "shell/Exhibit.h"

#include "editions/Edition.h"
#include "shell/SharedState.h"
#include "shell/WindowRegistry.h"

#include <QWidget>

bool OpenExhibit(const QVariant& diagram, const QString& callingWindow)
{
    SharedState& state = sharedState();
    state.ExhibitPath = diagram.toString();
    if (state.ExhibitPath.isEmpty())
        return false;
    WindowRegistry& windows = WindowRegistry::instance();
    // Every opening loads the picture of the question it was opened from.
    windows.unload(QStringLiteral("Form2C"));
    if (!windows.show(QStringLiteral("Form2C")))
        return false;
    if (!edition().traits.exhibitOverScreen)
        windows.hide(callingWindow);
    return true;
}

void FollowExhibit(const QVariant& diagram, QWidget* exhibitControl)
{
    sharedState().ExhibitPath = diagram.toString();
    exhibitControl->setVisible(hasExhibit(diagram));
}
