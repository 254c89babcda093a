"""Reading a program's widgets over the accessibility bus (AT-SPI).

Trees come back as `Node` objects: name, role (the AT-SPI role name such as
"text", "label", "push button", "frame", "filler"), text (for widgets with a
text interface), extents (screen x, y, width, height), states, action names
and children. The reading is done by rig/atspi_agent.py in a process of the
desktop's own (see there for why).
"""

import dataclasses
import json
import os
import pathlib
import select
import subprocess
import sys
import time

from .waiting import wait_until

_AGENT = pathlib.Path(__file__).with_name("atspi_agent.py")


@dataclasses.dataclass
class Node:
    path: list
    name: str
    role: str
    description: str
    states: list
    extents: list | None
    text: str | None
    actions: list
    children: list

    @classmethod
    def from_json(cls, data):
        data = dict(data)
        children = [cls.from_json(child) for child in data.pop("children")]
        return cls(children=children, **data)

    def walk(self):
        yield self
        for child in self.children:
            yield from child.walk()

    def find_all(self, role=None, name=None, text=None, where=None):
        """Nodes below and including this one that match every given test."""
        return [
            node for node in self.walk()
            if (role is None or node.role == role)
            and (name is None or node.name == name)
            and (text is None or node.text == text)
            and (where is None or where(node))
        ]

    def find(self, **tests):
        """The single node that matches; fails when none or several do."""
        found = self.find_all(**tests)
        if len(found) != 1:
            raise AssertionError(
                f"expected one accessible node with {tests}, found {len(found)} in:\n{self.outline()}"
            )
        return found[0]

    def showing(self):
        return "showing" in self.states

    @property
    def center(self):
        x, y, w, h = self.extents
        return (x + w // 2, y + h // 2)

    def outline(self, depth=0):
        """Readable indented summary, for failure messages."""
        line = f"{'  ' * depth}{self.role} name={self.name!r}"
        if self.text is not None:
            line += f" text={self.text!r}"
        if self.extents:
            line += f" at={self.extents}"
        return "\n".join([line] + [child.outline(depth + 1) for child in self.children])


class Agent:
    """The running agent process of one desktop."""

    def __init__(self, desktop):
        self._desktop = desktop
        self._proc = None

    def _start(self):
        log = open(self._desktop.tmp / "atspi-agent.log", "ab")
        self._proc = subprocess.Popen(
            [sys.executable, str(_AGENT)], env=self._desktop.env, stdin=subprocess.PIPE,
            stdout=subprocess.PIPE, stderr=log, start_new_session=True, bufsize=0,
        )
        log.close()
        self._desktop.adopt("atspi-agent", self._proc)

    def request(self, timeout=30, **request):
        if self._proc is None or self._proc.poll() is not None:
            self._start()
        self._proc.stdin.write((json.dumps(request) + "\n").encode())
        line = _read_line(self._proc.stdout, timeout)
        if line is None:
            # A hung agent is of no further use; the next request starts anew.
            self._proc.kill()
            self._proc.wait(timeout=10)
            self._proc.stdin.close()
            self._proc.stdout.close()
            self._proc = None
            raise AssertionError(f"the AT-SPI agent did not answer {request} within {timeout} s")
        answer = json.loads(line)
        if not answer.get("ok"):
            raise RuntimeError(f"AT-SPI request {request} failed: {answer.get('error')}")
        return answer

    def close(self):
        if self._proc is not None:
            self._proc.stdin.close()
            try:
                self._proc.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self._proc.kill()
                self._proc.wait(timeout=5)
            self._proc.stdout.close()
            self._proc = None

    # Queries -------------------------------------------------------------------

    def read_tree(self, pid):
        """The application's tree now, or None when it is not registered (yet)."""
        data = self.request(op="tree", pid=pid)["tree"]
        return None if data is None else Node.from_json(data)

    def tree(self, pid, timeout=20):
        """The application's tree, waiting until the application has registered."""
        return wait_until(lambda: self.read_tree(pid), timeout,
                          f"the accessible application of pid {pid}")

    def wait_for_node(self, pid, timeout=20, what=None, **tests):
        """Wait until a node matching tests (see Node.find_all) exists; return it."""

        def probe():
            root = self.read_tree(pid)
            found = root.find_all(**tests) if root else []
            return found[0] if found else None

        return wait_until(probe, timeout, what or f"an accessible node with {tests}")

    def do_action(self, pid, node, action):
        """Run a named action (e.g. "Press") of a node from a tree of the same program."""
        done = self.request(op="action", pid=pid, path=node.path, action=action)["done"]
        if not done:
            raise AssertionError(f"action {action!r} on {node.role} {node.name!r} was refused")


def _read_line(stream, timeout):
    deadline = time.monotonic() + timeout
    data = b""
    fd = stream.fileno()
    while not data.endswith(b"\n"):
        remaining = deadline - time.monotonic()
        if remaining <= 0:
            return None
        ready, _, _ = select.select([fd], [], [], remaining)
        if ready:
            chunk = os.read(fd, 65536)
            if not chunk:
                return None
            data += chunk
    return data.decode()
