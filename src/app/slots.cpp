#include "app/slots.h"

namespace app {

AppSlots Slots;

}  // namespace app
