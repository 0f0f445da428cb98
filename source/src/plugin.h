#pragma once

#include <QQmlExtensionPlugin>

// The module's entrance: Qt creates one instance through qt_plugin_instance, then calls
// registerTypes and initializeEngine on the GUI thread.
class TarvunePlugin : public QQmlExtensionPlugin
{
    Q_OBJECT
    // The build adds "uri": ["Tarvune"] to the metadata (moc -Muri=Tarvune).
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QQmlExtensionInterface")

public:
    void registerTypes(const char *uri) override;
    void initializeEngine(QQmlEngine *engine, const char *uri) override;
};
