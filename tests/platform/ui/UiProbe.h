/*
 * Turns calls made on a component into text a test can compare: each bound method of UiProbe
 * appends its label, name and argument to one list shared by all probes, which TakeCalls hands
 * over and empties. RegisterForTests registers the types and drops calls left from an earlier
 * test.
 */
#pragma once
// A component that records the calls bound UI actions make on it.
#include <string>
#include <vector>

#include "platform/scene/Reflect.h"
#include "platform/ui/UiTypes.h"

namespace uitest {

inline std::vector<std::string> gCalls;

inline std::vector<std::string> TakeCalls() { return std::exchange(gCalls, {}); }

class UiProbe : public engine::Component {
    TRIFORM_COMPONENT(UiProbe, engine::Component)
public:
    std::string label = "probe";

    void Ping() { gCalls.push_back(label + ".Ping"); }
    void TakeInt(int v) { gCalls.push_back(label + ".Int " + std::to_string(v)); }
    void TakeFloat(float v) { gCalls.push_back(label + ".Float " + Short(v)); }
    void Say(std::string s) { gCalls.push_back(label + ".Say " + s); }

    static void Describe(engine::TypeBuilder<UiProbe>& t) {
        t.Field("label", &UiProbe::label)
            .Method("Ping", &UiProbe::Ping)
            .Method("TakeInt", &UiProbe::TakeInt)
            .Method("TakeFloat", &UiProbe::TakeFloat)
            .Method("Say", &UiProbe::Say);
    }

private:
    // Trims the six decimals of std::to_string: 1.5 gives "1.500000", then "1.5"; 10 gives
    // "10.000000", then "10.", then "10". The dot stops the trimming, so zeros before it survive.
    static std::string Short(float v) {
        std::string s = std::to_string(v);
        s.erase(s.find_last_not_of('0') + 1);
        if (s.back() == '.') s.pop_back();
        return s;
    }
};

inline void RegisterForTests() {
    engine::RegisterUiTypes();
    engine::TypeRegistry::Register<UiProbe>();
    gCalls.clear();
}

} // namespace uitest
