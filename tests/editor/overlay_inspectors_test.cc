/*
 * Checks that the text and image inspectors turn each edit into the right change and undo step,
 * and that they follow changes made elsewhere. A test calls open to build a controller from an
 * adjusted board, then showText or showImage to put an inspector in a window. It works the real
 * widgets, settles the main loop and reads the result back through text() or image(). The last
 * tests put both inspectors in the inspector panel, which chooses and reuses them by the
 * selection.
 */
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "captions/caption_style.h"
#include "captions/font_library.h"
#include "captions/font_providers.h"
#include "captions/ui/caption_preset_chooser.h"
#include "captions/ui/caption_style_editor.h"
#include "controls/ui/compact_slider.h"
#include "controls/ui/compact_value_field.h"
#include "controls/ui/inspector_header.h"
#include "controls/ui/inspector_hint.h"
#include "controls/ui/inspector_section.h"
#include "controls/ui/labeled_dropdown.h"
#include "controls/ui/multi_line_field.h"
#include "controls/ui/slider_with_field.h"
#include "controls/ui/time_range_field.h"
#include "controls/ui/toggle_row.h"
#include "controls/ui/value_entry.h"
#include "core/container.h"
#include "editor/inspector_hosts.h"
#include "editor/ui/captions/image_overlay_inspector.h"
#include "editor/ui/captions/text_overlay_inspector.h"
#include "editor/ui/inspector/inspector_panel.h"
#include "editor/ui/inspector/keyframe_navigator.h"
#include "editor/ui/reframe/mask_panel.h"
#include "editor/ui/reframe/transform_panel.h"
#include "fx/transform_panel_values.h"
#include "item_board.h"
#include "l10n/current_texts.h"
#include "panel_test_support.h"
#include "support/manual_clock.h"
#include "support/test_support.h"
#include "support/ui/pointer_events.h"
#include "support/ui/widgets.h"
#include "timeline/reel_composition.h"
#include "timeline/timeline_controller.h"
#include "timeline_fixtures.h"
#include "ui_harness.h"

namespace tandrel {
namespace {

// The overlay inspectors in a window over a real controller of the item
// board ("txt" 20..1500 on a text track, "img" 4000..5000 on a video track,
// a sticker track "st") with a manual clock.
class OverlayInspectorsTest : public ::testing::Test {
 protected:
  // The container hands out the same font library that the fixture holds, set on folders inside
  // the temporary directory.
  OverlayInspectorsTest()
      : library_(std::make_shared<FontLibrary>(dir_ / "fonts", dir_ / "assets")),
        container_({fontLibraryProvider.overrideWithValue(library_)}) {
    testing::ensureThemedGtk();
  }
  ~OverlayInspectorsTest() override {
    window_.reset();  // the inspector goes before its controller
    testing::settle();
  }

  // The old window goes first, because its inspector refers to the controller replaced here; this
  // lets a test call open twice. The board is adjusted before the controller exists, so the
  // adjustment is not an undo step and counts start at zero.
  void open(const std::function<void(ReelComposition&)>& adjust = {}) {
    window_.reset();
    ReelComposition board = testing::itemBoard();
    if (adjust) adjust(board);
    controller_ = std::make_unique<TimelineController>(
        std::make_shared<testing::FakeReelStore>(),
        EditorSnapshot{testing::reelOf({testing::seg("s1", 0, 2000), testing::seg("s2", 0, 2000)}),
                       board},
        clock_);
  }
  // Seeks asked for by an inspector are collected in a list and move nothing; a test moves the
  // playhead itself.
  InspectorTarget target(const std::string& id, int64_t playhead) {
    return {container_, *controller_, id, playhead, [this](int64_t t) { seeks_.push_back(t); }, {}};
  }
  // Both widgets are managed, so the window's widget tree owns them. The returned reference is
  // good until the window is replaced by another show or dropped by open.
  template <class Inspector>
  Inspector& show(const std::string& id, int64_t playhead) {
    window_.emplace(420, 900);
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    auto* inspector = Gtk::make_managed<Inspector>(target(id, playhead));
    scroller->add(*inspector);
    window_->show(*scroller);
    return *inspector;
  }
  // The default playhead of 500 lies inside the text's 20..1500.
  TextOverlayInspector& showText(int64_t playhead = 500) {
    return show<TextOverlayInspector>("txt", playhead);
  }
  // The default playhead of 4500 is the middle of the image's 4000..5000.
  ImageOverlayInspector& showImage(int64_t playhead = 4500) {
    return show<ImageOverlayInspector>("img", playhead);
  }

  // Looked up on each call, so the result shows the latest commit. To compare across a commit,
  // take a copy first.
  const TextOverlay& text() const { return controller_->composition().texts[0]; }
  const ImageOverlay& image() const { return controller_->composition().images[0]; }

  // The list is copied out, changed and assigned back as a whole. Call it on a board that is not
  // yet committed, as within open, or commit the result.
  static void setTextKeys(ReelComposition& board, KeyframeList keys) {
    auto texts = board.texts.toVector();
    texts[0].keyframes = std::move(keys);
    board.texts = texts;
  }
  static void editImage(ReelComposition& board, const std::function<void(ImageOverlay&)>& edit) {
    auto images = board.images.toVector();
    edit(images[0]);
    board.images = images;
  }

  // The order of these members matters. The library is built from the directory and the container
  // from the library, and the window stands after the controller, so it is destroyed before it.
  testing::TempDir dir_;
  std::shared_ptr<FontLibrary> library_;
  Container container_;
  std::shared_ptr<testing::ManualClock> clock_ = std::make_shared<testing::ManualClock>();
  std::unique_ptr<TimelineController> controller_;
  std::optional<testing::TestWindow> window_;
  std::vector<int64_t> seeks_;
};

// Throws when there is none, so a panel without navigators fails the test with a message instead
// of reading an empty list.
KeyframeNavigator& firstNavigator(TransformPanel& panel) {
  auto navigators = testing::findWidgets<KeyframeNavigator>(panel);
  if (navigators.empty()) throw std::runtime_error("no keyframe buttons");
  return *navigators.front();
}

// Finds the button by its shown label, so callers pass the text from currentTexts() to match the
// language in use.
Gtk::Button& presetButton(TransformPanel& panel, const std::string& label) {
  for (auto* button : testing::findWidgets<Gtk::Button>(panel)) {
    if (button->get_label() == label) return *button;
  }
  throw std::runtime_error("no preset " + label);
}

// Blend rows are chosen by position, and this takes the position from the same options list. A
// missing blend gives -1, which selects nothing in a GTK combo box.
int blendIndex(OverlayBlend blend) {
  const auto options = overlayBlendOptions();
  for (std::size_t i = 0; i < options.size(); ++i) {
    if (options[i].first == blend) return int(i);
  }
  return -1;
}

// ---- text overlays

TEST_F(OverlayInspectorsTest, TextScaleAndOpacityComeWithTheFirstKeyframe) {
  open();
  auto& inspector = showText();
  TransformPanel& panel = inspector.transformPanel();
  // A text without keyframes offers neither scale nor opacity. The uniform and blend rows stay
  // hidden for a text even after the first key.
  EXPECT_FALSE(panel.scaleRow().get_mapped());
  EXPECT_FALSE(panel.opacityRow().get_mapped());
  EXPECT_FALSE(panel.uniformRow().get_mapped());
  EXPECT_FALSE(panel.blendRow().get_mapped());

  firstNavigator(panel).toggleButton().clicked();
  testing::settle();
  ASSERT_EQ(text().keyframes.size(), 1u);
  // Key times count from the start of the item: the playhead at 500 minus the start at 20 gives
  // 480.
  EXPECT_EQ(text().keyframes[0].time, 500 - 20);
  EXPECT_TRUE(panel.scaleRow().get_mapped());
  EXPECT_TRUE(panel.opacityRow().get_mapped());
  EXPECT_FALSE(panel.uniformRow().get_mapped());
  EXPECT_FALSE(panel.blendRow().get_mapped());
  // The new rows appear in the same panel object, so the panel is updated and not rebuilt.
  EXPECT_EQ(&inspector.transformPanel(), &panel);
}

TEST_F(OverlayInspectorsTest, ABurstOfTypingIsOneUndoStep) {
  open();
  auto& inspector = showText();
  Gtk::TextView& view = inspector.textField().view();
  EXPECT_EQ(inspector.textField().get_name(), "text-txt");
  // Keys reach the view only when it has the focus in an active window. The cursor is put at the
  // end so that the letters follow "Hi".
  testing::activateWindow(window_->window());
  view.grab_focus();
  view.get_buffer()->place_cursor(view.get_buffer()->end());
  testing::settle();
  for (guint key : {GDK_KEY_a, GDK_KEY_b, GDK_KEY_c}) {
    // The keys come 100 ms apart by the controller's clock, close enough to count as one burst.
    clock_->advance(100);
    testing::tapKey(window_->window(), key);
    testing::settle();
  }
  EXPECT_EQ(text().text, "Hiabc");
  EXPECT_EQ(controller_->undoCount(), 1u);
  EXPECT_EQ(inspector.textField().text(), "Hiabc");

  controller_->undo();
  testing::settle();
  EXPECT_EQ(text().text, "Hi");
  EXPECT_EQ(inspector.textField().text(), "Hi") << "a change made elsewhere shows";
}

TEST_F(OverlayInspectorsTest, TheHeaderShowsATwoLineTextOnOneLine) {
  open();
  auto& inspector = showText();
  EXPECT_EQ(inspector.header().titleLabel().get_text(), currentTexts().text());
  TextOverlay next = text();
  next.text = "first line\nsecond line";
  ReelComposition c = controller_->composition();
  // Committed directly on the controller and not through the inspector, so both the header and the
  // field have to pick it up.
  c.texts = std::vector<TextOverlay>{next};
  controller_->commit(c);
  testing::settle();
  // The header joins the two lines with a space, while the field below keeps the line break.
  EXPECT_EQ(inspector.header().subtitleLabel().get_text(), "first line second line");
  EXPECT_EQ(inspector.textField().text(), "first line\nsecond line");
}

TEST_F(OverlayInspectorsTest, APresetKeepsTheTextSize) {
  open([](ReelComposition& board) {
    auto texts = board.texts.toVector();
    texts[0].style = captionPresetStyle(CaptionPreset::clean);
    texts[0].style.size = 40;
    board.texts = texts;
  });
  auto& inspector = showText();
  const CaptionStyle neon = captionPresetStyle(CaptionPreset::neon);
  // If neon had size 40 itself, the test could not tell a kept size from an overwritten one.
  ASSERT_NE(neon.size, 40);
  inspector.presets().tile(CaptionPreset::neon).clicked();
  testing::settle();
  CaptionStyle expected = neon;
  expected.size = 40;
  EXPECT_EQ(text().style, expected);
  // Neon with size 40 is no longer equal to the neon preset, so even the tile just clicked is not
  // marked.
  for (CaptionPreset preset : {CaptionPreset::neon, CaptionPreset::clean, CaptionPreset::boxed}) {
    EXPECT_FALSE(inspector.presets().tile(preset).marked()) << int(preset);
  }
  EXPECT_EQ(inspector.styleEditor().value(), expected) << "the style editor follows";
  EXPECT_EQ(controller_->undoCount(), 1u);
}

TEST_F(OverlayInspectorsTest, TheTextResetIsOneStepToTheDefaultPlace) {
  open([](ReelComposition& board) {
    // The two keys differ in place, so the moment checked below lies between them and would show
    // an interpolated place if a key were left. The first key also carries a size and a rotation
    // that have to go.
    setTextKeys(board, {{.time = 0, .x = 0.9, .y = 0.9, .width = 2, .rotation = 40},
                        {.time = 800, .x = 0.1}});
  });
  auto& inspector = showText();
  ASSERT_NE(inspector.transformPanel().transformSection().resetButton(), nullptr);
  inspector.transformPanel().transformSection().resetButton()->clicked();
  testing::settle();
  // The default place of a text is centred and near the top, at 0.5 and 0.2. The fields not named
  // here must have their default values too.
  EXPECT_EQ(text().transformAt(700), (TransformSample{.rotation = 0, .x = 0.5, .y = 0.2}));
  EXPECT_TRUE(text().keyframes.empty());
  EXPECT_EQ(controller_->undoCount(), 1u);
  // Scale and opacity went with the keys.
  EXPECT_FALSE(inspector.transformPanel().scaleRow().get_mapped());
}

TEST_F(OverlayInspectorsTest, TheAnimationHintFollowsKeysEntryAndLoop) {
  open([](ReelComposition& board) {
    // One key with no entry animation and no loop is the quiet state: the hint needs keys together
    // with an animation.
    setTextKeys(board, {{.time = 0, .x = 0.5, .y = 0.2, .width = 1}});
    auto texts = board.texts.toVector();
    texts[0].animation = TextAnimation::none;
    board.texts = texts;
  });
  auto& inspector = showText();
  InspectorHint& hint = inspector.animationHint();
  EXPECT_FALSE(hint.get_mapped());
  inspector.loopRow().combo().set_active(1);  // pulse
  testing::settle();
  EXPECT_EQ(text().loop, TextLoop::pulse);
  EXPECT_TRUE(hint.get_mapped());
  inspector.animationRow().combo().set_active(1);  // fade
  testing::settle();
  EXPECT_EQ(text().animation, TextAnimation::fade);
  // The loop goes off while the fade is still set, so the hint must look at both and not just at
  // the last change.
  inspector.loopRow().combo().set_active(0);
  testing::settle();
  EXPECT_TRUE(hint.get_mapped()) << "the entry animation still counts";
  inspector.animationRow().combo().set_active(0);
  testing::settle();
  EXPECT_FALSE(hint.get_mapped());
  // Four choices are four steps, although the clock never moves: choices in a list are not joined
  // like typing.
  EXPECT_EQ(controller_->undoCount(), 4u);
}

TEST_F(OverlayInspectorsTest, PlaybackMovesTheValuesInPlace) {
  open([](ReelComposition& board) {
    // Between the keys only x changes, from 0 to 1 over 1000 ms, so the expected position can be
    // worked out from the playhead alone.
    setTextKeys(board, {{.time = 0, .x = 0.0, .y = 0.2, .width = 1, .opacity = 1},
                        {.time = 1000, .x = 1.0, .y = 0.2, .width = 1, .opacity = 1}});
  });
  // The playhead is at the start of the text, which is key time 0.
  auto& inspector = showText(20);
  TransformPanel* panel = &inspector.transformPanel();
  CompactValueField* x = &panel->positionX();
  // Typing in the text field while the playhead moves keeps what is typed.
  inspector.textField().view().get_buffer()->set_text("Hi!");
  testing::settle();
  // Taken after the typed text has settled, so that a refresh caused by typing is not blamed on
  // the playhead.
  const int refreshes = inspector.refreshCount();
  // The value is in pixels from the centre: (0.0 - 0.5) * 1080 gives -540.
  EXPECT_EQ(x->value(), -540) << "the left edge of a 1080 px frame";
  inspector.setPlayhead(520);
  testing::settle();
  // A playhead of 520 is key time 500, where x is 0.5 and the distance from the centre is 0.
  EXPECT_EQ(x->value(), 0) << "halfway: the centre";
  EXPECT_EQ(&inspector.transformPanel(), panel);
  EXPECT_EQ(&panel->positionX(), x);
  EXPECT_EQ(inspector.textField().text(), "Hi!");
  EXPECT_EQ(inspector.refreshCount(), refreshes) << "a playhead step sets the transform only";
}

TEST_F(OverlayInspectorsTest, EveryTextControlIsATabStop) {
  // The key brings in the scale and opacity rows, so the walk through the tab stops runs over the
  // fuller form of the panel.
  open([](ReelComposition& board) { setTextKeys(board, {{.time = 0, .width = 1}}); });
  auto& inspector = showText();
  const auto stops = testing::tabStops(window_->window(), 120);
  EXPECT_TRUE(testing::reaches(stops, inspector.textField().view()));
  EXPECT_TRUE(testing::reaches(stops, inspector.rangeRow().startEntry()));
  EXPECT_TRUE(testing::reaches(stops, inspector.rangeRow().endEntry()));
  EXPECT_TRUE(testing::reaches(stops, inspector.presets().tile(CaptionPreset::clean)));
  EXPECT_TRUE(testing::reaches(stops, inspector.animationRow()));
  EXPECT_TRUE(testing::reaches(stops, inspector.loopRow()));
  EXPECT_TRUE(testing::reaches(stops, inspector.transformPanel().rotationRow()));
  EXPECT_TRUE(testing::reaches(stops, inspector.styleEditor().fontDropdown()));
}

// ---- images and stickers

TEST_F(OverlayInspectorsTest, TheHeaderNamesStickersByTheirTrack) {
  open([](ReelComposition& board) {
    editImage(board, [](ImageOverlay& image) {
      // The board's image is moved to the sticker track and given a new path; the subtitle shows
      // just the file name of that path.
      image.trackId = "st";
      image.path = "/stickers/imported/smile.png";
    });
  });
  auto& inspector = showImage();
  const auto& texts = currentTexts();
  EXPECT_EQ(inspector.header().titleLabel().get_text(), texts.sticker());
  EXPECT_EQ(inspector.header().icon(), "emoji_emotions");
  EXPECT_EQ(inspector.header().subtitleLabel().get_text(), "smile.png");

  // The path still points into a stickers folder, so the title and icon must go by the track. An
  // image with an empty track id counts as a plain image.
  for (const std::string track : {"v1", ""}) {
    ReelComposition c = controller_->composition();
    editImage(c, [&](ImageOverlay& image) { image.trackId = track; });
    controller_->commit(c);
    testing::settle();
    EXPECT_EQ(inspector.header().titleLabel().get_text(), texts.image()) << track;
    EXPECT_EQ(inspector.header().icon(), "image") << track;
  }
}

TEST_F(OverlayInspectorsTest, TheCornerPlacementChangesStaticValuesOnly) {
  open();
  auto& inspector = showImage();
  presetButton(inspector.transformPanel(), currentTexts().imageCornerLogo()).clicked();
  testing::settle();
  // The preset writes place, width and opacity together, and all of it must be a single undo step.
  EXPECT_EQ(image().transformAt(4500),
            (TransformSample{.opacity = 0.9, .rotation = 0, .scale = 0.18, .x = 0.85, .y = 0.08}));
  EXPECT_EQ(controller_->undoCount(), 1u);

  // Keys override the static values: the picture does not move.
  open([](ReelComposition& board) {
    editImage(board, [](ImageOverlay& image) {
      image.keyframes = KeyframeList{{.time = 0, .x = 0.3, .y = 0.6, .width = 0.5, .opacity = 1}};
    });
  });
  // The second open dropped the first inspector along with its window, so a new one is shown and
  // the old reference is not used again.
  auto& keyed = showImage();
  const TransformSample before = image().transformAt(4500);
  presetButton(keyed.transformPanel(), currentTexts().imageCornerLogo()).clicked();
  testing::settle();
  // With a key present the visible place comes from the key, while the preset's width of 0.18 is
  // stored behind it. The key list is left as it was.
  EXPECT_EQ(image().transformAt(4500), before);
  EXPECT_DOUBLE_EQ(image().width, 0.18);
  EXPECT_EQ(image().keyframes.size(), 1u);
}

TEST_F(OverlayInspectorsTest, TheTwoResetsAreOneStepEach) {
  open([](ReelComposition& board) {
    editImage(board, [](ImageOverlay& image) {
      // Every value starts away from its default, apart from y, so a field that a reset forgets
      // would show.
      image.x = 0.1;
      image.width = 0.8;
      image.rotation = 30;
      image.scaleY = 2;
      image.opacity = 0.4;
      image.blend = OverlayBlend::multiply;
      image.keyframes = KeyframeList{{.time = 0, .x = 0.2}, {.time = 600, .x = 0.7}};
    });
  });
  auto& inspector = showImage();
  inspector.transformPanel().transformSection().resetButton()->clicked();
  testing::settle();
  // In order: x, y, width, rotation and vertical scale, each at its default after the reset.
  EXPECT_EQ(
      (std::vector<double>{image().x, image().y, image().width, image().rotation, image().scaleY}),
      (std::vector<double>{0.5, 0.5, 0.3, 0, 1}));
  EXPECT_TRUE(image().keyframes.empty());
  // Opacity and blend belong to the blending section, so the transform reset leaves them for the
  // second button.
  EXPECT_EQ(image().opacity, 0.4);
  EXPECT_EQ(controller_->undoCount(), 1u);

  inspector.transformPanel().blendingSection().resetButton()->clicked();
  testing::settle();
  EXPECT_EQ(image().opacity, 1);
  EXPECT_EQ(image().blend, OverlayBlend::normal);
  EXPECT_EQ(controller_->undoCount(), 2u);
}

TEST_F(OverlayInspectorsTest, BlendChangesAreStepsAndAStretchDragIsOne) {
  open([](ReelComposition& board) {
    editImage(board, [](ImageOverlay& image) { image.scaleY = 2; });
  });
  auto& inspector = showImage();
  TransformPanel& panel = inspector.transformPanel();
  panel.blendRow().combo().set_active(blendIndex(OverlayBlend::screen));
  testing::settle();
  // A second choice right after the first, with no time passing on the clock, still makes a step
  // of its own.
  panel.blendRow().combo().set_active(blendIndex(OverlayBlend::multiply));
  testing::settle();
  EXPECT_EQ(image().blend, OverlayBlend::multiply);
  EXPECT_EQ(controller_->undoCount(), 2u);

  auto& slider = panel.scaleYRow().slider();
  // The pointer positions below are fractions of the slider's size, which GTK knows only once the
  // widget is laid out.
  ASSERT_TRUE(testing::waitUntilPlaced(slider));
  const double width = slider.get_allocated_width();
  const double y = slider.get_allocated_height() / 2.0;
  testing::PointerEvents pointer(slider);
  pointer.press(width * 0.1, y, 1000);
  // Six moves take the pointer from 10% to 40% of the width (0.1 + 6 * 0.05 = 0.4), with the clock
  // and the event times both going up by 30 ms a move.
  for (int step = 1; step <= 6; ++step) {
    clock_->advance(30);
    pointer.drag(width * (0.1 + step * 0.05), y, guint32(1000 + step * 30));
    testing::settle();
  }
  pointer.release(width * 0.4, y, 1300);
  testing::settle();
  // The exact value depends on the slider's layout, so it is enough that it left 2.
  EXPECT_NE(image().scaleY, 2);
  // The two blend choices made two steps and the whole drag adds one.
  EXPECT_EQ(controller_->undoCount(), 3u);
}

TEST_F(OverlayInspectorsTest, NoShapeStoresNoMask) {
  open([](ReelComposition& board) {
    editImage(board, [](ImageOverlay& image) {
      image.mask = PowerWindow{.shape = MaskShape::ellipse, .x = 0.3};
    });
  });
  auto& inspector = showImage();
  // The section starts closed even though the image has a mask. The shape can still be set through
  // the widget while it is closed.
  EXPECT_FALSE(inspector.maskSection().isExpanded());
  EXPECT_FALSE(inspector.chromaKeySection().isExpanded());
  // The first entry stands for no shape. It must clear the stored mask altogether, including its x
  // of 0.3, and not keep a mask without a shape.
  inspector.maskPanel().shapeRow().combo().set_active(0);
  testing::settle();
  EXPECT_EQ(image().mask, std::nullopt);
  EXPECT_EQ(controller_->undoCount(), 1u);
}

TEST_F(OverlayInspectorsTest, AnimationAndKenBurnsCommitTheirFields) {
  open();
  auto& inspector = showImage();
  // The three edits follow each other without settling in between, so each has to build on the
  // composition left by the one before. If one worked from an older copy of the image, an earlier
  // field would be lost.
  inspector.entryRow().combo().set_active(2);  // pop
  inspector.exitRow().combo().set_active(3);   // slide
  inspector.kenBurnsRow().toggle().set_active(true);
  testing::settle();
  EXPECT_EQ(image().animationIn, OverlayAnimation::pop);
  EXPECT_EQ(image().animationOut, OverlayAnimation::slide);
  EXPECT_TRUE(image().kenBurns);
  EXPECT_EQ(controller_->undoCount(), 3u);
}

TEST_F(OverlayInspectorsTest, EveryImageControlIsATabStopAndTheMaskOpensFromTheKeyboard) {
  open();
  auto& inspector = showImage();
  // The stops are collected once, before the mask section is opened, so they cover the inspector
  // with its mask and chroma key sections closed.
  const auto stops = testing::tabStops(window_->window(), 80);
  EXPECT_TRUE(testing::reaches(stops, inspector.rangeRow().startEntry()));
  EXPECT_TRUE(testing::reaches(
      stops, presetButton(inspector.transformPanel(), currentTexts().imageFullFrame())));
  EXPECT_TRUE(testing::reaches(stops, inspector.transformPanel().blendRow()));
  EXPECT_TRUE(testing::reaches(stops, inspector.entryRow()));
  EXPECT_TRUE(testing::reaches(stops, inspector.exitRow()));
  EXPECT_TRUE(testing::reaches(stops, inspector.kenBurnsRow()));
  EXPECT_TRUE(testing::reaches(stops, inspector.maskSection().header()));
  EXPECT_TRUE(testing::reaches(stops, inspector.chromaKeySection().header()));

  // The header has the focus, so the space key works it as a button: the closed section opens and
  // its shape row becomes visible.
  inspector.maskSection().header().grab_focus();
  testing::tapKey(window_->window(), GDK_KEY_space);
  testing::settle();
  EXPECT_TRUE(inspector.maskSection().isExpanded());
  EXPECT_TRUE(inspector.maskPanel().shapeRow().get_mapped());
}

// ---- the inspector panel

TEST_F(OverlayInspectorsTest, TheInspectorPanelShowsTheSelectedOverlay) {
  open();
  // Selected before the panel is made: the reel inspector (which needs more
  // of the container) is never built here.
  controller_->select(SelectedItem{SelectionKind::text, "txt"});
  window_.emplace(420, 900);
  auto* panel = Gtk::make_managed<InspectorPanel>(
      container_, *controller_, 500, [](int64_t) {}, nullptr);
  window_->show(*panel);
  // The cast gives null for an inspector of another type, so the check below proves the kind shown
  // and not just that something is shown.
  auto* textInspector = dynamic_cast<TextOverlayInspector*>(panel->shownInspector());
  ASSERT_NE(textInspector, nullptr);
  EXPECT_EQ(textInspector->textField().text(), "Hi");
  controller_->select(SelectedItem{SelectionKind::image, "img"});
  testing::settle();
  auto* imageInspector = dynamic_cast<ImageOverlayInspector*>(panel->shownInspector());
  ASSERT_NE(imageInspector, nullptr);
  // Moving the playhead inside the image, from 4500 or wherever it was to 4100, must not touch its
  // range, which still starts at 4000.
  panel->setPlayhead(4100);
  EXPECT_EQ(imageInspector->rangeRow().startMs(), 4000);
}

// Another text or image of the same kind moves the shown inspector's rows
// to it: the panel keeps the inspector, shows the new item's values, and
// edits from then on reach the new item only.
TEST_F(OverlayInspectorsTest, AnotherOverlayOfTheSameKindReusesTheShownInspector) {
  open([](ReelComposition& board) {
    auto texts = board.texts.toVector();
    // The second text and the second image start at other times than the first ones, so the start
    // shown in the range row tells which item the inspector is on.
    texts.push_back({.id = "txt2", .text = "Yo", .trackId = "t1", .start = 2000, .end = 3000});
    board.texts = texts;
    auto images = board.images.toVector();
    images.push_back({.id = "img2", .path = "/j.png", .trackId = "v1", .start = 6000, .end = 7000});
    board.images = images;
  });
  controller_->select(SelectedItem{SelectionKind::text, "txt"});
  window_.emplace(420, 900);
  auto* panel = Gtk::make_managed<InspectorPanel>(
      container_, *controller_, 500, [](int64_t) {}, nullptr);
  window_->show(*panel);
  auto* shown = dynamic_cast<TextOverlayInspector*>(panel->shownInspector());
  ASSERT_NE(shown, nullptr);

  controller_->select(SelectedItem{SelectionKind::text, "txt2"});
  testing::settle();
  // Compared as pointers: a new inspector with the right values would not pass. The test stops
  // here if it differs, since the lines below use the old pointer.
  ASSERT_EQ(panel->shownInspector(), shown);
  EXPECT_EQ(shown->textField().text(), "Yo");
  EXPECT_EQ(shown->rangeRow().startMs(), 2000);
  // The field's widget name holds the item's id, so it has to change along with the item.
  EXPECT_NE(testing::findWidgetByName(*panel, "text-txt2"), nullptr);
  shown->textField().setText("Hey");
  const auto& texts = controller_->composition().texts;
  EXPECT_EQ(texts[0].text, "Hi");
  EXPECT_EQ(texts[1].text, "Hey");

  controller_->select(SelectedItem{SelectionKind::image, "img"});
  testing::settle();
  auto* image = dynamic_cast<ImageOverlayInspector*>(panel->shownInspector());
  ASSERT_NE(image, nullptr);
  controller_->select(SelectedItem{SelectionKind::image, "img2"});
  testing::settle();
  // The same rule for images: the second one takes over the inspector made for the first.
  ASSERT_EQ(panel->shownInspector(), image);
  EXPECT_EQ(image->rangeRow().startMs(), 6000);
  EXPECT_EQ(image->header().subtitleLabel().get_text(), "j.png");

  // The text inspector waited as a hidden page: a text selected again, also
  // after its shown item went away (an undone paste), gets it back.
  controller_->select(SelectedItem{SelectionKind::text, "txt2"});
  testing::settle();
  ASSERT_EQ(panel->shownInspector(), shown);
  EXPECT_EQ(shown->textField().text(), "Hey");
  ReelComposition without = controller_->composition();
  // Stands for the undone paste: the selected text disappears from the composition while its
  // inspector is on show.
  without.texts = SharedList<TextOverlay>({without.texts[0]});
  controller_->commit(without);
  testing::settle();
  // With the selected item gone the panel shows no inspector, but the text inspector is only
  // hidden, so the pointer to it can still be used.
  EXPECT_EQ(panel->shownChoice(), InspectorChoice::none);
  EXPECT_FALSE(shown->get_mapped());
  controller_->select(SelectedItem{SelectionKind::text, "txt"});
  testing::settle();
  ASSERT_EQ(panel->shownInspector(), shown);
  EXPECT_TRUE(shown->get_mapped());
  EXPECT_EQ(shown->textField().text(), "Hi");
  EXPECT_EQ(shown->rangeRow().startMs(), 20);
  // The last edit must land on "txt". An inspector still bound to the removed "txt2" would have
  // nothing to write to.
  shown->textField().setText("Hello");
  EXPECT_EQ(controller_->composition().texts[0].text, "Hello");
}

}  // namespace
}  // namespace tandrel
