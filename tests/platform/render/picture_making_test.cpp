// Pictures whose pixels are made later: once, whoever asks first, and ahead
// of drawing on the picture makers' threads once a drawing backend exists.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "platform/render/sdl_picture.h"

using namespace pb;
using namespace pb::render;

namespace {

SurfacePtr filled(int w, int h, Uint8 value) {
    SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32));
    if (s) SDL_memset(s->pixels, value, static_cast<size_t>(s->pitch) * h);
    return s;
}

}  // namespace

TEST(PictureMaking, ConcurrentRequestsGiveOnePicture) {
    // Many threads (and the makers) ask at once while the first is still
    // making it: the pixels are made once and everyone gets those.
    startPictureMakers();
    std::atomic<int> makes{0};
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    auto picture = madeLater([&] {
        ++makes;
        released.wait();
        return filled(4, 3, 7);
    });
    std::vector<SDL_Surface*> got(8, nullptr);
    std::vector<std::thread> askers;
    for (size_t i = 0; i < got.size(); ++i) askers.emplace_back([&, i] { got[i] = picture->surface(); });
    while (makes.load() == 0) std::this_thread::yield();
    EXPECT_FALSE(picture->made());
    release.set_value();
    for (auto& t : askers) t.join();
    EXPECT_EQ(makes.load(), 1);
    ASSERT_NE(got[0], nullptr);
    for (SDL_Surface* s : got) EXPECT_EQ(s, got[0]);
    EXPECT_TRUE(picture->made());
    EXPECT_EQ(got[0]->w, 4);
    EXPECT_EQ(static_cast<Uint8*>(got[0]->pixels)[0], 7);
}

TEST(PictureMaking, MakersMakeWaitingPicturesAheadAndSkipDroppedOnes) {
    std::vector<int> order;
    std::mutex orderLock;
    std::promise<void> lastMade;
    auto note = [&](int n) {
        std::lock_guard lock(orderLock);
        order.push_back(n);
    };
    // Loaded before any drawing backend: they wait; one is dropped unmade.
    auto first = madeLater([&] { note(1); return filled(2, 2, 1); });
    auto dropped = madeLater([&] { note(2); return filled(2, 2, 2); });
    dropped.reset();
    auto last = madeLater([&] {
        note(3);
        lastMade.set_value();
        return filled(2, 2, 3);
    });
    startPictureMakers();
    ASSERT_EQ(lastMade.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);
    // Nobody asked: the makers made both; asking now gives them at once.
    EXPECT_EQ(static_cast<Uint8*>(last->surface()->pixels)[0], 3);
    EXPECT_EQ(static_cast<Uint8*>(first->surface()->pixels)[0], 1);
    std::lock_guard lock(orderLock);
    EXPECT_EQ(std::count(order.begin(), order.end(), 2), 0) << "a dropped picture is never made";
    EXPECT_EQ(std::count(order.begin(), order.end(), 1), 1);
}

TEST(PictureMaking, AFailedMakingGivesNoPixelsOnceAndForAll) {
    int makes = 0;
    auto picture = madeLater([&] {
        ++makes;
        return SurfacePtr{};
    });
    EXPECT_EQ(picture->surface(), nullptr);
    EXPECT_EQ(picture->surface(), nullptr);
    EXPECT_TRUE(picture->made());
    EXPECT_EQ(makes, 1);
}
