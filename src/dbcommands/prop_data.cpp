#include "dbcommands/prop_data.h"

namespace dbcommands {

void PropData(bool)
{
    // The editor is being built; until then the command does nothing.
}

}  // namespace dbcommands
