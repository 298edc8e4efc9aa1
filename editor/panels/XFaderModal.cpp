#include "editor/panels/XFaderModal.h"

#include "editor/Global.h"
#include "editor/panels/TFXFader.h"
#include "engine/AudioSettings.h"
#include "framework/graphics/Graphics.h"

XFaderModal::XFaderModal(Global& look, Graphics& graphics, AudioSettings& state)
    : Modal(look, graphics), fader(new TFXFader(look, graphics, state)), settings(&state) {
  addChild(fader);
  drawBackground = false;
}

XFaderModal::~XFaderModal() = default;

void XFaderModal::doLayout() {
  // Children of the root are placed in its own coordinates; the whole
  // surface while the modal is not in a tree.
  const Layer* root = getRoot();
  const Rectf screen = root != this ? Rectf(0, 0, root->width, root->height)
                                    : Rectf(0, 0, static_cast<float>(g.width),
                                            static_cast<float>(g.height));
  const float w = screen.width / 2;
  const float h = screen.height - 4 * static_cast<float>(global.padding);
  x = screen.width / 2 - w / 2;
  y = screen.height / 2 - h / 2;
  width = w;
  height = h;
  fader->set(0, 0, width, height);

  const bool wide = screen.width > screen.height;
  fader->rows = wide ? 2 : 4;
  fader->columns = wide ? 4 : 2;
  const int grid = wide ? 0x20004 : 0x40002;
  const int before = settings->xyGrid.load();
  if (before != grid) {
    // The other grid puts the scenes elsewhere: the position moves so that
    // it keeps the mix it stands for (the sound does not change), and so
    // does the place the editor opened the pad on.
    TFXPreset& live = settings->preset;
    const glm::vec2 now(loadShared(live.x), loadShared(live.y));
    const bool untouched = originGrid != 0 && now.x == movedX && now.y == movedY;
    if (!untouched) {
      originGrid = before;
      originX = now.x;
      originY = now.y;
    }
    const glm::vec2 moved = originGrid == grid
                                ? glm::vec2(originX, originY)
                                : TFXFader::positionOnGrid(originGrid, grid, glm::vec2(originX, originY));
    if (fader->placed == now) fader->placed = moved;
    storeShared(live.x, moved.x);
    storeShared(live.y, moved.y);
    storeShared(live.xyDirty, true);
    movedX = moved.x;
    movedY = moved.y;
  }
  settings->xyGrid.store(grid);
  fader->invalidateMeshes();
  sizeToContent();
}

void XFaderModal::show() {
  layoutSelfAndChildren();
  // A glide left over from the last time would move the position the editor
  // has just placed on a scene's cell, and with it the sound.
  fader->velocity = glm::vec2(0, 0);
  Modal::show();
}
