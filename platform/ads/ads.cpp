#include "platform/ads/ads.h"

#include <typeinfo>

#include "platform/ads/house_ad_card.h"
#include "platform/ads/parental_gate.h"

namespace pb::ads {
namespace {

std::unique_ptr<AdsSdk>& installed() {
    static std::unique_ptr<AdsSdk> sdk;
    return sdk;
}

}  // namespace

const char* ratingName(ContentRating r) {
    switch (r) {
        case ContentRating::G:
            return "G";
        case ContentRating::PG:
            return "PG";
        case ContentRating::T:
            return "T";
        case ContentRating::MA:
            return "MA";
    }
    return "G";
}

AdRequest::Builder& AdRequest::Builder::addKeyword(std::string keyword) {
    request_.keywords.push_back(std::move(keyword));
    return *this;
}

AdRequest::Builder& AdRequest::Builder::addExtra(std::string key, std::string value) {
    request_.extras[std::move(key)] = std::move(value);
    return *this;
}

AdsSdk* AdsSdk::current() { return installed().get(); }
void AdsSdk::install(std::unique_ptr<AdsSdk> sdk) { installed() = std::move(sdk); }
void AdsSdk::uninstall() { installed().reset(); }

AdsStep::AdsStep() {
    // Every World's shared templates use the advert layer's components; using
    // them here keeps the files that register them in every program that
    // registers the engine's systems (a static library keeps only what is used).
    [[maybe_unused]] const std::type_info& card = typeid(HouseAdCard);
    [[maybe_unused]] ParentalGate* gate = ParentalGate::current();
}

AdsStep::~AdsStep() { AdsSdk::uninstall(); }

void AdsStep::runFrame(World&) {
    if (AdsSdk* sdk = AdsSdk::current()) sdk->pump();
}

}  // namespace pb::ads
