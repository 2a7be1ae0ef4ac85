// The scenery and picture textures: the shaft's background, walls and
// clouds; the four opening panels; the title picture and the logo.
#include "devices/VNAssets.h"
#include "tools/assetgen/ArtKit.h"

#include <cmath>

namespace art {

namespace {

void gradient(cairo_t* cr, double w, double h, unsigned top, unsigned bottom) {
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, h);
    cairo_pattern_add_color_stop_rgb(p, 0, ((top >> 16) & 255) / 255.0, ((top >> 8) & 255) / 255.0,
                                     (top & 255) / 255.0);
    cairo_pattern_add_color_stop_rgb(p, 1, ((bottom >> 16) & 255) / 255.0, ((bottom >> 8) & 255) / 255.0,
                                     (bottom & 255) / 255.0);
    cairo_set_source(cr, p);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

// Draws a figure of `w` by `h` units centred at (x, y), scaled and turned.
template <class F>
void place(cairo_t* cr, double x, double y, double w, double h, double scale, double angle, F figure) {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_rotate(cr, angle);
    cairo_scale(cr, scale, scale);
    cairo_translate(cr, -w / 2, -h / 2);
    figure(cr);
    cairo_restore(cr);
}

// Whether a shape of radius `r` around texel (x, y) of the title picture
// ever lies behind the title's texts, two pixels around their letters, as
// the picture zooms from 3 down to 2 about its centre at (320, 240): the
// prompt at columns 9 to 29 of row 20, the notice at columns 10 to 31 of
// row 27 (16 pixels a character).
bool behindTitleText(double x, double y, double r, double w, double h) {
    const double rows[][4] = {{9 * 16 - 2, 20 * 16 - 2, 30 * 16 + 2, 21 * 16 + 2},
                              {10 * 16 - 2, 27 * 16 - 2, 32 * 16 + 2, 28 * 16 + 2}};
    for (int step = 0; step <= 100; ++step) {
        const double zoom = 2 + step / 100.0;
        const double x0 = 320 + zoom * (x - r - w / 2), x1 = 320 + zoom * (x + r - w / 2);
        const double y0 = 240 + zoom * (y - r - h / 2), y1 = 240 + zoom * (y + r - h / 2);
        for (const auto& t : rows)
            if (x1 > t[0] && x0 < t[2] && y1 > t[1] && y0 < t[3]) return true;
    }
    return false;
}

// `keepOut` (for the title) leaves out the lights that would lie behind its texts.
void shaftDepths(cairo_t* cr, double w, double h, unsigned seed, bool keepOut = false) {
    gradient(cr, w, h, 0x101838, 0x2A1440);
    Noise n(seed);
    // far walls converging into the dark, lights on them
    for (int s = 0; s < 2; ++s) {
        double x0 = s ? w : 0, x1 = s ? w * 0.62 : w * 0.38;
        poly(cr, {x0, 0, x1, 0, x1, h, x0, h});
        rgb(cr, 0x1A2448, 0.9);
        cairo_fill(cr);
        for (int i = 0; i < 7; ++i) {
            double x = x0 + (x1 - x0) * (0.2 + 0.1 * i);
            stroke(cr, x, 0, x, h, 1, 0x2E3C68, 0.8);
        }
    }
    glow(cr, w / 2, h * 0.55, w * 0.22, 0x5060A0, 0.6);
    for (int i = 0; i < 40; ++i) {
        double x = n.next() * w, y = n.next() * h;
        if (x > w * 0.38 && x < w * 0.62) continue;
        const double r = 0.8 + n.next();
        const unsigned colour = n.next() < 0.5 ? 0xFFD080 : 0x80C0FF;
        const double alpha = 0.5 + 0.4 * n.next();
        if (keepOut && behindTitleText(x, y, r + 1, w, h)) continue;
        circle(cr, x, y, r);
        rgb(cr, colour, alpha);
        cairo_fill(cr);
    }
}

// Left-hand far wall, edge facing the shaft on the right; every piece has
// the same edge at its top and bottom, so any order tiles.
void innerWall(cairo_t* cr, int piece) {
    auto edge = [](double y) { return 46 + 5 * sin(y * 2 * M_PI / 64) + 2 * sin(y * 6 * M_PI / 64); };
    cairo_move_to(cr, 0, 0);
    for (int y = 0; y <= 64; y += 2) cairo_line_to(cr, edge(y), y);
    cairo_line_to(cr, 0, 64);
    cairo_close_path(cr);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 64, 0);
    cairo_pattern_add_color_stop_rgb(p, 0, 0.14, 0.18, 0.30);
    cairo_pattern_add_color_stop_rgb(p, 1, 0.26, 0.32, 0.48);
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    cairo_save(cr);
    cairo_clip(cr);
    // bricks in courses of 16, a different detail on each piece
    for (int row = 0; row < 4; ++row) {
        double y = row * 16;
        stroke(cr, 0, y + 0.5, 64, y + 0.5, 1, 0x101828, 0.7);
        for (int k = 0; k < 3; ++k) {
            double x = (row % 2 ? 8 : 20) + k * 24;
            stroke(cr, x, y, x, y + 16, 1, 0x101828, 0.6);
        }
    }
    if (piece == 1) {
        roundRect(cr, 18, 20, 14, 20, 3);
        rgb(cr, 0xFFD070, 0.8);
        cairo_fill(cr);  // a lit window
        stroke(cr, 25, 20, 25, 40, 1, 0x806020);
    } else if (piece == 2) {
        stroke(cr, 30, 0, 30, 64, 6, 0x506080);  // a pipe down the wall
        stroke(cr, 28.5, 0, 28.5, 64, 1.5, 0x8090B0);
        cairo_rectangle(cr, 25, 30, 10, 4);
        rgb(cr, 0x303848);
        cairo_fill(cr);
    } else if (piece == 3) {
        cairo_move_to(cr, 10, 6);
        cairo_line_to(cr, 16, 20);
        cairo_line_to(cr, 12, 30);
        cairo_line_to(cr, 20, 44);
        cairo_set_line_width(cr, 1.2);
        rgb(cr, 0x080C18);
        cairo_stroke(cr);  // a crack
    } else {
        circle(cr, 22, 32, 4);
        rgb(cr, 0x60F0A0, 0.8);
        cairo_fill(cr);  // a signal lamp
        glow(cr, 22, 32, 10, 0x60F0A0, 0.4);
    }
    cairo_restore(cr);
    cairo_move_to(cr, edge(0), 0);
    for (int y = 2; y <= 64; y += 2) cairo_line_to(cr, edge(y), y);
    cairo_set_line_width(cr, 2);
    rgb(cr, 0x8098C8);
    cairo_stroke(cr);
}

// Left-hand near wall: girder plates, edge at the right.
void outerWall(cairo_t* cr, int piece) {
    gradient(cr, 26, 32, 0x5A4A40, 0x5A4A40);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 26, 0);
    cairo_pattern_add_color_stop_rgb(p, 0, 0.22, 0.18, 0.16);
    cairo_pattern_add_color_stop_rgb(p, 0.7, 0.48, 0.40, 0.34);
    cairo_pattern_add_color_stop_rgb(p, 1, 0.30, 0.24, 0.20);
    cairo_set_source(cr, p);
    cairo_rectangle(cr, 0, 0, 26, 32);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    cairo_rectangle(cr, 26, 0, 3, 32);
    rgb(cr, 0xC8B090);
    cairo_fill(cr);  // the rim
    cairo_rectangle(cr, 29, 0, 1.5, 32);
    rgb(cr, 0x201810);
    cairo_fill(cr);
    switch (piece % 4) {
    case 0:
        for (double y : {6.0, 26.0}) {
            circle(cr, 20, y, 1.6);
            rgb(cr, 0xD8C8A8);
            cairo_fill(cr);
        }
        break;
    case 1:
        for (int i = 0; i < 4; ++i) {
            cairo_rectangle(cr, 6, 6 + i * 5.5, 14, 2.5);
            rgb(cr, 0x181210);
            cairo_fill(cr);  // vent slots
        }
        break;
    case 2:
        stroke(cr, 3, 0, 3, 32, 4, 0x8A7A68);  // a cable
        stroke(cr, 2, 0, 2, 32, 1, 0xC0B098);
        break;
    default:
        poly(cr, {4, 16, 22, 4, 24, 6, 6, 18});
        rgb(cr, 0x3A2E28);
        cairo_fill(cr);  // a brace
        poly(cr, {4, 16, 22, 28, 24, 26, 6, 14});
        cairo_fill(cr);
        break;
    }
    if (piece >= 4) {  // the lower four pieces carry a hazard stripe
        cairo_rectangle(cr, 8, 12, 14, 6);
        rgb(cr, 0xE8C020);
        cairo_fill(cr);
        for (int i = 0; i < 3; ++i) {
            poly(cr, {10.0 + i * 5, 12, 13.0 + i * 5, 12, 10.0 + i * 5, 18, 7.0 + i * 5, 18});
            rgb(cr, 0x201810);
            cairo_fill(cr);
        }
    }
}

void cloud(cairo_t* cr) {
    Noise n(1234);
    for (int i = 0; i < 26; ++i) {
        double x = 22 + n.next() * 116, y = 30 + n.next() * 40, r = 12 + n.next() * 16;
        glow(cr, x, y, r, i % 3 ? 0xFFFFFF : 0xD8E0F0, 0.38);
    }
}

void panelFrame(cairo_t* cr, double w, double h) {
    cairo_rectangle(cr, 1.5, 1.5, w - 3, h - 3);
    cairo_set_line_width(cr, 3);
    rgb(cr, 0xFFFFFF);
    cairo_stroke(cr);
    cairo_rectangle(cr, 3, 3, w - 6, h - 6);
    cairo_set_line_width(cr, 1);
    rgb(cr, 0x181018);
    cairo_stroke(cr);
}

void sky(cairo_t* cr, double w, double h) {
    gradient(cr, w, h, 0xF0A070, 0x6A4090);
    glow(cr, w * 0.75, h * 0.3, 30, 0xFFF0C0, 0.9);
}

// 1: the heroine at the rim of the endless shaft, at dusk.
void panel1(cairo_t* cr, double w, double h) {
    sky(cr, w, h);
    poly(cr, {0, 84, 60, 80, 100, 84, 160, 82, 160, 120, 0, 120});
    rgb(cr, 0x3A2A38);
    cairo_fill(cr);
    ellipse(cr, 88, 98, 44, 9);
    rgb(cr, 0x080410);
    cairo_fill(cr);  // the shaft's mouth
    place(cr, 40, 60, 64, 64, 0.85, 0, [](cairo_t* c) { figureHeroine(c, 1); });
    place(cr, 26, 52, 32, 32, 0.85, 0.3, [](cairo_t* c) { figureHair(c); });
    panelFrame(cr, w, h);
}

// 2: the professor gives her the gun-arm.
void panel2(cairo_t* cr, double w, double h) {
    gradient(cr, w, h, 0x2A3A5A, 0x1A2036);
    for (int i = 0; i < 5; ++i) stroke(cr, 10 + i * 34, 10, 10 + i * 34, 110, 1, 0x3A4C70);
    place(cr, 108, 70, 24, 32, 2.0, 0, [](cairo_t* c) { figureCompanion(c); });
    place(cr, 46, 58, 64, 64, 1.05, 0, [](cairo_t* c) { figureHeroine(c, 1); });
    place(cr, 86, 48, 64, 64, 1.0, -M_PI / 2, [](cairo_t* c) { figureArm(c); });
    glow(cr, 92, 40, 14, 0xFFF080, 0.8);  // a bright idea
    panelFrame(cr, w, h);
}

// 3: she leaps into the dark.
void panel3(cairo_t* cr, double w, double h) {
    shaftDepths(cr, w, h, 7);
    for (int i = 0; i < 9; ++i) stroke(cr, 20 + i * 15, 10 + (i % 3) * 9, 20 + i * 15, 40 + (i % 3) * 9, 1, 0xFFFFFF, 0.35);
    place(cr, 80, 62, 64, 64, 1.2, M_PI * 0.85, [](cairo_t* c) { figureHeroine(c, 4); });
    panelFrame(cr, w, h);
}

// 4: falling among the pins, the first enemies rising, the wire out.
void panel4(cairo_t* cr, double w, double h) {
    shaftDepths(cr, w, h, 11);
    for (int i = 0; i < 6; ++i) place(cr, 18 + i * 26, 24 + (i % 2) * 50, 16, 16, 1.0, 0, [](cairo_t* c) { figurePin(c); });
    stroke(cr, 66, 48, 104, 24, 1.6, 0xC0C8D8);
    place(cr, 106, 22, 32, 32, 0.8, -2.2, [](cairo_t* c) { figureAnchor(c); });
    place(cr, 60, 56, 64, 64, 0.8, 0, [](cairo_t* c) { figureHeroine(c, 0); });
    place(cr, 40, 96, 32, 32, 1.0, 0, [](cairo_t* c) { figureDuck(c); });
    place(cr, 122, 86, 48, 48, 0.8, 0, [](cairo_t* c) { figureHoverer(c); });
    panelFrame(cr, w, h);
}

// The title shows the picture at (320, 240) zooming from 3 down to 2, with
// the logo across the upper half of the screen (rows 70 to 225 or so at
// either end of its bob). A picture texel (x, y) lands on screen row
// 240 + zoom (y - 120), so the heroine's face sits a little below the centre,
// between the logo and the prompt at every zoom; her wire runs up behind the
// logo to a hook in the top corner, and the enemies rise from below. The
// pins, the enemies and the lights keep to the sides, clear of the prompt
// and the notice at every zoom (behindTitleText); the heroine hangs behind
// the prompt, her dark dress under its letters.
void titlePicture(cairo_t* cr, double w, double h) {
    shaftDepths(cr, w, h, 3, true);
    for (int i = 0; i < 24; ++i) {
        double x = 30 + (i * 53) % 260, y = (i * 37) % 240;
        stroke(cr, x, y, x, y + 18, 1, 0xFFFFFF, 0.25);  // speed lines: she is falling
    }
    const double pins[][2] = {{34, 176}, {50, 222}, {272, 220}, {282, 170}};
    for (const auto& p : pins) place(cr, p[0], p[1], 16, 16, 1.4, 0, [](cairo_t* c) { figurePin(c); });
    place(cr, 52, 186, 32, 32, 1.3, 0, [](cairo_t* c) { figureDuck(c); });
    place(cr, 254, 184, 48, 48, 1.1, 0, [](cairo_t* c) { figureHoverer(c); });

    // The heroine in her 64-unit cell: head centre at (32, 15), hair pivot
    // at (25, 14), gun shoulder at (35, 24); the arm's gun is 23 units out.
    const double s = 1.6, faceX = 150, faceY = 131.5;
    const double x = faceX, y = faceY + s * (32 - 15);
    const double shoulderX = x + s * 3, shoulderY = y - s * 8;
    const double hookX = 292, hookY = 18;
    const double dx = hookX - shoulderX, dy = hookY - shoulderY, length = std::hypot(dx, dy);
    const double aim = std::atan2(-dx, dy);  // turns the arm's downward gun toward the hook
    const double gunX = shoulderX + 23 * s * dx / length, gunY = shoulderY + 23 * s * dy / length;
    place(cr, x - 7 * s, y - 18 * s, 32, 32, s, 2.3, [](cairo_t* c) { figureHair(c); });  // streaming up
    place(cr, x, y, 64, 64, s, 0, [](cairo_t* c) { figureHeroine(c, 0); });
    stroke(cr, gunX, gunY, hookX, hookY, 1.6, 0xC0C8D8);
    place(cr, shoulderX, shoulderY, 64, 64, s, aim, [](cairo_t* c) { figureArm(c); });
    place(cr, hookX, hookY, 32, 32, 1.2, aim, [](cairo_t* c) { figureAnchor(c); });
}

// "Mirokane" in the game's own font, blown up into bevelled blocks.
void logo(cairo_t* cr, double w, double) {
    const char* text = "Mirokane";
    const double sx = 5.6, sy = 7.5, x0 = (w - 8 * 6 * sx) / 2 + sx * 0.5, y0 = 16;
    for (int pass = 0; pass < 3; ++pass) {
        for (int i = 0; text[i]; ++i)
            for (int r = 0; r < 7; ++r)
                for (int b = 1; b < 6; ++b)
                    if (glyphRow(text[i], r) & (0x80 >> b)) {
                        double x = x0 + (i * 6 + b - 1) * sx, y = y0 + r * sy;
                        double grow = pass == 0 ? 2.5 : pass == 1 ? 1.2 : 0;
                        double off = pass == 0 ? 3 : 0;
                        cairo_rectangle(cr, x - grow + off, y - grow + off, sx + 2 * grow, sy + 2 * grow);
                    }
        if (pass == 0) {
            rgb(cr, 0x000000, 0.6);
            cairo_fill(cr);  // drop shadow
        } else if (pass == 1) {
            rgb(cr, 0x2A1030);
            cairo_fill(cr);  // outline
        } else {
            cairo_pattern_t* p = cairo_pattern_create_linear(0, y0, 0, y0 + 7 * sy);
            cairo_pattern_add_color_stop_rgb(p, 0, 1.0, 0.95, 0.70);
            cairo_pattern_add_color_stop_rgb(p, 0.45, 1.0, 0.55, 0.70);
            cairo_pattern_add_color_stop_rgb(p, 1, 0.75, 0.20, 0.50);
            cairo_set_source(cr, p);
            cairo_fill(cr);
            cairo_pattern_destroy(p);
        }
    }
    // a wire with its hook underlining the name
    double y = y0 + 7 * sy + 12;
    for (int i = 0; i < 16; ++i) {
        circle(cr, 24 + i * 13, y, 3);
        cairo_set_line_width(cr, 2);
        rgb(cr, 0xC8D0E0);
        cairo_stroke(cr);
    }
    place(cr, 24 + 16 * 13 + 12, y, 32, 32, 1.1, -M_PI / 2, [](cairo_t* c) { figureAnchor(c); });
}

}  // namespace

void drawBg(cairo_t* cr) {
    inCell(cr, CELL_BACKGROUND, [](cairo_t* c, double w, double h) { shaftDepths(c, w, h, 5); });
    for (int i = 0; i < 4; ++i) inCell(cr, CELL_WALL_INNER + i, [&](cairo_t* c, double, double) { innerWall(c, i); });
    for (int i = 0; i < 8; ++i) inCell(cr, CELL_WALL_OUTER + i, [&](cairo_t* c, double, double) { outerWall(c, i); });
    inCell(cr, CELL_CLOUD, [](cairo_t* c, double, double) { cloud(c); });
}

void drawOp(cairo_t* cr) {
    inCell(cr, CELL_PANEL + 0, [](cairo_t* c, double w, double h) { panel1(c, w, h); });
    inCell(cr, CELL_PANEL + 1, [](cairo_t* c, double w, double h) { panel2(c, w, h); });
    inCell(cr, CELL_PANEL + 2, [](cairo_t* c, double w, double h) { panel3(c, w, h); });
    inCell(cr, CELL_PANEL + 3, [](cairo_t* c, double w, double h) { panel4(c, w, h); });
}

void drawTit(cairo_t* cr) {
    inCell(cr, CELL_TITLE, [](cairo_t* c, double w, double h) { titlePicture(c, w, h); });
    inCell(cr, CELL_LOGO, [](cairo_t* c, double w, double h) { logo(c, w, h); });
}

}  // namespace art
