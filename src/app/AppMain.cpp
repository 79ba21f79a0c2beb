#include "app/AppMain.h"

// The app's start-up goes here: its components and actions register themselves by their static
// reflection, so this is left for what must happen once per run, such as applying options.server to
// the endpoints of every environment.
void zefra_app_start(engine::Runtime& runtime, const AppOptions& options) {}
