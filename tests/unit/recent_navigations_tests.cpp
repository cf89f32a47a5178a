#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "navigation.h"
#include "parsed_url.h"
#include "recent_navigations.h"

namespace quolvex {
namespace {

constexpr std::string_view app = "https://app.example.com/";
constexpr auto main_frame = frame_kind::main;
constexpr auto active = user_activation::present, inactive = user_activation::absent;
constexpr auto get = request_method::get, post = request_method::post;
constexpr auto cancel = navigation_verdict::cancel, hand_over = navigation_verdict::hand_over;

// A top-frame load held back by the engine comes back by its address alone; how it
// was asked for is looked up. A clicked cross-host form post followed by enough
// other loads to push it out of the memory must still never leave as a GET.
TEST(held_back_load, is_handed_over_only_when_remembered_as_a_clicked_get) {
    const std::string link = "https://other.test/page", form = "https://other.test/pay";
    recent_navigations recent;
    recent.remember(form, {1, post});
    recent.remember(link, {1, get});
    recent.remember(form, {1, get});  // the newest entry for an address counts

    const auto verdict = [&](const std::string& target) {
        const remembered_navigation asked = recent.recall(target);
        const navigation_description how{target, main_frame, asked.press != 0 ? active : inactive,
                                         asked.method};
        return decide_navigation(parsed(target), how, parsed(app));
    };
    EXPECT_EQ(verdict(link), hand_over);
    EXPECT_EQ(verdict(form), hand_over);
    EXPECT_EQ(verdict("https://never.test/"), cancel);

    recent.remember(form, {2, post});
    for (std::size_t i = 0; i + 1 < recent_navigations::capacity; ++i) {
        recent.remember("https://frame.test/" + std::to_string(i), {0, get});
    }
    EXPECT_EQ(verdict(form), cancel) << "the post is still the newest entry";
    recent.remember("https://frame.test/last", {0, get});
    EXPECT_EQ(recent.recall(form).method, post) << "an address no longer remembered";
    EXPECT_EQ(recent.recall(link).press, 0u);
    EXPECT_EQ(verdict(link), cancel);
    EXPECT_EQ(verdict(form), cancel);
}

// The engine names a held-back top-frame load by the redirect's target when the
// redirect stayed in the page's process, and by the address first asked for when
// it did not; only a redirect is ever reported as one.
TEST(held_back_load, redirect_target_is_found_whichever_address_the_engine_names) {
    const std::string app_page = "https://app.quolvex.ru/", sso = "https://id.example.com/login";
    recent_navigations recent;
    recent.remember(app_page, {0, get});
    recent.remember("https://app.quolvex.ru/sso", {0, get, true});  // a step within the host
    recent.remember("https://frame.test/", {0, get});               // a frame's own load
    recent.remember(sso, {0, get, true});

    EXPECT_EQ(recent.redirect_target(sso, false), sso) << "named by its target";
    EXPECT_EQ(recent.redirect_target(app_page, true), sso) << "named by the first address";
    EXPECT_EQ(recent.redirect_target("https://frame.test/", false), std::nullopt)
        << "a load asked for there in the first place";
    EXPECT_EQ(recent.redirect_target("https://never.test/", false), std::nullopt);
    EXPECT_EQ(recent.redirect_target("https://app.quolvex.ru/gone", true), "")
        << "an internal address held back was redirected, to where is no longer known";

    // The newest entry for an address decides: the user's press on the failure page's
    // second button asks for the redirect's target itself.
    recent.remember(sso, {3, get});
    EXPECT_EQ(recent.redirect_target(sso, false), std::nullopt);
    // No redirect since the internal address was last asked for.
    recent.remember(app_page, {0, get});
    EXPECT_EQ(recent.redirect_target(app_page, true), "");
}

}  // namespace
}  // namespace quolvex
