// Export macro of LumitraQuick, the library behind the QML module Lumitra.
#pragma once

#include <QtCore/qglobal.h>

#if defined(LUMITRA_QUICK_BUILD)
#  define LUMITRA_QUICK_EXPORT Q_DECL_EXPORT
#else
#  define LUMITRA_QUICK_EXPORT Q_DECL_IMPORT
#endif
