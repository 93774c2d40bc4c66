"""The game's composed data description with one more scene object: a check
behaviour (the paint check unless another class is named), from its own
assembly of the same name beside the game's."""
import json
import sys


def main(argv):
    source, out = argv[1:3]
    check = argv[3] if len(argv) > 3 else "GamePaintCheck"
    with open(source) as f:
        description = json.load(f)
    files = {f["name"]: f for f in description["files"]}
    main_data = files["mainData"]["objects"]
    for obj in main_data:
        if obj["class"] == "MonoManager":
            obj["fields"]["m_AssemblyNames"].append(check + ".dll")
    main_data += [
        {"class": "GameObject", "id": 5001, "fields": {
            "m_Component": [[4, 5002], [114, 5003]], "m_Layer": 0, "m_Name": check,
            "m_TagString": "Untagged", "m_IsActive": True}},
        {"class": "Transform", "id": 5002, "fields": {
            "m_GameObject": 5001, "m_LocalRotation": {"x": 0, "y": 0, "z": 0, "w": 1},
            "m_LocalPosition": {"x": 0, "y": 0, "z": 0}, "m_LocalScale": {"x": 1, "y": 1, "z": 1},
            "m_Children": [], "m_Father": 0}},
        {"class": "MonoBehaviour", "id": 5003, "fields": {
            "m_GameObject": 5001, "m_Enabled": 1, "m_Script": {"file": "sharedassets0.assets", "id": 5000},
            "m_Name": ""}},
    ]
    files["sharedassets0.assets"]["objects"].append(
        {"class": "MonoScript", "id": 5000, "fields": {
            "m_Name": check, "m_ExecutionOrder": 0, "m_PropertiesHash": 0,
            "m_ClassName": check, "m_Namespace": "", "m_AssemblyName": check + ".dll"}})
    with open(out, "w") as f:
        json.dump(description, f, indent=1)


if __name__ == "__main__":
    main(sys.argv)
