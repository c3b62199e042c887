// Pictures whose pixels are made later: once, whoever asks first, and ahead
// of drawing on the picture makers' threads once a drawing backend exists.
#include <gtest/gtest.h>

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

TEST(PictureMaking, MakersMakeWaitingPicturesAhead) {
    std::promise<void> bothMade;
    std::atomic<int> made{0};
    auto note = [&] {
        if (++made == 2) bothMade.set_value();
    };
    // Loaded (perhaps before any drawing backend: then they wait for one).
    auto first = madeLater([&] {
        note();
        return filled(2, 2, 1);
    });
    auto second = madeLater([&] {
        note();
        return filled(2, 2, 3);
    });
    startPictureMakers();
    ASSERT_EQ(bothMade.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);
    // Nobody asked: the makers made both; asking now gives them at once.
    EXPECT_EQ(static_cast<Uint8*>(second->surface()->pixels)[0], 3);
    EXPECT_EQ(static_cast<Uint8*>(first->surface()->pixels)[0], 1);
    EXPECT_EQ(made.load(), 2);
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
