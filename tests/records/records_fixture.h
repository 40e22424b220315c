// A fresh working folder with the data folders, clean record state, and
// message boxes answered and recorded instead of shown.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/state.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "records/state.h"
#include "support/message_boxes.h"

namespace records_test {

class RecordsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::CloseAllUnits();
        char pattern[] = "/tmp/records_test_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        oldCwd_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
        core::ResolveFolderPaths();
        for (const char* f : {"Hulls", "Motors", "Props", "Test"})
            std::filesystem::create_directory(dir_ + "/" + f);
    }
    void TearDown() override
    {
        platform::CloseAllUnits();
        std::filesystem::current_path(oldCwd_);
        std::filesystem::remove_all(dir_);
    }

    std::string Path(const std::string& relative) const { return dir_ + "/" + relative; }

    // A database closed before the test writes its file afresh: a fresh
    // file, not one another program changed while it was open.
    static void CloseFirst(int& unit)
    {
        if (unit > 0) platform::CloseUnit(unit);
        unit = 0;
    }

    // Read whole at once: the sweeps read files of thousands of records
    // after each of hundreds of runs, and a byte at a time through the
    // stream takes most of their time.
    static std::vector<std::uint8_t> FileBytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary | std::ios::ate);
        if (!in) return {};
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::max<std::streamoff>(0, in.tellg())));
        in.seekg(0);
        in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(0, in.gcount())));
        return bytes;
    }
    static void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes)
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    std::string dir_;
    std::filesystem::path oldCwd_;
    testsupport::MessageBoxRecorder boxRecorder_;
    std::vector<platform::MessageBoxRequest>& boxes_ = boxRecorder_.boxes;
};

// A record image built by hand, little-endian, to compare with the writers.
struct Image {
    explicit Image(std::size_t length) : b(length, 0) {}
    Image& i8(std::size_t at, int v) { b.at(at) = static_cast<std::uint8_t>(v); return *this; }
    Image& i16(std::size_t at, int v)
    {
        b.at(at) = static_cast<std::uint8_t>(v & 0xFF);
        b.at(at + 1) = static_cast<std::uint8_t>((v >> 8) & 0xFF);
        return *this;
    }
    Image& i32(std::size_t at, std::int64_t v)
    {
        for (int k = 0; k < 4; ++k) b.at(at + k) = static_cast<std::uint8_t>((v >> (8 * k)) & 0xFF);
        return *this;
    }
    Image& f32(std::size_t at, float v)
    {
        std::uint32_t u;
        std::memcpy(&u, &v, 4);
        return i32(at, u);
    }
    Image& text(std::size_t at, const std::string& s, std::size_t n)
    {
        for (std::size_t k = 0; k < n; ++k) b.at(at + k) = k < s.size() ? static_cast<std::uint8_t>(s[k]) : ' ';
        return *this;
    }
    std::vector<std::uint8_t> b;
};

}  // namespace records_test
