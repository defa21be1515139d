/*
 * Switches the world from one scene to another, either in a single call or spread over several
 * frames. Both routes read text, parse it to JSON, let a SceneLoader stage the objects, and reach
 * Activate only once Finish has succeeded, so a failed load leaves the active scene running.
 * Requests made during a frame are only recorded; EndOfFrame carries them out, a pending immediate
 * load taking precedence over the background one. At most one background load exists, held in
 * async_ with its caller-visible state in asyncOp_. Finished documents are freed on a worker
 * thread through dropping_.
 */
#include "platform/scene/SceneManager.h"

#include <filesystem>
#include <future>
#include <optional>

#include "platform/scene/SceneLoader.h"
#include "platform/scene/World.h"
#include "platform/services/Files.h"
#include "platform/services/Json.h"
#include "platform/services/Log.h"
#include "platform/services/Resources.h"

namespace engine {
namespace {
constexpr std::size_t kMaxSceneBytes = 16u << 20;
constexpr std::size_t kMaxBuildListBytes = 64u << 10;

// The name must be longer than the suffix: "a.json" counts as a file, a bare ".json" does not.
bool IsFile(std::string_view s) { return s.size() > 5 && s.substr(s.size() - 5) == ".json"; }
} // namespace

// One load in progress. Members are destroyed in reverse order, so the loader, which keeps
// pointers into the document and the scene, goes before both.
struct SceneManager::Job {
    std::unique_ptr<Scene> scene;
    Json document;
    std::unique_ptr<SceneLoader> loader;
    bool finished = false;
    // A background load parses its file on a worker thread from the request on; the first end
    // of frame after it takes the result (waiting if need be, so loads take the same frames on
    // every run) and starts building.
    std::future<std::pair<std::optional<Json>, std::string>> parsing;
    std::string file, requested;
    int buildIndex = -1;
    const std::string& name() const { return scene ? scene->name() : requested; }
};

// An empty scene stands in from the start, so active_ is never null and the first Activate has
// something to unload.
SceneManager::SceneManager(World& world) : world_(world), active_(std::make_unique<Scene>()) {
    active_->name_ = "Untitled";
}

SceneManager::~SceneManager() {
    if (dropping_.valid()) dropping_.wait();
}

// Call this after Activate has released the loader, since the loader points into the document
// being moved away here.
void SceneManager::DropOffThread(std::unique_ptr<Job> job) {
    if (!job) return;
    if (dropping_.valid()) dropping_.wait();
    dropping_ = std::async(std::launch::async, [document = std::move(job->document)]() mutable {
        // Moving the capture into a local frees the nodes when the lambda body ends, on the
        // worker, not whenever the task's shared state is released.
        Json gone = std::move(document);
    });
}

bool SceneManager::LoadBuildList(std::string_view resourcePath) {
    auto text = Resources::LoadText(resourcePath, kMaxBuildListBytes);
    if (!text) return false;
    std::string why;
    auto json = ParseJson(*text, &why);
    if (!json || !json->is_object() || !json->contains("scenes") || !(*json)["scenes"].is_array()) {
        Log::Error(std::string(resourcePath) + ": expected {\"scenes\": [\"scenes/Name.json\", ...]} " + why);
        return false;
    }
    // Entries are collected aside, so one bad entry rejects the whole list and leaves the previous
    // build_ in place.
    std::vector<BuildEntry> entries;
    for (const Json& s : (*json)["scenes"]) {
        if (!s.is_string() || !IsFile(s.get<std::string>())) {
            Log::Error(std::string(resourcePath) + ": every entry is a scene file path ending in .json");
            return false;
        }
        const std::string file = s.get<std::string>();
        // "scenes/MainMenu.json" is stored under the name "MainMenu".
        entries.push_back({std::filesystem::path(file).stem().string(), file});
    }
    build_ = std::move(entries);
    return true;
}

int SceneManager::BuildIndexOf(std::string_view name) const {
    for (std::size_t i = 0; i < build_.size(); ++i)
        if (build_[i].name == name) return static_cast<int>(i);
    return -1;
}

// Only the latest request of a frame survives. An empty pending_ means no request, so an empty
// name withdraws an earlier one.
void SceneManager::LoadScene(std::string_view nameOrFile) {
    pending_ = std::string(nameOrFile);
}

void SceneManager::LoadScene(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= static_cast<int>(build_.size())) {
        Log::Error("Scene with build index " + std::to_string(buildIndex) + " is not in the build list");
        return;
    }
    pending_ = build_[static_cast<std::size_t>(buildIndex)].name;
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(std::string_view name) {
    auto op = std::make_shared<AsyncOperation>();
    auto job = std::make_unique<Job>();
    // The text is read on the calling thread; only parsing moves to the worker. A failed read
    // returns here, before CancelAsync, so a background load already under way carries on.
    std::optional<std::string> text = ReadScene(name, job->file, job->buildIndex);
    if (!text) {
        op->failed = true;
        op->isDone = true;
        return op;
    }
    job->requested = std::string(name);
    // Parsing the level file is the largest single piece of a load: off the frame.
    job->parsing = std::async(std::launch::async, [text = std::move(*text)] {
        std::string why;
        std::optional<Json> doc = ParseJson(text, &why);
        return std::make_pair(std::move(doc), std::move(why));
    });
    // One background load at a time: the newer request wins.
    CancelAsync(job->requested);
    async_ = std::move(job);
    asyncOp_ = op;
    return op;
}

std::optional<std::string> SceneManager::ReadScene(std::string_view nameOrFile, std::string& file, int& buildIndex) {
    std::optional<std::string> text;
    buildIndex = -1;
    // A path loads even when its stem is not in the build list, keeping build index -1, whereas a
    // plain name must be listed. A file on disk is preferred over a resource with the same path.
    if (IsFile(nameOrFile)) {
        file = std::string(nameOrFile);
        std::string why;
        // A path given on the command line, or a resource path.
        if (std::filesystem::exists(file)) text = ReadFileLimited(file, kMaxSceneBytes, &why);
        else text = Resources::LoadText(file, kMaxSceneBytes);
        if (!text) {
            Log::Error("Cannot load scene file " + file + (why.empty() ? "" : ": " + why));
            return std::nullopt;
        }
        buildIndex = BuildIndexOf(std::filesystem::path(file).stem().string());
    } else {
        buildIndex = BuildIndexOf(nameOrFile);
        if (buildIndex < 0) {
            Log::Error("Scene '" + std::string(nameOrFile) + "' couldn't be loaded because it has not been added to the build list");
            return std::nullopt;
        }
        file = build_[static_cast<std::size_t>(buildIndex)].file;
        text = Resources::LoadText(file, kMaxSceneBytes);
    }
    return text;
}

std::unique_ptr<SceneManager::Job> SceneManager::Begin(std::string_view nameOrFile) {
    std::string file;
    int buildIndex = -1;
    std::optional<std::string> text = ReadScene(nameOrFile, file, buildIndex);
    if (!text) return nullptr;
    return BeginFromText(*text, file, buildIndex);
}

std::unique_ptr<SceneManager::Job> SceneManager::BeginFromText(std::string_view text, const std::string& file,
                                                               int buildIndex) {
    auto job = std::make_unique<Job>();
    job->file = file;
    job->buildIndex = buildIndex;
    std::string why;
    std::optional<Json> doc = ParseJson(text, &why);
    // The document must reach its final place before StartBuilding, because the loader keeps
    // pointers to its nodes. The job lives on the heap, so passing its unique_ptr around does not
    // move them.
    if (doc) job->document = std::move(*doc);
    return StartBuilding(*job, doc.has_value(), why) ? std::move(job) : nullptr;
}

bool SceneManager::StartBuilding(Job& job, bool parsed, const std::string& why) {
    if (!parsed) {
        Log::Error(job.file + ": not valid JSON: " + why);
        return false;
    }
    job.scene = std::make_unique<Scene>();
    job.scene->file_ = job.file;
    job.scene->buildIndex_ = job.buildIndex;
    job.loader = std::make_unique<SceneLoader>(world_, job.file, job.scene.get());
    if (!job.loader->BeginScene(job.document)) {
        Log::Error(job.loader->error());
        return false;
    }
    job.scene->name_ = job.loader->sceneName();
    return true;
}

// Takes the scene and loader out of the job, leaving only the document for DropOffThread. The job
// must have passed Finish.
void SceneManager::Activate(Job& job) {
    // The old scene goes first (OnDisable, OnDestroy), then the new one wakes in hierarchy order.
    world_.UnloadScene(*active_);
    active_ = std::move(job.scene);
    // Needs the loader alive and runs before any root is attached, so prepared work is under way
    // when components wake.
    job.loader->PrepareLoaded();
    // Copied because the loader that owns the list is released before the roots are attached.
    const std::vector<SceneObject*> roots = job.loader->roots();
    job.loader.reset();
    for (SceneObject* r : roots)
        if (!r->IsDestroyed()) world_.Attach(*r);
    // A copy: a listener may add or remove listeners.
    const auto listeners = listeners_;
    for (const auto& [id, fn] : listeners) fn(*active_);
}

// Ids count up from 1 and are not reused, so removing an id twice cannot hit another listener.
int SceneManager::AddActivatedListener(std::function<void(const Scene&)> listener) {
    listeners_.emplace_back(nextListener_, std::move(listener));
    return nextListener_++;
}

void SceneManager::RemoveActivatedListener(int id) {
    std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
}

bool SceneManager::LoadNow(std::string_view nameOrFile) { return Complete(Begin(nameOrFile)); }

bool SceneManager::LoadNowFromText(std::string_view text, std::string_view file) {
    if (text.size() > kMaxSceneBytes) {
        Log::Error(std::string(file) + ": scene file larger than " + std::to_string(kMaxSceneBytes) + " bytes");
        return false;
    }
    return Complete(BeginFromText(text, std::string(file), -1));
}

// Builds everything in one call, with a budget of 1 << 30 objects. A fault returns before
// CancelAsync, so only a successful load displaces the background one.
bool SceneManager::Complete(std::unique_ptr<Job> job) {
    if (!job) return false;
    if (!job->loader->BuildSome(1 << 30) || !job->loader->Finish()) {
        Log::Error(job->loader->error());
        job->loader->Discard();
        return false;
    }
    CancelAsync(job->scene->name());
    Activate(*job);
    DropOffThread(std::move(job));
    return true;
}

void SceneManager::CancelAsync(const std::string& replacement) {
    if (!async_) return;
    Log::Warning("Background load of scene '" + async_->name() + "' cancelled: scene '" + replacement +
                 "' was asked for before it activated");
    // Its staged objects go without callbacks; they never joined the frame.
    if (async_->parsing.valid()) async_->parsing.wait();
    if (async_->loader) async_->loader->Discard();
    async_.reset();
    if (asyncOp_) asyncOp_->failed = asyncOp_->isDone = true;
    asyncOp_.reset();
}

// Advances loading by one step. With the default budget of 200, a background scene of 500
// childless roots builds 200, 200 and 100 objects in three calls, finishes in the third and
// activates in the fourth at the earliest.
void SceneManager::EndOfFrame() {
    if (!pending_.empty()) {
        const std::string name = std::move(pending_);
        // A moved-from string has unspecified contents, hence the clear. Doing it before LoadNow
        // keeps a LoadScene call made by a waking object for the next end of frame.
        pending_.clear();
        LoadNow(name);
        return;
    }
    if (!async_) return;
    Job& job = *async_;
    // get() leaves the future invalid, so this block runs once per load.
    if (job.parsing.valid()) {
        auto [doc, why] = job.parsing.get();
        if (doc) job.document = std::move(*doc);
        if (!StartBuilding(job, doc.has_value(), why)) {
            asyncOp_->failed = asyncOp_->isDone = true;
            async_.reset();
            asyncOp_.reset();
            return;
        }
    }
    SceneLoader& loader = *job.loader;
    if (!job.finished) {
        // Finish runs in the same step that builds the last root, and finished then keeps both
        // calls from being repeated.
        if (!loader.BuildSome(objectsPerFrame) || (loader.AllBuilt() && !loader.Finish())) {
            Log::Error(loader.error());
            loader.Discard();
            asyncOp_->failed = asyncOp_->isDone = true;
            async_.reset();
            asyncOp_.reset();
            return;
        }
        job.finished = loader.AllBuilt();
        asyncOp_->progress = 0.9f * (job.finished ? 1.0f : loader.BuildFraction());
        return; // activation waits for a later frame, so progress is seen below 1 first
    }
    // While the caller holds this false, the staged scene waits at progress 0.9 and is checked
    // again every frame.
    if (!asyncOp_->allowSceneActivation) return;
    auto op = asyncOp_;
    // Both members are emptied before Activate, so a LoadSceneAsync call from a waking object
    // starts a fresh load and does not cancel the one being activated.
    auto owned = std::move(async_);
    asyncOp_.reset();
    Activate(*owned);
    DropOffThread(std::move(owned));
    op->progress = 1.0f;
    op->isDone = true;
}

void SceneManager::UnloadAll() {
    if (async_) {
        // Staged objects are not attached to the world, so unloading the active scene would not
        // reach them; the loader has to discard them.
        if (async_->parsing.valid()) async_->parsing.wait();
        if (async_->loader) async_->loader->Discard();
        async_.reset();
    }
    world_.UnloadScene(*active_);
}

void LoadScene(std::string_view nameOrFile) { World::Current().scenes().LoadScene(nameOrFile); }
void LoadScene(int buildIndex) { World::Current().scenes().LoadScene(buildIndex); }
std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name) {
    return World::Current().scenes().LoadSceneAsync(name);
}
Scene& GetActiveScene() { return World::Current().activeScene(); }

} // namespace engine
