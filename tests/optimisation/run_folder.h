// A fixture for the tests of a long run: a folder of its own as the current
// folder (the runs write Log.txt and OptiProps.txt there) and a fresh main
// window; a run still going at the end is stopped and waited for.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/run.h"
#include "core/state.h"
#include "platform/frame.h"

namespace runfolder {

class RunFolderTest : public ::testing::Test {
protected:
    explicit RunFolderTest(const std::string& name) : name_(name) {}

    void SetUp() override
    {
        saved_ = std::filesystem::current_path();
        folder_ = std::filesystem::temp_directory_path() / (name_ + "_" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        std::filesystem::current_path(folder_);
        platform::CloseFrame();
        platform::OpenChildWindow(core::MainUnit, "main");
    }
    void TearDown() override
    {
        core::StopLongRunAndWait();
        platform::CloseFrame();
        std::filesystem::current_path(saved_);
        std::filesystem::remove_all(folder_);
    }

    std::filesystem::path saved_, folder_;

private:
    std::string name_;
};

}  // namespace runfolder
