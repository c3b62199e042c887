// A library's files read side by side come back as each would alone, in the
// order asked: documents, and the reader's own message for each fault.
#include "platform/assets/content_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace pb;

TEST(ContentFiles, EachComesBackInItsPlaceAsItWouldAlone) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("pebble-content-files-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::vector<std::pair<fs::path, std::string>> files;
    for (int i = 0; i < 9; ++i) {
        const std::string name = "f" + std::to_string(i) + ".json";
        // Every third is damaged, the last is not there at all.
        if (i < 8) std::ofstream(dir / name) << (i % 3 == 2 ? "{\"n\": " : "// file\n{\"n\": " + std::to_string(i) + "}");
        files.emplace_back(dir / name, "lib/" + name);
    }
    auto read = assets_detail::readContentFiles(files);
    ASSERT_EQ(read.size(), files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i].second);
        std::string alone;
        auto doc = ContentDoc::read(files[i].first.string(), files[i].second, &alone);
        ASSERT_EQ(read[i].doc.has_value(), doc.has_value());
        EXPECT_EQ(read[i].error, alone);
        if (doc) {
            EXPECT_EQ(read[i].doc->root(), doc->root());
            EXPECT_EQ(read[i].doc->label(), files[i].second);
            EXPECT_EQ(read[i].doc->where(read[i].doc->root()["n"]), doc->where(doc->root()["n"]));
        }
    }
    EXPECT_FALSE(read[8].doc) << "a missing file";
    EXPECT_TRUE(assets_detail::readContentFiles({}).empty());
    fs::remove_all(dir);
}
