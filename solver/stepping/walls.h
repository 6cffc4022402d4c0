// Walls and breakwaters on flux faces: the discharge over a crest (Homma's
// overflow formula), the failure of breakable walls and the blend of
// fragile walls.
#pragma once

#include "state/tsunami.h"

namespace surge {

// Discharge over a crest at still-water face depth h between cell a (west or
// south, level za) and cell b (level zb): upstream head h1 = h + max(za, zb),
// downstream head h2 = h + min(za, zb); complete overflow while 0.66667 h1
// >= h2, submerged otherwise; q flows toward the lower side (negative toward
// a). q = 0 while h1 < gx.
void flow_homma(float za, float zb, float h, float& h1, float& h2, float& q);

// Flux of a fragile wall: (1 - p) qwall + p qfree, with p the failure
// probability from the highest water seen at the wall relative to its
// height above the shallower bed.
void flow_fragility(float hza, float hzb, float h, float zmaxa, float zmaxb, float za, float zb, float qwall,
                    float qfree, float& q);

// Replaces (type 1 and 100) or blends (type 2) the new flux of every face
// of the window that carries a wall with the discharge over its crest. A
// type-1 wall that carries more than gx fails: its type becomes -1 and
// wall_changed is raised so that the face depths are recomputed.
void overflow(RegionState& rg, bool& wall_changed);

}  // namespace surge
