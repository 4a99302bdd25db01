// The document: loading into a fresh map, swapping it in on success, and
// keeping the open diagram when a file cannot be read.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Document.h"
#include "Map.h"
#include "MapLayer.h"
#include "MapWriter.h"
#include "ShapeRectangle.h"
#include "TestFiles.h"
#include "UndoHistory.h"

namespace {

const std::string kData = CONNECTION_TEST_DATA;

size_t shapeCount(const Map& map)
{
    size_t n = 0;
    for (MapLayer* layer : map.mMapLayer) n += layer->mShapes.size();
    return n;
}

// A document whose diagram holds one rectangle and is modified, as if the
// user had drawn it; the map pointer is tracked the way the main window does.
class DocumentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        open = doc.map();
        doc.onMapReplaced = [this](Map* map) {
            replacements.push_back(map);
            open = map;
        };
        drawn = open->addRectangle(0, 0, 40, 20);
        open->mFilename = "before.vlm";
        ASSERT_TRUE(open->isModified());
    }

    Document doc;
    Map* open = nullptr;
    ShapeRectangle* drawn = nullptr;
    std::vector<Map*> replacements;
};

TEST_F(DocumentTest, FileThatCannotBeReadKeepsTheOpenDiagram)
{
    for (const char* file :
         {"does_not_exist.vlm", "trailing_text.vlm", "empty_file.vlm", "mismatched_tag.vlm"}) {
        SCOPED_TRACE(file);
        testing::internal::CaptureStdout();
        EXPECT_EQ(doc.load(kData + "/" + file), Document::LoadResult::Failed);
        testing::internal::GetCapturedStdout();
        EXPECT_TRUE(replacements.empty());
        ASSERT_EQ(doc.map(), open);
        EXPECT_EQ(shapeCount(*doc.map()), 1u);
        EXPECT_EQ(doc.map()->getShapeById(drawn->getId()), drawn);
        EXPECT_EQ(doc.fileName(), "before.vlm");
        EXPECT_TRUE(doc.isModified());
    }
}

TEST_F(DocumentTest, CompleteFileReplacesTheDiagramUnmodified)
{
    Map* before = doc.map();
    EXPECT_EQ(doc.load(kData + "/good.vlm"), Document::LoadResult::Loaded);
    ASSERT_EQ(replacements.size(), 1u);
    EXPECT_NE(doc.map(), before);
    EXPECT_EQ(doc.map(), open);
    EXPECT_EQ(shapeCount(*doc.map()), 2u);
    EXPECT_EQ(doc.fileName(), kData + "/good.vlm");
    EXPECT_FALSE(doc.isModified());
}

TEST_F(DocumentTest, PartialFileShowsTheRestModifiedAndWithoutAName)
{
    for (const char* file :
         {"shape_without_id.vlm", "vertex_without_x.vlm", "connection_bad_node_index.vlm"}) {
        SCOPED_TRACE(file);
        testing::internal::CaptureStdout();
        EXPECT_EQ(doc.load(kData + "/" + file), Document::LoadResult::Partial);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(doc.map(), open);
        EXPECT_GE(shapeCount(*doc.map()), 1u);
        EXPECT_EQ(doc.fileName(), "");
        EXPECT_TRUE(doc.isModified());
    }
    EXPECT_EQ(replacements.size(), 3u);
}

TEST_F(DocumentTest, SaveWritesTheDiagramThatLoadsAgain)
{
    const std::string path = testing::TempDir() + "document_save.vlm";
    ASSERT_TRUE(doc.save(path));
    EXPECT_FALSE(doc.isModified());
    EXPECT_EQ(doc.load(path), Document::LoadResult::Loaded);
    EXPECT_EQ(shapeCount(*doc.map()), 1u);
    std::remove(path.c_str());
}

TEST_F(DocumentTest, SavingMarksTheStateUndoReturnsToAndANewMapForgetsTheHistory)
{
    const std::string path = testing::TempDir() + "document_history.vlm";
    Shape* second = open->addRectangle(100, 0, 140, 20);
    doc.history()->recordInserted({second}, {});
    ASSERT_TRUE(doc.save(path));
    doc.history()->removeObjects({drawn}, {});
    EXPECT_TRUE(doc.isModified());
    doc.history()->undo();
    EXPECT_FALSE(doc.isModified());
    doc.history()->undo();
    EXPECT_TRUE(doc.isModified());
    doc.history()->redo();
    EXPECT_FALSE(doc.isModified());

    // A diagram marked modified without an undo step is not the saved one.
    doc.setModified(true);
    doc.history()->undo();
    doc.history()->redo();
    EXPECT_TRUE(doc.isModified());

    ASSERT_EQ(doc.load(path), Document::LoadResult::Loaded);
    EXPECT_FALSE(doc.history()->canUndo());
    EXPECT_FALSE(doc.history()->canRedo());
    doc.history()->recordInserted({doc.map()->addRectangle(0, 100, 20, 120)}, {});
    doc.history()->undo();
    EXPECT_FALSE(doc.isModified());

    doc.newDiagram();
    EXPECT_EQ(doc.history()->size(), 0u);
    EXPECT_FALSE(doc.isModified());
    std::remove(path.c_str());
}

// --- saving in the background ---------------------------------------------------

TEST_F(DocumentTest, BackgroundSaveWritesTheStateOfItsStartAndMarksItSaved)
{
    TempDir folder;
    const std::string path = folder.file("hintergrund.vlm");
    const std::string expected = MapWriter::textOf(*open);
    doc.startSave(path);
    EXPECT_TRUE(doc.savePending());
    // Until the outcome is taken the document is what it was.
    EXPECT_EQ(doc.fileName(), "before.vlm");
    EXPECT_TRUE(doc.isModified());

    const Document::SaveOutcome outcome = doc.finishSave();
    EXPECT_TRUE(outcome.ok);
    EXPECT_TRUE(outcome.unmodified);
    EXPECT_EQ(outcome.path, path);
    EXPECT_FALSE(doc.savePending());
    EXPECT_EQ(readFile(path), expected);
    EXPECT_EQ(doc.fileName(), path);
    EXPECT_FALSE(doc.isModified());
    EXPECT_EQ(doc.lastError(), "");
    EXPECT_EQ(folder.entries(), 1u);  // no temporary file left
    // The saved state is the one undo comes back to.
    doc.history()->recordInserted({open->addRectangle(100, 0, 140, 20)}, {});
    EXPECT_TRUE(doc.isModified());
    doc.history()->undo();
    EXPECT_FALSE(doc.isModified());

    // Nothing pending: taking an outcome does nothing.
    EXPECT_TRUE(doc.finishSave().ok);
}

TEST_F(DocumentTest, ChangeWhileTheFileIsWrittenKeepsTheDocumentModified)
{
    TempDir folder;
    const std::string path = folder.file("geaendert.vlm");
    const std::string expected = MapWriter::textOf(*open);
    doc.startSave(path);
    // A change after the diagram went into memory, before the outcome is taken
    // (whether or not the thread is through by then).
    ShapeRectangle* later = open->addRectangle(200, 0, 240, 20);
    const Document::SaveOutcome outcome = doc.finishSave();
    EXPECT_TRUE(outcome.ok);
    EXPECT_FALSE(outcome.unmodified);
    EXPECT_EQ(readFile(path), expected);  // without the later rectangle
    EXPECT_EQ(doc.fileName(), path);      // the file is the document's now
    EXPECT_TRUE(doc.isModified());        // but does not hold the change
    EXPECT_EQ(doc.map()->getShapeById(later->getId()), later);
}

TEST_F(DocumentTest, FailedBackgroundSaveKeepsNameAndChangesAndSaysWhy)
{
    TempDir folder;
    ASSERT_TRUE(std::filesystem::create_directory(folder.file("ordner.vlm")));
    struct Case {
        const char* what;
        std::string path;
        const char* reason;
    } cases[] = {
        {"missing folder", folder.file("fehlt/x.vlm"), "No such file or directory"},
        {"a folder in the way", folder.file("ordner.vlm"), "Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        doc.setModified(false);  // also an unmodified document stays modified
        doc.startSave(c.path);
        const Document::SaveOutcome outcome = doc.finishSave();
        EXPECT_FALSE(outcome.ok);
        EXPECT_FALSE(outcome.unmodified);
        EXPECT_EQ(doc.lastError(), c.reason);
        EXPECT_EQ(doc.fileName(), "before.vlm");
        EXPECT_TRUE(doc.isModified());
    }
    EXPECT_EQ(folder.entries(), 1u);  // the folder, and no temporary file
}

TEST_F(DocumentTest, SecondSaveAndTheEndOfTheDocumentWaitForTheFirst)
{
    TempDir folder;
    const std::string first = folder.file("eins.vlm");
    const std::string second = folder.file("zwei.vlm");
    const std::string before = MapWriter::textOf(*open);
    doc.startSave(first);
    open->addRectangle(300, 0, 340, 20);
    const std::string after = MapWriter::textOf(*open);
    // Starting another save takes the first one's outcome first.
    doc.startSave(second);
    EXPECT_EQ(readFile(first), before);
    EXPECT_EQ(doc.pendingSavePath(), second);
    EXPECT_EQ(doc.fileName(), first);

    // A document deleted with a save pending finishes writing it.
    auto other = std::make_unique<Document>();
    for (int i = 0; i < 2000; ++i) other->map()->addRectangle(i, 0, i + 10, 10)->setCaption("noch da");
    const std::string third = folder.file("drei.vlm");
    const std::string big = MapWriter::textOf(*other->map());
    other->startSave(third);
    other.reset();
    EXPECT_EQ(readFile(third), big);

    EXPECT_TRUE(doc.finishSave().ok);
    EXPECT_EQ(readFile(second), after);
    EXPECT_EQ(folder.entries(), 3u);
}

} // namespace
