#pragma once
// A small scene of cards, texts in four languages and buttons, shown until the real scenes exist.
namespace zintu::engine {
class Node;
}

namespace zintu::app {

void buildShowcase(engine::Node& root);

}  // namespace zintu::app
