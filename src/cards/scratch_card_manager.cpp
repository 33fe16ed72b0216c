/*
 * Copies the manager's options to its scratch card on waking, switches on one of three surface
 * objects and gives the picture to both card and surface. Later picture changes repeat only that
 * last step. Without a card, nothing reaches a surface.
 */
#include "cards/scratch_card_manager.h"

namespace pw {

void ScratchCardManager::Awake() {
    ScratchCard* card = Card.get();
    if (card == nullptr) {
        return;
    }
    card->MainCamera = MainCamera ? MainCamera : ComponentRef<Camera>(Camera::Main(loop()));
    // A surface picture with clear parts is measured only where it is opaque enough.
    card->ProgressCutOff =
        ScratchSurfaceSpriteHasAlpha ? std::optional<float>(MaskProgressCutOffValue) : std::nullopt;
    card->BrushScale = EraseTextureScale;
    card->SetMode(Mode);
    card->InputEnabled = InputEnabled;
    // With no texture set, the card keeps the brush it already has.
    if (EraseTexture) {
        card->Eraser = EraseTexture;
    }
    // The order must match ScratchCardRenderType's values: UiSurface is 2, so it picks ImageCard
    // and switches the other two off.
    const std::weak_ptr<HostObject>* kinds[] = {&MeshCard, &SpriteCard, &ImageCard};
    for (int i = 0; i < 3; ++i) {
        if (auto surface = kinds[i]->lock()) {
            const bool chosen = i == static_cast<int>(RenderType);
            surface->SetActive(chosen);
            if (chosen) {
                card->Surface = surface;
            }
        }
    }
    // Comes last because it relies on the card's cut-off and chosen Surface being set.
    ShowSprite();
}

void ScratchCardManager::SetSurfaceSprite(const std::string& sprite) {
    ScratchSurfaceSprite = sprite;
    DecorationSurfaceSprite = sprite;
    ShowSprite();
}

void ScratchCardManager::ShowSprite() const {
    ScratchCard* card = Card.get();
    if (card == nullptr) {
        return;
    }
    card->SetSurfaceSprite(ScratchSurfaceSprite);
    if (auto surface = card->Surface.lock()) {
        if (auto* image = surface->GetComponent<Image>()) {
            image->sprite = ScratchSurfaceSprite;
        }
        if (auto* mesh = surface->GetComponent<MeshRenderer>()) {
            mesh->texture = ScratchSurfaceSprite;
        }
        if (auto* sprite = surface->GetComponent<SpriteRenderer>()) {
            sprite->sprite = ScratchSurfaceSprite;
        }
    }
}

// Gives the card's own object, not its Surface; null without a card.
HostObject* ScratchCardManager::SurfaceObject() const {
    ScratchCard* card = Card.get();
    return card != nullptr ? &card->gameObject() : nullptr;
}

}  // namespace pw
