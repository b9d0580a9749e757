// What a screen reader learns of a clock: role Clock, a name, and the time
// it shows as its value.
#include "Lumitra.h"
#include "Lumitra_p.h"

#include <QtWidgets/QAccessibleWidget>

namespace {

class TLumitraAccessible : public QAccessibleWidget
{
public:
    explicit TLumitraAccessible(TLumitra *Clock) : QAccessibleWidget(Clock, QAccessible::Clock) {}

    QString text(QAccessible::Text Kind) const override
    {
        auto *Clock = static_cast<TLumitra *>(widget());
        switch (Kind) {
        case QAccessible::Name: {
            const QString Name = Clock->accessibleName();
            return Name.isEmpty() ? QStringLiteral("Clock") : Name;
        }
        case QAccessible::Value:
            return TLumitraPrivate::Of(Clock)->Face.TimeText();
        default:
            return QAccessibleWidget::text(Kind);
        }
    }
};

QAccessibleInterface *LumitraAccessibleFactory(const QString &ClassName, QObject *Object)
{
    Q_UNUSED(ClassName);
    // Asked once per class up the hierarchy; answered for the first, which
    // may be a subclass (one made in Python, say).
    if (auto *Clock = qobject_cast<TLumitra *>(Object))
        return new TLumitraAccessible(Clock);
    return nullptr;
}

} // namespace

void InstallLumitraAccessibility()
{
    static const bool Installed = [] {
        QAccessible::installFactory(&LumitraAccessibleFactory);
        return true;
    }();
    Q_UNUSED(Installed);
}
