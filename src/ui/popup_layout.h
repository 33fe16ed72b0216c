#pragma once

#include <string>

#include "host/host_object.h"
#include "host/widgets.h"

namespace pw {

class BasePopup;

// Pieces of the code-built popup templates: a full-screen root, the dimmed backdrop, the panel
// and its texts and buttons. Templates build their root switched off, so the popup's fields
// are set before it first enables.
struct PopupLayout {
    static HostObject& Root(HostObject& parent, const std::string& name);
    // Added first, so it draws behind the panel.
    static Button& Overlay(HostObject& root, float alpha = 0.7f);
    static HostObject& Panel(HostObject& root, Vec2 size);
    static Label& Text(HostObject& parent, const std::string& name, const std::string& text,
                       Vec2 position, Vec2 size, float fontSize = 36);
    // A button with a caption label as its child.
    static Button& TextButton(HostObject& parent, const std::string& name,
                              const std::string& caption, Vec2 position, Vec2 size = {260, 110});
    static Label* Caption(const Button& button);
    // The X at the panel's top right corner.
    static Button& CloseButton(HostObject& panel);
    // Wires the common fields of a popup to the pieces.
    static void Attach(BasePopup& popup, HostObject& panel, Button* overlay, Button* close);
};

}  // namespace pw
