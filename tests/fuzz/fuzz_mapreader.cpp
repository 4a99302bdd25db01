// Fuzz target: the streaming diagram reader against the Mini-XML tree reader.
// The input is diagram text; its length chooses how small the pieces are that
// the streaming reader gets (from 1 byte up), so tokens are cut at every
// place. Whatever the streaming reader reads itself must give the very
// diagram, result and problem of the tree reader; what it hands over must
// leave the map untouched; and loadMapText (streaming with hand-over) must
// always equal the tree reader.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "Map.h"
#include "MapReader.h"
#include "MapSnapshot.h"
#include "corekitc.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The loaders report on standard output; the fuzzer does not need it.
    ckSetDebugFilter(0);
    if (std::freopen("/dev/null", "w", stdout) == nullptr) return 1;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);

    Map tree;
    tree.mFileReader = Map::FileReader::Tree;
    const bool treeResult = tree.loadMapText(text);
    const std::string treeSnapshot = MapSnapshot(tree);

    Map stream;
    const std::string empty = MapSnapshot(stream);
    MapReader reader(stream);
    reader.bufferSize = 16;
    reader.pieceSize = 1 + size % 31;
    switch (reader.readText(text)) {
    case MapReader::Outcome::Loaded:
        // As loadMapText finishes a load.
        stream.mModified = reader.elementsLeftOut();
        if (reader.elementsLeftOut() == treeResult) __builtin_trap();
        if (MapSnapshot(stream) != treeSnapshot) __builtin_trap();
        break;
    case MapReader::Outcome::HandOver:
        if (MapSnapshot(stream) != empty) __builtin_trap();
        break;
    default:
        __builtin_trap();
    }

    Map both;
    if (both.loadMapText(text) != treeResult) __builtin_trap();
    if (MapSnapshot(both) != treeSnapshot) __builtin_trap();
    return 0;
}
