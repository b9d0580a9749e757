// LumitraClock items in a dark scene: their background is transparent by
// default, so the scene shows around the dots and far dots fade in opacity.
// The left one takes its implicit size, which holds its picture; the right
// one fits its picture to the room left.
//   QML_IMPORT_PATH=<build>/qml qml examples/qml/scene.qml
import QtQuick
import QtQuick.Window
import Lumitra

Window {
    width: 480
    height: 240
    visible: true
    title: "LumitraClock"

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0.0; color: "#0b1230" }
            GradientStop { position: 1.0; color: "#3a1a48" }
        }
    }
    Row {
        anchors.fill: parent
        anchors.margins: 8
        spacing: 8
        LumitraClock {
            id: twisted
            anchors.verticalCenter: parent.verticalCenter
            active: true
            clockStyle: LumitraClock.TwistedClock
            hourStyle: LumitraClock.Hour12
        }
        LumitraClock {
            width: parent.width - twisted.width - parent.spacing
            height: parent.height
            active: true
            fitToSize: true
            clockColor: "#ffcc33"
        }
    }
}
