#pragma once

// Camera and microphone requests: what the prompt says and which request gets
// one. The dialog itself belongs to the shell.

#include <chrono>
#include <string>
#include <string_view>

namespace quolvex {

enum class capture_devices { camera, microphone, camera_and_microphone };

inline constexpr std::string_view capture_prompt_title = "Запрос доступа";
inline constexpr std::string_view capture_allow_label = "_Разрешить";
inline constexpr std::string_view capture_deny_label = "_Запретить";

// The allow button stays inactive this long after the prompt appears, so that a
// click meant for the page cannot allow by accident.
inline constexpr std::chrono::milliseconds capture_allow_delay{500};

// "Сайт «host» запрашивает доступ к камере." and the like; "Страница" without a host.
std::string capture_question(std::string_view host, capture_devices devices);

enum class capture_answer { ask_user, deny };

// One prompt at a time: a request that comes while a prompt is open is denied
// at once rather than queued behind it. The engine itself holds a page's next
// request until the open one is answered; what reaches the gate meanwhile comes
// from a page that replaced the one whose prompt is still up.
class capture_prompt_gate {
public:
    // Called for every request; `ask_user` means the caller now shows a prompt
    // and calls `closed` once it is answered.
    capture_answer request() noexcept {
        if (open_) return capture_answer::deny;
        open_ = true;
        return capture_answer::ask_user;
    }
    void closed() noexcept { open_ = false; }
    bool open() const noexcept { return open_; }

private:
    bool open_ = false;
};

}  // namespace quolvex
