#pragma once

#include <string>

#include "core/service_singleton.h"
#include "host/widgets.h"

namespace pw {

// An on-screen log of the latest lines, newest first.
class GameDebugConsole : public ServiceSingleton<GameDebugConsole> {
  public:
    static constexpr std::size_t kMaxCharacters = 5000;

    ComponentRef<Label> console;

    void WriteLine(const std::string& text);
    const std::string& text() const { return text_; }

  protected:
    void OnCreated() override {}

  private:
    std::string text_;
};

}  // namespace pw
