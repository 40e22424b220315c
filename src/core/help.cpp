/*
 * Builds a help address from the Help folder, the language and a topic; ShowHelp passes it the
 * shared HelpTopic, which must therefore be set beforehand.
 */
#include "core/help.h"

#include "core/state.h"
#include "platform/help_viewer.h"
#include "platform/text.h"

namespace core {

std::string HelpTopic;

std::string HelpAddress(const std::string& topic)
{
    // Language values other than 2 select the Russian file and topic folder together.
    const bool english = Language == 2;
    std::string address = "mk:@MSITStore:" + platform::TrimRight(FolderPaths.Help) +
                          (english ? "ZIZude_veve_help_en.chm" : "ZIZude_veve_help_ru.chm");
    const std::string trimmed = platform::TrimBoth(topic);
    if (!trimmed.empty())
        address += (english ? "::/HTML_en" : "::/HTML_ru") + trimmed;
    // 256 characters, never half a letter of a Russian folder name.
    address = platform::FirstCharacters(address, 256);
    return address;
}

void ShowHelp()
{
    platform::OpenHelpViewer(HelpAddress(HelpTopic));
}

}  // namespace core
