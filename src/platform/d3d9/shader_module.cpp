#include "platform/d3d9/shader_module.h"

#include <dlfcn.h>

#include <mutex>

namespace rd::d3d9 {
namespace {

struct Module {
    std::once_flag once;
    void* handle = nullptr;
    std::string error;
};

Module& TheModule() {
    static Module module;
    return module;
}

} // namespace

void* ShaderCompilerEntry(const char* name, std::string* error) {
    Module& module = TheModule();
    std::call_once(module.once, [&module] {
        // Kept for the life of the process: glslang's tables live in it.
        module.handle = dlopen(kShaderCompilerModule, RTLD_NOW | RTLD_LOCAL);
        if (!module.handle) {
            const char* why = dlerror();
            module.error = std::string(kShaderCompilerModule) +
                           " cannot be loaded: " + (why ? why : "unknown reason");
        }
    });
    if (!module.handle) {
        if (error)
            *error = module.error;
        return nullptr;
    }
    dlerror();
    void* entry = dlsym(module.handle, name);
    if (!entry && error) {
        *error = std::string(kShaderCompilerModule) + " has no entry " + name;
    }
    return entry;
}

} // namespace rd::d3d9
