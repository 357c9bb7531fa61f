// The one-pass reader of relayed calls against the full reader: for every frame, canonical,
// written another way, malformed or hostile, the reader either declines it or the rules reply
// and relay exactly the bytes they do when the frame goes through the JSON object.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/services/rooms/wire_rooms.h"

namespace {

namespace wire = zintu::services::rooms::wire;
using json = nlohmann::json;

// Stands in for a connection and copies the text of each frame sent to it, in order, so two
// services can be compared byte for byte.
struct TextPeer {
    std::vector<std::string> texts;
    void send(const wire::Frame& f) { texts.push_back(*f); }
    void close() {}
};

// One service with a room of two, a signed-in connection outside it and one that never said
// hello. Its clock is the test's, so two services spend their senders' budgets alike.
struct Service {
    // Declared before rules because the clock function given to rules reads it. That function
    // captures this, so a Service must stay where it was constructed.
    const double* clock;
    wire::RoomRules<TextPeer*> rules;
    TextPeer host, guest, loner, stranger;
    std::uint64_t hostId = 0, guestId = 0, lonerId = 0, strangerId = 0;

    // The ticket check returns the ticket itself as the user id, which lets hello() choose any
    // user name, even one with a quote, a backslash and a control byte.
    explicit Service(const double* now)
        : clock(now),
          rules(wire::HubOptions{
              10, [](const std::string& t) -> std::optional<std::string> { return t; },
              [this] { return *clock; }, 2048, 8192}) {
        hostId = rules.open(&host);
        guestId = rules.open(&guest);
        lonerId = rules.open(&loner);
        strangerId = rules.open(&stranger);
        // A user id that needs escapes, so the sender's text does too.
        hello(hostId, "q\"u\\\xc3\xa7\x01");
        hello(guestId, "G");
        hello(lonerId, "L");
        rules.receive(hostId, json{{"op", "create"}, {"name", "R"}}.dump());
        rules.receive(guestId, json{{"op", "join"}, {"name", "R"}}.dump());
        // Drops the replies to the setup, so the first take() returns nothing but the answers to
        // the frame under test.
        for (TextPeer* p : {&host, &guest, &loner, &stranger}) p->texts.clear();
    }
    void hello(std::uint64_t id, const std::string& user) {
        rules.receive(id, json{{"op", "hello"}, {"ticket", user}, {"version", "v"}}.dump());
    }
    // Returns what the four peers received since the last call and empties them. The "--" before
    // each peer's texts keeps the receiver visible: text A for the host gives --, A, --, --, --
    // but for the guest --, --, A, --, --. Without it both would look alike.
    std::vector<std::string> take() {
        std::vector<std::string> all;
        for (TextPeer* p : {&host, &guest, &loner, &stranger}) {
            all.push_back("--");
            for (auto& t : p->texts) all.push_back(std::move(t));
            // Needed after the moves above, which leave the emptied strings in the vector; they
            // would be reported again next time.
            p->texts.clear();
        }
        return all;
    }
};

// Feeds frames from every kind of sender to one service through the one-pass reader (when it
// takes the frame) and to another through the JSON object only, and compares what all of
// their connections got.
class CallReaderTest : public testing::Test {
  protected:
    // Declared before both services because their constructors already send frames, which may read
    // the clock. Both hold its address, so one change moves time for the two together.
    double now = 100;
    Service fast{&now};
    Service full{&now};

    // Sends the frame as the host, the outsider and the connection without a hello, to both
    // services in the same order, since earlier frames affect the budgets. The guest never sends
    // here, but take() still compares what it receives. A mismatch leaves this helper only: the
    // caller goes on with its next frame.
    void same(const std::string& frame) {
        const std::uint64_t Service::*senders[] = {&Service::hostId, &Service::lonerId,
                                                   &Service::strangerId};
        for (auto sender : senders) {
            fast.rules.receive(fast.*sender, frame);
            full.rules.handle(full.*sender, wire::readFrame(frame));
            ASSERT_EQ(fast.take(), full.take()) << escaped(frame);
        }
        // Some calls land past the budget, some after it refilled.
        now += 0.05;
    }
    // Makes a frame printable for failure messages, with other bytes as hex: 0x80 becomes <80>. It
    // stops after 200 bytes because some frames are as long as the limit allows.
    static std::string escaped(const std::string& frame) {
        std::string out;
        // Unsigned, because a negative char would be widened by %02x to eight hex digits and would
        // no longer fit in buf.
        for (unsigned char c : frame.substr(0, 200)) {
            if (c >= 0x20 && c < 0x7f) {
                out += static_cast<char>(c);
            } else {
                char buf[8];
                std::snprintf(buf, sizeof buf, "<%02x>", c);
                out += buf;
            }
        }
        return out;
    }
};

// The parameters are raw JSON pasted in unchecked, quotes included, which lets a case pass null, 7
// or broken text. call("[]") gives
// {"args":[],"channel":"match","method":"Deal","op":"rpc","target":"server"}, with the keys in the
// sorted order that dump() uses.
std::string call(const std::string& args, const std::string& channel = R"("match")",
                 const std::string& method = R"("Deal")") {
    return R"({"args":)" + args + R"(,"channel":)" + channel + R"(,"method":)" + method +
           R"(,"op":"rpc","target":"server"})";
}

// Adds the quotes and escapes, so 64 newlines become 130 bytes. The input must be valid UTF-8,
// because dump() throws on anything else.
std::string jsonText(const std::string& s) {
    return json(s).dump();
}

TEST_F(CallReaderTest, FramesReadEitherWayGetTheSameRepliesAndRelays) {
    // A typical call as dump() writes it, with sorted keys and no spaces. Its args become
    // [{"s":"1234567"},{"i":12},{"b":false}]. The cases add stray bytes around it, and the last
    // loop cuts it at every length.
    const std::string bench = json{{"op", "rpc"},
                                   {"channel", "match"},
                                   {"method", "PhotonRPCIhaleli_PlayerCardReceived"},
                                   {"target", "server"},
                                   {"args", {{{"s", "1234567"}}, {{"i", 12}}, {{"b", false}}}}}
                                  .dump();
    // Fills the frame to exactly kMaxFrameBytes: the limit minus the length of the same call with
    // an empty string. The case with one more x is therefore one byte too long.
    const std::string big(wire::kMaxFrameBytes - call(R"([{"s":""}])").size(), 'x');
    struct Case {
        std::string frame;
        bool read;  // taken by the one-pass reader
    };
    const Case cases[] = {
        // As the game writes them.
        {bench, true},
        {R"({"op":"rpc","target":"direct","method":"M","channel":"","args":[]})", true},
        {call(R"([{"i":-2147483648},{"i":2147483647},{"i":0},{"b":true}])"), true},
        {call(R"([{"a":[]},{"a":[0,-1,2147483647,-2147483648]}])"), true},
        {call(R"([{"s":"\"\\\b\f\n\r\t\u0000\u0001\u000b\u001f)"
              "\x7f"
              R"(/"}])"),
         true},
        {call(R"([{"s":"\u00e7"}])"), false},
        {call("[{\"s\":\"\xc3\xa7\xe2\x82\xac\xf0\x9d\x84\x9e\xc4\xb0\"}]"), true},
        {call("[]", jsonText(std::string(64, 'c')), jsonText(std::string(64, 'm'))), true},
        // 64 letters once unescaped, 128 bytes as written.
        {call("[]", jsonText(std::string(64, '\n')), jsonText(std::string(64, '"'))), true},
        {call(R"([{"s":")" + big + R"("}])"), true},
        {call(R"([{"s":")" + big + R"(x"}])"), false},
        // Written another way, or beyond what the reader knows: the full reader answers.
        {" " + bench, false},
        {bench + "\n", false},
        {R"({"op": "rpc","target":"server","method":"M","channel":"","args":[]})", false},
        {call(R"([ {"i":1}])"), false},
        {"\xef\xbb\xbf" + bench, false},
        {call(R"([{"s":"\/"}])"), false},
        {call(R"([{"s":"\u001F"}])"), false},
        {call(R"([{"s":"\u0008"}])"), false},
        {call(R"([{"s":"\u000a"}])"), false},
        {call(R"([{"s":"\ud834\udd1e"}])"), false},
        {call(R"([{"f":0.5}])"), false},
        {call(R"([{"f":1}])"), false},
        {call(R"([{"i":-0}])"), false},
        {call(R"([{"i":01}])"), false},
        {call(R"([{"i":1.0}])"), false},
        {call(R"([{"i":1e2}])"), false},
        {call(R"([{"i":2147483648}])"), false},
        {call(R"([{"i":-2147483649}])"), false},
        {call(R"([{"i":99999999999999999999}])"), false},
        {call(R"([{"a":[1,-0]}])"), false},
        {call(R"([{"a":[true]}])"), false},
        {call(R"([{"a":[[1]]}])"), false},
        {call(R"([null])"), false},
        {call(R"([{"i":1,"b":true}])"), false},
        {call(R"([{"x":1}])"), false},
        {call(R"([{"b":1}])"), false},
        {call(R"([{"s":5}])"), false},
        {call(R"({"i":1})"), false},
        {call(R"([{"i":1},])"), false},
        {call("[]", "null"), false},
        {call("[]", jsonText(std::string(65, 'c'))), false},
        {call("[]", R"("match")", jsonText(std::string(65, 'm'))), false},
        {call("[]", R"("match")", jsonText(std::string(65, '\n'))), false},
        {call("[]", R"("match")", R"("")"), false},
        {call("[]", R"("match")", "7"), false},
        {R"({"op":"rpc","target":"everyone","method":"M","channel":"","args":[]})", false},
        {R"({"op":"rpc","target":"Server","method":"M","channel":"","args":[]})", false},
        {R"({"op":"rpc","target":"serv\u0065r","method":"M","channel":"","args":[]})", false},
        {R"({"op":"setRoom","target":"server","method":"M","channel":"","args":[]})", false},
        {R"({"o\u0070":"rpc","target":"server","method":"M","channel":"","args":[]})", false},
        {R"({"op":"rpc","op":"rpc","target":"server","method":"M","channel":"","args":[]})", false},
        {R"({"op":"rpc","target":"server","method":"M","channel":"","args":[],"args":[]})", false},
        {R"({"op":"rpc","target":"server","method":"M","channel":"","args":[],"sender":1})", false},
        {R"({"op":"rpc","target":"server","method":"M","args":[]})", false},
        {R"({"op":"rpc","target":"server","method":"M","channel":""})", false},
        {R"({"op":"rpc","method":"M","channel":"","args":[]})", false},
        {bench + "}", false},
        {bench + "x", false},
        {"{}", false},
        {"", false},
        // Malformed text inside strings.
        {call("[{\"s\":\"\x01\"}]"), false},
        {call("[{\"s\":\"\x80\"}]"), false},
        {call("[{\"s\":\"\xc0\x80\"}]"), false},
        {call("[{\"s\":\"\xe0\x80\x80\"}]"), false},
        {call("[{\"s\":\"\xed\xa0\x80\"}]"), false},
        {call("[{\"s\":\"\xf4\x90\x80\x80\"}]"), false},
        {call("[{\"s\":\"\xe2\x82\"}]"), false},
        {call("[{\"s\":\"\xff\"}]"), false},
        {call(R"([{"s":"\x"}])"), false},
        {call(R"([{"s":"\u00"}])"), false},
        {std::string(20000, '[') + std::string(20000, ']'), false},
    };
    for (const auto& c : cases) {
        // Checked apart from same(), which would also pass if the reader declined everything and
        // the full reader did all the work.
        EXPECT_EQ(wire::readRpc(c.frame).has_value(), c.read) << escaped(c.frame);
        same(c.frame);
    }
    // Every cut of a call is read the same way either way.
    for (std::size_t n = 0; n < bench.size(); ++n) same(bench.substr(0, n));
}

TEST_F(CallReaderTest, GeneratedCallsAreReadInOnePassAndMutatedOnesTheSameEitherWay) {
    // The fixed seed repeats the same frames on each run, so a failure can be reproduced.
    std::mt19937 rng(28);
    // Gives 0 to n - 1; n must be above zero because it is the divisor.
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    // Pieces of text: letters, every byte that needs an escape, the bytes dump() keeps as they
    // are, multi-byte letters.
    std::vector<std::string> pieces = {"a",
                                       "Z",
                                       "7",
                                       " ",
                                       "/",
                                       "\"",
                                       "\\",
                                       "\x7f",
                                       "\xc3\xa7",
                                       "\xc4\xb0",
                                       "\xe2\x82\xac",
                                       "\xf0\x9d\x84\x9e"};
    // Built from a count and a char so that the zero byte is kept; as a C string it would give an
    // empty piece.
    for (int c = 0; c < 0x20; ++c) pieces.emplace_back(1, static_cast<char>(c));
    // Joins 0 to maxPieces pieces, so the result may be empty. Each piece is a whole UTF-8 letter
    // of up to four bytes, which keeps the text valid for dump() and makes its byte length up to
    // four times the count.
    auto text = [&](int maxPieces) {
        std::string s;
        for (int i = pick(maxPieces + 1); i > 0; --i)
            s += pieces[static_cast<std::size_t>(pick(static_cast<int>(pieces.size())))];
        return s;
    };
    // The smallest value is written as a subtraction because 2147483648 doesn't fit a 32-bit int.
    // The pick(9) below must match the number of entries.
    const std::int32_t edges[] = {0, 1, -1, 9, 10, -10, 2147483647, -2147483647 - 1, 123456789};
    auto integer = [&]() -> std::int32_t {
        if (pick(2) == 0) return edges[pick(9)];
        // Keeps the 32 random bits and reads them as signed, so 4294967295 becomes -1 and the
        // whole range can occur.
        return static_cast<std::int32_t>(rng());
    };
    for (int round = 0; round < 400; ++round) {
        // An explicit array, because a round without arguments must write [] and a default json
        // value would write null.
        json args = json::array();
        for (int i = pick(6); i > 0; --i) {
            switch (pick(4)) {
                case 0:
                    // The double braces make an object such as {"i":5}; single ones would append
                    // the array ["i",5].
                    args.push_back({{"i", integer()}});
                    break;
                case 1:
                    args.push_back({{"b", pick(2) == 1}});
                    break;
                case 2: {
                    std::vector<std::int32_t> a;
                    for (int k = pick(5); k > 0; --k) a.push_back(integer());
                    args.push_back({{"a", a}});
                    break;
                }
                default:
                    args.push_back({{"s", text(12)}});
            }
        }
        // Eight pieces are at most 32 bytes and always fit. One time in four up to 70 pieces are
        // allowed, so both sides of the 64 byte limit come up.
        std::string channel = text(pick(4) == 0 ? 70 : 8);
        std::string method = text(pick(4) == 0 ? 70 : 8);
        bool direct = pick(2) == 1;
        // The keys in any order, as another writer might put them.
        std::vector<std::string> members = {
            R"("op":"rpc")", R"("channel":)" + jsonText(channel), R"("method":)" + jsonText(method),
            direct ? R"("target":"direct")" : R"("target":"server")", R"("args":)" + args.dump()};
        std::shuffle(members.begin(), members.end(), rng);
        std::string frame = "{";
        // The frame holds just "{" before the first member, so a size above 1 means that a comma
        // is due.
        for (const auto& m : members) frame += (frame.size() > 1 ? "," : "") + m;
        frame += "}";
        // Mirrors the reader's limits, counted in bytes before escaping: 21 euro signs are 63
        // bytes and fit, 22 are 66 and don't. An empty channel is allowed, an empty method is not.
        bool fits = !method.empty() && method.size() <= 64 && channel.size() <= 64;
        EXPECT_EQ(wire::readRpc(frame).has_value(), fits) << escaped(frame);
        same(frame);
        // The same call with one byte changed, dropped or doubled.
        std::string mutated = frame;
        // The frame is never empty here, so the index is always valid.
        auto at = static_cast<std::size_t>(pick(static_cast<int>(frame.size())));
        switch (pick(3)) {
            case 0:
                mutated[at] = static_cast<char>(rng());
                break;
            case 1:
                mutated.erase(at, 1);
                break;
            default:
                mutated.insert(at, 1, mutated[at]);
        }
        // No verdict of readRpc is expected here: a changed byte may equal the old one or sit
        // inside a string and leave a readable call. Both ways must just give the same replies.
        same(mutated);
    }
}

}  // namespace
