#pragma once

namespace Gtk {
class Widget;
}

namespace tandrel {

class EditorScreenState;

// The places where the editor's panels go. Each builds its panel (managed)
// from the editor's state and what it lists; until its panel exists a slot
// builds a marked stand-in. The editor builds each pane once and shows or
// hides it, so a panel lives as long as the screen.

// Left in Edit mode. Reads the controller, the project id, the insertion
// time (insertionTimeMs), addLibraryItem, the automatic captions and
// setColorMode(true); opens on the media tab.
Gtk::Widget* buildLibraryPane(EditorScreenState& state);
// Right in Edit mode. Reads the controller, the playhead, seekPreview and
// ui().editSegmentCrop.
Gtk::Widget* buildInspectorPane(EditorScreenState& state);
// Below the preview in both modes. Reads the controller, the playhead,
// captionCuesFor, seekPreview, the assets, the waveforms in use, the tool,
// the four editor switches (setEditorToggle), the loop, the timeline
// handle, the skim, the blade, the context menu, the drop actions
// (addLibraryItem) and ui().recordVoiceOverAt.
// Made in two steps, for a main-loop turn each: without its lanes, then
// configured (configureTimelinePane on the pane buildTimelinePane made).
Gtk::Widget* buildTimelinePane(EditorScreenState& state);
void configureTimelinePane(Gtk::Widget& pane);
// Left and right in Colour mode: the colour studio (colorStudioOf) and the
// playhead.
Gtk::Widget* buildColorNodesPane(EditorScreenState& state);
Gtk::Widget* buildColorSidePane(EditorScreenState& state);
// Under the preview while the mixer is shown: the controller and the
// levels at the shown time (mixerLevelsNow).
Gtk::Widget* buildMixerPanel(EditorScreenState& state);
// The transport bar's extra slot: the reel's reframe controls, compact when
// the bar is narrow.
Gtk::Widget* buildReframePanel(EditorScreenState& state, bool compact);
// The master level of the mixer strip, from mixerLevelsNow.
Gtk::Widget* buildLevelMeter(EditorScreenState& state);
// The preview frame of an empty reel: a drop of a library item adds it at
// 0 on the main track (dropOnEmptyReel).
Gtk::Widget* buildEmptyReelDropCard(EditorScreenState& state);

}  // namespace tandrel
