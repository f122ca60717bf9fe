#pragma once

/// Adds the classroom's windows to the window registry.
void registerClassroomWindows();
