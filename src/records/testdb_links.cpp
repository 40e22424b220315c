#include "records/testdb_links.h"

#include <cmath>
#include <numbers>
#include <cstdint>
#include <new>
#include <string>

#include "core/bitext.h"
#include "core/log.h"
#include "core/state.h"
#include "core/status.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/fortran_format.h"
#include "platform/msgbox.h"
#include "platform/text.h"
#include "records/record_io.h"
#include "records/state.h"
#include "records/testdb_base.h"

namespace records {

int UpLinksPauseMs = kUpLinksPauseMs;

namespace {

enum class LinkKind { None, Hull, Motor, Prop };

LinkKind KindOf(std::string_view argument)
{
    if (argument == ".hub") return LinkKind::Hull;
    if (argument == ".mob") return LinkKind::Motor;
    if (argument == ".prb") return LinkKind::Prop;
    return LinkKind::None;
}

// Connects test.dat on TestUnit when nothing is open there.  False after the
// error box.
bool EnsureTestFileOpen()
{
    if (TestFileOpen()) return true;
    if (ConnectTestFile()) {
        TestRecordCount = platform::DirectRecordCount(TestUnit);
        return true;
    }
    platform::ShowMessageBox(platform::TrimRight(core::FolderPaths.Test) + " ", "Критическая ошибка открытия",
                             platform::MsgButtons::Ok, platform::MsgIcon::Stop);
    return false;
}

void UpLinksOrThrow(std::string_view argument);

}  // namespace

void UpLinks(std::string_view argument)
{
    try {
        UpLinksOrThrow(argument);
    } catch (const std::bad_alloc&) {
        // Too many tests for the memory left: the reader and the planned
        // records went with the unwinding.  The record itself is saved, and
        // the rewrite takes all it needs before its first write, so the
        // tests' records are rewritten all together or not at all; the sync
        // after them, cut short, is made again (with the memory given back),
        // and with it the write-ahead note ends as a whole rewrite ends it.
        if (TestFileOpen()) {
            try {
                SyncRecords(TestUnit);
            } catch (const std::bad_alloc&) {
                // The note stays behind, known to be so: the next sync ends it.
            }
        }
        core::OkFlag = false;
        const LinkKind kind = KindOf(argument);
        const core::BiText hull{
            "Недостаточно памяти, чтобы переписать имя корпуса в замерах. Корпус сохранён; в базе замеров все "
            "новые имена или ни одного.",
            "There is not enough memory to write the hull's name into the tests. The hull is saved; the test "
            "database holds all the new names or none."};
        const core::BiText motor{
            "Недостаточно памяти, чтобы переписать имя мотора в замерах. Мотор сохранён; в базе замеров все "
            "новые имена или ни одного.",
            "There is not enough memory to write the motor's name into the tests. The motor is saved; the test "
            "database holds all the new names or none."};
        const core::BiText prop{
            "Недостаточно памяти, чтобы переписать данные винта в замерах. Винт сохранён; в базе замеров все "
            "новые данные или ни одних.",
            "There is not enough memory to write the prop's data into the tests. The prop is saved; the test "
            "database holds all the new data or none."};
        platform::ShowMessageBox(
            std::string(core::Tr(kind == LinkKind::Hull ? hull : kind == LinkKind::Motor ? motor : prop)),
            platform::TrimRight(TestDbPath) + " ", platform::MsgButtons::Ok, platform::MsgIcon::Stop);
        if (core::LogEnabled) core::WriteLog(" ....UpLinks stopped: not enough memory");
    }
}

namespace {

void UpLinksOrThrow(std::string_view argument)
{
    if (core::LogEnabled) core::WriteLog(" UpLinks...");
    const bool okBefore = core::OkFlag;
    auto finish = [](bool ok, bool okBefore) {
        core::OkFlag = ok && okBefore;
        if (core::LogEnabled) core::WriteLog(" ....UpLinks done");
    };

    const LinkKind kind = KindOf(argument);
    // The prop that Prop > Save wrote is the selected project prop.
    const bool propSaved = SelectedProp >= 1 && SelectedProp <= PropCount &&
                           SelectedProp <= static_cast<int>(ProjectProps.size());
    if (kind == LinkKind::None || (kind == LinkKind::Prop && !propSaved)) {
        finish(true, okBefore);
        return;
    }
    const PropRecord prop = propSaved ? ProjectProps[static_cast<std::size_t>(SelectedProp - 1)] : PropRecord{};
    const HullRecord hull = CurrentHull;
    const MotorRecord motor = CurrentMotor;

    if (!EnsureTestFileOpen()) {
        finish(false, okBefore);
        return;
    }

    // Sets the copies of a matching test; false when the test does not match.
    auto relink = [&](TestRecord& test) {
        switch (kind) {
        case LinkKind::Hull:
            if (test.HullKey != hull.Key) return false;
            test.Hull = hull.Name;
            return true;
        case LinkKind::Motor:
            if (test.MotKey != motor.Key) return false;
            test.Mot = motor.Name;
            return true;
        case LinkKind::Prop:
            if (test.PropKey != prop.Key) return false;
            CopyPropIntoTest(prop, test);
            return true;
        case LinkKind::None: break;
        }
        return false;
    };

    for (TestRecord& test : TestSample) relink(test);

    // The records this relinking rewrites are planned, then written under
    // one write-ahead note.
    RecordRewrite rewrite(TestUnit);
    // The record it relinks to is stored already: tests left unwritten
    // name it as it was.
    rewrite.FollowsStoredChange();
    const auto writeFailed = [](int n) {
        ReportTestWriteFailure(n);
        return false;
    };
    int changes = 0;
    bool readOk = true;
    {
        // The tests come in runs of many records, each prop read once, as
        // reading them one by one gives them; nothing is written before the
        // reading ends.
        core::LogPause quiet;
        TestRecordReader reader(TestUnit, TestRecordCount);
        for (int n = 1; n <= TestRecordCount && readOk; ++n) {
            readOk = reader.ReadOk(n);
            if (!readOk || !relink(TestBuffer)) continue;
            rewrite.PlanTest(n);
            ++changes;
        }
    }
    // The reader has shown the corrupt-record message; the records before
    // it are rewritten still.
    if (!readOk) {
        rewrite.Write(writeFailed);
        finish(false, okBefore);
        return;
    }
    if (!rewrite.Write(writeFailed)) {
        finish(false, okBefore);
        return;
    }
    if (changes >= 1 && !SyncRecords(TestUnit)) {
        finish(false, okBefore);
        return;
    }
    if (changes >= 1) {
        const std::string count = platform::FormatI(changes, 6);
        core::AddStatusLine(0, core::Language == 2 ? " Performed " + count + " changes in the tests database"
                                                   : " Произведено " + count + " замен в БД замеров");
        platform::SleepMs(UpLinksPauseMs);
    }
    finish(true, okBefore);
}

}  // namespace

void RecomputeTestCg()
{
    CloseTestFile();
    TestDbPath = core::FolderPaths.Test + kTestDbFile;
    const std::int64_t size = platform::FileSize(TestDbPath);
    if (size < 0 || size % kTestRecordLength != 0) return;
    TestRecordCount = static_cast<int>(size / kTestRecordLength);
    if (!ConnectTestFile()) return;

    const bool okBefore = core::OkFlag;
    bool ok = true;
    {
        RecordRewrite rewrite(TestUnit);
        core::LogPause quiet;
        for (int n = 1; n <= TestRecordCount; ++n) {
            if (!ReadTestOk(n, TestUnit)) continue;
            TestRecord& test = TestBuffer;
            const int hullEntry = HullList.Find(test.HullKey);
            if (hullEntry > 0) ReadHullRecord(HullList.RecordNumbers[static_cast<std::size_t>(hullEntry - 1)]);
            const int motorEntry = MotorList.Find(test.MotKey);
            if (motorEntry > 0) ReadMotorRecord(MotorList.RecordNumbers[static_cast<std::size_t>(motorEntry - 1)]);

            // Motor point of drive 1 with the hinge at the origin, turned by
            // the shaft angle in the x-z plane and moved to the hinge.
            const MotorRecord& motor = MotorBuffer;
            double motorX = 0.0;
            if (motor.Transmission == 2) motorX = motor.Leg.HingePropX / 2.0;
            if (motor.Transmission == 3) motorX = -motor.Leg.HingePropX / 2.0;
            const double angle = static_cast<double>(test.ShaftAngle) * std::numbers::pi / 180.0;
            motorX = motorX * std::cos(angle) + test.HingeX;

            // Mass balance of payload, empty hull and motors.
            const HullRecord& hull = HullBuffer;
            const double payload = test.PL;
            const double hullMass = hull.EmptyWeight;
            const double motorsMass = static_cast<double>(test.Zp) * motor.Weight;
            const double mass = payload + hullMass + motorsMass;
            if (mass > 0) {
                test.Xg = static_cast<float>(
                    (payload * 0.4 * hull.Length + hullMass * hull.Lcg + motorsMass * motorX) / mass);
            }
            core::AddStatusLine(0, " " + platform::FormatI(n, 4) + " of " + platform::FormatI(TestRecordCount, 4));
            rewrite.PlanTest(n);
        }
        ok = rewrite.Write([](int n) {
            ReportTestWriteFailure(n);
            return false;
        });
    }
    ok = SyncRecords(TestUnit) && ok;
    core::OkFlag = okBefore && ok;
    CloseTestFile();
}

}  // namespace records
