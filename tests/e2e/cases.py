"""One end-to-end file, many cases: each case is a CTest entry of its own (so that `ctest -j`
runs them side by side and a failure names its case), and any of them runs alone.

    python3 FILE --list                  the cases' names, one a line (CMake reads them)
    python3 FILE ARG... [CASE...]        the named cases, or every case, in series

A file of plain functions hands `run` its cases; a unittest file calls `run_unittest`, whose
cases are its test methods, named without their "test_". ARG... are the file's own
arguments (the program under test and the like), as many as `arguments` names.
"""

import concurrent.futures
import sys
import unittest

PREFIX = "test_"


def _command_line(arguments, cases):
    """The file's own arguments and the names of the cases after them; None after --list,
    which names the cases. A short or wrong command line ends with the usage."""
    if sys.argv[1:] == ["--list"]:
        print("\n".join(cases))
        return None
    given, chosen = sys.argv[1:1 + len(arguments)], sys.argv[1 + len(arguments):]
    if len(given) < len(arguments) or any(name not in cases for name in chosen):
        _usage(arguments, cases)
    return given, chosen


def _usage(arguments, names):
    sys.exit(f"usage: {sys.argv[0]} {' '.join(arguments)} [CASE...]\n"
             f"       {sys.argv[0]} --list\ncases: {' '.join(names)}")


def run(cases, arguments=("PROGRAM",), setup=None, at_once=1):
    """`cases` maps each case's name to a function that takes the file's arguments (as
    `setup` gives them back, when there is one: it may also end the run as skipped). Cases
    that share nothing may run `at_once` at a time; every failure is reported."""
    command_line = _command_line(arguments, cases)
    if command_line is None:
        return
    given, chosen = command_line
    values = setup(*given) if setup else given
    names = chosen or list(cases)
    if at_once == 1 or len(names) == 1:
        for name in names:
            cases[name](*values)
            print(f"ok: {name}")
        return
    failures = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=at_once) as pool:
        running = {pool.submit(cases[name], *values): name for name in names}
        for future in concurrent.futures.as_completed(running):
            try:
                future.result()
                print(f"ok: {running[future]}")
            except Exception as error:  # noqa: BLE001 - every failing case is reported
                failures.append(running[future])
                print(f"FAIL: {running[future]}: {error}")
    if failures:
        sys.exit(f"{len(failures)} of {len(names)} cases failed: {' '.join(failures)}")


def _unittest_cases(module):
    """Case name -> unittest id of every test method of the module's test classes."""
    cases = {}
    loader = unittest.TestLoader()
    for value in vars(module).values():
        if isinstance(value, type) and issubclass(value, unittest.TestCase):
            for method in loader.getTestCaseNames(value):
                name = method[len(PREFIX):] if method.startswith(PREFIX) else method
                if name in cases:
                    raise RuntimeError(f"two cases are named {name}")
                cases[name] = f"{value.__name__}.{method}"
    return cases


def run_unittest(arguments=("PROGRAM",), setup=None):
    """The test methods of the calling file (its __main__ module) as cases; `setup` gets the
    file's arguments before any case runs."""
    cases = _unittest_cases(sys.modules["__main__"])
    command_line = _command_line(arguments, cases)
    if command_line is None:
        return
    given, chosen = command_line
    if setup:
        setup(*given)
    unittest.main(argv=[sys.argv[0], *(cases[name] for name in chosen)])
