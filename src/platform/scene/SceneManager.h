#pragma once
// The build list and scene switching. Loads asked for during a frame happen at its end; a
// background load builds the new scene over several frames (progress 0..0.9), then activates
// it (progress 1).
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/Scene.h"

namespace engine {

class World;
class SceneLoader;

struct AsyncOperation {
    float progress = 0;
    bool isDone = false;
    bool failed = false;
    bool allowSceneActivation = true;
};

struct BuildEntry {
    std::string name; // the file's stem, also its "scene" member
    std::string file; // resource path, "scenes/MainMenu.json"
};

class SceneManager {
public:
    explicit SceneManager(World& world);
    ~SceneManager();

    // Reads assets/build.json ({"scenes": ["scenes/Consent.json", ...]}); false with an error line.
    bool LoadBuildList(std::string_view resourcePath = "build.json");
    void SetBuildList(std::vector<BuildEntry> entries) { build_ = std::move(entries); }
    const std::vector<BuildEntry>& buildList() const { return build_; }
    int BuildIndexOf(std::string_view name) const;

    // By build-list name, or a scene file path (ends in ".json").
    void LoadScene(std::string_view nameOrFile);
    void LoadScene(int buildIndex);
    std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name);
    // Loads and activates right now (start-up, tests). False with an error line on a fault.
    bool LoadNow(std::string_view nameOrFile);
    // The same from scene-file text; `file` names it in error lines (tests, fuzzing).
    bool LoadNowFromText(std::string_view text, std::string_view file);

    Scene& active() { return *active_; }
    // Called, in the order added, when a scene has become active (the trace writes a line).
    int AddActivatedListener(std::function<void(const Scene&)> listener);
    void RemoveActivatedListener(int id);

    void EndOfFrame();
    void UnloadAll();
    // Objects a load may build in one frame of a background load.
    int objectsPerFrame = 200;

private:
    struct Job;
    // The scene's file and text; nullopt with an error line when there is none.
    std::optional<std::string> ReadScene(std::string_view nameOrFile, std::string& file, int& buildIndex);
    std::unique_ptr<Job> Begin(std::string_view nameOrFile);
    // Stages the parsed job.document; `parsed` false: the file was not JSON (`why`).
    bool StartBuilding(Job& job, bool parsed, const std::string& why);
    std::unique_ptr<Job> BeginFromText(std::string_view text, const std::string& file, int buildIndex);
    bool Complete(std::unique_ptr<Job> job);
    void Activate(Job& job);
    // A loaded scene's parsed file is tens of thousands of small nodes: freed on a worker
    // thread, not in the frame that activates the scene. The previous one is waited for first.
    void DropOffThread(std::unique_ptr<Job> job);
    // Drops a staged background load (warning line); its operation reads failed and done.
    void CancelAsync(const std::string& replacement);

    World& world_;
    std::vector<BuildEntry> build_;
    std::unique_ptr<Scene> active_;
    std::string pending_;
    std::unique_ptr<Job> async_;
    std::shared_ptr<AsyncOperation> asyncOp_;
    std::future<void> dropping_;
    std::vector<std::pair<int, std::function<void(const Scene&)>>> listeners_;
    int nextListener_ = 1;
};

// Shorthands for game code.
void LoadScene(std::string_view nameOrFile);
void LoadScene(int buildIndex);
std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name);
Scene& GetActiveScene();

} // namespace engine
