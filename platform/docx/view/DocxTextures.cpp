/*
 * Draws 24 seamless texture tiles from arithmetic alone and recognises them again by their PNG
 * bytes. tile() asks texel() for the colour of each pixel; texel() blends fixed colours by weights
 * taken from noise, sine waves and scattered points, and channel() rounds the result to bytes.
 * png() encodes a tile, and presetOf() compares a picture with those encodings, which it keeps in
 * a static array once made. Because of that comparison, changing a seed, colour or formula also
 * changes which pictures count as presets. isFillPicture() stands apart and tests whether given
 * bytes are a usable picture.
 */
#include "platform/docx/view/DocxTextures.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace DocxTextures {

namespace {

// Tied to more than the image size: presetOf() matches a PNG header with this width and height,
// and the 8 and 16 pixel cells in texel() divide it evenly, so they meet at the edges.
constexpr int TileSize = 128;
constexpr int DotsPerMeter96 = 3780; // 96 dots per inch
constexpr qint64 MaxPictureBytes = 64LL * 1024 * 1024;
constexpr qint64 MaxPicturePixels = 100LL * 1000 * 1000;
constexpr float Tau = 6.28318531f;

// The position is the preset number less one and must agree with the cases of texel(). A list
// shorter than Count would still compile, leaving null pointers at the end.
const std::array<const char *, Count> Names = {
    "Papyrus",       "Canvas",          "Denim",           "WovenMat",    "WaterDroplets", "PaperBag",
    "FishFossil",    "Sand",            "GreenMarble",     "WhiteMarble", "BrownMarble",   "Granite",
    "Newsprint",     "RecycledPaper",   "Parchment",       "Stationery",  "BlueTissuePaper",
    "PinkTissuePaper", "PurpleMesh",    "Bouquet",         "Cork",        "Walnut",        "Oak",
    "MediumWood"};

// Channels run from 0 to 255 but stay fractional through all the blending; channel() rounds them
// once at the end.
struct Rgb
{
    float r, g, b;
};

// The clamp lets callers pass weights that overshoot: Papyrus with t = 0.9 asks for (0.9 - 0.25) *
// 1.8 = 1.17 and gets plain b.
Rgb mix(Rgb a, Rgb b, float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Rgb scaled(Rgb c, float f)
{
    return {c.r * f, c.g * f, c.b * f};
}

// Integer hashing keeps every tile the same on every machine.
quint32 hash(quint32 x, quint32 y, quint32 seed)
{
    // Unsigned arithmetic wraps modulo 2^32 by definition, so overflow here is intended and gives
    // the same result everywhere.
    quint32 h = x * 374761393u + y * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

float unit(quint32 h)
{
    // Takes the low 24 bits, which a float holds exactly. Both ends are reachable: 0xFFFFFF gives
    // 1.0.
    return float(h & 0xFFFFFF) / float(0xFFFFFF);
}

int wrap(int v, int period)
{
    // The remainder of a negative number is negative in C++: -1 % 16 is -1, which becomes 15, the
    // last cell on the opposite side.
    const int m = v % period;
    return m < 0 ? m + period : m;
}

float lattice(int x, int y, int px, int py, quint32 seed)
{
    return unit(hash(quint32(wrap(x, px)), quint32(wrap(y, py)), seed));
}

float smooth(float t)
{
    // The slope is zero at 0 and 1, so neighbouring noise cells join without a visible crease.
    return t * t * (3 - 2 * t);
}

/// Value noise with px by py cells across the tile, repeating at its edges; x and y in [0, 1).
float noise(float x, float y, int px, int py, quint32 seed)
{
    const float u = x * float(px);
    const float v = y * float(py);
    const int iu = int(std::floor(u));
    const int iv = int(std::floor(v));
    const float fu = smooth(u - float(iu));
    const float fv = smooth(v - float(iv));
    // The corner at iu + 1 may equal px; lattice() wraps it to column 0, which makes the right
    // edge run into the left one.
    const float a = lattice(iu, iv, px, py, seed);
    const float b = lattice(iu + 1, iv, px, py, seed);
    const float c = lattice(iu, iv + 1, px, py, seed);
    const float d = lattice(iu + 1, iv + 1, px, py, seed);
    return (a + (b - a) * fu) + ((c + (d - c) * fu) - (a + (b - a) * fu)) * fv;
}

/// Octaves of noise, each twice as fine, in [0, 1].
float fbm(float x, float y, int px, int py, int octaves, quint32 seed)
{
    float sum = 0, total = 0, amplitude = 1;
    for (int o = 0; o < octaves; ++o) {
        // Doubling whole cell counts keeps each octave periodic over the tile, and the shifted
        // seed stops octaves from repeating one another's values.
        sum += amplitude * noise(x, y, px << o, py << o, seed + quint32(o) * 7919u);
        total += amplitude;
        amplitude *= 0.5f;
    }
    // Dividing by the summed amplitudes brings the result back to 0 to 1; three octaves add up to
    // 1 + 0.5 + 0.25 = 1.75.
    return sum / total;
}

/// Distance to the nearest of the tile's points, shortest way round its edges, in tile units.
float nearestPoint(float x, float y, int cells, quint32 seed, float *cellValue = nullptr)
{
    const int cx = int(x * float(cells));
    const int cy = int(y * float(cells));
    float best = 10;
    // Each cell holds one point, so the search covers the pixel's own cell and its eight
    // neighbours, where a closer point may lie.
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const int gx = cx + dx, gy = cy + dy;
            // The hash uses the wrapped cell but the position below uses the unwrapped one. With
            // 16 cells, column -1 gets the point of column 15, placed just left of the tile.
            const quint32 h = hash(quint32(wrap(gx, cells)), quint32(wrap(gy, cells)), seed);
            const float px = (float(gx) + unit(h)) / float(cells);
            // Rotating the hash by 8 bits yields a second coordinate from the same number.
            const float py = (float(gy) + unit(h >> 8 | h << 24)) / float(cells);
            const float d = std::hypot(px - x, py - y);
            if (d < best) {
                best = d;
                if (cellValue)
                    *cellValue = unit(h * 2654435761u);
            }
        }
    }
    // Converts the distance to cell widths, so a threshold such as Cork's 0.55 means the same at
    // any cell count.
    return best * float(cells);
}

Rgb marble(float x, float y, Rgb dark, Rgb light, Rgb vein, quint32 seed)
{
    const Rgb base = mix(dark, light, fbm(x, y, 4, 4, 5, seed));
    // Whole factors of x and y make the stripes close at the tile edges; the noise term bends them
    // by up to 7 radians.
    const float s = std::abs(std::sin(Tau * (2 * x + y) + 7 * fbm(x, y, 3, 3, 5, seed + 11)));
    // The high power keeps veins thin: s = 0 gives a weight of 0.9, s = 0.1 about 0.31, and s =
    // 0.5 almost nothing.
    return mix(base, vein, std::pow(1 - s, 10.0f) * 0.9f);
}

Rgb wood(float x, float y, Rgb dark, Rgb light, int rings, quint32 seed)
{
    // Fewer cells along x than along y stretch the noise, so the grain runs horizontally. It
    // shifts the rings below by up to 2.5 periods, and rings must be whole for them to meet at the
    // top and bottom.
    const float grain = fbm(x, y, 2, 8, 4, seed);
    const float ring = 0.5f + 0.5f * std::sin(Tau * (float(rings) * y + 2.5f * grain));
    const float fibre = fbm(x, y, 4, 64, 3, seed + 5);
    return mix(dark, light, 0.65f * std::pow(ring, 0.6f) + 0.35f * fibre);
}

Rgb tissue(float x, float y, Rgb dark, Rgb light, quint32 seed)
{
    // Folds the noise about its middle: 0.5 becomes a ridge of 1, while 0 and 1 both fall to 0,
    // leaving crease-like lines.
    const float ridge = 1 - std::abs(2 * fbm(x, y, 4, 4, 5, seed) - 1);
    return mix(dark, light, std::pow(ridge, 2.0f) * 0.8f + 0.2f * fbm(x, y, 16, 16, 2, seed + 3));
}

/// Droplets or flowers: the nearest of count discs whose centres repeat round the tile.
struct Disc
{
    float x, y, radius;
    int kind;
};

// The different second hash arguments give position, radius and kind unrelated values for the same
// i. kinds must be above zero, as it is a divisor, and kind stays below it.
std::vector<Disc> discs(int count, float minRadius, float maxRadius, int kinds, quint32 seed)
{
    std::vector<Disc> out;
    for (int i = 0; i < count; ++i) {
        const quint32 h = hash(quint32(i), 17, seed);
        out.push_back({unit(h), unit(hash(quint32(i), 29, seed)),
                       minRadius + (maxRadius - minRadius) * unit(hash(quint32(i), 41, seed)),
                       int(hash(quint32(i), 53, seed) % quint32(kinds))});
    }
    return out;
}

Rgb droplets(float x, float y)
{
    static const std::vector<Disc> drops = discs(22, 0.03f, 0.09f, 1, 5);
    Rgb c = mix({105, 135, 160}, {165, 190, 205}, fbm(x, y, 4, 4, 4, 1));
    for (const Disc &d : drops) {
        // Subtracting the rounded difference takes the shortest way round the tile: x = 0.95 and a
        // centre at 0.05 give 0.9 - 1 = -0.1, so a drop cut by one edge continues at the other.
        const float dx = x - d.x - std::round(x - d.x), dy = y - d.y - std::round(y - d.y);
        const float r = std::hypot(dx, dy) / d.radius;
        if (r >= 1)
            continue;
        c = mix(c, {70, 100, 125}, 0.5f * std::pow(r, 6.0f) + 0.15f); // darker rim
        // The highlight is centred 0.35 of a radius up and to the left, and fades out at 1 / 3.5,
        // about 0.29 of a radius.
        const float hx = dx / d.radius + 0.35f, hy = dy / d.radius + 0.35f;
        c = mix(c, {245, 250, 255}, std::max(0.0f, 1 - std::hypot(hx, hy) * 3.5f)); // highlight
    }
    return c;
}

Rgb bouquet(float x, float y)
{
    // The kind count of 4 must match the number of petal colours, since kind indexes that array.
    static const std::vector<Disc> flowers = discs(14, 0.04f, 0.07f, 4, 9);
    static const Rgb petals[] = {{200, 40, 60}, {235, 195, 50}, {80, 100, 190}, {225, 120, 170}};
    Rgb c = mix({225, 222, 200}, {242, 240, 228}, fbm(x, y, 8, 8, 3, 4));
    for (const Disc &f : flowers) {
        const float dx = x - f.x - std::round(x - f.x), dy = y - f.y - std::round(y - f.y);
        const float angle = std::atan2(dy, dx);
        const float r = std::hypot(dx, dy);
        // A leaf beside each flower.
        const float lx = dx - f.radius * 1.1f, ly = dy + f.radius * 0.9f;
        // Scaling lx by 1.8 narrows the circle into an upright leaf. It is painted before the
        // petals so that they cover it where they overlap.
        if (std::hypot(lx * 1.8f, ly) < f.radius * 0.7f)
            c = mix({60, 120, 50}, {90, 150, 70}, fbm(x, y, 16, 16, 2, 6));
        // The cosine makes five petals, with kind turning them. The outline varies from 0.3 to 1.0
        // of the radius, so the division below has no zero divisor and the centre of 0.22 stays
        // inside the flower.
        const float edge = f.radius * (0.65f + 0.35f * std::cos(5 * angle + float(f.kind)));
        if (r < edge)
            c = mix(petals[f.kind], {255, 255, 255}, 0.3f * r / edge);
        if (r < f.radius * 0.22f)
            c = {240, 210, 80};
    }
    return c;
}

// x and y are the pixel position divided by the tile size, for noise and waves; px and py are
// whole pixels, for patterns that must line up with the grid.
Rgb texel(int texture, float x, float y, int px, int py)
{
    switch (texture) {
    case 1: { // Papyrus: crossed layers of fibre
        const float t = 0.6f * fbm(x, y, 2, 32, 4, 1) + 0.4f * fbm(x, y, 32, 2, 4, 2);
        return mix({190, 160, 100}, {236, 218, 170}, (t - 0.25f) * 1.8f);
    }
    case 2: { // Canvas: fine even threads
        // 32 waves over 128 pixels make a period of four, so the sine takes the values 0, 1, 0, -1
        // along a row.
        const float w = 0.5f + 0.25f * std::sin(Tau * 32 * x) + 0.25f * std::sin(Tau * 32 * y);
        return mix({168, 158, 138}, {230, 222, 204}, 0.55f * w + 0.45f * fbm(x, y, 8, 8, 4, 3));
    }
    case 3: { // Denim: diagonal twill
        const float t = 0.5f + 0.5f * std::sin(Tau * (24 * x + 24 * y));
        return mix({38, 58, 108}, {112, 138, 184}, 0.45f * t + 0.55f * fbm(x, y, 16, 16, 3, 4));
    }
    case 4: { // WovenMat: strands crossing in squares
        const int cx = px / 16, cy = py / 16;
        const float fx = float(px % 16) / 16, fy = float(py % 16) / 16;
        // Alternate 16-pixel squares turn their strands by 90 degrees. Eight squares a side, an
        // even number, let the checkerboard continue across the tile edge.
        const float across = (cx + cy) % 2 ? fy : fx;
        // Splits a square into three strands, each dark at its borders and brightest in the
        // middle: fx = 0.5 gives 1.5, a fraction of 0.5 and a sine of 1.
        const float strand = std::sin(3.14159265f * (across * 3 - std::floor(across * 3)));
        return mix({150, 115, 60}, {232, 200, 138}, 0.75f * strand + 0.25f * fbm(x, y, 16, 16, 2, 5));
    }
    case 5:
        return droplets(x, y);
    case 6: // PaperBag: kraft paper
        return mix({146, 106, 66}, {204, 164, 118}, 0.7f * fbm(x, y, 8, 8, 4, 6) + 0.3f * fbm(x, y, 64, 4, 2, 7));
    case 7: { // FishFossil: stone with dark ridges
        const Rgb stone = mix({178, 162, 130}, {222, 208, 178}, fbm(x, y, 4, 4, 5, 8));
        const float ridge = 1 - std::abs(2 * fbm(x, y, 3, 3, 4, 9) - 1);
        return mix(stone, {110, 95, 70}, std::pow(ridge, 12.0f));
    }
    case 8: { // Sand: fine grains
        const float grain = unit(hash(quint32(px), quint32(py), 10));
        return mix({196, 170, 120}, {242, 222, 178}, 0.6f * fbm(x, y, 8, 8, 3, 11) + 0.4f * grain);
    }
    case 9:
        return marble(x, y, {18, 66, 42}, {52, 112, 78}, {205, 232, 214}, 12);
    case 10:
        return marble(x, y, {218, 218, 214}, {252, 252, 250}, {128, 128, 136}, 13);
    case 11:
        return marble(x, y, {104, 56, 32}, {152, 92, 56}, {232, 204, 162}, 14);
    case 12: { // Granite: grains of four minerals
        float g = 0; // crystals of irregular shape rather than square blocks
        nearestPoint(x, y, 40, 15, &g);
        // The thresholds set the shares of the minerals, roughly 35, 35, 20 and 10 per cent of the
        // cells.
        const Rgb mineral = g < 0.35f ? Rgb{70, 70, 74} : g < 0.7f ? Rgb{170, 168, 165} : g < 0.9f ? Rgb{196, 150, 140}
                                                                                         : Rgb{25, 25, 28};
        const float grain = unit(hash(quint32(px), quint32(py), 31));
        return mix(mineral, {150, 150, 150}, 0.25f * fbm(x, y, 8, 8, 3, 16) + 0.15f * grain);
    }
    case 13: { // Newsprint: grey paper with lines of type
        Rgb c = mix({200, 200, 195}, {226, 226, 220}, fbm(x, y, 16, 16, 3, 17));
        const int row = py % 8;
        // Inks four pixel rows of every eight. The noise is sampled by line number rather than by
        // pixel row, so a mark keeps its shape through all four rows.
        if (row >= 2 && row <= 5 && fbm(x, float(py / 8) / 16, 24, 16, 2, 18) > 0.5f)
            c = mix(c, {120, 120, 120}, 0.6f);
        return c;
    }
    case 14: { // RecycledPaper: off-white with coloured specks
        Rgb c = mix({212, 206, 190}, {236, 232, 218}, fbm(x, y, 8, 8, 4, 19));
        const quint32 h = hash(quint32(px), quint32(py), 20);
        // Picks about 1.5 per cent of the pixels. The remainders hold each channel below 160, so
        // specks stay darker than the paper.
        if (unit(h) > 0.985f)
            c = mix(c, {float(h % 160), float((h >> 8) % 160), float((h >> 16) % 160)}, 0.7f);
        return c;
    }
    case 15: // Parchment: mottled yellow
        return mix({196, 164, 104}, {246, 230, 188}, std::pow(fbm(x, y, 3, 3, 5, 21), 0.8f) * 1.2f - 0.1f);
    case 16: // Stationery: light laid paper
        return mix({226, 218, 196}, {246, 242, 230}, 0.5f * fbm(x, y, 32, 32, 2, 22) + 0.5f * fbm(x, y, 4, 4, 3, 23));
    case 17:
        return tissue(x, y, {128, 160, 210}, {208, 224, 246}, 24);
    case 18:
        return tissue(x, y, {214, 140, 168}, {250, 218, 230}, 25);
    case 19: { // PurpleMesh: holes in a net
        // 0.4375 is 3.5 / 8, the middle of pixels 0 to 7, which centres the hole. A radius of 0.3
        // is 2.4 pixels and takes in the middle four by four.
        const float fx = float(px % 8) / 8 - 0.4375f, fy = float(py % 8) / 8 - 0.4375f;
        const Rgb net = mix({140, 92, 168}, {184, 136, 206}, fbm(x, y, 16, 16, 2, 26));
        return std::hypot(fx, fy) < 0.3f ? scaled(net, 0.45f) : net;
    }
    case 20:
        return bouquet(x, y);
    case 21: { // Cork: granules with darker borders
        float value = 0;
        const float d = nearestPoint(x, y, 16, 27, &value);
        const Rgb granule = mix({140, 92, 52}, {206, 156, 104}, value);
        // Darkening starts 0.55 of a cell from the granule's point: at d = 0.8 the weight is 0.25
        // * 1.4 = 0.35.
        return mix(granule, {92, 58, 32}, std::clamp(d - 0.55f, 0.0f, 1.0f) * 1.4f);
    }
    case 22:
        return wood(x, y, {58, 34, 20}, {112, 72, 42}, 12, 28);
    case 23:
        return wood(x, y, {164, 114, 66}, {218, 174, 114}, 8, 29);
    case 24:
        return wood(x, y, {132, 84, 46}, {192, 138, 82}, 10, 30);
    }
    // Not reached through tile(), which turns away numbers outside 1 to Count first.
    return {0, 0, 0};
}

int channel(float v)
{
    return std::clamp(int(std::lround(v)), 0, 255);
}

} // namespace

QString name(int texture)
{
    return texture >= 1 && texture <= Count ? QString::fromLatin1(Names[size_t(texture - 1)]) : QString();
}

int number(const QString &name)
{
    for (int i = 0; i < Count; ++i) {
        if (name.compare(QLatin1String(Names[size_t(i)]), Qt::CaseInsensitive) == 0)
            return i + 1;
    }
    return 0;
}

QImage tile(int texture)
{
    if (texture < 1 || texture > Count)
        return {};
    QImage image(TileSize, TileSize, QImage::Format_RGB32);
    for (int y = 0; y < TileSize; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < TileSize; ++x) {
            const Rgb c = texel(texture, float(x) / TileSize, float(y) / TileSize, x, y);
            line[x] = qRgb(channel(c.r), channel(c.g), channel(c.b));
        }
    }
    // Must be set before png() saves the image, since the resolution is stored in the file and so
    // belongs to the bytes presetOf() compares.
    image.setDotsPerMeterX(DotsPerMeter96);
    image.setDotsPerMeterY(DotsPerMeter96);
    return image;
}

QByteArray png(int texture)
{
    const QImage image = tile(texture);
    if (image.isNull())
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

int presetOf(const QByteArray &data)
{
    // Only a PNG of a tile's size is worth drawing the tiles for; they are drawn once.
    static const QByteArray header = QByteArray::fromHex("89504e470d0a1a0a0000000d494844520000008000000080");
    if (!data.startsWith(header))
        return 0;
    static std::array<QByteArray, Count> tiles;
    // Tiles are encoded as the search reaches them, an empty slot meaning not yet made: a match at
    // 3 needs the first three, a miss all 24. The same pixels encoded to different bytes do not
    // match.
    for (int t = 1; t <= Count; ++t) {
        QByteArray &tile = tiles[size_t(t - 1)];
        if (tile.isEmpty())
            tile = png(t);
        if (tile == data)
            return t;
    }
    return 0;
}

// Checks run from cheap to costly, and the first failure sets the reason. reason may be null and
// is left untouched on success.
bool isFillPicture(const QByteArray &data, QString *reason)
{
    const auto refuse = [&](const QString &why) {
        if (reason)
            *reason = why;
        return false;
    };
    if (data.isEmpty())
        return refuse(QStringLiteral("файл пуст"));
    if (data.size() > MaxPictureBytes)
        return refuse(QStringLiteral("файл больше 64 МБ"));
    const bool known = data.startsWith("\x89PNG\r\n\x1a\n") || data.startsWith("\xff\xd8\xff")
        || data.startsWith("GIF87a") || data.startsWith("GIF89a") || data.startsWith("BM");
    if (!known)
        return refuse(QStringLiteral("это не рисунок PNG, JPEG, GIF или BMP"));
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    // The dimensions are tested before decoding, so a small file that declares a huge picture is
    // refused without allocating its pixels. The product is 64-bit because 100000 by 100000 would
    // overflow an int. When the reader cannot tell the size, the decision falls to the decoding
    // below.
    if (size.isValid() && qint64(size.width()) * size.height() > MaxPicturePixels)
        return refuse(QStringLiteral("рисунок больше 100 миллионов точек"));
    if (reader.read().isNull())
        return refuse(QStringLiteral("рисунок повреждён и не читается"));
    return true;
}

} // namespace DocxTextures
