import QtQuick 2.15
import Tarvune 2.0

Rectangle {
    width: 480
    height: 320
    color: "#1f2d3a"

    Column {
        anchors.centerIn: parent
        spacing: 10

        Text {
            text: "Tarvune 2.0 loaded"
            color: "#f2f5f7"
            font.pixelSize: 28
            font.bold: true
        }

        Repeater {
            model: [
                { name: "Ok", value: Tarvune.Result.Ok },
                { name: "General", value: Tarvune.Result.General },
                { name: "Cancel", value: Tarvune.Result.Cancel },
                { name: "NotFound", value: Tarvune.Result.NotFound },
                { name: "NoRoute", value: Tarvune.Result.NoRoute },
                { name: "EngineNotInitialized", value: Tarvune.Result.EngineNotInitialized }
            ]
            Text {
                text: "Result." + modelData.name + " = " + modelData.value
                color: "#9fc3de"
                font.pixelSize: 18
            }
        }
    }
}
