#pragma once
#include <string>
#include <vector>

namespace engine {

class SceneObject;

// A loaded scene: its name, its place in the build list and its root objects in order.
class Scene {
public:
    const std::string& name() const { return name_; }
    const std::string& file() const { return file_; }
    int buildIndex() const { return buildIndex_; }
    const std::vector<SceneObject*>& rootObjects() const { return roots_; }

private:
    friend class World;
    friend class SceneLoader;
    friend class SceneManager;
    friend class Transform;
    std::string name_;
    std::string file_;
    int buildIndex_ = -1;
    std::vector<SceneObject*> roots_;
};

} // namespace engine
