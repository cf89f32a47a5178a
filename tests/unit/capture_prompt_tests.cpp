/*
 * Checks the Russian wording of the camera and microphone question, and the gate that keeps a
 * second question from opening while one is on screen.
 */
#include <gtest/gtest.h>

#include "capture_prompt.h"

namespace quolvex {
namespace {

TEST(capture_prompt, question_names_the_site_and_the_devices) {
    EXPECT_EQ(capture_question("app.quolvex.ru", capture_devices::camera),
              "Сайт «app.quolvex.ru» запрашивает доступ к камере.");
    EXPECT_EQ(capture_question("app.quolvex.ru", capture_devices::microphone),
              "Сайт «app.quolvex.ru» запрашивает доступ к микрофону.");
    EXPECT_EQ(capture_question("", capture_devices::camera_and_microphone),
              "Страница запрашивает доступ к камере и микрофону.");
}

TEST(capture_prompt, one_prompt_at_a_time_and_a_request_meanwhile_is_denied) {
    capture_prompt_gate gate;
    EXPECT_EQ(gate.request(), capture_answer::ask_user);
    EXPECT_EQ(gate.request(), capture_answer::deny);
    EXPECT_EQ(gate.request(), capture_answer::deny);
    // Until closed() is called the gate stays taken: refused requests are not queued and do not
    // free it, so closing must be reported once the question is answered.
    gate.closed();
    EXPECT_EQ(gate.request(), capture_answer::ask_user);
}

}  // namespace
}  // namespace quolvex
