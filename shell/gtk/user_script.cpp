/*
 * Builds a WebKit user script that runs at document start and adds it to a content manager.
 */
#include "user_script.h"

namespace quolvex::gtk {

void add_user_script(WebKitUserContentManager* content, const std::string& source,
                     script_frames frames, const char* world, const char* const* block_list) {
    // Any value other than top_level_only reaches subframes too.
    const WebKitUserContentInjectedFrames injected = frames == script_frames::top_level_only
                                                         ? WEBKIT_USER_CONTENT_INJECT_TOP_FRAME
                                                         : WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES;
    // The page's own world has no name to pass, so it takes the plain constructor. The nullptr
    // before `block_list` is the allow list: without one, every URL not blocked gets the script.
    WebKitUserScript* script =
        world == nullptr
            ? webkit_user_script_new(source.c_str(), injected,
                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr,
                                     block_list)
            : webkit_user_script_new_for_world(source.c_str(), injected,
                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world,
                                               nullptr, block_list);
    webkit_user_content_manager_add_script(content, script);
    // The manager keeps its own reference, so the constructor's is dropped.
    webkit_user_script_unref(script);
}

}  // namespace quolvex::gtk
