#pragma once
#include <string_view>
#include <vector>

#include "platform/services/Json.h"

namespace engine {

// Each event is one JSON line appended to <data dir>/analytics.jsonl,
// e.g. {"event":"level_start","level":3}.
namespace Analytics {
void LevelStart(int level);
void LevelComplete(int level);
void LevelFail(int level);
void ScreenVisit(std::string_view name);
} // namespace Analytics

// While alive, events are recorded here; they reach the file only if alsoWrite.
class AnalyticsCapture {
public:
    explicit AnalyticsCapture(bool alsoWrite = false);
    ~AnalyticsCapture();
    AnalyticsCapture(const AnalyticsCapture&) = delete;
    AnalyticsCapture& operator=(const AnalyticsCapture&) = delete;

    const std::vector<Json>& Events() const { return events_; }
    void Clear() { events_.clear(); }

private:
    friend void RecordAnalyticsEvent(const Json&, bool&);
    bool alsoWrite_;
    std::vector<Json> events_;
};

} // namespace engine
