#include "platform/services/clipboard/Clipboard.h"

#include "platform/engine/Context.h"

namespace zintu::services::clipboard {

namespace {
struct ClipboardSlot {
    std::unique_ptr<SystemClipboard> clipboard;
};
}  // namespace

SystemClipboard& Clipboard() {
    auto& slot = engine::ctx().get<ClipboardSlot>();
    if (!slot.clipboard) slot.clipboard = std::make_unique<ClipboardStandIn>();
    return *slot.clipboard;
}

void InstallClipboard(std::unique_ptr<SystemClipboard> clipboard) {
    engine::ctx().get<ClipboardSlot>().clipboard = std::move(clipboard);
}

ClipboardStandIn* ClipboardStandInOf() {
    return dynamic_cast<ClipboardStandIn*>(&Clipboard());
}

}  // namespace zintu::services::clipboard
