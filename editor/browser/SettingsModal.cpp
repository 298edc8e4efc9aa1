/*
 * Builds the extras panel's children once and places them on every layout. The panel takes half
 * the root's width and nearly all its height, and a vertical flexbox stacks the title, the
 * scroller and a row holding the two buttons. The credits are then sized to the scroller's width
 * and to their own content height, so the scroller can work out how far it can scroll. show lays
 * the panel out after the base class has shown it, so a window resized while the panel was closed
 * is picked up each time it opens.
 */
#include "editor/browser/SettingsModal.h"

#include "editor/Global.h"
#include "editor/browser/Credits.h"
#include "editor/widgets/TFXButton.h"
#include "editor/widgets/TFXLabel.h"
#include "framework/core/Files.h"
#include "framework/graphics/Graphics.h"
#include "framework/ui/Flexbox.h"
#include "framework/ui/Scroller.h"

SettingsModal::SettingsModal(Global& look, Graphics& graphics)
    : Modal(look, graphics),
      titleLabel(new TFXLabel(look, graphics, "EXTRAS")),
      okButton(new TFXButton(look, graphics, "OK")),
      helpButton(new TFXButton(look, graphics, "HELP")),
      scroller(new Scroller(graphics)),
      credits(new Credits(look, graphics)) {
  scroller->showScrollbar = true;
  scroller->color = glm::vec4(0, 0, 0, 0.5f);
  scroller->addContent(credits);
  // The HELP callback captures nothing and leaves the panel alone; only OK closes it.
  okButton->onRelease = [this] { close(); };
  helpButton->onRelease = [] { launchUrl(helpUrl); };
  addChild(titleLabel);
  addChild(scroller);
  addChild(helpButton);
  addChild(okButton);
}

SettingsModal::~SettingsModal() = default;

void SettingsModal::doLayout() {
  // Children of the root are placed in its own coordinates.
  const Layer* root = getRoot();
  // When the panel is itself the root, the graphics surface's size stands in for the root's.
  const float rootWidth = root != this ? root->width : static_cast<float>(g.width);
  const float rootHeight = root != this ? root->height : static_cast<float>(g.height);
  const float padding = static_cast<float>(global.padding);
  // For a 1000 x 800 root with padding 10, the panel is 500 x 760 at x 250, y 20.
  width = rootWidth / 2;
  height = rootHeight - 4 * padding;
  x = rootWidth / 2 - width / 2;
  y = rootHeight / 2 - height / 2;

  const std::string& title = titleLabel->name;
  titleLabel->width = global.bigFont.getWidth(title);
  titleLabel->height = global.bigFont.getHeight(title);
  // The title's text height is the layout's unit: the title row is 2t tall and each button is 5t
  // by 3t.
  const float t = titleLabel->height;

  using Flexbox::LayoutAttribute;
  using Flexbox::LayoutDescription;
  const float halfSpacing = static_cast<float>(global.spacing) / 2;
  Flexbox::Layout layout(
      this, {{"direction", "vertical"}, {"align", "center"}, {"justify", "space-between"}},
      {LayoutDescription(titleLabel, {{"width", "100%"}, {"height", 2 * t}}),
       LayoutDescription(scroller, {{"margin-top", padding}, {"width", "100%"}, {"grow", "1"}}),
       LayoutDescription(nullptr, {{"margin-top", padding}, {"direction", "horizontal"}},
                         {LayoutDescription(helpButton, {{"width", 5 * t},
                                                         {"height", 3 * t},
                                                         {"margin-right", halfSpacing}}),
                          LayoutDescription(okButton, {{"width", 5 * t},
                                                       {"height", 3 * t},
                                                       {"margin-left", halfSpacing}})})});
  layout.calculate();
  sizeToContent();

  // This must follow the flexbox pass, which is what gives the scroller its width; contentUpdated
  // then lets the scroller recompute its range for the new credits height.
  credits->width = scroller->width;
  credits->height = credits->contentHeight();
  scroller->contentUpdated();
}

void SettingsModal::show() {
  Modal::show();
  layoutSelfAndChildren();
}
