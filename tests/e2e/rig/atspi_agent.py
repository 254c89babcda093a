"""Reads AT-SPI trees for the rig, in a process of its own.

The accessibility library binds to one bus for the life of a process, and each
test has its own desktop and bus, so the tests never load it themselves: each
desktop starts this agent with its environment. It reads one JSON request per
line on standard input and answers with one JSON line:

    {"op": "tree", "pid": N}  -> {"ok": true, "tree": NODE or null}
    {"op": "action", "pid": N, "path": [i, ...], "action": NAME}
                              -> {"ok": true, "done": BOOL}

A NODE has path (child indices from the application), name, role, description,
states, extents (screen x, y, width, height), text, actions and children.
"""

import json
import sys

import pyatspi

MAX_NODES = 2000


def _safe(call, default=None):
    try:
        return call()
    except Exception:  # noqa: BLE001 - a widget may vanish while being read
        return default


def _node(acc, path, budget):
    budget[0] -= 1
    node = {
        "path": path,
        "name": _safe(lambda: acc.name, "") or "",
        "role": _safe(acc.getRoleName, "") or "",
        "description": _safe(lambda: acc.description, "") or "",
        "states": sorted(
            pyatspi.stateToString(s) for s in _safe(lambda: acc.getState().getStates(), [])
        ),
        "extents": None,
        "text": None,
        "actions": [],
        "children": [],
    }
    component = _safe(acc.queryComponent)
    if component is not None:
        ext = _safe(lambda: component.getExtents(pyatspi.DESKTOP_COORDS))
        if ext is not None:
            node["extents"] = [ext.x, ext.y, ext.width, ext.height]
    text = _safe(acc.queryText)
    if text is not None:
        node["text"] = _safe(lambda: text.getText(0, -1))
    action = _safe(acc.queryAction)
    if action is not None:
        node["actions"] = [_safe(lambda i=i: action.getName(i), "") for i in range(action.nActions)]
    count = _safe(lambda: acc.childCount, 0) or 0
    for index in range(count):
        if budget[0] <= 0:
            break
        child = _safe(lambda index=index: acc.getChildAtIndex(index))
        if child is not None:
            node["children"].append(_node(child, path + [index], budget))
    return node


def _application(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    _safe(desktop.clearCache)
    for index in range(desktop.childCount):
        app = _safe(lambda index=index: desktop.getChildAtIndex(index))
        if app is not None and _safe(app.get_process_id) == pid:
            # Read afresh: the tests ask about what the program shows now.
            _safe(app.clearCache)
            return app
    return None


def _handle(request):
    app = _application(int(request["pid"]))
    if request["op"] == "tree":
        return {"ok": True, "tree": None if app is None else _node(app, [], [MAX_NODES])}
    if request["op"] == "action":
        if app is None:
            return {"ok": False, "error": "no such application"}
        acc = app
        for index in request["path"]:
            acc = acc.getChildAtIndex(index)
        action = acc.queryAction()
        for i in range(action.nActions):
            if action.getName(i) == request["action"]:
                return {"ok": True, "done": bool(action.doAction(i))}
        return {"ok": False, "error": f"no action {request['action']!r}"}
    return {"ok": False, "error": f"unknown op {request['op']!r}"}


def main():
    for line in sys.stdin:
        try:
            answer = _handle(json.loads(line))
        except Exception as error:  # noqa: BLE001 - reported to the rig
            answer = {"ok": False, "error": repr(error)}
        sys.stdout.write(json.dumps(answer) + "\n")
        sys.stdout.flush()
    return 0


if __name__ == "__main__":
    sys.exit(main())
