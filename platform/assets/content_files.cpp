#include "platform/assets/content_files.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace pb::assets_detail {

namespace {
constexpr size_t kMostThreads = 4;  // the calling thread and three more
}  // namespace

std::vector<ContentFileRead> readContentFiles(
    const std::vector<std::pair<std::filesystem::path, std::string>>& files) {
    std::vector<ContentFileRead> out(files.size());
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i = next++; i < files.size(); i = next++)
            out[i].doc = ContentDoc::read(files[i].first.string(), files[i].second, &out[i].error);
    };
    std::vector<std::thread> helpers;
    const size_t threads = std::min(files.size(), kMostThreads);
    for (size_t i = 1; i < threads; ++i) helpers.emplace_back(work);
    work();
    for (auto& t : helpers) t.join();
    return out;
}

}  // namespace pb::assets_detail
