// A QUiLoader that makes the clock itself for the class name "TLumitra", so
// that .ui text loads without the Designer plugin.
#pragma once

#include "Lumitra.h"

#include <QtCore/QBuffer>
#include <QtUiTools/QUiLoader>

class TClockUiLoader : public QUiLoader
{
public:
    TClockUiLoader()
    {
        // Only this class: no plugin from the system's Designer folder.
        clearPluginPaths();
    }

    QWidget *createWidget(const QString &ClassName, QWidget *Parent, const QString &Name) override
    {
        if (ClassName != QLatin1String("TLumitra"))
            return QUiLoader::createWidget(ClassName, Parent, Name);
        auto *Clock = new TLumitra(Parent);
        Clock->setObjectName(Name);
        return Clock;
    }

    // The form held in Text, or null.
    QWidget *LoadText(const QByteArray &Text, QWidget *Parent = nullptr)
    {
        QBuffer Buffer;
        Buffer.setData(Text);
        Buffer.open(QIODevice::ReadOnly);
        return load(&Buffer, Parent);
    }
};

// A form holding one clock named "Clock" with the given <property> elements.
inline QByteArray ClockForm(const QByteArray &Properties)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<ui version=\"4.0\"><class>Form</class>"
           "<widget class=\"QWidget\" name=\"Form\">"
           "<widget class=\"TLumitra\" name=\"Clock\">"
           + Properties
           + "</widget></widget></ui>\n";
}
