#pragma once
// The push, reminder, special-offer, photo, cross-promotion and social-transfer parts of the
// Online account, placed into the scene and connected to the sign-in's hooks in one call.
namespace zintu::engine {
class Node;
}

namespace zintu::account {

class UIManagerIhaleliIhalesizEsli;

// Builds into the nodes the scene already has (the lobby's badge place, its player card
// "Mask"/"ProfileImage", the game-mode list's content, the discount panel's body) and fills
// the AccountNeighbours hooks these parts answer.
void InstallAccountOnline(engine::Node& root, UIManagerIhaleliIhalesizEsli& ui);

}  // namespace zintu::account
