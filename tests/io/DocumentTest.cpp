// The document: loading into a fresh map, swapping it in on success, and
// keeping the open diagram when a file cannot be read.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Document.h"
#include "Map.h"
#include "MapLayer.h"
#include "ShapeRectangle.h"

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

} // namespace
