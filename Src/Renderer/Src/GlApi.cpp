#include "Renderer/GlApi.h"

#include <QtGui/QOpenGLContext>

namespace renderer {

bool GlApi::FromCurrentContext()
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (!context)
        return false;
    GlApi table;
    bool complete = true;
    // Every name of the list is core in the desktop 4.1+ and ES 2.0/3.0 contexts we run on.
#define RENDERER_GL_LOAD(ret, name, params)                                                        \
    table.name = reinterpret_cast<ret(*) params>(context->getProcAddress("gl" #name));             \
    complete = complete && table.name != nullptr;
    RENDERER_GL_FUNCTIONS(RENDERER_GL_LOAD)
#undef RENDERER_GL_LOAD
    if (!complete)
        return false;
    *this = table;
    return true;
}

} // namespace renderer
