#pragma once
// Points the Online parts at each other (lobby, match, store, offer, boards) for the current app.
// Each part keeps its neighbours behind nullable hooks so it can be built and tested alone; this
// is the one place the running scene joins them. A hook a test has already set is kept.
namespace zintu::account {
class UIManagerIhaleliIhalesizEsli;
}

namespace zintu::app {

// `shell` is the scene's shell, built just before.
void connectOnlineParts(account::UIManagerIhaleliIhalesizEsli& shell);

}  // namespace zintu::app
