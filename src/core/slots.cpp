#include "core/slots.h"

namespace core {

CoreSlots Slots;

}  // namespace core
