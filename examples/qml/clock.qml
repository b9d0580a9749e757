// A LumitraClock in a window: run it with
//   QML_IMPORT_PATH=<build>/qml qml examples/qml/clock.qml
import QtQuick
import QtQuick.Window
import Lumitra

Window {
    width: 480
    height: 320
    visible: true
    color: "#101828"
    title: "LumitraClock"

    LumitraClock {
        id: ring
        x: 0; y: 0
        width: 240; height: 160
        active: true
        clockColor: "#88ff55"
        backgroundColor: "#101828"
    }
    LumitraClock {
        x: 240; y: 0
        width: 240; height: 160
        active: true
        clockStyle: LumitraClock.TwistedClock
        hourStyle: LumitraClock.Hour12
        clockColor: "#88ff55"
        backgroundColor: "#101828"
        timeZone: "Asia/Tokyo"
    }
    LumitraClock {
        x: 0; y: 160
        width: 480; height: 160
        active: true
        clockStyle: LumitraClock.TwistedClock
        pixDistance: 30
        rotX: 1.5
        rotY: -2
        clockColor: "#ffcc33"
        backgroundColor: "#202040"
    }
}
