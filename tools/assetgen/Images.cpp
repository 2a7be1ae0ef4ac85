/*
 * Renders the game's textures through the art kit and saves them in two ways. writeGameImages
 * encodes each one to PNG in memory, passes the bytes through scrambleImage and writes them under
 * the game's file names. writePreview saves plain PNGs, a numbered contact sheet of the cells and
 * two mock screens for judging the art by eye. The sheet and the screens cut cells out of the same
 * texture surfaces, so these are freed only after both are drawn. A failure is remembered in a
 * flag while the remaining images are still made.
 */
#include "tools/assetgen/Images.h"

#include "devices/VNAssets.h"
#include "tools/assetgen/ArtKit.h"
#include "tools/assetgen/Scramble.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// libpng calls this with each piece of output; the I/O pointer is the vector that encodePng
// registered.
void appendPng(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// The texture as an 8-bit RGBA PNG, its alpha taken out of the colours the
// way cairo's own PNG writer does. Rows are stored unfiltered: the art's flat
// colours and repeats compress as well that way, and decoding them at start
// skips undoing the prediction filters (Paeth the dearest), the larger part
// of decoding these files.
bool encodePng(cairo_surface_t* s, std::vector<unsigned char>& out) {
    // Cairo may hold back drawing, so it must be flushed before the pixels are read directly.
    cairo_surface_flush(s);
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    const int stride = cairo_image_surface_get_stride(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    if (cairo_image_surface_get_format(s) != CAIRO_FORMAT_ARGB32 || data == nullptr) return false;
    std::vector<unsigned char> rgba(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t pixel;
            // Cairo stores each pixel as one native-endian 32-bit word, so copying it whole lets
            // the shifts below work on either byte order.
            memcpy(&pixel, data + size_t(y) * stride + size_t(x) * 4, 4);
            unsigned char* o = &rgba[(size_t(y) * w + x) * 4];
            uint32_t alpha = pixel >> 24;
            // A fully transparent pixel has no colour to recover, and dividing by its alpha would
            // be a division by zero.
            if (alpha == 0) {
                o[0] = o[1] = o[2] = o[3] = 0;
                continue;
            }
            // Cairo's colours are premultiplied; this divides the alpha back out, with alpha / 2
            // added to round to nearest. Red 64 at alpha 128 gives (16320 + 64) / 128 = 128. A
            // colour never exceeds its alpha in valid data, so the result stays within 255.
            o[0] = (unsigned char)((((pixel >> 16) & 0xFF) * 255 + alpha / 2) / alpha);
            o[1] = (unsigned char)((((pixel >> 8) & 0xFF) * 255 + alpha / 2) / alpha);
            o[2] = (unsigned char)(((pixel & 0xFF) * 255 + alpha / 2) / alpha);
            o[3] = (unsigned char)alpha;
        }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports errors by jumping back to this line, which then cleans up and fails. The jump
    // runs no destructors, so C++ objects that own memory have to be created before it, as rgba
    // is, and not between here and the end of writing.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    out.clear();
    png_set_write_fn(png, &out, appendPng, nullptr);
    png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    for (int y = 0; y < h; ++y) png_write_row(png, &rgba[size_t(y) * w * 4]);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool writeFile(const std::string& name, const std::vector<unsigned char>& bytes) {
    FILE* f = fopen(name.c_str(), "wb");
    if (f == nullptr) return false;
    bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first so that the file is closed even after a short write, and its own failure
    // to flush counts too.
    return fclose(f) == 0 && ok;
}

// Indexed by texture number, so the order must match the textures and each one needs an entry.
// Only the preview uses these names.
const char* const kPlainNames[TEX_COUNT] = {"bg", "op", "tit", "chr", "sys"};

// Numbers for the contact sheet in the game's own font, 2 pixels a texel.
void label(cairo_t* cr, double x, double y, int value) {
    char text[16];
    // Digits advance 6 texels, or 12 pixels, although 8 columns are read for each: the digits of
    // 120 start at x, x + 12 and x + 24. The highest bit of a glyph row is its leftmost texel.
    snprintf(text, sizeof text, "%d", value);
    cairo_save(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    for (int i = 0; text[i]; ++i)
        for (int r = 0; r < 7; ++r)
            for (int b = 0; b < 8; ++b)
                if (art::glyphRow(text[i], r) & (0x80 >> b)) cairo_rectangle(cr, x + (i * 6 + b) * 2, y + r * 2, 2, 2);
    art::rgb(cr, 0xFFFF80);
    cairo_fill(cr);
    cairo_restore(cr);
}

// The scale a cell is mostly drawn at in the game.
double gameScale(int cell) {
    // This test comes first, so every cell numbered from CELL_FONT upward gets 3, whatever the
    // later cases say.
    if (cell >= CELL_FONT) return 3;
    if (cell == CELL_CLOUD || cell == CELL_CLOUD + 1) return 2;  // 4 in the game; halved to fit
    if (cell == CELL_FRAGMENT) return 1.5;
    return 2;
}

// Draws cells onto a canvas in its pixel coordinates. It borrows the context and the textures, and
// the caller frees both. Later calls paint over earlier ones, so call order is depth order.
struct Sheet {
    cairo_t* cr;
    cairo_surface_t** tex;

    // One sprite as the game draws it: centred, turned, scaled, point sampled.
    void put(int cell, double x, double y, double angle = 0, double scale = 2, double alpha = 1) {
        const OruSprite::CellDef d = VNCellDefOf(cell);
        int texture = d.texture, texSize = d.texSize, cx = d.x, cy = d.y, w = d.w, h = d.h, mirror = d.mirror;
        // Image pixels per unit of the cell table: an image 1024 wide whose table assumes 512
        // gives 2. Cell positions are multiplied by it, so art can be drawn finer than the table's
        // units.
        double k = art::imageSize(texture) / double(texSize);
        cairo_save(cr);
        // Cairo applies the last transform to the coordinates first. The cell is therefore centred
        // on the origin, scaled or mirrored, turned, and finally moved to (x, y); another order
        // would swing it around a corner or mirror its angle.
        cairo_translate(cr, x, y);
        cairo_rotate(cr, angle);
        cairo_scale(cr, mirror ? -scale : scale, scale);
        cairo_translate(cr, -w / 2.0, -h / 2.0);
        // Clipping happens while units are still those of the cell table, and keeps neighbouring
        // cells of the texture out of the picture.
        cairo_rectangle(cr, 0, 0, w, h);
        cairo_clip(cr);
        cairo_scale(cr, 1 / k, 1 / k);
        cairo_set_source_surface(cr, tex[texture], -cx * k, -cy * k);
        // The filter belongs to the current source pattern, so it has to be set after the source
        // is chosen.
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        cairo_paint_with_alpha(cr, alpha);
        cairo_restore(cr);
    }
    // Font cells follow ASCII from the space, so 'A' (65) is CELL_FONT + 33. Columns and rows are
    // 8 units times the scale, and put wants centres: column 1 at scale 2 lies at 16 + 8 = 24.
    void text(int column, int row, const char* t, int scale = 2) {
        for (int i = 0; t[i]; ++i)
            put(CELL_FONT + t[i] - 32, (column + i) * 8 * scale + 4 * scale, row * 8 * scale + 4 * scale, 0, scale);
    }
    void scenery() {
        put(CELL_BACKGROUND, 320, 240);
        // The inner walls step by 128 and are shifted up by 40. Four steps from -40 reach only
        // 472, so a fifth piece is needed to cover 480, and the modulo makes it repeat the first.
        // The right wall uses the following cells.
        for (int i = 0; i < 5; ++i) {
            put(CELL_WALL_INNER + i % 4, 96, 64 + 128 * i - 40);
            put(CELL_WALL_INNER + 4 + i % 4, 544, 64 + 128 * i - 40);
        }
        for (int i = 0; i < 9; ++i) {
            put(CELL_WALL_OUTER + i % 8, 32, 32 + 64 * i - 20);
            put(CELL_WALL_OUTER + 8 + i % 8, 608, 32 + 64 * i - 20);
        }
    }
    void hud() {
        for (int i = 0; i < 10; ++i) put(CELL_HUD_BAR, 32 + 64 * i, 464);
        // Text positions are counted in 16-pixel columns: these seven characters fill columns 1 to
        // 7, so the next string starts at 8. The depth text below ends in column 39, flush with
        // the right edge at 640.
        text(1, 0, "EX:0012");
        text(8, 0, "/0050");
        text(1, 1, "LIFE:");
        text(6, 1, "###");
        text(16, 0, "SC:0012340");
        text(30, 0, "DEP:  27m");
    }
};

// Two frames as the game would show them, to judge the art at 640 by 480.
void mockScreens(const std::string& dir, cairo_surface_t** tex, bool& ok) {
    for (int n = 0; n < 2; ++n) {
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 640, 480);
        cairo_t* cr = cairo_create(s);
        Sheet sh{cr, tex};
        sh.scenery();
        if (n == 0) {
            for (int i = 0; i < 5; ++i) sh.put(CELL_PIN + (i % 2), 160 + 80 * i, 130);
            for (int i = 0; i < 5; ++i) sh.put(i == 3 ? CELL_CANNON : CELL_PIN, 160 + 80 * i, 330, i == 3 ? 0.6 : 0);
            sh.put(CELL_CLOUD, 180, 470, 0, 4, 0.75);
            double px = 300, py = 240;
            // wire from the hand up to a hooked pin
            double hx = px + 16, hy = py, ax = 400, ay = 130;
            // Six links sit at sevenths of the line from hand to pin, leaving both ends free for
            // the sprites there. The first is at 316 + 84 / 7 = 328.
            for (int i = 1; i <= 6; ++i) sh.put(CELL_CHAIN, hx + (ax - hx) * i / 7, hy + (ay - hy) * i / 7);
            sh.put(CELL_ANCHOR_HOOKED, ax, ay + 4, M_PI);
            sh.put(CELL_ARM + 1, px, py, -1.1);
            sh.put(CELL_HAIR + 1, px - 14, py - 36, 0.3);
            sh.put(14, px, py, 0.1);
            // Turning a cell by -1.1 points its downward axis along (sin 1.1, cos 1.1). This cell
            // and the shots below use that direction, so they line up, at 40 and then 80, 120 and
            // 160 pixels from (px, py).
            sh.put(33, px + 40 * sin(1.1), py + 40 * cos(1.1), -1.1);
            for (int i = 0; i < 3; ++i) sh.put(CELL_PSHOT, px + (80 + 40 * i) * sin(1.1), py + (80 + 40 * i) * cos(1.1), -1.1);
            sh.put(CELL_PBLAST + 1, 470, 330);
            sh.put(CELL_AHIRU, 200, 400);
            sh.put(CELL_AHIRU2 + 1, 470, 410);
            sh.put(CELL_SARU_LOWER + 2, 520, 186);
            sh.put(CELL_SARU, 520, 150);
            sh.put(CELL_ESHOT_BALL, 480, 200);
            sh.put(CELL_ESHOT_BALL + 1, 450, 215);
            sh.put(CELL_ESHOT_DIRECTED, 230, 340, 0.4);
            sh.put(CELL_EMUZZLE, 200, 372);
            sh.put(CELL_HAKASE + 3, 330, 430);
            sh.put(CELL_SPLASH + 1, 120, 432 - 44, 0, 4);
        } else {
            sh.put(CELL_BOSS, 320, 150);
            for (int i = 0; i < 8; ++i) {
                // Eight bits ring the boss at 45-degree steps, each with its downward axis
                // pointing outward. For i = 2 the angle is a quarter turn and the bit lies at
                // (210, 150).
                double a = i * M_PI / 4;
                sh.put(CELL_BOSS_BIT, 320 - 110 * sin(a), 150 + 110 * cos(a), a);
            }
            for (int f = 0; f < 8; ++f) sh.put(CELL_BOMB + f, 80 + 68 * f, 330, 0, 1);
            for (int i = 0; i < 8; ++i) sh.put(CELL_EXITEM + i, 120 + 50 * i, 390);
            sh.put(CELL_FRAGMENT, 560, 280, 0.7, 1.5);
            sh.put(CELL_EBLAST_DIRECTED + 1, 150, 260, 0.5);
            sh.put(CELL_EBLAST_BALL + 2, 490, 260);
            sh.put(CELL_ARM, 200, 230, 1.3);
            sh.put(CELL_HAIR, 214, 194, -0.2);
            sh.put(21, 200, 230, 0);
            sh.put(CELL_ANCHOR, 260, 120, 2.4);
            sh.put(CELL_ANCHOR_RETRACT, 420, 250, -0.5);
            sh.text(6, 12, "GAMEOVER", 3);
        }
        // Drawn last, so the bar and text cover whatever reaches into them.
        sh.hud();
        cairo_destroy(cr);
        std::string name = dir + "/screen" + std::to_string(n + 1) + ".png";
        ok = cairo_surface_write_to_png(s, name.c_str()) == CAIRO_STATUS_SUCCESS && ok;
        cairo_surface_destroy(s);
    }
}

}  // namespace

bool writeGameImages(const std::string& outDir) {
    bool ok = true;
    for (int t = 0; t < TEX_COUNT; ++t) {
        cairo_surface_t* s = art::drawTexture(t);
        std::vector<unsigned char> png;
        // The call stands before ok, so each texture is still encoded after an earlier failure.
        ok = encodePng(s, png) && ok;
        cairo_surface_destroy(s);
        // Works on the finished PNG bytes, so it must follow encoding and precede writing.
        scrambleImage(png);
        ok = writeFile(outDir + "/" + VNTextureFile[t], png) && ok;
    }
    return ok;
}

bool writePreview(const std::string& dir) {
    bool ok = true;
    cairo_surface_t* tex[TEX_COUNT];
    for (int t = 0; t < TEX_COUNT; ++t) {
        tex[t] = art::drawTexture(t);
        ok = cairo_surface_write_to_png(tex[t], (dir + "/" + kPlainNames[t] + ".png").c_str()) ==
                 CAIRO_STATUS_SUCCESS &&
             ok;
    }
    // Only the width is checked when cells are laid out. The height must suffice for all rows,
    // because cairo drops what falls outside the surface; adding cells may mean raising it.
    const int sheetW = 1800, sheetH = 2600;
    cairo_surface_t* sheet = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, sheetW, sheetH);
    cairo_t* cr = cairo_create(sheet);
    art::rgb(cr, 0x303038);
    cairo_paint(cr);
    double x = 8, y = 8, rowH = 0;
    for (int cell = 0; cell < VN_CELL_COUNT; ++cell) {
        const OruSprite::CellDef d = VNCellDefOf(cell);
        int texture = d.texture, texSize = d.texSize, cx = d.x, cy = d.y, w = d.w, h = d.h, mirror = d.mirror;
        double s = gameScale(cell);
        // At least 40 pixels leave room for the number. A 16 by 16 cell at scale 2 takes a box of
        // 48 by 54: 18 of the height are the strip for the label and 4 are a gap.
        double boxW = std::max(w * s, 40.0) + 8, boxH = h * s + 22;
        // Wrapping is decided before drawing, and the new row starts below the tallest box of the
        // last. Boxes 48 wide fit 37 to a row, ending at 1784.
        if (x + boxW > sheetW) {
            x = 8;
            y += rowH + 6;
            rowH = 0;
        }
        // Checks show what is transparent.
        for (int j = 0; j * 8 < h * s; ++j)
            for (int i = 0; i * 8 < w * s; ++i) {
                art::rgb(cr, (i + j) % 2 ? 0x505060 : 0x686878);
                // The last check in each direction is cut at the cell's edge: a width of 20 gives
                // checks of 8, 8 and 4.
                cairo_rectangle(cr, x + i * 8, y + 18 + j * 8, std::min(8.0, w * s - i * 8), std::min(8.0, h * s - j * 8));
                cairo_fill(cr);
            }
        double img = art::imageSize(texture), k = img / texSize;
        cairo_save(cr);
        cairo_rectangle(cr, x, y + 18, w * s, h * s);
        cairo_clip(cr);
        // A mirrored cell is drawn leftward from its right edge, so it lands in the same box as an
        // unmirrored one.
        cairo_translate(cr, x + (mirror ? w * s : 0), y + 18);
        cairo_scale(cr, (mirror ? -s : s) / k, s / k);
        cairo_set_source_surface(cr, tex[texture], -cx * k, -cy * k);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        cairo_paint(cr);
        cairo_restore(cr);
        // Placed after the restore because the clip admits only the cell itself, and the number
        // stands above it.
        label(cr, x, y, cell);
        x += boxW;
        rowH = std::max(rowH, boxH);
    }
    cairo_destroy(cr);
    ok = cairo_surface_write_to_png(sheet, (dir + "/contact.png").c_str()) == CAIRO_STATUS_SUCCESS && ok;
    mockScreens(dir, tex, ok);
    cairo_surface_destroy(sheet);
    for (cairo_surface_t* s : tex) cairo_surface_destroy(s);
    return ok;
}
