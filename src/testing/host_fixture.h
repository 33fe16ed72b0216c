#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "host/headless/headless_host.h"

namespace pw::testing {

// A fresh folder under the system temp folder, removed with the object.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }

  private:
    std::filesystem::path path_;
};

// The whole content of a file ("" when it cannot be read), and a file replaced by bytes.
std::string ReadBytes(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, std::string_view bytes);

// The source tree (for Data/ and fixtures), from PW_SOURCE_DIR or the build's own knowledge.
std::filesystem::path SourceDir();

// A headless host in fresh data and cache folders, with the game's resources.
class HostFixture : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    HeadlessOptions DefaultOptions() const;
    // Recreates the host, e.g. after changing options; the data folder is kept.
    void Restart(HeadlessOptions options);
    void Restart() { Restart(DefaultOptions()); }

    HeadlessHost& host() { return *host_; }
    FrameLoop& loop() { return host_->loop(); }

    std::unique_ptr<TempDir> dir_;
    std::unique_ptr<HeadlessHost> host_;
};

}  // namespace pw::testing
