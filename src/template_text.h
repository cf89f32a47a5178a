#pragma once

// Filling the slots of an embedded script template, e.g. "@APP_URL@".

#include <initializer_list>
#include <string>
#include <string_view>

namespace quolvex {

struct template_slot {
    std::string_view name;   // the text in the template, e.g. "@APP_URL@"
    std::string_view value;  // written in its place, as it is
};

// The template with every occurrence of every slot replaced by its value. Slots
// are looked for in the template only, never in a value already written: a value
// may itself contain the text of a slot (e.g. "https://host/@APP_HOST@").
std::string fill_template(std::string_view text, std::initializer_list<template_slot> slots);

}  // namespace quolvex
