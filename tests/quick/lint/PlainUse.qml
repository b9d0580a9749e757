// A plain use of the module, as an application writes it: qmllint must find
// nothing to say about it.
import QtQuick
import Lumitra

Window {
    width: 240
    height: 240
    visible: true
    title: "Lumitra"

    LumitraClock {
        anchors.fill: parent
        active: true
        framesPerSecond: 30
        clockStyle: LumitraClock.TwistedClock
        hourStyle: LumitraClock.Hour12
        clockColor: "orange"
        backgroundColor: "black"
        rotY: 2.5
        iRotZ: 90
        timeZone: "Asia/Tokyo"
    }
}
