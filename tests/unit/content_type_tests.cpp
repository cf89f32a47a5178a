/*
 * Checks how an asset's content type is chosen from its bytes and its name. Recognised bytes win
 * over the extension, except that a .svg name keeps its SVG type over HTML or XML content. When
 * the bytes tell nothing, the extension decides, and an unknown extension gives text/html.
 */
#include <gtest/gtest.h>

#include <string>

#include "content_type.h"

namespace quolvex {
namespace {

using namespace std::string_literals;

// The content is a std::string because several samples hold NUL bytes; their literals carry the s
// suffix, without which the text would end at the first NUL.
struct type_case {
    std::string content;
    std::string_view name;
    std::string_view type;
};

TEST(content_type, by_signature_then_extension) {
    std::string tar(512, '\0');
    // The tar magic sits at byte 257 of a 512-byte header, so a shorter sample could not hold it.
    tar.replace(257, 5, "ustar");
    // The leading length is 0x18 = 24 bytes: 4 for itself, 4 for ftyp and 16 for the rest. The
    // literal is split after \x18 because the f of ftyp is a hex digit and would be read into the
    // escape.
    const std::string mp4 =
        "\x00\x00\x00\x18"
        "ftypisom\x00\x00\x00\x00mp42isom"s;
    const std::string webm = "\x1A\x45\xDF\xA3\x9F\x42\x86\x81\x01\x42\x82\x84webm"s;
    // Many rows pair the content with a contradicting name, such as PNG bytes in logo.js, so that
    // a match shows the bytes decided.
    const type_case cases[] = {
        // HTML rule: leading whitespace, any case, tag-terminating byte.
        {"<!DOCTYPE html>", "x.js", "text/html"},
        {" \t\r\n\f<HtMl lang=ru>", "x.css", "text/html"},
        {"<b>bold</b>", "x.txt", "text/html"},
        {"<!-- c -->", "x.json", "text/html"},
        {"<bx>", "x.txt", "text/plain"},
        {"<pre>", "x.css", "text/css"},
        {"<p", "x.css", "text/css"},  // no terminating byte
        {"<html>", "x.svg", "image/svg+xml"},
        {"<html>", "dir.svg", "image/svg+xml"},
        // Signature table samples.
        {"\x89PNG\r\n\x1A\n\0\0\0\rIHDR"s, "logo.js", "image/png"},
        {"GIF89a", "a", "image/gif"},
        {"\xFF\xD8\xFF\xE0", "a.css", "image/jpeg"},
        {"RIFF\x10\0\0\0WEBPVP8 "s, "a.txt", "image/webp"},
        {"RIFF\x10\0\0\0WAVEfmt "s, "a.txt", "audio/wave"},
        {"\0\0\1\0"s, "favicon", "image/vnd.microsoft.icon"},
        {"wOF2\0\1\0\0"s, "font.css", "font/woff2"},
        {"\0\1\0\0\0\x10"s, "font.bin", "font/ttf"},
        {"\x1F\x8B\x08\0"s, "a.json", "application/x-gzip"},
        {"PK\x03\x04", "a.json", "application/zip"},
        {tar, "a.txt", "application/x-tar"},
        {mp4, "clip", "video/mp4"},
        {webm, "clip", "video/webm"},
        {"  <?xml version=\"1.0\"?><a/>", "feed", "text/xml"},
        {"<?xml version=\"1.0\"?><svg/>", "icon.svg", "image/svg+xml"},
        {"%PDF-1.7", "doc", "application/pdf"},
        {"\x7F"
         "ELF\2\1\1"s,
         "tool", "application/x-executable"},
        {"#!/bin/sh\n", "run.txt", "text/x-shellscript"},
        // text/plain from a signature is not an answer: the extension decides.
        {"\xEF\xBB\xBF"
         "body{}",
         "a.css", "text/css"},
        // Extension table: exact and case-sensitive, last dot, default text/html.
        {"x", "a.mjs", "text/javascript"},
        {"x", "a.styl", "text/css"},
        {"x", "a.csv", "text/csv"},
        {"x", "a.ico", "image/vnd.microsoft.icon"},
        {"x", "a.jsonld", "application/ld+json"},
        {"x", "a.min.json", "application/json"},
        {"x", "a.JS", "text/html"},
        {"x", "a.bin", "application/octet-stream"},
        {"x", "a.txt", "text/plain"},
        {"x", "a.rtf", "application/rtf"},
        {"x", "js", "text/javascript"},  // no dot: the whole name is the extension
        {"x", "a.b/c", "text/html"},
        {"", "empty.mp4", "video/mp4"},
    };
    for (const type_case& c : cases) {
        // Prints at most 20 bytes, as the tar sample alone is 512 long, and escapes the
        // unprintable ones.
        EXPECT_EQ(asset_content_type(c.content, c.name), c.type)
            << "name " << c.name << ", content "
            << ::testing::PrintToString(c.content.substr(0, 20));
    }
}

}  // namespace
}  // namespace quolvex
