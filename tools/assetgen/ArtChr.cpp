// The character texture: the heroine and her wire, shots and effects,
// items, the companion, the enemies, the boss and the HUD tile.
// Sprites that turn are drawn pointing down: angle 0 is down the screen.
#include "devices/VNAssets.h"
#include "tools/assetgen/ArtKit.h"

#include <cmath>

namespace art {

namespace {

// Draws figures with cairo vector calls in coordinates local to one cell, mostly with one function
// per figure. drawChr is the way in for the whole texture: it hands inCell a cell number and a
// lambda that calls the figure's function, once per frame or state for the animated ones. The
// figure* functions at the end give outside callers single drawings from the same code. Later
// shapes cover earlier ones and y grows downwards, so the order of calls is part of each picture.
// The state they share is the cairo context: its path, colour, line width and operator.
const unsigned kLine = 0x1A1020;
const unsigned kSkin = 0xFFD9BC;
const unsigned kHair = 0xE8487C;
const unsigned kHairDark = 0xA02858;
const unsigned kDress = 0x3A5CD0;
const unsigned kDressDark = 0x243C90;
const unsigned kBoot = 0x4A2C3C;
const unsigned kMetal = 0x687080;
const unsigned kMetalLight = 0xB8C0D0;
const unsigned kGold = 0xF4C440;

// The order is fixed by drawChr, which casts 0 to 7 to a Pose and uses the same number to index
// bodyCell. A pose inserted in the middle would shift the later ones into the wrong cells.
enum Pose { WIRE, REST0, REST1, FIRE, BOUNCE, KICK, HURT0, HURT1 };

// Strokes the same line twice, dark and 1.6 wider first, then in its colour, so a 0.8 edge shows
// on each side. A leg of width 3.6 lies on a dark line of 5.2.
void limb(cairo_t* cr, double x0, double y0, double x1, double y1, double w, unsigned c) {
    stroke(cr, x0, y0, x1, y1, w + 1.6, kLine);
    stroke(cr, x0, y0, x1, y1, w, c);
}

// Facing right; the hair pivot of each pose lies just behind the head.
void heroine(cairo_t* cr, Pose pose) {
    // Head, torso, hips and limbs are all derived from this point, so moving it moves the whole
    // figure. At rest (25, 14) puts the head centre at (32, 15) and the hips at (32, 39).
    double px = 25, py = 14;  // hair pivot, as the game places the hair
    if (pose == BOUNCE) py = 10;
    if (pose == KICK) px = 30;
    if (pose == HURT0 || pose == HURT1) px = 20;
    // These tests add up rather than exclude each other: HURT1 takes px 20 from the line above and
    // py 15 from this one.
    if (pose == REST1 || pose == HURT1) py = 15;
    if (pose == FIRE) py = 14.5;
    double hx = px + 7, hy = py + 1;  // head centre
    // The lean pulls the hips back under the shifted head, so the body stays near the middle of
    // the cell. For KICK the head is at x 37, the torso top at 35.5 and the hips at 32.5; for the
    // hurt poses they are at 27, 28.5 and 31.5.
    double lean = (pose == KICK) ? 3 : (pose == HURT0 || pose == HURT1) ? -3 : 0;
    double tx = hx - lean * 0.5;  // torso top
    double hipY = hy + 24, hipX = tx - lean;

    // legs and boots
    double lf[2][2];  // feet
    // Index 0 is the rear foot and 1 the front one, both relative to the hips. lf has no initial
    // values, so the default must stay to cover REST0 and any pose without a case of its own.
    switch (pose) {
    case BOUNCE: lf[0][0] = hipX - 6, lf[0][1] = hipY + 6, lf[1][0] = hipX + 7, lf[1][1] = hipY + 5; break;
    case KICK: lf[0][0] = hipX - 18, lf[0][1] = hipY + 6, lf[1][0] = hipX + 3, lf[1][1] = hipY + 15; break;
    case FIRE: lf[0][0] = hipX - 7, lf[0][1] = hipY + 15, lf[1][0] = hipX + 8, lf[1][1] = hipY + 14; break;
    case WIRE: lf[0][0] = hipX - 2, lf[0][1] = hipY + 17, lf[1][0] = hipX + 3, lf[1][1] = hipY + 16; break;
    case HURT0: lf[0][0] = hipX - 9, lf[0][1] = hipY + 12, lf[1][0] = hipX + 9, lf[1][1] = hipY + 10; break;
    case HURT1: lf[0][0] = hipX - 6, lf[0][1] = hipY + 14, lf[1][0] = hipX + 10, lf[1][1] = hipY + 8; break;
    case REST1: lf[0][0] = hipX - 4, lf[0][1] = hipY + 16, lf[1][0] = hipX + 4, lf[1][1] = hipY + 15; break;
    default: lf[0][0] = hipX - 5, lf[0][1] = hipY + 15, lf[1][0] = hipX + 4, lf[1][1] = hipY + 16; break;
    }
    for (int i = 0; i < 2; ++i) {
        // The knee is the midpoint between hip joint and foot, which gives a nearly straight leg.
        // The thigh starts 2 above the hip line, where the skirt drawn later hides the joint.
        double kx = (hipX + (i ? 2.5 : -2.5) + lf[i][0]) / 2, ky = (hipY + lf[i][1]) / 2;
        // The comma keeps both changes under the if: only BOUNCE pushes its knees 5 outwards and 1
        // up, which makes the tucked legs bend.
        if (pose == BOUNCE) kx += i ? 5 : -5, ky -= 1;
        limb(cr, hipX + (i ? 2.5 : -2.5), hipY - 2, kx, ky, 3.6, 0x2A2438);
        limb(cr, kx, ky, lf[i][0], lf[i][1], 3.6, kBoot);
        ellipse(cr, lf[i][0] + (i ? 1.2 : -1.2), lf[i][1] + 0.5, 3, 2);
        fillOutline(cr, kBoot, 1.0);
    }

    // back arm (the gun arm is its own sprite)
    double sx = tx - 4, sy = hy + 10;
    // This is the hanging hand, which the rest, FIRE and KICK poses keep; the tests below replace
    // it for the others. A smaller y is higher, so WIRE's sy - 9 lifts the hand above the
    // shoulder.
    double ax = sx - 6, ay = sy + 8;
    if (pose == WIRE) ax = sx + 2, ay = sy - 9;
    if (pose == BOUNCE) ax = sx - 8, ay = sy - 6;
    if (pose == HURT0 || pose == HURT1) ax = sx - 9, ay = sy - (pose == HURT0 ? 5 : 1);
    limb(cr, sx, sy, ax, ay, 3.2, kDressDark);
    circle(cr, ax, ay, 2);
    fillOutline(cr, kSkin, 1.0);

    // dress: bodice and a flared skirt
    poly(cr, {tx - 5, hy + 8, tx + 5, hy + 8, hipX + 5, hipY - 6, hipX + 10, hipY + 2, hipX + 3, hipY + 4, hipX - 3,
              hipY + 4, hipX - 10, hipY + 2, hipX - 5, hipY - 6});
    fillOutline(cr, kDress, 1.2);
    poly(cr, {hipX - 9, hipY + 1, hipX + 9, hipY + 1, hipX + 10, hipY + 2, hipX + 3, hipY + 4, hipX - 3, hipY + 4,
              hipX - 10, hipY + 2});
    rgb(cr, 0xFFFFFF);
    cairo_fill(cr);  // white hem
    stroke(cr, hipX - 5, hipY - 6, hipX + 5, hipY - 6, 2, 0xF0D040);  // belt
    poly(cr, {tx - 4, hy + 8, tx + 4, hy + 8, tx, hy + 12});
    rgb(cr, 0xFFFFFF);
    cairo_fill(cr);  // collar

    // head: face, hair cap with fringe, eye facing right
    circle(cr, hx, hy, 7.5);
    fillOutline(cr, kSkin, 1.2);
    cairo_new_path(cr);
    // With y downwards this arc runs from the left, over the top of the head, to the right. The
    // lines after it come back across the forehead as a zigzag fringe and then down behind the
    // head, so the face stays uncovered.
    cairo_arc(cr, hx, hy, 7.6, M_PI * 0.95, M_PI * 2.05);
    cairo_line_to(cr, hx + 7, hy - 1);
    cairo_line_to(cr, hx + 3, hy - 3);
    cairo_line_to(cr, hx + 1, hy - 1);
    cairo_line_to(cr, hx - 2, hy - 3);
    cairo_line_to(cr, hx - 5, hy + 1);
    cairo_line_to(cr, hx - 7.5, hy + 4);
    cairo_close_path(cr);
    fillOutline(cr, kHair, 1.2);
    stroke(cr, hx - 3, hy - 6, hx + 2, hy - 7, 1.2, 0xFFA0C0);  // shine
    bool hurt = pose == HURT0 || pose == HURT1;
    if (hurt) {
        stroke(cr, hx + 2.5, hy + 0.5, hx + 5, hy + 2.5, 1.1, kLine);
        stroke(cr, hx + 5, hy + 0.5, hx + 2.5, hy + 2.5, 1.1, kLine);
    } else {
        ellipse(cr, hx + 4, hy + 1.5, 1.1, 1.8);
        rgb(cr, 0x203060);
        cairo_fill(cr);
    }
    stroke(cr, hx + 3.5, hy + 5, hx + 5.5, hy + 4.5, 0.9, 0xB04050);  // mouth
    ellipse(cr, hx - 1, hy + 3, 1.4, 0.9);
    rgb(cr, 0xFF9090, 0.7);
    cairo_fill(cr);  // cheek

    if (hurt) {  // the hit flash: a red tint and sparks
        // ATOP paints only where something is already drawn, so the tint colours the figure and
        // leaves the transparent surround alone. OVER must be back before the sparks, since they
        // reach beyond the figure and would be lost there.
        cairo_set_operator(cr, CAIRO_OPERATOR_ATOP);
        rgb(cr, 0xFF2030, pose == HURT0 ? 0.35 : 0.2);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        // Steps of 2.1 radians are about 120 degrees, so the three sparks spread almost evenly
        // around the head. The second hurt frame turns them by 0.6, which makes them jump when the
        // two frames alternate.
        double o = pose == HURT0 ? 0 : 0.6;
        for (int i = 0; i < 3; ++i) {
            double a = o + i * 2.1, sxp = hx + 12 * cos(a), syp = hy - 4 + 10 * sin(a);
            stroke(cr, sxp - 2.5, syp, sxp + 2.5, syp, 1.2, 0xFFFF60);
            stroke(cr, sxp, syp - 2.5, sxp, syp + 2.5, 1.2, 0xFFFF60);
        }
    }
    if (pose == FIRE) stroke(cr, hx - 14, hy + 16, hx - 20, hy + 14, 1, 0xFFFFFF, 0.6);  // recoil lines
}

// Ponytail hanging down from the pivot at the cell's centre, behind the head.
void hair(cairo_t* cr) {
    cairo_move_to(cr, 16, 14);
    cairo_curve_to(cr, 22, 17, 20, 24, 15, 31);
    cairo_curve_to(cr, 12, 26, 9, 20, 11, 15);
    cairo_close_path(cr);
    fillOutline(cr, kHair, 1.2);
    // The strand is an open curve that is stroked, not filled, so it needs its own line width and
    // colour after the outline of the ponytail.
    cairo_move_to(cr, 14, 18);
    cairo_curve_to(cr, 13, 22, 14, 26, 15, 29);
    cairo_set_line_width(cr, 1);
    rgb(cr, kHairDark);
    cairo_stroke(cr);
    circle(cr, 15, 15, 2.5);
    fillOutline(cr, 0xF0D040, 1.0);  // the hair tie at the pivot
}

// Shoulder at the centre, gun at the far end, pointing down.
void arm(cairo_t* cr) {
    limb(cr, 32, 31, 32, 43, 4.4, kDress);
    circle(cr, 32, 44, 2.6);
    fillOutline(cr, kSkin, 1.0);
    // The gun body covers the lower part of the hand, which is drawn before it. The barrel below
    // starts at y 49, inside the body that ends at 50, so no gap shows between them.
    roundRect(cr, 28.5, 42, 7, 8, 1.5);
    fillOutline(cr, kMetal, 1.1);
    cairo_rectangle(cr, 30.3, 49, 3.4, 6);
    fillOutline(cr, 0x484E5C, 1.0);
    stroke(cr, 30, 44, 30, 48.5, 1, kMetalLight);
    cairo_rectangle(cr, 34.5, 44, 3, 3);
    fillOutline(cr, 0x303440, 0.8);  // grip
}

// Grappling hook pointing down: shaft up top, claws below.
void anchor(cairo_t* cr, int state) {  // 0 hooked, 1 hooked bright, 2 flying, 3 retracting
    unsigned claw = state == 3 ? 0x908878 : kGold;
    // The glow has to come first so that it lies behind the shaft and claws instead of washing
    // them out.
    if (state == 1) glow(cr, 16, 20, 15, 0xFFF0A0, 0.9);
    stroke(cr, 16, 3, 16, 20, 4.6, kLine);
    stroke(cr, 16, 3, 16, 20, 3, kMetalLight);
    circle(cr, 16, 4, 3);
    fillOutline(cr, kMetal, 1.0);
    // The claws open wide and short in flight and fold up when retracting. For the right claw,
    // state 2 ends at (24, 23), state 3 at (18, 28) and the hooked states at (20, 28).
    double spread = state == 2 ? 9 : state == 3 ? 3 : 5;
    double tip = state == 2 ? 23 : 28;
    // s is the side, -1 left and 1 right, and mirrors one curve about x 16.
    for (int s = -1; s <= 1; s += 2) {
        cairo_move_to(cr, 16, 18);
        cairo_curve_to(cr, 16 + s * spread, 20, 16 + s * (spread + 2), tip - 4, 16 + s * (spread - 1), tip);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_width(cr, 4.2);
        rgb(cr, kLine);
        // Keeping the path lets the second, narrower stroke follow the same curve and leave a dark
        // edge. A plain cairo_stroke would clear it, and the coloured stroke would have nothing to
        // draw.
        cairo_stroke_preserve(cr);
        cairo_set_line_width(cr, 2.6);
        rgb(cr, claw);
        cairo_stroke(cr);
    }
    poly(cr, {16, 17, 19, 22, 16, 30, 13, 22});
    fillOutline(cr, state == 1 ? 0xFFFFFF : claw, 1.0);
}

// A muzzle flash of two crossed white diamonds over a glow. forward sets how far the tall one
// reaches below the centre, as a multiple of r: at cy 14 with r 14 and 1.2 its tip is at y 30.8. A
// value near 0.35 makes it almost even above and below.
void flash(cairo_t* cr, double cx, double cy, double r, unsigned c, double forward) {
    glow(cr, cx, cy, r, c, 0.9);
    poly(cr, {cx, cy - r * 0.35, cx + r * 0.3, cy, cx, cy + r * forward, cx - r * 0.3, cy});
    rgb(cr, 0xFFFFFF);
    cairo_fill(cr);
    poly(cr, {cx - r * 0.8, cy, cx, cy - r * 0.2, cx + r * 0.8, cy, cx, cy + r * 0.2});
    rgb(cr, 0xFFFFFF, 0.9);
    cairo_fill(cr);
}

// The stroke is centred on r, so half of width falls inside the circle and half outside.
void ring(cairo_t* cr, double cx, double cy, double r, double width, unsigned c, double alpha) {
    circle(cr, cx, cy, r);
    cairo_set_line_width(cr, width);
    rgb(cr, c, alpha);
    cairo_stroke(cr);
}

// Frames of a burst: an expanding ring with sparks, fading out.
void burst(cairo_t* cr, double size, int frame, unsigned c, bool directed) {
    // k runs from 0.25 to 1 over frames 0 to 3 and drives size, width and fading together. At size
    // 32 the ring goes from radius 6.24, width 2.25 and alpha 0.95 to radius 13.44, width 1.5 and
    // alpha 0.5.
    double k = (frame + 1) / 4.0, cx = size / 2, cy = size / 2;
    glow(cr, cx, cy, size * (0.2 + 0.25 * k), 0xFFFFFF, 1.0 - k * 0.7);
    ring(cr, cx, cy, size * (0.12 + 0.3 * k), 2.5 - k, c, 1.1 - k * 0.6);
    for (int i = 0; i < (directed ? 3 : 6); ++i) {
        // A directed burst throws three sparks 0.6 radians apart around pi / 2, which is straight
        // down, the way unturned sprites point. The other kind has six sparks 60 degrees apart,
        // turned by 0.3 each frame.
        double a = directed ? M_PI / 2 + (i - 1) * 0.6 : i * M_PI / 3 + frame * 0.3;
        double r0 = size * (0.15 + 0.3 * k), r1 = r0 + size * 0.12;
        stroke(cr, cx + r0 * cos(a), cy + r0 * sin(a), cx + r1 * cos(a), cy + r1 * sin(a), 1.4, c, 1.0 - k * 0.5);
    }
}

// Frames 0 to 4 are a fireball whose radius grows from 9 to 27; frames 5 to 7 are smoke that
// drifts outwards and thins. A longer animation needs new factors, because fade falls by 0.28 a
// frame from 1 at frame 5 and would go below zero at frame 9.
void explosion(cairo_t* cr, int f) {
    // The seed depends on the frame alone, so the shape of a frame does not hang on which frames
    // were drawn before it.
    Noise n(77 + f);
    double cx = 32, cy = 32;
    if (f < 5) {
        double r = 9 + f * 4.5;
        glow(cr, cx, cy, r + 6, 0xFF6010, 0.8);
        for (int i = 0; i < 7; ++i) {
            double a = i * 0.9 + f, d = r * 0.45;
            circle(cr, cx + d * cos(a), cy + d * sin(a), r * (0.45 + 0.15 * n.next()));
        }
        rgb(cr, f < 2 ? 0xFFE060 : f < 4 ? 0xFF9A20 : 0xE05020);
        cairo_fill(cr);
        glow(cr, cx, cy, r * 0.8, f < 3 ? 0xFFFFFF : 0xFFE080, 1.0 - f * 0.15);
    } else {
        double fade = 1.0 - (f - 5) * 0.28;
        for (int i = 0; i < 8; ++i) {
            double a = i * 0.8 + f * 0.5, d = 10 + (f - 5) * 5 + 4 * n.next();
            circle(cr, cx + d * cos(a), cy + d * sin(a), 8 - (f - 5) * 1.5 + 2 * n.next());
        }
        // The eight puffs are gathered in one path and filled once, so the half-transparent smoke
        // does not get darker where they overlap.
        rgb(cr, 0x70686A, 0.75 * fade);
        cairo_fill(cr);
        glow(cr, cx, cy, 16, 0xFF7020, 0.5 * fade);
    }
}

// The companion: a small professor in a lab coat, walking; frame 0 to 17.
void companion(cairo_t* cr, int frame) {
    // One full step cycle spans 17 frames, so frame 17 comes back to the pose of frame 0. sw
    // swings the limbs from side to side, and bob peaks twice a cycle, when the legs pass each
    // other.
    double ph = frame * 2 * M_PI / 17, sw = sin(ph), bob = fabs(cos(ph)) * 0.8;
    double by = 1 - bob;
    // Only the hip end moves with by; the foot end stays at y 30, so the body bobs while the feet
    // keep to the ground. The two legs take opposite signs of sw.
    limb(cr, 10, 24 + by, 10 + 3 * sw, 30, 2.4, 0x403040);
    limb(cr, 14, 24 + by, 14 - 3 * sw, 30, 2.4, 0x403040);
    ellipse(cr, 10 + 3 * sw, 30.3, 2.3, 1.3);
    fillOutline(cr, 0x302020, 0.8);
    ellipse(cr, 14 - 3 * sw, 30.3, 2.3, 1.3);
    fillOutline(cr, 0x302020, 0.8);
    poly(cr, {7, 15 + by, 17, 15 + by, 19, 26 + by, 5, 26 + by});
    fillOutline(cr, 0xF4F4F0, 1.0);  // lab coat
    stroke(cr, 12, 16 + by, 12, 25 + by, 0.8, 0xB0B0B8);
    // Each arm swings against the leg on its own side: when sw is 1 the left foot is 3 to the
    // right and the left hand 2 to the left.
    limb(cr, 6, 17 + by, 5 - 2 * sw, 23 + by, 2.2, 0xE8E8E4);
    limb(cr, 18, 17 + by, 19 + 2 * sw, 23 + by, 2.2, 0xE8E8E4);
    circle(cr, 12, 9 + by, 6.5);
    fillOutline(cr, kSkin, 1.0);
    // white tufts of hair, round glasses, moustache
    circle(cr, 6.2, 8 + by, 2.4);
    circle(cr, 17.8, 8 + by, 2.4);
    circle(cr, 12, 3.4 + by, 2.2);
    fillOutline(cr, 0xF8F8FF, 0.8);
    circle(cr, 9.6, 9 + by, 2);
    circle(cr, 14.4, 9 + by, 2);
    // The lenses are stroked but not filled, so the skin shows through them.
    cairo_set_line_width(cr, 0.9);
    rgb(cr, kLine);
    cairo_stroke(cr);
    stroke(cr, 9.5, 13 + by, 14.5, 13 + by, 1.4, 0xE0E0E0);
}

// kind picks the outline by its parity, a four-pointed diamond when even and a six-sided stone
// when odd, while c gives the colour.
void gem(cairo_t* cr, unsigned c, int kind) {
    double cx = 12, cy = 12;
    glow(cr, cx, cy, 12, c, 0.5);
    if (kind % 2 == 0)
        poly(cr, {cx, 2.5, cx + 8, cy, cx, 21.5, cx - 8, cy});
    else
        poly(cr, {cx - 5, 3.5, cx + 5, 3.5, cx + 9, cy, cx + 5, 20.5, cx - 5, 20.5, cx - 9, cy});
    fillOutline(cr, c, 1.2);
    poly(cr, {cx, 3.5, cx + 3, cy - 2, cx, cy + 1, cx - 4, cy - 2});
    rgb(cr, 0xFFFFFF, 0.75);
    cairo_fill(cr);
    // "EX" in tiny letters
    cairo_save(cr);
    // Without smoothing the letters stay crisp at one unit per dot. The save and restore around
    // this keep the setting from reaching later drawing.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    const char* text = "EX";
    for (int i = 0; i < 2; ++i)
        for (int r = 0; r < 7; ++r)
            for (int b = 1; b < 6; ++b)
                if (glyphRow(text[i], r) & (0x80 >> b)) cairo_rectangle(cr, 6.5 + i * 6 + (b - 1), 8.5 + r, 1, 1);
    rgb(cr, 0x202040, 0.9);
    cairo_fill(cr);
    cairo_restore(cr);
}

// The walker: a round duck, facing left.
void duck(cairo_t* cr) {
    stroke(cr, 15, 24, 14, 29, 2, 0xF08020);
    stroke(cr, 21, 24, 22, 29, 2, 0xF08020);
    poly(cr, {10, 29, 16, 29, 14, 31});
    poly(cr, {18, 29, 24, 29, 22, 31});
    fillOutline(cr, 0xF08020, 0.8);
    ellipse(cr, 18, 18.5, 11, 8.5);
    fillOutline(cr, 0xFFE040, 1.2);
    cairo_move_to(cr, 22, 14);
    cairo_curve_to(cr, 28, 14, 29, 20, 24, 22);
    cairo_curve_to(cr, 21, 21, 20, 17, 22, 14);
    fillOutline(cr, 0xF0C020, 1.0);  // wing
    circle(cr, 10, 10, 6.5);
    fillOutline(cr, 0xFFE040, 1.2);
    poly(cr, {4.5, 9, 0.8, 11, 4.5, 13.5});
    fillOutline(cr, 0xF08020, 1.0);  // beak
    circle(cr, 8.3, 8.6, 1.5);
    rgb(cr, kLine);
    cairo_fill(cr);
    circle(cr, 7.9, 8.1, 0.5);
    rgb(cr, 0xFFFFFF);
    cairo_fill(cr);
    stroke(cr, 6, 5.5, 10, 6.5, 1.2, kLine);  // a cross brow
    stroke(cr, 29, 19, 31, 17, 1.5, 0xF0C020);  // tail
}

// The jumper: a squat duck on a coiled spring leg, facing left.
void jumper(cairo_t* cr, unsigned body, unsigned dark) {
    // The spring is one open zigzag. Its start at y 22 is hidden by the body drawn later, which
    // reaches down to 23.5, and its last point at 29.8 meets the foot plate at 30.
    cairo_move_to(cr, 16, 22);
    for (int i = 0; i < 4; ++i) {
        cairo_line_to(cr, 11, 23.5 + i * 1.8);
        cairo_line_to(cr, 21, 24.4 + i * 1.8);
    }
    cairo_set_line_width(cr, 1.6);
    rgb(cr, 0xC8C8D8);
    cairo_stroke(cr);
    ellipse(cr, 16, 30, 7, 1.6);
    fillOutline(cr, 0x505868, 0.8);
    ellipse(cr, 17, 15, 11, 8.5);
    fillOutline(cr, body, 1.2);
    cairo_move_to(cr, 6, 9);
    cairo_curve_to(cr, 14, 1, 24, 3, 27, 10);
    cairo_line_to(cr, 6, 10);
    fillOutline(cr, dark, 1.0);  // helmet
    poly(cr, {6, 14, 0.8, 16, 6, 18.5});
    fillOutline(cr, 0xF08020, 1.0);
    circle(cr, 9, 12.5, 1.8);
    fillOutline(cr, 0xFFFFFF, 0.6);
    circle(cr, 8.5, 12.6, 0.9);
    rgb(cr, kLine);
    cairo_fill(cr);
    cairo_move_to(cr, 22, 16);
    cairo_curve_to(cr, 27, 15, 28, 20, 23, 21);
    fillOutline(cr, dark, 0.9);
}

// The hoverer: a monkey-faced pod, facing right; its jets are separate.
void hoverer(cairo_t* cr) {
    ellipse(cr, 24, 30, 15, 11);
    fillOutline(cr, 0x8A8C98, 1.3);  // pod
    stroke(cr, 11, 30, 37, 30, 1.2, 0x5A5C68);
    // The ears come before the head so that its edge covers their inner sides. The face is then
    // set 3 to the right of the head's centre, which turns the hoverer to the right.
    circle(cr, 10, 15, 5);
    circle(cr, 38, 15, 5);
    fillOutline(cr, 0xA86838, 1.2);  // ears
    circle(cr, 10, 15, 2.6);
    circle(cr, 38, 15, 2.6);
    rgb(cr, 0xF0B890);
    cairo_fill(cr);
    circle(cr, 24, 17, 12);
    fillOutline(cr, 0xA86838, 1.3);
    ellipse(cr, 27, 19.5, 8.5, 7);
    fillOutline(cr, 0xF0C8A0, 1.0);  // face
    circle(cr, 25, 16, 1.7);
    circle(cr, 31, 16, 1.7);
    rgb(cr, kLine);
    cairo_fill(cr);
    stroke(cr, 26, 23, 31, 22.5, 1.1, kLine);  // grin
    circle(cr, 17, 33, 2);
    circle(cr, 31, 33, 2);
    fillOutline(cr, 0xFF4040, 0.8);  // lamps
}

// Two jet nozzles with flames of six lengths.
void jets(cairo_t* cr, int frame) {
    // Frames 0 to 5 give the lengths 5, 8, 11, 7, 10 and 13. The extra 2 keeps the second three
    // frames from repeating the first.
    double len = 5 + 3 * (frame % 3) + (frame >= 3 ? 2 : 0);
    for (double x : {15.0, 33.0}) {
        poly(cr, {x - 3.5, 0, x + 3.5, 0, x + 2.5, 4, x - 2.5, 4});
        fillOutline(cr, 0x505868, 0.9);
        poly(cr, {x - 3, 4, x + 3, 4, x, 4 + len});
        rgb(cr, 0xFF8020, 0.9);
        cairo_fill(cr);
        poly(cr, {x - 1.5, 4, x + 1.5, 4, x, 4 + len * 0.6});
        rgb(cr, 0xFFF0A0);
        cairo_fill(cr);
    }
}

// The barrel is drawn before the turret, which hides its upper end. The turret, its inner disc and
// the sensor share the centre (24, 22), and the four bolts sit at radius 10.5, between the inner
// disc at 8 and the rim at 13.
void cannon(cairo_t* cr) {
    roundRect(cr, 19.5, 22, 9, 24, 2);
    fillOutline(cr, 0x5C6474, 1.3);  // barrel, pointing down
    stroke(cr, 21.5, 25, 21.5, 42, 1.2, 0x9AA2B2);
    roundRect(cr, 18, 40, 12, 6, 1.5);
    fillOutline(cr, 0x3C4252, 1.2);  // muzzle
    circle(cr, 24, 22, 13);
    fillOutline(cr, 0x7A8494, 1.4);  // turret
    circle(cr, 24, 22, 8);
    fillOutline(cr, 0x5A6272, 1.0);
    circle(cr, 24, 22, 3.5);
    fillOutline(cr, 0xFF3030, 0.8);  // sensor
    for (int i = 0; i < 4; ++i) {
        double a = M_PI / 4 + i * M_PI / 2;
        circle(cr, 24 + 10.5 * cos(a), 22 + 10.5 * sin(a), 1.1);
        rgb(cr, 0x30343C);
        cairo_fill(cr);
    }
}

// The spikes are drawn first because their bases at radius 22 must disappear under the hull of
// radius 24. Their tips reach 31 from the centre at (32, 32), and the turn of pi / 8 leaves none
// pointing straight along an axis.
void boss(cairo_t* cr) {
    for (int i = 0; i < 8; ++i) {
        double a = i * M_PI / 4 + M_PI / 8;
        poly(cr, {32 + 22 * cos(a - 0.25), 32 + 22 * sin(a - 0.25), 32 + 31 * cos(a), 32 + 31 * sin(a),
                  32 + 22 * cos(a + 0.25), 32 + 22 * sin(a + 0.25)});
        fillOutline(cr, 0xC0A040, 1.2);  // spikes
    }
    circle(cr, 32, 32, 24);
    fillOutline(cr, 0x5A3A78, 1.6);
    circle(cr, 32, 32, 18);
    fillOutline(cr, 0x7A52A0, 1.2);
    for (int i = 0; i < 6; ++i) {
        double a = i * M_PI / 3;
        circle(cr, 32 + 21 * cos(a), 32 + 21 * sin(a), 1.5);
        rgb(cr, 0xE0D0FF);
        cairo_fill(cr);
    }
    ellipse(cr, 32, 32, 12, 9);
    fillOutline(cr, 0xFFF4E8, 1.2);  // the eye
    glow(cr, 32, 32, 9, 0xFF2020, 1.0);
    circle(cr, 32, 32, 4.5);
    fillOutline(cr, 0xB00010, 1.0);
    circle(cr, 30.5, 30.5, 1.5);
    rgb(cr, 0xFFFFFF);
    cairo_fill(cr);
    stroke(cr, 18, 20, 28, 24, 2.2, kLine);  // frown plates
    stroke(cr, 46, 20, 36, 24, 2.2, kLine);
}

// The sphere covers the top of the nozzle, which starts at y 26 while the sphere reaches down to
// 35.
void bit(cairo_t* cr) {
    roundRect(cr, 20, 26, 8, 18, 2);
    fillOutline(cr, 0x5A4A70, 1.2);  // nozzle, pointing down
    circle(cr, 24, 22, 13);
    fillOutline(cr, 0x9A6AD0, 1.4);
    circle(cr, 24, 22, 8);
    fillOutline(cr, 0xC8A0F0, 1.0);
    glow(cr, 24, 22, 7, 0xFFFFFF, 0.9);
    circle(cr, 24, 22, 3);
    fillOutline(cr, 0xFF60A0, 0.8);
    stroke(cr, 15, 13, 19, 17, 1.5, 0xE8D8FF);
}

// A tile of the bottom bar; tiles side by side without seams.
void hudBar(cairo_t* cr) {
    // The colours change only from top to bottom, so the left and right edges of a tile match.
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, 32);
    cairo_pattern_add_color_stop_rgb(p, 0, 0.55, 0.62, 0.78);
    cairo_pattern_add_color_stop_rgb(p, 0.12, 0.20, 0.24, 0.42);
    cairo_pattern_add_color_stop_rgb(p, 1, 0.08, 0.09, 0.20);
    cairo_set_source(cr, p);
    cairo_rectangle(cr, 0, 0, 32, 32);
    cairo_fill(cr);
    // cairo_set_source holds its own reference, so this gives up only the one made here.
    cairo_pattern_destroy(p);
    cairo_rectangle(cr, 0, 0, 32, 1.5);
    rgb(cr, 0xE0E8FF);
    cairo_fill(cr);
    cairo_rectangle(cr, 0, 4, 32, 1);
    rgb(cr, 0x101428);
    cairo_fill(cr);
    // The studs are 16 apart, half the width of the tile, so the spacing carries on into the next
    // tile, whose first stud falls at 36.
    for (double x : {4.0, 20.0}) {
        circle(cr, x, 9, 1.2);
        rgb(cr, 0x8890B0);
        cairo_fill(cr);
    }
    stroke(cr, 8, 14, 16, 14, 1, 0x3A4470);
    stroke(cr, 24, 18, 32, 18, 1, 0x3A4470);
}

// Seven drops fan out from the water line, the middle one highest. Its y goes from 11.5 in frame 0
// to 3 in frames 1 and 2, then back down to 7 in frame 3, while the ellipse at the foot widens
// from 5.5 to 10.
void splash(cairo_t* cr, int f) {
    double k = (f + 1) / 4.0;
    for (int i = 0; i < 7; ++i) {
        double a = -M_PI / 2 + (i - 3) * 0.38, h = 4 + 17 * (f < 2 ? k * 2 : 1.0) * (1 - fabs(i - 3) * 0.14);
        double x = 12 + cos(a) * h * 0.6, y = 24 - h + (f == 3 ? 4 : 0);
        circle(cr, x, y, f == 3 ? 1.0 : 1.6);
        rgb(cr, 0xE0F4FF, 1.0 - f * 0.18);
        cairo_fill(cr);
        stroke(cr, 12 + (x - 12) * 0.3, 23, x, y + 2, f == 3 ? 0.8 : 1.6, 0x90D0FF, 0.9 - f * 0.2);
    }
    ellipse(cr, 12, 22.5, 4 + 6 * k, 1.5);
    rgb(cr, 0xC0E8FF, 0.9 - f * 0.15);
    cairo_fill(cr);
}

// Both states share one shape and differ in colours and the glow, so they can be swapped without
// the pin seeming to move.
void pin(cairo_t* cr, bool bright) {
    if (bright) glow(cr, 8, 8, 8, 0x80FFFF, 0.9);
    circle(cr, 8, 8, 5.2);
    fillOutline(cr, bright ? 0x40E0F0 : 0x3A7890, 1.2);
    circle(cr, 8, 8, 2.4);
    fillOutline(cr, bright ? 0xFFFFFF : 0x9AC0D0, 0.8);
    stroke(cr, 8, 1, 8, 2.8, 1, bright ? 0xFFFFFF : 0x9AC0D0);
    stroke(cr, 8, 13.2, 8, 15, 1, bright ? 0xFFFFFF : 0x9AC0D0);
}

}  // namespace

// pose is the position in Pose, from 0 for WIRE to 7 for HURT1, and is cast without a check. These
// wrappers are needed because the drawing functions are local to this source file.
void figureHeroine(cairo_t* cr, int pose) { heroine(cr, Pose(pose)); }
void figureHair(cairo_t* cr) { hair(cr); }
void figureArm(cairo_t* cr) { arm(cr); }
// State 2 is the flying hook, with its claws open.
void figureAnchor(cairo_t* cr) { anchor(cr, 2); }
void figureCompanion(cairo_t* cr) { companion(cr, 0); }
void figureDuck(cairo_t* cr) { duck(cr); }
void figurePin(cairo_t* cr) { pin(cr, true); }
void figureHoverer(cairo_t* cr) { hoverer(cr); }

// The lambdas ignore their two doubles because the sprites use fixed coordinates. Those that
// capture by reference see loop variables, so they may only be called while inCell is running, not
// kept for later.
void drawChr(cairo_t* cr) {
    // heroine: the plain cell of each pair faces right
    const int bodyCell[8] = {8, 11, 12, 14, 16, 18, 21, 22};
    // p is both the pose and the index into bodyCell, so KICK, number 5, goes into cell 18.
    for (int p = 0; p < 8; ++p) inCell(cr, bodyCell[p], [&](cairo_t* c, double, double) { heroine(c, Pose(p)); });
    inCell(cr, 24, [](cairo_t* c, double, double) { hair(c); });
    inCell(cr, 26, [](cairo_t* c, double, double) { arm(c); });
    inCell(cr, 27, [](cairo_t* c, double, double) { anchor(c, 0); });
    inCell(cr, 28, [](cairo_t* c, double, double) { anchor(c, 1); });
    inCell(cr, 29, [](cairo_t* c, double, double) { anchor(c, 2); });
    inCell(cr, 30, [](cairo_t* c, double, double) { anchor(c, 3); });
    inCell(cr, CELL_CHAIN, [](cairo_t* c, double, double) {
        // The same ring is stroked 4.4 wide and then 2.6 wide, which gives the metal a dark edge
        // inside and out. The hole of radius 2 in the middle stays clear.
        circle(c, 8, 8, 4.2);
        cairo_set_line_width(c, 4.4);
        rgb(c, kLine);
        cairo_stroke_preserve(c);
        cairo_set_line_width(c, 2.6);
        rgb(c, kMetalLight);
        cairo_stroke(c);
        stroke(c, 5.5, 5.5, 6.5, 4.8, 1, 0xFFFFFF);
    });
    inCell(cr, CELL_PSHOT, [](cairo_t* c, double, double) {
        glow(c, 8, 8, 8, 0xFFE040, 0.9);
        ellipse(c, 8, 8.5, 2.6, 7);
        rgb(c, 0xFFF8C0);
        cairo_fill(c);
        ellipse(c, 8, 10, 1.2, 4.5);
        rgb(c, 0xFFFFFF);
        cairo_fill(c);
    });
    inCell(cr, 33, [](cairo_t* c, double, double) { flash(c, 16, 14, 14, 0xFFD040, 1.2); });
    inCell(cr, 34, [](cairo_t* c, double, double) { flash(c, 16, 14, 10, 0xFFA020, 1.5); });
    for (int f = 0; f < 4; ++f) {
        inCell(cr, CELL_PBLAST + f, [&](cairo_t* c, double, double) { burst(c, 32, f, 0xFFE060, false); });
        inCell(cr, CELL_EBLAST_BALL + f, [&](cairo_t* c, double, double) { burst(c, 32, f, 0xFF50A0, false); });
        inCell(cr, CELL_EBLAST_DIRECTED + f, [&](cairo_t* c, double, double) { burst(c, 32, f, 0xA070FF, true); });
    }
    inCell(cr, 39, [](cairo_t* c, double, double) { flash(c, 16, 16, 13, 0xFF4090, 0.4); });
    inCell(cr, 40, [](cairo_t* c, double, double) { flash(c, 16, 16, 9, 0xFF80C0, 0.4); });
    // The two frames make the shots flicker: the ball swells from radius 4 to 4.6, while the
    // directed shot only changes its colour.
    for (int f = 0; f < 2; ++f) {
        inCell(cr, CELL_ESHOT_BALL + f, [&](cairo_t* c, double, double) {
            glow(c, 8, 8, 8, 0xFF3080, 1.0);
            circle(c, 8, 8, f ? 4.6 : 4);
            fillOutline(c, 0xFF60A0, 1.0, 0x600020);
            circle(c, 7, 7, 1.8);
            rgb(c, 0xFFFFFF);
            cairo_fill(c);
        });
        inCell(cr, CELL_ESHOT_DIRECTED + f, [&](cairo_t* c, double, double) {
            glow(c, 8, 8, 8, 0x8060FF, 1.0);
            // The long end at y 15 is the front, so this shot points down like the other sprites
            // that turn.
            poly(c, {8, 15, 10.5, 7, 8, 1.5, 5.5, 7});
            fillOutline(c, f ? 0xC0A8FF : 0xA088FF, 0.9, 0x200060);
            ellipse(c, 8, 9, 1, 3);
            rgb(c, 0xFFFFFF);
            cairo_fill(c);
        });
    }
    // Eight frames match the split in explosion, five of fire and three of smoke.
    for (int f = 0; f < 8; ++f) inCell(cr, CELL_BOMB + f, [&](cairo_t* c, double, double) { explosion(c, f); });
    inCell(cr, CELL_FRAGMENT, [](cairo_t* c, double, double) {
        poly(c, {3, 6, 8, 2, 13, 5, 11, 9, 14, 13, 6, 12, 2, 10});
        fillOutline(c, 0x9098A8, 1.0);
        stroke(c, 5, 7, 9, 4, 1, 0xE0E8F0);
    });
    inCell(cr, 62, [](cairo_t* c, double, double) { pin(c, false); });
    inCell(cr, 63, [](cairo_t* c, double, double) { pin(c, true); });
    for (int f = 0; f < 18; ++f) inCell(cr, CELL_HAKASE + f, [&](cairo_t* c, double, double) { companion(c, f); });
    const unsigned gems[8] = {0xFF4060, 0xFFA030, 0xF0E040, 0x40E060, 0x40D0F0, 0x5070FF, 0xC060FF, 0xF0F0F0};
    // The index chooses the colour and, through its parity, the shape, so neighbouring items
    // differ in both.
    for (int i = 0; i < 8; ++i) inCell(cr, CELL_EXITEM + i, [&](cairo_t* c, double, double) { gem(c, gems[i], i); });
    inCell(cr, CELL_AHIRU, [](cairo_t* c, double, double) { duck(c); });
    // The three jumpers are one drawing in different body and helmet colours.
    inCell(cr, 92, [](cairo_t* c, double, double) { jumper(c, 0x60D060, 0x2E8040); });
    inCell(cr, 94, [](cairo_t* c, double, double) { jumper(c, 0x60A8F0, 0x2858B0); });
    inCell(cr, 96, [](cairo_t* c, double, double) { jumper(c, 0xF07060, 0xA02830); });
    inCell(cr, CELL_CANNON, [](cairo_t* c, double, double) { cannon(c); });
    inCell(cr, 101, [](cairo_t* c, double, double) { hoverer(c); });
    for (int f = 0; f < 6; ++f) inCell(cr, CELL_SARU_LOWER + f, [&](cairo_t* c, double, double) { jets(c, f); });
    inCell(cr, CELL_BOSS, [](cairo_t* c, double, double) { boss(c); });
    inCell(cr, CELL_BOSS_BIT, [](cairo_t* c, double, double) { bit(c); });
    inCell(cr, CELL_HUD_BAR, [](cairo_t* c, double, double) { hudBar(c); });
    for (int f = 0; f < 4; ++f) inCell(cr, CELL_SPLASH + f, [&](cairo_t* c, double, double) { splash(c, f); });
}

}  // namespace art
