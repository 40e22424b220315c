// Every help topic the program can open resolves, in both compiled help
// files, to a page that exists and holds the topic's anchor.  The topics are
// gathered from the sources at test time, so a new "?" button with a topic
// that has no page fails here.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "support/busy_loops.h"
#include "core/help.h"
#include "core/state.h"
#include "platform/application.h"
#include "platform/help_viewer.h"
#include "support/message_boxes.h"

namespace {

#if defined(BOAT_HELP_DIR) && defined(BOAT_SOURCE_DIR)

std::set<std::string> TopicsInSources()
{
    const std::regex topic(R"re("(/(?:Dialog|menu)/[A-Za-z0-9_]+\.htm(?:#[A-Za-z0-9_]+)?|/introduction\.htm)")re");
    std::set<std::string> topics;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(BOAT_SOURCE_DIR)) {
        const auto ext = entry.path().extension();
        if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h"))
            continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        const std::string s = text.str();
        for (std::sregex_iterator it(s.begin(), s.end(), topic), end; it != end; ++it)
            topics.insert((*it)[1].str());
    }
    return topics;
}

std::string HelpFile(const std::string& language)
{
    return std::string(BOAT_HELP_DIR) + "/ZIZude_veve_help_" + language + ".chm";
}

TEST(HelpTopics, EveryTopicOfTheProgramResolvesInBothLanguages)
{
    const std::set<std::string> topics = TopicsInSources();
    // The dialogs' "?" buttons and the Results charts name well over a dozen.
    ASSERT_GE(topics.size(), 20u);
    for (const std::string language : {"en", "ru"}) {
        for (const std::string& topic : topics) {
            const auto hash = topic.find('#');
            const std::string page = "/HTML_" + language + topic.substr(0, hash);
            std::string content, resolved, error;
            ASSERT_TRUE(platform::ReadHelpPage(HelpFile(language), page, content, resolved, error))
                << language << " " << topic << ": " << error;
            if (hash != std::string::npos) {
                const std::string anchor = topic.substr(hash + 1);
                EXPECT_NE(content.find("name=\"" + anchor + "\""), std::string::npos) << language << " " << topic;
            }
        }
    }
}

TEST(HelpTopics, TheStartPageOfEachFileIsItsLanguagesContents)
{
    for (const std::string language : {"en", "ru"}) {
        std::string content, resolved, error;
        ASSERT_TRUE(platform::ReadHelpPage(HelpFile(language), "", content, resolved, error)) << error;
        EXPECT_EQ(resolved, "/HTML_" + language + "/index.htm");
        EXPECT_NE(content.find("lang=\"" + language + "\""), std::string::npos);
    }
}

TEST(HelpTopics, TheProgramsAddressNamesTheFileOfTheLanguage)
{
    core::FolderPaths.Help = std::string(BOAT_HELP_DIR) + "/";
    for (const int language : {1, 2}) {
        core::Language = language;
        platform::HelpAddress parsed;
        ASSERT_TRUE(platform::ParseHelpAddress(core::HelpAddress("/Dialog/calc.htm#02"), parsed));
        std::string content, resolved, error;
        EXPECT_TRUE(platform::ReadHelpPage(parsed.file, parsed.page, content, resolved, error)) << error;
        EXPECT_EQ(parsed.anchor, "02");
    }
}

// Every picture and every link between the pages, written relative to its
// page, names an object the compiled file holds (a picture left out of the
// project file's list is not packed), and a link's anchor is on its page.
TEST(HelpTopics, EveryPictureAndLinkOfThePagesResolvesInsideTheFile)
{
    const std::regex reference(R"re((src|href)="([^"#:]*)(?:#([^"]*))?")re");
    int pictures = 0;
    for (const std::string language : {"en", "ru"}) {
        const std::filesystem::path root =
            std::filesystem::path(BOAT_SOURCE_DIR) / ".." / "help" / language / ("HTML_" + language);
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
            if (!entry.is_regular_file() || entry.path().extension() != ".htm")
                continue;
            const std::string page =
                "/HTML_" + language + "/" + std::filesystem::relative(entry.path(), root).generic_string();
            std::string content, resolved, error;
            ASSERT_TRUE(platform::ReadHelpPage(HelpFile(language), page, content, resolved, error)) << error;
            for (std::sregex_iterator it(content.begin(), content.end(), reference), end; it != end; ++it) {
                const std::string target = (*it)[2].str();
                if (target.empty())
                    continue;   // an anchor on the same page
                const std::string inside =
                    (std::filesystem::path(page).parent_path() / target).lexically_normal().generic_string();
                std::string bytes, found;
                EXPECT_TRUE(platform::ReadHelpPage(HelpFile(language), inside, bytes, found, error))
                    << page << " -> " << target;
                if ((*it)[1] == "src")
                    ++pictures;
                if ((*it)[3].matched && !bytes.empty()) {
                    EXPECT_NE(bytes.find("name=\"" + (*it)[3].str() + "\""), std::string::npos)
                        << page << " -> " << target << "#" << (*it)[3].str();
                }
            }
        }
    }
    // The introduction and the Results charts show a picture in each language.
    EXPECT_GE(pictures, 4);
}

// Reference > Help: a blank topic opens the start page of the language.
TEST(HelpTopics, HelpWithoutATopicOpensTheStartPageOfTheLanguage)
{
    core::FolderPaths.Help = std::string(BOAT_HELP_DIR) + "/";
    const struct {
        int language;
        const char* title;
    } cases[] = {{1, "Ходкость глиссирующего катера"}, {2, "Planing boat performance"}};
    for (const auto& c : cases) {
        core::Language = c.language;
        core::HelpTopic.clear();
        core::ShowHelp();
        platform::ProcessPendingEvents();
        EXPECT_NE(platform::LastHelpWindowText().find(c.title), std::string::npos) << c.language;
    }
    platform::CloseHelpWindows();
}

// Our help on a busy computer: the program and its viewers held to one
// processor beside two dozen busy processes, so that a viewer's start takes
// many times what it takes on an idle core.  Three requests in a row in each
// language are shown, each in a window of its own, and no box says a page
// could not be shown.
TEST(HelpTopics, OurHelpOpensOnOneProcessorSharedWithTwoDozenBusyProcesses)
{
    testsupport::MessageBoxRecorder boxes;
    core::FolderPaths.Help = std::string(BOAT_HELP_DIR) + "/";
    testsupport::PinnedToOneProcessor pinned;
    testsupport::BusyLoops busy(24, pinned.Processor());
    ASSERT_EQ(busy.Count(), 24);
    const struct {
        int language;
        const char* title;
    } languages[] = {{1, "Ходкость глиссирующего катера"}, {2, "Planing boat performance"}};
    int windows = 0;
    for (const auto& l : languages) {
        core::Language = l.language;
        for (const char* topic : {"", "/Dialog/calc.htm#02", "/introduction.htm"}) {
            core::HelpTopic = topic;
            core::ShowHelp();
        }
        platform::ProcessPendingEvents();
        windows += 3;
        EXPECT_EQ(platform::HelpWindowCount(), windows) << l.language;
    }
    for (const platform::MessageBoxRequest& box : boxes.boxes)
        ADD_FAILURE() << box.text;
    platform::CloseHelpWindows();
}

#else

TEST(HelpTopics, SkippedWithoutTheHelpCompiler)
{
    GTEST_SKIP() << "the help files are not built (no chmcmd)";
}

#endif

}  // namespace
