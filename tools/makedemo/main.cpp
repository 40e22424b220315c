// makedemo <demo source folder> <working folder>
// makedemo --trials <demo source folder>
// makedemo --pictures <demo source folder> <help source folder>
//
// Prepares a working folder for the program: the hull, motor and propeller
// databases, the pitch-group file and the sea-trial tests from the readable
// demo tables, plus the empty folders the program expects.  Then opens the
// databases as the program does at start-up to prove them sound, writes the
// reference copy of the tests (testref.dat, a few tests measured again with
// another propeller size, so that the comparison at the first opening of the
// tests database has something to report) and two demo projects.
//
// With --trials it recomputes the measured and computed values of the sea
// trials in tests.tsv from the model (app/demo_trials.h) and rewrites the
// table, after checking that every working point lies well inside the speed
// range a propeller correction gives the trial.  The table is committed, so
// that the demo is the same on every build and the databases are written
// without a solver run; a test compares it with the model.
//
// With --pictures it draws the pictures of the help pages (help_pictures.h).
//
// When the build has compiled the help files, they are copied into the
// working folder's Help folder too, so that the help opens there at once.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/state.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "platform/text.h"
#include "records/databases.h"
#include "records/demo_data.h"
#include "records/pitch_groups.h"
#include "records/record_io.h"
#include "records/state.h"
#include "app/demo_projects.h"
#include "app/demo_trials.h"
#include "help_pictures.h"

namespace {

// testref.dat: the tests as they were before a few of them were entered
// again: test 3 with a propeller diameter 8 % smaller, test 7 with 2 inches
// more pitch, test 11 with a 6 % larger diameter.  Every other record is
// copied byte for byte.
bool WriteReferenceTests(const std::string& testPath, const std::string& refPath)
{
    const int in = platform::FirstFreeUnit();
    if (!platform::OpenDirectFile(in, testPath, records::kTestRecordLength, platform::FileAccess::Read))
        return false;
    // Written to a new file put in the old one's place.
    const int out = platform::FirstFreeUnit();
    if (!platform::OpenDirectFile(out, refPath + ".tmp", records::kTestRecordLength, platform::FileAccess::CreateNew)) {
        platform::CloseUnit(in);
        return false;
    }
    bool ok = true;
    const int count = platform::DirectRecordCount(in);
    for (int n = 1; n <= count && ok; ++n) {
        records::TestBytes bytes{};
        ok = platform::ReadDirectRecord(in, n, bytes.data(), bytes.size());
        if (!ok)
            break;
        if (n == 3 || n == 7 || n == 11) {
            records::TestRecord test;
            records::UnpackTest(bytes, test);
            if (n == 3) test.D *= 0.92f;
            if (n == 7) test.H += 2.0f * 0.0254f;
            if (n == 11) test.D *= 1.06f;
            bytes = records::PackTest(test);
        }
        ok = platform::WriteDirectRecord(out, n, bytes.data(), bytes.size());
    }
    platform::CloseUnit(in);
    if (!ok) {
        platform::CloseAndRemove(out);
        return false;
    }
    return platform::CloseAndReplace(out, refPath);
}

// The compiled help files of this build, when there are any, into
// <working folder>/Help; false when one could not be copied.
bool CopyHelpFiles(const std::string& workFolder)
{
#ifdef BOAT_HELP_DIR
    namespace fs = std::filesystem;
    std::error_code ec;
    bool ok = true;
    for (const char* name : {"ZIZude_veve_help_en.chm", "ZIZude_veve_help_ru.chm"}) {
        const fs::path from = fs::path(BOAT_HELP_DIR) / name;
        if (!fs::is_regular_file(from, ec))
            continue;
        const fs::path to = fs::path(workFolder) / "Help" / name;
        fs::create_directories(to.parent_path(), ec);
        if (!fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec)) {
            std::fprintf(stderr, "makedemo: %s cannot be copied to %s\n", from.string().c_str(), to.string().c_str());
            ok = false;
        }
    }
    return ok;
#else
    (void)workFolder;
    return true;
#endif
}

}  // namespace

int RegenerateTrials(const std::string& sourceFolder)
{
    std::vector<std::string> problems;
    std::string error;
    if (!app::RegenerateDemoTrials(sourceFolder, problems, error)) {
        for (const std::string& p : problems) std::fprintf(stderr, "makedemo: %s\n", p.c_str());
        if (!error.empty()) std::fprintf(stderr, "makedemo: %s\n", error.c_str());
        std::fprintf(stderr, "makedemo: tests.tsv left as it was\n");
        return 1;
    }
    std::printf("makedemo: the trials of %s/tests.tsv recomputed\n", sourceFolder.c_str());
    return 0;
}

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--trials") return RegenerateTrials(argv[2]);
    if (argc == 4 && std::string(argv[1]) == "--pictures") return MakeHelpPictures(argc, argv, argv[2], argv[3]);
    if (argc != 3) {
        std::fprintf(stderr, "usage: makedemo <demo source folder> <working folder>\n"
                             "       makedemo --trials <demo source folder>\n"
                             "       makedemo --pictures <demo source folder> <help source folder>\n");
        return 2;
    }
    // No screen here: every message box is a failure to report.
    int boxes = 0;
    platform::SetMessageBoxHook([&boxes](const platform::MessageBoxRequest& r) {
        ++boxes;
        std::fprintf(stderr, "makedemo: %s: %s\n", r.caption.c_str(), r.text.c_str());
        return platform::MsgAnswer::Ok;
    });

    std::string error;
    if (!records::WriteDemoData(argv[1], argv[2], error)) {
        std::fprintf(stderr, "makedemo: %s\n", error.c_str());
        return 1;
    }

    core::Language = 2;
    records::OpenHullBase();
    bool ok = core::OkFlag;
    records::OpenMotorBase();
    ok = ok && core::OkFlag;
    records::OpenPropBase();
    ok = ok && core::OkFlag;
    records::ReadPitGroups();
    ok = ok && core::OkFlag;

    const std::string testPath = core::FolderPaths.Test + "test.dat";
    records::TestUnit = platform::FirstFreeUnit();
    int missing = 0;
    if (platform::OpenDirectFile(records::TestUnit, testPath, records::kTestRecordLength,
                                 platform::FileAccess::Read)) {
        const int count = platform::DirectRecordCount(records::TestUnit);
        for (int n = 1; n <= count; ++n) {
            bool propMissing = false;
            records::ReadTestRecord(n, records::TestUnit, propMissing);
            ok = ok && core::OkFlag;
            if (propMissing) ++missing;
        }
    } else {
        ok = false;
    }
    if (ok && !app::WriteDemoProjects(argv[2], error)) {
        std::fprintf(stderr, "makedemo: %s\n", error.c_str());
        ok = false;
    }
    platform::CloseAllUnits();
    if (ok && !WriteReferenceTests(testPath, core::FolderPaths.Test + "testref.dat")) {
        std::fprintf(stderr, "makedemo: Test/testref.dat cannot be written\n");
        ok = false;
    }
    if (!ok || boxes > 0 || missing > 0) {
        std::fprintf(stderr, "makedemo: the written data do not open cleanly (%d tests without their prop)\n",
                     missing);
        return 1;
    }
    if (!CopyHelpFiles(argv[2]))
        return 1;
    std::printf("makedemo: %d hulls, %d motors, %d props, %d pitch groups written to %s\n",
                records::HullList.Count(), records::MotorList.Count(), records::PropList.Count(),
                records::PitchGroupCount, argv[2]);
    return 0;
}
