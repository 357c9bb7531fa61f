#pragma once
// The system clipboard. The game only puts text on it. Without a window (tests, screenshots)
// the stand-in keeps the text in memory; the windowed app installs the platform's own.
#include <memory>
#include <string>

namespace zintu::services::clipboard {

class SystemClipboard {
  public:
    virtual ~SystemClipboard() = default;
    // False when the platform refused the text.
    virtual bool SetText(const std::string& text) = 0;
};

class ClipboardStandIn : public SystemClipboard {
  public:
    bool SetText(const std::string& text) override {
        text_ = text;
        return true;
    }
    // What a paste would give now.
    const std::string& text() const { return text_; }

  private:
    std::string text_;
};

// The context's clipboard, the stand-in until another is installed.
SystemClipboard& Clipboard();
void InstallClipboard(std::unique_ptr<SystemClipboard> clipboard);
// The stand-in behind Clipboard(), or nullptr when something else was installed.
ClipboardStandIn* ClipboardStandInOf();

}  // namespace zintu::services::clipboard
