/*
 * Checks what the failure page says and when and where it tries again. The describe functions turn
 * a load error, a certificate problem, a stopped page, a redirect or an answer without a page into
 * one failure_content. Its kind decides whether a retry happens without the user, retry_delay sets
 * the pause, and the retry_target functions choose an address that stays with the application.
 * is_failure_page recognises the client's own page by its address. Much of the Russian wording is
 * compared in full, so a change of text has to be made here too.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>

#include "load_failure.h"
#include "parsed_url.h"

namespace quolvex {
namespace {

using namespace std::chrono_literals;

// ---------------------------------------------------------------------------
// What the page says

struct load_error_case {
    const char* label;
    load_error error;
    std::string_view address;
    failure_kind kind;
    std::string_view title;
    std::string_view status;
    std::string_view host;
};
// GoogleTest finds this through the argument's namespace, so it has to stay beside
// load_error_case; without it a listing would show the raw bytes of the struct.
void PrintTo(const load_error_case& c, std::ostream* out) { *out << c.label; }

class load_errors : public ::testing::TestWithParam<load_error_case> {};

TEST_P(load_errors, name_the_cause_and_the_host) {
    const load_error_case& c = GetParam();
    const failure_content content = describe_load_error(c.error, c.address);
    EXPECT_EQ(content.kind, c.kind);
    EXPECT_EQ(content.title, c.title);
    EXPECT_EQ(content.status, c.status);
    EXPECT_EQ(content.host, c.host);
}

// Only host and port of the address are shown, never the path, query or fragment. Port 8080 on
// http stays, 443 on https goes, and an IPv6 host keeps its brackets. load_error::other becomes
// the kind network, and an address without a host gives a sentence that names no server instead of
// empty quotes.
INSTANTIATE_TEST_SUITE_P(
    table, load_errors,
    ::testing::Values(
        load_error_case{"offline", load_error::offline, "https://app.quolvex.ru/chat",
                        failure_kind::offline, "Нет подключения к сети",
                        "Не удаётся связаться с сервером «app.quolvex.ru»: компьютер не подключён "
                        "к сети. Проверьте подключение.",
                        "app.quolvex.ru"},
        load_error_case{"name_not_found", load_error::name_not_found, "https://app.quolvex.ru/",
                        failure_kind::name_not_found, "Сервер не найден",
                        "Не удалось найти сервер «app.quolvex.ru». Проверьте подключение к "
                        "интернету.",
                        "app.quolvex.ru"},
        // A port other than the scheme's default is part of the host shown.
        load_error_case{"refused_with_port", load_error::refused, "http://127.0.0.1:8080/x?y#z",
                        failure_kind::refused, "Сервер недоступен",
                        "Сервер «127.0.0.1:8080» не принимает подключения. Возможно, он временно "
                        "не работает.",
                        "127.0.0.1:8080"},
        load_error_case{"default_port_dropped", load_error::reset, "https://app.quolvex.ru:443/",
                        failure_kind::reset, "Соединение прервано",
                        "Соединение с сервером «app.quolvex.ru» оборвалось.", "app.quolvex.ru"},
        load_error_case{"timed_out", load_error::timed_out, "https://[::1]:9443/",
                        failure_kind::timed_out, "Сервер не отвечает",
                        "Сервер «[::1]:9443» не ответил вовремя.", "[::1]:9443"},
        load_error_case{"other_without_host", load_error::other, "not a url", failure_kind::network,
                        "Не удалось подключиться", "Не удалось загрузить приложение с сервера.",
                        ""}));

TEST(failure_content, certificate_problems_are_named_in_plain_words_with_no_way_on) {
    // The parameter is a set of bits while the enumerator is a single one, hence the cast for a
    // lone problem. Joining two with | below gives the set without a cast.
    const failure_content self_signed = describe_certificate_problems(
        static_cast<certificate_problems>(certificate_problem::untrusted),
        "https://127.0.0.1:4443/");
    EXPECT_EQ(self_signed.kind, failure_kind::certificate);
    EXPECT_EQ(self_signed.title, "Небезопасное подключение");
    EXPECT_EQ(self_signed.status,
              "Сертификат сервера «127.0.0.1:4443» не принят: он не заверен доверенным центром "
              "сертификации. Открыть приложение без защищённого подключения нельзя.");

    // Several problems are listed in a fixed order; none known still says it is invalid.
    const std::string several = describe_certificate_problems(
                                    certificate_problem::expired | certificate_problem::wrong_name,
                                    "https://app.quolvex.ru/")
                                    .status;
    // The call names expired first, yet the wrong name leads the text. The colon before it and the
    // full stop at the end show that nothing else is listed.
    EXPECT_NE(several.find(": он выдан для другого имени; срок его действия истёк."),
              std::string::npos)
        << several;
    EXPECT_NE(describe_certificate_problems(0, "https://app.quolvex.ru/")
                  .status.find(": он недействителен."),
              std::string::npos);
}

TEST(failure_content, a_stopped_page_says_it_stopped_working_and_why) {
    const failure_content crashed =
        describe_stopped_page(stop_reason::crashed_repeatedly, "https://app.quolvex.ru/board");
    EXPECT_EQ(crashed.kind, failure_kind::stopped);
    EXPECT_EQ(crashed.title, "Страница перестала работать");
    EXPECT_EQ(crashed.status,
              "Страница приложения с «app.quolvex.ru» несколько раз подряд завершилась с ошибкой.");
    // Without an address there is no host to name, so the sentence has to read well without the
    // server.
    EXPECT_EQ(describe_stopped_page(stop_reason::out_of_memory, "").status,
              "Страница приложения заняла слишком много памяти и была остановлена.");
    // A kind of its own rather than stopped, because the two are retried differently: reloading
    // goes on by itself, while stopped waits for the user.
    const failure_content reloading = describe_reloading_page("https://app.quolvex.ru/board");
    EXPECT_EQ(reloading.kind, failure_kind::reloading);
    EXPECT_EQ(reloading.title, "Страница загружается заново");
    EXPECT_EQ(reloading.status,
              "Страница приложения завершилась с ошибкой и загружается заново. "
              "Сервер «app.quolvex.ru» ещё не ответил.");
}

// The server sent the app's document elsewhere: the page names the other host and
// offers the address to the browser only when the browser can open it.
TEST(failure_content, a_redirect_away_names_the_other_host_and_offers_web_addresses_alone) {
    const failure_content sign_on = describe_redirect_away(
        "https://app.quolvex.ru/", "https://id.example.com:8443/login?next=/#top");
    EXPECT_EQ(sign_on.kind, failure_kind::redirected);
    EXPECT_EQ(sign_on.title, "Сервер направил на другой адрес");
    EXPECT_EQ(sign_on.status,
              "Сервер «app.quolvex.ru» отправил приложение на другой адрес: "
              "«id.example.com:8443». В окне приложения этот адрес не открывается, его можно "
              "открыть в браузере.");
    // The host is that of the other server; the application's own host appears in the status
    // alone. The browser address keeps port, query and fragment, so that the whole link can be
    // opened.
    EXPECT_EQ(sign_on.host, "id.example.com:8443");
    EXPECT_EQ(sign_on.browser_address, "https://id.example.com:8443/login?next=/#top");
    EXPECT_EQ(failure_kind_name(sign_on.kind), "redirected");

    // Not known (fallen out of the memory of recent navigations), or no web address:
    // said, and nothing to open.
    for (std::string_view target : {"", "mailto:a@b.test", "not a url"}) {
        // An empty target is unknown, the mailto address parses but has no host, and the last does
        // not parse at all. The three must give the same sentence, with host and browser address
        // empty.
        const failure_content content = describe_redirect_away("http://127.0.0.1:8080/", target);
        EXPECT_EQ(content.status,
                  "Сервер «127.0.0.1:8080» отправил приложение на другой адрес, который в окне "
                  "приложения не открывается.")
            << target;
        EXPECT_EQ(content.browser_address, "") << target;
        EXPECT_EQ(content.host, "") << target;
    }
    // Between the two cases above: ftp has a host that can be named, but it is not a web address,
    // so the status ends before the offer of the browser and browser_address stays empty.
    const failure_content ftp =
        describe_redirect_away("https://app.quolvex.ru/", "ftp://files.test/");
    EXPECT_EQ(ftp.host, "files.test");
    EXPECT_TRUE(ftp.status.ends_with("«files.test». В окне приложения этот адрес не открывается."));
    EXPECT_EQ(ftp.browser_address, "");
}

struct answer_case {
    const char* label;
    answer_without_page answer;
    std::string_view title;
    std::string_view status;
};
void PrintTo(const answer_case& c, std::ostream* out) { *out << c.label; }

class answers_without_page : public ::testing::TestWithParam<answer_case> {};

TEST_P(answers_without_page, say_what_the_server_answered) {
    const answer_case& c = GetParam();
    const failure_content content =
        describe_answer_without_page(c.answer, "https://app.quolvex.ru/");
    EXPECT_EQ(content.kind, failure_kind::no_page);
    EXPECT_EQ(failure_kind_name(content.kind), "no-page");
    EXPECT_EQ(content.title, c.title);
    EXPECT_EQ(content.status, c.status);
    // Unlike a redirect, this names the server that was asked, and there is no other address to
    // offer to the browser.
    EXPECT_EQ(content.host, "app.quolvex.ru");
    EXPECT_EQ(content.browser_address, "");
}

// The code is looked at first: 204 and 205 are told as having no content whatever the two flags
// say. With code 200 a file is reported when the first flag is set or the second is not, so {200,
// "text/html", false, true} is merely a page that was not sent. Code 0 stands for no answer, and
// the status then mentions no code.
INSTANTIATE_TEST_SUITE_P(
    table, answers_without_page,
    ::testing::Values(
        answer_case{"no_content",
                    {204, "text/plain", false, true},
                    "Сервер не прислал страницу",
                    "Сервер «app.quolvex.ru» ответил кодом 204 без содержимого: страницы "
                    "приложения в ответе нет."},
        answer_case{"reset_content",
                    {205, "", true, false},
                    "Сервер не прислал страницу",
                    "Сервер «app.quolvex.ru» ответил кодом 205 без содержимого: страницы "
                    "приложения в ответе нет."},
        answer_case{"attachment",
                    {200, "text/html", true, true},
                    "Сервер прислал файл вместо страницы",
                    "Сервер «app.quolvex.ru» прислал файл (text/html) вместо страницы приложения. "
                    "Файл не сохранён."},
        answer_case{"octet_stream",
                    {200, "application/octet-stream", false, false},
                    "Сервер прислал файл вместо страницы",
                    "Сервер «app.quolvex.ru» прислал файл (application/octet-stream) вместо "
                    "страницы приложения. Файл не сохранён."},
        answer_case{"untyped_file",
                    {200, "", false, false},
                    "Сервер прислал файл вместо страницы",
                    "Сервер «app.quolvex.ru» прислал файл вместо страницы приложения. Файл не "
                    "сохранён."},
        answer_case{"page_not_taken",
                    {200, "text/html", false, true},
                    "Сервер не прислал страницу",
                    "Сервер «app.quolvex.ru» не прислал страницу приложения (код ответа 200)."},
        // No answer seen at all (a port the engine refuses, say): no claim about a file.
        answer_case{"no_answer",
                    {0, "", false, false},
                    "Сервер не прислал страницу",
                    "Сервер «app.quolvex.ru» не прислал страницу приложения."}));

TEST(failure_content, attachment_is_the_disposition_type_alone) {
    // The type is read up to the semicolon, without regard to case or to the spaces and tabs
    // around it.
    for (std::string_view yes :
         {"attachment", "Attachment; filename=\"r.pdf\"", "  ATTACHMENT\t;x", "attachment;"}) {
        EXPECT_TRUE(is_attachment(yes)) << yes;
    }
    // The word has to be the whole type: as a parameter value, as the start of a longer word or
    // split by a space it does not count, and neither does an empty header.
    for (std::string_view no : {"", "inline", "inline; filename=attachment", "attachments",
                                "form-data; name=attachment", "attach ment"}) {
        EXPECT_FALSE(is_attachment(no)) << no;
    }
}

// ---------------------------------------------------------------------------
// Retrying

TEST(retrying, pauses_double_from_two_seconds_up_to_eight) {
    // Attempts count from zero, and the pause is 2 s doubled once per attempt: 2 * 2^0 = 2, 2 *
    // 2^1 = 4, 2 * 2^2 = 8. From there on it stays at 8, where the fourth would otherwise be 16.
    const std::chrono::seconds expected[] = {2s, 4s, 8s, 8s, 8s, 8s};
    for (unsigned attempt = 0; attempt < std::size(expected); ++attempt) {
        EXPECT_EQ(retry_delay(attempt), expected[attempt]) << attempt;
    }
    // Doubling 31 times no longer fits 32 bits, and a shift by four billion is undefined, so it is
    // not enough to cap the result: the attempt has to be bounded before the doubling.
    EXPECT_EQ(retry_delay(31), 8s);
    EXPECT_EQ(retry_delay(4'000'000'000u), 8s);
}

TEST(retrying, what_cannot_pass_by_itself_waits_for_the_user) {
    // A new failure_kind has to be added by hand to this list or the next one; the loops do not
    // notice a kind that is in neither.
    for (failure_kind kind :
         {failure_kind::offline, failure_kind::name_not_found, failure_kind::refused,
          failure_kind::reset, failure_kind::timed_out, failure_kind::network,
          failure_kind::certificate, failure_kind::server_error, failure_kind::reloading}) {
        EXPECT_TRUE(retries_by_itself(kind)) << failure_kind_name(kind);
    }
    // Asked again by itself, a redirect away, an answer without a page or a
    // refused port would come back the same, in a loop.
    for (failure_kind kind : {failure_kind::stopped, failure_kind::redirected,
                              failure_kind::no_page, failure_kind::restricted_port}) {
        EXPECT_FALSE(retries_by_itself(kind)) << failure_kind_name(kind);
    }
}

TEST(retrying, target_is_the_failed_address_on_the_app_host_else_the_app_url) {
    const whatwg::url app = parsed("https://app.quolvex.ru/");
    struct {
        std::string_view failed;
        std::string_view target;
    } const cases[] = {
        {"https://app.quolvex.ru/board/7?tab=2#top", "https://app.quolvex.ru/board/7?tab=2#top"},
        {"https://www.app.quolvex.ru:8443/x", "https://www.app.quolvex.ru:8443/x"},
        {"https://APP.quolvex.ru/y", "https://app.quolvex.ru/y"},
        // Another host, another scheme, the local pages, the pages' http stand-in host.
        {"https://other.example/", "https://app.quolvex.ru/"},
        {"http://app.quolvex.ru/", "https://app.quolvex.ru/"},
        {"quolvex://localhost/failure.html", "https://app.quolvex.ru/"},
        {"quolvex://localhost", "https://app.quolvex.ru/"},
        {"https://quolvex.localhost/", "https://app.quolvex.ru/"},
        {"about:blank", "https://app.quolvex.ru/"},
        {"", "https://app.quolvex.ru/"},
    };
    for (const auto& c : cases) EXPECT_EQ(retry_target(c.failed, app), c.target) << c.failed;
}

TEST(retrying, after_a_redirect_away_the_address_asked_for_is_kept) {
    const whatwg::url app = parsed("https://app.quolvex.ru/");
    // The candidates are tried in the order reported, retrying, shown, and the first that belongs
    // to the application wins. In the third row id.example is foreign and retrying is empty, so
    // the board page that was shown is taken. If none fits, the application URL is used, so the
    // address redirected to is never the one retried.
    struct {
        std::string_view reported, retrying, shown, target;
    } const cases[] = {
        // The engine named the application's address that was sent away.
        {"https://app.quolvex.ru/next", "https://app.quolvex.ru/board", "",
         "https://app.quolvex.ru/next"},
        // It named the other host: the failure page's own retry, then the page shown.
        {"https://id.example/login", "https://app.quolvex.ru/next",
         "quolvex://localhost/failure.html", "https://app.quolvex.ru/next"},
        {"https://id.example/login", "", "https://app.quolvex.ru/board",
         "https://app.quolvex.ru/board"},
        {"https://id.example/login", "", "quolvex://localhost/index.html",
         "https://app.quolvex.ru/"},
        {"", "", "", "https://app.quolvex.ru/"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(retry_target_after_redirect(c.reported, c.retrying, c.shown, app), c.target)
            << c.reported << " / " << c.retrying << " / " << c.shown;
    }
}

TEST(retrying, the_failure_page_is_known_by_its_exact_address_alone) {
    EXPECT_TRUE(is_failure_page("quolvex://localhost/failure.html"));
    // Query and fragment play no part, and neither does the case of the scheme.
    EXPECT_TRUE(is_failure_page("quolvex://localhost/failure.html?x#y"));
    EXPECT_TRUE(is_failure_page("QUOLVEX://localhost/failure.html"));
    // Near misses that must fail: another path, port or host, a doubled slash, and %66, which is
    // an escaped f but is not decoded for the comparison. /x/../failure.html/ resolves to
    // /failure.html/ and fails on its trailing slash alone; the same path without that slash is
    // accepted below.
    for (const char* other :
         {"quolvex://localhost/failure.htmlx", "quolvex://localhost/", "quolvex://localhost",
          "quolvex://localhost/failure.html/", "quolvex://localhost/failure",
          "quolvex://localhost//failure.html", "quolvex://localhost/%66ailure.html",
          "quolvex://localhost/x/../failure.html/", "quolvex://localhost:1/failure.html",
          "quolvex://evil/failure.html", "https://app.quolvex.ru/failure.html", ""}) {
        EXPECT_FALSE(is_failure_page(other)) << other;
    }
    // The engine's reading: dot segments are resolved before anything is asked.
    EXPECT_TRUE(is_failure_page("quolvex://localhost/x/../failure.html"));
}

}  // namespace
}  // namespace quolvex
