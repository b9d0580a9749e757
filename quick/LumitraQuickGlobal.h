// Export macro of LumitraQuick, the library behind the QML module Lumitra:
// it marks the item of LumitraClockItem.h, the rest stays hidden.
#pragma once

#include <QtCore/qglobal.h>

#if defined(LUMITRA_QUICK_BUILD)
#  define LUMITRA_QUICK_EXPORT Q_DECL_EXPORT
#else
#  define LUMITRA_QUICK_EXPORT Q_DECL_IMPORT
#endif
