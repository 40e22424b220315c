// Tests > Open Database with the tests editor it opens, each allocation of
// the command refused in turn, as a system short of memory refuses one: the
// editor's reading and listing of the tests included.
#include <gtest/gtest.h>

#include <string>

#include "core/state.h"
#include "platform/dialog_script.h"
#include "records/slots.h"
#include "records/state.h"
#include "records/test_selection.h"
#include "records/testdb_base.h"
#include "records/testdb_commands.h"
#include "seatrials/select_test_dialog.h"
#include "seatrials/test_editor.h"

#include "records/refused_allocation_sweep.h"
#include "seatrials/editor_scripts.h"

namespace {

class OpenDatabaseRefused : public test_db::RefusedAllocationFixture {
protected:
    void SetUp() override
    {
        RefusedAllocationFixture::SetUp();
        records::TestListFilter = records::TestListFilterSettings{};
        records::Slots.EditTestBase = seatrials::EditTestBase;
    }
    void TearDown() override
    {
        records::Slots.EditTestBase = nullptr;
        platform::ClearDialogScripts();
        RefusedAllocationFixture::TearDown();
    }
};

TEST_F(OpenDatabaseRefused, EachAllocationOfTheCommandAndItsEditor)
{
    // The editor shows its list, whose first line is made, and is closed
    // with Cancel.
    const auto script = [] { seatrialstest::ListALineAndCancel(); };
    Sweep([] { records::OpenTestDatabase(false); },
          [this](const std::string& which) {
        ExpectOpenAndWholeOrClosed(which);
        EXPECT_EQ(records::TestFileOpen(), platform::TrimRight(records::TestDbName) == "test.dat") << which;
        EXPECT_EQ(menusSawDatabase_, records::TestFileOpen()) << which;
    },
          script);
}

}  // namespace
