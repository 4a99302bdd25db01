// Caption mark-up parsing, layout and cache; see CaptionLayout.h.
#include "CaptionLayout.h"

#include "corekitc.h"
#include "gfx.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Pango font description strings; a tag swaps the whole font, so bold and italic never combine.
const char* const FONT_REGULAR = "Sans 11";
const char* const FONT_BOLD = "Sans Bold 11";
const char* const FONT_ITALIC = "Sans Italic 11";

// Counts layout builds of every CaptionLayout, centered and along an edge alike; buildCount()
// returns it.
unsigned long gBuildCount = 0;

// The shared Pango context and what it was last prepared for.
struct CaptionContextCache
{
  // One Pango context shared by all captions; the three fields below record the context, target
  // and matrix it was last prepared for.
  PangoContext* context = nullptr;
  cairo_t* context_cr = nullptr;
  cairo_surface_t* context_target = nullptr;
  cairo_matrix_t context_matrix{};
};

CaptionContextCache& captionContextCache()
{
  static CaptionContextCache cache;
  return cache;
}

// Only the scale and rotation part is compared: a pure translation does not change how text is
// measured, so layouts stay usable when only the origin moves.
bool sameLinearPart(const cairo_matrix_t& a, const cairo_matrix_t& b)
{
  return a.xx == b.xx && a.yx == b.yx && a.xy == b.xy && a.yy == b.yy;
}

} // namespace

std::string ValidUtf8Text(const std::string& text)
{
  if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr))
    return text;
  // The result is built from a C string below, so an embedded NUL would cut it short; NULs are
  // dropped first.
  std::string noNul;
  for (char c : text)
    if (c != '\0')
      noNul += c;
  // g_utf8_make_valid replaces invalid byte sequences with U+FFFD.
  gchar* valid = g_utf8_make_valid(noNul.data(), static_cast<gssize>(noNul.size()));
  std::string result(valid);
  g_free(valid);
  return result;
}

namespace {

void pushSegment(TextSegmentList& segments, std::string text, const std::string& font)
{
  // Each segment owns a fresh font description, released by FreeSegments or, for dropped extras,
  // by CaptionSegmentsForLayout.
  segments.emplace_back(ValidUtf8Text(text), pango_font_description_from_string(font.c_str()));
}

void logicalSize(PangoLayout* layout, double& width, double& height)
{
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  width = logical.width / static_cast<double>(PANGO_SCALE);
  height = logical.height / static_cast<double>(PANGO_SCALE);
}

} // namespace

void AddTextSegments(const std::string& text, const std::string& font, TextSegmentList& segments,
                     std::size_t maxSegments)
{
  // Splits on blanks, and each word keeps one trailing space: "a  b\nc" gives "a ", "b ", "\n", "c
  // ". Runs of blanks add nothing, and '\r' only ends a word.
  std::string word;
  for (char c : text) {
    // Checked before every character, so no segment is added once the cap is reached.
    if (segments.size() >= maxSegments)
      return;
    if (c == ' ' || c == '\r' || c == '\n') {
      if (!word.empty()) {
        pushSegment(segments, word + " ", font);
        word.clear();
      }
      if (c == '\n' && segments.size() < maxSegments)
        pushSegment(segments, "\n", font);
    } else {
      word += c;
    }
  }
  if (!word.empty() && segments.size() < maxSegments)
    pushSegment(segments, word + " ", font);
}

TextSegmentList ParseHtmlToTextSegments(const std::string& html, std::size_t maxSegments)
{
  TextSegmentList segments;
  std::string font = FONT_REGULAR;
  std::size_t pos = 0;
  for (;;) {
    if (segments.size() >= maxSegments)
      break;
    const std::size_t open = html.find('<', pos);
    if (open == std::string::npos) {
      AddTextSegments(html.substr(pos), font, segments, maxSegments);
      break;
    }
    AddTextSegments(html.substr(pos, open - pos), font, segments, maxSegments);
    // Without a closing '>' the rest of the text, from '<' on, is dropped.
    const std::size_t close = html.find('>', open + 1);
    if (close == std::string::npos)
      break;
    const std::string tag = html.substr(open + 1, close - open - 1);
    // Any other tag is dropped silently; "/b" and "/i" both return to the regular font, whichever
    // tag is still open.
    if (tag == "b")
      font = FONT_BOLD;
    else if (tag == "i")
      font = FONT_ITALIC;
    else if (tag == "/b" || tag == "/i")
      font = FONT_REGULAR;
    else if ((tag == "br" || tag == "br/" || tag == "br /") && segments.size() < maxSegments)
      pushSegment(segments, "\n", font);
    pos = close + 1;
  }
  return segments;
}

TextSegmentList CaptionSegmentsForLayout(const std::string& html)
{
  // One extra segment is parsed so that overflow can be detected.
  TextSegmentList segments = ParseHtmlToTextSegments(html, CAPTION_MAX_SEGMENTS + 1);
  if (segments.size() > CAPTION_MAX_SEGMENTS) {
    // The last kept segment shows an ellipsis instead of its text and keeps its font.
    TextSegment& last = segments[CAPTION_MAX_SEGMENTS - 1];
    last.first = "\u2026 ";
    // resize only drops the pointers, so the font descriptions of the extra segments are freed
    // first.
    for (std::size_t i = CAPTION_MAX_SEGMENTS; i < segments.size(); ++i)
      pango_font_description_free(segments[i].second);
    segments.resize(CAPTION_MAX_SEGMENTS);
  }
  return segments;
}

bool IsLineBreak(const TextSegment& segment)
{
  return segment.first == "\n";
}

void SegmentSize(PangoLayout* layout, const TextSegment& segment, double& width, double& height)
{
  const bool lineBreak = IsLineBreak(segment);
  // A line break is measured as a space to get the line height, and its width counts as zero.
  pango_layout_set_text(layout, lineBreak ? " " : segment.first.c_str(), -1);
  pango_layout_set_font_description(layout, segment.second);
  logicalSize(layout, width, height);
  if (lineBreak)
    width = 0;
}

void FreeSegments(TextSegmentList& segments)
{
  for (TextSegment& segment : segments)
    if (segment.second)
      pango_font_description_free(segment.second);
  segments.clear();
}

PangoContext* CaptionContext(cairo_t* cr)
{
  CaptionContextCache& cache = captionContextCache();
  cairo_matrix_t matrix;
  cairo_get_matrix(cr, &matrix);
  cairo_surface_t* target = cairo_get_target(cr);
  // Reused without touching Pango when the same context, target and linear matrix are seen again.
  if (cache.context && cache.context_cr == cr && cache.context_target == target &&
      sameLinearPart(matrix, cache.context_matrix))
    return cache.context;
  // Updated in place rather than recreated, so layouts already made from this context keep using
  // it.
  if (cache.context)
    pango_cairo_update_context(cr, cache.context);
  else
    cache.context = pango_cairo_create_context(cr);
  cache.context_cr = cr;
  cache.context_target = target;
  cache.context_matrix = matrix;
  return cache.context;
}

PangoLayout* LineLayout(PangoContext* context, const TextSegmentList& segments,
                        const std::vector<std::size_t>& indices)
{
  // The caller owns the returned layout and must unref it.
  PangoLayout* layout = pango_layout_new(context);
  std::string text;
  PangoAttrList* attrs = pango_attr_list_new();
  for (std::size_t index : indices) {
    const TextSegment& segment = segments[index];
    PangoAttribute* attr = pango_attr_font_desc_new(segment.second);
    // Attribute ranges are byte offsets into the joined text.
    attr->start_index = static_cast<guint>(text.size());
    text += segment.first;
    attr->end_index = static_cast<guint>(text.size());
    pango_attr_list_insert(attrs, attr);
  }
  pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
  pango_layout_set_attributes(layout, attrs);
  // The layout holds its own reference to the list.
  pango_attr_list_unref(attrs);
  return layout;
}

CaptionLayout::CaptionLayout()
{
  cairo_matrix_init_identity(&mMatrix);
  cairo_matrix_init_identity(&mEdgeMatrix);
}

// A copy starts empty: Pango objects are not shared, and the next draw rebuilds them.
CaptionLayout::CaptionLayout(const CaptionLayout&) : CaptionLayout() {}

// Assignment only clears the target's caches, so its next draw rebuilds them.
CaptionLayout& CaptionLayout::operator=(const CaptionLayout& other)
{
  if (this != &other) {
    clear();
    clearSegments();
    clearEdge();
  }
  return *this;
}

CaptionLayout::~CaptionLayout()
{
  clear();
  clearSegments();
  clearEdge();
}

void CaptionLayout::clearEdge()
{
  if (mEdgeLayout)
    g_object_unref(mEdgeLayout);
  mEdgeLayout = nullptr;
  mEdgeHtml.clear();
}

void CaptionLayout::clear()
{
  for (Line& line : mLines)
    if (line.layout)
      g_object_unref(line.layout);
  mLines.clear();
  mValid = false;
}

void CaptionLayout::clearSegments()
{
  FreeSegments(mSegments);
  mSegmentsValid = false;
}

unsigned long CaptionLayout::buildCount()
{
  return gBuildCount;
}

void CaptionLayout::layOut(cairo_t* cr, double width, double height)
{
  clear();
  mWidth = width;
  mHeight = height;
  // Marked valid even for empty mark-up, so drawCentered does not rebuild on every call until an
  // input changes.
  mValid = true;
  if (mHtml.empty())
    return;
  ++gBuildCount;

  // Segments are cached by mark-up and shared with the edge caption.
  if (!mSegmentsValid || mSegmentsHtml != mHtml) {
    clearSegments();
    mSegments = CaptionSegmentsForLayout(mHtml);
    mSegmentsHtml = mHtml;
    mSegmentsValid = true;
  }
  if (mSegments.empty())
    return;

  PangoContext* context = CaptionContext(cr);

  bool anyBreak = false;
  for (const TextSegment& segment : mSegments)
    anyBreak = anyBreak || IsLineBreak(segment);

  // Fast path: without explicit breaks, text that fits the width as a whole becomes one centered
  // line.
  if (!anyBreak) {
    std::vector<std::size_t> all(mSegments.size());
    for (std::size_t i = 0; i < all.size(); ++i)
      all[i] = i;
    PangoLayout* single = LineLayout(context, mSegments, all);
    double textWidth, textHeight;
    logicalSize(single, textWidth, textHeight);
    if (textWidth <= width) {
      mLines.push_back(Line{single, (width - textWidth) / 2, (height - textHeight) / 2});
      return;
    }
    g_object_unref(single);
  }

  struct PendingLine
  {
    std::vector<std::size_t> words;
    double width = 0;
    double height = 0;
  };
  // Greedy wrap using each segment's own measured width, trailing space included. With a width of
  // 100 and segments of 60 and 50, 60 + 50 > 100 gives two lines at x = 20 and x = 25.
  std::vector<PendingLine> pending(1);
  PangoLayout* scratch = pango_layout_new(context);
  for (std::size_t i = 0; i < mSegments.size(); ++i) {
    double w, h;
    SegmentSize(scratch, mSegments[i], w, h);
    if (IsLineBreak(mSegments[i])) {
      // An empty line, after two breaks in a row or at the start, takes the break's height, so
      // blank lines take up space; a final break adds a line of height 0.
      if (pending.back().words.empty())
        pending.back().height = h;
      pending.emplace_back();
      continue;
    }
    // A segment wider than the box still goes on a line of its own and overflows it.
    if (!pending.back().words.empty() && pending.back().width + w > width)
      pending.emplace_back();
    PendingLine& line = pending.back();
    line.words.push_back(i);
    line.width += w;
    line.height = std::max(line.height, h);
  }
  g_object_unref(scratch);

  double total = 0;
  for (const PendingLine& line : pending)
    total += line.height;
  // Negative when the lines are taller than the box, so they overflow evenly above and below.
  double y = (height - total) / 2;
  for (const PendingLine& line : pending) {
    Line out;
    out.x = (width - line.width) / 2;
    out.y = y;
    // Lines without words get no layout but still move y down.
    if (!line.words.empty())
      out.layout = LineLayout(context, mSegments, line.words);
    mLines.push_back(out);
    y += line.height;
  }
}

void CaptionLayout::drawCentered(cairo_t* cr, const std::string& html, double x1, double y1, double x2,
                                 double y2)
{
  cairo_matrix_t matrix;
  cairo_get_matrix(cr, &matrix);
  // The scale taken from the determinant: a uniform scale of 0.5 gives 0.25 and so s = 0.5.
  // Captions too small at that scale are skipped.
  const double s = std::sqrt(std::fabs(matrix.yy * matrix.xx - matrix.yx * matrix.xy));
  if (s * CAPTION_FONT_PIXELS < CAPTION_MIN_PIXELS)
    return;

  const double width = x2 - x1;
  const double height = y2 - y1;
  // Rebuilt only when the mark-up, box size or linear part changes; line offsets are relative to
  // the box corner, so moving the box needs no rebuild.
  if (!mValid || html != mHtml || width != mWidth || height != mHeight || !sameLinearPart(matrix, mMatrix)) {
    mHtml = html;
    mMatrix = matrix;
    layOut(cr, width, height);
  }
  for (const Line& line : mLines) {
    if (!line.layout)
      continue;
    gfx_move_to(cr, x1 + line.x, y1 + line.y);
    pango_cairo_show_layout(cr, line.layout);
  }
}

CaptionLayout& LazyCaptionLayout::layout()
{
  // Created on first use.
  if (!mLayout)
    mLayout = std::make_unique<CaptionLayout>();
  return *mLayout;
}

void LazyCaptionLayout::drawCentered(cairo_t* cr, const std::string& html, double x1, double y1, double x2, double y2)
{
  // Empty mark-up frees the whole layout and its Pango objects.
  if (html.empty()) {
    mLayout.reset();
    return;
  }
  layout().drawCentered(cr, html, x1, y1, x2, y2);
}

void LazyCaptionLayout::drawAlongLeftmostEdge(cairo_t* cr, const std::string& html, const CaptionPoints& points)
{
  layout().drawAlongLeftmostEdge(cr, html, points);
}

std::size_t find_leftmost_edge(const CaptionPoints& points)
{
  // Smallest x wins and ties keep the earlier point: (5,0), (1,2), (3,4) gives 1. An empty list
  // gives 0, so callers check for empty first.
  std::size_t best = 0;
  for (std::size_t i = 1; i < points.size(); ++i)
    if (points[i].first < points[best].first)
      best = i;
  return best;
}

double calculate_line_length(double x1, double y1, double x2, double y2)
{
  return std::hypot(x2 - x1, y2 - y1);
}

std::string EdgeCaptionText(const TextSegmentList& segments)
{
  // Segment texts already end in a space, so "a ", "b " gives "a  b " once the last separator is
  // dropped.
  std::string text;
  for (const TextSegment& segment : segments) {
    if (IsLineBreak(segment))
      continue;
    text += segment.first;
    text += ' ';
  }
  if (!text.empty())
    text.pop_back();
  return text;
}

void CaptionLayout::drawAlongLeftmostEdge(cairo_t* cr, const std::string& html, const CaptionPoints& points)
{
  cairo_matrix_t matrix;
  cairo_get_matrix(cr, &matrix);
  // Edge layout cached by mark-up and linear matrix; it shares the segment cache with layOut.
  if (!mEdgeLayout || html != mEdgeHtml || !sameLinearPart(matrix, mEdgeMatrix)) {
    clearEdge();
    if (!mSegmentsValid || mSegmentsHtml != html) {
      clearSegments();
      mSegments = CaptionSegmentsForLayout(html);
      mSegmentsHtml = html;
      mSegmentsValid = true;
    }
    // Plain text with no font attributes, so it uses the context's default font.
    const std::string text = ValidUtf8Text(EdgeCaptionText(mSegments));
    mEdgeLayout = pango_layout_new(CaptionContext(cr));
    pango_layout_set_text(mEdgeLayout, text.c_str(), static_cast<int>(text.size()));
    double height;
    logicalSize(mEdgeLayout, mEdgeWidth, height);
    mEdgeHtml = html;
    mEdgeMatrix = matrix;
    ++gBuildCount;
  }
  // The layout is built even for empty points, so the next call can reuse it.
  if (points.empty())
    return;
  const std::size_t a = find_leftmost_edge(points);
  // Wraps to point 0, treating the points as a closed outline.
  const std::size_t b = (a + 1) % points.size();
  // Shown only when its width fits the length of the edge from point a to point b.
  if (mEdgeWidth > calculate_line_length(points[a].first, points[a].second, points[b].first, points[b].second)) {
    ckDebugReleaseHeld();
    std::fprintf(stderr, "Text is too long to fit on the line\n");
    return;
  }
  // Placed at the leftmost point; the layout is shown without rotation.
  gfx_move_to(cr, points[a].first, points[a].second);
  pango_cairo_show_layout(cr, mEdgeLayout);
}

// Uncached variant: each call makes a new layout and releases it afterwards.
void draw_text_along_leftmost_edge(cairo_t* cr, const TextSegmentList& segments, const CaptionPoints& points)
{
  if (points.empty())
    return;
  const std::string text = EdgeCaptionText(segments);
  const std::size_t a = find_leftmost_edge(points);
  const std::size_t b = (a + 1) % points.size();
  PangoLayout* layout = pango_layout_new(CaptionContext(cr));
  draw_text_along_line(cr, layout, points[a].first, points[a].second, points[b].first, points[b].second, text);
  g_object_unref(layout);
}

void draw_text_along_line(cairo_t* cr, PangoLayout* layout, double x1, double y1, double x2, double y2,
                          const std::string& text)
{
  const std::string valid = ValidUtf8Text(text);
  pango_layout_set_text(layout, valid.c_str(), static_cast<int>(valid.size()));
  double width, height;
  logicalSize(layout, width, height);
  // Same fit rule as the cached edge caption: text wider than the segment is not shown.
  if (width > calculate_line_length(x1, y1, x2, y2)) {
    ckDebugReleaseHeld();
    std::fprintf(stderr, "Text is too long to fit on the line\n");
    return;
  }
  gfx_move_to(cr, x1, y1);
  pango_cairo_show_layout(cr, layout);
}
