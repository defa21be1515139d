"""Small builders for scene objects, meshes, props and UI pieces."""


def obj(name, pos=None, rot=None, scale=None, comps=None, children=None, **keys):
    o = {"name": name}
    if pos is not None: o["position"] = pos
    if rot is not None: o["rotation"] = rot
    if scale is not None: o["scale"] = scale
    o.update(keys)
    if comps: o["components"] = comps
    if children: o["children"] = children
    return o


def mesh(name, shape, color, mat, pos=None, rot=None, scale=None, shadows=True):
    r = {"type": "MeshRenderer", "materials": [{"name": mat, "color": color}]}
    if not shadows: r["castShadows"] = False
    return obj(name, pos, rot, scale, [{"type": "MeshFilter", "mesh": shape}, r])


def block(name, pos, size, color, mat, rot=None, collide=True, layer=None):
    """A solid box prop: collider on the root, the mesh scaled below it."""
    comps = [{"type": "BoxCollider", "size": size, "center": [0, size[1] / 2, 0]}] if collide else []
    o = obj(name, pos, rot, None, comps, [mesh("Mesh", "Cube", color, mat, [0, size[1] / 2, 0], None, size)])
    if layer is not None: o["layer"] = layer
    return o


def rect(anchor_min=(0.5, 0.5), anchor_max=None, pivot=None, pos=(0, 0), size=(100, 100)):
    r = {"type": "RectTransform", "anchorMin": list(anchor_min), "anchorMax": list(anchor_max or anchor_min),
         "anchoredPosition": list(pos), "sizeDelta": list(size)}
    if pivot is not None: r["pivot"] = list(pivot)
    return r


def stretch():
    return rect((0, 0), (1, 1), None, (0, 0), (0, 0))


def image(color, sprite=None, **more):
    i = {"type": "Image", "color": color}
    if sprite: i["sprite"] = sprite
    i.update(more)
    return i


def text(value, size, color="#f4f6fb", align="MiddleCenter", bold=False):
    t = {"type": "Text", "text": value, "fontSize": size, "color": color, "alignment": align}
    if bold: t["bold"] = True
    return t


def label(name, value, size, pos, box, color="#f4f6fb", align="MiddleCenter", bold=False, anchor=(0.5, 0.5)):
    return obj(name, comps=[rect(anchor, None, None, pos, box), text(value, size, color, align, bold)])


def call(target, method, arg=None):
    a = {"target": target, "call": method}
    if arg is not None: a["arg"] = arg
    return a


def button(name, caption, pos, size, actions, keys=None, color="#f2a516", anchor=(0.5, 0.5), font=46):
    b = {"template": "hud/button", "name": name,
         "overrides": {"RectTransform.anchorMin": list(anchor), "RectTransform.anchorMax": list(anchor),
                       "RectTransform.anchoredPosition": list(pos), "RectTransform.sizeDelta": list(size),
                       "Image.color": color, "Label/Text.text": caption, "Label/Text.fontSize": font},
         "components": [{"type": "Button", "onClick": actions}]}
    if keys: b["components"][0]["keys"] = keys
    return b


def hanging(o):
    """Marks a prop as hung from something (a sign on a cable, a lantern on a cord): it may float."""
    o["tag"] = "Hanging"
    return o
