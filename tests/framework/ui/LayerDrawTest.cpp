// Drawing of the layer tree, read back from a headless GL surface of 200 by
// 100 pixels cleared to black.

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include "LayerProbe.h"
#include "framework/ui/RootLayer.h"
#include "support/GLTest.h"

using testsupport::channelDistance;
using testsupport::Rgba;

namespace {

// Expected readback values in 8-bit channels; the layers themselves are given the float colors
// declared further down.
const Rgba kBlack{0, 0, 0, 255};
const Rgba kRed{255, 0, 0, 255};
const Rgba kGreen{0, 255, 0, 255};
const Rgba kBlue{0, 0, 255, 255};
const Rgba kWhite{255, 255, 255, 255};

class LayerDraw : public testsupport::GLTest {
 protected:
  // Attaches a new named layer to parent with the given rectangle and color, relative to the
  // parent, and returns it so that further layers can be nested under it.
  Layer* layer(Layer* parent, const std::string& name, Rectf r, glm::vec4 c) {
    Layer* l = parent->addChild(new Layer(g, name));
    l->set(r);
    l->color = c;
    return l;
  }
  void expectPixel(int x, int y, Rgba want, const char* what) {
    const Rgba got = surface->at(x, y);
    // Tolerates a channel distance of up to 2 from the wanted color; on failure the message prints
    // the channels actually read.
    EXPECT_LE(channelDistance(got, want), 2)
        << what << " at " << x << ", " << y << ": " << int(got.r) << " " << int(got.g) << " " << int(got.b);
  }
};

const glm::vec4 red(1, 0, 0, 1), green(0, 1, 0, 1), blue(0, 0, 1, 1), white(1, 1, 1, 1);

}  // namespace

TEST_F(LayerDraw, ChildrenDrawFirstToLastInTheirParentsSpace) {
  RootLayer root(g);
  // The panel covers surface 50..150 by 20..80, and its children's rectangles are offset by its
  // origin.
  Layer* panel = layer(&root, "panel", {50, 20, 100, 60}, blue);
  Layer* r = layer(panel, "red", {10, 10, 30, 30}, red);      // surface 60..90, 30..60
  layer(panel, "green", {30, 30, 30, 30}, green);             // surface 80..110, 50..80
  root._draw();
  pixels("layer-draw-order");
  expectPixel(55, 25, kBlue, "panel");
  expectPixel(65, 35, kRed, "red");
  // 85,55 lies in both red (60..90, 30..60) and green (80..110, 50..80); green comes later in the
  // list, so it is drawn over red.
  expectPixel(85, 55, kGreen, "overlap: green drawn last");
  expectPixel(105, 75, kGreen, "green");
  expectPixel(45, 15, kBlack, "outside");
  // x 160 is past the panel's right edge at 150.
  expectPixel(160, 50, kBlack, "right of the panel");
  // After the draw the model matrix stack is empty and the current matrix is identity, so every
  // push made during the walk was matched.
  EXPECT_TRUE(g.modelMatrixStack.stack.empty());
  EXPECT_EQ(g.modelMatrixStack.curr, glm::mat4(1.0f));

  // Moves red to the end of the list so that it is drawn last. The surface is cleared first so
  // that the earlier green cannot linger at the overlap.
  panel->sendToFront(r);
  g.clear(glm::vec4(0, 0, 0, 1));
  root._draw();
  pixels();
  expectPixel(85, 55, kRed, "overlap after sendToFront");
}

TEST_F(LayerDraw, EmptyOrTransparentLayersStillDrawTheirChildren) {
  RootLayer root(g);
  // The layer has zero width but a height of 50; its child a still draws at 10..30, 10..30.
  Layer* flat = layer(&root, "flat", {10, 10, 0, 50}, white);     // zero width
  layer(flat, "a", {0, 0, 20, 20}, red);                          // 10..30, 10..30
  // Alpha 0, so its own fill leaves the black background showing.
  Layer* clear = layer(&root, "clear", {100, 10, 80, 80}, glm::vec4(1, 1, 1, 0));
  layer(clear, "b", {10, 10, 20, 20}, green);                     // 110..130, 20..40
  Layer* hidden = layer(&root, "hidden", {100, 60, 50, 30}, white);
  layer(hidden, "c", {0, 0, 10, 10}, blue);
  // Hidden after its child was added; the hidden layer and its whole subtree are skipped.
  hidden->visible = false;
  root._draw();
  pixels("layer-draw-empty");
  expectPixel(20, 20, kRed, "child of a zero-width layer");
  expectPixel(120, 30, kGreen, "child of a transparent layer");
  // 150,20 is inside clear (100..180, 10..90) but outside its child b, so the black shows that the
  // alpha-0 fill leaves the background unchanged.
  expectPixel(150, 20, kBlack, "transparent layer itself");
  // 105,65 lies inside both hidden (100..150, 60..90) and its child c (100..110, 60..70).
  expectPixel(105, 65, kBlack, "hidden layer and its child");
  expectPixel(140, 80, kBlack, "hidden layer");
}

TEST_F(LayerDraw, AClippedLayerScissorsItsSubtreeToItsOwnRectangle) {
  RootLayer root(g);
  // holder has zero size and only shifts the clip by 10,5, so the clip covers surface 20..80 by
  // 20..60.
  Layer* holder = layer(&root, "holder", {10, 5, 0, 0}, white);
  Layer* clip = layer(holder, "clip", {10, 15, 60, 40}, glm::vec4(0, 0, 0, 0));  // surface 20..80, 20..60
  clip->clipToBounds = true;
  // big reaches far past the clip on every side, so only the clip's own rectangle turns red.
  layer(clip, "big", {-20, -20, 200, 200}, red);
  root._draw();
  pixels("layer-draw-clip");
  expectPixel(20, 20, kRed, "top-left pixel of the clip");
  // 79,59 is the last pixel inside; the edges at 80 and 60 are already outside.
  expectPixel(79, 59, kRed, "bottom-right pixel of the clip");
  expectPixel(80, 40, kBlack, "right of the clip");
  expectPixel(50, 60, kBlack, "below the clip");
  expectPixel(19, 40, kBlack, "left of the clip");
  expectPixel(50, 19, kBlack, "above the clip");
  // No scissor was on before the draw, so the clip leaves the scissor test disabled afterwards.
  EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST), GL_FALSE);
}

TEST_F(LayerDraw, AnInnerClipReplacesTheOuterOneAndRestoresIt) {
  // Outer clip 10..110 x 10..60. Inside it, an inner clip at surface
  // 90..150 x 10..50 reaching past the outer one on the right: its subtree
  // draws in its own rectangle, not the intersection. A later sibling after
  // it is clipped by the outer rectangle again.
  RootLayer root(g);
  Layer* outer = layer(&root, "outer", {10, 10, 100, 50}, glm::vec4(0, 0, 0, 0));
  outer->clipToBounds = true;
  Layer* inner = layer(outer, "inner", {80, 0, 60, 40}, glm::vec4(0, 0, 0, 0));
  inner->clipToBounds = true;
  layer(inner, "innerFill", {-100, -100, 400, 400}, green);
  // Relative to outer this starts at surface x -40, y 55 and extends past both clips.
  layer(outer, "later", {-50, 45, 400, 400}, blue);  // from surface y 55 down
  // A mask covering the whole surface is already on when the draw begins, so each clip has an
  // earlier rectangle to hand back.
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 0, 200, 100);  // a mask around the whole tree
  root._draw();
  glDisable(GL_SCISSOR_TEST);
  pixels("layer-draw-nested-clip");
  // x 130 is past outer's right edge at 110 but inside inner's 90..150.
  expectPixel(130, 20, kGreen, "inner clip beyond the outer one");
  expectPixel(149, 49, kGreen, "inner clip's last pixel");
  expectPixel(150, 20, kBlack, "right of the inner clip");
  expectPixel(50, 57, kBlue, "later sibling inside the outer clip");
  // The point lies inside later's rectangle, but x 130 is beyond outer's right edge at 110.
  expectPixel(130, 57, kBlack, "later sibling outside the outer clip");
  // y 62 is past outer's bottom edge at 60.
  expectPixel(50, 62, kBlack, "below the outer clip");
}

TEST_F(LayerDraw, ScopedMaskRestoresWhatWasThereBefore) {
  {
    ScopedMask mask;
    // The mask was off before, so stopping it turns it off again; a second stop on an object that
    // is not started changes nothing.
    mask.startMask(g, Rectf(10, 20, 30, 40));
    EXPECT_TRUE(g.isMaskOn());
    mask.stopMask();
    EXPECT_FALSE(g.isMaskOn());
    mask.stopMask();  // not started: nothing
    EXPECT_FALSE(g.isMaskOn());
  }
  // A mask that is already on, which the nested ScopedMasks below must hand back in reverse order.
  g.maskOn(Rectf(10, 20, 30, 40));
  {
    ScopedMask first;
    first.startMask(g, Rectf(0, 0, 5, 5));
    {
      // When this leaves scope, its destructor restores first's 0,0,5,5 rectangle.
      ScopedMask second;  // stopped by its destructor
      second.startMask(g, Rectf(50, 50, 20, 10));
      const Rectf r = g.getMaskRect();
      EXPECT_EQ(r.x, 50);
      EXPECT_EQ(r.y, 50);
    }
    const Rectf r = g.getMaskRect();
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.width, 5);
  }
  // When first is destroyed, the original 10,20,30,40 mask comes back and stays on.
  const Rectf r = g.getMaskRect();
  EXPECT_EQ(r.x, 10);
  EXPECT_EQ(r.y, 20);
  EXPECT_EQ(r.width, 30);
  EXPECT_EQ(r.height, 40);
  EXPECT_TRUE(g.isMaskOn());
  g.maskOff();
}

TEST_F(LayerDraw, AClippedLayerDeletedWhileDrawingRestoresTheMask) {
  RootLayer root(g);
  std::vector<LayerEvent> log;
  auto* clip = new LayerProbe(g, "clip", log, {20, 20, 40, 40});
  root.addChild(clip);
  clip->clipToBounds = true;
  auto* child = new LayerProbe(g, "child", log, {0, 0, 10, 10});
  clip->addChild(child);
  // The child's draw handler deletes its clipping parent in the middle of the draw. Afterwards the
  // scissor is off, the matrix stack is empty and the root has no children left.
  child->onDraw = [&] { delete clip; };
  root._draw();
  EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST), GL_FALSE);
  EXPECT_TRUE(g.modelMatrixStack.stack.empty());
  EXPECT_EQ(root.getNumChildren(), 0);
}
