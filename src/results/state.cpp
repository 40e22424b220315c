#include "results/state.h"

#include "dbcommands/state.h"

namespace results {

void RegisterResets()
{
    // The sea-trials library between the database commands and here keeps no
    // state yet; the results commands keep none of their own either.
    dbcommands::RegisterResets();
}

}  // namespace results
