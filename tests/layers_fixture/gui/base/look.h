#pragma once
// A base header reaching up into the viewer: the one include the layer check must report.
#include "viewer/frame.h"
