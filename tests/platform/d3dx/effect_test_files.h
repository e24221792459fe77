// Reading the effect fixtures of these tests.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace rd::fx::test {

inline std::string FixturePath(const std::string& name) {
    return std::string(RD_TEST_FIXTURES) + "/effect/" + name;
}

inline std::string ReadFixture(const std::string& name) {
    std::ifstream file(FixturePath(name), std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace rd::fx::test
