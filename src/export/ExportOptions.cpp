/*
 * Turns the command-line texts of an export into an ExportOptions value: the format comes from the
 * output path's extension, and the scale and background come from their own texts, each falling
 * back to its default when the text is empty. parse() checks the output, then the scale, then the
 * background, and stops at the first failure. Fields set before that failure keep their new
 * values: a bad scale leaves the new path and format, a scale of 1.0 and the old background.
 */
#include "ExportOptions.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>

bool ExportOptions::formatFromPath(const std::string& path, ExportFormat& format)
{
    // The extension of the last path component; ".png" alone is a hidden file
    // without an extension, as everywhere else on Linux.
    std::string ext = std::filesystem::path(path).extension().string();
    // Lower-cased so that "Plan.PNG" is a PNG; the cast to unsigned char keeps tolower defined for
    // bytes above 127.
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".png")
        format = ExportFormat::Png;
    else if (ext == ".svg")
        format = ExportFormat::Svg;
    else if (ext == ".pdf")
        format = ExportFormat::Pdf;
    else
        return false;
    return true;
}

bool ExportOptions::parseScale(const std::string& text, double& scale)
{
    // Refused here because strtod would skip leading blanks and accept " 2".
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0])))
        return false;
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtod sets errno only on a range error, so a stale value must not be left in it; "1e999"
    // then gives ERANGE and is refused.
    errno = 0;
    double value = std::strtod(begin, &end);
    // end == begin catches "abc"; a character left after the number catches "2x".
    if (end == begin || *end != '\0' || errno == ERANGE)
        return false;
    // strtod accepts "inf" and "nan"; !(value > 0) is also true for NaN, so both are refused.
    if (!std::isfinite(value) || !(value > 0.0))
        return false;
    scale = value;
    return true;
}

bool ExportOptions::parseBackground(const std::string& text, ExportBackground& background)
{
    if (text == "white")
        background = ExportBackground::White;
    else if (text == "none")
        background = ExportBackground::None;
    else
        return false;
    return true;
}

bool ExportOptions::parse(const std::string& output, const std::string& scaleText,
                          const std::string& backgroundText, std::string& error)
{
    if (output.empty()) {
        error = "--export braucht eine Ausgabedatei (.png, .svg oder .pdf)";
        return false;
    }
    if (!formatFromPath(output, format)) {
        error = "--export: unbekanntes Format von \"" + output + "\" (erlaubt: .png, .svg, .pdf)";
        return false;
    }
    outputPath = output;
    // Reset so that an empty scale text means 1.0 even when this object was parsed before.
    scale = 1.0;
    if (!scaleText.empty() && !parseScale(scaleText, scale)) {
        error = "--export-scale braucht einen positiven Faktor";
        return false;
    }
    background = ExportBackground::White;
    if (!backgroundText.empty() && !parseBackground(backgroundText, background)) {
        error = "--export-background braucht white oder none";
        return false;
    }
    return true;
}

const char* ExportOptions::extension(ExportFormat format)
{
    switch (format) {
    case ExportFormat::Png:
        return ".png";
    case ExportFormat::Svg:
        return ".svg";
    case ExportFormat::Pdf:
        return ".pdf";
    }
    // Reached only for a value outside the three enumerators.
    return "";
}
