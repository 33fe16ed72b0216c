#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "cards/scratch_card.h"

namespace pw {

enum class ScratchCardRenderType : std::int32_t {
    MeshSurface = 0,
    SpriteSurface = 1,
    UiSurface = 2
};

// Sets a scratch surface up from its pictures and options when its object first becomes
// active: the brush, the mode and which of the three prepared surface objects is shown.
class ScratchCardManager : public Component {
  public:
    // The camera world surfaces are seen through; the scene's main camera when none is set.
    ComponentRef<Camera> MainCamera;
    ScratchCardRenderType RenderType = ScratchCardRenderType::UiSurface;
    std::string ScratchSurfaceSprite;
    std::string DecorationSurfaceSprite;
    bool ScratchSurfaceSpriteHasAlpha = false;
    float MaskProgressCutOffValue = 0.2f;
    std::shared_ptr<const MaskBrush> EraseTexture;
    Vec2 EraseTextureScale{1, 1};
    bool InputEnabled = true;
    ScratchMode Mode = ScratchMode::Erase;
    ComponentRef<ScratchCard> Card;
    ComponentRef<EraseProgress> Progress;
    std::weak_ptr<HostObject> MeshCard;
    std::weak_ptr<HostObject> SpriteCard;
    std::weak_ptr<HostObject> ImageCard;

    // The surface picture, shown at once when the surface is set up.
    void SetSurfaceSprite(const std::string& sprite);
    // The object the area switches on and off: the card's.
    HostObject* SurfaceObject() const;

  protected:
    void Awake() override;

  private:
    void ShowSprite() const;
};

}  // namespace pw
