// ExportOptions: what an export is asked to produce (file, format, scale,
// background), checked from the texts of the command line. A plain value;
// parse() fills it and says in German what is wrong with a refused call.
#pragma once

#include <string>

enum class ExportFormat { Png, Svg, Pdf };

enum class ExportBackground { White, None };

class ExportOptions {
public:
    // Output path as given (absolute or relative to the caller's directory).
    std::string outputPath;
    ExportFormat format = ExportFormat::Png;
    // Device units per world unit: PNG pixels, SVG pixels or PDF points.
    double scale = 1.0;
    ExportBackground background = ExportBackground::White;

    // Format from the extension of `path`, case-insensitive; false for any
    // other extension (also none, or a name that is only an extension).
    static bool formatFromPath(const std::string& path, ExportFormat& format);

    // A positive, finite decimal number and nothing else ("2", "0.5", "1e1");
    // false for "", "0", "-1", "abc", "2x", "inf", "nan".
    static bool parseScale(const std::string& text, double& scale);

    // "white" or "none", exactly.
    static bool parseBackground(const std::string& text, ExportBackground& background);

    // Checks and stores the three values; an empty scale or background text
    // means the default. On failure returns false and sets `error` to the
    // operator message naming the reason.
    bool parse(const std::string& output, const std::string& scaleText, const std::string& backgroundText,
               std::string& error);

    // The extension of the format, with its dot (".png", ".svg", ".pdf").
    static const char* extension(ExportFormat format);
};
