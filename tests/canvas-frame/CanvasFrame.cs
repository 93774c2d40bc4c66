using System.Collections.Generic;
using KavraEngine;

// Fills the canvas images below this object with one quad each, covering
// its rect transform's rectangle, in the colour named by its game object
// ("Red", "Blue"), with the default canvas material. The quads are built
// when the canvas asks the UI to rebuild.
public class CanvasFrame : MonoBehaviour
{
    bool built;

    void OnEnable() { Canvas.preRenderHandlers += Rebuild; }
    void OnDisable() { Canvas.preRenderHandlers -= Rebuild; }

    void Rebuild()
    {
        if (built)
            return;
        built = true;
        Debug.Log("CanvasFrame: rebuilding the images");
        foreach (Transform child in transform)
        {
            RectTransform rect = (RectTransform)child;
            CanvasRenderer renderer = child.GetComponent<CanvasRenderer>();
            Vector3[] corners = new Vector3[4];
            rect.FillLocalCorners(corners);
            List<UIVertex> quad = new List<UIVertex>();
            for (int i = 0; i < 4; i++)
            {
                UIVertex v = UIVertex.defaultVertex;
                v.position = corners[i];
                quad.Add(v);
            }
            renderer.SetVertices(quad);
            renderer.SetColor(child.name == "Red" ? new Color(0.9f, 0.15f, 0.1f, 1f) : new Color(0.1f, 0.3f, 0.95f, 1f));
            renderer.SetMaterial(Canvas.GetDefaultCanvasMaterial(), null);
        }
    }
}
