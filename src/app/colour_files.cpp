#include "app/colour_files.h"

#include <cstdint>
#include <cstdio>

#include "charts/colors.h"
#include "charts/state.h"
#include "core/bitext.h"
#include "core/state.h"
#include "platform/byte_order.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "platform/text.h"

namespace app {

namespace {

constexpr const char* kColorDat = "Color.dat";
constexpr const char* kColorTxt = "Color.txt";
constexpr std::size_t kEntrySize = 204;
constexpr std::size_t kNameSize = 64;

std::int32_t GetInt32(const std::string& in, std::size_t at)
{
    return static_cast<std::int32_t>(platform::GetLe32(reinterpret_cast<const std::uint8_t*>(in.data()) + at));
}

// A name field that holds nothing but zero bytes or blanks.
bool Unnamed(std::string_view name)
{
    for (char c : name)
        if (c != '\0' && c != ' ')
            return false;
    return true;
}

std::string_view ElementName(const charts::ColorElement& e)
{
    return core::Language == 2 ? e.EnglishName.View() : e.RussianName.View();
}

std::string_view EntryName(const std::string& bytes, std::size_t entryStart)
{
    const std::size_t offset = core::Language == 2 ? kNameSize : 0;
    return std::string_view(bytes).substr(entryStart + offset, kNameSize);
}

void TakeColours(charts::ColorElement& e, const std::string& bytes, std::size_t entryStart)
{
    for (int s = 1; s <= 3; ++s)
        e.SchemeRgb[s] = GetInt32(bytes, entryStart + 192 + 4 * static_cast<std::size_t>(s - 1));
}

void ReportDamagedFile()
{
    platform::ShowMessageBox("Wrong file format or file is corrupted.\rLoading default colors.", kColorDat,
                             platform::MsgButtons::Ok, platform::MsgIcon::Stop);
}

// A Color.dat that cannot be read (another user's, in a shared folder) is
// not damaged: it is named with the system's reason.
void ReportUnreadableFile(int reason)
{
    platform::ShowMessageBox(
        std::string(core::Tr("Файл Color.dat не может быть прочитан:", "The file Color.dat cannot be read:")) +
            core::ReasonLine(reason) +
            std::string(core::Tr("\rПриняты цвета по умолчанию. Файлы цветов не будут перезаписаны при выходе.",
                                 "\rLoading default colors. The colour files are not written over at exit.")),
        kColorDat, platform::MsgButtons::Ok, platform::MsgIcon::Stop);
}

// Whether Color.dat is there and cannot be read: it holds another user's
// colours, and neither it nor Color.txt, its listing, is written over.
bool ColourFileUnreadable()
{
    std::string bytes;
    return platform::FileExists(kColorDat) && !platform::ReadWholeFile(kColorDat, bytes);
}

}  // namespace

std::string ColorDatBytes()
{
    const auto lock = charts::LockColorTable();
    platform::ByteWriter out;
    out.I4(charts::kColorElementCount);
    for (int e = 1; e <= charts::kColorElementCount; ++e) {
        const charts::ColorElement& element = charts::ColorTable[e];
        out.Text(element.RussianName.View());
        out.Text(element.EnglishName.View());
        out.Text(std::string(kNameSize, ' '));
        for (int s = 1; s <= 3; ++s)
            out.I4(element.SchemeRgb[s]);
    }
    return out.Bytes();
}

std::string ColorTxtBytes()
{
    const auto lock = charts::LockColorTable();
    std::string out = "\r\n";
    for (int e = 1; e <= charts::kColorElementCount; ++e) {
        const charts::ColorElement& element = charts::ColorTable[e];
        char number[8];
        std::snprintf(number, sizeof number, "%2d", e);
        out += "\r\n";
        out += std::string(" ") + number + "  " + element.RussianName.Trimmed() + "  " + element.EnglishName.Trimmed() + "\r\n";
        for (int s = 1; s <= 3; ++s) {
            int r, g, b;
            charts::UnpackRgb(element.SchemeRgb[s], r, g, b);
            char buf[32];
            std::snprintf(buf, sizeof buf, "   %3d,%3d,%3d,", r, g, b);
            out += buf;
        }
        out += "\r\n";
    }
    return out;
}

bool SaveColors(int* reason, std::string* file)
{
    if (reason != nullptr) *reason = 0;
    if (ColourFileUnreadable())
        return true;
    // Color.txt lists what Color.dat holds: where Color.dat keeps its old
    // colours, so does its listing.  Nothing is written after the failed
    // file either, so the file layer's last refusal, which the box reads
    // for the file and its owner, is still that file's.  Both are the
    // colours the folder shares: every member reads and replaces them.
    const bool dat = platform::WriteFileAtomically(kColorDat, ColorDatBytes(), platform::WriteCount::Counted,
                                                   platform::FileRights::FolderWriters);
    const bool txt = dat && platform::WriteFileAtomically(kColorTxt, ColorTxtBytes(), platform::WriteCount::Counted,
                                                          platform::FileRights::FolderWriters);
    if (reason != nullptr) *reason = dat && txt ? 0 : platform::LastWriteError();
    if (file != nullptr && !(dat && txt)) *file = !dat ? kColorDat : kColorTxt;
    return dat && txt;
}

void LoadColors()
{
    if (!platform::FileExists(kColorDat))
        return;
    std::string bytes;
    if (!platform::ReadWholeFile(kColorDat, bytes)) {
        ReportUnreadableFile(platform::LastOpenError());
        return;
    }
    if (bytes.size() < 4) {
        ReportDamagedFile();
        return;
    }
    const std::int32_t count = GetInt32(bytes, 0);
    if (count <= 0)
        return;
    // Entries wholly in the file; an entry cut short is not used.
    const std::size_t whole = (bytes.size() - 4) / kEntrySize;
    const std::size_t usable = std::min<std::size_t>(whole, static_cast<std::size_t>(count));
    auto lock = charts::LockColorTable();
    for (int e = 1; e <= charts::kColorElementCount; ++e) {
        charts::ColorElement& element = charts::ColorTable[e];
        const std::string_view name = ElementName(element);
        if (Unnamed(name)) {
            // Unnamed elements cannot be told apart by name: each takes the
            // entry at its own position, when that one is unnamed as well.
            const std::size_t k = static_cast<std::size_t>(e);
            if (k <= usable) {
                const std::size_t start = 4 + (k - 1) * kEntrySize;
                if (Unnamed(EntryName(bytes, start)))
                    TakeColours(element, bytes, start);
            }
            continue;
        }
        for (std::size_t k = 1; k <= usable; ++k) {
            const std::size_t start = 4 + (k - 1) * kEntrySize;
            if (EntryName(bytes, start) == name) {
                TakeColours(element, bytes, start);
                break;
            }
        }
    }
    lock.unlock();
    if (usable < static_cast<std::size_t>(count))
        ReportDamagedFile();
}

}  // namespace app
