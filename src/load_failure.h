#pragma once

// What the client's failure page says and when it retries: the page stands in
// for an application document that could not be loaded or that kept failing.
// The shell reads the engine's error and hands it over in these terms.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "local_page.h"
#include "whatwg/url.h"

namespace quolvex {

// The failure page's address under the local-page scheme.
inline constexpr std::string_view failure_page_path = "/failure.html";
inline constexpr std::string_view failure_page_address = "quolvex://localhost/failure.html";

// Why the network gave no document, as far as the engine tells.
enum class load_error {
    offline,         // no network at all, or the host's network is unreachable
    name_not_found,  // the name did not resolve
    refused,         // nothing listens there
    reset,           // the connection broke off
    timed_out,
    other,  // any other network failure
};

// Certificate problems as a set of bits; a certificate may have several.
enum class certificate_problem : std::uint8_t {
    untrusted = 1 << 0,   // issued by no trusted authority (self-signed, unknown issuer)
    wrong_name = 1 << 1,  // issued for another name
    not_yet_valid = 1 << 2,
    expired = 1 << 3,
    revoked = 1 << 4,
    weak = 1 << 5,  // an algorithm no longer considered safe
    other = 1 << 6,
};
using certificate_problems = std::uint8_t;

constexpr certificate_problems operator|(certificate_problem a, certificate_problem b) noexcept {
    return static_cast<certificate_problems>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}

// Why a page that had loaded was ended.
enum class stop_reason { crashed_repeatedly, out_of_memory };

enum class failure_kind {
    offline,
    name_not_found,
    refused,
    reset,
    timed_out,
    network,
    certificate,
    stopped,
    server_error,     // a gateway's error, or a 5xx with no page
    redirected,       // the server sent the window's document to another address
    no_page,          // the server answered with no document: 204, a file to save
    reloading,        // the page's process ended and its reload is slow to show anything
    restricted_port,  // the engine never connects to the address's port
};

// The page's texts, in Russian; `host` as the user knows it (with a port other
// than the scheme's default).
struct failure_content {
    failure_kind kind;
    std::string title;
    std::string status;
    std::string host;
    // An address the page offers to open in the system's browser; empty, none.
    std::string browser_address = {};

    friend bool operator==(const failure_content&, const failure_content&) = default;
};

// The kind's name as the failure page's card carries it.
std::string_view failure_kind_name(failure_kind kind) noexcept;

// `address` is the document that failed; its host is named on the page.
failure_content describe_load_error(load_error error, std::string_view address);
failure_content describe_certificate_problems(certificate_problems problems,
                                              std::string_view address);
failure_content describe_stopped_page(stop_reason reason, std::string_view address);
// The engine refuses to connect to the port of `address` (one of the ports of
// other protocols, such as 1 or 25, that web pages may not reach).
failure_content describe_restricted_port(std::string_view address);
// True for a port that web pages may not reach, which the engine refuses to
// connect to without a failure the window sees when the load starts in a page.
// https://fetch.spec.whatwg.org/#bad-port
bool is_bad_port(std::string_view port) noexcept;
// The page at `address` ended with its process and is being loaded again.
failure_content describe_reloading_page(std::string_view address);

// The server sent the document at `address` to `target` (empty when not known),
// which the window does not show: the page names its host and offers to open it
// in the browser.
failure_content describe_redirect_away(std::string_view address, std::string_view target);

// What the server answered in place of the application's document.
struct answer_without_page {
    unsigned status = 0;       // 0: no answer was seen
    std::string content_type;  // without its parameters
    bool attachment = false;   // Content-Disposition: attachment
    bool type_shown = true;    // a type the engine shows as a page
};
failure_content describe_answer_without_page(const answer_without_page& answer,
                                             std::string_view address);

// True for a Content-Disposition header that asks for the body to be saved.
bool is_attachment(std::string_view content_disposition) noexcept;

// Network failures, a server's errors and refused certificates may pass by
// themselves (the network comes back, the server is fixed). A page that kept
// crashing, a server that sent the window elsewhere or answered without a page,
// and a port the engine refuses are retried only when the user asks: asked
// again by itself, the same answer would come back in a loop.
bool retries_by_itself(failure_kind kind) noexcept;

// The pause before automatic retry number `attempt` (0 for the first): 2, 4, 8,
// 8 … seconds. Short enough that the application is back within a few seconds
// of its server; each retry is one request.
std::chrono::seconds retry_delay(unsigned attempt) noexcept;

// `address` as a page of the application at `app_url`, under its scheme; nothing
// for any other address.
std::optional<std::string> application_address(std::string_view address,
                                               const whatwg::url& app_url);

// What a retry loads: the address that failed when it is a page of the
// application's host under its scheme, otherwise the application URL.
std::string retry_target(std::string_view failed_address, const whatwg::url& app_url);

// What a retry loads after the server sent the window away: the address the
// engine named for the failed load when it is the application's; the engine
// names the other host when the redirect stayed in the page's process, and the
// address asked for is then the one the failure page was retrying, or else the
// page the window showed. The application URL when none of them is its.
std::string retry_target_after_redirect(std::string_view reported, std::string_view retrying,
                                        std::string_view shown, const whatwg::url& app_url);

// The one test of the failure page's address: the local-page origin and exactly
// its path, with any query or fragment. The page is served there alone; a path
// that only names the same file (a slash more, an escaped letter, no ".html")
// is no failure page.
bool is_failure_page_path(std::string_view path) noexcept;
bool is_failure_page(const whatwg::url& address) noexcept;
bool is_failure_page(std::string_view address) noexcept;

}  // namespace quolvex
