// makedemo --pictures <demo source folder> <help source folder>
//
// Draws the pictures of the help pages with the program's own charts, on the
// demo runabout ("Riveted aluminium runabout 4,5" with its 40 hp outboard and
// three props) after a Drag run, once per language, and writes them as PNG
// files into <help>/en/HTML_en/images/ and <help>/ru/HTML_ru/images/:
//   drag.png  Results > Thrustline Drag, every payload;
//   flow.png  Results > Flow Model, the hull at the grid point nearest
//             40 km/h of the lightest payload, with the pressure map and
//             the text box.
// The chart dialogs run as for the user, answered by the scripted dialog
// backend; the canvas is 800 x 600 under Qt's offscreen platform, the text
// output and chart fonts a few sizes down (Display Options), so the
// pictures depend only on the code, the demo tables and the fonts installed
// (and drag.png, like every 2-D chart, on the date stamp it carries, with
// the project's name under the date).
// The pictures are committed; after a change of the charts or of the demo
// data, regenerate them from the source tree with
//   build/dev/tools/makedemo --pictures demo help
#include "help_pictures.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/demo_projects.h"
#include "app/project_file.h"
#include "charts/boat_view.h"
#include "charts/colors.h"
#include "charts/panes.h"
#include "charts/state.h"
#include "core/state.h"
#include "platform/application.h"
#include "platform/dialog_script.h"
#include "platform/files.h"
#include "platform/frame.h"
#include "platform/graphics.h"
#include "records/databases.h"
#include "records/demo_data.h"
#include "records/state.h"
#include "results/attitude_charts.h"
#include "results/drag_charts.h"
#include "solvers/drag_run.h"
#include "solvers/result_tables.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
// Display Options' text size, a few steps smaller than on a full screen, so
// that the charts' texts keep their proportions in the small picture.
constexpr std::int8_t kTextSizeCorrection = -4;
constexpr int kDoneButton = 2;
// Controls of the draft view dialog.
constexpr int kSpeedList = 1332;
constexpr int kPressureMap = 1093;
constexpr double kFlowSpeedKmh = 40.0;
// The window pixel of the flow picture's text box, top left.
constexpr std::int16_t kFlowTextBoxX = 590;
constexpr std::int16_t kFlowTextBoxY = 60;
// The demo runabout's project, by its standard name (hull_motor), which the
// charts' stamps write under the date as the Open command leaves it.
constexpr const char* kRunaboutProject = "Riveted aluminium runabout 4,5_Norvik 40 2T";

void Fail(const std::string& text)
{
    std::fprintf(stderr, "makedemo: %s\n", text.c_str());
}

// The main window as the program lays it out at start-up, at the pictures'
// size.
void OpenPictureWindow()
{
    platform::OpenChildWindow(core::MainUnit, "help pictures");
    platform::WindowConfig config;
    config.pixelWidth = kWidth;
    config.pixelHeight = kHeight;
    platform::SetWindowConfig(core::MainUnit, config);
    core::DrawingExtent.x = kWidth - 1;
    core::DrawingExtent.y = kHeight - 1;
    platform::InitializeFonts();
    platform::SetActiveWindow(core::MainUnit);
    platform::SetViewport(1, 1, core::DrawingExtent.x, core::DrawingExtent.y);
    charts::InitColorTable();
    charts::LayoutChartPanes();
}

// The grid point of payload 1 whose speed is nearest kFlowSpeedKmh.  The
// resistance records hold their speed in m/s (SpeedKmh is a working point's).
int FlowPoint()
{
    const auto kmh = [](int k) { return 3.6 * solvers::ResistanceTable(k, 1, 1).Speed; };
    const int points = solvers::ResistanceTable.SpeedPoints();
    int best = 1;
    for (int k = 1; k <= points; ++k)
        if (std::fabs(kmh(k) - kFlowSpeedKmh) < std::fabs(kmh(best) - kFlowSpeedKmh))
            best = k;
    return best;
}

// Runs a chart command with a script that saves the canvas once the chart
// is drawn and closes the dialog with Done; false when anything failed.
bool SaveChart(int dialogId, platform::DialogScript script, void (*command)(bool), const std::string& path)
{
    bool saved = false;
    script.Step([&](platform::Dialog&) { saved = platform::SaveCanvasPng(core::MainUnit, path); }).Click(kDoneButton);
    const auto run = platform::PushDialogScript(dialogId, script);
    command(false);
    if (!run->ran || !run->errors.empty() || !saved) {
        Fail(path + " was not drawn" + (run->errors.empty() ? std::string() : ": " + run->errors.front()));
        return false;
    }
    return true;
}

bool PicturesOfLanguage(int language, const std::string& workFolder, const std::string& helpFolder)
{
    const std::string lang = language == 2 ? "en" : "ru";
    const std::filesystem::path images = std::filesystem::path(helpFolder) / lang / ("HTML_" + lang) / "images";
    std::error_code ec;
    std::filesystem::create_directories(images, ec);
    if (ec) {
        Fail("cannot create " + images.string());
        return false;
    }
    core::Language = language;
    core::ScrFontCorr = kTextSizeCorrection;
    core::CapFontCorr = kTextSizeCorrection;
    OpenPictureWindow();

    core::OkFlag = true;
    records::FileNameBuffer = workFolder + "/Projects/" + kRunaboutProject + ".vad";
    core::ProjectName = kRunaboutProject;
    app::LoadProject();
    if (!core::OkFlag) {
        Fail("the demo runabout's project cannot be opened");
        return false;
    }
    solvers::Resistance(false);
    if (!core::DragDone) {
        Fail("the Drag run of the demo runabout found no results");
        return false;
    }

    const bool english = language == 2;
    if (!SaveChart(english ? results::kDragChartDialogEn : results::kDragChartDialogRu, platform::DialogScript(),
                   results::ShowThrustlineDrag, (images / "drag.png").string()))
        return false;

    // The text box as the user would set it in this small window: in the
    // smaller font, in the free room right of the bow, clear of the hull and
    // the pressure scale.
    charts::TextBoxSettings.TextBoxLargeFont = false;
    charts::TextBoxSettings.TextBoxX = kFlowTextBoxX;
    charts::TextBoxSettings.TextBoxY = kFlowTextBoxY;
    platform::DialogScript flow;
    flow.Select(kSpeedList, FlowPoint()).Check(kPressureMap).Step([](platform::Dialog&) {
        // An axonometric view from above the starboard bow.
        charts::ViewState.ViewCode = 1;
        charts::ViewRefresh = true;
        charts::DrawBoatView();
    });
    return SaveChart(english ? results::kDraftViewDialogEn : results::kDraftViewDialogRu, flow,
                     results::ShowFlowModel, (images / "flow.png").string());
}

}  // namespace

int MakeHelpPictures(int& argc, char** argv, const std::string& demoFolder, const std::string& helpFolder)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    platform::InitApplication(argc, argv);

    const std::filesystem::path work =
        std::filesystem::temp_directory_path() / ("makedemo_pictures_" + std::to_string(::getpid()));
    std::filesystem::remove_all(work);
    std::string error;
    bool ok = records::WriteDemoData(demoFolder, work.string(), error);
    if (!ok)
        Fail(error);
    if (ok) {
        core::Language = 2;
        records::OpenHullBase();
        records::OpenMotorBase();
        records::OpenPropBase();
        ok = core::OkFlag && app::WriteDemoProjects(work.string(), error);
        if (!ok)
            Fail("the demo data do not open: " + error);
    }
    for (int language : {1, 2})
        ok = ok && PicturesOfLanguage(language, work.string(), helpFolder);
    platform::CloseAllUnits();
    std::filesystem::remove_all(work);
    if (!ok)
        return 1;
    std::printf("makedemo: the help pictures written to %s\n", helpFolder.c_str());
    return 0;
}
