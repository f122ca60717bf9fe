/*
 * A function-local static gives one SharedState, built on the first call.
 */
#include "shell/SharedState.h"

SharedState& sharedState()
{
    static SharedState state;
    return state;
}
