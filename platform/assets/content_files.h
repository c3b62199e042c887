#pragma once
// Reading a library's content files at once (the shapes, sounds and
// animations, a file for each room): they are read and parsed on a few
// threads side by side, and come back in the order asked, so the caller
// goes through them (and reports their faults) as it would one by one.
// A library is read when the first scene asks for its first entry, and
// parsing its files was a good part of loading the menu.
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/content_file.h"

namespace pb::assets_detail {

struct ContentFileRead {
    std::optional<ContentDoc> doc;
    std::string error;  // why there is no document (ContentDoc::read's message)
};

// Each file by its path and its label in messages ("shapes/cargo.json").
std::vector<ContentFileRead> readContentFiles(
    const std::vector<std::pair<std::filesystem::path, std::string>>& files);

}  // namespace pb::assets_detail
