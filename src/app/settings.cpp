#include "app/settings.h"

#include <cctype>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "core/state.h"
#include "core/typed_text.h"
#include "core/bitext.h"
#include "platform/files.h"
#include "platform/fortran_format.h"
#include "platform/msgbox.h"
#include "platform/text.h"

namespace app {

namespace {

// The field of a value: `width` characters after the "=" (fewer at the end
// of the line), blanks removed.
std::string Field(std::string_view value, std::size_t width)
{
    std::string packed;
    for (std::size_t i = 0; i < value.size() && i < width; ++i)
        if (value[i] != ' ')
            packed += value[i];
    return packed;
}

// An all-blank field reads as 0; anything but a sign and digits is refused.
std::optional<long> IntegerField(std::string_view value, std::size_t width)
{
    const std::string s = Field(value, width);
    if (s.empty())
        return 0L;
    std::size_t i = (s[0] == '+' || s[0] == '-') ? 1 : 0;
    if (i == s.size())
        return std::nullopt;
    for (std::size_t k = i; k < s.size(); ++k)
        if (!std::isdigit(static_cast<unsigned char>(s[k])))
            return std::nullopt;
    return std::stol(s);
}

// A real with an explicit point, or without one read with one implied
// decimal place ("25" is 2.5).
std::optional<float> RealField(std::string_view value, std::size_t width)
{
    const std::string s = Field(value, width);
    if (s.empty())
        return 0.0f;
    std::size_t i = (s[0] == '+' || s[0] == '-') ? 1 : 0;
    int digits = 0;
    bool point = false;
    for (std::size_t k = i; k < s.size(); ++k) {
        if (std::isdigit(static_cast<unsigned char>(s[k])))
            ++digits;
        else if (s[k] == '.' && !point)
            point = true;
        else
            return std::nullopt;
    }
    if (digits == 0)
        return std::nullopt;
    // The file holds a point whatever the desktop's locale.
    double v = platform::ReadDecimal(s).value_or(0.0);
    if (!point)
        v /= 10.0;
    return static_cast<float>(v);
}

void SetStartValues()
{
    core::LogEnabled = false;
    core::Colorscheme = 1;
    core::LineWeight = 2.0f;
    core::ScrFontCorr = 0;
    core::CapFontCorr = 0;
    core::SpeedUnits = 1;
    core::ShowMarkers = false;
    core::SmoothCurves = true;
    core::ShowStdDev = true;
    core::Language = 2;
    core::ProjectName.clear();
    core::StartupProjectName.clear();
    core::MonTest = 0;
}

void SetNoFileValues()
{
    core::Colorscheme = 1;
    core::LineWeight = 2.0f;
    core::ShowMarkers = false;
    core::SmoothCurves = false;
    core::Language = 1;
    core::StartupProjectName.clear();
}

void ReadLine(const std::string& raw)
{
    const std::string line = raw.substr(0, 260);
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos)
        return;
    const std::string key = line.substr(0, eq + 1);
    const std::string_view value = std::string_view(line).substr(eq + 1);
    const auto logical = [&](auto& target) { target = !value.empty() && value[0] == 'T'; };
    // Several settings are atomics (a run may read them while a dialog
    // changes them): the value is stored as the target's own type.
    const auto ranged = [&](auto& target, long low, long high) {
        const auto v = IntegerField(value, 1);
        using Value = decltype(target.load());
        if (v && *v >= low && *v <= high)
            target = static_cast<Value>(*v);
    };
    if (key == "Log=") {
        logical(core::LogEnabled);
    } else if (key == "Circ=") {
        logical(core::ShowMarkers);
    } else if (key == "Spline=") {
        logical(core::SmoothCurves);
    } else if (key == "CKO=") {
        logical(core::ShowStdDev);
    } else if (key == "Colorscheme=") {
        ranged(core::Colorscheme, 1, 3);
    } else if (key == "SpeedUnits=") {
        ranged(core::SpeedUnits, 1, 3);
    } else if (key == "Lang=") {
        ranged(core::Language, 1, 2);
    } else if (key == "ScrFontCorr=" || key == "CapFontCorr=") {
        if (const auto v = IntegerField(value, 2))
            (key[0] == 'S' ? core::ScrFontCorr : core::CapFontCorr) = static_cast<std::int8_t>(*v);
    } else if (key == "Linwght=") {
        if (const auto v = RealField(value, 4))
            core::LineWeight = *v;
    } else if (key == "FileP=") {
        const std::string name = platform::Cp1251ToUtf8(platform::TrimRight(value.substr(0, 128)));
        core::ProjectName = name;
        core::StartupProjectName = name;
    } else if (key == "MonTest=") {
        if (const auto v = IntegerField(value, 6))
            core::MonTest = static_cast<std::int32_t>(*v);
    }
}

// The language of the user's desktop, as the system's locale settings name
// it (LC_ALL, LC_MESSAGES, LANG, the first that is set): Russian (1) for a
// Russian one, English (2) otherwise.
int DesktopLanguage()
{
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value == nullptr || *value == '\0') continue;
        return std::string_view(value).substr(0, 2) == "ru" ? 1 : 2;
    }
    return 2;
}

// What the reading of the file found.
enum class SettingsRead { Read, Damaged, Unreadable };

// Sets the variables from the file; the no-file values when it is damaged
// or cannot be read (*reason then holds the system's reason).
SettingsRead ReadSettingsFile(int* reason)
{
    SetStartValues();
    if (!platform::FileExists(kSettingsFile)) {
        SetNoFileValues();
        return SettingsRead::Read;
    }
    std::string bytes;
    // A file that cannot be read (another user's, in a shared folder) is not
    // damaged: it is named with the reason.  One holding binary bytes is:
    // its values are not trusted.  Either way the no-file values apply.
    if (!platform::ReadWholeFile(kSettingsFile, bytes)) {
        SetNoFileValues();
        // The settings say the user's language, but cannot be read: the
        // desktop's says it then.
        core::Language = DesktopLanguage();
        *reason = platform::LastOpenError();
        return SettingsRead::Unreadable;
    }
    if (bytes.find('\0') != std::string::npos) {
        SetNoFileValues();
        return SettingsRead::Damaged;
    }
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos)
            end = bytes.size();
        std::string line = bytes.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        ReadLine(line);
        start = end + 1;
    }
    return SettingsRead::Read;
}

// Whether duvaro.ini is there and cannot be read: it holds another user's
// settings, and is not written over.
bool SettingsFileUnreadable()
{
    std::string bytes;
    return platform::FileExists(kSettingsFile) && !platform::ReadWholeFile(kSettingsFile, bytes);
}

}  // namespace

namespace {

// The settings file stood behind an unfinished put when it was read: the
// defaults were taken, and the file is read again once the start has
// finished the put.
bool g_awaitedAPut = false;

}  // namespace

bool SettingsAwaitedAPut()
{
    return g_awaitedAPut;
}

void ResetSettingsState()
{
    g_awaitedAPut = false;
}

void ReadSettings()
{
    // The settings are read before the start holds the folder and finishes
    // what a cut write left: a put for the file is noted, not finished, and
    // the file is not read while it stands.
    platform::FindStandingPuts(platform::CurrentFolder());
    int reason = 0;
    SettingsRead read = ReadSettingsFile(&reason);
    const bool awaiting = !g_awaitedAPut && read == SettingsRead::Unreadable && reason == platform::kUnfinishedPut;
    g_awaitedAPut = awaiting;
    if (awaiting) read = SettingsRead::Read;
    // The language read reaches the message boxes too.
    core::SetLanguage(core::Language);
    if (read == SettingsRead::Damaged)
        platform::ShowMessageBox(std::string(core::Tr("Файл настроек duvaro.ini повреждён. Приняты настройки по умолчанию.",
                                                      "The settings file duvaro.ini is damaged. Default settings are used.")),
                                 kSettingsFile, platform::MsgButtons::Ok, platform::MsgIcon::Exclamation);
    if (read == SettingsRead::Unreadable)
        platform::ShowMessageBox(
            std::string(core::Tr("Файл настроек duvaro.ini не может быть прочитан:",
                                 "The settings file duvaro.ini cannot be read:")) +
                core::ReasonLine(reason) +
                std::string(core::Tr("\rПриняты настройки по умолчанию. Файл не будет перезаписан при выходе.",
                                     "\rDefault settings are used. The file is not written over at exit.")),
            kSettingsFile, platform::MsgButtons::Ok, platform::MsgIcon::Exclamation);
}

std::string SettingsFileText()
{
    const auto tf = [](bool v) { return v ? "T" : "F"; };
    // F4.1 and I2 fields: ties round away from zero (2.25 is " 2.3"), and a
    // value too wide for its field is written as asterisks.
    const std::string lw = platform::FormatF(static_cast<double>(core::LineWeight), 4, 1);
    const auto i2 = [](int v) { return platform::FormatI(v, 2); };
    // The file keeps the name in code page 1251.  A name it cannot hold as
    // it is (a project opened from a file copied into the folder under such
    // a name) would come back as another name, so the remembered one stays.
    const std::string current = platform::TrimRight(core::ProjectName);
    const core::StoredText held = core::TextToStore(current);
    const bool faithful = held.accepted && platform::Cp1251ToUtf8(held.cp1251) == current;
    const bool useCurrent = !platform::TrimBoth(core::ProjectName).empty() && core::ProjectSaved && faithful;
    const std::string fileP = platform::TrimRight(useCurrent ? core::ProjectName : core::StartupProjectName);
    std::string text;
    const auto line = [&](const std::string& s) { text += s + "\r\n"; };
    line("AUTOMATICALLY GENERATED FILE. PLEASE DO NOT EDIT!");
    line(std::string("Log=") + tf(core::LogEnabled));
    line("Colorscheme=" + std::to_string(core::Colorscheme));
    line("Linwght=" + lw);
    line("ScrFontCorr=" + i2(core::ScrFontCorr));
    line("CapFontCorr=" + i2(core::CapFontCorr));
    line("SpeedUnits=" + std::to_string(core::SpeedUnits));
    line(std::string("Circ=") + tf(core::ShowMarkers));
    line(std::string("Spline=") + tf(core::SmoothCurves));
    line(std::string("CKO=") + tf(core::ShowStdDev));
    line("Lang=" + std::to_string(core::Language));
    line("FileP=" + platform::Utf8ToCp1251(fileP));
    line("MonTest=" + std::to_string(core::MonTest));
    return text;
}

bool WriteSettings()
{
    if (SettingsFileUnreadable())
        return true;
    // The settings the folder shares: every member reads and replaces them.
    return platform::WriteFileAtomically(kSettingsFile, SettingsFileText(), platform::WriteCount::Counted,
                                         platform::FileRights::FolderWriters);
}

}  // namespace app
