/*
 * Translates what WebKit, GIO and libsoup report into the client's own types, so that the code
 * deciding on recovery handles none of the libraries' types. The functions keep no state: they
 * read their arguments, and some also ask the web view for its address or main resource. A failed
 * load passes through `load_failure_of`, which classifies the error with `engine_error_of` and,
 * for one kind of result, adds what `answer_for` finds. Where the engine has no request, response
 * or address to give, the result is empty or a default, and the callers go on from that.
 */
#include "engine_reports.h"

#include <gio/gio.h>
#include <libsoup/soup.h>

#include <optional>

#include "server_failure.h"
#include "whatwg/url.h"

namespace quolvex::gtk {
namespace {

// An HTTP date in any of the forms a recipient must accept, read by libsoup.
std::optional<std::chrono::system_clock::time_point> http_date(const char* text) {
    g_autoptr(GDateTime) date = soup_date_time_new_from_http_string(text);
    if (date == nullptr) return std::nullopt;
    // Whole seconds since 1970 in UTC, so the time zone the date was written in no longer matters.
    return std::chrono::system_clock::from_time_t(g_date_time_to_unix(date));
}

}  // namespace

request_method method_of(WebKitURIRequest* request) {
    const char* method = request != nullptr ? webkit_uri_request_get_http_method(request) : nullptr;
    return request_method_named(method != nullptr ? method : "");
}

bool is_attachment(WebKitURIResponse* response) {
    SoupMessageHeaders* headers =
        response != nullptr ? webkit_uri_response_get_http_headers(response) : nullptr;
    const char* disposition =
        headers != nullptr ? soup_message_headers_get_one(headers, "Content-Disposition") : nullptr;
    // Qualified, because the function of the same name in this namespace would otherwise hide the
    // one that reads the header's text.
    return disposition != nullptr && quolvex::is_attachment(disposition);
}

// The first match wins, so single codes are tested before the domains they belong to. A restricted
// port is a policy error, for example, and would come out as `not_a_load` if the domain were
// tested first. `error` must not be null.
engine_load_error engine_error_of(const GError* error) {
    if (error->domain == WEBKIT_NETWORK_ERROR) {
        // A stop, or a navigation that took the load's place: the engine shows nothing.
        if (error->code == WEBKIT_NETWORK_ERROR_CANCELLED) return engine_load_error::cancelled;
        // Other codes of this domain, such as an unknown protocol or a missing file, become
        // `other_network`.
        return error->code == WEBKIT_NETWORK_ERROR_TRANSPORT ||
                       error->code == WEBKIT_NETWORK_ERROR_FAILED
                   ? engine_load_error::transport
                   : engine_load_error::other_network;
    }
    if (g_error_matches(error, WEBKIT_POLICY_ERROR,
                        WEBKIT_POLICY_ERROR_CANNOT_USE_RESTRICTED_PORT)) {
        return engine_load_error::restricted_port;
    }
    // This is the one result for which `load_failure_of` goes on to look up the server's answer.
    if (error->domain == WEBKIT_POLICY_ERROR || error->domain == WEBKIT_DOWNLOAD_ERROR ||
        error->domain == WEBKIT_MEDIA_ERROR) {
        return engine_load_error::not_a_load;
    }
    // No stop: the network layer gave the request up before an answer (seen when
    // the server closed a kept connection as its certificate changed). Left to
    // the engine, it would show its bare "Operation was cancelled" page for good.
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
        return engine_load_error::broken_off;
    }
    if (error->domain == G_RESOLVER_ERROR) return engine_load_error::name_not_resolved;
    if (error->domain == G_IO_ERROR) {
        // A cancelled request has already been taken out above, so it never falls to the default
        // here.
        switch (error->code) {
            case G_IO_ERROR_CONNECTION_REFUSED: return engine_load_error::refused;
            case G_IO_ERROR_TIMED_OUT: return engine_load_error::timed_out;
            case G_IO_ERROR_HOST_NOT_FOUND: return engine_load_error::host_not_found;
            case G_IO_ERROR_NETWORK_UNREACHABLE:
            case G_IO_ERROR_HOST_UNREACHABLE: return engine_load_error::unreachable;
            case G_IO_ERROR_CONNECTION_CLOSED:  // also the broken pipe
            case G_IO_ERROR_NOT_CONNECTED: return engine_load_error::broken_off;
            default: return engine_load_error::other_io;
        }
    }
    return engine_load_error::other;
}

answer_without_page answer_for(WebKitWebView* web_view, const char* uri) {
    answer_without_page answer;
    WebKitWebResource* resource = webkit_web_view_get_main_resource(web_view);
    WebKitURIResponse* response =
        resource != nullptr ? webkit_web_resource_get_response(resource) : nullptr;
    const char* answered = response != nullptr ? webkit_uri_response_get_uri(response) : nullptr;
    // The main resource can belong to another document than the one that failed, so its response
    // counts only when the addresses match as whole text. Otherwise the answer keeps its defaults.
    if (answered == nullptr || g_strcmp0(answered, uri) != 0) return answer;
    answer.status = webkit_uri_response_get_status_code(response);
    // Without a MIME type both the type and `type_shown` keep their defaults.
    if (const char* type = webkit_uri_response_get_mime_type(response)) {
        answer.content_type = type;
        answer.type_shown = webkit_web_view_can_show_mime_type(web_view, type);
    }
    answer.attachment = is_attachment(response);
    return answer;
}

// An empty result makes `decide_on_response` leave the decision alone, so each early return here
// means that the engine goes on as usual.
std::optional<recovery_event::response> top_document_response(
    WebKitResponsePolicyDecision* decision) {
    if (!webkit_response_policy_decision_is_main_frame_main_resource(decision)) return {};
    // A form's answer is left to the page: a retry would send it again as a GET.
    if (method_of(webkit_response_policy_decision_get_request(decision)) != request_method::get) {
        return {};
    }
    WebKitURIResponse* response = webkit_response_policy_decision_get_response(decision);
    const char* uri = response != nullptr ? webkit_uri_response_get_uri(response) : nullptr;
    if (uri == nullptr) return {};
    const auto address = whatwg::parse(uri);
    if (!address || !is_web_scheme(address->scheme())) return {};

    const unsigned status = webkit_uri_response_get_status_code(response);
    SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
    // Empty means unknown, which is not the same as 0. The encoding is asked first because libsoup
    // also gives a length of 0 when the headers hold none: a chunked answer stays empty, while one
    // with Content-Length: 0 yields 0.
    std::optional<std::uint64_t> length;
    if (headers != nullptr &&
        soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CONTENT_LENGTH) {
        length = static_cast<std::uint64_t>(soup_message_headers_get_content_length(headers));
    }
    const char* retry_after =
        headers != nullptr ? soup_message_headers_get_one(headers, "Retry-After") : nullptr;
    // `retry_after_pause` gets the header both as text and as a date, the date being empty when
    // the text is none. Without the header there is no pause at all.
    return recovery_event::response{uri, status, length,
                                    retry_after != nullptr
                                        ? retry_after_pause(retry_after, http_date(retry_after),
                                                            std::chrono::system_clock::now())
                                        : std::nullopt};
}

std::optional<recovery_event::navigation_asked> navigation_asked_of(
    WebKitNavigationPolicyDecision* decision, user_activation activation) {
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(decision);
    WebKitURIRequest* request =
        action != nullptr ? webkit_navigation_action_get_request(action) : nullptr;
    const char* uri = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
    if (uri == nullptr) return std::nullopt;
    return recovery_event::navigation_asked{uri, method_of(request),
                                            activation == user_activation::present};
}

recovery_input load_event_of(WebKitWebView* web_view, WebKitLoadEvent event) {
    const char* uri = webkit_web_view_get_uri(web_view);
    std::string address = uri != nullptr ? uri : "";
    switch (event) {
        case WEBKIT_LOAD_STARTED: return recovery_event::load_started{};
        case WEBKIT_LOAD_REDIRECTED: return recovery_event::load_redirected{std::move(address)};
        case WEBKIT_LOAD_COMMITTED: return recovery_event::load_committed{std::move(address)};
        case WEBKIT_LOAD_FINISHED: break;
    }
    // Reached by a break instead of a return in the switch, so that the function returns a value
    // for an event outside the named ones too.
    return recovery_event::load_finished{std::move(address)};
}

recovery_event::load_failed load_failure_of(WebKitWebView* web_view, const char* uri,
                                            const GError* error) {
    recovery_event::load_failed failed{uri, engine_error_of(error)};
    if (failed.error == engine_load_error::not_a_load) failed.answer = answer_for(web_view, uri);
    return failed;
}

process_end process_end_of(WebKitWebProcessTerminationReason reason) {
    switch (reason) {
        case WEBKIT_WEB_PROCESS_TERMINATED_BY_API: return process_end::asked_by_client;
        case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT: return process_end::memory_limit;
        // Takes a real crash and any reason not named above.
        default: return process_end::crashed;
    }
}

// The flags are a bit set, so several problems can come back together: an expired certificate for
// another host gives `wrong_name` and `expired` joined. With none of the flags below the result is
// 0.
certificate_problems problems_of(GTlsCertificateFlags flags) {
    certificate_problems problems = 0;
    // Each flag is mapped by name, so the client's bits need not have the same values as GLib's.
    const auto add = [&](GTlsCertificateFlags flag, certificate_problem problem) {
        if ((flags & flag) != 0) problems |= static_cast<certificate_problems>(problem);
    };
    add(G_TLS_CERTIFICATE_UNKNOWN_CA, certificate_problem::untrusted);
    add(G_TLS_CERTIFICATE_BAD_IDENTITY, certificate_problem::wrong_name);
    add(G_TLS_CERTIFICATE_NOT_ACTIVATED, certificate_problem::not_yet_valid);
    add(G_TLS_CERTIFICATE_EXPIRED, certificate_problem::expired);
    add(G_TLS_CERTIFICATE_REVOKED, certificate_problem::revoked);
    add(G_TLS_CERTIFICATE_INSECURE, certificate_problem::weak);
    add(G_TLS_CERTIFICATE_GENERIC_ERROR, certificate_problem::other);
    return problems;
}

}  // namespace quolvex::gtk
