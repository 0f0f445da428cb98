#pragma once

// Shared by the SDK start/stop tests: a resource tree written into a temporary folder (the nine
// required files and a world map; real translations, placeholders for files whose readers are
// not built yet), a host timer service the test ticks by hand, a log sink and a progress listener
// that record what reaches them, and production arguments over them.
//
// Every test produces and releases the process's one SDK: ctest runs each in its own process.

#include "../../DBTools/TranslationsWriter.h"

#include "Engine/Sdk/Sdk.h"

#include "tev/IApiCallLogger.h"
#include "tev/IProgressListener.h"
#include "tev/ITimerService.h"
#include "tev/StdString.h"
#include "tev/String.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>
#include <vector>

namespace sdktest {

// The required files and the world map, relative to a root, with '/' as on disk.
inline const std::vector<std::string>& ResourceFiles()
{
    static const std::vector<std::string> files = {
        "Data/Res/Translations.proto",  "Data/Res/Icon.db",          "Data/Res/Countries.proto",
        "Data/Res/MapScheme.proto",     "Data/Res/Traffic.proto",    "Data/Res/Renderer/Fonts2.chf",
        "Data/Res/Renderer/Font-2.sys", "Data/SceneRes/Basic.style", "Data/Res/Weather.proto",
        "Data/Res/WM_7_271.map",
    };
    return files;
}

inline std::string TranslationsBytes()
{
    dbtest::Resource r;
    r.ids = {0x0B7F20C0, 0x6D64F0A5};
    dbtest::Language eng;
    eng.code = "eng";
    eng.name = "English";
    eng.strings = {"Connection failed", "General failure"};
    eng.translated = {true, true};
    dbtest::Language deu = eng;
    deu.code = "deu";
    deu.name = "Deutsch";
    deu.strings = {"Verbindungsfehler", "Allgemeiner Fehler"};
    r.languages = {eng, deu};
    r.withAliases = false;
    return r.Build();
}

// Writes every resource file under root except the one named in skip.
inline void WriteResources(const QString& root, const std::string& skip = std::string())
{
    for (const std::string& name : ResourceFiles()) {
        if (name == skip)
            continue;
        const QString path = root + "/" + QString::fromStdString(name);
        QDir().mkpath(QFileInfo(path).path());
#ifdef TARVUNE_RESOURCE_DIR
        // The icon database is opened for real: the generated one.
        if (name == "Data/Res/Icon.db") {
            QFile::remove(path);
            ASSERT_TRUE(QFile::copy(QString(TARVUNE_RESOURCE_DIR) + "/Data/Res/Icon.db", path));
            continue;
        }
        // So is the world map: the generated one.
        if (name == "Data/Res/WM_7_271.map") {
            QFile::remove(path);
            ASSERT_TRUE(QFile::copy(QString(TARVUNE_RESOURCE_WORLDMAP), path));
            continue;
        }
#endif
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << name;
        const std::string bytes = name == "Data/Res/Translations.proto"
                                      ? TranslationsBytes()
                                      : std::string("placeholder");
        f.write(bytes.data(), qint64(bytes.size()));
    }
}

// A test name from a text: its letters and digits.
inline std::string NameOf(const char* text)
{
    std::string name;
    for (; *text; ++text)
        if (std::isalnum(static_cast<unsigned char>(*text)))
            name += *text;
    return name;
}

template <class Info> std::string IndexName(const Info& info)
{
    return "Case" + std::to_string(info.index);
}

class TimerService : public tev::ITimerService
{
public:
    int32_t SetListener(tev::ITimerListener* l) override
    {
        listener = l;
        return 0;
    }
    void RemoveListener() override { listener = nullptr; }
    int32_t Start(int32_t) override { return 0; }
    int32_t Stop() override { return 0; }
    void Tick()
    {
        if (listener)
            listener->OnTimer();
    }
    tev::ITimerListener* listener = nullptr;
};

class LogSink : public tev::IApiCallLogger
{
public:
    void onLog(int32_t level, const char* text, uint32_t length) override
    {
        lines.emplace_back(std::to_string(level) + ":" + std::string(text, length));
    }
    int32_t GetLogLevel() override { return 0; }
    bool IsSystemLogEnabled() override { return false; }
    // Lines that contain text.
    int Count(const std::string& text) const
    {
        int n = 0;
        for (const std::string& line : lines)
            n += line.find(text) != std::string::npos;
        return n;
    }
    std::vector<std::string> lines;
};

class Progress : public tev::IProgressListener
{
public:
    void NotifyStart(bool) override { events.push_back("start"); }
    int32_t GetNotifyProgressInterval() override { return 0; }
    void NotifyProgress(int32_t) override {}
    void NotifyStatusChanged(int32_t) override {}
    void NotifyComplete(int32_t code, const tev::String&) override
    {
        events.push_back("complete:" + std::to_string(code));
    }
    std::vector<std::string> events;
};

class SdkTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // Production arguments over the test's objects; both roots are the temporary folder.
    tevImpl::TSdkArguments Arguments()
    {
        const QByteArray root = dir.path().toUtf8();
        resourcesText.SetUtf8(root.constData(), int32_t(root.size()));
        dataText.SetUtf8(root.constData(), int32_t(root.size()));
        tevImpl::TSdkArguments a;
        a.resourcesRoot = &resourcesText;
        a.dataRoot = &dataText;
        a.timerService = tev::Listener<tev::ITimerService>(timer, false);
        a.savePolicy = 1;
        a.logSink = tev::Listener<tev::IApiCallLogger>(sink, false);
        a.progress = tev::Listener<tev::IProgressListener>(progress, false);
        return a;
    }

    QTemporaryDir dir;
    tev::StdString resourcesText;
    tev::StdString dataText;
    std::shared_ptr<TimerService> timer = std::make_shared<TimerService>();
    std::shared_ptr<LogSink> sink = std::make_shared<LogSink>();
    std::shared_ptr<Progress> progress = std::make_shared<Progress>();
};

} // namespace sdktest
