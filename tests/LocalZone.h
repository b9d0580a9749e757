// Sets the process's local zone for a while, as a user changing it would.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/qglobal.h>

#include <ctime>

class TLocalZone
{
public:
    explicit TLocalZone(const char *Zone) : FHad(qEnvironmentVariableIsSet("TZ")), FOld(qgetenv("TZ"))
    {
        qputenv("TZ", Zone);
        tzset();
    }
    ~TLocalZone()
    {
        if (FHad)
            qputenv("TZ", FOld);
        else
            qunsetenv("TZ");
        tzset();
    }
    TLocalZone(const TLocalZone &) = delete;
    TLocalZone &operator=(const TLocalZone &) = delete;

private:
    bool FHad;
    QByteArray FOld;
};
