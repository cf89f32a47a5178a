// Draws the client's default icon: on a transparent background a rounded square
// of #1C1C1E edged by a thin #3E3E42 line, the bold mark "QX" in #FAFAFC at its
// centre and a #0071E3 dot near its lower-right corner.
//
// The picture is described in the units of a 512-pixel canvas and rasterised by
// supersampling, so every size is drawn from the shapes themselves rather than
// scaled down from the large bitmap, and the output does not depend on the fonts
// installed on the build machine (the letters are geometric shapes).
//
//   draw_icon pixels <output.cpp>   the 512 x 512 RGBA pixels as a C++ source file
//                                   (run by the build; the output is never committed)
//   draw_icon icon-set <folder>     the PNG sizes 16 to 512 and icon.icns
//                                   (run by hand; the set is committed for packaging)
//   draw_icon svg <output.svg>      the same shapes as a scalable image (run by the
//                                   build for the package; never committed)

#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr double canvas = 512.0;

struct colour {
    double r, g, b;
};

constexpr colour fill_colour{0x1c, 0x1c, 0x1e};
constexpr colour edge_colour{0x3e, 0x3e, 0x42};
constexpr colour mark_colour{0xfa, 0xfa, 0xfc};
constexpr colour dot_colour{0x00, 0x71, 0xe3};

// The rounded square spans 28..484 on both axes with corners of radius 112.
constexpr double square_min = 28.0, square_max = 484.0, corner_radius = 112.0;
// The edge line is 4 pixels wide, centred 2 pixels inside the outline.
constexpr double edge_width = 4.0;
// The dot: about 53 pixels across, centred at (412, 412).
constexpr double dot_x = 412.0, dot_y = 412.0, dot_radius = 26.5;
// The mark's letters fill the box 116..411 across and 214..343 down.
constexpr double mark_top = 214.0, mark_bottom = 343.0;
constexpr double q_left = 116.0, q_right = 256.0;
constexpr double x_left = 271.0, x_right = 411.0;
// Bold strokes: the vertical parts are heavier than the horizontal ones, as in
// a bold face.
constexpr double stroke_vertical = 30.0, stroke_horizontal = 25.0;

// Signed distance to the rounded square's outline: negative inside.
double rounded_square_distance(double x, double y) {
    const double centre = (square_min + square_max) / 2;
    const double half = (square_max - square_min) / 2 - corner_radius;
    const double dx = std::max(std::abs(x - centre) - half, 0.0);
    const double dy = std::max(std::abs(y - centre) - half, 0.0);
    const double outside = std::hypot(dx, dy);
    const double inside =
        std::min(std::max(std::abs(x - centre) - half, std::abs(y - centre) - half), 0.0);
    return outside + inside - corner_radius;
}

double segment_distance(double x, double y, double ax, double ay, double bx, double by) {
    const double vx = bx - ax, vy = by - ay;
    const double t = std::clamp(((x - ax) * vx + (y - ay) * vy) / (vx * vx + vy * vy), 0.0, 1.0);
    return std::hypot(x - (ax + t * vx), y - (ay + t * vy));
}

bool in_letter_q(double x, double y) {
    const double cx = (q_left + q_right) / 2, cy = (mark_top + mark_bottom) / 2;
    const double rx = (q_right - q_left) / 2, ry = (mark_bottom - mark_top) / 2;
    const auto ellipse = [&](double ex, double ey) {
        return ((x - cx) / ex) * ((x - cx) / ex) + ((y - cy) / ey) * ((y - cy) / ey);
    };
    const bool ring =
        ellipse(rx, ry) <= 1.0 && ellipse(rx - stroke_vertical, ry - stroke_horizontal) > 1.0;
    // The tail crosses the ring's lower right and ends at the baseline.
    const bool tail =
        y <= mark_bottom && segment_distance(x, y, cx + 0.25 * rx, cy + 0.3 * ry, q_right - 4.0,
                                             mark_bottom - 6.0) <= stroke_horizontal / 2;
    return ring || tail;
}

bool in_letter_x(double x, double y) {
    if (y < mark_top || y > mark_bottom) return false;
    // Each stroke is a band cut flat at the top and the bottom.
    const double half = stroke_vertical / 2 + 3.0;
    const double t = (y - mark_top) / (mark_bottom - mark_top);
    const double down = (x_left + half) + t * ((x_right - half) - (x_left + half));
    const double up = (x_right - half) - t * ((x_right - half) - (x_left + half));
    return std::abs(x - down) <= half || std::abs(x - up) <= half;
}

// The colour of one point of the picture in painting order, or nothing when
// the point is transparent.
const colour* colour_at(double x, double y) {
    if (std::hypot(x - dot_x, y - dot_y) <= dot_radius) return &dot_colour;
    if (in_letter_q(x, y) || in_letter_x(x, y)) return &mark_colour;
    const double distance = rounded_square_distance(x, y);
    if (distance > 0) return nullptr;
    if (distance > -edge_width) return &edge_colour;
    return &fill_colour;
}

// Rows top to bottom, R G B A, straight (not premultiplied) alpha.
std::vector<std::uint8_t> draw(int size) {
    const int samples = size >= 256 ? 4 : 8;
    const double scale = canvas / size;
    const auto width = static_cast<std::size_t>(size);
    std::vector<std::uint8_t> pixels(width * width * 4);
    for (int row = 0; row < size; ++row) {
        for (int column = 0; column < size; ++column) {
            double r = 0, g = 0, b = 0, covered = 0;
            for (int sy = 0; sy < samples; ++sy) {
                for (int sx = 0; sx < samples; ++sx) {
                    const double x = (column + (sx + 0.5) / samples) * scale;
                    const double y = (row + (sy + 0.5) / samples) * scale;
                    if (const colour* c = colour_at(x, y)) {
                        r += c->r;
                        g += c->g;
                        b += c->b;
                        covered += 1;
                    }
                }
            }
            auto* pixel =
                &pixels[(static_cast<std::size_t>(row) * width + static_cast<std::size_t>(column)) *
                        4];
            if (covered == 0) continue;
            const auto channel = [](double value) {
                return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0, 255.0)));
            };
            pixel[0] = channel(r / covered);
            pixel[1] = channel(g / covered);
            pixel[2] = channel(b / covered);
            pixel[3] = channel(255.0 * covered / (samples * samples));
        }
    }
    return pixels;
}

bool write_pixels_source(const std::string& path) {
    constexpr int size = 512;
    const auto pixels = draw(size);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "// Generated by tools/draw_icon.cpp; do not edit.\n"
           "#include \"default_icon_pixels.h\"\n\n"
           "namespace quolvex::config_data {\nnamespace {\n"
           "// A string literal compiles far faster than an array of a million numbers;\n"
           "// three-digit octal escapes never run into the next byte.\n"
           "constexpr char pixels[] =\n";
    char escape[5];
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        if (i % 64 == 0) out << "    \"";
        std::snprintf(escape, sizeof escape, "\\%03o", pixels[i]);
        out << escape;
        if (i % 64 == 63) out << "\"\n";
    }
    out << "    ;\n}  // namespace\n\n"
           "static_assert(sizeof(pixels) - 1 == default_icon_size * default_icon_size * 4);\n\n"
           "std::span<const std::uint8_t> default_icon_rgba() noexcept {\n"
           "    return {reinterpret_cast<const std::uint8_t*>(pixels), sizeof(pixels) - 1};\n"
           "}\n\n}  // namespace quolvex::config_data\n";
    return static_cast<bool>(out);
}

void append_png_bytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

std::vector<std::uint8_t> encode_png(int size) {
    const auto pixels = draw(size);
    std::vector<std::uint8_t> encoded;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &encoded, append_png_bytes, nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(size), static_cast<png_uint_32>(size), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    for (int row = 0; row < size; ++row) {
        png_write_row(png,
                      &pixels[static_cast<std::size_t>(row) * static_cast<std::size_t>(size) * 4]);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return encoded;
}

void put_u32(std::vector<std::uint8_t>& out, std::size_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>((value >> shift) & 0xff));
    }
}

bool write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

bool write_icon_set(const std::string& folder) {
    for (const int size : {16, 32, 48, 64, 128, 256, 512}) {
        const auto png = encode_png(size);
        const auto name = folder + "/" + std::to_string(size) + "x" + std::to_string(size) + ".png";
        if (png.empty() || !write_file(name, png)) return false;
    }
    // An icns file is the magic "icns" and the total length, followed by entries
    // of a four-letter type, the entry's length (header included) and its data.
    // These types all hold PNG data; ic10 is the 512-point size at double density.
    constexpr std::array<std::pair<const char*, int>, 7> entries{{{"icp4", 16},
                                                                  {"icp5", 32},
                                                                  {"icp6", 64},
                                                                  {"ic07", 128},
                                                                  {"ic08", 256},
                                                                  {"ic09", 512},
                                                                  {"ic10", 1024}}};
    std::vector<std::uint8_t> body;
    for (const auto& [type, size] : entries) {
        const auto png = encode_png(size);
        if (png.empty()) return false;
        body.insert(body.end(), type, type + 4);
        put_u32(body, png.size() + 8);
        body.insert(body.end(), png.begin(), png.end());
    }
    std::vector<std::uint8_t> icns{'i', 'c', 'n', 's'};
    put_u32(icns, body.size() + 8);
    icns.insert(icns.end(), body.begin(), body.end());
    return write_file(folder + "/icon.icns", icns);
}

// The shapes of colour_at as SVG, in the units of the 512-pixel canvas and in the
// same painting order, so that a renderer draws what the bitmaps show.
bool write_svg(const std::string& path) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const auto colour_text = [](const colour& c) {
        char text[8];
        std::snprintf(text, sizeof text, "#%02x%02x%02x", static_cast<unsigned>(c.r),
                      static_cast<unsigned>(c.g), static_cast<unsigned>(c.b));
        return std::string(text);
    };
    const auto point = [&](double x, double y) { out << x << ',' << y; };

    // The edge line lies inside the outline: a stroke centred half its width in.
    const double inset = edge_width / 2;
    const double q_cx = (q_left + q_right) / 2, q_cy = (mark_top + mark_bottom) / 2;
    const double q_rx = (q_right - q_left) / 2, q_ry = (mark_bottom - mark_top) / 2;
    const auto ellipse = [&](double rx, double ry) {
        out << 'M';
        point(q_cx - rx, q_cy);
        for (const double across : {2 * rx, -2 * rx}) {
            out << 'a';
            point(rx, ry);
            out << " 0 1 0 ";
            point(across, 0);
        }
        out << 'Z';
    };
    const double half = stroke_vertical / 2 + 3.0;
    const auto band = [&](double top_centre, double bottom_centre) {
        out << "    <polygon points=\"";
        point(top_centre - half, mark_top);
        out << ' ';
        point(top_centre + half, mark_top);
        out << ' ';
        point(bottom_centre + half, mark_bottom);
        out << ' ';
        point(bottom_centre - half, mark_bottom);
        out << "\"/>\n";
    };

    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << canvas << "\" height=\""
        << canvas << "\" viewBox=\"0 0 " << canvas << ' ' << canvas << "\">\n"
        << "  <defs><clipPath id=\"above-baseline\"><rect width=\"" << canvas << "\" height=\""
        << mark_bottom << "\"/></clipPath></defs>\n"
        << "  <rect x=\"" << square_min << "\" y=\"" << square_min << "\" width=\""
        << square_max - square_min << "\" height=\"" << square_max - square_min << "\" rx=\""
        << corner_radius << "\" fill=\"" << colour_text(fill_colour) << "\"/>\n"
        << "  <rect x=\"" << square_min + inset << "\" y=\"" << square_min + inset << "\" width=\""
        << square_max - square_min - 2 * inset << "\" height=\""
        << square_max - square_min - 2 * inset << "\" rx=\"" << corner_radius - inset
        << "\" fill=\"none\" stroke=\"" << colour_text(edge_colour) << "\" stroke-width=\""
        << edge_width << "\"/>\n"
        << "  <g fill=\"" << colour_text(mark_colour) << "\">\n"
        << "    <path fill-rule=\"evenodd\" d=\"";
    ellipse(q_rx, q_ry);
    ellipse(q_rx - stroke_vertical, q_ry - stroke_horizontal);
    out << "\"/>\n"
        << "    <line x1=\"" << q_cx + 0.25 * q_rx << "\" y1=\"" << q_cy + 0.3 * q_ry << "\" x2=\""
        << q_right - 4.0 << "\" y2=\"" << mark_bottom - 6.0 << "\" stroke=\""
        << colour_text(mark_colour) << "\" stroke-width=\"" << stroke_horizontal
        << "\" stroke-linecap=\"round\" clip-path=\"url(#above-baseline)\"/>\n";
    band(x_left + half, x_right - half);
    band(x_right - half, x_left + half);
    out << "  </g>\n"
        << "  <circle cx=\"" << dot_x << "\" cy=\"" << dot_y << "\" r=\"" << dot_radius
        << "\" fill=\"" << colour_text(dot_colour) << "\"/>\n"
        << "</svg>\n";
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc == 3 ? argv[1] : "";
    bool written = false;
    if (mode == "pixels") {
        written = write_pixels_source(argv[2]);
    } else if (mode == "icon-set") {
        written = write_icon_set(argv[2]);
    } else if (mode == "svg") {
        written = write_svg(argv[2]);
    } else {
        std::cerr << "usage: draw_icon pixels <output.cpp> | draw_icon icon-set <folder> | "
                     "draw_icon svg <output.svg>\n";
        return 2;
    }
    if (!written) {
        std::cerr << "draw_icon: cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
