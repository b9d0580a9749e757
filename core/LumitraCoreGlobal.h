// Export macro of LumitraCore, the clock's core on Qt GUI alone: the engine,
// time, canvas and prepared discs that the widget and the Qt Quick item
// both draw with.
#pragma once

#include <QtCore/qglobal.h>

#if defined(LUMITRA_CORE_BUILD)
#  define LUMITRA_CORE_EXPORT Q_DECL_EXPORT
#else
#  define LUMITRA_CORE_EXPORT Q_DECL_IMPORT
#endif
