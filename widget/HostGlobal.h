// Export macro of LumitraRLib, the widget front: it marks what the installed
// headers declare (the control, its base and the thread priorities); the
// rest of the library stays hidden.
#pragma once

#include <QtCore/qglobal.h>

#if defined(LUMITRA_RLIB_BUILD)
#  define LUMITRA_EXPORT Q_DECL_EXPORT
#else
#  define LUMITRA_EXPORT Q_DECL_IMPORT
#endif
