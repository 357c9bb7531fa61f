// The store, its purchase dialog, the discount pack and the prize wheel (turning and stopped)
// drawn in the four languages against a real zintu-server, for looking at
// (build/release/screenshots/shop_*.png).
#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "ShopFixture.h"
#include "platform/render/Offscreen.h"
#include "shared/FadeInFadeOutPanel.h"

using namespace zintu;
namespace fs = std::filesystem;

namespace {

class ShopScreensTest : public test::RealShopTest {
  protected:
    void Screenshot(const std::string& name) {
        static render::Graphics* graphics = new render::Graphics();  // fonts and art, once
        in([&] {
            render::Offscreen target(*graphics);
            SDL_Surface* s = target.draw(c->ctx().scenes().roots());
            ASSERT_NE(s, nullptr);
            std::set<unsigned> colours;
            for (int y = 0; y < s->h; y += 7)
                for (int x = 0; x < s->w; x += 7) colours.insert(target.pixel(x, y));
            EXPECT_GT(colours.size(), 50u) << name;
            const fs::path dir = fs::path(ZINTU_BINARY_DIR) / "screenshots";
            fs::create_directories(dir);
            std::string error;
            EXPECT_TRUE(render::savePng(s, (dir / (name + ".png")).string(), &error)) << error;
        });
    }
    void settle(double seconds = 0.8) {
        in([&] { c->harness->advance(seconds); });
    }
};

TEST_F(ShopScreensTest, StoreDialogDiscountAndWheelInTheFourLanguages) {
    for (const char* lang : {"tr", "en", "de", "fr"}) {
        SCOPED_TRACE(lang);
        const std::string tag = std::string("_") + lang;
        startGame(lang);
        ASSERT_TRUE(signIn());
        ASSERT_TRUE(net->pumpUntil([&] { return store().isInit; }));
        in([] {
            auto* sw = FadeInFadeOutPanel::instance();
            sw->OnDisableEvent(account::UIManagerIhaleliIhalesizEsli::kSignInScreen);
            sw->OnEnableEvent(account::UIManagerIhaleliIhalesizEsli::kLobbyScreen);
        });
        in([&] { ui().ShopBtnClick(); });
        settle();
        // Prices in the language's own number format.
        EXPECT_EQ(text("InAppPurchasePanel/Body/Packs/chip_3000/Price/Text"),
                  std::string(lang) == "en" ? "₺199.99" : "₺199,99");
        Screenshot("shop_store" + tag);

        ASSERT_TRUE(tap("InAppPurchasePanel/Body/Packs/chip_10000"));
        settle(0.2);
        ASSERT_TRUE(shown("PlatformOverlays/Purchase"));
        Screenshot("shop_purchase_dialog" + tag);
        ASSERT_TRUE(tap("PlatformOverlays/Purchase/Box/Cancel"));
        net->pumpFor(0.2);
        // The busy overlay stays up while the room service is away (no lobby connects it
        // here); its reconnection would take it down.
        in([] {
            for (auto* n : {"InAppPurchaseFailedPanel", "InAppPurchasePanel", "PanelReconnecting"})
                engine::ctx().scenes().activeRoot().find(n)->setActive(false);
        });

        // Today's offer: 60 % off the discount pack.
        in([&] {
            auto& r = account::AccountDataScript::record();
            r.isOfferActive = true;
            r.discountRate = "60";
            store().OnDiscountPanelOpened();
        });
        settle();
        EXPECT_EQ(text("DiscountPanel/Body/DiscountPack/Price"),
                  std::string(lang) == "en" ? "₺49.99" : "₺49,99");
        EXPECT_EQ(text("DiscountPanel/Body/DiscountPack/PriceBefore"),
                  std::string(lang) == "en" ? "₺124.97" : "₺124,97");  // in single precision
        Screenshot("shop_discount" + tag);
        in([] { engine::ctx().scenes().activeRoot().find("DiscountPanel")->setActive(false); });

        // The wheel on a due day: turning, then stopped.
        in([] {
            account::LoginManager::instance()->isDailyWheelPrize = true;
            shop::WheelOfFortune::instance()->OpenIfDue();
        });
        settle();
        Screenshot("shop_wheel_armed" + tag);
        ASSERT_TRUE(tap("WheelOfFortunePanel/Body/SpinButton"));
        settle(1.2);
        EXPECT_TRUE(in([] { return shop::WheelOfFortune::instance()->started; }));
        Screenshot("shop_wheel_turning" + tag);
        ASSERT_TRUE(net->pumpUntil([&] {
            return in([] {
                auto* w = shop::WheelOfFortune::instance();
                return w->stopped() && w->paid();
            });
        }));
        settle(1);
        Screenshot("shop_wheel_stopped" + tag);
    }
}

}  // namespace
