// Walls and breakwaters on flux faces: the discharge over a crest (Homma's
// overflow formula), the failure of breakable walls and the blend of
// fragile walls.
#pragma once

#include "rules/wall.h"
#include "state/tsunami.h"

namespace surge {

// Replaces (type 1 and 100) or blends (type 2) the new flux of every face
// of the window that carries a wall with the discharge over its crest. A
// type-1 wall that carries more than gx fails: its type becomes -1 and
// wall_changed is raised so that the face depths are recomputed.
void overflow(RegionState& rg, bool& wall_changed);

}  // namespace surge
