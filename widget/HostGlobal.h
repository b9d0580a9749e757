// Export macro of LumitraRLib, the widget front: the control, its paint and
// worker thread, and the host layer under them.
#pragma once

#include <QtCore/qglobal.h>

#if defined(LUMITRA_RLIB_BUILD)
#  define LUMITRA_EXPORT Q_DECL_EXPORT
#else
#  define LUMITRA_EXPORT Q_DECL_IMPORT
#endif
