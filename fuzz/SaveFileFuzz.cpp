// The save file's parse-and-apply path on arbitrary bytes, plus the writer round trip.
#include <cstdint>
#include <string>

#include "core/SaveData.h"
#include "core/VLK_SaveLoad.h"

namespace {

bool SameValues(const SaveData& a, const SaveData& b) {
    return a.Level == b.Level && a.Coins == b.Coins && a.Gems == b.Gems && a.Robots == b.Robots &&
           a.LevelReward == b.LevelReward && a.LinkTrue == b.LinkTrue && a.hashOfSaveData == b.hashOfSaveData;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The loader refuses larger files before parsing.
    if (size > VLK_SaveLoad::kMaxSaveBytes) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    SaveData record;
    std::string reason;
    if (!VLK_SaveLoad::ApplyJson(record, text, &reason)) {
        if (reason.empty()) __builtin_trap(); // every refusal must say why
        return 0;
    }
    // What loading does next: the digest over the record's own text.
    SaveData digestCopy(record.Level, record.Coins, record.Gems, record.Robots, record.LevelReward, record.LinkTrue);
    const std::string digest = VLK_SaveLoad::HashGenerator(VLK_SaveLoad::RecordText(digestCopy));
    if (digest.size() != 64) __builtin_trap();

    // Whatever was accepted must be written back and read again unchanged.
    SaveData again;
    if (!VLK_SaveLoad::ApplyJson(again, VLK_SaveLoad::RecordText(record), &reason) || !SameValues(record, again))
        __builtin_trap();
    return 0;
}
