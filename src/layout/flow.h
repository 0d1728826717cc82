// Layout: the umbrella header of the module `flow` and the records it works on. One header per
// area; include this one to use layout.
#pragma once

#include "layout/box.h"
#include "layout/flow_length.h"
#include "layout/flow_float.h"
#include "layout/flow_block.h"
#include "layout/flow_place.h"
#include "layout/flow_driver.h"
#include "layout/flow_inline.h"
#include "layout/flow_intrinsic.h"
#include "layout/flow_flex.h"
#include "layout/flow_grid.h"
#include "layout/flow_table.h"
