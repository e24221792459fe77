/*
 * Runs a program through the shell in a given folder, with its output sent to two files there that
 * are read back once it ends. CaptureIn builds on that: it loads the picture after a successful
 * run and splits standard output into lines.
 */
#include "capture_runner.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

#include <stb_image.h>

namespace fs = std::filesystem;

namespace {

std::string Quote(const std::string& s) {
    std::string q = "'";
    // Nothing can be escaped inside single quotes, so a quote closes the string, adds an escaped
    // quote and opens it again: it's becomes 'it'\''s'.
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

MediaFolder::MediaFolder(const std::string& name) : folder_(name) {}

void MediaFolder::LinkMedia(const std::string& file) {
    if (Path().empty())
        return; // the folder's constructor has failed the test
    fs::create_symlink(fs::path(RD_MEDIA_DIR) / file, fs::path(Path()) / file);
}

void MediaFolder::WriteFile(const std::string& file, const std::string& text) {
    if (Path().empty())
        return;
    std::ofstream(fs::path(Path()) / file) << text;
}

ToolRun RunIn(const std::string& folder, const std::string& program,
              const std::vector<std::string>& args) {
    // The folder must be an absolute path, because the shell opens the redirections after the cd
    // while ReadAll opens the same names from the test's own directory. A run that exceeds the
    // limit gives timeout's exit code, 124.
    std::string command =
        "cd " + Quote(folder) + " && SDL_VIDEODRIVER=offscreen timeout 120 " + Quote(program);
    for (const std::string& a : args)
        command += " " + Quote(a);
    command += " >" + Quote(folder + "/stdout.txt") + " 2>" + Quote(folder + "/stderr.txt");
    ToolRun run;
    int status = std::system(command.c_str());
    // -1 lies outside the 0 to 255 of a real exit, so it cannot be mistaken for one.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadAll(folder + "/stdout.txt");
    run.err = ReadAll(folder + "/stderr.txt");
    return run;
}

bool LoadPicture(const std::string& path, Picture* picture) {
    int channels = 0;
    // The final 3 forces RGB whatever the file stores, so a 512x512 picture is 786432 bytes.
    unsigned char* data = stbi_load(path.c_str(), &picture->width, &picture->height, &channels, 3);
    if (!data)
        return false;
    picture->rgb.assign(data, data + size_t(picture->width) * picture->height * 3);
    stbi_image_free(data);
    return true;
}

Capture CaptureIn(const std::string& folder, const std::string& tool,
                  const std::vector<std::string>& args, const std::string& picture) {
    Capture c;
    c.run = RunIn(folder, tool, args);
    // A failed run leaves the picture empty without failing the test, since some callers may
    // expect that exit code.
    if (c.run.exitCode == 0 && !LoadPicture(folder + "/" + picture, &c.picture))
        ADD_FAILURE() << "no picture " << picture << " in " << folder;
    std::istringstream lines(c.run.out);
    for (std::string line; std::getline(lines, line);)
        c.overlay.push_back(line);
    return c;
}
