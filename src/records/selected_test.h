// The test selected in a test picker, read again from test.dat.
#pragma once

#include <cstdint>

namespace records {

// Reads test.dat (open on TestUnit) from its first record until the test of
// the key, through one reader (the records in runs, each prop once), so that
// TestBuffer holds that test again and the other buffers, flags and boxes are
// those a reading record by record up to it leaves.  A key that is gone
// leaves TestBuffer as it was (false).  Nothing is read while test.dat is not
// open (false).
bool ReloadTest(std::int32_t key);

}  // namespace records
