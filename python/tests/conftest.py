"""Fixtures of the package tests: the C++ programs of the build that imported helixkit."""

import os
import subprocess

import pytest

import helixkit
from helixkit import _locations

SOURCE_DIR = os.path.normpath(os.path.join(os.path.dirname(__file__), "..", ".."))
BIN_DIR = os.path.normpath(os.path.join(os.path.dirname(helixkit.__file__), _locations.BIN_DIR))


def program(name):
    path = os.path.join(BIN_DIR, name)
    if not os.access(path, os.X_OK):
        pytest.fail(f"{path} is not built")
    return path


@pytest.fixture
def reference():
    """Runs python_reference on commands in a fresh process with one parameter set;
    returns one list of tokens per command, numbers as floats."""

    def run(material, temperature, commands):
        done = subprocess.run([program("python_reference"), material, repr(float(temperature))],
                              input="".join(c + "\n" for c in commands), capture_output=True,
                              text=True, check=True)
        lines = done.stdout.splitlines()
        assert len(lines) == len(commands), done.stderr
        return [[_token(t) for t in line.split()] for line in lines]

    return run


def _token(text):
    try:
        return float(text)
    except ValueError:
        return text
