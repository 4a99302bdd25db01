// The recorder on the real main window (dummy video driver): what it calls
// the spot under the pointer. A named widget wins over the diagram beneath
// it, a part of the diagram over a point, and a point is written where a
// name would lead the runner elsewhere (a shape tool places at the point).
// Events go through the engine's own turn, so the application reacts to them
// as it does to real input.
#include "AppFixture.h"
#include "GuiEngine.h"
#include "GuiRecorder.h"
#include "GuiTestSupport.h"
#include "GuiWindow.h"
#include "Connection.h"
#include "Map.h"
#include "MapLayer.h"
#include "RunVelmaris.h"
#include "Shape.h"
#include "Velmaris.h"
#include "VelmarisPanel.h"
#include "global.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <regex>
#include <string>

namespace fs = std::filesystem;

namespace {

class RecordingNames : public AppFixture {
 protected:
  GuiRecorder* recorder = nullptr;

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(startApp("velmaris-recnames"));
    recorder = new GuiRecorder(app);
    connectRecorder(app, *recorder);
    app->setRecorder(recorder);
  }
  void TearDown() override {
    if (app != nullptr) app->setRecorder(nullptr);
    delete recorder;
    stopApp();
  }

  void turn(SDL_Event e) { app->handleTurnEvent(e); }
  void click(int x, int y) {
    turn(guitest::down(MainAppWindow->id, x, y));
    turn(guitest::up(MainAppWindow->id, x, y));
  }
  void key(SDL_Keycode sym) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.windowID = MainAppWindow->id;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
    turn(e);
  }
  // The window pixel at which the runner points for a part of the diagram.
  SDL_Point spotOf(const std::string& part) {
    SDL_Rect r{};
    EXPECT_TRUE(panel->partRect(part, r)) << part;
    return SDL_Point{r.x + r.w / 2, r.y + r.h / 2};
  }
  SDL_Point centreOf(const std::string& widget) {
    GuiObject* o = root->findByName(widget);
    EXPECT_NE(o, nullptr) << widget;
    return o ? SDL_Point{o->mX + o->mWidth / 2, o->mY + o->mHeight / 2} : SDL_Point{0, 0};
  }
  // The pointer line of the last click.
  std::string lastTarget() {
    const auto& lines = recorder->lines();
    for (auto it = lines.rbegin(); it != lines.rend(); ++it)
      if (it->rfind("move_to ", 0) == 0) return it->substr(8);
    return "";
  }
};

TEST_F(RecordingNames, WidgetBeforePartBeforePoint) {
  ASSERT_NE(s1, nullptr);
  const std::string shape = "#" + std::to_string(s1->getId());
  Connection* link = GlobalMap->mMapLayer[0]->mConnections.at(0);
  const std::string connection = "#" + std::to_string(link->getId());

  struct Case {
    const char* what;
    std::function<SDL_Point()> where;
    std::string expected;  // exact line argument, or a pattern when it starts with "~"
  };
  const std::vector<Case> cases = {
      {"a tool button", [&] { return centreOf("tool_circle"); }, "tool_circle"},
      {"a shape tool over a shape gives the point", [&] { return spotOf("#2"); },
       "~@-?\\d+\\.25,-?\\d+\\.25"},
      {"back to the select tool", [&] { return centreOf("tool_select"); }, "tool_select"},
      {"a shape", [&] { return spotOf(shape); }, "\"" + shape + "\""},
      {"a connection", [&] { return spotOf(connection); }, "\"" + connection + "\""},
      {"empty canvas", [&] { return spotOf("@150,40"); }, "@150.25,40.25"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const SDL_Point p = c.where();
    click(p.x, p.y);
    const std::string got = lastTarget();
    if (c.expected[0] == '~') EXPECT_TRUE(std::regex_match(got, std::regex(c.expected.substr(1)))) << got;
    else EXPECT_EQ(got, c.expected);
  }

  // Shape view: the vertex node under the pointer, not the shape.
  key(SDLK_F5);
  const SDL_Point node = spotOf(shape + ".node2");
  click(node.x, node.y);
  EXPECT_EQ(lastTarget(), "\"" + shape + ".node2\"");
}

TEST_F(RecordingNames, AMenuItemIsNamedEvenWhereItCoversTheDiagram) {
  // The Edit menu opens over the tool bar and the canvas.
  const SDL_Point bar = [&] {
    SDL_Rect r{};
    GuiObject* owner = nullptr;
    EXPECT_TRUE(root->findPart("edit", owner, r));
    return SDL_Point{r.x + r.w / 2, r.y + r.h / 2};
  }();
  click(bar.x, bar.y);
  EXPECT_EQ(lastTarget(), "edit");
  SDL_Rect item{};
  GuiObject* owner = nullptr;
  ASSERT_TRUE(root->findPart("edit_select_all", owner, item));
  // That spot lies over the diagram panel.
  EXPECT_GE(item.y + item.h / 2, panel->mY);
  click(item.x + item.w / 2, item.y + item.h / 2);
  EXPECT_EQ(lastTarget(), "edit_select_all");
  // And the item did its work: every shape is selected.
  EXPECT_FALSE(GlobalMap->mSelectedShapes.empty());
}

TEST_F(RecordingNames, TheClosingChecksPinEveryShapeAndConnection) {
  const auto checks = panel->closingChecks(200);
  size_t shapes = 0, connections = 0;
  for (MapLayer* layer : GlobalMap->mMapLayer) {
    shapes += layer->mShapes.size();
    connections += layer->mConnections.size();
  }
  ASSERT_EQ(checks.size(), shapes + 2 * connections);
  std::string value;
  for (const auto& check : checks) {
    ASSERT_EQ(check.first.rfind("canvas.#", 0), 0u) << check.first;
    ASSERT_TRUE(panel->getValueTextOf(check.first.substr(7), value));
    EXPECT_EQ(value, check.second);
  }
  // Of a large diagram, 200 objects, the same ones every time, spread over all ids.
  for (int i = 0; i < 300; ++i) GlobalMap->addRectangle(i * 20, 400, i * 20 + 10, 410);
  const auto sample = panel->closingChecks(200);
  EXPECT_EQ(sample, panel->closingChecks(200));
  EXPECT_GE(sample.size(), 200u);
  EXPECT_LE(sample.size(), 202u);
  EXPECT_EQ(sample.front().first, checks.front().first);
}

}  // namespace
