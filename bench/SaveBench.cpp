// What the checked, atomic save costs over the plainest durable write of the same bytes.
#include <memory>
#include <string>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include "TempDir.h"
#include "core/SaveData.h"
#include "core/VLK_SaveLoad.h"
#include "platform/services/DataDir.h"
#include "platform/services/Files.h"
#include "platform/services/Log.h"

namespace {

void UseSomeProgress(const TempDir& dir) {
    engine::DataDir::Set(dir.Path());
    SaveData::Instance = std::make_shared<SaveData>();
    SaveData::Instance->Level = 12;
    SaveData::Instance->Coins = 48210;
    SaveData::Instance->LevelReward[3] = true;
}

void BM_SaveProgress(benchmark::State& state) {
    TempDir dir;
    UseSomeProgress(dir);
    for (auto _ : state)
        if (!VLK_SaveLoad::SaveProgress()) state.SkipWithError("save failed");
}
BENCHMARK(BM_SaveProgress)->Unit(benchmark::kMicrosecond);

// open + write + fsync + close over the same file, no digest, no rename, no directory sync.
void BM_PlainWriteSameBytes(benchmark::State& state) {
    TempDir dir;
    UseSomeProgress(dir);
    VLK_SaveLoad::SaveProgress();
    const std::string bytes = engine::ReadFileLimited(VLK_SaveLoad::GetSavePath(), 1 << 20).value_or("");
    const std::string path = (dir / "plain.json").string();
    for (auto _ : state) {
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        bool ok = fd >= 0 && ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) &&
                  ::fsync(fd) == 0;
        if (fd >= 0 && ::close(fd) != 0) ok = false;
        if (!ok) state.SkipWithError("plain write failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_PlainWriteSameBytes)->Unit(benchmark::kMicrosecond);

// Start-up read of a normal save file: read, parse, apply, digest check.
void BM_LoadProgress(benchmark::State& state) {
    TempDir dir;
    UseSomeProgress(dir);
    VLK_SaveLoad::SaveProgress();
    engine::LogCapture quiet;
    for (auto _ : state) {
        SaveData::Instance = std::make_shared<SaveData>();
        VLK_SaveLoad::LoadProgress();
        quiet.Clear();
    }
}
BENCHMARK(BM_LoadProgress)->Unit(benchmark::kMicrosecond);

// The worst file the loader accepts for parsing: 1 MiB of members it ignores.
void BM_ApplyJsonHugeObject(benchmark::State& state) {
    std::string text = "{";
    for (int i = 0; text.size() < VLK_SaveLoad::kMaxSaveBytes - 32; ++i) text += "\"k" + std::to_string(i) + "\":1,";
    text += "\"Coins\":5}";
    for (auto _ : state) {
        SaveData record;
        std::string reason;
        benchmark::DoNotOptimize(VLK_SaveLoad::ApplyJson(record, text, &reason));
    }
}
BENCHMARK(BM_ApplyJsonHugeObject)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
