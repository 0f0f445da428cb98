import QtQuick 2.15
import Tarvune 2.0

// One page of what the running engine reports.
Rectangle {
    width: 560
    height: 400
    color: "#1f2d3a"

    readonly property var unitNames: ["Metric", "Imperial (UK)", "Imperial (US)"]
    readonly property var mapLanguageNames: ["Automatic", "Native"]
    readonly property var logLevelNames: ["Verbose", "Debug", "Info", "Warn", "Error", "Fatal", "Silent"]

    // Two points of the engine: Berlin and Paris.
    Coordinates { id: berlin; latitude: 52.5200; longitude: 13.4050 }
    Coordinates { id: paris; latitude: 48.8566; longitude: 2.3522 }

    Column {
        anchors.centerIn: parent
        spacing: 8

        Text {
            text: "Tarvune 2.0"
            color: "#f2f5f7"
            font.pixelSize: 28
            font.bold: true
        }

        Repeater {
            model: [
                { name: "SDK version", value: ServicesManager.sdkVersion },
                { name: "UI language", value: uiLanguage },
                { name: "Unit system", value: unitNames[ServicesManager.settings.unitSystem] },
                { name: "Internet connection", value: ServicesManager.settings.allowInternetConnection ? "allowed" : "off" },
                { name: "Map language", value: mapLanguageNames[ServicesManager.settings.mapLanguage] },
                { name: "Log level", value: logLevelNames[ServicesManager.logLevel] },
                { name: "Berlin to Paris", value: (berlin.distance(paris) / 1000).toFixed(1) + " km" }
            ]
            Row {
                spacing: 12
                Text {
                    width: 190
                    text: modelData.name
                    color: "#9fc3de"
                    font.pixelSize: 18
                }
                Text {
                    text: modelData.value
                    color: "#f2f5f7"
                    font.pixelSize: 18
                }
            }
        }

        Text {
            text: status
            color: "#8fd694"
            font.pixelSize: 18
        }
    }
}
