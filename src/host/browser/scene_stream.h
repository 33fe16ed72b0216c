#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/frame_loop.h"
#include "host/host_object.h"
#include "host/render_target.h"

namespace pw {

// Turns the retained scene graph into a stream of changes for a page that draws it: after each
// frame, `Capture` returns one JSON message with only what changed since the last capture (new
// objects, changed fields, objects gone, sounds started), or "" when nothing did, so an idle
// screen costs no bytes. `Keyframe` returns the whole drawn scene, for a page that connects.
//
// Message: {"f":frame, "key":1 (keyframe only), "n":[node...], "x":[gone ids], "snd":[[clip,
// pitch, volume, loop]...]}. A node carries its "id" and only the fields that changed:
// "p" parent id (0: a drawn root), "i" sibling index, "a" active, "nm" name, "an" anchors
// [minX,minY,maxX,maxY], "ps" anchored position, "sz" size delta, "pv" pivot, "sc" scale [x,y],
// "rz" rotation (degrees, counter-clockwise), "im" image [sprite, r,g,b,a, fill, hit] or null,
// "lb" label [text, size, r,g,b,a] or null, "bt" button [interactable] or null, "mk" 1 when it
// clips its children, "sm" the scratch mask drawn over its picture or null: {"g": mask serial,
// "w", "h", "rle": [value, count...]} whole, or {"g", "op": [ops]} the strokes since (see
// StreamedRenderTarget). Message level: "br" {brush id: [w, h, base64 alpha]} brushes the ops
// use that were not sent since the keyframe, "open" [address...] to open outside the game, "wv"
// [{"id", "frame": [x, y, w, h] screen pixels from the bottom left, "load": address, "show": 1,
// "hide": 1}...] the web view frames.
class SceneStream {
  public:
    // Which roots of the scene are drawn (a UI canvas, not the services' objects).
    using RootFilter = std::function<bool(const HostObject&)>;
    // The mask shown over an object's picture, if any (the game knows which surfaces have one).
    using MaskSource = std::function<RenderTarget*(const HostObject&)>;
    explicit SceneStream(FrameLoop& loop, RootFilter drawRoot);
    void SetMaskSource(MaskSource source) { maskOf_ = std::move(source); }

    std::string Capture();
    std::string Keyframe();
    // Sounds are carried by the next message.
    void AddSound(const std::string& clip, float pitch, float volume, bool loop);
    // The page opens the address in a new tab with the next message.
    void AddOpen(const std::string& address);
    // A web view frame's change for the next message: a JSON object ("wv" list).
    void AddWebView(const std::string& change);

    std::size_t trackedObjects() const { return nodes_.size(); }

    // Fields as they were last sent; numbers are kept at the precision they are sent with.
    struct State {
        std::uint32_t parent = 0;
        int sibling = 0;
        bool active = true;
        std::string name;
        float anchors[4]{};
        float position[2]{};
        float size[2]{};
        float pivot[2]{};
        float scale[2]{};
        float rotation = 0;
        bool hasImage = false;
        std::string sprite;
        float imageColor[4]{};
        float fill = 1;
        bool hit = false;
        bool hasLabel = false;
        std::string text;
        float fontSize = 0;
        float textColor[4]{};
        bool masks = false;
        bool hasButton = false;
        bool interactable = false;
    };

  private:
    struct Node {
        std::uint32_t id;
        std::weak_ptr<HostObject> object;
        State sent;
        std::uint64_t visit = 0;
        std::uint64_t maskSerial = 0;  // the mask the page has for it; 0: none
    };
    struct TakenOps {
        std::string ops;
        bool replayable = true;
    };
    void DiffMask(const HostObject& object, Node& node, bool whole, std::string& out);
    std::string Build(bool key);
    void Visit(HostObject& object, std::uint32_t parent, int sibling, bool key, std::string& out,
               bool& first);

    FrameLoop& loop_;
    RootFilter drawRoot_;
    std::unordered_map<const HostObject*, Node> nodes_;
    std::uint32_t nextId_ = 1;
    std::uint64_t visit_ = 0;
    std::string sounds_;
    std::string opens_;
    std::string webViews_;
    MaskSource maskOf_;
    // Each mask's strokes are taken once per pass, whichever of its nodes asks first.
    std::unordered_map<std::uint64_t, TakenOps> taken_;
    std::unordered_map<std::uint64_t, bool> brushesSent_;
    std::string brushes_;
};

}  // namespace pw
