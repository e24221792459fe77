/*
 * Loads an effect and what it includes into one flat list of parsed files, with a table of which
 * #include led to which file. The main text is parsed first; the list then doubles as a work
 * queue, each file's includes being appended behind it. An include passes a check of its spelling,
 * is joined to its includer's folder, resolved on disk, held against the effect's folder, and only
 * then read and parsed. An include under a condition may be skipped if it cannot be opened, but a
 * file that is read and does not parse stops the load.
 */
#include "platform/d3dx/effect/effect_source.h"

#include "platform/win32/file_contents.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rd::fx {
namespace {

// "fx/a.fx" gives "fx"; a name without a slash gives an empty string, which callers take as the
// current folder.
std::string FolderOf(std::string_view name) {
    size_t slash = name.find_last_of('/');
    return slash == std::string_view::npos ? std::string() : std::string(name.substr(0, slash));
}

// The include's name as a relative path with '/' separators, or a reason
// it is refused.
bool NormalizeHeader(std::string_view header, std::string* path, std::string* error) {
    // Backslashes are turned first, so the checks below need to know only one separator and a
    // leading '\' counts as absolute.
    std::string text(header);
    for (char& c : text) {
        if (c == '\\') {
            c = '/';
        }
    }
    if (text.empty()) {
        *error = "an empty file name";
        return false;
    }
    if (text[0] == '/' || (text.size() >= 2 && text[1] == ':')) {
        *error = "an absolute path; includes are opened beside the effect";
        return false;
    }
    path->clear();
    size_t start = 0;
    // "<=" lets the empty part after a trailing slash be seen; the next start is then past the end
    // and the loop stops.
    while (start <= text.size()) {
        size_t end = text.find('/', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string_view part(text.data() + start, end - start);
        // Refused even where the path would come back inside, as in "a/../b". Only a whole
        // component counts, so "a..b.fxh" passes.
        if (part == "..") {
            *error = "a path that leaves the folder of the including file";
            return false;
        }
        // Dropping empty and "." parts gives one spelling per path: "./a//b" becomes "a/b", and
        // the search for files already loaded can compare names.
        if (!part.empty() && part != ".") {
            if (!path->empty()) {
                *path += '/';
            }
            *path += part;
        }
        start = end + 1;
    }
    // Reached by names such as "." or "./", which have no component left.
    if (path->empty()) {
        *error = "a folder, not a file";
        return false;
    }
    return true;
}

// Compares whole components, so "/fx" does not contain "/fx2/a". Both paths must already be
// canonical, or a link or ".." would defeat the comparison.
bool Inside(const std::filesystem::path& folder, const std::filesystem::path& file) {
    auto f = folder.begin();
    auto p = file.begin();
    for (; f != folder.end(); ++f, ++p) {
        if (p == file.end() || *f != *p) {
            return false;
        }
    }
    return true;
}

} // namespace

// Any result but Ok is false. missing may be null, as when includes are read below, where the
// reason text is enough.
bool ReadSourceFile(const std::string& path, std::uint64_t limit, std::string* text,
                    std::string* error, bool* missing) {
    const rd::win32::FileReadResult read =
        rd::win32::ReadRegularFile(path.c_str(), limit, text, error);
    if (missing) {
        *missing = read == rd::win32::FileReadResult::NotFound;
    }
    return read == rd::win32::FileReadResult::Ok;
}

bool LoadEffectSources(std::string_view fileName, std::string_view source, EffectSources* out,
                       std::vector<std::string>* messages) {
    *out = EffectSources{};
    // This reference is good only until files grows; it is not used once the include loop starts.
    EffectFile& main = out->files.emplace_back();
    main.name = std::string(fileName);
    main.text = std::string(source);
    std::vector<Diagnostic> errors;
    if (!ParseEffectSyntax(main.text, &main.syntax, &errors)) {
        for (const Diagnostic& error : errors) {
            messages->push_back(FormatDiagnostic(fileName, error));
        }
        return false;
    }
    if (main.syntax.includes.empty()) {
        return true;
    }
    std::error_code code;
    const std::string effectFolder = FolderOf(fileName);
    // The error_code form does not throw; on failure root is empty, which is checked when an
    // include has to be opened.
    const std::filesystem::path root =
        std::filesystem::canonical(effectFolder.empty() ? "." : effectFolder, code);
    // Runs parallel to files: depth[i] is the nesting of files[i], 0 for the main file. Both must
    // grow together.
    std::vector<int> depth{0};
    // files grows as includes are found; each is visited once, by index.
    for (size_t index = 0; index < out->files.size(); ++index) {
        // Copies, not references: the push_back into files below may reallocate it in the middle
        // of this loop.
        const std::vector<IncludeDirective> includes = out->files[index].syntax.includes;
        const std::string includer = out->files[index].name;
        for (const IncludeDirective& include : includes) {
            auto fail = [&](const std::string& text) {
                messages->push_back(FormatDiagnostic(includer, {include.pos, text}));
                return false;
            };
            // One inside an #if is read if it can be; one that cannot is left
            // to the shader compiler, which reports it if the branch is taken.
            const bool optional = !include.condition.empty();
            std::string relative, error;
            if (!NormalizeHeader(include.header, &relative, &error)) {
                if (optional) {
                    continue;
                }
                return fail("cannot include '" + include.header + "': " + error);
            }
            std::string folder = FolderOf(includer);
            // With "fx/a.fx" including "lib/b.fxh" the name is "fx/lib/b.fxh", and a "c.fxh"
            // included there is "fx/lib/c.fxh".
            std::string name = folder.empty() ? relative : folder + "/" + relative;
            // A loaded file is not read again, which also ends cycles of files including each
            // other.
            bool known = false;
            for (const EffectFile& file : out->files) {
                known = known || file.name == name;
            }
            bool recorded = false;
            for (const IncludedFile& file : out->includes) {
                recorded = recorded || (file.includer == includer && file.header == include.header);
            }
            if (!known) {
                // The two limits fail the load even for an include under a condition. Depth 16 is
                // still accepted, 17 is not.
                if (depth[index] + 1 > kMaxIncludeDepth) {
                    return fail("includes nest more than " + std::to_string(kMaxIncludeDepth) +
                                " deep");
                }
                // files counts the main file too: at size 65 there are already 64 includes, and
                // the next is refused.
                if (static_cast<int>(out->files.size()) > kMaxIncludedFiles) {
                    return fail("the effect includes more than " +
                                std::to_string(kMaxIncludedFiles) + " files");
                }
                // Resolves symbolic links, so the test against root sees where the file really
                // lies. It also fails if the file does not exist.
                std::filesystem::path real = std::filesystem::canonical(name, code);
                if (code || root.empty()) {
                    if (optional) {
                        continue;
                    }
                    return fail("cannot include '" + include.header + "': " + code.message());
                }
                if (!Inside(root, real)) {
                    if (optional) {
                        continue;
                    }
                    return fail("cannot include '" + include.header +
                                "': it lies outside the effect's folder");
                }
                EffectFile file;
                file.name = name;
                // Reads the resolved path that was checked, while the entry keeps the joined name
                // for messages.
                if (!ReadSourceFile(real.string(), kMaxSourceBytes, &file.text, &error)) {
                    if (optional) {
                        continue;
                    }
                    return fail("cannot include '" + include.header + "': " + error);
                }
                errors.clear();
                if (!ParseEffectSyntax(file.text, &file.syntax, &errors)) {
                    for (const Diagnostic& diagnostic : errors) {
                        messages->push_back(FormatDiagnostic(name, diagnostic));
                    }
                    return false;
                }
                out->files.push_back(std::move(file));
                depth.push_back(depth[index] + 1);
            }
            // Also done for a file loaded earlier, so each includer and header pair finds its
            // target. header is kept as written, not normalised.
            if (!recorded) {
                IncludedFile entry;
                entry.includer = includer;
                entry.header = include.header;
                entry.name = name;
                out->includes.push_back(std::move(entry));
            }
        }
    }
    // Each entry names a file that is in the list by now, so each gets its text: the hlsl from the
    // syntax reader, not the raw source.
    for (IncludedFile& entry : out->includes) {
        for (const EffectFile& file : out->files) {
            if (file.name == entry.name) {
                entry.text = file.syntax.hlsl;
            }
        }
    }
    return true;
}

} // namespace rd::fx
