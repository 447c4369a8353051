#!/usr/bin/env python3
"""tools/check-folder-order on small planted trees: a clean tree passes, and
each kind of fault fails with a line naming the file and the header."""
import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "check-folder-order")

CLEAN = {
    "cmake/Folders.cmake": "set(TANDREL_FOLDERS\n  core controls # shared\n  media app)\n",
    "src/core/db.h": "#pragma once\n#include <vector>\n",
    "src/controls/ui/icon.h": '#pragma once\n#include "core/db.h"\n#include "controls/pane.h"\n',
    "src/controls/pane.h": '#pragma once\n#include "core/db.h"\n',
    "src/media/ui/import_dialog.cc": '#include "controls/ui/icon.h"\n#include "media/probe.h"\n',
    "src/media/probe.h": '#pragma once\n#include "controls/pane.h"\n#include "nlohmann/json.hpp"\n',
    "src/media/CMakeLists.txt": "tandrel_module(media DEPS tandrel_core UI_DEPS tandrel_controls_ui)\n",
    "src/app/CMakeLists.txt": "tandrel_module(shell DEPS tandrel_media)\n",
    "src/app/ui/main.cc": '#include "media/ui/import_dialog.h"\n',
    "tests/media/probe_test.cc": '#include "media/probe.h"\n#include "support/ui/widgets.h"\n#include "ui_harness.h"\n',
    "tests/support/widgets.cc": '#include "app/ui/main.h"\n',
}


def run_check(files):
    with tempfile.TemporaryDirectory() as root:
        for rel, text in files.items():
            path = os.path.join(root, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write(text)
        done = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
        return done.returncode, done.stdout


class FolderOrderTest(unittest.TestCase):
    def test_clean_tree_passes(self):
        self.assertEqual(run_check(CLEAN), (0, ""))

    def test_planted_faults_fail(self):
        cases = [
            ("upward include", "src/controls/pane.h", '#pragma once\n\n#include "media/probe.h"\n',
             "src/controls/pane.h:3: controls includes media/probe.h of media, which is above it"),
            ("upward include from a widget", "src/media/ui/import_dialog.cc", '#include "app/ui/main.h"\n',
             "src/media/ui/import_dialog.cc:1: media includes app/ui/main.h of app, which is above it"),
            ("upward include in a test", "tests/media/probe_test.cc", '#include "app/ui/main.h"\n',
             "tests/media/probe_test.cc:1: media includes app/ui/main.h of app, which is above it"),
            ("logic includes a widget", "src/media/probe.h", '#pragma once\n#include "controls/ui/icon.h"\n',
             "src/media/probe.h:2: logic outside ui/ includes the widget header controls/ui/icon.h"),
            ("logic includes its own widget", "src/media/probe.cc", '#include "media/ui/import_dialog.h"\n',
             "src/media/probe.cc:1: logic outside ui/ includes the widget header media/ui/import_dialog.h"),
            ("module links a later module", "src/media/CMakeLists.txt", "tandrel_module(media DEPS tandrel_shell)\n",
             "src/media/CMakeLists.txt:1: media links tandrel_shell of app, which is above it"),
            ("folder without a place", "src/editor/panel.h", "#pragma once\n",
             "src/editor: folder has no place in TANDREL_FOLDERS (cmake/Folders.cmake)"),
        ]
        for name, rel, text, expected in cases:
            with self.subTest(name):
                rc, out = run_check(dict(CLEAN, **{rel: text}))
                self.assertEqual(rc, 1)
                self.assertIn(expected, out.splitlines())


if __name__ == "__main__":
    unittest.main()
