/*
 * Looks up one test by key with a sequential scan through the shared TestBuffer.
 */
#include "records/selected_test.h"

#include "core/log.h"
#include "records/record_io.h"
#include "records/state.h"

namespace records {

// The scan may overwrite TestBuffer, so a result of 0 restores the copy.
bool ReloadTest(std::int32_t key)
{
    if (TestUnit == 0) return false;
    core::LogPause pause;
    const TestRecord saved = TestBuffer;
    TestRecordReader reader(TestUnit, TestRecordCount);
    if (reader.ReadUntilKey(key, TestRecordCount) != 0) return true;
    TestBuffer = saved;
    return false;
}

}  // namespace records
