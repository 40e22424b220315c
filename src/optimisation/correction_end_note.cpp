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
#include "records/cut_writes.h"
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

// The note made to name nothing: removed, or, where this user may not
// remove it (another member's, in a shared folder whose sticky bit keeps it
// for its owner), emptied in place, which the group may do where it may
// write the note.  False when neither could be done (LastWriteError says
// why, where the write said).
bool ClearNote(const std::string& path)
{
    if (platform::DeleteFile(path) || !platform::FileExists(path))
        return true;
    return platform::WriteFileAtomically(path, "", platform::WriteCount::Note, platform::FileRights::FolderWriters);
}

bool WriteEntries(const std::string& path, const std::vector<std::string>& entries)
{
    if (entries.empty())
        return ClearNote(path);
    std::string bytes;
    for (const std::string& entry : entries)
        bytes += entry + "\n";
    return platform::WriteFileAtomically(path, bytes, platform::WriteCount::Note, platform::FileRights::FolderWriters);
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

// Whose a note is that this user could not read, remove or empty, and who
// can clear it: its owner, by a start in this folder (which names what it
// holds and removes it), or the owner of the folder.
std::string WhoseNoteText(const std::string& path)
{
    const std::string owner = platform::FileOwnerName(path);
    if (owner.empty() || owner == platform::ThisUserName())
        return std::string(core::Tr("\rЗаметка принадлежит этому пользователю: следующие запуски снова назовут её, "
                                    "пока она не будет удалена.",
                                    "\rThe note is this user's own: the next starts name it again until it is "
                                    "removed."));
    return std::string(core::Tr("\rЗаметка принадлежит пользователю ", "\rThe note belongs to the user ")) + owner +
           std::string(core::Tr(": следующие запуски снова назовут её, пока пользователь ",
                                "; the next starts name it again until the user ")) +
           owner +
           std::string(core::Tr(" (или владелец папки) не запустит программу в этой папке (запуск назовёт её "
                                "записи и удалит её) или не удалит её.",
                                " (or the owner of the folder) starts the program in this folder (the start names "
                                "what it holds and removes it), or removes it."));
}

// How many ends a box names at the most: each takes a line or three, and
// the box must keep its button on a small screen.
constexpr std::size_t kEndsNamed = 3;

// Two or more ends as the start-up box sums them up: the first kEndsNamed
// by prop, time and tests, the two files once where every end names the
// same, and the number of the others.  Where the box leaves some out (ends,
// or the files of ends that name other files), the whole list goes to the
// list file; listed: false when it could not be written (the ends not named
// must then stay in the note).
std::string SummaryText(const std::vector<std::string>& entries, bool& listed)
{
    std::vector<std::vector<std::string>> ends;
    for (const std::string& entry : entries) {
        ends.push_back(Split(entry, kField));
        ends.back().resize(6);
    }
    bool sameFiles = true;
    for (const std::vector<std::string>& f : ends)
        sameFiles = sameFiles && f[4] == ends[0][4] && f[5] == ends[0][5];
    const auto endLine = [](const std::vector<std::string>& f) {
        return "\"" + f[2] + "\" (" + f[1] + std::string(core::Tr("), замеров: ", "), ")) + f[3] +
               std::string(core::Tr("", " tests"));
    };
    std::string text =
        std::string(core::Tr("Коррекций винтов (Замеры > Коррекция винта), прерванных при сохранении подбора: ",
                             "Prop corrections (Tests > Prop Correction) cut short while they saved their fits: ")) +
        std::to_string(ends.size()) +
        std::string(core::Tr(". Для каждой серия винта в базе винтов и замеры её выборки в базе замеров могут не "
                             "согласоваться: в одном файле может быть подбор, а в другом нет.",
                             ". For each, the prop's series in the prop database and the tests of its sample in the "
                             "tests database may not agree: the one may hold the fit and the other not."));
    for (std::size_t k = 0; k < ends.size() && k < kEndsNamed; ++k)
        text += "\r" + endLine(ends[k]);
    if (ends.size() > kEndsNamed)
        text += std::string(core::Tr("\rи ещё ", "\rand ")) + std::to_string(ends.size() - kEndsNamed) +
                std::string(core::Tr(".", " more."));
    listed = true;
    if (ends.size() > kEndsNamed || !sameFiles) {
        std::vector<std::string> lines;
        lines.push_back(std::string(core::Tr(" Коррекции винтов, прерванные при сохранении подбора (заметка ",
                                             " Prop corrections cut short while they saved their fits (the note ")) +
                        CorrectionEndNotePath() + "):");
        for (const std::vector<std::string>& f : ends)
            lines.push_back("  " + endLine(f) + ": " + f[4] + ", " + f[5]);
        listed = records::WriteListToLog(lines);
        text += listed ? std::string(core::Tr("\rПолный список с файлами каждой коррекции - в файле ",
                                              "\rThe whole list, with the files of each, is in ")) +
                             records::kRecordListFile + "."
                       : std::string(core::Tr("\rПолный список не удалось записать в файл ",
                                              "\rThe whole list could not be written to ")) +
                             records::kRecordListFile +
                             std::string(core::Tr(": заметка остаётся, и следующий запуск снова назовёт их.",
                                                  ": the note stays, and the next start names them again."));
    }
    if (sameFiles)
        text += std::string(core::Tr("\rБаза винтов:\r", "\rThe prop database:\r")) + ends[0][4] +
                std::string(core::Tr("\rБаза замеров:\r", "\rThe tests database:\r")) + ends[0][5];
    return text + std::string(core::Tr("\rПовторите команду Замеры > Коррекция винта для каждого из этих винтов и "
                                       "сохраните подбор.",
                                       "\rGive Tests > Prop Correction of each of these props once more and save "
                                       "its fit."));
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
    // This end's entry alone: the note goes, or is emptied where this user
    // may not remove it.  A note that cannot be cleared, read or written
    // again keeps the entry: the next start names an end that may not have
    // been cut, which its box allows.
    if (!othersStood) {
        if (ClearNote(path))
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
                                     "agree.")) +
                WhoseNoteText(path),
            std::string(core::Tr(core::kWarningCaption)), platform::MsgButtons::Ok, platform::MsgIcon::Exclamation);
        return;
    }
    if (entries.empty()) {
        // An empty note (a write that never filled it, or one that a start
        // emptied where it could not remove it) names nothing.
        if (platform::FileExists(path))
            platform::DeleteFile(path);
        return;
    }
    bool listed = true;
    const std::string text = entries.size() == 1 ? EntryText(entries[0]) : SummaryText(entries, listed);
    platform::ShowMessageBox(text, std::string(core::Tr(core::kWarningCaption)), platform::MsgButtons::Ok,
                             platform::MsgIcon::Exclamation);
    if (!listed)
        return;
    // Seen by a user who may clear it: named no more.
    if (ClearNote(path))
        return;
    platform::ShowMessageBox(
        std::string(core::Tr("Заметку о прерванной коррекции винта\r", "The note of the prop correction cut short\r")) +
            path +
            std::string(core::Tr("\rне удалось ни удалить, ни очистить:", "\rcould be neither removed nor emptied:")) +
            core::ReasonLine(platform::LastWriteError()) + WhoseNoteText(path),
        std::string(core::Tr(core::kWarningCaption)), platform::MsgButtons::Ok, platform::MsgIcon::Exclamation);
}

void ResetCorrectionEndNote()
{
    openEntry.clear();
    othersStood = false;
    entriesMade = 0;
}

}  // namespace optimisation
