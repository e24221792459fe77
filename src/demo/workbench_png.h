// PNG pictures with text chunks: the encoding in memory, and, apart from it,
// the writing of the bytes to a file.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// A tEXt chunk: a keyword (1 to 79 Latin-1 characters) and its text.
using PngText = std::pair<std::string, std::string>;

// 8-bit RGB, top row first, as a PNG with the text chunks after its header.
// Empty when the picture or a keyword cannot be encoded.
std::vector<std::uint8_t> EncodePng(const std::uint8_t* rgb, int width, int height,
                                    const std::vector<PngText>& text);

// The bytes to the file, every write and the close checked; false with the
// reason in *error.
bool WriteBytesToFile(const std::string& path, const std::vector<std::uint8_t>& bytes,
                      std::string* error);
