// Export macro of LumitraCore, the clock's core on Qt GUI alone: the engine,
// time, canvas and prepared discs that the widget and the Qt Quick item
// both draw with. The core is a static library linked into each front, whose
// shared library exports none of it: the macro marks nothing.
#pragma once

#include <QtCore/qglobal.h>

#define LUMITRA_CORE_EXPORT
