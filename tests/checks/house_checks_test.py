#!/usr/bin/env python3
"""The layer and banned-call checks: silent on the tree, loud on a deliberate fault."""
import pathlib
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = pathlib.Path(__file__).resolve().parents[2]
LAYERS = ROOT / "scripts" / "check-layers.py"
BANNED = ROOT / "scripts" / "check-banned-calls.py"


def run(script, root=ROOT):
    return subprocess.run([sys.executable, str(script), "--root", str(root)],
                          capture_output=True, text=True)


class Fixture(unittest.TestCase):
    """A copy of src/CMakeLists.txt (the stated order) and the files a case writes."""

    def setUp(self):
        self.dir = pathlib.Path(tempfile.mkdtemp())
        (self.dir / "src").mkdir()
        shutil.copy(ROOT / "src" / "CMakeLists.txt", self.dir / "src" / "CMakeLists.txt")

    def tearDown(self):
        shutil.rmtree(self.dir)

    def write(self, rel, text):
        path = self.dir / rel
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)


class LayerCheck(Fixture):
    def test_passes_on_the_tree(self):
        r = run(LAYERS)
        self.assertEqual(r.returncode, 0, r.stderr)

    def test_downward_and_own_includes_pass(self):
        self.write("src/scenes/a.cpp", '#include "scenes/a.h"\n#include "gfx/sprite.h"\n'
                   '#include "core/fixed.h"\n#include <vector>\n')
        self.write("src/platform/render/b.cpp", "#include <png.h>\n#include <SDL.h>\n")
        # the other spellings of the same headers: angle brackets, a path beside the file
        self.write("src/field/c.cpp", '#include <core/fixed.h>\n#include "../core/fixed.h"\n'
                   '#include "sim/d.h"\n')
        self.write("src/field/sim/d.h", '#include "../../script/machine.h"\n')
        r = run(LAYERS, self.dir)
        self.assertEqual(r.returncode, 0, r.stderr)

    def test_refuses_each_wrong_include(self):
        cases = [
            ("src/core/up.cpp", '#include "scenes/scene.h"\n', "core may not include scenes/scene.h"),
            ("src/bg/side.cpp", '#include "field/object_type.h"\n', "bg may not include field"),
            ("src/gfx/sdl.cpp", "#include <SDL.h>\n", "<SDL.h> belongs to the backends"),
            ("src/bg/png.cpp", "#include <png.h>\n", "<png.h> belongs to the backends"),
            ("src/app/win.h", "#include <SDL.h>\n", "in a header of app"),
            ("src/core/angle.cpp", "#include <scenes/scene.h>\n",
             "core may not include scenes/scene.h"),
            ("src/core/sub/rel.cpp", '#include "../../field/play_field.h"\n',
             "core may not include ../../field/play_field.h"),
            ("src/gfx/beside.cpp", '#include "../bg/bg01.h"\n', "gfx may not include ../bg/bg01.h"),
            ("src/bg/out.cpp", '#include "../../tests/support/zip_file.h"\n',
             "reaches outside src/"),
        ]
        for rel, text, message in cases:
            with self.subTest(rel):
                self.setUp()
                self.write(rel, text)
                r = run(LAYERS, self.dir)
                self.assertEqual(r.returncode, 1)
                self.assertIn(message, r.stderr)
                self.assertIn(f"{rel}:1:", r.stderr)
                self.tearDown()
        self.setUp()

    def test_a_tree_without_the_stated_order_is_refused(self):
        (self.dir / "src" / "CMakeLists.txt").write_text("add_subdirectory(core)\n")
        self.assertNotEqual(run(LAYERS, self.dir).returncode, 0)


class BannedCallCheck(Fixture):
    def test_passes_on_the_tree(self):
        r = run(BANNED)
        self.assertEqual(r.returncode, 0, r.stderr)

    def test_refuses_each_banned_call_in_a_deterministic_layer(self):
        calls = ["int x = rand();", "std::srand(1);", "auto t = time(nullptr);", "return rand();",
                 "f(1, rand());", "int y = 3 * rand();",
                 "auto n = std::chrono::system_clock::now();", "std::random_device d;",
                 "int a = ::rand();", "::srand(7);", "int b = x * rand();",
                 "return mask & rand();", "std::generate(v.begin(), v.end(), std::rand);",
                 "auto h = std::chrono::high_resolution_clock::now();"]
        for layer in ("core", "script/compiler", "field"):
            for call in calls:
                with self.subTest(layer=layer, call=call):
                    path = self.dir / "src" / layer / "x.cpp"
                    path.parent.mkdir(parents=True, exist_ok=True)
                    path.write_text(f"void f() {{\n    {call}\n}}\n")
                    r = run(BANNED, self.dir)
                    self.assertEqual(r.returncode, 1, call)
                    self.assertIn(f"src/{layer}/x.cpp:2:", r.stderr)
                    path.unlink()

    def test_names_and_comments_that_only_look_alike_pass(self):
        self.write("src/core/ok.cpp", "// no rand() here\nint runtime(int);\n"
                   "int f() { return runtime(1) + r.time(2) + operand(3); }\n"
                   "class F { Fixed rand(Fixed n) { return r.below(n); } };\n"
                   "Fixed F::rand(Fixed n);\nstatic int64_t time(int frames);\n"
                   "static Fixed* rand(int n);\nint v = Dice::rand(6);\n"
                   'const char* s = "time(";\n')
        self.write("src/scenes/menu.cpp", "int x = rand();\n")  # not a deterministic layer
        r = run(BANNED, self.dir)
        self.assertEqual(r.returncode, 0, r.stderr)


if __name__ == "__main__":
    unittest.main()
