// (filled in by the work on this part of the layer)
#pragma once
#include "platform/win32/wintypes.h"
