/*
 * Builds the object trees that code-built popups are made of. Root makes a switched-off object to
 * hold the rest, Overlay and Panel go under it, and the texts and buttons go under the panel. The
 * builders create a named child and return a reference into it, so the caller can wire fields and
 * listeners, and Attach hands the main pieces to the popup.
 */
#include "ui/popup_layout.h"

#include "host/frame_loop.h"
#include "ui/base_popup.h"

namespace pw {

HostObject& PopupLayout::Root(HostObject& parent, const std::string& name) {
    HostObject& root = parent.loop().CreateObject(name, &parent);
    root.SetActive(false);
    // Anchors at opposite corners with no size offset make the root follow its parent's full size.
    root.rect().anchorMin = {0, 0};
    root.rect().anchorMax = {1, 1};
    root.rect().sizeDelta = {0, 0};
    return root;
}

Button& PopupLayout::Overlay(HostObject& root, float alpha) {
    HostObject& o = root.loop().CreateObject("Overlay", &root);
    auto& image = o.AddComponent<Image>();
    image.color = {0, 0, 0, alpha};
    return o.AddComponent<Button>();
}

HostObject& PopupLayout::Panel(HostObject& root, Vec2 size) {
    HostObject& panel = root.loop().CreateObject("MainPanel", &root);
    panel.rect().sizeDelta = size;
    panel.AddComponent<Image>().sprite = "popup_panel";
    return panel;
}

Label& PopupLayout::Text(HostObject& parent, const std::string& name, const std::string& text,
                         Vec2 position, Vec2 size, float fontSize) {
    HostObject& o = parent.loop().CreateObject(name, &parent);
    o.rect().anchoredPosition = position;
    o.rect().sizeDelta = size;
    auto& label = o.AddComponent<Label>();
    label.text = text;
    label.fontSize = fontSize;
    return label;
}

Button& PopupLayout::TextButton(HostObject& parent, const std::string& name,
                                const std::string& caption, Vec2 position, Vec2 size) {
    HostObject& o = parent.loop().CreateObject(name, &parent);
    o.rect().anchoredPosition = position;
    o.rect().sizeDelta = size;
    o.AddComponent<Image>().sprite = "button";
    auto& button = o.AddComponent<Button>();
    // Caption finds the label by this child name, so the two must change together.
    Text(o, "Caption", caption, {0, 0}, size, 40);
    return button;
}

// Gives null when the button has no child of that name or the child has no label.
Label* PopupLayout::Caption(const Button& button) {
    HostObject* caption = button.gameObject().Find("Caption");
    return caption != nullptr ? caption->GetComponent<Label>() : nullptr;
}

Button& PopupLayout::CloseButton(HostObject& panel) {
    HostObject& o = panel.loop().CreateObject("CloseButton", &panel);
    const Vec2 size = panel.rect().sizeDelta;
    // Worked out from the panel's size, which must be set first: a 960 by 1300 panel gives (440,
    // 610), 40 short of half its width and height.
    o.rect().anchoredPosition = {size.x / 2 - 40, size.y / 2 - 40};
    o.rect().sizeDelta = {90, 90};
    o.AddComponent<Image>().sprite = "close_x";
    return o.AddComponent<Button>();
}

void PopupLayout::Attach(BasePopup& popup, HostObject& panel, Button* overlay, Button* close) {
    popup.mainPanel = panel.weak_from_this();
    popup.overlay = overlay;
    popup.closeButton = close;
}

}  // namespace pw
