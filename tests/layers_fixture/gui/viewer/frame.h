#pragma once
// Allowed: the viewer stands on base and on core/ (core/folder, not gui/folder).
#include "base/look.h"
#include "folder/table.h"
