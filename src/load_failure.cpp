/*
 * Words the failure page and decides whether, when and with which address to try again. The
 * `describe_` functions read a host from an address, build a status sentence that still reads well
 * without one, and pack both with `make`. The kind they choose is what `retries_by_itself` judges,
 * and `retry_delay` spaces the attempts. The `retry_target` functions pass their candidates
 * through `application_address`, so that a retry loads the application and not a foreign page.
 * Nothing is kept between calls.
 */
#include "load_failure.h"

#include <algorithm>
#include <array>
#include <optional>

#include "navigation.h"
#include "whatwg/ascii.h"

namespace quolvex {

// The address is written out in full beside its path in the header; the build fails if the two
// drift apart.
static_assert(failure_page_address.starts_with(local_page_origin) &&
              failure_page_address.substr(local_page_origin.size()) == failure_page_path);

namespace {

// The host as the startup page names it: with the port when it is not the
// scheme's default. An address that does not parse names no host.
std::string host_with_port(std::string_view address) {
    const auto url = whatwg::parse(address);
    return url ? std::string(url->host()) : std::string();
}

// "сервером «example.com»" or, without a host, "сервером".
std::string server_named(std::string_view host, std::string_view noun) {
    // The caller passes the noun in the grammatical case and capitalisation its sentence needs.
    std::string text(noun);
    if (!host.empty()) text.append(" «").append(host).append("»");
    return text;
}

// `host` is copied, not moved: the status beside it in the same call is built from it.
failure_content make(failure_kind kind, std::string title, std::string status,
                     const std::string& host) {
    // `browser_address` keeps its empty default; describe_redirect_away fills it in afterwards.
    return {kind, std::move(title), std::move(status), host};
}

}  // namespace

std::string_view failure_kind_name(failure_kind kind) noexcept {
    switch (kind) {
        case failure_kind::offline: return "offline";
        case failure_kind::name_not_found: return "name-not-found";
        case failure_kind::refused: return "refused";
        case failure_kind::reset: return "reset";
        case failure_kind::timed_out: return "timed-out";
        case failure_kind::network: return "network";
        case failure_kind::certificate: return "certificate";
        case failure_kind::stopped: return "stopped";
        case failure_kind::server_error: return "server-error";
        case failure_kind::redirected: return "redirected";
        case failure_kind::no_page: return "no-page";
        case failure_kind::reloading: return "reloading";
        case failure_kind::restricted_port: return "restricted-port";
    }
    // Reached only by a value outside the enumerators, as each of them has its case above.
    return "network";
}

failure_content describe_load_error(load_error error, std::string_view address) {
    std::string host = host_with_port(address);
    switch (error) {
        case load_error::offline:
            return make(failure_kind::offline, "Нет подключения к сети",
                        "Не удаётся связаться с " + server_named(host, "сервером") +
                            ": компьютер не подключён к сети. Проверьте подключение.",
                        host);
        case load_error::name_not_found:
            return make(failure_kind::name_not_found, "Сервер не найден",
                        "Не удалось найти " + server_named(host, "сервер") +
                            ". Проверьте подключение к интернету.",
                        host);
        case load_error::refused:
            return make(failure_kind::refused, "Сервер недоступен",
                        server_named(host, "Сервер") +
                            " не принимает подключения. Возможно, он временно не работает.",
                        host);
        case load_error::reset:
            return make(failure_kind::reset, "Соединение прервано",
                        "Соединение с " + server_named(host, "сервером") + " оборвалось.", host);
        case load_error::timed_out:
            return make(failure_kind::timed_out, "Сервер не отвечает",
                        server_named(host, "Сервер") + " не ответил вовремя.", host);
        // Leaves the switch for the general text below, which names no cause.
        case load_error::other: break;
    }
    return make(failure_kind::network, "Не удалось подключиться",
                "Не удалось загрузить приложение с " + server_named(host, "сервера") + ".", host);
}

failure_content describe_certificate_problems(certificate_problems problems,
                                              std::string_view address) {
    // The order here is the order on the page. Problems 9, untrusted (1) with expired (8), give
    // the first and the fourth phrase, joined by "; ".
    static constexpr std::array<std::pair<certificate_problem, std::string_view>, 7> phrases{{
        {certificate_problem::untrusted, "он не заверен доверенным центром сертификации"},
        {certificate_problem::wrong_name, "он выдан для другого имени"},
        {certificate_problem::not_yet_valid, "срок его действия ещё не начался"},
        {certificate_problem::expired, "срок его действия истёк"},
        {certificate_problem::revoked, "он отозван"},
        {certificate_problem::weak, "он использует ненадёжный алгоритм"},
        {certificate_problem::other, "он недействителен"},
    }};
    std::string reasons;
    for (const auto& [problem, phrase] : phrases) {
        if ((problems & static_cast<certificate_problems>(problem)) == 0) continue;
        if (!reasons.empty()) reasons.append("; ");
        reasons.append(phrase);
    }
    // No listed bit was set: the value was 0 or had only the top bit, 128. Without this the
    // sentence would have nothing after its colon.
    if (reasons.empty()) reasons = "он недействителен";

    std::string host = host_with_port(address);
    return make(failure_kind::certificate, "Небезопасное подключение",
                "Сертификат " + server_named(host, "сервера") + " не принят: " + reasons +
                    ". Открыть приложение без защищённого подключения нельзя.",
                host);
}

failure_content describe_stopped_page(stop_reason reason, std::string_view address) {
    std::string host = host_with_port(address);
    // The preposition belongs to the host, so both go together when the address names none.
    const std::string page =
        host.empty() ? std::string("Страница приложения") : "Страница приложения с «" + host + "»";
    return make(failure_kind::stopped, "Страница перестала работать",
                reason == stop_reason::out_of_memory
                    ? page + " заняла слишком много памяти и была остановлена."
                    : page + " несколько раз подряд завершилась с ошибкой.",
                host);
}

// Compares text, not numbers, so the port must be written as a parsed URL gives it: "25" matches,
// "025" does not. An empty port, the scheme's default, matches nothing.
bool is_bad_port(std::string_view port) noexcept {
    // The size must equal the number of entries. A larger one would compile and fill the rest with
    // empty strings, and an empty port would then count as bad.
    static constexpr std::array<std::string_view, 82> bad = {
        "1",    "7",    "9",    "11",   "13",   "15",   "17",   "19",   "20",   "21",   "22",
        "23",   "25",   "37",   "42",   "43",   "53",   "69",   "77",   "79",   "87",   "95",
        "101",  "102",  "103",  "104",  "109",  "110",  "111",  "113",  "115",  "117",  "119",
        "123",  "135",  "137",  "139",  "143",  "161",  "179",  "389",  "427",  "465",  "512",
        "513",  "514",  "515",  "526",  "530",  "531",  "532",  "540",  "548",  "554",  "556",
        "563",  "587",  "601",  "636",  "989",  "990",  "993",  "995",  "1719", "1720", "1723",
        "2049", "3659", "4045", "4190", "5060", "5061", "6000", "6566", "6665", "6666", "6667",
        "6668", "6669", "6679", "6697", "10080"};
    return std::find(bad.begin(), bad.end(), port) != bad.end();
}

failure_content describe_restricted_port(std::string_view address) {
    const auto url = whatwg::parse(address);
    std::string host = url ? std::string(url->host()) : std::string();
    const std::string port = url ? std::string(url->port()) : std::string();
    std::string said = "Приложение не подключается к " + server_named(host, "адресу");
    // The port is empty when the address did not parse or uses its scheme's default, so there is
    // no number to name.
    said += port.empty() ? std::string(": его порт закрыт для веб-страниц.")
                         : ": порт " + port + " закрыт для веб-страниц.";
    return make(failure_kind::restricted_port, "Порт закрыт", std::move(said), host);
}

failure_content describe_reloading_page(std::string_view address) {
    std::string host = host_with_port(address);
    return make(failure_kind::reloading, "Страница загружается заново",
                "Страница приложения завершилась с ошибкой и загружается заново. " +
                    server_named(host, "Сервер") + " ещё не ответил.",
                host);
}

// The content's `host` is the target's, not the failed address's: the page is about where the
// server pointed. The failed address's host appears only at the start of the status.
failure_content describe_redirect_away(std::string_view address, std::string_view target) {
    constexpr std::string_view title = "Сервер направил на другой адрес";
    const auto to = whatwg::parse(target);
    std::string host = to ? std::string(to->host()) : std::string();
    std::string said =
        server_named(host_with_port(address), "Сервер") + " отправил приложение на другой адрес";
    // Takes in a target that is unknown or does not parse, and one without a host, such as a
    // mailto: address. Past this return `to` holds a URL, which the uses of `to->` below rely on.
    if (host.empty()) {
        return make(failure_kind::redirected, std::string(title),
                    said + ", который в окне приложения не открывается.", host);
    }
    said += ": «" + host + "». В окне приложения этот адрес не открывается";
    const bool web = is_web_scheme(to->scheme());
    failure_content content = make(failure_kind::redirected, std::string(title),
                                   said + (web ? ", его можно открыть в браузере." : "."), host);
    // The same test chose the end of the sentence, so the text promises the browser exactly when
    // there is an address to open.
    if (web) content.browser_address = std::string(to->href());
    return content;
}

failure_content describe_answer_without_page(const answer_without_page& answer,
                                             std::string_view address) {
    std::string host = host_with_port(address);
    const std::string server = server_named(host, "Сервер");
    // Tested before the file case: these two codes carry no content, so a type or disposition sent
    // with them does not mean that a file came.
    if (answer.status == 204 || answer.status == 205) {
        return make(failure_kind::no_page, "Сервер не прислал страницу",
                    server + " ответил кодом " + std::to_string(answer.status) +
                        " без содержимого: страницы приложения в ответе нет.",
                    host);
    }
    // With status 0 no answer was seen, so the other fields are no evidence of a file.
    if (answer.status != 0 && (answer.attachment || !answer.type_shown)) {
        std::string what = "файл";
        if (!answer.content_type.empty()) what.append(" (").append(answer.content_type).append(")");
        return make(failure_kind::no_page, "Сервер прислал файл вместо страницы",
                    server + " прислал " + what + " вместо страницы приложения. Файл не сохранён.",
                    host);
    }
    std::string said = server + " не прислал страницу приложения";
    // Status 403 adds " (код ответа 403)"; status 0 has no code to show.
    if (answer.status != 0) said += " (код ответа " + std::to_string(answer.status) + ")";
    return make(failure_kind::no_page, "Сервер не прислал страницу", said + ".", host);
}

// " Attachment ; filename=a.pdf" is true: the cut leaves " Attachment ", and trimming and ignoring
// case do the rest. "inline; filename=attachment" is false, as the parameters are cut off. Without
// a ";" the whole value is the type.
bool is_attachment(std::string_view content_disposition) noexcept {
    // RFC 6266, section 4.1: the disposition type comes first, before any ";".
    std::string_view type = content_disposition.substr(0, content_disposition.find(';'));
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!type.empty() && blank(type.front())) type.remove_prefix(1);
    while (!type.empty() && blank(type.back())) type.remove_suffix(1);
    return whatwg::equals_ignoring_ascii_case(type, "attachment");
}

bool retries_by_itself(failure_kind kind) noexcept {
    switch (kind) {
        case failure_kind::stopped:
        case failure_kind::redirected:
        case failure_kind::no_page:
        case failure_kind::restricted_port: return false;
        // A new kind lands here and retries by itself, so one whose answer would stay the same has
        // to be listed above.
        default: return true;
    }
}

std::chrono::seconds retry_delay(unsigned attempt) noexcept {
    constexpr unsigned longest = 8;
    // 2 << 2 is already the longest pause; larger shifts would overflow.
    if (attempt >= 2) return std::chrono::seconds(longest);
    // Attempts 0 and 1 get here: 2 << 0 is 2 and 2 << 1 is 4 seconds. `min` matters only if
    // `longest` is set below 4.
    return std::chrono::seconds(std::min(2u << attempt, longest));
}

std::optional<std::string> application_address(std::string_view address,
                                               const whatwg::url& app_url) {
    const auto parsed = whatwg::parse(address);
    // The scheme must be the application's own, not just a web one: for an https application, an
    // http address on the same host is turned down.
    if (parsed && is_web_scheme(parsed->scheme()) && parsed->scheme() == app_url.scheme() &&
        is_internal_navigation(*parsed, app_url)) {
        // Returns the parsed form, not the text passed in, so the result may be spelled
        // differently from `address`.
        return std::string(parsed->href());
    }
    return std::nullopt;
}

std::string retry_target(std::string_view failed_address, const whatwg::url& app_url) {
    return application_address(failed_address, app_url).value_or(std::string(app_url.href()));
}

std::string retry_target_after_redirect(std::string_view reported, std::string_view retrying,
                                        std::string_view shown, const whatwg::url& app_url) {
    // The order is the preference: the first address that belongs to the application wins. One
    // that does not parse is passed over like a foreign one.
    for (std::string_view address : {reported, retrying, shown}) {
        if (auto own = application_address(address, app_url)) return std::move(*own);
    }
    return std::string(app_url.href());
}

bool is_failure_page_path(std::string_view path) noexcept { return path == failure_page_path; }

bool is_failure_page(const whatwg::url& address) noexcept {
    return is_local_page(address) && is_failure_page_path(address.pathname());
}

bool is_failure_page(std::string_view address) noexcept {
    const auto parsed = whatwg::parse(address);
    // Text that does not parse is no failure page. Passing the URL itself selects the overload
    // above.
    return parsed && is_failure_page(parsed.value());
}

}  // namespace quolvex
