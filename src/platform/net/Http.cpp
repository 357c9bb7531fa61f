/*
 * Runs HTTP requests through one curl multi handle. send() checks the URL, sets up an easy handle
 * and stores a Transfer in the running map, while curl's callbacks fill that Transfer's result
 * through a raw pointer. poll() moves the transfers on, takes each ended one out of the map and
 * sets its status or error. Impl::finish() then frees the curl objects and posts the callback. A
 * refused URL goes straight to finish(), so it is reported the same way without ever entering the
 * map.
 */
#include "platform/net/Http.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <mutex>

#include "platform/engine/Dispatch.h"

namespace zintu::net {

namespace {

// curl_global_init works on process-wide state, so all clients share this flag and the first one
// built does the call.
std::once_flag gCurlInit;

// curl holds raw pointers to this object and to its request body, so it must not move while the
// transfer runs. Living behind a unique_ptr keeps its address fixed even as ownership passes from
// send() to the map and on to finish().
struct Transfer {
    int id = 0;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    HttpRequest request;
    HttpResult result;
    HttpClient::Done done;
};

size_t onBody(char* data, size_t size, size_t n, void* user) {
    auto* t = static_cast<Transfer*>(user);
    // The sum is tested before appending, so the stored body never passes the limit. With a limit
    // of 100 and 90 bytes held, a chunk of 10 is taken and one of 11 is refused.
    const std::size_t limit = t->request.maxBodyBytes;
    // Returning less than was given makes curl stop the transfer with a write error.
    if (limit && t->result.body.size() + size * n > limit) return 0;
    t->result.body.append(data, size * n);
    return size * n;
}

// curl passes one header line per call, line ending included and without a terminating zero. The
// status line and the closing blank line have no colon and are skipped; "Content-Type:
// text/html\r\n" is stored as "content-type" with "text/html". A repeated name keeps its last
// value.
size_t onHeader(char* data, size_t size, size_t n, void* user) {
    auto* t = static_cast<Transfer*>(user);
    std::string line(data, size * n);
    auto colon = line.find(':');
    if (colon != std::string::npos) {
        std::string name = line.substr(0, colon);
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        std::string value = line.substr(colon + 1);
        auto b = value.find_first_not_of(" \t");
        auto e = value.find_last_not_of(" \t\r\n");
        t->result.headers[name] = b == std::string::npos ? "" : value.substr(b, e - b + 1);
    }
    return size * n;
}

}  // namespace

bool isWebUrl(std::string_view url) {
    auto lower = [](std::string_view s) {
        std::string out(s);
        for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return out;
    };
    std::string u = lower(url.substr(0, 8));
    std::size_t hostAt = u.rfind("https://", 0) == 0 ? 8 : u.rfind("http://", 0) == 0 ? 7 : 0;
    return hostAt != 0 && url.size() > hostAt && url[hostAt] != '/' &&
           url.find_first_of(" \r\n\t") == std::string_view::npos;
}

std::string urlEscape(std::string_view text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // The unsigned type matters: a negative char would be undefined for isalnum and would index
    // hex below its start. UTF-8 is escaped byte by byte, so the bytes C3 A9 become "%C3%A9" and a
    // space becomes "%20".
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

struct HttpClient::Impl {
    // Held by reference, so the dispatch queue must outlive the client.
    engine::Dispatch& dispatch;
    CURLM* multi = nullptr;
    // Owns the transfers in flight. An id that is not here was refused, has ended or was
    // cancelled.
    std::map<int, std::unique_ptr<Transfer>> running;
    int lastId = 0;
    // Cleared on destruction so callbacks already posted are skipped.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);

    explicit Impl(engine::Dispatch& d) : dispatch(d) {
        std::call_once(gCurlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        multi = curl_multi_init();
    }
    ~Impl() {
        *alive = false;
        // Easy handles have to leave the multi handle and be cleaned up before the multi handle
        // itself goes.
        for (auto& [id, t] : running) release(*t);
        curl_multi_cleanup(multi);
    }

    // The header list is freed after the easy handle that refers to it. Cleared pointers make a
    // second call, or one for a request that never got a handle, do nothing.
    void release(Transfer& t) {
        if (t.easy) {
            curl_multi_remove_handle(multi, t.easy);
            curl_easy_cleanup(t.easy);
            t.easy = nullptr;
        }
        if (t.headers) {
            curl_slist_free_all(t.headers);
            t.headers = nullptr;
        }
    }

    void finish(std::unique_ptr<Transfer> t) {
        release(*t);
        // The callback holds its own share of the flag, not a pointer to Impl, so it can still
        // read the flag after the client is gone.
        auto flag = alive;
        auto done = std::move(t->done);
        auto result = std::move(t->result);
        dispatch.post([flag, done = std::move(done), result = std::move(result)] {
            if (*flag && done) done(result);
        });
    }
};

HttpClient::HttpClient(engine::Dispatch& dispatch) : impl_(std::make_unique<Impl>(dispatch)) {}
HttpClient::~HttpClient() = default;

int HttpClient::send(HttpRequest request, Done done) {
    auto t = std::make_unique<Transfer>();
    t->id = ++impl_->lastId;
    t->request = std::move(request);
    t->done = std::move(done);
    int id = t->id;
    // This happens before any curl object exists. The id is still returned, but cancel() cannot
    // withdraw the posted callback.
    if (!isWebUrl(t->request.url)) {
        t->result.error = "only http and https addresses are fetched";
        impl_->finish(std::move(t));
        return id;
    }
    CURL* e = curl_easy_init();
    t->easy = e;
    const HttpRequest& r = t->request;
    curl_easy_setopt(e, CURLOPT_URL, r.url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirect targets are limited separately, so a web address cannot lead on to another
    // protocol.
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 3L);
    // Keeps curl from using signals for its time-outs, which would disturb a program with several
    // threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, r.timeoutMs);
    // Connecting gets at most 5 seconds of the total: 15000 gives 5000, while 2000 stays 2000.
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, std::min(r.timeoutMs, 5000L));
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get());
    // Gives poll() the way back from a curl handle to its Transfer.
    curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
    if (r.method == "POST") {
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        // curl does not copy the body; it reads from t->request, which lives as long as the
        // transfer. The explicit size lets the body contain zero bytes.
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, r.body.data());
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
    }
    // curl_slist_append copies the text, so the temporary string may go. The list itself is not
    // copied by the easy handle and stays until release().
    for (auto& [k, v] : r.headers)
        t->headers = curl_slist_append(t->headers, (k + ": " + v).c_str());
    // curl would otherwise wait for "100 Continue" on larger bodies.
    t->headers = curl_slist_append(t->headers, "Expect:");
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
    curl_multi_add_handle(impl_->multi, e);
    // Only the unique_ptr moves, so the addresses given to curl stay valid. The transfer advances
    // from the next poll() on.
    impl_->running.emplace(id, std::move(t));
    return id;
}

// Drops the request without running its callback. Unknown ids are ignored, and a callback that
// finish() has already posted still runs.
void HttpClient::cancel(int id) {
    auto it = impl_->running.find(id);
    if (it == impl_->running.end()) return;
    impl_->release(*it->second);
    impl_->running.erase(it);
}

void HttpClient::poll() {
    if (impl_->running.empty()) return;
    int still = 0;
    curl_multi_perform(impl_->multi, &still);
    int left = 0;
    while (CURLMsg* m = curl_multi_info_read(impl_->multi, &left)) {
        if (m->msg != CURLMSG_DONE) continue;
        Transfer* raw = nullptr;
        curl_easy_getinfo(m->easy_handle, CURLINFO_PRIVATE, &raw);
        auto it = impl_->running.find(raw->id);
        if (it == impl_->running.end()) continue;
        // Leaving the map first means active() no longer counts this request when its callback
        // runs.
        auto t = std::move(it->second);
        impl_->running.erase(it);
        // CURLE_OK only says that an HTTP answer arrived; a 404 also lands here, and
        // HttpResult::ok() judges the status.
        if (m->data.result == CURLE_OK) {
            long code = 0;
            curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &code);
            t->result.status = static_cast<int>(code);
        } else if (m->data.result == CURLE_WRITE_ERROR && t->request.maxBodyBytes) {
            t->result.error =
                "reply body larger than " + std::to_string(t->request.maxBodyBytes) + " bytes";
            t->result.body.clear();
        } else {
            // The status stays 0 and the partial body is dropped, so a caller never mistakes a
            // cut-off reply for a whole one.
            t->result.error = curl_easy_strerror(m->data.result);
            t->result.body.clear();
        }
        // This must come last: it removes the easy handle, after which curl's message m may no
        // longer be read.
        impl_->finish(std::move(t));
    }
}

std::size_t HttpClient::active() const {
    return impl_->running.size();
}

}  // namespace zintu::net
