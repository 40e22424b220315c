// Hull > Data: the hull data editor on the project's hull.
#pragma once

namespace dbcommands {

// Opens the editor (the menu passes the item's check state, which is not
// used).  When it is accepted the hull model is rebuilt, the hull counts as
// loaded and unsaved, the drag results and the payload series are dropped
// and the project no longer refers to a test; Cancel changes nothing.
void HullData(bool checked = false);

}  // namespace dbcommands
