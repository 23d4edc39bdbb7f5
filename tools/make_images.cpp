// Draws the five sprite sheets, a contact sheet to review them and the icon set, into a folder.
// Every texel follows from the geometry and colours below (no clock, no random source), so two
// runs write the same bytes. Sheets are written with straight alpha: the game premultiplies
// when it loads them.

#include <stb_image_write.h>

#include "render/sprite_sheet.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

namespace {

// Paints sprites on a floating-point canvas, layer over layer, and turns each finished canvas into
// bytes inside a sheet. A drawing is a series of colour fields, functions from a point to a
// straight-alpha colour: fill, glow, plate and jet build them and paint composites them, so the
// order of calls is the stacking order. place undoes the canvas's premultiplication. The font and
// the contact sheet skip the canvas and write bytes directly. main makes the sheets in memory,
// then writes the files and stops writing at the first failure.
struct Vec2 {
    float x, y;
};

Vec2 operator+(Vec2 a, Vec2 b)
{
    return {a.x + b.x, a.y + b.y};
}
Vec2 operator-(Vec2 a, Vec2 b)
{
    return {a.x - b.x, a.y - b.y};
}
Vec2 operator*(Vec2 a, float s)
{
    return {a.x * s, a.y * s};
}
float dot(Vec2 a, Vec2 b)
{
    return a.x * b.x + a.y * b.y;
}
float length(Vec2 a)
{
    return std::sqrt(dot(a, a));
}
// The vector must not be zero, since its length is a divisor.
Vec2 normalised(Vec2 a)
{
    return a * (1.0f / length(a));
}

// Channels run from 0 to 1 but may exceed 1 while light is added; to_byte clamps them at the end.
// Colours that fields return have straight alpha, those stored in a Canvas are premultiplied. The
// default is fully transparent, which fields return for "nothing here".
struct Rgbaf {
    float r = 0, g = 0, b = 0, a = 0;
};

// The colour channels are given as 0 to 255, but alpha as 0 to 1.
Rgbaf rgb(int r, int g, int b, float a = 1.0f)
{
    return {r / 255.0f, g / 255.0f, b / 255.0f, a};
}

// Alpha is blended too. t is not clamped: a texel at the rim of the badge or the eye can have its
// centre just outside the shape, and t then passes 1 and extrapolates slightly.
Rgbaf mix(Rgbaf from, Rgbaf to, float t)
{
    return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t,
        from.b + (to.b - from.b) * t, from.a + (to.a - from.a) * t};
}

// Alpha stays as it is, so lighting does not change how much a plate covers.
Rgbaf scaled(Rgbaf c, float light)
{
    return {c.r * light, c.g * light, c.b * light, c.a};
}

// The edges must differ, but may be given in falling order, which turns the curve round:
// smoothstep(13.3, 11, v) is 0 from 13.3 upward and 1 from 11 downward. Halfway between the edges
// t is 0.5 and the result 0.25 * 2 = 0.5.
float smoothstep(float edge0, float edge1, float v)
{
    float t = std::clamp((v - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// A colour ramp: stops in rising order of `at`, linear in between.
struct Stop {
    float at;
    Rgbaf colour;
};

Rgbaf sample(std::span<const Stop> ramp, float t)
{
    if (t <= ramp.front().at) return ramp.front().colour;
    for (std::size_t i = 1; i < ramp.size(); ++i)
        if (t <= ramp[i].at)
            return mix(ramp[i - 1].colour, ramp[i].colour,
                (t - ramp[i - 1].at) / (ramp[i].at - ramp[i - 1].at));
    return ramp.back().colour;
}

// Integer hash for texture grain: the same texel always gets the same value in [0, 1).
float hash01(int x, int y)
{
    // Unsigned arithmetic, so the products wrap by definition and negative coordinates are as good
    // as others.
    std::uint32_t h =
        static_cast<std::uint32_t>(x) * 0x85ebca6bu ^ static_cast<std::uint32_t>(y) * 0xc2b2ae35u;
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    // Only the upper 24 bits are kept: a float holds them exactly, so the largest result is
    // 16777215 / 16777216 and cannot round up to 1.
    return static_cast<float>(h >> 8) / 16777216.0f;
}

// One sprite while it is painted, premultiplied so that layers stack with a plain "over". The
// shapes are given in drawing units: a sheet's canvas has one unit a texel; an icon's shows the
// same drawing at its own size, `origin` being where its top-left corner lies and `texel` the
// units across one texel.
struct Canvas {
    int width = 0;
    int height = 0;
    // Rows from the top, without padding; a new canvas is fully transparent.
    std::vector<Rgbaf> texels;
    // Set origin and texel before the first drawing call, because paint reads them for each layer
    // and layers drawn under different values would not line up.
    Vec2 origin{0.0f, 0.0f};
    float texel = 1.0f;

    Canvas(int w, int h)
        : width(w)
        , height(h)
        , texels(static_cast<std::size_t>(w * h))
    {
    }
};

// Composites a straight-alpha colour field over the canvas, sampled at texel centres.
template <class Field> void paint(Canvas& canvas, Field field)
{
    for (int y = 0; y < canvas.height; ++y)
        for (int x = 0; x < canvas.width; ++x) {
            // The half moves the sample to the texel's centre. On a sheet texel 0 is sampled at
            // 0.5; in the 16-texel icon, with origin 2.5 and 2.0625 units a texel, its x is 2.5 +
            // 1.03125 = 3.53125.
            Rgbaf src = field(Vec2{canvas.origin.x + (x + 0.5f) * canvas.texel,
                canvas.origin.y + (y + 0.5f) * canvas.texel});
            // Keeps 1 - a from going negative, which would subtract the layers below.
            float a = std::clamp(src.a, 0.0f, 1.0f);
            Rgbaf& dst = canvas.texels[static_cast<std::size_t>(y * canvas.width + x)];
            // The new colour is multiplied by its alpha here and the stored one already was. White
            // at alpha 0.5 over opaque black gives 0.5 grey with alpha 0.5 + 1 * 0.5 = 1.
            dst = {src.r * a + dst.r * (1 - a), src.g * a + dst.g * (1 - a),
                src.b * a + dst.b * (1 - a), a + dst.a * (1 - a)};
        }
}

// Fraction of the texel around `centre`, `texel` units across, that lies inside a shape, from
// 4 x 4 sub-samples.
template <class Inside> float coverage(const Inside& inside, Vec2 centre, float texel)
{
    int hits = 0;
    // The sub-samples lie at -0.375, -0.125, 0.125 and 0.375 texels from the centre on each axis.
    // An upright edge through the centre therefore catches 8 of 16, a coverage of 0.5. The offsets
    // grow with `texel`, so small icons are smoothed over their own, larger texels.
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            hits += inside(Vec2{centre.x + (i - 1.5f) * 0.25f * texel,
                        centre.y + (j - 1.5f) * 0.25f * texel})
                ? 1
                : 0;
    return static_cast<float>(hits) / 16.0f;
}

// Anti-aliased fill: `shade` colours each texel that the shape touches.
template <class Inside, class Shade>
void fill(Canvas& canvas, const Inside& inside, const Shade& shade)
{
    // Coverage goes into alpha alone and the colour stays undimmed, so edges blend into what lies
    // below without a dark fringe.
    paint(canvas, [&](Vec2 p) {
        float cover = coverage(inside, p, canvas.texel);
        // Leaves out the shading, which for plates means many distance tests, wherever the shape
        // is absent.
        if (cover == 0) return Rgbaf{};
        // The colour is taken at the texel's centre, which for an edge texel may lie outside the
        // shape; shaders must cope with that.
        Rgbaf c = shade(p);
        c.a *= cover;
        return c;
    });
}

// A Gaussian spot with no cut-off: the colour's own alpha holds at the centre, 0.61 of it at a
// distance of sigma and 0.14 at twice that. It is not confined to a shape, so it spills over
// whatever is already on the canvas.
void glow(Canvas& canvas, Vec2 centre, float sigma, Rgbaf colour)
{
    paint(canvas, [&](Vec2 p) {
        Vec2 d = p - centre;
        Rgbaf c = colour;
        c.a *= std::exp(-dot(d, d) / (2 * sigma * sigma));
        return c;
    });
}

float segment_distance(Vec2 p, Vec2 a, Vec2 b)
{
    Vec2 ab = b - a;
    float len2 = dot(ab, ab);
    // Clamping the projection makes points beyond an end measure to that end. A segment of no
    // length counts as the point a, which avoids dividing zero by zero; outlines made by mirrored
    // contain such segments.
    float t = len2 > 0 ? std::clamp(dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
    return length(p - (a + ab * t));
}

void line(Canvas& canvas, Vec2 a, Vec2 b, float width, Rgbaf colour)
{
    // Being a distance test, this gives the line round ends that reach half the width beyond a and
    // b.
    auto inside = [&](Vec2 q) { return segment_distance(q, a, b) <= width / 2; };
    fill(canvas, inside, [&](Vec2) { return colour; });
}

struct Polygon {
    std::vector<Vec2> points;

    // Even-odd rule: each edge crossed on the way from p to the right flips the answer, so the
    // direction of the outline does not matter. An empty polygon contains nothing.
    bool contains(Vec2 p) const
    {
        bool inside = false;
        for (std::size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
            Vec2 a = points[i];
            Vec2 b = points[j];
            // The first test is true only for an edge with one end above p's height and the other
            // not. That leaves out horizontal edges, whose division would be by zero, and counts a
            // corner shared by two edges consistently.
            if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
                inside = !inside;
        }
        return inside;
    }

    // The distance has no sign: it is the same just inside and just outside, so callers that need
    // one side also ask contains.
    float edge_distance(Vec2 p) const
    {
        float best = 1e9f;
        for (std::size_t i = 0, j = points.size() - 1; i < points.size(); j = i++)
            best = std::min(best, segment_distance(p, points[j], points[i]));
        return best;
    }
};

// The shape's mirror image about the line y = axis.
Polygon reflected(Polygon shape, float axis)
{
    for (Vec2& p : shape.points) p.y = 2 * axis - p.y;
    return shape;
}

// Closes an outline traced along the upper side by mirroring it about the line y = axis.
Polygon mirrored(const std::vector<Vec2>& upper, float axis)
{
    Polygon hull{upper};
    Polygon lower = reflected(hull, axis);
    // The mirrored points are added in reverse so that the outline runs back along the lower side
    // instead of crossing itself. With axis 12, {11.6, 2.3} returns as {11.6, 21.7}. An end on the
    // axis appears twice, as a segment of no length that contains and segment_distance both
    // tolerate.
    hull.points.insert(hull.points.end(), lower.points.rbegin(), lower.points.rend());
    return hull;
}

Polygon circle(Vec2 centre, float radius)
{
    Polygon round;
    // A 40-sided outline stays within 0.31 % of the radius of a true circle: about 0.05 units for
    // the badge of radius 16, less than half a texel of the largest icon.
    const int sides = 40;
    for (int i = 0; i < sides; ++i) {
        float a = 6.2831853f * static_cast<float>(i) / sides;
        round.points.push_back({centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)});
    }
    return round;
}

// Light from the upper left, above the sheet; sprites turn with the light baked in.
struct Vec3 {
    float x, y, z;
};

float dot(Vec3 a, Vec3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vec3 normalised(Vec3 v)
{
    float s = 1.0f / std::sqrt(dot(v, v));
    return {v.x * s, v.y * s, v.z * s};
}

// y grows downward, so negative x and y point to the upper left; z points from the sheet toward
// the viewer.
const Vec3 light_dir = normalised(Vec3{-0.35f, -0.55f, 0.75f});
// The direction halfway between the light and a viewer straight above, for the sheen. It must stay
// below light_dir: constants in one file are initialised from top to bottom.
const Vec3 half_dir = normalised(Vec3{light_dir.x, light_dir.y, light_dir.z + 1});

float plate_height(const Polygon& plate, Vec2 p, float bevel)
{
    if (!plate.contains(p)) return 0;
    float t = std::min(plate.edge_distance(p) / bevel, 1.0f);
    return bevel * t * (2 - t);
}

Vec3 plate_normal(const Polygon& plate, Vec2 p, float bevel)
{
    const float step = 0.3f;
    // A central difference over 0.3 units on either side. Near the outline one of the two samples
    // may fall outside and count as height 0, which still gives a slope facing outward.
    auto slope = [&](Vec2 d) {
        return (plate_height(plate, p + d, bevel) - plate_height(plate, p - d, bevel)) / (2 * step);
    };
    // A surface rising to the right leans to the left, hence the minus signs. On the flat top both
    // slopes are 0 and the normal points straight at the viewer.
    return normalised(Vec3{-slope({step, 0}), -slope({0, step}), 1});
}

// A raised plate with rounded shoulders `bevel` texels wide, lit and with a metallic sheen;
// `grain` roughens its brightness texel by texel.
void plate(Canvas& canvas, const Polygon& shape, Rgbaf base, float bevel, float grain = 0.0f)
{
    auto inside = [&](Vec2 q) { return shape.contains(q); };
    fill(canvas, inside, [&](Vec2 p) {
        Vec3 n = plate_normal(shape, p, bevel);
        // On the flat top this is light_dir.z, about 0.75, so the brightness below comes to 0.4 +
        // 0.75 * 0.75 = 0.97: a plate shows nearly its base colour there, lighter toward the light
        // and darker away from it.
        float diffuse = std::max(0.0f, dot(n, light_dir));
        // The high power keeps the highlight narrow. It is added equally to the three channels, so
        // it is white whatever the base colour.
        float sheen = 0.55f * std::pow(std::max(0.0f, dot(n, half_dir)), 40.0f);
        // A grain of 0.12 varies the brightness between 0.94 and 1.06. The hash takes whole
        // drawing units, not texels of the canvas.
        float noise = 1 + grain * (hash01(static_cast<int>(p.x), static_cast<int>(p.y)) - 0.5f);
        Rgbaf c = scaled(base, (0.4f + 0.75f * diffuse) * noise);
        return Rgbaf{c.r + sheen, c.g + sheen, c.b + sheen, c.a};
    });
}

// A tapering jet from `root` along `dir`; intensity 1 at the root's axis, 0 at the tip and sides.
struct Flame {
    Vec2 root;
    // Must have length 1, because intensity measures along and across the jet by projecting on it.
    Vec2 dir;
    float length;
    float half_width;

    float intensity(Vec2 p) const
    {
        Vec2 d = p - root;
        // `along` is a fraction of the jet's length, 0 at the root and 1 at the tip; `across` is a
        // signed distance from the axis in drawing units.
        float along = dot(d, dir) / length;
        float across = d.x * -dir.y + d.y * dir.x;
        const float cap = 0.12f;
        // Behind the root the jet ends in a half ellipse, 0.12 of its length deep. Leaving here at
        // -cap and at 1 also keeps the roots and powers below from getting negative arguments.
        if (along <= -cap || along >= 1) return 0;
        // The width shrinks with the square root: three quarters of the way along it is
        // sqrt(0.25), half of half_width.
        float width = along < 0 ? half_width * std::sqrt(1 - (along / cap) * (along / cap))
                                : half_width * std::pow(1 - along, 0.5f);
        // The width goes to 0 at the tip; the lower limit keeps the division finite.
        float s = across / std::max(width, 1e-3f);
        return std::max(0.0f, 1 - s * s) * std::pow(1 - std::max(along, 0.0f), 0.9f);
    }
};

void jet(Canvas& canvas, const Flame& flame, std::span<const Stop> heat)
{
    paint(canvas, [&](Vec2 p) {
        float i = flame.intensity(p);
        // One intensity chooses both the colour and the opacity. The jet is opaque from about 0.45
        // upward, and at 0.25 its alpha factor is 0.55, so the cool rim of the flame is also its
        // thin one.
        Rgbaf c = sample(heat, i);
        c.a *= std::min(1.0f, 2.2f * i);
        return c;
    });
}

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba; // straight alpha, rows from the top

    Image(int w, int h)
        : width(w)
        , height(h)
        , rgba(static_cast<std::size_t>(w * h * 4), 0)
    {
    }

    // The four bytes of one texel, to be written in place. The coordinates are not checked, so
    // callers must stay inside the image.
    std::uint8_t* texel(int x, int y)
    {
        return &rgba[static_cast<std::size_t>((y * width + x) * 4)];
    }
};

std::uint8_t to_byte(float v)
{
    // The clamp comes first because converting a value above 255 to a byte would wrap. 0.5 becomes
    // 127.5 and rounds to 128.
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

// Writes a painted sprite into its rectangle; nothing outside the rectangle is touched.
void place(Image& sheet, TexelRect area, const Canvas& sprite)
{
    // The canvas must be at least as large as the area. Texels are replaced, not blended, so areas
    // that overlap would overwrite each other.
    for (int y = 0; y < area.height; ++y)
        for (int x = 0; x < area.width; ++x) {
            Rgbaf c = sprite.texels[static_cast<std::size_t>(y * sprite.width + x)];
            std::uint8_t* out = sheet.texel(area.x + x, area.y + y);
            std::uint8_t a = to_byte(c.a);
            // Leaves the sheet's transparent black in place and avoids dividing by an alpha of 0
            // below.
            if (a == 0) continue;
            // Back to straight alpha: a premultiplied red of 0.3 at alpha 0.5 is a red of 0.6,
            // stored as 153.
            out[0] = to_byte(c.r / c.a);
            out[1] = to_byte(c.g / c.a);
            out[2] = to_byte(c.b / c.a);
            out[3] = a;
        }
}

// Each drawing gets a fresh canvas with its own corner at (0, 0), so it need not know where on the
// sheet it lands, and whatever it paints beyond the edge is cut off.
template <class Draw> void draw_sprite(Image& sheet, TexelRect area, const Draw& draw)
{
    Canvas canvas(area.width, area.height);
    draw(canvas);
    place(sheet, area, canvas);
}

// ---------------------------------------------------------------------------------------------
// ships.png

// The player's engines, shared by the hull that carries them and the flame that leaves them.
const std::array<Vec2, 2> player_nozzles{{{7.4f, 10.1f}, {7.4f, 13.9f}}};

const std::array<Stop, 5> fire_heat{{{0.0f, rgb(200, 30, 10)}, {0.3f, rgb(255, 90, 20)},
    {0.55f, rgb(255, 170, 40)}, {0.8f, rgb(255, 235, 140)}, {1.0f, rgb(255, 255, 245)}}};
const std::array<Stop, 4> retro_heat{{{0.0f, rgb(40, 90, 255)}, {0.4f, rgb(80, 170, 255)},
    {0.75f, rgb(180, 230, 255)}, {1.0f, rgb(255, 255, 255)}}};

// Painted from the bottom up: wings and their stripes, engine nozzles, fuselage, engine glow,
// canopy, glint. The ship points right and is symmetrical about y = 12. make_icon draws it too, so
// a change here alters the sheet and the icons alike.
void draw_player_body(Canvas& c)
{
    Polygon silhouette =
        mirrored({{31.6f, 12.0f}, {29.0f, 10.9f}, {24.0f, 10.0f}, {20.5f, 9.4f}, {11.6f, 2.3f},
                     {9.2f, 1.5f}, {8.7f, 3.2f}, {10.6f, 7.7f}, {8.2f, 8.4f}, {8.2f, 12.0f}},
            12.0f);
    plate(c, silhouette, rgb(140, 150, 172), 1.4f);
    // The two stripes are mirror images by hand: their y values add up to 24, twice the axis, so a
    // change to one needs the same in the other.
    line(c, {19.6f, 8.7f}, {11.4f, 2.7f}, 0.9f, rgb(60, 140, 255));
    line(c, {19.6f, 15.3f}, {11.4f, 21.3f}, 0.9f, rgb(60, 140, 255));
    for (Vec2 n : player_nozzles)
        plate(c,
            Polygon{{{n.x - 1.0f, n.y - 1.2f}, {n.x + 3.0f, n.y - 1.3f}, {n.x + 3.0f, n.y + 1.3f},
                {n.x - 1.0f, n.y + 1.2f}}},
            rgb(80, 84, 96), 0.8f);
    // Drawn after the nozzles so that its rear end, at x = 9.4, overlaps their front ends, which
    // reach x = 10.4.
    Polygon fuselage = mirrored({{31.6f, 12.0f}, {29.0f, 10.9f}, {23.5f, 9.7f}, {15.0f, 9.1f},
                                    {10.0f, 9.3f}, {9.4f, 12.0f}},
        12.0f);
    plate(c, fuselage, rgb(222, 226, 236), 2.2f);
    for (Vec2 n : player_nozzles) glow(c, {n.x - 0.6f, n.y}, 0.6f, rgb(255, 120, 40, 0.7f));
    Vec2 canopy{21.5f, 12.0f};
    Vec2 radius{3.7f, 1.55f};
    auto in_canopy = [&](Vec2 q) {
        Vec2 d = q - canopy;
        // Dividing by each radius turns the ellipse into a unit circle.
        return (d.x / radius.x) * (d.x / radius.x) + (d.y / radius.y) * (d.y / radius.y) <= 1;
    };
    fill(c, in_canopy, [&](Vec2 p) {
        // The gradient runs from y = 10.4 to 13.6, just more than the canopy's own height of 10.45
        // to 13.55.
        return mix(
            rgb(110, 220, 255), rgb(16, 40, 110), std::clamp((p.y - 10.4f) / 3.2f, 0.0f, 1.0f));
    });
    glow(c, {22.6f, 11.3f}, 0.55f, rgb(255, 255, 255, 0.85f));
}

void draw_player_thrust(Canvas& c)
{
    // In the same coordinates as the hull, between the two nozzles, so the flame fits when both
    // are drawn from the same corner.
    const Vec2 tail{player_nozzles[0].x - 0.4f, 12.0f};
    glow(c, tail - Vec2{1.0f, 0.0f}, 2.0f, rgb(255, 100, 30, 0.3f));
    // The wide outer plume gets the first three stops only. Its hottest parts stay orange, and the
    // pale cores of the two nozzle jets stand out on top of it.
    jet(c, Flame{tail, {-1, 0}, 7.6f, 3.3f}, std::span(fire_heat).first(3));
    for (Vec2 n : player_nozzles) jet(c, Flame{{n.x - 0.6f, n.y}, {-1, 0}, 5.0f, 1.1f}, fire_heat);
}

void draw_player_brake(Canvas& c)
{
    // One pass for each side of the axis, with roots at y = 9 and y = 15; `side` also turns each
    // jet outward.
    for (float side : {-1.0f, 1.0f}) {
        Vec2 root{22.0f, 12.0f + side * 3.0f};
        glow(c, root + Vec2{1.0f, side * 0.4f}, 1.3f, rgb(120, 190, 255, 0.4f));
        // {1, 0.4} is 1.08 long, so it is brought to length 1 as Flame requires.
        jet(c, Flame{root, normalised(Vec2{1, side * 0.4f}), 6.5f, 1.3f}, retro_heat);
    }
}

// The enemy's claw tips, where its two lights sit.
const std::array<Vec2, 2> enemy_light_spots{{{20.8f, 4.2f}, {20.8f, 19.8f}}};

// Rear fins and forward claws, upper side first, then their mirror images.
void draw_enemy_wings(Canvas& c)
{
    const Polygon fin{{{7.5f, 8.2f}, {2.8f, 4.6f}, {1.2f, 5.4f}, {4.2f, 10.0f}}};
    const Polygon claw{{{7.8f, 8.0f}, {10.0f, 3.8f}, {14.5f, 1.9f}, {19.5f, 1.7f}, {22.7f, 3.8f},
        {19.8f, 4.9f}, {15.8f, 5.4f}, {13.2f, 7.6f}}};
    for (const Polygon& shape : {fin, reflected(fin, 12.0f)})
        plate(c, shape, rgb(170, 38, 56), 0.9f, 0.12f);
    for (const Polygon& shape : {claw, reflected(claw, 12.0f)})
        plate(c, shape, rgb(196, 44, 62), 1.2f, 0.12f);
}

// Engine block, armoured dome with its seams, and the glowing eye at the front.
void draw_enemy_body(Canvas& c)
{
    // The wings go first, so that the engine block and the dome cover their inner ends.
    draw_enemy_wings(c);
    plate(c, Polygon{{{2.6f, 9.6f}, {6.5f, 9.0f}, {6.5f, 15.0f}, {2.6f, 14.4f}}}, rgb(70, 68, 84),
        0.8f);
    glow(c, {2.9f, 12.0f}, 0.9f, rgb(190, 90, 255, 0.8f));
    const Vec2 centre{11.5f, 12.0f};
    plate(c, circle(centre, 6.7f), rgb(112, 106, 132), 2.6f, 0.1f);
    // The diagonals, 45, 135, 225 and 315 degrees in radians. Each seam runs from 4.3 to 6.4 units
    // out, from the ring seam to just inside the dome's edge at 6.7.
    for (float a : {0.785f, 2.356f, 3.927f, 5.498f}) {
        Vec2 dir{std::cos(a), std::sin(a)};
        line(c, centre + dir * 4.3f, centre + dir * 6.4f, 0.7f, rgb(34, 28, 44, 0.75f));
    }
    const Polygon inner = circle(centre, 4.0f);
    // A ring from 4.0 to 4.4 units. Without the contains test it would be twice as wide, as
    // edge_distance is small on both sides of the outline.
    auto on_seam = [&](Vec2 q) { return !inner.contains(q) && inner.edge_distance(q) < 0.4f; };
    fill(c, on_seam, [](Vec2) { return rgb(34, 28, 44, 0.6f); });
    const Vec2 eye{15.6f, 12.0f};
    const float eye_radius = 1.3f;
    glow(c, eye, 1.4f, rgb(255, 110, 30, 0.75f));
    auto in_eye = [&](Vec2 q) { return length(q - eye) <= eye_radius; };
    fill(c, in_eye, [&](Vec2 p) {
        return mix(rgb(255, 250, 200), rgb(255, 150, 40), length(p - eye) / eye_radius);
    });
}

// A wide halo in the light's colour under a small core three quarters of the way to white, so that
// it looks lit. The halo has its own alpha of 0.85 and ignores the one passed in.
void draw_enemy_light(Canvas& c, Vec2 spot, Rgbaf colour)
{
    glow(c, spot, 1.5f, Rgbaf{colour.r, colour.g, colour.b, 0.85f});
    glow(c, spot, 0.7f, mix(colour, rgb(255, 255, 255), 0.75f));
}

void draw_shield_flash(Canvas& c)
{
    // The shield circle's centre is the ship's, 8 texels behind the sprite's centre.
    const Vec2 ship{0.0f, 16.0f};
    const float radius = 14.0f;
    paint(c, [&](Vec2 p) {
        Vec2 d = p - ship;
        // Cannot be 0 here: samples lie at half units, so d.x is at least 0.5 and the division
        // below holds.
        float r = length(d);
        // The cosine of the angle from straight ahead: 1 in front and 0.5 at 60 degrees, where the
        // power below leaves about a third of the brightness.
        float spread = std::max(0.0f, d.x / r); // fades toward the ends of the arc
        // The rim is brightest on the circle and falls to about half one unit to either side;
        // `inner` adds a fainter haze that fades only toward the ship.
        float rim = std::exp(-(r - radius) * (r - radius) / 1.4f);
        float inner = r < radius ? 0.35f * std::exp((r - radius) / 2.5f) : 0.0f;
        Rgbaf c = rgb(255, 255, 255);
        c.a = std::min(1.0f, (rim + inner) * std::pow(spread, 1.6f));
        return c;
    });
}

struct Fragment {
    Polygon shape;
    Rgbaf colour;
    Vec2 ember; // a glowing torn edge
};

void draw_fragment(Canvas& c, const Fragment& f)
{
    plate(c, f.shape, f.colour, 1.1f, 0.35f);
    auto inside = [&](Vec2 q) { return f.shape.contains(q); };
    // The ember goes through the fragment's own outline, so its glow stays on the metal, unlike a
    // plain glow call.
    fill(c, inside, [&](Vec2 p) {
        Vec2 d = p - f.ember;
        return rgb(255, 140, 40, 0.9f * std::exp(-dot(d, d) / 2.5f));
    });
}

Image make_ships()
{
    // Must be large enough for all the rectangles drawn below, since Image::texel does not check
    // its coordinates.
    Image sheet(64, 128);
    draw_sprite(sheet, player_body, draw_player_body);
    draw_sprite(sheet, player_thrust, draw_player_thrust);
    draw_sprite(sheet, player_brake, draw_player_brake);
    draw_sprite(sheet, enemy_body, draw_enemy_body);
    draw_sprite(sheet, enemy_first_light,
        [](Canvas& c) { draw_enemy_light(c, enemy_light_spots[0], rgb(255, 40, 40)); });
    draw_sprite(sheet, enemy_second_light,
        [](Canvas& c) { draw_enemy_light(c, enemy_light_spots[1], rgb(40, 255, 90)); });
    draw_sprite(sheet, shield_flash, draw_shield_flash);
    const std::array<Fragment, 4> fragments{{
        {Polygon{{{0.8f, 2.0f}, {6.4f, 0.7f}, {7.3f, 5.2f}, {2.8f, 7.3f}}}, rgb(196, 44, 62),
            {6.8f, 3.0f}},
        {Polygon{{{0.7f, 3.2f}, {3.6f, 0.7f}, {7.3f, 2.2f}, {6.2f, 7.2f}, {1.6f, 6.4f}}},
            rgb(120, 116, 138), {1.2f, 5.0f}},
        {Polygon{{{0.7f, 6.6f}, {5.6f, 0.7f}, {7.3f, 1.6f}, {2.4f, 7.3f}}}, rgb(196, 44, 62),
            {1.5f, 6.8f}},
        {Polygon{{{1.2f, 1.0f}, {7.0f, 1.6f}, {5.6f, 7.2f}, {3.0f, 5.0f}, {0.8f, 5.8f}}},
            rgb(96, 92, 112), {3.2f, 5.2f}},
    }};
    // Outline and rectangle are paired by index, so debris_sprites needs at least as many entries
    // as there are fragments.
    for (std::size_t i = 0; i < fragments.size(); ++i)
        draw_sprite(sheet, debris_sprites[i], [&](Canvas& c) { draw_fragment(c, fragments[i]); });
    return sheet;
}

// ---------------------------------------------------------------------------------------------
// bullets.png

Image make_bullets()
{
    Image sheet(16, 16);
    draw_sprite(sheet, bullet_bolt, [](Canvas& c) {
        paint(c, [&](Vec2 p) {
            // The second factor has its edges in falling order: it is 1 up to x = 11 and 0 from
            // 13.3, a short nose. The first starts at -2, outside the sprite, so the tail begins
            // at about 0.23 instead of fading out completely.
            float along = smoothstep(-2.0f, 6.0f, p.x) * smoothstep(13.3f, 11.0f, p.x);
            // Rows are sampled at 0.5, 1.5 and 2.5, so just the middle one is core; its neighbours
            // get the orange at half the alpha.
            bool core = std::abs(p.y - 1.5f) < 0.5f;
            Rgbaf colour = core
                ? mix(rgb(255, 200, 80), rgb(255, 255, 235), smoothstep(3.0f, 9.0f, p.x))
                : rgb(255, 150, 40);
            colour.a = along * (core ? 1.0f : 0.5f);
            return colour;
        });
    });
    return sheet;
}

// ---------------------------------------------------------------------------------------------
// background.png

Image make_background()
{
    Image sheet(32, 16);
    const std::array<Rgbaf, 4> points{{rgb(255, 255, 255), rgb(190, 210, 255, 0.8f),
        rgb(255, 225, 180, 0.6f), rgb(255, 190, 190, 0.42f)}};
    // The first four stars are flat: each texel of the sprite gets the same colour, and they
    // differ in tint and alpha alone.
    for (std::size_t i = 0; i < points.size(); ++i)
        draw_sprite(
            sheet, star_sprites[i], [&](Canvas& c) { paint(c, [&](Vec2) { return points[i]; }); });
    draw_sprite(sheet, star_sprites[4], [](Canvas& c) {
        paint(c, [](Vec2 p) {
            // Distance counted in steps along the axes: 0 in the middle, 1 for the four direct
            // neighbours and 2 for the corners, which gives alphas of 1, 0.55 and 0.14.
            float d = std::abs(p.x - 1.5f) + std::abs(p.y - 1.5f);
            return d < 0.5f ? rgb(255, 255, 255) : rgb(215, 228, 255, d < 1.5f ? 0.55f : 0.14f);
        });
    });
    draw_sprite(sheet, star_sprites[5], [](Canvas& c) {
        const Vec2 centre{4.5f, 4.5f};
        paint(c, [&](Vec2 p) {
            Vec2 d = p - centre;
            float r2 = dot(d, d);
            float halo = 0.4f * std::exp(-r2 / 3.2f);
            // Each arm is a very narrow Gaussian across and a slow fall-off along. One texel off
            // the axis the Gaussian is already about 0.0002, so the arms are one texel wide.
            float spikes = 0.45f *
                (std::exp(-d.y * d.y / 0.12f) * std::exp(-std::abs(d.x) / 1.4f) +
                    std::exp(-d.x * d.x / 0.12f) * std::exp(-std::abs(d.y) / 1.4f));
            float core = std::exp(-r2 / 0.9f);
            // Near the centre the tint reaches pure white; the halo and arms stay bluish.
            Rgbaf c = mix(rgb(160, 190, 255), rgb(255, 255, 255), std::min(1.0f, core * 1.5f));
            c.a = std::min(1.0f, halo + spikes + core);
            return c;
        });
    });
    return sheet;
}

// ---------------------------------------------------------------------------------------------
// debug.png

// A cross, a square outline and a dot.
const TexelRect& debug_cross = debug_markers[0];
const TexelRect& debug_square = debug_markers[1];
const TexelRect& debug_dot = debug_markers[2];

Image make_debug()
{
    Image sheet(16, 16);
    const Rgbaf white = rgb(255, 255, 255);
    draw_sprite(sheet, debug_cross, [&](Canvas& c) {
        paint(c, [&](Vec2 p) {
            // Samples lie at half units, so these tests pick out exactly the column and the row at
            // 3.5, the middle of seven.
            return std::abs(p.x - 3.5f) < 0.5f || std::abs(p.y - 3.5f) < 0.5f ? white : Rgbaf{};
        });
    });
    draw_sprite(sheet, debug_square, [&](Canvas& c) {
        // With samples from 0.5 to 5.5 this is the outermost ring, one texel wide, of a 6 x 6
        // square.
        auto on_edge = [](Vec2 p) { return p.x < 1 || p.y < 1 || p.x > 5 || p.y > 5; };
        paint(c, [&](Vec2 p) { return on_edge(p) ? white : Rgbaf{}; });
    });
    draw_sprite(sheet, debug_dot, [&](Canvas& c) {
        paint(c, [&](Vec2 p) {
            float d = std::abs(p.x - 1.5f) + std::abs(p.y - 1.5f);
            return Rgbaf{white.r, white.g, white.b, d < 0.5f ? 1.0f : d < 1.5f ? 0.75f : 0.3f};
        });
    });
    return sheet;
}

// ---------------------------------------------------------------------------------------------
// font-8x8.png: codes 32 to 127, 16 cells a row; each glyph is 8 rows, bit 7 the leftmost texel.

const std::array<std::array<std::uint8_t, 8>, 96> glyphs{{
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, // space
    {0x10, 0x10, 0x10, 0x10, 0x10, 0x00, 0x10, 0x00}, // !
    {0x28, 0x28, 0x28, 0x00, 0x00, 0x00, 0x00, 0x00}, // "
    {0x28, 0x28, 0x7c, 0x28, 0x7c, 0x28, 0x28, 0x00}, // #
    {0x10, 0x3c, 0x50, 0x38, 0x14, 0x78, 0x10, 0x00}, // $
    {0x60, 0x64, 0x08, 0x10, 0x20, 0x4c, 0x0c, 0x00}, // %
    {0x30, 0x48, 0x50, 0x20, 0x54, 0x48, 0x34, 0x00}, // &
    {0x10, 0x10, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00}, // '
    {0x08, 0x10, 0x20, 0x20, 0x20, 0x10, 0x08, 0x00}, // (
    {0x20, 0x10, 0x08, 0x08, 0x08, 0x10, 0x20, 0x00}, // )
    {0x00, 0x10, 0x54, 0x38, 0x54, 0x10, 0x00, 0x00}, // *
    {0x00, 0x10, 0x10, 0x7c, 0x10, 0x10, 0x00, 0x00}, // +
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x30, 0x10, 0x20}, // ,
    {0x00, 0x00, 0x00, 0x7c, 0x00, 0x00, 0x00, 0x00}, // -
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x30, 0x30, 0x00}, // .
    {0x04, 0x04, 0x08, 0x10, 0x20, 0x40, 0x40, 0x00}, // /
    {0x38, 0x44, 0x4c, 0x54, 0x64, 0x44, 0x38, 0x00}, // 0
    {0x10, 0x30, 0x10, 0x10, 0x10, 0x10, 0x38, 0x00}, // 1
    {0x38, 0x44, 0x04, 0x08, 0x10, 0x20, 0x7c, 0x00}, // 2
    {0x7c, 0x08, 0x10, 0x08, 0x04, 0x44, 0x38, 0x00}, // 3
    {0x08, 0x18, 0x28, 0x48, 0x7c, 0x08, 0x08, 0x00}, // 4
    {0x7c, 0x40, 0x78, 0x04, 0x04, 0x44, 0x38, 0x00}, // 5
    {0x18, 0x20, 0x40, 0x78, 0x44, 0x44, 0x38, 0x00}, // 6
    {0x7c, 0x04, 0x08, 0x10, 0x20, 0x20, 0x20, 0x00}, // 7
    {0x38, 0x44, 0x44, 0x38, 0x44, 0x44, 0x38, 0x00}, // 8
    {0x38, 0x44, 0x44, 0x3c, 0x04, 0x08, 0x30, 0x00}, // 9
    {0x00, 0x30, 0x30, 0x00, 0x30, 0x30, 0x00, 0x00}, // :
    {0x00, 0x30, 0x30, 0x00, 0x30, 0x10, 0x20, 0x00}, // ;
    {0x04, 0x08, 0x10, 0x20, 0x10, 0x08, 0x04, 0x00}, // <
    {0x00, 0x00, 0x7c, 0x00, 0x7c, 0x00, 0x00, 0x00}, // =
    {0x40, 0x20, 0x10, 0x08, 0x10, 0x20, 0x40, 0x00}, // >
    {0x38, 0x44, 0x04, 0x08, 0x10, 0x00, 0x10, 0x00}, // ?
    {0x38, 0x44, 0x5c, 0x54, 0x5c, 0x40, 0x3c, 0x00}, // @
    {0x38, 0x44, 0x44, 0x44, 0x7c, 0x44, 0x44, 0x00}, // A
    {0x78, 0x44, 0x44, 0x78, 0x44, 0x44, 0x78, 0x00}, // B
    {0x38, 0x44, 0x40, 0x40, 0x40, 0x44, 0x38, 0x00}, // C
    {0x70, 0x48, 0x44, 0x44, 0x44, 0x48, 0x70, 0x00}, // D
    {0x7c, 0x40, 0x40, 0x78, 0x40, 0x40, 0x7c, 0x00}, // E
    {0x7c, 0x40, 0x40, 0x78, 0x40, 0x40, 0x40, 0x00}, // F
    {0x38, 0x44, 0x40, 0x5c, 0x44, 0x44, 0x3c, 0x00}, // G
    {0x44, 0x44, 0x44, 0x7c, 0x44, 0x44, 0x44, 0x00}, // H
    {0x38, 0x10, 0x10, 0x10, 0x10, 0x10, 0x38, 0x00}, // I
    {0x1c, 0x08, 0x08, 0x08, 0x08, 0x48, 0x30, 0x00}, // J
    {0x44, 0x48, 0x50, 0x60, 0x50, 0x48, 0x44, 0x00}, // K
    {0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x7c, 0x00}, // L
    {0x44, 0x6c, 0x54, 0x54, 0x44, 0x44, 0x44, 0x00}, // M
    {0x44, 0x44, 0x64, 0x54, 0x4c, 0x44, 0x44, 0x00}, // N
    {0x38, 0x44, 0x44, 0x44, 0x44, 0x44, 0x38, 0x00}, // O
    {0x78, 0x44, 0x44, 0x78, 0x40, 0x40, 0x40, 0x00}, // P
    {0x38, 0x44, 0x44, 0x44, 0x54, 0x48, 0x34, 0x00}, // Q
    {0x78, 0x44, 0x44, 0x78, 0x50, 0x48, 0x44, 0x00}, // R
    {0x3c, 0x40, 0x40, 0x38, 0x04, 0x04, 0x78, 0x00}, // S
    {0x7c, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x00}, // T
    {0x44, 0x44, 0x44, 0x44, 0x44, 0x44, 0x38, 0x00}, // U
    {0x44, 0x44, 0x44, 0x44, 0x44, 0x28, 0x10, 0x00}, // V
    {0x44, 0x44, 0x44, 0x54, 0x54, 0x54, 0x28, 0x00}, // W
    {0x44, 0x44, 0x28, 0x10, 0x28, 0x44, 0x44, 0x00}, // X
    {0x44, 0x44, 0x28, 0x10, 0x10, 0x10, 0x10, 0x00}, // Y
    {0x7c, 0x04, 0x08, 0x10, 0x20, 0x40, 0x7c, 0x00}, // Z
    {0x38, 0x20, 0x20, 0x20, 0x20, 0x20, 0x38, 0x00}, // [
    {0x40, 0x40, 0x20, 0x10, 0x08, 0x04, 0x04, 0x00}, // backslash
    {0x38, 0x08, 0x08, 0x08, 0x08, 0x08, 0x38, 0x00}, // ]
    {0x10, 0x28, 0x44, 0x00, 0x00, 0x00, 0x00, 0x00}, // ^
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x7c}, // _
    {0x20, 0x10, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00}, // `
    {0x00, 0x00, 0x38, 0x04, 0x3c, 0x44, 0x3c, 0x00}, // a
    {0x40, 0x40, 0x58, 0x64, 0x44, 0x44, 0x78, 0x00}, // b
    {0x00, 0x00, 0x38, 0x40, 0x40, 0x44, 0x38, 0x00}, // c
    {0x04, 0x04, 0x34, 0x4c, 0x44, 0x44, 0x3c, 0x00}, // d
    {0x00, 0x00, 0x38, 0x44, 0x7c, 0x40, 0x38, 0x00}, // e
    {0x18, 0x24, 0x20, 0x70, 0x20, 0x20, 0x20, 0x00}, // f
    {0x00, 0x00, 0x3c, 0x44, 0x44, 0x3c, 0x04, 0x38}, // g
    {0x40, 0x40, 0x58, 0x64, 0x44, 0x44, 0x44, 0x00}, // h
    {0x10, 0x00, 0x30, 0x10, 0x10, 0x10, 0x38, 0x00}, // i
    {0x08, 0x00, 0x18, 0x08, 0x08, 0x08, 0x48, 0x30}, // j
    {0x40, 0x40, 0x48, 0x50, 0x60, 0x50, 0x48, 0x00}, // k
    {0x30, 0x10, 0x10, 0x10, 0x10, 0x10, 0x38, 0x00}, // l
    {0x00, 0x00, 0x68, 0x54, 0x54, 0x44, 0x44, 0x00}, // m
    {0x00, 0x00, 0x58, 0x64, 0x44, 0x44, 0x44, 0x00}, // n
    {0x00, 0x00, 0x38, 0x44, 0x44, 0x44, 0x38, 0x00}, // o
    {0x00, 0x00, 0x78, 0x44, 0x44, 0x78, 0x40, 0x40}, // p
    {0x00, 0x00, 0x3c, 0x44, 0x44, 0x3c, 0x04, 0x04}, // q
    {0x00, 0x00, 0x58, 0x64, 0x40, 0x40, 0x40, 0x00}, // r
    {0x00, 0x00, 0x3c, 0x40, 0x38, 0x04, 0x78, 0x00}, // s
    {0x20, 0x20, 0x70, 0x20, 0x20, 0x24, 0x18, 0x00}, // t
    {0x00, 0x00, 0x44, 0x44, 0x44, 0x4c, 0x34, 0x00}, // u
    {0x00, 0x00, 0x44, 0x44, 0x44, 0x28, 0x10, 0x00}, // v
    {0x00, 0x00, 0x44, 0x44, 0x54, 0x54, 0x28, 0x00}, // w
    {0x00, 0x00, 0x44, 0x28, 0x10, 0x28, 0x44, 0x00}, // x
    {0x00, 0x00, 0x44, 0x44, 0x44, 0x3c, 0x04, 0x38}, // y
    {0x00, 0x00, 0x7c, 0x08, 0x10, 0x20, 0x7c, 0x00}, // z
    {0x0c, 0x10, 0x10, 0x20, 0x10, 0x10, 0x0c, 0x00}, // {
    {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x00}, // |
    {0x60, 0x10, 0x10, 0x08, 0x10, 0x10, 0x60, 0x00}, // }
    {0x00, 0x00, 0x32, 0x4c, 0x00, 0x00, 0x00, 0x00}, // ~
    {0x54, 0xa8, 0x54, 0xa8, 0x54, 0xa8, 0x54, 0x00}, // DEL
}};

Image make_font()
{
    // Sixteen cells of 8 texels across and six rows of them down hold the 96 glyphs.
    Image sheet(128, 48);
    for (int code = 0; code < 96; ++code)
        for (int row = 0; row < 8; ++row)
            for (int col = 0; col < 8; ++col)
                if (glyphs[static_cast<std::size_t>(code)][static_cast<std::size_t>(row)] &
                    (0x80 >> col)) {
                    // The table starts at the space, code 32. 'A' is code 65, so entry 33: with 16
                    // cells a row that is column 1, row 2, and its cell begins 8 texels right of
                    // and 16 below the font's corner.
                    std::uint8_t* t = sheet.texel(game_font.img_x + code % game_font.grid_w * game_font.char_w + col,
                        game_font.img_y + code / game_font.grid_w * game_font.char_h + row);
                    // Set texels are opaque white; the others keep the transparent black of a new
                    // image.
                    t[0] = t[1] = t[2] = t[3] = 255;
                }
    return sheet;
}

// ---------------------------------------------------------------------------------------------
// contact_sheet.png: the sheets at four times their size over a dark checker board.

struct Placement {
    // Not owned: the image must outlive the placement.
    const Image* image;
    // The corner of the enlarged picture; its frame lies one texel further out.
    int x, y;
};

void checker_board(Image& sheet)
{
    for (int y = 0; y < sheet.height; ++y)
        for (int x = 0; x < sheet.width; ++x) {
            std::uint8_t* t = sheet.texel(x, y);
            // Squares of 8 texels: at (8, 0) the sum is 1 and the texel is the lighter 34, at (8,
            // 8) it is 2 and the darker 24.
            t[0] = t[1] = t[2] = ((x / 8 + y / 8) % 2) ? 34 : 24;
            t[3] = 255;
        }
}

// Composites one sheet, enlarged texel by texel, inside a thin frame that marks its bounds.
void blit_zoomed(Image& sheet, const Placement& p, int zoom)
{
    const Image& image = *p.image;
    const int w = image.width * zoom;
    const int h = image.height * zoom;
    // From -1 to w and h inclusive, to take in the frame. A placement therefore needs a texel of
    // room on all four sides, or the writes leave the sheet.
    for (int y = -1; y <= h; ++y)
        for (int x = -1; x <= w; ++x) {
            std::uint8_t* out = sheet.texel(p.x + x, p.y + y);
            if (x < 0 || y < 0 || x == w || y == h) {
                out[0] = out[1] = out[2] = 90;
                continue;
            }
            // Integer division repeats each source texel: at zoom 4, x from 0 to 3 reads column 0.
            const std::uint8_t* in =
                &image.rgba[static_cast<std::size_t>(((y / zoom) * image.width + x / zoom) * 4)];
            // Straight-alpha blending in integers; the 127 rounds to the nearest. White at alpha
            // 128 over 24 is (32640 + 3048 + 127) / 255 = 140. Alpha is left alone, as the checker
            // board below is opaque.
            for (int k = 0; k < 3; ++k)
                out[k] =
                    static_cast<std::uint8_t>((in[k] * in[3] + out[k] * (255 - in[3]) + 127) / 255);
        }
}

Image make_contact_sheet(std::span<const Placement> placements, int width, int height)
{
    Image sheet(width, height);
    checker_board(sheet);
    for (const Placement& p : placements) blit_zoomed(sheet, p, 4);
    return sheet;
}

// ---------------------------------------------------------------------------------------------
// shieldfall-<size>.png and shieldfall.ico: the icon, the player's ship drawn again at each size
// on a dark round badge ringed by a shield's glow, so that it reads on light and dark panels.

// The sizes of the icon set, smallest first: the icon theme's, the window's and the .ico's
// (window_icon_sizes in CMakeLists.txt names the same).
constexpr std::array<int, 6> icon_sizes{16, 32, 48, 64, 128, 256};

// The badge in the drawing units of the ship: centred on the ship, wide enough for its wings.
constexpr Vec2 badge_centre{19.0f, 12.0f};
// The farthest point of the hull's outline, the wing tip at (9.2, 1.5), is about 14.4 units from
// the badge's centre, so the ship stays inside.
constexpr float badge_radius = 16.0f;

void draw_badge(Canvas& c)
{
    const Polygon disc = circle(badge_centre, badge_radius);
    auto in_disc = [&](Vec2 q) { return disc.contains(q); };
    fill(c, in_disc, [&](Vec2 p) {
        return mix(rgb(30, 48, 100), rgb(6, 10, 28), length(p - badge_centre) / badge_radius);
    });
    // The ring stays a texel wide or more at the smallest sizes.
    const float ring = std::max(1.3f, 1.1f * c.texel);
    auto on_ring = [&](Vec2 q) { return in_disc(q) && disc.edge_distance(q) < ring; };
    fill(c, on_ring, [](Vec2) { return rgb(110, 190, 255); });
    paint(c, [&](Vec2 p) {
        // The distance inward from the ring's inner edge. The glow is strongest there, falls to
        // about 0.37 of that every 2 units, and is cut to nothing on the ring and outside the
        // badge.
        float inside = badge_radius - ring - length(p - badge_centre);
        Rgbaf glow_colour = rgb(60, 140, 255);
        glow_colour.a = inside > 0 ? 0.45f * std::exp(-inside / 2.0f) : 0.0f;
        return glow_colour;
    });
}

Image make_icon(int size)
{
    Canvas canvas(size, size);
    // The badge's diameter of 32 plus half a unit of margin on each side, so its smoothed edge is
    // not clipped.
    const float side = 2 * badge_radius + 1.0f;
    // Scales the drawing itself, so each icon is painted at its own resolution instead of being
    // shrunk from a larger one. At 256 texels one texel is 33 / 256 = 0.13 units.
    canvas.texel = side / static_cast<float>(size);
    canvas.origin = {badge_centre.x - side / 2, badge_centre.y - side / 2};
    // The badge goes under the ship; the other way round it would hide it.
    draw_badge(canvas);
    draw_player_body(canvas);
    Image icon(size, size);
    place(icon, TexelRect{0, 0, size, size}, canvas);
    return icon;
}

// The callback through which stb_image_write hands over encoded bytes; `context` is the vector
// given by png_bytes. It appends, so the data may come in several pieces.
void append_png(void* context, void* data, int size)
{
    auto* bytes = static_cast<std::vector<std::uint8_t>*>(context);
    const auto* begin = static_cast<const std::uint8_t*>(data);
    bytes->insert(bytes->end(), begin, begin + size);
}

std::vector<std::uint8_t> png_bytes(const Image& image)
{
    std::vector<std::uint8_t> bytes;
    stbi_write_png_to_func(
        append_png, &bytes, image.width, image.height, 4, image.rgba.data(), image.width * 4);
    return bytes;
}

// Low byte first, as the icon format wants, whatever the machine's own byte order. Bits above the
// sixteenth are dropped.
void put_u16(std::vector<std::uint8_t>& out, unsigned value)
{
    out.push_back(static_cast<std::uint8_t>(value & 0xff));
    out.push_back(static_cast<std::uint8_t>(value >> 8 & 0xff));
}

void put_u32(std::vector<std::uint8_t>& out, std::size_t value)
{
    put_u16(out, static_cast<unsigned>(value & 0xffff));
    put_u16(out, static_cast<unsigned>(value >> 16 & 0xffff));
}

// An icon image as a 32-bit device-independent bitmap: the header (twice the height, for the
// colour rows and the mask), BGRA rows from the bottom, then the 1-bit mask of the transparent
// texels, each row padded to four bytes.
std::vector<std::uint8_t> dib_bytes(const Image& image)
{
    // One bit a texel, rounded up to whole groups of 32 bits: a width of 16 takes 4 bytes, and 48
    // takes 8 although its bits fill just 6.
    const std::size_t mask_row = static_cast<std::size_t>((image.width + 31) / 32 * 4);
    const std::size_t colour_size = static_cast<std::size_t>(image.width * image.height * 4);
    std::vector<std::uint8_t> out;
    // The header's own size in bytes; the fields must follow in exactly this order.
    put_u32(out, 40);
    put_u32(out, static_cast<std::size_t>(image.width));
    put_u32(out, static_cast<std::size_t>(image.height * 2));
    put_u16(out, 1);
    put_u16(out, 32);
    put_u32(out, 0);
    // Colour rows and mask together: for 16 x 16 that is 1024 + 4 * 16 = 1088 bytes, or 1128 with
    // the header.
    put_u32(out, colour_size + mask_row * static_cast<std::size_t>(image.height));
    for (int i = 0; i < 4; ++i) put_u32(out, 0);
    // y is signed on purpose: the loop ends when it passes below 0.
    for (int y = image.height - 1; y >= 0; --y)
        for (int x = 0; x < image.width; ++x) {
            const std::uint8_t* t = &image.rgba[static_cast<std::size_t>((y * image.width + x) * 4)];
            out.insert(out.end(), {t[2], t[1], t[0], t[3]});
        }
    for (int y = image.height - 1; y >= 0; --y) {
        std::vector<std::uint8_t> row(mask_row, 0);
        // A set bit means transparent, the leftmost texel in the highest bit: x = 10 sets 0x20 in
        // byte 1. Only an alpha of exactly 0 counts, so smoothed edge texels stay visible.
        for (int x = 0; x < image.width; ++x)
            if (image.rgba[static_cast<std::size_t>((y * image.width + x) * 4 + 3)] == 0)
                row[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

// The Windows icon file: its directory, then each image, the largest as PNG (as Windows keeps
// 256 x 256 icons), the others as bitmaps, which every icon reader takes.
std::vector<std::uint8_t> ico_bytes(std::span<const Image> icons)
{
    // The images are encoded before the directory is written, because each entry states its
    // image's size and position.
    std::vector<std::vector<std::uint8_t>> images;
    for (const Image& icon : icons)
        images.push_back(icon.width >= 256 ? png_bytes(icon) : dib_bytes(icon));
    std::vector<std::uint8_t> out;
    put_u16(out, 0);
    put_u16(out, 1);
    put_u16(out, static_cast<unsigned>(icons.size()));
    // The first image follows the 6-byte header and 16 bytes for each entry: with six icons it
    // starts at 6 + 96 = 102.
    std::size_t offset = 6 + 16 * icons.size();
    for (std::size_t i = 0; i < icons.size(); ++i) {
        // 0 stands for 256.
        out.push_back(static_cast<std::uint8_t>(icons[i].width & 0xff));
        out.push_back(static_cast<std::uint8_t>(icons[i].height & 0xff));
        out.push_back(0);
        out.push_back(0);
        put_u16(out, 1);
        put_u16(out, 32);
        put_u32(out, images[i].size());
        put_u32(out, offset);
        // Holds only as long as the images are appended below in the same order and with nothing
        // between them. After a first image of 1128 bytes the second starts at 1230.
        offset += images[i].size();
    }
    for (const std::vector<std::uint8_t>& image : images) out.insert(out.end(), image.begin(), image.end());
    return out;
}

bool write_file(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    bool ok = file != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose stands before `ok` so that the file is closed even after a short write. Its own
    // result counts too, since buffered bytes may fail to reach the disk only then.
    ok = file != nullptr && std::fclose(file) == 0 && ok;
    if (!ok) std::fprintf(stderr, "make_images: cannot write %s\n", path.c_str());
    return ok;
}

bool write_png(const std::string& path, const Image& image)
{
    if (stbi_write_png(
            path.c_str(), image.width, image.height, 4, image.rgba.data(), image.width * 4))
        return true;
    std::fprintf(stderr, "make_images: cannot write %s\n", path.c_str());
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_images OUT_DIR\n");
        return 2;
    }
    // The folder must exist already; opening a file in it does not create it.
    const std::string dir = std::string(argv[1]) + "/";
    const Image debug = make_debug();
    const Image background = make_background();
    const Image ships = make_ships();
    const Image bullets = make_bullets();
    const Image font = make_font();
    // Each sheet takes four times its size: ships, 64 x 128 at (8, 8), ends at (264, 520) and so
    // leaves room for its frame in the 800 x 528 picture. A larger sheet needs new positions here.
    const std::array<Placement, 5> layout{{{&ships, 8, 8}, {&font, 280, 8}, {&background, 280, 216},
        {&bullets, 424, 216}, {&debug, 504, 216}}};
    bool ok = write_png(dir + "debug.png", debug) &&
        write_png(dir + "background.png", background) && write_png(dir + "ships.png", ships) &&
        write_png(dir + "bullets.png", bullets) && write_png(dir + "font-8x8.png", font) &&
        write_png(dir + "contact_sheet.png", make_contact_sheet(layout, 800, 528));
    std::vector<Image> icons;
    for (int size : icon_sizes) {
        icons.push_back(make_icon(size));
        // The icon is kept for the .ico file as well. After a failed write the remaining icons are
        // still drawn but no longer written.
        ok = ok && write_png(dir + "shieldfall-" + std::to_string(size) + ".png", icons.back());
    }
    // The directory lists the icons in the order of icon_sizes, from the same images as the PNG
    // files.
    ok = ok && write_file(dir + "shieldfall.ico", ico_bytes(icons));
    return ok ? 0 : 1;
}
