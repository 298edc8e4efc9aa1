// The editor's layout for any window shape.

#include <algorithm>

#include <glm/common.hpp>

#include "editor/TarvoFXApp.h"
#include "editor/PanelTree.h"
#include "editor/browser/OrvaneLogo.h"
#include "editor/browser/PresetModal.h"
#include "editor/browser/SettingsModal.h"
#include "editor/panels/XFaderModal.h"
#include "editor/panels/FXSliderSection.h"
#include "editor/widgets/Cog.h"
#include "editor/widgets/GridSegmented.h"
#include "editor/widgets/HoldClearButton.h"
#include "editor/widgets/PresetsSection.h"
#include "editor/widgets/TFXBG.h"
#include "editor/widgets/TFXButton.h"
#include "editor/widgets/TFXLabel.h"
#include "editor/widgets/TFXSlider.h"
#include "editor/widgets/TFXTitle.h"
#include "framework/core/Helpers.h"
#include "framework/graphics/Graphics.h"
#include "framework/ui/RootLayer.h"

#ifdef TARVO_STANDALONE
#include "editor/browser/ChromaticKeyboard.h"
#endif

namespace {
constexpr double kPanelAspect = 2.77;
constexpr float kWidePanel = 2.2865672f;
#ifdef TARVO_STANDALONE
// Least height of the bands above and below the root when the root would not
// fit the window: a share of the window and a number of paddings (the audio
// buttons end 7.5 paddings down).
constexpr float kMinBand = 0.12f;
constexpr float kBandPaddings = 8;
constexpr float kMinRootShare = 0.4f;
#endif
}  // namespace

void TarvoFXApp::positionUIRoot() {
  const float W = static_cast<float>(g.width);
  const float H = static_cast<float>(g.height);
  const float P = static_cast<float>(global.padding);
#ifdef TARVO_STANDALONE
  const float a = W / H;
  float rootWidth = W - 4 * P;
  float rootHeight =
      static_cast<double>(a) > 0.65 ? rootWidth * 335 / 1024 : rootWidth * 1.4f;
  // Where the root's shape leaves the bands above (notice, audio buttons)
  // and below (keyboard) no room, the root keeps its shape and shrinks to
  // the height there is; everywhere else it is as wide as the window.
  const float band = std::max(kMinBand * H, kBandPaddings * P);
  const float maxHeight = std::max(H - 2 * band, kMinRootShare * H);
  if (rootHeight > maxHeight) {
    // Too wide (or too tall) for the window: the root keeps its shape and
    // shrinks to the height there is.
    rootWidth *= maxHeight / rootHeight;
    rootHeight = maxHeight;
  }
  root->set(W / 2 - rootWidth / 2, H / 2 - rootHeight / 2, rootWidth, rootHeight);

  const float rem = H - (root->y + rootHeight);
  const float kh =
      (static_cast<double>(a) <= 0.65 || static_cast<double>(a) > 1.4) ? rem - P : rem * 0.5f;
  if (keyboard != nullptr) {
    keyboard->numOctaves = 2;
    // Across the whole surface, at its bottom.
    keyboard->set(-root->x, H - root->y - kh, W, kh);
    keyboard->whiteKeyColor = hexColor(0x292A30, 1);
    keyboard->blackKeyColor = hexColor(0x7F7F7F, 1);
    keyboard->pressedKeyColor = global.highlightColor;
  }
  if (demoButton != nullptr && micButton != nullptr) {
    float y = -root->y / 2 + 1.5f * P;
    if (a > 2) y -= P;
    demoButton->set(rootWidth / 2 - 6 * P - P / 2, y, 6 * P, 2 * P);
    micButton->width = 6 * P;
    micButton->height = 2 * P;
    micButton->positionToRightOf(demoButton, P);
    micButton->y = y;
  }
#else
  root->set(0, 0, W, H);
#endif
  if (bg == nullptr) return;
  const float rw = root->width;
  const float rh = root->height;
  const float R = rw / rh;
  if (static_cast<double>(R) > kPanelAspect) {
    bg->setFromCentre(rw / 2, rh / 2, rh * kWidePanel, rh);
  } else {
    const double top = 0.15 * static_cast<double>(rh);
    float height = static_cast<float>(static_cast<double>(rh) - top);
    if (R <= wideAspect) height -= 4 * P;
    bg->set(0, static_cast<float>(top), rw, height);
  }
}

void TarvoFXApp::doLayout() {
  if (bg == nullptr) return;  // a resize before set-up: set-up lays out
  // The first positioning only sizes the panel the metrics follow: from the
  // same padding every time, so the layout depends on the window size alone.
  global.padding = Global::kStartPadding;
  positionUIRoot();
  global.doLayout(bg->width, bg->height);
  positionUIRoot();
#ifdef TARVO_STANDALONE
  if (demoButton != nullptr && micButton != nullptr) {
    // In a small window the audio buttons grow to hold their captions at the
    // least readable size, still centred over the root.
    const glm::vec2 least = glm::max(demoButton->leastSize(), micButton->leastSize());
    const float w = std::max(demoButton->width, least.x);
    const float h = std::max(demoButton->height, least.y);
    const float gap = static_cast<float>(global.padding);
    demoButton->set(root->width / 2 - w - gap / 2, demoButton->y, w, h);
    micButton->width = w;
    micButton->height = h;
    micButton->positionToRightOf(demoButton, gap);
  }
#endif

  const float P = static_cast<float>(global.padding);
  const float S = static_cast<float>(global.spacing);
  const float rw = root->width;
  const float rh = root->height;
  const float R = rw / rh;
  const float k = title->aspect > 0 ? title->aspect : 1.0f;
  if (static_cast<double>(R) > kPanelAspect) {
    title->set(bg->x - rh / k, 0, rh / k, rh);
    title->inset(P);
    cog->set(rw - P - 2 * P, P, 2 * P, 2 * P);
    logo->set(rw - P - 3 * P, rh - P - 3 * P, 3 * P, 3 * P);
  } else if (R > wideAspect) {
    const float th = bg->y - 2 * S;
    const float tw = th * k;
    title->set(rw / 2 - tw / 2, S, tw, th);
    const float size = bg->y - 2 * P;
    cog->set(P, P, size, size);
    logo->set(rw - P - size, P, size, size);
  } else {
    float tw, th, ty;
    if (rw / bg->y / k < 1) {
      tw = 0.8f * rw;
      th = tw / k;
      ty = bg->y - th - S;
    } else {
      th = bg->y - 2 * S;
      tw = th * k;
      ty = S;
    }
    title->set(rw / 2 - tw / 2, ty, tw, th);
    cog->set(P, rh - P - 2 * P, 2 * P, 2 * P);
    logo->set(rw - P - 2 * P, rh - P - 2 * P, 2 * P, 2 * P);
  }

  for (TFXLabel* label : {presetLabel, sceneLabel}) {
    const std::string text = label == presetLabel ? "PRESET" : "SCENE";
    label->width = global.bigFont.getWidth(text);
    label->height = global.bigFont.getHeight(text);
  }
  const float cr = bg->width / bg->height;
  const bool wide = cr > 1;
  PanelTree tree;
  tree.presetLabel = presetLabel;
  tree.presetsSection = presetsSection;
  tree.sceneLabel = sceneLabel;
  tree.sceneSelector = sceneSelector;
  tree.xyButton = xyButton;
  tree.orderButton = orderButton;
  tree.sliders = sliders;
  tree.volumeSlider = volumeSlider;
  tree.holdClear = holdClear;
  tree.padding = global.padding;
  tree.spacing = global.spacing;
  tree.labelHeight = presetLabel->height;
  tree.textHeight = global.font.getHeight("H");
  tree.layOut(bg, wide);
  sceneLabel->visible = wide;

  if (static_cast<double>(cr) > 1.6) {
    sceneSelector->rows = 4;
    sceneSelector->columns = 2;
  } else if (cr > 1) {
    sceneSelector->rows = 8;
    sceneSelector->columns = 1;
  } else {
    sceneSelector->rows = 2;
    sceneSelector->columns = 4;
  }
  holdClear->rows = wide ? 2 : 1;
  holdClear->columns = wide ? 1 : 2;

  bg->layoutSelfAndChildren();
#ifdef TARVO_STANDALONE
  // Outside the panel: their faces follow their new places at once.
  for (TFXButton* button : {micButton, demoButton}) {
    if (button != nullptr) button->layoutSelfAndChildren();
  }
#endif
  // A pop-up that is up follows the new shape, and its dimming the window.
  for (Modal* modal : {static_cast<Modal*>(xyModal), static_cast<Modal*>(presetModal),
                       static_cast<Modal*>(settingsModal)}) {
    if (modal != nullptr && modal->visible && modal->getParent() != nullptr) {
      modal->layoutSelfAndChildren();
      modal->sizeToContent();
    }
  }
}
