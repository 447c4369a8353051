/*
 * Checks how a key press is matched to an activator and how a set of bindings runs the action of
 * the match, including the hand-over of Space to a hovered zoomable preview. Presses are built by
 * hand and passed straight to accepts or dispatch, without a window. The fixture stands in for the
 * preview: its hook answers from plain fields and stores the deferred action, so a test changes
 * the state between dispatches and plays the release itself. The active preview is reached through
 * a free function, so it outlasts a single test and has to be withdrawn.
 */
#include "controls/shortcut_bindings.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "controls/active_zoomable_preview.h"
#include "controls/key_activator.h"
#include "controls/shortcut_commands.h"

namespace tandrel {
namespace {

// A character of 0 is replaced by the key, so press('k') produces 'k' as both key and character.
KeyPress press(std::uint32_t key, std::uint32_t character = 0) {
  return {.key = key, .character = character ? character : key};
}

// Ctrl+K refuses Ctrl+Shift+K because a key activator wants exactly its own modifiers. The '?'
// activator accepts Shift, which only helps to produce the character, but still refuses Control.
TEST(KeyActivator, KeysCompareAllModifiersCharactersIgnoreShift) {
  const auto ctrlK = KeyActivator::forKey('k', true);
  const auto question = KeyActivator::forCharacter('?');
  struct Case {
    const char* what;
    KeyActivator activator;
    KeyPress press;
    bool accepted;
  };
  const Case cases[] = {
      {"Ctrl+K", ctrlK, {.key = 'k', .character = 'k', .control = true}, true},
      {"K alone", ctrlK, press('k'), false},
      {"Ctrl+Shift+K",
       ctrlK,
       {.key = 'k', .character = 'K', .control = true, .shift = true},
       false},
      {"Meta+K", ctrlK, {.key = 'k', .character = 'k', .meta = true}, false},
      {"Shift+/", question, {.key = '/', .character = '?', .shift = true}, true},
      {"Ctrl+Shift+/",
       question,
       {.key = '/', .character = '?', .control = true, .shift = true},
       false},
      {"a key without a character", KeyActivator::forCharacter(0), press(0xff51, 0), false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.activator.accepts(c.press), c.accepted) << c.what;

  // The primary modifier is Control, or Meta on a Mac keyboard.
  const ShortcutBinding palette{.key = 'k', .primary = true};
  EXPECT_EQ(toActivator(palette, false), ctrlK);
  EXPECT_EQ(toActivator(palette, true), KeyActivator::forKey('k', false, false, false, true));
}

class SpaceOverPreview : public ::testing::Test {
 protected:
  void SetUp() override {
    hook_ = std::make_shared<ZoomablePreviewHook>();
    // The answers are read at call time, so changing the field is enough to zoom or pan the
    // pretended preview.
    hook_->isIdentity = [this] { return identity_; };
    hook_->isPanning = [this] { return panning_; };
    hook_->setDeferredSpaceAction = [this](std::function<void()> action) {
      deferred_ = std::move(action);
    };
    bindings_.add(KeyActivator::forKey(shortcut_key::kSpace), [this] { ++runs_; });
  }
  // The hook's functions capture this fixture, so it must not stay active once the fixture is
  // gone.
  void TearDown() override { activeZoomablePreviewProvider().clear(hook_.get()); }

  std::shared_ptr<ZoomablePreviewHook> hook_;
  bool identity_ = true;
  bool panning_ = false;
  std::function<void()> deferred_;
  int runs_ = 0;
  ShortcutBindings bindings_;
};

TEST_F(SpaceOverPreview, ZoomedOrPanningDefersToTheReleaseIdentityRunsAtOnce) {
  const KeyPress space = press(shortcut_key::kSpace);
  // No hovered preview: at once, repeats too.
  EXPECT_TRUE(bindings_.dispatch(space, false));
  // The second argument marks a key repeat.
  EXPECT_TRUE(bindings_.dispatch(space, true));
  EXPECT_EQ(runs_, 2);

  activeZoomablePreviewProvider().set(hook_);
  EXPECT_TRUE(bindings_.dispatch(space, false));
  EXPECT_TRUE(bindings_.dispatch(space, true));
  EXPECT_EQ(runs_, 4) << "a preview at fit does not defer";

  identity_ = false;
  EXPECT_TRUE(bindings_.dispatch(space, false));
  // Both dispatches report the press as handled although the action has not run: the count stays
  // at 4 until the stored action is called.
  EXPECT_TRUE(bindings_.dispatch(space, true));
  EXPECT_EQ(runs_, 4);
  ASSERT_TRUE(deferred_);
  deferred_();
  EXPECT_EQ(runs_, 5) << "the preview runs the action on release";

  identity_ = true;
  panning_ = true;
  // Emptied so that the check below can only pass with an action stored by the next dispatch.
  deferred_ = nullptr;
  EXPECT_TRUE(bindings_.dispatch(space, false));
  EXPECT_EQ(runs_, 5);
  EXPECT_TRUE(deferred_);

  // Only Space is deferred; a hook that is not the active one cannot clear it.
  bindings_.add(KeyActivator::forKey('l'), [this] { runs_ += 10; });
  EXPECT_TRUE(bindings_.dispatch(press('l'), false));
  // Panning is still on, yet 'l' runs directly: 5 + 10 = 15.
  EXPECT_EQ(runs_, 15);
  ZoomablePreviewHook other;
  activeZoomablePreviewProvider().clear(&other);
  EXPECT_EQ(activeZoomablePreviewProvider().get(), hook_.get());
}

TEST(ShortcutBindings, FirstAddedEntryWinsAndUnmatchedPressesPass) {
  ShortcutBindings bindings;
  std::vector<std::string> ran;
  bindings.add(KeyActivator::forKey('3'), [&] { ran.push_back("registry"); });
  bindings.add(KeyActivator::forKey('3'), [&] { ran.push_back("extra"); });
  EXPECT_TRUE(bindings.dispatch(press('3'), false));
  // The key matches but Shift does not, so dispatch returns false and neither action runs.
  EXPECT_FALSE(bindings.dispatch({.key = '3', .character = '#', .shift = true}, false));
  EXPECT_EQ(ran, std::vector<std::string>{"registry"});
}

}  // namespace
}  // namespace tandrel
