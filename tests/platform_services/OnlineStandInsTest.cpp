// The social network's SDK face and downloaded pictures against a real zintu-server on a free
// loopback port, driven through the drawn login dialog and checked on drawn pixels.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>

#include "platform/engine/Pictures.h"
#include "platform/engine/Widgets.h"
#include "platform/render/PictureDecoder.h"
#include "platform/services/WebClient.h"
#include "platform/services/backend/StandIns.h"
#include "platform/services/overlay/ServiceOverlays.h"
#include "platform/services/pictures/PictureLoader.h"
#include "platform/services/social/SocialSdk.h"
#include "render/RenderFixture.h"
#include "server/ZintuServer.h"
#include "server/core/Server.h"
#include "server/identity/Identity.h"
#include "support/EngineHarness.h"

namespace zintu::test {
namespace {

using namespace zintu::engine;
namespace social = zintu::services::social;
namespace pictures = zintu::services::pictures;

// The server, with a few extra routes that serve bodies a hostile or broken host could send.
class LocalServer {
  public:
    LocalServer() {
        server::Options o;
        // Port 0 lets the system pick a free port, so parallel runs don't collide. The number is
        // known once start() returns.
        o.port = 0;
        o.dataDir = dir_.path();
        o.threads = 2;
        server_ = std::make_unique<server::ZintuServer>(o);
        // The body is copied into the handler, which outlives this constructor's local strings.
        auto serve = [this](const std::string& path, std::string body) {
            server_->core().registerHttp(path, [body](const server::HttpRequest& req) {
                server::HttpResponse res{server::http::status::ok, req.version()};
                // All these bodies claim to be PNG, so the type header can't be what gets one
                // refused: the bytes have to be judged.
                res.set(server::http::field::content_type, "image/png");
                res.body() = body;
                res.prepare_payload();
                return res;
            });
        };
        const std::string bmp = server::profilePicture("1001");
        serve("/bad/text", "<html>not a picture</html>");
        // The first third keeps the start of the header and loses most of the pixels.
        serve("/bad/truncated", bmp.substr(0, bmp.size() / 3));
        serve("/bad/empty", "");
        // A tiny file whose header claims 60000 x 60000 pixels.
        std::string huge("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\xea\x60\0\0\xea\x60\x08\x06\0\0\0",
                         29);
        serve("/bad/huge", huge + std::string(200, '\0'));
        // More bytes than the loader takes.
        serve("/bad/long", bmp + std::string(80 * 1024, '\0'));
        // The provider's login, answered only once the test lets it go.
        server_->core().registerHttp("/held/social/login", [this](const server::HttpRequest& req) {
            {
                // The inner block ends before the request is passed on, so the lock isn't held
                // while the login is worked out. The wait also lets go of the mutex, which is how
                // the test can read the counters meanwhile.
                std::unique_lock lock(heldMutex_);
                ++heldArrived_;
                // Testing released_ in the predicate covers a release that came before the
                // request. The 60 s bound keeps the handler from waiting forever if none comes.
                heldChanged_.wait_for(lock, std::chrono::seconds(60), [this] { return released_; });
            }
            // The request is const, so a copy gets the real path and goes to the core directly,
            // without a second connection.
            server::HttpRequest forwarded = req;
            forwarded.target("/social/login");
            server::HttpResponse res = server_->core().handle(forwarded);
            std::lock_guard lock(heldMutex_);
            // Counted before the reply is sent, so this number alone doesn't mean the client has
            // received anything.
            ++heldAnswered_;
            return res;
        });
        port_ = server_->start();
    }
    // A handler may still be waiting when a test ends early. Releasing it lets the server stop
    // without sitting out the 60 s.
    ~LocalServer() { releaseHeld(); }
    // released_ is never set back, so later requests to the held route pass straight through.
    void releaseHeld() {
        std::lock_guard lock(heldMutex_);
        released_ = true;
        heldChanged_.notify_all();
    }
    int heldArrived() {
        // The counters are written by handlers on the server's threads and read on the test's, so
        // each access takes the mutex.
        std::lock_guard lock(heldMutex_);
        return heldArrived_;
    }
    int heldAnswered() {
        std::lock_guard lock(heldMutex_);
        return heldAnswered_;
    }
    std::uint16_t port() const { return port_; }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

  private:
    // Declared above server_, so the folder is still there while the server shuts down.
    TempDir dir_;
    std::unique_ptr<server::ZintuServer> server_;
    std::uint16_t port_ = 0;
    std::mutex heldMutex_;
    std::condition_variable heldChanged_;
    bool released_ = false;
    int heldArrived_ = 0;
    int heldAnswered_ = 0;
};

class OnlineStandInsTest : public EngineTest {
  protected:
    LocalServer server;
    OnlineStandInsTest() {
        // The port goes into the settings before the overlays are installed and before a test
        // makes its first service call, so the services can find this server.
        ctx().settings().set("server.port", server.port());
        render::installPictureDecoder(ctx());
        services::overlay::InstallServiceOverlays(ctx());
        advanceFrame();
    }
    social::SocialStandIn& sdk() { return *social::SocialStandInOf(); }

    // Initialisation finishes in a later frame, so done is awaited. Tests call this before logging
    // in or asking the graph.
    void Init() {
        bool done = false;
        social::Social().Init([&] { done = true; });
        ASSERT_TRUE(waitUntil([&] { return done; }));
        ASSERT_TRUE(social::Social().IsInitialized());
    }
    // The tap gives the field the focus that textInput relies on; without it the text would have
    // nowhere to go. The frame afterwards lets the field take it in.
    void Type(const std::string& field, const std::string& text) {
        ASSERT_TRUE(tap("PlatformOverlays/SocialLogin/Box/" + field));
        ctx().input().textInput(text);
        advanceFrame();
    }
    // Plays a whole login through the drawn dialog. An empty result means the callback didn't come
    // in time, which differs from a result carrying an error or a cancel.
    std::optional<social::LoginResult> LogIn(const std::string& name, const std::string& pass) {
        std::optional<social::LoginResult> got;
        social::Social().LogInWithReadPermissions({"public_profile", "email"},
                                                  [&](const social::LoginResult& r) { got = r; });
        advanceFrame();
        // Without a dialog there is nothing to type into, so whatever the callback has already
        // delivered is returned.
        if (!isActive("PlatformOverlays/SocialLogin")) return got;
        Type("Name", name);
        Type("Password", pass);
        tap("PlatformOverlays/SocialLogin/Box/SignIn");
        // The provider checks the password with a slow hash.
        waitUntil([&] { return got.has_value(); });
        return got;
    }
    // Turns the callback into a return value by running frames until it comes. Empty means no
    // reply at all; a refused request still gives a result, with error filled.
    std::optional<social::GraphResult> Graph(const std::string& path) {
        std::optional<social::GraphResult> got;
        social::Social().API(path, [&](const social::GraphResult& r) { got = r; });
        waitUntil([&] { return got.has_value(); });
        return got;
    }
    // The outer optional tells whether the callback ran, the inner one whether it brought a
    // picture. A failed download is therefore a set outer value holding an empty inner one.
    std::optional<std::optional<pictures::Picture>> Fetch(const std::string& url) {
        std::optional<std::optional<pictures::Picture>> got;
        pictures::Pictures().Fetch(url, [&](std::optional<pictures::Picture> p) { got = p; });
        waitUntil([&] { return got.has_value(); });
        return got;
    }
};

TEST_F(OnlineStandInsTest, LoginDialogGivesATokenKeptOnlyInSecureStorage) {
    Init();
    EXPECT_FALSE(social::Social().IsLoggedIn());
    auto r = LogIn("Ayşe Yılmaz", "kestane-42");
    ASSERT_TRUE(r.has_value());
    EXPECT_FALSE(r->cancelled);
    EXPECT_EQ(r->error, "");
    ASSERT_TRUE(r->token.has_value());
    EXPECT_FALSE(isActive("PlatformOverlays/SocialLogin"));
    const std::string token = r->token->tokenString;
    EXPECT_EQ(ctx().secure().get("social.access_token").value_or(""), token);
    // Logged on purpose, to show that the log holds the token back.
    ctx().log().info("graph call with " + token);
    EXPECT_FALSE(logContains(token));
    // Entry 0 was recorded before the login. The permissions are joined by commas in the order
    // they were given.
    EXPECT_EQ(sdk().requests()[1], "login:public_profile,email");

    auto me = Graph("/me?fields=first_name,last_name");
    ASSERT_TRUE(me.has_value());
    ASSERT_EQ(me->error, "");
    auto body = nlohmann::json::parse(me->rawResult);
    // The provider split the typed name at the space, so \"Ayşe Yılmaz\" comes back with Ayşe as
    // first name.
    EXPECT_EQ(body.value("first_name", ""), "Ayşe");
    EXPECT_EQ(body.value("id", ""), r->token->userId);

    social::Social().LogOut();
    EXPECT_FALSE(social::Social().IsLoggedIn());
    EXPECT_FALSE(ctx().secure().has("social.access_token"));
    // After logging out a graph request still gets its callback, with an error in place of data,
    // so a caller isn't left waiting.
    auto refused = Graph("/me");
    ASSERT_TRUE(refused.has_value());
    EXPECT_NE(refused->error, "");
}

TEST_F(OnlineStandInsTest, StoredLoginIsResumedAtTheNextStart) {
    Init();
    auto r = LogIn("Mehmet", "pw");
    ASSERT_TRUE(r && r->token);
    // The next start of the profile: a fresh SDK reads the kept token at its initialisation.
    social::InstallSocial(nullptr);
    // The kept token isn't picked up by construction alone; the login comes back with Init.
    EXPECT_FALSE(social::Social().IsLoggedIn());
    Init();
    ASSERT_TRUE(social::Social().IsLoggedIn());
    EXPECT_EQ(social::Social().CurrentAccessToken()->userId, r->token->userId);
}

TEST_F(OnlineStandInsTest, CancelAndBackKeyEndTheLoginAsCancelled) {
    Init();
    // Both ways out must look the same to the caller: one callback, cancelled set, no token,
    // dialog closed.
    for (bool byBack : {false, true}) {
        std::optional<social::LoginResult> got;
        social::Social().LogInWithReadPermissions({"public_profile"},
                                                  [&](const social::LoginResult& r) { got = r; });
        advanceFrame();
        ASSERT_TRUE(isActive("PlatformOverlays/SocialLogin"));
        if (byBack)
            pressBack();
        else
            tap("PlatformOverlays/SocialLogin/Box/Cancel");
        advanceFrame();
        ASSERT_TRUE(got.has_value());
        EXPECT_TRUE(got->cancelled);
        EXPECT_FALSE(got->token.has_value());
        EXPECT_FALSE(isActive("PlatformOverlays/SocialLogin"));
    }
    EXPECT_FALSE(social::Social().IsLoggedIn());
}

TEST_F(OnlineStandInsTest, AReplyAfterCancelSignsNobodyIn) {
    // The provider answers only after the player gave up.
    social::InstallSocial(std::make_unique<social::SocialStandIn>(
        ctx(),
        std::make_shared<backend::StandInClient>(services::WebClient(ctx()), server.url("/held"))));
    // This SDK's client has /held in its base address, so its /social/login request lands on the
    // route that waits.
    Init();
    std::vector<social::LoginResult> results;
    // Both logins report into the same vector, so a late reply that reached either callback would
    // show up in its size.
    auto ask = [&] {
        social::Social().LogInWithReadPermissions(
            {"public_profile"}, [&](const social::LoginResult& r) { results.push_back(r); });
        advanceFrame();
    };
    ask();
    Type("Name", "Zeynep");
    Type("Password", "pw");
    tap("PlatformOverlays/SocialLogin/Box/SignIn");
    // Giving up before the request had reached the server would test a plain cancel, not a reply
    // that comes late.
    ASSERT_TRUE(waitUntil([&] { return server.heldArrived() == 1; }));
    pressBack();  // gives up before the provider answered
    ask();        // and opens the dialog again
    server.releaseHeld();
    // Two conditions, because the server counts its answer before sending it. Zero active
    // transfers tells that the client side has finished as well.
    ASSERT_TRUE(waitUntil(
        [&] { return server.heldAnswered() == 1 && services::WebClient(ctx()).active() == 0; }));
    advanceFrames(2);  // the finished transfer's callback runs from the queue
    // The one entry is the cancel of the first login. The late reply added nothing and, more
    // importantly, didn't complete the second login, whose dialog is still open.
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results[0].cancelled);
    EXPECT_TRUE(isActive("PlatformOverlays/SocialLogin"));
    EXPECT_FALSE(social::Social().IsLoggedIn());
    EXPECT_FALSE(ctx().secure().has("social.access_token"));
}

TEST_F(OnlineStandInsTest, DialogShowsWhyASignInFailedAndStaysOpen) {
    // An empty password, then a provider nobody answers for.
    Init();
    std::optional<social::LoginResult> got;
    social::Social().LogInWithReadPermissions({"public_profile"},
                                              [&](const social::LoginResult& r) { got = r; });
    advanceFrame();
    Type("Name", "Ali");
    tap("PlatformOverlays/SocialLogin/Box/SignIn");
    advanceFrames(2);
    EXPECT_EQ(text("PlatformOverlays/SocialLogin/Box/Error"), "Kullanıcı adı ve şifre gerekli.");
    // A failed sign-in is shown in the dialog and not reported to the caller, so the player can
    // correct it and try again.
    EXPECT_FALSE(got.has_value());
    // Ends the first login through its own SDK object before that object is replaced below.
    sdk().CancelLogin();
    advanceFrame();

    auto closed =
        std::make_shared<backend::StandInClient>(services::WebClient(ctx()), "http://127.0.0.1:1");
    social::InstallSocial(std::make_unique<social::SocialStandIn>(ctx(), closed));
    Init();
    // The cancel above filled got. It has to be empty again, or the later check would be looking
    // at the old result.
    got.reset();
    social::Social().LogInWithReadPermissions({"public_profile"},
                                              [&](const social::LoginResult& r) { got = r; });
    advanceFrame();
    Type("Name", "Ali");
    Type("Password", "x");
    tap("PlatformOverlays/SocialLogin/Box/SignIn");
    // Refused connections are reported over later frames, so the text is polled, unlike the empty
    // password, which needed no reply.
    ASSERT_TRUE(waitUntil(
        [&] { return text("PlatformOverlays/SocialLogin/Box/Error") == "Sunucuya ulaşılamadı."; }));
    EXPECT_FALSE(got.has_value());
    EXPECT_TRUE(isActive("PlatformOverlays/SocialLogin"));
}

TEST_F(OnlineStandInsTest, ProfilePictureFromTheGraphAppearsAsASprite) {
    Init();
    // With redirect=false the reply is JSON that holds the picture's address under data.url, which
    // is what the loader is given below.
    auto reply = Graph("/1001/picture?g&width=128&height=128&redirect=false");
    ASSERT_TRUE(reply && reply->error.empty());
    const std::string url = nlohmann::json::parse(reply->rawResult)["data"]["url"];

    // The seat shows the name before the picture has arrived: a plain square until then.
    Node* seat = placed(&root(), "Seat", 100, 100, 128, 128);
    // The sprite name is worked out from the address alone, so a node can refer to the picture
    // before it has been fetched and needs no change when it arrives.
    seat->add<Image>().sprite = pictures::SpriteNameFor(url);
    // The same photo in a round frame, as the lobby shows it.
    Node* round = placed(&root(), "Round", 400, 100, 128, 128);
    round->add<Image>().sprite = "circleMask";
    // The mask clips the child Photo to a circle, so the picture has to be drawn correctly both
    // plainly and inside a mask.
    round->add<Mask>().circle = true;
    Node* photo = round->addChild("Photo");
    photo->stretchToParent();
    photo->add<Image>().sprite = pictures::SpriteNameFor(url);
    render::Offscreen off(sharedGraphics());
    off.draw(ctx().scenes().roots());
    // Scene y runs upwards: the seat covers 100 to 227, so y 225 is row 2 from the picture's top,
    // and x 103 lies 3 in from the left edge.
    const Px before = unpack(pixelAt(off, 103, 225));
    // The round frame needs another point, as its corners are masked away. (430, 198) is about 30
    // in from the left and top, some 48 from the centre, well within the radius of 64.
    const Px roundBefore = unpack(pixelAt(off, 430, 198));

    auto got = Fetch(url);
    ASSERT_TRUE(got.has_value());
    ASSERT_TRUE(got->has_value());
    EXPECT_EQ((*got)->sprite, pictures::SpriteNameFor(url));
    EXPECT_EQ((*got)->width, 128);
    EXPECT_EQ((*got)->height, 128);
    EXPECT_TRUE(ctx().sprites().has((*got)->sprite));

    const PictureData* data = ctx().get<PictureStore>().find((*got)->sprite);
    ASSERT_NE(data, nullptr);
    // Four bytes per pixel, rows from the top: row 2, column 2 starts at (2 * 128 + 2) * 4 = 1032.
    const std::uint8_t* p = &data->rgba[(2 * 128 + 2) * 4];  // near the top-left corner
    off.draw(ctx().scenes().roots());
    const Px after = unpack(pixelAt(off, 103, 225));
    // The tolerance of 3 leaves room for rounding while drawing and for the sample lying a pixel
    // beside the one compared.
    EXPECT_NEAR(after.r, p[0], 3);
    EXPECT_NEAR(after.g, p[1], 3);
    EXPECT_NEAR(after.b, p[2], 3);
    // The colour has to have changed too, or a plain square that happened to match the picture
    // would pass.
    EXPECT_FALSE(before.r == after.r && before.g == after.g && before.b == after.b);
    // Row 30, column 30 starts at (30 * 128 + 30) * 4 = 15480, matching the point sampled in the
    // round frame.
    const std::uint8_t* q = &data->rgba[(30 * 128 + 30) * 4];
    const Px roundAfter = unpack(pixelAt(off, 430, 198));
    EXPECT_NEAR(roundAfter.r, q[0], 3);
    EXPECT_NEAR(roundAfter.g, q[1], 3);
    EXPECT_NEAR(roundAfter.b, q[2], 3);
    EXPECT_FALSE(roundBefore.r == roundAfter.r && roundBefore.g == roundAfter.g &&
                 roundBefore.b == roundAfter.b);

    // Kept for the run: asked again, nothing is downloaded again.
    auto* web = dynamic_cast<pictures::WebPictureLoader*>(&pictures::Pictures());
    ASSERT_NE(web, nullptr);
    bool again = false;
    web->Fetch(url, [&](std::optional<pictures::Picture> pic) { again = pic.has_value(); });
    EXPECT_FALSE(again);  // never inside the call
    // A single frame is enough here, where the first fetch had to be awaited: the answer comes
    // from memory through the queue.
    advanceFrame();
    EXPECT_TRUE(again);
}

TEST_F(OnlineStandInsTest, BrokenOrOversizedBodiesGiveNoPictureAndNoCrash) {
    engine::PictureLimits limits;
    // The padded body carries 80 KiB of extra zeros, so it passes 64 KiB by the padding alone. The
    // same picture without it fits, as the last fetch shows.
    limits.maxBytes = 64 * 1024;
    limits.maxWidth = limits.maxHeight = 1024;
    pictures::InstallPictures(
        std::make_unique<pictures::WebPictureLoader>(ctx(), services::WebClient(ctx()), limits));
    for (const char* path : {"/bad/text", "/bad/truncated", "/bad/empty", "/bad/huge", "/bad/long",
                             "/no/such/picture", "/pictures/bad id.bmp"}) {
        SCOPED_TRACE(path);
        auto got = Fetch(server.url(path));
        ASSERT_TRUE(got.has_value());  // the callback came
        EXPECT_FALSE(got->has_value());
        // A failure must not leave a sprite under that name, or nodes already referring to it
        // would draw something broken.
        EXPECT_FALSE(ctx().sprites().has(pictures::SpriteNameFor(server.url(path))));
    }
    // One address has nothing listening and the other isn't a web address at all. Both end in a
    // callback without a picture, just like a bad body.
    for (const char* url : {"http://127.0.0.1:1/pictures/1001.bmp", "file:///etc/passwd"}) {
        SCOPED_TRACE(url);
        auto got = Fetch(url);
        ASSERT_TRUE(got.has_value());
        EXPECT_FALSE(got->has_value());
    }
    // The same loader still works after all the failures, so none of them left it stuck.
    auto good = Fetch(server.url("/pictures/1001.bmp"));
    ASSERT_TRUE(good.has_value());
    EXPECT_TRUE(good->has_value());
}

// Encodes a w x h picture of one colour as PNG in memory.
std::string Png(int w, int h) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 10, 200, 30, 255));
    // SDL writes into a fixed block that can't grow, so it is sized for the raw pixels plus 4096
    // bytes: 40 x 30 gives 4800 + 4096 = 8896.
    std::string buf(std::size_t(w) * h * 4 + 4096, '\0');
    SDL_RWops* rw = SDL_RWFromMem(buf.data(), int(buf.size()));
    // The last argument 0 leaves the stream open, since its position is still needed to learn how
    // much was written.
    IMG_SavePNG_RW(s, rw, 0);
    // Cuts the buffer to the bytes really written. This has to come before the stream is closed.
    buf.resize(std::size_t(SDL_RWtell(rw)));
    SDL_RWclose(rw);
    SDL_FreeSurface(s);
    return buf;
}

TEST(PictureDecoderTest, HeaderSizeIsCheckedBeforeDecoding) {
    const std::string png = Png(40, 30);
    const std::string bmp = server::profilePicture("77");
    engine::PictureLimits limits;
    // 64 lies between the two samples: the 40 x 30 PNG passes, while the 128-pixel bitmap is
    // refused for its size although the file is sound.
    limits.maxWidth = limits.maxHeight = 64;
    render::SdlPictureDecoder d;
    struct Case {
        const char* what;
        std::string bytes;
        int w;  // 0: no picture
    };
    // The first 54 bytes of a bitmap are its headers, so no pixels follow. The width starts at
    // byte 18 with the low byte first: 00 10 reads as 0x1000.
    std::string fakeHugeBmp = bmp.substr(0, 54);
    fakeHugeBmp[18] = '\x00';
    fakeHugeBmp[19] = '\x10';  // 4096 wide
    const Case cases[] = {
        {"png", png, 40},
        {"png cut short", png.substr(0, png.size() - 20), 0},
        {"png header only", png.substr(0, 24), 0},
        {"bmp over the limit", bmp, 0},
        {"bmp header claims more", fakeHugeBmp, 0},
        {"text", "GIF89", 0},
        {"nothing", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto out = d.decode(c.bytes, limits);
        if (c.w == 0) {
            EXPECT_FALSE(out.has_value());
        } else {
            ASSERT_TRUE(out.has_value());
            EXPECT_EQ(out->width, c.w);
            EXPECT_EQ(out->rgba.size(), std::size_t(out->width) * out->height * 4);
            // Byte 1 is the first pixel's green. Png filled the picture with 10, 200, 30, so 200
            // also shows that the channels come out in RGBA order.
            EXPECT_EQ(out->rgba[1], 200);  // green, straight from the file
        }
    }
    // The limit is inclusive: a picture of exactly 128 passes at 128, having failed at 64.
    limits.maxWidth = limits.maxHeight = 128;
    auto ok = d.decode(bmp, limits);
    ASSERT_TRUE(ok.has_value());
    EXPECT_EQ(ok->height, 128);
    // One byte less than the file's length is enough to refuse it, though its dimensions are
    // allowed.
    limits.maxBytes = bmp.size() - 1;
    EXPECT_FALSE(d.decode(bmp, limits).has_value());

    // The size can be read from the header on its own, without decoding the pixels.
    auto head = render::pictureHeaderSize(png);
    ASSERT_TRUE(head.has_value());
    EXPECT_EQ(head->height, 30);
}

// Cutting works on pixels already in the store, so this suite takes the plain engine fixture and
// starts no server.
class PictureCutTest : public EngineTest {};

TEST_F(PictureCutTest, SpriteIsCutFromTheLowerLeftCornerOrNotAtAll) {
    // 3 x 2 picture; each pixel's red value tells its column and row (row 0 on top).
    engine::PictureData d;
    d.width = 3;
    d.height = 2;
    // Red is 10 * y + x: the top row holds 0, 1, 2 and the bottom row 10, 11, 12, so a wrong row
    // or column shows in the value.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            d.rgba.insert(d.rgba.end(), {std::uint8_t(10 * y + x), 0, 0, 255});
    ctx().get<PictureStore>().put(ctx(), "photo", d);
    const pictures::Picture photo{"photo", 3, 2};

    // Two wide and one high from the lower left covers columns 0 and 1 of the bottom row, so the
    // reds must be 10 and 11. Counting from the top would give 0 and 1.
    auto cut = pictures::CutFromLowerLeft(ctx(), photo, 2, 1);
    ASSERT_TRUE(cut.has_value());
    EXPECT_TRUE(ctx().sprites().has(cut->sprite));
    const PictureData* c = ctx().get<PictureStore>().find(cut->sprite);
    ASSERT_NE(c, nullptr);
    // 2 x 1 pixels of 4 bytes each; the second pixel therefore starts at index 4.
    ASSERT_EQ(c->rgba.size(), 8u);
    EXPECT_EQ(c->rgba[0], 10);  // bottom row, first column
    EXPECT_EQ(c->rgba[4], 11);

    // Asking for 4 of 3 columns, or below for 3 of 2 rows, gives nothing. The cut isn't shrunk to
    // fit.
    EXPECT_FALSE(pictures::CutFromLowerLeft(ctx(), photo, 4, 1).has_value());
    EXPECT_FALSE(pictures::CutFromLowerLeft(ctx(), photo, 3, 3).has_value());
    // The stated 128 x 128 would fit the request, but no pixels are stored under that name, so the
    // sizes in Picture alone aren't enough.
    EXPECT_FALSE(pictures::CutFromLowerLeft(ctx(), {"unknown", 128, 128}, 128, 128).has_value());
    // A cut as large as the picture is still allowed and has to return the same bytes in the same
    // order.
    auto whole = pictures::CutFromLowerLeft(ctx(), photo, 3, 2);
    ASSERT_TRUE(whole.has_value());
    EXPECT_EQ(ctx().get<PictureStore>().find(whole->sprite)->rgba, d.rgba);
}

}  // namespace
}  // namespace zintu::test
