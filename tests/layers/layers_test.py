"""The checks that keep the libraries' dependencies one way (cmake/layers.cmake).

A small project of two libraries, `low` and `high` above it, is built with the project's
own layer functions: as it is, then with `low` reaching up to `high` through an include
and through a symbol that only the whole library brings in. Each wrong way must fail the
build with a message that names the library and what it reached.

Run: python3 layers_test.py CMAKE GENERATOR CXX-COMPILER SOURCE-DIR
"""

import os
import subprocess
import sys
import tempfile
import unittest

CMAKE, GENERATOR, COMPILER, SOURCE_DIR = sys.argv[1:5]

FIXTURE = {
    "CMakeLists.txt": f"""cmake_minimum_required(VERSION 3.25)
project(layers_fixture LANGUAGES CXX)
include_directories(${{PROJECT_SOURCE_DIR}})
include({SOURCE_DIR}/cmake/layers.cmake)
ravlo_layer(fixture_low low)
ravlo_layer(fixture_high high fixture_low)
""",
    "low/low.h": "int low_value();\n",
    "low/low.cpp": '#include "low/low.h"\nint low_value() { return 1; }\n',
    "high/high.h": "int high_value();\ninline int high_inline() { return 2; }\n",
    "high/high.cpp": '#include "high/high.h"\n#include "low/low.h"\n'
                     "int high_value() { return low_value() + 1; }\n",
}


def build(changes):
    """Configures and builds the fixture with `changes` (path: text) applied."""
    with tempfile.TemporaryDirectory() as top:
        source = os.path.join(top, "source")
        for path, text in {**FIXTURE, **changes}.items():
            os.makedirs(os.path.dirname(os.path.join(source, path)), exist_ok=True)
            with open(os.path.join(source, path), "w") as file:
                file.write(text)
        binary = os.path.join(top, "build")
        configure = subprocess.run(
            [CMAKE, "-S", source, "-B", binary, "-G", GENERATOR,
             f"-DCMAKE_CXX_COMPILER={COMPILER}"],
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if configure.returncode != 0:
            raise AssertionError("the fixture does not configure:\n" + configure.stdout)
        done = subprocess.run([CMAKE, "--build", binary],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        return done.returncode, " ".join(done.stdout.split())


class LayerChecks(unittest.TestCase):
    def test_a_library_using_only_what_lies_below_it_builds(self):
        status, output = build({})
        self.assertEqual(status, 0, output)

    def test_an_include_from_a_library_above_fails_the_build(self):
        # An inline function: no linker would ever see it.
        status, output = build({
            "low/low.cpp": '#include "low/low.h"\n#include "high/high.h"\n'
                           "int low_value() { return high_inline() - 1; }\n"})
        self.assertNotEqual(status, 0, output)
        self.assertIn("fixture_low includes from a folder it must not use", output)
        self.assertIn('low/low.cpp includes "high/high.h"', output)
        self.assertIn("It may include only from low:", output)

    def test_a_symbol_of_a_library_above_fails_the_build(self):
        # Declared by hand, past the include check, in a unit that nothing in a program
        # using `low` would pull in: only linking the whole library finds it.
        status, output = build({
            "low/extra.cpp": "int high_value();\nint low_extra() { return high_value(); }\n"})
        self.assertNotEqual(status, 0, output)
        self.assertIn("undefined reference to `high_value()'", output)
        self.assertIn("fixture_low uses a symbol that none of its dependencies defines (none)",
                      output)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
