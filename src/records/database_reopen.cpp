#include "records/database_reopen.h"

#include <string>

#include "core/state.h"
#include "platform/files.h"
#include "platform/text.h"
#include "records/state.h"
#include "records/testdb_base.h"

namespace records {

bool DatabaseReady(const Database& db)
{
    if (*db.unit >= 1 && platform::UnitIsOpen(*db.unit)) return true;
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
