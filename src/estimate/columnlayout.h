#pragma once

// The select-list parser and ColumnLayout serve every grid, the library
// windows too, so they live with the grid models now.
#include "platform/grid/columnlayout.h"
