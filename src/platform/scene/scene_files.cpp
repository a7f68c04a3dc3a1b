/*
 * Builds live objects from JSON scene and prefab files and reports faults by file, object and
 * field. A build has two steps: walking the JSON creates objects and components and queues their
 * field values, then assignFields converts and sets the queue, so a reference may name an object
 * that comes later in the file. Faults are collected as the walk goes on; if there are any, a
 * build into a caller's world is taken back. Parsed files sit in a cache shared by the builds of
 * one SceneFiles, and the queue points into those documents. The build list must be registered
 * before its scenes can be loaded by name or checked together.
 */
#include "platform/scene/scene_files.hpp"

#include "platform/core/detail/bounded_json.hpp"

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "platform/core/event.hpp"
#include "platform/core/log.hpp"
#include "platform/core/text_position.hpp"

namespace ds {

using json = nlohmann::json;
namespace fs = std::filesystem;

// An empty object or field is left out with its separator: a fault of a whole file reads "a.json:
// cannot read the file", one of a field "a.json: House/Door: position: expected ...".
std::string SceneError::text() const {
    std::string s = file;
    if (!object.empty()) s += ": " + object;
    if (!field.empty()) s += ": " + field;
    return s + ": " + message;
}

namespace {

std::string typeName(const json& j) {
    // is_number() holds for integers too, so the integer test has to come first; the other way
    // round a 3 would be reported as "a number".
    if (j.is_number_integer()) return "an integer";
    if (j.is_number()) return "a number";
    return std::string("a ") + j.type_name();
}

// Takes "#rrggbb" or "#rrggbbaa", with digits in either case. "#ff8000" gives 15 * 16 + 15 = 255,
// so 1.0; 8 * 16 + 0 = 128, so about 0.502; and 0. Another length, a missing '#' or a character
// that is not a hex digit gives nullopt.
std::optional<Color> parseHexColour(const std::string& s) {
    if (s.size() != 7 && s.size() != 9) return std::nullopt;
    if (s[0] != '#') return std::nullopt;
    // Alpha starts at 1 and keeps that value for seven characters, where the loop runs (7 - 1) / 2
    // = 3 times. Nine characters make it run four times and write alpha as well.
    float c[4] = {1, 1, 1, 1};
    for (std::size_t i = 0; i < (s.size() - 1) / 2; ++i) {
        int v = 0;
        for (std::size_t k = 0; k < 2; ++k) {
            char ch = s[1 + i * 2 + k];
            int d = ch >= '0' && ch <= '9' ? ch - '0' : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10 : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10 : -1;
            if (d < 0) return std::nullopt;
            v = v * 16 + d;
        }
        c[i] = static_cast<float>(v) / 255.f;
    }
    return Color{c[0], c[1], c[2], c[3]};
}

// Wants an array of exactly n numbers, and out must have room for them. A wrong element part way
// leaves the earlier ones already written, so out may be used only when the result is true.
bool numbers(const json& j, std::size_t n, float* out) {
    if (!j.is_array() || j.size() != n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        if (!j[i].is_number()) return false;
        out[i] = j[i].get<float>();
    }
    return true;
}

// A key outside this set is an error, so a misspelt "postion" fails the build instead of being
// passed over. A new key for object nodes has to be added here as well as where it is read.
const std::set<std::string> kObjectKeys = {"name", "tag", "layer", "active", "keep", "position", "rotation", "scale",
                                           "components", "children", "prefab", "overrides"};
// An override adjusts an object the prefab has already made, so the keys that add children, name a
// prefab or keep an object across scenes are not accepted in one.
const std::set<std::string> kOverrideKeys = {"path", "name", "tag", "layer", "active", "position", "rotation", "scale",
                                             "components"};

}  // namespace

// Builder::load adds entries and nothing drops them, so a file edited on disk is read again only
// through a new SceneFiles. A failed read or parse is not stored and is tried afresh the next
// time.
struct SceneFiles::Impl {
    std::map<fs::path, std::shared_ptr<json>> cache;  // parsed files; pointers stay valid while building
};

namespace {
SceneFiles* gCurrentFiles = nullptr;
}  // namespace

SceneFiles::SceneFiles(fs::path assetsDir) : assets_(std::move(assetsDir)), impl_(std::make_unique<Impl>()) {
    // The newest instance becomes the current one and remembers the one before it. Destroying
    // instances in the reverse order of their creation unwinds this chain step by step.
    previous_ = gCurrentFiles;
    gCurrentFiles = this;
}
SceneFiles::~SceneFiles() {
    // An instance that is no longer the current one leaves the pointer alone, so its end does not
    // displace a newer one.
    if (gCurrentFiles == this) gCurrentFiles = previous_;
}

SceneFiles* SceneFiles::current() { return gCurrentFiles; }

fs::path SceneFiles::resolve(const fs::path& relative) const { return relative.is_absolute() ? relative : assets_ / relative; }

namespace {

// One build of a scene or prefab file into a world.
class Builder {
public:
    // Serves one build: errors, created and the queue are not reset between builds. It holds
    // references to the world, the cache and the asset path, so all three must outlive it.
    Builder(World& w, std::map<fs::path, std::shared_ptr<json>>& cache, const fs::path& assets)
        : w_(w), cache_(cache), assets_(assets) {}

    std::vector<SceneError> errors;
    std::vector<Handle<Object>> created;  // roots made by this build

    // Loads and parses a file (cached). Null with an error when it cannot be read or parsed.
    std::shared_ptr<json> load(const fs::path& path, const std::string& shown) {
        // The key is the full path, while shown is just the name that error lines use. A hit
        // returns the document parsed earlier without touching the disk.
        if (auto it = cache_.find(path); it != cache_.end()) return it->second;
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            errors.push_back({shown, "", "", "cannot read the file"});
            return nullptr;
        }
        std::stringstream ss;
        ss << in.rdbuf();
        std::string text = ss.str();
        try {
            auto j = std::make_shared<json>(detail::parseBoundedJson(text));
            // The cache's own share keeps the document alive after the caller's pointer has gone.
            // Queued field values point into it until assignFields runs, which is after
            // instantiate has returned.
            cache_[path] = j;
            return j;
        } catch (const detail::BoundedJsonError& e) {
            errors.push_back({shown, "", "", e.where.empty() ? "not valid JSON: " + e.detail
                                                             : "not valid JSON at " + e.where + ": " + e.detail});
            return nullptr;
        }
    }

    // An unknown key or a refused object does not stop the loop, so one run can report several
    // faults. The objects are built without a base, which makes their references start at the
    // scene's roots.
    void buildScene(const fs::path& path, const std::string& shown) {
        auto doc = load(path, shown);
        if (!doc) return;
        if (!doc->is_object() || !doc->contains("objects") || !(*doc)["objects"].is_array()) {
            errors.push_back({shown, "", "", "a scene file is an object with an \"objects\" list"});
            return;
        }
        for (auto& [k, v] : doc->items())
            if (k != "objects") errors.push_back({shown, "", "", "unknown key \"" + k + "\""});
        for (const json& o : (*doc)["objects"])
            if (Object* made = buildObject(o, nullptr, nullptr, shown)) created.emplace_back(made);
        assignFields();
    }

    // The new object is recorded in created even when it hangs under a parent, because it is the
    // top of what this build made and undo starts from there. shownFrom stands where error lines
    // would name a file.
    Object* buildPrefab(const fs::path& prefabRel, Transform* parent, const std::string& shownFrom) {
        Object* o = instantiate(prefabRel.generic_string(), parent, shownFrom, "");
        if (o) created.emplace_back(o);
        assignFields();
        return o;
    }

    // Removes whatever this build made; no hook has run on it yet.
    void undo() {
        // A handle whose object has gone gives null, so such an entry is skipped.
        for (auto& h : created)
            if (Object* o = h.get()) w_.destroyImmediate(*o);
        created.clear();
    }

private:
    // A field value waiting for the second step. value points into a cached document, so that
    // document must not be dropped or changed before assignFields. The component and the base are
    // held by handle, so they can be tested for null when their turn comes.
    struct Pending {
        Handle<Component> component;
        const FieldInfo* field;
        const json* value;
        Handle<Object> base;  // prefab root for relative paths; empty: scene paths
        std::string file;
        std::string label;    // "Class.field"
    };

    // The path is taken when the fault is recorded, so an object that its instance has renamed
    // appears under the name it has at that moment.
    void err(const std::string& file, Object* o, const std::string& field, std::string msg) {
        errors.push_back({file, o ? o->path() : "", field, std::move(msg)});
    }

    bool vec3(const json& j, Vec3& out) {
        float v[3];
        if (!numbers(j, 3, v)) return false;
        out = Vec3(v[0], v[1], v[2]);
        return true;
    }

    // Name, tag, layer, pose and activity of an object node (or an override).
    void applyObjectKeys(const json& node, Object& o, const std::string& file) {
        // An absent key leaves the object as it is, which lets an instance or an override change
        // just the keys it names. A value of the wrong type also leaves the old one in place and
        // records an error.
        if (node.contains("name")) {
            if (node["name"].is_string()) o.setName(node["name"].get<std::string>());
            else err(file, &o, "name", "expected a string, got " + typeName(node["name"]));
        }
        if (node.contains("tag")) {
            if (node["tag"].is_string()) o.setTag(node["tag"].get<std::string>());
            else err(file, &o, "tag", "expected a string, got " + typeName(node["tag"]));
        }
        if (node.contains("layer")) {
            const json& l = node["layer"];
            // The value must be written as a JSON integer: 0 and 31 pass, while 32 and 2.0 are
            // refused.
            if (l.is_number_integer() && l.get<int>() >= 0 && l.get<int>() <= 31) o.setLayer(l.get<int>());
            else err(file, &o, "layer", "expected an integer 0..31, got " + l.dump());
        }
        // Shared by the three pose keys. vec3 fills it only on success, and each setter runs only
        // then, so a value left from an earlier key is not applied by mistake. The pose is local
        // to the parent.
        Vec3 v;
        if (node.contains("position")) {
            if (vec3(node["position"], v)) o.transform().setLocalPosition(v);
            else err(file, &o, "position", "expected [x, y, z], got " + node["position"].dump());
        }
        if (node.contains("rotation")) {
            if (vec3(node["rotation"], v)) o.transform().setLocalEulerAngles(v);
            else err(file, &o, "rotation", "expected [x, y, z] in degrees, got " + node["rotation"].dump());
        }
        if (node.contains("scale")) {
            if (vec3(node["scale"], v)) o.transform().setLocalScale(v);
            else err(file, &o, "scale", "expected [x, y, z], got " + node["scale"].dump());
        }
        if (node.contains("active")) {
            if (node["active"].is_boolean()) o.setActive(node["active"].get<bool>());
            else err(file, &o, "active", "expected true or false, got " + typeName(node["active"]));
        }
        if (node.contains("keep")) {
            // The object is just noted here; assignFields passes it to the world after the fields
            // have been set.
            if (!node["keep"].is_boolean()) err(file, &o, "keep", "expected true or false");
            else if (node["keep"].get<bool>()) keep_.emplace_back(&o);
        }
    }

    // A faulty entry is reported and skipped while the rest are still handled. On a prefab
    // instance this list adds components; to change one the prefab already has, the file uses
    // "overrides". base goes along with the fields as the starting point of their references.
    void addComponents(const json& list, Object& o, Object* base, const std::string& file) {
        if (!list.is_array()) {
            err(file, &o, "components", "expected a list of components");
            return;
        }
        for (const json& c : list) {
            if (!c.is_object() || !c.contains("class") || !c["class"].is_string()) {
                err(file, &o, "components", "a component is an object with a \"class\" name");
                continue;
            }
            const std::string cls = c["class"].get<std::string>();
            const ClassDesc* d = Registry::get().find(cls);
            if (!d) {
                err(file, &o, cls, "unknown class \"" + cls + "\"");
                continue;
            }
            Component* comp = nullptr;
            // The object already has its transform, so an entry for it sets fields on that one
            // instead of adding a component.
            if (cls == "Transform") {
                comp = &o.transform();
            } else if (!d->create) {
                err(file, &o, cls, "class " + cls + " cannot be added by a scene file");
                continue;
            } else {
                comp = o.addComponent(cls);
            }
            queueFields(c, *comp, *d, base, file);
        }
    }

    // Nothing is set yet. c must be a node of a cached document, not a temporary copy, because the
    // address of each value is kept. Queue order is also the order of setting: a value from an
    // instance or override is queued after the prefab's own and so replaces it.
    void queueFields(const json& c, Component& comp, const ClassDesc& d, Object* base, const std::string& file) {
        for (auto& [key, value] : c.items()) {
            if (key == "class") continue;
            const FieldInfo* f = d.findField(key);
            if (!f) {
                err(file, &comp.object(), d.name + "." + key, "class " + d.name + " has no field \"" + key + "\"");
                continue;
            }
            pending_.push_back({Handle<Component>(&comp), f, &value, Handle<Object>(base), file, d.name + "." + key});
        }
    }

    void checkKeys(const json& node, const std::set<std::string>& allowed, const std::string& file, const std::string& where) {
        for (auto& [k, v] : node.items())
            if (!allowed.count(k)) errors.push_back({file, where, "", "unknown key \"" + k + "\""});
    }

    // Builds an object node under parent. base = the prefab root that relative paths start at.
    Object* buildObject(const json& node, Transform* parent, Object* base, const std::string& file) {
        // The object's path names it in error lines only: made when one is written, not for
        // each of the scene's thousands of objects.
        auto whereNow = [&] {
            // With a parent at "House" and a node named "Door" this gives "House/Door", and for a
            // root just "Door". A node without a usable name gives the parent's path alone.
            std::string where = parent ? parent->object().path() : "";
            if (node.is_object() && node.contains("name") && node["name"].is_string())
                where = (parent ? where + "/" : "") + node["name"].get<std::string>();
            return where;
        };
        if (!node.is_object()) {
            errors.push_back({file, whereNow(), "", "an object is a JSON object, got " + typeName(node)});
            return nullptr;
        }
        for (auto& [k, v] : node.items())
            if (!kObjectKeys.count(k)) errors.push_back({file, whereNow(), "", "unknown key \"" + k + "\""});
        // This branch comes before the test for a name because an instance needs none: the
        // prefab's root brings its own. The base handed on is that of the surrounding file, for
        // the references the instance itself writes.
        if (node.contains("prefab")) {
            const std::string where = whereNow();
            if (!node["prefab"].is_string()) {
                errors.push_back({file, where, "prefab", "expected the prefab's file"});
                return nullptr;
            }
            return instantiate(node["prefab"].get<std::string>(), parent, file, where, &node, base);
        }
        if (!node.contains("name") || !node["name"].is_string()) {
            errors.push_back({file, whereNow(), "", "an object needs a \"name\""});
            return nullptr;
        }
        Object& o = w_.createObject(node["name"].get<std::string>(), parent);
        fillObject(node, o, base, file);
        return &o;
    }

    // Children go back through buildObject with the same base, so a reference at any depth of a
    // prefab starts at that prefab's root. A refused child returns null, which can be ignored here
    // since its error is already recorded.
    void fillObject(const json& node, Object& o, Object* base, const std::string& file) {
        applyObjectKeys(node, o, file);
        if (node.contains("components")) addComponents(node["components"], o, base, file);
        if (node.contains("children")) {
            if (!node["children"].is_array()) err(file, &o, "children", "expected a list of objects");
            else
                for (const json& c : node["children"]) buildObject(c, &o.transform(), base, file);
        }
    }

    // Creates the prefab's root, fills it from its file, then lays the instance's own keys on top.
    // fromFile and where say who asked for the prefab; rel names the prefab file in faults of its
    // content. Each null return comes before an object is created, so it leaves nothing to undo.
    Object* instantiate(const std::string& rel, Transform* parent, const std::string& fromFile, const std::string& where,
                        const json* instanceNode = nullptr, Object* outerBase = nullptr) {
        if (!staysInsideAssets(rel)) {
            errors.push_back({fromFile, where, "prefab", "prefab " + rel + ": a path inside the asset folder, without \"..\""});
            return nullptr;
        }
        const fs::path path = assets_ / rel;
        // stack_ lists the prefabs being filled right now. If A holds an instance of B and B one
        // of A, the stack is [A, B] when A is asked for again, and the build stops there instead
        // of recursing without end.
        if (std::find(stack_.begin(), stack_.end(), rel) != stack_.end()) {
            errors.push_back({fromFile, where, "prefab", "prefab " + rel + " contains itself"});
            return nullptr;
        }
        auto doc = load(path, rel);
        if (!doc) {
            // load has already reported what is wrong with the file; this second line tells which
            // object asked for it.
            errors.push_back({fromFile, where, "prefab", "prefab " + rel + " could not be loaded"});
            return nullptr;
        }
        if (!doc->is_object() || !doc->contains("object") || !(*doc)["object"].is_object()) {
            errors.push_back({rel, "", "", "a prefab file is an object with one \"object\""});
            return nullptr;
        }
        const json& root = (*doc)["object"];
        if (!root.contains("name") || !root["name"].is_string()) {
            errors.push_back({rel, "", "", "the prefab's object needs a \"name\""});
            return nullptr;
        }
        for (auto& [k, v] : doc->items())
            if (k != "object" && k != "scenePaths") errors.push_back({rel, "", "", "unknown key \"" + k + "\""});
        // Decides where the prefab's references start. When false, "Door" is looked for below the
        // prefab's root; when true, it is a root object of the scene.
        bool scenePaths = false;
        if (doc->contains("scenePaths")) {
            if ((*doc)["scenePaths"].is_boolean()) scenePaths = (*doc)["scenePaths"].get<bool>();
            else errors.push_back({rel, "", "scenePaths", "expected true or false"});
        }
        // Pushed after the last early return, so each push meets its pop below.
        stack_.push_back(rel);
        Object& o = w_.createObject(root["name"].get<std::string>(), parent);
        checkKeys(root, kObjectKeys, rel, root["name"].get<std::string>());
        // A piece of one scene kept in a file of its own names objects by the scene's paths.
        fillObject(root, o, scenePaths ? nullptr : &o, rel);
        // Popped before the instance's own children are built. Those belong to the surrounding
        // file, so a second instance of the same prefab under this one is not taken for a cycle.
        stack_.pop_back();
        // Coming after the prefab's own keys makes the instance win: with "position" [0, 0, 0] in
        // the prefab and [5, 0, 0] in the instance, the object ends at [5, 0, 0].
        if (instanceNode) {
            // The instance's own keys are the scene's: its paths are the scene's (or the outer prefab's).
            applyObjectKeys(*instanceNode, o, fromFile);
            if (instanceNode->contains("components")) addComponents((*instanceNode)["components"], o, outerBase, fromFile);
            if (instanceNode->contains("children")) {
                const json& ch = (*instanceNode)["children"];
                if (!ch.is_array()) err(fromFile, &o, "children", "expected a list of objects");
                else
                    for (const json& c : ch) buildObject(c, &o.transform(), outerBase, fromFile);
            }
            // Overrides come last, so their paths can also reach children that the instance has
            // just added.
            if (instanceNode->contains("overrides")) applyOverrides((*instanceNode)["overrides"], o, outerBase, fromFile);
        }
        return &o;
    }

    // Changes objects inside an instance. Its "components" is an object keyed by class name,
    // unlike the list in an object node, because it picks existing components. base belongs to the
    // file that writes the override, so references in it follow that file's paths and not the
    // prefab's.
    void applyOverrides(const json& list, Object& root, Object* base, const std::string& file) {
        if (!list.is_array()) {
            err(file, &root, "overrides", "expected a list of overrides");
            return;
        }
        for (const json& ov : list) {
            if (!ov.is_object() || !ov.contains("path") || !ov["path"].is_string()) {
                err(file, &root, "overrides", "an override is an object with a \"path\" inside the prefab");
                continue;
            }
            checkKeys(ov, kOverrideKeys, file, root.path());
            const std::string p = ov["path"].get<std::string>();
            Object* target = relative(root, p);
            if (!target) {
                err(file, &root, "overrides", "no object \"" + p + "\" inside the prefab");
                continue;
            }
            applyObjectKeys(ov, *target, file);
            if (!ov.contains("components")) continue;
            const json& comps = ov["components"];
            if (!comps.is_object()) {
                err(file, target, "components", "expected { \"Class\": { \"field\": value } }");
                continue;
            }
            for (auto& [cls, fields] : comps.items()) {
                Component* c = nullptr;
                // The first component of the class is taken; where an object has two of one class,
                // the second cannot be reached by an override.
                for (auto& own : target->components())
                    if (cls == own->className()) {
                        c = own.get();
                        break;
                    }
                if (!c) {
                    err(file, target, cls, "the object has no component " + cls + " to override");
                    continue;
                }
                if (!fields.is_object()) {
                    err(file, target, cls, "expected { \"field\": value }");
                    continue;
                }
                queueFields(fields, *c, c->classDesc(), base, file);
            }
        }
    }

    // An empty path or "." means the base itself, which is how a part of a prefab can refer to the
    // prefab's root.
    static Object* relative(Object& base, const std::string& path) {
        if (path.empty() || path == ".") return &base;
        Transform* t = base.transform().find(path);
        return t ? &t->object() : nullptr;
    }

    // Runs in the second step, when the objects exist and carry their final names. A root that its
    // instance renamed is therefore found by the new name.
    Object* resolvePath(const std::string& rawPath, Object* base) {
        // "/Name/..." names an object of the scene from its roots, even inside a prefab (a HUD
        // prefab's buttons calling the scene's level controller).
        const bool fromScene = !rawPath.empty() && rawPath[0] == '/';
        const std::string path = fromScene ? rawPath.substr(1) : rawPath;
        // Inside a prefab the search ends here: a path not found below the base is not tried again
        // from the scene's roots.
        if (base && !fromScene) return relative(*base, path);
        if (path.empty()) return nullptr;
        // "HUD/Play" splits into the root's name "HUD" and the rest "Play". Without a slash, first
        // is the whole path.
        auto slash = path.find('/');
        std::string first = path.substr(0, slash);
        // Roots may share a name. A bare name gives the first match, while a longer path goes on
        // to the next root of that name until one holds the rest.
        for (Object* r : w_.activeScene().roots()) {
            if (r->name() != first) continue;
            if (slash == std::string::npos) return r;
            if (Transform* t = r->transform().find(path.substr(slash + 1))) return &t->object();
        }
        return nullptr;
    }

    // Gives the value, or nullopt with the reason in e; e has meaning only on failure. kind is
    // passed apart from ft so that a list can convert its elements with the same ft.
    std::optional<Value> convert(const json& j, ValueKind kind, const FieldType& ft, Object* base, std::string& e) {
        auto fail = [&](const std::string& want) -> std::optional<Value> {
            e = "expected " + want + ", got " + typeName(j);
            return std::nullopt;
        };
        float v[4];
        switch (kind) {
            case ValueKind::Int:
                // Integers are strict: 2.0 is refused as "a number", while a Float field accepts a
                // plain 2.
                if (j.is_number_integer()) return Value(j.get<int>());
                return fail("an integer");
            case ValueKind::Float:
                if (j.is_number()) return Value(j.get<float>());
                return fail("a number");
            case ValueKind::Bool:
                if (j.is_boolean()) return Value(j.get<bool>());
                return fail("true or false");
            case ValueKind::String:
                if (j.is_string()) return Value(j.get<std::string>());
                return fail("a string");
            case ValueKind::Vec2:
                if (numbers(j, 2, v)) return Value(Vec2(v[0], v[1]));
                return fail("[x, y]");
            case ValueKind::Vec3:
                if (numbers(j, 3, v)) return Value(Vec3(v[0], v[1], v[2]));
                return fail("[x, y, z]");
            case ValueKind::Color:
                // numbers checks the length first, so a list of four fails here and is read by the
                // next line. Three numbers get alpha 1.
                if (numbers(j, 3, v)) return Value(Color{v[0], v[1], v[2], 1});
                if (numbers(j, 4, v)) return Value(Color{v[0], v[1], v[2], v[3]});
                if (j.is_string())
                    if (auto c = parseHexColour(j.get<std::string>())) return Value(*c);
                return fail("a colour [r, g, b(, a)] or \"#rrggbb\"");
            case ValueKind::Ref: {
                // A null in the file sets an empty reference and is not a fault. In the other
                // cases the reference is stored as an instance id, not as a pointer.
                if (j.is_null()) return Value(RefValue{});
                std::string path;
                if (j.is_string()) path = j.get<std::string>();
                else if (j.is_object() && j.contains("ref") && j["ref"].is_string() && j.size() == 1) path = j["ref"].get<std::string>();
                else return fail("a path to an object");
                Object* o = resolvePath(path, base);
                if (!o) {
                    e = "no object at \"" + path + "\"" + (base ? " inside the prefab" : "");
                    return std::nullopt;
                }
                if (ft.refClass.empty()) return Value(RefValue{o->instanceId()});
                // A field typed to a component class is still written as a path to an object; the
                // field type's own function then picks the component on it. With no such component
                // the reference fails, even though the object exists.
                Component* c = ft.pickComponent ? ft.pickComponent(*o) : nullptr;
                if (!c) {
                    e = "object " + o->path() + " has no " + ft.refClass;
                    return std::nullopt;
                }
                return Value(RefValue{c->instanceId()});
            }
            case ValueKind::Binding: return binding(j, base, e);
            case ValueKind::List: {
                if (!j.is_array()) return fail("a list");
                Value::List out;
                for (std::size_t i = 0; i < j.size(); ++i) {
                    // Each element uses the list's own field type, so references in a list get the
                    // same class check as a single one. One bad element rejects the whole list,
                    // with a message such as "element 2: expected a number, got a string".
                    auto one = convert(j[i], ft.element, ft, base, e);
                    if (!one) {
                        e = "element " + std::to_string(i) + ": " + e;
                        return std::nullopt;
                    }
                    out.push_back(std::move(*one));
                }
                return Value(std::move(out));
            }
            case ValueKind::None: break;
        }
        // Reached only for ValueKind::None, since the other cases return.
        e = "this field cannot be set from a file";
        return std::nullopt;
    }

    // Turns a described call into ids and names. The shape is checked first, then the target is
    // looked up, then the argument is converted, and checkBinding judges the whole last, when the
    // final kind of the argument is known.
    std::optional<Value> binding(const json& j, Object* base, std::string& e) {
        if (!j.is_object() || !j.contains("target") || !j["target"].is_string() || !j.contains("method") ||
            !j["method"].is_string()) {
            e = "a binding is { \"target\": path, \"method\": name, optional \"class\" and \"arg\" }";
            return std::nullopt;
        }
        for (auto& [k, v] : j.items())
            if (k != "target" && k != "method" && k != "class" && k != "arg") {
                e = "unknown key \"" + k + "\" in a binding";
                return std::nullopt;
            }
        const std::string path = j["target"].get<std::string>();
        Object* target = resolvePath(path, base);
        if (!target) {
            e = "no object at \"" + path + "\"" + (base ? " inside the prefab" : "");
            return std::nullopt;
        }
        // Without a "class" the component name stays empty, which wantsObject reads as any
        // component of the target.
        BindingValue b;
        b.target = target->instanceId();
        b.method = j["method"].get<std::string>();
        if (j.contains("class")) {
            if (!j["class"].is_string()) {
                e = "a binding's class is a name";
                return std::nullopt;
            }
            b.component = j["class"].get<std::string>();
        }
        // Stays without a kind when "arg" is absent or null; the test near the end then leaves the
        // binding's argument list empty.
        Value arg;
        if (j.contains("arg")) {
            const json& a = j["arg"];
            if (a.is_boolean()) arg = a.get<bool>();
            else if (a.is_number_integer()) arg = a.get<int>();
            else if (a.is_number()) arg = a.get<float>();
            else if (a.is_string()) {
                arg = a.get<std::string>();
                // An object argument is written as a path.
                if (wantsObject(*target, b.component, b.method)) {
                    Object* o = resolvePath(a.get<std::string>(), base);
                    if (!o) {
                        e = "no object at \"" + a.get<std::string>() + "\" for the argument";
                        return std::nullopt;
                    }
                    arg = RefValue{o->instanceId()};
                }
            } else if (!a.is_null()) {
                e = "a binding's argument is a number, true/false or a string";
                return std::nullopt;
            }
        }
        std::string problem = checkBinding(*target, b.component, b.method, arg);
        if (!problem.empty()) {
            e = problem;
            return std::nullopt;
        }
        if (arg.kind() != ValueKind::None) b.arg.push_back(arg);
        return Value(std::move(b));
    }

    static bool wantsObject(Object& target, const std::string& cls, const std::string& method) {
        // The first component that has the method decides; a given class name narrows the choice
        // to that class. If none has it the answer is false, and the argument goes on to
        // checkBinding as plain text.
        for (auto& c : target.components()) {
            if (!cls.empty() && cls != c->className()) continue;
            const ClassDesc* d = Registry::get().find(c->className());
            if (const MethodInfo* m = d ? d->findMethod(method) : nullptr) return m->arg == ArgKind::Object;
        }
        return false;
    }

    // The second step, to be run once the last object is built. The queue is moved out, then
    // worked through in order. A value that cannot be converted leaves its field as it was and the
    // loop goes on, so several faults can be reported at once.
    void assignFields() {
        auto pending = std::move(pending_);
        pending_.clear();
        for (const Pending& p : pending) {
            Component* c = p.component.get();
            if (!c) continue;
            Object* base = p.base.get();
            std::string e;
            auto v = convert(*p.value, p.field->type.kind, p.field->type, base, e);
            if (!v) {
                err(p.file, &c->object(), p.label, e);
                continue;
            }
            // The field has its own say after the conversion: a non-empty text from set is a
            // refusal and is reported like any other fault.
            std::string problem = p.field->set(*c, *v);
            if (!problem.empty()) err(p.file, &c->object(), p.label, problem);
        }
        for (auto& h : keep_)
            if (Object* o = h.get()) w_.keepAcrossScenes(*o);
        keep_.clear();
    }

    World& w_;
    std::map<fs::path, std::shared_ptr<json>>& cache_;
    const fs::path& assets_;
    std::vector<Pending> pending_;
    std::vector<Handle<Object>> keep_;
    std::vector<std::string> stack_;
};

}  // namespace

// Returns the faults; an empty list means the scene stands in w. The classes' own checks of values
// are not run here but in check().
std::vector<SceneError> SceneFiles::build(World& w, const fs::path& file) {
    Builder b(w, impl_->cache, assets_);
    {
        // undo runs inside this block, while the hold is still in force, so the objects of a
        // faulty file are gone before it is released.
        World::LifecycleHold hold(w);
        b.buildScene(resolve(file), file.generic_string());
        if (!b.errors.empty()) {
            b.undo();
        }
    }
    return b.errors;
}

namespace {

// The classes' own checks of the values a scene gave their components.
void runComponentChecks(Object& o, const std::string& file, std::vector<SceneError>& errors) {
    // Goes through the object and then, by recursion, its children, so calling it on the roots
    // covers the whole tree. The fault list is new for each component because the class name is
    // put in front of its faults.
    for (const auto& c : o.components()) {
        const ClassDesc& d = c->classDesc();
        std::vector<FieldFault> faults;
        for (const ComponentCheck& check : d.checks) check(*c, faults);
        for (FieldFault& f : faults) errors.push_back({file, o.path(), d.name + "." + f.field, std::move(f.message)});
    }
    for (Transform* child : o.transform().children()) runComponentChecks(child->object(), file, errors);
}

}  // namespace

// Builds the file into a world of its own that ends with this call, so the game's world is not
// touched and no undo is needed. The cache is shared, so a later build() of the same file does not
// parse it again.
std::vector<SceneError> SceneFiles::check(const fs::path& file) {
    World scratch;
    scratch.makeInert();
    Builder b(scratch, impl_->cache, assets_);
    b.buildScene(resolve(file), file.generic_string());
    // The classes' checks wait for a build without faults: a field whose value was refused still
    // holds its old value, and judging that would add misleading errors.
    if (b.errors.empty())
        for (Object* root : scratch.roots()) runComponentChecks(*root, file.generic_string(), b.errors);
    return b.errors;
}

// Returns null on any fault, even if the object itself could be made. Faults are added to the end
// of errors and what the caller already had there stays.
Object* SceneFiles::instantiate(World& w, const fs::path& prefab, Transform* parent, std::vector<SceneError>& errors) {
    Builder b(w, impl_->cache, assets_);
    Object* o = nullptr;
    {
        World::LifecycleHold hold(w);
        o = b.buildPrefab(prefab, parent, "(run time)");
        if (!b.errors.empty()) {
            b.undo();
            o = nullptr;
        }
    }
    errors.insert(errors.end(), b.errors.begin(), b.errors.end());
    return o;
}

// Reads the list straight from disk and not through the cache, so each call sees the current file.
// An entry with a fault is reported and skipped while the others are still registered.
std::vector<SceneError> SceneFiles::registerBuildList(World& w) {
    std::vector<SceneError> errors;
    const std::string shown = "scenes/build.json";
    std::ifstream in(resolve(shown), std::ios::binary);
    if (!in) return {{shown, "", "", "cannot read the build list"}};
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string text = ss.str();
    json doc;
    try {
        doc = detail::parseBoundedJson(text);
    } catch (const detail::BoundedJsonError& e) {
        return {{shown, "", "", e.where.empty() ? "not valid JSON: " + e.detail : "not valid JSON at " + e.where}};
    }
    if (!doc.is_object() || !doc.contains("scenes") || !doc["scenes"].is_array())
        return {{shown, "", "", "the build list is { \"scenes\": [ { \"name\": ..., \"file\": ... } ] }"}};
    // Cleared only once the document has the right shape, so an unreadable or malformed list
    // leaves the earlier one in place.
    list_.clear();
    std::set<std::string> seen;
    for (const json& e : doc["scenes"]) {
        if (!e.is_object() || !e.contains("name") || !e["name"].is_string() || !e.contains("file") || !e["file"].is_string()) {
            errors.push_back({shown, "", "", "each scene needs a \"name\" and a \"file\""});
            continue;
        }
        std::string name = e["name"].get<std::string>();
        // The first entry of a name wins; a later one is reported and not registered.
        if (!seen.insert(name).second) {
            errors.push_back({shown, "", "", "scene \"" + name + "\" is listed twice"});
            continue;
        }
        // Paths in the list start at the scenes folder: "menu.json" becomes "scenes/menu.json",
        // which resolve() then places under the asset folder.
        fs::path file = fs::path("scenes") / e["file"].get<std::string>();
        list_.push_back({name, file});
        // The file is read when the world calls this function, not at registration. It captures
        // this, so the SceneFiles must outlive every load of these scenes; name and file are
        // copies.
        w.addScene(name, [this, file, name](World& world, Scene&) {
            // Replaced on each load, so it is empty after a good one. On faults build() has
            // already removed its objects, and what remains is to log the reasons.
            lastLoadErrors_ = build(world, file);
            for (const SceneError& err : lastLoadErrors_) log::error("{}", err.text());
            if (!lastLoadErrors_.empty()) log::error("scene \"{}\" was not started: its file has errors", name);
        });
    }
    return errors;
}

// Covers the scenes that registerBuildList accepted, so before that call the result is empty. Each
// scene gets its own world, and a fault in a prefab that several scenes use is reported for each
// of them.
std::vector<SceneError> SceneFiles::checkAll() {
    std::vector<SceneError> all;
    for (const auto& e : list_) {
        auto errs = check(e.file);
        all.insert(all.end(), errs.begin(), errs.end());
    }
    return all;
}

}  // namespace ds
