// MapReader: the streaming diagram reader. It reads a diagram file once,
// piece by piece through a small buffer, checks the text as it goes (UTF-8,
// no zero or control bytes, well-formed markup) and builds every shape as
// soon as its element ends; the few values of the connections are kept until
// the end of the file and the connections built then, in file order. Neither
// the file nor a tree of it is ever held, so memory stays close to the size of
// the diagram being built.
//
// It takes the XML that the program writes and the usual hand-written forms
// (declaration, comments, character and entity references, either quote).
// Whatever it is not sure to read exactly as the Mini-XML tree reader does (a
// broken file, CDATA, a document type, an unknown entity, a shape the loader
// would leave out with a message, ...) makes it hand the file over: it then
// removes everything it has built, and the caller loads the file with the
// tree reader, which gives the messages. The reader works on a map it does not
// own, for one load; Map::loadMap and Map::loadMapText use it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

class Map;

class MapReader {
public:
    enum class Outcome {
        Loaded,     // read to the end; objects built (see elementsLeftOut)
        HandOver,   // not sure to read it as the tree reader does; nothing built
        ReadFailed, // the file cannot be opened or read; nothing built
        Cancelled,  // the progress callback asked to stop; nothing built
    };

    explicit MapReader(Map& map);

    // Called with the share done (0 to 1) after every piece read and now and
    // then while the connections are built; returning false cancels the read.
    std::function<bool(double share)> progress;
    // Size of the buffer at the start (it grows to hold the longest piece of
    // markup or text) and the most bytes taken from the input at once. Tests
    // make both tiny to cut the text at every place.
    size_t bufferSize = 256 * 1024;
    size_t pieceSize = 256 * 1024;

    // Reads the file under the rules of corekit::ReadRegularFile with the
    // diagram size limit.
    Outcome readFile(const char* path);
    // Reads the diagram from text in the file format.
    Outcome readText(const std::string& text);

    // After Loaded: some elements were left out (the load counts as failed).
    bool elementsLeftOut() const { return mElementsLeftOut; }
    // After ReadFailed: why, as corekit::FileResult::reason() gives it (the
    // system's text, or German words for a file that is not regular or too large).
    const std::string& failureReason() const { return mFailureReason; }
    // After HandOver: what the reader was not sure about, for the debug log.
    const std::string& handOverReason() const { return mHandOverReason; }

    MapReader(const MapReader&) = delete;
    MapReader& operator=(const MapReader&) = delete;

private:
    // `input` reads up to `size` bytes into `buffer`: the count, 0 at the
    // end, -1 with errno set on failure. `total` is the expected size (for
    // the progress), `limit` the most bytes taken.
    Outcome read(const std::function<long(char* buffer, size_t size)>& input, std::uint64_t total,
                 std::uint64_t limit);

    Map& mMap;
    bool mElementsLeftOut = false;
    std::string mFailureReason;
    std::string mHandOverReason;
};
