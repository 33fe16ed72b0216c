#pragma once

#include <string>

#include "host/widgets.h"
#include "ui/base_popup.h"
#include "ui/popup_layout.h"

namespace pw {

// A question with yes and no buttons; both ignore taps until the popup has appeared.
class GenericPopupBehavior : public BasePopup {
  public:
    ComponentRef<Label> description;
    ComponentRef<Button> yesAction;
    ComponentRef<Button> noAction;
    ComponentRef<Label> yesText;  // the yes button's caption

  protected:
    void OnEnable() override;
    void CleanUp() override;
};

// The template: backdrop, panel, description, yes, no and close buttons; covers the scratch
// area.
GenericPopupBehavior& BuildGenericPopup(HostObject& parent);

// The same template for a kind of question popup of its own.
template <class T>
T& BuildQuestionPopup(HostObject& parent, const std::string& name) {
    HostObject& root = PopupLayout::Root(parent, name);
    Button& overlay = PopupLayout::Overlay(root);
    HostObject& panel = PopupLayout::Panel(root, {860, 760});
    Label& description = PopupLayout::Text(panel, "Description", "", {0, 80}, {760, 440});
    Button& yes = PopupLayout::TextButton(panel, "YesButton", "Yes", {-180, -270});
    Button& no = PopupLayout::TextButton(panel, "NoButton", "No", {180, -270});
    Button& close = PopupLayout::CloseButton(panel);

    auto& popup = root.AddComponent<T>();
    PopupLayout::Attach(popup, panel, &overlay, &close);
    popup.description = &description;
    popup.yesAction = &yes;
    popup.noAction = &no;
    popup.yesText = PopupLayout::Caption(yes);
    popup.coversScratchArea = true;
    return popup;
}

}  // namespace pw
