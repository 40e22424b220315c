#include "records/database_reopen.h"

#include <string>

#include "core/state.h"
#include "platform/files.h"
#include "platform/text.h"
#include "records/known_records.h"
#include "records/state.h"
#include "records/testdb_base.h"

namespace records {

bool DatabaseReady(const Database& db)
{
    if (*db.unit >= 1 && platform::UnitIsOpen(*db.unit)) {
        // The command reads the file through a fresh descriptor.  A file
        // deleted is told as before a write; one replaced by other bytes,
        // cut, or whose record a read found changed is listed again.
        const platform::FileChange change = RefreshDatabase(*db.unit, true);
        if (change == platform::FileChange::Deleted || change == platform::FileChange::FolderGone)
            return !DatabaseChangedUnderneath(*db.unit);
        if (change != platform::FileChange::None) db.known->stale = true;
        if (!DatabaseListStale(db)) return true;
        // The list is made again from the file, with a box; the command
        // that found it stale ends, and is given again.
        const bool okBefore = core::OkFlag;
        db.open();
        core::OkFlag = okBefore;
        return false;
    }
    // Never opened in this session: nothing was closed.
    if (platform::TrimRight(*db.dbPath).empty()) return true;
    // The opener shows its own box when the file cannot be opened, and
    // leaves the database closed (unit 0, no records listed).
    const bool okBefore = core::OkFlag;
    db.open();
    core::OkFlag = okBefore;
    return *db.unit >= 1 && platform::UnitIsOpen(*db.unit);
}

bool DatabasesReady(NeededDatabases needed)
{
    if (needed.hulls && !DatabaseReady(HullDatabase())) return false;
    if (needed.motors && !DatabaseReady(MotorDatabase())) return false;
    if (needed.props && !DatabaseReady(PropDatabase())) return false;
    return true;
}

bool TestDatabaseReady()
{
    if (TestFileOpen()) return true;
    // No tests database was connected in this session: nothing to reopen.
    if (platform::TrimRight(TestDbName) == "N/A" || platform::TrimRight(TestDbPath).empty()) return false;
    OpenTestBase();
    return core::OkFlag && TestFileOpen();
}

}  // namespace records
