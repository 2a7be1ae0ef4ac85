/*
 * Renders each texture slot to its own square Cairo image and supplies the shapes that the scene
 * code builds pictures from. drawTexture picks the painter for a slot, and painters go through
 * inCell to work in a cell's own units. The shape helpers only append to the current path, while
 * fillOutline, stroke and glow also paint it and leave their source colour set.
 */
#include "tools/assetgen/ArtKit.h"

#include "devices/VNAssets.h"

#include <cmath>

namespace art {

int imageSize(int texture) { return texture == TEX_SYS ? VN_FONT_TEX_SIZE : 512; }

void inCell(cairo_t* cr, int cell, const std::function<void(cairo_t*, double, double)>& draw) {
    const OruSprite::CellDef& d = VNCellTable[cell];
    // Pixels per table unit: a 512 image with a texSize of 256 gives 2, so a cell at x = 10 starts
    // at pixel 20.
    double s = double(imageSize(d.texture)) / d.texSize;
    cairo_save(cr);
    cairo_scale(cr, s, s);
    cairo_translate(cr, d.x, d.y);
    cairo_rectangle(cr, 0, 0, d.w, d.h);
    cairo_clip(cr);
    cairo_new_path(cr);
    draw(cr, d.w, d.h);
    cairo_restore(cr);
}

cairo_surface_t* drawTexture(int texture) {
    int n = imageSize(texture);
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, n, n);
    cairo_t* cr = cairo_create(s);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    switch (texture) {
    case TEX_BG: drawBg(cr); break;
    case TEX_OP: drawOp(cr); break;
    case TEX_TIT: drawTit(cr); break;
    case TEX_CHR: drawChr(cr); break;
    default: drawSys(cr); break;
    }
    cairo_destroy(cr);
    // Pending drawing must reach the pixels before they are read directly; the caller owns the
    // surface and must destroy it.
    cairo_surface_flush(s);
    return s;
}

void rgb(cairo_t* cr, unsigned c, double alpha) {
    cairo_set_source_rgba(cr, ((c >> 16) & 255) / 255.0, ((c >> 8) & 255) / 255.0, (c & 255) / 255.0, alpha);
}

void circle(cairo_t* cr, double x, double y, double r) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x, y, r, 0, 2 * M_PI);
}

void ellipse(cairo_t* cr, double x, double y, double rx, double ry) {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, rx, ry);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    // The path keeps its shape after the restore, so a later stroke has an even width instead of
    // one stretched by rx and ry.
    cairo_restore(cr);
}

void roundRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 1.5 * M_PI);
    cairo_close_path(cr);
}

void poly(cairo_t* cr, const std::vector<double>& xy) {
    cairo_new_sub_path(cr);
    // With no current point the first cairo_line_to acts as a move; an odd last value is ignored.
    for (size_t i = 0; i + 1 < xy.size(); i += 2) cairo_line_to(cr, xy[i], xy[i + 1]);
    cairo_close_path(cr);
}

void fillOutline(cairo_t* cr, unsigned fill, double width, unsigned line) {
    rgb(cr, fill);
    cairo_fill_preserve(cr);
    rgb(cr, line);
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
}

void stroke(cairo_t* cr, double x0, double y0, double x1, double y1, double width, unsigned c, double alpha) {
    cairo_move_to(cr, x0, y0);
    cairo_line_to(cr, x1, y1);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, width);
    rgb(cr, c, alpha);
    cairo_stroke(cr);
}

void glow(cairo_t* cr, double x, double y, double r, unsigned c, double alpha) {
    cairo_pattern_t* p = cairo_pattern_create_radial(x, y, 0, x, y, r);
    double R = ((c >> 16) & 255) / 255.0, G = ((c >> 8) & 255) / 255.0, B = (c & 255) / 255.0;
    cairo_pattern_add_color_stop_rgba(p, 0, R, G, B, alpha);
    // Same colour at both stops, so only the opacity fades.
    cairo_pattern_add_color_stop_rgba(p, 1, R, G, B, 0);
    cairo_set_source(cr, p);
    circle(cr, x, y, r);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

}  // namespace art
