using KavraEngine;

// Image effects on the test camera, each drawing its source into its
// destination through the managed Graphics API.
public class InvertEffect : MonoBehaviour
{
    Material m_Material;

    void OnRenderImage(RenderTexture source, RenderTexture destination)
    {
        if (m_Material == null)
            m_Material = new Material(Shader.Find("Hidden/TestInvert"));
        Graphics.Blit(source, destination, m_Material);
    }
}

// Inverts into a temporary of the source's size, then copies it out.
public class TemporaryInvertEffect : MonoBehaviour
{
    public static string sizes = "";
    Material m_Material;

    void OnRenderImage(RenderTexture source, RenderTexture destination)
    {
        if (m_Material == null)
            m_Material = new Material(Shader.Find("Hidden/TestInvert"));
        RenderTexture temp = RenderTexture.GetTemporary(source.width, source.height);
        sizes = temp.width + "x" + temp.height + " passes " + m_Material.passCount;
        Graphics.Blit(source, temp, m_Material, 0);
        Graphics.Blit(temp, destination);
        RenderTexture.ReleaseTemporary(temp);
    }

    static string GetSizes() { return sizes; }
}

public class NullMaterialEffect : MonoBehaviour
{
    void OnRenderImage(RenderTexture source, RenderTexture destination)
    {
        Graphics.Blit(source, destination, null);
        Graphics.BlitMultiTap(source, destination, null, new Vector2());
        Graphics.Blit(source, destination);
    }
}

public class LDREffect : MonoBehaviour
{
    [ImageEffectTransformsToLDR]
    void OnRenderImage(RenderTexture source, RenderTexture destination) { Graphics.Blit(source, destination); }
}

public class OpaqueEffect : MonoBehaviour
{
    [ImageEffectOpaque]
    void OnRenderImage(RenderTexture source, RenderTexture destination) { Graphics.Blit(source, destination); }
}

// Inverts through the multi-tap blit with one zero offset, tinted.
public class TintedMultiTapEffect : MonoBehaviour
{
    Material m_Material;

    void OnRenderImage(RenderTexture source, RenderTexture destination)
    {
        if (m_Material == null)
        {
            m_Material = new Material(Shader.Find("Hidden/TestInvert"));
            Color tint = new Color();
            tint.r = 1; tint.g = 0.5f; tint.b = 1; tint.a = 1;
            m_Material.SetColor("_Tint", tint);
        }
        Graphics.BlitMultiTap(source, destination, m_Material, new Vector2());
    }
}

// What the bindings answer to wrong arguments, one line per call.
public static class BadArguments
{
    static string Run()
    {
        string result = "";
        try { RenderTexture.GetTemporary(0, 16); result += "no error|"; }
        catch (System.ArgumentException e) { result += e.Message + "|"; }
        try { new Material((Shader)null); result += "no error|"; }
        catch (System.NullReferenceException) { result += "null shader|"; }
        result += (Shader.Find("No/Such/Shader") == null) + "|";
        RenderTexture.ReleaseTemporary(null);
        return result;
    }
}
