#include "platform/d3d9/shader_module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstddef>
#include <mutex>
#include <vector>

namespace rd::d3d9 {
namespace {

// The folders the dynamic loader searches for a library the program itself
// names (LD_LIBRARY_PATH, the executable's run path with $ORIGIN expanded,
// the system's folders). The module is looked for there by full path: a
// dlopen by name searches the calling object's run path, and where a
// sanitizer's runtime wraps dlopen the caller is that runtime.
std::vector<std::string> ProgramSearchFolders() {
    std::vector<std::string> folders;
    void* program = dlopen(nullptr, RTLD_NOW);
    Dl_serinfo size{};
    if (program == nullptr) {
        return folders;
    }
    if (dlinfo(program, RTLD_DI_SERINFOSIZE, &size) != 0 || size.dls_size < sizeof(Dl_serinfo)) {
        dlclose(program);
        return folders;
    }
    std::vector<std::max_align_t> storage(size.dls_size / sizeof(std::max_align_t) + 1);
    auto* info = reinterpret_cast<Dl_serinfo*>(storage.data());
    info->dls_size = size.dls_size;
    info->dls_cnt = size.dls_cnt;
    if (dlinfo(program, RTLD_DI_SERINFO, info) == 0) {
        for (unsigned i = 0; i < info->dls_cnt; ++i) {
            folders.emplace_back(info->dls_serpath[i].dls_name);
        }
    }
    dlclose(program);
    return folders;
}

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
        // Kept for the life of the process: glslang's tables live in it. The
        // first file of that name found is the one loaded, or refused.
        bool found = false;
        for (const std::string& folder : ProgramSearchFolders()) {
            const std::string path = folder + "/" + kShaderCompilerModule;
            if (access(path.c_str(), F_OK) == 0) {
                module.handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
                found = true;
                break;
            }
        }
        if (!found) {
            module.handle = dlopen(kShaderCompilerModule, RTLD_NOW | RTLD_LOCAL);
        }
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
