// Drawing helpers for the game's images: cell rectangles of the cell table
// mapped onto an image, and a few Cairo shapes.
#pragma once

#include <cairo.h>

#include <functional>
#include <vector>

namespace art {

// Side of the square image of a texture slot: 512, the system texture 128.
int imageSize(int texture);

// Draws into cell's rectangle: origin at its top-left, units of texels,
// clipped to it. Mirrored cells share the art of their plain twin.
void inCell(cairo_t* cr, int cell, const std::function<void(cairo_t*, double w, double h)>& draw);

// The five textures and the font's 8 by 8 glyph bitmaps.
cairo_surface_t* drawTexture(int texture);
void drawChr(cairo_t* cr);
void drawBg(cairo_t* cr);
void drawOp(cairo_t* cr);
void drawTit(cairo_t* cr);
void drawSys(cairo_t* cr);
// Row r of the glyph of code c (32 to 127), bit 7 the leftmost pixel.
unsigned char glyphRow(int c, int r);

// Figures of the character texture, reused in the pictures, each in its
// cell's own units: heroine poses 0 to 7 (wire, rest, rest, fire, bounce,
// kick, hurt, hurt) in 64 by 64, facing right.
void figureHeroine(cairo_t* cr, int pose);
void figureHair(cairo_t* cr);       // 32 by 32
void figureArm(cairo_t* cr);        // 64 by 64
void figureAnchor(cairo_t* cr);     // 32 by 32
void figureCompanion(cairo_t* cr);  // 24 by 32
void figureDuck(cairo_t* cr);       // 32 by 32, facing left
void figurePin(cairo_t* cr);        // 16 by 16
void figureHoverer(cairo_t* cr);    // 48 by 48, facing right

// Colours as 0xRRGGBB.
void rgb(cairo_t* cr, unsigned c, double alpha = 1.0);
void circle(cairo_t* cr, double x, double y, double r);
void ellipse(cairo_t* cr, double x, double y, double rx, double ry);
void roundRect(cairo_t* cr, double x, double y, double w, double h, double r);
void poly(cairo_t* cr, const std::vector<double>& xy);
// Fill with colour, then stroke a dark outline of the given width.
void fillOutline(cairo_t* cr, unsigned fill, double width = 1.0, unsigned line = 0x1A1020);
// A line of the given width and colour, round caps.
void stroke(cairo_t* cr, double x0, double y0, double x1, double y1, double width, unsigned c, double alpha = 1.0);
// A radial glow from colour at the centre to transparent at r.
void glow(cairo_t* cr, double x, double y, double r, unsigned c, double alpha = 1.0);

// A tiny deterministic random sequence for textures (stars, rock grain).
struct Noise {
    unsigned state;
    explicit Noise(unsigned seed) : state(seed) {}
    double next() {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) / 16777216.0;
    }
};

}  // namespace art
