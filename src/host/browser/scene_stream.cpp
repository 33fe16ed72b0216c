/*
 * Turns the tree of host objects into JSON messages that carry only what differs from what was
 * sent before. Build walks the drawn roots, Visit reads each object into a rounded State and
 * writes the differences, and a sweep afterwards reports objects that have left. Sounds, opened
 * addresses and web view changes collect between passes and leave with the next message. The
 * remembered nodes advance with each message built, so messages have to be applied in order and
 * without gaps.
 */
#include "host/browser/scene_stream.h"

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

#include "host/browser/streamed_render_target.h"
#include "host/widgets.h"

namespace pw {
namespace {

// Positions to a hundredth of a canvas unit, colours to a thousandth: finer changes are not
// visible and would only cost bytes.
float Coarse(float v) {
    // 1234.567 becomes 1234.57. Read rounds before anything is compared, so a movement that rounds
    // to the same value sends nothing, while slow drift is sent once it reaches the next step.
    return std::round(v * 100.0f) / 100.0f;
}
float Fine(float v) {
    return std::round(v * 1000.0f) / 1000.0f;
}

void Number(std::string& out, float v) {
    char buf[32];
    // Negative zero compares equal to zero, so this catches it too.
    if (v == 0.0f) {
        v = 0.0f;  // no "-0"
    }
    // Writes the shortest text that reads back as the same float, with a point in any locale. The
    // value must be finite, as JSON has no infinity or NaN.
    const auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
    out.append(buf, end);
}

void Numbers(std::string& out, const float* v, int n) {
    out += '[';
    for (int i = 0; i < n; ++i) {
        if (i > 0) {
            out += ',';
        }
        Number(out, v[i]);
    }
    out += ']';
}

void Text(std::string& out, const std::string& s) {
    // Adds the quotes and escapes line breaks, which keeps a message on one line. Invalid UTF-8 is
    // replaced, where the default setting would throw.
    out += nlohmann::json(s).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Taking the arrays by reference fixes their length at compile time, so arrays of different sizes
// cannot be compared by mistake.
template <std::size_t N>
bool Same(const float (&a)[N], const float (&b)[N]) {
    for (std::size_t i = 0; i < N; ++i) {
        if (a[i] != b[i]) {
            return false;
        }
    }
    return true;
}

void ColorOf(float (&out)[4], const Color& c) {
    out[0] = Fine(c.r), out[1] = Fine(c.g), out[2] = Fine(c.b), out[3] = Fine(c.a);
}

// Flattens an object and its components into plain values that can be compared. A component that
// is missing or disabled leaves its fields as State starts them, so both look the same to Diff.
// The parent is given by its stream id.
SceneStream::State Read(const HostObject& object, std::uint32_t parent, int sibling) {
    SceneStream::State s;
    s.parent = parent;
    s.sibling = sibling;
    s.active = object.activeSelf();
    s.name = object.name();
    const RectTransform& r = object.rect();
    s.anchors[0] = Coarse(r.anchorMin.x), s.anchors[1] = Coarse(r.anchorMin.y);
    s.anchors[2] = Coarse(r.anchorMax.x), s.anchors[3] = Coarse(r.anchorMax.y);
    s.position[0] = Coarse(r.anchoredPosition.x), s.position[1] = Coarse(r.anchoredPosition.y);
    s.size[0] = Coarse(r.sizeDelta.x), s.size[1] = Coarse(r.sizeDelta.y);
    s.pivot[0] = Coarse(r.pivot.x), s.pivot[1] = Coarse(r.pivot.y);
    s.scale[0] = Fine(r.localScale.x), s.scale[1] = Fine(r.localScale.y);
    s.rotation = Coarse(r.rotationZ);
    if (const auto* image = object.GetComponent<Image>(); image != nullptr && image->enabled()) {
        s.hasImage = true;
        s.sprite = image->sprite;
        ColorOf(s.imageColor, image->color);
        s.fill = Fine(image->fillAmount);
        s.hit = image->raycastTarget;
    }
    if (const auto* label = object.GetComponent<Label>(); label != nullptr && label->enabled()) {
        s.hasLabel = true;
        s.text = label->text;
        s.fontSize = Coarse(label->fontSize);
        ColorOf(s.textColor, label->color);
    }
    if (const auto* mask = object.GetComponent<RectMask>(); mask != nullptr && mask->enabled()) {
        s.masks = true;
    }
    if (const auto* button = object.GetComponent<Button>();
        button != nullptr && button->enabled()) {
        s.hasButton = true;
        s.interactable = button->interactable;
    }
    return s;
}

// Appends the fields of `now` that differ from `was` (all of them when `all`).
void Diff(std::string& out, const SceneStream::State& now, const SceneStream::State& was,
          bool all) {
    // Each field starts with a comma because Visit has already written the id in front.
    if (all || now.parent != was.parent) {
        out += ",\"p\":" + std::to_string(now.parent);
    }
    // An index has meaning only under its parent, so an object moved from place 2 of one parent to
    // place 2 of another sends both.
    if (all || now.sibling != was.sibling || now.parent != was.parent) {
        out += ",\"i\":" + std::to_string(now.sibling);
    }
    if (all || now.active != was.active) {
        out += now.active ? ",\"a\":1" : ",\"a\":0";
    }
    if (all || now.name != was.name) {
        out += ",\"nm\":";
        Text(out, now.name);
    }
    if (all || !Same(now.anchors, was.anchors)) {
        out += ",\"an\":";
        Numbers(out, now.anchors, 4);
    }
    if (all || !Same(now.position, was.position)) {
        out += ",\"ps\":";
        Numbers(out, now.position, 2);
    }
    if (all || !Same(now.size, was.size)) {
        out += ",\"sz\":";
        Numbers(out, now.size, 2);
    }
    if (all || !Same(now.pivot, was.pivot)) {
        out += ",\"pv\":";
        Numbers(out, now.pivot, 2);
    }
    if (all || !Same(now.scale, was.scale)) {
        out += ",\"sc\":";
        Numbers(out, now.scale, 2);
    }
    if (all || now.rotation != was.rotation) {
        out += ",\"rz\":";
        Number(out, now.rotation);
    }
    // An image goes out whole when any part changes: sprite, four colour values, fill and hit
    // flag. Losing it sends null.
    if (all || now.hasImage != was.hasImage || now.sprite != was.sprite ||
        !Same(now.imageColor, was.imageColor) || now.fill != was.fill || now.hit != was.hit) {
        out += ",\"im\":";
        if (now.hasImage) {
            out += '[';
            Text(out, now.sprite);
            for (float c : now.imageColor) {
                out += ',';
                Number(out, c);
            }
            out += ',';
            Number(out, now.fill);
            out += now.hit ? ",1]" : ",0]";
        } else {
            out += "null";
        }
    }
    if (all || now.hasLabel != was.hasLabel || now.text != was.text ||
        now.fontSize != was.fontSize || !Same(now.textColor, was.textColor)) {
        out += ",\"lb\":";
        if (now.hasLabel) {
            out += '[';
            Text(out, now.text);
            out += ',';
            Number(out, now.fontSize);
            for (float c : now.textColor) {
                out += ',';
                Number(out, c);
            }
            out += ']';
        } else {
            out += "null";
        }
    }
    if (all || now.masks != was.masks) {
        out += now.masks ? ",\"mk\":1" : ",\"mk\":0";
    }
    if (all || now.hasButton != was.hasButton || now.interactable != was.interactable) {
        out += ",\"bt\":";
        out += now.hasButton ? (now.interactable ? "[1]" : "[0]") : "null";
    }
}

}  // namespace

SceneStream::SceneStream(FrameLoop& loop, RootFilter drawRoot)
    : loop_(loop), drawRoot_(std::move(drawRoot)) {}

void SceneStream::AddSound(const std::string& clip, float pitch, float volume, bool loop) {
    if (!sounds_.empty()) {
        sounds_ += ',';
    }
    // A looping clip "hum" at pitch 1 and volume 0.5 becomes ["hum",1,0.5,1].
    sounds_ += '[';
    Text(sounds_, clip);
    sounds_ += ',';
    Number(sounds_, Fine(pitch));
    sounds_ += ',';
    Number(sounds_, Fine(volume));
    sounds_ += loop ? ",1]" : ",0]";
}

void SceneStream::AddOpen(const std::string& address) {
    if (!opens_.empty()) {
        opens_ += ',';
    }
    Text(opens_, address);
}

void SceneStream::AddWebView(const std::string& change) {
    if (!webViews_.empty()) {
        webViews_ += ',';
    }
    // Appended as it stands, so the caller must pass a finished JSON value, unlike the plain text
    // that AddOpen takes.
    webViews_ += change;
}

void SceneStream::DiffMask(const HostObject& object, Node& node, bool whole, std::string& out) {
    auto* mask = maskOf_ ? dynamic_cast<StreamedRenderTarget*>(maskOf_(object)) : nullptr;
    if (mask == nullptr) {
        // A serial of 0 means that no mask was sent for this node, so the null goes out once and
        // not on each pass.
        if (node.maskSerial != 0) {
            out += ",\"sm\":null";
            node.maskSerial = 0;
        }
        return;
    }
    // The operations are asked for once per mask and pass, and the answer is kept, so objects that
    // share a mask all get the same ones.
    auto [it, fresh] = taken_.try_emplace(mask->serial());
    if (fresh) {
        it->second.replayable = mask->TakeOps(it->second.ops);
    }
    const TakenOps& taken = it->second;
    const std::string serial = std::to_string(mask->serial());
    // Operations only make sense on top of the mask the page already has. A full send, a different
    // mask or operations that cannot be replayed therefore need the whole picture as runs.
    if (whole || node.maskSerial != mask->serial() || !taken.replayable) {
        node.maskSerial = mask->serial();
        out += ",\"sm\":{\"g\":" + serial + ",\"w\":" + std::to_string(mask->width()) +
               ",\"h\":" + std::to_string(mask->height()) + ",\"rle\":" + mask->Runs() + "}";
        return;
    }
    if (taken.ops.empty()) {
        return;
    }
    out += ",\"sm\":{\"g\":" + serial + ",\"op\":[" + taken.ops + "]}";
    // A brush travels once, with the first operations sent after a keyframe, and Build puts it in
    // the same message.
    for (const auto& [id, brush] : mask->brushes()) {
        if (!brushesSent_[id]) {
            brushesSent_[id] = true;
            brushes_ += brushes_.empty() ? "\"" : ",\"";
            brushes_ += std::to_string(id) + "\":" + brush;
        }
    }
}

std::string SceneStream::Capture() {
    return Build(false);
}

std::string SceneStream::Keyframe() {
    return Build(true);
}

void SceneStream::Visit(HostObject& object, std::uint32_t parent, int sibling, bool key,
                        std::string& out, bool& first) {
    auto [it, isNew] = nodes_.try_emplace(&object);
    Node& node = it->second;
    // The weak pointer tells the two apart, since the map key is only an address.
    if (!isNew && node.object.expired()) {
        // The address of an object that is gone, reused by a new one.
        isNew = true;
    }
    if (isNew) {
        node.id = nextId_++;
        node.object = object.weak_from_this();
        node.sent = State{};
    }
    // The stamp of this pass; the sweep in Build looks for nodes that still carry an older one.
    node.visit = visit_;
    State now = Read(object, parent, sibling);
    const std::size_t mark = out.size();
    // Written before it is known whether anything changed. If nothing follows the id, the text is
    // cut back to mark, and first stays as it was so the next object gets the right comma.
    out += first ? "{\"id\":" : ",{\"id\":";
    out += std::to_string(node.id);
    const std::size_t head = out.size();
    Diff(out, now, node.sent, key || isNew);
    DiffMask(object, node, key || isNew, out);
    if (out.size() == head) {
        out.resize(mark);  // nothing changed
    } else {
        out += '}';
        first = false;
        node.sent = std::move(now);
    }
    // The hidden object itself has been sent, but nothing below it is read. Those nodes keep their
    // last sent state and are compared with it when they are visited again.
    if (!object.activeSelf()) {
        return;
    }
    const std::uint32_t id = node.id;
    int index = 0;
    for (const auto& child : object.children()) {
        if (!child->destroyed()) {
            // Only living children count. When A of A, B, C is destroyed, B moves from 1 to 0 and
            // C from 2 to 1, and both send their new index. A parent is written before its
            // children.
            Visit(*child, id, index++, key, out, first);
        }
    }
}

std::string SceneStream::Build(bool key) {
    // Makes all earlier stamps out of date at once, without touching the nodes.
    ++visit_;
    taken_.clear();
    if (key) {
        // A page that starts from this message has no brushes yet, so they must be sent again when
        // next used.
        brushesSent_.clear();
    }
    std::string nodes;
    bool first = true;
    int index = 0;
    for (const auto& root : loop_.roots()) {
        if (!root->destroyed() && drawRoot_(*root)) {
            Visit(*root, 0, index++, key, nodes, first);
        }
    }
    // Objects not reached: gone, or moved somewhere this pass did not look (under a hidden
    // object, out of the drawn roots). A moved one is dropped with its subtree and sent anew
    // when it shows up again.
    std::string gone;
    // Collected first and erased later: the loop is still iterating over nodes_, and the parent
    // lookups need every node in place.
    std::vector<const HostObject*> dropped;
    for (auto& [address, node] : nodes_) {
        if (node.visit == visit_) {
            continue;
        }
        auto object = node.object.lock();
        bool drop = object == nullptr || object->destroyed();
        if (!drop) {
            const HostObject* parent = object->parent();
            const auto p = parent != nullptr ? nodes_.find(parent) : nodes_.end();
            const std::uint32_t parentId = p != nodes_.end() ? p->second.id : 0;
            // A node last sent under parent 5 stays if its parent is still 5, since it is merely
            // below something hidden. Under parent 8, or as a root that is no longer drawn, it is
            // dropped.
            drop = parentId != node.sent.parent || (parent == nullptr && !drawRoot_(*object));
        }
        if (drop) {
            dropped.push_back(address);
        }
    }
    for (const HostObject* address : dropped) {
        const auto it = nodes_.find(address);
        // An earlier entry may have taken this node along with its subtree.
        if (it == nodes_.end()) {
            continue;
        }
        gone += gone.empty() ? "" : ",";
        gone += std::to_string(it->second.id);
        std::vector<std::shared_ptr<HostObject>> stack;
        // The children are held by shared pointers before the node goes. An object already freed
        // has none left to follow.
        if (auto object = it->second.object.lock()) {
            stack.assign(object->children().begin(), object->children().end());
        }
        nodes_.erase(it);
        // The page drops a subtree with its root; so does the stream.
        while (!stack.empty()) {
            auto child = std::move(stack.back());
            stack.pop_back();
            if (const auto c = nodes_.find(child.get()); c != nodes_.end()) {
                nodes_.erase(c);
            }
            stack.insert(stack.end(), child->children().begin(), child->children().end());
        }
    }
    // An empty string means there is nothing to send. Brushes need no test here, because they are
    // added only along with operations that already made nodes non-empty.
    if (!key && nodes.empty() && gone.empty() && sounds_.empty() && opens_.empty() &&
        webViews_.empty()) {
        return {};
    }
    std::string out = "{\"f\":" + std::to_string(loop_.frameCount());
    if (key) {
        out += ",\"key\":1";
    }
    // Present even when empty, so a message with only a sound still has "n":[]. A single move in
    // frame 120 reads {"f":120,"n":[{"id":4,"ps":[10,20]}]}.
    out += ",\"n\":[" + nodes + "]";
    if (!gone.empty()) {
        out += ",\"x\":[" + gone + "]";
    }
    if (!sounds_.empty()) {
        out += ",\"snd\":[" + sounds_ + "]";
        // Cleared once written, so a sound goes out in one message only; the other collected lists
        // below follow the same rule.
        sounds_.clear();
    }
    if (!brushes_.empty()) {
        out += ",\"br\":{" + brushes_ + "}";
        brushes_.clear();
    }
    if (!opens_.empty()) {
        out += ",\"open\":[" + opens_ + "]";
        opens_.clear();
    }
    if (!webViews_.empty()) {
        out += ",\"wv\":[" + webViews_ + "]";
        webViews_.clear();
    }
    out += '}';
    return out;
}

}  // namespace pw
