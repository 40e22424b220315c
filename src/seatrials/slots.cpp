#include "seatrials/slots.h"

namespace seatrials {

SeatrialsSlots Slots;

}  // namespace seatrials
