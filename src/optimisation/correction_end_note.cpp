#include "optimisation/correction_end_note.h"

#include <cerrno>
#include <cstddef>
#include <string>
#include <vector>

#include "core/bitext.h"
#include "core/state.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "platform/text.h"
#include "records/databases.h"
#include "records/state.h"

namespace optimisation {

namespace {

// The entry this run added and has not taken out yet; empty when none.
std::string openEntry;
// Whether the note held entries of earlier ends when this one was added.
bool othersStood = false;
// Tells two ends of one second apart.
int entriesMade = 0;

constexpr char kField = '\t';

// A text as one field of an entry: no tab and no line end in it.
std::string Field(std::string text)
{
    for (char& c : text)
        if (c == kField || c == '\n' || c == '\r')
            c = ' ';
    return text;
}

std::vector<std::string> Split(const std::string& text, char at)
{
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (;;) {
        const std::size_t end = text.find(at, from);
        parts.push_back(text.substr(from, end == std::string::npos ? std::string::npos : end - from));
        if (end == std::string::npos)
            return parts;
        from = end + 1;
    }
}

// The note's entries, one a line; false when the note is there and cannot
// be read (reason: the system's).
bool ReadEntries(const std::string& path, std::vector<std::string>& entries, int& reason)
{
    entries.clear();
    reason = 0;
    if (!platform::FileExists(path))
        return true;
    std::string bytes;
    if (!platform::ReadWholeFile(path, bytes)) {
        reason = platform::LastOpenError();
        return false;
    }
    for (std::string& line : Split(bytes, '\n'))
        if (!line.empty())
            entries.push_back(std::move(line));
    return true;
}

bool WriteEntries(const std::string& path, const std::vector<std::string>& entries)
{
    if (entries.empty())
        return platform::DeleteFile(path) || !platform::FileExists(path);
    std::string bytes;
    for (const std::string& entry : entries)
        bytes += entry + "\n";
    return platform::WriteFileAtomically(path, bytes, platform::WriteCount::Note);
}

void TellNoteNotWritten(const std::string& path, int reason)
{
    std::string text =
        std::string(core::Tr("Подбор винта не сохранён: не удалось записать заметку, которая должна попасть на диск "
                             "до записи базы винтов и базы замеров:\r",
                             "The fit of the prop was not saved: the note that must reach the disk before the prop "
                             "database and the tests database are written could not be written:\r")) +
        path + core::ReasonLine(reason);
    if (reason == ENOSPC || reason == EDQUOT)
        text += std::string(core::Tr("\rОсвободите место на диске и повторите команду.",
                                     "\rFree some space on the disk and give the command once more."));
    platform::ShowMessageBox(text, std::string(core::Tr(core::kErrorCaption)), platform::MsgButtons::Ok,
                             platform::MsgIcon::Stop);
}

// One entry as the start-up box tells it; its fields as BeginCorrectionEnd
// wrote them: the time, the prop, the number of tests, the two files.
std::string EntryText(const std::string& entry)
{
    std::vector<std::string> f = Split(entry, kField);
    f.resize(6);
    return std::string(core::Tr("Коррекция винта \"", "Tests > Prop Correction of the prop \"")) + f[2] +
           std::string(core::Tr("\" (", "\" (")) + f[1] +
           std::string(core::Tr(") была прервана, когда сохраняла подбор: серия винта в файле\r",
                                ") was cut short while it saved the fit: the prop's series in\r")) +
           f[4] + std::string(core::Tr("\rи замеры её выборки (" , "\rand the ")) + f[3] +
           std::string(core::Tr(") в файле\r", " tests of its sample in\r")) + f[5] +
           std::string(core::Tr("\rмогут не согласоваться: в одном файле может быть подбор, а в другом нет. "
                                "Повторите команду Замеры > Коррекция винта для этого винта и сохраните подбор.",
                                "\rmay not agree: the one may hold the fit and the other not. Give Tests > Prop "
                                "Correction of this prop once more and save its fit."));
}

}  // namespace

std::string CorrectionEndNotePath()
{
    return platform::TrimRight(core::FolderPaths.Test) + kCorrectionEndNote;
}

bool BeginCorrectionEnd(const std::string& propName, int tests)
{
    const std::string path = CorrectionEndNotePath();
    std::vector<std::string> entries;
    int reason = 0;
    if (!ReadEntries(path, entries, reason)) {
        TellNoteNotWritten(path, reason);
        return false;
    }
    const std::string entry = std::to_string(++entriesMade) + kField + Field(platform::LocalTimeText()) + kField +
                              Field(platform::TrimRight(propName)) + kField + std::to_string(tests) + kField +
                              Field(*records::PropDatabase().dbPath) + kField +
                              Field(platform::TrimRight(records::TestDbPath));
    entries.push_back(entry);
    if (!WriteEntries(path, entries)) {
        TellNoteNotWritten(path, platform::LastWriteError());
        return false;
    }
    openEntry = entry;
    othersStood = entries.size() > 1;
    return true;
}

void EndCorrectionEnd()
{
    if (openEntry.empty())
        return;
    const std::string path = CorrectionEndNotePath();
    // This end's entry alone: the note goes.  A note that cannot be
    // removed, read or written again keeps the entry: the next start names
    // an end that may not have been cut, which its box allows.
    if (!othersStood) {
        if (platform::DeleteFile(path))
            openEntry.clear();
        return;
    }
    std::vector<std::string> entries;
    int reason = 0;
    if (!ReadEntries(path, entries, reason))
        return;
    std::vector<std::string> others;
    for (std::string& entry : entries)
        if (entry != openEntry)
            others.push_back(std::move(entry));
    if (WriteEntries(path, others))
        openEntry.clear();
}

bool CorrectionEndOpen()
{
    return !openEntry.empty();
}

void NameCutCorrectionEnds()
{
    const std::string path = CorrectionEndNotePath();
    std::vector<std::string> entries;
    int reason = 0;
    if (!ReadEntries(path, entries, reason)) {
        platform::ShowMessageBox(
            std::string(core::Tr("Коррекция винта, прерванная при сохранении подбора, оставила заметку, которую "
                                 "не удалось прочитать:\r",
                                 "A prop correction cut short while it saved its fit left a note that could not be "
                                 "read:\r")) +
                path + core::ReasonLine(reason) +
                std::string(core::Tr("\rСерия винта в базе винтов и замеры её выборки могут не согласоваться.",
                                     "\rThe prop's series in the prop database and the tests of its sample may not "
                                     "agree.")),
            std::string(core::Tr(core::kWarningCaption)), platform::MsgButtons::Ok, platform::MsgIcon::Exclamation);
        return;
    }
    if (entries.empty()) {
        // An empty note (a write that never filled it) names nothing.
        if (platform::FileExists(path))
            platform::DeleteFile(path);
        return;
    }
    std::string text;
    for (const std::string& entry : entries)
        text += (text.empty() ? "" : "\r\r") + EntryText(entry);
    platform::ShowMessageBox(text, std::string(core::Tr(core::kWarningCaption)), platform::MsgButtons::Ok,
                             platform::MsgIcon::Exclamation);
    platform::DeleteFile(path);
}

void ResetCorrectionEndNote()
{
    openEntry.clear();
    othersStood = false;
    entriesMade = 0;
}

}  // namespace optimisation
