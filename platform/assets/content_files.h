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

// A content file by its path and its label in messages ("shapes/cargo.json").
using ContentFileList = std::vector<std::pair<std::filesystem::path, std::string>>;

// The files of the library `name` in the content folder `dir`: `name`.json,
// then every .json file of the folder `name` in name order (a room's file
// beside the shared one). With `mainAlways` the first is listed even when it
// is missing, so reading it reports that.
ContentFileList libraryFiles(const std::filesystem::path& dir, const std::string& name, bool mainAlways);

// Each file read and parsed, in the order of `files`.
std::vector<ContentFileRead> readContentFiles(const ContentFileList& files);

}  // namespace pb::assets_detail
