#include "capture_prompt.h"

namespace quolvex {

std::string capture_question(std::string_view host, capture_devices devices) {
    const char* what = devices == capture_devices::camera_and_microphone ? "к камере и микрофону"
                       : devices == capture_devices::camera ? "к камере"
                                                            : "к микрофону";
    std::string text = host.empty() ? std::string("Страница") : "Сайт «" + std::string(host) + "»";
    return text.append(" запрашивает доступ ").append(what).append(".");
}

}  // namespace quolvex
