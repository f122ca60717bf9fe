"""A private desktop for the real-display tests, and what a person at it can do and see.

Desktop starts an X server (Xvfb), optionally a window manager (openbox), a D-Bus session and
the accessibility bus, each as a process of its own that stop() ends by its PID. Program starts
one of our programs on that desktop and gives the checks a person makes: which windows are on
the screen, clicks and key presses through the X server (xdotool), screenshots, and what a
screen reader reads (AT-SPI).

Run with Debian's own /usr/bin/python3, which has pyatspi.
"""

import os
import re
import shutil
import signal
import subprocess
import tempfile
import time

SCREEN_W, SCREEN_H = 1280, 1024
# Qt's AT-SPI bridge gives places in device-independent pixels: with QT_SCALE_FACTOR set, the
# places a screen reader gets are this many times smaller than the screen's.
ATSPI_SCALE = 1
# A window smaller than this cannot show a caption and a row of buttons.
USABLE_W, USABLE_H = 120, 60


class Failure(Exception):
    """What a person would see go wrong."""


def wait_for(what, predicate, timeout=15.0, interval=0.1):
    """Polls predicate until it gives something true; fails naming what was awaited."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            value = predicate()
        except Exception:  # the accessibility tree changes under our feet
            value = None
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure(f"timed out waiting for {what}")
        time.sleep(interval)


def failure_picture(name):
    """A new file for the screen at a failure, named after `name` ("corvanti-orca-failed.png"):
    roads that run side by side never write over each other's."""
    stem, ext = os.path.splitext(name)
    handle, path = tempfile.mkstemp(prefix=stem + "-", suffix=ext)
    os.close(handle)
    return path


def normalise(text):
    """A caption as words: access-key ampersands, arrows and trailing marks dropped."""
    text = (text or "").replace("&", "")
    text = re.sub(r"[<>!:.\s]+$", "", text)
    text = re.sub(r"^[<>\s]+", "", text)
    return re.sub(r"\s+", " ", text).strip().lower()


class Desktop:
    def __init__(self, window_manager=True, size=(SCREEN_W, SCREEN_H)):
        self.window_manager = window_manager
        self.width, self.height = size
        self.display = None
        self.pids = []
        self.env = dict(os.environ)
        self.runtime = tempfile.mkdtemp(prefix="corvanti-display-")
        os.chmod(self.runtime, 0o700)

    def start(self):
        # The X server picks a free display number itself and writes it to a pipe.
        read_end, write_end = os.pipe()
        self._spawn(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                     f"{self.width}x{self.height}x24", "-nolisten", "tcp", "-noreset"],
                    pass_fds=(write_end,))
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise Failure("the X server (Xvfb) did not start")
        self.display = f":{number}"
        self.env.update(DISPLAY=self.display, XDG_RUNTIME_DIR=self.runtime)
        # The programs' settings (the bank in use, recent banks) stay with this desktop, never
        # the user's, and no road sees what another left.
        self.env["XDG_CONFIG_HOME"] = os.path.join(self.runtime, "config")
        for key in ("WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "DBUS_SESSION_BUS_ADDRESS"):
            self.env.pop(key, None)
        wait_for("the X server", lambda: self.run(["xdpyinfo"], check=False).returncode == 0)
        out = self.run(["dbus-daemon", "--session", "--fork", "--print-address=1",
                        "--print-pid=1"]).stdout.split()
        self.env["DBUS_SESSION_BUS_ADDRESS"] = out[0]
        self.pids.append(int(out[1]))
        self._spawn(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
        if self.window_manager:
            self._spawn(["openbox", "--sm-disable"])
            wait_for("the window manager", self._wm_running)
        # pyatspi finds the accessibility bus through the session bus of this process.
        os.environ["DISPLAY"] = self.display
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = self.env["DBUS_SESSION_BUS_ADDRESS"]
        return self

    def stop(self):
        for pid in reversed(self.pids):
            _kill(pid)
        self.pids.clear()
        shutil.rmtree(self.runtime, ignore_errors=True)

    def _wm_running(self):
        out = self.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False).stdout
        return "window id" in out

    def _spawn(self, argv, **kw):
        proc = subprocess.Popen(argv, env=self.env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, start_new_session=True, **kw)
        self.pids.append(proc.pid)
        return proc

    def run(self, argv, check=True):
        return subprocess.run(argv, env=self.env, capture_output=True, text=True, check=check,
                              timeout=60)

    # Real input, through the X server.
    def move_to(self, x, y):
        """Puts the pointer at (x, y). A synced move to where the pointer already stands waits
        for a motion that never comes, so that one is not made."""
        at = self.run(["xdotool", "getmouselocation", "--shell"]).stdout
        if f"X={x}\n" in at and f"Y={y}\n" in at:
            return
        self.run(["xdotool", "mousemove", "--sync", str(x), str(y)])
        time.sleep(0.05)

    def click_at(self, x, y):
        self.move_to(x, y)
        self.run(["xdotool", "click", "1"])

    def wheel_up(self, x, y, clicks=5):
        self.move_to(x, y)
        self.run(["xdotool", "click", "--repeat", str(clicks), "--delay", "30", "4"])

    def key(self, *keys):
        self.run(["xdotool", "key", "--delay", "40", *keys])

    def type(self, text):
        self.run(["xdotool", "type", "--delay", "30", text])

    def screenshot(self, path, geometry=None):
        argv = ["import", "-window", "root"]
        if geometry:
            x, y, w, h = geometry
            argv += ["-crop", f"{w}x{h}+{x}+{y}", "+repage"]
        self.run(argv + [path])
        return path


def _kill(pid, grace=3.0):
    try:
        os.killpg(pid, signal.SIGTERM)
    except ProcessLookupError:
        return
    except PermissionError:
        os.kill(pid, signal.SIGTERM)
    deadline = time.monotonic() + grace
    while time.monotonic() < deadline:
        try:
            done, _ = os.waitpid(pid, os.WNOHANG)
        except ChildProcessError:  # not our child (dbus-daemon forks): poll its existence
            try:
                os.kill(pid, 0)
            except ProcessLookupError:
                return
            done = 0
        if done == pid:
            return
        time.sleep(0.05)
    try:
        os.killpg(pid, signal.SIGKILL)
    except (ProcessLookupError, PermissionError):
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass


class XWindow:
    """One top-level window of the program as the X server has it."""

    def __init__(self, desktop, wid):
        info = desktop.run(["xwininfo", "-id", str(wid)]).stdout
        field = lambda name: re.search(rf"{name}:\s*(.+)", info).group(1).strip()
        self.id = wid
        self.title = re.search(r'xwininfo: Window id: \S+ "(.*)"', info)
        self.title = self.title.group(1) if self.title else ""
        self.x = int(field("Absolute upper-left X"))
        self.y = int(field("Absolute upper-left Y"))
        self.w = int(field("Width"))
        self.h = int(field("Height"))
        self.viewable = field("Map State") == "IsViewable"
        hints = desktop.run(["xprop", "-id", str(wid), "WM_NORMAL_HINTS"], check=False).stdout
        found = re.search(r"minimum size: (\d+) by (\d+)", hints)
        self.min_w, self.min_h = (int(found.group(1)), int(found.group(2))) if found else (0, 0)

    @property
    def geometry(self):
        return (self.x, self.y, self.w, self.h)

    def __repr__(self):
        return f"{self.title!r} {self.w}x{self.h}+{self.x}+{self.y}"


class Program:
    """One of our programs running on the desktop."""

    def __init__(self, desktop, argv, cwd, env=None, log=None):
        self.desktop = desktop
        run_env = dict(desktop.env)
        run_env.update(QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                       QT_ACCESSIBILITY="1")
        run_env.update(env or {})
        self.log = log or open(os.devnull, "w")
        self.proc = subprocess.Popen(argv, cwd=cwd, env=run_env, stdout=self.log,
                                     stderr=subprocess.STDOUT, start_new_session=True)
        self.pid = self.proc.pid
        self._app = None

    def stop(self):
        if self.proc.poll() is None:
            _kill(self.pid)
        self.proc.wait(timeout=10)

    def exited(self):
        return self.proc.poll() is not None

    # What the X server shows.
    def windows(self):
        """Every viewable top-level window of the program."""
        # Qt names every top-level window's class after the application; a window manager's
        # frames around them have no class.
        out = self.desktop.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.pid),
                                "--class", "^Corvanti$"], check=False).stdout.split()
        found = []
        for wid in out:
            try:
                win = XWindow(self.desktop, int(wid))
            except (subprocess.CalledProcessError, AttributeError):
                continue  # gone between the search and the look
            if win.viewable and win.w > 1 and win.h > 1:
                found.append(win)
        return found

    def window(self, title, timeout=15.0):
        """Waits for a viewable window with this title."""
        return wait_for(f"a window titled {title!r} on the screen",
                        lambda: next((w for w in self.windows() if w.title == title), None),
                        timeout)

    def no_window(self, title, timeout=15.0):
        wait_for(f"the window {title!r} to leave the screen",
                 lambda: all(w.title != title for w in self.windows()), timeout)

    # What a screen reader reads.
    def app(self):
        import pyatspi

        def find_app():
            for candidate in pyatspi.Registry.getDesktop(0):
                if candidate is not None and candidate.get_process_id() == self.pid:
                    return candidate
            return None

        if self._app is None:
            self._app = wait_for("the program on the accessibility bus", find_app, 20)
        return self._app

    def frame(self, title, timeout=15.0):
        """The accessible window with this title that is on show."""
        import pyatspi

        def find():
            for child in self.app():
                if child is not None and normalise(child.name) == normalise(title) and \
                        child.getState().contains(pyatspi.STATE_SHOWING):
                    return child
            return None

        return wait_for(f"the accessible window {title!r}", find, timeout)


# Reading and pressing what a screen reader sees.
def descendants(accessible, showing_only=True, depth=0):
    import pyatspi

    if accessible is None or depth > 40:
        return
    for child in accessible:
        if child is None:
            continue
        if showing_only and not child.getState().contains(pyatspi.STATE_SHOWING):
            continue
        yield child
        yield from descendants(child, showing_only, depth + 1)


def text_of(accessible):
    """What a screen reader says of a control: its name, and its text or value."""
    parts = [accessible.name or ""]
    try:
        text = accessible.queryText()
        parts.append(text.getText(0, text.characterCount))
    except NotImplementedError:
        pass
    try:
        parts.append(str(accessible.queryValue().currentValue))
    except NotImplementedError:
        pass
    return " ".join(p for p in parts if p)


def text_only(accessible):
    """The text of a text box or label, without its name."""
    try:
        text = accessible.queryText()
        return text.getText(0, text.characterCount)
    except NotImplementedError:
        return ""


def all_text(accessible):
    return "\n".join(text_of(a) for a in descendants(accessible))


def find(root, role=None, name=None, timeout=10.0, showing_only=True):
    """Waits for a control below root with this role name and caption (compared as words)."""
    wanted = normalise(name) if name is not None else None

    def look():
        for a in descendants(root, showing_only):
            if role is not None and a.getRoleName() != role:
                continue
            if wanted is not None and normalise(a.name) != wanted:
                continue
            return a
        return None

    return wait_for(f"a {role or 'control'} named {name!r}", look, timeout)


def centre(accessible):
    x, y, w, h = extents(accessible)
    if w <= 0 or h <= 0:
        raise Failure(f"{accessible.getRoleName()} {accessible.name!r} has no area on screen")
    return x + w // 2, y + h // 2


def actions(accessible):
    try:
        action = accessible.queryAction()
    except NotImplementedError:
        return []
    return [action.getName(i) for i in range(action.nActions)]


def key_binding(accessible):
    """The access key of a control as AT-SPI gives it ("Alt+x"), or empty text."""
    try:
        action = accessible.queryAction()
    except NotImplementedError:
        return ""
    for i in range(action.nActions):
        binding = action.getKeyBinding(i)
        if binding:
            return binding
    return ""


def extents(accessible):
    import pyatspi

    ext = accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return tuple(v * ATSPI_SCALE for v in (ext.x, ext.y, ext.width, ext.height))


def has_state(accessible, state):
    try:
        return accessible.getState().contains(state)
    except Exception:  # gone from the tree
        return False


def do_action(accessible, names, wait=True):
    """Runs the first of the named actions the control has, as a screen reader does.

    An action that opens a modal box gets its reply only when the box closes: with wait false
    the call runs in a thread of its own, and the road goes on with the box."""
    available = actions(accessible)
    index = next((available.index(n) for n in names if n in available), None)
    if index is None:
        raise Failure(f"{accessible.getRoleName()} {accessible.name!r} has none of the actions "
                      f"{names} (it has {available})")
    action = accessible.queryAction()
    if wait:
        if not action.doAction(index):
            raise Failure(f"the action {available[index]!r} of {accessible.name!r} failed")
        return None
    import threading

    thread = threading.Thread(target=lambda: _quietly(action.doAction, index), daemon=True)
    thread.start()
    return thread


def _quietly(call, *args):
    try:
        call(*args)
    except Exception:  # the reply of a modal action may come after the road moved on
        pass
