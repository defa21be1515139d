/*
 * Builds small JSON events and passes each one first to the live captures and then, if still
 * wanted, as a line to a file in the data folder. Captures enter their own address in a static
 * list when built and take it out when destroyed, which is why they cannot be copied.
 */
#include "platform/services/Analytics.h"

#include <algorithm>

#include "platform/services/DataDir.h"
#include "platform/services/Files.h"
#include "platform/services/Log.h"

namespace engine {
namespace {

std::vector<AnalyticsCapture*>& Captures() {
    static std::vector<AnalyticsCapture*> captures;
    return captures;
}

} // namespace

// Hands the event to every live capture; clears `write` if none of them wants the file.
void RecordAnalyticsEvent(const Json& event, bool& write) {
    bool anyWrites = false;
    for (AnalyticsCapture* c : Captures()) {
        c->events_.push_back(event);
        anyWrites = anyWrites || c->alsoWrite_;
    }
    // With no capture alive, write keeps the value the caller gave it. With two whose flags are
    // false and true it becomes true, so one is enough to let the event through.
    if (!Captures().empty()) write = anyWrites;
}

namespace {

void Send(Json event) {
    bool write = true;
    RecordAnalyticsEvent(event, write);
    if (!write) return;
    const std::filesystem::path path = DataDir::Get() / "analytics.jsonl";
    // AppendLine refuses text that holds a newline, so the event has to be dumped on a single
    // line.
    if (!AppendLine(path, DumpJson(event, -1)))
        Log::Warning("Analytics: cannot append to " + path.string());
}

void LevelEvent(const char* name, int level) {
    Json event = Json::object();
    event["event"] = name;
    event["level"] = level;
    Send(std::move(event));
}

} // namespace

namespace Analytics {
void LevelStart(int level) { LevelEvent("level_start", level); }
void LevelComplete(int level) { LevelEvent("level_complete", level); }
void LevelFail(int level) { LevelEvent("level_fail", level); }

void ScreenVisit(std::string_view name) {
    Json event = Json::object();
    event["event"] = "screen_visit";
    event["screen"] = std::string(name);
    Send(std::move(event));
}
} // namespace Analytics

AnalyticsCapture::AnalyticsCapture(bool alsoWrite) : alsoWrite_(alsoWrite) { Captures().push_back(this); }

AnalyticsCapture::~AnalyticsCapture() {
    auto& list = Captures();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

} // namespace engine
