#pragma once

// What the GPU benches share: a Qt GL context current on an offscreen surface (xcb platform,
// so run them under xvfb-run) with the renderer's GL entry points, and the glmark2 anchor line.

#include "Renderer/GlApi.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QOffscreenSurface>
#include <QtGui/QOpenGLContext>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

namespace renderer::bench {

struct GlBenchContext
{
    std::unique_ptr<QOffscreenSurface> surface;
    std::unique_ptr<QOpenGLContext> context;
    GlApi gl;

    // Makes the application (once per process, named name; it lives to the end of the process),
    // the surface and a current context, and loads the GL entry points.
    bool Start(const char* name)
    {
        if (!getenv("QT_QPA_PLATFORM"))
            setenv("QT_QPA_PLATFORM", "xcb", 1);
        static int argc = 1;
        static std::string appName;
        static char* argv[] = {nullptr, nullptr};
        if (!QGuiApplication::instance()) {
            appName = name;
            argv[0] = appName.data();
            new QGuiApplication(argc, argv);
        }
        surface.reset(new QOffscreenSurface);
        surface->create();
        context.reset(new QOpenGLContext);
        return context->create() && context->makeCurrent(surface.get()) && gl.FromCurrentContext();
    }

    void Stop()
    {
        if (context)
            context->doneCurrent();
    }
};

// glmark2's "build" scene at 1280 x 720, off screen; prints its frame time (the anchor).
inline void PrintGlmarkAnchor()
{
    const char* const KGlmark = "/usr/bin/glmark2";
    if (access(KGlmark, X_OK) != 0) {
        std::printf("anchor: glmark2-x11 not installed, skipped\n");
        return;
    }
    FILE* pipe = popen("/usr/bin/glmark2 --off-screen -s 1280x720 -b build:duration=3 2>&1", "r");
    if (!pipe)
        return;
    char line[512];
    while (fgets(line, sizeof line, pipe)) {
        const std::string text(line);
        const size_t at = text.find("FrameTime:");
        if (text.find("[build]") != std::string::npos && at != std::string::npos)
            std::printf("anchor: glmark2 build %s", text.c_str() + at);
    }
    pclose(pipe);
}

} // namespace renderer::bench
