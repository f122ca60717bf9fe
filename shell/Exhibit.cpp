#include "shell/Exhibit.h"

#include "editions/Edition.h"
#include "shell/Ops.h"
#include "shell/SharedState.h"
#include "shell/WindowRegistry.h"

#include <QPixmap>

bool OpenExhibit(const QVariant& diagram, const QString& callingWindow)
{
    SharedState& state = sharedState();
    state.ExhibitPath = diagram.toString();
    if (state.ExhibitPath.isEmpty())
        return false;
    QPixmap picture;
    QString error;
    if (!Ops::pictureFromFile(state.ExhibitPath, picture, error)) {
        Ops::messageBox(error, Ops::Buttons::Ok, Ops::Icon::Warning);
        return false;
    }
    WindowRegistry& windows = WindowRegistry::instance();
    // Every opening loads the picture of the question it was opened from.
    windows.unload(QStringLiteral("Form2C"));
    if (!windows.show(QStringLiteral("Form2C")))
        return false;
    if (!edition().traits.exhibitOverScreen)
        windows.hide(callingWindow);
    return true;
}
