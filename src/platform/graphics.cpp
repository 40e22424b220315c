#include "platform/graphics.h"

#include <QBuffer>
#include <QByteArray>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPolygonF>
#include <QSaveFile>
#include <QString>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <memory>
#include <unordered_map>

#include "platform/application.h"
#include "platform/canvas_registry.h"
#include "platform/files.h"
#include "platform/text.h"

namespace platform {

namespace canvas {

// A font as the toolkit built it on the user-interface thread, with the
// advances of the texts already measured in it.  The progress box and the
// status lines measure and draw the same few texts again and again, and
// every measurement lays out and shapes the whole text again; each font has
// its own table, so a text measured in one font is never taken for another.
// Only the user-interface thread touches `font`; the cache keeps every
// built font for the process's life, so another thread's hold on one never
// ends the toolkit's font.
struct BuiltFont {
    QFont font;
    FontInfo info;
    std::mutex advancesMutex;
    std::unordered_map<std::string, int> advances;  // UTF-8 text -> pixels
};

}  // namespace canvas

using canvas::BuiltFont;
using canvas::Canvas;
using canvas::DrawState;

namespace {

// Pixel positions far outside any canvas are held to this range so that the
// arithmetic below never overflows.
constexpr double PixelLimit = 1.0e7;

long ToPixel(double value)
{
    if (std::isnan(value))
        return static_cast<long>(-PixelLimit);
    value = std::clamp(value, -PixelLimit, PixelLimit);
    return static_cast<long>(std::floor(value + 0.5));
}

// The clip box in window pixels: the viewport within the canvas.
PixelBox ClipBox(const Canvas& c)
{
    PixelBox v = c.state.viewport;
    v.left = std::max(v.left, 0);
    v.top = std::max(v.top, 0);
    v.right = std::min(v.right, c.image.width() - 1);
    v.bottom = std::min(v.bottom, c.image.height() - 1);
    return v;
}

bool Inside(const PixelBox& box, long x, long y)
{
    return x >= box.left && x <= box.right && y >= box.top && y <= box.bottom;
}

void PutPixel(Canvas& c, const PixelBox& clip, long x, long y, QRgb colour)
{
    if (Inside(clip, x, y))
        reinterpret_cast<QRgb*>(c.image.scanLine(static_cast<int>(y)))[x] = colour;
}

// A dot of the line weight centred on (x, y).
void Stamp(Canvas& c, const PixelBox& clip, long x, long y, int weight, QRgb colour)
{
    if (weight <= 1) {
        PutPixel(c, clip, x, y, colour);
        return;
    }
    const int low = -(weight - 1) / 2;
    const int high = weight / 2;
    for (int oy = low; oy <= high; ++oy)
        for (int ox = low; ox <= high; ++ox)
            PutPixel(c, clip, x + ox, y + oy, colour);
}

// Cuts the segment to the box (Liang-Barsky); false when nothing is left.
bool ClipSegment(double& x0, double& y0, double& x1, double& y1, double left, double top, double right,
                 double bottom, double& t0)
{
    const double dx = x1 - x0;
    const double dy = y1 - y0;
    double tLow = 0.0;
    double tHigh = 1.0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 - left, right - x0, y0 - top, bottom - y0};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0.0)
            tLow = std::max(tLow, t);
        else
            tHigh = std::min(tHigh, t);
        if (tLow > tHigh)
            return false;
    }
    const double sx = x0;
    const double sy = y0;
    x0 = sx + tLow * dx;
    y0 = sy + tLow * dy;
    x1 = sx + tHigh * dx;
    y1 = sy + tHigh * dy;
    t0 = tLow;
    return true;
}

// A line between two window pixels, both ends included.  With `styled` the
// dash mask of the window decides pixel by pixel (highest bit first) and its
// phase carries on to the next line.
void PlotLine(Canvas& c, long x0, long y0, long x1, long y1, bool styled)
{
    const PixelBox clip = ClipBox(c);
    if (clip.left > clip.right || clip.top > clip.bottom)
        return;
    DrawState& s = c.state;
    const QRgb colour = canvas::ToQRgb(s.colour);
    const int weight = std::max(1, s.lineWeight);

    // Long lines reaching far outside are cut first to a margin around the
    // clip box; the dash phase skips the pixels cut away.
    const long span = std::max(std::labs(x1 - x0), std::labs(y1 - y0));
    if (span > 4 * (c.image.width() + c.image.height()) + 64) {
        double fx0 = static_cast<double>(x0), fy0 = static_cast<double>(y0);
        double fx1 = static_cast<double>(x1), fy1 = static_cast<double>(y1);
        const double margin = weight + 2.0;
        double t0 = 0.0;
        if (!ClipSegment(fx0, fy0, fx1, fy1, clip.left - margin, clip.top - margin, clip.right + margin,
                         clip.bottom + margin, t0)) {
            if (styled)
                s.stylePhase = static_cast<int>((s.stylePhase + span + 1) % 16);
            return;
        }
        const long skipped = std::lround(t0 * static_cast<double>(span));
        if (styled)
            s.stylePhase = static_cast<int>((s.stylePhase + skipped) % 16);
        x0 = std::lround(fx0);
        y0 = std::lround(fy0);
        x1 = std::lround(fx1);
        y1 = std::lround(fy1);
    }

    const long dx = std::labs(x1 - x0);
    const long dy = -std::labs(y1 - y0);
    const long stepX = x0 < x1 ? 1 : -1;
    const long stepY = y0 < y1 ? 1 : -1;
    long error = dx + dy;
    long x = x0;
    long y = y0;
    for (;;) {
        bool on = true;
        if (styled) {
            on = (s.lineStyle & (0x8000u >> s.stylePhase)) != 0;
            s.stylePhase = (s.stylePhase + 1) & 15;
        }
        if (on)
            Stamp(c, clip, x, y, weight, colour);
        if (x == x1 && y == y1)
            break;
        const long twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x += stepX;
        }
        if (twice <= dx) {
            error += dx;
            y += stepY;
        }
    }
}

// Viewport pixels to window pixels.
long WindowX(const Canvas& c, long x) { return x + c.state.viewport.left; }
long WindowY(const Canvas& c, long y) { return y + c.state.viewport.top; }

double ViewportSpanX(const DrawState& s) { return static_cast<double>(s.viewport.right - s.viewport.left); }
double ViewportSpanY(const DrawState& s) { return static_cast<double>(s.viewport.bottom - s.viewport.top); }

// Window coordinates to viewport pixels, unrounded.
double MapX(const DrawState& s, double x)
{
    const double span = ViewportSpanX(s);
    return span == 0.0 ? 0.0 : (x - s.wx1) * span / (s.wx2 - s.wx1);
}
double MapY(const DrawState& s, double y)
{
    const double span = ViewportSpanY(s);
    return span == 0.0 ? 0.0 : (s.wy2 - y) * span / (s.wy2 - s.wy1);
}
long MapXi(const DrawState& s, double x) { return ToPixel(MapX(s, x)); }
long MapYi(const DrawState& s, double y) { return ToPixel(MapY(s, y)); }

WindowPoint UnmapPoint(const DrawState& s, long x, long y)
{
    const double spanX = ViewportSpanX(s);
    const double spanY = ViewportSpanY(s);
    WindowPoint p;
    p.x = spanX == 0.0 ? s.wx1 : s.wx1 + static_cast<double>(x) * (s.wx2 - s.wx1) / spanX;
    p.y = spanY == 0.0 ? s.wy2 : s.wy2 - static_cast<double>(y) * (s.wy2 - s.wy1) / spanY;
    return p;
}

void SetPosition(DrawState& s, long x, long y)
{
    s.position = PixelPoint{static_cast<int>(x), static_cast<int>(y)};
    s.positionW = UnmapPoint(s, x, y);
}

void SetPositionW(DrawState& s, double x, double y)
{
    s.position = PixelPoint{static_cast<int>(MapXi(s, x)), static_cast<int>(MapYi(s, y))};
    s.positionW = WindowPoint{x, y};
}

// Runs a drawing on the calling thread's active canvas under its lock, with
// the thread's own drawing state; notifies the frame when `changes` is set.
template <typename Fn>
void WithActive(bool changes, Fn&& fn)
{
    std::shared_ptr<Canvas> c = canvas::Active();
    if (!c)
        return;
    {
        std::lock_guard<std::mutex> lock(c->mutex);
        canvas::PenScope pen(*c);
        fn(*c);
    }
    if (changes)
        canvas::NotifyChanged(*c);
}

template <typename T, typename Fn>
T ReadActive(T fallback, Fn&& fn)
{
    std::shared_ptr<Canvas> c = canvas::Active();
    if (!c)
        return fallback;
    std::lock_guard<std::mutex> lock(c->mutex);
    canvas::PenScope pen(*c);
    return fn(*c);
}

void FillBox(Canvas& c, long x1, long y1, long x2, long y2)
{
    const PixelBox clip = ClipBox(c);
    const long left = std::max<long>(std::min(x1, x2), clip.left);
    const long right = std::min<long>(std::max(x1, x2), clip.right);
    const long top = std::max<long>(std::min(y1, y2), clip.top);
    const long bottom = std::min<long>(std::max(y1, y2), clip.bottom);
    if (left > right || top > bottom)
        return;
    const QRgb colour = canvas::ToQRgb(c.state.colour);
    // The rows from one pointer: scanLine would check the image's sharing at
    // every row of a large box.
    uchar* const bits = c.image.bits();
    const qsizetype pitch = c.image.bytesPerLine();
    for (long y = top; y <= bottom; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(bits + y * pitch);
        std::fill(row + left, row + right + 1, colour);
    }
}

// Both boxes in window pixels.
void RectangleAt(Canvas& c, bool filled, long x1, long y1, long x2, long y2)
{
    if (filled) {
        FillBox(c, x1, y1, x2, y2);
        return;
    }
    PlotLine(c, x1, y1, x2, y1, true);
    PlotLine(c, x2, y1, x2, y2, true);
    PlotLine(c, x2, y2, x1, y2, true);
    PlotLine(c, x1, y2, x1, y1, true);
}

QRect ClipRect(const Canvas& c)
{
    const PixelBox clip = ClipBox(c);
    return QRect(QPoint(clip.left, clip.top), QPoint(clip.right, clip.bottom));
}

void EllipseAt(Canvas& c, bool filled, long x1, long y1, long x2, long y2)
{
    const PixelBox clip = ClipBox(c);
    if (clip.left > clip.right || clip.top > clip.bottom)
        return;
    const double left = static_cast<double>(std::min(x1, x2));
    const double top = static_cast<double>(std::min(y1, y2));
    const double right = static_cast<double>(std::max(x1, x2));
    const double bottom = static_cast<double>(std::max(y1, y2));
    const QColor colour(canvas::ToQRgb(c.state.colour));
    QPainter painter(&c.image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setClipRect(ClipRect(c));
    QPen pen(colour);
    pen.setWidth(filled ? 1 : std::max(1, c.state.lineWeight));
    painter.setPen(pen);
    painter.setBrush(filled ? QBrush(colour) : QBrush(Qt::NoBrush));
    // An aliased outline of a rectangle of width w touches columns left and
    // left + w, so the box's last pixel is its right edge.
    painter.drawEllipse(QRectF(left, top, right - left, bottom - top));
}

void PolygonAt(Canvas& c, bool filled, const std::vector<QPoint>& points)
{
    if (points.size() < 2)
        return;
    if (filled && points.size() >= 3) {
        QPolygonF polygon;
        // Pixel centres sit at half-pixel positions for the filler.
        for (const QPoint& p : points)
            polygon << QPointF(p.x() + 0.5, p.y() + 0.5);
        QPainter painter(&c.image);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setClipRect(ClipRect(c));
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(canvas::ToQRgb(c.state.colour)));
        painter.drawPolygon(polygon, Qt::OddEvenFill);
    }
    // The border: styled for an outline, solid for a filled polygon.
    const int savedWeight = c.state.lineWeight;
    if (filled)
        c.state.lineWeight = 1;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const QPoint& a = points[i];
        const QPoint& b = points[(i + 1) % points.size()];
        PlotLine(c, a.x(), a.y(), b.x(), b.y(), !filled);
    }
    c.state.lineWeight = savedWeight;
}

// ---- Fonts ----------------------------------------------------------------

// Never destroyed: fonts must not outlive the application object, and
// worker threads may still draw text while the process exits.
std::mutex& fontMutex = *new std::mutex;
// Fonts already built, by option string: the charts select a font for
// nearly every text they draw.  Each thread draws with the font it selected
// last (its drawing's, canvas::Drawing), so a worker's chart fonts never
// change the status lines of the user-interface thread.
std::map<std::string, std::shared_ptr<BuiltFont>>& fontCache = *new std::map<std::string, std::shared_ptr<BuiltFont>>;
// The font of a thread that selected none.
constexpr const char* kDefaultFont = "t'Arial'h16w7";

struct FontRequest {
    std::string face;
    int height = 0;
    int width = 0;
    bool italic = false;
    bool underline = false;
    bool bold = false;
    bool fixed = false;
};

bool ParseFontOptions(const std::string& options, FontRequest& request)
{
    bool any = false;
    std::size_t i = 0;
    auto readNumber = [&](int& value) {
        std::size_t start = i;
        long number = 0;
        while (i < options.size() && std::isdigit(static_cast<unsigned char>(options[i])) && i - start < 6) {
            number = number * 10 + (options[i] - '0');
            ++i;
        }
        value = static_cast<int>(number);
        return i > start;
    };
    while (i < options.size()) {
        const char letter = AsciiLower(options[i]);
        ++i;
        switch (letter) {
        case ' ':
        case '\t':
        case '\0':
            continue;
        case 't': {
            if (i >= options.size() || options[i] != '\'')
                return false;
            const std::size_t close = options.find('\'', i + 1);
            if (close == std::string::npos)
                return false;
            request.face = options.substr(i + 1, close - i - 1);
            i = close + 1;
            break;
        }
        case 'h':
            if (!readNumber(request.height))
                return false;
            break;
        case 'w':
            if (!readNumber(request.width))
                return false;
            break;
        case 'n': {
            int ignored = 0;
            if (!readNumber(ignored))
                return false;
            break;
        }
        case 'b': case 'v': case 'r': case 'p':
            break;
        case 'f':
            request.fixed = true;
            break;
        case 'i':
            request.italic = true;
            break;
        case 'u':
            request.underline = true;
            break;
        case 'e':
            request.bold = true;
            break;
        default:
            return false;
        }
        any = true;
    }
    return any;
}

std::string Lower(std::string text)
{
    for (char& ch : text)
        ch = AsciiLower(ch);
    return text;
}

bool FamilyInstalled(const QString& family)
{
    return QFontDatabase::families().contains(family, Qt::CaseInsensitive);
}

// The installed Cyrillic-capable family that stands for a requested face.
QString MapFamily(const FontRequest& request)
{
    std::string face = Lower(request.face);
    while (!face.empty() && face.back() == ' ')
        face.pop_back();
    for (const char* suffix : {" cyr", " cyrillic"}) {
        const std::string s(suffix);
        if (face.size() > s.size() && face.compare(face.size() - s.size(), s.size(), s) == 0)
            face.erase(face.size() - s.size());
    }
    QString family;
    if (face == "arial narrow")
        family = "Liberation Sans Narrow";
    else if (face.empty() || face == "arial" || face == "helv" || face == "helvetica" || face == "ms sans serif" ||
             face == "tahoma" || face == "verdana" || face == "system")
        family = request.fixed ? "Liberation Mono" : "Liberation Sans";
    else if (face == "times new roman" || face == "times" || face == "tms rmn" || face == "ms serif")
        family = "Liberation Serif";
    else if (face == "courier new" || face == "courier" || face == "fixedsys" || face == "terminal")
        family = "Liberation Mono";
    else
        family = QString::fromUtf8(request.face.c_str());
    if (FamilyInstalled(family))
        return family;
    if (FamilyInstalled("Liberation Sans"))
        return "Liberation Sans";
    return "DejaVu Sans";
}

// The average character width of a font in pixels, as the classic font
// metrics define it: the mean advance of the lower-case Latin letters and the
// blank, weighted by their frequency in English text (weights per thousand).
// For Arial and its metric twins this is 0.441 em, the width the option
// strings' "w" was chosen against; the whole-glyph-set average that the font
// files carry today runs wider (0.57 em) than any running text.
int AverageCharWidth(const QFont& font)
{
    static const int weights[27] = {64, 14, 27, 35, 100, 20, 14, 42, 63, 3, 6, 35, 20,
                                    56, 56, 17, 4,  49, 56, 71,  31, 10, 18, 3, 18, 2, 166};
    const QFontMetricsF metrics(font);
    double sum = 0.0;
    for (int i = 0; i < 26; ++i)
        sum += weights[i] * metrics.horizontalAdvance(QChar(static_cast<char16_t>(u'a' + i)));
    sum += weights[26] * metrics.horizontalAdvance(QLatin1Char(' '));
    return static_cast<int>(std::lround(sum / 1000.0));
}

// On the user-interface thread only, as every measure of a text: the
// toolkit's font code is not built to unwind, so an allocation refused
// inside it leaves its own locks held, and a worker (whose allocations the
// system may refuse at any point of a long run) must never be inside it.
// Other threads go there through RunOnUiThread and wait.
std::shared_ptr<BuiltFont> BuildFont(const FontRequest& request)
{
    QFont font(MapFamily(request));
    font.setStyleStrategy(QFont::PreferMatch);
    font.setItalic(request.italic);
    font.setUnderline(request.underline);
    font.setBold(request.bold);
    font.setKerning(false);
    // Best fit: the largest pixel size whose cell fits the requested height
    // and whose average width does not exceed the requested width.  The face
    // keeps its own proportions: a squeezed face makes letters touch.
    int pixelSize = request.height > 0 ? request.height : (request.width > 0 ? request.width * 3 : 16);
    pixelSize = std::max(pixelSize, 1);
    font.setPixelSize(pixelSize);
    while (pixelSize > 1) {
        const bool heightFits = request.height <= 0 || QFontMetrics(font).height() <= request.height;
        const bool widthFits = request.width <= 0 || AverageCharWidth(font) <= request.width;
        if (heightFits && widthFits)
            break;
        --pixelSize;
        font.setPixelSize(pixelSize);
    }
    // The metrics are those of the font as drawn, so that line pitches and
    // text columns computed from them match the pixels.
    auto built = std::make_shared<BuiltFont>();
    const QFontMetrics metrics(font);
    built->font = font;
    built->info.height = metrics.height();
    built->info.averageWidth = AverageCharWidth(font);
    built->info.ascent = metrics.ascent();
    built->info.capHeight = metrics.capHeight();
    built->info.face = font.family().toStdString();
    return built;
}

std::shared_ptr<BuiltFont> CachedFont(const std::string& key)
{
    std::lock_guard<std::mutex> lock(fontMutex);
    auto it = fontCache.find(key);
    return it == fontCache.end() ? nullptr : it->second;
}

// The font of an option string (trailing blanks cut): the cache's, or built
// on the user-interface thread and kept.  Null for an option string it
// cannot read, or without an application object.
std::shared_ptr<BuiltFont> FontOf(const std::string& key)
{
    std::shared_ptr<BuiltFont> font = CachedFont(key);
    if (font)
        return font;
    FontRequest request;
    if (!ParseFontOptions(key, request) || QGuiApplication::instance() == nullptr)
        return nullptr;
    RunOnUiThread([&] {
        // Another thread may have built it meanwhile.
        font = CachedFont(key);
        if (font)
            return;
        font = BuildFont(request);
        std::lock_guard<std::mutex> lock(fontMutex);
        fontCache.emplace(key, font);
    });
    return font;
}

// Width in pixels of the text in the font (unrotated), measured once per
// font and text (on the user-interface thread).  `qtext` is the text
// converted, when the caller has it there.
int TextAdvance(BuiltFont& font, const std::string& text, const QString* qtext)
{
    // Enough for every text of a long run's progress and status lines; a
    // table that grows past it (chart labels of many values) starts over.
    constexpr std::size_t kMaxTexts = 4096;
    {
        std::lock_guard<std::mutex> lock(font.advancesMutex);
        auto it = font.advances.find(text);
        if (it != font.advances.end())
            return it->second;
    }
    int advance = 0;
    RunOnUiThread([&] {
        advance = QFontMetrics(font.font).horizontalAdvance(
            qtext != nullptr ? *qtext : QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    });
    std::lock_guard<std::mutex> lock(font.advancesMutex);
    if (font.advances.size() >= kMaxTexts)
        font.advances.clear();
    font.advances.emplace(text, advance);
    return advance;
}

// The drawing's font; the default one while it selected none.  Null without
// an application object.
std::shared_ptr<BuiltFont> CurrentFont()
{
    canvas::ThreadDrawing& drawing = canvas::Drawing();
    if (!drawing.font)
        drawing.font = FontOf(kDefaultFont);
    return drawing.font;
}

}  // namespace

// ---- Colours and clearing --------------------------------------------------

void SetBackgroundColour(Rgb colour)
{
    WithActive(false, [&](Canvas& c) { c.state.background = colour & 0x00FFFFFFu; });
}

Rgb GetBackgroundColour()
{
    return ReadActive<Rgb>(0, [](Canvas& c) { return c.state.background; });
}

void SetDrawingColour(Rgb colour)
{
    WithActive(false, [&](Canvas& c) { c.state.colour = colour & 0x00FFFFFFu; });
}

Rgb GetDrawingColour()
{
    return ReadActive<Rgb>(0, [](Canvas& c) { return c.state.colour; });
}

void ClearWindow()
{
    WithActive(true, [](Canvas& c) { c.image.fill(canvas::ToQRgb(c.state.background)); });
}

void ClearViewport()
{
    WithActive(true, [](Canvas& c) {
        const Rgb saved = c.state.colour;
        c.state.colour = c.state.background;
        FillBox(c, c.state.viewport.left, c.state.viewport.top, c.state.viewport.right, c.state.viewport.bottom);
        c.state.colour = saved;
    });
}

// ---- Viewport and window coordinates -------------------------------------

void SetViewport(int x1, int y1, int x2, int y2)
{
    WithActive(false, [&](Canvas& c) {
        c.state.viewport = PixelBox{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
        canvas::ResetWindowCoordinates(c.state);
        SetPosition(c.state, 0, 0);
    });
}

void ResetViewport()
{
    WithActive(false, [](Canvas& c) {
        canvas::ResetViewport(c);
        SetPosition(c.state, 0, 0);
    });
}

PixelBox GetViewport()
{
    return ReadActive<PixelBox>(PixelBox{}, [](Canvas& c) { return c.state.viewport; });
}

void SetWindowCoordinates(double x1, double y1, double x2, double y2)
{
    if (!(x1 != x2) || !(y1 != y2) || !std::isfinite(x1) || !std::isfinite(x2) || !std::isfinite(y1) ||
        !std::isfinite(y2))
        return;
    WithActive(false, [&](Canvas& c) {
        c.state.wx1 = x1;
        c.state.wy1 = y1;
        c.state.wx2 = x2;
        c.state.wy2 = y2;
        c.state.windowChosen = true;
        c.state.positionW = UnmapPoint(c.state, c.state.position.x, c.state.position.y);
    });
}

PixelPoint WindowToPixel(double x, double y)
{
    return ReadActive<PixelPoint>(PixelPoint{}, [&](Canvas& c) {
        return PixelPoint{static_cast<int>(MapXi(c.state, x)), static_cast<int>(MapYi(c.state, y))};
    });
}

WindowPoint PixelToWindow(int x, int y)
{
    return ReadActive<WindowPoint>(WindowPoint{}, [&](Canvas& c) { return UnmapPoint(c.state, x, y); });
}

// ---- Lines and shapes ----------------------------------------------------

void SetLineStyle(std::uint16_t mask)
{
    WithActive(false, [&](Canvas& c) {
        c.state.lineStyle = mask;
        c.state.stylePhase = 0;
    });
}

std::uint16_t GetLineStyle()
{
    return ReadActive<std::uint16_t>(0xFFFF, [](Canvas& c) { return c.state.lineStyle; });
}

void SetLineWeight(int pixels)
{
    WithActive(false, [&](Canvas& c) { c.state.lineWeight = std::clamp(pixels, 1, 64); });
}

int GetLineWeight()
{
    return ReadActive<int>(1, [](Canvas& c) { return c.state.lineWeight; });
}

void MoveTo(int x, int y)
{
    WithActive(false, [&](Canvas& c) { SetPosition(c.state, x, y); });
}

void MoveToW(double x, double y)
{
    WithActive(false, [&](Canvas& c) { SetPositionW(c.state, x, y); });
}

PixelPoint GetCurrentPosition()
{
    return ReadActive<PixelPoint>(PixelPoint{}, [](Canvas& c) { return c.state.position; });
}

WindowPoint GetCurrentPositionW()
{
    return ReadActive<WindowPoint>(WindowPoint{}, [](Canvas& c) { return c.state.positionW; });
}

void LineTo(int x, int y)
{
    WithActive(true, [&](Canvas& c) {
        PlotLine(c, WindowX(c, c.state.position.x), WindowY(c, c.state.position.y), WindowX(c, x), WindowY(c, y), true);
        SetPosition(c.state, x, y);
    });
}

void LineToW(double x, double y)
{
    WithActive(true, [&](Canvas& c) {
        const long px = MapXi(c.state, x);
        const long py = MapYi(c.state, y);
        PlotLine(c, WindowX(c, c.state.position.x), WindowY(c, c.state.position.y), WindowX(c, px), WindowY(c, py),
                 true);
        SetPositionW(c.state, x, y);
    });
}

void SetPixel(int x, int y)
{
    WithActive(true, [&](Canvas& c) {
        PutPixel(c, ClipBox(c), WindowX(c, x), WindowY(c, y), canvas::ToQRgb(c.state.colour));
    });
}

void SetPixelW(double x, double y)
{
    WithActive(true, [&](Canvas& c) {
        PutPixel(c, ClipBox(c), WindowX(c, MapXi(c.state, x)), WindowY(c, MapYi(c.state, y)),
                 canvas::ToQRgb(c.state.colour));
    });
}

Rgb GetPixel(int x, int y)
{
    return ReadActive<Rgb>(NoPixel, [&](Canvas& c) {
        const long wx = WindowX(c, x);
        const long wy = WindowY(c, y);
        if (!Inside(ClipBox(c), wx, wy))
            return NoPixel;
        return canvas::FromQRgb(c.image.pixel(static_cast<int>(wx), static_cast<int>(wy)));
    });
}

void Rectangle(bool filled, int x1, int y1, int x2, int y2)
{
    WithActive(true, [&](Canvas& c) {
        RectangleAt(c, filled, WindowX(c, x1), WindowY(c, y1), WindowX(c, x2), WindowY(c, y2));
    });
}

void RectangleW(bool filled, double x1, double y1, double x2, double y2)
{
    WithActive(true, [&](Canvas& c) {
        RectangleAt(c, filled, WindowX(c, MapXi(c.state, x1)), WindowY(c, MapYi(c.state, y1)),
                    WindowX(c, MapXi(c.state, x2)), WindowY(c, MapYi(c.state, y2)));
    });
}

void Ellipse(bool filled, int x1, int y1, int x2, int y2)
{
    // The toolkit's painter draws it.
    if (!IsUiThread()) {
        RunDrawingOnUiThread([&] { Ellipse(filled, x1, y1, x2, y2); });
        return;
    }
    WithActive(true, [&](Canvas& c) {
        EllipseAt(c, filled, WindowX(c, x1), WindowY(c, y1), WindowX(c, x2), WindowY(c, y2));
    });
}

void EllipseW(bool filled, double x1, double y1, double x2, double y2)
{
    // The toolkit's painter draws it.
    if (!IsUiThread()) {
        RunDrawingOnUiThread([&] { EllipseW(filled, x1, y1, x2, y2); });
        return;
    }
    WithActive(true, [&](Canvas& c) {
        EllipseAt(c, filled, WindowX(c, MapXi(c.state, x1)), WindowY(c, MapYi(c.state, y1)),
                  WindowX(c, MapXi(c.state, x2)), WindowY(c, MapYi(c.state, y2)));
    });
}

void Polygon(bool filled, const std::vector<PixelPoint>& points)
{
    // The toolkit's painter fills it.
    if (filled && !IsUiThread()) {
        RunDrawingOnUiThread([&] { Polygon(filled, points); });
        return;
    }
    WithActive(true, [&](Canvas& c) {
        std::vector<QPoint> window;
        window.reserve(points.size());
        for (const PixelPoint& p : points)
            window.emplace_back(static_cast<int>(WindowX(c, p.x)), static_cast<int>(WindowY(c, p.y)));
        PolygonAt(c, filled, window);
    });
}

void PolygonW(bool filled, const std::vector<WindowPoint>& points)
{
    // The toolkit's painter fills it.
    if (filled && !IsUiThread()) {
        RunDrawingOnUiThread([&] { PolygonW(filled, points); });
        return;
    }
    WithActive(true, [&](Canvas& c) {
        std::vector<QPoint> window;
        window.reserve(points.size());
        for (const WindowPoint& p : points)
            window.emplace_back(static_cast<int>(WindowX(c, MapXi(c.state, p.x))),
                                static_cast<int>(WindowY(c, MapYi(c.state, p.y))));
        PolygonAt(c, filled, window);
    });
}

// ---- Drawings of other threads --------------------------------------------

void RunDrawingOnUiThread(const std::function<void()>& fn)
{
    if (IsUiThread()) {
        fn();
        return;
    }
    canvas::ThreadDrawing& caller = canvas::Drawing();
    RunOnUiThread([&] {
        const canvas::DrawingFor drawing(caller);
        fn();
    });
}

// ---- Text ----------------------------------------------------------------

int InitializeFonts()
{
    if (QGuiApplication::instance() == nullptr)
        return 0;
    int families = 0;
    RunOnUiThread([&families] { families = static_cast<int>(QFontDatabase::families().size()); });
    return families;
}

bool SelectFont(const std::string& options)
{
    std::string key = options;
    while (!key.empty() && (key.back() == ' ' || key.back() == '\0'))
        key.pop_back();
    std::shared_ptr<BuiltFont> font = FontOf(key);
    if (!font)
        return false;
    canvas::Drawing().font = std::move(font);
    return true;
}

FontInfo GetFontInfo()
{
    const std::shared_ptr<BuiltFont> font = CurrentFont();
    return font ? font->info : FontInfo{};
}

int TextExtent(const std::string& text)
{
    const std::shared_ptr<BuiltFont> font = CurrentFont();
    return font ? TextAdvance(*font, text, nullptr) : 0;
}

void SetTextRotation(int tenthsOfDegree)
{
    WithActive(false, [&](Canvas& c) { c.state.rotation = tenthsOfDegree % 3600; });
}

int GetTextRotation()
{
    return ReadActive<int>(0, [](Canvas& c) { return c.state.rotation; });
}

void OutText(const std::string& text)
{
    if (!IsUiThread()) {
        RunDrawingOnUiThread([&text] { OutText(text); });
        return;
    }
    const std::shared_ptr<BuiltFont> font = CurrentFont();
    if (!font)
        return;
    const QString qtext = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    WithActive(true, [&](Canvas& c) {
        DrawState& s = c.state;
        const double angle = s.rotation / 10.0;
        const PixelBox clip = ClipBox(c);
        if (clip.left <= clip.right && clip.top <= clip.bottom && !qtext.isEmpty()) {
            QPainter painter(&c.image);
            painter.setRenderHint(QPainter::TextAntialiasing, true);
            painter.setClipRect(ClipRect(c));
            painter.setFont(font->font);
            painter.setPen(QColor(canvas::ToQRgb(s.colour)));
            painter.translate(static_cast<double>(WindowX(c, s.position.x)), static_cast<double>(WindowY(c, s.position.y)));
            painter.rotate(-angle);
            painter.drawText(QPointF(0.0, static_cast<double>(font->info.ascent)), qtext);
        }
        const double advance = TextAdvance(*font, text, &qtext);
        const double radians = angle * 3.14159265358979323846 / 180.0;
        SetPosition(s, ToPixel(s.position.x + advance * std::cos(radians)),
                    ToPixel(s.position.y - advance * std::sin(radians)));
    });
}

// ---- Images --------------------------------------------------------------

bool SaveImage(const std::string& path, int x1, int y1, int x2, int y2, int* reason)
{
    if (reason != nullptr) *reason = 0;
    QImage part;
    bool found = false;
    WithActive(false, [&](Canvas& c) {
        found = true;
        const QRect wanted(QPoint(static_cast<int>(WindowX(c, std::min(x1, x2))), static_cast<int>(WindowY(c, std::min(y1, y2)))),
                           QPoint(static_cast<int>(WindowX(c, std::max(x1, x2))), static_cast<int>(WindowY(c, std::max(y1, y2)))));
        const QRect box = wanted.intersected(c.image.rect());
        if (!box.isEmpty())
            part = c.image.copy(box);
    });
    if (!found || part.isNull())
        return false;
    // An opaque page, which the writer stores in 24 bits a pixel as it is:
    // no conversion, which the toolkit would hand to its pool of threads.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !part.save(&buffer, "BMP"))
        return false;
    if (WriteFileAtomically(path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))))
        return true;
    if (reason != nullptr) *reason = LastWriteError();
    return false;
}

bool SaveCanvasPng(int unit, const std::string& path)
{
    QImage picture;
    {
        std::shared_ptr<Canvas> c = canvas::Find(unit);
        if (!c)
            return false;
        std::lock_guard<std::mutex> lock(c->mutex);
        // Opaque, so stored in true colour as it is (see SaveImage).
        picture = c->image.copy();
    }
    if (picture.isNull())
        return false;
    QSaveFile file(QString::fromUtf8(path.c_str()));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (!picture.save(&file, "PNG")) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

ViewportPixels GetViewportPixels()
{
    ViewportPixels saved;
    WithActive(false, [&](Canvas& c) {
        const PixelBox clip = ClipBox(c);
        if (clip.left > clip.right || clip.top > clip.bottom)
            return;
        saved.box = clip;
        const uchar* const bits = c.image.constBits();
        const qsizetype pitch = c.image.bytesPerLine();
        saved.ground = reinterpret_cast<const QRgb*>(bits + clip.top * pitch)[clip.left];
        saved.spans.reserve(2 * static_cast<std::size_t>(clip.bottom - clip.top + 1));
        for (int y = clip.top; y <= clip.bottom; ++y) {
            const QRgb* row = reinterpret_cast<const QRgb*>(bits + y * pitch);
            int first = clip.left;
            while (first <= clip.right && row[first] == saved.ground)
                ++first;
            int last = clip.right;
            while (last >= first && row[last] == saved.ground)
                --last;
            saved.spans.push_back(first);
            saved.spans.push_back(last);
            if (first <= last)
                saved.pixels.insert(saved.pixels.end(), row + first, row + last + 1);
        }
    });
    return saved;
}

bool PutViewportPixels(const ViewportPixels& saved)
{
    const PixelBox& box = saved.box;
    if (box.left > box.right || box.top > box.bottom ||
        saved.spans.size() != 2 * static_cast<std::size_t>(box.bottom - box.top + 1))
        return false;
    // Spans within the box whose pixels are all there, as GetViewportPixels
    // leaves them.
    std::size_t count = 0;
    for (std::size_t i = 0; i < saved.spans.size(); i += 2) {
        const int first = saved.spans[i];
        const int last = saved.spans[i + 1];
        if (first <= last) {
            if (first < box.left || last > box.right)
                return false;
            count += static_cast<std::size_t>(last - first + 1);
        }
    }
    if (count != saved.pixels.size())
        return false;
    bool put = false;
    WithActive(true, [&](Canvas& c) {
        const PixelBox clip = ClipBox(c);
        if (clip.left != box.left || clip.top != box.top || clip.right != box.right || clip.bottom != box.bottom)
            return;
        uchar* const bits = c.image.bits();
        const qsizetype pitch = c.image.bytesPerLine();
        const std::uint32_t* in = saved.pixels.data();
        const int* span = saved.spans.data();
        for (int y = box.top; y <= box.bottom; ++y, span += 2) {
            QRgb* row = reinterpret_cast<QRgb*>(bits + y * pitch);
            if (span[0] > span[1]) {
                std::fill(row + box.left, row + box.right + 1, saved.ground);
                continue;
            }
            std::fill(row + box.left, row + span[0], saved.ground);
            const int width = span[1] - span[0] + 1;
            std::copy(in, in + width, row + span[0]);
            in += width;
            std::fill(row + span[1] + 1, row + box.right + 1, saved.ground);
        }
        put = true;
    });
    return put;
}

CanvasImage CopyCanvas(int unit)
{
    std::shared_ptr<Canvas> c = canvas::Find(unit);
    if (!c)
        return CanvasImage{};
    std::lock_guard<std::mutex> lock(c->mutex);
    return canvas::ImageCopy(c->image);
}

Rgb CanvasPixel(int unit, int x, int y)
{
    std::shared_ptr<Canvas> c = canvas::Find(unit);
    if (!c)
        return NoPixel;
    std::lock_guard<std::mutex> lock(c->mutex);
    if (x < 0 || y < 0 || x >= c->image.width() || y >= c->image.height())
        return NoPixel;
    return canvas::FromQRgb(c->image.pixel(x, y));
}

}  // namespace platform
