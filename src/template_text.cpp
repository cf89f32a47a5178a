/*
 * Fills slots in one left-to-right pass, copying the text before the nearest slot and then its
 * value.
 */
#include "template_text.h"

namespace quolvex {

std::string fill_template(std::string_view text, std::initializer_list<template_slot> slots) {
    std::string out;
    std::size_t extra = 0;
    for (const template_slot& slot : slots) extra += slot.value.size();
    out.reserve(text.size() + extra);
    while (true) {
        std::size_t at = std::string_view::npos;
        const template_slot* first = nullptr;
        for (const template_slot& slot : slots) {
            // An empty name would match at 0 and consume nothing, so it is skipped.
            const std::size_t found =
                slot.name.empty() ? std::string_view::npos : text.find(slot.name);
            // On a tie the slot listed first wins.
            if (found < at) {
                at = found;
                first = &slot;
            }
        }
        if (first == nullptr) break;
        out.append(text.substr(0, at));
        out.append(first->value);
        text.remove_prefix(at + first->name.size());
    }
    out.append(text);
    return out;
}

}  // namespace quolvex
