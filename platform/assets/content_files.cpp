/*
 * Lists a library's JSON files in a fixed order, then parses them on several threads that share
 * one atomic counter. Each index is claimed once and its result goes to the slot of the same
 * index, so the output order matches the list whichever thread finishes first.
 */
#include "platform/assets/content_files.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace pb::assets_detail {

namespace {
constexpr size_t kMostThreads = 4;  // the calling thread and three more
}  // namespace

ContentFileList libraryFiles(const std::filesystem::path& dir, const std::string& name, bool mainAlways) {
    namespace fs = std::filesystem;
    ContentFileList files;
    std::error_code ec;
    const std::string mainLabel = name + ".json";
    if (mainAlways || fs::exists(dir / mainLabel, ec)) files.emplace_back(dir / mainLabel, mainLabel);
    if (!fs::is_directory(dir / name, ec)) return files;
    std::vector<fs::path> more;
    for (auto& entry : fs::directory_iterator(dir / name, ec))
        if (entry.path().extension() == ".json") more.push_back(entry.path());
    // Directory iteration has no set order; sorting makes each run list the files alike.
    std::sort(more.begin(), more.end());
    for (auto& f : more) files.emplace_back(f, name + "/" + f.filename().string());
    return files;
}

std::vector<ContentFileRead> readContentFiles(const ContentFileList& files) {
    std::vector<ContentFileRead> out(files.size());
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i = next++; i < files.size(); i = next++)
            out[i].doc = ContentDoc::read(files[i].first.string(), files[i].second, &out[i].error);
    };
    std::vector<std::thread> helpers;
    // No helper starts for zero or one file; three files give two helpers.
    const size_t threads = std::min(files.size(), kMostThreads);
    for (size_t i = 1; i < threads; ++i) helpers.emplace_back(work);
    work();
    for (auto& t : helpers) t.join();
    return out;
}

}  // namespace pb::assets_detail
