// Points the data dir at a scratch folder for the whole test run, so no test can
// touch the player's real data even if it forgets to set its own folder.
#include <memory>

#include <gtest/gtest.h>

#include "TempDir.h"
#include "platform/services/DataDir.h"

namespace {

class ScratchDataDir : public testing::Environment {
public:
    void SetUp() override {
        dir_ = std::make_unique<TempDir>();
        engine::DataDir::Set(dir_->Path() / "data");
    }
    void TearDown() override { dir_.reset(); }

private:
    std::unique_ptr<TempDir> dir_;
};

[[maybe_unused]] testing::Environment* const scratchDataDir =
    testing::AddGlobalTestEnvironment(new ScratchDataDir);

} // namespace
