#include "shell/StartFlow.h"

#include "shell/Ops.h"
#include "shell/SharedState.h"
#include "shell/WindowRegistry.h"

namespace StartFlow {

void startExam(int n)
{
    SharedState& state = sharedState();
    state.ExamMode = n;
    // Cancel gives the empty name; the flow goes on either way.
    state.CandidateName =
        Ops::inputBox(QStringLiteral("Please Type your Name"), QStringLiteral("Type_Name"),
                      QStringLiteral("Candidate's Name"));
    WindowRegistry::instance().show(QStringLiteral("frmSplash"));
}

} // namespace StartFlow
