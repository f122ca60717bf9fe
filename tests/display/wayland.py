#!/usr/bin/python3
"""Both programs on a Wayland compositor: the main window comes up maximised and painted.

A headless Weston (software rendering, so that its screenshooter works) stands in for a Wayland
desktop; each program runs on Qt's wayland platform on a freshly built bank, and a screenshot
must show the main window's desktop colour over most of the screen, under the compositor's own
panel. Headless Weston has no input devices and xdotool speaks only X, so the road of an exam
with real input runs on the X server (road.py), not here.

  wayland.py --bin-dir DIR --bank-tool PATH --banks DIR
"""

import argparse
import glob
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop import Failure, _kill, wait_for  # noqa: E402
from road import EDITIONS, build_bank  # noqa: E402

# The main window's desktop colour, teal.
DESKTOP_COLOUR = "#008080"


def teal_share(png):
    """The share of the screenshot's pixels in the main window's desktop colour."""
    out = subprocess.run(["convert", png, "-fill", "black", "+opaque", DESKTOP_COLOUR,
                          "-fill", "white", "-opaque", DESKTOP_COLOUR, "-colorspace", "gray",
                          "-format", "%[fx:mean]", "info:"],
                         capture_output=True, text=True, check=True).stdout
    return float(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--bin-dir", required=True)
    parser.add_argument("--bank-tool", required=True)
    parser.add_argument("--banks", required=True)
    args = parser.parse_args()
    runtime = tempfile.mkdtemp(prefix="corvanti-wayland-")
    os.chmod(runtime, 0o700)
    env = dict(os.environ, XDG_RUNTIME_DIR=runtime, WAYLAND_DISPLAY="corvanti-test",
               QT_QPA_PLATFORM="wayland")
    env.pop("DISPLAY", None)
    weston = subprocess.Popen(
        ["weston", "--debug", "--backend=headless-backend.so", "--use-pixman",
         "--socket=corvanti-test", "--width=1280", "--height=1024", "--idle-time=0"],
        env=env, cwd=runtime, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
        start_new_session=True)
    failures = 0
    try:
        wait_for("the compositor", lambda: os.path.exists(os.path.join(runtime,
                                                                        "corvanti-test")))
        for edition in ("pro", "demo"):
            work = tempfile.mkdtemp(prefix=f"corvanti-wayland-{edition}-")
            program = None
            try:
                build_bank(args, edition, work)
                program = subprocess.Popen(
                    [os.path.abspath(os.path.join(args.bin_dir, f"tavro_{edition}"))], cwd=work,
                    env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                    start_new_session=True)

                def shown():
                    if program.poll() is not None:
                        raise Failure(f"tavro_{edition} ended with {program.returncode}")
                    for old in glob.glob(os.path.join(work, "wayland-screenshot-*.png")):
                        os.remove(old)
                    subprocess.run(["weston-screenshooter"], cwd=work, env=env, timeout=10,
                                   check=True, capture_output=True)
                    shot = glob.glob(os.path.join(work, "wayland-screenshot-*.png"))
                    return shot and teal_share(shot[0]) > 0.8

                wait_for(f"tavro_{edition}'s main window to fill the screen", shown, 20, 0.5)
                print(f"wayland: tavro_{edition} shows its main window maximised")
            except (Failure, subprocess.SubprocessError) as error:
                failures += 1
                print(f"wayland: {edition} FAILED: {error}")
            finally:
                if program is not None and program.poll() is None:
                    _kill(program.pid)
                    program.wait(timeout=10)
                shutil.rmtree(work, ignore_errors=True)
    finally:
        _kill(weston.pid)
        shutil.rmtree(runtime, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
