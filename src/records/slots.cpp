#include "records/slots.h"

namespace records {

RecordsSlots Slots;

}  // namespace records
